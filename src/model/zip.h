#pragma once
// Zip archives of the "Files/" folder (libzip underneath): packing a folder
// with entry names relative to the folder's parent, unpacking an archive into
// a folder, and removing a folder with what it holds.
//
// Unpacking trusts nothing in the archive: every entry is checked before the
// first byte is written, and an archive with an entry that could land outside
// the target (absolute path, "..", a drive letter, a symbolic link) or that is
// too large is refused whole. Entry names are read as raw bytes: names marked
// as UTF-8 or already valid UTF-8 are kept, anything else is taken as CP866
// (DOS Cyrillic, as archives made on older systems have it). Packing writes
// UTF-8 names and never leaves a half-written archive under the final name.
#include <QString>
#include <QStringList>
#include <cstdint>

// Bounds of what an archive may unpack to, so a hostile archive cannot fill
// the disk.
inline constexpr int64_t MAX_UNPACKED_ENTRY = 64ll * 1024 * 1024;
inline constexpr int64_t MAX_UNPACKED_TOTAL = 256ll * 1024 * 1024;
inline constexpr int64_t MAX_ZIP_ENTRIES = 10000;

enum class TZipError {
    None,     // done
    NotFound, // the archive, the folder or the target folder does not exist
    Exists,   // the archive to create exists already (it is never replaced)
    Damaged,  // not a zip archive, unreadable, or an entry is unsafe or too large
    Io,       // reading or writing files failed (full disk, no permission)
};

struct TZipResult {
    TZipError code = TZipError::None;
    QString message; // the library's or the system's wording; empty when done
    bool ok() const { return code == TZipError::None; }
};

// "Zip-файл %s не может быть создан по причине %s:".
QString ZIP_CREATE_ERROR_TEXT(const QString& archive, const QString& reason);

// Packs every regular file under folder, at any depth, into the new archive;
// each entry is named by its path relative to the folder's parent, so the
// names begin with the folder's own name ("Params_1_…/Context.br"). Symbolic
// links are not followed. An empty folder gives an archive without entries.
// The archive is written as archive + ".part" and renamed when complete; an
// existing archive is left alone (Exists).
TZipResult ZIPFOLDERONLY(const QString& archive, const QString& folder);

// Unpacks every entry of the archive under target, both of which must exist.
// Entry names are converted to UTF-8 as described above; "\" counts as a
// folder separator. Nothing is written unless every entry is safe; an
// existing file is never overwritten. When writing fails part way, what this
// call created is removed again. `written` receives the files written,
// relative to target.
TZipResult UNPACKFILES(const QString& archive, const QString& target, QStringList* written = nullptr);

// The entry names of an archive as UNPACKFILES would write them (UTF-8, "\"
// turned into "/"); empty when it cannot be read.
QStringList ZIP_ENTRY_NAMES(const QString& archive);

// Removes folder with everything in it. False when it does not exist, is a
// symbolic link, or cannot be removed entirely.
bool DELETEDIRWITHFILES(const QString& folder);
