/*
 * Packs a folder into a new zip archive, unpacks an archive into an existing folder, lists entry
 * names and deletes folder trees. Unpacking runs in two passes: a planning pass decodes and checks
 * the entries and collects them in a plan, and a writing pass then works only from that plan. What
 * the writing pass creates is recorded as it goes, so a failure part way can be rolled back.
 * Packing collects its file list first, builds the archive under a temporary name and renames it
 * as the last step. Handles from libzip sit in owning pointers, so early returns release them.
 */
#include "model/zip.h"
#include "model/codepage.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <vector>
#include <zip.h>

namespace {

// Turns an error code from zip_open into text. This is needed because a failed zip_open returns no
// archive handle that zip_strerror could be asked about.
QString libzipText(int code)
{
    zip_error_t e;
    zip_error_init_with_code(&e, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&e));
    zip_error_fini(&e);
    return text;
}

// Discards instead of closing: zip_discard drops pending changes and writes nothing, so leaving
// early while packing produces no archive. After a successful zip_close the handle is already
// freed, so the owner must release() it; after a failed one it is still open and this deleter
// frees it.
struct TZipCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using TZipPtr = std::unique_ptr<zip_t, TZipCloser>;

// Closes one opened entry. In writeEntry it runs before the archive's own closer, because the
// archive handle belongs to the caller and outlives the entry.
struct TFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};
using TZipFilePtr = std::unique_ptr<zip_file_t, TFileCloser>;

TZipResult fail(TZipError code, const QString& message)
{
    return {code, message};
}

// A path as lstat sees it: a trailing "/" would make it follow a link.
QString noTrailingSlash(const QString& path)
{
    return QDir::cleanPath(path);
}

// On failure returns a null pointer and puts the reason in result; on success result is left
// untouched. Callers therefore test the pointer.
TZipPtr openForReading(const QString& archive, TZipResult& result)
{
    int err = 0;
    zip_t* za = zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY, &err);
    if (!za)
        result = fail(TZipError::Damaged, libzipText(err));
    return TZipPtr(za);
}

// An entry's name as text. The raw bytes are decoded here rather than by the
// library: names flagged as UTF-8 (general purpose bit 11) and names that
// are valid UTF-8 anyway stay as they are, the rest is CP866. A flagged name
// is recognised by the library's strict reading giving the raw bytes back,
// which it does only for flagged names once a byte is above 127.
QString entryName(zip_t* za, zip_uint64_t i)
{
    const char* raw = zip_get_name(za, i, ZIP_FL_ENC_RAW);
    if (!raw)
        return {};
    const QByteArray rawName(raw);
    const char* strict = zip_get_name(za, i, ZIP_FL_ENC_STRICT);
    // For a byte above 127 in an unflagged name, the strict reading yields converted text that
    // differs from the raw bytes. Pure ASCII names compare equal either way, which is harmless
    // because they are valid UTF-8 too.
    const bool flagged = strict && rawName == QByteArray(strict);
    QString name = flagged || IS_VALID_UTF8(rawName) ? QString::fromUtf8(rawName) : CP866_TO_UTF8(rawName);
    // Archives made on DOS and Windows separate folders with "\".
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return name;
}

// The components of an entry name that stays inside the target, or nothing
// for a name that does not: absolute, a drive letter, "..", control
// characters, or no name at all.
std::optional<QStringList> safeComponents(const QString& name)
{
    if (name.startsWith(QLatin1Char('/')))
        return std::nullopt;
    // Tested on the whole name, so "C:/x" and "C:x" are both refused, while a colon further along
    // passes.
    if (name.size() >= 2 && name[0].isLetter() && name[1] == QLatin1Char(':'))
        return std::nullopt;
    QStringList out;
    // Empty parts and "." are dropped, so "a//./b" gives the parts a and b. Later steps use these
    // parts and not the raw name, which means two spellings of one path compare equal.
    for (const QString& part : name.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part == QLatin1String("."))
            continue;
        for (QChar c : part)
            if (c.category() == QChar::Other_Control)
                return std::nullopt;
        out << part;
    }
    // Names such as "" or "./" leave no parts, and there would be nothing to create below the
    // target.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

// One checked entry as the writing pass needs it: its index in the archive, its cleaned path
// parts, whether it is a folder, and the unpacked size the archive states, which writeEntry holds
// the data to.
struct TPlannedEntry {
    zip_uint64_t index = 0;
    QStringList parts;
    bool dir = false;
    int64_t size = 0;
};

