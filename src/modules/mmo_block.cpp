/*
 * Translates the modem block's context and parameter records into what its editor shows, and the
 * edited state back into a record. The combo definitions and the coefficient table are shared by
 * unpack, pack and listing, so the three agree on items and order. Each coefficient edit carries
 * its stored value beside its text, which lets pack tell an edited number from one merely shown.
 */
#include "modules/mmo_block.h"
#include "model/format.h"

namespace {
constexpr double KOEF_UNIT = 32767.0;
// The limit keeps the scaled value within 16 bits: 2 × 32767 = 65534.
constexpr double KOEF_MAX = 2.0;
} // namespace

TMmoContextView contextView(const TContext_mmo& c, bool linked)
{
    TMmoContextView v;
    v.block = blockLabel(c.TIP);
    v.version = versionLabel(c.VERSION);
    v.mode = modeLabel(c.MODE);
    v.state = (c.CONDITION == 1 || c.CONDITION == 2) ? GREEN_LED : c.CONDITION == 3 ? BLUE_LED : GRAY_LED;
    const auto alarms = faultLamps(c.ALARM, MMO_ALARM_LAMPS);
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    // Reading needs only the link; writing also needs the block to be in MODE_VIVEDEN.
    v.actions.rdContext = linked;
    v.actions.rdParam = linked;
    v.actions.wrParam = linked && c.MODE == MODE_VIVEDEN;
    return v;
}

const TComboDef& mmoPlanDef()
{
    // The stored byte follows from an item's position, so reordering or inserting items would
    // change the meaning of records already written.
    static const TComboDef d = comboByPosition({QStringLiteral("1. 0...4 кГц: ТА_0,3...3,2"),
        QStringLiteral("2. 0...4 кГц: ТА_0,3...3,0; ТМ_100"), QStringLiteral("3. 0...4 кГц: ТА_0,3...2,8; ТМ_200"),
        QStringLiteral("4. 0...4 кГц: ТА_0,3...2,2; ТМ_600"), QStringLiteral("5. 0...4 кГц: ТА_0,3...2,2; ММО_800"),
        QStringLiteral("6. 0...4 кГц: ТМ_600; ТМ_600"), QStringLiteral("7. 0...4 кГц: ММО_1800; ММО_600"),
        QStringLiteral("8. 0...4 кГц: ММО_1200; ММО_1200"), QStringLiteral("9. 0...4 кГц: ММО_2400"),
        QStringLiteral("10. 0...2 кГц: ТМ_600"), QStringLiteral("11. 0...2 кГц: ММО_1200")});
    return d;
}

const TComboDef& mmoProtocolDef()
{
    static const TComboDef d =
        comboByPosition({QStringLiteral("ПРОЗРАЧНЫЙ"), QStringLiteral("КОДОНЕЗАВИСИМЫЙ"), QStringLiteral("X МОДЕМ"),
            QStringLiteral("Y МОДЕМ"), QStringLiteral("MODBUS"), QStringLiteral("ГОСТ МЭК 870-5-101")});
    return d;
}

// Rows follow TMmoCoef; mmoCoefRaw, unpack and pack use the enumerator as the index.
const std::array<TMmoCoefDef, N_MMO_COEFS>& mmoCoefs()
{
    static const std::array<TMmoCoefDef, N_MMO_COEFS> defs = {{
        {&TParam_mmo::HI_KOEF_PRM, &TParam_mmo::LOW_KOEF_PRM, "Коэфф. приема ТА/АТС (0..2):"},
        {&TParam_mmo::HI_KOEF_PRD, &TParam_mmo::LOW_KOEF_PRD, "Коэффициент передачи ТА/АТС"},
        {&TParam_mmo::HI_KOEF_PRD_DATA_1, &TParam_mmo::LOW_KOEF_PRD_DATA_1, "Коэфф. передачи 1 канала ММО/ТМ"},
        {&TParam_mmo::HI_KOEF_PRD_DATA_2, &TParam_mmo::LOW_KOEF_PRD_DATA_2, "Коэфф. передачи 2 канала ММО/ТМ"},
    }};
    return defs;
}

