/*
 * Tests how a device image becomes a folder of block files, how that folder is packed into a zip
 * archive, and how the archive is read back into an image. Each test works in its own temporary
 * home with a fixed clock, locale and serial number, so names and messages can be compared as
 * literal text. The common path is fillImage, then save, then LOAD_PARAM_ARCHIVE into a blank
 * image, with block bytes and folder contents compared afterwards. LoadTest adds a helper that
 * changes a saved folder before packing it, which gives archives with missing, short or
 * unacceptable files. The remaining tests cover the names, the keys of the slots and the
 * operations on entries of the "Files" folder.
 */
#include "model/archive.h"
#include "model/files_tree.h"
#include "model/scramble.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <map>

// Readable failure messages for names and lists of names.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// The locale is passed explicitly wherever texts are formatted, so the expected strings do not
// depend on the settings of the machine that runs the tests.
const QLocale RU(QLocale::Russian, QLocale::Russia);
// 13 December 2026, 22:50:00 as the workstation's clock shows it.
const QDateTime SAVE_TIME(QDate(2026, 12, 13), QTime(22, 50, 0));
// Must agree with SAVE_TIME and with the serial number "1234" set in SetUp. Expected file names
// are built from this text, so a change to one of the three needs the others changed too.
const QString STAMP = QStringLiteral("1234_2026_12_13__22_50_00");

// What the identity code's sanitizePathPart does to the texts used here.
QString testSafePart(const QString& s)
{
    // Works on a copy because replace edits the string in place. Separators go first and pairs of
    // dots after them, so "../../etc" becomes ".._.._etc" and then "____etc".
    QString out = s;
    out.replace('/', '_').replace('\\', '_').replace("..", "_");
    return out;
}

// Every block key with the size of its file.
const std::map<QString, int> BLOCK_SIZES = {
    {"Param", 41},
    {"Param_pui", 17},
    {"Context", 40},
    {"Formulars", 16},
    {"Info", 3825},
    {"ver_rev", 13},
    {"Param_router", 1004},
    {"Param_vh", 40},
    {"Param_okprm", 19},
    {"Param_okprd", 18},
    {"Param_okserprd", 9},
    {"Param_dsprm", 43},
    {"Param_dsprd", 42},
    {"Param_dsserprd", 9},
    {"Param_tchprm", 113},
    {"Param_tchprd", 148},
    {"Param_kd", 14},
    {"Context_prm", 15},
    {"Context_prd", 6},
    {"Context_indik", 160},
    {"Param_in1", 32},
    {"Param_in4", 32},
    {"Context_in1", 12},
    {"Context_in4", 12},
    {"Param_in16_1", 36},
    {"Param_in16_4", 36},
    {"Context_in16_2", 32},
    {"Param_out2", 32},
    {"Context_out3", 13},
    {"Param_out16_3", 37},
    {"Context_out16_1", 18},
    {"Param_sign", 7},
    {"Context_sign", 9},
    {"Param_sdh", 24},
    {"Context_sdh", 64},
    {"Param_mmo", 13},
    {"Context_mmo", 8},
    {"Param_ta_ats", 26},
    {"Context_ta_ats", 15},
    {"Param_boi", 552},
    {"Context_boi", 48},
    {"Param_vch2", 9},
    {"Context_vch2", 13},
    {"Param_vch1", 14},
    {"Context_vch1", 34},
    {"Param_um", 9},
    {"Context_um", 53},
    {"Context_bmk", 40},
    {"Formulars_bmk", 16},
    {"Param_bmk", 22},
    {"Param_bmk_prd", 12},
    {"Param_bmk_prm", 14},
    {"Nchs_bmk", 15},
};

// A file that cannot be opened gives the same empty array as an empty file. Comparisons against
// non-empty content therefore also fail when the file is missing.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Creates the parent folders first, so a test can name a path several levels deep. The function
// returns void because ASSERT_TRUE needs that, and a failed assertion leaves only this helper, not
// the test that called it. The file is closed on return, so the bytes are on disk before the next
// step reads them.
void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(data);
}

// Lists files and folders at every depth, hidden ones included, as paths relative to the root. The
// iterator promises no order, hence the sort. Tests compare the whole list, so a leftover folder
// or stray file fails them just as a missing one does.
QStringList tree(const QString& root)
{
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(root).relativeFilePath(it.next());
    out.sort();
    return out;
}

// The routing file's count, little-endian, in front of the table.
QByteArray routerFile(int32_t count, char fill)
{
    // 1004 bytes are 4 for the count and 1000 for the table filled with one byte. The cast to
    // unsigned keeps the shifts well defined for negative counts: 777 is 0x0309 and gives 09 03 00
    // 00, while -1 gives FF FF FF FF.
    QByteArray b(1004, fill);
    for (int k = 0; k < 4; ++k)
        b[k] = char((uint32_t(count) >> (8 * k)) & 0xFF);
    return b;
}

// Every key the fixture's configuration saves: the fixed ones and those of
// its fitted slots (ВХ in slots 1 and 2, СИГН in 7, БОИ in 5; ВЧ2 and УМ in
// the auxiliary module's slots 0 and 1).
// The slot whose copy a slot block's key holds in the image fillImage makes.
int keySlot(const QString& key)
{
    // Keys of the discrete blocks carry their slot ("Param_in3": slot 2).
    static const QRegularExpression numbered("_(in|out)(16_)?([1-4])$");
    // The pattern is tied to the end of the key and takes the last digit, which is one more than
    // the slot: "Param_in2" gives 1 and "Param_in16_4" gives 3. A number outside 1…4 does not
    // match and falls through to the checks below.
    if (const auto m = numbered.match(key); m.hasMatch())
        return m.captured(3).toInt() - 1;
    // From here on the slots repeat the fitting done in fillImage. If a kind moves to another slot
    // there, its number must change here as well, or the bytes are written to one copy and
    // compared with another.
    if (key.endsWith("_boi"))
        return 5;
    if (key.endsWith("_sign"))
        return 7;
    if (key.endsWith("_vch2"))
        return 0;
    if (key.endsWith("_um"))
        return 1;
    // Keys not tied to a slot by the fixture, such as "Param_router" or "Listing", end here. The
    // round trip test expects the refresh callback to report slot 0 for them.
    return 0;
}

// Has to match the kinds fillImage fits, since tests use both the keys and their number. An input
// block in slot 1 is saved under number 2, which is why the keys below say in2 and in3. "Listing"
// is left out because its file has another extension and is counted separately.
QStringList savedKeys()
{
    QStringList keys;
    for (const char* k : STR_FILENAME)
        if (QString(k) != "Listing")
            keys << k;
    keys << "Context_in2"
         << "Param_in2"
         << "Context_in3"
         << "Param_in3"
         << "Context_boi"
         << "Param_boi"
         << "Context_sign"
         << "Param_sign";
    for (const char* k : STR_FILENAME_BMK)
        keys << k;
    keys << "Context_vch2"
         << "Param_vch2"
         << "Context_um"
         << "Param_um";
    return keys;
}

