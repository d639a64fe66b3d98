#pragma once
// The journal's files: the binary "Events.br" (the event records, for loading
// back), the semicolon-separated text export "Events_.csv" (for people), and
// the dated folder under "Files/" both go into before it is packed as a zip
// archive. Loading takes an event archive apart again into a fresh folder and
// removes only what it unpacked. The functions do the file work and return what
// happened with the texts the windows show; the windows only show them.
#include "events/event.h"
#include "model/archive.h"
#include "model/codes.h"
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

class TDeviceImage;
class TEventStore;

// --- Texts -----------------------------------------------------------------

inline const QString EVENTS_FILE = QStringLiteral("Events.br");
inline const QString EVENTS_CSV_FILE = QStringLiteral("Events_.csv");

inline const QString TXT_EVENTS_SAVE_ERROR = QStringLiteral("Ошибка сохранения файла : ");
inline const QString TXT_EVENTS_LOAD_ERROR = QStringLiteral("Ошибка загрузки файла : ");
inline const QString TXT_EVENTS_UNPACK_ERROR = QStringLiteral("ошибка распаковки");
inline const QString TXT_NO_EVENTS = QStringLiteral("Файл не содержит событий");
inline const QString TXT_EVENTS_MISSING = QStringLiteral("файл событий отсутствует!");

// --- The binary file ---------------------------------------------------------
//
// Little-endian: LONGINT file size (= 24 + 37 × count), LONGINT mark 3,
// LONGINT count, the records, LONGINT firmware version × 10, and the save time
// as a double counting days since 30 December 1899.

inline constexpr int32_t EVENTS_MARK = 3;
inline constexpr qint64 EVENTS_FIXED_SIZE = 24;
// The most records a file may hold: what the event store can hold. A file that
// claims more is not one this program wrote.
inline constexpr qint64 MAX_FILE_EVENTS = qint64(MAX_EVENT);

// 24 + 37 × count: the size of the file that saves count records.
qint64 GET_EVENTS_SIZE(qint64 count);

enum class TEventFileStatus {
    Ok,
    Missing,    // no such file
    Unreadable, // it cannot be opened or read
    BadSize,    // not 24 + 37 × n bytes for a count n of 1…MAX_FILE_EVENTS
    BadHeader,  // the size field, the mark or the count does not match
};

struct TEventFile {
    QList<TEvent> events;
    int32_t version = 0; // firmware version × 10 at saving
    QDateTime savedAt;   // invalid when the stored day count is not a date
};

// The file's bytes for the records.
QByteArray EVENTS_FILE_BYTES(const QList<TEvent>& events, int32_t version, const QDateTime& savedAt);
// Reads the bytes of a file. Everything is checked against the bytes' own
// length before a record is read, so a truncated or hostile file is rejected
// and never read past its end; `out` is changed only when the result is Ok.
TEventFileStatus PARSE_EVENTS_FILE(const QByteArray& bytes, TEventFile& out);

// Writes the file (complete or not at all). False when it cannot be written.
bool WRITEEVENTSTOFILE(const QString& fileName, const QList<TEvent>& events, int32_t version, const QDateTime& savedAt);
// Reads a file into `out` (replacing what it held) when it is a sound event
// file; `out` is left alone otherwise.
TEventFileStatus READEVENTSFROMFILE(const QString& fileName, TEventFile& out);

// --- The text export -----------------------------------------------------------

// The export's lines (without line breaks): caption, version labels, save date
// and time in the locale's names, the journal line with the number of rows,
// the rows (STRLIST) and the closing hyphens.
QStringList EVENTS_CSV_LINES(const QStringList& strlist, const QString& caption, const QString& buText,
    const QString& puiText, const QDateTime& savedAt, const QLocale& locale);
// Writes folder/fileName with those lines as UTF-8. False when it cannot.
bool WRITETEXTEVENTS(const QString& folder, const QString& fileName, const QString& caption, const QString& buText,
    const QString& puiText, const QStringList& strlist, const QDateTime& savedAt, const QLocale& locale);

// --- Saving into a dated folder and its archive ----------------------------------

struct TEventSaveEnv {
    QString home;                       // the program's folder, holding "Files/"
    QDateTime now;                      // the workstation's local time
    QLocale locale;                     // export date names and version labels
    TPathPartFilter safePart = nullptr; // makes the serial number safe in the folder name
};

struct TEventSaveResult {
    bool ok = false; // both files written and the folder packed
    QString folder;  // SDIRNAME
    QString archive; // the archive's path once packed
    TZipResult zip;
    bool removeFailed = false;
    TArchiveTexts mainTexts; // the main window's panels and boxes
    QString panel0;          // the journal window's panels
    QString panel1;
};

// aFileSaveEvent and the journal stage of a read-all: fills the passport when
// its maker field is blank (fillPassport), opens the save folder (a new
// "Event_<serial>_<time>" folder, or the save-everything run's folder), writes
// "Events.br" from `events` with the control unit's firmware version and the
// text export from `strlist`, packs the folder into its archive and removes
// it. FLAG_SAVE_EVENT is set for the duration.
TEventSaveResult SAVE_EVENTS(TDeviceImage& d, const QList<TEvent>& events, const QStringList& strlist,
    const TEventSaveEnv& env, const std::function<void()>& fillPassport);

// --- Loading --------------------------------------------------------------------

struct TEventLoadResult {
    bool ok = false; // the records are in EVLISTREAD
    TEventFileStatus status = TEventFileStatus::Missing;
    int32_t version = 0;
    QDateTime savedAt;
    TUnpacked unpacked;      // what an archive load unpacked (removed again)
    TArchiveTexts mainTexts; // the main window's panels and boxes
    QString panel1;          // the journal window's panel 1
    QString warningBox;      // "файл событий отсутствует!"
};

// "Файл событий от : yyyy\mm\dd  hh:nn:ss, вер. V" with the version / 10.
QString EVENTS_FILE_TEXT(const QDateTime& savedAt, int32_t version, const QLocale& locale);

// Reads folder/"Events.br" into store.EVLISTREAD; sets SFILENAME and, on
// success, FLAG_LOAD_EVENT. Used by the load-all run on its unpacked folder.
TEventLoadResult LOAD_EVENTS_FOLDER(TDeviceImage& d, TEventStore& store, const QString& folder, const QLocale& locale);
// aFileLoadEvent: refuses parameter, oscillogram and cut archives, unpacks the
// archive into a fresh folder under "Files/", reads its events and removes the
// folder it created, whatever the outcome.
TEventLoadResult LOAD_EVENT_ARCHIVE(
    TDeviceImage& d, TEventStore& store, const QString& archive, const QString& home, const QLocale& locale);
