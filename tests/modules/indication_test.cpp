/*
 * Checks how a terminal's raw context bytes become the lamp window: masks for each lamp block,
 * lamps lit by journal events, tone texts, the blocks a configuration shows and the rectangles
 * they occupy. Lamp checks load a byte array with a single value set, so a wrong offset shows up
 * as a dark or misplaced lamp. The cross-view tests follow one chain: a byte image goes through
 * REFRESH_CONNECT, then its table and the anchors taken from a visibility record go to
 * CROSS_PICTURE, whose lines and texts are compared with worked coordinates.
 */
#include "events/event_store.h"
#include "modules/indication.h"
#include "modules/indication_cross.h"
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

// The context as the terminal sends it, one byte set.
TIndik indikWith(int offset, uint8_t value)
{
    // Zeroed, so a lamp found lit can come from the chosen byte alone. The index is not checked,
    // so offset must stay below SIZE_INDIK.
    std::array<uint8_t, SIZE_INDIK> bytes{};
    bytes[size_t(offset)] = value;
    TIndik r;
    r.load(bytes.data());
    return r;
}

TEST(Indication, LampOffsetsFollowTheContextLayout)
{
    // Blocks take four bytes each, with two gaps: block 7 ends at byte 31 but block 8 starts at
    // 36, and block 33 ends at 139 but block 34 starts at 148. A number outside 0…35 gives -1.
    const std::pair<int, int> cases[] = {{0, 0}, {7, 28}, {8, 36}, {16, 68}, {17, 72}, {25, 104}, {26, 108}, {33, 136},
        {34, 148}, {35, 152}, {36, -1}, {-1, -1}};
    for (auto [block, offset] : cases)
        EXPECT_EQ(LAMP_OFFSET(block), offset) << block;
    // Byte 36 = 0x05 lights lamps 1 and 3 of block 8.
    EXPECT_EQ(LAMP_MASK(indikWith(36, 0x05), 8), 0x05u);
    // Byte k of a block holds lamps 8k + 1 … 8k + 8.
    EXPECT_EQ(LAMP_MASK(indikWith(155, 0x80), 35), 0x80000000u);
    EXPECT_EQ(LIT_LAMPS(indikWith(32, 0xFF)), (std::array<uint32_t, N_LAMP_BLOCKS>{})); // unused bytes
    // Blocks 34 and 35 continue the command numbers of another block, so their first lamp is 33
    // rather than 1.
    EXPECT_EQ(FIRST_LAMP_NUMBER(34), 33);
    EXPECT_EQ(FIRST_LAMP_NUMBER(8), 1);
    EXPECT_EQ(LAMP_BLOCK_CAPTION(34), QStringLiteral("-> вх. модуль ТЧ ПРМ доп. 64 ПА"));
    EXPECT_EQ(LAMP_BLOCK_CAPTION(36), QString());
}

TEST(Indication, AShortAnswerTurnsTheMissingLampsOff)
{
    // Forty bytes end exactly on a block boundary: block 8 is complete and block 9 has nothing,
    // which catches an error of one byte either way.
    std::vector<uint8_t> answer(40, 0xFF);
    const auto r = INDIK_FROM_ANSWER(answer.data(), int(answer.size()));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(LAMP_MASK(*r, 0), 0xFFFFFFFFu);
    EXPECT_EQ(LAMP_MASK(*r, 8), 0xFFFFFFFFu); // bytes 36…39 came
    EXPECT_EQ(LAMP_MASK(*r, 9), 0u);          // 40… did not
    EXPECT_EQ(LAMP_MASK(*r, 26), 0u);
    std::vector<uint8_t> tooLong(161, 1);
    EXPECT_FALSE(INDIK_FROM_ANSWER(tooLong.data(), 161).has_value());
    // An empty answer is the shortest short one, not an error, while one that is too long is
    // refused.
    EXPECT_TRUE(INDIK_FROM_ANSWER(nullptr, 0).has_value());
}

