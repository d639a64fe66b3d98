/*
 * Checks that event records survive being saved and loaded: the binary Events.br, the text export
 * beside it and the zip archive holding both. The plain tests build file bytes with
 * EVENTS_FILE_BYTES, alter them and parse them again. The EventFiles tests run the path in a
 * temporary folder: SAVE_EVENTS takes the records handed in for the binary file and the model's
 * current lines for the export, so the two can differ in count, and LOAD_EVENT_ARCHIVE brings the
 * records back into EVLISTREAD. One image, store, model and save environment are shared by the
 * steps of a fixture test.
 */
#include "events/event_files.h"
#include "events/event_list_model.h"
#include "events/event_store.h"
#include "model/device_image.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <zip.h>

namespace {

const QLocale RU(QLocale::Russian, QLocale::Russia);
// The dated names and texts expected below, such as 2026_03_10__14_05_09, follow from this moment,
// so changing it means changing them too. UTC keeps the machine's time zone out of the
// comparisons.
const QDateTime SAVED_AT(QDate(2026, 3, 10), QTime(14, 5, 9), Qt::UTC);

// CLOCK is filled as milliseconds, seconds, minutes, hours, day, month and two-digit year, so day
// 10 stands for 10.03.26 09:05:03,007. A record made with valid false is left out of the list but
// still goes into the binary file.
TEvent event(int32_t number, uint8_t day, bool valid = true)
{
    TEvent ev;
    ev.CLOCK = {7, 3, 5, 9, day, 3, 26};
    ev.SOURCE = 23;
    ev.TIP = EV_COM_PA;
    ev.CODE = 1;
    ev.DATA = 7;
    ev.COUNT = 2;
    ev.NUMBER = number;
    ev.KS_VALID = valid;
    return ev;
}

// The middle record fails its check flag, so the same list gives three records in the binary file
// and two rows in the refreshed model.
const QList<TEvent> THREE = {event(1, 8), event(2, 9, false), event(3, 10)};

// A file that cannot be opened reads as an empty array, the same as an empty file, so compare the
// result with something that is not empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so a path can be reused without a tail of longer, earlier contents.
// Comparing the written count with the size turns a short write into false.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Stores the lowest byte first: 136 becomes 88 00 00 00 in hex, -1 becomes FF FF FF FF. The four
// bytes from at must already exist. Writing detaches b from the array it was copied from, so the
// tests can patch a copy of good and leave good as it was.
void putI32(QByteArray& b, qsizetype at, int32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char(uint32_t(v) >> (8 * i));
}

int32_t getI32(const QByteArray& b, qsizetype at)
{
    uint32_t v = 0;
    // The cast to uint8_t stops sign extension where char is signed. The size 135 is stored as hex
    // 87, which would otherwise widen to FFFFFF87 and spoil the upper bytes.
    for (int i = 0; i < 4; ++i)
        v |= uint32_t(uint8_t(b[at + i])) << (8 * i);
    return int32_t(v);
}

// Entries of the archive, file names relative to the folder's parent.
QStringList entriesUnder(const QString& folder)
{
    QStringList out;
    const QDir dir(folder);
    // Takes bare names of direct children, sorted, without descending into subfolders. Hidden
    // entries are included so that a leftover dot file would fail the comparisons; a folder that
    // does not exist gives an empty list.
    for (const QFileInfo& fi : dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name))
        out << fi.fileName();
    return out;
}

// A zip with the given entries and contents, made by libzip itself so that
// entries this program would never write can be tried.
bool makeZip(const QString& path, const QList<std::pair<QByteArray, QByteArray>>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const auto& [name, data] : entries) {
        // The last argument 0 means libzip neither copies nor frees the buffer. It is read in
        // zip_close, so the arrays in entries must stay alive until then.
        zip_source_t* src = zip_source_buffer(za, data.constData(), zip_uint64_t(data.size()), 0);
        // Once zip_file_add succeeds, the archive owns the source. After a failure it still
        // belongs to the caller, hence the free here; zip_discard then drops the archive without
        // writing it.
        if (!src || zip_file_add(za, name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
    }
    return zip_close(za) == 0;
}

} // namespace