uint16_t mmoCoefRaw(const TParam_mmo& p, TMmoCoef i)
{
    const TMmoCoefDef& d = mmoCoefs()[size_t(i)];
    // A high byte of 0x40 and a low byte of 0x00 give 0x4000 = 16384, which unpack shows as 0.500.
    return uint16_t(p.*d.hi << 8 | p.*d.lo);
}

std::variant<int64_t, TRefusal> parseMmoCoef(const QString& caption, const QString& text)
{
    const std::optional<double> c = parseDecimal(text);
    if (!c)
        return TRefusal{caption, QStringLiteral("0…2"), true};
    if (*c < 0)
        return TRefusal{caption, QStringLiteral("0…2"), false};
    // The lower bound was checked above, so only the upper one is clamped here. "3" becomes 2 and
    // yields 65534; "0.5" gives 16383.5, which rounds to the even 16384.
    return roundHalfEven(std::min(*c, KOEF_MAX) * KOEF_UNIT);
}

TMmoParamState unpack(const TParam_mmo& p)
{
    TMmoParamState s;
    s.plan = comboFromValue(mmoPlanDef(), p.TIP_PLAN);
    s.ch1 = comboFromValue(mmoProtocolDef(), p.TIP_CH1);
    s.ch2 = comboFromValue(mmoProtocolDef(), p.TIP_CH2);
    for (int i = 0; i < N_MMO_COEFS; ++i) {
        const uint16_t raw = mmoCoefRaw(p, TMmoCoef(i));
        // The raw value goes along with the text because three decimals can't restore it: 16384
        // and 16390 both show as 0.500.
        s.coef[size_t(i)] = shownEdit(FORMAT(u"%2.3f", {raw / KOEF_UNIT}), raw);
    }
    return s;
}

TPackResult pack(const TMmoParamState& s, TParam_mmo& p)
{
    // Changes are collected in a copy and assigned to p after the loop, so a coefficient refused
    // halfway leaves the record unchanged.
    TParam_mmo q = p;
    q.TIP_PLAN = comboValueOr(mmoPlanDef(), s.plan, p.TIP_PLAN);
    q.TIP_CH1 = comboValueOr(mmoProtocolDef(), s.ch1, p.TIP_CH1);
    q.TIP_CH2 = comboValueOr(mmoProtocolDef(), s.ch2, p.TIP_CH2);
    for (int i = 0; i < N_MMO_COEFS; ++i) {
        const TNumEdit& e = s.coef[size_t(i)];
        const TMmoCoefDef& d = mmoCoefs()[size_t(i)];
        int64_t v = e.shown.raw;
        // An untouched text keeps its stored value. Parsing it again would turn a stored 16390,
        // shown as 0.500, into 16384.
        if (e.text.trimmed() != e.shown.text.trimmed())
            RACK_TAKE(parseMmoCoef(QString::fromUtf8(d.caption), e.text), v);
        q.*d.hi = uint8_t(v >> 8);
        q.*d.lo = uint8_t(v);
    }
    p = q;
    return std::nullopt;
}

TListRows listing(const TParam_mmo& p)
{
    // Going through unpack makes the listing print the same coefficient texts as the editor.
    const TMmoParamState s = unpack(p);
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), QStringLiteral("Программные уставки блока ММО"));
    addListRow(rows, QStringLiteral("1"), QStringLiteral("Частотный план: "), comboText(mmoPlanDef(), s.plan));
    addListRow(
        rows, QStringLiteral("2"), QStringLiteral("Тип протокола канала 1 "), comboText(mmoProtocolDef(), s.ch1));
    addListRow(
        rows, QStringLiteral("3"), QStringLiteral("Тип протокола канала 2 "), comboText(mmoProtocolDef(), s.ch2));
    const char* names[N_MMO_COEFS] = {"Коэфф. приема ТА/АТС: ", "Коэффициент передачи ТА/АТС: ",
        "Коэфф. передачи 1 канала ММО/ТМ: ", "Коэфф. передачи 2 канала ММО/ТМ: "};
    // The coefficients take items 4 to 7, after the three combo rows; names must keep the order of
    // TMmoCoef.
    for (int i = 0; i < N_MMO_COEFS; ++i)
        addListRow(rows, QString::number(4 + i), QString::fromUtf8(names[i]), s.coef[size_t(i)].text);
    return rows;
}