// Checks every entry before anything is written. Empty message: all safe.
QString planEntries(zip_t* za, std::vector<TPlannedEntry>& plan)
{
    // The count is tested before the loop, which bounds the work and also covers the negative
    // result that libzip gives on error.
    const zip_int64_t n = zip_get_num_entries(za, 0);
    if (n < 0 || n > MAX_ZIP_ENTRIES)
        return QStringLiteral("too many entries");
    int64_t total = 0;
    QSet<QString> files;
    QSet<QString> dirs;
    for (zip_uint64_t i = 0; i < zip_uint64_t(n); ++i) {
        const QString name = entryName(za, i);
        const auto parts = safeComponents(name);
        if (!parts)
            return QStringLiteral("unsafe entry name: ") + name;
        zip_uint8_t opsys = 0;
        zip_uint32_t attr = 0;
        if (zip_file_get_external_attributes(za, i, 0, &opsys, &attr) != 0)
            return QString::fromUtf8(zip_strerror(za));
        // The upper 16 bits of the external attributes hold the Unix mode when the archive was
        // made on such a system. The test ignores opsys, so a link mode is refused whatever system
        // the entry names.
        if (((attr >> 16) & S_IFMT) == S_IFLNK)
            return QStringLiteral("symbolic link entry: ") + name;
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za, i, 0, &st) != 0)
            return QString::fromUtf8(zip_strerror(za));
        // An entry without a stated size is refused as well, since neither the total below nor the
        // check while writing would have a number to work with. The bound also makes the later
        // cast to int64_t lossless.
        if (!(st.valid & ZIP_STAT_SIZE) || st.size > zip_uint64_t(MAX_UNPACKED_ENTRY))
            return QStringLiteral("entry too large: ") + name;
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
            return QStringLiteral("encrypted entry: ") + name;
        if ((st.valid & ZIP_STAT_COMP_METHOD) && !zip_compression_method_supported(st.comp_method, 0))
            return QStringLiteral("unsupported compression: ") + name;
        // The sum cannot overflow: each addend is at most MAX_UNPACKED_ENTRY, and the loop stops
        // at the first sum above MAX_UNPACKED_TOTAL.
        total += int64_t(st.size);
        if (total > MAX_UNPACKED_TOTAL)
            return QStringLiteral("archive too large");

        TPlannedEntry e;
        e.index = i;
        e.parts = *parts;
        // A folder is recognised by the trailing "/" of the decoded name, after "\" has been
        // turned into "/". The parts no longer show it, because empty components were dropped.
        e.dir = name.endsWith(QLatin1Char('/'));
        e.size = int64_t(st.size);
        const QString path = e.parts.join(QLatin1Char('/'));
        // Records every parent folder the entry implies, listed in the archive or not. For
        // "a/b/c.txt" this adds "a" and "a/b".
        for (qsizetype k = 1; k < e.parts.size(); ++k)
            dirs.insert(QStringList(e.parts.mid(0, k)).join(QLatin1Char('/')));
        if (e.dir) {
            dirs.insert(path);
        } else {
            // Only files must be unique. A folder may be listed repeatedly, or be implied by many
            // files, because makeDirs accepts a folder that is already there.
            if (files.contains(path))
                return QStringLiteral("duplicate entry: ") + name;
            files.insert(path);
        }
        plan.push_back(std::move(e));
    }
    // Done after the loop because the order of entries is free: a file "a" may come before or
    // after "a/b.txt", and only the complete sets show the clash.
    for (const QString& f : std::as_const(files))
        if (dirs.contains(f))
            return QStringLiteral("entry is both a file and a folder: ") + f;
    return {};
}

// What one unpacking created, removed again when it fails part way.
class TCreated {
public:
    void file(const QString& path) { made_.push_back({path, false}); }
    void dir(const QString& path) { made_.push_back({path, true}); }
    // Goes backwards so that files disappear before the folders holding them, and inner folders
    // before outer ones. rmdir removes only empty folders, so a folder that meanwhile holds
    // something else stays.
    void undo()
    {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it)
            it->second ? QDir().rmdir(it->first) : QFile::remove(it->first);
        made_.clear();
    }

private:
    // Path and a flag that is true for a folder, in order of creation; undo depends on that order.
    std::vector<std::pair<QString, bool>> made_;
};

// Creates the folders of parts below target; every existing one must be a
// real folder, never a link that could lead elsewhere.
bool makeDirs(const QString& target, const QStringList& parts, TCreated& created)
{
    QString path = target;
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QFileInfo fi(path);
        if (fi.isSymLink())
            return false;
        // A folder that existed before is used but not recorded, so undo will not try to remove
        // it.
        if (fi.exists()) {
            if (!fi.isDir())
                return false;
            continue;
        }
        if (!QDir().mkdir(path))
            return false;
        created.dir(path);
    }
    return true;
}