// ---------------------------------------------------------------- the binary file

TEST(EventsFile, LayoutAndRoundTrip)
{
    // The layout is a 12-byte header of size, mark and count, then 37 bytes for each record, then
    // a 4-byte version and an 8-byte save time. Three records give 12 + 3 * 37 + 12 = 135 bytes,
    // with the version at 123 and the time at 127.
    const QByteArray bytes = EVENTS_FILE_BYTES(THREE, 15, SAVED_AT);
    ASSERT_EQ(bytes.size(), 135);
    EXPECT_EQ(GET_EVENTS_SIZE(3), 135);
    EXPECT_EQ(getI32(bytes, 0), 135);
    EXPECT_EQ(getI32(bytes, 4), 3);
    EXPECT_EQ(getI32(bytes, 8), 3);
    // The second record starts at 12 + 37 = 49. Its NUMBER lies 32 bytes in, at 81, and its check
    // flag 36 bytes in, at 85, the record's last byte.
    EXPECT_EQ(getI32(bytes, 12 + 37 + 32), 2) << "the second record's NUMBER";
    EXPECT_EQ(bytes[12 + 37 + 36], '\0') << "its check flag";
    EXPECT_EQ(getI32(bytes, 123), 15);
    double days;
    std::memcpy(&days, bytes.constData() + 127, 8); // little-endian host
    // The save time counts days from 30 December 1899, with the time of day as a fraction: 10
    // March 2026 is day 46091, and 14:05:09 is 50709 of 86400 seconds.
    EXPECT_DOUBLE_EQ(days, 46091.0 + (14 * 3600 + 5 * 60 + 9) / 86400.0);

    TEventFile f;
    ASSERT_EQ(PARSE_EVENTS_FILE(bytes, f), TEventFileStatus::Ok);
    EXPECT_EQ(f.events, THREE);
    EXPECT_EQ(f.version, 15);
    // Near 46091 a double moves in steps of about 0.6 microseconds, so getting back the exact
    // moment depends on rounding to QDateTime's milliseconds.
    EXPECT_EQ(f.savedAt, SAVED_AT);
}

