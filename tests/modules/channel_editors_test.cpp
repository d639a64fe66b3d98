// The channel module editors: showing a block and writing it back unchanged,
// refusals, the stated clamps, the user's choice of a coding variant and the
// listing rows.
#include "model/format.h"
#include "model/text.h"
#include "modules/dk_editor.h"
#include "modules/kd_editor.h"
#include "modules/ok_editor.h"
#include "modules/tch_prd_editor.h"
#include "modules/tch_prm_editor.h"
#include "modules/vh_editor.h"
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Passed wherever the receiver editor needs a version to find a variant's frequencies; the
// write-back test uses 22 once to get the case without them.
constexpr uint8_t BU_VERSION = 25;

// Works on a copy and returns it with its checksum set. Packing sets the checksum anew, so a block
// without a matching one could not come back byte for byte.
template <class R>
R withKs(R r)
{
    setRecordKs(r);
    return r;
}

// Receiver block of variant 1 whose plan holds a number variant 1 has no
// frequency for (40), thresholds of raw 401 and 65535, long commands 33…64.
TParamTchPrm tchPrmFixture(uint8_t code = 0)
{
    TParamTchPrm r;
    r.DELAY_ONPA = 7;
    r.DELAY_PA = 250;
    r.TIPKODCOMM = code;
    // Bits 0 to 3 and 31, that is commands 1 to 4 and 32. The sign bit is set on purpose, to catch
    // a mask handled as a signed number.
    r.PA_LONG = int32_t(0x8000000Fu);
    // Bits 0, 1 and 16, which the listing test expects as commands 33, 34 and 49.
    r.PA_LONG64 = 0x00010003;
    for (size_t c = 0; c < 32; ++c) {
        // Later expectations are traced from these formulas: command 1 has a zero frequency 1,
        // command 2 has numbers 1 and 2, and command 9 has 9 as its second number.
        r.FREQ1PA[c] = uint8_t(c % 3);
        r.FREQ2PA[c] = uint8_t(1 + c % 16);
    }
    r.FREQ2PA[0] = 40;
    r.FREQ1PA[31] = 255;
    // Raw 401 shows as "0.0", which typed afresh would give 400. Together with 0 and 65535 it
    // makes a write-back that converts the shown text fail.
    r.POROG_CS = 401;
    r.POROG_LOW = 0;
    r.POROG_HIGH = 65535;
    r.POROG_CS2 = 283;
    r.POROG_LOW2 = 1;
    r.POROG_HIGH2 = 798;
    // Steps of 777 give neighbouring raw fields different values, so two fields swapped between
    // unpack and pack change the bytes.
    uint16_t v = 1000;
    for (const auto& f : tchPrmRawFields())
        r.*f.field = v += 777;
    r.KYS_V = 65535;
    return withKs(r);
}

// Transmitter block with amplitudes 16383 and 65535, a frequency of 401 and
// the maximum 65535 tens of hertz.
TParamTchPrd tchPrdFixture(uint8_t code = 0)
{
    TParamTchPrd r;
    r.DELAY_PA = 20;
    r.DELAY_OFFPA = 255;
    r.TIPKODCOMM = code;
    r.T_LONG = 3;
    r.PA_LONG = 0x55;
    r.PA_LONG64 = int32_t(0xF0000000u);
    // 16383 shows as "50", which would convert to 16384, and 65535 is about 200 %, above the 100 %
    // a typed value may reach. Both come back only if an untouched cell returns its raw value.
    r.AMPLKS = 16383;
    r.AMPLPA = 65535;
    r.FREQCF = 401;
    for (size_t c = 0; c < 32; ++c) {
        // Commands 1 to 8 have a zero frequency 1, which variant D shows as "любой <>"; command 9
        // holds 108, shown as 1080 Hz.
        r.FREQ1PA[c] = uint16_t(c < 8 ? 0 : 100 + c);
        r.FREQ2PA[c] = uint16_t(401 + 7 * c);
    }
    r.FREQ2PA[31] = 65535;
    return withKs(r);
}

template <class R>
QByteArray bytesOf(const R& r)
{
    return recordBlock(r);
}

// Shown and written back without an edit: the same bytes.
template <class Editor, class... Args>
void expectUnchangedWriteBack(const typename Editor::Record& read, Args... args)
{
    // The extra arguments go to unpack alone; the receiver editor takes its firmware version
    // there, and pack works from the state and the record.
    const auto state = Editor::unpack(read, args...);
    // Pack writes into a copy of the block read, so bytes the editor does not handle come from
    // that block.
    typename Editor::Record written = read;
    const TPackResult result = Editor::pack(state, written);
    // The streamed message is evaluated only when the assertion fails, which is when the result
    // holds a refusal to dereference.
    ASSERT_FALSE(result.has_value()) << result->text().toStdString();
    // Hex strings make a mismatch readable in the test output, down to the byte that differs.
    EXPECT_EQ(bytesOf(written).toHex().toStdString(), bytesOf(read).toHex().toStdString());
}

