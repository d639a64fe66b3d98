/*
 * Moves the receiver's settings between the stored record and the editor state, applies a newly
 * chosen variant, and lists records and context values. Unlike levels and delays, the command
 * frequencies are stored as plan numbers, and the grid shows each number with text that depends on
 * the variant and on buVersion. unpack and chooseVariant therefore set the variant first and then
 * rebuild the cells and the visibility flags from it. pack reads the numbers back out of the cell
 * texts and replaces the record only when every field has parsed.
 */
#include "modules/tch_prm_editor.h"
#include "model/combo.h"
#include "model/mask.h"
#include "model/tch_variant.h"
#include "model/text.h"

namespace {

// Gives the code of the selected table row, or nothing when the position is outside the table, as
// it is at -1.
std::optional<uint8_t> selectedCode(const TTchPrmState& s)
{
    if (s.variant < 0 || s.variant >= N_PRM_VARIANTS)
        return std::nullopt;
    return PLAN_NAMES_PRM[size_t(s.variant)].code;
}

// Derives both flags from s.variant, so it has to run after each change of the variant. With
// nothing selected both are false.
void showVisibility(TTchPrmState& s)
{
    const auto code = selectedCode(s);
    s.showCommands33to64 = code && hasCommands33to64(*code);
    s.showThresholds2 = code && hasSecondThresholds(*code);
}

// Fills a grid from 64 plan numbers: the first 32 are column 1 and the next 32 column 2, so row 4
// takes numbers 4 and 36. An empty code is passed on as it is, for a record whose variant is not
// in the table.
void showGrid(std::array<TTchPrmRow, 32>& grid, const TPrmPlan& plan, std::optional<uint8_t> code, uint8_t buVersion,
    const TChannelPlans& plans)
{
    for (size_t c = 0; c < grid.size(); ++c)
        grid[c] = {plans.prmFrequencyText(code, 0, plan[c], buVersion),
            plans.prmFrequencyText(code, 1, plan[32 + c], buVersion)};
}

// Commands 33…64 of 6А come from its plan, when that is known; otherwise,
// and for other variants, the cells stay empty.
void showGrid64(TTchPrmState& s, uint8_t buVersion, const TChannelPlans& plans)
{
    const auto code = selectedCode(s);
    const auto plan = code && hasCommands33to64(*code) ? plans.prmPlan33to64(*code) : std::nullopt;
    if (plan)
        showGrid(s.grid64, *plan, code, buVersion, plans);
    else
        s.grid64.fill({});
}

QString gridCaption(int column, size_t command)
{
    return QStringLiteral("№ ч-ты %1, %2").arg(column + 1).arg(commandText(int(command) + 1));
}

// A grid cell's frequency number: the leading integer of "n = f" (or of "n").
// In column 1 of variant D, "любой <>" stands for 0.
TParsed parsePlanNumber(const QString& caption, const QString& text, bool anyAllowed)
{
    const QString t = text.trimmed();
    const QString range = QStringLiteral("0…255");
    if (anyAllowed && t == ANY_FREQUENCY_TEXT)
        return int64_t(0);
    qsizetype i = 0;
    int64_t n = 0;
    // isDigit also accepts digits of other scripts; the limit of 128 keeps to ASCII, for which
    // subtracting '0' gives the digit's value.
    while (i < t.size() && t[i].isDigit() && t[i].unicode() < 128) {
        n = n * 10 + (t[i].unicode() - '0');
        // Checking after each digit stops a long run of digits before n can overflow: "256" is
        // refused at its third digit, while "0007" passes as 7. This refusal carries false, the
        // one for text that is no number carries true.
        if (n > 255)
            return TRefusal{caption, range, false};
        ++i;
    }
    const QString rest = t.mid(i).trimmed();
    // "12 = 1500" and "12" both give 12, while "12a", "= 1500" and an empty cell are refused. What
    // follows the equals sign is not read, so editing the frequency there does not change the
    // number.
    if (i == 0 || !(rest.isEmpty() || rest.startsWith(QLatin1Char('='))))
        return TRefusal{caption, range, true};
    return n;
}

// A cell shown again for another variant: its number under that variant's
// rule. A text that is no number stays as typed, for pack to refuse.
QString reshown(const QString& text, int column, uint8_t code, uint8_t buVersion, const TChannelPlans& plans)
{
    // "любой <>" is accepted here in either column, because the cell may come from another
    // variant. It counts as 0 and is then written the way the new variant shows 0.
    const auto parsed = parsePlanNumber({}, text, true);
    if (const auto* n = std::get_if<int64_t>(&parsed))
        return plans.prmFrequencyText(code, column, int(*n), buVersion);
    return text;
}

QString variantText(uint8_t code)
{
    const auto pos = prmVariantPosition(code);
    return pos ? QString::fromUtf8(PLAN_NAMES_PRM[size_t(*pos)].name) : extraItemText(code);
}

} // namespace

