#pragma once
// Where a run keeps its files. A copy run from its build tree, or unpacked
// into any folder it may write, keeps "config.ini", "serial.ini" and "Files/"
// next to itself, so a checkout and a copy on a stick carry their settings
// with them. An installed copy (its folder under /usr, or a folder it may not
// write) keeps the settings in the user's configuration folder and the files
// it writes in the user's data folder (the XDG base folders), so every user of
// a service laptop has their own. "--home DIR" puts everything in DIR.
#include <QString>

// The application's folder name under the user's configuration and data folders.
inline constexpr const char* HOME_APP_FOLDER = "LargonLinux";

struct THomeDirs {
    QString config; // "config.ini" and "serial.ini"
    QString data;   // "Files/" and the exchange log "Log.txt"

    bool operator==(const THomeDirs&) const = default;
};

// What the choice depends on; homePlacesOfThisRun gathers it for the running
// program, a test writes it down.
struct THomePlaces {
    QString homeOption;              // the value of "--home"; empty when not given
    QString currentDir;              // a relative "--home" is taken from here
    QString programDir;              // the folder of the running executable
    bool programDirWritable = false; // whether the run may write programDir
    QString userConfigBase;          // $XDG_CONFIG_HOME, by default ~/.config
    QString userDataBase;            // $XDG_DATA_HOME, by default ~/.local/share
};

// The run's folders (absolute and clean; a user folder is empty when its base
// is unknown). No file-system access.
THomeDirs chooseHomeDirs(const THomePlaces& places);

// The places of the running program (needs a QCoreApplication).
THomePlaces homePlacesOfThisRun(const QString& homeOption);

// Creates both folders. Returns what went wrong, for the program's error
// output, or an empty text when both exist.
QString makeHomeDirs(const THomeDirs& dirs);
