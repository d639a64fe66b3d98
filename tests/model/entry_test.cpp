/*
 * Checks how typed text turns into stored integers, and how combo codes and bit masks turn into
 * texts and back. A field multiplies the typed number by its factor, rounds halves to the even
 * neighbour and checks the range; the result is the raw value or a TRefusal carrying the message
 * to show. Raw values that were not edited, and codes missing from a combo's list, are kept as
 * they were.
 */
#include "model/combo.h"
#include "model/entry.h"
#include "model/mask.h"

#include <gtest/gtest.h>

TEST(Entry, DecimalTextsAsTyped)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // Comma and point both work as the decimal sign, once per text; exponents, grouping and
    // hexadecimal are refused.
    const Case cases[] = {
        {"12", 12.0}, {" -1,5 ", -1.5}, {"-1.5", -1.5}, {"+3", 3.0}, {"0,25", 0.25}, {",5", 0.5}, {"7.", 7.0},
        {"", std::nullopt}, {"  ", std::nullopt}, {"1,2,3", std::nullopt}, {"1.2.3", std::nullopt},
        {"1e3", std::nullopt}, {"nan", std::nullopt}, {"inf", std::nullopt}, {"12a", std::nullopt},
        {"1 000", std::nullopt}, {"-", std::nullopt}, {"0x10", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseDecimal(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(Entry, RoundsHalfToEven)
{
    EXPECT_EQ(roundHalfEven(114.5), 114);
    EXPECT_EQ(roundHalfEven(115.5), 116);
    EXPECT_EQ(roundHalfEven(-2.5), -2);
    EXPECT_EQ(roundHalfEven(2.51), 3);
}

TEST(Entry, FieldsRefuseRatherThanWrap)
{
    const TIntField delay{QStringLiteral("Задержка"), 0, 255, 1.0, {}};
    EXPECT_EQ(std::get<int64_t>(parseField(delay, "255")), 255);
    const auto over = parseField(delay, "300");
    ASSERT_TRUE(std::holds_alternative<TRefusal>(over));
    EXPECT_EQ(std::get<TRefusal>(over).text(), "Значение поля «Задержка» вне диапазона 0…255");
    EXPECT_TRUE(std::holds_alternative<TRefusal>(parseField(delay, "-1")));
    const auto text = parseField(delay, "abc");
    EXPECT_EQ(std::get<TRefusal>(text).text(), "Значение поля «Задержка» не является числом");

    // Hz stored in tens: 1145 → 114, 1155 → 116.
    const TIntField hz{QStringLiteral("F"), 0, 65535, 0.1, QStringLiteral("0…655350 Гц")};
    EXPECT_EQ(std::get<int64_t>(parseField(hz, "1145")), 114);
    EXPECT_EQ(std::get<int64_t>(parseField(hz, "1155")), 116);
    // 655360 times 0.1 is 65536, one more than the field holds.
    EXPECT_TRUE(std::holds_alternative<TRefusal>(parseField(hz, "655360")));

    // This field refuses 2.5 instead of rounding it as the Hz field does.
    const TIntField whole{QStringLiteral("N"), 0, 10, 1.0, {}, true, true};
    EXPECT_TRUE(std::holds_alternative<TRefusal>(parseField(whole, "2.5")));
    EXPECT_TRUE(std::holds_alternative<TRefusal>(parseField(whole, "1e300")));
}

TEST(Entry, AnUntouchedTextWritesTheStoredRawValue)
{
    const TIntField percent{QStringLiteral("A"), 0, 32767, 32767.0 / 100.0, {}};
    // 50 times 327.67 is 16383.5, which rounds to 16384. Without the shown text to compare with,
    // saving an unedited field would change 16383.
    const TShownValue shown{QStringLiteral("50.0"), 16383};
    EXPECT_EQ(std::get<int64_t>(parseEdited(percent, shown, " 50.0 ")), 16383);
    EXPECT_EQ(std::get<int64_t>(parseEdited(percent, shown, "50")), 16384);
}

TEST(Combo, UnknownCodesShowAndWriteBackUnchanged)
{
    const TComboDef def = comboByPosition({"a", "b"});
    const TComboState s = comboFromValue(def, 7);
    EXPECT_EQ(comboItems(def, s), (QStringList{"a", "b", "код 7"}));
    EXPECT_EQ(comboText(def, s), "код 7");
    EXPECT_EQ(comboValueOr(def, s, 9), 7);
    // Position -1 is no choice at all, so the fallback 9 comes back.
    EXPECT_EQ(comboValueOr(def, {-1, std::nullopt}, 9), 9);
    EXPECT_EQ(comboValueOr(def, {1, std::nullopt}, 9), 1);
}

TEST(Mask, ListsOfEightOverThirtyTwoBits)
{
    EXPECT_EQ(maskListItems(0).first(), "ПА01");
    // List 3 starts at command 25 and ends at 32.
    EXPECT_EQ(maskListItems(3).last(), "ПА32");
    EXPECT_EQ(maskListItems(0, 33).first(), "ПА33");
    uint32_t m = withMaskBit(0, 1, 2, true); // list 1 item 2 = bit 10 = command 11
    EXPECT_EQ(m, 1u << 10);
    EXPECT_TRUE(maskBit(m, 1, 2));
    EXPECT_EQ(maskListingText(m | 1u), "ПА01, ПА11");
    EXPECT_EQ(maskListingText(0), "нет");
    EXPECT_EQ(withMaskBit(m, 1, 2, false), 0u);
}