// The row number is the index into s.db and s.dbRaw, and unpack and pack both walk this table.
// Reordering it moves the values to other edits, so whatever addresses those arrays by number must
// follow. A missing row would leave a null member pointer.
const std::array<TTchPrmField, N_TCH_PRM_DB>& tchPrmDbFields()
{
    static const std::array<TTchPrmField, N_TCH_PRM_DB> f = {{
        {"Пороги: КС", &TParamTchPrm::POROG_CS},
        {"Пороги: Low", &TParamTchPrm::POROG_LOW},
        {"Пороги: High", &TParamTchPrm::POROG_HIGH},
        {"Пороги 2: КС", &TParamTchPrm::POROG_CS2},
        {"Пороги 2: Low", &TParamTchPrm::POROG_LOW2},
        {"Пороги 2: High", &TParamTchPrm::POROG_HIGH2},
    }};
    return f;
}

// These values are edited as plain whole numbers. The row number is the index into s.raw, under
// the same rule as in the table above.
const std::array<TTchPrmField, N_TCH_PRM_RAW>& tchPrmRawFields()
{
    static const std::array<TTchPrmField, N_TCH_PRM_RAW> f = {{
        {"Порог для комп. команд ПА основной группы (захват)", &TParamTchPrm::POROG_PA_OSN_HI},
        {"Порог для комп. команд ПА основной группы (удержание)", &TParamTchPrm::POROG_PA_OSN_LO},
        {"Порог для компа. команд ПА скоростной группы (захват)", &TParamTchPrm::POROG_PA_USK_HI},
        {"Порог для комп. команд ПА скоростной группы (удержание)", &TParamTchPrm::POROG_PA_USK_LO},
        {"Порог для компараторов блокирующих фильтров", &TParamTchPrm::POROG_BLK},
        {"Порог запрета 2-х команд", &TParamTchPrm::POROG_DIS_2},
        {"Порог ограничителя секции А", &TParamTchPrm::UOGR_A},
        {"Коэф. усиления для секции А", &TParamTchPrm::KYS_A},
        {"Порог ограничителя секции Б", &TParamTchPrm::UOGR_B},
        {"Коэф. усиления для секции Б", &TParamTchPrm::KYS_B},
        {"Порог ограничителя секции В", &TParamTchPrm::UOGR_V},
        {"Коэф. усиления для секции В", &TParamTchPrm::KYS_V},
    }};
    return f;
}

// The variant comes first, because both grids and the visibility flags are derived from it. A
// stored code that is not in the table gives position -1 and the error text, and pack will refuse
// that state until a variant is chosen.
TTchPrmState TTchPrmEditor::unpack(const TParamTchPrm& r, uint8_t buVersion, const TChannelPlans& plans)
{
    TTchPrmState s;
    s.delayOnPa = shownInteger(r.DELAY_ONPA);
    s.delayPa = shownInteger(r.DELAY_PA);
    const auto pos = prmVariantPosition(r.TIPKODCOMM);
    s.variant = pos ? *pos : -1;
    s.description = pos ? QString::fromUtf8(PLAN_NAMES_PRM[size_t(*pos)].description) : VARIANT_ERROR_TEXT;
    s.paLong = uint32_t(r.PA_LONG);
    s.paLong64 = uint32_t(r.PA_LONG64);
    // Joins the two stored columns into the layout of a plan, with the second one starting at 32,
    // so that stored numbers and plan numbers go through the same showGrid.
    TPrmPlan stored{};
    std::copy(r.FREQ1PA.begin(), r.FREQ1PA.end(), stored.begin());
    std::copy(r.FREQ2PA.begin(), r.FREQ2PA.end(), stored.begin() + 32);
    showGrid(s.grid, stored, selectedCode(s), buVersion, plans);
    // These cells come from the variant's plan and not from the record, and pack does not read
    // them.
    showGrid64(s, buVersion, plans);
    const auto& db = tchPrmDbFields();
    for (size_t i = 0; i < db.size(); ++i) {
        const uint16_t v = r.*db[i].field;
        s.db[i] = dbEdit(v);
        // The stored number is kept as text beside the decibel edit. It is for display: pack takes
        // the value from s.db.
        s.dbRaw[i] = QString::number(v);
    }
    const auto& raw = tchPrmRawFields();
    for (size_t i = 0; i < raw.size(); ++i)
        s.raw[i] = shownInteger(r.*raw[i].field);
    showVisibility(s);
    return s;
}

