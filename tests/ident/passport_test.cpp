#include "ident/identity.h"
#include "ident/passport.h"
#include "model/archive.h"
#include "model/device_image.h"
#include "model/listing.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

TEST(Passport, AddUserNameOffersEachValueOnce)
{
    struct Case {
        const char* name;
        TComboHistory before;
        QString text;
        // expected
        bool found;
        TComboHistory after;
    };
    const Case cases[] = {
        {"blank-padded box text is added trimmed and selected", {{}, "  Иванов  "}, {}, false, {{"Иванов"}, "Иванов"}},
        {"the same name again, padded or not, adds nothing", {{"Иванов"}, " Иванов "}, {}, true,
            {{"Иванов"}, " Иванов "}},
        {"an entry with blanks of its own matches after trimming", {{" Иванов "}, "Иванов"}, {}, true,
            {{" Иванов "}, "Иванов"}},
        {"a given text wins over the box's text", {{"А"}, "Б"}, "В", false, {{"А", "В"}, "В"}},
        {"a blank given text falls back to the box's text", {{"А"}, "Б"}, "   ", false, {{"А", "Б"}, "Б"}},
        {"an empty candidate changes nothing", {{"А"}, "  "}, {}, false, {{"А"}, "  "}},
        {"comparison is exact in case", {{"иванов"}, "Иванов"}, {}, false, {{"иванов", "Иванов"}, "Иванов"}},
        {"pasted line breaks become blanks", {{}, "ПС Южная\r\nВЛ-110\n"}, {}, false,
            {{"ПС Южная  ВЛ-110"}, "ПС Южная  ВЛ-110"}},
        {"a value of line breaks only is empty", {{"А"}, "\n\r\n"}, {}, false, {{"А"}, "\n\r\n"}},
    };
    for (const Case& c : cases) {
        TComboHistory box = c.before;
        EXPECT_EQ(ADD_USER_NAME(box, c.text), c.found) << c.name;
        EXPECT_EQ(box.items, c.after.items) << c.name;
        EXPECT_EQ(box.text, c.after.text) << c.name;
    }
}

TEST(Passport, RefreshShowsTrimmedTextsAndSetStoresThem)
{
    TInfo info;
    info.USER.setText(QStringLiteral("  Петров "));
    info.PLACEPS.setText(QStringLiteral("ПС Северная"));
    TPassportCombos boxes;
    boxes[5].items = {QStringLiteral("ПС Северная")};
    boxes[1].text = QStringLiteral("old text that goes");

    REFRESH_INFO(info, boxes);
    EXPECT_EQ(boxes[0].text, QStringLiteral("Петров"));
    EXPECT_EQ(boxes[0].items, QStringList{"Петров"});
    EXPECT_EQ(boxes[5].items, QStringList{"ПС Северная"}); // already offered: not added twice
    // Empty fields empty their boxes and add nothing.
    EXPECT_EQ(boxes[1].text, QString());
    EXPECT_TRUE(boxes[1].items.isEmpty());

    boxes[2].text = QStringLiteral(" ivanov@example.org\n");
    TInfo stored = info;
    SET_INFO(boxes, stored);
    EXPECT_EQ(stored.USER.text(), QStringLiteral("Петров"));
    EXPECT_EQ(stored.MAIL.text(), QStringLiteral("ivanov@example.org"));
    EXPECT_EQ(stored.PLACEPS.text(), QStringLiteral("ПС Северная"));
    EXPECT_EQ(stored.PHONE.length(), 0);
}

TEST(Passport, LongTextIsCutTo254BytesOnACharacterBoundary)
{
    struct Case {
        const char* name;
        QString text;
        QString stored;
    };
    const QString ascii300(300, QLatin1Char('x'));
    // 127 two-byte letters are 254 bytes; one more does not fit.
    const QString cyr128(128, QChar(0x0416));
    // "a" then two-byte letters: the letter that would cross byte 254 is dropped whole.
    const QString odd = QStringLiteral("a") + QString(127, QChar(0x0416));
    const Case cases[] = {
        {"300 ASCII bytes", ascii300, ascii300.left(254)},
        {"128 Cyrillic letters", cyr128, cyr128.left(127)},
        {"odd offset", odd, odd.left(127)},
    };
    for (const Case& c : cases) {
        TPassportCombos boxes;
        boxes[12].text = c.text;
        TInfo info;
        SET_INFO(boxes, info);
        EXPECT_EQ(info.LINE.text(), c.stored) << c.name;
        EXPECT_LE(info.LINE.length(), 254) << c.name;
    }
}

