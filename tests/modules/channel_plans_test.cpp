// The voice channel's frequency plans as data: the rules and plans the
// terminal's description gives, and nothing else, in the built-in file; a
// site's file laid over them, refused whole when damaged; and the editors
// showing no hertz the data does not give.
#include "model/format.h"
#include "modules/channel_plans.h"
#include "modules/tch_prd_editor.h"
#include "modules/tch_prm_editor.h"
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The rules as the description states them, written out again here so that
// the built-in file is checked against them, not against itself.
struct TSourcedRule {
    // The variant's code as the blocks store it. One code may own several rows, as code 0 does.
    uint8_t code;
    // Both ends of the range belong to the rule: sourcedHz tests n >= first and n <= last.
    int first;
    int last;
    int step;
    int offset;
    // Lowest firmware version the rule holds for. Zero sets no condition, since an unsigned
    // version is at least 0; 23 hides the rule from version 22 and below.
    uint8_t sinceVersion;
};
// Code 0 needs two rows because its hertz fall back halfway: number 8 gives 60*8 + 1080 = 1560,
// number 9 gives 60*9 + 120 = 660. Rows of one code do not overlap, so their order does not affect
// the result.
constexpr TSourcedRule SOURCED_RULES[] = {
    {0, 1, 8, 60, 1080, 0},
    {0, 9, 16, 60, 120, 0},
    {2, 1, 32, 60, 1080, 0},
    {7, 1, 12, 120, 1020, 0},
    {12, 1, 16, 40, 360, 23},
    {16, 1, 16, 40, 360, 0},
};

// Hertz for a frequency number, or nullopt when no row covers the code, the number and the version
// together. For code 12 and number 1, version 23 gives 40*1 + 360 = 400 and version 22 gives
// nullopt.
std::optional<int> sourcedHz(uint8_t code, int n, uint8_t version)
{
    for (const TSourcedRule& r : SOURCED_RULES)
        if (r.code == code && n >= r.first && n <= r.last && version >= r.sinceVersion)
            return r.step * n + r.offset;
    return std::nullopt;
}

// Looks at the code alone, so it also answers true for numbers and firmware versions the rule does
// not cover. Use sourcedHz to check a particular value.
bool hasSourcedRule(uint8_t code)
{
    for (const TSourcedRule& r : SOURCED_RULES)
        if (r.code == code)
            return true;
    return false;
}

// Receiver block with every frequency number 1…64 in its grid.
TParamTchPrm receiverWithNumbers(uint8_t code)
{
    TParamTchPrm r;
    r.TIPKODCOMM = code;
    // Frequency 1 gets 1…32 and frequency 2 gets 33…64, so no number repeats and a cell that moved
    // or was overwritten shows up in a comparison. The numbers also reach well past the sourced
    // rules, whose highest is 32.
    for (size_t c = 0; c < 32; ++c) {
        r.FREQ1PA[c] = uint8_t(c + 1);
        r.FREQ2PA[c] = uint8_t(c + 33);
    }
    setRecordKs(r);
    return r;
}

// Words are tens of hertz: 50…81 stand for 500…810 Hz, 200…231 for 2000…2310 Hz. None of the
// frequency 2 words occurs in variant 1's plan (66…156 and 0), and no frequency 1 word is 0, so a
// plan loaded by mistake cannot pass for the stored values.
TParamTchPrd transmitterWithFrequencies(uint8_t code)
{
    TParamTchPrd r;
    r.TIPKODCOMM = code;
    for (size_t c = 0; c < 32; ++c) {
        r.FREQ1PA[c] = uint16_t(50 + c);
        r.FREQ2PA[c] = uint16_t(200 + c);
    }
    setRecordKs(r);
    return r;
}

QStringList gridTexts(const TTchPrmState& s)
{
    QStringList out;
    // The braces build a list holding copies of both grids, which lives until the loop ends, so
    // the references to rows stay valid. The grids must have the same type for this to compile.
    for (const auto& grid : {s.grid, s.grid64})
        for (const TTchPrmRow& row : grid)
            out << row.freq1 << row.freq2;
    return out;
}

