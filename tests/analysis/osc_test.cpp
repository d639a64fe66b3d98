// The oscillogram recorder's core: region and stripes, distribution, beam
// sums, curve values, the time window, the measuring texts, the files and
// the settings dialog's rules.
#include "analysis/gist_page.h"
#include "analysis/osc_files.h"
#include "analysis/osc_setup.h"
#include "model/format.h"

#include <QFile>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Each test takes its limits and rules from one of these three profiles. The case names below call
// them receiver, transmitter and auxiliary.
const TOscProfile& PRM = OSC_PROFILE(TOscKind::prm);
const TOscProfile& PRD = OSC_PROFILE(TOscKind::prd);
const TOscProfile& BMK = OSC_PROFILE(TOscKind::bmk);

// The view goes to NUM_GRAPH and the curve inside that view to NUM_LUCH. The colour is fixed to
// white because no test using this helper depends on it.
TRegistrator_luch beam(uint16_t addr, const QString& name, int view, int curve)
{
    TRegistrator_luch b;
    b.ADDR_LUTCH = addr;
    b.setName(name);
    b.NUM_GRAPH = view;
    b.NUM_LUCH = curve;
    b.COL = 0xFFFFFF;
    return b;
}

// A recorder with n channels set up as the settings dialog does it.
void setUp(TOscRecorder& r, int n, uint16_t mode, int size)
{
    // The braces zero every cell, so slots from n up to the trigger slot stay empty and are not
    // ordered.
    TOscBeams cells{};
    // Two curves go to each view: channel 0 is view 0 curve 0, and channel 7 is address 0xB910 in
    // view 3 curve 1. More than eight channels would run past the channel slots.
    for (int i = 0; i < n; ++i)
        cells[size_t(i)] = beam(uint16_t(0xB902 + 2 * i), QStringLiteral("Ф%1_A").arg(i + 1), i / 2, i % 2);
    cells[OSC_TRIGGER] = beam(0xB903, QStringLiteral("Дет1_A"), 0, 0);
    // A failed ASSERT leaves this helper and not the calling test, which would carry on with a
    // recorder that is not set up.
    ASSERT_TRUE(r.applySetup(cells, mode, 1000, 0, size));
}

// The number format is process-wide state. Fixing it to the C locale makes the expected texts use
// a decimal point on any machine; the destructor goes back to the system locale, not to whatever
// was set before.
class Locale : public ::testing::Test {
protected:
    Locale() { setFormatLocale(QLocale::c()); }
    ~Locale() override { setFormatLocale(QLocale::system()); }
};

} // namespace

// ---------------------------------------------------------------- records

TEST(OscRecords, OrderPayloadIsFourteenWords)
{
    // The payload is little-endian: eight address words, with unused ones zero, then the trigger
    // address, the mode, the threshold (1000 is e8 03), the divider, the channel count and a last
    // word that is 0 here.
    TBlank_osc o = clearedOrder(0xB903, 0);
    o.ADDR_LUTCH = {0xB902, 0xB904, 0xB906};
    o.MODE_SYNC = SYNC_RISE;
    o.POROG_PUSK = 1000;
    o.DIV_FD = 3;
    o.NUM_CH = 3;
    EXPECT_EQ(
        o.payload().toHex(' '), "02 b9 04 b9 06 b9 00 00 00 00 00 00 00 00 00 00 03 b9 01 00 e8 03 03 00 03 00 00 00");
    EXPECT_DOUBLE_EQ(o.td(), 0.125);
}

TEST(OscRecords, BeamNamesRoundTripEveryByteAndReadOldSingleByteNames)
{
    // NAME_LUCH[0] holds the length in bytes and the text starts at index 1. This name takes 13
    // bytes of UTF-8, so index 40 lies well past it and shows that store and load copy the whole
    // array.
    TRegistrator_luch b = beam(0xB900, QStringLiteral("Широк_А"), 1, 0);
    EXPECT_EQ(b.name(), "Широк_А");
    uint8_t bytes[TRegistrator_luch::SIZE];
    b.NAME_LUCH[40] = 0x77; // a byte past the name is kept
    b.store(bytes);
    TRegistrator_luch c;
    c.load(bytes);
    EXPECT_EQ(c, b);
    // The two bytes D4 31 are not valid UTF-8, because D4 needs a continuation byte after it. That
    // is what lets name() tell an old name from a new one.
    c.NAME_LUCH = {};
    c.NAME_LUCH[0] = 2;
    c.NAME_LUCH[1] = char(0xD4); // "Ф" in Windows-1251
    c.NAME_LUCH[2] = '1';
    EXPECT_EQ(c.name(), "Ф1");
    c.setName(QString(30, QChar(0x0416))); // 60 bytes of UTF-8: cut at a character
    // The field holds 40 bytes of text, which is 20 of these two-byte characters. The length byte
    // counts bytes, not characters.
    EXPECT_EQ(c.NAME_LUCH[0], 40);
    EXPECT_EQ(c.name(), QString(20, QChar(0x0416)));
}

// ---------------------------------------------------------------- region and stripes

