// largon-sim: a simulated terminal for development and demonstrations. It
// serves one terminal over TCP and, on request, over a pseudo-terminal that a
// program opens as its serial port.
#include "events/event.h"
#include "model/codes.h"
#include "sim_server.h"
#include "sim_terminal.h"
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The handler writes to end 1 and the event loop reads from end 0. Both stay at -1 until main
// creates the pair, which it does before installing any handler.
int signalPipe[2] = {-1, -1};

// SIGINT and SIGTERM end the event loop through a pipe, so the state is
// dumped and the pseudo-terminal's link removed on the way out. SIGUSR1
// switches every fault off (a soak run's end: how soon is the link back).
void onSignal(int sig)
{
    // Byte 2 asks for the faults to stop, byte 1 for the program to end. A handler may call only
    // async-signal-safe functions; write is one, Qt calls are not. The result is dropped because
    // the handler has no way to report it.
    const char c = sig == SIGUSR1 ? 2 : 1;
    [[maybe_unused]] ssize_t n = ::write(signalPipe[1], &c, 1);
}

// Everything goes to stderr under one prefix. The terminal also gets this function as its log, so
// its messages look the same as those of main.
void say(const QString& text)
{
    std::fprintf(stderr, "largon-sim: %s\n", text.toLocal8Bit().constData());
}

// A positive count option; 0 when absent.
bool countOption(const QCommandLineParser& p, const QString& name, int* out)
{
    // An absent option leaves *out as the caller set it, which is how the journal period keeps its
    // 3000 and the fault fields their defaults.
    if (!p.isSet(name))
        return true;
    bool ok = false;
    *out = p.value(name).toInt(&ok);
    // Zero passes, since it switches most of these options off; a negative or unreadable number is
    // refused. By then *out has been overwritten, so a caller must not use it after a false
    // return.
    if (!ok || *out < 0) {
        say(QStringLiteral("--%1 needs a whole number of 0 or more").arg(name));
        return false;
    }
    return true;
}

// "STATION:FUNCTION:START", numbers in decimal or 0x hexadecimal.
bool parseRequestKey(const QString& text, TSimRequestKey* key)
{
    // Base 0 lets the prefix choose the number system: "2:0x4A:16" gives station 2, function 74,
    // start 16. A leading zero means octal, so 010 is read as 8.
    const QStringList parts = text.split(':');
    if (parts.size() != 3)
        return false;
    bool ok[3];
    const uint st = parts[0].toUInt(&ok[0], 0), fn = parts[1].toUInt(&ok[1], 0), start = parts[2].toUInt(&ok[2], 0);
    // The limits are checked before the casts below, which would otherwise turn station 256 into 0
    // without notice. The key is left untouched on failure.
    if (!ok[0] || !ok[1] || !ok[2] || st > 255 || fn > 255 || start > 0xFFFF)
        return false;
    *key = {uint8_t(st), uint8_t(fn), uint16_t(start)};
    return true;
}

// n entries one second apart, ending now: commands received and sent, their
// ends and the front panel's clock synchronisation, in turn.
void addJournal(TSimTerminal& terminal, int n)
{
    // The product is taken in 64 bits so that a large n cannot overflow. With n = 3 the entries
    // lie 3, 2 and 1 seconds before the terminal's present time; n = 0 adds none.
    const qint64 t0 = terminal.terminalTimeMs() - qint64(n) * 1000;
    for (int i = 0; i < n; ++i) {
        TSimEvent e;
        e.TIME_MS = t0 + qint64(i) * 1000;
        switch (i % 4) {
        case 0:
            // The whole entry is replaced, so the time set above is passed in again. As i is a
            // multiple of 4 here, the number runs 1, 5, 9 up to 29 and then starts over. The
            // length 2 is given because the data holds a zero byte, at which a plain C string
            // would end.
            e = {e.TIME_MS, MOD_PRM_TCH, EV_COM_PA, EVENT_ON_PA, uint8_t(1 + i % 32), QByteArray("\x01\x00", 2)};
            break;
        case 1:
            e = {e.TIME_MS, MOD_PRM_TCH, EV_COM_PA, 15, 0, {}};
            break;
        case 2:
            e = {e.TIME_MS, EV_SOURCE_PUI, EV_SYS, 3, 0, {}};
            break;
        default:
            e = {e.TIME_MS, EV_SOURCE_PUI, EV_SYS, 4, 0, {}};
            break;
        }
        terminal.addEvent(e);
    }
}

