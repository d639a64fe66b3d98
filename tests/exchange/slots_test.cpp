/*
 * Checks how the kind code a slot reports and the one configured for it become names, colours,
 * tree nodes, service-list entries and the window to open. The plain tests pass single values
 * straight to functions such as SLOT_NAME, SLOT_VIEW and TREE_IMAGE. The rack tests write kinds
 * into a device image, and those that work with names run REFRESH_SLOTS before looking a block up
 * by its name or tree node. Everything happens on structures in memory, with expected results held
 * in tables of rows.
 */
#include "exchange/slots.h"
#include <gtest/gtest.h>

namespace {

TEST(SlotName, EveryKindCode)
{
    struct Case {
        uint8_t tip;
        int slot;
        const char* name;
    };
    // The slot argument is zero-based while numbered names count from one: kind 5 in slot 2 gives
    // ВХ3, and kind 14 in slot 0 gives ВЫХ16_1. The 2 in БИ2 belongs to the name itself, as that
    // row uses slot 6. Codes without a name, whether gaps such as 13 and 15 or large values up to
    // 255, must give an empty string.
    const Case cases[] = {
        {0, 0, ""},
        {1, 1, "ВЫХ2"},
        {2, 0, "РЗ"},
        {3, 3, "ТМ"},
        {4, 7, "СИГН"},
        {5, 2, "ВХ3"},
        {6, 4, "БОИ"},
        {7, 1, "НЧ"},
        {8, 3, "ЦС4"},
        {9, 6, "ТА/АТС"},
        {10, 5, "ЦК SDH"},
        {11, 4, "ММО"},
        {12, 0, "БР"},
        {13, 0, ""},
        {14, 0, "ВЫХ16_1"},
        {15, 2, ""},
        {16, 3, "ВХ16_4"},
        {17, 7, "СИГН-К"},
        {18, 6, "БИ2"},
        {19, 0, ""},
        {64, 0, ""},
        {200, 0, ""},
        {255, 7, ""},
        {5, 7, "ВХ8"},
    };
    // The kind is cast to int for the message because a uint8_t would be streamed as a character.
    for (const Case& c : cases)
        EXPECT_EQ(SLOT_NAME(c.tip, c.slot), QString::fromUtf8(c.name)) << "tip " << int(c.tip) << " slot " << c.slot;
}

TEST(SlotView, SixStatesWithCaptionsAndColours)
{
    // An empty optional means that no colour is given, which is a different result from any
    // particular colour, so a row fails both when a colour is missing and when an unexpected one
    // appears.
    struct Case {
        uint8_t reported, configured;
        int slot;
        TSlotState state;
        const char* button;
        std::optional<TBgr> buttonColor;
        const char* label;
        std::optional<TBgr> labelColor;
        const char* tree;
    };
    // The tree text takes the reported name when there is one. Only a missing block falls back to
    // the configured name: 0/10 in slot 5 still shows ЦК SDH, whereas the reserved 0/18 shows
    // nothing in the tree although its button reads БИ2.
    const Case cases[] = {
        // As configured: the reported name in green, no label.
        {5, 5, 0, SLOT_AS_CONFIGURED, "ВХ1", BGR_GREEN, "", std::nullopt, "ВХ1"},
        // A ВЫХ block where the configuration wants a ВХ block.
        {1, 5, 1, SLOT_WRONG_BLOCK, "ВЫХ2", BGR_GREEN, "ВХ2", std::nullopt, "ВЫХ2"},
        // A configured block the terminal does not report: maroon, tree keeps the configured name.
        {0, 10, 5, SLOT_MISSING, "ЦК SDH", BGR_MAROON, "", std::nullopt, "ЦК SDH"},
        {0, 0, 3, SLOT_EMPTY, "", std::nullopt, "", std::nullopt, ""},
        // A block the configuration leaves empty: only the label, in maroon.
        {4, 0, 7, SLOT_NOT_CONFIGURED, "", std::nullopt, "СИГН", BGR_MAROON, "СИГН"},
        // Reserved slots show the configured name whatever is reported.
        {5, 12, 2, SLOT_RESERVED, "БР", std::nullopt, "", BGR_BLUE, "ВХ3"},
        {0, 18, 2, SLOT_RESERVED, "БИ2", std::nullopt, "", BGR_BLUE, ""},
        // A kind without a name counts as present for the state but adds no text.
        {13, 13, 0, SLOT_AS_CONFIGURED, "", BGR_GREEN, "", std::nullopt, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.reported) << "/" << int(c.configured));
        const TSlotView v = SLOT_VIEW(c.reported, c.configured, c.slot);
        EXPECT_EQ(v.state, c.state);
        EXPECT_EQ(v.button, QString::fromUtf8(c.button));
        EXPECT_EQ(v.buttonColor, c.buttonColor);
        EXPECT_EQ(v.label, QString::fromUtf8(c.label));
        EXPECT_EQ(v.labelColor, c.labelColor);
        EXPECT_EQ(v.treeNode, QString::fromUtf8(c.tree));
    }
}

