/*
 * Moves the transmitter's settings between the stored record and the editor state, applies a newly
 * chosen variant to that state, and lists a record. The variant is held as a combo position, and
 * its code decides how a zero in the first frequency column is shown and read and whether commands
 * 33 to 64 appear. unpack shows what the record holds, chooseVariant then changes only the state,
 * and pack checks the whole state before it replaces the record. Without a selected variant pack
 * refuses.
 */
#include "modules/tch_prd_editor.h"
#include "model/combo.h"
#include "model/mask.h"
#include "model/text.h"

namespace {

// Translates the combo position into the variant's code. Any position outside the table, including
// the -1 for no selection, gives no code, so callers must test the result before using it.
std::optional<uint8_t> selectedCode(const TTchPrdState& s)
{
    if (s.variant < 0 || s.variant >= N_PRD_VARIANTS)
        return std::nullopt;
    return PLAN_NAMES_PRD[size_t(s.variant)].code;
}

// A grid cell: the frequency in hertz; column 1 of variant D shows a stored
// 0 as "любой <>".
TNumEdit cellEdit(std::optional<uint8_t> code, int column, uint16_t raw)
{
    // An empty code never equals PRD_CODE_D, so with no variant selected a zero is shown as an
    // ordinary frequency.
    if (raw == 0 && column == 0 && code == PRD_CODE_D)
        return shownEdit(ANY_FREQUENCY_TEXT, 0);
    return hzEdit(raw);
}

QString cellText(uint8_t code, int column, uint16_t raw)
{
    return cellEdit(code, column, raw).text;
}

// Both arguments count from 0 and are shown from 1: column 0 and command 4 name frequency 1 of
// command 5.
QString gridCaption(int column, size_t command)
{
    return QStringLiteral("ч-та %1, Гц, %2").arg(column + 1).arg(commandText(int(command) + 1));
}

QString variantText(uint8_t code)
{
    const auto pos = prdVariantPosition(code);
    return pos ? QString::fromUtf8(PLAN_NAMES_PRD[size_t(*pos)].name) : extraItemText(code);
}

} // namespace

TTchPrdState TTchPrdEditor::unpack(const TParamTchPrd& r)
{
    TTchPrdState s;
    s.delayPa = shownInteger(r.DELAY_PA);
    s.delayOffPa = shownInteger(r.DELAY_OFFPA);
    s.tLong = shownInteger(r.T_LONG);
    const auto pos = prdVariantPosition(r.TIPKODCOMM);
    s.variant = pos ? *pos : -1;
    s.description = pos ? QString::fromUtf8(PLAN_NAMES_PRD[size_t(*pos)].description) : VARIANT_ERROR_TEXT;
    s.paLong = uint32_t(r.PA_LONG);
    s.paLong64 = uint32_t(r.PA_LONG64);
    s.amplKs = amplEdit(r.AMPLKS);
    s.amplPa = amplEdit(r.AMPLPA);
    s.freqCf = hzEdit(r.FREQCF);
    // Needs s.variant, so the position has to be set before the grid is built.
    const auto code = selectedCode(s);
    for (size_t c = 0; c < s.grid.size(); ++c)
        s.grid[c] = {cellEdit(code, 0, r.FREQ1PA[c]), cellEdit(code, 1, r.FREQ2PA[c])};
    s.showCommands33to64 = code && prdHasCommands33to64(*code);
    return s;
}

// Changes the state only; the record keeps its old variant until pack. An invalid position clears
// the selection but leaves the grid as it is.
void TTchPrdEditor::chooseVariant(TTchPrdState& s, int position, const TChannelPlans& plans)
{
    s.notice.clear();
    if (position < 0 || position >= N_PRD_VARIANTS) {
        s.variant = -1;
        s.description = NO_VARIANT_TEXT;
        s.showCommands33to64 = false;
        return;
    }
    s.variant = position;
    const TVariantName& v = PLAN_NAMES_PRD[size_t(position)];
    s.description = QString::fromUtf8(v.description);
    s.showCommands33to64 = prdHasCommands33to64(v.code);
    // A plan holds 64 frequencies, first those of column 1 for 32 commands, then those of column
    // 2. Command 5 (c = 4) therefore takes entries 4 and 36. They are converted to raw units
    // because cellEdit expects what the record stores. Frequencies the user had typed are
    // replaced.
    if (const auto plan = plans.prdPlan(v.code)) {
        for (size_t c = 0; c < s.grid.size(); ++c)
            for (int col = 0; col < 2; ++col)
                s.grid[c][size_t(col)] = cellEdit(v.code, col, uint16_t(hzToRaw(plan->at(size_t(col) * 32 + c))));
        return;
    }
    // No plan is known: the frequencies stay; only "любой <>" of variant D follows the variant.
    for (auto& row : s.grid)
        for (int col = 0; col < 2; ++col) {
            TNumEdit& e = row[size_t(col)];
            const bool any = e.text.trimmed() == ANY_FREQUENCY_TEXT;
            // True only for a cell that still has the text it was shown with and was stored as 0.
            // A frequency typed by the user fails this test and is kept.
            const bool untouchedZero = e.text == e.shown.text && e.shown.raw == 0;
            // "любой <>" is rebuilt in either column, so it becomes a plain zero when the new
            // variant is not D. In the other direction an untouched zero of column 1 turns into
            // "любой <>" under D.
            if (any || (untouchedZero && col == 0 && v.code == PRD_CODE_D))
                e = cellEdit(v.code, col, 0);
        }
    s.notice = prdPlanUnknownText(position);
}

