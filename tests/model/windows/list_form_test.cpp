/*
 * Drives the listing form on a temporary folder: the fixture fills a listing, the form saves it as
 * a 3Tp file with a CSV beside it, and the tests read both back and check grid, status texts and
 * the save action. The form follows the listing by itself, so rows added after its construction
 * reach the grid without a refresh call. Clock and locale are fixed because the saving date is
 * written out in words in the CSV header. The last test exercises the path helpers alone and needs
 * no form.
 */
#include "model/device_image.h"
#include "model/listing.h"
#include "model/scramble.h"
#include "model/windows/list_form.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QTableView>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The listing file keeps the cells, and the double height of two-line values
// only (section rows are drawn double height by the listing, not by the file).
void expectSameCells(const QList<TListRow>& a, const QList<TListRow>& b)
{
    // The fatal check leaves this helper before the loop can index past the shorter list; the
    // calling test itself goes on.
    ASSERT_EQ(a.size(), b.size());
    for (qsizetype r = 0; r < a.size(); ++r) {
        for (size_t c = 0; c < size_t(LIST_COLUMNS); ++c)
            EXPECT_EQ(a[r].cells[c], b[r].cells[c]) << "row " << r << " column " << c;
        // A carriage return inside the value cell marks a two-line value. For other rows the flag
        // is not compared, since section rows may differ in it.
        if (a[r].cells[2].contains('\r'))
            EXPECT_TRUE(b[r].doubleHeight) << "row " << r;
    }
}

const QLocale RU(QLocale::Russian, QLocale::Russia);
// This date is a Tuesday, which the CSV header must spell out in Russian.
const QDateTime SAVED_AT(QDate(2026, 12, 15), QTime(14, 5, 9), Qt::UTC);

class ListForm : public ::testing::Test {
protected:
    ListForm() : form(image, listing, dir.path())
    {
        // Replacing the clock makes the saved date repeatable; the locale supplies the weekday and
        // month names whatever the machine's settings are.
        form.now = [] { return SAVED_AT; };
        form.locale = RU;
    }

    // Gives one section, one subsection, one numbered item and one slot row under it. The listing
    // makes the numbers itself: the item passed as "1" shows up as "1.1.1  ".
    void fill()
    {
        listing.LISTING("#R", "ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БУК", "", "", "", "");
        listing.LISTING("#PR", "ОБЩИЕ УСТАВКИ СЕКЦИИ БУК", "", "-------------------", "", "");
        listing.LISTING("1", "Вариант исполнения", "", "Версия ПО", "", "");
        listing.LISTING("", "Слот № 1", "ВЫХ\rВХ", "в.1.2", "7", "8");
    }

    QString path(const QString& name) const { return QDir(dir.path()).filePath(name); }

    // Members are built in this order and destroyed in reverse. The form takes the other three in
    // its constructor, so it must stay last.
    QTemporaryDir dir;
    TDeviceImage image;
    TListing listing;
    Tlist_form form;
};

} // namespace

TEST_F(ListForm, ShowsTheListingRows)
{
    QTableView* grid = form.grid();
    QAbstractItemModel* m = grid->model();
    EXPECT_EQ(m->rowCount(), 1) << "a new listing has one empty row";
    EXPECT_FALSE(form.action("aFileSave3Tp")->isEnabled());

    fill();
    // Four rows come from fill(); the fifth is the empty row that a new listing already has.
    ASSERT_EQ(m->rowCount(), 5);
    EXPECT_EQ(m->columnCount(), 6);
    const QStringList titles = {
        "№ п/п", "Наименование раздела / уставки", "Значение уставки", "Примечание", "ID", "IDV"};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(m->headerData(c, Qt::Horizontal).toString(), titles[c]);
    EXPECT_EQ(m->index(0, 0).data().toString(), "1");
    EXPECT_EQ(m->index(0, 1).data().toString(), "ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БУК");
    EXPECT_EQ(m->index(2, 0).data().toString(), "1.1.1  ");
    // The stored carriage return is shown as a line feed, which makes the cell two lines high.
    EXPECT_EQ(m->index(3, 2).data().toString(), "ВЫХ\nВХ");
    EXPECT_EQ(m->index(3, 3).data().toString(), "в.1.2");

    // Double height goes to the section row and to the two-line value; the trailing empty row is
    // single.
    const int heights[] = {48, 24, 24, 48, 24};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(grid->rowHeight(r), heights[r]) << "row " << r;
    const int widths[] = {70, 370, 350, 250};
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->columnWidth(c), widths[c]);
    EXPECT_TRUE(grid->isColumnHidden(4));
    EXPECT_TRUE(grid->isColumnHidden(5));
    EXPECT_TRUE(form.action("aFileSave3Tp")->isEnabled());
}

