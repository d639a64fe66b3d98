/*
 * Checks the conversions between the auxiliary module's stored records and the texts, indexes and
 * flags that its windows edit, with no window or link involved. UNPACK functions fill an edit
 * state from a record, and PACK functions write the state back over an existing record, which is
 * how bits and codes the state cannot express survive. An empty pack result means success; a
 * filled one names the refused field and its range. The later tests cover the coefficient code,
 * the measured values and the calibration, all of which depend on the module's firmware version.
 */
#include "auxiliary/bmk_prd_prm.h"
#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();

TEST(BmkPrd, ShowAndWriteBackChangesNothing)
{
    TParamBmkPrd p;
    p.FPRD = 16000;
    p.FP1 = 1200;
    p.FP2 = 65535; // above what the edit takes: kept while untouched
    p.INVSPEC1 = 0xF1;
    p.INVSPEC2 = 0x40;
    TBmkPrdState s;
    // The flags come from bit 0 alone: 0xF1 has it set and 0x40 has it clear, so inv1 is true and
    // inv2 false.
    UNPACK_BMK_PRD(p, s);
    EXPECT_TRUE(s.inv1);
    EXPECT_FALSE(s.inv2);
    EXPECT_EQ(BMK_PRD_BAND_LABEL(s.inv1), QStringLiteral("Нижняя"));
    TParamBmkPrd back = p;
    EXPECT_FALSE(PACK_BMK_PRD(s, back));
    EXPECT_EQ(back, p);
    // Both flags are flipped, so bit 0 changes in each byte while the upper bits stay: 0xF1
    // becomes 0xF0 and 0x40 becomes 0x41.
    s.inv1 = false;
    s.inv2 = true;
    s.fprd = QStringLiteral("100000000");
    EXPECT_FALSE(PACK_BMK_PRD(s, back));
    EXPECT_EQ(back.INVSPEC1, 0xF0) << "the other bits are kept";
    EXPECT_EQ(back.INVSPEC2, 0x41);
    EXPECT_EQ(back.FPRD, 100000000);
    // One above the upper limit. The 65535 stored earlier passed because its text was unchanged,
    // but an edited value has to fit the range.
    s.fp2 = QStringLiteral("65001");
    const TPackResult r = PACK_BMK_PRD(s, back);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->field, BMK_PRD_FP2_CAPTION);
    EXPECT_EQ(r->range, QStringLiteral("0…65000"));
    // The listing is made from p, which the packs into back did not touch, so the frequency is
    // still 16000.
    const auto rows = LISTING_BMK_PRD(p);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].VALUE, QStringLiteral("16000"));
    EXPECT_EQ(rows[3].VALUE, QStringLiteral("да"));
    EXPECT_EQ(rows[5].VALUE, QStringLiteral("Инверсный ( нижняя настройка )"));
}

TEST(BmkPrm, ModeAndGainCodes)
{
    TParamBmkPrm p;
    TBmkPrmState s;
    UNPACK_BMK_PRM(p, s);
    s.mode = {4, std::nullopt};
    s.shift = true;
    s.gain1 = {7, std::nullopt}; // "+12 дБ"
    s.gain2 = {0, std::nullopt}; // "-9 дБ"
    // Set after the unpack, so the state knows nothing of it and packing replaces it with 0.
    p.FPRM = 777;
    // Bit 1 carries inv2, so 0x0104 becomes 0x0106 and the two bits that were already set stay.
    p.REG_CONTROL = 0x0104;
    s.inv2 = true;
    EXPECT_FALSE(PACK_BMK_PRM(s, p));
    // The shift flag is bit 3 of MODE: 0x32 for list index 4, plus 8, gives 0x3A.
    EXPECT_EQ(p.MODE, 0x3A);
    // Each gain takes half a byte holding its list index plus one: gain1 index 7 gives 8 in the
    // low half, gain2 index 0 gives 1 in the high half.
    EXPECT_EQ(p.KU_NCH, 0x18);
    EXPECT_EQ(p.FPRM, 0);
    EXPECT_EQ(p.REG_CONTROL, 0x0106);

    TBmkPrmState back;
    UNPACK_BMK_PRM(p, back);
    EXPECT_EQ(back.mode.index, 4);
    EXPECT_TRUE(back.shift);
    // Mode index 4 belongs to no receiver part, hence -1; code 2 below does select one. Check for
    // -1 before using part as an index into BMK_PRM_PART_ITEMS.
    EXPECT_EQ(back.part, -1);
    p.MODE = 2;
    UNPACK_BMK_PRM(p, back);
    EXPECT_EQ(back.mode.index, 1);
    EXPECT_EQ(back.part, 1);
    EXPECT_EQ(BMK_PRM_PART_ITEMS[back.part], QStringLiteral("Приём от ПРМ2 ( режим Б )"));
}

