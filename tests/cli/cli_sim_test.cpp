// largon-cli against the simulated terminal on a loopback TCP port, in-process:
// each command line runs as the executable runs it (runCli), the simulator
// answering on the same event loop. The terminal's clock stands still and
// its journal is what the test gave it, so every answer is known.
#include "analysis/osc_files.h"
#include "cli.h"
#include "cli_archive.h"
#include "cli_options.h"
#include "cli_osc.h"
#include "cli_restore.h"
#include "events/event_files.h"
#include "events/event_list_model.h"
#include "events/event_store.h"
#include "exchange/slots.h"
#include "exchange/status_view.h"
#include "model/archive.h"
#include "model/codes.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/zip.h"
#include "modules/channel_plans.h"
#include "sim_server.h"
#include "sim_terminal.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <map>
#include <memory>

// Lets gtest print a QString as text when a check fails. It has to stay in the global namespace,
// where QString is declared, because gtest finds PrintTo through the argument's own namespace;
// inside the unnamed namespace below it would not be found.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// What one command line gave back: its exit status and the two output streams, kept apart because
// results go to one and messages to the other. The status is -1 until runCli has returned.
struct CliRun {
    int code = -1;
    QString out;
    QString err;
};

// A file that can't be opened gives an empty array, just as an empty file does, so callers check
// the size or the contents afterwards.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces an existing file, and is true only if the file opened and took every byte.
bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Every settings block the simulator keeps, by station and block identifier.
using TDump = std::map<std::pair<QString, QString>, QString>;
// Flattens the simulator's saved state into a map from (station, block) to the block's contents as
// text. Two dumps taken before and after a run then show by plain comparison which blocks a
// restore changed.
TDump settingsDump(const TSimTerminal& sim)
{
    TDump dump;
    const QJsonObject stations = sim.saveState()[QStringLiteral("stations")].toObject();
    for (auto st = stations.begin(); st != stations.end(); ++st) {
        const QJsonObject eeprom = st.value().toObject()[QStringLiteral("eeprom")].toObject();
        for (auto b = eeprom.begin(); b != eeprom.end(); ++b)
            dump[{st.key(), b.key()}] = b.value().toString();
    }
    return dump;
}

// Runs the real command line against a simulator behind a TCP server in the same process. Both
// clocks are plain members that stand still, so times, archive names and offsets can be compared
// exactly. The server refers to the simulator and must go before it.
class CliOnSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid() && scratch.isValid());
        // The format locale is shared by the whole process, so the old one is kept here and put
        // back in TearDown; the listing and journal texts expected below are in the Russian form.
        savedLocale = formatLocale();
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        sim = std::make_unique<TSimTerminal>([this] { return simMs; }, simMs);
        // The journal must not grow by itself, or the counts compared below would not hold.
        sim->setEventPeriod(0);
        // Taken before the loop adds its entries: the journal's size less this number is what a
        // reader of new events should get.
        readBefore = sim->events().size(); // the terminal's history, read by an earlier reader
        // A journal of its own: commands received, their ends, the front panel's clock.
        for (int i = 0; i < 40; ++i) {
            // Entries lie one second apart in rising order, from 40 s before the simulator's time
            // for i = 0 to 1 s before it for i = 39.
            const qint64 t = simMs - (40 - i) * 1000;
            // Even entries are commands numbered 1 + i % 32, so i = 30 gives 31 and i = 32 starts
            // again at 1. The data is given with its length because its second byte is zero and
            // would otherwise end it.
            if (i % 2 == 0)
                sim->addEvent({t, uint8_t(MOD_PRM_TCH), uint8_t(EV_COM_PA), uint8_t(EVENT_ON_PA), uint8_t(1 + i % 32),
                    QByteArray("\x01\x00", 2)});
            else
                sim->addEvent({t, uint8_t(EV_SOURCE_PUI), uint8_t(EV_SYS), 3, 0, {}});
        }
        server = std::make_unique<TSimTcpServer>(*sim);
        QString error;
        // Port 0 lets the system pick a free port, so test runs side by side don't collide; run()
        // asks the server which one it got.
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The server goes first because it works on the simulator by reference.
        server.reset();
        sim.reset();
        setFormatLocale(savedLocale);
    }

    // One command line against the simulator, in a home folder of the test.
    CliRun run(const QStringList& args, const QString& homeDir = {}, const std::function<void(TCliEnv&)>& tweak = {})
    {
        CliRun r;
        TCliEnv env;
        // The tweak runs before the fields below are set, so it can add things such as a keyboard
        // to read from, but can't replace the captured output, the clock or the polling period.
        if (tweak)
            tweak(env);
        env.out = [&r](const QString& t) { r.out += t; };
        env.err = [&r](const QString& t) { r.err += t; };
        // The workstation's clock, set apart from the simulator's so that a mix-up of the two
        // shows in the results.
        env.now = [this] { return wallNow; };
        env.pollingMs = 10; // waits and repeats are counted in ticks: only failures get shorter
        // The link and home options go in front of the command, which the parser allows. With
        // empty args the line therefore still has options but no command.
        const QStringList full =
            QStringList{QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + QString::number(server->port()),
                QStringLiteral("--home"), homeDir.isEmpty() ? home.path() : homeDir} +
            args;
        r.code = runCli(full, env);
        return r;
    }

    // A save-everything run of the simulator; the archive's path.
    QString saveAll()
    {
        // The serial number and the clock are fixed, so the archive's name is known beforehand,
        // and a second call in the same test would give the same path.
        const CliRun r = run({QStringLiteral("save-all"), QStringLiteral("--serial"), QStringLiteral("1234")});
        EXPECT_EQ(r.code, EXIT_OK) << r.err.toStdString();
        // Standard output holds nothing but the archive's path and a line end, so trimming it
        // gives the path.
        return r.out.trimmed();
    }

    // The archive unpacked, its files changed by edit, packed again under
    // the same name in a folder of its own.
    QString rewritten(const QString& archive, const std::function<void(const QString& folder)>& edit)
    {
        // The zip's base name is also the name of the single folder inside it; both are kept, so
        // the changed archive differs from the saved one only in the edited files.
        const QString base = QFileInfo(archive).completeBaseName();
        const QString unpacked = scratch.filePath(QStringLiteral("unpacked"));
        const QString outDir = scratch.filePath(QStringLiteral("changed"));
        QDir().mkpath(unpacked);
        QDir().mkpath(outDir);
        EXPECT_TRUE(UNPACKFILES(archive, unpacked).ok());
        // The folder is passed with its closing slash, so an edit can append a file name directly.
        edit(unpacked + QLatin1Char('/') + base + QLatin1Char('/'));
        const QString out = outDir + QLatin1Char('/') + base + QStringLiteral(".zip");
        EXPECT_TRUE(ZIPFOLDERONLY(out, unpacked + QLatin1Char('/') + base).ok());
        // The unpacked files are removed so that a later call starts from an empty folder and
        // can't pack leftovers.
        DELETEDIRWITHFILES(unpacked);
        return out;
    }

    // Both folders are deleted with the fixture: home is the program's own folder, scratch takes
    // what the tests make themselves.
    QTemporaryDir home, scratch;
    QLocale savedLocale;
    // 22:00 for the terminal against 22:50 for the workstation below: the 50 minutes between them
    // are what the clock test measures.
    qint64 simMs = QDateTime(QDate(2026, 12, 13), QTime(22, 0), QTimeZone::utc()).toMSecsSinceEpoch();
    QDateTime wallNow{QDate(2026, 12, 13), QTime(22, 50, 0)};
    // Declared before the server and so destroyed after it, which keeps the server's reference
    // valid even without TearDown.
    std::unique_ptr<TSimTerminal> sim;
    std::unique_ptr<TSimTcpServer> server;
    size_t readBefore = 0;
};

