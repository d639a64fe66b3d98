/*
 * Saves a device image as a folder of block files packed into a zip, and loads such archives back.
 * Saving opens a fresh folder under "Files", writes one file per block plus the listing and a text
 * table, then zips the folder and deletes it; loading unpacks into a fresh folder, reads the
 * blocks and removes that folder again. Both directions walk the blocks through forEachBlock, so
 * they agree on keys and order. The image carries the state between steps: the save flags choose
 * the folder name, FOLDERDATETIME its stamp, and SDIRNAME and SFILENAME record the folder and the
 * block names.
 */
#include "model/archive.h"
#include "model/codes.h"
#include "model/format.h"
#include "model/scramble.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <array>
#include <utility>

namespace {

const QString LISTING_KEY = QStringLiteral("Listing");
// The listing is the one entry of the block pass that is not a block file: save and load both test
// for its key and use this file name instead of key + BLOCK_SUFFIX. Changing any of these names
// makes existing archives unreadable.
const QString LISTING_FILE = QStringLiteral("Listing.3Tp");
const QString BLOCK_SUFFIX = QStringLiteral(".br");
constexpr int MAX_FOLDER_SUFFIX = 100;

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// For serial 12 and 5 March 2024, 14:07:09 this gives "12_2024_03_05__14_07_09". Without a filter
// the serial goes in as it is, so OPEN_SAVE_FOLDER checks the finished name once more.
QString folderStamp(const TDeviceImage& d, TPathPartFilter safePart)
{
    const QString serial = safePart ? safePart(d.SDEVNUM) : d.SDEVNUM;
    // Digits only, so the locale plays no part.
    return serial + QLatin1Char('_') + d.FOLDERDATETIME.toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss"));
}

// name, or name + "_" + digits: the folders OPEN_SAVE_FOLDER may have made.
bool isFolderOf(const QString& folderName, const QString& name)
{
    // For the name "12_2024_03_05__14_07_09" the folder "12_2024_03_05__14_07_09_2" matches, while
    // one ending in "_old" does not.
    if (folderName == name)
        return true;
    static const QRegularExpression suffix(QStringLiteral("^_[0-9]+$"));
    return folderName.startsWith(name) && suffix.match(folderName.mid(name.size())).hasMatch();
}

bool taken(const QString& path)
{
    const QFileInfo fi(path);
    // exists() follows links and is false for a link whose target is gone; the second test counts
    // such a link as taken too.
    return fi.exists() || fi.isSymLink();
}

// Creates a new folder under parent named name, or name_2, name_3, … when
// that is taken (with withArchive, also when its archive exists). Creating is
// the claim: mkdir fails for an existing name.
QString makeFreshFolder(const QString& parent, const QString& name, bool withArchive)
{
    // Tries the bare name, then "_2" up to "_100", and returns an empty string when all 100 are
    // taken. The archive has to be tested as well because packing deletes the folder: afterwards
    // only the zip shows that the name was used.
    for (int n = 1; n <= MAX_FOLDER_SUFFIX; ++n) {
        const QString candidate = QDir(parent).filePath(n == 1 ? name : name + QLatin1Char('_') + QString::number(n));
        if (taken(candidate) || (withArchive && taken(ARCHIVE_NAME(candidate))))
            continue;
        // If mkdir fails for a name that looked free, the search ends here with an empty result; a
        // missing or read-only parent would fail for the other names too.
        return QDir().mkdir(candidate) ? candidate : QString();
    }
    return {};
}

QString joinFailures(const QStringList& failures)
{
    QString out;
    // Each name gets a comma, the last one too: A and B give "A,B,". An empty list gives an empty
    // string.
    for (const QString& f : failures)
        out += f + QLatin1Char(',');
    return out;
}

QString lines(std::initializer_list<QString> parts)
{
    QStringList l(parts);
    return l.join(QLatin1Char('\n'));
}

// One pass over every block of a configuration in the fixed order: the
// STR_FILENAME keys, the slots of the control unit, STR_FILENAME_BMK, the
// slots of the auxiliary module. `key` handles one block; `named` is told the
// name that goes into SFILENAME before the block it names.
template <class Block, class Named>
void forEachBlock(const TDeviceImage& d, Block&& key, Named&& named)
{
    // While loading, `key` writes into the very image this function reads through d. The module
    // types must therefore be looked up slot by slot, after this first loop; collecting the slot
    // keys beforehand would use the types of the previous configuration.
    for (const char* k : STR_FILENAME) {
        const QString s = QString::fromLatin1(k);
        named(SHORT_KEY_NAME(s));
        key(s, 0);
    }
    // The slot keys follow the formulars, which a load has just read.
    for (size_t slot = 0; slot < N_SLOTS; ++slot) {
        const TSlotKeys keys = FILENAME_FROM_SLOT(int(slot), d.GETFORMULARS.F[slot].TIP);
        // Empty keys mean that the slot has no files and is passed over. The context block is
        // handled without a call to `named`, so a module appears once in SFILENAME, ahead of its
        // parameter block.
        if (!keys.context.isEmpty())
            key(keys.context, int(slot));
        if (!keys.param.isEmpty()) {
            named(d.GETNAME[slot]);
            key(keys.param, int(slot));
        }
    }
    for (const char* k : STR_FILENAME_BMK) {
        const QString s = QString::fromLatin1(k);
        named(SHORT_KEY_NAME(s));
        key(s, 0);
    }
    for (size_t slot = 0; slot < N_SLOTS_BMK; ++slot) {
        const TSlotKeys keys = FILENAME_FROM_SLOT_BMK(int(slot), d.FORMULARS_BMK.F[slot].TIP);
        if (!keys.context.isEmpty())
            key(keys.context, int(slot));
        if (!keys.param.isEmpty()) {
            named(d.GETNAME_BMK[slot]);
            key(keys.param, int(slot));
        }
    }
}

} // namespace

