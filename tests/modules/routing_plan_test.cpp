/*
 * Checks how the default routing table is derived from the listed interfaces, the main and
 * retransmission channels, the slot blocks and the firmware number. Inputs go through
 * DEFAULT_ROUTER_PLAN, which yields device codes for inputs and outputs, records joining them, and
 * texts for records that could not be made. The table-driven test then encodes the plan with
 * image(true) and decodes it with REFRESH_ROUTE, tying planner and decoder together. The
 * channel-to-device mappings behind the lists are checked separately at the end.
 */
#include "modules/routing_plan.h"
#include <gtest/gtest.h>

namespace {

using TRec = TRouterRecord;

// An enabled record with a single target. in and out are 1-based positions in the plan's lists,
// not device codes: with the output list {2, 3, 9}, out = 3 means device 9.
TRec rec(int in, int first, int length, int out, int n)
{
    return {uint8_t(in), uint8_t(first), uint8_t(length), false, {{uint8_t(out), uint8_t(n)}}};
}

// A configuration with the voice channel as both services' main channel.
TRouterPlanInput input(QStringList interfaces, uint8_t firmware = 35)
{
    TRouterPlanInput in;
    in.interfaces = std::move(interfaces);
    in.parameters = QStringList{QStringLiteral("ТЧ ПРМ"), QStringLiteral("ТЧ ПРД")};
    in.param.PA_PRM.CH_MAIN = CHANNEL_VCH;
    in.param.PA_PRD.CH_MAIN = CHANNEL_VCH;
    in.firmware = firmware;
    return in;
}

TEST(RouterPlan, NothingWithoutBothTreeEntries)
{
    TRouterPlanInput in = input({QStringLiteral("ВХ1")});
    in.parameters.reset();
    EXPECT_FALSE(DEFAULT_ROUTER_PLAN(in).has_value());
    in = input({});
    // The fresh input has its parameters back, so this check isolates the absent interfaces.
    // Absent differs from empty: an empty list still gets a plan, as the БР case shows.
    in.interfaces.reset();
    EXPECT_FALSE(DEFAULT_ROUTER_PLAN(in).has_value());
}

TEST(RouterPlan, DefaultTables)
{
    struct Case {
        const char* what;
        TRouterPlanInput in;
        std::vector<uint8_t> inList, outList;
        std::vector<TRec> records;
        int dropped;
    };
    // slot counts from 0, so 2 is the "slot 3" of the case names. in is taken by value, so the
    // caller's input is untouched.
    auto withSlot = [](TRouterPlanInput in, int slot, uint8_t tip, uint8_t prdTrans = NO_RETRANS) {
        in.param.SETFORMULAR[size_t(slot)].TIP = tip;
        in.param.PA_PRD.CH_TRANS = prdTrans;
        return in;
    };
    // A 16-command module in slot s starts at 16 * (s - 1) + 1: slot 2 gives 17…32, slot 3 gives
    // 33 and is dropped, though its device code stays in the list. With firmware 49 ВЫХ3 keeps its
    // slot's output command, 8 * 2 + 1 = 17; with 50 outputs follow on from the previous module,
    // giving 9.
    const Case cases[] = {
        {"two input modules into the transmitter", input({"ВХ1", "ВХ2"}), {1, 9}, {9},
            {rec(1, 1, 8, 1, 1), rec(1, 9, 8, 1, 9)}, 0},
        {"ВХ16 in slot 3 would make command 33: dropped", input({"ВХ1", "ВХ16_3"}), {1, 9}, {9}, {rec(1, 1, 8, 1, 1)},
            1},
        {"ВХ16 in slot 4: command 49", input({"ВХ16_4"}), {1, 9}, {9}, {}, 1},
        {"ВХ16_2 is not also ВХ1", input({"ВХ16_2"}), {1, 9}, {9}, {rec(1, 17, 16, 1, 1)}, 0},
        {"receiver into output modules, firmware 49", input({"ВЫХ1", "ВЫХ3"}, 49), {9}, {1, 9},
            {rec(1, 1, 8, 1, 1), rec(1, 9, 8, 1, 17)}, 0},
        {"receiver into output modules, firmware 50", input({"ВЫХ1", "ВЫХ3"}, 50), {9}, {1, 9},
            {rec(1, 1, 8, 1, 1), rec(1, 9, 8, 1, 9)}, 0},
        {"ВЫХ16 in slot 3, firmware 49: output command 33", input({"ВЫХ16_3"}, 49), {9}, {1, 9}, {}, 1},
        {"ВЫХ16 in slot 3, firmware 50", input({"ВЫХ16_3"}, 50), {9}, {1, 9}, {rec(1, 1, 16, 1, 1)}, 0},
        {"ЦС3 with firmware 35", input({"ЦС3"}, 35), {2, 3, 9}, {2, 3, 9}, {}, 0},
        {"ЦС4 with firmware 35", input({"ЦС4"}, 35), {4, 5, 9}, {4, 5, 9}, {}, 0},
        {"ЦС3 with firmware 36", input({"ЦС3"}, 36), {2, 3, 4, 5, 9}, {2, 3, 4, 5, 9}, {}, 0},
        {"ЦК SDH and БОИ", input({"ЦК SDH", "БОИ"}), {6, 7, 8, 9}, {6, 7, 8, 9}, {}, 0},
        {"a БР block in slot 5 is a digital channel", withSlot(input({}), 4, I_BR), {6, 9}, {6, 9}, {}, 0},
        {"retransmission from ЦС-ПА in slot 3", withSlot(input({"ЦС3"}), 2, I_CS, DS_RETRANS), {2, 3, 9}, {2, 3, 9},
            {rec(1, 1, 32, 3, 1)}, 0},
        {"retransmission from ЦС-ПА in slot 4", withSlot(input({"ЦС4"}), 3, I_CS, DS_RETRANS), {4, 5, 9}, {4, 5, 9},
            {rec(1, 1, 32, 3, 1)}, 0},
        {"retransmission with no ЦС-ПА block", withSlot(input({"ЦС3"}), 2, 0, DS_RETRANS), {2, 3, 9}, {2, 3, 9}, {}, 0},
    };
    for (const Case& c : cases) {
        const auto plan = DEFAULT_ROUTER_PLAN(c.in);
        // Must stop the test here, since the lines below dereference the plan.
        ASSERT_TRUE(plan.has_value()) << c.what;
        EXPECT_EQ(plan->IN, c.inList) << c.what;
        EXPECT_EQ(plan->OUT, c.outList) << c.what;
        EXPECT_EQ(plan->RECORDS, c.records) << c.what;
        EXPECT_EQ(plan->DROPPED.size(), c.dropped) << c.what;
        // Whatever is planned decodes without a skipped record.
        const TRouterGridDecode d = REFRESH_ROUTE(plan->image(true));
        EXPECT_TRUE(d.OK) << c.what;
        EXPECT_EQ(d.SKIPPED, 0) << c.what;
    }
}

TEST(RouterPlan, DroppedRecordsAreNamed)
{
    // Slot 3 gives 16 * 2 + 1 = 33, and sixteen commands end at 48; the output side, 1…16, is in
    // range but is named too.
    const auto plan = DEFAULT_ROUTER_PLAN(input({"ВХ16_3"}));
    ASSERT_TRUE(plan.has_value());
    ASSERT_EQ(plan->DROPPED.size(), 1);
    EXPECT_EQ(plan->DROPPED.front(),
        QStringLiteral("ВХ16_3: команды входа 33…48, выхода 1…16 вне диапазона 1…32 — запись не создана"));
}

TEST(RouterPlan, ReceiverRetransmissionAndTheAnswerNo)
{
    TRouterPlanInput in = input({"ВЫХ1", "БОИ"});
    in.param.PA_PRM.CH_TRANS = OK_RETRANS; // "ОК2" → output 8
    const auto plan = DEFAULT_ROUTER_PLAN(in);
    ASSERT_TRUE(plan.has_value());
    EXPECT_EQ(plan->OUT, (std::vector<uint8_t>{1, 7, 8, 9}));
    // The receiver, device 9, is third in the input list {7, 8, 9}; output position 3 is device 8.
    EXPECT_EQ(plan->RECORDS, (std::vector<TRec>{rec(3, 1, 8, 1, 1), rec(3, 1, 32, 3, 1)}));
    // "No" to the question: the lists alone.
    EXPECT_EQ(plan->image(false), QByteArray("\x07\x08\x09\x00\x01\x07\x08\x09\x00\x00", 10));
}

TEST(RouterPlan, ChannelDevices)
{
    EXPECT_EQ(MAIN_CHANNEL_DEVICE(CHANNEL_VCH), 9);
    EXPECT_EQ(MAIN_CHANNEL_DEVICE(CHANNEL_NCH), 9);
    EXPECT_EQ(MAIN_CHANNEL_DEVICE(CHANNEL_OK1), 7);
    EXPECT_EQ(MAIN_CHANNEL_DEVICE(CHANNEL_DK1), 6);
    EXPECT_EQ(MAIN_CHANNEL_DEVICE(CHANNEL_OK2), 0);
    TFormulars f;
    EXPECT_EQ(RETRANS_DEVICE(DS_RETRANS, f), 0);
    f[3].TIP = I_CS;
    EXPECT_EQ(RETRANS_DEVICE(DS_RETRANS, f), 4);
    // Slot 4 still holds its block, so this shows that slot 3 takes precedence.
    f[2].TIP = I_CS;
    EXPECT_EQ(RETRANS_DEVICE(DS_RETRANS, f), 2);
    EXPECT_EQ(RETRANS_DEVICE(OK_RETRANS, f), 8);
    EXPECT_EQ(RETRANS_DEVICE(3, f), 0);
}

} // namespace