// The input block in rack slot 2 with its auto-check period raised by one
// step and its checksum word made right again.
void raiseInputCheckPeriod(const QString& folder)
{
    const QString file = folder + QStringLiteral("Param_in2.br");
    QByteArray b = readFile(file);
    // A failed ASSERT leaves only this function, not the test that called it; the file then stays
    // unchanged and the caller's own checks fail.
    ASSERT_EQ(b.size(), qsizetype(TParam_in::SIZE));
    auto* p = reinterpret_cast<uint8_t*>(b.data());
    // The word is stored low byte first, and both bytes are written back because the addition can
    // carry: 0x00FC + 5 is 0x0101.
    const uint16_t tak = uint16_t(ARRTOWORD(p) + 5);
    p[0] = uint8_t(tak & 0xFF);
    p[1] = uint8_t(tak >> 8);
    // Must come after the change, since it covers the new bytes; with the old checksum word a
    // restore would refuse the block before sending anything.
    SET_KSUM(TParam_in::SIZE, p);
    ASSERT_TRUE(writeFile(file, b));
}

// A damaged frequency plan file of the site is named on the error output; the
// run goes on with the built-in plans.
TEST_F(CliOnSimulator, ADamagedPlanFileIsNamed)
{
    // The file has to be in the home folder before the run, which looks for it there.
    QFile f(QDir(home.path()).filePath(QStringLiteral("channel_plans.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[prm 99]\n");
    f.close();
    const CliRun r = run({QStringLiteral("status"), QStringLiteral("--json")});
    // The plans are set by a free function and so are shared by the tests of this process; this
    // call, with no path, takes the damaged file out of use for the tests that follow.
    useSiteChannelPlans(QString());
    // The damaged file is no reason to fail: the exit status stays EXIT_OK and the message gives
    // the file, the line and the code that is not known.
    EXPECT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("channel_plans.ini», строка 1: нет варианта приёмника с кодом 99")))
        << r.err.toStdString();
}

