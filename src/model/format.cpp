/*
 * Builds display text from printf-like patterns and from date patterns, and composes the revision,
 * version and clock texts on top. FORMAT scans a pattern, argText converts one argument by its
 * directive letter, and pad widens the result. FORMATDATETIME is a separate scanner that works on
 * runs of equal letters. The only shared state is the default locale, which setFormatLocale
 * replaces and formatLocale reads.
 */
#include "model/format.h"
#include "model/codes.h"
#include <optional>

namespace {
// Empty until setFormatLocale is called, which lets formatLocale tell "not set" from a chosen
// locale.
std::optional<QLocale>& defaultLocale()
{
    static std::optional<QLocale> loc;
    return loc;
}

// Width is a minimum: longer text is returned whole, never cut.
QString pad(QString s, int width, bool left)
{
    if (s.size() >= width)
        return s;
    const QString blanks(width - s.size(), QLatin1Char(' '));
    return left ? s + blanks : blanks + s;
}

// Zeros are added to the magnitude and the sign goes in front, so -5 with prec 3 gives "-005".
// Negative hex is also sign and magnitude: -255 gives "-FF". A prec of -1 (none given) adds
// nothing.
QString integerText(qint64 v, int prec, int base)
{
    QString digits = QString::number(v < 0 ? -v : v, base).toUpper();
    if (digits.size() < prec)
        digits.prepend(QString(prec - digits.size(), QLatin1Char('0')));
    return v < 0 ? QLatin1Char('-') + digits : digits;
}

// An argument whose type does not match the directive is converted, not rejected: under "d" the
// double 2.9 is truncated to 2, and text that is not a number gives 0.
QString argText(const TFmtArg& a, QChar type, int prec, const QLocale& loc)
{
    switch (type.unicode()) {
    case 'd':
    case 'u':
    case 'x': {
        qint64 v = 0;
        if (const auto* i = std::get_if<qint64>(&a.v))
            v = *i;
        else if (const auto* d = std::get_if<double>(&a.v))
            v = qint64(*d);
        else
            v = std::get<QString>(a.v).toLongLong();
        return integerText(v, prec, type == QLatin1Char('x') ? 16 : 10);
    }
    case 'f': {
        double v = 0;
        if (const auto* i = std::get_if<qint64>(&a.v))
            v = double(*i);
        else if (const auto* d = std::get_if<double>(&a.v))
            v = *d;
        else
            v = std::get<QString>(a.v).toDouble();
        // QString::number writes "." in any locale, so the separator is swapped afterwards; no
        // thousands separators are added. Without a precision two decimals are shown.
        QString s = QString::number(v, 'f', prec < 0 ? 2 : prec);
        return s.replace(QLatin1Char('.'), loc.decimalPoint());
    }
    default: {
        QString s;
        if (const auto* t = std::get_if<QString>(&a.v))
            s = *t;
        else if (const auto* i = std::get_if<qint64>(&a.v))
            s = QString::number(*i);
        else
            s = QString::number(std::get<double>(a.v));
        // For text the precision is a maximum length: "%.3s" cuts "abcdef" to "abc".
        return prec >= 0 ? s.left(prec) : s;
    }
    }
}

// Moves i past all the digits but caps the value at 1000, which prevents integer overflow and huge
// padding. Returns 0 when there are no digits, so "%.d" means precision 0.
int readNumber(QStringView fmt, qsizetype& i)
{
    int n = 0;
    while (i < fmt.size() && fmt[i].isDigit() && fmt[i].unicode() < 128) {
        n = std::min(n * 10 + (fmt[i].unicode() - '0'), 1000);
        ++i;
    }
    return n;
}
} // namespace

void setFormatLocale(const QLocale& loc)
{
    defaultLocale() = loc;
}

QLocale formatLocale()
{
    return defaultLocale().value_or(QLocale::system());
}

