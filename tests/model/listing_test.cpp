/*
 * Checks a listing kept in two forms: a grid of six-cell rows that ends with a free empty row, and
 * text lines with semicolons. LISTING() feeds both and numbers each entry with counters for
 * sections, sub-sections and settings; CLEARTBL() resets grid and counters, clearText() the lines.
 * WRITETEXTCONF() writes the lines as a CSV below a header. writeListingFile() saves the grid
 * scrambled, readListingFile() restores it, and setGrid() puts a grid into a listing and rebuilds
 * the lines from it.
 */
#include "model/listing.h"
#include "model/scramble.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// GoogleTest finds this printer through the namespace of TListRow, so it has to stay outside the
// unnamed namespace below.
void PrintTo(const TListRow& r, std::ostream* os)
{
    *os << (r.doubleHeight ? "[2x]" : "[1x]");
    for (const QString& c : r.cells)
        *os << " '" << c.toStdString() << "'";
}

namespace {

const QLocale RU(QLocale::Russian, QLocale::Russia);
// Tuesday, 15 December 2026, 14:05:09; UTC so that no time zone shifts it.
const QDateTime SAVED_AT(QDate(2026, 12, 15), QTime(14, 5, 9), Qt::UTC);

QStringList readUtf8Lines(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split('\n');
    // Splitting at line breaks leaves an empty piece after the last one; it is removed so that the
    // list has one entry per written line.
    EXPECT_TRUE(lines.last().isEmpty()) << "the last line ends with a line break";
    lines.removeLast();
    return lines;
}

TListRow row(std::array<QString, LIST_COLUMNS> cells, bool doubleHeight = false)
{
    return TListRow{std::move(cells), doubleHeight};
}

} // namespace

TEST(Listing, StartsWithTitleRowAndOneEmptyRow)
{
    TListing l;
    ASSERT_EQ(l.rows().size(), 2);
    EXPECT_EQ(l.rows()[0].cells, LIST_TITLES);
    EXPECT_TRUE(l.rows()[1].isEmpty());
    EXPECT_TRUE(l.TXTLIST().isEmpty());
}

TEST(Listing, NumbersSectionsSubSectionsAndSettings)
{
    // PUNKT picks the kind of row: #R opens a section, #PR a sub-section, a text such as 1 becomes
    // the last part of 1.1.1, and an empty one takes the next running number, 1) then 2).
    TListing l;
    l.LISTING("#R", "A", "", "", "", "");
    l.LISTING("#PR", "B", "", "", "", "");
    l.LISTING("1", "C", "V", "", "", "");
    l.LISTING("", "D", "W", "", "", "");
    l.LISTING("", "E", "", "", "", "");
    const QStringList expected = {
        "1;A;;;#R;",
        "1.1;B;;;#PR;",
        "1.1.1  ;C;V;;;",
        "1)  ;D;W;;;",
        "2)  ;E;;;;",
    };
    EXPECT_EQ(l.TXTLIST(), expected);
    for (const QString& line : l.TXTLIST())
        EXPECT_TRUE(line.endsWith(';')) << line.toStdString();

    // Title row, five rows, the empty row that takes the next one.
    ASSERT_EQ(l.rows().size(), 7);
    // Sections are double height, and their marker goes to the ID column.
    EXPECT_EQ(l.rows()[1], row({"1", "A", "", "", "#R", ""}, true));
    EXPECT_EQ(l.rows()[2], row({"1.1", "B", "", "", "#PR", ""}));
    EXPECT_EQ(l.rows()[3], row({"1.1.1  ", "C", "V", "", "", ""}));
    EXPECT_EQ(l.rows()[4], row({"1)  ", "D", "W", "", "", ""}));
    EXPECT_EQ(l.rows()[5], row({"2)  ", "E", "", "", "", ""}));
    EXPECT_TRUE(l.rows()[6].isEmpty());
    EXPECT_EQ(l.LISTCOUNTRAZDEL(), 1);
    EXPECT_EQ(l.LISTCOUNTPODRAZDEL(), 1);
    // This is the running number of the settings, so the 1.1.1 row is not counted.
    EXPECT_EQ(l.LISTCOUNTZNACH(), 2);
}