TEST_F(CliOnSimulator, StatusJsonIsTheSimulatorsState)
{
    const CliRun r = run({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    QJsonParseError error;
    const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << r.out.toStdString();

    // The expected time comes from the simulator's own clock bytes. As that clock stands still,
    // even the milliseconds must agree.
    bool ok = false;
    const QDateTime clock = CLOCKTODATETIME(sim->clock(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(o[QStringLiteral("clock")].toString(), clock.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));

    // The services in the panel's order and the terminal's mode bytes (ПА ПРД, ПА ПРМ, РЗ, КД, control).
    const std::array<uint8_t, 5> modes = sim->modes();
    const QJsonArray services = o[QStringLiteral("services")].toArray();
    ASSERT_EQ(services.size(), 4);
    // Puts the mode bytes into the order of the names below: control is byte 4, ПА ПРМ byte 1, ПА
    // ПРД byte 0 and data byte 3. Byte 2, РЗ, has no service in the output and is left out.
    const std::array<uint8_t, 4> panelModes = {modes[4], modes[1], modes[0], modes[3]};
    const QStringList names = {"Супервизор", "ПА ПРМ", "ПА ПРД", "Связь, данные"};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject s = services[i].toObject();
        EXPECT_EQ(s[QStringLiteral("name")].toString(), names[i]);
        EXPECT_EQ(s[QStringLiteral("mode")].toString(), ON_OFF_CAPTION(panelModes[size_t(i)] == MODE_VVEDEN)) << i;
        EXPECT_FALSE(s[QStringLiteral("condition")].toString().isEmpty());
    }

    // The display lines as the front panel holds them.
    const auto lines = JKI_LINES(sim->ram(STATION_PUI, RAM_ADDR(VIRT_PAGE_DISP, 0), 80));
    // The 80 bytes read from the front panel's display page make the four lines compared here.
    const QJsonArray display = o[QStringLiteral("display")].toArray();
    ASSERT_EQ(display.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(display[i].toString(), lines[size_t(i)]);

    // The rack: ВЫХ, ВХ, ВХ16, nothing, БОИ, ЦК SDH, nothing, СИГН.
    const QJsonArray slotList = o[QStringLiteral("slots")].toArray();
    // What is fitted and what is configured are both compared with the simulator's slots, so the
    // rack here has no mismatch between the two.
    ASSERT_EQ(slotList.size(), 8);
    for (int s = 0; s < 8; ++s) {
        EXPECT_EQ(slotList[s].toObject()[QStringLiteral("fitted")].toString(), SLOT_NAME(sim->slot(s), s)) << s;
        EXPECT_EQ(slotList[s].toObject()[QStringLiteral("configured")].toString(), SLOT_NAME(sim->slot(s), s)) << s;
    }
    // Versions "5.2" style with their revisions.
    const QJsonObject pui = o[QStringLiteral("versions")].toObject()[QStringLiteral("frontPanel")].toObject();
    EXPECT_EQ(pui[QStringLiteral("version")].toString(), QStringLiteral("5.2"));
    EXPECT_EQ(pui[QStringLiteral("revision")].toString(), QStringLiteral("2.1"));
    EXPECT_EQ(pui[QStringLiteral("revisionDate")].toString(), QStringLiteral("2024-03-14"));
    // Only the type is checked: an empty list must still be written as an array and not be left
    // out.
    EXPECT_TRUE(o[QStringLiteral("alarms")].isArray());
    EXPECT_TRUE(o[QStringLiteral("warnings")].isArray());
}

// Checks a full save at three levels: the archive's path, the exact set of files in it, and the
// contents of chosen blocks and of the journal.
TEST_F(CliOnSimulator, SaveAllArchivesEveryBlockAndTheWholeJournal)
{
    const QString archive = saveAll();
    // The name is the serial number and the workstation's time, not the terminal's, so it ends in
    // 22_50_00.
    const QString folder = QStringLiteral("1234_") + wallNow.toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss"));
    EXPECT_EQ(archive, QDir(home.path()).filePath(QStringLiteral("Files/") + folder + QStringLiteral(".zip")));
    // Nothing else is left under Files/.
    EXPECT_EQ(QDir(home.filePath(QStringLiteral("Files"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
        QStringList{folder + QStringLiteral(".zip")});

    QStringList names = ZIP_ENTRY_NAMES(archive);
    // Both lists are sorted because the comparison depends on order and the order of entries in
    // the zip is not part of the test. An extra file fails it just as a missing one does.
    names.sort();
    QStringList expected;
    for (const char* key :
        {"Context", "Param", "Formulars", "Param_pui", "Info", "ver_rev", "Param_vh", "Param_okprm", "Param_okprd",
            "Param_okserprd", "Param_dsprm", "Param_dsprd", "Param_dsserprd", "Param_tchprm", "Param_tchprd",
            "Param_kd", "Context_prm", "Context_prd", "Context_indik", "Param_router", "Context_out1", "Param_out1",
            "Context_in2", "Param_in2", "Context_in16_3", "Param_in16_3", "Context_boi", "Param_boi", "Context_sdh",
            "Param_sdh", "Context_sign", "Param_sign", "Context_bmk", "Param_bmk_prd", "Param_bmk_prm", "Nchs_bmk",
            "Formulars_bmk", "Param_bmk", "Context_um", "Param_um", "Context_vch2", "Param_vch2", "Events"})
        expected << folder + QLatin1Char('/') + QLatin1String(key) + QStringLiteral(".br");
    // Besides the blocks there are the listing in two forms, one of them named after the folder,
    // and the journal as a table.
    expected << folder + QStringLiteral("/Listing.3Tp") << folder + QLatin1Char('/') + folder + QStringLiteral(".csv")
             << folder + QStringLiteral("/Events_.csv");
    expected.sort();
    EXPECT_EQ(names, expected);

    // The settings blocks hold what the terminal holds (the bytes its reads carry).
    QTemporaryDir out;
    ASSERT_TRUE(UNPACKFILES(archive, out.path()).ok());
    const QString dir = out.filePath(folder) + QLatin1Char('/');
    // One block to compare: its file name without the suffix, where the simulator keeps it, and
    // how many leading bytes must agree.
    struct Stored {
        const char* key;
        uint8_t station, block;
        int read;
    };
    // A rack block's station is its slot number plus 31, so slot 2 is station 33 and slot 8 is
    // station 39.
    const Stored stored[] = {
        {"Param", STATION_BU, SUPERVIZOR, 41},
        {"Param_pui", STATION_PUI, 0, 16},
        {"Param_tchprd", STATION_BU, MOD_PRD_TCH, 148},
        {"Param_kd", STATION_BU, SERVICE_KD, 14},
        {"Param_in2", 33, 0, 30},
        {"Param_sign", 39, 0, 5},
        {"Param_bmk_prd", STATION_BMK, MOD_BMK_PRD, 10},
        {"Param_vch2", 17, 0, 7},
    };
    // Bytes are compared as hex text so that a failure shows where they part.
    for (const Stored& s : stored)
        EXPECT_EQ(readFile(dir + QLatin1String(s.key) + QStringLiteral(".br")).left(s.read).toHex(' '),
            sim->block(s.station, s.block).left(s.read).toHex(' '))
            << s.key;
    TEventFile events;
    ASSERT_EQ(READEVENTSFROMFILE(dir + EVENTS_FILE, events), TEventFileStatus::Ok);
    // The archive takes the whole journal, with the history that an earlier reader had already
    // read, not just the new entries.
    EXPECT_EQ(events.events.size(), qsizetype(sim->events().size()));
}

TEST_F(CliOnSimulator, SaveAllPutsTheArchiveWhereOutSays)
{
    // The folder and its parent don't exist yet, so the run has to create both.
    const QString backup = scratch.filePath(QStringLiteral("backup/nightly"));
    const CliRun r = run({QStringLiteral("--quiet"), QStringLiteral("save-all"), QStringLiteral("--serial"),
        QStringLiteral("1234"), QStringLiteral("--out"), backup});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    // With --quiet a successful run leaves the error output empty, but the archive's path still
    // goes to standard output, where a script can take it.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    EXPECT_TRUE(r.out.trimmed().startsWith(backup + QStringLiteral("/1234_"))) << r.out.toStdString();
    EXPECT_TRUE(QFileInfo(r.out.trimmed()).isFile());
    // With --out no copy may stay in the usual place.
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Files"))).isEmpty());
    // The CLI never writes the program's settings.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config.ini"))));
}

TEST_F(CliOnSimulator, EventsAllCsvHoldsTheWholeJournal)
{
    const QString csv = scratch.filePath(QStringLiteral("journal.csv"));
    const QString br = scratch.filePath(QStringLiteral("journal.br"));
    const CliRun r = run(
        {QStringLiteral("events"), QStringLiteral("--all"), QStringLiteral("--csv"), csv, QStringLiteral("--br"), br});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();

    TEventFile file;
    ASSERT_EQ(READEVENTSFROMFILE(br, file), TEventFileStatus::Ok);
    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(file.events.size(), qsizetype(sim->events().size()));
    // Each record at the time the terminal made it.
    for (size_t i = 0; i < sim->events().size(); ++i) {
        bool ok = false;
        EXPECT_EQ(CLOCKTODATETIME(file.events[qsizetype(i)].CLOCK, &ok).toMSecsSinceEpoch(), sim->events()[i].TIME_MS)
            << i;
    }
    // The export lists every one of them, as the journal window lists them.
    TEventStore store;
    // The expected rows are built from the file just read, with an empty device image and the same
    // locale as the run, so the export has to match them character for character.
    store.EVLISTREAD = file.events;
    TEventListModel model(store);
    TDeviceImage image;
    model.REFRESH_EVENT(true, {}, EVENT_TEXT_ENV(image, formatLocale()));
    const QStringList lines = QString::fromUtf8(readFile(csv)).split(QLatin1Char('\n'));
    const QStringList rows = model.STRLIST();
    // There may be more rows than entries, so only the lower bound is fixed; the heading below
    // counts rows, not entries.
    ASSERT_GE(rows.size(), qsizetype(sim->events().size()));
    EXPECT_TRUE(lines.contains(QStringLiteral("----- журнал БУК Ларгон из %1 событий -----;").arg(rows.size())));
    for (const QString& row : rows)
        EXPECT_TRUE(lines.contains(row)) << row.toStdString();
}

TEST_F(CliOnSimulator, EventsWithoutFilesMakeTheJournalArchive)
{
    const CliRun r = run({QStringLiteral("events"), QStringLiteral("--serial"), QStringLiteral("1234")});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    const QString archive = r.out.trimmed();
    // Without --csv or --br the entries go into an archive of their own, whose name starts with
    // Event_ before the serial number.
    EXPECT_TRUE(QFileInfo(archive).fileName().startsWith(QStringLiteral("Event_1234_"))) << archive.toStdString();
    QTemporaryDir out;
    ASSERT_TRUE(UNPACKFILES(archive, out.path()).ok());
    TEventFile file;
    const QString folder = QFileInfo(archive).completeBaseName();
    ASSERT_EQ(READEVENTSFROMFILE(out.filePath(folder) + QLatin1Char('/') + EVENTS_FILE, file), TEventFileStatus::Ok);
    // The entries made since the terminal's reader last moved on: the forty of the test.
    EXPECT_EQ(file.events.size(), qsizetype(sim->events().size() - readBefore));
    // The fixed number backs up the check above: if readBefore were taken at the wrong moment, the
    // subtraction alone could still agree.
    EXPECT_EQ(file.events.size(), 40);
}

// The entries start 500 ms before the terminal's time, after the last one from SetUp, so the
// journal stays in order. Together with SetUp's forty the run must bring back 3 * EVENT_PACKET +
// 50 entries; stopping after the first packet or dropping the last part would show in the count.
TEST_F(CliOnSimulator, NewEventsOverSeveralPacketsAreAllRead)
{
    // Three full packets and a part: each full packet asks for the next.
    for (int i = 0; i < 3 * EVENT_PACKET + 10; ++i)
        sim->addEvent({simMs - 500 + i, uint8_t(EV_SOURCE_PUI), uint8_t(EV_SYS), 3, 0, {}});
    const QString br = scratch.filePath(QStringLiteral("new.br"));
    const CliRun r = run({QStringLiteral("--quiet"), QStringLiteral("events"), QStringLiteral("--br"), br});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    // Only the path of the file written goes to standard output, even with --quiet.
    EXPECT_EQ(r.out, br + QLatin1Char('\n'));
    TEventFile file;
    ASSERT_EQ(READEVENTSFROMFILE(br, file), TEventFileStatus::Ok);
    EXPECT_EQ(file.events.size(), qsizetype(sim->events().size() - readBefore));
}

// Saves, changes one block in the archive and restores it, then compares the dumps: the whole plan
// is written, but only the changed block may end up different.
TEST_F(CliOnSimulator, RestoreOfOneChangedBlockChangesExactlyThatBlock)
{
    const QString archive = rewritten(saveAll(), raiseInputCheckPeriod);
    // Taken after the save and just before the restore, so it shows only what the restore does.
    const TDump before = settingsDump(*sim);
    const CliRun r = run({QStringLiteral("restore"), archive, QStringLiteral("--serial"), QStringLiteral("1234"),
        QStringLiteral("--code"), QStringLiteral("6285"), QStringLiteral("--yes")});
    ASSERT_EQ(r.code, EXIT_OK) << r.out.toStdString() << r.err.toStdString();
    // A line per settings block, each written and read back the same.
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    EXPECT_GE(lines.size(), 14);
    // Each line must end in "совпадает", meaning written and read back the same, or say that the
    // block was skipped; anything else is a failure.
    for (const QString& line : lines)
        EXPECT_TRUE(line.endsWith(QStringLiteral("совпадает")) || line.contains(QStringLiteral(": пропущен: ")))
            << line.toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Param_in2: записан и прочитан, совпадает")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Param_router: записан и прочитан, совпадает")));
    // This line gives the slot after the key, while Param_in2 already has it in the key.
    EXPECT_TRUE(lines.contains(QStringLiteral("Param_boi, слот 5: записан и прочитан, совпадает")));

    const TDump after = settingsDump(*sim);
    ASSERT_EQ(after.size(), before.size());
    QStringList changed;
    // A block missing from the first dump makes at() throw, which fails the test instead of
    // passing unnoticed.
    for (const auto& [where, bytes] : after)
        if (before.at(where) != bytes)
            changed << where.first + QLatin1Char('/') + where.second;
    // Blocks rewritten with the bytes they already had don't appear, as contents are compared.
    // Station 33, block 0 is the input block in slot 2.
    EXPECT_EQ(changed, QStringList{QStringLiteral("33/0")});
    // The expected bytes are read from the archive itself; the temporary folder lives until the
    // lambda has read the file.
    EXPECT_EQ(sim->block(33, 0).left(int(TParam_in::SIZE)).toHex(), [&] {
        QTemporaryDir d;
        UNPACKFILES(archive, d.path());
        return readFile(d.filePath(QFileInfo(archive).completeBaseName()) + QStringLiteral("/Param_in2.br")).toHex();
    }());
    // The terminal was taken out of work for it.
    EXPECT_EQ(sim->modes()[4], MODE_VIVEDEN);
}

// Goes through the grounds for refusing a restore in two stages. Up to the checksum case not one
// request may reach the terminal, which the request counter proves; the wrong code and the missing
// confirmation are judged by the settings and the mode instead.
TEST_F(CliOnSimulator, RestoreRefusesBeforeSendingAnything)
{
    const QString archive = saveAll();
    const QByteArray zip = readFile(archive);
    // The simulator's count of requests after the save. If it is unchanged later, nothing was
    // sent.
    const int requests = sim->requests();
    const TDump before = settingsDump(*sim);
    // Has everything a restore needs except the serial number, so the first two cases differ in
    // that alone.
    const QStringList base = {
        QStringLiteral("restore"), archive, QStringLiteral("--code"), QStringLiteral("6285"), QStringLiteral("--yes")};

    // Another terminal's archive, or no serial number to compare.
    CliRun r = run(base + QStringList{QStringLiteral("--serial"), QStringLiteral("9999")});
    EXPECT_EQ(r.code, EXIT_REFUSED);
    // The message must name the number the archive belongs to, not just say that the numbers
    // differ.
    EXPECT_TRUE(r.err.contains(QStringLiteral("«1234»"))) << r.err.toStdString();
    EXPECT_EQ(run(base).code, EXIT_REFUSED);
    EXPECT_EQ(sim->requests(), requests);

    // A damaged zip: a byte of a packed entry changed, then the zip cut short.
    QByteArray damaged = zip;
    // XOR with a value other than zero always changes the byte, whatever it was.
    damaged[damaged.size() / 3] = char(damaged[damaged.size() / 3] ^ 0x5A);
    // The name keeps the 1234_ start of a saved archive, so the number given with --serial agrees
    // with it and the damage is left as the reason to refuse.
    const QString bad = scratch.filePath(QStringLiteral("1234_damaged.zip"));
    ASSERT_TRUE(writeFile(bad, damaged));
    r = run(
        {QStringLiteral("restore"), bad, QStringLiteral("--serial"), QStringLiteral("1234"), QStringLiteral("--yes")});
    EXPECT_EQ(r.code, EXIT_REFUSED) << r.err.toStdString();
    // A zip keeps its directory at the end, so the first half has lost it; this is a different
    // failure from the changed byte above.
    ASSERT_TRUE(writeFile(bad, zip.left(zip.size() / 2)));
    r = run(
        {QStringLiteral("restore"), bad, QStringLiteral("--serial"), QStringLiteral("1234"), QStringLiteral("--yes")});
    EXPECT_EQ(r.code, EXIT_REFUSED) << r.err.toStdString();

    // A block whose checksum word is wrong: its line names it, nothing is sent.
    const QString wrongKs = rewritten(archive, [](const QString& folder) {
        // Flips the lowest bit of the first byte and leaves the checksum word alone, so the zip is
        // intact and only the block's own check can find the change.
        QByteArray b = readFile(folder + QStringLiteral("Param_kd.br"));
        b[0] = char(b[0] ^ 1);
        writeFile(folder + QStringLiteral("Param_kd.br"), b);
    });
    // No --code is given: the checksum is checked before the code matters, so its absence must not
    // change the outcome.
    r = run({QStringLiteral("restore"), wrongKs, QStringLiteral("--serial"), QStringLiteral("1234"),
        QStringLiteral("--yes")});
    EXPECT_EQ(r.code, EXIT_REFUSED);
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Param_kd: контрольная сумма"))) << r.out.toStdString();
    // Covers all the cases above at once, as the count was taken before the first of them.
    EXPECT_EQ(sim->requests(), requests);

    // A wrong access code: the terminal is not taken out of work, no block is written.
    r = run({QStringLiteral("restore"), archive, QStringLiteral("--serial"), QStringLiteral("1234"),
        QStringLiteral("--yes"), QStringLiteral("--code"), QStringLiteral("1111")});
    EXPECT_EQ(r.code, EXIT_REFUSED);
    EXPECT_TRUE(r.err.contains(TXT_WRONG_PASSWORD)) << r.err.toStdString();
    // Without --yes and with no terminal to ask on, nothing is written either.
    r = run({QStringLiteral("restore"), archive, QStringLiteral("--serial"), QStringLiteral("1234"),
        QStringLiteral("--code"), QStringLiteral("6285")});
    // The code is right here, so the missing confirmation is the only ground left for the refusal.
    EXPECT_EQ(r.code, EXIT_REFUSED);
    EXPECT_EQ(settingsDump(*sim), before);
    EXPECT_NE(sim->modes()[4], MODE_VIVEDEN);
}

TEST_F(CliOnSimulator, EverySettingsBlockOfAnArchiveIsCheckedByItsChecksum)
{
    // The simulator's archive passes every check; a changed byte whose
    // checksum word was not made right fails its block's.
    TDeviceImage d;
    TListing listing;
    // One call fills the device image and the listing and returns the list of blocks, from which
    // the plan is then made.
    const TLoadedArchive a = LOAD_ARCHIVE_IMAGE(saveAll(), d, listing);
    ASSERT_TRUE(a.ok) << a.error.toStdString();
    const std::vector<TRestoreItem> plan = RESTORE_PLAN(d, a.blocks);
    int written = 0;
    for (const TRestoreItem& item : plan) {
        EXPECT_TRUE(item.problem.isEmpty()) << item.key.toStdString() << ": " << item.problem.toStdString();
        // Counts the blocks that a restore would write; the skipped ones are in the plan too, with
        // a reason.
        written += item.skipped.isEmpty() ? 1 : 0;
    }
    EXPECT_GE(written, 20);
    for (const TRestoreItem& item : plan) {
        // The router's block and the skipped ones are not put to this check.
        if (item.block == TBlockId::Router || !item.skipped.isEmpty())
            continue;
        // A slot below zero means that the block belongs to no slot; 0 is passed in its place,
        // here and in both writes below.
        QByteArray bytes = d.blockBytes(item.key, item.slot < 0 ? 0 : item.slot);
        const QByteArray kept = bytes;
        // Changes one bit of the second byte without touching the checksum word.
        bytes[1] = char(bytes[1] ^ 0x10);
        ASSERT_TRUE(d.setBlockBytes(item.key, bytes, item.slot < 0 ? 0 : item.slot));
        // The plan is made anew from the changed image, because the items of the first plan still
        // hold the earlier result.
        for (const TRestoreItem& again : RESTORE_PLAN(d, a.blocks)) {
            if (again.key == item.key) {
                EXPECT_TRUE(again.problem.contains(QStringLiteral("контрольная сумма"))) << item.key.toStdString();
            }
        }
        // The old bytes go back before the next round, so that only one block is wrong at a time.
        ASSERT_TRUE(d.setBlockBytes(item.key, kept, item.slot < 0 ? 0 : item.slot));
    }
}

// The same comparison at three levels: an archive with itself, with the live terminal, and with a
// copy that has one setting changed. The exit status alone tells equal from different, so a script
// need not read the text.
TEST_F(CliOnSimulator, DiffOfAnArchiveAgainstItselfIsSilentAgainstAChangedOneNamesTheField)
{
    const QString archive = saveAll();
    CliRun r = run({QStringLiteral("diff"), archive, archive});
    EXPECT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    // The terminal read live holds what was saved.
    r = run({QStringLiteral("diff"), QStringLiteral("terminal"), archive});
    EXPECT_EQ(r.code, EXIT_OK) << r.out.toStdString() << r.err.toStdString();

    const QString changed = rewritten(archive, raiseInputCheckPeriod);
    r = run({QStringLiteral("diff"), archive, changed});
    EXPECT_EQ(r.code, EXIT_DIFFERENT) << r.err.toStdString();
    const QStringList lines = r.out.trimmed().split(QLatin1Char('\n'));
    // Two words of the block differ, the period and its checksum, but only the setting is listed.
    ASSERT_EQ(lines.size(), 1) << r.out.toStdString();
    EXPECT_TRUE(lines[0].contains(QStringLiteral("Программные уставки блока ВХ8 № 2 / ПА4: "))) << r.out.toStdString();

    // show: the same listing as text, and the program's CSV listing.
    r = run({QStringLiteral("show"), archive});
    EXPECT_EQ(r.code, EXIT_OK);
    EXPECT_TRUE(r.out.contains(QStringLiteral("Программные уставки блока ВХ8 № 2"))) << r.out.toStdString();
    const QString csv = scratch.filePath(QStringLiteral("listing.csv"));
    r = run({QStringLiteral("show"), archive, QStringLiteral("--csv"), csv});
    EXPECT_EQ(r.code, EXIT_OK);
    EXPECT_TRUE(QString::fromUtf8(readFile(csv)).contains(QStringLiteral("Программные уставки блока ВХ8 № 2")));
}

TEST_F(CliOnSimulator, OscWritesTheRecordingWithTheSimulatorsWaveforms)
{
    // Two beams with a trigger channel (so the history before the trigger is
    // read too), ready after three polls.
    sim->analysis().setReadyDelay(STATION_BU, 3);
    const QString osc = scratch.filePath(QStringLiteral("prm.osc"));
    const QString csv = scratch.filePath(QStringLiteral("prm.csv"));
    // The trigger address is also the second beam, and mode 1 must come out as SYNC_RISE below. No
    // --div is given, so the default time step applies.
    const CliRun r = run({QStringLiteral("osc"), QStringLiteral("prm"), QStringLiteral("--beam"),
        QStringLiteral("0xB900"), QStringLiteral("--beam"), QStringLiteral("0xB903=Детектор"),
        QStringLiteral("--trigger"), QStringLiteral("0xB903"), QStringLiteral("--mode"), QStringLiteral("1"),
        QStringLiteral("--threshold"), QStringLiteral("1500"), QStringLiteral("--size"), QStringLiteral("1000"),
        QStringLiteral("--out"), osc, QStringLiteral("--csv"), csv});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    // One path per line: the recording first, then the table.
    EXPECT_EQ(r.out, osc + QLatin1Char('\n') + csv + QLatin1Char('\n'));

    const QByteArray bytes = readFile(osc);
    // The file has a fixed size that doesn't depend on the number of beams or samples.
    ASSERT_EQ(bytes.size(), qsizetype(TOscFile::SIZE));
    const TOscProfile& p = OSC_PROFILE(TOscKind::prm);
    TOscFile f;
    ASSERT_EQ(PARSE_OSC(bytes, p, f), TOscLoad::ok);
    EXPECT_EQ(f.BLANK_OSC.NUM_CH, 2);
    EXPECT_EQ(f.BLANK_OSC.ADDR_LUTCH[0], 0xB900);
    EXPECT_EQ(f.BLANK_OSC.ADDR_LUTCH[1], 0xB903);
    EXPECT_EQ(f.BLANK_OSC.ADDR_SYNC, 0xB903);
    EXPECT_EQ(f.BLANK_OSC.MODE_SYNC, SYNC_RISE);
    EXPECT_EQ(f.BLANK_OSC.POROG_PUSK, 1500);
    // The words read are the history block plus 1000 for each of the two beams.
    EXPECT_EQ(f.COUNT_RD, OSC_HISTORY_WORDS + 2 * 1000);
    EXPECT_EQ(f.REGISTR_LUCH[0].name(), QStringLiteral("Широк_А")); // the catalogue's name
    EXPECT_EQ(f.REGISTR_LUCH[1].name(), QStringLiteral("Детектор"));

    // Each channel holds its own waveform: the history first, then the recording.
    TOscRecorder rec(p);
    TAKE_OSC_FILE(rec, f);
    for (int k = 0; k < 2; ++k) {
        const std::vector<int32_t>& samples = *rec.beams[size_t(k)].F;
        // The history comes before the recording in the same array, so sample j of the array is
        // waveform point j - OSC_HISTORY, and point 0 is the first after the history.
        ASSERT_EQ(samples.size(), size_t(OSC_HISTORY + 1000)) << k;
        for (int j = 0; j < int(samples.size()); ++j)
            ASSERT_EQ(samples[size_t(j)], SIM_OSC_SAMPLE(k, j - OSC_HISTORY)) << k << " " << j;
    }

    // The table: time in ms, then a column per beam.
    const QStringList lines = QString::fromUtf8(readFile(csv)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 1 + OSC_HISTORY + 1000);
    EXPECT_EQ(lines[0], QStringLiteral("t, мс;Широк_А;Детектор"));
    // Time runs from the first history sample and not from the trigger, so this row is at zero
    // although its waveform point is -OSC_HISTORY. Numbers in the table use a decimal point even
    // under the Russian locale.
    EXPECT_EQ(lines[1],
        QStringLiteral("0.00000;%1;%2").arg(SIM_OSC_SAMPLE(0, -OSC_HISTORY)).arg(SIM_OSC_SAMPLE(1, -OSC_HISTORY)));
    // Point 10 of the recording stands behind the heading and the whole history. The factor 2 is
    // the default step: a divider of n gives n + 1 base steps, so 2 stands for a divider of 1.
    EXPECT_EQ(lines[1 + OSC_HISTORY + 10],
        QStringLiteral("%1;%2;%3")
            .arg((OSC_HISTORY + 10) * OSC_BASE_TD * 2, 0, 'f', 5)
            .arg(SIM_OSC_SAMPLE(0, 10))
            .arg(SIM_OSC_SAMPLE(1, 10)));
}

TEST_F(CliOnSimulator, OscThatNeverBecomesReadyIsReadWithNoReady)
{
    // The transmitter's recorder: it always reads the history.
    sim->analysis().setReadyDelay(STATION_BU, -1);
    const QString osc = scratch.filePath(QStringLiteral("prd.osc"));
    // No --size is given, so the length is the recorder's own choice, and only a lower bound is
    // checked below.
    const CliRun r = run({QStringLiteral("--quiet"), QStringLiteral("osc"), QStringLiteral("prd"),
        QStringLiteral("--beam"), QStringLiteral("0xBC00"), QStringLiteral("--div"), QStringLiteral("0"),
        QStringLiteral("--no-ready"), QStringLiteral("--out"), osc});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    TOscFile f;
    ASSERT_EQ(LOAD_OSC(osc, OSC_PROFILE(TOscKind::prd), f), TOscLoad::ok);
    EXPECT_EQ(f.BLANK_OSC.NUM_CH, 1);
    EXPECT_EQ(f.BLANK_OSC.DIV_FD, 0);
    TOscRecorder rec(OSC_PROFILE(TOscKind::prd));
    TAKE_OSC_FILE(rec, f);
    const std::vector<int32_t>& samples = *rec.beams[0].F;
    ASSERT_GT(samples.size(), size_t(OSC_HISTORY + 100));
    for (int j = 0; j < int(samples.size()); ++j)
        ASSERT_EQ(samples[size_t(j)], SIM_OSC_SAMPLE(0, j - OSC_HISTORY)) << j;
}

TEST_F(CliOnSimulator, ClockShowsTheOffsetAndSetWritesTheWorkstationsTime)
{
    // The terminal runs 50 minutes behind the workstation.
    CliRun r = run({QStringLiteral("clock")});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Терминал:        2026-12-13 22:00:00.000\n"))) << r.out.toStdString();
    // The offset is the terminal's time less the workstation's: 22:00 less 22:50 is -50 * 60 =
    // -3000 s, so a minus sign means the terminal is behind.
    EXPECT_TRUE(r.out.contains(QStringLiteral("Смещение:        -3000.000 с\n"))) << r.out.toStdString();

    // Neither clock moves during the test, so after setting the offset is exactly zero, shown with
    // a plus sign.
    r = run({QStringLiteral("clock"), QStringLiteral("--set")});
    ASSERT_EQ(r.code, EXIT_OK) << r.err.toStdString();
    bool ok = false;
    const QDateTime terminal = CLOCKTODATETIME(sim->clock(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(terminal.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
        wallNow.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Смещение:        +0.000 с\n"))) << r.out.toStdString();
}

// Drives the questions of a restore through readLine, which stands in for the keyboard and notes
// for each question whether the typed text would be shown.
TEST_F(CliOnSimulator, RestoreAsksOnTheTerminalAndTheCodeIsNotEchoed)
{
    const QString archive = rewritten(saveAll(), raiseInputCheckPeriod);
    // One answer for each question, in the order asked; the short and the full form of "yes" must
    // both be accepted.
    QStringList answers = {QStringLiteral("д"), QStringLiteral("да"), QStringLiteral("6285")};
    std::vector<bool> echoes;
    const CliRun r = run({QStringLiteral("restore"), archive, QStringLiteral("--serial"), QStringLiteral("1234")}, {},
        [&](TCliEnv& env) {
            env.stdinTerminal = true;
            env.readLine = [&](bool echo) -> std::optional<QString> {
                echoes.push_back(echo);
                // When the answers run out, input ends, so an unexpected extra question gets no
                // answer instead of taking from an empty list.
                if (answers.isEmpty())
                    return std::nullopt;
                return answers.takeFirst();
            };
        });
    ASSERT_EQ(r.code, EXIT_OK) << r.out.toStdString() << r.err.toStdString();
    // The confirmation, the take-out question, then the code without echo.
    EXPECT_EQ(echoes, (std::vector<bool>{true, true, false}));
    // The code must not show up in the messages either, not just be hidden while typed.
    EXPECT_FALSE(r.err.contains(QStringLiteral("6285")));
    EXPECT_TRUE(r.out.contains(QStringLiteral("Param_in2: записан и прочитан, совпадает")));

    // Answering no to the confirmation writes nothing.
    const TDump before = settingsDump(*sim);
    // The lambda below reads this same list, so it is refilled before the second run; the first
    // answer is already a refusal.
    answers = {QStringLiteral("н")};
    const CliRun no = run({QStringLiteral("restore"), archive, QStringLiteral("--serial"), QStringLiteral("1234")}, {},
        [&](TCliEnv& env) {
            env.stdinTerminal = true;
            env.readLine = [&](bool) -> std::optional<QString> {
                return answers.isEmpty() ? std::nullopt : std::optional<QString>(answers.takeFirst());
            };
        });
    EXPECT_EQ(no.code, EXIT_REFUSED);
    // Restore prints a line for each settings block, so an empty output means that it never got as
    // far as the blocks.
    EXPECT_TRUE(no.out.isEmpty()) << no.out.toStdString();
    EXPECT_EQ(settingsDump(*sim), before);
}

TEST_F(CliOnSimulator, ExitStatusOfASilentTerminalAndOfUsageErrors)
{
    // From here on the simulator answers no request at all, so the later cases that don't end in
    // EXIT_FAILED show that the terminal was not needed for them.
    sim->setFaults({.SILENCE_EVERY = 1});
    CliRun r = run({QStringLiteral("status")});
    EXPECT_EQ(r.code, EXIT_FAILED);
    // The message names the request that stayed without an answer.
    EXPECT_TRUE(r.err.contains(QStringLiteral("rdContext"))) << r.err.toStdString();

    // Nothing listening on the port.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    // Listening for a moment gets a port number that is free, and closing gives it up again. The
    // number must be read before close(), since a closed server reports port 0.
    const quint16 port = closed.serverPort();
    closed.close();
    TCliEnv env;
    QString err;
    env.out = [](const QString&) {};
    env.err = [&err](const QString& t) { err += t; };
    // Calls runCli directly because run() always points at the simulator's own port.
    EXPECT_EQ(runCli({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:") + QString::number(port),
                         QStringLiteral("--home"), home.path(), QStringLiteral("status")},
                  env),
        EXIT_FAILED)
        << err.toStdString();

    // The simulator is still silent, so EXIT_USAGE instead of EXIT_FAILED shows that the command
    // line is checked before the terminal is asked.
    r = run({QStringLiteral("status"), QStringLiteral("--bogus")});
    EXPECT_EQ(r.code, EXIT_USAGE);
    EXPECT_TRUE(r.out.isEmpty());
    EXPECT_EQ(run({QStringLiteral("restore")}).code, EXIT_USAGE);
    // run() still adds the link and home options, so this is a line with options but without a
    // command.
    EXPECT_EQ(run({}).code, EXIT_USAGE);
    EXPECT_EQ(run({QStringLiteral("--help")}).code, EXIT_OK);
}

} // namespace
