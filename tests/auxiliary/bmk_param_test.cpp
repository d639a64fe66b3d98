/*
 * Checks how the БМК parameters pass between the stored record and the window's choices, and how
 * the frequency section is derived from them. Unpacking fills the choices, packing puts them back
 * into the same record, and the block bytes are built from that. BMK_DERIVE works out variant,
 * frequencies and widths, and BMK_PLAN then lays them out as a cipher and columns. BMK_PLAN also
 * writes into the section it is given, so several tests read the section again afterwards. The
 * listing takes the results of all these steps.
 */
#include "auxiliary/bmk_param.h"
#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();

TEST(BmkParam, SlotChoicesAndTheBlockWritten)
{
    TParam_bmk p;
    p.TRESTART = 10;
    // Three bytes, low one first: 0x39 + 0x30 · 256 = 12345, read as ten-thousandths.
    p.PUSTO = {0x39, 0x30, 0x00}; // 12345 → 1.2345
    p.SETFORMULAR[3] = {I_LUM_V2_PRIMARY, 15};
    p.SETFORMULAR[6] = {I_VCH1, 1}; // slots above 4 are written as zero
    TBmkParamState s;
    UNPACK_PARAM_BMK(p, s);
    EXPECT_EQ(comboText(BMK_SLOT_DEF(3), s.slot[3]), QStringLiteral("УМ-40-02"));
    // Three decimals are shown. The double nearest to 1.2345 lies just below it, so the text ends
    // in 4 and not 5.
    EXPECT_EQ(BMK_PUSTO_TEXT(p, C), QStringLiteral("Коэффициент = 1.234"));
    EXPECT_FALSE(PACK_PARAM_BMK(s, p));
    const auto b = BMK_BLOCK_BYTES(p);
    EXPECT_EQ(b[0], 2) << "TRESTART is always written as 2";
    EXPECT_EQ(b[1], 0x39);
    // A slot's kind sits at byte 4 + 2 · slot and its version in the byte after: slot 3 gives
    // bytes 10 and 11, slot 6 gives byte 16.
    EXPECT_EQ(b[10], 69);
    EXPECT_EQ(b[11], 0) << "VERSION written as 0";
    EXPECT_EQ(b[16], 0);
    uint16_t sum = 0;
    // The checksum covers the first 20 bytes and follows them, low byte first. It is at most 20 ·
    // 255 = 5100, so 16 bits cannot overflow.
    for (int i = 0; i < 20; ++i)
        sum = uint16_t(sum + b[size_t(i)]);
    EXPECT_EQ(b[20] | b[21] << 8, sum);
}

// A kind the slot's list does not offer must survive opening and saving the window. It is shown by
// number and packed back unchanged.
TEST(BmkParam, UnknownSlotCodesAreShownAsCodeAndKept)
{
    TParam_bmk p;
    p.SETFORMULAR[0].TIP = I_VCH2; // no item of "Слот 1" stands for it
    p.SETFORMULAR[4].TIP = I_LUM_V3_PRIMARY;
    TBmkParamState s;
    UNPACK_PARAM_BMK(p, s);
    EXPECT_EQ(comboText(BMK_SLOT_DEF(0), s.slot[0]), QStringLiteral("код 65"));
    EXPECT_EQ(comboText(BMK_SLOT_DEF(4), s.slot[4]), QStringLiteral("код 71"));
    EXPECT_FALSE(PACK_PARAM_BMK(s, p));
    EXPECT_EQ(p.SETFORMULAR[0].TIP, I_VCH2);
    EXPECT_EQ(p.SETFORMULAR[4].TIP, I_LUM_V3_PRIMARY);
    s.slot[0] = {-1, std::nullopt}; // nothing selected
    EXPECT_FALSE(PACK_PARAM_BMK(s, p));
    // With no choice and no code to write, packing keeps the kind already in the record instead of
    // clearing the slot.
    EXPECT_EQ(p.SETFORMULAR[0].TIP, I_VCH2);
}