// Joins name and value with a bar. The hertz test cuts at the last bar to get the value back, so
// the separator has to stay the same in both places.
QStringList listingTexts(const TListRows& rows)
{
    QStringList out;
    for (const TListParam& r : rows)
        out << r.NAME_PARAM + QStringLiteral("|") + r.VALUE;
    return out;
}

// Puts the site's plans back to the built-in ones when a test ends.
struct TBuiltInPlansAfter {
    // Being a destructor, it also runs when a failed ASSERT leaves the test early. Without it a
    // site's plans would stay in force for the tests that follow in the same process.
    ~TBuiltInPlansAfter() { useSiteChannelPlans(QString()); }
};

// The tests take the built-in plans by const reference; those that merge a site's text work on a
// copy and compare it with this one afterwards.
struct ChannelPlans : ::testing::Test {
    ChannelPlans() { setFormatLocale(QLocale::c()); }
    const TChannelPlans& shipped = shippedChannelPlans();
};

TEST_F(ChannelPlans, TheBuiltInFileReadsWithoutFaults)
{
    // Reports each fault as its own failure with its full text, so a broken built-in file shows
    // all its bad lines in one run.
    for (const TPlanFileError& e : shippedChannelPlansErrors())
        ADD_FAILURE() << e.text().toStdString();
    // With no site file taken up, the plans in force must equal the built-in ones.
    EXPECT_EQ(channelPlans(), shipped);
}

// Every number of every variant on every firmware: hertz exactly where a
// sourced rule gives them, and nowhere else.
TEST_F(ChannelPlans, EverySourcedRuleAndNoOtherHertz)
{
    // Versions 22 and 23 stand on either side of the one firmware condition in the table, 0 and
    // 255 are the ends of the byte. That makes 256 * 4 * 256 = 262144 combinations, hence ASSERT:
    // one wrong rule would otherwise print thousands of failures.
    for (int code = 0; code < 256; ++code)
        for (const uint8_t version : {uint8_t(0), uint8_t(22), uint8_t(23), uint8_t(255)})
            for (int n = 0; n < 256; ++n)
                ASSERT_EQ(shipped.prmFrequencyHz(uint8_t(code), n, version), sourcedHz(uint8_t(code), n, version))
                    << "code " << code << " n=" << n << " version " << int(version);

    struct Case {
        // Empty when the variant itself is not known; the number is then shown bare.
        std::optional<uint8_t> code;
        // Counts from 0: column 0 is frequency 1, column 1 is frequency 2. It matters for number 0
        // of variant code 11, which reads "любой <>" in column 0 and plain "0" in column 1.
        int column;
        int n;
        uint8_t version;
        const char* text;
    };
    const Case cases[] = {
        {0, 1, 1, 25, "1 = 1140"},
        {0, 1, 8, 25, "8 = 1560"},
        {0, 1, 9, 25, "9 = 660"},
        {0, 1, 16, 25, "16 = 1080"},
        {0, 1, 0, 25, "0"},
        {0, 1, 17, 25, "17"}, // no frequency 17 in variant 1: the number stays
        {2, 0, 32, 25, "32 = 3000"},
        {7, 0, 12, 25, "12 = 2460"},
        {7, 0, 13, 25, "13"},
        {16, 0, 1, 25, "1 = 400"},
        {12, 0, 16, 23, "16 = 1000"},
        {12, 0, 1, 22, "1"}, // older firmware: 3С has no known frequencies
        {14, 0, 5, 25, "5"}, // 6А: no rule known
        {11, 0, 0, 25, "любой <>"},
        {11, 1, 0, 25, "0"},
        {11, 0, 3, 25, "3"},
        {std::nullopt, 0, 7, 25, "7"},
    };
    // The 255 stands in for an empty code in the failure message only; the call itself gets the
    // optional as it is.
    for (const Case& c : cases)
        EXPECT_EQ(shipped.prmFrequencyText(c.code, c.column, c.n, c.version), QString::fromUtf8(c.text))
            << int(c.code.value_or(255)) << " n=" << c.n;
}