TEST(Passport, ClearZeroesEveryByteAndRefreshEmptiesTheBoxes)
{
    TInfo info;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        info.field(i)->setText(QStringLiteral("+7 900 000-00-%1").arg(i));
    TPassportCombos boxes;
    REFRESH_INFO(info, boxes);

    CLEAR_PASSPORT(info);
    // No remains of the cleared texts are left for the next archive.
    EXPECT_EQ(info, TInfo{});
    REFRESH_INFO(info, boxes);
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i) {
        EXPECT_TRUE(boxes[i].text.isEmpty()) << i;
        EXPECT_EQ(boxes[i].items.size(), 1) << i; // the lists stay
    }
}

TEST(Passport, AfterClearTheNextSaveRefillsTheTerminalFieldsOnly)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QDateTime time(QDate(2026, 12, 13), QTime(22, 50, 0));
    TDeviceImage d;
    d.SUSERNAME = QStringLiteral("Иванов");
    d.SDEVNUM = QStringLiteral("1234");
    d.CONTEXT.VERSION = 42;
    for (size_t i = 0; i < TInfo::N_FIELDS; ++i)
        d.INFO.field(i)->setText(QStringLiteral("прежний текст поля, телефон +7 900 000-00-00"));

    CLEAR_PASSPORT(d.INFO); // "Очистить инфо", then the window closed without "Далее"
    d.FLAG_SAVE_ALL = true; // keeps the folder unpacked to look into
    d.FOLDERDATETIME = time;
    TListing listing;
    const auto fill = [&] {
        INFO_FROM_CONTEXT(
            d.INFO, d.SDEVNUM, d.SUSERNAME, d.CONTEXT, ru, [](const TPrompt&) { return std::nullopt; },
            [](const QString&) {});
    };
    const TSaveResult saved = SAVE_PARAM_ARCHIVE(d, listing, {home.path(), time, ru, &sanitizePathPart}, fill);
    ASSERT_TRUE(saved.ok);
    const QByteArray bytes = readAll(saved.folder + QStringLiteral("Info.br"));
    ASSERT_EQ(bytes.size(), qsizetype(TInfo::SIZE));
    TInfo stored;
    stored.load(reinterpret_cast<const uint8_t*>(bytes.constData()));
    EXPECT_EQ(stored.USER.text(), QStringLiteral("Иванов"));
    EXPECT_EQ(stored.DEVNUM.text(), QStringLiteral("1234"));
    EXPECT_EQ(stored.VENDOR.text(), QStringLiteral(" ТЕРВАЛИНСКОМЕТ"));
    EXPECT_EQ(stored.VERDATE.text(), QStringLiteral("4,2"));
    EXPECT_EQ(stored.COMPLECT.text(), QStringLiteral("BUK_LARGON"));
    // The other ten are empty down to the last byte: the old phone number is gone.
    for (size_t i : {1, 2, 4, 5, 6, 7, 9, 11, 12, 14})
        EXPECT_EQ(*stored.field(i), MYSTRING{}) << i;
    EXPECT_FALSE(bytes.contains(QByteArray("+7 900")));
}

TEST(Passport, HistoryFileLinesAcceptCrlfAndDropEmptyLines)
{
    EXPECT_EQ(PARSE_HISTORY("Иванов\r\nПетров\n\n  \r\n Сидоров \nbare"),
        (QStringList{"Иванов", "Петров", " Сидоров ", "bare"}));
    EXPECT_TRUE(PARSE_HISTORY({}).isEmpty());
    // A stray CR inside a line stays one value on one line.
    EXPECT_EQ(PARSE_HISTORY("ПС\rЮжная\n"), (QStringList{"ПС Южная"}));
    // A value with line breaks cannot split into two lines.
    EXPECT_EQ(HISTORY_BYTES({"ПС\r\nЮжная", "", "  ", "x"}), QByteArray("ПС  Южная\nx\n"));
    const QStringList values{"Иванов", " с пробелами ", "ivanov@example.org"};
    EXPECT_EQ(PARSE_HISTORY(HISTORY_BYTES(values)), values);
}

