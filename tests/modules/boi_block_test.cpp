/*
 * Tests the logic of the БОИ block without a device: answers are handed in as byte arrays, and
 * results come back as values, texts and lamp colours. Parameters arrive in parts that are
 * gathered, applied to records, unpacked into editable state, packed again with range checks and
 * sent as a checksummed page. Retransmission tables take another path, in which an answer is
 * matched to the pending request by its start address. Most tests also check what must stay
 * unchanged when something is refused.
 */
#include "modules/boi_block.h"
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Each byte is 13 above the one before, modulo 256: seed 5 gives 5, 18, 31. Bytes differ across a
// whole 128-byte page, so a part joined in the wrong place is noticed.
QByteArray pattern(int n, int seed)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char(uint8_t(seed + 13 * i));
    return b;
}

// Only a view of the array, valid while the array lives and is not changed.
const uint8_t* data(const QByteArray& b)
{
    return reinterpret_cast<const uint8_t*>(b.constData());
}

} // namespace

// Each part is gathered in its own buffer and taken only when whole.
TEST(BoiBlock, PartAssembly)
{
    using S = TBoiPartRead::TStep;
    const QByteArray page = pattern(128, 5);

    // Whole in one answer.
    TBoiPartRead read;
    // A page is a start and a size. The start also tells the parts apart: 0 and 129 for the two
    // ports, 258 for the single additional byte.
    EXPECT_EQ(read.start(4, 0), (TPage{0, 128}));
    S s = read.answer(4, "rdParam_boi_1", 0, data(page), 128);
    EXPECT_EQ(s.kind, S::complete);
    EXPECT_EQ(s.bytes, page);
    EXPECT_FALSE(read.active());

    // Port 2: 100 bytes, then the 28 missing at start 257.
    EXPECT_EQ(read.start(4, 1), (TPage{129, 128}));
    s = read.answer(4, "rdParam_boi_2", 129, data(page), 100);
    ASSERT_EQ(s.kind, S::next);
    // The next request asks for what is missing, 128 - 100 = 28 bytes.
    EXPECT_EQ(s.page, (TPage{257, 28}));
    s = read.answer(4, "rdParam_boi_2", 257, data(page) + 100, 28);
    ASSERT_EQ(s.kind, S::complete);
    EXPECT_EQ(s.bytes, page);

    // Short, then empty: the read ends and nothing is taken.
    read.start(4, 1);
    EXPECT_EQ(read.answer(4, "rdParam_boi_2", 129, data(page), 100).kind, S::next);
    // An empty answer cannot bring the read forward, so it ends it. The text counts the 100 bytes
    // received before.
    s = read.answer(4, "rdParam_boi_2", 257, data(page), 0);
    EXPECT_EQ(s.kind, S::failed);
    EXPECT_EQ(s.text,
        QStringLiteral("Неполный ответ rdParam_boi_2 блока БОИ: прочитано 100 из 128 байт, параметры не изменены"));
    EXPECT_FALSE(read.active());

    // Another slot's, another identifier's or another start's answer is not ours.
    read.start(4, 0);
    // Ignored answers leave the read active, which the matching answer after them proves by
    // completing it at once.
    EXPECT_EQ(read.answer(5, "rdParam_boi_1", 0, data(page), 128).kind, S::ignored);
    EXPECT_EQ(read.answer(4, "rdParam_boi_2", 0, data(page), 128).kind, S::ignored);
    EXPECT_EQ(read.answer(4, "rdParam_boi_1", 128, data(page), 128).kind, S::ignored);
    EXPECT_EQ(read.answer(4, "rdParam_boi_1", 0, data(page), 128).kind, S::complete);

    // Longer than asked: refused.
    read.start(4, 2);
    // One byte was asked for and two came. The failure ends the read, so it has to be started
    // again below.
    EXPECT_EQ(read.answer(4, "rdParam_boi_dop", 258, data(page), 2).kind, S::failed);
    read.start(4, 2);
    s = read.answer(4, "rdParam_boi_dop", 258, data(page), 1);
    EXPECT_EQ(s.kind, S::complete);
    EXPECT_EQ(s.bytes.size(), 1);
}

