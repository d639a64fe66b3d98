/*
 * Moves the settings of the optical receiver, the optical transmitter and the serial transmission
 * page between their records, the editors' states and the listing. Each editor has the same trio:
 * unpack fills a state, pack checks it and writes the record, and listing prints straight from the
 * record. Mask groups are matched purely by position, so the captions in groups(), the state's
 * array and the record fields have to keep one order.
 */
#include "modules/ok_editor.h"
#include "model/text.h"
#include <algorithm>
#include <limits>

// Advances item by one per group through the reference, so numbering runs on from the caller's
// last row: after the receiver's delay row 1, the groups become 2 and 3. Both names and masks must
// hold at least n entries.
void listMaskGroups(TListRows& rows, int& item, const TMaskGroupName* names, const TMaskPair* masks, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        rows.push_back(listRow(QString::number(++item), names[i].listing));
        rows.push_back(listRow({}, QStringLiteral("Разрешенные команды"), STRMASK(masks[i].allow)));
        rows.push_back(listRow({}, QStringLiteral("Блокированные команды"), STRMASK(masks[i].block)));
    }
}

TParsed parseSwitchOnDelay(const TNumEdit& e)
{
    // Tested before the clamps, so a record that arrived with 25 keeps 25 as long as nobody edits
    // the text.
    if (e.text.trimmed() == e.shown.text.trimmed())
        return e.shown.raw;
    if (e.text.trimmed().isEmpty())
        return int64_t(10);
    // Any whole number from 0 up is taken; the clamps decide what is stored.
    const TIntField f = integerField(DELAY_ONPA_CAPTION, 0, std::numeric_limits<int32_t>::max());
    const TParsed v = parseField(f, e.text);
    // The parser was given a much wider range than the caption promises, so the refusal is rebuilt
    // to name 1…10 to the user.
    if (const auto* r = std::get_if<TRefusal>(&v))
        return TRefusal{r->field, QStringLiteral("1…10"), r->notANumber};
    const int64_t n = std::get<int64_t>(v);
    return n == 0 ? int64_t(1) : std::min<int64_t>(n, 10);
}

// --- "ОК ПРМ" ---

const std::array<TMaskGroupName, 2>& TOkPrmEditor::groups()
{
    // Same order as TOkPrmState::groups: OK_IN first, then OS_OUT.
    static const std::array<TMaskGroupName, 2> g = {{
        {QStringLiteral("Параметры ОК1 ПРМ"), QStringLiteral("Уставки прм ОК1")},
        {QStringLiteral("Параметры ОС2 ПРД"), QStringLiteral("Уставки прд ОК2")},
    }};
    return g;
}

TOkPrmState TOkPrmEditor::unpack(const TParamOKPrm& r)
{
    return {shownInteger(r.DELAY_ONPA), {maskPairOf(r.OK_IN), maskPairOf(r.OS_OUT)}};
}

TPackResult TOkPrmEditor::pack(const TOkPrmState& s, TParamOKPrm& r)
{
    int64_t delay = 0;
    // The delay is the only input that can be refused; checking it first means a refusal leaves
    // the record and its masks alone.
    if (auto bad = take(parseSwitchOnDelay(s.delayOnPa), delay))
        return bad;
    r.DELAY_ONPA = uint8_t(delay);
    setMaskPair(r.OK_IN, s.groups[0]);
    setMaskPair(r.OS_OUT, s.groups[1]);
    setRecordKs(r);
    return std::nullopt;
}

TListRows TOkPrmEditor::listing(const TParamOKPrm& r)
{
    TListRows rows{listRow(QStringLiteral("#PR"), TITLE)};
    int item = 0;
    rows.push_back(listRow(QString::number(++item), DELAY_ONPA_LISTING, QString::number(r.DELAY_ONPA)));
    const TMaskPair masks[] = {maskPairOf(r.OK_IN), maskPairOf(r.OS_OUT)};
    listMaskGroups(rows, item, groups().data(), masks, 2);
    return rows;
}

// --- "ОК ПРД" ---

