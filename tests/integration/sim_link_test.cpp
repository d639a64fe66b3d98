// The link engine polling the simulated terminal over real lines: TCP on an
// ephemeral loopback port and a pseudo-terminal opened by the link's blocking
// serial mode. The server runs on this test's event loop; the test ticks the
// link itself and lets the event loop run between ticks.
#include "link/rs232port.h"
#include "model/codepage.h"
#include "model/records.h"
#include "sim_rig.h"
#include "sim_server.h"
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct SimOverTcp : ::testing::Test, LinkDriver {
    TSimTcpServer server{sim};

    SimOverTcp()
    {
        QString why;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0, &why)) << why.toStdString();
        link.SETMODE_IO(IOTCP);
        link.TCPADDR = QStringLiteral("127.0.0.1");
        link.TCPPORT = QString::number(server.port());
        EXPECT_TRUE(link.SETUP_COM()) << link.LAST_OPEN_ERROR().TEXT.toStdString();
        pump = [] { QCoreApplication::processEvents(); };
    }
    ~SimOverTcp() override { link.CLOSE_COM(); }
};

// The rack kind an interface-block identifier addresses.
uint8_t kindOf(const QString& id)
{
    if (id.contains(QStringLiteral("_boi")))
        return I_BOI;
    const struct {
        const char* suffix;
        uint8_t tip;
    } kinds[] = {{"_in16", I_VH16}, {"_out16", I_VIH16}, {"_in", I_VH}, {"_out", I_VIH}, {"_sign", I_SIGN},
        {"_sdh", I_SDH}, {"_ta_ats", I_AUTS}, {"_mmo", I_MMO}};
    for (const auto& k : kinds)
        if (id.endsWith(QLatin1String(k.suffix)))
            return k.tip;
    return 0;
}

// The values a computed identifier needs, for a whole-catalogue run.
TReqArgs argsFor(const TReqDef& d)
{
    TReqArgs a;
    const QString id = QString::fromLatin1(d.ID);
    if (d.RULE == TStationRule::RACK_SLOT)
        a.SLOT = 5;
    if (d.RULE == TStationRule::BMK_SLOT)
        a.SLOT = id.endsWith(QStringLiteral("_um")) ? 0 : 2; // УМ in slot 0, ВЧ1 in slot 2
    if (d.ARGS & ARG_CONTEXT)
        a.VERS_PO_PUI = 52;
    if (d.ARGS & ARG_PAGE)
        a.PAGE = 0;
    if (d.ARGS & ARG_COUNT)
        a.COUNT = d.COUNT_BYTE;
    if (d.ARGS & ARG_START)
        a.START = d.CODE_FUNC == READ_DATA_HOST_EVENT_BUF ? 1
            : id == QStringLiteral("rdDsp_boi")           ? DSP_BOI_RETR
            : id == QStringLiteral("rdDataDsp")           ? DSP_GIST_1
                                                          : 0xD000;
    return a;
}

// What a write sends so that the terminal takes it: the block it holds
// (checksum word and all), a valid clock, a command.
QByteArray payloadFor(const TReqDef& d, const TReqArgs& a, const TSimTerminal& sim)
{
    TReq_mb req;
    SET_REQ_BY_ID(req, QString::fromLatin1(d.ID), a);
    switch (d.CODE_FUNC) {
    case WRITE_DATA_HOST_EEPROM:
        if (req.FADRESS == STATION_BU && EEPROM_BLOCK(req.FBEG_ADRESS) == PAGED_ROUTER.ID)
            return ROUTER_WRITE_IMAGE(sim.block(STATION_BU, PAGED_ROUTER.ID));
        return sim.block(req.FADRESS, EEPROM_BLOCK(req.FBEG_ADRESS));
    case WRITE_DATA_HOST_RAM:
        if (req.FBEG_ADRESS == RAM_ADDR(VIRT_PAGE_CLOCK, 0)) {
            QByteArray clock(8, 0);
            sim.clock().store(reinterpret_cast<uint8_t*>(clock.data()));
            return clock;
        }
        return {};
    case WRITE_HOST_SET_WORK:
    case WRITE_HOST_SET_IDLE:
    case WRITE_HOST_SET_TEST:
        return QByteArray("\xFE\x0D\x1F", 3);
    case WRITE_TAIL_EVENT_BUF:
        return QByteArray("\xFE\x0D\x00", 3);
    default:
        return {};
    }
}