// Holds one device image per test. googletest builds a new fixture object for each test, so slots
// fitted in one test do not reach another.
class RackFixture : public testing::Test {
protected:
    // Slot i: reported kind, configured kind.
    void fit(int slot, uint8_t reported, uint8_t configured)
    {
        // Only the two kind codes change here. Names and service-list entries already in the image
        // stay as they were until REFRESH_SLOTS runs again, so call it after the last fit and
        // before checking them.
        d.GETFORMULARS[size_t(slot)].TIP = reported;
        d.PARAM_.SETFORMULAR[size_t(slot)].TIP = configured;
    }
    // Tests rely on slots they never fit having kind 0 on both sides, which yields no node.
    TDeviceImage d;
};

TEST_F(RackFixture, RefreshFillsNamesServiceListAndBranchInSlotOrder)
{
    fit(0, 1, 1);  // ВЫХ1
    fit(1, 1, 5);  // reports ВЫХ2, configured ВХ2
    fit(2, 0, 16); // ВХ16_3 missing
    fit(4, 6, 0);  // БОИ not configured
    fit(5, 0, 12); // БР reserved, nothing reported: no node
    fit(7, 4, 4);  // СИГН
    // The refresh has two outputs: the returned views, from which the branch is built, and the
    // names and service list written into the image.
    const auto views = REFRESH_SLOTS(d);

    EXPECT_EQ(INTERFACE_NODES(views), (QStringList{"ВЫХ1", "ВЫХ2", "ВХ16_3", "БОИ", "СИГН"}));
    EXPECT_EQ(d.GETNAME[1], QStringLiteral("ВЫХ2"));
    EXPECT_EQ(d.GETPARAMNAME[1], QStringLiteral("ВХ2"));
    // Slot 2 reports nothing, so its reported name is empty even though the branch above lists it
    // under its configured name.
    EXPECT_EQ(d.GETNAME[2], QString());
    EXPECT_EQ(d.GETPARAMNAME[2], QStringLiteral("ВХ16_3"));
    EXPECT_EQ(d.GETPARAMNAME[5], QStringLiteral("БР"));
    // Service-list entries 12 + i follow the configuration.
    EXPECT_EQ(d.ARR_SER[13].ID, 5);
    EXPECT_EQ(d.ARR_SER[13].CAPTION, QStringLiteral("ВХ2"));
    EXPECT_TRUE(d.ARR_SER[13].ENABLED);
    // Entry 16 is 12 + 4. Slot 4 reports БОИ but is configured as 0, so the entry stays disabled
    // despite the block being present.
    EXPECT_EQ(d.ARR_SER[16].ID, 0);
    EXPECT_FALSE(d.ARR_SER[16].ENABLED);

    // A second refresh after the rack changed rebuilds from scratch.
    fit(4, 0, 0);
    EXPECT_EQ(INTERFACE_NODES(REFRESH_SLOTS(d)), (QStringList{"ВЫХ1", "ВЫХ2", "ВХ16_3", "СИГН"}));
}

TEST_F(RackFixture, SlotButtonOpensByPrefixAndSetsCurrentSlot)
{
    fit(0, 1, 1);   // ВЫХ1
    fit(1, 16, 16); // ВХ16_2
    fit(2, 14, 14); // ВЫХ16_3
    fit(3, 5, 5);   // ВХ4
    fit(4, 10, 10); // ЦК SDH
    fit(5, 12, 12); // БР
    fit(6, 8, 8);   // ЦС7
    fit(7, 17, 17); // СИГН-К
    REFRESH_SLOTS(d);
    struct Case {
        const char* name;
        TBlockWindow window;
        int slot; // the slot the window opens on
    };
    // ВХ16_2 also begins with ВХ, and ВЫХ16_3 with ВЫХ, so the longer prefix has to win or these
    // would open the wrong window. БР and ЦС7 have no window, yet their slot is still returned.
    const Case cases[] = {
        {"ВЫХ1", TBlockWindow::OUT, 0},
        {"ВХ16_2", TBlockWindow::IN16, 1},
        {"ВЫХ16_3", TBlockWindow::OUT16, 2},
        {"ВХ4", TBlockWindow::IN, 3},
        {"ЦК SDH", TBlockWindow::SDH, 4},
        {"БР", TBlockWindow::NONE, 5},
        {"ЦС7", TBlockWindow::NONE, 6},
        {"СИГН-К", TBlockWindow::SIGN, 7},
    };
    for (const Case& c : cases) {
        const TSlotOpen open = GO_INTERFASE(d, QString::fromUtf8(c.name));
        EXPECT_EQ(open.block, c.window) << c.name;
        EXPECT_EQ(open.slot, c.slot) << c.name;
    }
    // A name no slot carries opens nothing.
    EXPECT_EQ(GO_INTERFASE(d, QStringLiteral("ММО")), TSlotOpen{});
    // Slots 0 to 7 all carry named blocks here, so an empty name matches none of them.
    EXPECT_EQ(GO_INTERFASE(d, QString()), TSlotOpen{});
}

