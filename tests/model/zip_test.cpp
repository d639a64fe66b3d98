/*
 * Tests packing a folder, listing entry names, unpacking and deleting a folder, with real files in
 * temporary folders. Ordinary archives come from ZIPFOLDERONLY; unusual ones are built by makeZip
 * through libzip and, where needed, changed byte by byte afterwards. Most checks pair the returned
 * error code with a look at the whole tree, because a refused archive must also leave no file or
 * folder behind. NotFound, Exists, Io and Damaged are told apart, so a change in the order of the
 * checks can show up here.
 */
#include "model/codepage.h"
#include "model/zip.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zip.h>

// Readable failure messages for names and lists of names.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// One entry of an archive a test makes with the library directly, so that
// names, flags and attributes can be what no well-behaved packer writes.
struct TRawEntry {
    QByteArray name; // the bytes stored as the name
    QByteArray data = "data";
    zip_flags_t enc = ZIP_FL_ENC_CP437; // CP437: stored as given, no UTF-8 flag
    uint32_t unixMode = 0;              // 0: the library's default attributes
    // Bytes the name is replaced with after packing, where the library would
    // refuse or re-encode them (duplicates, unflagged UTF-8); same length.
    QByteArray patchedName = {};
};

// Declared ahead because makeZip patches the finished file with them.
QByteArray readFile(const QString& path);
void writeFile(const QString& path, const QByteArray& data);

// Packs the entries in order, closes the archive, then patches names in the written file. Returns
// false if the library refuses an entry or a patch does not fit, so callers wrap it in
// ASSERT_TRUE.
bool makeZip(const QString& path, const std::vector<TRawEntry>& entries)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!za)
        return false;
    for (const TRawEntry& e : entries) {
        // The last argument 0 leaves the bytes with the caller. The library reads them when the
        // archive is closed, so entries must live until then; they do, being a parameter of this
        // function.
        zip_source_t* src = zip_source_buffer(za, e.data.constData(), zip_uint64_t(e.data.size()), 0);
        const zip_int64_t i = zip_file_add(za, e.name.constData(), src, e.enc);
        if (i < 0) {
            // The archive owns a source only after a successful add, so on failure it is freed
            // here, before the archive is dropped unwritten.
            zip_source_free(src);
            zip_discard(za);
            return false;
        }
        // Stored, so a test can find and change the data bytes.
        zip_set_file_compression(za, zip_uint64_t(i), ZIP_CM_STORE, 0);
        // The Unix mode sits in the upper 16 bits of the external attributes; without the shift a
        // link entry would not be recognised as one.
        if (e.unixMode)
            zip_file_set_external_attributes(za, zip_uint64_t(i), 0, ZIP_OPSYS_UNIX, e.unixMode << 16);
    }
    // The file is written at this point, so patching cannot start earlier.
    if (zip_close(za) != 0)
        return false;
    for (const TRawEntry& e : entries) {
        if (e.patchedName.isEmpty())
            continue;
        // Headers store the name's length and the directory stores offsets; a name of another size
        // would shift everything behind it.
        if (e.patchedName.size() != e.name.size())
            return false;
        QByteArray bytes = readFile(path);
        // Replaces every occurrence, which covers both the local header and the central directory.
        // The checksum is over the data, not the name, so it stays valid; the old name must not
        // occur elsewhere in the file, or that would change too.
        bytes.replace(e.name, e.patchedName);
        writeFile(path, bytes);
    }
    return true;
}

