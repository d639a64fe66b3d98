#pragma once
// The editors of the discrete blocks without their widgets: "ВХ" (eight
// command inputs), "ВХ16" (sixteen), "ВЫХ" (eight relay outputs), "ВЫХ16"
// (sixteen) and "СИГН" (signalling relays). For each: what the context shows
// (labels, lamps, check lists), the settings as the window's controls hold
// them (unpack), the controls packed back into the record (pack, refusing a
// value that does not fit), the listing rows, and the control register of
// the test group. The window only copies this state to and from its
// controls.
//
// Numbers are entered in the unit the window shows: 0.2 ms fields × 5,
// 0.5 ms fields × 2, 10 ms fields × 100, whole ms × 1; rounded half to even.
#include "model/combo.h"
#include "model/records_rack.h"
#include "modules/rack_block.h"
#include <array>

// Inputs and relays in the listing count from 8 × slot + 1.
constexpr int firstChannelNumber(int slot)
{
    return 8 * slot + 1;
}

// --- "ВХ" ---

// Latched faults (ALARM_VH bits 0…5) and the slot number error, which is
// driven by bit 10 of ALARM as on the other blocks of the rack (the
// one-byte ALARM_VH has no bit 10).
inline constexpr TLampDef IN_LATCHED_LAMPS[] = {
    {"Таблица EEPROM", 0}, {"ЦС", 1}, {"Плата1", 2}, {"Плата2", 3}, {"ПА вх1", 4}, {"ПА вх2", 5}};
inline constexpr TLampDef IN_SLOT_ERROR_LAMP = {"Ошибка номера слота", 10};

struct TInContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, 8> commands{}; // ALARM bits 0…7, group "Команды"
    std::array<TLed_sost, 8> faults{};   // ALARM bits 8…15, group "Неисправности"
    std::array<TLed_sost, 7> latched{};  // IN_LATCHED_LAMPS, then the slot number error
    std::array<bool, 8> inTest{};        // check list of IN_TEST
    std::array<bool, 8> stateVh{};       // check list of STATE_VH
    TBlockActions actions;
};
TInContextView contextView(const TContext_in& c, bool linked);

struct TInParamState {
    TNumEdit tak;                // "Период автоконтроля, мс"
    std::array<TNumEdit, 8> ton; // group "Включение мс"
    std::array<TNumEdit, 8> toff;
    std::array<TNumEdit, 4> tdel; // group "Задержка пуска", "Длительность, мс"
    friend bool operator==(const TInParamState&, const TInParamState&) = default;
};
TInParamState unpack(const TParam_in& p);
// TDEL entries 4…7 and RESERV keep what was read.
TPackResult pack(const TInParamState& s, TParam_in& p);
TListRows listing(const TParam_in& p, int slot);
// Double-click on edit `from` of a group: a value that parses to a non-zero
// number is written, as "%2.1f", into the other seven edits.
void fillGroup(std::array<TNumEdit, 8>& group, int from);

// --- "ВХ16" ---

inline constexpr TLampDef IN16_LATCHED_LAMPS[] = {
    {"Таблица EEPROM", 0}, {"ЦС", 1}, {"Плата1", 2}, {"Плата2", 3}, {"ПА вх1", 4}, {"ПА вх2", 5}};
inline constexpr TLampDef IN16_SLOT_ERROR_LAMP = {"Ошибка номера слота", 3}; // of ALARM_VH_HI

struct TIn16ContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, 7> latched{}; // ALARM_VH_LOW bits 0…5, then ALARM_VH_HI bit 3
    std::array<bool, 8> inTestLow{}, inTestHi{}, stateLow{}, stateHi{};
    TBlockActions actions;
};
TIn16ContextView contextView(const TContext_in16& c, bool linked);

