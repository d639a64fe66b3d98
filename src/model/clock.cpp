/*
 * Tests clock records for plausibility and converts them to Qt date-times, and those to and from
 * fractional day counts. CLOCKTODATETIME does not call the checks; it lets Qt judge the fields.
 * The conversions work in UTC throughout, so no daylight-saving jump can add or drop an hour.
 */
#include "model/clock.h"
#include <cmath>

namespace {
int monthLength(int month)
{
    static constexpr int LEN[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month >= 1 && month <= 12 ? LEN[month - 1] : 0;
}

const QDate DAY_ZERO(1899, 12, 30);
constexpr qint64 MS_PER_DAY = 86400000;
} // namespace

bool CHECK_TIME(const TClock& t)
{
    return t.YEAR <= 99 && t.MONTH >= 1 && t.MONTH <= 12 && t.DAY >= 1 && t.DAY <= monthLength(t.MONTH) &&
        t.HOUR <= 23 && t.MIN <= 59 && t.SEC <= 59;
}

bool CHECKTIME(const TClock& clk, int currentYear)
{
    return clk.DAY >= 1 && clk.DAY <= 31 && clk.MONTH >= 1 && clk.MONTH <= 12 && 2000 + int(clk.YEAR) <= currentYear &&
        (clk.HOUR != 0 || clk.MIN != 0 || clk.SEC != 0 || clk.YEAR != 0);
}

bool CHECKTIME(const TClock& clk)
{
    return CHECKTIME(clk, QDate::currentDate().year());
}

bool CLOCKSTRUCTCOMPARE(const TClock& a, const TClock& b)
{
    return a.SEC != b.SEC || a.MIN != b.MIN || a.HOUR != b.HOUR || a.DAY != b.DAY || a.MONTH != b.MONTH ||
        a.YEAR != b.YEAR;
}

QDateTime CLOCKTODATETIME(const TClock& clk, bool* ok)
{
    // Qt applies the real calendar: 29 February 2023 passes CHECK_TIME but is rejected here, as is
    // an MSEC above 999.
    const QDate date(2000 + clk.YEAR, clk.MONTH, clk.DAY);
    const QTime time(clk.HOUR, clk.MIN, clk.SEC, clk.MSEC);
    const bool valid = date.isValid() && time.isValid();
    if (ok)
        *ok = valid;
    return valid ? QDateTime(date, time, Qt::UTC) : QDateTime();
}

QString CLOCK_ERROR_TEXT(const TClock& clk)
{
    return QStringLiteral("неправильное время события от day=%1, month=%2, year=%3")
        .arg(clk.DAY)
        .arg(clk.MONTH)
        .arg(2000 + clk.YEAR);
}

double DATETIME_TO_DAYS(const QDateTime& dt)
{
    // Relabels the date and time as UTC without shifting them. Noon on 1 January 1900 gives 2.5.
    const QDateTime utc = QDateTime(dt.date(), dt.time(), Qt::UTC);
    const QDateTime zero(DAY_ZERO, QTime(0, 0), Qt::UTC);
    const qint64 ms = zero.msecsTo(utc);
    return double(ms) / double(MS_PER_DAY);
}

QDateTime DAYS_TO_DATETIME(double days)
{
    // Rounded because a day fraction is rarely exact in binary; truncating could lose a
    // millisecond.
    const auto ms = qint64(std::llround(days * double(MS_PER_DAY)));
    return QDateTime(DAY_ZERO, QTime(0, 0), Qt::UTC).addMSecs(ms);
}
