/*
 * Parses a command line, runs the one command it names and returns an exit status. The commands
 * share a bundle of options, environment, progress display and prompter. Those that talk to the
 * terminal start a session, queue requests on its exchange and wait for a signal or a stage change
 * to show the end. Archive and journal saves run through hooks that the exchange object holds, and
 * their results come back in a save state local to the command. Restoring checks the whole archive
 * first, then takes the terminal out of work, writes block by block and compares what is read
 * back.
 */
#include "cli.h"

#include "analysis/osc_files.h"
#include "auxiliary/bmk_context.h"
#include "auxiliary/configuration_listing.h"
#include "cli_archive.h"
#include "cli_options.h"
#include "cli_osc.h"
#include "cli_restore.h"
#include "cli_session.h"
#include "cli_status.h"
#include "events/event_files.h"
#include "events/event_list_model.h"
#include "exchange/dispatch.h"
#include "exchange/transfers.h"
#include "ident/access.h"
#include "ident/identity.h"
#include "model/archive.h"
#include "model/format.h"
#include "modules/channel_plans.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimeZone>
#include <algorithm>
#include <memory>

namespace {

// Compared with the start of panel text 1 to recognise a stopped read. abortText, cmdSaveAll and
// cmdDiff depend on it, so it has to match the panel's wording exactly, including the colon and
// the trailing space.
const QString TXT_READ_ABORTED = QStringLiteral("Чтение прервано: ");

// Everything a command has at hand.
struct TCli {
    // References to objects local to runCli, so a TCli must not be kept beyond that call.
    const TCliOptions& opts;
    TCliEnv& env;
    TCliProgress& progress;
    TCliPrompter& prompter;
    QString home;