struct ChannelEditors : ::testing::Test {
    // The expected texts below use a decimal point, so the locale is fixed before each test.
    ChannelEditors() { setFormatLocale(QLocale::c()); }
};

TEST_F(ChannelEditors, WriteBackUnchangedBlocksByteForByte)
{
    // Voice blocks: known variants, variant D, and 3С on firmware that has no
    // frequencies for it. (An unknown code is not written at all: see
    // UnknownVariantIsShownNotWritten.)
    for (uint8_t code : {0, 2, 11, 14})
        expectUnchangedWriteBack<TTchPrmEditor>(tchPrmFixture(code), BU_VERSION);
    // Without a frequency to show, the cells hold plan numbers alone, and these must still parse
    // back to the same bytes.
    expectUnchangedWriteBack<TTchPrmEditor>(tchPrmFixture(12), uint8_t(22));
    for (uint8_t code : {0, 9, 10})
        expectUnchangedWriteBack<TTchPrdEditor>(tchPrdFixture(code));

    TParamOKPrm okPrm;
    okPrm.OK_IN = {int32_t(0x80000001u), 0x7F};
    okPrm.OS_OUT = {0x00FF00FF, int32_t(0xFFFFFFFFu)};
    // The same 0 typed by the user would become 1, as the clamp test shows; only an untouched cell
    // keeps it.
    okPrm.DELAY_ONPA = 0; // outside 1…10: shown, not clamped on the way back
    expectUnchangedWriteBack<TOkPrmEditor>(withKs(okPrm));

    TParamOKPrd okPrd;
    okPrd.OS_IN = {3, 5};
    okPrd.OK_OUT = {int32_t(0xFFFF0000u), 9};
    expectUnchangedWriteBack<TOkPrdEditor>(withKs(okPrd));

    TParamSerPrd ser;
    ser.TIPPRD_PA = 7; // "код 7"
    ser.DELAY_PA = 255;
    ser.DELAYOFF_PA = 0;
    ser.PA_LONG = -1;
    expectUnchangedWriteBack<TSerPrdEditor>(withKs(ser));

    TParamDSPrm dsPrm;
    dsPrm.DK_IN = {1, 2};
    // The shift gives each port its own mask and the second word its own number, so ports or words
    // exchanged on the way back are noticed.
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        dsPrm.DS_OUT[p] = {int32_t(0x100u << p), int32_t(p)};
    dsPrm.DELAY_ONPA = 55;
    expectUnchangedWriteBack<TDkPrmEditor>(withKs(dsPrm));

    TParamDSPrd dsPrd;
    for (size_t p = 0; p < N_DS_PORTS; ++p)
        dsPrd.DS_IN[p] = {int32_t(p + 1), int32_t(0x80000000u >> p)};
    dsPrd.DK_OUT = {-1, 0};
    expectUnchangedWriteBack<TDkPrdEditor>(withKs(dsPrd));

    TParamVh vh;
    vh.setBlockMask(0xA5000081);
    // Multiples of 8 keep the first 32 delays distinct and within a byte: index 31 gives 248.
    for (size_t i = 0; i < vh.TZKPA.size(); ++i)
        vh.TZKPA[i] = uint8_t(i * 8);
    vh.DELAY_PA = 5; // below the minimum of 10: kept while untouched
    vh.RESERV = 0xA5;
    expectUnchangedWriteBack<TVhEditor>(withKs(vh));

    TParamKd kd;
    kd.TYPEKD = 200;
    // The largest byte, shown as 25.5, is also the upper end of the range a typed version may
    // have.
    kd.VERKD = 255;
    kd.FROM_BU_1CH = 0x81;
    kd.CONTROL_2CH = 0xFF;
    kd.KOEF_ARU = -5;
    expectUnchangedWriteBack<TKdEditor>(withKs(kd));
}

// Packing sets KS over the bytes before it; fields after it are outside.
TEST_F(ChannelEditors, PackSetsTheChecksumWord)
{
    TParamTchPrm r = tchPrmFixture();
    auto s = TTchPrmEditor::unpack(r, BU_VERSION);
    // Only the text changes while the shown pair stays, which is how an edit by the user looks to
    // pack.
    s.delayPa.text = "21";
    // This mask is stored after KS, so it must reach the record without entering the sum.
    s.paLong64 = 0xFFFFFFFF;
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    const QByteArray b = bytesOf(r);
    // KS is stored low byte first. QByteArray yields char, which may be signed, so each byte
    // passes through uint8_t; otherwise a low byte such as 0xF0 could extend its sign over the
    // high one.
    EXPECT_EQ(uint16_t(uint8_t(b[107]) | uint8_t(b[108]) << 8),
        KSUM(TParamTchPrm::KS_AT + 2, reinterpret_cast<const uint8_t*>(b.constData())));
    EXPECT_EQ(r.DELAY_PA, 21);
    EXPECT_EQ(uint32_t(r.PA_LONG64), 0xFFFFFFFFu);
}