TEST(Listing, CountersFollowTheRowKinds)
{
    struct Step {
        const char* punkt;
        const char* item;
    };
    // Each step's PUNKT and the item text (column 0) it must produce.
    const Step steps[] = {
        {"#R", "1"}, {"#PR", "1.1"}, {"1", "1.1.1  "}, {"", "1)  "},
        {"#PR", "1.2"},                         // a second sub-section numbers on in the same section
        {"2", "1.2.2  "}, {"", "1)  "},         // a numbered setting restarts the running number
        {"", "2)  "}, {"#R", "2"},              // a new section restarts the sub-sections
        {"#PR", "2.1"}, {"#PR ", "2.1.#PR   "}, // only "#PR" itself is a sub-section
        {"x#R", "3"},                           // a section marker may carry more text
    };
    TListing l;
    for (const Step& s : steps) {
        l.LISTING(s.punkt, "N", "", "", "", "");
        // The last row is the free one, so the row just written is next to last.
        EXPECT_EQ(l.rows()[l.rows().size() - 2].cells[0], s.item) << "PUNKT '" << s.punkt << "'";
    }
    EXPECT_EQ(l.TXTLIST().size(), std::size(steps));
}

TEST(Listing, ValueWithCarriageReturnDoublesTheRow)
{
    TListing l;
    l.LISTING("#R", "A", "", "", "", "");
    l.LISTING("#PR", "B", "", "", "", "");
    // The carriage return makes the row double; the last two arguments show up in neither the row
    // nor the line.
    l.LISTING("1", "Name", "one\rtwo", "note", "7", "8");
    const TListRow& r = l.rows()[3];
    EXPECT_TRUE(r.doubleHeight);
    EXPECT_EQ(r, row({"1.1.1  ", "Name", "one\rtwo", "note", "", ""}, true));
    EXPECT_EQ(l.TXTLIST().last(), "1.1.1  ;Name;one\rtwo;note;;");
}

TEST(Listing, IllustrationMarkerAddsOnlyAnEmptyTextLine)
{
    TListing l;
    l.LISTING("#R", "A", "", "", "", "");
    l.LISTING("#IR", "picture", "v", "p", "", "");
    EXPECT_EQ(l.TXTLIST(), (QStringList{"1;A;;;#R;", ""}));
    // Title, section and free row: the marker took no row, and its name, value and note are
    // dropped.
    EXPECT_EQ(l.rows().size(), 3);
    EXPECT_EQ(l.LISTCOUNTRAZDEL(), 1);
}

TEST(Listing, ClearTableResetsGridAndCountersButKeepsText)
{
    TListing l;
    l.LISTING("#R", "A", "", "", "", "");
    l.LISTING("#PR", "B", "", "", "", "");
    l.LISTING("", "C", "", "", "", "");
    l.CLEARTBL();
    EXPECT_EQ(l.rows().size(), 2);
    EXPECT_EQ(l.rows()[0].cells, LIST_TITLES);
    EXPECT_EQ(l.LISTCOUNTRAZDEL() + l.LISTCOUNTPODRAZDEL() + l.LISTCOUNTZNACH(), 0);
    EXPECT_EQ(l.TXTLIST().size(), 3);
    l.clearText();
    EXPECT_TRUE(l.TXTLIST().isEmpty());
    // CLEARTBL() had set the section counter back, so this section is number 1 again.
    l.LISTING("#R", "again", "", "", "", "");
    EXPECT_EQ(l.TXTLIST(), QStringList{"1;again;;;#R;"});
}

TEST(Listing, EveryChangeIsSignalled)
{
    TListing l;
    int signalled = 0;
    // Without a receiver object the lambda runs inside the emitting call, so the count is right
    // without an event loop.
    QObject::connect(&l, &TListing::changed, [&signalled] { ++signalled; });
    l.LISTING("#R", "A", "", "", "", "");
    l.LISTING("#IR", "", "", "", "", "");
    l.CLEARTBL();
    l.clearText();
    l.setGrid({});
    // One signal per call, also for the marker that adds no row and for an empty grid.
    EXPECT_EQ(signalled, 5);
}

