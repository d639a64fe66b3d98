/*
 * Checks two plausibility tests for clocks, the comparison of two clocks, and the conversions to
 * QDateTime and to a count of days. The clock() helper fills the TClock inputs and defaults to
 * noon, so a case spells out just the fields it is about. CHECK_TIME looks at the clock alone,
 * CHECKTIME also needs the current year, and CLOCKTODATETIME refuses some clocks that CHECK_TIME
 * lets through.
 */
#include "model/clock.h"
#include <gtest/gtest.h>

namespace {

// The year counts from 2000, so 5 means 2005. The casts drop high bits silently: a year of 256
// would arrive as 0.
TClock clock(int year, int month, int day, int hour = 12, int min = 0, int sec = 0, int msec = 0)
{
    TClock c;
    c.YEAR = uint8_t(year);
    c.MONTH = uint8_t(month);
    c.DAY = uint8_t(day);
    c.HOUR = uint8_t(hour);
    c.MIN = uint8_t(min);
    c.SEC = uint8_t(sec);
    c.MSEC = uint16_t(msec);
    return c;
}

TEST(Clock, CheckTimeAcceptsPlausibleDatesOnly)
{
    struct Case {
        const char* what;
        TClock c;
        bool ok;
    };
    // 29 February passes even for 2023, since leap years play no part in this check; the
    // conversion further down refuses that same clock.
    const Case cases[] = {
        {"31 June", clock(5, 6, 31), false},
        {"31 July", clock(5, 7, 31), true},
        {"30 April", clock(5, 4, 30), true},
        {"31 November", clock(5, 11, 31), false},
        {"29 February, leap year", clock(24, 2, 29), true},
        {"29 February, common year", clock(23, 2, 29), true},
        {"30 February", clock(24, 2, 30), false},
        {"year 99", clock(99, 12, 31, 23, 59, 59), true},
        {"year 100", clock(100, 1, 1), false},
        {"month 0", clock(5, 0, 1), false},
        {"month 13", clock(5, 13, 1), false},
        {"day 0", clock(5, 1, 0), false},
        {"hour 24", clock(5, 1, 1, 24), false},
        {"minute 60", clock(5, 1, 1, 0, 60), false},
        {"second 60", clock(5, 1, 1, 0, 0, 60), false},
        {"milliseconds are not checked", clock(5, 1, 1, 0, 0, 0, 5000), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHECK_TIME(c.c), c.ok) << c.what;
}

TEST(Clock, EventTimeCheckUsesTheGivenYear)
{
    struct Case {
        const char* what;
        TClock c;
        int currentYear;
        bool ok;
    };
    // Year 0 with time 00:00:00 means unset whatever the date, so one second or year 1 is enough
    // to count as a real time.
    const Case cases[] = {
        {"this year", clock(26, 3, 10), 2026, true},
        {"next year", clock(27, 1, 1), 2026, false},
        {"same clock a year later", clock(27, 1, 1), 2027, true},
        {"all zero", clock(0, 1, 1, 0, 0, 0), 2026, false},
        {"midnight in 2000 counts as unset", clock(0, 5, 5, 0, 0, 0), 2026, false},
        {"a second past midnight in 2000", clock(0, 5, 5, 0, 0, 1), 2026, true},
        {"midnight in 2001", clock(1, 5, 5, 0, 0, 0), 2026, true},
        {"day 31 of any month", clock(10, 2, 31), 2026, true},
        {"day 32", clock(10, 2, 32), 2026, false},
        {"month 0", clock(10, 0, 2), 2026, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CHECKTIME(c.c, c.currentYear), c.ok) << c.what;
}

TEST(Clock, CompareIgnoresMilliseconds)
{
    const TClock a = clock(5, 3, 3, 14, 5, 9, 1);
    TClock b = a;
    b.MSEC = 999;
    // A true result means the clocks differ.
    EXPECT_FALSE(CLOCKSTRUCTCOMPARE(a, b));
    // MSEC is missing from this list since a change in it must go unnoticed.
    uint8_t TClock::*fields[] = {
        &TClock::SEC, &TClock::MIN, &TClock::HOUR, &TClock::DAY, &TClock::MONTH, &TClock::YEAR};
    for (auto f : fields) {
        TClock c = a;
        c.*f = uint8_t(c.*f + 1);
        EXPECT_TRUE(CLOCKSTRUCTCOMPARE(a, c));
    }
}

TEST(Clock, ConvertsToDateTimeWithoutZoneShift)
{
    bool ok = false;
    const QDateTime dt = CLOCKTODATETIME(clock(5, 3, 3, 14, 5, 9, 250), &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(dt.date(), QDate(2005, 3, 3));
    EXPECT_EQ(dt.time(), QTime(14, 5, 9, 250));
}

TEST(Clock, BadClocksFailByValue)
{
    const TClock bad[] = {clock(5, 0, 1), clock(5, 13, 1), clock(5, 6, 31), clock(23, 2, 29), clock(5, 1, 1, 25),
        clock(5, 1, 1, 0, 0, 0, 1000)};
    for (const auto& c : bad) {
        // Starts as true so that the conversion has to clear it.
        bool ok = true;
        EXPECT_FALSE(CLOCKTODATETIME(c, &ok).isValid());
        EXPECT_FALSE(ok);
    }
    EXPECT_EQ(CLOCK_ERROR_TEXT(clock(5, 13, 40)),
        QStringLiteral("неправильное время события от day=40, month=13, year=2005"));
}

TEST(Clock, DayCountStartsAtTheEndOf1899)
{
    EXPECT_DOUBLE_EQ(DATETIME_TO_DAYS(QDateTime(QDate(1899, 12, 30), QTime(0, 0), Qt::UTC)), 0.0);
    // 1 January 2000 is day 36526; noon adds half a day.
    EXPECT_DOUBLE_EQ(DATETIME_TO_DAYS(QDateTime(QDate(2000, 1, 1), QTime(12, 0), Qt::UTC)), 36526.5);
    // This is day 46369, where a double steps by less than a microsecond, so the 125 ms can
    // survive the round trip.
    const QDateTime dt(QDate(2026, 12, 13), QTime(22, 50, 0, 125), Qt::UTC);
    EXPECT_EQ(DAYS_TO_DATETIME(DATETIME_TO_DAYS(dt)), dt);
}

} // namespace
