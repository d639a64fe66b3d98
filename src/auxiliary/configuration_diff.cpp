/*
 * Turns the settings listing of a device image into rows, lays them out as plain text, and
 * compares two listings setting by setting. Rows are matched by a key built from section,
 * subsection and name, not by position. The check after a write combines these steps: the sent and
 * the received bytes each go into their own copy of one base image, both copies are listed and
 * compared, and raw bytes are compared only if the listings agree.
 */
#include "auxiliary/configuration_diff.h"

#include "auxiliary/configuration_listing.h"
#include "model/device_image.h"

#include <QHash>
#include <algorithm>
#include <memory>

namespace {

const QString NONE_SIDE = QStringLiteral("—");

// A value as one line: the two-line values of the grid carry a carriage return.
QString oneLine(const QString& text)
{
    QString t = text;
    // The pair must be replaced before the single characters, otherwise one line break would give
    // two separators.
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" / "));
    t.replace(QLatin1Char('\r'), QStringLiteral(" / "));
    t.replace(QLatin1Char('\n'), QStringLiteral(" / "));
    return t.trimmed();
}

// Cell 4 holds the row's marker. "#PR" does not contain "#R", so a subsection is not taken for a
// section.
bool isSection(const TListRow& r)
{
    return r.cells[4].contains(QLatin1String("#R"));
}

bool isSubsection(const TListRow& r)
{
    return r.cells[4] == QLatin1String("#PR");
}

} // namespace

