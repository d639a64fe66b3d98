#pragma once
// Parameter archives: a configuration is kept as a folder of block files
// ("<key>.br", each the record's bytes exactly), the listing grid
// ("Listing.3Tp") and the CSV listing, packed into "<folder>.zip" under the
// program's "Files/" folder; loading unpacks an archive into a fresh folder,
// lays every block file whose size is right over its record and removes what
// it unpacked. The functions here do the file work and return what happened
// together with the texts the windows show; the windows only show them.
#include "model/device_image.h"
#include "model/listing.h"
#include "model/zip.h"
#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <functional>

// --- Texts -----------------------------------------------------------------

// The program's version line at the head of the CSV listings and exports.
inline const QString PROGRAM_VERSION_LINE = QStringLiteral("LargonLinux   версия 1.05 ревизия 4.3 от 27.07.2026");

inline const QString TXT_SAVE_ERROR = QStringLiteral("Ошибка записи файла");
inline const QString TXT_SAVE_DONE = QStringLiteral("Окончена запись файла");
inline const QString TXT_TO_FOLDER = QStringLiteral("в папку");
inline const QString TXT_FROM_DEVICE = QStringLiteral("из аппарата посредством ППО.");
inline const QString TXT_ZIP_ERROR = QStringLiteral("Ошибка ZIP файла");
inline const QString TXT_DELETE_ERROR = QStringLiteral("Ошибка удаления");
inline const QString TXT_UNPACK_ERROR = QStringLiteral("Ошибка распаковки файла в окна ППО.");
inline const QString TXT_NO_PARAMS = QStringLiteral("Файл не содержит параметров");
inline const QString TXT_LOAD_ERROR = QStringLiteral("Ошибка загрузки : ");
inline const QString TXT_LOAD_DONE = QStringLiteral("Окончена загрузка файла");
inline const QString TXT_FROM_FOLDER = QStringLiteral("из папки");
inline const QString TXT_TO_WINDOWS = QStringLiteral("в окна ППО.");
inline const QString TXT_ONLY_PARAMS_QUESTION = QStringLiteral("Файл содержит только параметры, продолжить?");
inline const QString TXT_ONLY_EVENTS_QUESTION = QStringLiteral("Файл содержит только события, продолжить?");
inline const QString TXT_LOADED_FROM = QStringLiteral("Из : ");
inline const QString TXT_ALL_LOADED = QStringLiteral("Загружены все файлы");
inline const QString TXT_ZIP_OPEN_TITLE = QStringLiteral("Загрузка zip файла");
inline const QString TXT_ZIP_FILTER = QStringLiteral("Файлы zip(*.zip)");

// What a window shows after an archive operation. Empty texts show nothing.
struct TArchiveTexts {
    QString panel0;   // main window status panel 0
    QString panel1;   // main window status panel 1
    QString errorBox; // modal error box
    QString infoBox;  // modal information box
};

// --- Places and names ------------------------------------------------------

// Makes a user text (the serial number) safe as one path component; the
// program passes the identity code's sanitizePathPart. A name that is still
// unsafe afterwards is refused, never used.
using TPathPartFilter = QString (*)(const QString&);

// The file root: home + "/Files/".
QString GETFILEPATH(const QString& home);

// SDEVNUM + "_" + FOLDERDATETIME as "yyyy_mm_dd__hh_nn_ss" + "/". With the
// prefix: "Params_" while FLAG_SAVE_PARAM, else "Event_" while
// FLAG_SAVE_EVENT, else "Osc_" while FLAG_SAVE_OSC.
QString GET_FOLDER_NAME(const TDeviceImage& d, bool withPrefix, TPathPartFilter safePart);
// FOLDERDATETIME := now; SDEVNUM + "_" + the time (no prefix, no slash).
QString GET_OFFLINE_NAME(TDeviceImage& d, const QDateTime& now, TPathPartFilter safePart);
// The path without its first five "/"-separated components (its last
// component is always kept), for status panels.
QString GET_SHORT_DIRNAME(const QString& path);
// The archive of a folder: its path without the final "/" + ".zip".
QString ARCHIVE_NAME(const QString& folder);