TEST(OscPlanner, ThreeChannelsWithHistoryAreFiftySixStripesAndOneOfEighty)
{
    // An edge trigger on the receiver puts 1024 words of history, 0x400, in front of the samples,
    // so the start moves from 0xD400 to 0xD000. The count is 3 × 2000 + 1024 = 7024.
    TBlank_osc o = clearedOrder(0xB903, 0);
    o.NUM_CH = 3;
    o.MODE_SYNC = SYNC_RISE;
    const TOscRegion r = PLAN_REGION(PRM, o, 2000);
    EXPECT_EQ(r, (TOscRegion{0xD000, 7024, true}));
    const auto stripes = PLAN_STRIPES(r);
    // A stripe carries at most 124 words: 56 × 124 = 6944, which leaves 80 words for the last one.
    ASSERT_EQ(stripes.size(), 57u);
    for (size_t i = 0; i < 56; ++i)
        ASSERT_EQ(stripes[i], (TOscStripe{uint16_t(0xD000 + 124 * i), 124}));
    EXPECT_EQ(stripes.back(), (TOscStripe{uint16_t(0xD000 + 124 * 56), 80}));
}

TEST(OscPlanner, RegionsByTriggerModeAndWindow)
{
    struct Case {
        const char* name;
        const TOscProfile& p;
        uint16_t mode;
        int channels, size;
        TOscRegion region;
    };
    // Without history a region is channels × size from 0xD400; with history it starts at 0xD000
    // and has 1024 more words. Eight channels of 7182 would need 58480 words, so the count is held
    // at 0x2F83 = 12163.
    const Case cases[] = {
        {"automatic, no history", PRM, SYNC_AUTO, 2, 1000, {0xD400, 2000, false}},
        {"automatic, cut at the region", PRM, SYNC_AUTO, 1, 7182, {0xD400, 7182, false}},
        {"falling edge", PRM, SYNC_FALL, 8, 897, {0xD000, 8 * 897 + 1024, true}},
        {"transmitter always reads history", PRD, SYNC_AUTO, 2, 100, {0xD000, 1224, true}},
        {"auxiliary as the receiver", BMK, SYNC_AUTO, 1, 50, {0xD400, 50, false}},
        {"a size beyond the dialog's limit is capped", PRM, SYNC_RISE, 8, 7182, {0xD000, 0x2F83, true}},
        {"no channels", PRM, SYNC_AUTO, 0, 7182, {0xD400, 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TBlank_osc o = clearedOrder(0xB903, 0);
        o.NUM_CH = uint16_t(c.channels);
        o.MODE_SYNC = c.mode;
        const TOscRegion r = PLAN_REGION(c.p, o, c.size);
        EXPECT_EQ(r, c.region);
        int words = 0;
        // The stripes must follow each other without gap or overlap and add up to the region
        // exactly. With no channels the sum has to stay 0.
        for (const TOscStripe& s : PLAN_STRIPES(r)) {
            EXPECT_EQ(s.start, r.start + words);
            // The last address of a stripe has to stay below 0xFF84. The capped case comes
            // closest: 0xD000 + 12163 − 1 = 0xFF82.
            EXPECT_LT(int(s.start) + s.words - 1, 0xFF84);
            words += s.words;
        }
        EXPECT_EQ(words, r.count);
    }
}

TEST(OscPlanner, TheTransmitterLeavesOutTheTailOfItsRecording)
{
    // t = min(5 × NUM_CH − 1, COUNT_RD div 10); words 0 … COUNT_RD − t.
    EXPECT_EQ(DISTRIBUTED_WORDS(PRD, 1324, 3), 1324 - 14 + 1);
    EXPECT_EQ(DISTRIBUTED_WORDS(PRD, 50, 8), 50 - 5 + 1); // COUNT_RD div 10 is smaller
    EXPECT_EQ(DISTRIBUTED_WORDS(PRD, 5, 1), 5);           // t = 0: at most COUNT_RD − 1
    EXPECT_EQ(DISTRIBUTED_WORDS(PRM, 1324, 3), 1324);
    // An empty recording needs its own answer, since COUNT_RD − t + 1 would give one word.
    EXPECT_EQ(DISTRIBUTED_WORDS(PRD, 0, 3), 0);

    TOscRecorder r(PRD);
    setUp(r, 3, SYNC_AUTO, 100);
    r.COUNT_RD = 1024 + 300;
    // Each word holds its own index, so a value found in a beam tells which word it came from.
    for (int i = 0; i < r.COUNT_RD; ++i)
        r.RD_OSC_TOTAL[size_t(i)] = i;
    r.distributeRecording();
    // Words up to 1310 are shown: 286 after the history, channel 0 gets 96 of them.
    const auto& f0 = *r.beams[0].F;
    // The transmitter has history even in automatic mode: 1024 words over 8 channels give the
    // first 128 samples of each beam.
    EXPECT_EQ(f0.size(), size_t(128 + 96));
    EXPECT_EQ(f0.back(), 1024 + 3 * 95);
    EXPECT_EQ(r.beams[1].F->back(), 1024 + 3 * 95 + 1);
    // Offsets 0 to 286 after the history are dealt out in turn over three channels, giving 96, 96
    // and 95 samples. Channel 2 gets one fewer because its next offset, 287, is already in the
    // tail.
    EXPECT_EQ(r.beams[2].F->size(), size_t(128 + 95));
}

// ---------------------------------------------------------------- distribution

TEST(OscDistribution, HistoryOverEightChannelsThenTheOrderedThree)
{
    TOscRecorder r(PRM);
    setUp(r, 3, SYNC_RISE, 10);
    r.COUNT_RD = 1024 + 30;
    // History words are marked from 10000 up and the words after the trigger count from 0 again,
    // so a sample taken from the wrong part shows at once.
    for (int i = 0; i < r.COUNT_RD; ++i)
        r.RD_OSC_TOTAL[size_t(i)] = i < 1024 ? 10000 + i : i - 1024;
    r.distributeRecording();
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const auto& f = *r.beams[size_t(c)].F;
        // 1024 / 8 = 128 samples of history and 30 / 3 = 10 after the trigger. The step through
        // the words changes from 8 to 3 at word 1024.
        ASSERT_EQ(f.size(), 138u);
        EXPECT_EQ(f[0], 10000 + c);
        EXPECT_EQ(f[127], 10000 + 127 * 8 + c); // history is interleaved over 8
        EXPECT_EQ(f[128], c);                   // the trigger: words over 3
        EXPECT_EQ(f[137], 27 + c);
    }
    // The history has words for eight channels, but those of channels that were not ordered must
    // not create beams.
    EXPECT_FALSE(r.beams[3].set);
}

TEST(OscDistribution, WithoutHistoryTheSamplesStartAtZero)
{
    TOscRecorder r(PRM);
    setUp(r, 3, SYNC_AUTO, 10);
    r.COUNT_RD = 30;
    // The hundreds give the channel and the rest the sample number: word 7 holds 102 and must
    // become sample 2 of channel 1.
    for (int i = 0; i < 30; ++i)
        r.RD_OSC_TOTAL[size_t(i)] = 100 * (i % 3) + i / 3;
    r.distributeRecording();
    for (int c = 0; c < 3; ++c) {
        const auto& f = *r.beams[size_t(c)].F;
        ASSERT_EQ(f.size(), 10u);
        for (int j = 0; j < 10; ++j)
            EXPECT_EQ(f[size_t(j)], 100 * c + j);
    }
    // The full range shown is the size times the time step, from 0.
    r.WIN.setFull(1);
    EXPECT_TRUE(r.applyTimeRange());
    EXPECT_DOUBLE_EQ(r.WIN.MAX_RASTR, 10 * OSC_BASE_TD);
}

TEST(OscDistribution, TheSameSignalInTwoSlotsFillsBothBeams)
{
    TOscRecorder r(PRM);
    // No trigger cell is filled in, and the setup is still accepted in automatic mode.
    TOscBeams cells{};
    cells[0] = beam(0xB902, "Ф1_A", 0, 0);
    cells[3] = beam(0xB902, "Ф1_A", 1, 1);
    ASSERT_TRUE(r.applySetup(cells, SYNC_AUTO, 0, 0, 5));
    // Filled slots are packed into consecutive channels, and ARR_IND keeps the slot each channel
    // came from. REGISTR_LUCH is indexed by channel, so entry 1 holds the cell of slot 3.
    EXPECT_EQ(r.BLANK_OSC.ARR_IND[0], 0);
    EXPECT_EQ(r.BLANK_OSC.ARR_IND[1], 3);
    EXPECT_EQ(r.REGISTR_LUCH[1].NUM_GRAPH, 1);
    r.COUNT_RD = 10;
    for (int i = 0; i < 10; ++i)
        r.RD_OSC_TOTAL[size_t(i)] = i;
    r.distributeRecording();
    // Equal addresses are not merged. They stay two channels, so the even words go to the first
    // beam and the odd words to the second.
    EXPECT_EQ(*r.beams[0].F, (std::vector<int32_t>{0, 2, 4, 6, 8}));
    EXPECT_EQ(*r.beams[1].F, (std::vector<int32_t>{1, 3, 5, 7, 9}));
}

// ---------------------------------------------------------------- beams

TEST(OscBeams, ExtremesAndSumsByProfile)
{
    struct Case {
        const char* name;
        const TOscProfile& p;
        uint16_t mode;
        double max, min;
    };
    // Samples 5, -3, 12 written at indices 0, 1, 2 (no history).
    const Case cases[] = {
        {"receiver: 5 % margins", PRM, SYNC_AUTO, 12 * 1.05, -3 * 1.05},
        {"transmitter: 5 % margins", PRD, SYNC_AUTO, 12 * 1.05, -3 * 1.05},
        {"auxiliary: exact", BMK, SYNC_AUTO, 12, -3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOscRecorder r(c.p);
        setUp(r, 1, c.mode, 3);
        r.WRITE_CH(0, 0, 5);
        r.WRITE_CH(0, 1, -3);
        r.WRITE_CH(0, 2, 12);
        EXPECT_DOUBLE_EQ(r.beams[0].MAX_CH, c.max);
        EXPECT_DOUBLE_EQ(r.beams[0].MIN_CH, c.min);
        // Despite its name, MEDIAN_FCHS holds the sum of absolute values, 5 + 3 + 12 = 20.
        EXPECT_DOUBLE_EQ(r.beams[0].MEDIAN_FCHS, 20);
        // After three samples the value is 2, the index of the last one and not the number of
        // samples.
        EXPECT_EQ(r.beams[0].COUNT_FNCH, 2);
    }
    // All positive: the smallest stays 0; a write at index 0 starts over.
    TOscRecorder a(BMK);
    setUp(a, 1, SYNC_AUTO, 3);
    a.WRITE_CH(0, 0, 7);
    a.WRITE_CH(0, 1, 9);
    EXPECT_DOUBLE_EQ(a.beams[0].MIN_CH, 0);
    // Both extremes start from 0, so a lone −2 leaves the maximum at 0 instead of −2.
    a.WRITE_CH(0, 0, -2);
    EXPECT_DOUBLE_EQ(a.beams[0].MAX_CH, 0);
    EXPECT_DOUBLE_EQ(a.beams[0].MIN_CH, -2);
    // Beyond 32767 nothing is stored.
    a.WRITE_CH(0, 32768, 1);
    // The size is still 2: the rejected write did not grow the vector, and the earlier restart at
    // index 0 did not shorten it.
    EXPECT_EQ(a.beams[0].F->size(), 2u);
}

TEST(OscBeams, TheReceiverTakesExtremesAfterTheTriggerOnly)
{
    // With an edge trigger, indices 0 to 127 are history. The 30000 written there must not stretch
    // the scale, so the maximum comes from index 129: 200 × 1.05 = 210.
    TOscRecorder r(PRM);
    setUp(r, 1, SYNC_RISE, 3);
    r.WRITE_CH(0, 0, 30000); // history
    r.WRITE_CH(0, 128, 100); // index 128 is not yet after it
    r.WRITE_CH(0, 129, 200);
    EXPECT_DOUBLE_EQ(r.beams[0].MAX_CH, 210);
    // With AUTO_REPEAT set the same write at index 0 does count, and the maximum becomes 30000 ×
    // 1.05 = 31500.
    r.AUTO_REPEAT = true;
    r.WRITE_CH(0, 0, 30000);
    EXPECT_DOUBLE_EQ(r.beams[0].MAX_CH, 31500);
}

TEST_F(Locale, TheVoltmeterShowsTheTrueRms)
{
    TOscRecorder r(PRM);
    setUp(r, 2, SYNC_AUTO, 4);
    r.KMSHT = 1000; // raw units, no " мВ."
    // Samples of +300 and −300 have a mean of 0 but an RMS of 300, so the signs must not cancel.
    for (int s = 0; s < 4; ++s)
        r.WRITE_CH(0, s, s % 2 ? -300 : 300);
    EXPECT_DOUBLE_EQ(*r.rms(0), 300); // whatever the length of the recording
    EXPECT_EQ(r.voltmeterText(0), "Ф1_A        =300.000");
    // KMSHT divides the value, 300 / 2 = 150, and a value other than 1000 also brings the unit
    // into the text. The name is padded to 12 characters so that the equals signs line up.
    r.KMSHT = 2;
    EXPECT_EQ(r.voltmeterText(0), "Ф1_A        =150.000 мВ.");
    // The result is empty rather than 0, so a beam without samples can be told from a silent
    // signal.
    EXPECT_FALSE(r.rms(1)); // nothing recorded
    EXPECT_FALSE(TOscRecorder(PRD).rms(0));
}

TEST(OscBeams, CurveValuesAndRanges)
{
    TOscRecorder r(PRM);
    setUp(r, 1, SYNC_AUTO, 3);
    // The three samples now lie at times 0, 0.5 and 1.0. Time 0.25 is halfway between 1000 and
    // 3000, which gives 2000 / 1000 = 2.0.
    r.TD_NCH = 0.5;
    r.WRITE_CH(0, 0, 1000);
    r.WRITE_CH(0, 1, 3000);
    r.WRITE_CH(0, 2, -1000);
    EXPECT_DOUBLE_EQ(r.curveValue(0, 0.25), 2.0); // linear, / 1000
    EXPECT_DOUBLE_EQ(r.curveValue(0, -7), 1.0);   // before the first sample: the first
    EXPECT_DOUBLE_EQ(r.curveValue(0, 99), -1.0);  // after the last: the last
    r.CURRENT_VIEW = TBeamStyle::RECT_STYLE;
    // 0.3 / 0.5 = 0.6 rounds to sample 1, so the value is 3.0 with no interpolation.
    EXPECT_DOUBLE_EQ(r.curveValue(0, 0.3), 3.0); // steps: the nearest sample
    EXPECT_DOUBLE_EQ(r.curveValue(5, 0.3), 0.0); // no such beam
    // The order of the two steps matters. The bottom is widened first, by 5 % of 4.2, to −1.26;
    // the top then adds 5 % of the span from that new bottom, 0.05 × 4.41, and comes to 3.3705.
    const TOscRange g = r.range(0);
    EXPECT_DOUBLE_EQ(g.bottom, -1.05 - 0.05 * (3.15 + 1.05));
    EXPECT_DOUBLE_EQ(g.top, 3.15 + 0.05 * (3.15 - g.bottom));

    TOscRecorder t(PRD);
    setUp(t, 1, SYNC_AUTO, 3);
    t.KMSHT = 100; // the transmitter divides by KMSHT
    t.WRITE_CH(0, 0, 500);
    EXPECT_DOUBLE_EQ(t.curveValue(0, 0), 5.0);
    EXPECT_EQ(t.unit(), " В");
    // A flat recording still gets a range to be drawn in.
    t.WRITE_CH(0, 0, 0);
    EXPECT_DOUBLE_EQ(t.range(0).bottom, -1);
    EXPECT_DOUBLE_EQ(t.range(0).top, 1);
}

// ---------------------------------------------------------------- time window

TEST(OscWindow, ZoomAndShiftStayInsideTheRecordedRange)
{
    TOscTimeWindow w(500);
    EXPECT_FALSE(w.canZoomOut());
    EXPECT_TRUE(w.zoomIn());
    // Zooming in halves the range and keeps its start. DELTA_X, the step of one shift, is a tenth
    // of the visible range.
    EXPECT_DOUBLE_EQ(w.MAX, 250);
    EXPECT_DOUBLE_EQ(w.DELTA_X, 25);
    EXPECT_FALSE(w.shift(-1)); // no partial shift before the start
    // Ten steps of 25 move the window from 0…250 to 250…500, where its end touches the full range
    // and the next shift is refused.
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(w.shift(+1));
    EXPECT_DOUBLE_EQ(w.MAX, 500);
    EXPECT_FALSE(w.shift(+1));
    EXPECT_TRUE(w.zoomOut()); // 250…750 passes the end: the full range
    EXPECT_DOUBLE_EQ(w.MIN, 0);
    EXPECT_DOUBLE_EQ(w.MAX, 500);
    EXPECT_FALSE(w.canZoomOut());
    int steps = 0;
    // The loop ends because zoomIn refuses once the range is down to 1e-6. 500 / 2^28 is about
    // 1.9e-6 and may still be halved; 500 / 2^29 is about 9.3e-7, hence 29 steps.
    while (w.zoomIn())
        ++steps;
    EXPECT_LE(w.range(), 1e-6);
    EXPECT_FALSE(w.canZoomIn());
    EXPECT_EQ(steps, 29);
}

TEST_F(Locale, MarkerTexts)
{
    const TMarkerTexts t = MARKER_TEXTS(2.0, 3.25);
    // The frequency is the reciprocal of the marker distance: 1 / 1.25 ms = 0.8 kHz. Two markers
    // at the same time would divide by zero, so that text stays empty.
    EXPECT_EQ(t.dt, "dt =1.250мс");
    EXPECT_EQ(t.f, "F =0.800000кГц");
    EXPECT_EQ(MARKER_TEXTS(1, 1).f, "");
    // The level difference is shown without its sign and padded to a fixed width.
    EXPECT_EQ(LEVEL_TEXT(-1.5), "dU =      1.500");
}

// ---------------------------------------------------------------- ".osc"

namespace {

// The sample is a rising-edge recording with 1024 history words and 50 samples for each of two
// channels. The channels come from slots 0 and 3, so channel number and slot number differ.
TOscFile sampleFile()
{
    TOscFile f;
    f.BLANK_OSC = clearedOrder(0xB903, 1);
    f.BLANK_OSC.NUM_CH = 2;
    f.BLANK_OSC.MODE_SYNC = SYNC_RISE;
    f.BLANK_OSC.ADDR_LUTCH = {0xB902, 0xBA02};
    f.BLANK_OSC.ARR_IND = {0, 3};
    f.COUNT_RD = 1024 + 2 * 50;
    // From i = 886 on, i × 37 no longer fits 16 bits and wraps to a negative value, so the tests
    // also cover negative words.
    for (int i = 0; i < f.COUNT_RD; ++i)
        f.WORDS[size_t(i)] = int16_t(i * 37);
    f.REGISTR_LUCH[0] = beam(0xB902, "Ф1_A", 0, 0);
    f.REGISTR_LUCH[1] = beam(0xBA02, "Ф1_B", 1, 1);
    f.REGISTR_LUCH[8] = beam(0xB903, "Дет1_A", 0, 0);
    return f;
}

} // namespace

TEST(OscFile, OnlyExactlyItsSizeIsTaken)
{
    const QByteArray good = sampleFile().bytes();
    // The size is fixed whatever was recorded: 62 bytes of header, 58480 words of 4 bytes (8 ×
    // 7182 + 1024) and 9 beam entries of 55 bytes.
    ASSERT_EQ(good.size(), 234477);
    TOscFile out;
    EXPECT_EQ(PARSE_OSC(good.left(234476), PRM, out), TOscLoad::badSize);
    EXPECT_EQ(PARSE_OSC(good + QByteArray(1, '\0'), PRM, out), TOscLoad::badSize);
    EXPECT_EQ(PARSE_OSC(good, PRM, out), TOscLoad::ok);
}

TEST(OscFile, EachBadHeaderFieldIsRefused)
{
    struct Case {
        const char* name;
        int at;       // byte offset
        QByteArray v; // little-endian bytes put there
    };
    // The value is made unsigned before shifting, so −1 gives four FF bytes.
    auto i32 = [](int32_t v) {
        QByteArray b(4, '\0');
        for (int k = 0; k < 4; ++k)
            b[k] = char(uint8_t(uint32_t(v) >> (8 * k)));
        return b;
    };
    auto u16 = [](uint16_t v) {
        QByteArray b(2, '\0');
        b[0] = char(v & 0xFF);
        b[1] = char(v >> 8);
        return b;
    };
    const int beams = int(TOscFile::AT_BEAMS);
    // Header offsets: 18 is the trigger mode, 24 the channel count, 26 the eight 4-byte slots and
    // 58 the word count. Inside a 55-byte beam entry the view is at 2, the curve at 6 and the
    // name's length byte at 10. Each case changes one field, so its refusal can have no other
    // cause.
    const Case cases[] = {
        {"no channel (a divisor)", 24, u16(0)},
        {"nine channels", 24, u16(9)},
        {"trigger mode 3", 18, u16(3)},
        {"a channel's slot out of range", 26 + 4, i32(8)},
        {"a negative slot", 26, i32(-1)},
        {"a negative word count", 58, i32(-1)},
        {"more words than the region holds", 58, i32(0x2F84)},
        {"a beam in view 4", beams + 2, i32(4)},
        {"a beam in a negative view", beams + 2, i32(-1)},
        {"a beam in curve 8", beams + 55 + 6, i32(8)},
        {"a name of 41 bytes", beams + 10, QByteArray(1, char(41))},
        {"the trigger's name of 200 bytes", beams + 8 * 55 + 10, QByteArray(1, char(200))},
    };
    const QByteArray good = sampleFile().bytes();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bad = good;
        bad.replace(c.at, c.v.size(), c.v);
        TOscFile out;
        // The 77 is a marker: a parser that filled its output before all checks had passed would
        // overwrite it.
        out.COUNT_RD = 77;
        EXPECT_EQ(PARSE_OSC(bad, PRM, out), TOscLoad::badValue);
        EXPECT_EQ(out.COUNT_RD, 77); // nothing taken
    }
    // One channel: its words fit the region but not 7182 per channel.
    QByteArray one = good;
    // With one channel and history the limit is 1024 + 7182 = 8206 words. 8207 is refused although
    // it is below the region's 12163, and 8206 is the largest count accepted.
    one.replace(24, 2, u16(1));
    one.replace(58, 4, i32(1024 + 7183));
    TOscFile none;
    EXPECT_EQ(PARSE_OSC(one, PRM, none), TOscLoad::badValue);
    one.replace(58, 4, i32(1024 + 7182));
    EXPECT_EQ(PARSE_OSC(one, PRM, none), TOscLoad::ok);
    // A beam beyond the ordered channels is not set up, so its view is not checked.
    QByteArray other = good;
    other.replace(beams + 5 * 55 + 2, 4, i32(99));
    TOscFile out;
    EXPECT_EQ(PARSE_OSC(other, PRM, out), TOscLoad::ok);
}

TEST(OscFile, SavedAndLoadedBackAtItsFixedOffsets)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("a.osc");
    const TOscFile f = sampleFile();
    ASSERT_TRUE(SAVE_OSC(path, f));
    // The file is read back raw, without LOAD_OSC, because an offset that is wrong in both saving
    // and loading would pass a round trip unnoticed.
    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray b = raw.readAll();
    ASSERT_EQ(b.size(), 234477);
    EXPECT_EQ(b.mid(16, 2), QByteArray("\x03\xB9", 2));                 // ADDR_SYNC
    EXPECT_EQ(b.mid(58, 4), QByteArray("\x64\x04\x00\x00", 4));         // 1124 words
    EXPECT_EQ(b.mid(62 + 4 * 3, 4), QByteArray("\x6F\x00\x00\x00", 4)); // word 3 = 111
    EXPECT_EQ(b.mid(233982, 2), QByteArray("\x02\xB9", 2));             // beam 0
    EXPECT_EQ(uint8_t(b[233982 + 8 * 55]), 0x03);                       // the trigger entry
    TOscFile back;
    ASSERT_EQ(LOAD_OSC(path, PRM, back), TOscLoad::ok);
    EXPECT_EQ(back.bytes(), b);
    EXPECT_EQ(LOAD_OSC(dir.filePath("none.osc"), PRM, back), TOscLoad::missing);
}

