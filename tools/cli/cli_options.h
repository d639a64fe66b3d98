#pragma once
// The command line of largon-cli: the link options the program takes
// ("--tcp HOST:PORT", "--port DEVICE", "--home DIR"), "--quiet", one command
// and its own options. Parsing knows every command's options and arguments,
// so a mistake is a usage error (exit status 2) before anything is opened.
#include "exchange/exchange.h"

#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

// Exit status of largon-cli.
enum TCliExit : int {
    EXIT_OK = 0,
    EXIT_FAILED = 1,    // the terminal did not answer, a transfer or a file failed
    EXIT_USAGE = 2,     // the command line is wrong
    EXIT_REFUSED = 3,   // a damaged archive, a value that does not fit, a wrong serial number or access code
    EXIT_DIFFERENT = 4, // diff: the configurations differ
};

struct TCliOptions {
    TLinkChoice link;
    QString home; // empty: the program's default folder
    bool quiet = false;
    bool help = false; // "help", "--help" or "-h": the usage text, nothing else
    QString command;
    QStringList args;                  // the command's arguments in order
    QSet<QString> flags;               // "--json", "--all", …
    QMap<QString, QStringList> values; // "--out" → its values, in order

    bool has(const QString& flag) const { return flags.contains(flag); }
    // The last value given for the option; empty when it was not given.
    QString value(const QString& option) const;
    bool isSet(const QString& option) const { return values.contains(option); }
};

// Parses the arguments after the program's name; nullopt with the reason in
// *error for a usage error.
std::optional<TCliOptions> parseCliOptions(const QStringList& args, QString* error);

// The usage text ("largon-cli --help").
QString cliUsage();

// One beam of "osc --beam ADDR[=NAME]": a DSP word address and its name.
struct TOscBeamArg {
    uint16_t address = 0;
    QString name;
    friend bool operator==(const TOscBeamArg&, const TOscBeamArg&) = default;
};
// What "osc" asks for, checked: the recorder, the beams, the trigger, the
// divider and the size, readiness and the files.
struct TOscRequest {
    QString recorder; // "prm", "prd" or "bmk"
    std::vector<TOscBeamArg> beams;
    std::optional<uint16_t> trigger;
    int mode = 0;
    int threshold = 1000; // the settings dialog's default
    int div = 1;          // DIV_FD: every (div + 1)-th sample is kept; the dialog's default
    int size = 0;         // words per channel after the trigger; 0: as many as fit
    bool waitReady = true;
    QString out;
    QString csv;
};
std::optional<TOscRequest> parseOscRequest(const TCliOptions& o, QString* error);
