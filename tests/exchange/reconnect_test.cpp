// Reconnecting after the line is lost, on real lines: the simulated terminal
// on a loopback TCP port that is stopped and started again, and on a
// pseudo-terminal whose far side closes and comes back under the same
// /dev/serial/by-id/ link with another pts number. The real link and its
// timers run; the retry is fired by hand (the timer's 2 s is checked, not
// waited for). Also the message a refused port gives.
#include "exchange/connection.h"
#include "exchange/exchange_rig.h"
#include "link/port_access.h"
#include "link/rs232port.h"
#include "sim_server.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <memory>

namespace {

const QString LOST_TCP = QStringLiteral("Отключён TCP клиент");
const QString LOST_COM = QStringLiteral("COM порт отключён");
const QString STABLE = QStringLiteral("/dev/serial/by-id/usb-Largon_Test_Adapter_0001-if00-port0");

// Runs the event loop (blocking in it, not spinning) until the condition
// holds; the bound only ends a failing test.
bool waitFor(const std::function<bool()>& done, int boundMs = 8000)
{
    QElapsedTimer t;
    t.start();
    QTimer keeper; // wakes the loop now and then to look at the condition
    keeper.start(20);
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

double cpuMs()
{
    timespec ts{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// The share of one core the program takes while its event loop runs for ms.
double cpuShareOver(int ms)
{
    QElapsedTimer wall;
    wall.start();
    const double before = cpuMs();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    return (cpuMs() - before) / double(wall.elapsed());
}

// The program's controller with its real link, in a home folder of its own.
struct LiveLink {
    QTemporaryDir home;
    FakeView view;
    FakePrompter prompter;
    std::unique_ptr<TSystem> sys;

    explicit LiveLink(const QString& configIni = {})
    {
        if (!configIni.isEmpty()) {
            QFile f(home.filePath(QStringLiteral("config.ini")));
            f.open(QIODevice::WriteOnly);
            f.write(configIni.toUtf8());
        }
        sys = std::make_unique<TSystem>(home.path());
        ex().setView(&view);
        ex().setPrompter(&prompter);
    }
    TExchange& ex() { return sys->exchange; }
    TConnection& connection() { return sys->exchange.connection(); }
    int told(const QString& text) const { return int(view.panelTexts(0).count(text)); }
};

struct TcpPeer {
    qint64 simNowMs = 1709647629000;
    TSimTerminal sim{[this] { return simNowMs; }};
    std::unique_ptr<TSimTcpServer> server;
    quint16 port = 0;

    bool start()
    {
        server = std::make_unique<TSimTcpServer>(sim);
        QString error;
        if (!server->listen(QHostAddress::LocalHost, port, &error))
            return false;
        port = server->port();
        return true;
    }
    void stop() { server.reset(); }
};

} // namespace

TEST(Reconnect, TcpPeerStoppedAndStartedAgain)
{
    TcpPeer peer;
    ASSERT_TRUE(peer.start());
    LiveLink l;
    TConnection& c = l.connection();
    l.ex().START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QString::number(peer.port), {}});
    ASSERT_TRUE(waitFor([&] { return l.ex().linked(); }));
    EXPECT_TRUE(c.reconnect()) << "on unless config.ini turns it off";

    peer.stop();
    ASSERT_TRUE(waitFor([&] { return c.reconnecting(); }));
    EXPECT_FALSE(l.ex().isOpen());
    EXPECT_FALSE(l.ex().linked());
    EXPECT_EQ(l.view.panel[0], LOST_TCP);
    EXPECT_EQ(l.view.caption, QStringLiteral("Отключить")) << "pressing it ends the attempts";
    EXPECT_EQ(l.view.hint, QStringLiteral("Tcp порт закрыт"));
    EXPECT_TRUE(c.retryTimer().isActive());
    EXPECT_TRUE(c.retryTimer().isSingleShot());
    EXPECT_EQ(c.retryTimer().interval(), TConnection::RECONNECT_MS);
    EXPECT_EQ(TConnection::RECONNECT_MS, 2000);

    // Waiting costs nothing: only the retry timer is left running.
    EXPECT_LT(cpuShareOver(600), 0.2);
    EXPECT_FALSE(l.ex().link().WORK());

    // An attempt while the peer is still away: quiet, and the next is armed.
    c.RETRY();
    ASSERT_TRUE(waitFor([&] { return !c.probing(); }));
    EXPECT_TRUE(c.reconnecting());
    EXPECT_TRUE(c.retryTimer().isActive());
    EXPECT_FALSE(l.ex().isOpen());

    // The peer is back on its port: the next attempt links and polling goes on.
    // That one attempt connects (at most RECONNECT_MS after the peer's return):
    // no further attempt is armed while its probe runs.
    ASSERT_TRUE(peer.start());
    c.RETRY();
    EXPECT_TRUE(c.probing());
    EXPECT_FALSE(c.retryTimer().isActive());
    ASSERT_TRUE(waitFor([&] { return l.ex().isOpen(); }));
    EXPECT_FALSE(c.retryTimer().isActive());
    ASSERT_TRUE(waitFor([&] { return l.ex().linked(); }));
    EXPECT_FALSE(c.reconnecting());
    EXPECT_EQ(l.view.caption, QStringLiteral("Отключить"));
    EXPECT_TRUE(l.view.panel[0].startsWith(QStringLiteral("TCP : порт="))) << qPrintable(l.view.panel[0]);
    const uint64_t sent = l.ex().link().COUNTERS().SESSION.SENT;
    ASSERT_TRUE(waitFor([&] { return l.ex().link().COUNTERS().SESSION.SENT > sent + 10; }));

    EXPECT_EQ(l.told(LOST_TCP), 1) << "the loss is told once";
    EXPECT_TRUE(l.prompter.errors.isEmpty());
}

TEST(Reconnect, NoAttemptAfterDisconnectOrWithTheSettingOff)
{
    struct Case {
        const char* what;
        QString config;
        bool pressDisconnect;
    };
    const Case cases[] = {
        {"Отключить pressed while waiting", {}, true},
        {"reconnect=0 in config.ini", QStringLiteral("[main_form]\nreconnect=0\n"), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        TcpPeer peer;
        ASSERT_TRUE(peer.start());
        LiveLink l(k.config);
        TConnection& c = l.connection();
        l.ex().START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QString::number(peer.port), {}});
        ASSERT_TRUE(waitFor([&] { return l.ex().linked(); }));

        peer.stop();
        ASSERT_TRUE(waitFor([&] { return !l.ex().isOpen(); }));
        EXPECT_EQ(c.reconnecting(), k.pressDisconnect);
        if (k.pressDisconnect)
            l.ex().ALINKEXECUTE();
        EXPECT_FALSE(c.reconnecting());
        EXPECT_FALSE(c.retryTimer().isActive());
        EXPECT_EQ(l.view.caption, QStringLiteral("Подключить"));
        EXPECT_EQ(l.view.panel[0], LOST_TCP);

        ASSERT_TRUE(peer.start());
        c.RETRY(); // a late timer changes nothing
        EXPECT_LT(cpuShareOver(300), 0.2);
        EXPECT_FALSE(l.ex().isOpen());
        EXPECT_EQ(peer.server->connections(), 0);

        // The setting is kept as it was found.
        l.ex().CLOSE_INI();
        QSettings ini(l.home.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        EXPECT_EQ(ini.value(QStringLiteral("main_form/reconnect")).toInt(), k.config.isEmpty() ? 1 : 0);
    }
}

TEST(Reconnect, AdapterPulledAndPluggedBackUnderItsStableName)
{
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "event-driven port" : "blocking port");
        // The machine's /dev/serial/by-id/, as a fixture tree.
        QTemporaryDir root;
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev/serial/by-id")));
        const QString linkPath = root.path() + STABLE;
        qint64 simNowMs = 1709647629000;
        TSimTerminal sim{[&] { return simNowMs; }};
        auto first = std::make_unique<TSimPtyServer>(sim);
        QString error;
        ASSERT_TRUE(first->open(linkPath, &error)) << error.toStdString();
        const QString firstTty = first->slaveName();

