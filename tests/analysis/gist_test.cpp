#include "analysis/gist.h"
#include "analysis/gist_page.h"
#include "exchange/catalogue.h"
#include "model/format.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

std::span<const uint8_t> bytesOf(const QByteArray& b)
{
    return {reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())};
}

// A battery of 40 bars with a 200-pixel bar area and full scale 12500.
TGist battery()
{
    TGist g(40);
    g.SETPOSSIZE(0, 0, 294, 576);
    g.SETBOUND(12500);
    return g;
}

// An answer of n filters: filter output 0x1111, detector level = levels[i].
QByteArray dspAnswer(const std::vector<int>& levels)
{
    QByteArray b;
    for (int v : levels) {
        b.append(char(0x11)).append(char(0x11));
        b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
    }
    return b;
}

void put32(QByteArray& b, size_t at, int32_t v)
{
    for (int k = 0; k < 4; ++k)
        b[qsizetype(at) + k] = char(uint32_t(v) >> (8 * k));
}

class Gist : public ::testing::Test {
protected:
    Gist() { setFormatLocale(QLocale::c()); }
    ~Gist() override { setFormatLocale(QLocale::system()); }
};

} // namespace

TEST_F(Gist, LampHysteresis)
{
    TGist g = battery();
    ASSERT_EQ(g.LMAX(), 200);
    g.SETLIMPA(0, 7500);
    g.SETLIMPA_LO(0, 0);
    EXPECT_EQ(g.rowPlan(0).limpa, 120);
    struct Step {
        int32_t level;
        int len;
        bool lit;
    };
    EXPECT_TRUE(g.SETCUR(0, 7531)); // the row changed
    EXPECT_EQ(g.LCUR(0), 120);
    EXPECT_FALSE(g.BLIMPA(0));
    EXPECT_TRUE(g.SETCUR(0, 7532));
    EXPECT_EQ(g.LCUR(0), 121);
    EXPECT_TRUE(g.BLIMPA(0));
    g.SETLIMPA_LO(0, 6000);
    EXPECT_EQ(g.rowPlan(0).limpaLo, 96);
    for (const Step& s : {Step{6032, 97, true}, Step{7000, 112, true}, Step{6031, 96, false}, Step{7531, 120, false},
             Step{7532, 121, true}}) {
        g.SETCUR(0, s.level);
        EXPECT_EQ(g.LCUR(0), s.len) << s.level;
        EXPECT_EQ(g.BLIMPA(0), s.lit) << s.level;
    }
    // A new release threshold takes effect at once.
    g.SETCUR(0, 6032);
    EXPECT_TRUE(g.BLIMPA(0));
    g.SETLIMPA_LO(0, 7000);
    EXPECT_FALSE(g.BLIMPA(0));

    // With no release threshold a lit lamp stays lit down to a level of 0.
    TGist h = battery();
    h.SETLIMPA(1, 7500);
    h.SETLIMPA_LO(1, 0);
    h.SETCUR(1, 9000);
    h.SETCUR(1, 40);
    EXPECT_TRUE(h.BLIMPA(1));
    h.SETCUR(1, 0);
    EXPECT_FALSE(h.BLIMPA(1));
    // A threshold of less than one pixel never lights the lamp.
    h.SETLIMPA(2, 30);
    h.SETCUR(2, 12500);
    EXPECT_FALSE(h.BLIMPA(2));
}