// The test framework builds a new object for each test, so the image, the listing and the
// temporary folder start fresh. The folder is deleted with its contents when the object goes away.
class ArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        home = tmp.path();
        // This path ends with a slash, so tests append names to it directly.
        files = GETFILEPATH(home);
        env = {home, SAVE_TIME, RU, &testSafePart};
        d.SDEVNUM = "1234";
    }

    // Gives every block distinct bytes, then fits the slots.
    void fillImage(TDeviceImage& img)
    {
        // Starts from the fixed sizes and adds the numbered input and output keys for numbers 1 to
        // 4, with sizes asked from TDeviceImage. For numbered keys already in the table the asked
        // size replaces the listed one.
        std::map<QString, int> all = BLOCK_SIZES;
        for (int n = 1; n <= 4; ++n)
            for (const char* k : {"Param_in%1", "Context_in%1", "Param_in16_%1", "Context_in16_%1", "Param_out%1",
                     "Context_out%1", "Param_out16_%1", "Context_out16_%1"})
                all[QString(k).arg(n)] = int(TDeviceImage::blockSize(QString(k).arg(n)));
        // The seed grows by one per key in the map's sorted order, and byte i is (i * 7 + seed *
        // 31) mod 256. The first key starts 31, 38, 45 and the second 62, 69, 76. Since 31 is odd,
        // starting bytes repeat only after 256 keys, so a block loaded in place of another shows
        // up.
        int seed = 1;
        for (const auto& [key, size] : all) {
            QByteArray b(size, '\0');
            for (int i = 0; i < size; ++i)
                b[i] = char((i * 7 + seed * 31) & 0xFF);
            // The pattern cannot serve here because its first four bytes would be read as the
            // count. Bytes 2 and 3 differ by 7 and so cannot both be zero, which puts the count
            // outside the 0…1000 that loading accepts.
            if (key == "Param_router")
                b = routerFile(777, char(seed));
            ASSERT_TRUE(img.setBlockBytes(key, b, keySlot(key))) << key.toStdString();
            ++seed;
        }
        // The loop has also written pattern bytes into the records that say what is fitted. They
        // are cleared after it, and then only the wanted slots are set; doing this before the loop
        // would leave arbitrary kinds in the slots.
        img.GETFORMULARS = {};
        img.GETFORMULARS.F[1].TIP = I_VH;
        img.GETFORMULARS.F[2].TIP = I_VH;
        img.GETFORMULARS.F[5].TIP = I_BOI;
        img.GETFORMULARS.F[7].TIP = I_SIGN;
        // These names appear in the list of saved files, so the round trip test's expected text
        // depends on them.
        img.GETNAME[1] = "ВХ2";
        img.GETNAME[2] = "ВХ3";
        img.GETNAME[5] = "БОИ";
        img.GETNAME[7] = "СИГН";
        img.FORMULARS_BMK = {};
        img.FORMULARS_BMK.F[0].TIP = I_VCH2;
        img.FORMULARS_BMK.F[1].TIP = I_LUM_V2_PRIMARY;
        img.GETNAME_BMK[0] = "ВЧ2";
        img.GETNAME_BMK[1] = "УМ";
        // Set after the loop, which has filled the "Info" block with pattern bytes. A maker that
        // is not blank keeps the save from calling the passport callback, so passportFills stays
        // 0.
        img.INFO.VENDOR.setText(" ТЕРВАЛИНСКОМЕТ");
    }

    TSaveResult save(TDeviceImage& img)
    {
        // Cleared first because a test may save several times and the rows would otherwise add up.
        // The two rows are a section heading and an ordinary line.
        listing.CLEARTBL();
        listing.LISTING("#R", "Раздел", "", "", "", "");
        listing.LISTING("", "Уставка", "5", "примечание", "", "");
        // The callback only counts its calls. It does not fill in the maker, so a blank maker
        // stays blank afterwards.
        return SAVE_PARAM_ARCHIVE(img, listing, env, [this] { ++passportFills; });
    }

    QTemporaryDir tmp;
    QString home;
    QString files;
    TArchiveEnv env;
    TDeviceImage d;
    TListing listing;
    int passportFills = 0;
};

} // namespace

// --- Names -----------------------------------------------------------------------

TEST_F(ArchiveTest, FolderNameFollowsTheSaveInProgress)
{
    d.FOLDERDATETIME = SAVE_TIME;
    const struct {
        bool param, event, osc, withPrefix;
        const char* expected;
    } CASES[] = {
        {true, false, false, true, "Params_1234_2026_12_13__22_50_00/"},
        {false, true, false, true, "Event_1234_2026_12_13__22_50_00/"},
        {false, false, true, true, "Osc_1234_2026_12_13__22_50_00/"},
        {true, true, true, true, "Params_1234_2026_12_13__22_50_00/"},
        {false, false, false, true, "1234_2026_12_13__22_50_00/"},
        {true, false, false, false, "1234_2026_12_13__22_50_00/"},
    };
    // The row with all three flags set shows that Params wins over Event and Osc. With withPrefix
    // off the prefix is dropped even though the parameter flag is set.
    for (const auto& c : CASES) {
        d.FLAG_SAVE_PARAM = c.param;
        d.FLAG_SAVE_EVENT = c.event;
        d.FLAG_SAVE_OSC = c.osc;
        EXPECT_EQ(GET_FOLDER_NAME(d, c.withPrefix, &testSafePart), QString(c.expected));
    }
}

TEST_F(ArchiveTest, ArchiveNameOfAFolder)
{
    d.FOLDERDATETIME = SAVE_TIME;
    d.FLAG_SAVE_PARAM = true;
    const QString folder = files + GET_FOLDER_NAME(d, true, &testSafePart);
    EXPECT_EQ(QFileInfo(ARCHIVE_NAME(folder)).fileName(), QString("Params_1234_2026_12_13__22_50_00.zip"));
    // A folder with or without its closing slash gives the same archive name, placed beside the
    // folder and not inside it.
    EXPECT_EQ(ARCHIVE_NAME("/a/b/Event_x/"), QString("/a/b/Event_x.zip"));
    EXPECT_EQ(ARCHIVE_NAME("/a/b/Event_x"), QString("/a/b/Event_x.zip"));
    EXPECT_EQ(GETFILEPATH("/opt/largon"), QString("/opt/largon/Files/"));
    EXPECT_EQ(GETFILEPATH("/opt/largon/"), QString("/opt/largon/Files/"));
}