TEST(BoiBlock, WholePartsReplaceOnlyTheirRecord)
{
    TParam_boi p1, p2;
    TAdditionalParam_boi dop;
    // Row 50 lies beyond the 128-byte page, and the other two values belong to records that port
    // 1's page must not touch. They serve as markers for what has to survive.
    p1.MASK_FILTER[50] = 0x1234;
    p2.N_OK = 9;
    dop.RESERV[0] = 7;
    const QByteArray page = pattern(128, 9);
    applyBoiPart(0, page, p1, p2, dop);
    EXPECT_EQ(p1.N_OK, uint8_t(page[0]));
    EXPECT_EQ(p1.MASK_FILTER[50], 0x1234u);
    EXPECT_EQ(p2.N_OK, 9);
    applyBoiPart(1, page.left(100), p1, p2, dop); // not whole: nothing
    EXPECT_EQ(p2.N_OK, 9);
    // The additional part is a single byte: MODE changes while RESERV keeps its 7.
    applyBoiPart(2, QByteArray(1, char(3)), p1, p2, dop);
    EXPECT_EQ(dop.MODE, 3);
    EXPECT_EQ(dop.RESERV[0], 7);
}

// The page's last two bytes are the sum of bytes 0…125; the filter bits
// beneath them cannot be set and are not listed.
TEST(BoiBlock, PageChecksum)
{
    TParam_boi p;
    p.N_OK = 4;
    // The length counts bytes, four for each row of 32 commands, so 116 stands for 29 rows.
    p.LENGTH_PA = 4 * 29;
    p.MODE = 1;
    p.RESERV[3] = 9;
    for (size_t r = 0; r < TParam_boi::ROWS; ++r)
        p.MASK_FILTER[r] = 0xFFFFFFFFu;
    TBoiPortState s = unpack(p);
    // pack returns an error or nothing, so false means that the record was accepted. It also
    // clears the reserved bytes, as the next check shows.
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.RESERV, (std::array<uint8_t, 9>{}));
    const QByteArray page = boiPortPage(p);
    ASSERT_EQ(page.size(), 128);
    // The sum is kept to 16 bits and stored low byte first. Here it is 4 + 116 + 1 + 114 × 255 =
    // 29191, or 0x7207.
    uint16_t sum = 0;
    for (int i = 0; i < 126; ++i)
        sum = uint16_t(sum + uint8_t(page[i]));
    EXPECT_EQ(uint8_t(page[126]), sum & 0xFF);
    EXPECT_EQ(uint8_t(page[127]), sum >> 8);
    EXPECT_EQ(p.KS, sum);
    // The page has 12 bytes of settings and 29 rows of 4 bytes, so its last two bytes are the
    // upper half of row 28. The checksum therefore shares storage with filter bits 16…31 of that
    // row.
    EXPECT_EQ(p.MASK_FILTER[28] >> 16, sum);

    EXPECT_TRUE(boiMaskBitUsable(28, 15));
    EXPECT_FALSE(boiMaskBitUsable(28, 16));
    EXPECT_TRUE(boiMaskBitUsable(27, 31));
    const TListRows rows = listing(p, 0);
    // Five heading rows come first, then one for each filter row, so index 33 is row 28.
    ASSERT_EQ(rows.size(), 5u + 29u);
    EXPECT_EQ(rows[5].NAME_PARAM, QStringLiteral("Прием команд от передатчика № 1"));
    EXPECT_EQ(rows[5].VALUE, QStringLiteral(" [ 1...32 ]"));
    EXPECT_EQ(rows[33].VALUE, QStringLiteral(" [ 1...16 ]"));

    TBoiIndik panel;
    panel.type = 1;
    panel.rows = p.MASK_FILTER;
    // Four rows are visible, so start 25 is the last possible one and puts row 28 at panel row 3.
    panel.writeViewStart(25);
    EXPECT_EQ(panel.lamp(3, 15), GREEN_LED);
    // Bit 16 is really set, as the lowest bit of the checksum 0x7207, but it is no filter bit, so
    // its lamp stays grey and clicks there are refused.
    EXPECT_EQ(panel.lamp(3, 16), GRAY_LED);
    EXPECT_FALSE(panel.click(3, 20));
    EXPECT_EQ(panel.rows[28], p.MASK_FILTER[28]);
}

