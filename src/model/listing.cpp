/*
 * Numbers the settings rows handed over by the editors, keeps them as grid rows and as CSV lines,
 * and writes those lines to a file. A row passes through PRINTLISTPARAM_TBL, which builds its
 * number from three running counters, so rows must arrive in listing order. The grid and the text
 * lines are separate state: CLEARTBL resets the grid and the counters, clearText drops the lines,
 * and setGrid rebuilds the lines from a loaded grid.
 */
#include "model/listing.h"
#include "model/format.h"
#include <QDir>
#include <QSaveFile>
#include <algorithm>

bool TListRow::isEmpty() const
{
    return std::all_of(cells.begin(), cells.end(), [](const QString& c) { return c.isEmpty(); });
}

TListing::TListing(QObject* parent) : QObject(parent)
{
    rows_ = {TListRow{}, TListRow{}};
    SETHEADTBL();
}

namespace {
// A row's CSV line: a section or sub-section names itself and its marker, a
// setting its number, name, value and note.
QString textLine(const TListRow& r)
{
    // Column 4 alone decides the form of the line, which is why setGrid can rebuild the text from
    // grid rows. Both forms hold five semicolons, so the values stay under the six column titles.
    const QString& marker = r.cells[4];
    if (marker.contains(QLatin1String("#R")) || marker == QLatin1String("#PR"))
        return r.cells[0] + ';' + r.cells[1] + QLatin1String(";;;") + marker + ';';
    return r.cells[0] + ';' + r.cells[1] + ';' + r.cells[2] + ';' + r.cells[3] + QLatin1String(";;");
}
} // namespace

void TListing::LISTING(const QString& PUNKT, const QString& NAME_PARAM, const QString& VALUE, const QString& PRIM,
    const QString& ID, const QString& IDV)
{
    PRINTLISTPARAM_TBL({PUNKT, NAME_PARAM, VALUE, PRIM, ID, IDV});
}

void TListing::PRINTLISTPARAM_TBL(const TListParam& p)
{
    const QString& marker = p.PUNKT;
    // Neither the grid nor the counters change for this marker.
    if (marker.contains(QLatin1String("#IR"))) {
        // A picture marker: the window has no picture to show, the CSV keeps its place.
        txt_.append(QString());
    } else if (marker.contains(QLatin1String("#R"))) {
        // A new section restarts the sub-section numbers: after 2.3 the next "#R" gives 3 and the
        // "#PR" after it 3.1.
        ++razdel_;
        podrazdel_ = 0;
        const QString num = QString::number(razdel_);
        TListRow row;
        row.cells[0] = num;
        row.cells[1] = p.NAME_PARAM;
        row.cells[4] = marker;
        row.doubleHeight = true;
        appendRow(row);
        txt_.append(textLine(row));
    } else if (marker == QLatin1String("#PR")) {
        ++podrazdel_;
        const QString num = QString::number(razdel_) + '.' + QString::number(podrazdel_);
        TListRow row;
        row.cells[0] = num;
        row.cells[1] = p.NAME_PARAM;
        row.cells[4] = marker;
        appendRow(row);
        txt_.append(textLine(row));
    } else {
        QString item;
        // A setting with its own number restarts the running number of the unnumbered ones after
        // it. In sub-section 2.1, item "4" becomes "2.1.4", and two rows with an empty marker then
        // become "1)" and "2)".
        if (!marker.isEmpty()) {
            znach_ = 0;
            item = QString::number(razdel_) + '.' + QString::number(podrazdel_) + '.' + marker + QLatin1String("  ");
        } else {
            ++znach_;
            item = QString::number(znach_) + QLatin1String(")  ");
        }
        TListRow row;
        row.cells[0] = item;
        row.cells[1] = p.NAME_PARAM;
        row.cells[2] = p.VALUE;
        row.cells[3] = p.PRIM;
        row.doubleHeight = p.VALUE.contains('\r');
        appendRow(row);
        txt_.append(textLine(row));
    }
    emit changed();
}

void TListing::appendRow(const TListRow& row)
{
    // The last row is overwritten, so it must be the empty one. The constructor, CLEARTBL and
    // setGrid each leave such a row at the end.
    rows_.last() = row;
    rows_.append(TListRow{});
}

void TListing::SETHEADTBL()
{
    // first() needs a filled list, so callers set rows_ before calling this.
    rows_.first().cells = LIST_TITLES;
}

void TListing::CLEARTBL()
{
    rows_ = {TListRow{}, TListRow{}};
    razdel_ = podrazdel_ = znach_ = 0;
    SETHEADTBL();
    emit changed();
}

void TListing::clearText()
{
    txt_.clear();
    emit changed();
}

void TListing::setGrid(QList<TListRow> rows)
{
    // The next listing row goes into the trailing empty row, so keep one.
    if (rows.isEmpty() || !rows.last().isEmpty())
        rows.append(TListRow{});
    rows_ = std::move(rows);
    // The title row and empty rows make no line.
    txt_.clear();
    // The title row is known by its cells, not by its position, so a loaded grid without titles
    // keeps its first setting.
    for (const TListRow& r : rows_)
        if (!r.isEmpty() && r.cells != LIST_TITLES)
            txt_.append(textLine(r));
    emit changed();
}

QStringList csvListingLines(const QStringList& txtList, const QString& caption, const QString& buText,
    const QString& puiText, const QDateTime& savedAt, const QLocale& locale)
{
    const QString four(4, ' ');
    QStringList out;
    out << caption + ';' << QString(33, '-') + ';' << four + buText + ';' << four + puiText + ';' << QString()
        << QStringLiteral("    Дата сохранения  - ") + FORMATDATETIME(u"dddd dd mmmm yyyy года;", savedAt, locale)
        << QStringLiteral("    Время сохранения - ") + FORMATDATETIME(u"hh:nn:ss сек.;", savedAt, locale) << QString();
    // With no text lines the listing is just the heading with versions and save time.
    if (txtList.isEmpty())
        return out;
    // The count is of text lines, so section lines and the empty lines of picture markers are
    // included.
    out << QStringLiteral("----- Конфигурация БУК Ларгон из ") + QString::number(txtList.size()) +
            QStringLiteral(" строк -----;")
        << QString();
    QString header;
    for (const QString& t : LIST_TITLES)
        header += t + ';';
    out << header << QString(31, '-');
    out += txtList;
    out << QString(31, '-');
    return out;
}

bool TListing::WRITETEXTCONF(const QString& folder, const QString& fileName, const QString& caption,
    const QString& buText, const QString& puiText, const QDateTime& savedAt, const QLocale& locale) const
{
    if (!QDir().mkpath(folder))
        return false;
    // QSaveFile writes to a temporary file and puts it in place only on commit(), so a failure
    // leaves an earlier listing of the same name as it was.
    QSaveFile file(QDir(folder).filePath(fileName));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The whole text is gathered first, so that one comparison of sizes detects a short write.
    QByteArray data;
    for (const QString& line : csvListingLines(txt_, caption, buText, puiText, savedAt, locale))
        data += line.toUtf8() + '\n';
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}