// A value that does not fit refuses the whole write, naming the field and
// its range; the record stays as it was.
TEST_F(ChannelEditors, RefusalsNameTheFieldAndLeaveTheRecord)
{
    // Each row carries a callable that runs a full unpack, edit and pack when the loop below calls
    // it, together with the field name and range the refusal must report.
    struct Case {
        const char* what;
        std::function<TPackResult()> pack;
        const char* field;
        const char* range;
    };
    const TParamTchPrm prm = tchPrmFixture();
    const TParamTchPrd prd = tchPrdFixture();
    // Takes an edit of the state and returns the callable for a row. The block and the edit are
    // captured by value, so the callable owns what it needs when it runs later.
    const auto prmCase = [prm](std::function<void(TTchPrmState&)> edit) {
        return [prm, edit] {
            auto s = TTchPrmEditor::unpack(prm, BU_VERSION);
            edit(s);
            TParamTchPrm r = prm;
            const TPackResult res = TTchPrmEditor::pack(s, r);
            // The comparison runs after pack returned its refusal, so a field written before the
            // failing one was reached would show here. It is an EXPECT because ASSERT returns
            // without a value and cannot be used in a lambda that returns a result.
            EXPECT_EQ(r, prm);
            return res;
        };
    };
    const auto prdCase = [prd](std::function<void(TTchPrdState&)> edit) {
        return [prd, edit] {
            auto s = TTchPrdEditor::unpack(prd);
            edit(s);
            TParamTchPrd r = prd;
            const TPackResult res = TTchPrdEditor::pack(s, r);
            EXPECT_EQ(r, prd);
            return res;
        };
    };
    // The input module starts from a default record with its checksum set, since its rows need no
    // special stored values.
    const auto vhCase = [](std::function<void(TVhState&)> edit) {
        return [edit] {
            const TParamVh vh = withKs(TParamVh{});
            auto s = TVhEditor::unpack(vh);
            edit(s);
            TParamVh r = vh;
            const TPackResult res = TVhEditor::pack(s, r);
            EXPECT_EQ(r, vh);
            return res;
        };
    };
    const auto kdCase = [](std::function<void(TKdState&)> edit) {
        return [edit] {
            const TParamKd kd = withKs(TParamKd{});
            auto s = TKdEditor::unpack(kd);
            edit(s);
            TParamKd r = kd;
            const TPackResult res = TKdEditor::pack(s, r);
            EXPECT_EQ(r, kd);
            return res;
        };
    };
    // Only one field is edited here, so the row gives just its text. The captured pointer refers
    // to a string literal, which outlives the callable.
    const auto okCase = [](const char* text) {
        return [text] {
            const TParamOKPrm ok = withKs(TParamOKPrm{});
            auto s = TOkPrmEditor::unpack(ok);
            s.delayOnPa.text = text;
            TParamOKPrm r = ok;
            const TPackResult res = TOkPrmEditor::pack(s, r);
            EXPECT_EQ(r, ok);
            return res;
        };
    };
    const auto serCase = [](const char* text) {
        return [text] {
            const TParamSerPrd ser = withKs(TParamSerPrd{});
            auto s = TSerPrdEditor::unpack(ser);
            s.delayOffPa.text = text;
            TParamSerPrd r = ser;
            const TPackResult res = TSerPrdEditor::pack(s, r);
            EXPECT_EQ(r, ser);
            return res;
        };
    };

    // Cell names count commands from 1, so grid[4] is ПА05. In a plan cell the number before "="
    // counts: "256 = 1" is out of range by its 256, and "= 1140" has no number at all. Some ranges
    // are in shown units, so hertz end at 655350, ten times the largest word.
    const Case cases[] = {
        {"delay of 300 into a byte", prmCase([](auto& s) { s.delayPa.text = "300"; }), "Длительность команды, мс",
            "0…255"},
        {"plan number above 255", prmCase([](auto& s) { s.grid[4].freq1 = "256 = 1"; }), "№ ч-ты 1, ПА05", "0…255"},
        {"plan cell not a number", prmCase([](auto& s) { s.grid[0].freq2 = "= 1140"; }), "№ ч-ты 2, ПА01", "0…255"},
        {"dB above the threshold's word", prmCase([](auto& s) { s.db[DB_HIGH2].text = "44.29"; }), "Пороги 2: High",
            "-40.0…44.28 дБ"},
        {"raw threshold negative", prmCase([](auto& s) { s.raw[4].text = "-1"; }),
            "Порог для компараторов блокирующих фильтров", "0…65535"},
        {"amplitude above 100 %", prdCase([](auto& s) { s.amplKs.text = "100.5"; }), "Уровень КЧ, %", "0…100 %"},
        {"hertz above 655350", prdCase([](auto& s) { s.grid[0][1].text = "655360"; }), "ч-та 2, Гц, ПА01",
            "0…655350 Гц"},
        {"negative frequency", prdCase([](auto& s) { s.freqCf.text = "-10"; }), "Частота КЧ, Гц", "0…655350 Гц"},
        {"T_LONG not a number", prdCase([](auto& s) { s.tLong.text = "abc"; }), "Длительность длительных команд, мс",
            "0…255"},
        {"command delay above 255", vhCase([](auto& s) { s.tzkPa[4].text = "256"; }),
            "Задержка включения  команд на передачу, мс (0-255): ПА05", "0…255"},
        {"duration not a number", vhCase([](auto& s) { s.delayPa.text = ""; }), "Длительность команды, мс (10-255)",
            "10…255"},
        {"version above 25.5", kdCase([](auto& s) { s.verKd.text = "25.6"; }), "Версия ВПО", "0.0…25.5"},
        {"data type negative", kdCase([](auto& s) { s.typeKd.text = "-1"; }), "Тип данных", "0…255"},
        {"AGC coefficient not a number", kdCase([](auto& s) { s.koefAru.text = "3,5e6"; }), "Коэффициент АРУ",
            "-2147483648…2147483647"},
        {"switch-on delay not a number", okCase("x"), "Время включения (1..10 мсек)", "1…10"},
        {"switch-on delay negative", okCase("-1"), "Время включения (1..10 мсек)", "1…10"},
        {"serial pause above 255", serCase("256"), "Пауза между командпми, мс", "0…255"},
    };
    for (const Case& c : cases) {
        const TPackResult r = c.pack();
        // Stops the test if the write was accepted, as the lines after it dereference the refusal.
        ASSERT_TRUE(r.has_value()) << c.what;
        EXPECT_EQ(r->field, QString::fromUtf8(c.field)) << c.what;
        EXPECT_EQ(r->range, QString::fromUtf8(c.range)) << c.what;
    }
}

