// Ports the system refuses or another program holds: the advice the user is
// given, lock files and exclusive opens that are respected, and a tty that
// has gone under an open descriptor.
#include "link/port_access.h"
#include "link/rs232port.h"
#include "link/serial_transport.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// Uses a pseudo-terminal pair as a serial port: the slave path is the port under test, and the
// master is the far side that keeps it alive. The first tests call the lock, advice and device
// query functions directly, with lock files written into temporary directories. The later ones
// drive TRS232Port and TSerialTransport against one slave and expect both to report the same
// errno. A port that opens takes the device for itself, so each must be closed before the next one
// tries.
struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        // O_CLOEXEC keeps the master out of the child processes a test starts; an inherited copy
        // would keep the pair alive after closeMaster.
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // The slave cannot be opened until both calls succeed. If a step fails the name stays
        // empty, which the tests check first.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        // Lets the destructor run after an explicit closeMaster without closing a descriptor
        // number that may be in use again.
        master = -1;
    }
};

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A process id that no process has: a child that has ended and was reaped.
qint64 endedPid()
{
    QProcess p;
    p.start(QStringLiteral("true"), {});
    if (!p.waitForStarted())
        return 0;
    // Must be read before the wait: QProcess gives 0 once the process has ended.
    const qint64 pid = p.processId();
    p.waitForFinished();
    return pid;
}

QByteArray ascii(qint64 pid)
{
    // The text form of a UUCP lock: 1234 becomes six spaces, the four digits and a newline, eleven
    // bytes in all.
    return QByteArray::number(pid).rightJustified(10, ' ') + '\n';
}

} // namespace

TEST(PortLocks, OnlyALivingOtherProcessHoldsAPort)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString lock = dir.filePath(QStringLiteral("LCK..ttyUSB0"));
    const qint64 other = ::getppid(); // alive, and not this process
    const qint64 gone = endedPid();
    ASSERT_GT(gone, 0);
    // The binary form is the raw bytes of an int in the machine's own order, so the id is narrowed
    // to int first.
    int binary = int(other);
    struct Case {
        const char* what;
        QByteArray content; // empty: no lock file
        qint64 holder;      // 0: free
    };
    const Case cases[] = {
        {"no lock file", {}, 0},
        {"a living process", ascii(other), other},
        {"the binary form", QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary), other},
        {"a process that has ended", ascii(gone), 0},
        {"this process", ascii(::getpid()), 0},
        {"not a number", "hello\n", 0},
        {"no process", ascii(0), 0},
        {"a negative pid", ascii(-1), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The lock of the case before must go, or "no lock file" would not be what its name says.
        QFile::remove(lock);
        if (!c.content.isEmpty())
            writeFile(lock, c.content);
        const auto held = RS232LOCKHOLDER(QStringLiteral("/dev/ttyUSB0"), {dir.path()});
        // An empty result counts as 0, so a stale, own, unreadable, zero or negative id must all
        // leave the port free.
        EXPECT_EQ(held ? held->PID : 0, c.holder);
        if (held) {
            EXPECT_EQ(held->FILE, lock);
            EXPECT_FALSE(held->PROGRAM.isEmpty());
        }
        EXPECT_EQ(QFile(lock).exists(), !c.content.isEmpty()) << "a lock file is never removed";
    }
}

TEST(PortAdvice, TextsTellWhatToDo)
{
    EXPECT_EQ(RS232ACCESSADVICE(QStringLiteral("/dev/ttyUSB0"), QStringLiteral("dialout"), QStringLiteral("ivan")),
        QStringLiteral("Нет доступа к порту /dev/ttyUSB0: порт принадлежит группе «dialout», а пользователь «ivan» "
                       "в неё не входит. Добавьте пользователя в группу командой «sudo usermod -aG dialout ivan» "
                       "и войдите в систему заново."));
    // For a port of group root the advice does not send the user into that group; it names
    // «dialout» instead.
    EXPECT_EQ(RS232ACCESSADVICE(QStringLiteral("/dev/ttyS0"), QStringLiteral("root"), QStringLiteral("ivan")),
        QStringLiteral("Нет доступа к порту /dev/ttyS0: порт доступен только администратору. Попросите "
                       "администратора передать порт группе «dialout» и добавить вас в неё командой "
                       "«sudo usermod -aG dialout ivan», затем войдите в систему заново."));
    const TPortLock lock{QStringLiteral("/run/lock/LCK..ttyUSB0"), 1234, QStringLiteral("minicom")};
    EXPECT_EQ(RS232OPENADVICE(QStringLiteral("ttyUSB0"), EBUSY, lock),
        QStringLiteral("Порт /dev/ttyUSB0 занят другой программой: minicom (процесс 1234), файл блокировки "
                       "/run/lock/LCK..ttyUSB0. Закройте эту программу и подключитесь снова."));
    // With no lock given and no process found on the device, the text falls back to a program
    // without a name.
    EXPECT_EQ(RS232OPENADVICE(QStringLiteral("/dev/largon-no-such-port"), EBUSY),
        QStringLiteral("Порт /dev/largon-no-such-port занят другой программой, открывшей его только для себя. "
                       "Закройте эту программу и подключитесь снова."));
    // Only some errors have advice; a missing device gives an empty string.
    EXPECT_EQ(RS232OPENADVICE(QStringLiteral("ttyUSB0"), ENOENT), QString());
    // The group named is the device's own.
    const QString access = RS232OPENADVICE(QStringLiteral("/dev/null"), EACCES);
    EXPECT_TRUE(access.startsWith(QStringLiteral("Нет доступа к порту /dev/null"))) << qPrintable(access);
    EXPECT_TRUE(access.contains(RS232USERNAME()));
}