// What an archive holds, by its file name.
enum class TArchiveKind { Full, Params, Event, Osc, Cut };
TArchiveKind ARCHIVE_KIND(const QString& archive);

// Whether a text can be used as one component of a path under "Files/":
// not empty, no "/" or "\", no control characters, not "." or "..", no
// leading dot.
bool IS_SAFE_PATH_PART(const QString& name);

// --- Block files -------------------------------------------------------------

// Writes folder/key.br with the block's bytes (a slot block without a slot
// number in its key: the copy of `slot`), creating the folder when needed. An
// unknown key gives an empty file and false; false as well when the file
// cannot be written.
bool SAVEPARAM(const TDeviceImage& d, const QString& folder, const QString& key, int slot = 0);
// Lays folder/key.br over its block when its size is exactly the block's
// ("Param_router": the count, checked to be 0…1000, then the table). False when the file is missing, has another
// size, the key is unknown or the routing count is out of range.
bool LOADPARAM(TDeviceImage& d, const QString& folder, const QString& key, int slot = 0);

// The block keys of a slot; empty texts when the kind has no files.
struct TSlotKeys {
    QString context;
    QString param;
    friend bool operator==(const TSlotKeys&, const TSlotKeys&) = default;
};
// Slot 0…7 of the control unit by its fitted kind. The discrete blocks have
// numbered records for slots 0…3 only, so in slots 4…7 they have no files.
TSlotKeys FILENAME_FROM_SLOT(int slot, uint8_t tip);
// Slot 0…4 of the auxiliary module: "ВЧ2" and the "УМ" kinds have files.
TSlotKeys FILENAME_FROM_SLOT_BMK(int slot, uint8_t tip);

// A key's name in SFILENAME: the part after its first "_", or all of it.
QString SHORT_KEY_NAME(const QString& key);

// The version labels of the CSV listing and the event export: the control
// unit's version and revision joined by five blanks, the front panel's by four.
QString BU_VERSION_TEXT(const TDeviceImage& d, const QLocale& locale);
QString PUI_VERSION_TEXT(const TDeviceImage& d, const QLocale& locale);

// --- Save folders shared by the parameter and event saves --------------------

// Opens the folder a save writes into and sets SDIRNAME (ending in "/").
// In a save-everything run (FLAG_SAVE_ALL) the folder the run has opened
// already is used again. Otherwise a new folder under "Files/" is created,
// named by GET_FOLDER_NAME (with the prefix) and, when that name or its
// archive is taken, with "_2", "_3", … added, so that a save never mixes its
// files with a folder it did not create nor meets an archive of the same
// name. False when no folder can be created.
bool OPEN_SAVE_FOLDER(TDeviceImage& d, const QString& home, TPathPartFilter safePart);

struct TFolderPack {
    QString archive;      // the archive's path
    TZipResult zip;       // why packing failed
    bool removed = false; // the folder was removed after packing
    bool ok() const { return zip.ok(); }
};
// Packs a save folder into its archive (ARCHIVE_NAME) and removes the folder
// when packing succeeded; a folder that could not be packed is kept.
TFolderPack PACK_SAVE_FOLDER(const QString& folder);

// --- Saving a configuration --------------------------------------------------

struct TArchiveEnv {
    QString home;   // the program's folder, holding "Files/"
    QDateTime now;  // the workstation's local time
    QLocale locale; // CSV header and version labels
    TPathPartFilter safePart = nullptr;
};

struct TSaveResult {
    bool ok = false;      // every file written and, when packed, the archive made
    bool packed = false;  // packed and done (not inside a save-everything run)
    QString folder;       // SDIRNAME
    QString archive;      // the archive's path when packed
    QStringList failures; // keys (and files) that could not be written
    QString fileList;     // SFILENAME: the blocks handled
    TZipResult zip;
    bool removeFailed = false;
    TArchiveTexts texts;
    // The failure list as the texts show it: "Param,Formulars,".
    QString failureText() const;
};