TEST_F(RackFixture, TreeNodesOpenTheirWindows)
{
    fit(4, 6, 6); // БОИ in slot 5: opens
    fit(7, 9, 9); // ТА/АТС in slot 8: not among slots 5…7
    REFRESH_SLOTS(d);
    struct Case {
        const char* parent;
        const char* text;
        TTreeOpen open;
        int slot;
    };
    // For ВХ and ВЫХ nodes the slot comes from the number in the text, not from the rack: ВХ3
    // gives 3 - 1 = 2 although nothing is fitted there, and ВХ5 opens nothing. БОИ is found by
    // searching the rack. СИГН gives slot 7 even though no slot carries it yet.
    const Case cases[] = {
        {"СОСТОЯНИЕ", "ИНДИКАЦИЯ", {"aViewIndik", TBlockWindow::NONE, ""}, -1},
        {"СОСТОЯНИЕ", "ОБЩЕЕ", {}, -1},
        {"ПАРАМЕТРЫ", "БЛАНК УСТАВОК", {"aViewList", TBlockWindow::NONE, ""}, -1},
        {"ПАРАМЕТРЫ", "ОК ПРД", {"aViewOkOut", TBlockWindow::NONE, ""}, -1},
        {"СОБЫТИЯ", "ВСЕ СОБЫТИЯ", {"aViewEvent", TBlockWindow::NONE, ""}, -1},
        {"БУК", "ПАРАМЕТРЫ", {}, -1},
        {"ИНТЕРФЕЙСЫ", "ВХ3", {"", TBlockWindow::IN, "ВХ3"}, 2},
        {"ИНТЕРФЕЙСЫ", "ВХ16_1", {"", TBlockWindow::IN16, "ВХ16_1"}, 0},
        {"ИНТЕРФЕЙСЫ", "ВЫХ4", {"", TBlockWindow::OUT, "ВЫХ4"}, 3},
        {"ИНТЕРФЕЙСЫ", "ВЫХ16_2", {"", TBlockWindow::OUT16, "ВЫХ16_2"}, 1},
        {"ИНТЕРФЕЙСЫ", "ВХ5", {}, -1},
        {"ИНТЕРФЕЙСЫ", "СИГН", {"", TBlockWindow::SIGN, "СИГН"}, 7},
        {"ИНТЕРФЕЙСЫ", "БОИ", {"", TBlockWindow::BOI, "БОИ"}, 4},
        {"ИНТЕРФЕЙСЫ", "ТА/АТС", {}, -1},
        {"ИНТЕРФЕЙСЫ", "ММО", {}, -1},
        {"ИНТЕРФЕЙСЫ", "РЗ", {}, -1},
    };
    for (const Case& c : cases) {
        // The rows leave the slot out of their braces, so it is filled in on a copy before the
        // whole structure is compared.
        TTreeOpen want = c.open;
        want.slot = c.slot;
        EXPECT_EQ(TREE_NODE_OPEN(d, QString::fromUtf8(c.parent), QString::fromUtf8(c.text)), want) << c.text;
    }
    // "СИГН" opens on the slot that carries it.
    fit(3, I_SIGN, I_SIGN);
    // With СИГН now in slot 3, the lookup must return that slot instead of the 7 expected in the
    // table.
    REFRESH_SLOTS(d);
    EXPECT_EQ(TREE_NODE_OPEN(d, QStringLiteral("ИНТЕРФЕЙСЫ"), QStringLiteral("СИГН")).slot, 3);
}