TEST(PortAdvice, TheDevicesGroupIsNamed)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.isEmpty());
    const QString group = RS232DEVICEGROUP(pty.slave);
    ASSERT_FALSE(group.isEmpty());
    const QString advice = RS232OPENADVICE(pty.slave, EACCES);
    // For group root the command names «dialout», so the device's own group can be looked for only
    // when it is another one.
    if (group != QLatin1String("root"))
        EXPECT_TRUE(advice.contains(QStringLiteral("«sudo usermod -aG ") + group + QLatin1Char(' ') + RS232USERNAME()))
            << qPrintable(advice);
    // Who has a busy port open is named; this process is not another program.
    const int fd = ::open(QFile::encodeName(pty.slave).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(RS232PORTUSERS(pty.slave).isEmpty());
    QProcess holder;
    // The child gets the slave as its standard input and so holds it open for as long as it
    // sleeps.
    holder.setStandardInputFile(pty.slave);
    holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    // Waiting makes sure the child already runs sleep; before that it would still carry this
    // program's name.
    ASSERT_TRUE(holder.waitForStarted());
    EXPECT_EQ(RS232PORTUSERS(pty.slave), QStringList{QStringLiteral("sleep (процесс %1)").arg(holder.processId())});
    EXPECT_EQ(RS232OPENADVICE(pty.slave, EBUSY),
        QStringLiteral("Порт %1 занят другой программой: sleep (процесс %2). Закройте эту программу и подключитесь "
                       "снова.")
            .arg(pty.slave)
            .arg(holder.processId()));
    holder.kill();
    holder.waitForFinished();
    ::close(fd);
}

TEST(PortAccess, RefusedOpensSayWhy)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.isEmpty());
    // Fails the way open does, with -1 and errno set. A real permission bit would not stop a test
    // run by root.
    auto refuse = [](const char*, int) {
        errno = EACCES;
        return -1;
    };
    TRS232Port port;
    port.FSETTINGSFOROPEN.DEVICE = pty.slave;
    port.OPENDEVICE = refuse;
    try {
        port.OPEN();
        ADD_FAILURE() << "opened";
    } catch (const ERS232OpenError& e) {
        EXPECT_EQ(e.ERRORCODE, RS232ERRPERMISSIONDENIED);
        // The port translates errno into its own code but keeps the original beside it.
        EXPECT_EQ(e.SYSTEMERRORCODE, EACCES);
        EXPECT_EQ(e.MESSAGE, QStringLiteral("Permission denied"));
    }
    TSerialTransport serial;
    serial.OPENDEVICE = refuse;
    EXPECT_FALSE(serial.open(pty.slave, {}));
    EXPECT_EQ(serial.lastError(), EACCES);
}

TEST(PortAccess, APortAnotherProgramHoldsIsNotTaken)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.isEmpty());
    QTemporaryDir locks;
    ASSERT_TRUE(locks.isValid());
    // The lock is named after the last path component: for /dev/pts/5 the file is LCK..5.
    const QString tty = pty.slave.mid(pty.slave.lastIndexOf(QLatin1Char('/')) + 1);
    // Tries the same device through both classes, expects them to agree, and returns whether it
    // was refused as busy.
    auto opensAsBusy = [&](const QStringList& lockDirs) {
        bool busy = false;
        { // closed again before the other port tries: its own hold is exclusive
            TRS232Port port;
            port.FSETTINGSFOROPEN.DEVICE = pty.slave;
            port.LOCKDIRS = lockDirs;
            try {
                port.OPEN();
            } catch (const ERS232OpenError& e) {
                // Any other open error leaves busy false, so it does not pass for a held port.
                busy = e.ERRORCODE == RS232ERRDEVICEBUSY && e.SYSTEMERRORCODE == EBUSY;
            }
        }
        TSerialTransport serial;
        serial.LOCKDIRS = lockDirs;
        const bool serialBusy = !serial.open(pty.slave, {}) && serial.lastError() == EBUSY;
        EXPECT_EQ(busy, serialBusy);
        return busy;
    };
    EXPECT_FALSE(opensAsBusy({locks.path()}));

    // A UUCP lock file of a living program.
    writeFile(locks.filePath(QStringLiteral("LCK..") + tty), ascii(::getppid()));
    EXPECT_TRUE(opensAsBusy({locks.path()}));
    // Without the lock file, the next refusal can come only from the exclusive open.
    QFile::remove(locks.filePath(QStringLiteral("LCK..") + tty));

    // An exclusive open: refused even for root, whom the kernel would let in,
    // and the holder keeps its hold.
    const int holder = ::open(QFile::encodeName(pty.slave).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::ioctl(holder, TIOCEXCL), 0);
    EXPECT_TRUE(opensAsBusy({locks.path()}));
    // Asked on the holder's own descriptor: the two refused attempts must not have cleared its
    // flag.
    EXPECT_TRUE(RS232HELDEXCLUSIVE(holder));
    ::ioctl(holder, TIOCNXCL);
    // The holder still has the device open, but no longer exclusively, and that alone does not
    // make it busy.
    EXPECT_FALSE(opensAsBusy({locks.path()}));
    ::close(holder);
}

TEST(PortAccess, ATtyThatHasGoneIsSeen)
{
    Pty pty;
    ASSERT_FALSE(pty.slave.isEmpty());
    const int fd = ::open(QFile::encodeName(pty.slave).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_FALSE(RS232TTYGONE(fd));
    pty.closeMaster(); // the far side goes, as an unplugged adapter does
    // The descriptor is still open and valid here; what has gone is the terminal behind it.
    EXPECT_TRUE(RS232TTYGONE(fd));
    ::close(fd);
    // No descriptor at all is not reported as a tty that has gone.
    EXPECT_FALSE(RS232TTYGONE(-1));
}