TEST_F(ArchiveTest, OfflineNameSetsTheFolderTime)
{
    // The call both returns the name and stores the time in the image. The next line checks the
    // stored time, which later folder names are built from.
    EXPECT_EQ(GET_OFFLINE_NAME(d, SAVE_TIME, &testSafePart), STAMP);
    EXPECT_EQ(d.FOLDERDATETIME, SAVE_TIME);
}

TEST_F(ArchiveTest, SerialNumberNeverLeadsOutOfFiles)
{
    d.SDEVNUM = "../../etc";
    d.FOLDERDATETIME = SAVE_TIME;
    d.FLAG_SAVE_PARAM = true;
    const QString name = "Params_" + testSafePart(d.SDEVNUM) + "_2026_12_13__22_50_00";
    EXPECT_EQ(GET_FOLDER_NAME(d, true, &testSafePart), name + "/");
    ASSERT_TRUE(OPEN_SAVE_FOLDER(d, home, &testSafePart));
    EXPECT_EQ(d.SDIRNAME, files + name + "/");

    // Without the filter an unsafe name is refused rather than used.
    d.SDEVNUM = "a/../../b";
    // Cleared so that the check below shows the refused call left the name unset, and not that the
    // earlier successful call's value was kept.
    d.SDIRNAME.clear();
    EXPECT_FALSE(OPEN_SAVE_FOLDER(d, home, nullptr));
    EXPECT_TRUE(d.SDIRNAME.isEmpty());
    // Listed from the temporary home rather than from "Files", so a folder created beside "Files"
    // by either call would be seen. The one folder present comes from the first call.
    EXPECT_EQ(tree(tmp.path()), QStringList({"Files", "Files/" + name}));
}