struct TIn16ParamState {
    TNumEdit tak;
    std::array<TNumEdit, 16> ton;  // "ET_on1" … "ET_on16": 9…16 are TON_HI
    std::array<TNumEdit, 16> toff; // "ET_off1" … "ET_off16"
    friend bool operator==(const TIn16ParamState&, const TIn16ParamState&) = default;
};
TIn16ParamState unpack(const TParam_in16& p);
TPackResult pack(const TIn16ParamState& s, TParam_in16& p);
TListRows listing(const TParam_in16& p, int slot);
// The text panel 0 shows for a settings answer of n bytes that is not the
// expected 34 (spelled as the terminal's tools have always shown it); empty
// for 34. Inline: the exchange controller, in the library below this one,
// shows it when it refuses such an answer.
inline QString in16CountText(int n)
{
    const int expected = int(TParam_in16::KS_AT);
    if (n > expected)
        return QStringLiteral("количетво параметров больше прочитанных");
    if (n < expected)
        return QStringLiteral("количетво параметров меньше прочитанных");
    return {};
}

// --- "ВЫХ" and "ВЫХ16" ---

inline constexpr TLampDef OUT_ALARM_LAMPS[] = {{"Таблица EEPROM", 0}, {"ЦС", 1}, {"\"ВЫХ 1\"", 2}, {"\"ВЫХ 2\"", 3},
    {"Реле ПА 1", 4}, {"Реле ПА 2", 5}, {"~2Uk 1", 6}, {"~2Uk 2", 7}, {"Uk 1", 8}, {"Uk 2", 9},
    {"Ошибка номера слота", 10}};
inline constexpr int N_OUT_ALARM_LAMPS = int(std::size(OUT_ALARM_LAMPS));

// An output lamp: blue while the command arrives and the output is driven
// (IN_PA and STATE_CVIH bits set), red while only the command bit is set.
constexpr TLed_sost outputLamp(uint8_t inPa, uint8_t stateCvih, int bit)
{
    if (!((inPa >> bit) & 1u))
        return GRAY_LED;
    return ((stateCvih >> bit) & 1u) ? BLUE_LED : RED_LED;
}

struct TOutContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, N_OUT_ALARM_LAMPS> alarms{};
    std::array<TLed_sost, 8> outputs{}; // group "Индикация команд"
    // The group "Регистры выходов": ALARM_VIH, STATE_VIH, STATE_CVIH, IN_PA, IN_TEST.
    std::array<std::array<bool, 8>, 5> registers{};
    TBlockActions actions;
    bool relayButtons = false;
};
// The relay buttons of "ВЫХ" follow the control unit's receiver command
// service: enabled while its mode PA_PRM is "ТЕСТ". Evaluated from the
// records given on every refresh.
TOutContextView contextView(const TContext_out& c, const TCondition& unitMode, bool linked);

struct TOutParamState {
    TNumEdit tak;                 // "Период автоконтроля, мс", 0.5 ms
    std::array<TNumEdit, 8> ton;  // group "Удержание, с", 10 ms
    TNumEdit nkadr;               // "Число повтор. кадров:"
    std::array<TNumEdit, 4> tdel; // group "Задержка мс", relays 1…4 (5…8 always show "0")
    friend bool operator==(const TOutParamState&, const TOutParamState&) = default;
};
TOutParamState unpack(const TParam_out& p);
// TDEL entries 4…7 are written as 0, and entries 0…3 too when the block's
// firmware (VERSION of its context) is below 1.4. RESERV keeps what was read.
TPackResult pack(const TOutParamState& s, uint8_t blockVersion, TParam_out& p);
TListRows listing(const TParam_out& p, int slot);
// Pressed relay buttons "Реле ПА1" … "Реле ПА8" (bit k = button k+1).
inline std::variant<TControlReg, TRefusal> outTestRegister(int testNumber, uint8_t buttons)
{
    return relayTestRegister(testNumber, buttons);
}

struct TOut16ContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, N_OUT_ALARM_LAMPS> alarms{};
    std::array<TLed_sost, 16> outputs{};
    // ALARM_VIH, STATE_VIH, STATE_CVIH, IN_PA, IN_TEST, then the same of outputs 9…16.
    std::array<std::array<bool, 8>, 10> registers{};
    TBlockActions actions;
    bool relayButtons = false; // the sixteen buttons and "Сброс кнопок"
};
// The relay buttons of "ВЫХ16" follow the block's own mode ("ТЕСТ").
TOut16ContextView contextView(const TContext_out16& c, bool linked);