TEST_F(Gist, BarsThresholdsAndTexts)
{
    TGist g = battery();
    g.SETCUR(3, 20000); // above the bound: a full bar
    const TGistRowPlan p = g.rowPlan(3);
    EXPECT_EQ(p.bar, 200);
    EXPECT_EQ(p.percent, "100 %");
    EXPECT_EQ(p.captionText, " Ф 04");
    EXPECT_EQ(p.y, 8 + 3 * 16);
    EXPECT_EQ(p.lamp, QRect(10, 58, 10, 10));
    EXPECT_EQ(p.caption, QRect(34, 56, 40, 14));
    EXPECT_EQ(p.area, QRect(84, 56, 200, 14));
    EXPECT_EQ(TGist::CAPTION(39), " Ф 40");
    g.SETCUR(3, 4700);
    EXPECT_EQ(g.rowPlan(3).percent, "37 %"); // 75 px of 200

    // Thresholds are limited to the bound, the release one to the detection one.
    g.SETLIMPA(0, 99999);
    EXPECT_EQ(g.GETLIMPA(0), 12500);
    g.SETLIMPA_LO(0, 13000);
    EXPECT_EQ(g.GETLIMPA_LO(0), 12500);
    g.SETLIMPA(0, 5000);
    EXPECT_EQ(g.GETLIMPA_LO(0), 5000);
    g.SETLIMTWO(0, -5);
    EXPECT_EQ(g.GETLIMTWO(0), 0);
    for (int bad : {-1, 40, 1000}) {
        g.SETLIMPA(bad, 1);
        EXPECT_FALSE(g.SETCUR(bad, 1));
        EXPECT_EQ(g.GETLIMPA(bad), 0);
    }

    // Defaults: 60, 30 and 40 % of the bound.
    g.CLEARCUR(true);
    EXPECT_EQ(g.GETLIMPA(39), 7500);
    EXPECT_EQ(g.GETLIMTWO(39), 3750);
    EXPECT_EQ(g.GETLIMBLK(39), 5000);
    EXPECT_EQ(g.FCUR(3), 0);

    // Bound: 200 and above only.
    EXPECT_FALSE(g.SETBOUND(199));
    EXPECT_FALSE(g.SETBOUND(0));
    EXPECT_TRUE(g.SETBOUND(200));
    EXPECT_DOUBLE_EQ(g.FMX(), 1.0);

    // Scale: 11 lines, labels only from 200 pixels on.
    g.SETBOUND(12500);
    EXPECT_EQ(g.scaleXs().front(), 84);
    EXPECT_EQ(g.scaleXs().back(), 284);
    EXPECT_EQ(g.scaleLabels().size(), 11);
    EXPECT_EQ(g.scaleLabels()[1], "0.1");
    EXPECT_EQ(g.scaleLabels()[10], "1.0");
    g.SETPOSSIZE(0, 0, 250, 576);
    EXPECT_TRUE(g.scaleLabels().isEmpty());
}

TEST_F(Gist, ResizeKeepsEveryThresholdAndNeverDividesByZero)
{
    TGist g = battery();
    g.SETLIMPA(0, 7500);
    g.SETLIMPA_LO(0, 6000);
    g.SETPOSSIZE(0, 0, 494, 576); // LMAX 400
    EXPECT_EQ(g.rowPlan(0).limpa, 240);
    EXPECT_EQ(g.rowPlan(0).limpaLo, 192); // the release threshold follows too
    EXPECT_EQ(g.GETLIMPA_LO(0), 6000);

    g.SETCUR(0, 9000);
    g.SETPOSSIZE(0, 0, 94, 576); // no bar area at all
    EXPECT_EQ(g.LMAX(), 0);
    const TGistRowPlan p = g.rowPlan(0);
    EXPECT_EQ(p.bar, 0);
    EXPECT_EQ(p.percent, "0 %");
    EXPECT_FALSE(g.BLIMPA(0));
    EXPECT_FALSE(g.paintable());

    // Too small or absurd sizes are not taken.
    g.SETPOSSIZE(5, 6, 93, 576);
    EXPECT_EQ(g.rect(), QRect(5, 6, 94, 576));
    g.SETPOSSIZE(5, 6, 300, 37);
    EXPECT_EQ(g.rect(), QRect(5, 6, 94, 576));
    g.SETPOSSIZE(5, 6, 1 << 30, 576);
    EXPECT_EQ(g.rect().width(), 94);
}

TEST_F(Gist, RowsThatFit)
{
    TGist g = battery();
    EXPECT_EQ(g.rowsShown(), 34); // 576 high: rows down to 16 above the bottom
    g.SETCOUNT(32);
    EXPECT_EQ(g.rowsShown(), 32);
    EXPECT_EQ(g.frameBottom(), 8 + 16 * 32);
    g.SETCOUNT(99);
    EXPECT_EQ(g.COUNT(), 40);
}