TEST(EventsFile, RejectsEverythingButAnExactFile)
{
    const QByteArray good = EVENTS_FILE_BYTES(THREE, 15, SAVED_AT);
    // The statuses show the order of the checks. A length that is not 24 + 37 * n for a permitted
    // n of at least 1 is BadSize; a permitted length whose header disagrees is BadHeader. Cutting
    // one byte leaves 134, which fits no n, while cutting a whole record leaves 98, which fits two
    // records but contradicts the stored 135.
    const struct {
        const char* what;
        QByteArray bytes;
        TEventFileStatus status;
    } cases[] = {
        {"empty", QByteArray(), TEventFileStatus::BadSize},
        {"36 bytes", good.left(36), TEventFileStatus::BadSize},
        {"no records, count 0", EVENTS_FILE_BYTES({}, 15, SAVED_AT), TEventFileStatus::BadSize},
        {"size field wrong",
            [&] {
                QByteArray b = good;
                putI32(b, 0, 136);
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"mark wrong",
            [&] {
                QByteArray b = good;
                putI32(b, 4, 4);
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"count 0",
            [&] {
                QByteArray b = good;
                putI32(b, 8, 0);
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"count negative",
            [&] {
                QByteArray b = good;
                putI32(b, 8, -1);
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"count 2 in a 3-record file",
            [&] {
                // Two records would need 98 bytes, so the count contradicts the 135 bytes present
                // even though the size field is right.
                QByteArray b = good;
                putI32(b, 8, 2);
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"huge count",
            [&] {
                // Multiplying this count by 37 does not fit in 32 bits, so the comparison with the
                // length must not wrap round to a plausible size.
                QByteArray b = good;
                putI32(b, 8, std::numeric_limits<int32_t>::max());
                return b;
            }(),
            TEventFileStatus::BadHeader},
        {"truncated by a byte", good.left(good.size() - 1), TEventFileStatus::BadSize},
        {"truncated by a record", good.left(good.size() - 37), TEventFileStatus::BadHeader},
        {"an extra byte", good + QByteArray(1, '\0'), TEventFileStatus::BadSize},
        {"an extra record's worth", good + QByteArray(37, '\0'), TEventFileStatus::BadHeader},
        {"more records than the store holds",
            [&] {
                // Size, mark and count agree with one another here, so the limit on records is
                // what rejects the file, and it does so as a size error.
                QByteArray b(GET_EVENTS_SIZE(MAX_FILE_EVENTS + 1), '\0');
                putI32(b, 0, int32_t(b.size()));
                putI32(b, 4, EVENTS_MARK);
                putI32(b, 8, int32_t(MAX_FILE_EVENTS + 1));
                return b;
            }(),
            TEventFileStatus::BadSize},
    };
    QTemporaryDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TEventFile f;
        // A marker value: a parser that filled the result before finishing its checks would
        // overwrite it.
        f.version = 99;
        EXPECT_EQ(PARSE_EVENTS_FILE(c.bytes, f), c.status);
        EXPECT_EQ(f.version, 99) << "left alone";
        EXPECT_TRUE(f.events.isEmpty());

        const QString path = dir.filePath(QStringLiteral("Events.br"));
        ASSERT_TRUE(writeAll(path, c.bytes));
        // The same bytes must give the same status when read from disk, so the file reader adds no
        // verdict of its own for a file that exists.
        EXPECT_EQ(READEVENTSFROMFILE(path, f), c.status);
        EXPECT_TRUE(f.events.isEmpty());
    }
}

TEST(EventsFile, FileOnDisk)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Events.br"));
    TEventFile f;
    // A file that is not there has its own status, apart from the BadSize that an existing empty
    // file gets.
    EXPECT_EQ(READEVENTSFROMFILE(path, f), TEventFileStatus::Missing);

    ASSERT_TRUE(WRITEEVENTSTOFILE(path, THREE, 15, SAVED_AT));
    EXPECT_EQ(QFileInfo(path).size(), 135);
    ASSERT_EQ(READEVENTSFROMFILE(path, f), TEventFileStatus::Ok);
    EXPECT_EQ(f.events, THREE);

    // The writer does not create parent folders; it reports failure, so a caller has to make the
    // folder first.
    EXPECT_FALSE(WRITEEVENTSTOFILE(dir.filePath(QStringLiteral("no/such/folder/Events.br")), THREE, 15, SAVED_AT));
}

TEST(EventsFile, SaveTimeThatIsNoDateStillLoadsTheRecords)
{
    QByteArray bytes = EVENTS_FILE_BYTES(THREE, 15, SAVED_AT);
    // None of these can be turned into a calendar date: two are not finite, and two lie far beyond
    // the range of QDateTime.
    const double bad[] = {
        std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), -1e300, 1e300};
    for (double days : bad) {
        std::memcpy(bytes.data() + 127, &days, 8);
        TEventFile f;
        // The save time is treated as extra information. An unusable one leaves savedAt invalid,
        // but the status stays Ok and all three records are delivered.
        ASSERT_EQ(PARSE_EVENTS_FILE(bytes, f), TEventFileStatus::Ok);
        EXPECT_FALSE(f.savedAt.isValid());
        EXPECT_EQ(f.events.size(), 3);
    }
}

// ---------------------------------------------------------------- the text export

TEST(EventsCsv, HeaderAndRows)
{
    // The last member, 22, is the row's picture number. It does not appear in the expected line,
    // which joins the five texts with a semicolon and a space.
    TEventRow row{QStringLiteral("0007"), QStringLiteral("10 \\ 03 \\ 26"), QStringLiteral("09 : 05 : 03,007"),
        QStringLiteral("Модуль ПРМ ТЧ"), QStringLiteral("Начало приёма частотной посылки ПА7"), 22};
    const QStringList lines =
        EVENTS_CSV_LINES({row.LINE()}, PROGRAM_VERSION_LINE, QStringLiteral("БУ"), QStringLiteral("ПУИ"), SAVED_AT, RU);
    // Nine lines stand before the rows, so the count is at index 8 and the first row at index 9.
    // The count is the number of row lines passed in, here 1. Rows and the closing rule end
    // without a semicolon, unlike the other lines that have text.
    const QStringList expected = {
        QStringLiteral("LargonLinux   версия 1.05 ревизия 4.3 от 27.07.2026;"),
        QStringLiteral("---------------------------------;"),
        QStringLiteral("    БУ;"),
        QStringLiteral("    ПУИ;"),
        QString(),
        QStringLiteral("    Дата сохранения  - вторник 10 марта 2026 года;"),
        QStringLiteral("    Время сохранения - 14:05:09 сек.;"),
        QString(),
        QStringLiteral("----- журнал БУК Ларгон из 1 событий -----;"),
        QStringLiteral("0007; 10 \\ 03 \\ 26; 09 : 05 : 03,007; Модуль ПРМ ТЧ; Начало приёма частотной посылки ПА7"),
        QStringLiteral("-------------------------------"),
    };
    EXPECT_EQ(lines, expected);

    QTemporaryDir dir;
    ASSERT_TRUE(WRITETEXTEVENTS(dir.path(), EVENTS_CSV_FILE, PROGRAM_VERSION_LINE, QStringLiteral("БУ"),
        QStringLiteral("ПУИ"), {row.LINE()}, SAVED_AT, RU));
    // On disk each line ends with a newline, the last one included, and the text is UTF-8.
    EXPECT_EQ(QString::fromUtf8(readAll(dir.filePath(QStringLiteral("Events_.csv")))), expected.join('\n') + '\n');
}

// ---------------------------------------------------------------- saving and loading

namespace {

// The slash is replaced first, then each pair of dots: ../../up becomes .._.._up and then ____up,
// a single harmless path component.
QString testSafe(const QString& s)
{
    QString out = s;
    out.replace(QLatin1Char('/'), QLatin1Char('_'));
    out.replace(QLatin1String(".."), QLatin1String("_"));
    return out;
}

// Gives each test a fresh temporary folder and an image ready for saving. Members are constructed
// in the order declared, so dir exists before env takes its path and store before model is bound
// to it.
class EventFiles : public ::testing::Test {
protected:
    EventFiles()
    {
        image.SDEVNUM = QStringLiteral("1234");
        image.CONTEXT.VERSION = 15;
        // A save with an empty vendor calls the callback that fills the passport. The helper save
        // passes an empty callback, so a vendor has to be set here.
        image.INFO.VENDOR.setText(QStringLiteral("x"));
        env = {dir.path(), SAVED_AT, RU, testSafe};
    }

    QString files() const { return dir.filePath(QStringLiteral("Files")); }

    // Saves the given records with whatever lines the model holds now. A test that wants rows in
    // the export must refresh the model first.
    TEventSaveResult save(const QList<TEvent>& events)
    {
        const TEventSaveResult r = SAVE_EVENTS(image, events, model.STRLIST(), env, {});
        EXPECT_FALSE(image.FLAG_SAVE_EVENT) << "cleared after the save";
        return r;
    }

    QTemporaryDir dir;
    TDeviceImage image;
    TEventStore store;
    TEventListModel model{store};
    TEventSaveEnv env;
};

} // namespace

TEST_F(EventFiles, ThreeRecordsOneBadListTwoAndSaveThree)
{
    for (const TEvent& ev : THREE)
        store.ADD_EVENT(ev);
    TEventFilter filter;
    filter.currentYear = 2026;
    ASSERT_TRUE(model.REFRESH_EVENT(false, filter, EVENT_TEXT_ENV(image, RU)));
    EXPECT_EQ(model.rowCount(), 2);
    // Refreshing hides the damaged record from the rows but keeps it in EVLIST, which is why the
    // save below writes three records and exports two lines.
    ASSERT_EQ(store.EVLIST.size(), 3);

    const TEventSaveResult r = save(store.EVLIST);
    ASSERT_TRUE(r.ok) << r.panel0.toStdString();
    EXPECT_EQ(QDir(files()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{QStringLiteral("Event_1234_2026_03_10__14_05_09.zip")})
        << "the folder is packed and removed";
    EXPECT_EQ(r.folder, files() + QStringLiteral("/Event_1234_2026_03_10__14_05_09/"));
    // The two entries are Events.br and Events_.csv.
    EXPECT_EQ(ZIP_ENTRY_NAMES(r.archive).size(), 2);
    EXPECT_TRUE(r.mainTexts.infoBox.startsWith(
        QStringLiteral("Окончена запись файла\nEvent_1234_2026_03_10__14_05_09.zip\nв папку\n")));
    EXPECT_TRUE(r.mainTexts.infoBox.endsWith(QStringLiteral("\nиз аппарата посредством ППО.")));

    // Unpack it by hand and look at the binary file and the export.
    const QString check = dir.filePath(QStringLiteral("check"));
    ASSERT_TRUE(QDir().mkpath(check));
    ASSERT_TRUE(UNPACKFILES(r.archive, check).ok());
    const QString folder = check + QStringLiteral("/Event_1234_2026_03_10__14_05_09/");
    const QByteArray bin = readAll(folder + QStringLiteral("Events.br"));
    EXPECT_EQ(bin.size(), 135);
    TEventFile f;
    ASSERT_EQ(PARSE_EVENTS_FILE(bin, f), TEventFileStatus::Ok);
    EXPECT_EQ(f.events, THREE);
    EXPECT_EQ(f.version, 15);
    const QStringList csv = QString::fromUtf8(readAll(folder + QStringLiteral("Events_.csv"))).split('\n');
    // Nine opening lines, two rows and the closing rule make 12; the final newline adds an empty
    // string when the text is split.
    ASSERT_GE(csv.size(), 12);
    EXPECT_EQ(csv[8], QStringLiteral("----- журнал БУК Ларгон из 2 событий -----;"));
    EXPECT_TRUE(csv[9].startsWith(QStringLiteral("0001; 08 \\ 03 \\ 26; ")))
        << "rows in the order they were added: " << csv[9].toStdString();
}

TEST_F(EventFiles, SaveEverythingWritesIntoTheRunsFolder)
{
    image.FLAG_SAVE_ALL = true;
    // One minute before env.now, so the folder name shows which time was used: 14_04_09 comes from
    // the run, 14_05_09 would come from the save.
    image.FOLDERDATETIME = SAVED_AT.addSecs(-60);
    ASSERT_TRUE(OPEN_SAVE_FOLDER(image, dir.path(), testSafe));
    const QString runFolder = image.SDIRNAME;
    EXPECT_TRUE(runFolder.endsWith(QStringLiteral("/1234_2026_03_10__14_04_09/")));
    // Stands for a file written earlier in the same run. It must end up in the archive too, since
    // the whole run folder is packed.
    ASSERT_TRUE(writeAll(runFolder + QStringLiteral("Param.br"), QByteArray(41, '\0')));

    const TEventSaveResult r = save(THREE);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.folder, runFolder);
    QStringList names = ZIP_ENTRY_NAMES(r.archive);
    // Sorted because the order of entries in the archive is not part of what is checked.
    names.sort();
    EXPECT_EQ(names,
        (QStringList{QStringLiteral("1234_2026_03_10__14_04_09/Events.br"),
            QStringLiteral("1234_2026_03_10__14_04_09/Events_.csv"),
            QStringLiteral("1234_2026_03_10__14_04_09/Param.br")}));
}

TEST_F(EventFiles, SerialNumberCannotLeaveTheFilesFolder)
{
    // Taken literally, this would climb two levels above the folder for saves. The filter in
    // env.safePart makes it one name, so the archive stays directly under Files.
    image.SDEVNUM = QStringLiteral("../../up");
    TEventSaveResult r = save(THREE);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(QFileInfo(r.archive).absolutePath(), QFileInfo(files()).absoluteFilePath());
    EXPECT_EQ(QFileInfo(r.archive).fileName(),
        QStringLiteral("Event_") + testSafe(image.SDEVNUM) + QStringLiteral("_2026_03_10__14_05_09.zip"));

    // Without a filter the unsafe name is refused, never used.
    env.safePart = nullptr;
    r = save(THREE);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.panel0, QStringLiteral("Ошибка сохранения файла : Events.br"));
    // The Files folder is left from the first save; the refused one adds nothing beside it.
    EXPECT_EQ(entriesUnder(dir.path()), QStringList{QStringLiteral("Files")});
}

TEST_F(EventFiles, WriteFailureIsReported)
{
    // "Files" is a file, so no folder can be made under it.
    ASSERT_TRUE(writeAll(files(), "x"));
    const TEventSaveResult r = save(THREE);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.panel0, QStringLiteral("Ошибка сохранения файла : Events.br"));
    EXPECT_TRUE(r.mainTexts.infoBox.isEmpty());
}