// Transmitter variant 1 sends frequency 2 only: 1140…1560 Hz for commands
// 1…8 and 660…1080 Hz for 9…16. No other variant has a plan of either side,
// apart from 6А's commands 33…64.
TEST_F(ChannelPlans, OnlyTheSourcedPlansAreKnown)
{
    // A plan is one array of 64 values: indexes 0…31 hold frequency 1 of commands 1…32, indexes
    // 32…63 hold frequency 2 of the same commands.
    const auto plan = shipped.prdPlan(0);
    ASSERT_TRUE(plan);
    for (size_t c = 0; c < 32; ++c) {
        EXPECT_EQ((*plan)[c], 0u) << c;
        // Command 1 (c = 0) gives 1140 and command 8 gives 1140 + 60*7 = 1560; command 9 (c = 8)
        // starts again at 660 and command 16 gives 1080. From c = 16 on the plan holds 0.
        const uint32_t expected = c < 8 ? 1140 + 60 * c : c < 16 ? 660 + 60 * (c - 8) : 0;
        EXPECT_EQ((*plan)[32 + c], expected) << c;
    }
    // Runs over the whole byte, not just the named variants, so a plan filed under a code that no
    // variant has is caught too.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(shipped.prdPlan(uint8_t(code)).has_value(), code == 0) << code;
        EXPECT_FALSE(shipped.prmPlan(uint8_t(code)).has_value()) << code;
        EXPECT_EQ(shipped.prmPlan33to64(uint8_t(code)).has_value(), code == PRM_CODE_6A) << code;
    }
}

// 6А's commands 33…64: frequency 1 numbers 5…8 for each eight commands,
// frequency 2 numbers 9…16 within them; shown as numbers, its rule unknown.
TEST_F(ChannelPlans, Variant6AExtension)
{
    const auto plan = shipped.prmPlan33to64(PRM_CODE_6A);
    ASSERT_TRUE(plan);
    // Integer division gives the group and the remainder the place in it. Command 33 (c = 0) has 5
    // and 9, command 41 (c = 8) has 6 and 9, command 64 (c = 31) has 5 + 3 = 8 and 9 + 7 = 16.
    for (size_t c = 0; c < 32; ++c) {
        EXPECT_EQ((*plan)[c], 5 + c / 8) << c;
        EXPECT_EQ((*plan)[32 + c], 9 + c % 8) << c;
    }
    // The record's own numbers run from 1, so the 5 expected in the first row of grid64 shows that
    // this grid is filled from the plan and not from the record.
    const TTchPrmState s = TTchPrmEditor::unpack(receiverWithNumbers(PRM_CODE_6A), 25, shipped);
    EXPECT_EQ(s.grid64[0].freq1, "5");
    EXPECT_EQ(s.grid64[31].freq1, "8");
    EXPECT_EQ(s.grid64[7].freq2, "16");
}