// Writes one planned entry below target. Folder entries end after makeDirs; files are copied in
// blocks and must match the size given in the plan. On failure the partly written file stays for
// the caller to remove through created.
TZipResult writeEntry(zip_t* za, const TPlannedEntry& e, const QString& target, TCreated& created)
{
    const QStringList folders = e.dir ? e.parts : e.parts.mid(0, e.parts.size() - 1);
    if (!makeDirs(target, folders, created))
        return fail(TZipError::Io, QStringLiteral("cannot create folder for ") + e.parts.join('/'));
    if (e.dir)
        return {};
    const QString path = target + QLatin1Char('/') + e.parts.join(QLatin1Char('/'));
    TZipFilePtr in(zip_fopen_index(za, e.index, 0));
    if (!in)
        return fail(TZipError::Damaged, QString::fromUtf8(zip_strerror(za)));
    QFile out(path);
    // NewOnly never replaces a file and never follows a link at its place.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return fail(TZipError::Io, out.errorString());
    // Recorded only after the exclusive open succeeded. Recording it earlier would let undo delete
    // a file that was there before this call.
    created.file(path);
    std::vector<char> buf(64 * 1024);
    int64_t written = 0;
    for (;;) {
        const zip_int64_t got = zip_fread(in.get(), buf.data(), buf.size());
        if (got < 0)
            return fail(TZipError::Damaged, QString::fromUtf8(zip_file_strerror(in.get())));
        if (got == 0)
            break;
        written += got;
        // Tested before the block is written, so the file on disk never grows beyond the size the
        // plan was approved with, whatever the compressed data yields.
        if (written > e.size)
            return fail(TZipError::Damaged, QStringLiteral("entry longer than stated"));
        if (out.write(buf.data(), got) != got)
            return fail(TZipError::Io, out.errorString());
    }
    if (written != e.size)
        return fail(TZipError::Damaged, QStringLiteral("entry shorter than stated"));
    // QFile buffers its writes, so a full disk may show up only here or in close(). Both are
    // checked before the entry counts as written.
    if (!out.flush())
        return fail(TZipError::Io, out.errorString());
    out.close();
    if (out.error() != QFileDevice::NoError)
        return fail(TZipError::Io, out.errorString());
    return {};
}

// An archive without entries: only the end of central directory record.
bool writeEmptyArchive(const QString& path)
{
    // Written by hand because libzip by default creates no file for an archive that has no
    // entries.
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    // The record is 22 bytes: the signature "PK" 5 6, then zeros for the entry counts, the
    // directory size and offset, and the comment length.
    QByteArray eocd(22, '\0');
    eocd[0] = 'P';
    eocd[1] = 'K';
    eocd[2] = 5;
    eocd[3] = 6;
    const bool ok = f.write(eocd) == eocd.size() && f.flush();
    f.close();
    if (!ok)
        f.remove();
    return ok;
}

} // namespace

QString ZIP_CREATE_ERROR_TEXT(const QString& archive, const QString& reason)
{
    return QStringLiteral("Zip-файл %1 не может быть создан по причине %2:").arg(archive, reason);
}