TEST_F(EventFiles, FillsThePassportWhenItHasNoMaker)
{
    image.INFO.VENDOR.setText(QString());
    int filled = 0;
    // The callback must run exactly once, and the save still succeeds although this callback
    // leaves the vendor empty.
    EXPECT_TRUE(SAVE_EVENTS(image, THREE, {}, env, [&] { ++filled; }).ok);
    EXPECT_EQ(filled, 1);
}

TEST_F(EventFiles, LoadBackFromTheArchiveTwice)
{
    const TEventSaveResult saved = save(THREE);
    ASSERT_TRUE(saved.ok);
    const QStringList before = entriesUnder(files());

    // The second round starts with the first one's records and flag in place, and would also meet
    // any folder the first had left behind.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const TEventLoadResult r = LOAD_EVENT_ARCHIVE(image, store, saved.archive, dir.path(), RU);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(store.EVLISTREAD, THREE);
        EXPECT_TRUE(image.FLAG_LOAD_EVENT);
        EXPECT_EQ(image.SFILENAME, QStringLiteral("Events.br"));
        // The version is stored as a whole number of tenths: 15 is shown as 1,5 with the Russian
        // decimal comma.
        EXPECT_EQ(r.panel1, QStringLiteral("Файл событий от : 2026\\03\\10  14:05:09, вер. 1,5"));
        EXPECT_TRUE(r.mainTexts.infoBox.startsWith(
            QStringLiteral("Окончена загрузка файла\nEvent_1234_2026_03_10__14_05_09.zip\nиз папки\n")));
        EXPECT_TRUE(r.mainTexts.panel1.isEmpty());
        EXPECT_EQ(entriesUnder(files()), before) << "the unpacked folder is removed";
    }
    // Saving what was loaded gives as many records as were loaded.
    TEventFilter filter;
    filter.currentYear = 2026;
    // Passing true takes the records from EVLISTREAD into EVLIST, the damaged one included, so the
    // next save again gets three.
    model.REFRESH_EVENT(true, filter, EVENT_TEXT_ENV(image, RU));
    EXPECT_EQ(store.EVLIST.size(), 3);
    image.FLAG_LOAD_EVENT = false;
    // Archive names resolve to seconds, so one second more gives 14_05_10 and keeps the second
    // archive apart from the first.
    env.now = SAVED_AT.addSecs(1);
    const TEventSaveResult again = save(store.EVLIST);
    ASSERT_TRUE(again.ok);
    ASSERT_EQ(LOAD_EVENT_ARCHIVE(image, store, again.archive, dir.path(), RU).status, TEventFileStatus::Ok);
    EXPECT_EQ(store.EVLISTREAD.size(), 3);
}

