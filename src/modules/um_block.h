#pragma once
// The line amplifier block "УМ" without its widgets: what its window shows
// from the amplifier's state (measurements in volts, amperes, ohms, watts and
// per cent, the 24 signalling lamps in the current or latched view, the block
// header), its settings as radio groups packed back into the settings block,
// the sensor coefficients and the line-filter calibration with their
// messages, and the listing rows. The window only copies these to and from
// its controls.
#include "exchange/forms.h"
#include "model/entry.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/records_bmk.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <variant>
#include <vector>

// --- Measurements ------------------------------------------------------------

// The field texts of the amplifier's measurements. A field left empty
// (nullopt) keeps the text it had: R, КПД, the line-filter resistance and the
// line power are only computed above their current thresholds.
struct TUmFields {
    QString U, I, P;                              // "U ум, В", "I ум, А", "P ум, Вт"
    std::optional<QString> R;                     // "R ум, Ом", while I > 0.001
    QString F;                                    // "F ум, Гц"
    QString fan1, fan2;                           // "В1, об\мин", "В2, об/мин "
    QString T;                                    // "T ум, град"
    QString Uo;                                   // "U o, В"
    QString Epp, Epn, Ipp, Ipn, Epz, Enz, Ep, Ip; // supply: "+ Eп, В" … "+ I, А"
    QString Ppo_plus, Ppo_minus, Po, Peo;         // supply powers
    std::optional<QString> KPD;                   // "КПД, %", while P о > 0.001
    QString Ulin, Ilin;                           // "U лин, В", "I лин, А"
    std::optional<QString> Rlf, Plin; // "Rлин по ЛФ, Ом", "P лин , Вт", while I лин > 0.001
    QString Rlin;                     // "R лин, Ом"
    friend bool operator==(const TUmFields&, const TUmFields&) = default;
};
TUmFields UM_FIELDS(const TContext_um& c, const QLocale& loc = formatLocale());

// "F ум, Гц": FREQ × 125 / 4 in whole numbers.
inline int UM_FREQUENCY(const TContext_um& c)
{
    return int(c.freq()) * 125 / 4;
}

// --- Lamps -------------------------------------------------------------------

enum TUmLamp : int {
    UM_FAN1,
    UM_FAN2,
    UM_POWER_ON,
    UM_POWER_PLUS,
    UM_POWER_MINUS,
    UM_TEMPERATURE,
    UM_THERMOMETER,
    UM_LINE,
    UM_UIN,
    UM_FAULT,
    UM_CURRENT_HIGH,
    UM_EXCITATION_HIGH,
    UM_EPP,
    UM_EPN,
    UM_IPP,
    UM_IPN,
    UM_EP,
    UM_IP,
    UM_EEPROM,
    // Created hidden and never driven.
    UM_BALLAST,
    UM_SHORT_CIRCUIT,
    UM_THROUGH_CURRENT,
    UM_EN,
    UM_IN,
    N_UM_LAMPS
};
static_assert(N_UM_LAMPS == 24);
struct TUmLampDef {
    const char* caption;
    bool shown; // false: created hidden and never driven
};
extern const std::array<TUmLampDef, N_UM_LAMPS> UM_LAMP_DEFS;

// The radio group "Вид сигнализации".
enum class TUmView { current = 0, latched = 1 };
inline const QStringList UM_VIEW_ITEMS = {QStringLiteral("Текущее состояние"), QStringLiteral("Триггер")};
inline const QString UM_RESET_CAPTION = QStringLiteral("Сбросить состояние");

struct TUmLamps {
    // nullopt: the lamp keeps its colour ("Температура" without a rule, the
    // hidden lamps).
    std::array<std::optional<TLed_sost>, N_UM_LAMPS> led{};
    QString powerLabel; // beside "Питание УМ подано": "" or "Питание УМ снято!"
    QString uinCaption; // caption of the "Uвх " lamp
    QString uinStatus;  // "Uвх отсутствует или занижено", "Снижена мощн. …" or ""
    QString faultText;  // "Исправен" / "Неисправен"
    friend bool operator==(const TUmLamps&, const TUmLamps&) = default;
};
// The lamps from the current bits (BITS) or the latched ones; an amplifier
// below software 2.0 has no latched bits and its latched view shows BITS.
TUmLamps UM_LAMPS(const TContext_um& c, TUmView view);
// The lamp of MODE: 1 green, 2 red, 3 yellow, other grey.
TLed_sost UM_MODE_LAMP(uint8_t mode);

// --- Settings ----------------------------------------------------------------

inline const QStringList UM_POWER_ITEMS = {
    QStringLiteral("80 Вт"), QStringLiteral("40 Вт"), QStringLiteral("20 Вт"), QStringLiteral("10 Вт")};