TEST_F(ArchiveTest, SafePathParts)
{
    const struct {
        const char* text;
        bool safe;
    } CASES[] = {
        {"Params_1_2026", true},
        {"Серийный 7", true},
        {"", false},
        {".", false},
        {"..", false},
        {".hidden", false},
        {"a/b", false},
        {"a\\b", false},
        {"a\nb", false},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(IS_SAFE_PATH_PART(QString::fromUtf8(c.text)), c.safe) << c.text;
}

TEST_F(ArchiveTest, ShortDirName)
{
    // In the first two rows the first four folders are cut off: "/a/b/c/d/e/f/g" loses a, b, c and
    // d and leaves "e/f/g". A shorter path keeps its last name together with the closing slash,
    // and a bare name or an empty text comes back unchanged.
    const struct {
        const char* path;
        const char* expected;
    } CASES[] = {
        {"/home/user/largon/Files/Params_1/", "Params_1/"},
        {"/a/b/c/d/e/f/g", "e/f/g"},
        {"/a/b/", "b/"},
        {"name", "name"},
        {"", ""},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(GET_SHORT_DIRNAME(c.path), QString(c.expected)) << c.path;
}

TEST_F(ArchiveTest, ArchiveKindAndLoadAllQuestion)
{
    const struct {
        const char* name;
        TArchiveKind kind;
        QString question;
    } CASES[] = {
        {"/x/Files/Params_1_2026.zip", TArchiveKind::Params, TXT_ONLY_PARAMS_QUESTION},
        {"/x/Files/Event_1_2026.zip", TArchiveKind::Event, TXT_ONLY_EVENTS_QUESTION},
        {"/x/Files/Osc_1_2026.zip", TArchiveKind::Osc, ""},
        {"/x/Files/Cut_1_2026.zip", TArchiveKind::Cut, ""},
        {"/x/Files/1_2026.zip", TArchiveKind::Full, ""},
        // Only the file's own name counts, not the folders above it.
        {"/x/Event_dir/1_2026.zip", TArchiveKind::Full, ""},
    };
    // An empty question means there is nothing to ask before loading everything. Only the archives
    // holding parameters alone or events alone give a text.
    for (const auto& c : CASES) {
        EXPECT_EQ(ARCHIVE_KIND(c.name), c.kind) << c.name;
        EXPECT_EQ(LOAD_ALL_QUESTION(c.name), c.question) << c.name;
    }
}

// --- Slot keys and refresh ids ---------------------------------------------------

TEST_F(ArchiveTest, SlotKeysFollowTheFittedKind)
{
    const struct {
        int slot;
        uint8_t tip;
        const char* context;
        const char* param;
    } CASES[] = {
        {0, I_VIH, "Context_out1", "Param_out1"},
        {1, I_VH, "Context_in2", "Param_in2"},
        {2, I_VH, "Context_in3", "Param_in3"},
        {3, I_VIH16, "Context_out16_4", "Param_out16_4"},
        {0, I_VH16, "Context_in16_1", "Param_in16_1"},
        // Numbered records exist for slots 0…3 only.
        {4, I_VH, "", ""},
        {7, I_VIH16, "", ""},
        {7, I_SIGN, "Context_sign", "Param_sign"},
        {5, I_BOI, "Context_boi", "Param_boi"},
        {6, I_AUTS, "Context_ta_ats", "Param_ta_ats"},
        {4, I_SDH, "Context_sdh", "Param_sdh"},
        {5, I_MMO, "Context_mmo", "Param_mmo"},
        {0, 0, "", ""},
        {0, I_RZ, "", ""},
        {0, I_SIGN_K, "", ""},
        {0, I_BR, "", ""},
        {-1, I_SIGN, "", ""},
        {8, I_SIGN, "", ""},
    };
    // The kind is a uint8_t, which a stream would print as a character, so it is converted to int
    // for the failure message.
    for (const auto& c : CASES)
        EXPECT_EQ(FILENAME_FROM_SLOT(c.slot, c.tip), (TSlotKeys{c.context, c.param}))
            << "slot " << c.slot << " kind " << int(c.tip);

    // The auxiliary module has slots 0 to 4, so slot 5 gives empty keys even for a known kind. The
    // different I_LUM kinds share one pair of keys, and I_VCH1 gives none here.
    const struct {
        int slot;
        uint8_t tip;
        const char* context;
        const char* param;
    } BMK[] = {
        {0, I_VCH2, "Context_vch2", "Param_vch2"},
        {4, I_LUM, "Context_um", "Param_um"},
        {1, I_LUM_PRIMARY, "Context_um", "Param_um"},
        {2, I_LUM_V3_SECONDARY, "Context_um", "Param_um"},
        {0, I_VCH1, "", ""},
        {0, 0, "", ""},
        {5, I_VCH2, "", ""},
        {-1, I_LUM, "", ""},
    };
    for (const auto& c : BMK)
        EXPECT_EQ(FILENAME_FROM_SLOT_BMK(c.slot, c.tip), (TSlotKeys{c.context, c.param}))
            << "slot " << c.slot << " kind " << int(c.tip);
}

TEST_F(ArchiveTest, ShortKeyNames)
{
    // The part up to the first underscore is cut, so "Param_bmk_prd" keeps its second underscore.
    // Without an underscore the key is returned whole.
    EXPECT_EQ(SHORT_KEY_NAME("Param_router"), QString("router"));
    EXPECT_EQ(SHORT_KEY_NAME("Param_bmk_prd"), QString("bmk_prd"));
    EXPECT_EQ(SHORT_KEY_NAME("Listing"), QString("Listing"));
}

// --- Block files -------------------------------------------------------------------

TEST_F(ArchiveTest, EveryBlockFileHasItsRecordsExactSize)
{
    const QString folder = tmp.filePath("blocks");
    // The folder does not exist yet, so the first save has to create it. It is passed here without
    // a closing slash and in the next test with one; both forms must work.
    for (const auto& [key, size] : BLOCK_SIZES) {
        EXPECT_TRUE(SAVEPARAM(d, folder, key)) << key.toStdString();
        EXPECT_EQ(QFileInfo(folder + "/" + key + ".br").size(), size) << key.toStdString();
        EXPECT_TRUE(LOADPARAM(d, folder, key)) << key.toStdString();
    }
}

TEST_F(ArchiveTest, UnknownKeyGivesAnEmptyFileAndFailure)
{
    const QString folder = tmp.filePath("blocks/");
    EXPECT_FALSE(SAVEPARAM(d, folder, "Param_in5"));
    EXPECT_TRUE(QFileInfo(folder + "Param_in5.br").isFile());
    EXPECT_EQ(QFileInfo(folder + "Param_in5.br").size(), 0);
    EXPECT_FALSE(LOADPARAM(d, folder, "Param_in5"));
    // A key that is not one name writes nothing anywhere.
    EXPECT_FALSE(SAVEPARAM(d, folder, "../escape"));
    // A key that climbed out of the folder would leave its file beside "blocks", so the whole
    // temporary home is compared.
    EXPECT_EQ(tree(tmp.path()), QStringList({"blocks", "blocks/Param_in5.br"}));
}

TEST_F(ArchiveTest, FilesOfTheWrongSizeAreNotLoaded)
{
    const QString folder = tmp.filePath("blocks");
    // A marker value: the refused "Formulars" files of 15 and 17 bytes, one off the right 16, must
    // leave it as it is. The check after the loop reads it back.
    d.GETFORMULARS.F[0].TIP = I_SIGN;
    const struct {
        const char* key;
        int size;
    } CASES[] = {{"Formulars", 15}, {"Formulars", 17}, {"Param", 0}, {"Info", 3824}, {"Param_router", 1003}};
    for (const auto& c : CASES) {
        writeFile(folder + "/" + c.key + ".br", QByteArray(c.size, '\x05'));
        EXPECT_FALSE(LOADPARAM(d, folder, c.key)) << c.key << " " << c.size;
    }
    EXPECT_EQ(d.GETFORMULARS.F[0].TIP, I_SIGN);
    EXPECT_FALSE(LOADPARAM(d, folder, "Context")); // missing
}

TEST_F(ArchiveTest, RoutingCountIsChecked)
{
    const QString folder = tmp.filePath("blocks");
    // Loads a good table first, so that the refused files below have something to damage. Index
    // 999 is the last byte of the table, which shows that the table was read to its end.
    writeFile(folder + "/Param_router.br", routerFile(300, '\x11'));
    ASSERT_TRUE(LOADPARAM(d, folder, "Param_router"));
    EXPECT_EQ(d.ROUTER.COUNT, 300);
    EXPECT_EQ(d.ROUTER.BUF[999], 0x11);

    // 1001 is the first count above the table's 1000 bytes, the others are a negative one and the
    // largest int32_t. After each refusal both the count and the table must still be those of the
    // good file; 0x22 at index 0 would mean that a part had been copied.
    for (int32_t bad : {1001, -1, 0x7FFFFFFF}) {
        writeFile(folder + "/Param_router.br", routerFile(bad, '\x22'));
        EXPECT_FALSE(LOADPARAM(d, folder, "Param_router")) << bad;
        EXPECT_EQ(d.ROUTER.COUNT, 300);
        EXPECT_EQ(d.ROUTER.BUF[0], 0x11);
    }
    // Both ends of the range are valid: an empty table and a completely full one.
    for (int32_t edge : {0, 1000}) {
        writeFile(folder + "/Param_router.br", routerFile(edge, '\x33'));
        EXPECT_TRUE(LOADPARAM(d, folder, "Param_router")) << edge;
        EXPECT_EQ(d.ROUTER.COUNT, edge);
    }
}

// --- Saving and loading whole configurations ---------------------------------------

TEST_F(ArchiveTest, SaveAndLoadRoundTripThroughARealArchive)
{
    fillImage(d);
    std::map<QString, QByteArray> expected;
    // The bytes are taken before the save, so the comparison at the end covers changes made by
    // saving as well as by loading.
    for (const QString& key : savedKeys())
        expected[key] = d.blockBytes(key, keySlot(key));

    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok) << saved.failureText().toStdString() << saved.zip.message.toStdString();
    EXPECT_TRUE(saved.packed);
    EXPECT_EQ(passportFills, 0); // the maker was filled in
    EXPECT_EQ(saved.archive, files + "Params_" + STAMP + ".zip");
    EXPECT_FALSE(d.FLAG_SAVE_PARAM);
    // Only the archive stays; the folder is gone.
    EXPECT_EQ(tree(files), QStringList({"Params_" + STAMP + ".zip"}));
    EXPECT_EQ(saved.texts.infoBox,
        QString("Окончена запись файла\nParams_%1.zip\nв папку\n%2\n"
                "из аппарата посредством ППО.")
            .arg(STAMP, files));
    EXPECT_EQ(saved.texts.panel1, saved.fileList);
    EXPECT_TRUE(saved.texts.errorBox.isEmpty());
    // Fixed blocks appear by their short key names, which is why "bmk" comes four times:
    // Param_bmk, Context_bmk, Formulars_bmk and Nchs_bmk all shorten to it. A fitted slot appears
    // once under its own name, so "ВХ2" stands for both Context_in2 and Param_in2. The list keeps
    // the comma and space after its last name.
    EXPECT_EQ(saved.fileList,
        QString("Context, Param, Formulars, pui, Info, rev, vh, okprm, okprd, okserprd, dsprm, "
                "dsprd, dsserprd, tchprm, tchprd, kd, prm, prd, indik, router, Listing, ВХ2, ВХ3, "
                "БОИ, СИГН, bmk, bmk_prd, bmk_prm, bmk, bmk, bmk, ВЧ2, УМ, "));
    EXPECT_EQ(d.SFILENAME, saved.fileList);

    const QString top = "Params_" + STAMP + "/";
    QStringList names = ZIP_ENTRY_NAMES(saved.archive);
    for (const QString& key : savedKeys())
        EXPECT_TRUE(names.contains(top + key + ".br")) << key.toStdString();
    EXPECT_TRUE(names.contains(top + "Listing.3Tp"));
    EXPECT_TRUE(names.contains(top + "Params_" + STAMP + ".csv"));
    // The two extra entries are the listing and its CSV copy. With the checks above, the exact
    // count rules out stray entries in the archive.
    EXPECT_EQ(names.size(), savedKeys().size() + 2);

    TDeviceImage loaded;
    TListing loadedListing;
    QStringList refreshed;
    // Loads into a blank image, so matching bytes can only come from the archive. The callback
    // runs once per loaded block with the slot it belongs to, and once more for the listing, hence
    // the size plus one below.
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(loaded, loadedListing, saved.archive, home,
        [&](const QString& key, int slot) {
            refreshed << key;
            EXPECT_EQ(slot, keySlot(key)) << key.toStdString();
        });
    ASSERT_TRUE(r.done) << r.texts.errorBox.toStdString();
    EXPECT_TRUE(r.load.ok()) << r.load.failureText().toStdString();
    for (const auto& [key, bytes] : expected)
        EXPECT_EQ(loaded.blockBytes(key, keySlot(key)), bytes) << key.toStdString();
    EXPECT_EQ(loaded.ROUTER.COUNT, 777);
    // The listing file keeps the cells (a row's height follows from its text).
    ASSERT_EQ(loadedListing.rows().size(), listing.rows().size());
    for (qsizetype i = 0; i < listing.rows().size(); ++i)
        EXPECT_EQ(loadedListing.rows()[i].cells, listing.rows()[i].cells) << i;
    EXPECT_TRUE(refreshed.contains("Listing"));
    EXPECT_EQ(refreshed.size(), savedKeys().size() + 1);
    EXPECT_TRUE(loaded.FLAG_LOAD_PARAM);
    // The result still holds the path of the unpacked folder although the folder itself has been
    // removed by now, so the path serves for display only.
    EXPECT_TRUE(r.texts.panel0 == GET_SHORT_DIRNAME(r.unpacked.folder));
    EXPECT_EQ(r.texts.infoBox,
        QString("Окончена загрузка файла\nParams_%1.zip\nиз папки\n%2\nв окна ППО.").arg(STAMP, files));
    // What was unpacked is gone again; the archive stays.
    EXPECT_EQ(tree(files), QStringList({"Params_" + STAMP + ".zip"}));
}

// An archive loaded and saved again gives back the same files, byte for
// byte: every block goes through its typed record and out unchanged, the
// listing and its CSV copy included.
TEST_F(ArchiveTest, AnArchiveLoadedAndSavedAgainHoldsTheSameFiles)
{
    fillImage(d);
    const TSaveResult first = save(d);
    ASSERT_TRUE(first.ok && first.packed) << first.failureText().toStdString();

    TDeviceImage loaded;
    TListing loadedListing;
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(loaded, loadedListing, first.archive, home, {});
    ASSERT_TRUE(r.done && r.load.ok()) << r.load.failureText().toStdString();

    loaded.SDEVNUM = d.SDEVNUM; // the serial number names the archive; it is no block of it
    // A second home keeps the first archive out of the way. In the same one the second save would
    // find its name taken and get the "_2" suffix, and the names inside the archive would differ
    // too.
    QTemporaryDir otherHome;
    const TArchiveEnv otherEnv{otherHome.path(), SAVE_TIME, RU, &testSafePart};
    const TSaveResult second = SAVE_PARAM_ARCHIVE(loaded, loadedListing, otherEnv, {});
    ASSERT_TRUE(second.ok && second.packed) << second.failureText().toStdString();
    EXPECT_EQ(QFileInfo(second.archive).fileName(), QFileInfo(first.archive).fileName());

    QTemporaryDir unpacked;
    const QString a = unpacked.path() + "/a", b = unpacked.path() + "/b";
    ASSERT_TRUE(QDir().mkpath(a) && QDir().mkpath(b));
    ASSERT_TRUE(UNPACKFILES(first.archive, a).ok());
    ASSERT_TRUE(UNPACKFILES(second.archive, b).ok());
    const QStringList names = tree(a);
    // Comparing the lists first matters because the loop below walks only the first archive's
    // names and would not notice an extra file in the second.
    EXPECT_EQ(tree(b), names);
    int compared = 0;
    for (const QString& name : names) {
        QFile fa(a + "/" + name), fb(b + "/" + name);
        // The list contains folders as well, which have no bytes to compare.
        if (QFileInfo(fa).isDir())
            continue;
        ASSERT_TRUE(fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly)) << name.toStdString();
        const QByteArray ba = fa.readAll(), bb = fb.readAll();
        EXPECT_TRUE(ba == bb) << name.toStdString() << " differs:\n" << ba.toStdString() << "\n" << bb.toStdString();
        ++compared;
    }
    // Guards against a loop that passes because it compared nothing.
    EXPECT_EQ(compared, savedKeys().size() + 2); // the blocks, "Listing.3Tp" and the CSV
}