        LiveLink l(async ? QStringLiteral("[main_form]\nasinc_mode=1\n") : QString());
        TConnection& c = l.connection();
        c.setDeviceRoot(root.path());
        l.ex().START({TLinkChoice::Kind::Port, {}, {}, STABLE});
        ASSERT_TRUE(l.ex().isOpen()) << l.prompter.errors.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(l.view.panel[0].startsWith(
            QStringLiteral("подключён COM порт ") + RS232SHORTNAME(firstTty) + QLatin1Char(' ')))
            << qPrintable(l.view.panel[0]);
        ASSERT_TRUE(waitFor([&] { return l.ex().linked(); }));
        EXPECT_EQ(c.portShown(), RS232SHORTNAME(firstTty));

        // The adapter is pulled: its far side closes and udev removes its link.
        // (The next one is opened first, so that it gets another pts number.)
        auto second = std::make_unique<TSimPtyServer>(sim);
        ASSERT_TRUE(second->open({}, &error)) << error.toStdString();
        ASSERT_NE(second->slaveName(), firstTty);
        first.reset();
        ASSERT_FALSE(QFileInfo(linkPath).isSymLink());
        ASSERT_TRUE(waitFor([&] { return c.reconnecting(); }));
        EXPECT_FALSE(l.ex().isOpen());
        EXPECT_EQ(l.view.panel[0], LOST_COM);
        EXPECT_EQ(l.view.caption, QStringLiteral("Отключить"));
        EXPECT_LT(cpuShareOver(600), 0.2);
        c.RETRY(); // not back yet
        EXPECT_TRUE(c.reconnecting());
        EXPECT_TRUE(c.retryTimer().isActive());