// The stated clamps of the switch-on delays and the input module's duration.
TEST_F(ChannelEditors, StatedClampsStay)
{
    struct Case {
        const char* typed;
        uint8_t stored;
    };
    // An empty text and values above 10 store 10, and 0 is raised to 1. Text that is no number and
    // negative values are not clamped: the refusal test expects "x" and "-1" to be rejected.
    for (const Case& c : {Case{"", 10}, Case{"0", 1}, Case{"25", 10}, Case{"300", 10}, Case{" 5 ", 5}}) {
        TParamOKPrm ok = withKs(TParamOKPrm{});
        // The stored 4 differs from every expected result, so a pack that left the field alone
        // would fail the check.
        ok.DELAY_ONPA = 4;
        auto s = TOkPrmEditor::unpack(ok);
        s.delayOnPa.text = c.typed;
        ASSERT_FALSE(TOkPrmEditor::pack(s, ok)) << c.typed;
        EXPECT_EQ(ok.DELAY_ONPA, c.stored) << c.typed;

        TParamDSPrm ds = withKs(TParamDSPrm{});
        ds.DELAY_ONPA = 4;
        auto d = TDkPrmEditor::unpack(ds);
        d.delayOnPa.text = c.typed;
        ASSERT_FALSE(TDkPrmEditor::pack(d, ds)) << c.typed;
        EXPECT_EQ(ds.DELAY_ONPA, c.stored) << c.typed;
    }
    // Typed values below 10 are raised to 10, the bound itself and higher values pass unchanged.
    // An empty text is refused for this field, unlike the switch-on delay.
    for (const Case& c : {Case{"5", 10}, Case{"0", 10}, Case{"10", 10}, Case{"11", 11}, Case{"255", 255}}) {
        TParamVh vh = withKs(TParamVh{});
        // 20 is none of the expected results, so each check proves a write.
        vh.DELAY_PA = 20;
        auto s = TVhEditor::unpack(vh);
        s.delayPa.text = c.typed;
        ASSERT_FALSE(TVhEditor::pack(s, vh)) << c.typed;
        EXPECT_EQ(vh.DELAY_PA, c.stored) << c.typed;
    }
}

