/*
 * Tests the shared record types and the helpers around them. Typed tests hold each record to its
 * wire size, to a round trip that stays inside its bytes and to reading each byte, and further
 * tests place single fields at known offsets. The rest covers free functions: the checksum writer,
 * the float conversion, the rule for valid service module sets, and the lookups that turn codes
 * into names.
 */
#include "model/records.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// A byte pattern with no two neighbours equal, so a field read from the
// wrong offset or with the wrong width shows up after a round trip.
std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    std::vector<uint8_t> b(n);
    // Since 37 × 256 is 0 modulo 256, i * 37 alone would repeat every 256 bytes. The i >> 3 term
    // adds 32 over that distance, so a field of the 3825-byte TInfo read 256 bytes off still
    // shows.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 37 + (i >> 3));
    return b;
}

template <class R, size_t Expected>
struct Rec {
    using Type = R;
    static constexpr size_t EXPECTED = Expected;
};

template <class C>
class RecordLayout : public ::testing::Test { };

using AllRecords = ::testing::Types<Rec<TClock, 8>, Rec<TFormular, 2>, Rec<TFormulars, 16>, Rec<TConfigChannel, 5>,
    Rec<TParam32, 8>, Rec<TCondition, 5>, Rec<TWarning, 10>, Rec<TContext, 40>, Rec<TRevPui, 13>, Rec<TParam, 41>,
    Rec<TParamPui, 17>, Rec<TParam_bmk, 22>, Rec<MYSTRING, 255>, Rec<TInfo, 3825>>;
TYPED_TEST_SUITE(RecordLayout, AllRecords);

TYPED_TEST(RecordLayout, SizeMatchesTheWireLayout)
{
    EXPECT_EQ(TypeParam::Type::SIZE, TypeParam::EXPECTED);
}

TYPED_TEST(RecordLayout, StoreGivesBackTheLoadedBytesAndStaysInside)
{
    using R = typename TypeParam::Type;
    const auto in = pattern(R::SIZE, 0x5A);
    R rec;
    rec.load(in.data());
    std::vector<uint8_t> out(R::SIZE + 8, 0xEE);
    rec.store(out.data());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = R::SIZE; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "store wrote past the record at " << i;
}

TYPED_TEST(RecordLayout, EveryByteReachesAField)
{
    using R = typename TypeParam::Type;
    const auto base = pattern(R::SIZE, 1);
    R a;
    a.load(base.data());
    for (size_t i = 0; i < R::SIZE; ++i) {
        auto changed = base;
        // Inverting one byte at a time lets a failure name the offset that was lost.
        changed[i] ^= 0xFF;
        R b;
        b.load(changed.data());
        EXPECT_FALSE(a == b) << "byte " << i << " is not read";
    }
}

TEST(Records, ContextFieldsLieAtTheirOffsets)
{
    // The parts follow one another: two single bytes, CLOCK at 2, MODE at 10, CONDITION at 15,
    // ALARM at 20 and WARNING at 30, 40 bytes in all. Bytes are set at both ends of the last four
    // parts, so a part that starts early or ends late is caught.
    auto b = pattern(TContext::SIZE, 0);
    b[0] = 7;
    b[1] = 15;
    b[2] = 0x34;
    b[3] = 0x12; // CLOCK.MSEC
    b[9] = 26;   // CLOCK.YEAR
    b[10] = 1;
    b[14] = 2; // MODE.PA_PRD, MODE.SUPER
    b[15] = 3;
    b[19] = 4; // CONDITION.PA_PRD, CONDITION.SUPER
    b[20] = 0x01;
    b[21] = 0x80; // ALARM.PA_PRD
    b[28] = 0xCD;
    b[29] = 0xAB; // ALARM.SUPER
    b[30] = 0x02;
    b[31] = 0x00; // WARNING.PA_PRD
    b[38] = 0xFF;
    b[39] = 0x7F; // WARNING.SUPER
    TContext c;
    c.load(b.data());
    EXPECT_EQ(c.TIP, 7);
    EXPECT_EQ(c.VERSION, 15);
    EXPECT_EQ(c.CLOCK.MSEC, 0x1234);
    EXPECT_EQ(c.CLOCK.YEAR, 26);
    EXPECT_EQ(c.MODE.PA_PRD, 1);
    EXPECT_EQ(c.MODE.SUPER, 2);
    EXPECT_EQ(c.CONDITION.PA_PRD, 3);
    EXPECT_EQ(c.CONDITION.SUPER, 4);
    EXPECT_EQ(c.ALARM.PA_PRD, 0x8001);
    EXPECT_EQ(c.ALARM.SUPER, 0xABCD);
    EXPECT_EQ(c.WARNING.PA_PRD, 0x0002);
    EXPECT_EQ(c.WARNING.SUPER, 0x7FFF);
}

