/*
 * Checks texts kept in 255 bytes, a length byte followed by up to 254 bytes of UTF-8, and the
 * TInfo record made of such texts in a row. text() reads as far as the length byte says, and
 * setText() cuts what does not fit without splitting a character. field(i) counts the texts in the
 * order of the raw bytes, which STR_COMBO follows too.
 */
#include "model/info.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(MyString, TextEndsAtTheLengthByte)
{
    MYSTRING s;
    // The leading \x06 just holds the place of the length byte set below, and the - 1 drops the
    // terminating zero.
    const char raw[] = "\x06Привет-old";
    std::copy(raw, raw + sizeof raw - 1, s.B.begin());
    s.B[0] = 12; // "Привет" is twelve UTF-8 bytes; the rest is an older text
    EXPECT_EQ(s.text(), QStringLiteral("Привет"));
    s.B[0] = 0;
    EXPECT_EQ(s.text(), QString());
}

TEST(MyString, LengthAbove254IsClamped)
{
    MYSTRING s;
    s.B.fill('a');
    // Only 254 bytes follow the length byte, so a length of 255 would read one past the end.
    s.B[0] = 255;
    EXPECT_EQ(s.text().size(), 254);
}

TEST(MyString, SetTextCutsAtACharacterBoundary)
{
    struct Case {
        const char* what;
        QString in;
        qsizetype expectBytes;
        bool whole;
    };
    const Case cases[] = {
        {"empty", QString(), 0, true},
        {"short", QStringLiteral("Иванов"), 12, true},
        {"254 ASCII", QString(254, QLatin1Char('x')), 254, true},
        {"255 ASCII", QString(255, QLatin1Char('x')), 254, false},
        // 127 two-byte letters fill 254 bytes exactly.
        {"127 Cyrillic", QString(127, QChar(0x0416)), 254, true},
        // One ASCII letter first: the 128th letter would straddle byte 254.
        {"x + 127 Cyrillic", QLatin1Char('x') + QString(127, QChar(0x0416)), 253, false},
        // A three-byte sign at bytes 253…255 is dropped whole.
        {"252 ASCII + euro", QString(252, QLatin1Char('x')) + QChar(0x20AC), 252, false},
    };
    for (const auto& c : cases) {
        MYSTRING s;
        // Filled with the letter U so that leftovers would show in the text if the length were
        // wrong.
        s.B.fill(0x55);
        EXPECT_EQ(s.setText(c.in), c.whole) << c.what;
        EXPECT_EQ(s.B[0], c.expectBytes) << c.what;
        const QString back = s.text();
        EXPECT_EQ(back, c.in.left(back.size())) << c.what;
        EXPECT_FALSE(back.contains(QChar::ReplacementCharacter)) << c.what;
    }
}

TEST(Info, FieldsFollowEachOtherIn255ByteSteps)
{
    std::vector<uint8_t> b(TInfo::SIZE, 0);
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        b[i * MYSTRING::SIZE] = 1;
        b[i * MYSTRING::SIZE + 1] = uint8_t('A' + i);
    }
    TInfo info;
    info.load(b.data());
    EXPECT_EQ(info.USER.text(), QStringLiteral("A"));
    // D is text 3, so DEVNUM starts at byte 3 * 255 = 765.
    EXPECT_EQ(info.DEVNUM.text(), QStringLiteral("D"));
    EXPECT_EQ(info.VENDOR.text(), QStringLiteral("K"));
    EXPECT_EQ(info.CONFDATE.text(), QStringLiteral("O"));
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        EXPECT_EQ(info.field(i)->text(), QString(QChar('A' + int(i))));
    EXPECT_EQ(info.field(TInfo::N_FIELDS), nullptr);
}

TEST(Info, ClearEmptiesEveryField)
{
    TInfo info;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        info.field(i)->setText(QStringLiteral("значение"));
    CLEAR_INFO(info);
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        EXPECT_TRUE(info.field(i)->text().isEmpty()) << i;
}

TEST(Info, HistoryKeysFollowFieldOrder)
{
    EXPECT_STREQ(STR_COMBO[0], "combo_User");
    // The index must match DEVNUM's place in TInfo, which is also 3.
    EXPECT_STREQ(STR_COMBO[3], "combo_DevNum");
    EXPECT_STREQ(STR_COMBO[14], "combo_ConfDate");
}

} // namespace