TEST(BmkPrm, CodesOutsideTheListsAreKept)
{
    // 0x7B also has the shift bit set, so an unlisted code has to survive being split into mode
    // and flag and joined again.
    for (uint8_t mode : {uint8_t(0x00), uint8_t(0x03), uint8_t(0x72), uint8_t(0x7B)}) {
        for (uint8_t ku : {uint8_t(0x00), uint8_t(0x9F), uint8_t(0x18)}) {
            TParamBmkPrm p;
            p.MODE = mode;
            p.KU_NCH = ku;
            TBmkPrmState s;
            UNPACK_BMK_PRM(p, s);
            TParamBmkPrm back = p;
            EXPECT_FALSE(PACK_BMK_PRM(s, back));
            EXPECT_EQ(back.MODE, mode);
            EXPECT_EQ(back.KU_NCH, ku);
        }
    }
    TParamBmkPrm p;
    // The shift bit is taken off before the code is shown: 0x7A leaves 0x72, which is 114. In 0x90
    // the low half is 0 and the high half 9.
    p.MODE = 0x72 | 8;
    p.KU_NCH = 0x90;
    TBmkPrmState s;
    UNPACK_BMK_PRM(p, s);
    EXPECT_EQ(comboText(BMK_PRM_MODE_DEF(), s.mode), QStringLiteral("код 114"));
    EXPECT_EQ(comboText(BMK_PRM_GAIN_DEF(), s.gain1), QStringLiteral("код 0"));
    EXPECT_EQ(comboText(BMK_PRM_GAIN_DEF(), s.gain2), QStringLiteral("код 9"));
    EXPECT_FALSE(BMK_PRM_MODE_ITEM(p));
    // Nothing selected keeps the stored codes.
    s.mode = {-1, std::nullopt};
    s.gain1 = {-1, std::nullopt};
    TParamBmkPrm back = p;
    PACK_BMK_PRM(s, back);
    EXPECT_EQ(back.MODE, p.MODE);
    EXPECT_EQ(back.KU_NCH, p.KU_NCH);
}

TEST(BmkPrm, Listing)
{
    TParamBmkPrm p;
    p.MODE = 1 | 8;
    p.REG_CONTROL = 1;
    // The low half 8 is "+12 дБ" for the first gain and the high half 4 is "0  дБ" for the second.
    p.KU_NCH = 0x48;
    const auto rows = LISTING_BMK_PRM(p);
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows[1].VALUE, QStringLiteral("прием в полосе 4кГц  ( блок ПРМ1 )"));
    EXPECT_EQ(rows[2].VALUE, QStringLiteral("да"));
    EXPECT_EQ(rows[6].VALUE, QStringLiteral(" да"));
    EXPECT_EQ(rows[7].VALUE, QStringLiteral("+12 дБ"));
    EXPECT_EQ(rows[8].VALUE, QStringLiteral("0  дБ"));
    EXPECT_EQ(rows[9].VALUE, QStringLiteral("Приём от ПРМ1 ( режим А )"));
}

TEST(BmkPorog, WholeNumbersWithinAWord)
{
    TPorogBmkPrm p;
    p.POROG1 = 300;
    p.POROG2 = 65535;
    TBmkPorogState s;
    UNPACK_BMK_POROG(p, s);
    TPorogBmkPrm back = p;
    EXPECT_FALSE(PACK_BMK_POROG(s, back));
    EXPECT_EQ(back, p);
    for (const char* bad : {"-1", "65536", "12.5", "abc", ""}) {
        // Each bad text goes into a fresh copy of the good state, so the second threshold is the
        // one field that can be refused. A refusal leaves the target record as it was.
        TBmkPorogState t = s;
        t.text2 = QString::fromLatin1(bad);
        const TPackResult r = PACK_BMK_POROG(t, back);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->field, BMK_POROG2_CAPTION);
        EXPECT_EQ(back, p);
    }
    s.text1 = QStringLiteral(" 450 ");
    EXPECT_FALSE(PACK_BMK_POROG(s, back));
    EXPECT_EQ(back.POROG1, 450);
}