// Showing a block shows its own plan; only the user's choice of a variant
// loads the variant's plan, when one is known.
TEST_F(ChannelEditors, ShowingAVariantKeepsItsPlanChoosingOneLoadsIt)
{
    TParamTchPrm r = tchPrmFixture(0);
    auto s = TTchPrmEditor::unpack(r, BU_VERSION);
    EXPECT_EQ(s.variant, 0);
    EXPECT_EQ(s.description, QString::fromUtf8(PLAN_NAMES_PRM[0].description));
    EXPECT_EQ(s.grid[0].freq2, "40"); // outside variant 1: the number is kept
    // Command 9 holds 1 + 8 % 16 = 9, and variant 1 has a frequency for it, so the cell shows both
    // the number and the hertz.
    EXPECT_EQ(s.grid[8].freq2, "9 = 660");
    EXPECT_EQ(s.grid[31].freq1, "255");
    EXPECT_TRUE(s.notice.isEmpty());

    // Nothing was edited or chosen yet, so the numbers without a frequency must return as they
    // were.
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r.FREQ2PA[0], 40);
    EXPECT_EQ(r.FREQ1PA[31], 255);

    // With a site's plan for variant 1 the user's choice loads it.
    TChannelPlans plans = shippedChannelPlans();
    // Builds two lines of 32 numbers, one per command: frequency 1 is 0 throughout, and frequency
    // 2 runs from 1 to 16 and is 0 for the remaining commands.
    QByteArray freq1 = "freq1 =", freq2 = "freq2 =";
    for (int c = 0; c < 32; ++c) {
        freq1 += " 0";
        freq2 += " " + QByteArray::number(c < 16 ? c + 1 : 0);
    }
    // An empty result means the text was taken in without complaint; the choice below depends on
    // this plan being present.
    ASSERT_TRUE(plans.merge("[prm 0]\n" + freq1 + "\n" + freq2 + "\n", "plans.ini").empty());
    // The second argument is a position in the variant table, not a stored code; here position 0
    // holds code 0.
    TTchPrmEditor::chooseVariant(s, 0, BU_VERSION, plans);
    EXPECT_TRUE(s.notice.isEmpty());
    EXPECT_EQ(s.grid[0].freq2, "1 = 1140");
    EXPECT_EQ(s.grid[0].freq1, "0");
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    // A plan is one row of numbers: the 32 first frequencies, followed by the 32 second ones from
    // index 32.
    const TPrmPlan plan = *plans.prmPlan(0);
    EXPECT_TRUE(std::equal(r.FREQ1PA.begin(), r.FREQ1PA.end(), plan.begin()));
    EXPECT_TRUE(std::equal(r.FREQ2PA.begin(), r.FREQ2PA.end(), plan.begin() + 32));
    EXPECT_EQ(uint32_t(r.PA_LONG), 0x8000000Fu); // masks are not part of a plan

    // Transmitter: same split; 1145 Hz typed stores 114.
    TParamTchPrd p = tchPrdFixture(0);
    auto t = TTchPrdEditor::unpack(p);
    EXPECT_EQ(t.grid[0][1].text, "4010");
    TTchPrdEditor::chooseVariant(t, *prdVariantPosition(0));
    EXPECT_EQ(t.grid[0][1].text, "1140");
    EXPECT_EQ(t.grid[8][1].text, "660");
    // 1145 Hz is 114.5 tens of hertz, and rounding half to even gives 114, the same word as the
    // untouched 1140 in the row above.
    t.grid[1][1].text = "1145";
    ASSERT_FALSE(TTchPrdEditor::pack(t, p));
    EXPECT_EQ(p.FREQ2PA[0], 114);
    EXPECT_EQ(p.FREQ2PA[1], 114);
    EXPECT_EQ(p.FREQ2PA[8], 66);
}

// A variant picked without a known plan: the grid keeps its numbers as the
// user left them, shown with the new variant's frequencies, and says so.
TEST_F(ChannelEditors, ChoosingAVariantWithoutAPlanKeepsTheNumbers)
{
    const TParamTchPrm read = tchPrmFixture(PRM_CODE_D);
    auto s = TTchPrmEditor::unpack(read, BU_VERSION);
    EXPECT_EQ(s.grid[0].freq1, "любой <>");
    s.grid[1].freq2 = " 5 "; // typed
    s.grid[2].freq2 = "abc"; // typed, not a number: stays for pack to refuse
    // No plans are passed, so the default ones apply, and they have none for code 2. The position
    // is looked up because the editor expects one.
    TTchPrmEditor::chooseVariant(s, *prmVariantPosition(2), BU_VERSION);
    EXPECT_EQ(s.notice, "Для варианта «Вар. 2 - 4ОДН(32/32)» частотный план не известен: номера частот сохранены");
    // Outside variant D a zero is an ordinary number, so the special text has to turn back into
    // "0".
    EXPECT_EQ(s.grid[0].freq1, "0");
    EXPECT_EQ(s.grid[0].freq2, "40"); // beyond variant 2's numbers
    EXPECT_EQ(s.grid[1].freq2, "5 = 1380");
    EXPECT_EQ(s.grid[2].freq2, "abc");
    TParamTchPrm r = read;
    // The refusal comes from the "abc" left in the third command, and pack must succeed once that
    // cell is corrected.
    const TPackResult refused = TTchPrmEditor::pack(s, r);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->field, "№ ч-ты 2, ПА03");
    s.grid[2].freq2 = "3";
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r.TIPKODCOMM, 2);
    EXPECT_EQ(r.FREQ1PA, read.FREQ1PA);
    EXPECT_EQ(r.FREQ2PA[0], 40);
    // The fixture had 2 here, so the 5 proves that the number typed before the variant change was
    // stored.
    EXPECT_EQ(r.FREQ2PA[1], 5);

    // Back to D: a zero frequency 1 is "любой <>" again.
    TTchPrmEditor::chooseVariant(s, *prmVariantPosition(PRM_CODE_D), BU_VERSION);
    EXPECT_EQ(s.grid[0].freq1, "любой <>");
    // The number is kept, but the frequency text that variant 2 added to it is dropped.
    EXPECT_EQ(s.grid[1].freq2, "5");

    // The transmitter keeps its frequencies; "любой <>" follows variant D.
    const TParamTchPrd readPrd = tchPrdFixture(PRD_CODE_D);
    auto t = TTchPrdEditor::unpack(readPrd);
    EXPECT_EQ(t.grid[0][0].text, "любой <>");
    // Transmitter cells hold hertz instead of plan numbers, so changing the variant relabels only
    // the zero frequency 1.
    TTchPrdEditor::chooseVariant(t, *prdVariantPosition(7));
    EXPECT_EQ(t.notice, "Для варианта «Вар. 6 - 4ПРЛ(32/32)» частотный план не известен: частоты сохранены");
    EXPECT_EQ(t.grid[0][0].text, "0");
    EXPECT_EQ(t.grid[0][1].text, "4010");
    TTchPrdEditor::chooseVariant(t, *prdVariantPosition(PRD_CODE_D));
    EXPECT_EQ(t.grid[0][0].text, "любой <>");
    TParamTchPrd p = readPrd;
    ASSERT_FALSE(TTchPrdEditor::pack(t, p));
    // Going to another variant and back restores the whole block, including the untouched 65535
    // whose word must not be altered by relabelling.
    EXPECT_EQ(p, readPrd);
}

