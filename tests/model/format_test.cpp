/*
 * Checks how numbers, versions, clocks and dates become text. FORMAT fills printf-like patterns
 * and FORMATDATETIME fills date patterns; the locale decides the decimal sign and the names of
 * days and months. A call to FORMAT without a locale takes the one last given to
 * setFormatLocale(), a setting shared by all such calls. CLOCK_TEXT takes no locale and writes its
 * months in Russian.
 */
#include "model/format.h"
#include <gtest/gtest.h>

namespace {

const QLocale RU(QLocale::Russian, QLocale::Russia);
const QLocale C = QLocale::c();

TEST(Format, NumbersFollowTheGivenLocale)
{
    struct Case {
        const char* fmt;
        // The list does not own its values; they last as long as the table because each case is
        // written in braces right there. A Case returned from a helper would point at dead values.
        std::initializer_list<TFmtArg> args;
        const QLocale& loc;
        const char* text;
    };
    // A precision on %d is the least number of digits, so 5 becomes 05 and 123 stays whole. A bare
    // %f gives two decimals, unlike the six of C.
    const Case cases[] = {
        {"%0.1f", {3.5}, RU, "3,5"},
        {"%0.1f", {3.5}, C, "3.5"},
        {"%0.1f", {15 / 10.0}, RU, "1,5"},
        {"%f", {2.0}, C, "2.00"},
        {"%0.1f", {12345.0}, RU, "12345,0"}, // never grouped
        {"%d", {-42}, RU, "-42"},
        {"%d", {1234567}, RU, "1234567"},
        {"%.2d", {5}, C, "05"},
        {"%.2d", {123}, C, "123"},
        {"%2.2d", {7}, C, "07"},
        {"%3.3d", {7}, C, "007"},
        {"%5d|%-5d|", {42, 42}, C, "   42|42   |"},
        {"%s и %s", {"да", QStringLiteral("нет")}, RU, "да и нет"},
        {"%.3s", {"abcdef"}, C, "abc"},
        {"100%%", {}, C, "100%"},
        {"%d %d", {1}, C, "1 "}, // a missing argument gives nothing
        {"%q", {1}, C, "%q"},    // not a directive
        {"Ошибка %d : id=%s", {3, "rdParam"}, RU, "Ошибка 3 : id=rdParam"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FORMAT(QString::fromUtf8(c.fmt), c.args, c.loc), QString::fromUtf8(c.text)) << c.fmt;
}

TEST(Format, RevisionAndVersionTexts)
{
    // The first byte is the revision times ten, 21 for 2.1, and the last is the year from 2000.
    const std::array<uint8_t, 4> rev = {21, 3, 4, 15};
    EXPECT_EQ(REV_TEXT(rev, RU), QStringLiteral("рев. 2,1 от 03/04/2015"));
    EXPECT_EQ(REV_TEXT(rev, C), QStringLiteral("рев. 2.1 от 03/04/2015"));
    EXPECT_EQ(VER_PUI_TEXT(52, RU), QStringLiteral("Блок ПУИ, вер. 5,2"));
    EXPECT_EQ(VER_BU_TEXT(150, C), QStringLiteral("Блок БУ, вер. 15.0"));
}

TEST(Format, DefaultLocaleIsSettable)
{
    setFormatLocale(RU);
    EXPECT_EQ(FORMAT(u"%0.1f", {0.5}), QStringLiteral("0,5"));
    // The setting outlasts this test, so C stays in force afterwards.
    setFormatLocale(C);
    EXPECT_EQ(FORMAT(u"%0.1f", {0.5}), QStringLiteral("0.5"));
}

TEST(Format, StatusPanelClock)
{
    struct Case {
        int year, month, day, hour, min, sec;
        const char* text;
    };
    const Case cases[] = {
        {5, 3, 3, 14, 5, 9, "14 : 05 : 09     3 марта 2005г"},
        {12, 12, 31, 0, 0, 0, "00 : 00 : 00     31 декабря 2012г"},
        {26, 1, 10, 9, 30, 59, "09 : 30 : 59     10 января 2026г"},
        // An impossible month shows no name instead of reading past the table.
        {26, 13, 1, 1, 2, 3, "01 : 02 : 03     1  2026г"},
        {26, 0, 1, 1, 2, 3, "01 : 02 : 03     1  2026г"},
    };
    for (const auto& c : cases) {
        TClock clk;
        clk.YEAR = uint8_t(c.year);
        clk.MONTH = uint8_t(c.month);
        clk.DAY = uint8_t(c.day);
        clk.HOUR = uint8_t(c.hour);
        clk.MIN = uint8_t(c.min);
        clk.SEC = uint8_t(c.sec);
        EXPECT_EQ(CLOCK_TEXT(clk), QString::fromUtf8(c.text)) << c.text;
    }
}

TEST(Format, DatePatterns)
{
    const QDateTime dt(QDate(2026, 3, 10), QTime(22, 5, 7, 42), Qt::UTC); // a Tuesday
    struct Case {
        const char* pattern;
        const QLocale& loc;
        const char* text;
    };
    // Minutes are nn, a backslash is plain text, and quotes of either kind keep their content from
    // being read as a pattern.
    const Case cases[] = {
        {"dddd dd mmmm yyyy года;", RU, "вторник 10 марта 2026 года;"},
        {"hh:nn:ss сек.;", RU, "22:05:07 сек.;"},
        {"yyyy_mm_dd__hh_nn_ss", C, "2026_03_10__22_05_07"},
        {"yyyy\\mm\\dd  hh:nn:ss", RU, "2026\\03\\10  22:05:07"},
        {"d.m.yy h:mm zzz", C, "10.3.26 22:05 042"}, // m after an hour is minutes
        {"dd mmmm", C, "10 March"},
        {"\"dd\" dd 'mm' mm", C, "dd 10 mm 03"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FORMATDATETIME(QString::fromUtf8(c.pattern), dt, c.loc), QString::fromUtf8(c.text)) << c.pattern;
}

TEST(Format, GenitiveMonthsInRussian)
{
    const char* months[] = {"января", "февраля", "марта", "апреля", "мая", "июня", "июля", "августа", "сентября",
        "октября", "ноября", "декабря"};
    for (int m = 1; m <= 12; ++m) {
        const QDateTime dt(QDate(2026, m, 1), QTime(0, 0), Qt::UTC);
        // The pattern holds no day, yet the genitive is wanted: января, not январь.
        EXPECT_EQ(FORMATDATETIME(u"mmmm", dt, RU), QString::fromUtf8(months[m - 1])) << m;
    }
}

} // namespace
