/*
 * Turns raw module values into the text of an edit and back, for decibels, percent, hertz and
 * versions. Each unit has a conversion to raw, a text, an edit made from that text together with
 * its raw value, and a parser that returns either a raw value or a refusal. The parsers first
 * compare the typed text with the shown one, so rounding in the display does not alter an
 * untouched value. Masks are written as runs of numbers for the listing.
 */
#include "modules/channel_convert.h"
#include "model/format.h"
#include <QStringList>
#include <cmath>

namespace {

TRefusal outOfRange(const QString& caption, const QString& range)
{
    return TRefusal{caption, range, false};
}

// The typed value scaled by num / den and rounded half to even, refused
// outside lo…hi. Untouched text keeps the stored raw value.
TParsed parseRatio(
    const QString& caption, const QString& range, const TNumEdit& e, double num, double den, int64_t lo, int64_t hi)
{
    // The shown text can be coarser than the raw value: amplitude 100 shows as "0" percent, and
    // parsing that text again would store 0.
    if (e.text.trimmed() == e.shown.text.trimmed())
        return e.shown.raw;
    const std::optional<double> v = parseDecimal(e.text);
    if (!v)
        return TRefusal{caption, range, true};
    const double scaled = *v * num / den;
    // The half-unit margin leaves the edges to the rounding, and a non-finite or huge number never
    // reaches the integer conversion. 655355 Hz scales to 65535.5 and passes here, then rounds to
    // the even 65536 and is refused below.
    if (!std::isfinite(scaled) || scaled < double(lo) - 0.5 || scaled > double(hi) + 0.5)
        return outOfRange(caption, range);
    const int64_t raw = roundHalfEven(scaled);
    if (raw < lo || raw > hi)
        return outOfRange(caption, range);
    return raw;
}

} // namespace

TIntField integerField(const QString& caption, int64_t lo, int64_t hi)
{
    TIntField f;
    f.caption = caption;
    f.lo = lo;
    f.hi = hi;
    f.integerOnly = true;
    return f;
}

TParsed parseInteger(const TIntField& f, const TNumEdit& e)
{
    return parseEdited(f, e.shown, e.text);
}

// --- dB ---

int64_t dbToRaw(double db)
{
    return roundHalfEven(400.0 * std::pow(10.0, db / 20.0));
}

QString dbText(uint16_t raw)
{
    // Zero has no logarithm. It shares the text "-40.0" with raw 4, so only the untouched-text
    // test in parseDb keeps a stored 0; a retyped -40 gives 4.
    const double db = raw == 0 ? DB_MIN : 20.0 * std::log10(raw / 400.0);
    return FORMAT(u"%0.1f", {db});
}

TNumEdit dbEdit(uint16_t raw)
{
    return shownEdit(dbText(raw), raw);
}

TParsed parseDb(const QString& caption, const TNumEdit& e)
{
    if (e.text.trimmed() == e.shown.text.trimmed())
        return e.shown.raw;
    const std::optional<double> v = parseDecimal(e.text);
    if (!v)
        return TRefusal{caption, DB_RANGE, true};
    if (*v < DB_MIN || *v > 60.0) // far above: no pow of a huge exponent
        return outOfRange(caption, DB_RANGE);
    const int64_t raw = dbToRaw(*v);
    // The upper limit is checked on the raw value, not in decibels: 44.28 dB gives about 65473 and
    // fits, 44.29 dB gives about 65548 and does not.
    if (raw > 65535)
        return outOfRange(caption, DB_RANGE);
    return raw;
}

// --- Amplitude ---

int64_t amplToRaw(double percent)
{
    return roundHalfEven(percent * double(AMPL_FULL) / 100.0);
}

QString amplText(uint16_t raw)
{
    return QString::number(std::llround(raw * 100.0 / double(AMPL_FULL)));
}

TNumEdit amplEdit(uint16_t raw)
{
    return shownEdit(amplText(raw), raw);
}

TParsed parseAmpl(const QString& caption, const TNumEdit& e)
{
    return parseRatio(caption, QStringLiteral("0…100 %"), e, double(AMPL_FULL), 100.0, 0, AMPL_FULL);
}

// --- Hertz ---

int64_t hzToRaw(double hz)
{
    return roundHalfEven(hz / 10.0);
}

QString hzText(uint16_t raw)
{
    return QString::number(int(raw) * 10);
}

TNumEdit hzEdit(uint16_t raw)
{
    return shownEdit(hzText(raw), raw);
}

TParsed parseHz(const QString& caption, const TNumEdit& e)
{
    return parseRatio(caption, QStringLiteral("0…655350 Гц"), e, 1.0, 10.0, 0, 65535);
}

// --- Version ---

int64_t versionToRaw(double version)
{
    return roundHalfEven(version * 10.0);
}

QString versionText(uint8_t raw)
{
    return FORMAT(u"%0.1f", {raw / 10.0});
}

TNumEdit versionEdit(uint8_t raw)
{
    return shownEdit(versionText(raw), raw);
}

TParsed parseVersion(const QString& caption, const TNumEdit& e)
{
    return parseRatio(caption, QStringLiteral("0.0…25.5"), e, 10.0, 1.0, 0, 255);
}

// --- Masks and listing rows ---

QString STRMASK_FROM(uint32_t mask, int first)
{
    if (mask == 0)
        return QStringLiteral("нет");
    QStringList items;
    auto closeRun = [&](int from, int to) {
        // A run of two stays as two numbers: bits 0, 1, 2 and 4 with first = 1 give " [ 1...3, 5
        // ]", bits 0 and 1 give " [ 1, 2 ]".
        if (to - from >= 2) {
            items << QStringLiteral("%1...%2").arg(from + first).arg(to + first);
        } else {
            for (int b = from; b <= to; ++b)
                items << QString::number(b + first);
        }
    };
    int runStart = -1;
    for (int b = 0; b < 32; ++b) {
        const bool set = (mask >> b) & 1u;
        if (set && runStart < 0)
            runStart = b;
        if (!set && runStart >= 0) {
            closeRun(runStart, b - 1);
            runStart = -1;
        }
    }
    // A run that reaches bit 31 meets no clear bit to end it, so it is closed here.
    if (runStart >= 0)
        closeRun(runStart, 31);
    return QStringLiteral(" [ ") + items.join(QStringLiteral(", ")) + QStringLiteral(" ]");
}

TListParam listRow(const QString& punkt, const QString& name, const QString& value, const QString& prim)
{
    return TListParam{punkt, name, value, prim, {}, {}};
}

void LISTING_ROWS(const TListRows& rows, TListing& out)
{
    for (const TListParam& r : rows)
        out.PRINTLISTPARAM_TBL(r);
}