// Shown by --help. It describes behaviour that lives in the terminal and server classes, so a
// change there needs a matching change here. The text holds Cyrillic letters and is therefore
// converted with fromUtf8.
const char* const DESCRIPTION = R"(Simulated terminal: answers the program's requests like a real terminal with
its control unit (station 2), front panel (1), auxiliary command module (3) and
its blocks (16, 17, 18), and the interface blocks of its rack (32 + slot; the
rack holds ВЫХ, ВХ, ВХ16, БОИ, ЦК SDH and СИГН in slots 1, 2, 3, 5, 6 and 8).
Stations with no block fitted stay silent.

Reads return the bytes asked for. Writes are answered with an empty answer
(data length 0) once stored. A settings block written with a wrong checksum
word, a clock that is no valid date or a malformed mode command is NOT stored
and gets NO answer, so the program repeats it and then reports the failure;
the reason is printed on stderr. Mode commands (FE 0D mask) set the modes of
the services in the mask; a journal command FE 0D 1 replays the whole journal.
A new journal entry appears every few seconds.

With --baud the answers are paced as a serial line carries them: 12 bits a
byte both ways, plus the turnaround, so a program's exchange can be measured
against the time the wire itself needs.

Fault options take N as "every Nth" (0: off). SIGUSR1 switches every fault
off; the next answer is then reported with the time since. On exit the number
of requests, answers and injected faults is printed on stderr.)";

} // namespace