// Changes the state only. Clearing the selection keeps the texts of the main grid, but the two
// calls at the end still run, so the cells of commands 33 to 64 are emptied and the optional parts
// hidden.
void TTchPrmEditor::chooseVariant(TTchPrmState& s, int position, uint8_t buVersion, const TChannelPlans& plans)
{
    s.notice.clear();
    if (position < 0 || position >= N_PRM_VARIANTS) {
        s.variant = -1;
        s.description = NO_VARIANT_TEXT;
    } else {
        s.variant = position;
        const TVariantName& v = PLAN_NAMES_PRM[size_t(position)];
        s.description = QString::fromUtf8(v.description);
        // A known plan overwrites all the numbers of the main grid, including those the user
        // typed.
        if (const auto plan = plans.prmPlan(v.code))
            showGrid(s.grid, *plan, v.code, buVersion, plans);
        else {
            // No plan is known: the numbers stay, shown with this variant's frequencies.
            for (TTchPrmRow& row : s.grid)
                row = {
                    reshown(row.freq1, 0, v.code, buVersion, plans), reshown(row.freq2, 1, v.code, buVersion, plans)};
            s.notice = prmPlanUnknownText(position);
        }
    }
    // Runs after both branches, since each of them may have changed s.variant.
    showGrid64(s, buVersion, plans);
    showVisibility(s);
}

// Collects everything in the copy q, and the first field that does not parse ends the call with r
// unchanged. Fields without a control keep what r held.
TPackResult TTchPrmEditor::pack(const TTchPrmState& s, TParamTchPrm& r)
{
    // A variant the program does not know: what its plan means is not known either.
    const auto code = selectedCode(s);
    // The refusal is built from the code stored in r, as the state has no usable one.
    if (!code)
        return prmVariantRefusal(r.TIPKODCOMM);
    TParamTchPrm q = r;
    int64_t v = 0;
    if (auto bad = take(parseInteger(integerField(TCH_PRM_DELAY_PA, 0, 255), s.delayPa), v))
        return bad;
    q.DELAY_PA = uint8_t(v);
    if (auto bad = take(parseInteger(integerField(TCH_PRM_DELAY_ONPA, 0, 255), s.delayOnPa), v))
        return bad;
    q.DELAY_ONPA = uint8_t(v);

    q.TIPKODCOMM = *code;
    q.PA_LONG = int32_t(s.paLong);
    // Written for every variant, also when the check lists of commands 33 to 64 are hidden, so the
    // mask that was read survives.
    q.PA_LONG64 = int32_t(s.paLong64);
    // Only column 1 of variant D may hold "любой <>". Column 2 passes false below, so there the
    // text is refused as no number.
    const bool anyAllowed = *code == PRM_CODE_D;
    for (size_t c = 0; c < s.grid.size(); ++c) {
        if (auto bad = take(parsePlanNumber(gridCaption(0, c), s.grid[c].freq1, anyAllowed), v))
            return bad;
        q.FREQ1PA[c] = uint8_t(v);
        if (auto bad = take(parsePlanNumber(gridCaption(1, c), s.grid[c].freq2, false), v))
            return bad;
        q.FREQ2PA[c] = uint8_t(v);
    }

    const auto& db = tchPrmDbFields();
    // All six thresholds are parsed, whether or not the second set is shown. Under a variant
    // without a second set these edits still hold what unpack put there, and that is written back.
    for (size_t i = 0; i < db.size(); ++i) {
        if (auto bad = take(parseDb(QString::fromUtf8(db[i].caption), s.db[i]), v))
            return bad;
        q.*db[i].field = uint16_t(v);
    }
    const auto& raw = tchPrmRawFields();
    for (size_t i = 0; i < raw.size(); ++i) {
        // The limits are those of the 16-bit fields, so the cast below cuts nothing off.
        if (auto bad = take(parseInteger(integerField(QString::fromUtf8(raw[i].caption), 0, 65535), s.raw[i]), v))
            return bad;
        q.*raw[i].field = uint16_t(v);
    }
    // Has to follow the last assignment to q, so that KS is set for the final contents; only then
    // is r replaced.
    setRecordKs(q);
    r = q;
    return std::nullopt;
}

