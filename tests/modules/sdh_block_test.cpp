/*
 * Exercises the SDH block's data path with plain values. Bytes laid out as on the wire become a
 * context, and contextView turns that into lamps and captions. On the settings side, unpack makes
 * an editable state from a parameter record, pack writes the state back, and listing renders the
 * record as text rows. A pack result that tests true is an error, so success is checked with
 * ASSERT_FALSE. Tests often reuse one state and record across several packs, so the order of steps
 * within a test matters.
 */
#include "modules/sdh_block.h"
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Each pair is a byte offset and its value. Offsets not named stay zero, so a test lists just the
// bytes it needs; an offset must be below 64.
TContext_sdh fromWire(std::initializer_list<std::pair<int, int>> set)
{
    uint8_t wire[64] = {};
    for (auto [at, v] : set)
        wire[at] = uint8_t(v);
    return TContext_sdh::FROM_WIRE(wire);
}

// Serialises the whole record and cuts out bytes 2 to 5, where TS1 lies, so the check covers the
// stored byte order and not just the integer in memory.
QByteArray ts1Bytes(const TParam_sdh& p)
{
    QByteArray b(int(TParam_sdh::SIZE), '\0');
    p.store(reinterpret_cast<uint8_t*>(b.data()));
    return b.mid(2, 4);
}

std::vector<int> lampsOf(const TSlotRow& row, TLed_sost colour)
{
    std::vector<int> k;
    for (int i = 0; i < 32; ++i)
        if (row[size_t(i)] == colour)
            k.push_back(i);
    return k;
}

} // namespace

TEST(SdhBlock, FaultAndPortLamps)
{
    // Bit k of a fault byte drives lamp k: 0x01 lights only frame lamp 0, and 0x80 only general
    // lamp 7.
    const TSdhContextView v = contextView(fromWire({{4, 0x01}, {5, 0x00}, {6, 0x80}, {3, 0x1B}, {2, 0x84}, {7, 0x10}}));
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(v.frame1[size_t(k)], k == 0 ? RED_LED : GRAY_LED) << SDH_FRAME_FAULTS[k].toStdString();
        EXPECT_EQ(v.frame2[size_t(k)], GRAY_LED);
        EXPECT_EQ(v.general[size_t(k)], k == 7 ? RED_LED : GRAY_LED) << SDH_GENERAL_FAULTS[k].toStdString();
    }
    EXPECT_EQ(SDH_FRAME_FAULTS[0], QStringLiteral("Синхронизация"));
    EXPECT_EQ(SDH_GENERAL_FAULTS[7], QStringLiteral("Память EEPROM"));
    // COND 00 01 10 11: transmitter 1 yellow, transmitter 2 left as it was,
    // receiver 1 red, receiver 2 green.
    EXPECT_EQ(v.portLamps[SDH_TX1], YELLOW_LED);
    // An empty optional means the view asks for no change of this lamp, which differs from asking
    // for grey.
    EXPECT_EQ(v.portLamps[SDH_TX2], std::nullopt);
    EXPECT_EQ(v.portLamps[SDH_RX1], RED_LED);
    EXPECT_EQ(v.portLamps[SDH_RX2], GREEN_LED);
    EXPECT_EQ(v.modeLamps, (std::array<TLed_sost, 3>{GREEN_LED, GREEN_LED, RED_LED}));
    EXPECT_EQ(v.ber, (std::array<TLed_sost, 2>{GRAY_LED, RED_LED}));
}

TEST(SdhBlock, CountersCommandsAndAddresses)
{
    // Counters arrive low byte first: 0x34 then 0x12 is 0x1234, or 4660, and a lone 0x01 in the
    // high byte at offset 31 gives 256. In the command byte, 0x05 sets bits 0 and 2, hence the
    // blue lamps 0 and 2.
    TContext_sdh c = fromWire({{8, 0x05}, {32, 0xFF}, {24, 0x34}, {25, 0x12}, {31, 0x01}, {48, 9}, {1, 19}, {50, 7}});
    TSdhContextView v = contextView(c);
    EXPECT_EQ(v.commands[0][0], BLUE_LED);
    EXPECT_EQ(v.commands[0][1], GRAY_LED); // latched alone: grey
    EXPECT_EQ(v.commands[0][2], BLUE_LED);
    EXPECT_EQ(v.errSec1, QStringLiteral("Ошибочные секунды = 4660"));
    EXPECT_EQ(v.crc2, QStringLiteral("Ошибок CRC = 256"));
    EXPECT_EQ(v.timeReg1, QStringLiteral("Рег. времени задержки =9"));
    EXPECT_FALSE(v.addressesShown);
    EXPECT_EQ(v.rx1Caption, QString());
    // Only the version changes here, so the addresses appear because of it. Receiver 2's address
    // is zero and is shown as an underscore.
    c.VERSION = VERSION_20;
    v = contextView(c);
    EXPECT_TRUE(v.addressesShown);
    EXPECT_EQ(v.rx1Caption, QStringLiteral("Прием - [7]"));
    EXPECT_EQ(v.rx2Caption, QStringLiteral("Прием - [_]"));
}

