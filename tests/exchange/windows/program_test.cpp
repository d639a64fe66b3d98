// The whole program against the simulated terminal on a loopback TCP port:
// the windows as the executable creates them, the real controller and link,
// and a prompter that answers the operator's questions by script. The event
// loop is pumped with a bound that only ends a failing test.
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "exchange/windows/status_panel.h"
#include "model/format.h"
#include "model/zip.h"
#include "modules/windows/param_form.h"
#include "modules/windows/vrxled.h"
#include "sim_server.h"
#include "sim_terminal.h"
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QTreeWidget>
#include <QtEndian>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

// Readable failure messages for texts and lists of texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

// Answers each question with the next answer the test queued (no, cancel or
// nothing when none is left) and keeps every question and message.
class ScriptedPrompter : public TPrompter {
public:
    bool askYesNo(const QString& title, const QString& text) override
    {
        questions << title + QStringLiteral(" | ") + text;
        return next(yesNo, false);
    }
    bool askOkCancel(const QString& title, const QString& text) override
    {
        questions << title + QStringLiteral(" | ") + text;
        return next(okCancel, false);
    }
    std::optional<QString> askText(const QString& title, const QString& prompt, const QString&) override
    {
        questions << title + QStringLiteral(" | ") + prompt;
        return next(texts, std::optional<QString>());
    }
    Password askPassword(const QString& name) override
    {
        questions << QStringLiteral("password");
        return {name, std::nullopt};
    }
    void error(const QString& text) override { errors << text; }
    void information(const QString& text) override { infos << text; }

    std::deque<bool> yesNo, okCancel;
    std::deque<std::optional<QString>> texts;
    QStringList questions, errors, infos;

private:
    template <class T>
    static T next(std::deque<T>& answers, T none)
    {
        if (answers.empty())
            return none;
        T a = answers.front();
        answers.pop_front();
        return a;
    }
};

// Pumps the event loop until the condition holds; the bound only ends a
// failing test, it is not what the test checks.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QString folderName(const QDateTime& t)
{
    return QStringLiteral("1234_") + t.toString(QStringLiteral("yyyy_MM_dd__hh_mm_ss"));
}

// Every file a save-everything run puts into its folder for the simulator as
// it starts: the control unit, the rack (ВЫХ1, ВХ2, ВХ16 3, БОИ, SDH, СИГН),
// the auxiliary module with its amplifier and ВЧ2 blocks, the listings and
// the journal.
QStringList expectedEntries(const QString& folder)
{
    QStringList names;
    for (const char* key :
        {"Context", "Param", "Formulars", "Param_pui", "Info", "ver_rev", "Param_vh", "Param_okprm", "Param_okprd",
            "Param_okserprd", "Param_dsprm", "Param_dsprd", "Param_dsserprd", "Param_tchprm", "Param_tchprd",
            "Param_kd", "Context_prm", "Context_prd", "Context_indik", "Param_router", "Context_out1", "Param_out1",
            "Context_in2", "Param_in2", "Context_in16_3", "Param_in16_3", "Context_boi", "Param_boi", "Context_sdh",
            "Param_sdh", "Context_sign", "Param_sign", "Context_bmk", "Param_bmk_prd", "Param_bmk_prm", "Nchs_bmk",
            "Formulars_bmk", "Param_bmk", "Context_um", "Param_um", "Context_vch2", "Param_vch2", "Events"})
        names << folder + QLatin1Char('/') + QLatin1String(key) + QStringLiteral(".br");
    names << folder + QStringLiteral("/Listing.3Tp") << folder + QLatin1Char('/') + folder + QStringLiteral(".csv")
          << folder + QStringLiteral("/Events_.csv");
    names.sort();
    return names;
}

// Settings blocks of the archive, where the simulator keeps them and how many
// of their bytes the terminal sends: most reads leave out the checksum word,
// and the archive keeps the record as it was read.
struct TStoredBlock {
    const char* key;
    uint8_t station;
    uint8_t block;
    int read;
};
const TStoredBlock STORED_BLOCKS[] = {
    {"Param", STATION_BU, SUPERVIZOR, 41},
    {"Param_pui", STATION_PUI, 0, 16},
    {"Param_vh", STATION_BU, MOD_PRD_VH, 40},
    {"Param_tchprd", STATION_BU, MOD_PRD_TCH, 148}, // paged
    {"Param_kd", STATION_BU, SERVICE_KD, 14},
    {"Param_out1", 32, 0, 30},
    {"Param_in2", 33, 0, 30},
    {"Param_in16_3", 34, 0, 34},
    {"Param_sdh", 37, 0, 22},
    {"Param_sign", 39, 0, 5},
    {"Param_bmk", STATION_BMK, 16, 22},
    {"Param_bmk_prd", STATION_BMK, MOD_BMK_PRD, 10},
    {"Param_um", 16, 0, 7},
    {"Param_vch2", 17, 0, 7},
};
// The rack or module slot whose copy holds a block of that station.
int slotOf(const TStoredBlock& b)
{
    if (b.station >= 32)
        return b.station - 32;
    if (b.station >= 16 && b.station < 21)
        return b.station - 16;
    return 0;
}
std::string sent(const TSimTerminal& sim, const TStoredBlock& b)
{
    return sim.block(b.station, b.block).left(b.read).toHex(' ').toStdString();
}
std::string kept(const QByteArray& bytes, const TStoredBlock& b)
{
    return bytes.left(b.read).toHex(' ').toStdString();
}