TEST(Listing, LoadedGridKeepsAnEmptyRowForTheNextListingRow)
{
    TListing l;
    // The loaded row is in use, so setGrid() adds the free row that LISTING() writes into.
    l.setGrid({row({"x", "", "", "", "", ""})});
    ASSERT_EQ(l.rows().size(), 2);
    l.LISTING("#R", "A", "", "", "", "");
    EXPECT_EQ(l.rows()[0].cells[0], "x");
    EXPECT_EQ(l.rows()[1].cells[1], "A");

    // An empty grid gets no title row, just the free one, so the next entry lands in row 0.
    l.setGrid({});
    ASSERT_EQ(l.rows().size(), 1);
    l.LISTING("#R", "B", "", "", "", "");
    EXPECT_EQ(l.rows()[0].cells[1], "B");
}

// A grid loaded from a file brings its own text lines: the CSV written next
// is that listing's, not the one an earlier read left behind.
TEST(Listing, LoadedGridReplacesTheTextLines)
{
    TListing made;
    made.CLEARTBL();
    made.LISTING("#R", "ПРОГРАММНЫЕ УСТАВКИ", "", "", "", "");
    made.LISTING("#PR", "УСТАВКИ МОДУЛЯ", "", "", "", "");
    made.LISTING("1", "Задержка", "5 мс", "прим.", "", "");
    made.LISTING("", "Маска", "ПА01", "", "", "");

    TListing l;
    l.LISTING("#R", "Другой аппарат", "", "", "", "");
    // setGrid() has to build the lines from the rows, leaving out the title row and the free row
    // at the end.
    l.setGrid(made.rows());
    EXPECT_EQ(l.TXTLIST(), made.TXTLIST());
    l.setGrid({});
    EXPECT_TRUE(l.TXTLIST().isEmpty());
}

// ---- CSV listing ----

class CsvListing : public ::testing::Test {
protected:
    QTemporaryDir dir;
    TListing listing;
    const QString caption = "LargonLinux   версия 1.05 ревизия 4.3 от 27.07.2026";

    // The folders sub/dir do not exist yet, so the writer has to create them. The default locale
    // and the fixed time keep the result the same on any machine.
    QStringList write(const QLocale& locale = RU)
    {
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void.
        EXPECT_TRUE(listing.WRITETEXTCONF(
            dir.filePath("sub/dir"), "conf.csv", caption, "БУ вер. 2.1", "Блок ПУИ, вер. 1,5", SAVED_AT, locale));
        return readUtf8Lines(dir.filePath("sub/dir/conf.csv"));
    }
};

TEST_F(CsvListing, WithoutRowsHoldsOnlyTheHeader)
{
    // Eight lines, two of them empty; the table test below skips them by this number.
    const QStringList expected = {
        caption + ";",
        "---------------------------------;",
        "    БУ вер. 2.1;",
        "    Блок ПУИ, вер. 1,5;",
        "",
        "    Дата сохранения  - вторник 15 декабря 2026 года;",
        "    Время сохранения - 14:05:09 сек.;",
        "",
    };
    EXPECT_EQ(write(), expected);
}

TEST_F(CsvListing, WithRowsAddsTheTable)
{
    listing.LISTING("#R", "A", "", "", "", "");
    listing.LISTING("", "D", "W", "n", "", "");
    const QStringList lines = write();
    // Seven more lines: heading, empty line, titles, rule, two rows, rule.
    ASSERT_EQ(lines.size(), 8 + 7);
    const QStringList table = lines.mid(8);
    const QStringList expected = {
        "----- Конфигурация БУК Ларгон из 2 строк -----;",
        "",
        "№ п/п;Наименование раздела / уставки;Значение уставки;Примечание;ID;IDV;",
        "-------------------------------",
        "1;A;;;#R;",
        "1)  ;D;W;n;;",
    };
    EXPECT_EQ(table, expected + QStringList{"-------------------------------"});
}