TEST(Indication, EventLampsComeFromTheJournal)
{
    TEventStore store;
    TEvent ev;
    ev.KS_VALID = true;
    ev.TIP = EV_COM_PA;
    ev.CODE = EVENT_ON_PA;
    ev.SOURCE = 23; // voice receiver, command 40: entry 21, block 34
    ev.DATA = 40;
    store.ADD_EVENT(ev);
    ev.SOURCE = 26; // output module, command 3: entry 11, block 26
    ev.DATA = 3;
    store.ADD_EVENT(ev);
    // DATA stays 3 from the record before, so this event would light a lamp if its source had a
    // block.
    ev.SOURCE = 16; // the supervisor's entry is not shown
    store.ADD_EVENT(ev);
    const auto lamps = EVENT_LAMPS(store);
    EXPECT_EQ(lamps[34], 1u << 7);
    EXPECT_EQ(lamps[26], 1u << 2);
    // Counting the lit blocks catches a stray lamp in any block not named above.
    int lit = 0;
    for (uint32_t m : lamps)
        lit += m != 0;
    EXPECT_EQ(lit, 2);

    // Entry i carries only bit i, so the bit found in a block names the entry that feeds it: bit 9
    // in block 16 means entry 9.
    std::array<uint32_t, 23> v{};
    for (int i = 0; i < 23; ++i)
        v[size_t(i)] = 1u << i;
    const auto shown = EVENT_LAMPS(v);
    EXPECT_EQ(shown[8], 1u << 1);
    EXPECT_EQ(shown[16], 1u << 9);
    EXPECT_EQ(shown[25], 1u << 19);
    EXPECT_EQ(shown[26], 1u << 11);
    EXPECT_EQ(shown[33], 1u << 18);
    EXPECT_EQ(shown[35], 1u << 22);
    EXPECT_EQ(shown[0], 0u);

    // A lamp set in both masks is LIT, so the present state wins over the remembered event.
    EXPECT_EQ(LAMP_LOOK(0b01, 0b11, 0), TLampLook::LIT);
    EXPECT_EQ(LAMP_LOOK(0b01, 0b11, 1), TLampLook::EVENT);
    EXPECT_EQ(LAMP_LOOK(0b01, 0b11, 2), TLampLook::OFF);
    // Lamp 32 lies past a 32-bit mask. It must be rejected before any shift, because shifting by
    // the full width is undefined.
    EXPECT_EQ(LAMP_LOOK(~0u, ~0u, 32), TLampLook::OFF);
}

// The blocks a configuration shows.
std::set<int> shownBlocks(const TIndikVisibility& v)
{
    std::set<int> s;
    for (int b = 0; b < N_LAMP_BLOCKS; ++b)
        if (v.BLOCK[size_t(b)])
            s.insert(b);
    return s;
}

