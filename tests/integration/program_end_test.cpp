// The program ended by a signal, as a service manager or a closed terminal
// ends it: the port is closed and "config.ini" and "serial.ini" are written
// as when the window is closed. Runs the built program on the offscreen
// platform against a TCP peer of the test's own.
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

// The program in the build folder: LARGON_BUILD_DIR, or the folder above this
// test binary's (build/tests/).
QString program()
{
    const QByteArray env = qgetenv("LARGON_BUILD_DIR");
    const QString dir =
        env.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/..") : QString::fromLocal8Bit(env);
    return dir + QStringLiteral("/src/largon");
}

} // namespace

TEST(ProgramEnd, EndingSignalsCloseThePortAndWriteTheSettings)
{
    if (!QFileInfo(program()).isExecutable())
        GTEST_SKIP() << "largon is not built: " << program().toStdString();
    for (const int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        QTemporaryDir home;
        ASSERT_TRUE(home.isValid());
        // The user's TCP peer, which a command-line choice does not replace.
        {
            QSettings serial(home.filePath(QStringLiteral("serial.ini")), QSettings::IniFormat);
            serial.setValue(QStringLiteral("tcpip/ipaddr"), QStringLiteral("10.1.2.3"));
            serial.setValue(QStringLiteral("tcpip/ipport"), QStringLiteral("7778"));
        }
        QTcpServer peer;
        ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));

        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(program(),
            {QStringLiteral("--home"), home.path(), QStringLiteral("--tcp"),
                QStringLiteral("127.0.0.1:%1").arg(peer.serverPort())});
        ASSERT_TRUE(p.waitForStarted(30000));
        // It polls once its event loop runs: the first request is the sign.
        ASSERT_TRUE(peer.waitForNewConnection(60000));
        std::unique_ptr<QTcpSocket> line(peer.nextPendingConnection());
        ASSERT_TRUE(line);
        ASSERT_TRUE(line->bytesAvailable() > 0 || line->waitForReadyRead(60000));
        EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("config.ini"))));

        ASSERT_EQ(::kill(pid_t(p.processId()), sig), 0);
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 0);
        // The socket was closed by the program.
        EXPECT_TRUE(line->state() == QAbstractSocket::UnconnectedState || !line->waitForReadyRead(5000) ||
            line->state() == QAbstractSocket::UnconnectedState);

        QSettings config(home.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        EXPECT_TRUE(config.contains(QStringLiteral("main_form/asinc_mode")));
        EXPECT_TRUE(config.contains(QStringLiteral("main_form/ext_view")));
        EXPECT_TRUE(config.contains(QStringLiteral("main_form/com_port")));
        EXPECT_EQ(config.value(QStringLiteral("main_form/reconnect")).toInt(), 1);
        QSettings serial(home.filePath(QStringLiteral("serial.ini")), QSettings::IniFormat);
        EXPECT_TRUE(serial.contains(QStringLiteral("serial/portname")));
        EXPECT_TRUE(serial.contains(QStringLiteral("timer/timepolling"))) << "written by the program, not the test";
        EXPECT_EQ(serial.value(QStringLiteral("tcpip/ipaddr")).toString(), QStringLiteral("10.1.2.3"));
    }
}