TEST(OscFile, ALoadSetsUpTheOrderedChannelsAndTakesTheFilesTimeScale)
{
    TOscRecorder r(PRM);
    r.TD_NCH = 1; // what the window showed before
    TAKE_OSC_FILE(r, sampleFile());
    EXPECT_EQ(r.COUNT_LUCH, 2);
    EXPECT_TRUE(r.beams[0].set);
    EXPECT_TRUE(r.beams[1].set);
    EXPECT_FALSE(r.beams[2].set); // the trigger entry is no beam
    EXPECT_DOUBLE_EQ(r.TD_NCH, 2 * OSC_BASE_TD);
    // The 100 words after the history give 50 samples per channel, and the history adds 128 to
    // each.
    EXPECT_DOUBLE_EQ(r.WIN.MAX_RASTR, (50 + 128) * 2 * OSC_BASE_TD);
    EXPECT_DOUBLE_EQ(r.WIN.MAX, r.WIN.MAX_RASTR);
    // Sample 128 is the first after the history; for channel 1 it is word 1025. 1025 × 37 = 37925
    // wraps to −27611, so the sign must survive the load.
    EXPECT_EQ(r.beams[1].F->at(128), int16_t((1024 + 1) * 37));
    EXPECT_TRUE(r.OSC_LOADED);
    // Saved again, it is the same file.
    EXPECT_EQ(OSC_FILE_OF(r).bytes(), sampleFile().bytes());
}