TEST_F(Gist, Statistics)
{
    TGist g = battery();
    g.ADD_FLT_STAT(0);
    g.ADD_FLT_STAT(0);
    g.ADD_FLT_STAT(5);
    g.ADD_FLT_STAT(40);
    EXPECT_EQ(g.stat().NUM_FLT, 2);
    g.STORAGESTAT(); // not enabled
    EXPECT_EQ(g.stat().SIZE, 0);

    g.SETEN_STAT(true);
    g.SETCUR(0, 12500 * 37 / 100);
    g.SETCUR(5, 60000); // beyond the bound: the last bin
    g.STORAGESTAT();
    g.SETCUR(0, 0);
    g.STORAGESTAT();
    EXPECT_EQ(g.stat().SIZE, 2);
    EXPECT_EQ(g.GETSTAT(37), 1);
    EXPECT_EQ(g.GETSTAT(100), 2);
    EXPECT_EQ(g.GETSTAT(0), 1);

    g.RESUMESTAT(); // only while storing is off
    EXPECT_EQ(g.GETSUMSTAT(0), 0);
    g.SETEN_STAT(false);
    g.RESUMESTAT();
    EXPECT_EQ(g.GETSUMSTAT(0), 4);
    EXPECT_EQ(g.GETSUMSTAT(1), 3);
    EXPECT_EQ(g.GETSUMSTAT(38), 2);
    EXPECT_EQ(g.GETSUMSTAT(100), 2);

    // Clearing clears every bin, the last one included.
    g.CLEARSTAT(false);
    EXPECT_EQ(g.GETSTAT(100), 0);
    EXPECT_EQ(g.GETSUMSTAT(100), 0);
    EXPECT_TRUE(g.GET_ACTIVE(5));
    g.CLEARSTAT(true);
    EXPECT_FALSE(g.GET_ACTIVE(5));
    EXPECT_EQ(g.stat().NUM_FLT, 0);
}

TEST_F(Gist, DecibelMeter)
{
    struct Case {
        int32_t ks, sens;
        QString text;
        int zapas;
    };
    const Case cases[] = {
        {2000, 2000, "0.0 Дб", 67},    // 9 of 27 dB
        {0, 2000, "-40.0 Дб", 0},      // no level: empty bar
        {20000, 2000, "20.0 Дб", 200}, // above +18 dB: full
        {200, 2000, "-20.0 Дб", 0},    // below −9 dB: empty
        {5657, 2000, "9.0 Дб", 134},
    };
    for (const Case& c : cases) {
        TLogGist m;
        m.SETPOSSIZE(0, 0, 294, 90);
        m.SETSENSITIVE(c.sens);
        m.SETKS(c.ks);
        EXPECT_EQ(m.GET_DB(), c.text) << c.ks;
        EXPECT_EQ(m.GET_ZAPAS(), c.zapas) << c.ks;
    }
    TLogGist m;
    m.SETPOSSIZE(0, 0, 294, 90);
    EXPECT_EQ(m.SENSITIVE(), 500);
    m.SETSENSITIVE(0);
    m.SETSENSITIVE(-3);
    EXPECT_EQ(m.SENSITIVE(), 500);
    m.SETCAPTION("");
    EXPECT_EQ(m.CAPTION(), "КС");
    m.SETCAPTION("ОченьДлинноеИмя");
    EXPECT_EQ(m.CAPTION(), "ОченьДлинн");
    EXPECT_FALSE(m.SETKS(50)); // unchanged
    EXPECT_TRUE(m.SETKS(-7));  // a negative level reads as none
    EXPECT_EQ(m.GET_DB(), "-40.0 Дб");

    // Lamp: lit while the threshold lies left of the bar's end.
    m.SETKS(1000);
    m.SET_LIMCS(500);
    EXPECT_EQ(m.GET_LIMCS(), 67);
    EXPECT_GT(m.GET_ZAPAS(), m.GET_LIMCS());
    EXPECT_TRUE(m.lampLit());
    m.SET_LIMCS(2000);
    EXPECT_FALSE(m.lampLit());

    EXPECT_EQ(m.scaleXs().size(), 14u);
    EXPECT_EQ(m.scaleXs()[1], 84 + 15);
    EXPECT_EQ(m.scaleLabels().front(), "-9");
    EXPECT_EQ(m.scaleLabels().back(), "17");
    m.SETCOUNT(0);
    EXPECT_FALSE(m.paintable());
}