// What the configuration window's slot combos show for that rack.
const QStringList RACK_SHOWN = {"ВЫХ", "ВХ", "ВХ16", "Отсутствует", "БОИ", "ЦК SDH", "Отсутствует", "СИГН"};

class ProgramOnSimulator : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        while (QApplication::overrideCursor()) // the hourglass is part of what is checked
            QApplication::restoreOverrideCursor();
        savedLocale = formatLocale();
        const QLocale ru(QLocale::Russian, QLocale::Russia);
        setFormatLocale(ru);
        // The terminal's clock stands still and it makes no journal entries by itself.
        const qint64 simMs = QDateTime(QDate(2026, 12, 13), QTime(22, 0), QTimeZone::utc()).toMSecsSinceEpoch();
        sim = std::make_unique<TSimTerminal>([simMs] { return simMs; }, simMs);
        sim->setEventPeriod(0);
        server = std::make_unique<TSimTcpServer>(*sim);
        QString error;
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();

        sys = std::make_unique<TSystem>(home.path());
        sys->exchange.now = [this] { return wallNow; };
        program = std::make_unique<TProgram>(*sys, prompter);
        program->eventForm().now = [this] { return wallNow; };
        program->eventForm().locale = ru;
        files = sys->filesDir() + QLatin1Char('/');

        main().show();
        sys->exchange.START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QString::number(server->port()), {}});
        main().afterStart();
        // The link's tick a third of the program's: waits and repeats are
        // counted in ticks, so only the runs get shorter.
        sys->exchange.link().SETTIMERPOLLING(10);
    }
    void TearDown() override
    {
        program.reset();
        while (QApplication::overrideCursor()) // a failed run may leave it
            QApplication::restoreOverrideCursor();
        server.reset();
        sys.reset();
        sim.reset();
        setFormatLocale(savedLocale);
    }

    Tmain_form& main() { return program->mainForm(); }
    TDeviceImage& image() { return sys->image; }
    // What lies under Files/, names joined by blanks.
    std::string filesEntries() const
    {
        return QDir(files)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)
            .join(QLatin1Char(' '))
            .toStdString();
    }
    bool linked() { return sys->exchange.state().LINKED && main().status->led_link->state() == GREEN_LED; }

    // The first context starts the second after which the program asks for
    // the serial number and whether to save everything. The answers are
    // queued first; the second's end is then called directly, unless it
    // came already while the loop was pumped.
    void answerStartPrompt(bool saveEverything)
    {
        prompter.texts.push_back(QStringLiteral("1234"));
        prompter.okCancel.push_back(saveEverything);
        ASSERT_TRUE(pumpUntil([&] { return main().Timer2.isActive() || sys->exchange.state().FLAG_CANCELED_SAVE_ALL; }));
        if (main().Timer2.isActive()) {
            main().Timer2.stop();
            main().ONTIMER2();
        }
        EXPECT_EQ(image().SDEVNUM, QStringLiteral("1234"));
    }

    // Pumps a read-all run that has started until it ends; what it went through.
    struct TRun {
        bool ended = false;
        int lastStage = 0; // the highest stage seen
        bool busy = false; // the hourglass was shown while it ran
    };
    TRun pumpRun(int boundMs = 10000)
    {
        TRun r;
        r.ended = pumpUntil(
            [&] {
                r.lastStage = std::max(r.lastStage, sys->exchange.state().STAGE_REQ);
                r.busy = r.busy || QApplication::overrideCursor() != nullptr;
                return sys->exchange.state().STAGE_REQ == ST_NONE;
            },
            boundMs);
        return r;
    }
    void startSaveEverything()
    {
        main().updateActions();
        QAction* a = main().action(QStringLiteral("aReadAll"));
        ASSERT_TRUE(a->isEnabled());
        a->trigger();
        ASSERT_NE(sys->exchange.state().STAGE_REQ, ST_NONE);
    }

    // A run whose terminal falls silent at a stage; `keepsFolder`: the stop
    // came after the parameter part had filled its folder.
    void silenceMidRunThenRecover(const std::function<bool(int stage)>& silenceAt, bool keepsFolder);

    // One complete archive of the run stamped t, and nothing else under Files/.
    void expectOnlyTheArchiveOf(const QDateTime& t)
    {
        const QString folder = folderName(t);
        ASSERT_EQ(filesEntries(), (folder + QStringLiteral(".zip")).toStdString());
        QStringList names = ZIP_ENTRY_NAMES(files + folder + QStringLiteral(".zip"));
        names.sort();
        EXPECT_EQ(
            names.join(QLatin1Char('\n')).toStdString(), expectedEntries(folder).join(QLatin1Char('\n')).toStdString());
    }

    QTemporaryDir home;
    QLocale savedLocale;
    QDateTime wallNow{QDate(2026, 12, 13), QTime(22, 50, 0)};
    ScriptedPrompter prompter;
    std::unique_ptr<TSimTerminal> sim;
    std::unique_ptr<TSimTcpServer> server;
    std::unique_ptr<TSystem> sys;
    std::unique_ptr<TProgram> program;
    QString files;
};

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(ProgramOnSimulator, SaveEverythingFromTheStartPromptArchivesTheWholeTerminal)
{
    ASSERT_NO_FATAL_FAILURE(answerStartPrompt(true));
    EXPECT_EQ(prompter.questions,
        (QStringList{"Пользователь  | Введите серийный номер",
            "Cерийный номер : 1234 | Сохранить параметры и события в ZIP файл?"}));
    // The next empty queue starts the run.
    ASSERT_TRUE(pumpUntil([&] { return sys->exchange.state().STAGE_REQ != ST_NONE; }));
    const TRun run = pumpRun();
    ASSERT_TRUE(run.ended) << "stuck at stage " << sys->exchange.state().STAGE_REQ;
    EXPECT_GE(run.lastStage, ST_EV_1); // through the journal
    EXPECT_TRUE(run.busy);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(main().lblProgress->text(), QStringLiteral("100%"));
    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('|').toStdString();

    const QString folder = folderName(wallNow);
    ASSERT_NO_FATAL_FAILURE(expectOnlyTheArchiveOf(wallNow));
    // One box at the very end: the parameter part shows none of its own.
    ASSERT_EQ(prompter.infos.size(), 1);
    EXPECT_TRUE(prompter.infos[0].startsWith(QStringLiteral("Окончена запись файла\n") + folder + ".zip"))
        << prompter.infos[0].toStdString();
    EXPECT_NE(main().treeNode(folder + QStringLiteral(".zip")), nullptr);

    // What was packed is what the terminal holds.
    QTemporaryDir out;
    ASSERT_TRUE(UNPACKFILES(files + folder + QStringLiteral(".zip"), out.path()).ok());
    const QString dir = out.filePath(folder) + QLatin1Char('/');
    for (const TStoredBlock& b : STORED_BLOCKS)
        EXPECT_EQ(kept(readFile(dir + b.key + ".br"), b), sent(*sim, b)) << b.key;
    // The whole journal, read again from its start.
    const QByteArray events = readFile(dir + QStringLiteral("Events.br"));
    ASSERT_GE(events.size(), 12);
    const auto* e = reinterpret_cast<const uchar*>(events.constData());
    EXPECT_EQ(qFromLittleEndian<qint32>(e), events.size());
    EXPECT_EQ(qFromLittleEndian<qint32>(e + 4), 3);
    EXPECT_EQ(qFromLittleEndian<qint32>(e + 8), qint32(sim->events().size()));
}