TEST(Records, ParamFieldsLieAtTheirOffsets)
{
    auto b = pattern(TParam::SIZE, 0);
    b[0] = 9;
    b[1] = 1;
    // Each channel part takes 5 bytes, with CH_MAIN at 0, CH_TRANS at 3 and CH_ADD at 4. PA_PRM
    // starts at 2, PA_PRD at 7 and KD at 17.
    b[2] = CHANNEL_OK1;
    b[5] = OK_RETRANS;  // PA_PRM.CH_MAIN, PA_PRM.CH_TRANS
    b[7] = CHANNEL_DK3; // PA_PRD.CH_MAIN
    b[17] = CHANNEL_NCH;
    b[21] = CHANNEL_DK5; // KD.CH_MAIN, KD.CH_ADD
    // Slot n lies at 22 + 2n, the kind first and then the number, so slot 7 is at 36 and the table
    // ends at 37.
    b[22] = ID_CFS_;
    b[23] = 3; // slot 0
    b[36] = I_SDH;
    b[37] = 4; // slot 7
    b[38] = 0x41;
    b[39] = 0x21;
    b[40] = 0x43;
    TParam p;
    p.load(b.data());
    EXPECT_EQ(p.TRESTART, 9);
    EXPECT_EQ(p.PORT_EX, 1);
    EXPECT_EQ(p.PA_PRM.CH_MAIN, CHANNEL_OK1);
    EXPECT_EQ(p.PA_PRM.CH_TRANS, OK_RETRANS);
    EXPECT_EQ(p.PA_PRD.CH_MAIN, CHANNEL_DK3);
    EXPECT_EQ(p.KD.CH_MAIN, CHANNEL_NCH);
    EXPECT_EQ(p.KD.CH_ADD, CHANNEL_DK5);
    EXPECT_EQ(p.SETFORMULAR[0], (TFormular{ID_CFS_, 3}));
    EXPECT_EQ(p.SETFORMULAR[7], (TFormular{I_SDH, 4}));
    EXPECT_EQ(p.SYNHROTIMECFG, 0x41);
    EXPECT_EQ(p.KS, 0x4321);
}

TEST(Records, PanelRecordsFieldsLieAtTheirOffsets)
{
    auto b = pattern(TParamPui::SIZE, 0);
    b[9] = 3;
    b[13] = 8;
    b[14] = 1;
    b[15] = 0xF1;
    b[16] = 0x0E;
    TParamPui p;
    p.load(b.data());
    EXPECT_EQ(p.KMD_OVER32, 3);
    EXPECT_EQ(p.KORR4STRPA, 8);
    EXPECT_EQ(p.TIPTIMETDK1, 1);
    EXPECT_EQ(p.KS, 0x0EF1);

    const uint8_t rev[TRevPui::SIZE] = {52, 1, 2, 3, 4, 21, 3, 4, 15, 11, 12, 6, 9};
    TRevPui r;
    r.load(rev);
    EXPECT_EQ(r.VER, 52);
    EXPECT_EQ(r.NARAB, (std::array<uint8_t, 4>{1, 2, 3, 4}));
    EXPECT_EQ(r.REV, (std::array<uint8_t, 4>{21, 3, 4, 15}));
    EXPECT_EQ(r.REV_BU, (std::array<uint8_t, 4>{11, 12, 6, 9}));

    auto bmk = pattern(TParam_bmk::SIZE, 0);
    // The slots start at 4 in this record, and the checksum follows the eighth at 4 + 16 = 20.
    bmk[4] = I_LUM;
    bmk[6] = I_VCH1;
    bmk[20] = 0x34;
    bmk[21] = 0x12;
    TParam_bmk pb;
    pb.load(bmk.data());
    EXPECT_EQ(pb.SETFORMULAR[0].TIP, I_LUM);
    EXPECT_EQ(pb.SETFORMULAR[1].TIP, I_VCH1);
    EXPECT_EQ(pb.KS, 0x1234);
}