struct TOut16ParamState {
    TNumEdit tak;
    std::array<TNumEdit, 16> ton; // 9…16 are TON_HI
    TNumEdit nkadr;
    friend bool operator==(const TOut16ParamState&, const TOut16ParamState&) = default;
};
TOut16ParamState unpack(const TParam_out16& p);
// TDEL and RESERV keep what was read.
TPackResult pack(const TOut16ParamState& s, TParam_out16& p);
TListRows listing(const TParam_out16& p, int slot);

// The test-mode combo of "ВЫХ16": its item i sends the mode i + 1.
inline const QStringList OUT16_TEST_MODES = {QStringLiteral("Тест реле ПА"), QStringLiteral("Тест удержания  реле ПА")};
// Test mode (combo index), buttons 1…8 and 9…16 (bit k = button k+1).
std::variant<TControlReg, TRefusal> out16TestRegister(int modeIndex, uint16_t buttons);

// --- "СИГН" ---

inline constexpr TLampDef SIGN_ALARM_LAMPS[] = {{"Таблица EEPROM", 0}, {"ЦС", 1}, {"Ошибка номера слота", 10}};
// Items of the check list "Регистры выходов" (STATE_VIH bits 0…7) and the captions of the relay buttons.
inline const QStringList SIGN_OUTPUTS = {QStringLiteral("ПА"), QStringLiteral("ПРЕДУПР."), QStringLiteral("НЕИСПР."),
    QStringLiteral("GUARD"), QStringLiteral("ПА 1"), QStringLiteral("ПРЕДУПР.1"), QStringLiteral("НЕИСПР.1"),
    QStringLiteral("ПРЕДУПР.2")};
inline const QStringList SIGN_BUTTONS = {QStringLiteral("ПА"), QStringLiteral("ПРЕДУПР."), QStringLiteral("НЕИСПР."),
    QStringLiteral("ЗАЩИТА"), QStringLiteral("ПА1"), QStringLiteral("ПРЕДУПР.1"), QStringLiteral("НЕИСПР.1"),
    QStringLiteral("ПРЕДУПР.2")};

struct TSignContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, 3> alarms{};
    std::array<bool, 8> outputs{};
    TBlockActions actions;
    bool relayButtons = false;
};
// The relay buttons of "СИГН" follow the control unit's supervisor mode
// ("ТЕСТ").
TSignContextView contextView(const TContext_sign& c, const TCondition& unitMode, bool linked);

// The permission-relay combo "Реле Разреш. исполнения КПА".
const TComboDef& signRsacDef();
inline const QString SIGN_HOLD_TIME_CAPTION = QStringLiteral("Время удержания реле Р1, мс");

struct TSignParamState {
    TNumEdit nkadr;
    bool holdCommand = false; // "Удержание КомПА"
    bool holdWarning = false; // "Удержание Предупреждение"
    TComboState rsac;
    TNumEdit holdTime; // "Время удержания реле Р1, мс"
    friend bool operator==(const TSignParamState&, const TSignParamState&) = default;
};
TSignParamState unpack(const TParam_sign& p);
// UDERZRELE bits 2…7 keep what was read; a MODE_RSAC that no item stands
// for is written back unchanged.
TPackResult pack(const TSignParamState& s, TParam_sign& p);
TListRows listing(const TParam_sign& p);
// The hold-time edit is shown only while the combo shows "При приеме команд
// с регулир. удержания".
bool signHoldTimeVisible(const TComboState& rsac);
inline std::variant<TControlReg, TRefusal> signTestRegister(int testNumber, uint8_t buttons)
{
    return relayTestRegister(testNumber, buttons);
}

// --- Captions and confirmations ---

enum class TDiscreteKind { in, in16, out, out16, sign };
// The window caption: "ВХ3", "ВХ16_3", "ВЫХ3", "ВЫХ16_3", "СИГН" for slot 2.
QString discreteCaption(TDiscreteKind kind, int slot);
// Status panel 1 after a settings read ("Прочитаны параметры блока ВХ3"); "СИГН" shows none.
QString discreteReadText(TDiscreteKind kind, int slot);