// For every variant, the grid and the listing of a block holding numbers
// 1…64, and the grid after the user picks the variant, carry hertz only
// where a sourced rule gives them.
TEST_F(ChannelPlans, NoInventedHertzInGridsOrListings)
{
    for (const TVariantName& v : PLAN_NAMES_PRM) {
        // One version below and one above the firmware condition of code 12, whose hertz must be
        // missing at 22 and present at 25.
        for (const uint8_t version : {uint8_t(22), uint8_t(25)}) {
            const TParamTchPrm r = receiverWithNumbers(v.code);
            TTchPrmState s = TTchPrmEditor::unpack(r, version, shipped);
            // Texts are gathered before the pick because chooseVariant changes the state in place;
            // the second gathering then covers what the pick wrote.
            QStringList texts = gridTexts(s) + listingTexts(TTchPrmEditor::listing(r, version, shipped));
            // Dereferenced unchecked: each code in PLAN_NAMES_PRM must have a position in the
            // variant list.
            TTchPrmEditor::chooseVariant(s, *prmVariantPosition(v.code), version, shipped);
            texts += gridTexts(s);
            for (const QString& t : texts) {
                // A text without " = " shows a bare number and so claims no hertz.
                const qsizetype eq = t.indexOf(QStringLiteral(" = "));
                if (eq < 0)
                    continue;
                // "n = f": the number before, its sourced frequency after.
                const QString cell = t.mid(t.lastIndexOf(QLatin1Char('|')) + 1);
                // A listing value may hold several cells: "1 = 1140; 33" splits into "1 = 1140",
                // which is checked, and "33", which is skipped. A grid text has no bar;
                // lastIndexOf then gives -1, and mid(0) keeps it whole.
                for (const QString& part : cell.split(QStringLiteral("; "))) {
                    const QStringList nf = part.split(QStringLiteral(" = "));
                    if (nf.size() != 2)
                        continue;
                    const auto hz = sourcedHz(v.code, nf[0].toInt(), version);
                    // Must be ASSERT, as the next check dereferences hz.
                    ASSERT_TRUE(hz) << int(v.code) << ": " << t.toStdString();
                    EXPECT_EQ(nf[1].toInt(), *hz) << int(v.code) << ": " << t.toStdString();
                }
                // Catches what the loop above may skip: a " = " in some other form than "n = f"
                // still needs a variant that has a rule.
                EXPECT_TRUE(hasSourcedRule(v.code)) << int(v.code) << ": " << t.toStdString();
            }
        }
    }
}

// Picking a variant whose plan is not known keeps the numbers (receiver) or
// frequencies (transmitter) and says so; a known plan is loaded.
TEST_F(ChannelPlans, PickingAVariantWithoutAPlanKeepsTheStoredValues)
{
    const TParamTchPrm r = receiverWithNumbers(0);
    for (const TVariantName& v : PLAN_NAMES_PRM) {
        // Unpacked afresh for each variant, so a notice or number left by the previous pick cannot
        // influence this one.
        TTchPrmState s = TTchPrmEditor::unpack(r, 25, shipped);
        const int position = *prmVariantPosition(v.code);
        TTchPrmEditor::chooseVariant(s, position, 25, shipped);
        // Expected for each receiver variant, those with a hertz rule included: a rule turns
        // numbers into hertz, while a plan assigns numbers to commands, and no built-in receiver
        // plan covers commands 1…32.
        EXPECT_EQ(s.notice, prmPlanUnknownText(position));
        TParamTchPrm packed = r;
        // A pack result that tests false means success; a true one carries a refusal.
        ASSERT_FALSE(TTchPrmEditor::pack(s, packed)) << int(v.code);
        EXPECT_EQ(packed.TIPKODCOMM, v.code);
        EXPECT_EQ(packed.FREQ1PA, r.FREQ1PA) << int(v.code);
        EXPECT_EQ(packed.FREQ2PA, r.FREQ2PA) << int(v.code);
    }
    EXPECT_EQ(prmPlanUnknownText(3),
        "Для варианта «Вар. 2 - 4ОДН(32/32)» частотный план не известен: номера частот сохранены");

    // Starts from 6А, not from variant 1, so that picking code 0 in the loop is a real change and
    // has to load its plan.
    const TParamTchPrd p = transmitterWithFrequencies(PRD_CODE_6A);
    for (const TVariantName& v : PLAN_NAMES_PRD) {
        TTchPrdState s = TTchPrdEditor::unpack(p);
        const int position = *prdVariantPosition(v.code);
        TTchPrdEditor::chooseVariant(s, position, shipped);
        TParamTchPrd packed = p;
        ASSERT_FALSE(TTchPrdEditor::pack(s, packed)) << int(v.code);
        // Code 0 is the one transmitter variant with a built-in plan. Its hertz are stored in
        // tens: 1140 becomes 114 for command 1, and 660 becomes 66 for command 9. FREQ1PA[20] held
        // 70 before and must be cleared, as the plan replaces both columns.
        if (v.code == 0) {
            EXPECT_TRUE(s.notice.isEmpty());
            EXPECT_EQ(packed.FREQ2PA[0], 114);
            EXPECT_EQ(packed.FREQ2PA[8], 66);
            EXPECT_EQ(packed.FREQ1PA[20], 0);
            continue;
        }
        EXPECT_EQ(s.notice, prdPlanUnknownText(position));
        EXPECT_EQ(packed.FREQ1PA, p.FREQ1PA) << int(v.code);
        EXPECT_EQ(packed.FREQ2PA, p.FREQ2PA) << int(v.code);
    }
    EXPECT_EQ(prdPlanUnknownText(*prdVariantPosition(PRD_CODE_D)),
        "Для варианта «Вар. D» частотный план не известен: частоты сохранены");
}