// --- Places and names ----------------------------------------------------------

QString GETFILEPATH(const QString& home)
{
    return QDir(home).filePath(QStringLiteral("Files")) + QLatin1Char('/');
}

QString GET_FOLDER_NAME(const TDeviceImage& d, bool withPrefix, TPathPartFilter safePart)
{
    QString prefix;
    // The first flag set wins, in the order parameters, event, oscillogram; with none set there is
    // no prefix. ARCHIVE_KIND recognises these same prefixes in the archive name, so the two
    // functions must change together. The result ends in a slash, which callers chop off when they
    // need the bare name.
    if (withPrefix) {
        if (d.FLAG_SAVE_PARAM)
            prefix = QStringLiteral("Params_");
        else if (d.FLAG_SAVE_EVENT)
            prefix = QStringLiteral("Event_");
        else if (d.FLAG_SAVE_OSC)
            prefix = QStringLiteral("Osc_");
    }
    return prefix + folderStamp(d, safePart) + QLatin1Char('/');
}

QString GET_OFFLINE_NAME(TDeviceImage& d, const QDateTime& now, TPathPartFilter safePart)
{
    // The time is stored in the image as well, so a later GET_FOLDER_NAME gives the same stamp
    // until another time is set.
    d.FOLDERDATETIME = now;
    return folderStamp(d, safePart);
}

QString GET_SHORT_DIRNAME(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    qsizetype last = parts.size() - 1;
    while (last > 0 && parts[last].isEmpty())
        --last;
    // Drops up to five leading parts but never the last non-empty one. "/a/b/c/d/X/Y/" splits into
    // an empty part, a, b, c, d, X, Y and an empty part; the first five go and "X/Y/" is left. The
    // short path "/a/b/" gives "b/".
    const qsizetype drop = std::min<qsizetype>(5, last);
    return parts.mid(drop).join(QLatin1Char('/'));
}

QString ARCHIVE_NAME(const QString& folder)
{
    QString path = folder;
    // With the slashes left on, "/a/b/" would become "/a/b/.zip", a file inside the folder being
    // packed; stripped, it is "/a/b.zip" beside it.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path + QStringLiteral(".zip");
}