// Fills the copy q field by field and returns at the first refusal, so r is never left half
// written. Fields that have no control keep the values copied from r.
TPackResult TTchPrdEditor::pack(const TTchPrdState& s, TParamTchPrd& r)
{
    // A variant the program does not know: what its plan means is not known either.
    const auto code = selectedCode(s);
    if (!code)
        return prdVariantRefusal(r.TIPKODCOMM);
    TParamTchPrd q = r;
    int64_t v = 0;
    // Parses one edit limited to 0…255, so the cast to a byte loses nothing. The parsed value
    // passes through the shared v, which the later steps reuse.
    const auto byteField = [&v](const QString& caption, const TNumEdit& e, uint8_t& out) -> TPackResult {
        if (auto bad = take(parseInteger(integerField(caption, 0, 255), e), v))
            return bad;
        out = uint8_t(v);
        return std::nullopt;
    };
    if (auto bad = byteField(TCH_PRD_DELAY_PA, s.delayPa, q.DELAY_PA))
        return bad;
    if (auto bad = byteField(TCH_PRD_DELAY_OFFPA, s.delayOffPa, q.DELAY_OFFPA))
        return bad;
    if (auto bad = byteField(TCH_PRD_T_LONG, s.tLong, q.T_LONG))
        return bad;
    if (auto bad = take(parseAmpl(TCH_PRD_AMPLKS, s.amplKs), v))
        return bad;
    q.AMPLKS = uint16_t(v);
    if (auto bad = take(parseAmpl(TCH_PRD_AMPLPA, s.amplPa), v))
        return bad;
    q.AMPLPA = uint16_t(v);
    if (auto bad = take(parseHz(TCH_PRD_FREQCF, s.freqCf), v))
        return bad;
    q.FREQCF = uint16_t(v);

    q.TIPKODCOMM = *code;
    // The masks keep their bit pattern across the signed type: with bit 31 set the stored number
    // is merely negative, and unpack casts it back.
    q.PA_LONG = int32_t(s.paLong);
    q.PA_LONG64 = int32_t(s.paLong64);
    for (size_t c = 0; c < s.grid.size(); ++c)
        for (int col = 0; col < 2; ++col) {
            const TNumEdit& e = s.grid[c][size_t(col)];
            auto& target = col == 0 ? q.FREQ1PA[c] : q.FREQ2PA[c];
            // Must come before parseHz, since this text stands for the stored 0 and is no number.
            if (col == 0 && *code == PRD_CODE_D && e.text.trimmed() == ANY_FREQUENCY_TEXT) {
                target = 0;
                continue;
            }
            if (auto bad = take(parseHz(gridCaption(col, c), e), v))
                return bad;
            target = uint16_t(v);
        }
    // KS is set when the other fields are final; a field changed after this call would not be
    // covered.
    setRecordKs(q);
    r = q;
    return std::nullopt;
}

TListRows TTchPrdEditor::listing(const TParamTchPrd& r)
{
    TListRows rows;
    int item = 0;
    // Numbers are handed out as rows are added, so an omitted row leaves no gap: T_LONG is item 6
    // with the list of commands 33 to 64 and item 5 without it.
    const auto next = [&item] { return QString::number(++item); };
    rows.push_back(listRow(QStringLiteral("#PR"), TITLE));
    rows.push_back(listRow(next(), TCH_PRD_DELAY_PA, QString::number(r.DELAY_PA)));
    rows.push_back(listRow(next(), TCH_PRD_DELAY_OFFPA, QString::number(r.DELAY_OFFPA)));
    rows.push_back(listRow(next(), QStringLiteral("Тип частотного кодирования"), variantText(r.TIPKODCOMM)));
    rows.push_back(listRow(next(), QStringLiteral("Длительные команды (1..32)"), STRMASK(uint32_t(r.PA_LONG))));
    if (prdHasCommands33to64(r.TIPKODCOMM))
        rows.push_back(
            listRow(next(), QStringLiteral("Длительные команды (33..64)"), STRMASK_FROM(uint32_t(r.PA_LONG64), 33)));
    rows.push_back(listRow(next(), TCH_PRD_T_LONG, QString::number(r.T_LONG)));
    rows.push_back(listRow(next(), TCH_PRD_AMPLKS, amplText(r.AMPLKS)));
    rows.push_back(listRow(next(), TCH_PRD_AMPLPA, amplText(r.AMPLPA)));
    rows.push_back(listRow(next(), TCH_PRD_FREQCF, hzText(r.FREQCF)));
    rows.push_back(listRow(next(), QStringLiteral("Частоты сигналов команд")));
    for (size_t c = 0; c < r.FREQ1PA.size(); ++c) {
        // A command with both raw values 0 gets no row. The others keep their own command number,
        // so the numbers listed may have gaps.
        if (r.FREQ1PA[c] == 0 && r.FREQ2PA[c] == 0)
            continue;
        rows.push_back(listRow({}, QStringLiteral("Сигналы команды №%1 (Гц)").arg(c + 1),
            cellText(r.TIPKODCOMM, 0, r.FREQ1PA[c]) + QStringLiteral("; ") + cellText(r.TIPKODCOMM, 1, r.FREQ2PA[c])));
    }
    return rows;
}