// Sets up in a fixed order: options, terminal, faults, journal, state file, signals, servers, then
// the event loop, and afterwards the summary and the dump. A bad option ends the run with 2, a
// failing file or socket with 1; otherwise the event loop's own code is returned.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("largon-sim"));

    QCommandLineParser p;
    p.setApplicationDescription(QString::fromUtf8(DESCRIPTION));
    p.addHelpOption();
    // These names are looked up again as plain strings below, so renaming one here means renaming
    // it there too. A default given here is returned by value(), but isSet() stays false until the
    // user types the option.
    p.addOptions({
        {"tcp", "Serve over TCP at ADDRESS:PORT (default 127.0.0.1:7778).", "address:port", "127.0.0.1:7778"},
        {"no-tcp", "Do not serve over TCP (with --pty)."},
        {"pty",
            "Serve on a pseudo-terminal in raw mode, with a symbolic link PATH to its "
            "device; the link is removed on exit.",
            "path"},
        {"state",
            "Load the initial state (memories, rack, journal) from a JSON FILE as "
            "written by --dump.",
            "file"},
        {"dump", "Write the state to a JSON FILE on exit (SIGINT, SIGTERM).", "file"},
        {"event-period",
            "Milliseconds of terminal time between new journal entries "
            "(default 3000; 0: none).",
            "ms"},
        {"silence-every", "Leave every Nth request unanswered.", "n"},
        {"lose-burst", "After every M answered requests leave the next N unanswered (a line losing answers in bursts).",
            "n:m"},
        {"silence", "Never answer the request STATION:FUNCTION:START (e.g. 2:74:16).", "station:function:start"},
        {"bad-crc-every", "Send every Nth answer with a wrong checksum.", "n"},
        {"oversize-every", "Make every Nth answer longer than asked (announced and sent).", "n"},
        {"oversize-extra", "Bytes added to an oversize answer (default 16).", "bytes"},
        {"stray", "Send this many junk bytes (FF) before every answer.", "bytes"},
        {"chunk", "Write answers in pieces of this many bytes.", "bytes"},
        {"chunk-delay", "Milliseconds between the pieces of an answer (default 0).", "ms"},
        {"drop-after", "Close a TCP connection after N requests (the client may connect again).", "n"},
        {"baud",
            "Pace the answers as a serial line of this rate would carry them (12 bits a byte, "
            "both ways; 0: no pacing).",
            "rate"},
        {"turnaround", "Milliseconds from a request's end to its answer's start when paced (default 2).", "ms"},
        {"journal", "Start with N more journal entries, one second apart, not yet read.", "n"},
        {"osc-ready", "Readiness polls answered 'not ready' after an oscillogram order (default 1; -1: never).", "n"},
        {"osc-stripe-fault", "Answer every Nth oscillogram stripe with the words of another start.", "n"},
        {"hostile",
            "Hostile terminal: spoil some answers, drawn reproducibly from SEED, with a frame of right "
            "checksum but wrong length, station or function, a frame missing its start, random bytes, "
            "a length up to 65535, or a truncated frame; the rest are answered properly.",
            "seed"},
        {"hostile-rate", "Percent of answers the hostile terminal spoils (default 10).", "percent"},
        {"quiet", "Do not report refused requests and injected faults on stderr."},
    });
    // Handles --help and unknown options by ending the process itself, so the code below sees only
    // a command line that parsed.
    p.process(app);

    // The terminal's clock shows the workstation's local time.
    TSimTerminal terminal(
        {}, QDateTime::currentMSecsSinceEpoch() + qint64(QDateTime::currentDateTime().offsetFromUtc()) * 1000);
    if (!p.isSet("quiet"))
        terminal.setLog(say);

    // Collects all the faults first and passes them on in one piece further down, after each value
    // has been checked.
    TSimFaults f;
    int period = 3000;
    // The chain stops at the first bad option, so the user gets one message at a time.
    if (!countOption(p, "silence-every", &f.SILENCE_EVERY) || !countOption(p, "bad-crc-every", &f.BAD_CRC_EVERY) ||
        !countOption(p, "oversize-every", &f.OVERSIZE_EVERY) || !countOption(p, "stray", &f.STRAY_BYTES) ||
        !countOption(p, "chunk", &f.CHUNK_SIZE) || !countOption(p, "chunk-delay", &f.CHUNK_DELAY_MS) ||
        !countOption(p, "drop-after", &f.DROP_AFTER) || !countOption(p, "event-period", &period))
        return 2;
    // Zero is refused here although countOption accepts it, because an oversize answer with no
    // extra bytes would be an ordinary one. When the option is absent, the default of the
    // structure stays.
    if (p.isSet("oversize-extra") && (!countOption(p, "oversize-extra", &f.OVERSIZE_EXTRA) || f.OVERSIZE_EXTRA == 0)) {
        say(QStringLiteral("--oversize-extra needs a positive number"));
        return 2;
    }
    if (p.isSet("lose-burst")) {
        const QStringList nm = p.value("lose-burst").split(QLatin1Char(':'));
        bool okN = false, okM = false;
        // value() gives an empty string for a missing part, so "5" fails in the conversion instead
        // of reading past the list. "3:20" sets a burst of 3 lost answers after every 20 answered
        // requests.
        const int n = nm.value(0).toInt(&okN), m = nm.value(1).toInt(&okM);
        if (nm.size() != 2 || !okN || !okM || n < 1 || m < 1) {
            say(QStringLiteral("--lose-burst needs N:M, two whole numbers of 1 or more"));
            return 2;
        }
        f.LOSE_BURST = n;
        f.LOSE_PERIOD = m;
    }
    // The period was already checked above; it is passed on only when typed, so otherwise the
    // terminal keeps its own setting.
    if (p.isSet("event-period"))
        terminal.setEventPeriod(period);
    if (p.isSet("silence")) {
        TSimRequestKey key;
        if (!parseRequestKey(p.value("silence"), &key)) {
            say(QStringLiteral("--silence needs STATION:FUNCTION:START"));
            return 2;
        }
        f.SILENCE_REQ = key;
    }
    if (p.isSet("hostile")) {
        bool ok = false;
        // Base 0 accepts decimal and 0x forms. The same seed repeats the same run of spoilt
        // answers, provided the requests are the same.
        const uint seed = p.value("hostile").toUInt(&ok, 0);
        if (!ok) {
            say(QStringLiteral("--hostile needs a seed, a whole number from 0 to 4294967295"));
            return 2;
        }
        f.HOSTILE.SEED = uint32_t(seed);
    }
    if (p.isSet("hostile-rate")) {
        bool ok = false;
        const int rate = p.value("hostile-rate").toInt(&ok);
        if (!ok || rate < 0 || rate > 100) {
            say(QStringLiteral("--hostile-rate needs a percentage from 0 to 100"));
            return 2;
        }
        f.HOSTILE.RATE_PERCENT = rate;
    }
    terminal.setFaults(f);
    // --- analysis: recorder readiness and the stripe fault ---
    if (p.isSet("osc-ready")) {
        bool ok = false;
        // Read by hand instead of through countOption because -1 is meaningful here: it stands for
        // a recorder that does not become ready.
        const int polls = p.value("osc-ready").toInt(&ok);
        if (!ok || polls < -1) {
            say(QStringLiteral("--osc-ready needs a whole number of -1 or more"));
            return 2;
        }
        // The control unit and the auxiliary command module each keep their own poll count, so the
        // delay has to be set for both.
        terminal.analysis().setReadyDelay(STATION_BU, polls);
        terminal.analysis().setReadyDelay(STATION_BMK, polls);
    }
    TSimAnalysisFaults af;
    if (!countOption(p, "osc-stripe-fault", &af.STRIPE_SHIFT_EVERY))
        return 2;
    terminal.analysis().setFaults(af);

    TSimWire wire;
    if (!countOption(p, "baud", &wire.BAUD))
        return 2;
    if (p.isSet("turnaround")) {
        bool ok = false;
        const double ms = p.value("turnaround").toDouble(&ok);
        if (!ok || ms < 0 || ms > 10000) {
            say(QStringLiteral("--turnaround needs milliseconds from 0 to 10000"));
            return 2;
        }
        // Milliseconds become whole microseconds; adding 0.5 rounds to the nearest, since the cast
        // cuts off. 2.5 ms gives 2500, and the upper limit of 10000 ms gives 10000000, which fits
        // an int.
        wire.TURNAROUND_US = int(ms * 1000 + 0.5);
    }
    int journal = 0;
    if (!countOption(p, "journal", &journal))
        return 2;
    addJournal(terminal, journal);

    if (p.isSet("state")) {
        QFile file(p.value("state"));
        QJsonParseError perr{};
        QString why;
        if (!file.open(QIODevice::ReadOnly)) {
            say(QStringLiteral("cannot read %1: %2").arg(file.fileName(), file.errorString()));
            return 1;
        }
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
        // A syntax error gives a null document, so this one test catches both broken JSON and
        // valid JSON whose top level is an array.
        if (!doc.isObject()) {
            say(QStringLiteral("%1 is not a JSON object: %2").arg(file.fileName(), perr.errorString()));
            return 1;
        }
        if (!terminal.loadState(doc.object(), &why)) {
            say(QStringLiteral("%1: %2").arg(file.fileName(), why));
            return 1;
        }
    }

    // Must succeed before the notifier and the handlers below, which use its two ends. Data flows
    // one way only, from the handler to the loop.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) {
        say(QStringLiteral("cannot set up signal handling"));
        return 1;
    }
    QSocketNotifier quitNotifier(signalPipe[0], QSocketNotifier::Read);
    // Runs in the event loop, where Qt calls are allowed. It takes one byte per activation; if
    // several signals have queued up, the notifier fires again for the rest. A failed read ends
    // the program just as byte 1 does.
    QObject::connect(&quitNotifier, &QSocketNotifier::activated, &app, [&] {
        char c = 0;
        if (::read(signalPipe[0], &c, 1) == 1 && c == 2)
            terminal.stopFaults();
        else
            QCoreApplication::quit();
    });
    // Until this point the signals have their default effect and simply kill the process. One that
    // arrives after it but before exec() waits in the socket and is handled once the loop starts.
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGUSR1, onSignal);

    TSimTcpServer tcp(terminal);
    if (!p.isSet("no-tcp")) {
        const QString where = p.value("tcp");
        // Splitting at the last colon allows IPv6 addresses: "::1:7778" gives the address ::1 and
        // port 7778. With no colon at all the index is -1, which the check below rejects.
        const int colon = where.lastIndexOf(':');
        bool ok = false;
        const uint port = where.mid(colon + 1).toUInt(&ok);
        const QHostAddress address(where.left(colon));
        QString why;
        if (colon < 0 || !ok || port > 65535 || address.isNull()) {
            say(QStringLiteral("--tcp needs ADDRESS:PORT, e.g. 127.0.0.1:7778"));
            return 2;
        }
        if (!tcp.listen(address, quint16(port), &why)) {
            say(QStringLiteral("cannot listen on %1: %2").arg(where, why));
            return 1;
        }
        // The port is asked from the server, not taken from the option, because with port 0 the
        // system picks a free one.
        say(QStringLiteral("serving on TCP %1:%2").arg(address.toString()).arg(tcp.port()));
        tcp.setWire(wire);
    }
    // Created even without --pty and opened only on request. Being declared after the terminal,
    // both servers are destroyed before it, which matters because they were built on it.
    TSimPtyServer pty(terminal);
    pty.setWire(wire);
    if (p.isSet("pty")) {
        QString why;
        if (!pty.open(p.value("pty"), &why)) {
            say(why);
            return 1;
        }
        say(QStringLiteral("serving on %1 (%2)").arg(p.value("pty"), pty.slaveName()));
    }

    const int rc = app.exec();

    // What the run served, for soak runs and demonstrations.
    QStringList spoilt;
    // Kinds that did not occur are left out, so the list is empty after a run without hostile
    // answers.
    for (int k = 0; k < SIM_HOSTILE_KINDS; ++k)
        if (const int n = terminal.hostile().spoilt(TSimHostileKind(k)); n > 0)
            spoilt << QLatin1String(SIM_HOSTILE_NAME(TSimHostileKind(k))) + QLatin1Char(' ') + QString::number(n);
    // Each arg() fills the lowest-numbered marker still present, so the calls follow the numbers 1
    // to 6 and not the order in the sentence. The connections come last although they are printed
    // second.
    say(QStringLiteral("served %1 requests on %6 TCP connections, %2 answers, %3 faults injected (%4 hostile "
                       "answers%5)")
            .arg(terminal.requests())
            .arg(terminal.answers())
            .arg(terminal.faultsInjected())
            .arg(terminal.hostile().spoilt())
            .arg(spoilt.isEmpty() ? QString() : QStringLiteral(": ") + spoilt.join(QStringLiteral(", ")))
            .arg(tcp.connections()));

    // Runs after the loop has ended, so the file holds what the run changed. Early exits above do
    // not reach it and leave an existing file alone.
    if (p.isSet("dump")) {
        QFile file(p.value("dump"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
            file.write(QJsonDocument(terminal.saveState()).toJson()) < 0) {
            say(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
            return 1;
        }
        say(QStringLiteral("state written to %1").arg(file.fileName()));
    }
    return rc;
}
