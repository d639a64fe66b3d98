// The order "largon-cli osc" builds, as the recorder's settings dialog
// builds it, and the refusals found before the terminal is asked anything.
#include "cli_osc.h"

#include <gtest/gtest.h>

namespace {

// A receiver order with no trigger. A size of 0 leaves the length to OSC_SETUP, which then gives
// each beam an equal share of the words the recorder holds.
TOscRequest request(std::vector<TOscBeamArg> beams, int size = 0)
{
    TOscRequest r;
    r.recorder = QStringLiteral("prm");
    r.beams = std::move(beams);
    r.size = size;
    r.out = QStringLiteral("a.osc");
    return r;
}

// Three beams with a trigger. Mode 2 must come out as SYNC_FALL, and the address after the last
// beam must be 0, which marks an empty slot.
TEST(CliOsc, TheOrderIsTheDialogsOrder)
{
    TOscRequest r = request({{0xB900, {}}, {0xB903, QStringLiteral("Дет")}, {0x1234, {}}}, 2000);
    r.trigger = 0xB903;
    r.mode = 2;
    r.threshold = 1500;
    r.div = 3;
    TOscRecorder rec(OSC_PROFILE(TOscKind::prm));
    ASSERT_EQ(OSC_SETUP(r, rec), QString());
    const TBlank_osc& o = rec.BLANK_OSC;
    EXPECT_EQ(o.NUM_CH, 3);
    EXPECT_EQ(o.ADDR_LUTCH[0], 0xB900);
    EXPECT_EQ(o.ADDR_LUTCH[1], 0xB903);
    EXPECT_EQ(o.ADDR_LUTCH[2], 0x1234);
    EXPECT_EQ(o.ADDR_LUTCH[3], 0);
    EXPECT_EQ(o.ADDR_SYNC, 0xB903);
    EXPECT_EQ(o.MODE_SYNC, SYNC_FALL);
    EXPECT_EQ(o.POROG_PUSK, 1500);
    EXPECT_EQ(o.DIV_FD, 3);
    EXPECT_EQ(rec.ONE_OSC_WITHOUT_HISTORY, 2000);
    // The divider counts from zero: 3 means that one sample in 3 + 1 is kept, so the time step is
    // four base steps.
    EXPECT_DOUBLE_EQ(rec.TD_NCH, 4 * OSC_BASE_TD);
    // Names: the catalogue's, the one given, else the address.
    EXPECT_EQ(rec.REGISTR_LUCH[0].name(), QStringLiteral("Широк_А"));
    EXPECT_EQ(rec.REGISTR_LUCH[1].name(), QStringLiteral("Дет"));
    EXPECT_EQ(rec.REGISTR_LUCH[2].name(), QStringLiteral("0x1234"));
}

// No trigger gives SYNC_AUTO and trigger address 0. With size 0 and two beams each channel gets
// OSC_MAX_WORDS / 2.
TEST(CliOsc, WithoutATriggerTheRecorderStartsAtOnceWithAllTheWordsItHolds)
{
    TOscRecorder rec(OSC_PROFILE(TOscKind::prm));
    ASSERT_EQ(OSC_SETUP(request({{0xB900, {}}, {0xB901, {}}}), rec), QString());
    EXPECT_EQ(rec.BLANK_OSC.MODE_SYNC, SYNC_AUTO);
    EXPECT_EQ(rec.BLANK_OSC.ADDR_SYNC, 0);
    EXPECT_EQ(rec.ONE_OSC_WITHOUT_HISTORY, OSC_MAX_WORDS / 2);
}

// Four beams may have OSC_MAX_WORDS / 4 words each, and one word more is refused. The message must
// name that limit, and the recorder's order must stay as it was, so a refusal has to come before
// anything is stored.
TEST(CliOsc, ASizeThatDoesNotFitTheBeamsIsRefused)
{
    TOscRecorder rec(OSC_PROFILE(TOscKind::prm));
    const TBlank_osc before = rec.BLANK_OSC;
    const QString why = OSC_SETUP(request({{1, {}}, {2, {}}, {3, {}}, {4, {}}}, OSC_MAX_WORDS / 4 + 1), rec);
    EXPECT_TRUE(why.contains(QString::number(OSC_MAX_WORDS / 4))) << why.toStdString();
    EXPECT_EQ(rec.BLANK_OSC, before);
}

} // namespace