TEST_F(ArchiveTest, CsvListingCarriesTheVersionLine)
{
    fillImage(d);
    d.FLAG_SAVE_ALL = true; // keeps the folder open to look at
    d.FOLDERDATETIME = SAVE_TIME;
    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok);
    // When everything is saved the name has no "Params_" prefix, so the CSV is just the stamp. A
    // missing file would read as empty and fail the first check.
    const QString csv = QString::fromUtf8(readFile(saved.folder + STAMP + ".csv"));
    EXPECT_TRUE(csv.startsWith(PROGRAM_VERSION_LINE)) << csv.left(80).toStdString();
    EXPECT_TRUE(csv.contains(BU_VERSION_TEXT(d, RU)));
    EXPECT_TRUE(csv.contains(PUI_VERSION_TEXT(d, RU)));
    // The version text itself contains five spaces in a row, so finding it in the CSV above also
    // shows that runs of spaces are kept.
    EXPECT_TRUE(BU_VERSION_TEXT(d, RU).contains("     "));
}

TEST_F(ArchiveTest, TwoInputBlocksInSlotsOneAndTwoWriteTheirNumberedFiles)
{
    d.FLAG_SAVE_ALL = true;
    d.FOLDERDATETIME = SAVE_TIME;
    d.GETFORMULARS.F[1].TIP = I_VH;
    d.GETFORMULARS.F[2].TIP = I_VH;
    ASSERT_TRUE(save(d).ok);
    // The question mark stands for exactly one character, so the filter finds any in1 to in4 file
    // but not names such as "Param_in16_2.br". Extra numbered files from other slots would
    // therefore fail the comparison.
    const QStringList names = QDir(d.SDIRNAME).entryList({"*_in?.br"}, QDir::Files, QDir::Name);
    EXPECT_EQ(names, QStringList({"Context_in2.br", "Context_in3.br", "Param_in2.br", "Param_in3.br"}));
}

