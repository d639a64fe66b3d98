// What the simulated terminal shows the analysis windows: detector levels,
// the recording built from an order, readiness delays and the stripe fault.
#include "exchange/catalogue.h"
#include "sim_analysis.h"
#include "sim_frames.h"

#include <gtest/gtest.h>

TEST(SimAnalysis, OneFilterSwingsAcrossBothThresholdsAndTheSectionsDiffer)
{
    int above = 0, below = 0, between = 0;
    // One whole period is sampled every 100 ms, so the swing must be seen above, below and between
    // the thresholds; a level equal to a threshold counts as between.
    for (qint64 t = 0; t < SIM_SWING_PERIOD_MS; t += 100) {
        const int v = TSimAnalysis::level(DSP_GIST_1, SIM_SWING_FILTER, t, 7500, 6000);
        above += v > 7500;
        below += v < 6000;
        between += v >= 6000 && v <= 7500;
    }
    EXPECT_GT(above, 0);
    EXPECT_GT(below, 0);
    EXPECT_GT(between, 0);
    EXPECT_NE(TSimAnalysis::level(DSP_GIST_1, 8, 0, 7500, 6000), TSimAnalysis::level(DSP_GIST_2, 8, 0, 7500, 6000));
    EXPECT_NE(
        TSimAnalysis::level(DSP_GIST_2, 0, 0, 7500, 6000), TSimAnalysis::level(DSP_GIST_2_SECT, 0, 0, 7500, 6000));
    // Away from the swinging filter the thresholds have no influence: filter 0 gives the same
    // level with zero thresholds.
    EXPECT_EQ(TSimAnalysis::level(DSP_GIST_1, 0, 0, 0, 0), TSimAnalysis::level(DSP_GIST_1, 0, 0, 7500, 6000));
}

TEST(SimAnalysis, AnOrderBuildsTheRecordingAndReadinessFollowsTheDelay)
{
    TSimAnalysis a;
    // 65536 words of two bytes; addresses count words, so each is doubled to index the array.
    QByteArray dsp(2 * 65536, '\0');
    TSimRequest order{STATION_BU, WRITE_DATA_DSP_DM, DSP_OSC_ORDER, 28, QByteArray(28, '\0')};
    // Byte 24 is the low byte of word 12 of the order, the number of channels.
    order.DATA[24] = 3; // three channels
    a.setReadyDelay(STATION_BU, 2);
    a.dspWritten(STATION_BU, dsp, order);
    // Joins two bytes, low one first, into a signed word, as the samples also go below zero.
    auto word = [&](int w) { return int16_t(uint8_t(dsp[2 * w]) | uint8_t(dsp[2 * w + 1]) << 8); };
    // Step 5 of the history, channel 6. The history takes 128 × 8 = 1024 = 0x400 words, so the
    // ordered part starts at 0xD400.
    EXPECT_EQ(word(0xD000 + 8 * 5 + 6), SIM_OSC_SAMPLE(6, 5 - 128)); // history over 8 channels
    EXPECT_EQ(word(0xD400 + 3 * 10 + 2), SIM_OSC_SAMPLE(2, 10));     // then over the 3 ordered
    const TSimRequest ready{STATION_BU, READ_DATA_DSP_DM, DSP_OSC_READY, 2, {}};
    // With a delay of 2 the first two polls leave the flag at 0 and the third sets it.
    for (int poll = 0; poll < 2; ++poll) {
        a.dspRead(STATION_BU, dsp, ready, 0, {});
        EXPECT_EQ(word(DSP_OSC_READY), 0);
    }
    a.dspRead(STATION_BU, dsp, ready, 0, {});
    EXPECT_EQ(word(DSP_OSC_READY), 1);
    a.setReadyDelay(STATION_BU, -1);
    // The flag stood at 1 from the previous order, so 0 after fifty polls also shows that it was
    // cleared.
    a.dspWritten(STATION_BU, dsp, order);
    for (int poll = 0; poll < 50; ++poll)
        a.dspRead(STATION_BU, dsp, ready, 0, {});
    EXPECT_EQ(word(DSP_OSC_READY), 0);

    // Every 2nd stripe comes from 124 words further on.
    a.setFaults({2, 124});
    const TSimRequest stripe{STATION_BU, READ_DATA_DSP_DM, 0xD400, 248, {}};
    EXPECT_FALSE(a.dspRead(STATION_BU, dsp, stripe, 0, {}));
    // The first stripe gets no replacement and the second one does. The memory itself stays as it
    // was; only the answer is taken from 124 words further on.
    const auto shifted = a.dspRead(STATION_BU, dsp, stripe, 0, {});
    ASSERT_TRUE(shifted);
    EXPECT_EQ(*shifted, dsp.mid(2 * (0xD400 + 124), 248));
}