TEST(BoiBlock, MaskTexts)
{
    // Bit n stands for command n + 1: bits 0…3 and 5 give 1...4, 6. An empty mask keeps its
    // brackets here.
    EXPECT_EQ(boiMaskText(0b101111), QStringLiteral(" [ 1...4, 6 ]"));
    EXPECT_EQ(boiMaskText(0b11), QStringLiteral(" [ 1, 2 ]"));
    EXPECT_EQ(boiMaskText(0xE0000000u), QStringLiteral(" [ 30...32 ]"));
    EXPECT_EQ(boiMaskText(0x80000101u), QStringLiteral(" [ 1, 9, 32 ]"));
    EXPECT_EQ(boiMaskText(0), QStringLiteral(" [  ]"));
}

// A read asked for port 1 goes to port 1 even after the user has switched
// to port 2's tab; the rows come from the served start.
TEST(BoiBlock, RetransmissionAnswersRouteByTheServedRequest)
{
    std::array<std::array<uint32_t, TParam_boi::ROWS>, 2> retr{};
    TBoiDspRead dsp;
    EXPECT_EQ(dsp.request(0, 0), uint16_t(0xC700));
    EXPECT_EQ(dsp.request(0, 1), std::nullopt);     // one pending read per port
    // Each row takes 8 bytes, so row 5 starts 5 × 8 = 0x28 past 0xC700.
    EXPECT_EQ(dsp.request(1, 5), uint16_t(0xC728)); // tab 1, panel scrolled to row 5
    // Four rows of four 16-bit words make 32 bytes. Only the high byte of each word counts, and
    // the first word gives the lowest byte of the row: 01, 02, 03, 04 become 0x04030201.
    QByteArray answer(32, '\0');
    for (int r = 0; r < 4; ++r)
        for (int b = 0; b < 4; ++b) {
            answer[r * 8 + b * 2] = char(0x55); // low bytes are not used
            answer[r * 8 + b * 2 + 1] = char(uint8_t(0x10 * r + b + 1));
        }
    TBoiDspRead::TResult res = dsp.answer(0xC700, data(answer), 32, retr);
    EXPECT_EQ(res.kind, TBoiDspRead::TResult::stored);
    EXPECT_EQ(res.port, 0);
    EXPECT_EQ(retr[0][0], 0x04030201u);
    EXPECT_EQ(retr[0][3], 0x34333231u);
    EXPECT_EQ(retr[1], (std::array<uint32_t, TParam_boi::ROWS>{}));

    // A short answer stores nothing but still ends the request, so the full answer that follows is
    // ignored until the row is asked for again.
    res = dsp.answer(0xC728, data(answer), 31, retr); // short: refused
    EXPECT_EQ(res.kind, TBoiDspRead::TResult::refused);
    EXPECT_EQ(res.port, 1);
    EXPECT_FALSE(res.text.isEmpty());
    EXPECT_EQ(retr[1][5], 0u);
    EXPECT_EQ(dsp.answer(0xC728, data(answer), 32, retr).kind, TBoiDspRead::TResult::ignored); // no longer pending

    ASSERT_EQ(dsp.request(1, 5), uint16_t(0xC728));
    res = dsp.answer(0xC728, data(answer), 32, retr);
    EXPECT_EQ(res.firstRow, 5);
    // Row 6 is the second row of the answer, as the read began at row 5.
    EXPECT_EQ(retr[1][6], 0x14131211u);
    // Port 0 has no request pending any more; this one is refused because rows 26…29 would pass
    // the last row, 28.
    EXPECT_EQ(dsp.request(0, 26), std::nullopt);
}

