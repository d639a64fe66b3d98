// Units, parsing and coding variants of the channel editors (their
// frequency plans: channel_plans_test.cpp).
#include "model/format.h"
#include "model/tch_variant.h"
#include "model/text.h"
#include "modules/channel_convert.h"
#include "modules/channel_plans.h"
#include <QLocale>
#include <gtest/gtest.h>
#include <set>

namespace {

// Texts are formatted with a fixed locale; "ru_RU" cases switch it.
struct ChannelConvert : ::testing::Test {
    // GoogleTest builds a new fixture object for each test, so every case starts from the C
    // locale. The destructor sets it again after the Russian case, even when a failed ASSERT
    // leaves the test body early.
    ChannelConvert() { setFormatLocale(QLocale::c()); }
    ~ChannelConvert() override { setFormatLocale(QLocale::c()); }
};

TEST_F(ChannelConvert, ShowsUnitsFromRawValues)
{
    // Decibels here are 20·log10(raw / 400), rounded to one decimal: 798 / 400 = 1.995 gives 6.0
    // and 283 / 400 = 0.7075 gives -3.0. Raw 0 has no logarithm, so it shows the floor of -40.0.
    EXPECT_EQ(dbText(283), "-3.0");
    EXPECT_EQ(dbText(400), "0.0");
    EXPECT_EQ(dbText(798), "6.0");
    EXPECT_EQ(dbText(0), "-40.0");
    EXPECT_EQ(dbText(65535), "44.3");
    EXPECT_EQ(amplText(32767), "100");
    EXPECT_EQ(amplText(16384), "50");
    EXPECT_EQ(hzText(114), "1140");
    EXPECT_EQ(hzText(65535), "655350");
    EXPECT_EQ(versionText(25), "2.5");
}

TEST_F(ChannelConvert, ConvertsUnitsToRawValues)
{
    EXPECT_EQ(dbToRaw(-3), 283);
    EXPECT_EQ(dbToRaw(0), 400);
    EXPECT_EQ(dbToRaw(6), 798);
    EXPECT_EQ(amplToRaw(100), 32767);
    EXPECT_EQ(amplToRaw(50), 16384); // 16383.5, half to even
    EXPECT_EQ(hzToRaw(1145), 114);   // 114.5 → 114
    EXPECT_EQ(hzToRaw(1155), 116);   // 115.5 → 116
    EXPECT_EQ(versionToRaw(2.5), 25);
}

// What the user types, for each kind of field: the raw value stored, or the
// refusal. An edit left as shown gives back the value it was shown from.
TEST_F(ChannelConvert, ParsesTypedValuesOrRefusesThem)
{
    using Parse = TParsed (*)(const QString&, const TNumEdit&);
    struct Case {
        // A parser gets the field's name and an edit holding both the current text and the text
        // and raw value first shown. That pair lets it tell an untouched cell from a typed one.
        Parse parse;
        TNumEdit shown;
        const char* typed;
        int64_t raw; // -1: refused
        bool notANumber = false;
    };
    // The dB bounds follow from the 16-bit word: 44.28 dB converts to 65473 and fits, while 44.29
    // would need about 65548 and is refused. The shown maximum "44.3" lies above that bound, so
    // 65535 survives only through the comparison with the shown text.
    const Case cases[] = {
        {parseDb, dbEdit(400), "-3", 283},
        {parseDb, dbEdit(400), "-1,5", 337},
        {parseDb, dbEdit(400), " -1.5 ", 337},
        {parseDb, dbEdit(400), "-40", 4},
        {parseDb, dbEdit(400), "44.28", 65473},
        {parseDb, dbEdit(400), "44.29", -1},
        {parseDb, dbEdit(400), "-40.1", -1},
        {parseDb, dbEdit(400), "abc", -1, true},
        {parseDb, dbEdit(400), "", -1, true},
        {parseDb, dbEdit(401), "0.0", 401},      // shown "0.0": untouched keeps 401
        {parseDb, dbEdit(0), "-40.0", 0},        // shown "-40.0" for 0
        {parseDb, dbEdit(65535), "44.3", 65535}, // untouched maximum
        {parseAmpl, amplEdit(0), "100", 32767},
        {parseAmpl, amplEdit(0), "50", 16384},
        {parseAmpl, amplEdit(16383), "50", 16383}, // untouched
        {parseAmpl, amplEdit(0), "100,1", -1},
        {parseAmpl, amplEdit(0), "-1", -1},
        {parseHz, hzEdit(0), "1145", 114},
        {parseHz, hzEdit(0), "1155", 116},
        {parseHz, hzEdit(0), "655350", 65535},
        {parseHz, hzEdit(0), "655360", -1},
        {parseHz, hzEdit(0), "-10", -1},
        {parseHz, hzEdit(65535), "655350", 65535},
        {parseVersion, versionEdit(0), "2,5", 25},
        {parseVersion, versionEdit(0), "25.5", 255},
        {parseVersion, versionEdit(0), "25.6", -1},
        {parseVersion, versionEdit(0), "nan", -1, true},
    };
    for (const Case& c : cases) {
        // Only the text is replaced by the typed one; the shown pair stays that of the original
        // edit. Amplitude 16383 shows "50", so typing "50" there returns 16383, whereas over a
        // shown 0 the same text converts to 16384.
        const TParsed v = c.parse(QStringLiteral("Поле"), TNumEdit{QString::fromUtf8(c.typed), c.shown.shown});
        // The variant's alternative is asserted before std::get, which would throw on the wrong
        // one.
        if (c.raw >= 0) {
            ASSERT_TRUE(std::holds_alternative<int64_t>(v)) << c.typed;
            EXPECT_EQ(std::get<int64_t>(v), c.raw) << c.typed;
        } else {
            ASSERT_TRUE(std::holds_alternative<TRefusal>(v)) << c.typed;
            EXPECT_EQ(std::get<TRefusal>(v).field, "Поле");
            EXPECT_FALSE(std::get<TRefusal>(v).range.isEmpty());
            EXPECT_EQ(std::get<TRefusal>(v).notANumber, c.notANumber) << c.typed;
        }
    }
}

TEST_F(ChannelConvert, IntegerFieldsRefuseWhatDoesNotFitTheirByte)
{
    const TIntField f = integerField(QStringLiteral("Длительность команды, мс"), 0, 255);
    // Besides values outside 0…255, a fraction and an exponent form are refused: "1e3" is not read
    // as 1000.
    for (const char* typed : {"300", "-1", "12.5", "1e3", "x"}) {
        const TParsed v = parseInteger(f, TNumEdit{QString::fromUtf8(typed), {"20", 20}});
        ASSERT_TRUE(std::holds_alternative<TRefusal>(v)) << typed;
        EXPECT_EQ(std::get<TRefusal>(v).text().contains("Длительность команды, мс"), true);
    }
    // Surrounding spaces are ignored, and the upper bound itself is accepted.
    EXPECT_EQ(std::get<int64_t>(parseInteger(f, TNumEdit{" 255 ", {"20", 20}})), 255);
}

// With the Russian locale the texts show a decimal comma, and what is shown
// parses back.
TEST_F(ChannelConvert, RussianLocaleShowsAndTakesTheDecimalComma)
{
    setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
    const TNumEdit e = dbEdit(283);
    EXPECT_EQ(e.text, "-3,0");
    EXPECT_EQ(versionText(25), "2,5");
    EXPECT_EQ(std::get<int64_t>(parseDb("КС", e)), 283);
    // The shown part still belongs to raw 283, so the changed text is converted: 400·10^(-1.5/20)
    // is about 336.6, stored as 337.
    EXPECT_EQ(std::get<int64_t>(parseDb("КС", TNumEdit{"-1,5", e.shown})), 337);
    EXPECT_EQ(std::get<int64_t>(parseVersion("В", TNumEdit{"2,6", versionEdit(25).shown})), 26);
}

TEST_F(ChannelConvert, MaskTextNumbersFromTheFirstCommand)
{
    // Numbering from 1 must give the same text as the plain mask function, including for an empty
    // mask, a full one and one with bit 31 set.
    for (uint32_t m : {0u, 1u, 0x5Fu, 0xFFFFFFFFu, 0xE0000003u})
        EXPECT_EQ(STRMASK_FROM(m, 1), STRMASK(m)) << m;
    // Bit 0 is the first command, here 33: bits 0 to 3 of 0x20F give 33...36 and bit 9 gives 42.
    EXPECT_EQ(STRMASK_FROM(0x20Fu, 33), " [ 33...36, 42 ]");
    EXPECT_EQ(STRMASK_FROM(0, 33), "нет");
}

// --- Coding variants ---

TEST(ChannelVariants, ReceiverHasTwentyCodesTransmitterFourteen)
{
    // Sets drop repeated codes, so a size of 20 also proves that at least that many table rows
    // carry different codes.
    std::set<int> prm, prd;
    for (const auto& v : PLAN_NAMES_PRM)
        prm.insert(v.code);
    for (const auto& v : PLAN_NAMES_PRD)
        prd.insert(v.code);
    EXPECT_EQ(prm.size(), 20u);
    EXPECT_EQ(*prm.rbegin(), 19);
    EXPECT_EQ(prd, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14}));

    // A code is not a table position: code 14 sits at position 12 of the receiver table, while the
    // transmitter stores the same named variant as code 10 at position 8. Codes must go through
    // these lookups, which return nullopt for an unknown code.
    EXPECT_EQ(prmVariantPosition(14), 12);
    EXPECT_STREQ(PLAN_NAMES_PRM[12].name, "Вар. 6А - ПРЛ(64/64)");
    EXPECT_EQ(prdVariantPosition(10), 8);
    EXPECT_STREQ(PLAN_NAMES_PRD[8].name, "Вар. 6А - ПРЛ(64/64)");
    EXPECT_EQ(prmVariantPosition(20), std::nullopt);
    EXPECT_EQ(prdVariantPosition(13), std::nullopt);
    EXPECT_EQ(prdVariantPosition(15), std::nullopt);
    EXPECT_STREQ(PLAN_NAMES_PRD[prdVariantPosition(PRD_CODE_D).value()].name, "Вар. D");
    EXPECT_STREQ(PLAN_NAMES_PRM[prmVariantPosition(PRM_CODE_D).value()].name, "Вар. D");
}

TEST(ChannelVariants, VisibilityFollowsTheCode)
{
    std::set<int> ext, second, prdExt;
    // The counter is an int because a uint8_t would wrap from 255 to 0 and never end the loop. All
    // 256 byte values are tried, so unknown codes are shown to switch nothing on.
    for (int c = 0; c < 256; ++c) {
        if (hasCommands33to64(uint8_t(c)))
            ext.insert(c);
        if (hasSecondThresholds(uint8_t(c)))
            second.insert(c);
        if (prdHasCommands33to64(uint8_t(c)))
            prdExt.insert(c);
    }
    EXPECT_EQ(ext, std::set<int>{14});
    EXPECT_EQ(second, (std::set<int>{12, 16, 17, 18}));
    EXPECT_EQ(prdExt, std::set<int>{10});
}

} // namespace
