/*
 * Turns the text of a numeric edit into the raw integer a record stores, or into a refusal ready
 * to be shown. An edit enters through parseEdited, which hands changed text to parseField; that
 * parses with parseDecimal, scales, rounds and checks the range, in that order. Failures come back
 * as values, and no state is kept between calls.
 */
#include "model/entry.h"

#include <cmath>
#include <limits>

QString TRefusal::text() const
{
    if (notANumber)
        return QStringLiteral("Значение поля «%1» не является числом").arg(field);
    return QStringLiteral("Значение поля «%1» вне диапазона %2").arg(field, range);
}

std::optional<double> parseDecimal(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    QString ascii;
    ascii.reserve(t.size());
    int i = 0;
    if (t[0] == QLatin1Char('-') || t[0] == QLatin1Char('+') || t[0] == QChar(0x2212)) {
        ascii += t[0] == QLatin1Char('+') ? QLatin1Char('+') : QLatin1Char('-');
        i = 1;
    }
    bool point = false;
    int digits = 0;
    for (; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            ascii += c;
            ++digits;
        } else if ((c == QLatin1Char('.') || c == QLatin1Char(',')) && !point) {
            ascii += QLatin1Char('.');
            point = true;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    bool ok = false;
    const double v = ascii.toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

int64_t roundHalfEven(double v)
{
    const double r = std::nearbyint(v); // the default rounding mode is to nearest, ties to even
    return int64_t(r);
}

namespace {

QString defaultRange(const TIntField& f)
{
    // With lo -400, hi 443 and scale 10 the default reads "-40…44.3".
    if (!f.range.isEmpty())
        return f.range;
    auto show = [&](int64_t raw) {
        if (f.scale == 1.0)
            return QString::number(raw);
        return QString::number(double(raw) / f.scale, 'g', 10);
    };
    return show(f.lo) + QStringLiteral("…") + show(f.hi);
}

} // namespace

std::variant<int64_t, TRefusal> parseField(const TIntField& f, const QString& text)
{
    const std::optional<double> v = parseDecimal(text);
    if (!v)
        return TRefusal{f.caption, defaultRange(f), true};
    const double scaled = *v * f.scale;
    TRefusal outOfRange{f.caption, defaultRange(f), false};
    // Far outside any field: refuse before converting to an integer.
    if (!std::isfinite(scaled) || std::fabs(scaled) > 9.0e15)
        return outOfRange;
    // Tested after scaling, so "2.5" at scale 10 is the whole number 25 and passes.
    if (f.integerOnly && scaled != std::floor(scaled))
        return outOfRange;
    // With scale 10, "4,25" becomes 42.5, stored as 42 with halfEven and as 43 without.
    const int64_t raw = f.halfEven ? roundHalfEven(scaled) : int64_t(std::llround(scaled));
    // Checked after rounding, so "255.4" at scale 1 still fits a limit of 255.
    if (raw < f.lo || raw > f.hi)
        return outOfRange;
    return raw;
}

std::variant<int64_t, TRefusal> parseEdited(const TIntField& f, const TShownValue& shown, const QString& text)
{
    // No range check here: a stored value outside lo…hi survives an untouched edit.
    if (text.trimmed() == shown.text.trimmed())
        return shown.raw;
    return parseField(f, text);
}
