#pragma once
// The terminal's clock record (8 bytes on the wire and in files) and its checks
// and conversions.
#include "model/bytes.h"
#include <QDateTime>
#include <QString>
#include <array>

struct TClock {
    static constexpr size_t SIZE = 8; // SIZE_CLOCK
    uint16_t MSEC = 0;
    uint8_t SEC = 0;
    uint8_t MIN = 0;
    uint8_t HOUR = 0;
    uint8_t DAY = 0;
    uint8_t MONTH = 0;
    uint8_t YEAR = 0; // year of the century: 2000 + YEAR

    void read(TByteReader& r)
    {
        MSEC = r.u16();
        SEC = r.u8();
        MIN = r.u8();
        HOUR = r.u8();
        DAY = r.u8();
        MONTH = r.u8();
        YEAR = r.u8();
    }
    void write(TByteWriter& w) const
    {
        w.u16(MSEC);
        w.u8(SEC);
        w.u8(MIN);
        w.u8(HOUR);
        w.u8(DAY);
        w.u8(MONTH);
        w.u8(YEAR);
    }
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    friend bool operator==(const TClock&, const TClock&) = default;
};

// A plausible date and time: YEAR ≤ 99, MONTH 1…12, DAY within the month
// (February has 29 days in every year), HOUR ≤ 23, MIN and SEC ≤ 59. MSEC is
// not checked.
bool CHECK_TIME(const TClock& t);

// The weaker test used on event times: DAY 1…31, MONTH 1…12, 2000 + YEAR not
// after currentYear, and not the all-zero time of day in year 2000 (an unset
// clock).
bool CHECKTIME(const TClock& clk, int currentYear);
// The same against the workstation's current year.
bool CHECKTIME(const TClock& clk);

// True when the clocks differ in any field but MSEC.
bool CLOCKSTRUCTCOMPARE(const TClock& clock, const TClock& compareClock);

// The clock as a date and time (a wall-clock time with no zone, held as UTC so
// it never shifts with the workstation's zone). On fields that do not form a
// valid date and time the result is an invalid QDateTime and *ok is false;
// the caller decides how to report it (see CLOCK_ERROR_TEXT).
QDateTime CLOCKTODATETIME(const TClock& clk, bool* ok = nullptr);
// The message for a clock CLOCKTODATETIME rejects.
QString CLOCK_ERROR_TEXT(const TClock& clk);

// Day-count date-time: days since 30 December 1899, the fraction is the time
// of day. Used by files that store times in that form.
double DATETIME_TO_DAYS(const QDateTime& dt);
QDateTime DAYS_TO_DATETIME(double days);