TEST(BmkCoef, CodeScaleFollowsTheModuleFirmware)
{
    TCoefBmkPrm read;
    read.K1 = 0x1234;
    read.K2 = 0xABCD;
    read.COEF = {1, 2, 3, 0};
    // From firmware 22 the code is the coefficient times 1000000, stored low byte first: 1.2345
    // gives 1234500 = 0x12D644, so 44 D6 12 00. Firmware 21 uses a factor of 10000.
    const auto at22 = BMK_COEF_ENCODE(1.2345, uint8_t(22), read);
    ASSERT_TRUE(std::holds_alternative<TCoefBmkPrm>(at22));
    EXPECT_EQ(std::get<TCoefBmkPrm>(at22).COEF, (std::array<uint8_t, 4>{0x44, 0xD6, 0x12, 0x00}));
    EXPECT_EQ(std::get<TCoefBmkPrm>(at22).K1, 0x1234) << "bytes 4…7 go back as read";
    EXPECT_EQ(std::get<TCoefBmkPrm>(at22).K2, 0xABCD);
    EXPECT_EQ(std::get<TCoefBmkPrm>(BMK_COEF_ENCODE(1.2345, uint8_t(21), read)).code(), 12345u);
    // 0.57 has no exact binary form, and cutting off the product instead of rounding it could give
    // 5699.
    EXPECT_EQ(std::get<TCoefBmkPrm>(BMK_COEF_ENCODE(0.57, uint8_t(21), read)).code(), 5700u) << "rounded";

    EXPECT_EQ(std::get<QString>(BMK_COEF_ENCODE(1.0, std::nullopt, read)), BMK_NO_VERSION);
    EXPECT_EQ(std::get<QString>(BMK_COEF_ENCODE(1.0, uint8_t(22), std::nullopt)), BMK_NO_COEF_READ);
    // The code has to fit three bytes, at most 0xFFFFFF = 16777215, so 16.777215 is the largest
    // value at this scale and 16.78 is refused. Negative values, NaN and infinity are refused too.
    for (double bad : {16.78, -0.1, std::nan(""), HUGE_VAL})
        EXPECT_TRUE(std::holds_alternative<QString>(BMK_COEF_ENCODE(bad, uint8_t(22), read))) << bad;
    EXPECT_TRUE(std::holds_alternative<TCoefBmkPrm>(BMK_COEF_ENCODE(16.777215, uint8_t(22), read)));

    TCoefBmkPrm c;
    c.setCode(12345);
    EXPECT_EQ(BMK_COEF_TEXT(c, uint8_t(21), C), QStringLiteral("Коэффициент = 1.234"));
    EXPECT_EQ(BMK_COEF_TEXT(c, std::nullopt, C), QString());
}

TEST(BmkMeter, BothFirmwareLayouts)
{
    TIzmBmkPrm m;
    // Firmware 21 gives receiver 2 as the single word W[1]. Firmware 22 gives two words per
    // receiver, low word first: 0x86A0 and 1 make 0x186A0 = 100000, and 0x2710 and 0 make 10000.
    m.W = {1, 2500, 0x86A0, 1, 0x2710, 0};
    TBmkMeter meter;
    meter.q1 = 99;
    BMK_METER_TAKE(m, 21, meter);
    EXPECT_EQ(meter.q1, 99) << "receiver 1 is not measured before firmware 22";
    EXPECT_EQ(meter.q2, 2500);
    BMK_METER_TAKE(m, 22, meter);
    EXPECT_EQ(meter.q1, 100000);
    EXPECT_EQ(meter.q2, 10000);

    // The sensor voltage is the square root of the reading: 250000 gives 500 mV. Times the
    // coefficient 3.0 that is 1500 mV, shown in volts; exactly 1000 mV still stays in millivolts.
    const TBmkMeterTexts t = BMK_METER_TEXTS(250000, 3.0, C);
    EXPECT_EQ(t.sensor, QStringLiteral("Датчик = 500.00 мВ"));
    EXPECT_EQ(t.voltage, QStringLiteral("Uприёма = 1.500 В"));
    EXPECT_EQ(BMK_METER_TEXTS(250000, 2.0, C).voltage, QStringLiteral("Uприёма = 1000.0 мВ"));
}

TEST(BmkCoef, Calibration)
{
    TCoefBmkPrm read;
    read.K1 = 7;
    // There are three outcomes: no result at all for a zero reading, which would otherwise be a
    // divisor, a message for a refused entry, or the coefficient record to write.
    EXPECT_FALSE(BMK_CALIBRATE("1500", 0, uint8_t(22), read)) << "nothing while the receiver is not measured";
    EXPECT_EQ(std::get<QString>(*BMK_CALIBRATE("0", 250000, uint8_t(22), read)), BMK_ULIN_ZERO);
    for (const char* bad : {"-5", "abc", ""})
        EXPECT_TRUE(std::holds_alternative<QString>(*BMK_CALIBRATE(bad, 250000, uint8_t(22), read))) << bad;
    // A negative reading counts by its magnitude, so the root is still 500. The coefficient 3
    // becomes 3000000 at the scale of firmware 22.
    const auto ok = BMK_CALIBRATE("1500", -250000, uint8_t(22), read); // k = 1500 / 500
    ASSERT_TRUE(std::holds_alternative<TCoefBmkPrm>(*ok));
    EXPECT_EQ(std::get<TCoefBmkPrm>(*ok).code(), 3000000u);
    EXPECT_EQ(std::get<TCoefBmkPrm>(*ok).K1, 7);
    EXPECT_EQ(std::get<QString>(*BMK_CALIBRATE("1500", 250000, std::nullopt, read)), BMK_NO_VERSION);
}

} // namespace