// ---------------------------------------------------------------- state files

TEST(OscState, ReceiverStateRoundTripsAndHostileRecordsLeaveTheDefaults)
{
    TOscRecorder r(PRM);
    TGistPrmPage page;
    setUp(r, 2, SYNC_FALL, 300);
    // Zooming in from 0…40 leaves 0…20, so the state has to carry the visible window and not just
    // the full range.
    r.WIN.setFull(40);
    r.WIN.zoomIn();
    r.KMSHT = 12.5;
    page.BOUND_GIST = 9000;
    TPaPrmState base;
    base.P_I[5] = 0xAB; // kept as stored
    base.HD = 120;
    // The base supplies the fields that neither the recorder nor the page holds, such as P_I, so
    // saving does not lose them.
    const TPaPrmState s = PA_PRM_STATE_OF(r, page, base);
    const QByteArray file = PA_PRM_FILE_BYTES(page, s);
    ASSERT_EQ(size_t(file.size()), TGistPrmPage::STATE_BYTES + 7527);

    TOscRecorder r2(PRM);
    TGistPrmPage page2;
    TPaPrmState back;
    // Loading has two steps: parsing checks the bytes and fills a separate state, and
    // TAKE_PA_PRM_STATE then applies it to the recorder. A refused file therefore never reaches
    // the recorder.
    ASSERT_EQ(PARSE_PA_PRM_FILE(file, page2, back), TOscLoad::ok);
    EXPECT_EQ(back, s);
    TAKE_PA_PRM_STATE(back, r2, page2);
    EXPECT_EQ(r2.BLANK_OSC, r.BLANK_OSC);
    EXPECT_EQ(r2.COUNT_LUCH, 2);
    EXPECT_TRUE(r2.beams[1].set);
    EXPECT_DOUBLE_EQ(r2.WIN.MAX, 20);
    EXPECT_DOUBLE_EQ(r2.KMSHT, 12.5);
    EXPECT_EQ(page2.BOUND_GIST, 9000);
    EXPECT_EQ(PA_PRM_STATE_OF(r2, page2, back).bytes(), s.bytes());

    const size_t at = TGistPrmPage::STATE_BYTES;
    // Offsets count from the start of the record, which follows the histogram bytes. The
    // replacement has the length of the field, so the file size stays right and the size check
    // cannot hide the value check.
    auto patched = [&](size_t offset, const QByteArray& v) {
        QByteArray b = file;
        b.replace(qsizetype(at + offset), v.size(), v);
        return b;
    };
    // A NaN makes every ordered comparison false, so a plain "below the minimum or above the
    // maximum" test would let it through.
    const double nan = std::nan("");
    QByteArray nanBytes(8, '\0');
    std::memcpy(nanBytes.data(), &nan, 8);
    const struct {
        const char* name;
        QByteArray bytes;
        TOscLoad result;
    } cases[] = {
        {"wrong identifier", patched(0, QByteArray("\x01\x00\x00\x00", 4)), TOscLoad::badId},
        {"record one byte short", file.left(file.size() - 1), TOscLoad::badSize},
        {"histograms only", file.left(qsizetype(at)), TOscLoad::badSize},
        {"MAX not a number", patched(12, nanBytes), TOscLoad::badValue},
        {"nine beams", patched(44, QByteArray("\x09\x00\x00\x00", 4)), TOscLoad::badValue},
        {"time step 0", patched(654, QByteArray(8, '\0')), TOscLoad::badValue},
        {"KMSHT 0 (a divisor)", patched(1099, QByteArray(8, '\0')), TOscLoad::badValue},
        {"size above 7182", patched(60, QByteArray("\x00\x80\x00\x00", 4)), TOscLoad::badValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TPaPrmState out;
        out.Y_OLD = 42;
        TGistPrmPage p;
        EXPECT_EQ(PARSE_PA_PRM_FILE(c.bytes, p, out), c.result);
        EXPECT_EQ(out.Y_OLD, 42);
    }
}

TEST(OscState, TransmitterStateRoundTrips)
{
    TOscRecorder r(PRD);
    setUp(r, 3, SYNC_AUTO, 100);
    TGistPrd chart;
    chart.SETTONE(0, 1000, 500);
    const TPaPrdState s = PA_PRD_STATE_OF(r);
    EXPECT_EQ(s.ID_CLASS, 861);
    const QByteArray file = PA_PRD_FILE_BYTES(chart, s);
    // The chart takes 200 bytes and the recorder state 661, so the 860 bytes tried at the end are
    // one short.
    ASSERT_EQ(file.size(), 200 + 661);
    TGistPrd chart2;
    TPaPrdState back;
    ASSERT_EQ(PARSE_PA_PRD_FILE(file, chart2, back), TOscLoad::ok);
    EXPECT_EQ(back.bytes(), s.bytes());
    EXPECT_EQ(chart2.FREQ(0), 1000);
    TOscRecorder r2(PRD);
    TAKE_PA_PRD_STATE(back, r2);
    EXPECT_EQ(r2.BLANK_OSC, r.BLANK_OSC);
    EXPECT_EQ(TOscRecorder(PRD).BLANK_OSC.DIV_FD, 7); // a cleared transmitter order
    EXPECT_EQ(TOscRecorder(PRD).BLANK_OSC.ADDR_SYNC, 0);
    EXPECT_EQ(PARSE_PA_PRD_FILE(file.left(860), chart2, back), TOscLoad::badSize);
}

// ---------------------------------------------------------------- settings dialog

TEST(OscSetup, ChoicesFollowTheSlotsAndAnEmptyDialogHasSizeZero)
{
    TSetOscModel m(PRM);
    const auto& groups = SIGNAL_GROUPS(TOscKind::prm);
    ASSERT_EQ(groups.size(), 5u);
    for (const TSignalGroup& g : groups)
        EXPECT_LE(int(g.entries.size()), MAX_GROUP_ENTRIES);
    // From index 2 on, a filter entry alternates with a detector entry, so filter 3 is at 2 + 2 ×
    // 2 = 6, and its address is 0xB900 + 6.
    const TAddrFlt& f3 = groups[0].entries[2 + 2 * 2]; // "Ф3_A"
    EXPECT_EQ(f3.NAME, "Ф3_A");
    EXPECT_EQ(f3.ADDR, 0xB906);
    EXPECT_EQ(f3.TEXT, "Фильтр   № 3 секции А");
    // The slot, not the signal, decides the colour, the view (5 / 2 = 2) and the curve (5 % 2 =
    // 1). The size is 7182 divided by the number of filled slots, so a second signal brings it to
    // 3591.
    m.choose(5, &f3);
    EXPECT_EQ(m.count, 1);
    EXPECT_EQ(m.size, 7182);
    EXPECT_EQ(m.cells[5].COL, 0xC0DCC0u);
    EXPECT_EQ(m.cells[5].NUM_GRAPH, 2);
    EXPECT_EQ(m.cells[5].NUM_LUCH, 1);
    m.choose(0, &groups[3].entries[0]);
    EXPECT_EQ(m.size, 3591);
    m.choose(5, nullptr);
    m.choose(0, nullptr); // the last slot emptied: no division by zero
    EXPECT_EQ(m.count, 0);
    EXPECT_EQ(m.size, 0);
    EXPECT_EQ(m.cells[5].COL, 0xC0DCC0u); // colours stay

    // The auxiliary receiver only reduces the size, and has its own catalogue.
    TSetOscModel a(BMK);
    const auto& aux = SIGNAL_GROUPS(TOscKind::bmk);
    ASSERT_EQ(aux.size(), 3u);
    EXPECT_EQ(aux[1].entries[17].ADDR, 0xBA11);
    EXPECT_EQ(aux[1].entries[17].NAME, "RESULT_B+17");
    // One channel would allow 7182 samples, but a smaller size already chosen is kept.
    a.size = 100;
    a.choose(0, &aux[1].entries[17]);
    EXPECT_EQ(a.size, 100);
}

TEST(OscSetup, AcceptBuildsTheOrderAndTheBeamsAndRefusesABadThreshold)
{
    TSetOscModel m(PRM);
    const auto& groups = SIGNAL_GROUPS(TOscKind::prm);
    m.choose(2, &groups[0].entries[2]);
    m.choose(7, &groups[1].entries[3]);
    m.choose(OSC_TRIGGER, &groups[0].entries[3]);
    m.mode = SYNC_FALL;
    m.div = 3;
    // 70000 does not fit the 16-bit threshold. The refusal must leave the recorder untouched, so
    // its channel count is still 0.
    m.threshold = QStringLiteral("70000");
    TOscRecorder r(PRM);
    TSetOscModel::TAccept a = m.accept(r);
    EXPECT_EQ(a.refusal, "Значение поля «Порог запуска:» вне диапазона 0…65535");
    EXPECT_FALSE(a.taken);
    EXPECT_EQ(r.BLANK_OSC.NUM_CH, 0);
    // Blanks around the number are accepted.
    m.threshold = QStringLiteral(" 800 ");
    a = m.accept(r);
    EXPECT_EQ(a.refusal, "");
    ASSERT_TRUE(a.taken);
    // Slots 2 and 7 become channels 0 and 1, and ARR_IND[1] = 7 remembers the slot. Channel 1
    // keeps the view of slot 7, which is 7 / 2 = 3.
    EXPECT_EQ(r.BLANK_OSC.NUM_CH, 2);
    EXPECT_EQ(r.BLANK_OSC.ADDR_LUTCH[0], 0xB902);
    EXPECT_EQ(r.BLANK_OSC.ADDR_LUTCH[1], 0xBA03);
    EXPECT_EQ(r.BLANK_OSC.ARR_IND[1], 7);
    EXPECT_EQ(r.BLANK_OSC.ADDR_SYNC, 0xB903);
    EXPECT_EQ(r.BLANK_OSC.POROG_PUSK, 800);
    EXPECT_EQ(r.BLANK_OSC.DIV_FD, 3);
    EXPECT_EQ(r.ONE_OSC_WITHOUT_HISTORY, 3591);
    EXPECT_EQ(r.REGISTR_LUCH[1].NUM_GRAPH, 3);
    EXPECT_EQ(r.REGISTR_LUCH[8].name(), "Дет1_A");
    EXPECT_TRUE(r.applyTimeRange());
    EXPECT_DOUBLE_EQ(r.TD_NCH, 0.125);
    // Falling edge means history, so 128 samples are added to 7182 / 2 = 3591: 3719 × 0.125 =
    // 464.875.
    EXPECT_DOUBLE_EQ(r.WIN.MAX_RASTR, (3591 + 128) * 0.125);

    // Reopened, the dialog shows the same.
    TSetOscModel again(PRM);
    // The channels go back to the slots they came from, through ARR_IND, so channel 1 shows up in
    // cell 7 and not in cell 1.
    again.loadFrom(r);
    EXPECT_EQ(again.cells[7].ADDR_LUTCH, 0xBA03);
    EXPECT_EQ(again.cells[2].name(), "Ф1_A");
    EXPECT_EQ(again.threshold, "800");
    EXPECT_EQ(again.count, 2);

    // The settings file keeps it in 515 bytes.
    const QByteArray file = again.toFile().bytes();
    ASSERT_EQ(file.size(), 515);
    TOscSettingsFile f;
    ASSERT_EQ(PARSE_OSC_SETTINGS(file, f), TOscLoad::ok);
    TSetOscModel third(PRM);
    third.fromFile(f);
    EXPECT_EQ(third.cells[7], again.cells[7]);
    EXPECT_EQ(third.mode, SYNC_FALL);
    EXPECT_EQ(PARSE_OSC_SETTINGS(file.left(514), f), TOscLoad::badSize);
    QByteArray bad = file;
    // The length is still right here, so the refusal comes from checking the value and not the
    // size.
    bad[0] = 9;
    EXPECT_EQ(PARSE_OSC_SETTINGS(bad, f), TOscLoad::badValue);
}