// aFileSaveParam and the read-all sequence's save: fills the passport when
// its maker field is blank (fillPassport), writes every block of
// STR_FILENAME (the listing grid as "Listing.3Tp"), those of the fitted
// slots, STR_FILENAME_BMK and the auxiliary module's slots, and the CSV
// listing "<folder name>.csv"; then, outside a save-everything run, packs
// the folder and removes it. A failure does not stop later blocks.
TSaveResult SAVE_PARAM_ARCHIVE(
    TDeviceImage& d, const TListing& listing, const TArchiveEnv& env, const std::function<void()>& fillPassport);

// --- Loading -------------------------------------------------------------------

// A block was laid over its record (the key); the windows are asked to show it.
// slot: the rack or module slot whose copy a slot block's file went into.
using TBlockLoaded = std::function<void(const QString& key, int slot)>;
// Percent of a load-all run (0…100).
using TLoadProgress = std::function<void(int percent)>;

struct TLoadResult {
    QStringList loaded;   // keys laid over their records, in order
    QStringList failures; // keys missing, of the wrong size or unknown
    QString fileList;     // SFILENAME
    bool ok() const { return failures.isEmpty(); }
    QString failureText() const;
};

// Loads every block of a configuration folder: STR_FILENAME ("Listing"
// reads "Listing.3Tp" into the listing), the slots by the loaded formulars,
// STR_FILENAME_BMK and the auxiliary module's slots. Sets SDIRNAME and
// SFILENAME; FLAG_LOAD_PARAM when nothing failed.
TLoadResult LOAD_PARAM_FOLDER(TDeviceImage& d, TListing& listing, const QString& folder, const TBlockLoaded& loaded,
    const TLoadProgress& progress = {});

// An archive unpacked into a folder that this run created.
struct TUnpacked {
    TZipResult zip;
    QString container; // the folder created for it: remove only this ("" when none)
    QString folder;    // where its files are, ending in "/"
    bool ok() const { return zip.ok() && !folder.isEmpty(); }
};
// Unpacks archive into a new folder under parent, named by the archive
// without ".zip" ("_2", "_3", … added when taken). When every entry lies in
// one top folder (as the archives made here do) `folder` is that one.
TUnpacked UNPACK_TO_FRESH_FOLDER(const QString& archive, const QString& parent);
// The same under "Files/" of the home folder (created when missing); on
// failure texts.errorBox is the unpacking error box.
TUnpacked UNPACK_UNDER_FILES(const QString& archive, const QString& home, TArchiveTexts& texts);
// Removes the folder an unpack created; false when it could not.
bool REMOVE_UNPACKED(const TUnpacked& u);

struct TParamLoadResult {
    bool done = false; // the archive was unpacked and its blocks loaded
    TLoadResult load;
    TUnpacked unpacked;
    TArchiveTexts texts;
};
// aFileLoadParam: refuses event, oscillogram and cut archives, unpacks into
// a fresh folder under "Files/", loads, removes what it unpacked.
TParamLoadResult LOAD_PARAM_ARCHIVE(
    TDeviceImage& d, TListing& listing, const QString& archive, const QString& home, const TBlockLoaded& loaded);

// aFileLoadAll's question for an archive holding only parameters or only
// events; empty for a full archive.
QString LOAD_ALL_QUESTION(const QString& archive);

// aFileLoadAll: unpacks once, loads the parameters and then the events
// (loadEvents, given the folder; false when it failed) from the same folder,
// removes what it unpacked. FLAG_LOAD_ALL is set for the duration.
TParamLoadResult LOAD_ALL_ARCHIVE(TDeviceImage& d, TListing& listing, const QString& archive, const QString& home,
    const TBlockLoaded& loaded, const std::function<bool(const QString& folder)>& loadEvents,
    const TLoadProgress& progress = {});