TEST(DeviceTree, FixedStructureAndImages)
{
    EXPECT_STREQ(TREE_NODES.front().text, "БУК");
    EXPECT_STREQ(TREE_NODES[TREE_START_NODE].text, "ОБЩЕЕ");
    // ИНТЕРФЕЙСЫ is directly followed by Files, so the fixed table lists no blocks under it; those
    // names come from INTERFACE_NODES.
    EXPECT_STREQ(TREE_NODES[TREE_NODES.size() - 2].text, "ИНТЕРФЕЙСЫ");
    EXPECT_STREQ(TREE_NODES.back().text, "Files");
    EXPECT_EQ(TREE_NODES.back().level, 1);

    struct Case {
        bool children, expanded, selected, inFiles;
        int image;
    };
    // A collapsed branch gets image 0 even when selected inside Files. For a leaf, selection is
    // decided first: selected gives 6 in or out of Files, and only an unselected leaf is split
    // into 5 and 2.
    const Case cases[] = {
        {true, false, false, false, 0},
        {true, false, true, true, 0},
        {true, true, false, false, 1},
        {true, true, false, true, 7},
        {false, false, true, false, 6},
        {false, false, true, true, 6},
        {false, false, false, true, 5},
        {false, false, false, false, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TREE_IMAGE(c.children, c.expanded, c.selected, c.inFiles), c.image);
}

TEST(SaveRun, LocksBlockWindowsWhileReadAllRuns)
{
    TDeviceImage d;
    TExchangeState s;
    EXPECT_FALSE(SAVE_RUN_ACTIVE(s, d));
    s.STAGE_REQ = 20;
    EXPECT_TRUE(SAVE_RUN_ACTIVE(s, d));
    // The stage is cleared first so that the last check depends on FLAG_SAVE_ALL alone; either
    // condition is enough to report a run.
    s.STAGE_REQ = 0;
    d.FLAG_SAVE_ALL = true;
    EXPECT_TRUE(SAVE_RUN_ACTIVE(s, d));
}

TEST_F(RackFixture, ChannelViewsFollowTheConfiguration)
{
    struct Case {
        const char* what;
        void (*set)(TDeviceImage&);
        bool tch, dk, ok; // aViewTchIn (and aViewVh, aViewBmk), aViewDkIn, aViewOkOut
    };
    // Slot numbers in the descriptions count from one, the array indices from zero: slot 6 is
    // SETFORMULAR[5]. Position matters as well as kind, since ЦК SDH at index 5 enables aViewDkIn
    // but at index 7 does not.
    const Case cases[] = {
        {"nothing configured", [](TDeviceImage&) {}, false, false, false},
        {"ВЧ as the receiver's reserve", [](TDeviceImage& d) { d.PARAM_.PA_PRM.CH_RESERV = CHANNEL_VCH; }, true, false,
            false},
        {"ВЧ as the transmitter's additional", [](TDeviceImage& d) { d.PARAM_.PA_PRD.CH_ADD = CHANNEL_VCH; }, true,
            false, false},
        // Retransmission and the other services do not count.
        {"ВЧ elsewhere",
            [](TDeviceImage& d) {
                d.PARAM_.PA_PRM.CH_TRANS = 1;
                d.PARAM_.KD.CH_MAIN = CHANNEL_VCH;
            },
            false, false, false},
        {"ЦК SDH in slot 6", [](TDeviceImage& d) { d.PARAM_.SETFORMULAR[5].TIP = I_SDH; }, false, true, false},
        {"ЦК SDH in slot 8", [](TDeviceImage& d) { d.PARAM_.SETFORMULAR[7].TIP = I_SDH; }, false, false, false},
        {"БОИ in slot 5", [](TDeviceImage& d) { d.PARAM_.SETFORMULAR[4].TIP = I_BOI; }, false, false, true},
        // What the terminal reports does not matter, only the configuration.
        {"БОИ reported only", [](TDeviceImage& d) { d.GETFORMULARS[4].TIP = I_BOI; }, false, false, false},
    };
    for (const Case& c : cases) {
        // Each row starts from a new image, so a setting made by one row cannot enable a view in
        // the next.
        TDeviceImage img;
        c.set(img);
        EXPECT_EQ(VIEW_ENABLED(img, "aViewTchIn"), c.tch) << c.what;
        EXPECT_EQ(VIEW_ENABLED(img, "aViewVh"), c.tch) << c.what;
        EXPECT_EQ(VIEW_ENABLED(img, "aViewBmk"), c.tch) << c.what;
        EXPECT_EQ(VIEW_ENABLED(img, "aViewDkIn"), c.dk) << c.what;
        EXPECT_EQ(VIEW_ENABLED(img, "aViewOkOut"), c.ok) << c.what;
        // aViewEvent does not depend on the configuration and must stay enabled in every row,
        // including the one with nothing configured.
        EXPECT_TRUE(VIEW_ENABLED(img, "aViewEvent")) << c.what;
    }
}

TEST(BlockWindows, KindsOfWindows)
{
    EXPECT_TRUE(IS_BLOCK_WINDOW(TFormId::ta_ats));
    EXPECT_TRUE(IS_BLOCK_WINDOW(TFormId::bmk_param));
    EXPECT_FALSE(IS_BLOCK_WINDOW(TFormId::event));
    EXPECT_EQ(BLOCK_FORM(TBlockWindow::SIGN), TFormId::sign);
}

} // namespace
