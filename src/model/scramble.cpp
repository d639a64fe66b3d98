#include "model/scramble.h"
#include <QFile>
#include <QSaveFile>

namespace {

const QString CR_MARK = QStringLiteral("-#-");
const QString LF_MARK = QStringLiteral("-#n-");

QString escapeCell(const QString& cell)
{
    QString out;
    out.reserve(cell.size());
    for (QChar c : cell) {
        if (c == '\r')
            out += CR_MARK + ' ';
        else if (c == '\n')
            out += LF_MARK;
        else
            out += c;
    }
    return out;
}

// One pass from left to right so that no restored character is read again
// as part of a marker.
QString unescapeCell(const QString& line, bool& hadBreak)
{
    QString out;
    out.reserve(line.size());
    for (qsizetype i = 0; i < line.size();) {
        const QStringView rest = QStringView(line).mid(i);
        if (rest.startsWith(LF_MARK)) {
            out += '\n';
            i += LF_MARK.size();
            hadBreak = true;
        } else if (rest.startsWith(CR_MARK)) {
            out += '\r';
            i += CR_MARK.size();
            // The blank written after the marker belongs to it.
            if (i < line.size() && line[i] == ' ')
                ++i;
            hadBreak = true;
        } else {
            out += line[i];
            ++i;
        }
    }
    return out;
}

} // namespace

QStringList listingGridToLines(const QList<TListRow>& grid)
{
    QStringList lines{LISTING_FILE_VERSION};
    for (const TListRow& row : grid)
        for (const QString& cell : row.cells)
            lines.append(escapeCell(cell));
    return lines;
}

QList<TListRow> listingLinesToGrid(const QStringList& lines)
{
    QList<TListRow> grid{TListRow{}};
    int col = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        // A new row only when another cell follows, so a saved grid comes
        // back with the same number of rows.
        if (col == LIST_COLUMNS) {
            grid.append(TListRow{});
            col = 0;
        }
        bool hadBreak = false;
        grid.last().cells[size_t(col)] = unescapeCell(lines[i], hadBreak);
        if (hadBreak)
            grid.last().doubleHeight = true;
        ++col;
    }
    return grid;
}

QByteArray scrambleListing(QByteArray data)
{
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(uint8_t(data[i]) ^ LISTING_FILE_KEY[size_t(i % 2)]);
    return data;
}

bool writeListingFile(const QString& path, const QList<TListRow>& grid)
{
    QByteArray text;
    for (const QString& line : listingGridToLines(grid))
        text += line.toUtf8() + '\n';
    const QByteArray data = scrambleListing(text);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(data) != data.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool readListingFile(const QString& path, QList<TListRow>& grid)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    QStringList lines = QString::fromUtf8(scrambleListing(data)).split('\n');
    // Every line ends with a line break, so the piece after the last one is empty.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    // Files written elsewhere may end their lines with CR LF; a cell's own
    // carriage returns are escaped and never end a line.
    for (QString& line : lines)
        if (line.endsWith('\r'))
            line.chop(1);
    grid = listingLinesToGrid(lines);
    return true;
}