inline constexpr std::array<uint8_t, 4> UM_POWER_CODES = {8, 1, 2, 4};
inline const QStringList UM_VERSION_ITEMS = {QStringLiteral("УМ-40-00 "), QStringLiteral("УМ-40-03")};
// Position group: single (code 64), main, additional.
inline const QStringList UM_POSITION_ITEMS = {
    QStringLiteral("Одиночный (слот 1)"), QStringLiteral("Основной"), QStringLiteral("Дополнительный")};
inline const QStringList UM_LF_ITEMS = {QStringLiteral("аналоговый"), QStringLiteral("цифровой")};
inline const QStringList UM_PN_ITEMS = {QStringLiteral("ПН 110/220"), QStringLiteral("ПН 40-2")};
inline const QStringList UM_TXONLY_ITEMS = {QStringLiteral("Приём и передача"), QStringLiteral("Только передача")};
inline const QStringList UM_TERM_ITEMS = {QStringLiteral("DS1821C"), QStringLiteral("DS18820")};
inline const QString UM_FANS_CAPTION = QStringLiteral("Вентиляторы");

// The settings' radio groups; −1 is a group with nothing selected, which
// writes back the stored value.
struct TUmSettings {
    int power = -1;
    int version = -1;
    int position = -1;
    int lf = -1;
    int pn = -1;
    bool fans = false;
    int txOnly = -1;
    int term = -1;
    uint8_t fansOnValue = 1; // DEVVENTON written while "Вентиляторы" is checked
    friend bool operator==(const TUmSettings&, const TUmSettings&) = default;
};
// Shows the settings block. An unknown power or type clears its groups.
void UNPACK_UM(const TParam_um& p, TUmSettings& s);
// Packs the groups into p; a cleared group keeps its stored byte. Never refuses.
TPackResult PACK_UM(const TUmSettings& s, TParam_um& p);
// After a settings answer of n bytes: an amplifier that answers a single byte
// names its type only in its context, so DEVTYPEUM is taken from the
// context's TIP.
void UM_SHORT_SETTINGS(TParam_um& p, size_t n, const TContext_um& context);

// --- Header and visibility -----------------------------------------------------

struct TUmHeader {
    QString block;    // "Блок : " + type name
    QString version;  // "Версия : 03" / "Версия : 00"
    QString software; // "Версия ПО : 2.0"
    QString mode;     // "Режим : 80 Вт,  одиночный"
    friend bool operator==(const TUmHeader&, const TUmHeader&) = default;
};
TUmHeader UM_HEADER(const TContext_um& c, const TUmSettings& s);
// The groups "Тип ЛФ", "Версия ПН", "Режим работы", "Вид сигнализации", the
// box "Вентиляторы", "Калибровка ЛФ" and "Коэффициенты датчиков:".
inline bool UM_NEW_CONTROLS_VISIBLE(const TContext_um& c)
{
    return c.newSoftware();
}
// The fan lamps and fan speeds.
inline bool UM_FANS_VISIBLE(bool extendedAccess, const TUmSettings& s)
{
    return extendedAccess || s.fans;
}

// --- Sensor coefficients and calibration -------------------------------------

inline const QString UM_KU_CAPTION = QStringLiteral("К u (0,85-1,15)");
inline const QString UM_KI_CAPTION = QStringLiteral("К i (0,85-1,15) ");
inline const QString UM_KU_LF_CAPTION = QStringLiteral("К u лф");
inline const QString UM_KI_LF_CAPTION = QStringLiteral("К i лф");
inline const QString UM_KU_ZERO = QStringLiteral("Введите значение коэфф. kU не равным нулю!");
inline const QString UM_KI_ZERO = QStringLiteral("Введите значение коэфф. kI не равным нулю!");
inline const QString UM_ULF_ZERO = QStringLiteral("Введите значение напряжения не равным нулю!");
inline const QString UM_ULF_CAPTION = QStringLiteral("Калибровка ЛФ");

// A coefficient as shown ("%5.5f") and the value it was shown from, so that
// an untouched field writes back the bits read.
struct TUmCoefText {
    QString text;
    float value = 0.0f;
};
struct TUmCoefs {
    TUmCoefText ku, ki;
};
TUmCoefs UNPACK_KOEF_UM(const TKoef_um& k, const QLocale& loc = formatLocale());
// The pair to send, or the message to show (nothing is sent): a zero
// coefficient, a text that is no number, a value no single can hold.
std::variant<TKoef_um, QString> PACK_KOEF_UM(
    const TUmCoefs& shown, const QString& kuText, const QString& kiText, bool lineFilter);
// The calibration voltage (V) as the 4 bytes of "wrULf_um", or the message:
// zero, negative, not a number or not a finite single.
std::variant<std::array<uint8_t, 4>, QString> PACK_ULF_UM(const QString& text);

// --- Listing -------------------------------------------------------------------

std::vector<TListParam> LISTING_UM(const TContext_um& c, const TUmSettings& s, const QLocale& loc = formatLocale());