// A stored code no variant stands for: "Ошибка!!", nothing selected, and no
// write: the refusal names the variant, the stored code and the codes known.
TEST_F(ChannelEditors, UnknownVariantIsShownNotWritten)
{
    // The receiver's codes end at 19, so 33 matches no table row; -1 stands for the missing
    // position, and the plan cannot be edited.
    const TParamTchPrm read = tchPrmFixture(33);
    auto s = TTchPrmEditor::unpack(read, BU_VERSION);
    EXPECT_EQ(s.variant, -1);
    EXPECT_EQ(s.description, "Ошибка!!");
    EXPECT_FALSE(TTchPrmEditor::planEditable(s));
    // With no variant there is no frequency to add, so the number stands alone.
    EXPECT_EQ(s.grid[8].freq2, "9");
    TParamTchPrm r = read;
    TPackResult refused = TTchPrmEditor::pack(s, r);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), "Значение поля «Тип кодировки команд (код 33)» вне диапазона 0…19");
    EXPECT_EQ(r, read);
    // Once the user picks a variant the block is written, its numbers kept.
    TTchPrmEditor::chooseVariant(s, 0, BU_VERSION);
    EXPECT_TRUE(TTchPrmEditor::planEditable(s));
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r.TIPKODCOMM, 0);
    EXPECT_EQ(r.FREQ2PA, read.FREQ2PA);

    // 13 is the gap in the transmitter's codes, although the receiver has it; the refusal text
    // therefore lists "0…12, 14" and not one continuous range.
    const TParamTchPrd readPrd = tchPrdFixture(13);
    auto t = TTchPrdEditor::unpack(readPrd);
    EXPECT_EQ(t.variant, -1);
    EXPECT_EQ(t.description, "Ошибка!!");
    EXPECT_FALSE(TTchPrdEditor::planEditable(t));
    TParamTchPrd p = readPrd;
    refused = TTchPrdEditor::pack(t, p);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->text(), "Значение поля «Тип кодировки команд (код 13)» вне диапазона 0…12, 14");
    EXPECT_EQ(p, readPrd);
    EXPECT_EQ(variantUnknownText(13),
        "Код варианта 13 программе не известен: параметры только показаны, для записи выберите вариант");
}

// Variant D: a zero frequency 1 shows "любой <>" and goes back as 0.
TEST_F(ChannelEditors, VariantDShowsAnyFrequencyOne)
{
    auto s = TTchPrmEditor::unpack(tchPrmFixture(PRM_CODE_D), BU_VERSION);
    EXPECT_EQ(s.grid[0].freq1, "любой <>");
    EXPECT_EQ(s.grid[0].freq2, "40");
    auto t = TTchPrdEditor::unpack(tchPrdFixture(PRD_CODE_D));
    EXPECT_EQ(t.grid[0][0].text, "любой <>");
    EXPECT_EQ(t.grid[8][0].text, "1080");
    // The cell held 1080 Hz, so the text is a real edit here. The record packed below still has
    // 108, which makes the stored 0 come from that text.
    t.grid[8][0].text = "любой <>";
    TParamTchPrd p = tchPrdFixture(PRD_CODE_D);
    ASSERT_FALSE(TTchPrdEditor::pack(t, p));
    EXPECT_EQ(p.FREQ1PA[8], 0);
}

