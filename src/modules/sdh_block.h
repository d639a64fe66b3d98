#pragma once
// The "ЦК SDH" editor without its widgets: the digital command channel over
// two E1/C37.94 ports. What its context shows (mode, port-state, fault, BER
// and command lamps, counters, the receive address captions), its settings
// as the window's controls hold them, the time-slot rows with their planner,
// the packing rules (two-bit port modes, opposite clock roles, the speed as
// a power of two, the signalling mask), the listing and the enabling by the
// control unit's supervisor mode.
#include "model/combo.h"
#include "model/records_rack.h"
#include "modules/rack_block.h"
#include <array>
#include <optional>

inline const QString SDH_CAPTION = QStringLiteral("ЦК SDH");
inline const QString SDH_READ_TEXT = QStringLiteral("Прочитаны параметры блока ЦК SDH");

// --- Context ---

// Fault texts of bit 0…7: general faults (ALARM byte 2) and frame faults of
// each port (ALARM bytes 0 and 1).
inline const QStringList SDH_GENERAL_FAULTS = {QStringLiteral("Адрес"), QStringLiteral("Старт ЦПОС"),
    QStringLiteral("Старт фреймера1"), QStringLiteral("Старт фреймера2"), QStringLiteral("ХОСТ МК"),
    QStringLiteral("ЦПОС"), QStringLiteral("Блок управления"), QStringLiteral("Память EEPROM")};
inline const QStringList SDH_FRAME_FAULTS = {QStringLiteral("Синхронизация"), QStringLiteral("Аварийный сигнал"),
    QStringLiteral("Потеря сигнала"), QStringLiteral("Удалённая авария"), QStringLiteral("Потеря фрейма"),
    QStringLiteral("Двойной фрейм"), QStringLiteral("CRC ошибка"), QStringLiteral("Потеря канала")};

// Version from which the receive addresses and the second transmitter's
// address exist (2.0).
inline constexpr uint8_t VERSION_20 = 20;

// A port-state lamp of a two-bit state: 0 in service green, 1 out of
// service red, 3 initialisation yellow; 2 (test) leaves the lamp as it was.
std::optional<TLed_sost> sdhPortLamp(uint8_t state);

// Ports of the port-state lamps and of the mode combos, in the bit order of
// COND and of TParam_sdh.MODE.
enum TSdhPort : int { SDH_TX1, SDH_TX2, SDH_RX1, SDH_RX2 };

struct TSdhContextView {
    QString block, version;
    std::array<TLed_sost, 3> modeLamps{};                // "СИСТ.", "ПА ПРМ", "ПА ПРД"
    std::array<std::optional<TLed_sost>, 4> portLamps{}; // by TSdhPort; none: leave as it was
    std::array<TLed_sost, 8> general{}, frame1{}, frame2{};
    std::array<TLed_sost, 2> ber{};
    // Command lamps: received on port 1 and 2, sent on port 1 and 2.
    std::array<std::array<TLed_sost, 32>, 4> commands{};
    QString errSec1, errSec2, crc1, crc2, timeReg1, timeReg2;
    bool addressesShown = false;    // the addresses of receivers 1, 2 and transmitter 2
    QString rx1Caption, rx2Caption; // "Прием - [5]"; unchanged when addresses are hidden
};
TSdhContextView contextView(const TContext_sdh& c);

// The actions: write while the control unit's supervisor mode is "ВЫВЕДЕН",
// test (and the group "Тестовое задание") while it is "ТЕСТ".
TBlockActions sdhActions(bool linked, uint8_t unitSuper);

// --- Time-slot rows ---

// A row of 32 time-slot lamps; lamp k stands for time slot k and counts as
// on when it is not grey.
using TSlotRow = std::array<TLed_sost, 32>;
uint32_t slotMask(const TSlotRow& row);
TSlotRow slotRow(uint32_t mask);
// "ВКЛ": every lamp but lamp 0; "ВЫКЛ": none.
TSlotRow slotRowAllOn();
// A click on a lamp of the port-2 or retransmission row: grey turns red,
// anything else grey.
void toggleSlot(TSlotRow& row, int k);
// A click on lamp k of the port-1 row: lamps k…k+n−1 red, the next u
// yellow, all others grey; lamps past 31 are dropped.
TSlotRow planPort1Row(int k, int n, int u);

// --- Settings ---

// Combo items.
const TComboDef& sdhPortModeDef(); // "ВВЕДЁН", "ВЫВЕДЕН", "ТЕСТ", "ИНИЦИАЛИЗАЦИЯ"
const TComboDef& sdhMediumDef();   // "ВИТАЯ ПАРА", "ОПТОВОЛОКНО"
const TComboDef& sdhClockDef();    // "SLAVE", "MASTER"
const TComboDef& sdhProtocolDef(); // "Е1", "C37.94"
const TComboDef& sdhBerDef();      // "0,000001", "0,00001", "0,0001", "-"
const TComboDef& sdhSpeedDef();    // 64…1024 Кбит/с: SPEED_PARZ 1, 2, 4, 8, 16
const TComboDef& sdhUserTypeDef(); // "не использ.", "ТФ (Ео)", …, "ТМ (4xEo)"

// Time slots the user data of a type takes after the command slots.
int sdhUserSlots(uint8_t tipUser);

// Signalling boxes in the order of the listing: "FER", "CER", "CVE", "LFA",
// "SLIP"; checked = the signal is given (its mask bit clear).
enum TSdhSignal : int { SIG_FER, SIG_CER, SIG_CVE, SIG_LFA, SIG_SLIP, N_SDH_SIGNALS };
inline constexpr int SDH_SIGNAL_BITS[N_SDH_SIGNALS] = {6, 5, 2, 7, 1};
inline constexpr uint8_t SDH_MSK_ALARM_ALL = 0xE6; // the bits the window sets

enum TSdhRowId : int { ROW_PORT1, ROW_PORT2, ROW_RETR };
enum TSdhAddress : int { ADR_PRD1, ADR_PRM1, ADR_PRD2, ADR_PRM2 };

struct TSdhParamState {
    std::array<TComboState, 4> portMode{}; // by TSdhPort
    std::array<TComboState, 2> medium{}, clock{}, protocol{}, ber{};
    TComboState speed;
    TComboState userType;
    std::array<bool, N_SDH_SIGNALS> signalling{};
    std::array<TSlotRow, 3> rows{}; // by TSdhRowId: TS1, TS2, RTS
    std::array<int, 4> address{};   // spin edits, by TSdhAddress
    friend bool operator==(const TSdhParamState&, const TSdhParamState&) = default;
};
TSdhParamState unpack(const TParam_sdh& p);
// Both ports with the same clock role: port 2 takes the other one.
void oppositeClockRoles(TSdhParamState& s);
// Packs after oppositeClockRoles. Bits no control stands for (INTER_FACE
// 6–7, BER 2–3 and 6–7, MSK_ALARM 0, 3, 4) keep what was read; a speed or
// user data type that no item stands for is written back unchanged.
TPackResult pack(const TSdhParamState& s, TParam_sdh& p);
// A click on lamp k of the port-1 row with the speed and user data type chosen.
TSlotRow planPort1Click(const TSdhParamState& s, int k);
TListRows listing(const TParam_sdh& p);