TEST_F(EventFiles, LoadRemovesOnlyWhatItUnpacked)
{
    const TEventSaveResult saved = save(THREE);
    ASSERT_TRUE(saved.ok);
    // A folder of the archive's name is there already, with a file of the operator's.
    const QString taken = files() + QStringLiteral("/Event_1234_2026_03_10__14_05_09");
    // Unpacking must cope with this name being taken, and the clean-up afterwards must not delete
    // a folder that the load did not create.
    ASSERT_TRUE(QDir().mkpath(taken));
    ASSERT_TRUE(writeAll(taken + QStringLiteral("/mine.txt"), "keep"));

    ASSERT_TRUE(LOAD_EVENT_ARCHIVE(image, store, saved.archive, dir.path(), RU).ok);
    EXPECT_EQ(readAll(taken + QStringLiteral("/mine.txt")), "keep");
    EXPECT_EQ(entriesUnder(files()),
        (QStringList{
            QStringLiteral("Event_1234_2026_03_10__14_05_09"), QStringLiteral("Event_1234_2026_03_10__14_05_09.zip")}));
}

TEST_F(EventFiles, LoadFailures)
{
    const QByteArray good = EVENTS_FILE_BYTES(THREE, 15, SAVED_AT);
    // The first three archives hold a good Events.br and are still refused, so the kind of archive
    // is decided by its name. An entry leading outside the target fails the whole archive, even
    // with a good event file beside it. A missing event file adds a warning box; a damaged one,
    // here 100 bytes where 98 or 135 would fit, reports on the panel alone.
    const struct {
        const char* what;
        const char* archive;
        QList<std::pair<QByteArray, QByteArray>> entries;
        QString errorBox;
        QString mainPanel0;
        QString panel1;
        QString warningBox;
    } cases[] = {
        {"parameter archive", "Params_1_x.zip", {{"Params_1_x/Events.br", good}},
            QStringLiteral("Файл не содержит событий"), {}, {}, {}},
        {"oscillogram archive", "Osc_1_x.zip", {{"Osc_1_x/Events.br", good}},
            QStringLiteral("Файл не содержит событий"), {}, {}, {}},
        {"cut archive", "Cut_1_x.zip", {{"Cut_1_x/Events.br", good}}, QStringLiteral("Файл не содержит событий"), {},
            {}, {}},
        {"entry outside the folder", "Event_1_x.zip", {{"Event_1_x/Events.br", good}, {"../escape.br", good}},
            QStringLiteral("Ошибка распаковки файла в окна ППО."), QStringLiteral("ошибка распаковки"), {}, {}},
        {"absolute entry", "Event_1_y.zip", {{"/tmp/escape.br", good}},
            QStringLiteral("Ошибка распаковки файла в окна ППО."), QStringLiteral("ошибка распаковки"), {}, {}},
        {"no event file", "Event_1_z.zip", {{"Event_1_z/Param.br", good}}, {}, {},
            QStringLiteral("Ошибка загрузки файла : Events.br"), QStringLiteral("файл событий отсутствует!")},
        {"truncated event file", "Event_1_w.zip", {{"Event_1_w/Events.br", good.left(100)}}, {}, {},
            QStringLiteral("Ошибка загрузки файла : Events.br"), {}},
    };
    const QString archives = dir.filePath(QStringLiteral("in"));
    ASSERT_TRUE(QDir().mkpath(archives));
    ASSERT_TRUE(QDir().mkpath(files()));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = archives + '/' + QString::fromLatin1(c.archive);
        ASSERT_TRUE(makeZip(path, c.entries));
        // A recognisable earlier load: number 9 occurs in none of the archives, so a failed load
        // that touched the list would show.
        store.EVLISTREAD = {event(9, 1)};
        image.FLAG_LOAD_EVENT = false;

        const TEventLoadResult r = LOAD_EVENT_ARCHIVE(image, store, path, dir.path(), RU);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.mainTexts.errorBox, c.errorBox);
        EXPECT_EQ(r.mainTexts.panel0, c.mainPanel0);
        EXPECT_EQ(r.panel1, c.panel1);
        EXPECT_EQ(r.warningBox, c.warningBox);
        EXPECT_TRUE(r.mainTexts.infoBox.isEmpty());
        EXPECT_EQ(store.EVLISTREAD, QList<TEvent>{event(9, 1)}) << "what was loaded before stays";
        EXPECT_FALSE(image.FLAG_LOAD_EVENT);
        EXPECT_TRUE(entriesUnder(files()).isEmpty()) << "nothing is left under Files/";
        EXPECT_EQ(entriesUnder(dir.path()), (QStringList{QStringLiteral("Files"), QStringLiteral("in")}))
            << "nothing lands outside it";
    }
}