TEST_F(Gist, BarCountsByVariant)
{
    struct Case {
        int t;
        TGistCounts n;
    };
    const Case cases[] = {{0, {16, 0}}, {1, {16, 0}}, {2, {32, 0}}, {3, {32, 0}}, {4, {5, 0}}, {5, {5, 0}},
        {6, {32, 0}}, {7, {16, 16}}, {8, {16, 16}}, {9, {7, 7}}, {10, {32, 0}}, {11, {32, 0}}, {12, {16, 16}},
        {13, {32, 0}}, {14, {32, 32}}, {15, {11, 11}}, {16, {16, 16}}, {17, {5, 5}}, {18, {16, 16}}, {19, {15, 15}},
        {20, {32, 0}}, {21, {32, 0}}, {255, {32, 0}}};
    for (const Case& c : cases)
        EXPECT_EQ(GIST_COUNTS(uint8_t(c.t)), c.n) << c.t;
}

TEST_F(Gist, ReceiverPageThresholdsSurviveResizes)
{
    TGistPrmPage page;
    page.layout(1000);
    EXPECT_EQ(page.gist[0].rect(), QRect(10, 24, 470, 576));
    EXPECT_EQ(page.gist[1].rect(), QRect(510, 24, 470, 576));
    EXPECT_EQ(page.ks[1].rect(), QRect(510, 586, 470, 90));
    EXPECT_EQ(page.gist[0].BOUND(), 12500);
    EXPECT_EQ(page.gist[0].GETLIMPA(0), 7500); // defaults before any parameters

    TGistThresholds t;
    t.TIPKODCOMM = 12;
    t.POROG_PA_OSN_HI = 7000;
    t.POROG_PA_OSN_LO = 6000;
    t.POROG_BLK = 5000;
    t.POROG_DIS_2 = 3750;
    t.POROG_CS = 300;
    t.POROG_CS2 = 400;
    page.applyThresholds(t);
    EXPECT_EQ(page.gist[0].COUNT(), 16);
    EXPECT_EQ(page.gist[1].COUNT(), 16);
    EXPECT_TRUE(page.ks2Shown());
    EXPECT_TRUE(page.sectionV());
    EXPECT_EQ(page.ks[1].LIMCS(), 400);

    page.layout(1400);
    for (const TGist& g : page.gist) {
        EXPECT_EQ(g.GETLIMPA(15), 7000);
        EXPECT_EQ(g.GETLIMPA_LO(15), 6000);
        EXPECT_EQ(g.GETLIMBLK(15), 5000);
        EXPECT_EQ(g.GETLIMTWO(15), 3750);
    }

    // A variant without КС2: its meter hides and section Б is polled.
    t.TIPKODCOMM = 9;
    page.applyThresholds(t);
    EXPECT_FALSE(page.ks2Shown());
    EXPECT_FALSE(page.sectionV());
    EXPECT_EQ(page.gist[1].COUNT(), 7);

    EXPECT_TRUE(page.applyLevels({2000, 2000, 1000, 50}));
    EXPECT_EQ(page.ks[0].GET_DB(), "0.0 Дб");
    EXPECT_EQ(page.ks[1].SENSITIVE(), 1000);
    EXPECT_FALSE(page.applyLevels({2000, 2000, 1000, 50}));
}

TEST_F(Gist, PollsAlternateAndAskAtMost128Bytes)
{
    TGistPrmPage page;
    page.layout(1000);
    TGistThresholds t;
    t.TIPKODCOMM = 14; // 32 and 32 bars
    page.applyThresholds(t);
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_1, 128}));
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_2, 128}));
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_1, 128}));
    page.selectSection(true);
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_2_SECT, 128}));

    page.gist[0].SETCOUNT(40);
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_1, 128}));

    t.TIPKODCOMM = 4; // 5 bars, no second battery: only А is polled
    page.applyThresholds(t);
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_1, 20}));
    EXPECT_EQ(page.nextPoll(), (TGistPoll{DSP_GIST_1, 20}));
    page.gist[0].SETCOUNT(0);
    EXPECT_FALSE(page.nextPoll());
}

