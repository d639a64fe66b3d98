// The routing table and indication windows in the whole program against the
// simulated terminal on a loopback TCP port: both are opened from the main
// window and show the terminal's table, and a read-all run archives the
// routing table as "Param_router". The event loop is pumped with a bound that
// only ends a failing test.
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "model/format.h"
#include "model/zip.h"
#include "modules/routing_editor.h"
#include "modules/windows/indik_form.h"
#include "modules/windows/router_form.h"
#include "sim_server.h"
#include "sim_terminal.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <deque>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A real dialog would stall the event loop the tests pump, so questions are answered at once with
// a refusal, except for the text prompt, and their wording is kept. Both tests end by expecting
// the errors list to be empty and print its entries, joined by a bar, when it is not.
class Prompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        return false;
    }
    bool askOkCancel(const QString&, const QString& text) override
    {
        questions << text;
        return false;
    }
    std::optional<QString> askText(const QString&, const QString& prompt, const QString&) override
    {
        questions << prompt;
        return QStringLiteral("1234"); // the serial number asked before the save prompt
    }
    // The name comes back with an empty optional, so no password is supplied.
    Password askPassword(const QString& name) override { return {name, std::nullopt}; }
    void error(const QString& text) override { errors << text; }
    void information(const QString& text) override { infos << text; }
    QStringList questions, errors, infos;
};

// The condition is tested before the clock, so one that already holds succeeds without handling
// any event. A pass handles pending events for at most 20 ms, and false comes back once the bound,
// 10 seconds by default, is exceeded.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 10000)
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

// A file that cannot be opened gives an empty array, which the caller's size check then reports.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class RouterInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Kept so that TearDown can put it back for whatever test runs next in the process.
        savedLocale = formatLocale();
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        // The callback returns the same number as the second argument, so it does not move on
        // while the test runs.
        sim = std::make_unique<TSimTerminal>([] { return qint64(1796680800000); }, qint64(1796680800000));
        sim->setEventPeriod(0);
        server = std::make_unique<TSimTcpServer>(*sim);
        QString error;
        // Port 0 lets the system pick a free port; the number is known only after listening, and
        // START below is given it through server->port().
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        sys = std::make_unique<TSystem>(home.path());
        sys->exchange.now = [] { return QDateTime(QDate(2026, 12, 13), QTime(22, 50, 0)); };
        program = std::make_unique<TProgram>(*sys, prompter);
        program->mainForm().show();
        sys->exchange.START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QString::number(server->port()), {}});
        program->mainForm().afterStart();
        sys->exchange.link().SETTIMERPOLLING(10);
        // The save prompt's second is let run out at once.
        ASSERT_TRUE(pumpUntil(
            [&] { return program->mainForm().Timer2.isActive() || sys->exchange.state().FLAG_CANCELED_SAVE_ALL; }));
        // The wait above also ends when saving was cancelled, and then there is no timer to run
        // out. The timer is stopped before its handler is called by hand, so that it cannot fire a
        // second time.
        if (program->mainForm().Timer2.isActive()) {
            program->mainForm().Timer2.stop();
            program->mainForm().ONTIMER2();
        }
        ASSERT_TRUE(pumpUntil([&] { return sys->exchange.linked(); }));
    }
    // Objects go before those they were built on: the program before the system, the server before
    // the simulator. Resetting an empty pointer does nothing, so this also works after a SetUp
    // that stopped halfway.
    void TearDown() override
    {
        program.reset();
        // Override cursors form a stack shared by the whole application, so one left behind would
        // carry over into the next test.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        server.reset();
        sys.reset();
        sim.reset();
        setFormatLocale(savedLocale);
    }

    QTemporaryDir home;
    QLocale savedLocale;
    Prompter prompter;
    std::unique_ptr<TSimTerminal> sim;
    std::unique_ptr<TSimTcpServer> server;
    std::unique_ptr<TSystem> sys;
    std::unique_ptr<TProgram> program;
};

} // namespace

TEST_F(RouterInProgram, BothWindowsOpenFromTheMainWindowAndShowTheTerminalsTable)
{
    Tmain_form& main = program->mainForm();
    EXPECT_EQ(program->window(TFormId::router), &program->routerForm());
    EXPECT_EQ(program->window(TFormId::indik), &program->indikForm());
    Trouter_form& router = program->routerForm();
    main.action(QStringLiteral("aViewRouter"))->trigger();
    ASSERT_TRUE(router.isVisible());
    ASSERT_TRUE(pumpUntil([&] { return router.statusText(1) == QStringLiteral("Прочитана таблица маршрут. БУК"); }));
    const QByteArray table = sim->block(STATION_BU, MOD_ROUTER);
    // The expected grid is computed from the simulator's own bytes, so the test holds no second
    // copy of the table.
    EXPECT_EQ(router.editor().grid(), REFRESH_ROUTE(table).GRID);

    Tindik_form& indik = program->indikForm();
    main.action(QStringLiteral("aViewIndik"))->trigger();
    ASSERT_TRUE(indik.isVisible());
    ASSERT_TRUE(
        pumpUntil([&] { return indik.statusText(1) == QStringLiteral("Прочитаны контекст модуля индикации"); }));
    EXPECT_TRUE(indik.view().CROSS.CONNECT[0][8]); // Вх → ПРД
    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('|').toStdString();
}

TEST_F(RouterInProgram, AReadAllArchivesTheRoutingTable)
{
    Tmain_form& main = program->mainForm();
    main.updateActions();
    QAction* readAll = main.action(QStringLiteral("aReadParamAll"));
    ASSERT_TRUE(readAll && readAll->isEnabled());
    readAll->trigger();
    // The run must have begun by the time trigger returns; otherwise the wait for ST_NONE below
    // would succeed at once without anything having been read.
    ASSERT_NE(sys->exchange.state().STAGE_REQ, ST_NONE);
    ASSERT_TRUE(pumpUntil([&] { return sys->exchange.state().STAGE_REQ == ST_NONE; }, 20000))
        << "stuck at stage " << sys->exchange.state().STAGE_REQ;
    EXPECT_TRUE(prompter.errors.isEmpty()) << prompter.errors.join('|').toStdString();

    // The archive's "Param_router": the table's byte count and the table, the
    // rest of its 1000 bytes zero.
    QString archive;
    QDirIterator it(sys->filesDir(), {QStringLiteral("*.zip")}, QDir::Files, QDirIterator::Subdirectories);
    if (it.hasNext())
        archive = it.next();
    ASSERT_FALSE(archive.isEmpty());
    QTemporaryDir out;
    ASSERT_TRUE(UNPACKFILES(archive, out.path()).ok());
    QString routerFile;
    QDirIterator files(out.path(), {QStringLiteral("Param_router.br")}, QDir::Files, QDirIterator::Subdirectories);
    if (files.hasNext())
        routerFile = files.next();
    ASSERT_FALSE(routerFile.isEmpty());
    const QByteArray saved = readFile(routerFile);
    const QByteArray table = sim->block(STATION_BU, MOD_ROUTER);
    ASSERT_EQ(saved.size(), 4 + 1000);
    EXPECT_EQ(qFromLittleEndian<qint32>(saved.constData()), table.size());
    EXPECT_EQ(saved.mid(4, table.size()).toHex(' '), table.toHex(' '));
    // With a table of 100 bytes, for example, the count takes offsets 0 to 3, the table 4 to 103,
    // and the 900 bytes from 104 on must be zero.
    EXPECT_EQ(saved.mid(4 + table.size()), QByteArray(1000 - table.size(), '\0'));
}
