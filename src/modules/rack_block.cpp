/*
 * Turns raw bytes of an interface block into label texts, edit-field limits, lamp states and
 * check-list bits, and turns a test group into the three bytes of a control register. The
 * functions keep no state between calls. Register builders return either the register or a
 * refusal, so the caller has to look at which one came back.
 */
#include "modules/rack_block.h"
#include "model/codes.h"

void addListRow(TListRows& rows, const QString& punkt, const QString& name, const QString& value)
{
    rows.push_back(TListParam{punkt, name, value, {}, {}, {}});
}

QString blockLabel(uint8_t tip)
{
    return QStringLiteral("Блок : ") + GET_NAME_FROM_TIP(tip, false);
}

QString versionNumber(uint8_t version)
{
    // Tenths are split by integer division: 15 gives "1.5", 7 gives "0.7" and 255 gives "25.5".
    return QString::number(version / 10) + QLatin1Char('.') + QString::number(version % 10);
}

QString versionLabel(uint8_t version)
{
    return QStringLiteral("Версия ПО : ") + versionNumber(version);
}

QString modeLabel(uint8_t mode)
{
    // The size check comes first because the code arrives as a raw byte and may lie past the end
    // of ARRMODE.
    return QStringLiteral("Режим : ") + (mode < ARRMODE.size() ? QString::fromUtf8(ARRMODE[mode]) : QString());
}

QString conditionLabel(TConditionSet set, uint8_t condition)
{
    static const QStringList eight = {QStringLiteral("РАБОТА"), QStringLiteral("ПРОХОЖДЕНИЕ ПА"),
        QStringLiteral("ПРОХОЖДЕНИЕ КЧ"), QStringLiteral("ИНИЦИАЛИЗАЦИЯ"), QStringLiteral("ГОТОВНОСТЬ")};
    static const QStringList sixteen = {
        QStringLiteral("РАБОТА"), QStringLiteral("ПРОХОЖДЕНИЕ ПА"), QStringLiteral("ИНИЦИАЛИЗАЦИЯ")};
    // The same code can mean different things in the two lists: 2 is "ПРОХОЖДЕНИЕ КЧ" for eight,
    // "ИНИЦИАЛИЗАЦИЯ" for sixteen.
    const QStringList& texts = set == TConditionSet::eight ? eight : sixteen;
    return QStringLiteral("Состояние : ") + (condition < texts.size() ? texts[condition] : QString());
}

TIntField unitField(const QString& caption, double scale, int bytes, const QString& unit)
{
    TIntField f{caption, 0, bytes == 2 ? 0xFFFF : 0xFF, scale, {}};
    // The limit is divided back into the shown unit: one byte with scale 10 gives 255 / 10, so the
    // range reads "0…25.5".
    const QString hi = QString::number(double(f.hi) / scale, 'g', 10);
    f.range = QStringLiteral("0…") + hi + (unit.isEmpty() ? QString() : QLatin1Char(' ') + unit);
    return f;
}

TIntField countField(const QString& caption, int64_t lo, int64_t hi)
{
    TIntField f{caption, lo, hi, 1.0, {}};
    f.integerOnly = true;
    return f;
}

std::vector<TLed_sost> faultLamps(uint32_t word, std::span<const TLampDef> defs)
{
    std::vector<TLed_sost> out;
    out.reserve(defs.size());
    for (const TLampDef& d : defs)
        out.push_back(faultLamp((word >> d.bit) & 1u));
    return out;
}

std::array<bool, 8> bitsOf(uint8_t reg)
{
    std::array<bool, 8> b{};
    for (int k = 0; k < 8; ++k)
        b[size_t(k)] = (reg >> k) & 1u;
    return b;
}

namespace {

std::optional<TRefusal> checkTestNumber(int number)
{
    // Checked as int before the cast to a byte, since 256 would otherwise become test 0.
    if (number < 0 || number > 255)
        return TRefusal{TEST_NUMBER_CAPTION.trimmed(), QStringLiteral("0…255"), false};
    return std::nullopt;
}

} // namespace

std::variant<TControlReg, TRefusal> testRegister(const TTestGroup& g)
{
    if (auto r = checkTestNumber(g.number))
        return *r;
    return TControlReg{uint8_t(g.number), g.list1, g.list2};
}

std::variant<TControlReg, TRefusal> relayTestRegister(int number, uint8_t buttons)
{
    if (auto r = checkTestNumber(number))
        return *r;
    return TControlReg{uint8_t(number), buttons, 0};
}

TBlockActions discreteActions(bool linked, uint8_t blockMode)
{
    TBlockActions a;
    a.rdContext = linked;
    a.rdParam = linked;
    // Both writes need the link and their own mode, while the test group below depends on the mode
    // alone.
    a.wrParam = linked && blockMode == MODE_VIVEDEN;
    a.wrControlReg = linked && blockMode == MODE_TEST;
    a.testGroup = blockMode == MODE_TEST;
    return a;
}