TEST_F(Gist, AnswersLongOddAndStale)
{
    TGistPrmPage page;
    page.layout(1000);
    TGistThresholds t;
    t.TIPKODCOMM = 9; // 7 and 7 bars, section Б
    page.applyThresholds(t);

    // An answer longer than the battery: the extra filters are not taken.
    std::vector<int> levels;
    for (int i = 0; i < 40; ++i)
        levels.push_back(1000 + i);
    const QByteArray longAnswer = dspAnswer(levels) + QByteArray(64, '\x7F');
    TGistAnswer a = page.takeAnswer(DSP_GIST_1, bytesOf(longAnswer));
    EXPECT_EQ(a.battery, 0);
    EXPECT_EQ(a.changedRows.size(), 7u);
    EXPECT_EQ(page.gist[0].FCUR(6), 1006);
    EXPECT_EQ(page.gist[0].FCUR(7), 0);

    // An odd length: only whole filters.
    QByteArray odd = dspAnswer({9000, 9100, 9200});
    odd.chop(1);
    a = page.takeAnswer(DSP_GIST_2, bytesOf(odd));
    EXPECT_EQ(a.battery, 1);
    EXPECT_EQ(page.gist[1].FCUR(0), 9000);
    EXPECT_EQ(page.gist[1].FCUR(1), 9100);
    EXPECT_EQ(page.gist[1].FCUR(2), 0);

    // The level is the detector word, taken unsigned.
    a = page.takeAnswer(DSP_GIST_2, bytesOf(dspAnswer({0xFFFF})));
    EXPECT_EQ(page.gist[1].FCUR(0), 65535);
    EXPECT_EQ(page.gist[1].LCUR(0), page.gist[1].LMAX());

    // Section В was asked for, then Б selected: the answer is dropped.
    page.selectSection(true);
    EXPECT_EQ(page.gist[1].FCUR(0), 0);   // the other section's levels are gone
    const TGistPoll p = *page.nextPoll(); // А
    EXPECT_EQ(p.start, DSP_GIST_1);
    const TGistPoll q = *page.nextPoll();
    EXPECT_EQ(q.start, DSP_GIST_2_SECT);
    page.selectSection(false);
    a = page.takeAnswer(q.start, bytesOf(dspAnswer({5000, 5000})));
    EXPECT_EQ(a.battery, -1);
    EXPECT_EQ(page.gist[1].FCUR(0), 0);

    // Another address, an empty answer.
    EXPECT_EQ(page.takeAnswer(0x1234, bytesOf(dspAnswer({1}))).battery, -1);
    a = page.takeAnswer(DSP_GIST_1, {});
    EXPECT_EQ(a.battery, 0);
    EXPECT_TRUE(a.changedRows.empty());
}

TEST_F(Gist, ToneChart)
{
    TGistPrd c(2);
    c.SETPOSSIZE(0, 0, 450, 360); // plot 400 × 300
    EXPECT_TRUE(c.SETBOUND(12500));
    EXPECT_DOUBLE_EQ(c.FMF(), 0.1);
    EXPECT_DOUBLE_EQ(c.FMA(), 300.0 / 12500);

    EXPECT_TRUE(c.SETFREQ(0, 1000));
    EXPECT_TRUE(c.SETAMP(0, 6250));
    EXPECT_FALSE(c.SETFREQ(1, 4001));
    EXPECT_FALSE(c.SETFREQ(1, -1));
    EXPECT_TRUE(c.SETAMP(1, 99999));
    EXPECT_EQ(c.AMP(1), 12500);
    EXPECT_FALSE(c.SETAMP(1, -1));
    EXPECT_FALSE(c.SETAMP(3, 1)); // only three amplitudes are kept
    EXPECT_FALSE(c.SETBOUND(32769));
    EXPECT_FALSE(c.SETBOUND(-1));

    auto bars = c.bars();
    ASSERT_EQ(bars.size(), 1u); // tone 2 has no frequency
    EXPECT_EQ(bars[0].bar, QRect(15 + 100 - 6, 25 + 300 - 150, 12, 150));
    EXPECT_EQ(bars[0].label, "1000 Гц");

    EXPECT_EQ(c.amplitudeYs().front(), 25);
    EXPECT_EQ(c.amplitudeYs().back(), 325);
    EXPECT_EQ(c.amplitudeLabels().front(), "1.0");
    EXPECT_EQ(c.amplitudeLabels()[1], "0.9");
    EXPECT_EQ(c.amplitudeLabels().back(), "0");
    EXPECT_EQ(c.frequencyXs(), (std::vector<int>{15, 115, 215, 315, 415}));
    EXPECT_EQ(c.frequencyLabels()[2], "2000 Гц");

    // A full scale of 0 draws nothing and divides by nothing.
    EXPECT_TRUE(c.SETBOUND(0));
    EXPECT_DOUBLE_EQ(c.FMA(), 0);
    EXPECT_TRUE(c.bars().empty());
    EXPECT_TRUE(c.amplitudeYs().empty());
}