TEST_F(ArchiveTest, PassportIsFilledOnlyWhenTheMakerIsBlank)
{
    for (const char* vendor : {"", "   ", " ТЕРВАЛИНСКОМЕТ"}) {
        passportFills = 0;
        d.INFO.VENDOR.setText(vendor);
        d.FOLDERDATETIME = SAVE_TIME;
        d.FLAG_SAVE_ALL = true;
        save(d);
        // The maker is trimmed before the decision: an empty text and three spaces both call the
        // callback once, while a name with a leading space does not. The counter is reset on each
        // pass because it belongs to the fixture.
        EXPECT_EQ(passportFills, QString(vendor).trimmed().isEmpty() ? 1 : 0) << "'" << vendor << "'";
    }
}

TEST_F(ArchiveTest, SaveEverythingKeepsOneFolderWithoutPrefixForTheJournal)
{
    fillImage(d);
    d.FLAG_SAVE_ALL = true;
    d.FOLDERDATETIME = SAVE_TIME;
    // The clock now reads 22:51:35, but the folder must still carry 22:50:00 from FOLDERDATETIME.
    // Using the current time would put the journal and the parameters into different folders.
    env.now = SAVE_TIME.addSecs(95); // the run's start time names the folder
    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok);
    EXPECT_FALSE(saved.packed);
    EXPECT_EQ(saved.folder, files + STAMP + "/");
    EXPECT_TRUE(QFileInfo(saved.folder + "Param.br").isFile());
    EXPECT_FALSE(d.FLAG_SAVE_PARAM);

    // The journal part opens the same folder and then packs it.
    d.FLAG_SAVE_EVENT = false;
    // While everything is being saved, opening again returns the folder that already exists. An
    // ordinary save would step aside to a "_2" name, as the next test shows.
    ASSERT_TRUE(OPEN_SAVE_FOLDER(d, home, &testSafePart));
    EXPECT_EQ(d.SDIRNAME, saved.folder);
    const TFolderPack pack = PACK_SAVE_FOLDER(d.SDIRNAME);
    ASSERT_TRUE(pack.ok());
    EXPECT_TRUE(pack.removed);
    EXPECT_EQ(tree(files), QStringList({STAMP + ".zip"}));
}

TEST_F(ArchiveTest, ASaveNeverMixesItsFilesIntoAnExistingFolder)
{
    // A folder of the same name from before (a failed save kept for inspection).
    writeFile(files + "Params_" + STAMP + "/notes.txt", "keep me");
    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.archive, files + "Params_" + STAMP + "_2.zip");
    EXPECT_EQ(readFile(files + "Params_" + STAMP + "/notes.txt"), QByteArray("keep me"));
    EXPECT_EQ(
        tree(files), QStringList({"Params_" + STAMP, "Params_" + STAMP + "/notes.txt", "Params_" + STAMP + "_2.zip"}));
}

TEST_F(ArchiveTest, SaveFailsWhenFilesCannotBeWritten)
{
    // "Files" is a regular file: nothing can be created under it, even by root.
    writeFile(tmp.filePath("Files"), "not a folder");
    const TSaveResult saved = save(d);
    EXPECT_FALSE(saved.ok);
    EXPECT_FALSE(saved.packed);
    EXPECT_FALSE(saved.failures.isEmpty());
    EXPECT_TRUE(saved.texts.errorBox.startsWith("Ошибка записи файла\n"));
    EXPECT_TRUE(saved.texts.errorBox.endsWith("\nв папку\n" + saved.folder + "\nиз аппарата посредством ППО."));
    EXPECT_FALSE(d.FLAG_SAVE_PARAM);
    // The regular file is still there and nothing was created next to it in place of the folder
    // that could not be made.
    EXPECT_EQ(tree(tmp.path()), QStringList({"Files"}));
}

TEST_F(ArchiveTest, ASaveInTheSameSecondGetsItsOwnArchive)
{
    // Here only the archive exists and no folder of that name. The name counts as taken in this
    // case too, so the suffix is chosen before any file is written.
    writeFile(files + "Params_" + STAMP + ".zip", "an archive from before");
    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.archive, files + "Params_" + STAMP + "_2.zip");
    EXPECT_EQ(readFile(files + "Params_" + STAMP + ".zip"), QByteArray("an archive from before"));
}

TEST_F(ArchiveTest, PackingFailureKeepsTheFolder)
{
    writeFile(files + "x/Param.br", "p");
    writeFile(files + "x.zip", "an archive from before");
    // Packing takes the folder's name as it stands and does not look for a free one. An existing
    // archive makes it fail, and then both that archive and the folder with the unsaved data must
    // survive.
    const TFolderPack pack = PACK_SAVE_FOLDER(files + "x/");
    EXPECT_FALSE(pack.ok());
    EXPECT_FALSE(pack.removed);
    EXPECT_EQ(pack.archive, files + "x.zip");
    EXPECT_EQ(readFile(files + "x.zip"), QByteArray("an archive from before"));
    EXPECT_TRUE(QFileInfo(files + "x/Param.br").isFile());
}

// Tests of loading. The archives are made from a separate image, so the fixture's own image stays
// blank and serves as the target.
class LoadTest : public ArchiveTest {
protected:
    // A saved configuration's folder, packed after the test changed it.
    QString archiveWith(
        const std::function<void(const QString& folder)>& change, const QString& name = "Params_" + STAMP)
    {
        TDeviceImage src;
        fillImage(src);
        // Saving everything leaves the folder unpacked, which gives the change function files to
        // edit.
        src.FLAG_SAVE_ALL = true;
        src.FOLDERDATETIME = SAVE_TIME;
        src.SDEVNUM = "1234";
        EXPECT_TRUE(SAVE_PARAM_ARCHIVE(src, listing, env, {}).ok);
        const QString folder = files + name;
        // That folder is named by the stamp alone, so it is renamed unless the stamp is the wanted
        // name; renaming a folder to itself would fail. cleanPath removes the closing slash so
        // that the two paths can be compared.
        if (QDir::cleanPath(src.SDIRNAME) != folder) {
            EXPECT_TRUE(QDir().rename(src.SDIRNAME, folder));
        }
        change(folder + "/");
        const QString archive = folder + ".zip";
        EXPECT_TRUE(ZIPFOLDERONLY(archive, folder).ok());
        // The folder must go, because loading would otherwise find its name taken and the tests
        // expect to start with the archive alone. The checks here are EXPECT ones since ASSERT
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(DELETEDIRWITHFILES(folder));
        return archive;
    }
    TListing loadListing;
};

