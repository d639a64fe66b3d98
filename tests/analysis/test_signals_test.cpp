// Test writes of the transmitter, the switch buttons' transition table, the
// sender that keeps one write unsent, and the counter labels.
#include "analysis/test_signals.h"
#include "model/records.h"

#include <gtest/gtest.h>

TEST(TestSignals, PayloadsAsTheTerminalTakesThem)
{
    TTestControls c;
    c.F1 = 1000;
    c.A1 = 50;
    c.F2 = 3800;
    c.A2 = 100;
    // 14 01, then 6225, 100, 12451, 380 as little-endian words.
    EXPECT_EQ(TEST1_PAYLOAD(c).toHex(' '), "14 01 51 18 64 00 a3 30 7c 01 00 00 00 00 00 00");
    EXPECT_EQ(AMPL_CODE(100), 12451);
    EXPECT_EQ(AMPL_CODE(1), 124);
    c.PA = 5;
    c.offF2 = true;
    EXPECT_EQ(TEST2_PAYLOAD(c).toHex(' '), "14 02 05 02");
    c.rz = CHECK_RZ({true, false, false, false}, 2, true);
    EXPECT_EQ(c.rz, (std::array<bool, 4>{false, false, true, false}));
    EXPECT_EQ(TEST3_PAYLOAD(c).toHex(' '), "14 03 04 00");
    EXPECT_EQ(OFF_TEST_PAYLOAD().toHex(' '), "14 00");
    EXPECT_EQ(CHECK_RZ(c.rz, 2, false), (std::array<bool, 4>{}));
    EXPECT_EQ(OFF_BOX_CAPTIONS(0), (std::array<QString, 2>{"КС", "Связь"}));
    EXPECT_EQ(OFF_BOX_CAPTIONS(5), (std::array<QString, 2>{"F1", "F2"}));
}

TEST(TestSignals, TheSwitchButtonsTransitionTable)
{
    const QString ON = TEST_ON, OFF = TEST_OFF;
    struct Case {
        int current, n;
        uint8_t super;
        int mode;
        std::array<QString, 3> buttons;
        bool generator, command, rz, takeOut;
        QStringList ids;
    };
    const Case cases[] = {
        // Switching a test on out of work puts the terminal into test mode first.
        {0, 1, MODE_VIVEDEN, 1, {ON, OFF, OFF}, true, false, false, false, {"wrSetTest", "wrOffTest", "wrTest1"}},
        // In work the take-out comes first ("wrSetIdle" is queued by it).
        {0, 2, MODE_VVEDEN, 2, {OFF, ON, OFF}, false, true, false, true, {"wrSetTest", "wrOffTest", "wrTest2"}},
        // Already in test mode: the test alone; test 3 reads the registers behind it.
        {1, 3, MODE_TEST, 3, {OFF, OFF, ON}, false, false, true, false, {"wrOffTest", "wrTest3", "rdRegTx"}},
        // The running test's button switches everything off, in any mode.
        {2, 2, MODE_VVEDEN, 0, {OFF, OFF, OFF}, false, false, false, false, {"wrOffTest"}},
        {3, -1, MODE_TEST, 0, {OFF, OFF, OFF}, false, false, false, false, {"wrOffTest"}},
        {0, 0, MODE_VIVEDEN, 0, {OFF, OFF, OFF}, false, false, false, false, {"wrOffTest"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.current << " → " << c.n << " in mode " << int(c.super));
        const TTestStep s = SETTEST(c.current, c.n, c.super);
        EXPECT_EQ(s.mode, c.mode);
        EXPECT_EQ(s.view.buttons, c.buttons);
        EXPECT_EQ(s.view.generator, c.generator);
        EXPECT_EQ(s.view.command, c.command);
        EXPECT_EQ(s.view.rz, c.rz);
        EXPECT_EQ(s.view.tinted, c.mode - 1);
        EXPECT_EQ(s.takeOut, c.takeOut);
        EXPECT_EQ(s.ids, c.ids);
        EXPECT_EQ(s.clearBoxes, c.mode == 2);
    }
    // A change of a field sends its test the same way.
    EXPECT_EQ(TEST_SEND(1, MODE_VVEDEN), (TTestSend{true, {"wrSetTest", "wrTest1"}}));
    EXPECT_EQ(TEST_SEND(2, MODE_TEST), (TTestSend{false, {"wrTest2"}}));
}

TEST(TestSignals, AHeldSpinArrowKeepsOneWriteUnsent)
{
    TTestSender s;
    EXPECT_TRUE(s.want("wrTest1"));  // queued
    EXPECT_FALSE(s.want("wrTest1")); // 20 more steps of the arrow
    EXPECT_FALSE(s.want("wrTest1"));
    EXPECT_TRUE(s.want("wrTest3")); // another kind is not held back
    EXPECT_TRUE(s.done("wrTest1")); // confirmed: the latest values go out once
    EXPECT_TRUE(s.want("wrTest1"));
    EXPECT_FALSE(s.done("wrTest1")); // nothing changed since
    EXPECT_FALSE(s.inFlight("wrTest1"));
    EXPECT_FALSE(s.want("wrTest3"));
    EXPECT_EQ(s.served(), QStringList{"wrTest3"}); // lost on the way with a change waiting
    EXPECT_FALSE(s.inFlight("wrTest3"));
}

TEST(TestSignals, CounterLabels)
{
    TContext_nchs n;
    n.COUNTKADR_RX = 12000;
    n.CODE_ERR_PRD = 7;
    n.COUNT_LINK_BMK = 250;
    const QStringList buk = NCHS_BUK_TEXTS(n);
    ASSERT_EQ(buk.size(), 10);
    EXPECT_EQ(buk[0], "Кадр (прм) = 12000");
    EXPECT_EQ(buk[8], "Код ошибки НЧС (прд)= 7");
    EXPECT_EQ(buk[9], "Ответы от БМК по Шкн = 250");
    EXPECT_EQ(NCHS_BMK_TEXTS(n).size(), 6);
    const TContext_nchs part = TAKE_NCHS(n, QByteArray("\x01\x00", 2));
    EXPECT_EQ(part.COUNTKADR_RX, 1);
    EXPECT_EQ(part.COUNT_LINK_BMK, 250);
}