TEST(Indication, VisibilityFollowsTheConfiguration)
{
    // Slots in the table count from 0, so {2, I_CS} is slot 3. The same module in slot 4 shows
    // only the second group of ports under firmware 35 but both groups under 36.
    const std::set<int> ports12 = {1, 2, 9, 10, 18, 19, 27, 28}, ports34 = {3, 4, 11, 12, 20, 21, 29, 30};
    struct Case {
        const char* what;
        std::vector<std::pair<int, uint8_t>> fitted;
        uint8_t firmware;
        std::set<int> shown;
    };
    auto plus = [](std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    const Case cases[] = {
        {"nothing fitted", {}, 35, {}},
        {"ЦС-ПА in slot 3, firmware 35", {{2, I_CS}}, 35, ports12},
        {"ЦС-ПА in slot 4, firmware 35", {{3, I_CS}}, 35, ports34},
        {"ЦС-ПА in slot 4, firmware 36", {{3, I_CS}}, 36, plus(ports12, ports34)},
        {"ВХ16 and ВЫХ16", {{0, I_VH16}, {1, I_VIH16}}, 35, {0, 8, 17, 26}},
        {"ВХ and ВЫХ", {{0, I_VH}, {1, I_VIH}}, 35, {0, 8, 17, 26}},
        {"one ЦК SDH", {{5, I_SDH}}, 35, {5, 13, 22, 31}},
        {"two ЦК SDH", {{5, I_SDH}, {6, I_SDH}}, 35, {5, 13, 22, 31, 6, 7, 14, 15, 23, 24, 32, 33}},
        {"БР", {{4, I_BR}}, 35, {5, 13, 22, 31}},
        {"БОИ", {{4, I_BOI}}, 35, {6, 7, 14, 15, 23, 24, 32, 33}},
        {"НЧ", {{4, I_NCH}}, 35, {16, 25}},
    };
    for (const Case& c : cases) {
        // A new record for each case keeps modules of the previous case out of the result.
        TParam p;
        for (auto [slot, tip] : c.fitted)
            p.SETFORMULAR[size_t(slot)].TIP = tip;
        const TIndikVisibility v = SETTIPVIS(p, c.firmware);
        EXPECT_EQ(shownBlocks(v), c.shown) << c.what;
        // Each tone panel must appear together with its lamp block, 16 for receiving and 25 for
        // transmitting.
        EXPECT_EQ(v.RX_TONE, c.shown.count(16) == 1) << c.what;
        EXPECT_EQ(v.TX_TONE, c.shown.count(25) == 1) << c.what;
    }
    // The voice channel as any of the receiver's channels shows its side only.
    TParam p;
    p.PA_PRM.CH_ALARM = CHANNEL_NCH;
    EXPECT_EQ(shownBlocks(SETTIPVIS(p, 35)), (std::set<int>{16}));
    // Reset first, or the receiver's channel set above would still show block 16.
    p = TParam{};
    p.PA_PRD.CH_RESERV = CHANNEL_VCH;
    EXPECT_EQ(shownBlocks(SETTIPVIS(p, 35)), (std::set<int>{25}));
    EXPECT_TRUE(ALL_VISIBLE().BLOCK[34]);
}

TEST(Indication, ToneTexts)
{
    TContextPRM prm;
    prm.ACURFREQIN1 = 3;
    prm.ACURFREQIN2 = 4;
    prm.ACURRCF = 0;
    prm.ACURRCF2 = 7;
    prm.ACURRRZF = 0x25; // А = 5, Б = 2
    const auto rx = RX_TONE_LAMPS(prm);
    EXPECT_EQ(rx[0], (TToneLamp{true, QStringLiteral("Код F1 = 3   Код РЗ А = 5")}));
    EXPECT_EQ(rx[1], (TToneLamp{true, QStringLiteral("Код F2 = 4   Код РЗ Б = 2")}));
    EXPECT_EQ(rx[2], (TToneLamp{false, QString()}));
    EXPECT_EQ(rx[3], (TToneLamp{true, QStringLiteral("Код КЧ2             = 7")}));
    // The low half is zero, so the А part disappears from the text instead of reading 0.
    prm.ACURRRZF = 0x10; // Б only
    EXPECT_EQ(RX_TONE_LAMPS(prm)[0].TEXT, QStringLiteral("Код F1 = 3"));

    TContextPRD prd;
    for (const TToneLamp& l : TX_TONE_LAMPS(prd))
        EXPECT_FALSE(l.LIT);
    // Three 16-bit values, low byte first. Frequencies are stored in tens of hertz, so 100 reads
    // as 1000 Гц.
    const uint8_t wire[] = {100, 0, 200, 0, 0x00, 0x40}; // 1000 Hz, 2000 Hz, 16384
    prd.load(wire);
    const auto tx = TX_TONE_LAMPS(prd);
    EXPECT_EQ(tx[0], (TToneLamp{true, QStringLiteral("Частота 1   = 1000 Гц")}));
    EXPECT_EQ(tx[1], (TToneLamp{true, QStringLiteral("Частота 2   = 2000 Гц")}));
    EXPECT_EQ(tx[2], (TToneLamp{true, QStringLiteral("Амплитуда = 50 %")}));
}

TEST(Indication, ToneLampsOfTheStoredRecords)
{
    TContextPRM prm;
    prm.ACURFREQIN1 = 3;
    prm.ACURRCF2 = 7;
    prm.ACURRRZF = 0x25;
    EXPECT_EQ(RX_TONE_LAMPS(prm)[0].TEXT, QStringLiteral("Код F1 = 3   Код РЗ А = 5"));
    EXPECT_EQ(RX_TONE_LAMPS(prm)[3].TEXT, QStringLiteral("Код КЧ2             = 7"));
    // The Б code is 2 here, yet the lamp stays off because ACURFREQIN2 was never set: the
    // frequency code decides.
    EXPECT_FALSE(RX_TONE_LAMPS(prm)[1].LIT);
    TContextPRD prd;
    prd.FREQ2 = 200;
    prd.AMPL = 32767;
    const auto tx = TX_TONE_LAMPS(prd);
    EXPECT_FALSE(tx[0].LIT);
    EXPECT_EQ(tx[1].TEXT, QStringLiteral("Частота 2   = 2000 Гц"));
    EXPECT_EQ(tx[2].TEXT, QStringLiteral("Амплитуда = 100 %"));
}

TEST(Indication, Layout)
{
    // Rows are 70 high starting at y = 10, so block 7 lies at 10 + 7 * 70 = 500. The receiver's
    // tone panel takes the next row, and blocks 34 and 35 take the tenth row of their columns.
    EXPECT_EQ(LAMP_BLOCK_RECT(0), QRect(6, 10, 190, 70));
    EXPECT_EQ(LAMP_BLOCK_RECT(7), QRect(6, 500, 190, 70));
    EXPECT_EQ(RX_TONE_RECT(), QRect(6, 570, 190, 70));
    EXPECT_EQ(LAMP_BLOCK_RECT(8), QRect(196, 10, 190, 70));
    EXPECT_EQ(LAMP_BLOCK_RECT(34), QRect(196, 640, 190, 70));
    EXPECT_EQ(CROSS_RECT(), QRect(387, 7, 190, 706));
    EXPECT_EQ(LAMP_BLOCK_RECT(17), QRect(579, 10, 190, 70));
    EXPECT_EQ(LAMP_BLOCK_RECT(35), QRect(579, 640, 190, 70));
    EXPECT_EQ(LAMP_BLOCK_RECT(26), QRect(769, 10, 190, 70));
    EXPECT_EQ(TX_TONE_RECT(), QRect(769, 570, 190, 70));
    EXPECT_TRUE(LAMP_BLOCK_RECT(36).isNull());
    EXPECT_EQ(LAMP_RECT(QRect(6, 10, 190, 70), 0), QRect(10, 24, 10, 10));
    // With eight lamps to a row, lamp 9 is the second one in the second row: x = 6 + 4 + 23, y =
    // 10 + 14 + 14.
    EXPECT_EQ(LAMP_RECT(QRect(6, 10, 190, 70), 9), QRect(33, 38, 10, 10));
}

// --- Cross view ---

std::optional<TCross> cross(std::initializer_list<int> image)
{
    // An empty list reaches REFRESH_CONNECT with length 0 and possibly a null pointer, which must
    // count as unreadable.
    std::vector<uint8_t> b;
    for (int v : image)
        b.push_back(uint8_t(v));
    return REFRESH_CONNECT(b.data(), int(b.size()));
}

TEST(IndicationCross, RangeTextsByRunLength)
{
    // The second argument is a length, not the last number: (33, 32) ends at 33 + 32 - 1 = 64. A
    // run of two is listed without a dash.
    EXPECT_EQ(CROSS_RANGE_TEXT(1, 1), QStringLiteral(" 1 "));
    EXPECT_EQ(CROSS_RANGE_TEXT(1, 2), QStringLiteral(" 1  2 "));
    EXPECT_EQ(CROSS_RANGE_TEXT(1, 3), QStringLiteral(" 1- 3 "));
    EXPECT_EQ(CROSS_RANGE_TEXT(1, 32), QStringLiteral(" 1-32 "));
    EXPECT_EQ(CROSS_RANGE_TEXT(33, 32), QStringLiteral("33-64 "));
}

// An image holds the input list and the output list, each ended by 0, then the records, ended by
// another 0. A record is an input position, first command and run length, then pairs of output
// position and first command up to a 0. Positions count from 1 within the lists. Bit 0x80 of the
// length disables the record, so 0x82 is a disabled run of two.
TEST(IndicationCross, RecordsBecomeConnections)
{
    // Inputs Вх, ПРМ доп; outputs ПРД, ПРД доп.
    const auto c = cross({1, 10, 0, 9, 10, 0, 1, 1, 3, 1, 1, 0, // Вх 1-3 → ПРД 1-3
        2, 1, 1, 2, 5, 0,                                       // ПРМ доп 33 → ПРД доп 37
        1, 10, 0x82, 2, 1, 0,                                   // disabled: not drawn
        1, 31, 4, 1, 1, 0,                                      // run past 32: skipped
        3, 1, 1, 1, 1, 0,                                       // input position beyond the list: skipped
        0});
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->IN_TEXT[0], QStringLiteral(" 1- 3 "));
    EXPECT_TRUE(c->CONNECT[0][8]);
    EXPECT_EQ(c->OUT_TEXT[0][8], QStringLiteral(" 1- 3 "));
    EXPECT_FALSE(c->CONNECT[0][9]); // only through the disabled record
    EXPECT_EQ(c->IN_TEXT[9], QStringLiteral("33 "));
    EXPECT_TRUE(c->CONNECT[9][9]);
    EXPECT_EQ(c->OUT_TEXT[9][9], QStringLiteral("37 "));
    EXPECT_EQ(c->DISABLED, 1);
    EXPECT_EQ(c->SKIPPED, 2);
    // The total proves that the disabled and skipped records left no connection elsewhere in the
    // table.
    int connections = 0;
    for (const auto& row : c->CONNECT)
        for (bool b : row)
            connections += b;
    EXPECT_EQ(connections, 2);

    // Lists that cannot be read change nothing.
    EXPECT_FALSE(cross({0, 9, 0, 0}).has_value());
    EXPECT_FALSE(cross({}).has_value());
}