QString FORMAT(QStringView fmt, std::initializer_list<TFmtArg> args, const QLocale& loc)
{
    QString out;
    auto next = args.begin();
    qsizetype i = 0;
    while (i < fmt.size()) {
        const QChar c = fmt[i];
        if (c != QLatin1Char('%')) {
            out += c;
            ++i;
            continue;
        }
        const qsizetype start = i++;
        if (i < fmt.size() && fmt[i] == QLatin1Char('%')) {
            out += QLatin1Char('%');
            ++i;
            continue;
        }
        bool left = false;
        if (i < fmt.size() && fmt[i] == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        // A leading zero is just part of the width, not a flag: "%05d" pads with blanks, while
        // "%.5d" pads with zeros.
        const int width = readNumber(fmt, i);
        int prec = -1;
        if (i < fmt.size() && fmt[i] == QLatin1Char('.')) {
            ++i;
            prec = readNumber(fmt, i);
        }
        // A pattern that ends inside a directive gives a null character here and so falls into the
        // literal branch below.
        const QChar type = i < fmt.size() ? fmt[i].toLower() : QChar();
        if (type != QLatin1Char('d') && type != QLatin1Char('u') && type != QLatin1Char('x') &&
            type != QLatin1Char('f') && type != QLatin1Char('s')) {
            // Not a directive: keep the text as written.
            out += fmt.mid(start, i - start);
            // i stays on the offending character, which the next pass handles: "%5q" comes out
            // unchanged. No argument is used up.
            continue;
        }
        ++i;
        // A directive without an argument left prints nothing; surplus arguments are ignored.
        if (next == args.end())
            continue;
        out += pad(argText(*next++, type, prec, loc), width, left);
    }
    return out;
}

QString FORMATDATETIME(QStringView pattern, const QDateTime& dt, const QLocale& loc)
{
    const QDate date = dt.date();
    const QTime time = dt.time();
    QString out;
    // Decides what "m" means: minutes if the last letter run was the hour, otherwise the month. In
    // "hh:mm mm" the first pair is minutes and the second the month.
    bool afterHour = false;
    qsizetype i = 0;
    auto run = [&](QChar c) {
        qsizetype n = 0;
        while (i + n < pattern.size() && pattern[i + n].toLower() == c)
            ++n;
        return n;
    };
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    while (i < pattern.size()) {
        const QChar c = pattern[i].toLower();
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // Only the same quote character closes the literal, so the other kind may appear
            // inside. An unclosed quote takes the rest of the pattern.
            const qsizetype end = pattern.indexOf(pattern[i], i + 1);
            const qsizetype stop = end < 0 ? pattern.size() : end;
            out += pattern.mid(i + 1, stop - i - 1);
            i = end < 0 ? stop : stop + 1;
            continue;
        }
        const qsizetype n =
            (c == QLatin1Char('y') || c == QLatin1Char('m') || c == QLatin1Char('d') || c == QLatin1Char('h') ||
                c == QLatin1Char('n') || c == QLatin1Char('s') || c == QLatin1Char('z'))
            ? run(c)
            : 0;
        // Separators are copied without touching afterHour, which is why the ":" in "hh:mm" does
        // not turn the minutes into a month.
        if (n == 0) {
            out += pattern[i++];
            continue;
        }
        i += n;
        bool hour = false;
        switch (c.unicode()) {
        case 'y':
            // One or two letters give the last two digits of the year, three or more give four
            // digits.
            out += n <= 2 ? two(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            break;
        case 'm':
            // Three or more letters name the month even straight after the hour.
            if (afterHour && n <= 2)
                out += n == 2 ? two(time.minute()) : QString::number(time.minute());
            else if (n >= 4)
                out += loc.monthName(date.month(), QLocale::LongFormat);
            else if (n == 3)
                out += loc.monthName(date.month(), QLocale::ShortFormat);
            else
                out += n == 2 ? two(date.month()) : QString::number(date.month());
            break;
        case 'd':
            if (n >= 4)
                out += loc.dayName(date.dayOfWeek(), QLocale::LongFormat);
            else if (n == 3)
                out += loc.dayName(date.dayOfWeek(), QLocale::ShortFormat);
            else
                out += n == 2 ? two(date.day()) : QString::number(date.day());
            break;
        case 'h':
            out += n >= 2 ? two(time.hour()) : QString::number(time.hour());
            hour = true;
            break;
        case 'n':
            out += n >= 2 ? two(time.minute()) : QString::number(time.minute());
            break;
        case 's':
            out += n >= 2 ? two(time.second()) : QString::number(time.second());
            break;
        case 'z':
            out +=
                n >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0')) : QString::number(time.msec());
            break;
        }
        // Any run other than the hour clears the flag, including the minutes just written.
        afterHour = hour;
    }
    return out;
}

QString REV_TEXT(const std::array<uint8_t, 4>& rev, const QLocale& loc)
{
    // Bytes 23, 5, 3, 24 give "рев. 2.3 от 05/03/2024" with a point locale. Dividing by 10.0 keeps
    // the tenths that integer division would drop.
    return FORMAT(u"рев. %0.1f от %.2d/%.2d/20%.2d", {rev[0] / 10.0, rev[1], rev[2], rev[3]}, loc);
}

QString VER_PUI_TEXT(uint8_t ver, const QLocale& loc)
{
    return QStringLiteral("Блок ПУИ, вер. ") + FORMAT(u"%0.1f", {ver / 10.0}, loc);
}

QString VER_BU_TEXT(uint8_t ver, const QLocale& loc)
{
    return QStringLiteral("Блок БУ, вер. ") + FORMAT(u"%0.1f", {ver / 10.0}, loc);
}

QString CLOCK_TEXT(const TClock& clk)
{
    // Padded to two digits beforehand because "%s" adds no zeros: year 5 must follow "20" as "05".
    const QString year = QStringLiteral("%1").arg(clk.YEAR, 2, 10, QLatin1Char('0'));
    return FORMAT(
        u"%2.2d : %2.2d : %2.2d     %d %s 20%sг", {clk.HOUR, clk.MIN, clk.SEC, clk.DAY, MONTH_NAME(clk.MONTH), year});
}