TEST_F(ListForm, SavesTheListingFileAndTheCsvNextToIt)
{
    fill();
    // Versions are stored as two decimal digits in one number: 15 prints as 1,5 and 52 as 5,2.
    image.CONTEXT.VERSION = 15;
    image.REVPUI.VER = 52;
    ASSERT_TRUE(form.SAVE_3TP(path("1234_2026.v2.3Tp")));
    EXPECT_EQ(form.statusText(1), "1234_2026.v2.3Tp");

    QList<TListRow> grid;
    ASSERT_TRUE(readListingFile(path("1234_2026.v2.3Tp"), grid));
    expectSameCells(listing.rows(), grid);

    QFile csv(path("1234_2026.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    // Splitting at line feeds keeps the carriage return of the two-line value inside its line, so
    // the slot row can be looked up whole. Its last two cells, 7 and 8, are left out of the CSV.
    const QStringList lines = QString::fromUtf8(csv.readAll()).split('\n');
    EXPECT_EQ(lines[0], "LargonLinux   версия 1.05 ревизия 4.3 от 27.07.2026;");
    EXPECT_EQ(lines[2], "    Блок БУ, вер. 1,5     рев. 0,0 от 00/00/2000;");
    EXPECT_EQ(lines[3], "    Блок ПУИ, вер. 5,2    рев. 0,0 от 00/00/2000;");
    EXPECT_EQ(lines[5], "    Дата сохранения  - вторник 15 декабря 2026 года;");
    EXPECT_TRUE(lines.contains("1)  ;Слот № 1;ВЫХ\rВХ;в.1.2;;"));
}

TEST_F(ListForm, ReportsAFileThatCannotBeWritten)
{
    fill();
    // A plain file stands where the folder should be: the listing file cannot be created.
    QFile blocker(path("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(form.SAVE_3TP(path("blocker/a.3Tp")));
    EXPECT_EQ(form.statusText(1), "Ошибка сохранения файла 3Tp");

    // A folder stands where the CSV goes: the listing file is written, the CSV is not.
    ASSERT_TRUE(QDir(dir.path()).mkdir("b.csv"));
    EXPECT_FALSE(form.SAVE_3TP(path("b.3Tp")));
    EXPECT_EQ(form.statusText(1), "Ошибка сохранения файла CSV");
}

TEST_F(ListForm, LoadsAListingFile)
{
    fill();
    // The rows are copied first because CLEARTBL empties the listing they are compared with later.
    const QList<TListRow> saved = listing.rows();
    ASSERT_TRUE(form.SAVE_3TP(path("c.3Tp")));
    listing.CLEARTBL();
    int loaded = 0;
    QObject::connect(&form, &Tlist_form::listingLoaded, [&loaded] { ++loaded; });

    ASSERT_TRUE(form.LOAD_3TP(path("c.3Tp")));
    expectSameCells(saved, listing.rows());
    EXPECT_TRUE(image.FLAG_LOAD_3TP);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(form.statusText(0).startsWith("файл из : "));
    EXPECT_EQ(form.statusText(1), "c.3Tp");
    EXPECT_EQ(form.grid()->rowHeight(3), 48) << "a two-line value stays double height";

    // A failed load reports in panel 0 and emits no signal, so the counter stays at 1.
    EXPECT_FALSE(form.LOAD_3TP(path("missing.3Tp")));
    EXPECT_EQ(form.statusText(0), "Ошибка загрузки файла : missing.3Tp");
    EXPECT_EQ(loaded, 1);
}

TEST(ListFile, NamesAndFolders)
{
    const struct {
        const char* path;
        const char* csv;
    } csvCases[] = {
        {"/a/b/Files/1234_2026_12_15.3Tp", "/a/b/Files/1234_2026_12_15.csv"},
        {"/a/b/name.v1.3Tp", "/a/b/name.csv"},
        {"/a/b/noext", "/a/b/noext.csv"},
    };
    // The CSV name ends at the first dot of the file name: name.v1.3Tp becomes name.csv. A name
    // without a dot just gets the suffix.
    for (const auto& t : csvCases)
        EXPECT_EQ(listfile::csvPathFor(t.path), t.csv);

    const struct {
        const char* folder;
        const char* shown;
    } dirCases[] = {
        {"/home/user/largon/Files/1234_2026/", "1234_2026/"},
        {"/home/user/largon/Files/a/b/", "a/b/"},
        {"/home/user/largon/Files/", "/home/user/largon/Files/"},
        {"/tmp/x/", "/tmp/x/"},
    };
    // Only what follows Files/ is shown. Files/ itself and folders outside it keep their full
    // path, so the text is never empty.
    for (const auto& t : dirCases)
        EXPECT_EQ(listfile::shortDirName(t.folder), t.shown);

    EXPECT_EQ(listfile::offlineName("1234", SAVED_AT), "1234_2026_12_15__14_05_09");
}