// 6А shows commands 33…64 from its fixed plan; that grid is never written,
// and the long commands 33…64 sit after KS.
TEST_F(ChannelEditors, Variant6AShowsCommands33to64ReadOnly)
{
    const TParamTchPrm read = tchPrmFixture(PRM_CODE_6A);
    auto s = TTchPrmEditor::unpack(read, BU_VERSION);
    EXPECT_TRUE(s.showCommands33to64);
    EXPECT_FALSE(s.showThresholds2);
    EXPECT_EQ(s.grid64[0].freq1, "5"); // no rule of 6А is known: numbers alone
    EXPECT_EQ(s.grid64[0].freq2, "9");
    // An edit in the grid for commands 33…64 must leave no trace: the record packed below still
    // equals the one read.
    s.grid64[0].freq1 = "1";
    TParamTchPrm r = read;
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r, read);
    // The long command mask can be edited, unlike that grid. KS stays the same because the mask
    // lies outside the summed bytes.
    s.paLong64 = 0;
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r.PA_LONG64, 0);
    EXPECT_EQ(r.KS, read.KS);

    // Code 12 has second thresholds but no commands 33…64, so both flags swap and the extra grid
    // must be emptied, leaving no numbers from 6А.
    TTchPrmEditor::chooseVariant(s, *prmVariantPosition(12), BU_VERSION);
    EXPECT_FALSE(s.showCommands33to64);
    EXPECT_TRUE(s.showThresholds2);
    EXPECT_EQ(s.grid64[0].freq1, "");

    EXPECT_TRUE(TTchPrdEditor::unpack(tchPrdFixture(PRD_CODE_6A)).showCommands33to64);
    // The receiver's code for 6А is 14, which the transmitter uses for a different variant, so the
    // two constants are not interchangeable.
    EXPECT_FALSE(TTchPrdEditor::unpack(tchPrdFixture(PRM_CODE_6A)).showCommands33to64);
}

TEST_F(ChannelEditors, ThresholdsShowDbAndTheirRawValue)
{
    TParamTchPrm r = tchPrmFixture();
    r.POROG_CS = 283;
    r.POROG_HIGH = 798;
    auto s = TTchPrmEditor::unpack(r, BU_VERSION);
    EXPECT_EQ(s.db[DB_CS].text, "-3.0");
    EXPECT_EQ(s.db[DB_LOW].text, "-40.0");
    EXPECT_EQ(s.db[DB_HIGH].text, "6.0");
    EXPECT_EQ(s.dbRaw[DB_CS], "283");
    s.db[DB_LOW].text = "-1,5";
    // "-3" differs from the shown "-3.0", so it is converted and not taken as untouched:
    // 400·10^(-3/20) is about 283.2, which rounds to the same 283.
    s.db[DB_CS].text = "-3";
    ASSERT_FALSE(TTchPrmEditor::pack(s, r));
    EXPECT_EQ(r.POROG_LOW, 337);
    EXPECT_EQ(r.POROG_CS, 283);
}

TEST_F(ChannelEditors, ReceiverContextLines)
{
    // Thresholds in these lines appear as raw words, not decibels: 283 stays "283", where the
    // editor's cells would show "-3.0".
    TContextPRM c;
    c.ACURFREQIN1 = 3;
    c.APOROGKS_SV = 283;
    c.APOROGCF2 = 65535;
    const auto lines = contextPrmLines(c);
    EXPECT_EQ(lines[0].caption, "первой частоты: ");
    EXPECT_EQ(lines[0].value, "3");
    EXPECT_EQ(lines[5].caption, "Порог сигн. связи.:");
    EXPECT_EQ(lines[5].value, "283");
    EXPECT_EQ(lines[8].value, "65535");
}

// --- Listings ---

QStringList rowTexts(const TListRows& rows)
{
    // Joins the item number, name and value of a row with "|", so that a whole listing can be
    // compared as a list of strings.
    QStringList out;
    for (const TListParam& r : rows)
        out << r.PUNKT + "|" + r.NAME_PARAM + "|" + r.VALUE;
    return out;
}