TEST_F(ProgramOnSimulator, AnArchiveLoadedFromTheTreeRestoresTheBlocksAndTheJournal)
{
    ASSERT_NO_FATAL_FAILURE(answerStartPrompt(false));
    ASSERT_TRUE(pumpUntil([&] { return linked(); }));
    ASSERT_NO_FATAL_FAILURE(startSaveEverything());
    ASSERT_TRUE(pumpRun().ended) << "stuck at stage " << sys->exchange.state().STAGE_REQ;
    const QString archive = folderName(wallNow) + QStringLiteral(".zip");
    ASSERT_EQ(filesEntries(), archive.toStdString());

    // Forget what was read: blocks zeroed, journal emptied.
    for (const TStoredBlock& b : STORED_BLOCKS)
        ASSERT_TRUE(
            image().setBlockBytes(b.key, QByteArray(qsizetype(TDeviceImage::blockSize(b.key)), '\0'), slotOf(b)));
    Tparam_form& param = program->paramForm();
    param.REFRESH_PARAM();
    auto slotsShown = [&] {
        QStringList shown;
        for (int k = 0; k < 8; ++k)
            shown << param.findChild<QComboBox*>(QStringLiteral("cbSlot%1_tip").arg(k))->currentText();
        return shown;
    };
    ASSERT_EQ(slotsShown(), QStringList(8, QStringLiteral("Отсутствует")));
    Tevent_form& journal = program->eventForm();
    const int rowsRead = journal.model().rowCount();
    ASSERT_GT(rowsRead, 0);
    journal.aResetEvent();
    ASSERT_EQ(journal.model().rowCount(), 0);

    // Loaded back through the tree's pop-up command; nothing pumps meanwhile,
    // so every block below came from the archive.
    QTreeWidgetItem* node = main().treeNode(archive);
    ASSERT_NE(node, nullptr);
    main().TreeView1->setCurrentItem(node);
    QAction* load = main().pmTree->findChild<QAction*>(QStringLiteral("pmTreeLoadFile"));
    ASSERT_NE(load, nullptr);
    load->trigger();

    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('|').toStdString();
    ASSERT_FALSE(prompter.infos.isEmpty());
    EXPECT_TRUE(prompter.infos.last().startsWith(QStringLiteral("Окончена загрузка файла\n") + archive))
        << prompter.infos.last().toStdString();
    for (const TStoredBlock& b : STORED_BLOCKS)
        EXPECT_EQ(kept(image().blockBytes(b.key, slotOf(b)), b), sent(*sim, b)) << b.key;
    EXPECT_EQ(slotsShown(), RACK_SHOWN);
    EXPECT_EQ(main().StatusBar1[1]->text(), QStringLiteral("Загружены все файлы"));
    EXPECT_EQ(main().lblProgress->text(), QStringLiteral("100%"));
    EXPECT_EQ(journal.model().rowCount(), rowsRead);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    // What was unpacked is gone again.
    EXPECT_EQ(filesEntries(), archive.toStdString());
}