// Every identifier of the catalogue, once, with the values it needs; each
// must be answered (reads with the count asked, writes confirmed) without a
// receive error or a silence in the exchange log.
void serveWholeCatalogue(LinkDriver& d)
{
    int served = 0, expected = 0;
    for (const TReqDef& def : REQ_CATALOGUE()) {
        ++expected;
        SCOPED_TRACE(def.ID);
        const QString id = QString::fromLatin1(def.ID);
        if (def.RULE == TStationRule::RACK_SLOT && d.sim.slot(5) != kindOf(id))
            d.sim.setSlot(5, kindOf(id));
        const TReqArgs a = argsFor(def);
        const TExchangeResult r = d.run(id, a, payloadFor(def, a, d.sim));
        EXPECT_FALSE(r.failed);
        if (def.MODE == moWrite) {
            EXPECT_TRUE(r.ticket);
        } else if (def.CODE_FUNC == READ_DATA_HOST_EVENT_BUF) {
            EXPECT_TRUE(r.answered);
            EXPECT_LE(r.data.size(), EVENT_PACKET);
        } else {
            EXPECT_TRUE(r.answered);
            EXPECT_EQ(r.data.size(), def.ARGS & ARG_CONTEXT ? 80 : def.COUNT_BYTE);
        }
        served += r.failed ? 0 : 1;
    }
    EXPECT_EQ(served, expected);
    EXPECT_GT(expected, 120);
    EXPECT_EQ(d.logCount(RECEIVE_ERROR), 0);
    EXPECT_EQ(d.logCount(NO_ANSWER), 0);
}

} // namespace

TEST_F(SimOverTcp, TheWholeCatalogueIsServedWithoutAReceiveError)
{
    serveWholeCatalogue(*this);
    EXPECT_EQ(server.connections(), 1);
}

TEST_F(SimOverTcp, AnswersInSmallPiecesAreAssembled)
{
    TSimFaults f;
    f.CHUNK_SIZE = 3;
    sim.setFaults(f);
    // Each pass of the event loop writes one piece; three passes per tick
    // bring an answer of 87 bytes well within its wait of 30 ticks.
    pump = [] {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    };
    for (const char* id : {"rdContext", "rdJKI", "rdVerPui", "rdContextPui", "rdRevPui", "rdRevBu", "rdFormular"}) {
        SCOPED_TRACE(id);
        EXPECT_TRUE(run(QString::fromLatin1(id), {.VERS_PO_PUI = 52}).answered);
    }
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);
    EXPECT_GT(link.GETSTRLIST().filter(QStringLiteral("Ожидание приема ответного кадра")).size(), 7);
}

TEST_F(SimOverTcp, ADroppedConnectionIsReportedAndAReconnectRecovers)
{
    TSimFaults f;
    f.DROP_AFTER = 3;
    sim.setFaults(f);
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(run("rdVerPui").answered);
    const TExchangeResult lost = run("rdVerPui");
    EXPECT_FALSE(lost.answered);
    EXPECT_TRUE(lost.failed);

    sim.setFaults({});
    link.CLOSE_COM();
    ASSERT_TRUE(link.SETUP_COM()) << link.LAST_OPEN_ERROR().TEXT.toStdString();
    EXPECT_TRUE(run("rdVerPui").answered);
    EXPECT_EQ(server.connections(), 2);
}

TEST_F(SimOverTcp, OversizeAndStrayBytesOnTheWire)
{
    TSimFaults f;
    f.STRAY_BYTES = 2;
    sim.setFaults(f);
    EXPECT_EQ(run("rdParam").data.size(), 41);
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);

    // An announced length the link's frame buffer cannot hold is a receive
    // error; the repeat gets a proper answer.
    f = {};
    f.OVERSIZE_EVERY = 2;
    f.OVERSIZE_EXTRA = 5000;
    sim.setFaults(f);
    EXPECT_TRUE(run("rdVerPui").answered);
    const TExchangeResult r = run("rdParam");
    EXPECT_EQ(r.data.size(), 41);
    EXPECT_EQ(logCount(RECEIVE_ERROR), 1);
}

TEST(SimOverPty, TheBlockingSerialModeIsServed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString linkPath = dir.filePath(QStringLiteral("ttySIM0"));
    LinkDriver d;
    {
        TSimPtyServer pty(d.sim);
        QString why;
        ASSERT_TRUE(pty.open(linkPath, &why)) << why.toStdString();
        EXPECT_EQ(QFileInfo(linkPath).symLinkTarget(), pty.slaveName());

        d.link.SETMODE_IO(IONORMAL);
        d.link.BAUD = 57600;
        ASSERT_TRUE(d.link.SETUP_COM(pty.slaveName())) << d.link.LAST_OPEN_ERROR().TEXT.toStdString();
        // A second descriptor on the slave, only watched: the pump waits for
        // the answer to reach the line instead of guessing a time.
        const int watch = ::open(pty.slaveName().toLocal8Bit().constData(), O_RDONLY | O_NOCTTY | O_NONBLOCK);
        ASSERT_GE(watch, 0);
        d.pump = [watch] {
            QCoreApplication::processEvents();
            pollfd p{watch, POLLIN, 0};
            ::poll(&p, 1, 5);
            QCoreApplication::processEvents();
        };

        // The front panel's first display line, in its code page.
        const QByteArray jki = d.run("rdJKI").data;
        EXPECT_EQ(CP1251_TO_UTF8(jki.left(20)).trimmed(), QStringLiteral("БУ: ВВЕДЁН"));
        serveWholeCatalogue(d);

        QByteArray param = d.sim.block(STATION_BU, 16);
        param[0] = char(30);
        SET_KSUM(size_t(param.size()), reinterpret_cast<uint8_t*>(param.data()));
        EXPECT_TRUE(d.run("wrParam", {}, param).ticket);
        EXPECT_EQ(d.run("rdParam").data, param);
        for (const TPage& p : PLAN_PAGED_READ(PAGED_TCH_PRD, 148))
            EXPECT_EQ(d.run("rdParamTchPrd", {.PAGE = EEPROM_PAGE(p.START), .COUNT = p.COUNT}).data.size(), p.COUNT);

        EXPECT_EQ(d.logCount(RECEIVE_ERROR), 0);
        EXPECT_EQ(d.logCount(NO_ANSWER), 0);
        d.link.CLOSE_COM();
        ::close(watch);
    }
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink()); // removed with the server
}