TEST_F(ChannelEditors, OpticalListingsWriteMasksAsRuns)
{
    TParamOKPrm ok;
    ok.DELAY_ONPA = 3;
    // The first word holds the allowed commands and the second the blocked ones. Bits 0 to 4 and 6
    // of 0x5F give the run 1...5 and the single 7.
    ok.OK_IN = {0x5F, 0};
    EXPECT_EQ(rowTexts(TOkPrmEditor::listing(ok)),
        QStringList({"#PR|УСТАВКИ МОДУЛЯ ОК ПРМ|", "1|Время включения (Твкл), мс|3", "2|Уставки прм ОК1|",
            "|Разрешенные команды| [ 1...5, 7 ]", "|Блокированные команды|нет", "3|Уставки прд ОК2|",
            "|Разрешенные команды|нет", "|Блокированные команды|нет"}));

    TParamSerPrd ser;
    ser.TIPPRD_PA = 1;
    ser.DELAY_PA = 20;
    ser.PA_LONG = 3;
    // The serial rows continue the numbering of the optical listing, so the first item number is
    // passed in. Two neighbouring commands are written as "1, 2", not as a run.
    EXPECT_EQ(rowTexts(TSerPrdEditor::listing(ser, TOkPrdEditor::SERIAL_FIRST_ITEM)),
        QStringList({"3|Способ передачи команд|Последовательный", "4|Длительность команд, мс|20",
            "5|Пауза между командпми, мс|0", "6|Длительные команды| [ 1, 2 ]"}));
    ser.TIPPRD_PA = 9;
    EXPECT_EQ(TSerPrdEditor::listing(ser, 1)[0].VALUE, "код 9");

    const TListRows dk = TDkPrdEditor::listing(TParamDSPrd{});
    EXPECT_EQ(dk[0].NAME_PARAM, "УСТАВКИ МОДУЛЯ ЦК ПРД");
    // One heading row and three rows for each group: its title, the allowed commands and the
    // blocked ones.
    EXPECT_EQ(dk.size(), 1u + 3 * N_DK_GROUPS);
    EXPECT_EQ(TDkPrmEditor::listing(TParamDSPrm{})[0].NAME_PARAM, "УСТАВКИ МОДУЛЯ ЦК ПРМ");
    EXPECT_EQ(TOkPrdEditor::listing(TParamOKPrd{})[0].NAME_PARAM, "УСТАВКИ МОДУЛЯ ОК ПРД");
}

TEST_F(ChannelEditors, InputModuleListingNamesDelayedCommands)
{
    // With all delays at 0 a single summary covers commands 1..32; once one is set, only the
    // commands with a delay are named, each entry led by a comma.
    TParamVh vh;
    vh.DELAY_PA = 20;
    vh.setBlockMask(0x80000007);
    EXPECT_EQ(rowTexts(TVhEditor::listing(vh)),
        QStringList({"#PR|УСТАВКИ МОДУЛЯ ВХОДОВ|", "1|Длительность команды, мс|20",
            "2|Блокированные команды| [ 1...3, 32 ]", "3|Время отложенного пуска команды, мс:|Tком. 1..32 = 0..0"}));
    vh.TZKPA[2] = 5;
    vh.TZKPA[9] = 20;
    EXPECT_EQ(TVhEditor::listing(vh)[3].VALUE, ",  Тком. №3 = 5мС,  Тком. №10 = 20мС");
}

// Voice listings come from the stored block: the variant's name, thresholds
// in dB, long commands and the frequencies of every command that has one.
TEST_F(ChannelEditors, VoiceListingsComeFromTheStoredBlock)
{
    TParamTchPrm r = tchPrmFixture(PRM_CODE_6A);
    r.POROG_CS = 283;
    const QStringList prm = rowTexts(TTchPrmEditor::listing(r, BU_VERSION));
    EXPECT_EQ(prm[0], "#PR|УСТАВКИ МОДУЛЯ ТЧ ПРМ|");
    EXPECT_TRUE(prm.contains("3|Тип частотного кодирования|Вар. 6А - ПРЛ(64/64)"));
    EXPECT_TRUE(prm.contains("4|Пороги компараторов(1)|"));
    EXPECT_TRUE(prm.contains("|Комп. КЧ, дБ|-3.0"));
    EXPECT_TRUE(prm.contains("|Комп. HI, дБ|44.3"));
    // 6А has no second thresholds, so item 5 is left out, yet the long commands keep their number
    // 6.
    EXPECT_FALSE(prm.contains("5|Пороги компараторов(2)|"));
    EXPECT_TRUE(prm.contains("6|Длительные команды (33..64)| [ 33, 34, 49 ]"));
    EXPECT_TRUE(prm.contains("|Сигналы команды №2 (Гц)|1; 2")); // no rule of 6А is known
    EXPECT_TRUE(rowTexts(TTchPrmEditor::listing(tchPrmFixture(0), BU_VERSION))
                    .contains("|Сигналы команды №2 (Гц)|1 = 1140; 2 = 1200"));
    // The fourth row is the coding type; an unknown code is listed by its number, although the
    // editor would refuse to write it.
    EXPECT_EQ(TTchPrmEditor::listing(tchPrmFixture(33), BU_VERSION)[3].VALUE, "код 33");

    const QStringList prd = rowTexts(TTchPrdEditor::listing(tchPrdFixture(PRD_CODE_D)));
    EXPECT_EQ(prd[0], "#PR|УСТАВКИ МОДУЛЯ ТЧ ПРД|");
    EXPECT_TRUE(prd.contains("3|Тип частотного кодирования|Вар. D"));
    EXPECT_TRUE(prd.contains("6|Уровень КЧ, %|50"));
    EXPECT_TRUE(prd.contains("8|Частота КЧ, Гц|4010"));
    // Command 1 has a zero frequency 1 and 401 as its second, giving "любой <>" and 4010 Hz under
    // variant D.
    EXPECT_TRUE(prd.contains("|Сигналы команды №1 (Гц)|любой <>; 4010"));
    EXPECT_TRUE(TKdEditor::listing(TParamKd{}).empty());
}

} // namespace