// Creates the parent folders first, so tests can name nested paths directly. It returns nothing
// because ASSERT_TRUE needs a void function.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// A file that cannot be opened gives an empty array, the same as an empty file.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Every file and folder under root, relative to it, sorted.
QStringList tree(const QString& root)
{
    QStringList out;
    // Hidden and system entries are included, so dot files and broken links show up as leftovers
    // too. Linked folders are listed but not entered.
    QDirIterator it(
        root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    // The iterator promises no order, while the tests compare with fixed lists.
    out.sort();
    return out;
}

class ZipTest : public ::testing::Test {
protected:
    QString path(const QString& rel) const { return tmp.filePath(rel); }
    // Creates the folder on first use and returns the same one later, so files put there before
    // unpacking stay. Tests that list the whole temporary folder must not call it unless they
    // expect the extra entry.
    QString target()
    {
        const QString t = path("target");
        QDir().mkpath(t);
        return t;
    }
    QTemporaryDir tmp;
};

} // namespace

TEST_F(ZipTest, PacksWithNamesRelativeToTheFolderParentAndUnpacksTheSameBytes)
{
    // The trailing slash must not change the result: entry names still begin with the folder's own
    // name.
    const QString folder = path("Params_1_2026/");
    // The length is given because the data holds a zero byte, at which a plain string would end.
    writeFile(folder + "Context.br", QByteArray("\x01\x02\x00\x03", 4));
    writeFile(folder + "sub/deep/Info.br", QByteArray(3825, '\x7f'));
    writeFile(folder + "Листинг.csv", "текст");
    const QString archive = path("Params_1_2026.zip");

    const TZipResult packed = ZIPFOLDERONLY(archive, folder);
    ASSERT_TRUE(packed.ok()) << packed.message.toStdString();
    // No .part file may remain beside the finished archive.
    EXPECT_FALSE(QFileInfo::exists(archive + ".part"));
    QStringList names = ZIP_ENTRY_NAMES(archive);
    names.sort();
    EXPECT_EQ(names,
        QStringList({"Params_1_2026/Context.br", "Params_1_2026/sub/deep/Info.br", "Params_1_2026/Листинг.csv"}));

    QStringList written;
    const TZipResult unpacked = UNPACKFILES(archive, target(), &written);
    ASSERT_TRUE(unpacked.ok()) << unpacked.message.toStdString();
    EXPECT_EQ(written.size(), 3);
    for (const char* rel : {"Context.br", "sub/deep/Info.br", "Листинг.csv"})
        EXPECT_EQ(readFile(target() + "/Params_1_2026/" + rel), readFile(folder + rel)) << rel;
}

TEST_F(ZipTest, EmptyFolderGivesAnArchiveWithoutEntries)
{
    QDir().mkpath(path("empty"));
    const QString archive = path("empty.zip");
    ASSERT_TRUE(ZIPFOLDERONLY(archive, path("empty")).ok());
    ASSERT_TRUE(QFileInfo(archive).isFile());
    EXPECT_TRUE(ZIP_ENTRY_NAMES(archive).isEmpty());
    // Starts with an entry to show that a successful unpack resets the list even when there is
    // nothing to write.
    QStringList written{"x"};
    EXPECT_TRUE(UNPACKFILES(archive, target(), &written).ok());
    EXPECT_TRUE(written.isEmpty());
    EXPECT_TRUE(tree(target()).isEmpty());
}

TEST_F(ZipTest, PackingRefusesMissingFolderAndNeverReplacesAnArchive)
{
    EXPECT_EQ(ZIPFOLDERONLY(path("a.zip"), path("missing")).code, TZipError::NotFound);
    EXPECT_FALSE(QFileInfo::exists(path("a.zip")));

    writeFile(path("f/x.br"), "x");
    // The existing file is not even an archive, so this also shows that the refusal does not
    // depend on its content.
    writeFile(path("f.zip"), "precious");
    EXPECT_EQ(ZIPFOLDERONLY(path("f.zip"), path("f")).code, TZipError::Exists);
    EXPECT_EQ(readFile(path("f.zip")), QByteArray("precious"));
    EXPECT_FALSE(QFileInfo::exists(path("f.zip.part")));
}