TEST_F(CsvListing, DateFollowsTheGivenLocale)
{
    // The locale changes the names of day and month; the words around them stay Russian.
    EXPECT_EQ(write(QLocale::c())[5], "    Дата сохранения  - Tuesday 15 December 2026 года;");
    // A single-digit day keeps two digits.
    EXPECT_TRUE(listing.WRITETEXTCONF(
        dir.path(), "d.csv", caption, "", "", QDateTime(QDate(2026, 3, 2), QTime(7, 8, 9), Qt::UTC), RU));
    const QStringList lines = readUtf8Lines(dir.filePath("d.csv"));
    ASSERT_GE(lines.size(), 7);
    EXPECT_EQ(lines[5], "    Дата сохранения  - понедельник 02 марта 2026 года;");
    EXPECT_EQ(lines[6], "    Время сохранения - 07:08:09 сек.;");
}

TEST_F(CsvListing, UnwritablePlaceReturnsFalseAndLeavesNothing)
{
    // A folder below a plain file can never be created, not even by root.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    EXPECT_FALSE(listing.WRITETEXTCONF(dir.filePath("plain/sub"), "conf.csv", caption, "", "", SAVED_AT, RU));
    // The file name names an existing folder: the file cannot be created.
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_FALSE(listing.WRITETEXTCONF(dir.path(), "taken", caption, "", "", SAVED_AT, RU));
    // The failed attempt must not remove or replace the folder.
    EXPECT_TRUE(QFileInfo(dir.filePath("taken")).isDir());
}

// ---- listing file (.3Tp) ----

TEST(ListingFile, ScramblingTwiceGivesTheInputBack)
{
    // Covers empty, odd and even lengths, and more than 256 bytes.
    const QByteArray inputs[] = {
        QByteArray(), QByteArray("a"), QByteArray("ab"), QByteArray("Версия 5.1.000\n1\n"), QByteArray(257, '\xFF')};
    for (const QByteArray& in : inputs) {
        const QByteArray once = scrambleListing(in);
        ASSERT_EQ(once.size(), in.size());
        if (!in.isEmpty()) {
            EXPECT_NE(once, in);
        }
        // Scrambling is its own inverse, so one function serves for writing and for reading.
        EXPECT_EQ(scrambleListing(once), in);
    }
    // Even bytes take the key's first byte, odd bytes its second.
    const QByteArray zeros(4, '\0');
    const QByteArray keyed = scrambleListing(zeros);
    EXPECT_EQ(uint8_t(keyed[0]), LISTING_FILE_KEY[0]);
    EXPECT_EQ(uint8_t(keyed[1]), LISTING_FILE_KEY[1]);
    EXPECT_EQ(uint8_t(keyed[2]), LISTING_FILE_KEY[0]);
    EXPECT_EQ(uint8_t(keyed[3]), LISTING_FILE_KEY[1]);
}

TEST(ListingFile, LinesHoldVersionThenEveryCellWithBreaksEscaped)
{
    // The file has one cell per line, so a real break inside a cell would shift the cells after
    // it. A carriage return becomes -#- with a blank and a line feed becomes -#n-, so the two
    // together give both markers in turn.
    const QList<TListRow> grid = {row({"a", "b\rc", "d\ne", "f\r\ng", "", "h"})};
    const QStringList expected = {"Версия 5.1.000", "a", "b-#- c", "d-#n-e", "f-#- -#n-g", "", "h"};
    EXPECT_EQ(listingGridToLines(grid), expected);
}

TEST(ListingFile, ReadingRestoresBreaksAndDoubleRows)
{
    struct Case {
        const char* line;
        const char* cell;
        bool doubled;
    };
    const Case cases[] = {
        {"plain", "plain", false},
        {"a-#- b", "a\rb", true}, // the blank after the marker is the marker's
        {"a-#-b", "a\rb", true},  // a marker without its blank still counts
        {"-#- -#- ", "\r\r", true},
        {"x-#n-y", "x\ny", true},
        {"-#", "-#", false},
        {"#n-", "#n-", false},
    };
    for (const Case& c : cases) {
        // The first line is skipped as the version, whatever it says.
        const QList<TListRow> grid = listingLinesToGrid({"ignored version", c.line});
        ASSERT_EQ(grid.size(), 1);
        EXPECT_EQ(grid[0].cells[0], QString(c.cell)) << c.line;
        EXPECT_EQ(grid[0].doubleHeight, c.doubled) << c.line;
    }
}