// --- A site's plan file ---

const QString SITE = QStringLiteral("/site/channel_plans.ini");

TEST_F(ChannelPlans, ASiteFileAddsVariantsAndReplacesKeys)
{
    TChannelPlans plans = shipped;
    // Mixes the spellings the reader has to accept: a comment line, "120*n" beside "120n", a
    // negative offset, numbers parted by spaces or by commas, and an empty line ending in CR LF.
    const QByteArray text = "; своя настройка\n"
                            "[prm 9]\n"
                            "rule = 1..4: 120*n + 1020\n"
                            "rule = 5..8: 120n - 20\n"
                            "freq1 = 1 1 1 1 2 2 2 2 3 3 3 3 4 4 4 4 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                            "freq2 = 5,6,7,8, 5,6,7,8, 5,6,7,8, 5,6,7,8, 0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\n"
                            "\r\n"
                            "[prm 12]\n"
                            "rule = 1..16: 40*n + 400\n"
                            "[prd 7]\n"
                            "freq1 = 1140 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n"
                            "freq2 = 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 655350\n";
    const auto errors = plans.merge(text, SITE);
    for (const TPlanFileError& e : errors)
        ADD_FAILURE() << e.text().toStdString();

    // 120*4 + 1020 = 1500 from the first rule, 120*5 - 20 = 580 from the second; number 9 lies
    // past both and has no hertz.
    EXPECT_EQ(plans.prmFrequencyHz(9, 4, 0), 1500);
    EXPECT_EQ(plans.prmFrequencyHz(9, 5, 0), 580);
    EXPECT_EQ(plans.prmFrequencyHz(9, 9, 0), std::nullopt);
    ASSERT_TRUE(plans.prmPlan(9));
    // Index 4 is frequency 1 of command 5, index 32 + 3 is frequency 2 of command 4.
    EXPECT_EQ((*plans.prmPlan(9))[4], 2);
    EXPECT_EQ((*plans.prmPlan(9))[32 + 3], 8);
    // 3С's rule replaced whole: its firmware condition goes with it.
    EXPECT_EQ(plans.prmFrequencyHz(12, 1, 0), 440);
    EXPECT_EQ(plans.prdPlan(7).value()[0], 1140u);
    // The last place of the plan holds the highest frequency a 16-bit word in tens of hertz can
    // carry: 65535 * 10.
    EXPECT_EQ(plans.prdPlan(7).value()[63], 655350u);
    // What the file does not name stays as built in.
    EXPECT_EQ(plans.prmFrequencyHz(0, 9, 0), 660);
    EXPECT_EQ(plans.prdPlan(0), shipped.prdPlan(0));
    EXPECT_EQ(plans.prmPlan33to64(PRM_CODE_6A), shipped.prmPlan33to64(PRM_CODE_6A));
}