TEST_F(ZipTest, PackingIntoAnUnwritablePlaceFailsAndLeavesNothing)
{
    writeFile(path("f/x.br"), "x");
    // A regular file where the archive's folder should be: no permission
    // trick, so this fails for root as well.
    writeFile(path("blocker"), "file");
    const TZipResult r = ZIPFOLDERONLY(path("blocker/f.zip"), path("f"));
    EXPECT_EQ(r.code, TZipError::Io);
    EXPECT_FALSE(r.message.isEmpty());
    // The list holds just what the test made itself, so a partial archive or a new folder would
    // show up as an extra name.
    EXPECT_EQ(tree(tmp.path()), QStringList({"blocker", "f", "f/x.br"}));
    EXPECT_FALSE(ZIP_CREATE_ERROR_TEXT("f.zip", r.message).isEmpty());
}

TEST_F(ZipTest, CreateErrorTextNamesArchiveAndReason)
{
    EXPECT_EQ(ZIP_CREATE_ERROR_TEXT("a.zip", "No space left on device"),
        QString("Zip-файл a.zip не может быть создан по причине No space left on device:"));
}

TEST_F(ZipTest, UnpackingNeedsArchiveAndTarget)
{
    writeFile(path("f/x.br"), "x");
    ASSERT_TRUE(ZIPFOLDERONLY(path("f.zip"), path("f")).ok());
    EXPECT_EQ(UNPACKFILES(path("none.zip"), target()).code, TZipError::NotFound);
    EXPECT_EQ(UNPACKFILES(path("f.zip"), path("no_target")).code, TZipError::NotFound);
    EXPECT_FALSE(QFileInfo::exists(path("no_target")));

    // The file exists but cannot be read as an archive, which is Damaged; a missing one above is
    // NotFound.
    writeFile(path("junk.zip"), "this is not a zip archive");
    EXPECT_EQ(UNPACKFILES(path("junk.zip"), target()).code, TZipError::Damaged);
}

// Every archive here holds a harmless entry first and one that must not be
// written; the whole archive is refused and nothing appears anywhere.
TEST_F(ZipTest, HostileArchivesWriteNothingAndAreReportedDamaged)
{
    // Points into the fixture's folder, so an absolute name that was honoured would be noticed
    // there and cleaned up with it.
    const QByteArray abs = QFile::encodeName(path("outside/abs_x"));
    // The link case stores its target as data and marks itself by mode alone. The duplicate is
    // packed as good.bX and renamed afterwards, since the library refuses two equal names. In the
    // last case good.br would have to be a file and a folder at once.
    const struct {
        const char* what;
        TRawEntry bad;
    } CASES[] = {
        {"parent", {"../x"}},
        {"parent deep", {"a/../../x"}},
        {"absolute", {abs}},
        {"root", {"/etc/largon_zip_test_x"}},
        {"backslash parent", {"a\\..\\..\\x"}},
        {"drive letter", {"C:\\x"}},
        {"drive relative", {"C:x"}},
        {"only dots", {"./"}},
        {"control character", {"a\x01.br"}},
        {"symbolic link", {"link", "/etc/passwd", ZIP_FL_ENC_CP437, S_IFLNK | 0777}},
        {"duplicate", {"good.bX", "data", ZIP_FL_ENC_CP437, 0, "good.br"}},
        {"file and folder", {"good.br/inner"}},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        QTemporaryDir local;
        const QString archive = local.filePath("hostile.zip");
        ASSERT_TRUE(makeZip(archive, {{"good.br"}, c.bad}));
        // The target lies two levels deep, so a name such as ../x would land in t, still inside
        // the tree that is compared below.
        const QString t = local.filePath("t/in");
        QDir().mkpath(t);
        // On failure the caller's list keeps its old content, unlike the reset after success.
        QStringList written{"untouched"};
        const TZipResult r = UNPACKFILES(archive, t, &written);
        EXPECT_EQ(r.code, TZipError::Damaged);
        EXPECT_FALSE(r.message.isEmpty());
        EXPECT_EQ(written, QStringList{"untouched"});
        EXPECT_EQ(tree(local.path()), QStringList({"hostile.zip", "t", "t/in"}));
        EXPECT_FALSE(QFileInfo::exists("/etc/largon_zip_test_x"));
        EXPECT_FALSE(QFileInfo::exists(path("outside")));
    }
}