TEST(SdhBlock, EnabledByTheSupervisorMode)
{
    // The first two flags hold in all three modes, the third only in MODE_VIVEDEN, and the last
    // two only in MODE_TEST.
    EXPECT_EQ(sdhActions(true, MODE_VIVEDEN), (TBlockActions{true, true, true, false, false}));
    EXPECT_EQ(sdhActions(true, MODE_TEST), (TBlockActions{true, true, false, true, true}));
    EXPECT_EQ(sdhActions(true, MODE_VVEDEN), (TBlockActions{true, true, false, false, false}));
}

TEST(SdhBlock, TimeSlotPlanner)
{
    TParam_sdh p;
    TSdhParamState s = unpack(p);
    s.speed = comboFromValue(sdhSpeedDef(), 4); // "256 Кбит/с (4хЕо)"
    s.userType.index = 2;                       // "ТФ (2хЕо)"
    // The click on slot 4 takes the speed's four slots in red, 4 to 7, then the user type's two in
    // yellow, 8 and 9. Speed and type must therefore be set before the click.
    s.rows[ROW_PORT1] = planPort1Click(s, 4);
    EXPECT_EQ(lampsOf(s.rows[ROW_PORT1], RED_LED), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(lampsOf(s.rows[ROW_PORT1], YELLOW_LED), (std::vector<int>{8, 9}));
    ASSERT_FALSE(pack(s, p));
    // Red and yellow slots both count as used: bits 4 to 9 make 0x3F0, stored as f0 03 00 00. The
    // listing numbers slots from 1, so the same slots read 5 to 10.
    EXPECT_EQ(ts1Bytes(p), QByteArray::fromHex("f0030000"));
    const TListRows rows = listing(p);
    const auto used = std::find_if(rows.begin(), rows.end(),
        [](const TListParam& r) { return r.NAME_PARAM == QStringLiteral("Используемые тайм-слоты"); });
    ASSERT_NE(used, rows.end());
    EXPECT_EQ(used->VALUE, QStringLiteral("5, 6, 7, 8, 9, 10"));

    // Lamps past the row's end are dropped.
    EXPECT_EQ(slotMask(planPort1Row(30, 4, 0)), 0xC0000000u);
    // Slot 31 still fits, but the two user-data slots would be 32 and 33, so only bit 31 is left.
    EXPECT_EQ(slotMask(planPort1Row(31, 1, 2)), 0x80000000u);
    // "ТМ (4xEo)" reserves no user-data slots.
    EXPECT_EQ(sdhUserSlots(5), 0);

    // "ВКЛ" of the port-1 row: every slot but 0.
    s.rows[ROW_PORT1] = slotRowAllOn();
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(ts1Bytes(p), QByteArray::fromHex("feffffff"));

    TSlotRow r = slotRow(0);
    toggleSlot(r, 3);
    EXPECT_EQ(r[3], RED_LED);
    toggleSlot(r, 3);
    EXPECT_EQ(r[3], GRAY_LED);
}

TEST(SdhBlock, PackingRules)
{
    TParam_sdh p;
    TSdhParamState s = unpack(p);
    // Equal values in both clock boxes still give the ports opposite roles: both 1 sets only bit
    // 2, both 0 sets only bit 3.
    s.clock = {comboFromValue(sdhClockDef(), 1), comboFromValue(sdhClockDef(), 1)};
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.INTER_FACE & 0x0C, 0x04); // port 1 MASTER, port 2 SLAVE
    s.clock = {comboFromValue(sdhClockDef(), 0), comboFromValue(sdhClockDef(), 0)};
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.INTER_FACE & 0x0C, 0x08); // port 1 SLAVE, port 2 MASTER

    // The mask is inverted: a switch that is off sets its suppress bit. All five off give 0xE6,
    // which is bits 1, 2, 5, 6 and 7.
    s.signalling = {};
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.MSK_ALARM, 0xE6);
    s.signalling.fill(true);
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.MSK_ALARM, 0x00);

    // Each port mode takes two bits, first entry lowest: 3 + (0 << 2) + (2 << 4) + (1 << 6) =
    // 0x63. The BER codes take a nibble each, the first one low, giving 0x32.
    s.portMode = {comboFromValue(sdhPortModeDef(), 3), comboFromValue(sdhPortModeDef(), 0),
        comboFromValue(sdhPortModeDef(), 2), comboFromValue(sdhPortModeDef(), 1)};
    s.ber = {comboFromValue(sdhBerDef(), 2), comboFromValue(sdhBerDef(), 3)};
    s.speed.index = 4;
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.MODE, 0x63); // 01 10 00 11
    EXPECT_EQ(p.BER, 0x32);
    EXPECT_EQ(p.SPEED_PARZ, 16);

    // 256 is one more than a byte holds. The refusal must name the field and leave the record as
    // the last successful pack made it.
    s.address[ADR_PRM2] = 256;
    const TParam_sdh before = p;
    const TPackResult r = pack(s, p);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, QStringLiteral("Сетевой адрес приемника 2"));
    EXPECT_EQ(p, before);
}