// A damaged file changes nothing, and each fault names the file and its line.
TEST_F(ChannelPlans, ADamagedSiteFileIsRefusedWhole)
{
    // Each number takes two characters, a space and a digit, and the cases rely on it: left(62)
    // keeps 31 numbers so that a bad one can come last, mid(2) drops the first so that another can
    // take its place.
    const QByteArray plan32 = " 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    struct Case {
        const char* what;
        QByteArray text;
        // Counted from 1. Zero means the file as a whole, as for one that is too large.
        int line;
        const char* fault;
    };
    // When two lines clash, the later one is named and the message points back to the earlier. The
    // limits are met closely: 60*1 - 60 = 0 Hz is too low, 300*255 = 76500 Hz too high. A site's
    // rule is also held against the built-in plan it leaves in place: 1..8 for code 14 clashes
    // with that plan's frequency 2, which starts at 9.
    const Case cases[] = {
        {"key before a section", "rule = 1..2: 60*n + 0\n", 1, "ключ «rule» вне раздела"},
        {"unknown section", "[prm]\n", 1, "раздел «[prm]» не разбирается"},
        {"code no variant has", "\n[prd 13]\n", 2, "нет варианта передатчика с кодом 13 (коды 0…12, 14)"},
        {"code above a byte", "[prm 300]\n", 1, "нет варианта приёмника с кодом 300"},
        {"section twice", "[prm 3]\n[prm 3]\n", 2, "раздел [prm 3] уже был в строке 1"},
        {"no key", "[prm 3]\nrule 1..2: 60*n\n", 2, "ожидается «ключ = значение»"},
        {"unknown key", "[prd 3]\nrule = 1..2: 60*n\n", 2, "неизвестный ключ «rule» в разделе [prd 3]"},
        {"key twice", "[prm 3]\nsince_bu_version = 1\nsince_bu_version = 2\nrule = 1..2: 1*n\n", 3,
            "ключ «since_bu_version» уже был в строке 2"},
        {"rule not parsed", "[prm 3]\nrule = 1-8: 60*n + 1080\n", 2, "правило «1-8: 60*n + 1080» не разбирается"},
        {"rule from 0", "[prm 3]\nrule = 0..8: 60*n + 1080\n", 2, "номера правила — от 1 до 255"},
        {"rule backwards", "[prm 3]\nrule = 9..8: 60*n + 1080\n", 2, "начало не больше конца"},
        {"rule step 0", "[prm 3]\nrule = 1..8: 0*n + 1080\n", 2, "шаг правила — 1…65535 Гц"},
        {"rule below 1 Hz", "[prm 3]\nrule = 1..8: 60*n - 60\n", 2, "частота номера 1 равна 0 Гц"},
        {"rule above 65535 Hz", "[prm 3]\nrule = 1..255: 300*n\n", 2, "частота номера 255 равна 76500 Гц"},
        {"rules overlap", "[prm 3]\nrule = 1..8: 60*n\nrule = 8..9: 60*n\n", 3,
            "номера 8…9 уже есть в правиле строки 2"},
        {"version not a number", "[prm 3]\nrule = 1..8: 60*n\nsince_bu_version = 2.3\n", 3,
            "версия ВПО БУ «2.3» — не число 0…255"},
        {"version without rule", "[prm 3]\nsince_bu_version = 23\n", 2, "since_bu_version задан без строк rule"},
        {"31 numbers", "[prm 3]\nfreq1 = 1 2 3\nfreq2 =" + plan32, 2, "ожидается 32 числа, а их 3"},
        {"number above 255", "[prm 3]\nfreq1 =" + plan32.left(62) + " 256\nfreq2 =" + plan32, 2,
            "«256» (команда 32) — не номер частоты 0…255"},
        {"negative number", "[prm 3]\nfreq1 = -1" + plan32.mid(2) + "freq2 =" + plan32, 2,
            "«-1» (команда 1) — не номер частоты"},
        {"freq1 alone", "[prm 3]\nfreq1 =" + plan32, 2, "freq1 задан без freq2"},
        {"freq2_33_64 alone", "[prm 14]\nfreq2_33_64 =" + plan32, 2, "freq2_33_64 задан без freq1_33_64"},
        {"33…64 outside 6А", "[prm 9]\nfreq1_33_64 =" + plan32, 2, "команды 33…64 есть только у варианта 6А (код 14)"},
        {"hertz not tens", "[prd 3]\nfreq1 = 1145" + plan32.mid(2) + "freq2 =" + plan32, 2,
            "частота 1145 Гц (команда 1) не кратна 10"},
        {"hertz above the word", "[prd 3]\nfreq1 = 655360" + plan32.mid(2) + "freq2 =" + plan32, 2,
            "«655360» (команда 1) — не частота 0…655350 Гц"},
        {"plan outside its rule", "[prm 0]\nfreq1 =" + plan32 + "freq2 = 17" + plan32.mid(2), 3,
            "номер частоты 17 (команда 1, частота 2) не входит в правило варианта"},
        {"rule leaving a built-in plan", "[prm 14]\nrule = 1..8: 120*n + 1020\n", 2,
            "номер частоты 9 (команда 33, частота 2) не входит в правило варианта"},
        {"too large", QByteArray(int(CHANNEL_PLANS_MAX_BYTES) + 1, ';'), 0, "файл больше 262144 байт"},
    };
    for (const Case& c : cases) {
        TChannelPlans plans = shipped;
        const auto errors = plans.merge(c.text, SITE);
        // Has to stop the test here, because front() on an empty list is undefined.
        ASSERT_FALSE(errors.empty()) << c.what;
        EXPECT_EQ(errors.front().file, SITE) << c.what;
        EXPECT_EQ(errors.front().line, c.line) << c.what;
        EXPECT_TRUE(errors.front().what.contains(QString::fromUtf8(c.fault)))
            << c.what << ": " << errors.front().what.toStdString();
        // Compares the whole set of plans, so sections read correctly before the fault must not
        // have been applied either.
        EXPECT_EQ(plans, shipped) << c.what;
    }

    // Every fault of a file is found, and the first is told with their number.
    TChannelPlans plans = shipped;
    const auto errors = plans.merge("[prm 3]\nfrq1 = 1\n[prm 2]\nrule = 1..2\n", SITE);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[1].line, 4);
    EXPECT_EQ(errors[0].text(),
        "Файл частотных планов «/site/channel_plans.ini», строка 2: неизвестный ключ «frq1» в "
        "разделе [prm 3] (ключи: rule, since_bu_version, freq1, freq2, freq1_33_64, "
        "freq2_33_64)");
    EXPECT_EQ(planErrorsText(errors), errors[0].text() + " (всего ошибок: 2) — файл не принят");
}