TEST(BoiBlock, ContextTextsAndLamps)
{
    TContext_boi c;
    c.TIP = I_BOI;
    c.VERSION = 21;
    c.MODE_PRM = 3;
    c.MODE_PRD = 9;
    // The lowest two bits hold the overall state, bits 2…4 port 1 and bits 5…7 port 2: 0x24 is 1
    // << 2 plus 1 << 5.
    c.CONDITION_PRD = 0x24; // overall 0, port 1 = 1, port 2 = 1
    c.CONDITION_PRM = 0x03;
    c.ALARM = 0x0C00;
    c.PA1_PRM = 0x1;
    c.PA1_PRM_FIX = 0x3;
    c.BER2 = 17;
    c.KADR1 = 8;
    const TBoiContextView v = contextView(c);
    EXPECT_EQ(v.block, QStringLiteral("Блок БОИ"));
    EXPECT_EQ(v.version, QStringLiteral("Версия 2.1"));
    EXPECT_EQ(v.modePrm, BLUE_LED);
    EXPECT_EQ(v.modePrd, GRAY_LED);
    EXPECT_EQ(v.statePrd, QStringLiteral("OK: Прд ПА  \\  OС: Прд ПА"));
    EXPECT_EQ(v.statePrm, QStringLiteral("Старт"));
    // The same overall code 3 has another name for the transmitter than for the receiver, so the
    // flag must match the side.
    EXPECT_EQ(boiStateText(0x03, true), QStringLiteral("Инициализация"));
    // 0x6C has overall 0 and the value 3 for each port.
    EXPECT_EQ(boiStateText(0x6C, true), QStringLiteral("OK: Установка  \\  OС: Устаовка"));
    EXPECT_EQ(boiStateText(0x01, false), QString());
    for (int i = 0; i < N_BOI_ALARM_LAMPS; ++i) {
        // 0x0C00 has two bits set, so just these two lamps may be lit.
        const bool lit = BOI_ALARM_LAMPS[i].bit == ALARM_NUM_SLOT || BOI_ALARM_LAMPS[i].bit == ERR_EEPROM;
        EXPECT_EQ(v.alarms[size_t(i)], lit ? RED_LED : GRAY_LED) << BOI_ALARM_LAMPS[i].caption;
    }
    // Command 1 is active now and shows blue, command 2 is only in the fixed mask and shows red,
    // command 3 is in neither.
    EXPECT_EQ(v.commands[0][0], BLUE_LED);
    EXPECT_EQ(v.commands[0][1], RED_LED);
    EXPECT_EQ(v.commands[0][2], GRAY_LED);
    EXPECT_EQ(v.ber2, QStringLiteral("BER = 17"));
    EXPECT_EQ(v.kadr1, QStringLiteral("Кадр/мс = 8"));
}

TEST(BoiBlock, PortSettingsRefuseRatherThanWrap)
{
    TParam_boi p;
    // The address is stored from 0 and shown from 1, so 2 appears as 3.
    p.N_OK = 2;
    p.LENGTH_PA = 6; // not a multiple of 4: shown as 1, kept when untouched
    p.MODE = 5;      // "код 5"
    TBoiPortState s = unpack(p);
    EXPECT_EQ(s.address.text, QStringLiteral("3"));
    EXPECT_EQ(s.count.text, QStringLiteral("1"));
    EXPECT_EQ(comboText(boiProtocolDef(), s.protocol), QStringLiteral("код 5"));
    // Packing an untouched state must give back the same record, even with a length and a mode
    // that the fields cannot show exactly.
    TParam_boi q = p;
    ASSERT_FALSE(pack(s, q));
    EXPECT_EQ(q, p);

    struct Case {
        const char* address;
        const char* count;
        bool refused;
        // Expected stored values: address - 1 and count × 4. Count 63 gives 252; 64 would give
        // 256, which no longer fits in a byte.
        int nOk, length;
    };
    const Case cases[] = {
        {"1", "7", false, 0, 28},
        {"29", "63", false, 28, 252},
        {"0", "1", true, 0, 0}, // was silently address 1
        {"30", "1", true, 0, 0},
        {"-3", "1", true, 0, 0},
        {"5", "64", true, 0, 0}, // was packed as 0
        {"5", "0", true, 0, 0},
        {"5", "2.5", true, 0, 0},
    };
    for (const Case& c : cases) {
        TParam_boi r = p;
        TBoiPortState e = unpack(r);
        e.address.text = c.address;
        e.count.text = c.count;
        const TPackResult res = pack(e, r);
        EXPECT_EQ(bool(res), c.refused) << c.address << " " << c.count;
        if (c.refused) {
            // A refused pack changes nothing, not even the field that was valid.
            EXPECT_EQ(r, p);
        } else {
            EXPECT_EQ(r.N_OK, c.nOk);
            EXPECT_EQ(r.LENGTH_PA, c.length);
        }
    }
    TBoiPortState e = unpack(p);
    e.address.text = "30";
    EXPECT_EQ(pack(e, p)->text(),
        QStringLiteral("Значение поля «") + BOI_ADDRESS_CAPTION + QStringLiteral("» вне диапазона 1…29"));
}