TEST(ListingFile, ReadingFillsRowsOfSixCells)
{
    QStringList lines{"v"};
    // Eight cells fill one row and two cells of the next; the other four stay empty.
    for (int i = 0; i < 8; ++i)
        lines << QString::number(i);
    const QList<TListRow> grid = listingLinesToGrid(lines);
    ASSERT_EQ(grid.size(), 2);
    EXPECT_EQ(grid[0], row({"0", "1", "2", "3", "4", "5"}));
    EXPECT_EQ(grid[1], row({"6", "7", "", "", "", ""}));
    EXPECT_EQ(listingLinesToGrid({"v"}).size(), 1);
    // No cells still give one row, even when the version line is missing.
    EXPECT_EQ(listingLinesToGrid({}).size(), 1);
}

TEST(ListingFile, GridRoundTripThroughAFile)
{
    TListing l;
    l.LISTING("#R", "Секция", "", "", "", "");
    l.LISTING("#PR", "Модуль", "", "", "", "");
    l.LISTING("1", "Порог", "две\rстроки", "прим.", "", "");
    l.LISTING("", "Перевод", "a\nb", "", "", "");
    l.LISTING("", "Оба", "c\r\nd", "", "", "");

    QTemporaryDir dir;
    const QString path = dir.filePath("Listing.3Tp");
    ASSERT_TRUE(writeListingFile(path, l.rows()));

    QFile raw(path);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    EXPECT_FALSE(bytes.contains(QStringLiteral("Версия").toUtf8())) << "the file is scrambled";
    // Scrambling the raw bytes once more makes them readable again.
    EXPECT_TRUE(scrambleListing(bytes).startsWith(LISTING_FILE_VERSION.toUtf8() + '\n'));

    QList<TListRow> back;
    ASSERT_TRUE(readListingFile(path, back));
    QList<TListRow> expected = l.rows();
    // The file keeps no heights: only rows with a line break come back double.
    expected[1].doubleHeight = false;
    // LISTING() left the row with a lone line feed single, as it doubles for a carriage return;
    // reading doubles for either break.
    expected[4].doubleHeight = true;
    EXPECT_EQ(back, expected);

    // Saving what was read gives the same file: the grid does not grow.
    const QString again = dir.filePath("again.3Tp");
    ASSERT_TRUE(writeListingFile(again, back));
    QFile second(again);
    ASSERT_TRUE(second.open(QIODevice::ReadOnly));
    EXPECT_EQ(second.readAll(), bytes);
}

TEST(ListingFile, ReadsLinesEndedByCarriageReturnAndLineFeed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("crlf.3Tp");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The carriage returns at the line ends must be dropped; the one in the first cell comes from
    // its marker.
    f.write(scrambleListing(QByteArray("V\r\na-#- b\r\nc\r\n")));
    f.close();
    QList<TListRow> grid;
    ASSERT_TRUE(readListingFile(path, grid));
    EXPECT_EQ(grid, QList<TListRow>{row({"a\rb", "c", "", "", "", ""}, true)});
}

TEST(ListingFile, MissingOrUnwritablePlacesFail)
{
    QTemporaryDir dir;
    // Filled beforehand to show that a failed read leaves the grid alone.
    QList<TListRow> grid{row({"keep", "", "", "", "", ""})};
    EXPECT_FALSE(readListingFile(dir.filePath("missing.3Tp"), grid));
    EXPECT_EQ(grid[0].cells[0], "keep");
    // Unlike the CSV writer, this one does not create missing folders.
    EXPECT_FALSE(writeListingFile(dir.filePath("no/such/folder/x.3Tp"), grid));
    EXPECT_FALSE(writeListingFile(dir.path(), grid));
}