// The site's file is found in the home folder and put in force; a damaged one
// leaves the built-in plans in force.
TEST_F(ChannelPlans, TheSiteFileInTheHomeFolder)
{
    // Stands before the first useSiteChannelPlans call, so that each way out of the test restores
    // the plans.
    const TBuiltInPlansAfter restore;
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // A home folder without the file is no fault: the list of errors is empty and the built-in
    // plans stay.
    EXPECT_TRUE(useSiteChannelPlans(home.path()).empty());
    EXPECT_EQ(channelPlans(), shipped);

    const QString path = QDir(home.path()).filePath(QStringLiteral("channel_plans.ini"));
    // The file closes when f goes out of scope, so the text is on disk before the plans are read
    // again. A failed ASSERT in here leaves the lambda only, not the test.
    const auto write = [&path](const QByteArray& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    };
    write("[prm 3]\nrule = 1..28: 60*n + 1080\n");
    EXPECT_TRUE(useSiteChannelPlans(home.path()).empty());
    // 60*28 + 1080 = 2760.
    EXPECT_EQ(channelPlans().prmFrequencyHz(3, 28, 0), 2760);
    // Without a plans argument unpack uses the plans in force, so the editor shows the site's
    // hertz at once.
    EXPECT_EQ(TTchPrmEditor::unpack(receiverWithNumbers(3), 25).grid[0].freq1, "1 = 1140");

    write("[prm 3]\nrule = 1..28: 60*n + 1080\n[prm 3]\n");
    const auto errors = useSiteChannelPlans(home.path());
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].file, path);
    EXPECT_EQ(errors[0].line, 3);
    EXPECT_EQ(channelPlans(), shipped);
    EXPECT_EQ(TTchPrmEditor::unpack(receiverWithNumbers(3), 25).grid[0].freq1, "1");
    EXPECT_TRUE(planErrorsText(errors).startsWith(QStringLiteral("Файл частотных планов «") + path + "», строка 3: "));
}

} // namespace
