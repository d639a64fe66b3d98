#pragma once
// The "ТА/АТС" editor without its widgets: the telephone set and exchange
// interface. Its settings are entered in their units — level scales in
// 1/10000 (raw = value × 10000, at most 0.0255), tone thresholds in tens of
// relative units (raw = value / 10), signal times in 20 ms steps (raw =
// value / 20) — rounded half to even. The context shows the line states and
// six signal levels (scale × reading / 10000, in volts).
#include "model/records_rack.h"
#include "modules/rack_block.h"
#include <array>

inline const QString TA_ATS_CAPTION = QStringLiteral("ТА-АТС");
inline const QString TA_ATS_READ_TEXT = QStringLiteral("Прочитаны параметры блока ТА-АТС");

inline constexpr TLampDef TA_ATS_ALARM_LAMPS[] = {
    {"Ошибка номера слота", 10}, {"Таблица EEPROM", 0}, {"HOST", 2}, {"DSP", 3}};

struct TTaAtsContextView {
    QString block, version, mode, condition;
    std::array<TLed_sost, 4> alarms{};
    std::array<bool, 8> lines{}; // "линия1" … "линия8"
    // "Уров. сигнала от БУ кан. 1 = 0.123 в" … "Контр. вых. сигнала кан. 2 = …"
    std::array<QString, 6> levels;
    TBlockActions actions;
};
// The levels take their scales from the settings record.
TTaAtsContextView contextView(const TContext_ta_ats& c, const TParam_ta_ats& p, bool linked);
// "Состояние : " with "ИНИЦИАЛИЗАЦИЯ" for 3, "РАБОТА" for 0…2, nothing else.
QString taAtsConditionLabel(uint8_t condition);
// Write while the block is not "ВВЕДЁН"; test while it is "ТЕСТ".
TBlockActions taAtsActions(bool linked, uint8_t blockMode);

// The numeric settings in record order: six scales, eight thresholds, six
// delay bounds and three durations.
inline constexpr int N_TA_ATS_EDITS = 23;
enum class TTaAtsUnit { scale, threshold, time };
struct TTaAtsField {
    uint8_t TParam_ta_ats::*field;
    TTaAtsUnit unit;
    const char* caption; // the edit's caption, named in a refusal
};
const std::array<TTaAtsField, N_TA_ATS_EDITS>& taAtsFields();

inline constexpr uint8_t ATC_HERE = 0x10;  // "АТС ТУТ"
inline constexpr uint8_t ATC_THERE = 0x01; // "АТС ТАМ"

struct TTaAtsParamState {
    std::array<TNumEdit, N_TA_ATS_EDITS> edits;
    bool atcHere = false;
    bool atcThere = false;
    friend bool operator==(const TTaAtsParamState&, const TTaAtsParamState&) = default;
};
TTaAtsParamState unpack(const TParam_ta_ats& p);
// ATC_NEAR_FAR bits other than the two flags keep what was read.
TPackResult pack(const TTaAtsParamState& s, TParam_ta_ats& p);
TListRows listing(const TParam_ta_ats& p);