// The same line through the event-driven serial port: its worker threads
// hand the bytes to this thread, where the link assembles them.
TEST(SimOverPty, TheEventDrivenModeIsServed)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    LinkDriver d;
    TSimPtyServer pty(d.sim);
    QString why;
    ASSERT_TRUE(pty.open(dir.filePath(QStringLiteral("ttySIM1")), &why)) << why.toStdString();

    d.link.SETMODE_IO(IOEVENTS);
    ASSERT_TRUE(d.link.SETUP_COM(pty.slaveName())) << d.link.LAST_OPEN_ERROR().TEXT.toStdString();
    ASSERT_TRUE(d.link.COMPORT() && d.link.COMPORT()->ACTIVE());
    EXPECT_EQ(d.link.COMPORT()->INFOPORTSETTINGS(), RS232SHORTNAME(pty.slaveName()) + QStringLiteral(" 57600/8-E-2"));
    // The port's reader pauses before it reads, so each tick lets it run a little.
    d.pump = [] {
        QCoreApplication::processEvents();
        QThread::msleep(5);
        QCoreApplication::processEvents();
    };

    const QByteArray jki = d.run("rdJKI").data;
    EXPECT_EQ(CP1251_TO_UTF8(jki.left(20)).trimmed(), QStringLiteral("БУ: ВВЕДЁН"));
    EXPECT_EQ(d.run("rdContext", {.VERS_PO_PUI = 52}).data.size(), 80);
    QByteArray param = d.sim.block(STATION_BU, 16);
    param[0] = char(31);
    SET_KSUM(size_t(param.size()), reinterpret_cast<uint8_t*>(param.data()));
    EXPECT_TRUE(d.run("wrParam", {}, param).ticket);
    EXPECT_EQ(d.run("rdParam").data, param);
    EXPECT_EQ(d.logCount(RECEIVE_ERROR), 0);
    EXPECT_EQ(d.logCount(NO_ANSWER), 0);
    d.link.CLOSE_COM();
    EXPECT_FALSE(d.link.COMPORT()->ACTIVE());
}

namespace {

// The program in the build folder: LARGON_BUILD_DIR, or the folder above this
// test binary's (build/tests/).
QString simProgram()
{
    const QByteArray env = qgetenv("LARGON_BUILD_DIR");
    const QString dir =
        env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : QString::fromLocal8Bit(env);
    return dir + QStringLiteral("/tools/simulator/largon-sim");
}

} // namespace

TEST(SimProgram, HelpDocumentsEveryOption)
{
    const QString program = simProgram();
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "largon-sim is not built: " << program.toStdString();
    QProcess p;
    p.start(program, {QStringLiteral("--help")});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitCode(), 0);
    const QString help = QString::fromLocal8Bit(p.readAllStandardOutput());
    for (const char* option : {"--tcp", "--no-tcp", "--pty", "--state", "--dump", "--event-period", "--silence-every",
             "--silence ", "--bad-crc-every", "--oversize-every", "--oversize-extra", "--stray", "--chunk ",
             "--chunk-delay", "--drop-after", "--hostile ", "--hostile-rate", "--quiet"})
        EXPECT_TRUE(help.contains(QLatin1String(option))) << option;
    EXPECT_TRUE(help.contains(QStringLiteral("wrong checksum"))); // what happens to a refused write
}

TEST(SimProgram, DumpsItsStateAndRemovesItsLinkOnTerminate)
{
    const QString program = simProgram();
    if (!QFileInfo(program).isExecutable())
        GTEST_SKIP() << "largon-sim is not built: " << program.toStdString();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString linkPath = dir.filePath(QStringLiteral("ttySIM1"));
    const QString dump = dir.filePath(QStringLiteral("state.json"));
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, {QStringLiteral("--no-tcp"), QStringLiteral("--pty"), linkPath, QStringLiteral("--dump"), dump});
    // Wait until it says it serves, then stop it as a user would.
    QByteArray said;
    while (!said.contains("serving on") && p.waitForReadyRead(30000))
        said += p.readAll();
    ASSERT_TRUE(said.contains("serving on")) << said.toStdString();
    EXPECT_TRUE(QFileInfo(linkPath).isSymLink());
    p.terminate(); // SIGTERM
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(p.exitCode(), 0);
    EXPECT_FALSE(QFileInfo(linkPath).isSymLink());
    QFile f(dump);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject state = QJsonDocument::fromJson(f.readAll()).object();
    EXPECT_TRUE(state.contains(QStringLiteral("stations")));
    EXPECT_TRUE(state.contains(QStringLiteral("journal")));
}