TEST_F(LoadTest, WrongSizeFileIsNamedInPanelZero)
{
    const QString archive =
        archiveWith([](const QString& f) { writeFile(f + "Formulars.br", QByteArray(15, '\x01')); });
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(d, loadListing, archive, home, {});
    ASSERT_TRUE(r.done);
    // Without the formulars no slot has files, so nothing else is missing.
    EXPECT_EQ(r.texts.panel0, QString("Ошибка загрузки : Formulars,"));
    EXPECT_EQ(r.load.failures, QStringList{"Formulars"});
    // One file that fails is enough to leave the flag unset, although the load as a whole counts
    // as done.
    EXPECT_FALSE(d.FLAG_LOAD_PARAM);
}

TEST_F(LoadTest, MissingFilesAreNamedAndDoNotStopLaterBlocks)
{
    // Three different failures: a missing fixed block, a missing slot block and a routing file of
    // the right size whose count of 5000 exceeds 1000.
    const QString archive = archiveWith([](const QString& f) {
        QFile::remove(f + "Context.br");
        QFile::remove(f + "Param_in2.br");
        writeFile(f + "Param_router.br", routerFile(5000, '\x01'));
    });
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(d, loadListing, archive, home, {});
    ASSERT_TRUE(r.done);
    // Failures are listed in loading order, fixed blocks before those of the slots, and not in the
    // order they were made above.
    EXPECT_EQ(r.load.failures, QStringList({"Context", "Param_router", "Param_in2"}));
    EXPECT_EQ(r.texts.panel0, QString("Ошибка загрузки : Context,Param_router,Param_in2,"));
    EXPECT_TRUE(r.load.loaded.contains("Nchs_bmk"));
    EXPECT_TRUE(r.load.loaded.contains("Param_um"));
    EXPECT_EQ(d.ROUTER.COUNT, 0);
}

TEST_F(LoadTest, ArchivesWithoutParametersAreRefusedBeforeUnpacking)
{
    for (const char* prefix : {"Event_", "Osc_", "Cut_"}) {
        // The archive holds a complete set of parameter blocks and only its name differs, so the
        // refusal rests on the name alone.
        const QString archive = archiveWith([](const QString&) {}, QString(prefix) + STAMP);
        const TParamLoadResult r = LOAD_PARAM_ARCHIVE(d, loadListing, archive, home, {});
        EXPECT_FALSE(r.done) << prefix;
        EXPECT_EQ(r.texts.errorBox, TXT_NO_PARAMS) << prefix;
        EXPECT_EQ(tree(files), QStringList{QFileInfo(archive).fileName()}) << prefix;
        // The next pass expects to find nothing but its own archive in the folder.
        QFile::remove(archive);
    }
}

TEST_F(LoadTest, DamagedArchiveUnpacksNothing)
{
    // Starts with the signature of a zip entry and has no valid structure after it. The space ends
    // the hex escape; without it the following "b" would be read as another hex digit.
    writeFile(files + "Params_broken.zip", "PK\x03\x04 broken");
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(d, loadListing, files + "Params_broken.zip", home, {});
    EXPECT_FALSE(r.done);
    EXPECT_EQ(r.texts.errorBox, TXT_UNPACK_ERROR);
    EXPECT_EQ(tree(files), QStringList{"Params_broken.zip"});
}

TEST_F(LoadTest, UnpacksIntoAFreshFolderAndLeavesExistingOnesAlone)
{
    const QString archive = archiveWith([](const QString&) {});
    writeFile(files + "Params_" + STAMP + "/mine.txt", "user file");
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(d, loadListing, archive, home, {});
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.load.ok()) << r.load.failureText().toStdString();
    // The plain name is taken by the user's folder, so the unpacking goes into "_2". The archive's
    // own top folder lies inside that, giving "…_2/Params_…/". Only the "_2" folder is removed
    // afterwards.
    EXPECT_EQ(r.unpacked.container, files + "Params_" + STAMP + "_2/");
    EXPECT_EQ(r.unpacked.folder, r.unpacked.container + "Params_" + STAMP + "/");
    EXPECT_EQ(
        tree(files), QStringList({"Params_" + STAMP, "Params_" + STAMP + ".zip", "Params_" + STAMP + "/mine.txt"}));
}

TEST_F(LoadTest, LoadAllReadsParametersAndEventsFromOneFolder)
{
    // A name without a prefix marks a full archive, so no question is asked before loading
    // everything. The added file stands for the journal and is looked for by the callback below.
    const QString archive = archiveWith([](const QString& f) { writeFile(f + "Events.br", "events"); }, STAMP);
    EXPECT_TRUE(LOAD_ALL_QUESTION(archive).isEmpty());
    QString eventsFolder;
    bool flagDuringEvents = false;
    std::vector<int> percents;
    const TParamLoadResult r = LOAD_ALL_ARCHIVE(
        d, loadListing, archive, home, {},
        [&](const QString& folder) {
            eventsFolder = folder;
            // Read inside the callback because the flag is set only while loading runs and is
            // cleared again by the end. Finding the events file also shows that the unpacked
            // folder is still there at this point.
            flagDuringEvents = d.FLAG_LOAD_ALL;
            return QFileInfo(folder + "Events.br").isFile();
        },
        [&](int p) { percents.push_back(p); });
    ASSERT_TRUE(r.done);
    EXPECT_TRUE(r.load.ok());
    EXPECT_EQ(eventsFolder, r.unpacked.folder);
    EXPECT_TRUE(flagDuringEvents);
    EXPECT_FALSE(d.FLAG_LOAD_ALL);
    // Must stop the test on an empty list, since front and back on an empty vector are undefined.
    // The sort check below means that progress may repeat a value but does not go backwards.
    ASSERT_FALSE(percents.empty());
    EXPECT_EQ(percents.front(), 0);
    EXPECT_EQ(percents.back(), 100);
    EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    EXPECT_EQ(r.texts.panel0, TXT_LOADED_FROM + GET_SHORT_DIRNAME(r.unpacked.folder));
    EXPECT_EQ(r.texts.panel1, TXT_ALL_LOADED);
    EXPECT_EQ(tree(files), QStringList{STAMP + ".zip"});
}