const std::array<TMaskGroupName, 2>& TOkPrdEditor::groups()
{
    // Here the OS_IN group comes first and OK_OUT second, which pack and listing repeat.
    static const std::array<TMaskGroupName, 2> g = {{
        {QStringLiteral("Параметры ОС2 ПРМ"), QStringLiteral("Уставки прм ОК2")},
        {QStringLiteral("Параметры ОК1 ПРД"), QStringLiteral("Уставки прд ОК1")},
    }};
    return g;
}

TOkPrdState TOkPrdEditor::unpack(const TParamOKPrd& r)
{
    return {{maskPairOf(r.OS_IN), maskPairOf(r.OK_OUT)}};
}

// Any 32-bit mask is acceptable, so there is nothing to refuse and the result is always empty.
TPackResult TOkPrdEditor::pack(const TOkPrdState& s, TParamOKPrd& r)
{
    setMaskPair(r.OS_IN, s.groups[0]);
    setMaskPair(r.OK_OUT, s.groups[1]);
    setRecordKs(r);
    return std::nullopt;
}

TListRows TOkPrdEditor::listing(const TParamOKPrd& r)
{
    TListRows rows{listRow(QStringLiteral("#PR"), TITLE)};
    int item = 0;
    const TMaskPair masks[] = {maskPairOf(r.OS_IN), maskPairOf(r.OK_OUT)};
    // The two groups take items 1 and 2, which is why SERIAL_FIRST_ITEM is 3.
    listMaskGroups(rows, item, groups().data(), masks, 2);
    return rows;
}

// --- Serial transmission ---

const TComboDef& TSerPrdEditor::tipPrdDef()
{
    static const TComboDef def = comboByPosition({QStringLiteral("Параллельный"), QStringLiteral("Последовательный")});
    return def;
}

TSerPrdState TSerPrdEditor::unpack(const TParamSerPrd& r)
{
    return {comboFromValue(tipPrdDef(), r.TIPPRD_PA), shownInteger(r.DELAY_PA), shownInteger(r.DELAYOFF_PA),
        uint32_t(r.PA_LONG)};
}

// Both numbers are parsed before the first write, so a refusal of the second doesn't leave the
// first one stored.
TPackResult TSerPrdEditor::pack(const TSerPrdState& s, TParamSerPrd& r)
{
    int64_t delay = 0, pause = 0;
    if (auto bad = take(parseInteger(integerField(SER_DELAY_PA_CAPTION, 0, 255), s.delayPa), delay))
        return bad;
    if (auto bad = take(parseInteger(integerField(SER_DELAYOFF_PA_CAPTION, 0, 255), s.delayOffPa), pause))
        return bad;
    // Passes the record's present byte as the fallback, for a state that shows a code outside the
    // two items.
    r.TIPPRD_PA = comboValueOr(tipPrdDef(), s.tipPrd, r.TIPPRD_PA);
    r.DELAY_PA = uint8_t(delay);
    r.DELAYOFF_PA = uint8_t(pause);
    r.PA_LONG = int32_t(s.paLong);
    setRecordKs(r);
    return std::nullopt;
}

TListRows TSerPrdEditor::listing(const TParamSerPrd& r, int firstItem)
{
    int item = firstItem;
    // Post-increment hands out firstItem itself first: starting from 3, the rows are 3 to 6. This
    // relies on the braced list below being evaluated left to right, which the language guarantees
    // for braces but not for ordinary function arguments.
    const auto next = [&item] { return QString::number(item++); };
    return {
        listRow(next(), QStringLiteral("Способ передачи команд"),
            comboText(tipPrdDef(), comboFromValue(tipPrdDef(), r.TIPPRD_PA))),
        listRow(next(), SER_DELAY_PA_CAPTION, QString::number(r.DELAY_PA)),
        listRow(next(), SER_DELAYOFF_PA_CAPTION, QString::number(r.DELAYOFF_PA)),
        listRow(next(), QStringLiteral("Длительные команды"), STRMASK(uint32_t(r.PA_LONG))),
    };
}