TEST(BoiBlock, AdditionalPartAndListings)
{
    TAdditionalParam_boi dop;
    // The setting uses bit 0 alone, so the foreign bit 7 must survive: 0x80 becomes 0x81.
    dop.MODE = 0x80;
    TBoiAdditionalState s = unpack(dop);
    s.retranslate = true;
    ASSERT_FALSE(pack(s, dop));
    EXPECT_EQ(boiAdditionalByte(dop), QByteArray(1, char(0x81)));
    // The state was unpacked while bit 7 was set. The result 0x01 shows that pack keeps the other
    // bits of the record, not of the old state.
    dop.MODE = 0;
    s.retranslate = true;
    ASSERT_FALSE(pack(s, dop));
    EXPECT_EQ(boiAdditionalByte(dop), QByteArray(1, char(0x01)));
    const TListRows rows = listing(dop);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].PUNKT, QStringLiteral("3"));
    EXPECT_EQ(rows[1].VALUE, QStringLiteral("вкл"));

    TParam_boi p;
    p.LENGTH_PA = 8;
    p.MODE = 2;
    // Two filter rows are in use, but row 0 is empty and gets no line, so row 1 follows the five
    // heading rows at index 5.
    p.MASK_FILTER[1] = 0b101111;
    const TListRows port2 = listing(p, 1);
    ASSERT_EQ(port2.size(), 6u);
    EXPECT_EQ(port2[0].PUNKT, QStringLiteral("2"));
    EXPECT_EQ(port2[0].NAME_PARAM, QStringLiteral("Порт ОК № 2"));
    EXPECT_EQ(port2[1].NAME_PARAM, QStringLiteral("Тип протокола связи по выделенному ОК2:"));
    EXPECT_EQ(port2[1].VALUE, QStringLiteral("АКА \"Ивол\""));
    EXPECT_EQ(port2[3].VALUE, QStringLiteral("2"));
    EXPECT_EQ(port2[5].VALUE, QStringLiteral(" [ 1...4, 6 ]"));
}

TEST(BoiBlock, TabsActionsAndPanels)
{
    // A read names either the state or a part: -1 means no part, and 0…2 are the two ports and the
    // additional byte.
    EXPECT_EQ(boiTabRead(TAB_STATE_OK2, false), (TBoiTabRead{true, -1}));
    EXPECT_EQ(boiTabRead(TAB_PARAM_OK2, false), (TBoiTabRead{false, 1}));
    EXPECT_EQ(boiTabRead(TAB_PARAM_DOP, false), (TBoiTabRead{false, 2}));
    EXPECT_EQ(boiTabRead(TAB_PARAM_OK1, true), std::nullopt); // a read-all runs
    const TBoiActions a = boiActions(true, TAB_PARAM_OK2, MODE_VIVEDEN);
    EXPECT_EQ(a.rdPart, (std::array<bool, 3>{false, true, false}));
    EXPECT_EQ(a.wrPart, (std::array<bool, 3>{false, true, false}));
    // Writing is offered in the other mode only, even though the tab is the same.
    EXPECT_EQ(boiActions(true, TAB_PARAM_OK2, MODE_VVEDEN).wrPart, (std::array<bool, 3>{}));

    TBoiIndik panel;
    // Type 1 is the editable panel with green lamps; a panel left at its default type shows red
    // ones and refuses clicks.
    panel.type = 1;
    panel.writeViewStart(3);
    EXPECT_EQ(panel.rowCaption(0), QStringLiteral("ПРД № 4 : "));
    EXPECT_TRUE(panel.click(0, 5));
    EXPECT_EQ(panel.rows[3], 1u << 5);
    EXPECT_EQ(panel.lamp(0, 5), GREEN_LED);
    // Fills the row at the top of the view, row 3 here, not row 0.
    panel.setTopRow();
    EXPECT_EQ(panel.rows[3], 0xFFFFFFFFu);
    // Start 26 would need a row 29, so the view goes back to 0 instead of staying at 3.
    panel.writeViewStart(26);
    EXPECT_EQ(panel.viewStart, 0);
    panel.clearAll();
    EXPECT_EQ(panel.rows[3], 0u);
    TBoiIndik retr;
    retr.rows[0] = 1;
    EXPECT_EQ(retr.lamp(0, 0), RED_LED);
    EXPECT_FALSE(retr.click(0, 0));
}