TEST_F(LoadTest, UnzipListsTheFolderAndItsBlocks)
{
    // Reads the archive with an independent program, so a mistake shared by the packing and
    // unpacking code would still be noticed. Where the program is not installed the test is
    // skipped rather than failed.
    const QString unzip = QStandardPaths::findExecutable("unzip");
    if (unzip.isEmpty())
        GTEST_SKIP() << "no unzip here";
    fillImage(d);
    const TSaveResult saved = save(d);
    ASSERT_TRUE(saved.ok);
    QProcess p;
    p.start(unzip, {"-l", saved.archive});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_EQ(p.exitCode(), 0) << out.toStdString();
    for (const char* key : {"Context", "Param", "Param_router", "Param_in2", "Param_um", "Nchs_bmk"})
        EXPECT_TRUE(out.contains("Params_" + STAMP + "/" + key + ".br")) << key;
}

// --- The "Files" branch ------------------------------------------------------------

TEST_F(ArchiveTest, FilesBranchListsFoldersThenWantedFiles)
{
    // The listing works by leaving kinds out, not by picking them: "other.bin" is shown, while
    // block files, listings, logs and unfinished ".part" files are not.
    for (const char* f : {"b.zip", "a.zip", "Params_1.zip", "Context.br", "x.dat", "Log.txt", "l.3Tp", "l.csv",
             "conf.xml", "conf.xml.zip", "Params_2.zip.part", "other.bin"})
        writeFile(files + f, "x");
    QDir().mkpath(files + "zfolder");
    QDir().mkpath(files + "afolder/inner");
    // A symbolic link is absent from the expected list even though its name ends in ".zip".
    ASSERT_TRUE(QFile::link(files + "a.zip", files + "link.zip"));

    // Folders come first, then files. The order is case-sensitive, so "Params_1.zip" stands before
    // "a.zip".
    const QList<TFilesEntry> zipOnly = {{"afolder", true}, {"zfolder", true}, {"Params_1.zip", false}, {"a.zip", false},
        {"b.zip", false}, {"conf.xml.zip", false}, {"other.bin", false}};
    EXPECT_EQ(FILES_ENTRIES(files, false), zipOnly);
    QList<TFilesEntry> withXml = zipOnly;
    // Index 5 follows two folders and three files, which puts "conf.xml" just before
    // "conf.xml.zip".
    withXml.insert(5, {"conf.xml", false});
    EXPECT_EQ(FILES_ENTRIES(files, true), withXml);
    EXPECT_EQ(FILES_ENTRIES(files + "afolder", false), (QList<TFilesEntry>{{"inner", true}}));
    EXPECT_TRUE(FILES_ENTRIES(files + "missing", false).isEmpty());

    EXPECT_EQ(XML_FILES_CAPTION(true), QString("ZIP + XML файлы"));
    EXPECT_EQ(XML_FILES_CAPTION(false), QString("ZIP файлы"));
}

TEST_F(ArchiveTest, TreeLoadKindByName)
{
    // The extension decides before the prefix: "Params_1" without ".zip" loads nothing. An Osc_
    // archive has a kind of its own in ARCHIVE_KIND but falls under All here.
    const struct {
        const char* name;
        TTreeLoad kind;
    } CASES[] = {
        {"Params_1_2026.zip", TTreeLoad::Params},
        {"Event_1_2026.zip", TTreeLoad::Events},
        {"1_2026.zip", TTreeLoad::All},
        {"Osc_1_2026.zip", TTreeLoad::All},
        {"conf.xml", TTreeLoad::None},
        {"Params_1", TTreeLoad::None},
    };
    for (const auto& c : CASES)
        EXPECT_EQ(TREE_LOAD_KIND(c.name), c.kind) << c.name;
}

TEST_F(ArchiveTest, DeletingFromTheBranch)
{
    writeFile(files + "a.zip", "x");
    writeFile(files + "full/inner.br", "x");
    QDir().mkpath(files + "empty");
    writeFile(tmp.filePath("outside.zip"), "x");

    const struct {
        const char* name;
        bool ok;
        QString message;
    } CASES[] = {
        {"a.zip", true, ""},
        {"empty", true, ""},
        {"full", false, "папка " + files + "full не удалена!"},
        {"missing.zip", false, "файл не удалён!"},
        {"../outside.zip", false, "файл не удалён!"},
        {"", false, "файл не удалён!"},
    };
    // A folder can be deleted only when it is empty, and its failure message names it. A name
    // leading out of the folder and an empty name, which would mean the folder itself, are refused
    // with the plain message for files.
    for (const auto& c : CASES) {
        const TFileOpResult r = DELETE_FILES_ENTRY(files, c.name);
        EXPECT_EQ(r.ok, c.ok) << c.name;
        EXPECT_EQ(r.message, c.message) << c.name;
    }
    EXPECT_EQ(tree(files), QStringList({"full", "full/inner.br"}));
    EXPECT_TRUE(QFileInfo(tmp.filePath("outside.zip")).isFile());
}

TEST_F(ArchiveTest, CopyingFromTheBranch)
{
    writeFile(files + "a.zip", "archive bytes");
    EXPECT_EQ(COPY_PROPOSAL("a.zip"), QString("a.zip.bak"));

    const QString target = tmp.filePath("copies/a.zip.bak");
    // The target's folder has to exist beforehand, since copying does not create it; the last
    // failing case below depends on that.
    QDir().mkpath(tmp.filePath("copies"));
    TFileOpResult r = COPY_FILES_ENTRY(files + "a.zip", target);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.message, "Файл a.zip скопирован в " + target);
    EXPECT_EQ(readFile(target), QByteArray("archive bytes"));

    // Replacing a copy the user agreed to overwrite.
    writeFile(files + "a.zip", "newer bytes");
    EXPECT_TRUE(COPY_FILES_ENTRY(files + "a.zip", target).ok);
    EXPECT_EQ(readFile(target), QByteArray("newer bytes"));

    const struct {
        QString source;
        QString target;
    } FAILS[] = {
        {files + "missing.zip", tmp.filePath("copies/m.bak")},
        {files + "a.zip", files + "a.zip"},
        {files + "a.zip", tmp.filePath("no/such/folder/a.bak")},
    };
    for (const auto& f : FAILS) {
        r = COPY_FILES_ENTRY(f.source, f.target);
        EXPECT_FALSE(r.ok) << f.target.toStdString();
        EXPECT_EQ(r.message, TXT_COPY_FAILED);
    }
    // Copying a file onto itself must fail without touching it. Clearing the target to make room
    // for the copy would destroy the source in that case.
    EXPECT_EQ(readFile(files + "a.zip"), QByteArray("newer bytes"));
    // The failed copies leave nothing behind, so there is no empty "m.bak" from the missing
    // source.
    EXPECT_EQ(tree(tmp.filePath("copies")), QStringList{"a.zip.bak"});
}