// Works from the record alone and does not see unsaved edits. The caller passes the version and
// the plans because the frequency texts depend on them.
TListRows TTchPrmEditor::listing(const TParamTchPrm& r, uint8_t buVersion, const TChannelPlans& plans)
{
    TListRows rows;
    int item = 0;
    const auto next = [&item] { return QString::number(++item); };
    // A code that is not in the table becomes an empty one, as in unpack, so the frequency texts
    // match those of the grid.
    const std::optional<uint8_t> code =
        prmVariantPosition(r.TIPKODCOMM) ? std::optional<uint8_t>(r.TIPKODCOMM) : std::nullopt;

    rows.push_back(listRow(QStringLiteral("#PR"), TITLE));
    rows.push_back(listRow(next(), TCH_PRM_DELAY_ONPA, QString::number(r.DELAY_ONPA)));
    rows.push_back(listRow(next(), TCH_PRM_DELAY_PA, QString::number(r.DELAY_PA)));
    rows.push_back(listRow(next(), QStringLiteral("Тип частотного кодирования"), variantText(r.TIPKODCOMM)));
    // One call adds a heading with a single item number and three rows without one. The order of
    // the parameters is КС, High, Low, unlike tchPrmDbFields(), where Low precedes High; all three
    // have the same type, so swapped arguments would compile.
    const auto thresholds = [&](const QString& name, uint16_t cs, uint16_t high, uint16_t low) {
        rows.push_back(listRow(next(), name));
        rows.push_back(listRow({}, QStringLiteral("Комп. КЧ, дБ"), dbText(cs)));
        rows.push_back(listRow({}, QStringLiteral("Комп. HI, дБ"), dbText(high)));
        rows.push_back(listRow({}, QStringLiteral("Комп. LOW, дБ"), dbText(low)));
    };
    thresholds(QStringLiteral("Пороги компараторов(1)"), r.POROG_CS, r.POROG_HIGH, r.POROG_LOW);
    // When the second set is left out, the numbering closes up: the long commands 1 to 32 become
    // item 5 instead of 6.
    if (hasSecondThresholds(r.TIPKODCOMM))
        thresholds(QStringLiteral("Пороги компараторов(2)"), r.POROG_CS2, r.POROG_HIGH2, r.POROG_LOW2);
    rows.push_back(listRow(next(), QStringLiteral("Длительные команды (1..32)"), STRMASK(uint32_t(r.PA_LONG))));
    if (hasCommands33to64(r.TIPKODCOMM))
        rows.push_back(
            listRow(next(), QStringLiteral("Длительные команды (33..64)"), STRMASK_FROM(uint32_t(r.PA_LONG64), 33)));
    rows.push_back(listRow(next(), QStringLiteral("Частоты сигналов команд")));
    for (size_t c = 0; c < r.FREQ1PA.size(); ++c) {
        // Number 0 in both columns drops the command from the list; the rows that remain keep
        // their command numbers.
        if (r.FREQ1PA[c] == 0 && r.FREQ2PA[c] == 0)
            continue;
        rows.push_back(listRow({}, QStringLiteral("Сигналы команды №%1 (Гц)").arg(c + 1),
            plans.prmFrequencyText(code, 0, r.FREQ1PA[c], buVersion) + QStringLiteral("; ") +
                plans.prmFrequencyText(code, 1, r.FREQ2PA[c], buVersion)));
    }
    return rows;
}

// Pairs nine context values with their captions in a fixed order. The values are printed as the
// plain decimal numbers of the record, without conversion to hertz or decibels. The captions carry
// their own colon and spacing, so caption and value can be joined directly.
std::array<TContextPrmLine, 9> contextPrmLines(const TContextPRM& c)
{
    const auto line = [](const char* caption, int v) {
        return TContextPrmLine{QString::fromUtf8(caption), QString::number(v)};
    };
    return {{
        line("первой частоты: ", c.ACURFREQIN1),
        line("второй частоты: ", c.ACURFREQIN2),
        line("несущей частоты: ", c.ACURRCF),
        line("Уровень охр. сигн.: ", c.AUROVENCF),
        line("Порог охр. сигн.:", c.APOROGCF),
        line("Порог сигн. связи.:", c.APOROGKS_SV),
        line("несущей частоты 2: ", c.ACURRCF2),
        line("Уровень охр. сигн.2: ", c.AUROVENCF2),
        line("Порог охр. сигн.2:", c.APOROGCF2),
    }};
}