TEST_F(ZipTest, OversizedEntryIsRefusedBeforeAnythingIsWritten)
{
    const QString archive = path("big.zip");
    ASSERT_TRUE(makeZip(archive, {{"good.br"}, {"big.br", "0123456789"}}));
    // Make the directory claim 2 GiB for the second entry, as a hostile
    // archive would; the bound is checked against what the archive states.
    QByteArray bytes = readFile(archive);
    const QByteArray central("PK\x01\x02", 4);
    // Searching from one byte past the first directory header finds the second, which belongs to
    // big.br.
    const qsizetype second = bytes.indexOf(central, bytes.indexOf(central) + 1);
    ASSERT_GT(second, 0);
    const uint32_t huge = 0x7FFFFFFF;
    // The uncompressed size is a 32-bit field at offset 24 of a directory header, lowest byte
    // first, so the bytes become FF FF FF 7F. The data itself still has 10 bytes.
    for (int k = 0; k < 4; ++k)
        bytes[second + 24 + k] = char((huge >> (8 * k)) & 0xFF);
    writeFile(archive, bytes);

    const TZipResult r = UNPACKFILES(archive, target());
    EXPECT_EQ(r.code, TZipError::Damaged);
    // good.br comes first and is in order, yet it must not appear either.
    EXPECT_TRUE(tree(target()).isEmpty());
}

TEST_F(ZipTest, CorruptDataIsDamagedAndWhatWasWrittenIsTakenBack)
{
    const QString archive = path("crc.zip");
    ASSERT_TRUE(makeZip(archive, {{"dir/first.br", "first entry"}, {"dir/second.br", "SECOND-ENTRY"}}));
    QByteArray bytes = readFile(archive);
    const qsizetype at = bytes.indexOf("SECOND-ENTRY");
    ASSERT_GT(at, 0);
    // The entry is stored uncompressed, so its text can be found in the file, and changing one
    // letter keeps all sizes right.
    bytes[at] = 'X'; // the stored CRC no longer matches
    writeFile(archive, bytes);

    const TZipResult r = UNPACKFILES(archive, target());
    EXPECT_EQ(r.code, TZipError::Damaged);
    // first.br is intact and comes before the bad entry, so both it and the folder dir made for it
    // must be gone.
    EXPECT_TRUE(tree(target()).isEmpty()) << tree(target()).join(' ').toStdString();
}

TEST_F(ZipTest, ExistingFilesAreNeverOverwrittenNorLinksFollowed)
{
    const QString archive = path("a.zip");
    ASSERT_TRUE(makeZip(archive, {{"keep.br", "new"}}));
    writeFile(target() + "/keep.br", "old");
    // The archive is sound and the obstacle is in the target, hence Io and not Damaged.
    EXPECT_EQ(UNPACKFILES(archive, target()).code, TZipError::Io);
    EXPECT_EQ(readFile(target() + "/keep.br"), QByteArray("old"));

    // A folder of the target that is a link to elsewhere is not entered.
    QDir().mkpath(path("elsewhere"));
    // sub is a link inside the target, so writing sub/x.br through it would put the file in
    // elsewhere.
    ASSERT_TRUE(QFile::link(path("elsewhere"), target() + "/sub"));
    ASSERT_TRUE(makeZip(path("b.zip"), {{"sub/x.br", "x"}}));
    EXPECT_EQ(UNPACKFILES(path("b.zip"), target()).code, TZipError::Io);
    EXPECT_TRUE(tree(path("elsewhere")).isEmpty());
}

