#pragma once
// The "ММО" editor without its widgets: the modem block's frequency plan,
// the protocols of its two channels and four gain coefficients. A
// coefficient c (0…2; a larger value is taken as 2) is stored as
// round(c × 32767), a 16-bit value high byte first, and shown as
// value / 32767 with three decimals.
#include "model/combo.h"
#include "model/records_rack.h"
#include "modules/rack_block.h"
#include <array>

inline const QString MMO_CAPTION = QStringLiteral("ММО");
inline const QString MMO_READ_TEXT = QStringLiteral("Прочитаны параметры блока ММО");

inline constexpr TLampDef MMO_ALARM_LAMPS[] = {
    {"Ошибка номера слота", 10}, {"Таблица EEPROM", 0}, {"ХОСТ-контр.", 2}, {"ЦПОС", 3}};

struct TMmoContextView {
    QString block, version, mode;
    TLed_sost state = GRAY_LED; // CONDITION: 1 and 2 green, 3 blue, others grey
    std::array<TLed_sost, 4> alarms{};
    TBlockActions actions; // write while "ВЫВЕДЕН"; no control register
};
TMmoContextView contextView(const TContext_mmo& c, bool linked);
// The developer tabs "Осциллограммы" and "Тест" are shown only in the
// extended-access mode, and carry no behaviour.
constexpr bool mmoDeveloperTabsVisible(bool extendedAccess)
{
    return extendedAccess;
}

const TComboDef& mmoPlanDef();     // "1. 0...4 кГц: ТА_0,3...3,2" … "11. 0...2 кГц: ММО_1200"
const TComboDef& mmoProtocolDef(); // "ПРОЗРАЧНЫЙ" … "ГОСТ МЭК 870-5-101"

// The coefficients in record order.
enum TMmoCoef : int { KOEF_PRM, KOEF_PRD, KOEF_PRD_DATA_1, KOEF_PRD_DATA_2, N_MMO_COEFS };
struct TMmoCoefDef {
    uint8_t TParam_mmo::*hi;
    uint8_t TParam_mmo::*lo;
    const char* caption;
};
const std::array<TMmoCoefDef, N_MMO_COEFS>& mmoCoefs();
// The stored 16-bit value of a coefficient (high byte first).
uint16_t mmoCoefRaw(const TParam_mmo& p, TMmoCoef i);
// round(c × 32767) for c in 0…2, c above 2 taken as 2; a negative value or
// a text that is no number is refused.
std::variant<int64_t, TRefusal> parseMmoCoef(const QString& caption, const QString& text);

struct TMmoParamState {
    TComboState plan, ch1, ch2;
    std::array<TNumEdit, N_MMO_COEFS> coef;
    friend bool operator==(const TMmoParamState&, const TMmoParamState&) = default;
};
TMmoParamState unpack(const TParam_mmo& p);
TPackResult pack(const TMmoParamState& s, TParam_mmo& p);
TListRows listing(const TParam_mmo& p);