TEST(SimAnalysis, TestRegistersFollowTheTestWritesAndClearOnOff)
{
    TSimAnalysis a;
    QByteArray dsp(2 * 65536, '\0');
    // Reads the four test registers in the order first amplitude, first frequency, second
    // amplitude, second frequency.
    auto regs = [&] {
        QList<int> r;
        for (int i = 0; i < 4; ++i)
            r << (uint8_t(dsp[2 * (DSP_REG_TX + i)]) | uint8_t(dsp[2 * (DSP_REG_TX + i) + 1]) << 8);
        return r;
    };
    // The two literals are joined before decoding, so the break in the middle of a byte does no
    // harm. The words are 0x1851, 0x0064, 0x30A3 and 0x017C, low byte first.
    a.controlWritten(STATION_BU, dsp,
        QByteArray::fromHex("14015118640"
                            "0a3307c01000000000000"));
    EXPECT_EQ(regs(), (QList<int>{6225, 100, 12451, 380}));
    // The last byte, 02, is the flag that switches F2 off, so its amplitude becomes 0 while the
    // first tone stays on.
    a.controlWritten(STATION_BU, dsp, QByteArray::fromHex("14020502"));
    EXPECT_EQ(regs()[2], 0); // F2 switched off
    EXPECT_GT(regs()[0], 0);
    a.controlWritten(STATION_BU, dsp, QByteArray::fromHex("1400"));
    EXPECT_EQ(regs(), (QList<int>{0, 0, 0, 0}));
}

TEST(SimAnalysis, TheModulesRecorderKeepsItsOwnReadinessAndRecording)
{
    TSimAnalysis a;
    QByteArray bu(2 * 65536, '\0'), bmk(2 * 65536, '\0');
    auto word = [](const QByteArray& dsp, int w) {
        return int16_t(uint8_t(dsp[2 * w]) | uint8_t(dsp[2 * w + 1]) << 8);
    };
    TSimRequest order{STATION_BMK, WRITE_DATA_DSP_DM, DSP_OSC_ORDER, 28, QByteArray(28, '\0')};
    order.DATA[24] = 2;
    a.setReadyDelay(STATION_BMK, 1);
    a.setReadyDelay(STATION_BU, 1);
    // The order goes to the module alone, though both stations have a delay set.
    a.dspWritten(STATION_BMK, bmk, order);
    EXPECT_EQ(word(bmk, 0xD400 + 2 * 7 + 1), SIM_OSC_SAMPLE(1, 7));
    EXPECT_EQ(word(bu, 0xD400 + 2 * 7 + 1), 0); // the control unit's memory is untouched
    const TSimRequest readyBmk{STATION_BMK, READ_DATA_DSP_DM, DSP_OSC_READY, 2, {}};
    const TSimRequest readyBu{STATION_BU, READ_DATA_DSP_DM, DSP_OSC_READY, 2, {}};
    a.dspRead(STATION_BMK, bmk, readyBmk, 0, {});
    EXPECT_EQ(word(bmk, DSP_OSC_READY), 0);
    a.dspRead(STATION_BMK, bmk, readyBmk, 0, {});
    EXPECT_EQ(word(bmk, DSP_OSC_READY), 1);
    // A count shared with the module would already have run out at this poll.
    a.dspRead(STATION_BU, bu, readyBu, 0, {}); // its own count of polls
    EXPECT_EQ(word(bu, DSP_OSC_READY), 0);
}
