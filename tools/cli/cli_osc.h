#pragma once
// "largon-cli osc": an oscillogram taken the same way every time. The order
// is built as the recorder's settings dialog builds it (beams in slot order,
// the trigger channel, mode, threshold, decimation, size), then the
// recorder's own cycle orders it, waits for readiness, reads the stripes and
// distributes the words; the recording is saved as the window saves it (the
// ".osc" file) and, on request, as a CSV table.
#include "analysis/osc_recorder.h"
#include "cli_options.h"

#include <QByteArray>
#include <QString>

class TCliSession;

// The recorder's kind for "prm", "prd" or "bmk".
TOscKind OSC_KIND(const QString& recorder);

// The beam's name: the one given, else the catalogue's short name of the
// address, else the address in hex.
QString OSC_BEAM_NAME(TOscKind kind, const TOscBeamArg& beam);

// Sets the recorder up for the request as "Принять" of the settings dialog
// does. Empty on success, else why it was refused.
QString OSC_SETUP(const TOscRequest& r, TOscRecorder& rec);

// The recording as a table: "t, мс" and one column per beam (its name), then
// a row per sample — time in ms from the first sample (the history first)
// and the words each beam recorded; a beam shorter than the others leaves
// its cell empty.
QByteArray OSC_CSV(const TOscRecorder& rec);

struct TOscResult {
    bool ok = false;
    int exit = 0;  // TCliExit
    QString error; // why it failed, naming the request
};
// Orders, waits for and reads the recording through the session's link.
TOscResult RUN_OSC(TCliSession& s, const TOscRequest& r, TOscRecorder& rec);