TEST(IndicationCross, TextsKeepAtMostThirtyTwoCharacters)
{
    // Twenty single commands at three characters each would need 60, so both texts have to be cut.
    // The beginning is what survives.
    std::vector<uint8_t> b = {1, 0, 9, 0};
    for (int cmd = 1; cmd <= 20; ++cmd)
        b.insert(b.end(), {1, uint8_t(cmd), 1, 1, uint8_t(cmd), 0});
    b.push_back(0);
    const auto c = REFRESH_CONNECT(b.data(), int(b.size()));
    ASSERT_TRUE(c.has_value());
    EXPECT_EQ(c->IN_TEXT[0].size(), CROSS_TEXT_MAX);
    EXPECT_EQ(c->OUT_TEXT[0][8].size(), CROSS_TEXT_MAX);
    EXPECT_TRUE(c->IN_TEXT[0].startsWith(QStringLiteral(" 1  2  3 ")));
}

TEST(IndicationCross, LinesJoinVisibleInputsToVisibleOutputs)
{
    const auto c = cross({1, 0, 9, 1, 0, 1, 1, 3, 1, 1, 2, 1, 0, 0}); // Вх → ПРД and Вых
    ASSERT_TRUE(c.has_value());
    const TCrossAnchors all = CROSS_ANCHORS(ALL_VISIBLE());
    EXPECT_EQ(all.IN[0], (TCrossAnchor{45, true}));   // middle of block 8
    EXPECT_EQ(all.OUT[8], (TCrossAnchor{605, true})); // middle of block 25
    const QRect area = CROSS_RECT();
    // QRect::right() is left + width - 1, one pixel short of the edge the lines run to, so the
    // edge is computed here.
    const int left = area.left(), right = area.left() + area.width();

    const TCrossPicture slanted = CROSS_PICTURE(*c, all, area, TLineStyle::SLANTED, false);
    EXPECT_EQ(slanted.PEN, 2);
    EXPECT_EQ(slanted.TITLE, QStringLiteral("     Маршрутизатор"));
    EXPECT_EQ(slanted.FRAME, area.adjusted(3, 3, -3, -3));
    ASSERT_EQ(slanted.LINES.size(), 2u);
    // Ten visible outputs: spacing 70 div 12 = 5, the first line 5 spacings above the middle.
    const TCrossLine& toPrd = slanted.LINES[1];
    // The image names ПРД first, but lines come in output order, so output 8 is the second line.
    EXPECT_EQ(toPrd.OUTPUT, 8);
    EXPECT_EQ(toPrd.COLOUR, CROSS_INPUT_COLOUR(0));
    const int ty = 605 - 25;
    EXPECT_EQ(toPrd.SEGMENTS.front(), QLine(left, 45, left + 10, 45));
    EXPECT_EQ(toPrd.SEGMENTS[2], QLine(right - 10, ty, right, ty));
    EXPECT_EQ(toPrd.SEGMENTS[3], QLine(right - 6, ty - 3, right, ty));
    EXPECT_EQ(toPrd.SEGMENTS[4], QLine(right - 6, ty + 3, right, ty));
    // The input's text, then each pair's text ending at the right edge.
    ASSERT_EQ(slanted.TEXTS.size(), 3u);
    EXPECT_EQ(slanted.TEXTS[0].AT, QPoint(left + 20, 45));
    EXPECT_EQ(slanted.TEXTS[0].TEXT, QStringLiteral(" 1- 3 "));
    // The text has six characters at 7 pixels each and is placed so that it ends at the edge.
    EXPECT_EQ(slanted.TEXTS[2].AT, QPoint(right - 7 * 6, ty));

    const TCrossPicture square = CROSS_PICTURE(*c, all, area, TLineStyle::RIGHT_ANGLED, true);
    EXPECT_EQ(square.PEN, 4);
    // The vertical part of input 0 stands one step of 190 div 11 = 17 pixels from the left, so
    // different inputs can turn at different places.
    const int x = left + 1 * (190 / 11);
    EXPECT_EQ(square.LINES[1].SEGMENTS[0], QLine(left, 45, x, 45));
    EXPECT_EQ(square.LINES[1].SEGMENTS[1], QLine(x, 45, x, ty));

    // A hidden output draws no line; a hidden input draws nothing at all.
    TIndikVisibility vis = ALL_VISIBLE();
    // Block 17 carries output 0, so only the line to output 8 remains.
    vis.BLOCK[17] = false;
    EXPECT_EQ(CROSS_PICTURE(*c, CROSS_ANCHORS(vis), area, TLineStyle::SLANTED, false).LINES.size(), 1u);
    // Block 25 is still visible, so the empty picture is due to the hidden input alone.
    vis.BLOCK[8] = false;
    const TCrossPicture none = CROSS_PICTURE(*c, CROSS_ANCHORS(vis), area, TLineStyle::SLANTED, false);
    EXPECT_TRUE(none.LINES.empty());
    EXPECT_TRUE(none.TEXTS.empty());
}

} // namespace