TEST(Checksum, SeventeenBytesOfFFSumFifteen)
{
    std::array<uint8_t, 17> b;
    b.fill(0xFF);
    // The length includes the checksum word, so 17 bytes give 15 × 255 = 3825 = 0x0EF1, stored low
    // byte first. The old 0xFF values in bytes 15 and 16 must not enter the sum.
    EXPECT_EQ(SET_KSUM(b.size(), b.data()), 0x0EF1);
    EXPECT_EQ(b[15], 0xF1);
    EXPECT_EQ(b[16], 0x0E);
    EXPECT_EQ(ARRTOWORD(b.data() + 15), 0x0EF1);
}

TEST(Checksum, WrapsAtSixteenBitsAndCoversOnlyTheBytesBeforeIt)
{
    // 300 bytes of 0xFF sum to 298 × 255 = 75990, which wraps to 10454.
    std::vector<uint8_t> b(300, 0xFF);
    EXPECT_EQ(SET_KSUM(b.size(), b.data()), uint16_t(298 * 255));

    // A block with fields after KS: the voice receiver block sums 107 bytes.
    std::vector<uint8_t> tch(MAX_PARAM_TCH_PRM, 1);
    // The length passed is the end of KS, not the size of the block. As each byte is 1, the sum
    // equals the number of bytes before KS, and the byte right after KS must still be 1.
    EXPECT_EQ(SET_KSUM(MAX_PARAM_TCH_PRM_KS, tch.data()), MAX_PARAM_TCH_PRM_KS - 2);
    EXPECT_EQ(tch[MAX_PARAM_TCH_PRM_KS], 1) << "bytes after KS are left alone";
}

TEST(Checksum, TooShortBlockIsLeftAlone)
{
    uint8_t b[1] = {0x77};
    // One byte can't hold the two-byte word, so nothing is written and the result is 0.
    EXPECT_EQ(SET_KSUM(1, b), 0);
    EXPECT_EQ(b[0], 0x77);
    uint8_t two[2] = {0x77, 0x66};
    // Two bytes are just enough for the word: nothing precedes it, so the empty sum 0 replaces
    // both old values.
    EXPECT_EQ(SET_KSUM(2, two), 0);
    EXPECT_EQ(two[0], 0);
    EXPECT_EQ(two[1], 0);
}

TEST(Floats, SingleIsLittleEndianIeee)
{
    uint8_t b[4] = {};
    // 1.5 is exactly 0x3FC00000, so its bytes can be compared one by one. −0.0123 has no exact
    // binary form and tests the sign and a full mantissa on the way back.
    SINGLETOARR(1.5f, b);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0x00);
    EXPECT_EQ(b[2], 0xC0);
    EXPECT_EQ(b[3], 0x3F);
    EXPECT_FLOAT_EQ(ARRTOSINGLE(b), 1.5f);
    SINGLETOARR(-0.0123f, b);
    EXPECT_FLOAT_EQ(ARRTOSINGLE(b), -0.0123f);
}

TEST(Formulars, ValidServiceModuleSets)
{
    struct Case {
        uint8_t t1, t2, t3, t4;
        bool valid;
    };
    const Case cases[] = {
        {0, 51, 52, 0, true},  // older set without its service module
        {50, 51, 52, 0, true}, // older set with the older service module
        {0, 51, 52, 7, true},  // slot 3 holds something else
        {0, 0, 0, 53, true},   // newer service module alone
        {5, 1, 9, 53, true},   // newer module beside interface blocks
        {0, 0, 0, 0, false},   // empty rack
        {50, 0, 0, 0, false},  // older service module without its partners
        {0, 51, 0, 0, false},  // voice module without protection module
        {0, 0, 52, 0, false},
        {50, 51, 52, 53, false}, // both sets
        {0, 51, 52, 53, false},
        {50, 0, 0, 53, false},
        {0, 0, 52, 53, false},
    };
    // The cases agree with one rule. Either slots 1 and 2 hold 51 and 52, slot 0 holds 50 or
    // nothing and slot 3 is not 53, or slot 3 holds 53 and none of 50, 51 and 52 sits in the first
    // three slots.
    for (const auto& c : cases) {
        TFormulars f;
        f[0].TIP = c.t1;
        f[1].TIP = c.t2;
        f[2].TIP = c.t3;
        f[3].TIP = c.t4;
        // This is set in each case, so the empty rack would turn valid if slot 5 were counted.
        f[5].TIP = 53; // slots above 3 take no part
        EXPECT_EQ(NOTEMPTYFORMULARS(f), c.valid)
            << int(c.t1) << "," << int(c.t2) << "," << int(c.t3) << "," << int(c.t4);
    }
}