TEST(Passport, HistoryFilesAreWrittenOnlyWhenChanged)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString files = home.filePath(QStringLiteral("Files"));
    EXPECT_EQ(HISTORY_PATH(files, 0), files + QStringLiteral("/combo_User.br"));
    EXPECT_EQ(HISTORY_PATH(files, 14), files + QStringLiteral("/combo_ConfDate.br"));

    // Missing files give empty lists; nothing changed, so nothing (not even the folder) is made.
    THistoryFiles store(files);
    THistoryLists lists = store.load();
    for (const QStringList& l : lists)
        EXPECT_TRUE(l.isEmpty());
    EXPECT_TRUE(store.save(lists).isEmpty());
    EXPECT_FALSE(QDir(files).exists());

    // One changed list: the folder is made and only that file written.
    lists[0] = QStringList{"Иванов", "Петров"};
    EXPECT_TRUE(store.save(lists).isEmpty());
    EXPECT_EQ(readAll(HISTORY_PATH(files, 0)), QByteArray("Иванов\nПетров\n"));
    EXPECT_EQ(QDir(files).entryList(QDir::Files), QStringList{"combo_User.br"});

    // A file written elsewhere with CRLF loads and, unchanged, is left as it is.
    ASSERT_TRUE(writeAll(HISTORY_PATH(files, 1), "+7 1\r\n\r\n+7 2\r\n"));
    THistoryFiles again(files);
    lists = again.load();
    EXPECT_EQ(lists[0], (QStringList{"Иванов", "Петров"}));
    EXPECT_EQ(lists[1], (QStringList{"+7 1", "+7 2"}));
    ASSERT_TRUE(QFile::remove(HISTORY_PATH(files, 0))); // a rewrite would bring it back
    EXPECT_TRUE(again.save(lists).isEmpty());
    EXPECT_FALSE(QFile::exists(HISTORY_PATH(files, 0)));
    EXPECT_EQ(readAll(HISTORY_PATH(files, 1)), QByteArray("+7 1\r\n\r\n+7 2\r\n"));

    // Changed again: written with plain line ends.
    lists[1] << QStringLiteral("+7 3");
    EXPECT_TRUE(again.save(lists).isEmpty());
    EXPECT_EQ(readAll(HISTORY_PATH(files, 1)), QByteArray("+7 1\n+7 2\n+7 3\n"));
}

TEST(Passport, HistoryNotWrittenWhenTheFolderCannotBeMade)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    // "Files" is taken by a plain file, so the folder cannot be made.
    const QString files = home.filePath(QStringLiteral("Files"));
    ASSERT_TRUE(writeAll(files, "x"));
    THistoryFiles store(files);
    THistoryLists lists = store.load();
    lists[3] = QStringList{"SN-1"};
    lists[7] = QStringList{"ОЭС"};
    EXPECT_EQ(store.save(lists), (QStringList{HISTORY_PATH(files, 3), HISTORY_PATH(files, 7)}));
    EXPECT_EQ(readAll(files), QByteArray("x"));

    // The lists stay pending: once the folder can be made they are written.
    ASSERT_TRUE(QFile::remove(files));
    EXPECT_TRUE(store.save(lists).isEmpty());
    EXPECT_EQ(readAll(HISTORY_PATH(files, 3)), QByteArray("SN-1\n"));
    EXPECT_EQ(readAll(HISTORY_PATH(files, 7)), QByteArray("ОЭС\n"));
}

TEST(Passport, OversizedHistoryFileKeepsItsWholeLinesWithinTheLimit)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString files = home.path();
    // Lines of 100 bytes (99 + LF) past the limit.
    QByteArray line(99, 'a');
    line += '\n';
    QByteArray bytes;
    while (bytes.size() <= HISTORY_MAX_BYTES)
        bytes += line;
    ASSERT_TRUE(writeAll(HISTORY_PATH(files, 0), bytes));
    THistoryFiles store(files);
    const THistoryLists lists = store.load();
    EXPECT_EQ(lists[0].size(), HISTORY_MAX_BYTES / 100);
    for (const QString& v : lists[0])
        ASSERT_EQ(v.size(), 99);
}