TArchiveKind ARCHIVE_KIND(const QString& archive)
{
    // Only the file name counts, not the folders above it. A prefix may stand anywhere in the name
    // and the first match in this order decides; a name with none of them is taken as a full
    // archive.
    const QString name = QFileInfo(archive).fileName();
    if (name.contains(QLatin1String("Params_")))
        return TArchiveKind::Params;
    if (name.contains(QLatin1String("Event_")))
        return TArchiveKind::Event;
    if (name.contains(QLatin1String("Osc_")))
        return TArchiveKind::Osc;
    if (name.contains(QLatin1String("Cut_")))
        return TArchiveKind::Cut;
    return TArchiveKind::Full;
}

// Accepts a name only as a single path component. "..", ".x", "a/b", an empty name and names with
// a backslash or a control character are refused; "Param_in1" passes.
bool IS_SAFE_PATH_PART(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')))
        return false;
    for (QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

// --- Block files ---------------------------------------------------------------

bool SAVEPARAM(const TDeviceImage& d, const QString& folder, const QString& key, int slot)
{
    if (!IS_SAFE_PATH_PART(key) || !QDir().mkpath(folder))
        return false;
    // QSaveFile writes to a temporary file and puts it in place on commit(), so a failed write
    // never leaves a half-written block under the real name.
    QSaveFile file(QDir(folder).filePath(key + BLOCK_SUFFIX));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // An unknown key still leaves its (empty) file, as the terminal's
    // archives always have.
    const QByteArray bytes = d.blockBytes(key, slot);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    // commit() comes first so that the file of an unknown key is still created; the size test then
    // makes the result false, and the key lands among the failures.
    return file.commit() && TDeviceImage::blockSize(key) != 0;
}

bool LOADPARAM(TDeviceImage& d, const QString& folder, const QString& key, int slot)
{
    const size_t size = TDeviceImage::blockSize(key);
    if (size == 0 || !IS_SAFE_PATH_PART(key))
        return false;
    const QString path = withSlash(folder) + key + BLOCK_SUFFIX;
    const QFileInfo fi(path);
    // The size must match the block exactly: a file one byte short or long is refused before it is
    // opened, and the image keeps its old block.
    if (!fi.isFile() || fi.size() != qint64(size))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(qint64(size));
    // The file may have shrunk since its size was taken, so the count actually read is checked as
    // well.
    if (size_t(bytes.size()) != size)
        return false;
    // The routing table's count is checked there (0…1000) before it is used.
    return d.setBlockBytes(key, bytes, slot);
}

TSlotKeys FILENAME_FROM_SLOT(int slot, uint8_t tip)
{
    if (slot < 0 || size_t(slot) >= N_SLOTS)
        return {};
    // Slots count from 0 but file names from 1: slot 0 holding I_VH gives "Context_in1" and
    // "Param_in1". The four numbered types have names only for slots below N_SLOT_COPIES; further
    // slots get empty keys, which forEachBlock skips. The other types use a fixed name without the
    // slot number.
    const QString n = QString::number(slot + 1);
    const bool numbered = size_t(slot) < TDeviceImage::N_SLOT_COPIES;
    auto pair = [](const QString& suffix) {
        return TSlotKeys{QStringLiteral("Context_") + suffix, QStringLiteral("Param_") + suffix};
    };
    switch (tip) {
    case I_VIH:
        return numbered ? pair(QStringLiteral("out") + n) : TSlotKeys{};
    case I_VH:
        return numbered ? pair(QStringLiteral("in") + n) : TSlotKeys{};
    case I_VIH16:
        return numbered ? pair(QStringLiteral("out16_") + n) : TSlotKeys{};
    case I_VH16:
        return numbered ? pair(QStringLiteral("in16_") + n) : TSlotKeys{};
    case I_SIGN:
        return pair(QStringLiteral("sign"));
    case I_BOI:
        return pair(QStringLiteral("boi"));
    case I_AUTS:
        return pair(QStringLiteral("ta_ats"));
    case I_SDH:
        return pair(QStringLiteral("sdh"));
    case I_MMO:
        return pair(QStringLiteral("mmo"));
    default:
        return {};
    }
}

TSlotKeys FILENAME_FROM_SLOT_BMK(int slot, uint8_t tip)
{
    if (slot < 0 || size_t(slot) >= N_SLOTS_BMK)
        return {};
    switch (tip) {
    case I_VCH2:
        return {QStringLiteral("Context_vch2"), QStringLiteral("Param_vch2")};
    // All these types share one pair of files, so the file name alone does not tell which of them
    // was saved; the type comes from the formulars.
    case I_LUM:
    case I_LUM_PRIMARY:
    case I_LUM_SECONDARY:
    case I_LUM_V2_PRIMARY:
    case I_LUM_V2_SECONDARY:
    case I_LUM_V3_PRIMARY:
    case I_LUM_V3_SECONDARY:
        return {QStringLiteral("Context_um"), QStringLiteral("Param_um")};
    default:
        return {};
    }
}

QString SHORT_KEY_NAME(const QString& key)
{
    // Cuts at the first underscore only: "Param_in1" gives "in1" and "Param_ta_ats" gives
    // "ta_ats". A key without an underscore, such as "Listing", is returned whole.
    const qsizetype i = key.indexOf(QLatin1Char('_'));
    return i < 0 ? key : key.mid(i + 1);
}


QString BU_VERSION_TEXT(const TDeviceImage& d, const QLocale& locale)
{
    // The version comes from CONTEXT but the revision from REVPUI, so both blocks must be filled
    // before the text is right.
    return VER_BU_TEXT(d.CONTEXT.VERSION, locale) + QString(5, QLatin1Char(' ')) + REV_TEXT(d.REVPUI.REV_BU, locale);
}

QString PUI_VERSION_TEXT(const TDeviceImage& d, const QLocale& locale)
{
    return VER_PUI_TEXT(d.REVPUI.VER, locale) + QString(4, QLatin1Char(' ')) + REV_TEXT(d.REVPUI.REV, locale);
}

// --- Save folders ----------------------------------------------------------------

bool OPEN_SAVE_FOLDER(TDeviceImage& d, const QString& home, TPathPartFilter safePart)
{
    const QString files = GETFILEPATH(home);
    QString name = GET_FOLDER_NAME(d, !d.FLAG_SAVE_ALL, safePart);
    // The trailing slash must go before the check, since IS_SAFE_PATH_PART refuses any slash.
    name.chop(1);
    if (!IS_SAFE_PATH_PART(name))
        return false;
    if (d.FLAG_SAVE_ALL) {
        // The save-everything run's later part writes into the folder its
        // parameter part opened.
        const QFileInfo open(QDir::cleanPath(d.SDIRNAME));
        // SDIRNAME may be left over from an earlier save or name an unpacked folder since removed.
        // It is reused only if it is a real directory, directly under "Files", and carries this
        // run's name. That works only while FOLDERDATETIME stays unchanged during the run;
        // otherwise a fresh folder is made.
        if (open.isDir() && !open.isSymLink() && isFolderOf(open.fileName(), name) &&
            QDir(open.absolutePath()) == QDir(files))
            return true;
    }
    if (!QDir().mkpath(files))
        return false;
    const QString folder = makeFreshFolder(files, name, true);
    if (folder.isEmpty())
        return false;
    // The folder really made is recorded, with its "_2" if it got one, because the later steps
    // write to SDIRNAME rather than to the computed name.
    d.SDIRNAME = withSlash(folder);
    return true;
}

TFolderPack PACK_SAVE_FOLDER(const QString& folder)
{
    TFolderPack r;
    r.archive = ARCHIVE_NAME(folder);
    r.zip = ZIPFOLDERONLY(r.archive, folder);
    // The folder is deleted only once the zip has succeeded; after a failed pack it remains the
    // only copy of the data.
    if (r.zip.ok())
        r.removed = DELETEDIRWITHFILES(folder);
    return r;
}

// --- Saving a configuration ----------------------------------------------------

QString TSaveResult::failureText() const
{
    return joinFailures(failures);
}

// Writes all blocks, the listing and the text table, then packs the folder unless a
// save-everything run is on. A block that fails does not stop the others: its key is collected,
// and one failure is enough to keep the folder unpacked.
TSaveResult SAVE_PARAM_ARCHIVE(
    TDeviceImage& d, const TListing& listing, const TArchiveEnv& env, const std::function<void()>& fillPassport)
{
    TSaveResult r;
    if (d.INFO.VENDOR.text().trimmed().isEmpty() && fillPassport)
        fillPassport();
    d.FLAG_SAVE_PARAM = !d.FLAG_SAVE_ALL;
    // In a save-everything run the stamp belongs to the whole run and is left alone, so that its
    // later part finds the same folder.
    if (!d.FLAG_SAVE_ALL)
        d.FOLDERDATETIME = env.now;

    if (!OPEN_SAVE_FOLDER(d, env.home, env.safePart)) {
        QString name = GET_FOLDER_NAME(d, !d.FLAG_SAVE_ALL, env.safePart);
        name.chop(1);
        r.failures << name;
        r.folder = GETFILEPATH(env.home);
        r.texts.errorBox = lines({TXT_SAVE_ERROR, r.failureText(), TXT_TO_FOLDER, r.folder, TXT_FROM_DEVICE});
        // Cleared only after GET_FOLDER_NAME above, which needs the flag to put "Params_" into the
        // reported name.
        d.FLAG_SAVE_PARAM = false;
        return r;
    }
    r.folder = d.SDIRNAME;

    forEachBlock(
        d,
        [&](const QString& key, int slot) {
            const bool ok = key == LISTING_KEY ? writeListingFile(r.folder + LISTING_FILE, listing.rows())
                                               : SAVEPARAM(d, r.folder, key, slot);
            if (!ok)
                r.failures << key;
        },
        [&](const QString& name) { r.fileList += name + QStringLiteral(", "); });

    // Named after the folder on disk, so a folder ending in "_2" holds a table ending in "_2.csv".
    const QString csv = QDir(r.folder).dirName() + QStringLiteral(".csv");
    if (!listing.WRITETEXTCONF(r.folder, csv, PROGRAM_VERSION_LINE, BU_VERSION_TEXT(d, env.locale),
            PUI_VERSION_TEXT(d, env.locale), env.now, env.locale))
        r.failures << csv;
    d.SFILENAME = r.fileList;

    if (!r.failures.isEmpty()) {
        // The folder stays for inspection.
        r.texts.errorBox = lines({TXT_SAVE_ERROR, r.failureText(), TXT_TO_FOLDER, r.folder, TXT_FROM_DEVICE});
        if (!d.FLAG_SAVE_ALL)
            d.FLAG_SAVE_PARAM = false;
        return r;
    }
    r.texts.panel1 = r.fileList;
    if (d.FLAG_SAVE_ALL) {
        // The journal goes into the same folder next; it is packed then.
        r.ok = true;
        // Here ok means written but not yet packed: archive and packed are not set on this path.
        return r;
    }
    d.FLAG_SAVE_PARAM = false;
    const TFolderPack pack = PACK_SAVE_FOLDER(r.folder);
    r.archive = pack.archive;
    r.zip = pack.zip;
    if (!pack.ok()) {
        r.texts.panel0 = TXT_ZIP_ERROR;
        r.texts.errorBox = ZIP_CREATE_ERROR_TEXT(pack.archive, pack.zip.message);
        return r;
    }
    r.ok = true;
    r.packed = true;
    // A folder that cannot be deleted does not undo the save, since the archive is complete: ok
    // stays true and only the panel text changes.
    if (!pack.removed) {
        r.removeFailed = true;
        r.texts.panel1 = TXT_DELETE_ERROR;
    }
    const QFileInfo zip(pack.archive);
    r.texts.infoBox =
        lines({TXT_SAVE_DONE, zip.fileName(), TXT_TO_FOLDER, withSlash(zip.absolutePath()), TXT_FROM_DEVICE});
    return r;
}

// --- Loading -----------------------------------------------------------------------

QString TLoadResult::failureText() const
{
    return joinFailures(failures);
}

// Tries every block and collects the failures. There is no rollback: blocks read before or after a
// failing one stay in the image, so after a partial failure it mixes new and old data.
TLoadResult LOAD_PARAM_FOLDER(TDeviceImage& d, TListing& listing, const QString& folder, const TBlockLoaded& loaded,
    const TLoadProgress& progress)
{
    TLoadResult r;
    const QString dir = withSlash(folder);
    int step = 0;
    forEachBlock(
        d,
        [&](const QString& key, int slot) {
            bool ok = false;
            if (key == LISTING_KEY) {
                QList<TListRow> grid;
                // Rows are read into a local grid first, so an unreadable file leaves the current
                // listing as it was.
                ok = readListingFile(dir + LISTING_FILE, grid);
                if (ok)
                    listing.setGrid(std::move(grid));
            } else {
                ok = LOADPARAM(d, dir, key, slot);
            }
            if (ok) {
                r.loaded << key;
                if (loaded)
                    loaded(key, slot);
            } else {
                r.failures << key;
            }
            // The parameters are the first nine tenths of a load-all run.
            if (progress && step < int(STR_FILENAME.size()))
                progress(++step * 90 / int(STR_FILENAME.size()));
        },
        [&](const QString& name) { r.fileList += name + QStringLiteral(", "); });
    d.SDIRNAME = dir;
    d.SFILENAME = r.fileList;
    // The flag is only ever raised here; a failed load leaves it as it was.
    if (r.ok())
        d.FLAG_LOAD_PARAM = true;
    return r;
}

TUnpacked UNPACK_TO_FRESH_FOLDER(const QString& archive, const QString& parent)
{
    TUnpacked u;
    if (!QFileInfo(archive).isFile()) {
        u.zip = {TZipError::NotFound, QStringLiteral("no archive ") + archive};
        return u;
    }
    QString name = QFileInfo(archive).fileName();
    if (name.endsWith(QLatin1String(".zip"), Qt::CaseInsensitive))
        name.chop(4);
    // An archive called just ".zip" has an empty name left after the chop, and one starting with a
    // dot is refused too; both unpack into "unpacked".
    if (!IS_SAFE_PATH_PART(name))
        name = QStringLiteral("unpacked");
    // Existing archives are not counted as taken here: the one being unpacked may lie in this same
    // parent, and "X.zip" would then force its own folder to "X_2".
    const QString container =
        QFileInfo(QDir::cleanPath(parent)).isDir() ? makeFreshFolder(parent, name, false) : QString();
    if (container.isEmpty()) {
        u.zip = {TZipError::Io, QStringLiteral("cannot create a folder in ") + parent};
        return u;
    }
    QStringList files;
    u.zip = UNPACKFILES(archive, container, &files);
    if (!u.zip.ok()) {
        // Unpacking has taken back what it wrote; the folder is empty again.
        QDir().rmdir(container);
        return u;
    }
    u.container = withSlash(container);
    u.folder = u.container;
    // The archives made here hold one folder; load from inside it.
    QString top;
    // With "A/x.br" and "A/y.br" the top folder is A and loading starts inside it. A file at the
    // root, or a second top folder, ends the search and the container itself is used.
    bool oneTop = !files.isEmpty();
    for (const QString& f : std::as_const(files)) {
        const qsizetype slash = f.indexOf(QLatin1Char('/'));
        const QString first = slash < 0 ? QString() : f.left(slash);
        if (first.isEmpty() || (!top.isEmpty() && first != top)) {
            oneTop = false;
            break;
        }
        top = first;
    }
    if (oneTop)
        u.folder = u.container + top + QLatin1Char('/');
    return u;
}

bool REMOVE_UNPACKED(const TUnpacked& u)
{
    // Deletes the container, not `folder`, which may be a level deeper and would leave the outer
    // directory behind. An empty container means nothing was unpacked, which counts as success.
    return u.container.isEmpty() || DELETEDIRWITHFILES(u.container);
}

namespace {

QString loadDoneText(const QString& archive)
{
    const QFileInfo fi(archive);
    return lines({TXT_LOAD_DONE, fi.fileName(), TXT_FROM_FOLDER, withSlash(fi.absolutePath()), TXT_TO_WINDOWS});
}

} // namespace

TUnpacked UNPACK_UNDER_FILES(const QString& archive, const QString& home, TArchiveTexts& texts)
{
    const QString files = GETFILEPATH(home);
    TUnpacked u;
    // "Files" must exist first, because UNPACK_TO_FRESH_FOLDER does not create its parent. The
    // panel gets a general text; the exact cause stays in u.zip.
    if (!QDir().mkpath(files))
        u.zip = {TZipError::Io, QStringLiteral("cannot create ") + files};
    else
        u = UNPACK_TO_FRESH_FOLDER(archive, files);
    if (!u.ok())
        texts.errorBox = TXT_UNPACK_ERROR;
    return u;
}

TParamLoadResult LOAD_PARAM_ARCHIVE(
    TDeviceImage& d, TListing& listing, const QString& archive, const QString& home, const TBlockLoaded& loaded)
{
    TParamLoadResult r;
    const TArchiveKind kind = ARCHIVE_KIND(archive);
    // Judged by the file name before anything is unpacked, so a refused archive changes neither
    // the disk nor the image. Full archives pass, as they hold parameters too.
    if (kind == TArchiveKind::Event || kind == TArchiveKind::Osc || kind == TArchiveKind::Cut) {
        r.texts.errorBox = TXT_NO_PARAMS;
        return r;
    }
    r.unpacked = UNPACK_UNDER_FILES(archive, home, r.texts);
    if (!r.unpacked.ok())
        return r;
    r.load = LOAD_PARAM_FOLDER(d, listing, r.unpacked.folder, loaded);
    // Says that the load ran to its end, not that every block was read; r.load tells that.
    r.done = true;
    if (r.load.ok()) {
        r.texts.panel0 = GET_SHORT_DIRNAME(r.unpacked.folder);
        r.texts.panel1 = r.load.fileList;
    } else {
        r.texts.panel0 = TXT_LOAD_ERROR + r.load.failureText();
    }
    if (!REMOVE_UNPACKED(r.unpacked))
        r.texts.panel1 = TXT_DELETE_ERROR;
    r.texts.infoBox = loadDoneText(archive);
    return r;
}

QString LOAD_ALL_QUESTION(const QString& archive)
{
    // Only archives holding a single part have a question; the other kinds, Osc and Cut included,
    // give an empty text.
    switch (ARCHIVE_KIND(archive)) {
    case TArchiveKind::Params:
        return TXT_ONLY_PARAMS_QUESTION;
    case TArchiveKind::Event:
        return TXT_ONLY_EVENTS_QUESTION;
    default:
        return {};
    }
}

TParamLoadResult LOAD_ALL_ARCHIVE(TDeviceImage& d, TListing& listing, const QString& archive, const QString& home,
    const TBlockLoaded& loaded, const std::function<bool(const QString& folder)>& loadEvents,
    const TLoadProgress& progress)
{
    TParamLoadResult r;
    // The flag stays up while the callbacks run, so they can tell a load-all run from a single
    // load. Both ways out of the function must clear it again.
    d.FLAG_LOAD_ALL = true;
    r.unpacked = UNPACK_UNDER_FILES(archive, home, r.texts);
    if (!r.unpacked.ok()) {
        d.FLAG_LOAD_ALL = false;
        return r;
    }
    // Set already here because LOAD_PARAM_FOLDER sets it only at its end, and the callbacks run
    // before that.
    d.SDIRNAME = r.unpacked.folder;
    if (progress)
        progress(0);
    r.load = LOAD_PARAM_FOLDER(d, listing, r.unpacked.folder, loaded, progress);
    // Must come before REMOVE_UNPACKED, which deletes the folder passed here.
    if (loadEvents)
        loadEvents(r.unpacked.folder);
    if (progress)
        progress(100);
    r.done = true;
    // Blocks that did not load are named rather than hidden behind "from".
    r.texts.panel0 =
        r.load.ok() ? TXT_LOADED_FROM + GET_SHORT_DIRNAME(r.unpacked.folder) : TXT_LOAD_ERROR + r.load.failureText();
    r.texts.panel1 = TXT_ALL_LOADED;
    d.FLAG_LOAD_ALL = false;
    if (!REMOVE_UNPACKED(r.unpacked))
        r.texts.panel1 = TXT_DELETE_ERROR;
    r.texts.infoBox = loadDoneText(archive);
    return r;
}