TEST(BmkParam, AmplifierTypeChoiceSetsTheSlots)
{
    // Item 1 puts its amplifier into slot 0, items 2 to 4 put theirs into slot 3, and item 0
    // removes it.
    struct Case {
        int item;
        std::array<uint8_t, 3> kinds; // slots 0, 3, 4
    };
    const Case cases[] = {
        {0, {0, 0, 0}},
        {1, {I_LUM, 0, 0}},
        {2, {0, I_LUM_PRIMARY, 0}},
        {3, {0, I_LUM_V2_PRIMARY, 0}},
        {4, {0, I_LUM_V3_PRIMARY, 0}},
    };
    for (const Case& k : cases) {
        TParam_bmk p;
        p.SETFORMULAR[1].TIP = I_VCH2;
        // Slot 4 starts occupied so that the test shows every choice clearing it, item 0 included.
        // The receiver in slot 1 has to stay as it is.
        p.SETFORMULAR[4].TIP = I_LUM_SECONDARY;
        TBmkParamState s;
        UNPACK_PARAM_BMK(p, s);
        // The choice changes only the unpacked state; the record follows with the packing after
        // it.
        BMK_APPLY_AMPLIFIER_TYPE(k.item, s);
        PACK_PARAM_BMK(s, p);
        EXPECT_EQ(p.SETFORMULAR[0].TIP, k.kinds[0]) << k.item;
        EXPECT_EQ(p.SETFORMULAR[3].TIP, k.kinds[1]) << k.item;
        EXPECT_EQ(p.SETFORMULAR[4].TIP, k.kinds[2]) << k.item;
        EXPECT_EQ(p.SETFORMULAR[1].TIP, I_VCH2);
    }
}

TBmkDerivedInputs example()
{
    // "УМ-40" in slot 0, "ВЧ2" in slot 1 at 24000 Hz with its 4-kHz receiver
    // type, the transmitter at 16000 Hz with direct spectrum.
    TBmkDerivedInputs in;
    in.param.SETFORMULAR[0].TIP = I_LUM;
    in.param.SETFORMULAR[1].TIP = I_VCH2;
    in.vch2.FPRM = 24000;
    in.vch2.TIPPRM = 0;
    in.prd.FPRD = 16000;
    in.prm.MODE = 1;
    return in;
}

// The carriers are 8 kHz apart, so the variant is 3, close frequencies. Width index 1 means 4 kHz.
// The bands then follow one another: transmission 16 to 20, guard 20 to 24, reception from 24, and
// the fourth column stays unused.
TEST(BmkParam, DerivedSectionOfTheWorkedExample)
{
    TBmkDerived d;
    ASSERT_TRUE(BMK_DERIVE(example(), d));
    EXPECT_EQ(d.TYPEBMK, 3);
    EXPECT_EQ(d.DFGUARD, 1);
    EXPECT_EQ(BMK_NUM_ITEMS[d.NUM], QStringLiteral("ПС А (№ 1)"));
    EXPECT_EQ(d.FPRD, QStringLiteral("16"));
    EXPECT_EQ(d.FPRM, QStringLiteral("24"));
    EXPECT_EQ(d.DFPRD, 1);
    EXPECT_EQ(d.DFPRM, 1);
    EXPECT_EQ(d.TIPLUM, 1);
    const TBmkPlan plan = BMK_PLAN(d);
    EXPECT_TRUE(plan.visible);
    EXPECT_TRUE(plan.guard);
    EXPECT_EQ(d.FPRM, QStringLiteral("24")) << "16 + 4 + 4";
    EXPECT_EQ(plan.cipher, QStringLiteral(": ДУ-С/ ПРД - 16+4 кГц / ПРМ - 24+4 кГц / 220В"));
    EXPECT_EQ(plan.columns[0].picture, TPlanPicture::direct);
    EXPECT_EQ(plan.columns[0].legend, QStringLiteral("Полоса передачи"));
    EXPECT_EQ(plan.columns[0].carrier, QStringLiteral("16 + Fкс"));
    EXPECT_EQ(plan.columns[1].picture, TPlanPicture::guard);
    EXPECT_EQ(plan.columns[1].lowEdge, QStringLiteral("20 кГц"));
    EXPECT_EQ(plan.columns[1].highEdge, QStringLiteral("24 кГц"));
    EXPECT_EQ(plan.columns[2].legend, QStringLiteral("Полоса приема"));
    EXPECT_EQ(plan.columns[3].picture, TPlanPicture::none);
}