    void out(const QString& text) const
    {
        // The progress display is finished first so that a result does not run into it.
        progress.finish();
        env.out(text);
    }
    // Returns the status it was given, so a command can report an error and leave in one
    // statement.
    int fail(int status, const QString& text) const
    {
        progress.error(QStringLiteral("largon-cli: ") + text);
        return status;
    }
};

QLocale cliLocale()
{
    return formatLocale();
}

// ---------------------------------------------------------------- save hooks

// The journal's list and the results of the archive and journal saves of a
// run, as the program's journal window and files branch keep them.
struct TSaveState {
    explicit TSaveState(TEventStore& store) : model(store) { }
    TEventListModel model;
    // Both flags are set by the hooks while a run is going on and read once it has ended. They
    // start false, so a hook that never ran counts as a save that was not made.
    bool paramSaved = false;
    bool eventsSaved = false;
    QString archive; // the archive the run made
    // When set, the journal goes into these files instead of an event archive.
    std::function<bool()> saveEventFiles;
};

// Fills the passport from the terminal as the program does before a save;
// the serial number comes from --serial or is asked on the terminal.
void fillPassport(TCliSession& s, TCliPrompter& prompter)
{
    TDeviceImage& d = s.image();
    INFO_FROM_CONTEXT(
        d.INFO, d.SDEVNUM, d.SUSERNAME, d.CONTEXT, cliLocale(),
        [&prompter](const TPrompt& p) { return prompter.askText(p.title, p.question, p.proposal); },
        [&prompter](const QString& m) { prompter.error(m); });
}

void refreshEvents(TCliSession& s, TSaveState& st)
{
    TEventFilter filter; // "Сортировка: Нет", no date check: every event
    // The year comes from the environment's clock, not directly from the system's.
    filter.currentYear = s.env().now().date().year();
    st.model.REFRESH_EVENT(false, filter, EVENT_TEXT_ENV(s.image(), cliLocale()));
}

// The hooks of the archive, listing and journal code, set as the program's
// windows set them: the listing built from the image, the parameter archive
// saved by the files branch's rule, the journal's list refreshed and saved by
// the journal window's rule. No block is shown, so none is packed.
void installSaveHooks(TCliSession& s, TCliPrompter& prompter, TSaveState& st)
{
    // The lambdas below keep references to the session, the prompter and the save state. The
    // caller therefore declares the save state first and takes hooksGuard straight after this
    // call, so the hooks are cleared before the state is destroyed.
    TExchange& ex = s.ex();
    TSystem& sys = s.sys();
    ex.packShownBlocks = [] {};
    ex.listConfiguration = [&sys] { LIST_CONFIGURATION(sys.image, sys.listing); };
    ex.saveParamArchive = [&s, &prompter, &st] {
        TDeviceImage& d = s.image();
        // The home folder and the time are read when the hook runs, not when it is installed, so
        // the archive carries the time of the save.
        const TArchiveEnv env{s.sys().homeDir(), s.ex().now(), cliLocale(), &sanitizePathPart};
        const TSaveResult r = SAVE_PARAM_ARCHIVE(d, s.sys().listing, env, [&] { fillPassport(s, prompter); });
        if (!r.texts.errorBox.isEmpty())
            prompter.error(r.texts.errorBox);
        st.paramSaved = r.ok;
        // A save can be ok without having been packed. The path is taken only from a packed one,
        // and cmdSaveAll treats an empty path as an unfinished run.
        if (r.packed)
            st.archive = r.archive;
        return r.ok;
    };
    ex.refreshEventList = [&s, &st] { refreshEvents(s, st); };
    ex.saveEvents = [&s, &prompter, &st] {
        // With files asked for by name, the event archive is bypassed altogether: no passport is
        // filled in and st.archive stays empty. The result still goes into eventsSaved, so the
        // waiting command needs no second test.
        if (st.saveEventFiles) {
            st.eventsSaved = st.saveEventFiles();
            return st.eventsSaved;
        }
        TDeviceImage& d = s.image();
        const TEventSaveEnv env{s.sys().homeDir(), s.ex().now(), cliLocale(), sanitizePathPart};
        const TEventSaveResult r =
            SAVE_EVENTS(d, s.sys().events.EVLIST, st.model.STRLIST(), env, [&] { fillPassport(s, prompter); });
        // The panel text is treated as an error only when the save failed; the error box text
        // below is printed whatever the outcome.
        if (!r.panel0.isEmpty() && !r.ok)
            prompter.error(r.panel0);
        if (!r.mainTexts.errorBox.isEmpty())
            prompter.error(r.mainTexts.errorBox);
        st.eventsSaved = r.ok;
        if (r.ok)
            st.archive = r.archive;
        return r.ok;
    };
}

// The hooks refer to the command's save state: they go with it.
auto hooksGuard(TCliSession& s)
{
    // The returned guard must be held in a named variable. If the result were dropped, it would
    // run at once and clear the hooks before the exchange could use them.
    return qScopeGuard([&s] {
        TExchange& ex = s.ex();
        ex.packShownBlocks = nullptr;
        ex.listConfiguration = nullptr;
        ex.saveParamArchive = nullptr;
        ex.refreshEventList = nullptr;
        ex.saveEvents = nullptr;
    });
}

// The serial number of the run: --serial, else asked on the terminal as the
// program asks it at the first connection (nothing asked without a terminal).
void applySerial(TCliSession& s, TCliPrompter& prompter)
{
    TDeviceImage& d = s.image();
    // A number from the command line wins over whatever the image holds and suppresses the
    // question.
    if (prompter.answers().serial) {
        applySerialNumber(*prompter.answers().serial, d.SDEVNUM, d.INFO);
        return;
    }
    // Without an interactive terminal the number stays as it is, so a script is not held up by a
    // question.
    if (prompter.interactive() && needsFirstConnectionSerial(d.SDEVNUM)) {
        const TAskText ask = [&prompter](
                                 const TPrompt& p) { return prompter.askText(p.title, p.question, p.proposal); };
        applySerialNumber(runPrompt(firstConnectionSerialPrompt(d.SUSERNAME, d.INFO), ask), d.SDEVNUM, d.INFO);
    }
}

// Moves a made archive into the folder --out names; the new path.
std::optional<QString> moveInto(const QString& archive, const QString& dir, QString* error)
{
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // ends here.
    if (!QDir().mkpath(dir)) {
        *error = QStringLiteral("папка не создаётся: ") + dir;
        return std::nullopt;
    }
    const QString target = QDir(dir).absoluteFilePath(QFileInfo(archive).fileName());
    // When --out names the folder the archive is already in, there is nothing to move. Without
    // this test the next one would find the archive itself and refuse it as an existing file.
    if (QFileInfo(target) == QFileInfo(archive))
        return target;
    // An existing file of the same name is not replaced; the archive stays where it was made.
    if (QFileInfo::exists(target)) {
        *error = QStringLiteral("файл уже есть: ") + target;
        return std::nullopt;
    }
    if (QFile::rename(archive, target))
        return target;
    // Another file system: copied whole, then the original removed.
    if (QFile::copy(archive, target) && QFile::remove(archive))
        return target;
    *error = QStringLiteral("архив не переносится в ") + target;
    return std::nullopt;
}

QString abortText(TCliSession& s)
{
    // The panel's own text is preferred because it gives the reason for the stop; otherwise a
    // general phrase is used. A session failure is added in brackets, as in "чтение не закончено
    // (reason)".
    QString text = s.panelText(1).startsWith(TXT_READ_ABORTED) ? s.panelText(1) : QStringLiteral("чтение не закончено");
    if (!s.failure().isEmpty())
        text += QStringLiteral(" (") + s.failure() + QLatin1Char(')');
    return text;
}

// Runs a read-all (a save-everything run when saveAll) to its end. False
// when the run stopped before its end.
bool runReadAll(TCliSession& s, bool saveAll, const std::function<bool()>& finished)
{
    TExchange& ex = s.ex();
    if (saveAll)
        ex.aReadAll();
    else
        ex.aReadParamAll();
    // The stage may already be idle right after the call, when the run did not start or ended at
    // once. There is nothing to wait for then, and finished() decides from what was recorded.
    if (ex.state().STAGE_REQ == ST_NONE)
        return finished();
    // The wait's own result is not used. Whether the run succeeded is asked of finished(), which
    // looks at the saves or the panel text, because reaching the idle stage alone does not tell a
    // complete run from an aborted one.
    s.waitUntil([&] { return ex.state().STAGE_REQ == ST_NONE; }, false);
    s.progress().finish();
    return finished();
}

// ---------------------------------------------------------------- commands

int cmdStatus(const TCli& c, TCliSession& s)
{
    if (c.opts.has(QStringLiteral("--json")))
        c.out(QString::fromUtf8(QJsonDocument(STATUS_JSON(s.image(), s.jki())).toJson(QJsonDocument::Indented)));
    else
        c.out(STATUS_TEXT(s.image(), s.jki(), cliLocale()));
    return EXIT_OK;
}

int cmdSaveAll(const TCli& c, TCliSession& s)
{
    // Done before the run because the save hook passes SDEVNUM to the passport code while the run
    // is still going on.
    applySerial(s, c.prompter);
    TSaveState st(s.sys().events);
    installSaveHooks(s, c.prompter, st);
    const auto unhook = hooksGuard(s);
    // Success needs both saves and a path to print. Parameters saved without the journal, or saves
    // that left no archive, count as a failed run.
    const bool done = runReadAll(s, true, [&] { return st.paramSaved && st.eventsSaved && !st.archive.isEmpty(); });
    if (!done) {
        // The parameters were written before the read stopped at the journal, so their folder is
        // still on disk. The message names it so the user can find what was kept.
        if (st.paramSaved && !st.eventsSaved && s.panelText(1).startsWith(TXT_READ_ABORTED))
            return c.fail(
                EXIT_FAILED, abortText(s) + QStringLiteral("; папка параметров оставлена: ") + s.image().SDIRNAME);
        return c.fail(EXIT_FAILED, abortText(s));
    }
    QString path = st.archive;
    // The move comes after a complete save. If it fails, the message gives the old path as well,
    // since the archive itself was made and can still be used.
    if (c.opts.isSet(QStringLiteral("--out"))) {
        QString error;
        const auto moved = moveInto(path, c.opts.value(QStringLiteral("--out")), &error);
        if (!moved)
            return c.fail(EXIT_FAILED, error + QStringLiteral(" (архив остался: ") + path + QLatin1Char(')'));
        path = *moved;
    }
    c.out(QDir::toNativeSeparators(path) + QLatin1Char('\n'));
    return EXIT_OK;
}

int cmdEvents(const TCli& c, TCliSession& s)
{
    TExchange& ex = s.ex();
    TSaveState st(s.sys().events);
    installSaveHooks(s, c.prompter, st);
    const auto unhook = hooksGuard(s);
    const QString csv = c.opts.value(QStringLiteral("--csv"));
    const QString br = c.opts.value(QStringLiteral("--br"));
    QStringList written;
    QString fileError;
    // Either name is enough to replace the archive with plain files. The serial number is then not
    // needed, so it is applied only in the other branch.
    if (!csv.isEmpty() || !br.isEmpty()) {
        // The event file and the text export in the program's formats, under
        // the names given.
        st.saveEventFiles = [&] {
            TDeviceImage& d = s.image();
            const QDateTime now = ex.now();
            if (!br.isEmpty()) {
                // This file is written before the text export. If the export then fails, the
                // command fails, but this file remains on disk.
                if (!WRITEEVENTSTOFILE(br, s.sys().events.EVLIST, d.CONTEXT.VERSION, now)) {
                    fileError = QStringLiteral("файл не записан: ") + br;
                    return false;
                }
                written << br;
            }
            if (!csv.isEmpty()) {
                // The writer takes folder and name separately. For "out/ev.csv" it gets the
                // absolute path of "out" and the name "ev.csv"; a bare name lands in the current
                // folder.
                const QFileInfo fi(csv);
                if (!WRITETEXTEVENTS(fi.absolutePath(), fi.fileName(), PROGRAM_VERSION_LINE,
                        BU_VERSION_TEXT(d, cliLocale()), PUI_VERSION_TEXT(d, cliLocale()), st.model.STRLIST(), now,
                        cliLocale())) {
                    fileError = QStringLiteral("файл не записан: ") + csv;
                    return false;
                }
                written << csv;
            }
            return true;
        };
    } else {
        applySerial(s, c.prompter);
    }

    if (c.opts.has(QStringLiteral("--all"))) {
        // The whole journal: the terminal sends it again from its start.
        const bool done = [&] {
            ex.aReadEventAll();
            // Still idle after the request means that the reading did not start, so the branch
            // fails without waiting. Otherwise the outcome is the flag set by the save hook during
            // the run.
            if (ex.state().STAGE_REQ == ST_NONE)
                return false;
            s.waitUntil([&] { return ex.state().STAGE_REQ == ST_NONE; }, false);
            s.progress().finish();
            return st.eventsSaved;
        }();
        if (!done)
            return c.fail(EXIT_FAILED, fileError.isEmpty() ? abortText(s) : fileError);
    } else {
        // The new events: packets are read while they come full; once the
        // queue runs empty the run is over.
        const int drains = s.drains();
        // The drain count was taken just before this request. The wait looks for a higher count,
        // so a queue that ran empty earlier does not end it, and one that empties quickly is not
        // missed.
        ex.aReadEvent();
        if (!s.waitUntil([&] { return s.drains() > drains; }, true))
            return c.fail(EXIT_FAILED, s.failure());
        s.progress().finish();
        // Here the command refreshes the list and calls the save hook itself. The refresh has to
        // come first because the save writes the rows held by the model.
        refreshEvents(s, st);
        // A failed file write leaves its own message in fileError; the general text is for an
        // archive save, whose details the hook has already printed.
        if (!ex.saveEvents())
            return c.fail(EXIT_FAILED, fileError.isEmpty() ? QStringLiteral("события не сохранены") : fileError);
    }
    c.progress.note(QStringLiteral("Событий: %1").arg(st.model.COUNT_EV()));
    // The list is empty when no file names were given; the result is then the archive the hook
    // made.
    if (written.isEmpty())
        written << st.archive;
    c.out(written.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return EXIT_OK;
}

// The terminal's clock and its offset from the workstation's at the moment
// the context arrived.
QString clockLines(TCliSession& s)
{
    // Works from the context already held in the image and sends no request, so the caller must
    // have read the context recently for the figures to mean anything.
    const TClock& clock = s.image().CONTEXT.CLOCK;
    bool ok = false;
    const QDateTime terminal = CLOCKTODATETIME(clock, &ok);
    const QDateTime ws = s.contextArrived();
    const QString pattern = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
    QString out = QStringLiteral("Терминал:        ") + (ok ? terminal.toString(pattern) : CLOCK_ERROR_TEXT(clock)) +
        QLatin1Char('\n');
    out += QStringLiteral("Рабочая станция: ") + ws.toString(pattern) + QLatin1Char('\n');
    if (ok) {
        // Both as wall-clock times: the terminal's clock has no zone.
        const QDateTime wall(ws.date(), ws.time(), QTimeZone::utc());
        // Positive when the terminal is ahead. With the workstation at 12:00:03.000 and the
        // terminal at 12:00:05.250 the difference is 2250 ms, printed as +2.250; the other way
        // round it is -2.250. The plus is added by hand because number() writes only the minus.
        const qint64 ms = wall.msecsTo(terminal);
        out += QStringLiteral("Смещение:        ") + (ms >= 0 ? QStringLiteral("+") : QString()) +
            QString::number(ms / 1000.0, 'f', 3) + QStringLiteral(" с\n");
    }
    return out;
}

int cmdClock(const TCli& c, TCliSession& s)
{
    TExchange& ex = s.ex();
    if (!c.opts.has(QStringLiteral("--set"))) {
        c.out(clockLines(s));
        return EXIT_OK;
    }
    // The flag and the connection are set up before the write is queued, so the confirmation
    // cannot come unnoticed. The lambda refers to this local variable, which is why the connection
    // is cut as soon as the step ends.
    bool confirmed = false;
    const auto conn = QObject::connect(&ex, &TExchange::writeConfirmed, &ex, [&](const QString& id) {
        if (id == QLatin1String("wrClock"))
            confirmed = true;
    });
    const TCliSession::TStep w = s.step(
        [&] {
            ex.aWriteClock();
            return true;
        },
        [&] { return confirmed; });
    QObject::disconnect(conn);
    if (w != TCliSession::TStep::Done)
        return c.fail(EXIT_FAILED, QStringLiteral("часы не записаны: ") + s.failure());
    // The image still holds the context from before the write. It is read again so that the
    // printed offset shows what the terminal's clock says now, not what was sent to it.
    bool read = false;
    const auto conn2 = QObject::connect(&ex, &TExchange::recordChanged, &ex, [&](TBlockId b) {
        if (b == TBlockId::Context)
            read = true;
    });
    const TCliSession::TStep r = s.step([&] { return ex.readBlock(TBlockId::Context); }, [&] { return read; });
    QObject::disconnect(conn2);
    if (r != TCliSession::TStep::Done)
        return c.fail(EXIT_FAILED, QStringLiteral("часы записаны, но не прочитаны: ") + s.failure());
    c.out(clockLines(s));
    return EXIT_OK;
}

// Used as an argument, this word means the connected device. An archive file with exactly this
// name has to be given with a path, such as "./terminal", to be taken as a file.
const QString TERMINAL_WORD = QStringLiteral("terminal");

// An image of a configuration: an archive, or the terminal read whole.
struct TConfiguration {
    // Owns the image that the pointer below refers to. Moving the structure keeps that pointer
    // valid, because the image itself stays at its place on the heap.
    std::unique_ptr<TDeviceImage> owned;
    TDeviceImage* image = nullptr;
    QList<TListRow> rows;
};

int loadArchiveConfiguration(const TCli& c, const QString& archive, TConfiguration& out)
{
    // After a refusal image stays null and rows stays empty, so a caller has to check the returned
    // status before using either.
    out.owned = std::make_unique<TDeviceImage>();
    TListing listing;
    const TLoadedArchive a = LOAD_ARCHIVE_IMAGE(archive, *out.owned, listing);
    if (!a.ok)
        return c.fail(EXIT_REFUSED, a.error);
    out.image = out.owned.get();
    out.rows = CONFIGURATION_ROWS(*out.image, listing);
    return EXIT_OK;
}

// The terminal as an archive of it would hold it: its image saved by the
// archive's own rule into a scratch folder and loaded back, so a block the
// archive does not keep is compared as it would be restored, not as read.
int terminalConfiguration(const TCli& c, TCliSession& s, TConfiguration& out)
{
    // Has to live until the archive has been loaded back. The return at the end finishes the
    // loading before this folder is removed, and the result keeps an image, not a path into the
    // folder.
    QTemporaryDir scratch;
    if (!scratch.isValid())
        return c.fail(EXIT_FAILED, QStringLiteral("не создаётся временная папка: ") + scratch.errorString());
    // Works on a copy so that the flags, the serial number and the listing made here do not alter
    // the session's image, which a second "terminal" side may use again.
    auto copy = std::make_unique<TDeviceImage>(s.image());
    copy->FLAG_SAVE_ALL = false;
    copy->FLAG_SAVE_EVENT = false;
    // The save below gets no passport function, so nobody can be asked for a missing number. The
    // word stands in for it, on the copy only.
    if (copy->SDEVNUM.trimmed().isEmpty())
        copy->SDEVNUM = TERMINAL_WORD;
    TListing listing;
    LIST_CONFIGURATION(*copy, listing);
    const TArchiveEnv env{scratch.path(), s.ex().now(), cliLocale(), &sanitizePathPart};
    const TSaveResult saved = SAVE_PARAM_ARCHIVE(*copy, listing, env, nullptr);
    // Both are required: the next step opens the packed file, and a save may be ok without having
    // made one.
    if (!saved.ok || !saved.packed)
        return c.fail(EXIT_FAILED,
            QStringLiteral("конфигурация аппарата не сохраняется во временную папку: ") + saved.failureText());
    return loadArchiveConfiguration(c, saved.archive, out);
}

int cmdShow(const TCli& c)
{
    TConfiguration conf;
    if (const int r = loadArchiveConfiguration(c, c.opts.args[0], conf); r != EXIT_OK)
        return r;
    const QString csv = c.opts.value(QStringLiteral("--csv"));
    // With --csv the listing goes into the file and only the file's name is printed; without it
    // the rows are printed as text.
    if (!csv.isEmpty()) {
        TListing listing;
        LIST_CONFIGURATION(*conf.image, listing);
        const QFileInfo fi(csv);
        if (!listing.WRITETEXTCONF(fi.absolutePath(), fi.fileName(), PROGRAM_VERSION_LINE,
                BU_VERSION_TEXT(*conf.image, cliLocale()), PUI_VERSION_TEXT(*conf.image, cliLocale()), c.env.now(),
                cliLocale()))
            return c.fail(EXIT_FAILED, QStringLiteral("файл не записан: ") + csv);
        c.out(csv + QLatin1Char('\n'));
        return EXIT_OK;
    }
    c.out(LISTING_TEXT(conf.rows));
    return EXIT_OK;
}

int cmdDiff(const TCli& c)
{
    // Created only when a side asks for the terminal, so comparing two archives needs no link.
    std::unique_ptr<TCliSession> session;
    std::array<TConfiguration, 2> sides;
    for (size_t i = 0; i < 2; ++i) {
        const QString what = c.opts.args[qsizetype(i)];
        if (what != TERMINAL_WORD) {
            // Sides are handled in order, so a bad archive given first is refused before a link is
            // opened.
            if (const int r = loadArchiveConfiguration(c, what, sides[i]); r != EXIT_OK)
                return r;
            continue;
        }
        // The terminal is read once. For "diff terminal terminal" the second pass finds the
        // session ready and builds its side from the same image.
        if (!session) {
            session = std::make_unique<TCliSession>(c.home, c.env, c.progress, c.prompter);
            if (!session->start(c.opts.link))
                return c.fail(EXIT_FAILED, session->failure());
            // Every block read as a save reads them, nothing saved.
            if (!runReadAll(*session, false, [&] { return !session->panelText(1).startsWith(TXT_READ_ABORTED); }))
                return c.fail(EXIT_FAILED, abortText(*session));
        }
        if (const int r = terminalConfiguration(c, *session, sides[i]); r != EXIT_OK)
            return r;
    }
    const std::vector<TListingDiff> diffs = DIFF_LISTINGS(sides[0].rows, sides[1].rows);
    // Equal configurations print nothing. A script can tell the three outcomes apart by status:
    // equal, different, or one of the failure codes.
    if (diffs.empty())
        return EXIT_OK;
    c.out(DIFF_TEXT(diffs));
    return EXIT_DIFFERENT;
}

int cmdOsc(const TCli& c)
{
    QString error;
    // The request is parsed and the recorder set up from it before the session is opened, so a
    // wrong option is reported without touching the terminal.
    const std::optional<TOscRequest> r = parseOscRequest(c.opts, &error);
    if (!r)
        return c.fail(EXIT_USAGE, error);
    TOscRecorder rec(OSC_PROFILE(OSC_KIND(r->recorder)));
    // An empty text means that the settings were accepted; otherwise the text is the reason for
    // the refusal.
    if (const QString refusal = OSC_SETUP(*r, rec); !refusal.isEmpty())
        return c.fail(EXIT_REFUSED, QStringLiteral("osc: ") + refusal);

    TCliSession s(c.home, c.env, c.progress, c.prompter);
    if (!s.start(c.opts.link))
        return c.fail(EXIT_FAILED, s.failure());
    const TOscResult run = RUN_OSC(s, *r, rec);
    if (!run.ok)
        return c.fail(run.exit, run.error);

    QStringList written;
    // The recording is saved before the CSV. If the CSV then fails, the command reports failure,
    // but the recording is already on disk and need not be taken again.
    if (!SAVE_OSC(r->out, OSC_FILE_OF(rec), &error))
        return c.fail(EXIT_FAILED,
            OSC_SAVE_ERROR(r->out) + (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
    written << r->out;
    if (!r->csv.isEmpty()) {
        if (!SAVE_WHOLE(r->csv, OSC_CSV(rec), &error))
            return c.fail(EXIT_FAILED,
                OSC_SAVE_ERROR(r->csv) +
                    (error.isEmpty() ? QString() : QStringLiteral(" (") + error + QLatin1Char(')')));
        written << r->csv;
    }
    c.out(written.join(QLatin1Char('\n')) + QLatin1Char('\n'));
    return EXIT_OK;
}

// ---------------------------------------------------------------- restore

// Reads one record from the terminal and waits for it.
bool readRecord(TCliSession& s, TBlockId block, int slot)
{
    TExchange& ex = s.ex();
    bool read = false;
    const auto conn = QObject::connect(&ex, &TExchange::recordChanged, &ex, [&](TBlockId b, int at) {
        // A negative slot on either side matches any. Asked for slot 2, a signal for slot 2 or -1
        // ends the wait, and one for slot 3 is ignored; asked for -1, any signal for the block
        // will do.
        if (b == block && (slot < 0 || at < 0 || at == slot))
            read = true;
    });
    const TCliSession::TStep r = s.step([&] { return ex.readBlock(block, slot); }, [&] { return read; });
    QObject::disconnect(conn);
    return r == TCliSession::TStep::Done;
}

int cmdRestore(const TCli& c)
{
    const QString archive = c.opts.args[0];
    // Kept for the whole command: the plan is made from this image, and each block read back is
    // compared with it at the end.
    TDeviceImage saved;
    TListing savedListing;
    const TLoadedArchive a = LOAD_ARCHIVE_IMAGE(archive, saved, savedListing);
    if (!a.ok)
        return c.fail(EXIT_REFUSED, a.error);

    // Every block is checked before anything is sent.
    const std::vector<TRestoreItem> plan = RESTORE_PLAN(saved, a.blocks);
    // Holds pointers into plan, so plan must not be changed or copied elsewhere while these are in
    // use.
    std::vector<const TRestoreItem*> writes;
    QStringList problems;
    // Each item falls into one of three groups: one with a problem stops the restore, one marked
    // as skipped is only reported later, and the rest are to be written.
    for (const TRestoreItem& item : plan) {
        if (!item.problem.isEmpty())
            problems << RESTORE_NAME(item) + QStringLiteral(": ") + item.problem;
        else if (item.skipped.isEmpty())
            writes.push_back(&item);
    }
    // The loop has gathered all the problems, so the user sees the full list at once. A single one
    // is enough to refuse the archive, and nothing has been sent yet.
    if (!problems.isEmpty()) {
        c.out(problems.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return c.fail(EXIT_REFUSED, QStringLiteral("архив не записан: блоки не прошли проверку"));
    }
    if (writes.empty())
        return c.fail(EXIT_REFUSED, QStringLiteral("в архиве нет блоков уставок"));

    // The serial number of the archive against the terminal's, which the
    // terminal does not report: --serial, or asked.
    const bool force = c.opts.has(QStringLiteral("--force"));
    const QString archiveSerial = saved.INFO.DEVNUM.text().trimmed();
    std::optional<QString> terminalSerial = c.prompter.answers().serial;
    // Asked only when the answer matters: not with --force, which drops the comparison, and not
    // when --serial has already given the number.
    if (!terminalSerial && !force && c.prompter.interactive())
        terminalSerial = c.prompter.askText(QString(), TXT_ASK_SERIAL, QString());
    if (!force) {
        if (!terminalSerial || terminalSerial->trimmed().isEmpty())
            return c.fail(EXIT_REFUSED,
                QStringLiteral("серийный номер аппарата не задан (--serial SN); архив аппарата «%1»")
                    .arg(archiveSerial));
        // Compared as text after trimming, not as numbers: " 123 " equals "123", but "0123" does
        // not and is refused.
        if (terminalSerial->trimmed() != archiveSerial)
            return c.fail(EXIT_REFUSED,
                QStringLiteral("архив аппарата «%1», а аппарат «%2» (--force запишет его)")
                    .arg(archiveSerial, terminalSerial->trimmed()));
    }

    TCliSession s(c.home, c.env, c.progress, c.prompter);
    if (!s.start(c.opts.link))
        return c.fail(EXIT_FAILED, s.failure());
    TExchange& ex = s.ex();
    TDeviceImage& live = s.image();

    // The rack and the module must hold the blocks where the archive has them:
    // what the auxiliary module reports and is configured for is read first.
    const bool bmk = std::any_of(writes.begin(), writes.end(),
        [](const TRestoreItem* item) { return BLOCK(item->block).slotRule == TSlotRule::Bmk; });
    // Needed only if some block sits in a slot of the auxiliary module. The slot check below
    // depends on these two records, so it must not run before they have arrived.
    if (bmk) {
        for (const TBlockId b : {TBlockId::FormularBmk, TBlockId::ParamBmk})
            if (!readRecord(s, b, -1))
                return c.fail(EXIT_FAILED, QStringLiteral("формуляры БМК не прочитаны: ") + s.failure());
    }
    // Blocks without a slot rule have no place to check. The problems list is known to be empty
    // here, because the earlier check returns if it is not.
    for (const TRestoreItem* item : writes)
        if (BLOCK(item->block).slotRule != TSlotRule::None && !ex.dispatch().slotHolds(BLOCK(item->block), item->slot))
            problems << RESTORE_NAME(*item) + QStringLiteral(": в аппарате в этом слоте другой блок");
    if (!problems.isEmpty()) {
        c.out(problems.join(QLatin1Char('\n')) + QLatin1Char('\n'));
        return c.fail(EXIT_REFUSED, QStringLiteral("архив не записан: стойка аппарата другая"));
    }

    // Counts the blocks that will be written, not the whole plan: with 12 items of which 2 are
    // skipped, the question says 10.
    const QString question = QStringLiteral("Записать в аппарат %1 блоков из %2?").arg(writes.size()).arg(archive);
    // Without --yes and without a terminal to ask on, the command stops here instead of asking a
    // question that nobody can answer.
    if (!c.prompter.answers().yes && !c.prompter.interactive())
        return c.fail(EXIT_REFUSED, QStringLiteral("запись в аппарат подтверждается (--yes)"));
    if (!c.prompter.askYesNo(QString(), question))
        return c.fail(EXIT_REFUSED, QStringLiteral("запись отменена"));

    // The settings are written with the terminal out of work: the take-out
    // rule (its question and the access code) runs once, before the first
    // block; the auxiliary module's blocks need the module out of work too,
    // which the code given once in the run lets through without asking again.
    TAccessUi ui;
    ui.askYesNo = [&c](const QString& question) { return c.prompter.askYesNo(TXT_TAKE_OUT_ACTION, question); };
    ui.askPassword = [&c](const QString& name) {
        const TPrompter::Password p = c.prompter.askPassword(name);
        return TPasswordAnswer{p.userName, p.code};
    };
    ui.showMessage = [&c](const QString& text) { c.prompter.error(text); };
    // One unit to take out of work. The mode pointer leads into the live image, so after the
    // context is read again the same pointer shows the new mode. The idleId names the write whose
    // confirmation ends the waiting.
    struct TTakeOutStep {
        const char* idleId;
        TBlockId context;
        const TContext* mode;
        std::function<TTakeOut()> takeOut;
        QString name;
    };
    const bool bmkGated = std::any_of(writes.begin(), writes.end(),
        [](const TRestoreItem* item) { return BLOCK(item->block).gate == TWriteGate::BmkTakenOut; });
    std::vector<TTakeOutStep> steps;
    steps.push_back({"wrSetIdle", TBlockId::Context, &live.CONTEXT,
        [&] {
            ex.state().MODE_BTN = 0; // every service
            ex.dispatch().takeOut();
            // The call above gives no result here, so the outcome is worked out afterwards: access
            // passed means the order was queued. Otherwise the prompter's collected errors tell a
            // wrong code from a refusal.
            if (ex.access().passed())
                return TTakeOut::QUEUED;
            return c.prompter.errors().contains(TXT_WRONG_PASSWORD) ? TTakeOut::WRONG_CODE : TTakeOut::DECLINED;
        },
        QStringLiteral("аппарат")});
    // Added second, so the terminal itself is out of work before the module is asked to follow.
    if (bmkGated)
        steps.push_back({"wrSetIdleBmk", TBlockId::ContextBmk, &live.CONTEXT_BMK,
            [&] {
                return BMK_TAKE_OUT(ex.access(), live.CONTEXT_BMK, live.INFO, live.SUSERNAME, ui,
                    [&ex] { ex.queueWrite(QStringLiteral("wrSetIdleBmk"), BMK_IDLE_PAYLOAD); });
            },
            QStringLiteral("БМК")});
    for (const TTakeOutStep& t : steps) {
        // The module's context has to be fetched before its mode can be judged; the terminal's own
        // is taken from the image as it stands.
        if (t.context != TBlockId::Context && !readRecord(s, t.context, -1))
            return c.fail(EXIT_FAILED, QStringLiteral("контекст %1 не прочитан: ").arg(t.name) + s.failure());
        // A unit already out of work needs neither the question nor the code.
        if (t.mode->MODE.SUPER == MODE_VIVEDEN)
            continue;
        bool idle = false;
        const auto conn = QObject::connect(&ex, &TExchange::writeConfirmed, &ex, [&](const QString& id) {
            if (id == QLatin1String(t.idleId))
                idle = true;
        });
        TTakeOut result = TTakeOut::DECLINED;
        const TCliSession::TStep w = s.step(
            [&] {
                // The outcome is kept outside the step, because the step's own result cannot tell
                // a wrong code from a refusal. A unit found already out also counts as started,
                // and the condition below then holds at once without a confirmation.
                result = t.takeOut();
                return result == TTakeOut::QUEUED || result == TTakeOut::ALREADY_OUT;
            },
            [&] { return idle || result == TTakeOut::ALREADY_OUT; });
        QObject::disconnect(conn);
        // The access outcomes are tested before the step's result, so the user sees the actual
        // cause and not a general exchange failure.
        if (result == TTakeOut::WRONG_CODE)
            return c.fail(EXIT_REFUSED, QStringLiteral("неверный код доступа"));
        if (result == TTakeOut::DECLINED)
            return c.fail(EXIT_REFUSED,
                QStringLiteral("%1 не выведен из работы: вывод не подтверждён или код не задан (--code)").arg(t.name));
        if (w != TCliSession::TStep::Done)
            return c.fail(EXIT_FAILED, QStringLiteral("%1 не выведен из работы: ").arg(t.name) + s.failure());
        // A confirmed write shows that the order was received, not that the unit obeyed. The
        // context is read again, and no block is written unless it now shows the required mode.
        if (!readRecord(s, t.context, -1))
            return c.fail(EXIT_FAILED, s.failure());
        if (t.mode->MODE.SUPER != MODE_VIVEDEN)
            return c.fail(EXIT_FAILED, QStringLiteral("%1 не вышел из работы").arg(t.name));
    }

    int failed = 0;
    bool linkLost = false;
    // Goes over the plan and not the list of writes, so skipped blocks are reported too, in their
    // place among the others.
    for (const TRestoreItem& item : plan) {
        const QString name = RESTORE_NAME(item);
        if (!item.skipped.isEmpty()) {
            c.out(name + QStringLiteral(": пропущен: ") + item.skipped + QLatin1Char('\n'));
            continue;
        }
        // Once the link is gone for good, the remaining blocks are not attempted. Each is still
        // listed and counted, so the final number covers everything left unwritten.
        if (linkLost) {
            ++failed;
            c.out(name + QStringLiteral(": ОШИБКА: не записан, связь потеряна\n"));
            continue;
        }
        c.progress.stage(QStringLiteral("Запись ") + name);
        const TBlockDef& def = BLOCK(item.block);
        // --- write ---
        QStringList tickets;
        bool pagedDone = false;
        const auto onTicket = QObject::connect(
            &ex, &TExchange::writeConfirmed, &ex, [&](const QString& id, uint8_t, int) { tickets << id; });
        const auto onRecord = QObject::connect(&ex, &TExchange::recordChanged, &ex, [&](TBlockId b) {
            if (b == item.block)
                pagedDone = true;
        });
        // How the end of a write shows depends on the block. One sent in parts is done when there
        // are as many confirmations as parts, the third one for three parts; a paged one when its
        // record changes; any other when its own write id is confirmed.
        auto written = [&] {
            if (!item.parts.empty())
                return tickets.size() >= qsizetype(item.parts.size());
            if (def.paged)
                return pagedDone;
            return tickets.contains(QLatin1String(def.wrId));
        };
        QString why;
        // Asked only for a block written whole; parts go into the queue as separate writes, and a
        // refusal there shows as a false return.
        if (!ex.canWrite(item.block) && item.parts.empty()) {
            why = QStringLiteral("запись недоступна в этом режиме аппарата");
        } else {
            const TCliSession::TStep w = s.step(
                [&] {
                    if (item.parts.empty())
                        return ex.writeBlock(item.block, item.slot, item.payload);
                    // Parts are queued in the order of the plan, and each carries the slot of the
                    // whole item.
                    for (const TRestorePart& part : item.parts)
                        if (!ex.queueWrite(part.id, part.payload, {.SLOT = item.slot}))
                            return false;
                    return true;
                },
                written);
            if (w != TCliSession::TStep::Done)
                why = s.failure();
        }
        // Cut before the read-back, since both lambdas refer to variables of this pass through the
        // loop.
        QObject::disconnect(onTicket);
        QObject::disconnect(onRecord);
        // --- read back ---
        if (why.isEmpty()) {
            bool read = false;
            // The slot must match when the block has one, so news of slot 1 does not end the wait
            // for slot 3. Blocks without a slot rule and ParamVch2 are accepted whatever slot the
            // signal names.
            const auto conn = QObject::connect(&ex, &TExchange::recordChanged, &ex, [&](TBlockId b, int slot) {
                if (b == item.block &&
                    (def.slotRule == TSlotRule::None || item.block == TBlockId::ParamVch2 || slot == item.slot))
                    read = true;
            });
            // A changed record alone is not enough: the wait also lasts until no transfer of these
            // two kinds is running, so that the comparison does not see a record still being
            // filled.
            const TCliSession::TStep r = s.step([&] { return ex.readBlock(item.block, item.slot); },
                [&] { return read && !ex.transfers().boiRunning() && !ex.transfers().pagedReadRunning(); });
            QObject::disconnect(conn);
            if (r != TCliSession::TStep::Done) {
                why = QStringLiteral("записан, но не прочитан: ") + s.failure();
            } else {
                QString where;
                // Compares the live image with the archive's for this item. On a difference, the
                // text it fills in says where, and that goes into the report.
                if (!SAME_AS_ARCHIVE(live, saved, item, &where))
                    why = QStringLiteral("записан, но прочитан другим: ") + where;
            }
        }
        if (why.isEmpty()) {
            c.out(name + QStringLiteral(": записан и прочитан, совпадает\n"));
            continue;
        }
        // One bad block does not end the restore. The loop goes on to the next, and the failures
        // decide the exit status at the end.
        ++failed;
        c.out(name + QStringLiteral(": ОШИБКА: ") + why + QLatin1Char('\n'));
        // A request that went unanswered leaves the link down until the
        // status batch is answered again.
        if (!ex.linked() && !s.relink())
            linkLost = true;
    }
    c.progress.finish();
    if (failed > 0)
        return c.fail(EXIT_FAILED, QStringLiteral("не записано блоков: %1").arg(failed));
    return EXIT_OK;
}

} // namespace

QString defaultCliHome()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(dir).isWritable())
        return dir;
    // Qt only names this folder and does not create it; runCli makes it before a command runs.
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

int runCli(const QStringList& args, TCliEnv& env)
{
    QString error;
    const std::optional<TCliOptions> opts = parseCliOptions(args, &error);
    if (!opts) {
        // Written straight to the environment, because the progress display and the prompter do
        // not exist yet.
        env.err(QStringLiteral("largon-cli: ") + error + QStringLiteral("\nСправка: largon-cli --help\n"));
        return EXIT_USAGE;
    }
    if (opts->help) {
        env.out(cliUsage());
        return EXIT_OK;
    }
    TCliProgress progress(env, opts->quiet);
    TCliAnswers answers;
    answers.yes = opts->has(QStringLiteral("--yes"));
    if (opts->isSet(QStringLiteral("--code")))
        answers.code = opts->value(QStringLiteral("--code"));
    // Left unset without the option, so that applySerial and cmdRestore can tell a number that was
    // given from one they may have to ask for.
    if (opts->isSet(QStringLiteral("--serial")))
        answers.serial = opts->value(QStringLiteral("--serial")).trimmed();
    TCliPrompter prompter(env, progress, answers);

    // Made absolute so that the paths built from it do not depend on the current folder.
    const QString home = QDir(opts->home.isEmpty() ? defaultCliHome() : opts->home).absolutePath();
    const TCli c{*opts, env, progress, prompter, home};
    if (!QDir().mkpath(home))
        return c.fail(EXIT_FAILED, QStringLiteral("папка не создаётся: ") + home);
    // The site's frequency plans, as the program takes them, for the listings.
    if (const QString plans = planErrorsText(useSiteChannelPlans(home)); !plans.isEmpty())
        progress.error(QStringLiteral("largon-cli: ") + plans);

    // These four commands are chosen before a session exists. Showing an archive needs no link,
    // and the others open their own once their arguments have been checked or the terminal is
    // really needed.
    const QString& cmd = opts->command;
    if (cmd == QLatin1String("show"))
        return cmdShow(c);
    if (cmd == QLatin1String("diff"))
        return cmdDiff(c);
    if (cmd == QLatin1String("osc"))
        return cmdOsc(c);
    if (cmd == QLatin1String("restore"))
        return cmdRestore(c);

    // The remaining commands share one session. start() has to succeed first, because they use the
    // image and the exchange at once.
    TCliSession s(home, env, progress, prompter);
    if (!s.start(opts->link))
        return c.fail(EXIT_FAILED, s.failure());
    if (cmd == QLatin1String("status"))
        return cmdStatus(c, s);
    if (cmd == QLatin1String("save-all"))
        return cmdSaveAll(c, s);
    if (cmd == QLatin1String("events"))
        return cmdEvents(c, s);
    if (cmd == QLatin1String("clock"))
        return cmdClock(c, s);
    return c.fail(EXIT_USAGE, QStringLiteral("неизвестная команда: ") + cmd);
}
