/*
 * Saves the event journal as a binary file and a text export, packs their folder into an archive,
 * and loads the binary file back from a folder or an archive. SAVE_EVENTS opens the folder through
 * the device image and packs it only after both files were written. LOAD_EVENT_ARCHIVE unpacks,
 * passes the folder to LOAD_EVENTS_FOLDER and then removes what it unpacked. The store's list is
 * replaced only after PARSE_EVENTS_FILE has accepted the whole file, so a failed load leaves the
 * earlier events in place. Outcomes return as texts in the result structures.
 */
#include "events/event_files.h"
#include "events/event_store.h"
#include "model/device_image.h"
#include "model/format.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QScopeGuard>
#include <cmath>
#include <cstring>

namespace {

// The day counts of 1 January 1900 and 31 December 9999: a save time outside
// them is not a date this program wrote.
constexpr double FIRST_DAY = 2.0;
constexpr double LAST_DAY = 2958465.0;

QString lines(std::initializer_list<QString> parts)
{
    return QStringList(parts).join(QLatin1Char('\n'));
}

QString withSlash(QString folder)
{
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

// QSaveFile writes to a temporary file and renames it in commit, so a failed or short write leaves
// an existing file of that name as it was.
bool writeWhole(const QString& fileName, const QByteArray& bytes)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace

// --- The binary file ---------------------------------------------------------------

qint64 GET_EVENTS_SIZE(qint64 count)
{
    // EVENTS_FIXED_SIZE has to cover the 12-byte head and the 12-byte tail written around the
    // records: two events then take 24 + 2 * 37 = 98 bytes.
    return EVENTS_FIXED_SIZE + qint64(TEvent::SIZE) * count;
}

QByteArray EVENTS_FILE_BYTES(const QList<TEvent>& events, int32_t version, const QDateTime& savedAt)
{
    QByteArray bytes(GET_EVENTS_SIZE(events.size()), '\0');
    auto* p = reinterpret_cast<uint8_t*>(bytes.data());
    TByteWriter head(p, 12);
    head.i32(int32_t(bytes.size()));
    head.i32(EVENTS_MARK);
    head.i32(int32_t(events.size()));
    size_t at = 12;
    for (const TEvent& ev : events) {
        ev.store(p + at);
        at += TEvent::SIZE;
    }
    TByteWriter tail(p + at, 12);
    tail.i32(version);
    const double days = DATETIME_TO_DAYS(savedAt);
    uint64_t raw;
    // Copies the bit pattern of the double so it can go out as two 32-bit halves, low half first;
    // PARSE_EVENTS_FILE joins them in the same order.
    std::memcpy(&raw, &days, sizeof raw);
    tail.u32(uint32_t(raw));
    tail.u32(uint32_t(raw >> 32));
    return bytes;
}

TEventFileStatus PARSE_EVENTS_FILE(const QByteArray& bytes, TEventFile& out)
{
    const qint64 size = bytes.size();
    // The size alone must already be that of 1…MAX_FILE_EVENTS records.
    if (size < GET_EVENTS_SIZE(1) || size > GET_EVENTS_SIZE(MAX_FILE_EVENTS) ||
        (size - EVENTS_FIXED_SIZE) % qint64(TEvent::SIZE) != 0)
        return TEventFileStatus::BadSize;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    TByteReader head(p, 12);
    const int32_t sizeField = head.i32();
    const int32_t mark = head.i32();
    const int32_t count = head.i32();
    // Both the size field and the count must agree with the real length. As that length was
    // bounded above, this also limits the resize below and keeps each record read inside the
    // buffer.
    if (sizeField != size || mark != EVENTS_MARK || count <= 0 || GET_EVENTS_SIZE(count) != size)
        return TEventFileStatus::BadHeader;

    TEventFile f;
    f.events.resize(count);
    size_t at = 12;
    for (TEvent& ev : f.events) {
        ev.load(p + at);
        at += TEvent::SIZE;
    }
    TByteReader tail(p + at, 12);
    f.version = tail.i32();
    // Read in a statement of its own because the operands of | have no fixed order of evaluation,
    // and the low half must be taken first.
    const uint64_t lo = tail.u32();
    const uint64_t raw = lo | (uint64_t(tail.u32()) << 32);
    double days;
    std::memcpy(&days, &raw, sizeof days);
    // An implausible save time, NaN and infinity included, does not reject the file: savedAt is
    // simply not assigned and the events still load.
    if (std::isfinite(days) && days >= FIRST_DAY && days <= LAST_DAY)
        f.savedAt = DAYS_TO_DATETIME(days);
    // The caller's structure is touched only here, after the last check, so it keeps its contents
    // on every error return.
    out = std::move(f);
    return TEventFileStatus::Ok;
}

bool WRITEEVENTSTOFILE(const QString& fileName, const QList<TEvent>& events, int32_t version, const QDateTime& savedAt)
{
    return writeWhole(fileName, EVENTS_FILE_BYTES(events, version, savedAt));
}

TEventFileStatus READEVENTSFROMFILE(const QString& fileName, TEventFile& out)
{
    QFile file(fileName);
    if (!file.exists())
        return TEventFileStatus::Missing;
    if (!file.open(QIODevice::ReadOnly))
        return TEventFileStatus::Unreadable;
    // Refuse by the size before reading a byte: a huge file is never loaded.
    const qint64 size = file.size();
    if (size < GET_EVENTS_SIZE(1) || size > GET_EVENTS_SIZE(MAX_FILE_EVENTS))
        return TEventFileStatus::BadSize;
    // The size is checked again in PARSE_EVENTS_FILE against the bytes really read, so a file cut
    // short in the meantime does not pass on its earlier size.
    const QByteArray bytes = file.read(size);
    if (file.error() != QFileDevice::NoError)
        return TEventFileStatus::Unreadable;
    return PARSE_EVENTS_FILE(bytes, out);
}

// --- The text export ---------------------------------------------------------------

QStringList EVENTS_CSV_LINES(const QStringList& strlist, const QString& caption, const QString& buText,
    const QString& puiText, const QDateTime& savedAt, const QLocale& locale)
{
    const QString four(4, QLatin1Char(' '));
    QStringList out;
    out << caption + QLatin1Char(';') << QString(33, QLatin1Char('-')) + QLatin1Char(';')
        << four + buText + QLatin1Char(';') << four + puiText + QLatin1Char(';') << QString()
        << QStringLiteral("    Дата сохранения  - ") + FORMATDATETIME(u"dddd dd mmmm yyyy года;", savedAt, locale)
        << QStringLiteral("    Время сохранения - ") + FORMATDATETIME(u"hh:nn:ss сек.;", savedAt, locale) << QString()
        << QStringLiteral("----- журнал БУК Ларгон из ") + QString::number(strlist.size()) +
            QStringLiteral(" событий -----;");
    // The heading above prints the size of strlist as the number of events, so the caller must
    // pass one line per event.
    out += strlist;
    out << QString(31, QLatin1Char('-'));
    return out;
}

bool WRITETEXTEVENTS(const QString& folder, const QString& fileName, const QString& caption, const QString& buText,
    const QString& puiText, const QStringList& strlist, const QDateTime& savedAt, const QLocale& locale)
{
    // mkpath also succeeds when the folder already exists, so exporting into a folder that was
    // opened earlier works.
    if (!QDir().mkpath(folder))
        return false;
    QByteArray data;
    for (const QString& line : EVENTS_CSV_LINES(strlist, caption, buText, puiText, savedAt, locale))
        data += line.toUtf8() + '\n';
    return writeWhole(QDir(folder).filePath(fileName), data);
}

// --- Saving --------------------------------------------------------------------------

TEventSaveResult SAVE_EVENTS(TDeviceImage& d, const QList<TEvent>& events, const QStringList& strlist,
    const TEventSaveEnv& env, const std::function<void()>& fillPassport)
{
    TEventSaveResult r;
    // The callback may be empty, and calling an empty std::function throws, hence the second test.
    // It runs before the folder is opened and before the version texts are taken from the image.
    if (d.INFO.VENDOR.text().trimmed().isEmpty() && fillPassport)
        fillPassport();
    d.FLAG_SAVE_EVENT = !d.FLAG_SAVE_ALL;
    // Clears the flag on every way out, the early error returns included. With FLAG_SAVE_ALL set
    // the flag was never raised, and FOLDERDATETIME keeps the moment it already holds.
    const auto saveDone = qScopeGuard([&d] { d.FLAG_SAVE_EVENT = false; });
    if (!d.FLAG_SAVE_ALL)
        d.FOLDERDATETIME = env.now;

    // SFILENAME holds the file being attempted, and the error texts are built from it, so it is
    // set before each step that can fail.
    d.SFILENAME = EVENTS_FILE;
    if (!OPEN_SAVE_FOLDER(d, env.home, env.safePart)) {
        r.panel0 = TXT_EVENTS_SAVE_ERROR + d.SFILENAME;
        return r;
    }
    r.folder = d.SDIRNAME;
    // The path is joined by plain concatenation, so SDIRNAME must end in a slash. The text export
    // is tried only when this write succeeded.
    bool written = WRITEEVENTSTOFILE(r.folder + EVENTS_FILE, events, d.CONTEXT.VERSION, env.now);
    if (written) {
        d.SFILENAME = EVENTS_CSV_FILE;
        written = WRITETEXTEVENTS(r.folder, EVENTS_CSV_FILE, PROGRAM_VERSION_LINE, BU_VERSION_TEXT(d, env.locale),
            PUI_VERSION_TEXT(d, env.locale), strlist, env.now, env.locale);
    }
    if (!written) {
        // The folder stays for inspection.
        r.panel0 = TXT_EVENTS_SAVE_ERROR + d.SFILENAME;
        return r;
    }

    const TFolderPack pack = PACK_SAVE_FOLDER(r.folder);
    r.archive = pack.archive;
    r.zip = pack.zip;
    if (!pack.ok()) {
        r.mainTexts.panel0 = TXT_ZIP_ERROR;
        r.mainTexts.errorBox = ZIP_CREATE_ERROR_TEXT(pack.archive, pack.zip.message);
        return r;
    }
    const QFileInfo zip(pack.archive);
    r.panel1 = GET_SHORT_DIRNAME(r.folder) + QStringLiteral("  ") + zip.fileName();
    r.mainTexts.panel1 = r.panel1;
    // A folder that could not be removed does not fail the save, since the archive is complete: ok
    // still becomes true, and only the main window's panel text changes, while r.panel1 keeps the
    // names.
    if (!pack.removed) {
        r.removeFailed = true;
        r.mainTexts.panel1 = TXT_DELETE_ERROR;
    }
    r.mainTexts.infoBox =
        lines({TXT_SAVE_DONE, zip.fileName(), TXT_TO_FOLDER, withSlash(zip.absolutePath()), TXT_FROM_DEVICE});
    r.ok = true;
    return r;
}

// --- Loading ---------------------------------------------------------------------------

QString EVENTS_FILE_TEXT(const QDateTime& savedAt, int32_t version, const QLocale& locale)
{
    // The version is an integer in tenths: 25 is shown as 2.5.
    return QStringLiteral("Файл событий от : ") + FORMATDATETIME(u"yyyy\\mm\\dd  hh:nn:ss", savedAt, locale) +
        QStringLiteral(", вер. ") + FORMAT(u"%0.1f", {double(version) / 10.0}, locale);
}

TEventLoadResult LOAD_EVENTS_FOLDER(TDeviceImage& d, TEventStore& store, const QString& folder, const QLocale& locale)
{
    TEventLoadResult r;
    d.SFILENAME = EVENTS_FILE;
    TEventFile file;
    r.status = READEVENTSFROMFILE(QDir(folder).filePath(EVENTS_FILE), file);
    if (r.status != TEventFileStatus::Ok) {
        // A missing file gets a warning box besides the panel text; the other failures give the
        // panel text alone.
        if (r.status == TEventFileStatus::Missing)
            r.warningBox = TXT_EVENTS_MISSING;
        r.panel1 = TXT_EVENTS_LOAD_ERROR + d.SFILENAME;
        return r;
    }
    // Reached only with a fully checked file. The list is replaced, not appended to, and
    // FLAG_LOAD_EVENT is raised only on this path.
    store.EVLISTREAD = std::move(file.events);
    r.version = file.version;
    r.savedAt = file.savedAt;
    d.FLAG_LOAD_EVENT = true;
    r.panel1 = EVENTS_FILE_TEXT(r.savedAt, r.version, locale);
    r.ok = true;
    return r;
}

TEventLoadResult LOAD_EVENT_ARCHIVE(
    TDeviceImage& d, TEventStore& store, const QString& archive, const QString& home, const QLocale& locale)
{
    TEventLoadResult r;
    const TArchiveKind kind = ARCHIVE_KIND(archive);
    // Checked before unpacking, so a wrong archive leaves nothing behind.
    if (kind == TArchiveKind::Params || kind == TArchiveKind::Osc || kind == TArchiveKind::Cut) {
        r.mainTexts.errorBox = TXT_NO_EVENTS;
        return r;
    }
    const TUnpacked unpacked = UNPACK_UNDER_FILES(archive, home, r.mainTexts);
    if (!unpacked.ok()) {
        r.unpacked = unpacked;
        r.mainTexts.panel0 = TXT_EVENTS_UNPACK_ERROR;
        return r;
    }

    // This assignment replaces the whole result, so unpacked and the main window's texts have to
    // be filled in after it.
    r = LOAD_EVENTS_FOLDER(d, store, unpacked.folder, locale);
    r.unpacked = unpacked;
    // What was unpacked goes again, whether or not it held events.
    if (!REMOVE_UNPACKED(unpacked))
        r.mainTexts.panel1 = TXT_DELETE_ERROR;
    if (r.ok) {
        const QFileInfo fi(archive);
        r.mainTexts.infoBox =
            lines({TXT_LOAD_DONE, fi.fileName(), TXT_FROM_FOLDER, withSlash(fi.absolutePath()), TXT_TO_WINDOWS});
    }
    return r;
}