TEST(BmkParam, DerivedVariants)
{
    // Each row makes one change to the worked example, and `type` and `num` are the expected
    // TYPEBMK and NUM.
    struct Case {
        const char* what;
        std::function<void(TBmkDerivedInputs&)> change;
        int type, num;
    };
    // Moving the transmitter to 60 kHz puts it 36 kHz from the receiver, beyond the 12 kHz limit,
    // hence variant 4; being the higher of the two gives NUM 2. Slots in the row names count from
    // 1, so "slot 4" is index 3.
    const Case cases[] = {
        {"apart: variant 4", [](TBmkDerivedInputs& in) { in.prd.FPRD = 60000; }, 4, 2},
        {"receiver only", [](TBmkDerivedInputs& in) { in.param.SETFORMULAR[0].TIP = 0; }, 1, 0},
        {"transmitter only", [](TBmkDerivedInputs& in) { in.param.SETFORMULAR[1].TIP = 0; }, 2, 0},
        {"main amplifier in slot 4 counts",
            [](TBmkDerivedInputs& in) {
                in.param.SETFORMULAR[0].TIP = 0;
                in.param.SETFORMULAR[3].TIP = I_LUM_V3_PRIMARY;
            },
            3, 1},
        {"wide: both receivers and mode 6/8 kHz",
            [](TBmkDerivedInputs& in) {
                in.param.SETFORMULAR[2].TIP = I_VCH1;
                in.prm.MODE = 0x12;
            },
            7, 1},
    };
    for (const Case& k : cases) {
        TBmkDerivedInputs in = example();
        k.change(in);
        TBmkDerived d;
        ASSERT_TRUE(BMK_DERIVE(in, d)) << k.what;
        EXPECT_EQ(d.TYPEBMK, k.type) << k.what;
        EXPECT_EQ(d.NUM, k.num) << k.what;
    }
    TBmkDerivedInputs none;
    TBmkDerived d;
    // A value the derivation would have to overwrite, to show that a refused call writes nothing.
    d.TYPEBMK = 5;
    EXPECT_FALSE(BMK_DERIVE(none, d));
    EXPECT_EQ(d.TYPEBMK, 5) << "an empty configuration leaves the section as it was";
}

TEST(BmkParam, DerivedReceiverFollowsTheVch2Boxes)
{
    TBmkDerivedInputs in = example();
    // The width choice and the two flags share one field and are combined by OR.
    in.vch2.TIPPRM = 1 | TParam_vch2::TIPPRM_INVERT | TParam_vch2::TIPPRM_SHIFT; // 2 kHz, inverse, shifted
    in.prd.INVSPEC1 = 1;
    TBmkDerived d;
    ASSERT_TRUE(BMK_DERIVE(in, d));
    // The section stores the lower edge. An inverse band has its carrier at the top, so a 2 kHz
    // band at 24 starts at 22.
    EXPECT_EQ(d.FPRM, QStringLiteral("22")) << "24 − 2";
    EXPECT_EQ(d.DFPRM, 0);
    EXPECT_TRUE(d.INVPRM);
    EXPECT_TRUE(d.SMESH);
    EXPECT_TRUE(d.INVPRD);
    EXPECT_EQ(d.FPRD, QStringLiteral("14")) << "16 − 2";
    // Three-end reception: the ВЧ2 mode matches the receiver mode, F_rx stays 0.
    in = example();
    in.vch2.TIPPRM = 3;
    in.prm.MODE = 0x32; // item 4
    // Clears the 22 left from the first half; otherwise the empty frequency expected below would
    // prove nothing.
    d = {};
    ASSERT_TRUE(BMK_DERIVE(in, d));
    EXPECT_EQ(d.FPRM, QString());
    // An empty receiver frequency counts as 0, so the distance is 16 and the variant becomes 4.
    EXPECT_EQ(d.TYPEBMK, 4) << "|16 − 0| > 12";
}

TEST(BmkParam, CloseFrequencies)
{
    TBmkDerived d;
    d.TYPEBMK = 3;
    d.FPRD = QStringLiteral("20");
    d.DFPRD = 1;
    d.DFGUARD = 1;
    d.NUM = 1;
    d.FPRM = QStringLiteral("999"); // the receiver frequency is computed, not taken
    TBmkPlan p = BMK_PLAN(d);
    // Order 1 puts the receiver above the transmitter: 20 + 4 of band + 4 of guard = 28.
    EXPECT_EQ(d.FPRM, QStringLiteral("28"));
    EXPECT_FALSE(p.rxFrequencyEditable);
    d.NUM = 2;
    p = BMK_PLAN(d);
    // Order 2 puts it below: 20 − 4 − 4 = 12, and the columns swap so that the lower band still
    // comes first.
    EXPECT_EQ(d.FPRM, QStringLiteral("12"));
    EXPECT_EQ(p.columns[0].legend, QStringLiteral("Полоса приема"));
    EXPECT_EQ(p.columns[1].picture, TPlanPicture::guard);
    EXPECT_EQ(p.columns[2].legend, QStringLiteral("Полоса передачи"));
    d.DFGUARD = 0; // adjacent bands: no guard column
    p = BMK_PLAN(d);
    // Without a guard only the band width is subtracted, 20 − 4 = 16, and the transmit band moves
    // up to column 1.
    EXPECT_EQ(d.FPRM, QStringLiteral("16"));
    EXPECT_EQ(p.columns[1].legend, QStringLiteral("Полоса передачи"));
}