TZipResult ZIPFOLDERONLY(const QString& archive, const QString& folder)
{
    const QFileInfo dir(noTrailingSlash(folder));
    if (!dir.isDir() || dir.isSymLink())
        return fail(TZipError::NotFound, QStringLiteral("no folder ") + folder);
    // exists() follows links and is false for a dangling one, so isSymLink() is asked separately
    // to keep such a name from counting as free.
    if (QFileInfo(archive).exists() || QFileInfo(archive).isSymLink())
        return fail(TZipError::Exists, QStringLiteral("file exists"));

    // The files first, before anything new appears beside them.
    QStringList paths;
    QDirIterator it(
        dir.absoluteFilePath(), QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext())
        paths << it.next();
    // QDirIterator gives no fixed order; sorting makes the order of entries repeatable for the
    // same set of files.
    paths.sort();

    QString part = archive + QStringLiteral(".part");
    // Tries ".part", then ".part2" up to ".part100", and gives up when that last one is taken too.
    // Leftover files of this kind are passed over, not overwritten.
    for (int n = 2; QFileInfo(part).exists() || QFileInfo(part).isSymLink(); ++n) {
        if (n > 100)
            return fail(TZipError::Io, QStringLiteral("no free name for ") + archive);
        part = archive + QStringLiteral(".part") + QString::number(n);
    }

    if (paths.isEmpty()) {
        if (!writeEmptyArchive(part))
            return fail(TZipError::Io, QStringLiteral("cannot write ") + part);
    } else {
        int err = 0;
        zip_t* raw = zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_EXCL, &err);
        if (!raw)
            return fail(TZipError::Io, libzipText(err));
        TZipPtr za(raw);
        const QDir base(dir.absoluteFilePath());
        const QString top = base.dirName();
        for (const QString& path : std::as_const(paths)) {
            // For a folder "/x/Params" and a file "/x/Params/a/b.br" the entry is named
            // "Params/a/b.br".
            const QByteArray name = (top + QLatin1Char('/') + base.relativeFilePath(path)).toUtf8();
            // This only describes the source. The file's contents are read during zip_close, so a
            // file that cannot be read may fail there and not here.
            zip_source_t* src = zip_source_file(za.get(), QFile::encodeName(path).constData(), 0, 0);
            if (!src)
                return fail(TZipError::Io, QString::fromUtf8(zip_strerror(za.get())));
            // On success the archive takes ownership of src; on failure it stays with the caller,
            // hence the zip_source_free in this branch alone.
            if (zip_file_add(za.get(), name.constData(), src, ZIP_FL_ENC_UTF_8) < 0) {
                zip_source_free(src);
                return fail(TZipError::Io, QString::fromUtf8(zip_strerror(za.get())));
            }
        }
        // zip_close writes a temporary file of its own and renames it to
        // `part` only when everything went well.
        if (zip_close(za.get()) != 0) {
            // The text is copied while the handle is still open, because the error string belongs
            // to the archive.
            const QString why = QString::fromUtf8(zip_strerror(za.get()));
            if (QFileInfo::exists(part))
                QFile::remove(part);
            return fail(TZipError::Io, why);
        }
        (void)za.release();
    }
    // Renaming never replaces an archive that appeared in the meantime.
    if (!QFile::rename(part, archive)) {
        // The finished temporary file is removed when it cannot take its final name, so a failed
        // call leaves no ".part" file to block the next one.
        QFile::remove(part);
        return fail(TZipError::Io, QStringLiteral("cannot rename ") + part);
    }
    return {};
}

TZipResult UNPACKFILES(const QString& archive, const QString& target, QStringList* written)
{
    if (!QFileInfo(archive).isFile())
        return fail(TZipError::NotFound, QStringLiteral("no archive ") + archive);
    const QFileInfo dir(noTrailingSlash(target));
    if (!dir.isDir() || dir.isSymLink())
        return fail(TZipError::NotFound, QStringLiteral("no folder ") + target);

    TZipResult result;
    TZipPtr za = openForReading(archive, result);
    if (!za)
        return result;
    std::vector<TPlannedEntry> plan;
    // No file or folder is created until the whole plan is accepted; one bad entry refuses the
    // archive with the target unchanged.
    const QString why = planEntries(za.get(), plan);
    if (!why.isEmpty())
        return fail(TZipError::Damaged, why);

    const QString root = dir.absoluteFilePath();
    TCreated created;
    QStringList files;
    for (const TPlannedEntry& e : plan) {
        result = writeEntry(za.get(), e, root, created);
        if (!result.ok()) {
            // writeEntry has returned by now, so its output file is closed before undo removes it.
            created.undo();
            return result;
        }
        if (!e.dir)
            files << e.parts.join(QLatin1Char('/'));
    }
    // Filled only on full success; after a failure the caller's list keeps its old contents.
    if (written)
        *written = files;
    return {};
}

QStringList ZIP_ENTRY_NAMES(const QString& archive)
{
    TZipResult result;
    TZipPtr za = openForReading(archive, result);
    if (!za)
        return {};
    QStringList names;
    const zip_int64_t n = zip_get_num_entries(za.get(), 0);
    // Stops at MAX_ZIP_ENTRIES, so a larger archive gives a shortened list, although UNPACKFILES
    // refuses it outright. Names are decoded but not checked here.
    for (zip_int64_t i = 0; i < n && i < MAX_ZIP_ENTRIES; ++i)
        names << entryName(za.get(), zip_uint64_t(i));
    return names;
}

// The path is cleaned first so that a trailing "/" does not hide a link. A false result from
// removeRecursively can still mean that part of the contents is gone.
bool DELETEDIRWITHFILES(const QString& folder)
{
    const QFileInfo fi(noTrailingSlash(folder));
    if (!fi.isDir() || fi.isSymLink())
        return false;
    return QDir(fi.absoluteFilePath()).removeRecursively();
}
