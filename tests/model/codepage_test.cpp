/*
 * Checks conversions between QString and two Cyrillic code pages, CP866 in both directions and
 * Windows-1251 into text, plus the test for valid UTF-8. What has no counterpart is replaced and
 * the text around it is kept.
 */
#include "model/codepage.h"
#include <gtest/gtest.h>

namespace {

TEST(CodePage, Windows1251)
{
    struct Case {
        QByteArray in;
        const char* utf8;
    };
    const Case cases[] = {
        {QByteArray("\xCF\xF0\xE8\xE2\xE5\xF2"), "Привет"},
        {QByteArray("\xC0\xFF\xA8\xB8 OK 12"), "АяЁё OK 12"},
        {QByteArray("\xB9"), "№"},
        {QByteArray(), ""},
        // 0x98 is not part of the code page: replaced, the rest still converted.
        {QByteArray("\xC0\x98\xC1"),
            "А\xEF\xBF\xBD"
            "Б"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CP1251_TO_UTF8(c.in), QString::fromUtf8(c.utf8)) << c.utf8;
}

TEST(CodePage, Cp866BothWays)
{
    // 0xF0 and 0xF1 are Ё and ё, which CP866 keeps apart from the other letters.
    const QByteArray dos("\x8F\xE0\xA8\xA2\xA5\xE2\x20\xF0\xF1\x2E\x74\x78\x74");
    EXPECT_EQ(CP866_TO_UTF8(dos), QStringLiteral("Привет Ёё.txt"));
    EXPECT_EQ(UTF8_TO_CP866(QStringLiteral("Привет Ёё.txt")), dos);
    // CP866 has no euro sign, so one question mark stands in for it.
    EXPECT_EQ(UTF8_TO_CP866(QStringLiteral("a€b")), QByteArray("a?b"));
}

TEST(CodePage, Utf8Validity)
{
    EXPECT_TRUE(IS_VALID_UTF8(QByteArray("plain")));
    EXPECT_TRUE(IS_VALID_UTF8(QStringLiteral("Привет").toUtf8()));
    EXPECT_TRUE(IS_VALID_UTF8(QByteArray()));
    EXPECT_FALSE(IS_VALID_UTF8(QByteArray("\xCF\xF0\xE8"))); // Windows-1251 bytes
    EXPECT_FALSE(IS_VALID_UTF8(QByteArray("\xD0")));         // cut character
    EXPECT_FALSE(IS_VALID_UTF8(QByteArray("\xC0\xAF")));     // overlong form
}

} // namespace