TEST(BmkParam, PlanLayouts)
{
    TBmkDerived d;
    d.TYPEBMK = 1;
    d.FPRM = QStringLiteral("40");
    d.INVPRM = true;
    TBmkPlan p = BMK_PLAN(d);
    EXPECT_TRUE(p.visible);
    EXPECT_TRUE(p.rxGroup);
    EXPECT_FALSE(p.txGroup);
    // With no transmitter its part of the cipher is left out, which leaves two spaces after the
    // colon.
    EXPECT_EQ(p.cipher, QStringLiteral(":  ПРМ - 40+4 кГц / 220В"));
    // The layout has set NUM itself; the test gave only the variant, the frequency and the
    // inversion.
    EXPECT_EQ(BMK_NUM_ITEMS[d.NUM], QStringLiteral("ПС Б (№ 2)"));
    EXPECT_EQ(BMK_PLANF_ITEMS[d.PLANF], QStringLiteral("прием в полосе 0..4 кГц"));
    EXPECT_EQ(p.columns[0].picture, TPlanPicture::inverse);
    // The carrier of an inverse band is its upper edge, 40 + 4 = 44, and the signal is subtracted
    // from it.
    EXPECT_EQ(p.columns[0].carrier, QStringLiteral("44 - Fкс"));

    d.FPRM = QStringLiteral("abc"); // not a number: 0, the plan hides
    EXPECT_FALSE(BMK_PLAN(d).visible);

    d = {};
    d.TYPEBMK = 4;
    d.FPRD = QStringLiteral("60");
    d.FPRM = QStringLiteral("40");
    d.DFPRD = 0;
    d.DFPRM = 1;
    p = BMK_PLAN(d);
    EXPECT_EQ(p.cipher, QStringLiteral(": ДУ-Р/ ПРД - 60+2 кГц / ПРМ - 40+4 кГц / 220В"));
    // The transmitter at 60 lies above the receiver at 40, so reception takes the first column.
    // The gap between them runs from 40 + 4 = 44 to 60.
    EXPECT_EQ(d.NUM, 2);
    EXPECT_EQ(d.PLANF, 2);
    EXPECT_EQ(p.columns[0].legend, QStringLiteral("Полоса приема"));
    EXPECT_EQ(p.columns[1].picture, TPlanPicture::separation);
    EXPECT_EQ(p.columns[1].lowEdge, QStringLiteral("44 кГц"));
    EXPECT_EQ(p.columns[1].highEdge, QStringLiteral("60 кГц"));
    d.DFPRM = -1; // a needed width not chosen
    EXPECT_FALSE(BMK_PLAN(d).visible);

    // These variants have no layout, so the plan hides even with both frequencies given.
    for (int type : {0, 5, 6}) {
        d = {};
        d.TYPEBMK = type;
        d.FPRD = d.FPRM = QStringLiteral("40");
        EXPECT_FALSE(BMK_PLAN(d).visible) << type;
    }
}