// Names of archives made on other systems: CP866 without the UTF-8 flag is
// converted; flagged names and names that are UTF-8 already stay.
TEST_F(ZipTest, EntryNamesBecomeUtf8)
{
    // The letter ё lies outside the run of the other lower-case letters in CP866 (0xF1), so it
    // checks the conversion apart from the rest.
    const QString folderFile = QStringLiteral("Папка/Файл_ё.br");
    const struct {
        const char* what;
        QByteArray raw;
        zip_flags_t enc;
        QString expected;
    } CASES[] = {
        {"cp866 unflagged", UTF8_TO_CP866(folderFile), ZIP_FL_ENC_CP437, folderFile},
        {"utf-8 flagged", folderFile.toUtf8(), ZIP_FL_ENC_UTF_8, folderFile},
        {"utf-8 unflagged", QByteArray(folderFile.toUtf8().size(), 'q'), ZIP_FL_ENC_CP437, folderFile},
        {"ascii", "plain/name.br", ZIP_FL_ENC_CP437, "plain/name.br"},
        {"dos separators", UTF8_TO_CP866("Папка\\Файл.br"), ZIP_FL_ENC_CP437, "Папка/Файл.br"},
    };
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.what);
        QTemporaryDir local;
        const QString archive = local.filePath("names.zip");
        // The library would not store UTF-8 bytes unflagged as they are, so that case packs a run
        // of q of equal byte length and swaps in the real name afterwards.
        const bool patch = c.raw.startsWith("qqq");
        ASSERT_TRUE(makeZip(archive, {{c.raw, "payload", c.enc, 0, patch ? c.expected.toUtf8() : QByteArray()}}));
        // Listing and unpacking must agree on the converted name; both are checked against the
        // same string.
        EXPECT_EQ(ZIP_ENTRY_NAMES(archive), QStringList{c.expected});
        const QString t = local.filePath("t");
        QDir().mkpath(t);
        QStringList written;
        ASSERT_TRUE(UNPACKFILES(archive, t, &written).ok());
        EXPECT_EQ(written, QStringList{c.expected});
        EXPECT_EQ(readFile(t + "/" + c.expected), QByteArray("payload"));
    }
}

TEST_F(ZipTest, PackedNamesAreFlaggedUtf8)
{
    writeFile(path("Папка/Файл.br"), "x");
    ASSERT_TRUE(ZIPFOLDERONLY(path("p.zip"), path("Папка")).ok());
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(path("p.zip")).constData(), ZIP_RDONLY, &err);
    ASSERT_TRUE(za);
    // Strict reading converts unflagged names from CP437; a flagged name comes back as it is.
    EXPECT_EQ(QString::fromUtf8(zip_get_name(za, 0, ZIP_FL_ENC_STRICT)), QString("Папка/Файл.br"));
    // Closes the archive without writing. The name belongs to the archive, so it had to be copied
    // into a QString before this.
    zip_discard(za);
}

TEST_F(ZipTest, DeletingAFolderRemovesItAllButNeverFollowsALink)
{
    writeFile(path("gone/a/b/c.br"), "c");
    writeFile(path("gone/d.br"), "d");
    EXPECT_TRUE(DELETEDIRWITHFILES(path("gone/")));
    EXPECT_FALSE(QFileInfo::exists(path("gone")));
    // The folder is gone by now, and deleting a missing folder counts as failure.
    EXPECT_FALSE(DELETEDIRWITHFILES(path("gone")));

    writeFile(path("real/keep.br"), "k");
    ASSERT_TRUE(QFile::link(path("real"), path("alias")));
    // With a trailing slash the system would resolve the link to the real folder, so the link has
    // to be recognised without it.
    EXPECT_FALSE(DELETEDIRWITHFILES(path("alias/")));
    EXPECT_TRUE(QFileInfo::exists(path("real/keep.br")));
}