// Untouched settings go back as read, unknown codes and the bits no control
// stands for included.
TEST(SdhBlock, UntouchedSettingsWriteBackTheBytesRead)
{
    TParam_sdh p;
    p.MODE = 0xB4;
    p.INTER_FACE = 0xD9; // bits 6, 7 unknown; port 1 SLAVE, port 2 MASTER
    p.TS1 = 0x0000FF01;
    p.TS2 = 0x80000000;
    p.BER = 0xEE;
    p.RTS = 0x12345678;
    p.NETA_PRD1 = 200;
    p.SPEED_PARZ = 3; // no item: "код 3"
    p.TIP_USER = 9;   // "код 9"
    // 0x5B includes bits 0, 3 and 4, which lie outside the 0xE6 covered by the signalling
    // switches, so they survive only if pack preserves them.
    p.MSK_ALARM = 0x5B;
    p.NETA_PRM1 = 1;
    p.NETA_PRD2 = 2;
    p.NETA_PRM2 = 255;
    TSdhParamState s = unpack(p);
    EXPECT_EQ(comboText(sdhSpeedDef(), s.speed), QStringLiteral("код 3"));
    EXPECT_EQ(comboText(sdhUserTypeDef(), s.userType), QStringLiteral("код 9"));
    TParam_sdh q = p;
    ASSERT_FALSE(pack(s, q));
    EXPECT_EQ(q, p);

    p.SPEED_PARZ = 8;
    // The index is the item's position, not the code: code 8 sits at position 3, just as index 4
    // packed to 16 in PackingRules.
    EXPECT_EQ(unpack(p).speed.index, 3);
    EXPECT_EQ(comboText(sdhSpeedDef(), unpack(p).speed), QStringLiteral("512 Кбит/с (8хЕо)"));
}

TEST(SdhBlock, Listing)
{
    TParam_sdh p;
    p.NETA_PRD1 = 5;
    p.SPEED_PARZ = 2;
    p.TIP_USER = 1;
    p.MSK_ALARM = 0x40 | 0x02; // FER and SLIP suppressed
    p.INTER_FACE = 0x04;
    p.TS2 = 0x3;
    const TListRows rows = listing(p);
    // Three sections of eight rows each, with headings at rows 0, 8 and 16.
    ASSERT_EQ(rows.size(), 24u);
    EXPECT_EQ(rows[0].NAME_PARAM, QStringLiteral("Программные уставки блока ЦК SDH"));
    EXPECT_EQ(rows[1].VALUE, QStringLiteral("5"));
    EXPECT_EQ(rows[5].VALUE, QStringLiteral("128 Кбит/с (2хЕо)"));
    EXPECT_EQ(rows[6].VALUE, QStringLiteral("ТФ (Ео)"));
    EXPECT_EQ(rows[7].VALUE, QStringLiteral("FER=выкл CER=Вкл CVE=Вкл\rLFA=Вкл SIP=выкл"));
    EXPECT_EQ(rows[8].NAME_PARAM, QStringLiteral("Уставки порта № 1"));
    EXPECT_EQ(rows[11].VALUE, QStringLiteral("MASTER"));
    EXPECT_EQ(rows[16].NAME_PARAM, QStringLiteral("Уставки порта № 2"));
    EXPECT_EQ(rows[19].VALUE, QStringLiteral("SLAVE"));
    EXPECT_EQ(rows[23].VALUE, QStringLiteral("1, 2"));
}