        // Plugged back: the same stable name, another tty.
        ASSERT_TRUE(QFile::link(second->slaveName(), linkPath));
        c.RETRY(); // the attempt opens the port at once
        ASSERT_TRUE(l.ex().isOpen());
        EXPECT_FALSE(c.retryTimer().isActive());
        ASSERT_TRUE(waitFor([&] { return l.ex().linked(); }));
        EXPECT_FALSE(c.reconnecting());
        EXPECT_TRUE(l.view.panel[0].startsWith(
            QStringLiteral("подключён COM порт ") + RS232SHORTNAME(second->slaveName()) + QLatin1Char(' ')))
            << qPrintable(l.view.panel[0]);
        EXPECT_EQ(c.portShown(), RS232SHORTNAME(second->slaveName()));
        EXPECT_EQ(l.told(LOST_COM), 1);
        EXPECT_TRUE(l.prompter.errors.isEmpty()) << l.prompter.errors.join(QLatin1Char('\n')).toStdString();

        l.ex().ALINKEXECUTE();
        EXPECT_FALSE(l.ex().isOpen());
        QFile::remove(linkPath);
    }
}

TEST(PortChoice, ATtyIsKeptByItsStableNameAndShownByItsTty)
{
    QTemporaryDir root;
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("dev/serial/by-id")));
    ASSERT_TRUE(QFile::link(QStringLiteral("../../ttyUSB3"), root.path() + STABLE));
    LiveLink l;
    TConnection& c = l.connection();
    c.setDeviceRoot(root.path());
    c.setPortName(QStringLiteral("ttyUSB3"));
    EXPECT_EQ(c.SDEVICE(), STABLE);
    EXPECT_EQ(c.portName(), QStringLiteral("ttyUSB3"));
    c.setPortName(QStringLiteral("ttyUSB9")); // no stable name: kept as it is
    EXPECT_EQ(c.SDEVICE(), QStringLiteral("ttyUSB9"));
    c.setPortName(STABLE);
    EXPECT_EQ(c.portShown(), QStringLiteral("ttyUSB3"));
    QFile::remove(root.path() + STABLE); // unplugged: the name itself is shown
    EXPECT_EQ(c.portShown(), STABLE);
    c.setPortName(STABLE);
    l.ex().CLOSE_INI();
    QSettings ini(l.home.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    EXPECT_EQ(ini.value(QStringLiteral("main_form/com_port")).toString(), STABLE);
}

TEST(PortChoice, ARefusedPortTellsHowToGetAccess)
{
    for (const bool async : {true, false}) {
        SCOPED_TRACE(async ? "event-driven port" : "blocking port");
        qint64 simNowMs = 1709647629000;
        TSimTerminal sim{[&] { return simNowMs; }};
        TSimPtyServer pty(sim);
        QString error;
        ASSERT_TRUE(pty.open({}, &error)) << error.toStdString();
        LiveLink l(async ? QStringLiteral("[main_form]\nasinc_mode=1\n") : QString());
        l.ex().START({TLinkChoice::Kind::Port, {}, {}, pty.slaveName()});
        ASSERT_TRUE(l.ex().isOpen());
        l.ex().ALINKEXECUTE();
        ASSERT_FALSE(l.ex().isOpen());

        // The system refuses the open (the user is not in the port's group).
        auto refuse = [](const char*, int) {
            errno = EACCES;
            return -1;
        };
        l.ex().link().COMPORT()->OPENDEVICE = refuse;
        l.ex().link().SERIALPORT()->OPENDEVICE = refuse;
        l.ex().ALINKEXECUTE();
        EXPECT_FALSE(l.ex().isOpen());
        EXPECT_FALSE(l.connection().reconnecting()) << "a refused connect is not retried";
        ASSERT_EQ(l.prompter.errors.size(), 1);
        const QString code = async ? QStringLiteral("Permission denied, Code= 2") : QStringLiteral(", Code= 13");
        EXPECT_TRUE(l.prompter.errors[0].contains(code)) << qPrintable(l.prompter.errors[0]);
        const QString advice = RS232ACCESSADVICE(pty.slaveName(), RS232DEVICEGROUP(pty.slaveName()), RS232USERNAME());
        EXPECT_TRUE(l.prompter.errors[0].endsWith(QStringLiteral("\n\n") + advice)) << qPrintable(l.prompter.errors[0]);
        EXPECT_FALSE(l.view.panel[0].contains(QLatin1Char('\n'))) << "the status bar keeps one line";
    }
}
