#pragma once
// Texts built from numbers and dates the way the terminal's windows show them:
// printf-like formats ("%0.1f", "%.2d", "%2.2d", "%s"), date patterns and the
// revision, version and clock texts. The locale decides the decimal separator
// and the day and month names; it is passed in, or taken from a default the
// program sets once (the system locale until then).
#include "model/clock.h"
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <array>
#include <initializer_list>
#include <variant>

void setFormatLocale(const QLocale& loc);
QLocale formatLocale();

// One argument of FORMAT.
struct TFmtArg {
    std::variant<qint64, double, QString> v;
    TFmtArg(int x) : v(qint64(x)) { }
    TFmtArg(unsigned x) : v(qint64(x)) { }
    TFmtArg(long x) : v(qint64(x)) { }
    TFmtArg(long long x) : v(qint64(x)) { }
    TFmtArg(double x) : v(x) { }
    TFmtArg(const QString& x) : v(x) { }
    TFmtArg(const char* x) : v(QString::fromUtf8(x)) { }
};

// Formats like the terminal's texts do: "%[-][width][.prec](d|u|x|f|s)" and
// "%%". For d, u and x the precision is the least number of digits (zero
// padded); for f it is the number of decimals (2 when omitted) and the
// decimal separator comes from the locale; for s it cuts the text. The width
// pads with blanks on the left (on the right with "-"). Digits are always
// Latin and never grouped. A directive without an argument gives nothing.
QString FORMAT(QStringView fmt, std::initializer_list<TFmtArg> args, const QLocale& loc = formatLocale());

// Date and time by pattern: yyyy, yy, mmmm (month name in the genitive, as
// after a day number), mmm, mm, m, dddd (weekday), ddd, dd, d, hh, h, nn, n,
// ss, s, zzz; m and mm right after an hour are minutes. Text in double or
// single quotes and any other character is copied as it stands.
QString FORMATDATETIME(QStringView pattern, const QDateTime& dt, const QLocale& loc = formatLocale());

// "рев. 2,1 от 03/04/2015" from a revision record (revision × 10, day,
// month, year of the century).
QString REV_TEXT(const std::array<uint8_t, 4>& rev, const QLocale& loc = formatLocale());
// "Блок ПУИ, вер. 5,2" from the front panel's version byte (× 10).
QString VER_PUI_TEXT(uint8_t ver, const QLocale& loc = formatLocale());
// "Блок БУ, вер. 1,5" from the control unit's version byte (× 10).
QString VER_BU_TEXT(uint8_t ver, const QLocale& loc = formatLocale());
// The status panel's clock: "14 : 05 : 09     3 марта 2005г". An invalid month
// gives an empty month name rather than a wrong one.
QString CLOCK_TEXT(const TClock& clk);