// The terminal falls silent in the middle of a save-everything run: the run
// ends by itself with the stage it stopped at, leaves nothing half-made under
// Files/, and once the terminal answers again the program finds it and a new
// run completes.
void ProgramOnSimulator::silenceMidRunThenRecover(const std::function<bool(int stage)>& silenceAt, bool keepsFolder)
{
    ASSERT_NO_FATAL_FAILURE(answerStartPrompt(false));
    ASSERT_TRUE(pumpUntil([&] { return linked(); }));
    const QDateTime firstRun = wallNow;
    ASSERT_NO_FATAL_FAILURE(startSaveEverything());
    ASSERT_TRUE(pumpUntil([&] { return silenceAt(sys->exchange.state().STAGE_REQ); }));
    const int stage = sys->exchange.state().STAGE_REQ;
    sim->setFaults({.SILENCE_EVERY = 1});

    const TRun stopped = pumpRun();
    ASSERT_TRUE(stopped.ended) << "still waiting at stage " << sys->exchange.state().STAGE_REQ;
    // The stage waiting for the first unanswered request is the last one seen.
    EXPECT_EQ(
        main().StatusBar1[1]->text(), QStringLiteral("Чтение прервано: ") + sys->exchange.stageText(stopped.lastStage))
        << "silent from stage " << stage;
    EXPECT_FALSE(linked());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(image().FLAG_SAVE_ALL);
    // No archive is made of a broken run. A folder the parameter part had
    // already filled stays for inspection, as the folder of any failed save.
    const QString kept = folderName(firstRun);
    EXPECT_EQ(filesEntries(), keepsFolder ? kept.toStdString() : std::string());
    if (keepsFolder)
        EXPECT_TRUE(QFile::exists(files + kept + QStringLiteral("/Param.br")));

    sim->setFaults({});
    ASSERT_TRUE(pumpUntil([&] { return linked(); }));
    wallNow = wallNow.addSecs(60);
    ASSERT_NO_FATAL_FAILURE(startSaveEverything());
    ASSERT_TRUE(pumpRun().ended) << "stuck at stage " << sys->exchange.state().STAGE_REQ;
    EXPECT_EQ(main().lblProgress->text(), QStringLiteral("100%"));
    if (keepsFolder)
        ASSERT_TRUE(DELETEDIRWITHFILES(files + kept)); // the inspection is over
    EXPECT_NO_FATAL_FAILURE(expectOnlyTheArchiveOf(wallNow));
}

TEST_F(ProgramOnSimulator, ATerminalFallingSilentAmongTheBlocksEndsTheRunAndTheNextRunCompletes)
{
    silenceMidRunThenRecover([](int stage) { return stage >= ST_PARAM_OK_IN; }, false);
}

TEST_F(ProgramOnSimulator, ATerminalFallingSilentInTheJournalKeepsTheParameterFolder)
{
    silenceMidRunThenRecover([](int stage) { return stage == ST_EV_1; }, true);
}

} // namespace