TEST(Codes, KindNamesBelongToTheirUnit)
{
    struct Case {
        uint8_t tip;
        bool bmk;
        const char* name;
    };
    const Case cases[] = {
        {I_VIH, false, "ВЫХ"},
        {I_AUTS, false, "ТА-АТС"},
        {I_SDH, false, "SDH"},
        {I_SIGN_K, false, "СИГН-К"},
        {I_BI2, false, ""},
        {0, false, ""},
        {13, false, ""},
        {I_LUM, false, ""},
        {I_STOP, false, ""},
        {I_LUM, true, "УМ"},
        {I_VCH2, true, "ВЧ2"},
        {I_LUM_V2_SECONDARY, true, "УМ-доп"},
        {I_LUM_V3_PRIMARY, true, "УМ-03"},
        {I_VIH, true, ""},
        {73, true, ""},
    };
    // The flag selects the set of names: I_LUM has one only when it is true, I_VIH only when it is
    // false. A code unknown to the chosen set gives an empty name. The int casts print codes as
    // numbers, not characters.
    for (const auto& c : cases)
        EXPECT_EQ(GET_NAME_FROM_TIP(c.tip, c.bmk), QString::fromUtf8(c.name)) << int(c.tip);
    EXPECT_EQ(FORMULARTOTEXT_BMK(I_VCH1), QStringLiteral("ВЧ1"));
}

TEST(Codes, ModeAndMonthNamesNeverLeaveTheirTables)
{
    EXPECT_EQ(MODE_NAME(MODE_STOP), QStringLiteral("СТОП"));
    EXPECT_EQ(MODE_NAME(MODE_VVEDEN), QStringLiteral("ВВЕДЁН"));
    EXPECT_EQ(MODE_NAME(MODE_TEST), QStringLiteral("ТЕСТ"));
    // A mode without a name falls back to its number as text.
    EXPECT_EQ(MODE_NAME(5), QStringLiteral("5"));
    EXPECT_EQ(MONTH_NAME(1), QStringLiteral("января"));
    EXPECT_EQ(MONTH_NAME(12), QStringLiteral("декабря"));
    // Months count from 1, so 0 and 13 are the nearest values outside the table. A null QString
    // equals an empty one, so this accepts either.
    EXPECT_EQ(MONTH_NAME(0), QString());
    EXPECT_EQ(MONTH_NAME(13), QString());
}

TEST(Codes, BlockTitlesMatchTheirIdentifiers)
{
    EXPECT_EQ(MOD_TITLE(SUPERVIZOR, false), QStringLiteral("Конфигурация БУК"));
    EXPECT_EQ(MOD_TITLE(MOD_ROUTER, false), QStringLiteral("Таблица маршрутизации"));
    EXPECT_EQ(MOD_TITLE(MOD_SER_PRD_DK, false), QStringLiteral("модуль SER ЦК ПРД"));
    // Same number, other unit: the auxiliary module's configuration.
    EXPECT_EQ(MOD_TITLE(MOD_BMK_SUPER, true), QStringLiteral("Конфигурация БMК"));
    EXPECT_EQ(MOD_TITLE(MOD_BMK_PRD, true), QStringLiteral("Модуль ВЧ ПРД"));
    // Unlike MODE_NAME, a missing title gives an empty string and not the number.
    EXPECT_EQ(MOD_TITLE(MOD_EVENT, false), QString());
}

} // namespace