TEST(BmkParam, ThreeEndChannelBands)
{
    // NUM is the place of the transmit band among three bands 2 kHz apart. That band stays at 20,
    // so the lowest edge is 20 − 2 · (NUM − 1): 20, 18 or 16.
    struct Case {
        int num;
        std::array<const char*, 3> low;
        std::array<const char*, 3> legend;
    };
    const Case cases[] = {
        {1, {"20 кГц", "22 кГц", "24 кГц"}, {"Полоса передачи", "Полоса приема №1", "Полоса приема №2"}},
        {2, {"18 кГц", "20 кГц", "22 кГц"}, {"Полоса приема №1", "Полоса передачи", "Полоса приема №2"}},
        {3, {"16 кГц", "18 кГц", "20 кГц"}, {"Полоса приема №1", "Полоса приема №2", "Полоса передачи"}},
    };
    for (const Case& k : cases) {
        TBmkDerived d;
        d.TYPEBMK = 7;
        d.TYPESPECIAL = 1;
        d.NUM = k.num;
        d.FPRD = QStringLiteral("20");
        const TBmkPlan p = BMK_PLAN(d);
        ASSERT_TRUE(p.visible) << k.num;
        // The receiver frequency and both widths were not set above; the layout fills them in.
        EXPECT_EQ(d.FPRM, QStringLiteral("20"));
        EXPECT_EQ(d.DFPRD, 1);
        EXPECT_EQ(d.DFPRM, 1);
        EXPECT_EQ(p.cipher, QStringLiteral(": ДУ-Р/ ПРД - 20+4 кГц / ПРМ - 20+4 кГц / 220В"));
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(p.columns[i].lowEdge, QString::fromUtf8(k.low[i])) << k.num << " " << i;
            EXPECT_EQ(p.columns[i].legend, QString::fromUtf8(k.legend[i])) << k.num << " " << i;
        }
        // Takes the bare number out of the edge text, "20" from "20 кГц", to build the expected
        // carrier.
        EXPECT_EQ(p.columns[0].carrier, QString::fromUtf8(k.low[0]).section(' ', 0, 0) + QStringLiteral(" + 1,3"));
        EXPECT_EQ(p.columns[3].picture, TPlanPicture::none);
    }
    // Reception from two transmitters: two adjacent sub-bands from the receiver frequency.
    TBmkDerived d;
    d.TYPEBMK = 7;
    d.TYPESPECIAL = 4;
    d.FPRM = QStringLiteral("30");
    const TBmkPlan p = BMK_PLAN(d);
    // With reception only, the bands follow from the receiver frequency in 4 kHz steps: 30 to 34
    // and 34 to 38.
    EXPECT_FALSE(p.txGroup);
    EXPECT_EQ(p.columns[0].highEdge, QStringLiteral("34 кГц"));
    EXPECT_EQ(p.columns[1].lowEdge, QStringLiteral("34 кГц"));
    EXPECT_EQ(p.columns[1].highEdge, QStringLiteral("38 кГц"));
}

TEST(BmkParam, Listing)
{
    TBmkDerivedInputs in = example();
    in.vch2.KOEF_1 = 4;
    // The halves of 0x18 are 8 and 1, which fit the last two rows at 3 dB a step from −12: +12 and
    // −9.
    in.prm.KU_NCH = 0x18;
    TBmkDerived d;
    BMK_DERIVE(in, d);
    // The plan comes before the listing, since it may still change `d` and the listing repeats its
    // cipher.
    const TBmkPlan plan = BMK_PLAN(d);
    TBmkParamState s;
    UNPACK_PARAM_BMK(in.param, s);
    const auto rows = LISTING_BMK_PARAM(s, d, plan, in.vch2, in.prm);
    // ASSERT, because the checks below index up to row 25 and a shorter listing would be read past
    // its end.
    ASSERT_EQ(rows.size(), 26u);
    EXPECT_EQ(rows[0].PUNKT, QStringLiteral("#IR БМК"));
    EXPECT_EQ(rows[2].VALUE, QStringLiteral("Передача и прием на сближенных частотах"));
    EXPECT_EQ(rows[3].VALUE, plan.cipher);
    EXPECT_EQ(rows[5].VALUE, QStringLiteral("ПС А (№ 1)"));
    EXPECT_EQ(rows[6].NAME_PARAM, QStringLiteral("Тип блока в слоте 1"));
    EXPECT_EQ(rows[6].VALUE, QStringLiteral("УМ-40"));
    EXPECT_EQ(rows[7].VALUE, QStringLiteral("ВЧ2 ПРМ"));
    EXPECT_EQ(rows[12].VALUE, QStringLiteral("16кГц"));
    EXPECT_EQ(rows[15].VALUE, QStringLiteral("УМ-40-00  в. 1.0...1.3  (40 Вт)"));
    EXPECT_EQ(rows[21].VALUE, QStringLiteral("Разнос частот прд и прм 4 кГц"));
    EXPECT_EQ(rows[22].VALUE, QStringLiteral("+12 дБ"));
    EXPECT_EQ(rows[24].NAME_PARAM, QStringLiteral("Корр. НЧ1"));
    EXPECT_EQ(rows[24].VALUE, QStringLiteral("+12 дБ"));
    EXPECT_EQ(rows[25].VALUE, QStringLiteral("-9 дБ"));
}

} // namespace