TEST_F(Gist, ToneRegistersFromTheGenerator)
{
    TGistPrd c(2);
    c.SETPOSSIZE(0, 0, 450, 360);
    c.SETBOUND(PRD_BOUND_RESIZED);
    // The registers as the terminal sends them: four words, low byte first.
    auto regs = [](std::initializer_list<int> w) {
        QByteArray b;
        for (int v : w)
            b.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF));
        TRegTx r;
        r.load(reinterpret_cast<const uint8_t*>(b.constData()));
        return r;
    };
    EXPECT_TRUE(applyRegTx(c, regs({5000, 100, 2500, 250})));
    EXPECT_EQ(c.FREQ(0), 1000);
    EXPECT_EQ(c.AMP(0), 5000);
    EXPECT_EQ(c.FREQ(1), 2500);
    EXPECT_EQ(c.AMP(1), 2500);
    EXPECT_EQ(c.bars().size(), 2u);

    // A frequency the chart cannot show hides the tone instead of leaving
    // the old frequency beside the new amplitude.
    EXPECT_TRUE(applyRegTx(c, regs({7000, 100, 3000, 401})));
    EXPECT_EQ(c.FREQ(1), 0);
    EXPECT_EQ(c.AMP(1), 3000);
    EXPECT_EQ(c.bars().size(), 1u);

    EXPECT_FALSE(applyRegTx(c, regs({7000, 100, 3000, 401}))); // nothing changed
    EXPECT_EQ(percentToAmp(40), 5000);
    EXPECT_EQ(percentToAmp(-1), 0);
}

TEST_F(Gist, StateRoundTrip)
{
    TGistPrmPage page;
    page.layout(1000);
    TGistThresholds t;
    t.TIPKODCOMM = 12;
    t.POROG_PA_OSN_HI = 7500;
    t.POROG_PA_OSN_LO = 6000;
    t.POROG_BLK = 5000;
    t.POROG_DIS_2 = 3750;
    t.POROG_CS = 300;
    t.POROG_CS2 = 400;
    page.applyThresholds(t);
    page.applyLevels({2000, 1500, 1800, 900});
    page.takeAnswer(DSP_GIST_1, bytesOf(dspAnswer({100, 7600, 12000})));
    page.gist[0].ADD_FLT_STAT(1);
    page.gist[0].SETEN_STAT(true);
    page.gist[0].STORAGESTAT();

    const QByteArray saved = page.storeState();
    ASSERT_EQ(size_t(saved.size()), TGistPrmPage::STATE_BYTES);
    ASSERT_EQ(size_t(saved.size()), 8740u);
    // Identifiers and the layout of the first record.
    EXPECT_EQ(saved.mid(0, 4), QByteArray("\x81\x08\0\0", 4));
    EXPECT_EQ(saved.mid(2 * 2177, 4), QByteArray("\x8D\x08\0\0", 4));
    EXPECT_EQ(saved.mid(2 * 2177 + 2177, 4), QByteArray("\x8D\x08\0\0", 4));

    TGistPrmPage back;
    EXPECT_EQ(back.loadState(bytesOf(saved)), 4);
    EXPECT_EQ(back.storeState(), saved);
    EXPECT_EQ(back.gist[0].COUNT(), 16);
    EXPECT_EQ(back.gist[0].FCUR(1), 7600);
    EXPECT_EQ(back.gist[0].GETLIMPA(0), 7500);
    EXPECT_EQ(back.gist[0].GETSTAT(60), 1);
    EXPECT_EQ(back.ks[1].KS(), 900);
    EXPECT_EQ(back.ks[1].SENSITIVE(), 1800);
    EXPECT_EQ(back.ks[1].CAPTION(), "КС2");

    TGistPrd c(2);
    c.SETBOUND(12500);
    c.SETFREQ(0, 1200);
    c.SETAMP(0, 3000);
    const QByteArray prd = c.SAVESERIAL();
    ASSERT_EQ(prd.size(), 200);
    TGistPrd d;
    EXPECT_EQ(d.LOADSERIAL(bytesOf(prd)), 200);
    EXPECT_EQ(d.SAVESERIAL(), prd);
}