QList<TListRow> CONFIGURATION_ROWS(const TDeviceImage& d, TListing& listing)
{
    LIST_CONFIGURATION(d, listing);
    QList<TListRow> rows = listing.rows();
    if (!rows.isEmpty())
        rows.removeFirst(); // the titles
    // Only trailing blank rows are dropped; blank rows inside the listing stay, and the functions
    // below skip them.
    while (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    return rows;
}

QString LISTING_TEXT(const QList<TListRow>& rows)
{
    qsizetype numberWidth = 0, nameWidth = 0;
    for (const TListRow& r : rows) {
        // Headings are printed outside the columns, so their length must not widen them.
        if (isSection(r) || isSubsection(r))
            continue;
        numberWidth = std::max(numberWidth, r.cells[0].trimmed().size());
        nameWidth = std::max(nameWidth, r.cells[1].trimmed().size());
    }
    // The cap limits padding only: leftJustified does not cut a name longer than 60 characters, it
    // just pushes that row's value to the right.
    nameWidth = std::min<qsizetype>(nameWidth, 60);
    QStringList lines;
    for (const TListRow& r : rows) {
        if (r.isEmpty())
            continue;
        if (isSection(r) || isSubsection(r)) {
            // A blank line separates sections, but none is put before the first line of the text.
            if (isSection(r) && !lines.isEmpty())
                lines << QString();
            lines << r.cells[0].trimmed() + QLatin1Char(' ') + r.cells[1].trimmed();
            continue;
        }
        QString line = QStringLiteral("  ") + r.cells[0].trimmed().leftJustified(numberWidth) + QLatin1Char(' ') +
            r.cells[1].trimmed().leftJustified(nameWidth) + QStringLiteral("  ") + oneLine(r.cells[2]);
        if (!r.cells[3].trimmed().isEmpty())
            line += QStringLiteral("  (") + oneLine(r.cells[3]) + QLatin1Char(')');
        lines << line;
    }
    return lines.isEmpty() ? QString() : lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

namespace {

struct TKeyed {
    QString field;
    QString value;
};

// Every setting keyed by its section, subsection and name (and a count when
// the name repeats there); the running numbers are left out, so a section
// that only one side has does not shift the others.
std::vector<TKeyed> keyed(const QList<TListRow>& rows)
{
    std::vector<TKeyed> out;
    QString section, subsection;
    QHash<QString, int> seen;
    for (const TListRow& r : rows) {
        if (r.isEmpty())
            continue;
        if (isSection(r)) {
            section = r.cells[1].trimmed();
            // Without this, settings placed directly under the new section would inherit the
            // previous section's last subsection.
            subsection.clear();
            continue;
        }
        if (isSubsection(r)) {
            subsection = r.cells[1].trimmed();
            continue;
        }
        QStringList parts;
        for (const QString& p : {section, subsection, r.cells[1].trimmed()})
            if (!p.isEmpty())
                parts << p;
        QString field = parts.join(QStringLiteral(" / "));
        // Counts on the key before any suffix is added: the first occurrence stays plain and the
        // second gets " [2]". Repeated names are therefore matched by their order, and an extra
        // one inserted early shifts those after it.
        const int n = ++seen[field];
        if (n > 1)
            field += QStringLiteral(" [%1]").arg(n);
        QString value = oneLine(r.cells[2]);
        if (!r.cells[3].trimmed().isEmpty())
            value += QStringLiteral(" (") + oneLine(r.cells[3]) + QLatin1Char(')');
        out.push_back({field, value});
    }
    return out;
}

} // namespace

std::vector<TListingDiff> DIFF_LISTINGS(const QList<TListRow>& a, const QList<TListRow>& b)
{
    const std::vector<TKeyed> ka = keyed(a), kb = keyed(b);
    QHash<QString, QString> inA, inB;
    for (const TKeyed& k : ka)
        inA.insert(k.field, k.value);
    for (const TKeyed& k : kb)
        inB.insert(k.field, k.value);
    std::vector<TListingDiff> out;
    // Changed settings and those only in a come out in a's order; the second loop then appends
    // those only in b, in b's order.
    for (const TKeyed& k : ka) {
        const auto it = inB.constFind(k.field);
        if (it == inB.constEnd())
            out.push_back({k.field, k.value, NONE_SIDE});
        else if (*it != k.value)
            out.push_back({k.field, k.value, *it});
    }
    for (const TKeyed& k : kb)
        if (!inA.contains(k.field))
            out.push_back({k.field, NONE_SIDE, k.value});
    return out;
}

QString DIFF_TEXT(const std::vector<TListingDiff>& diffs)
{
    QString out;
    for (const TListingDiff& d : diffs)
        out += d.field + QStringLiteral(": ") + d.a + QStringLiteral(" → ") + d.b + QLatin1Char('\n');
    return out;
}

std::vector<TListingDiff> writeDifferences(
    const TDeviceImage& base, TBlockId block, int slot, const QByteArray& sent, const QByteArray& got)
{
    // The configuration as written and as read back, listed the way a save lists it.
    auto listed = [&](const QByteArray& bytes) {
        // Each call works on its own copy, so base stays unchanged and the two listings can differ
        // only through the stored bytes.
        auto image = std::make_unique<TDeviceImage>(base);
        STORE_RECORD(*image, block, slot, reinterpret_cast<const uint8_t*>(bytes.constData()), int(bytes.size()));
        TListing listing;
        return CONFIGURATION_ROWS(*image, listing);
    };
    std::vector<TListingDiff> out = DIFF_LISTINGS(listed(sent), listed(got));
    // Once a listed setting differs, the byte comparison is skipped, so differences in unlisted
    // bytes are not reported alongside it.
    if (!out.empty())
        return out;
    // Bytes no setting of the listing shows (or a block it does not list).
    for (qsizetype i = 0; i < std::max(sent.size(), got.size()); ++i) {
        const auto byteText = [i](const QByteArray& b) {
            // The cast shows byte 0xFF as 255 even where char is signed. Past the end of the
            // shorter array the dash stands in: with 3 bytes sent and 2 received, byte 2 is
            // reported with its value against "—".
            return i < b.size() ? QString::number(uint8_t(b[i])) : NONE_SIDE;
        };
        if (i >= sent.size() || i >= got.size() || sent[i] != got[i])
            out.push_back({QStringLiteral("%1 / байт %2").arg(QString::fromUtf8(BLOCK(block).name)).arg(i),
                byteText(sent), byteText(got)});
    }
    return out;
}