TEST_F(Gist, HostileStateFiles)
{
    TGistPrmPage good;
    good.layout(1000);
    const QByteArray saved = good.storeState();
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
    };
    // Offsets in the first battery's record.
    const Case refused[] = {
        {"identifier", 0, 2189},
        {"negative count", 4, -1},
        {"count above 40", 4, 41},
        {"bound below 200", 8, 199},
        {"bound 0", 8, 0},
        {"negative statistics size", 2177 - 808 - 4, -1},
        {"negative bin", 2177 - 4, -5},
    };
    for (const Case& c : refused) {
        QByteArray bad = saved;
        put32(bad, c.at, c.value);
        TGistPrmPage p;
        p.gist[0].SETCOUNT(3);
        EXPECT_EQ(p.loadState(bytesOf(bad)), 3) << c.what;
        EXPECT_EQ(p.gist[0].COUNT(), 3) << c.what; // kept as it was
    }

    // Values are taken through the setters: clamped, not trusted.
    QByteArray odd = saved;
    put32(odd, 21, -100000);         // left
    put32(odd, 29, 1 << 30);         // width
    put32(odd, 41, 1 << 30);         // FLIMPA[0]
    put32(odd, 41 + 3 * 160, -77);   // FCUR[0]
    put32(odd, 2 * 2177 + 2181, -9); // КС1 level
    put32(odd, 2 * 2177 + 2185, 0);  // КС1 reference: ignored
    TGistPrmPage p;
    EXPECT_EQ(p.loadState(bytesOf(odd)), 4);
    EXPECT_EQ(p.gist[0].GETLIMPA(0), 12500);
    EXPECT_EQ(p.gist[0].FCUR(0), 0);
    EXPECT_EQ(p.gist[0].rect().width(), 294);
    EXPECT_EQ(p.ks[0].KS(), 0);
    EXPECT_EQ(p.ks[0].SENSITIVE(), 2000);

    // Short files: whole records only.
    EXPECT_EQ(TGistPrmPage().loadState(bytesOf(saved.left(2177 + 100))), 1);
    EXPECT_EQ(TGistPrmPage().loadState({}), 0);
    // The meter's second identifier must match too.
    QByteArray second = saved;
    put32(second, 2 * 2177 + 2177, 2177);
    EXPECT_EQ(TGistPrmPage().loadState(bytesOf(second)), 3);

    // Tone chart: count and bound checked, frequencies and amplitudes limited.
    TGistPrd c;
    QByteArray prd = c.SAVESERIAL();
    for (auto [at, v] : {std::pair<size_t, int32_t>{4, 4}, {4, -1}, {8, 40000}, {8, -1}, {0, 201}}) {
        QByteArray bad = prd;
        put32(bad, at, v);
        EXPECT_EQ(TGistPrd().LOADSERIAL(bytesOf(bad)), 0) << at << " " << v;
    }
    put32(prd, 28, 9999);   // FFREQ[0]
    put32(prd, 188, -5);    // FAMP[0]
    put32(prd, 192, 99999); // FAMP[1]
    TGistPrd d;
    ASSERT_EQ(d.LOADSERIAL(bytesOf(prd)), 200);
    EXPECT_EQ(d.FREQ(0), 0);
    EXPECT_EQ(d.AMP(0), 0);
    EXPECT_EQ(d.AMP(1), 32768);
    EXPECT_EQ(TGistPrd().LOADSERIAL(bytesOf(prd.left(199))), 0);
}
