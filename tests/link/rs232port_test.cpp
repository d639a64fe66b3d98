// The event-driven serial port, run against a real pseudo-terminal pair: the
// slave "/dev/pts/N" is the port, the test plays the far end on the master.
#include "link/rs232port.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Runs the event loop until the condition holds, for at most two seconds.
// With metaCallsOnly the port's close timer cannot fire meanwhile.
template <class Cond>
bool pumpUntil(Cond cond, bool metaCallsOnly = false)
{
    // The condition is tested before the clock, so one that holds already returns true without
    // running any event.
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.hasExpired(2000))
            return false;
        if (metaCallsOnly) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            // poll skips a negative descriptor, so this call does nothing but wait out its one
            // millisecond.
            pollfd none{-1, 0, 0};
            ::poll(&none, 1, 1); // yield to the workers for a moment
        } else {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
    }
    return true;
}

int openFdCount()
{
    const QDir fds(QStringLiteral("/proc/self/fd"));
    // System takes in descriptors that lead to pipes, sockets and devices. The one used to read
    // this directory may be counted as well, so only differences between two counts mean anything.
    return int(fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

QByteArray patternBytes(int n)
{
    QByteArray b(n, '\0');
    // As 7 is odd, the values repeat only after 256 bytes: 13, 20, 27 and so on. A shorter buffer
    // does not hold every value.
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + 13) & 0xFF); // every value, 10, 13, 17 and 19 included
    return b;
}

struct Pty {
    int master = -1;
    QString slave;
    Pty()
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        // If any step fails the slave name stays empty, and the fixtures stop there.
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            slave = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() { closeMaster(); }
    void closeMaster()
    {
        if (master >= 0)
            ::close(master);
        master = -1;
    }
    // Reads n bytes from the master, waiting at most two seconds for each piece.
    QByteArray readMaster(int n) const
    {
        // May return more than n bytes, since a whole piece is appended, or fewer after a
        // time-out. Comparing the result with the expected bytes shows both.
        QByteArray got;
        char buf[1024];
        while (got.size() < n) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0)
                break;
            const ssize_t r = ::read(master, buf, sizeof buf);
            if (r <= 0)
                break;
            got.append(buf, r);
        }
        return got;
    }
    bool masterHasInput() const
    {
        pollfd p{master, POLLIN, 0};
        // Looks without waiting. A hang-up counts as well as data, so the answer means "bytes
        // came" only while the slave is open.
        return ::poll(&p, 1, 0) > 0;
    }
};

struct WriteEvent {
    int status;
    int nbytes;
    QByteArray data;
};

// A port on the slave side with every event recorded.
class PortOnPty : public ::testing::Test {
protected:
    // Declared before port and so destroyed after it: a port still open at the end of a test
    // closes while the far end exists.
    Pty pty;
    TRS232Port port;
    // This and the records below are destroyed before port, although its handlers write to them.
    // That works because destroying an open port calls no handler.
    std::vector<WriteEvent> writes;
    QByteArray received;
    std::vector<int> readStatuses;
    std::vector<std::pair<int, int>> lineEvents;
    // The argument of each OnAfterClose: true for a close that was asked for, false for one forced
    // by a fault.
    std::vector<bool> closes;
    int opens = 0;
    struct Fault {
        char id;
        QString func;
        int err;
        bool warning;
    };
    std::vector<Fault> faults;

    void SetUp() override
    {
        ASSERT_GE(pty.master, 0);
        ASSERT_FALSE(pty.slave.isEmpty());
        // Only settings for the next open; a test may still change them before it calls open().
        port.FSETTINGSFOROPEN.DEVICE = pty.slave;
        port.FSETTINGSFOROPEN.BAUDRATE = br057600;
        port.FSETTINGSFOROPEN.BYTESIZE = bs8bits;
        port.FSETTINGSFOROPEN.PARITY = pEven;
        port.FSETTINGSFOROPEN.STOPBITS = sbTwo;
        port.OnAfterOpen = [this] { ++opens; };
        port.OnAfterClose = [this](bool ok) { closes.push_back(ok); };
        port.OnSignalStatus = [this](int pin, int status) { lineEvents.emplace_back(pin, status); };
        port.OnSystemFault = [this](char id, const QString& f, int e, bool w) { faults.push_back({id, f, e, w}); };
        port.OnWritingProcess = [this](int s, int n, const QByteArray& d) { writes.push_back({s, n, d}); };
        // One message may arrive in several pieces, so the bytes are gathered and compared as a
        // whole.
        port.OnReadingProcess = [this](int s, int n, const QByteArray& d) {
            readStatuses.push_back(s);
            EXPECT_EQ(n, d.size());
            received += d;
        };
    }
    // Turns the exception of a refused open into a test failure. FAIL leaves only this function,
    // so the test itself runs on with a closed port.
    void open()
    {
        try {
            port.OPEN();
        } catch (const ERS232OpenError& e) {
            FAIL() << "open failed: " << e.ERRORCODE << " errno " << e.SYSTEMERRORCODE;
        }
    }
    bool writeStatusSeen(int status) const
    {
        return std::any_of(writes.begin(), writes.end(), [status](const WriteEvent& w) { return w.status == status; });
    }
};

} // namespace

// --- settings ---------------------------------------------------------------

TEST(RS232Termios, FlagsFollowTheSettings)
{
    struct Case {
        TRS232EnumByteSize size;
        TRS232EnumParity parity;
        TRS232EnumStopBits stop;
        TRS232EnumFlowControl flow;
        // Bits that must be on, bits that must be off, and the complete value expected in c_iflag.
        tcflag_t cflagSet, cflagClear, iflag;
    };
    const tcflag_t allParity = PARENB | PARODD | CMSPAR;
    // With CMSPAR set, PARODD chooses between mark and space, so pMark needs all three parity bits
    // and pSpace leaves PARODD out. ISTRIP goes only with seven data bits.
    const Case cases[] = {
        {bs8bits, pEven, sbTwo, fcNone, CS8 | PARENB | CSTOPB, PARODD | CMSPAR | CRTSCTS, INPCK},
        {bs8bits, pNone, sbOne, fcNone, CS8, allParity | CSTOPB | CRTSCTS, 0},
        {bs7bits, pOdd, sbOne, fcNone, CS7 | PARENB | PARODD, CMSPAR | CSTOPB, INPCK | ISTRIP},
        {bs8bits, pMark, sbOne, fcRtsCts, CS8 | PARENB | PARODD | CMSPAR | CRTSCTS, CSTOPB, INPCK},
        {bs8bits, pSpace, sbTwo, fcNone, CS8 | PARENB | CMSPAR | CSTOPB, PARODD | CRTSCTS, INPCK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "size " << c.size << " parity " << c.parity << " stop " << c.stop);
        termios tio{};
        // Start from a cooked, flow-controlled terminal so that every clear shows.
        tio.c_iflag = IGNBRK | BRKINT | IGNPAR | PARMRK | INLCR | IGNCR | ICRNL | IXON | IXANY | IXOFF | INPCK | ISTRIP;
        tio.c_oflag = OPOST | ONLCR;
        tio.c_cflag = CS5 | allParity | CSTOPB | CRTSCTS;
        tio.c_lflag = ISIG | ICANON | ECHO | IEXTEN;
        // Not zero at the start, so that the zeros expected below must have been written.
        tio.c_cc[VMIN] = 1;
        tio.c_cc[VTIME] = 5;
        TRS232Settings s;
        s.BAUDRATE = br057600;
        s.BYTESIZE = c.size;
        s.PARITY = c.parity;
        s.STOPBITS = c.stop;
        s.FLOWCONTROL = c.flow;
        ASSERT_TRUE(RS232SETUPTERMIOS(tio, s));
        // CSIZE is a field of several bits and is compared whole. The bit of CS7 is also on in
        // CS8, so a test of single bits would take one size for the other.
        EXPECT_EQ(tio.c_cflag & CSIZE, c.cflagSet & CSIZE);
        EXPECT_EQ(tio.c_cflag & (c.cflagSet & ~CSIZE), c.cflagSet & ~CSIZE);
        EXPECT_EQ(tio.c_cflag & c.cflagClear, 0u);
        // Receiver on, modem status lines ignored, and the lines dropped at the last close;
        // expected whatever the settings are.
        EXPECT_EQ(tio.c_cflag & (CREAD | HUPCL | CLOCAL), tcflag_t(CREAD | HUPCL | CLOCAL));
        EXPECT_EQ(tio.c_iflag, c.iflag); // every other input flag cleared
        EXPECT_EQ(tio.c_oflag & OPOST, 0u);
        EXPECT_EQ(tio.c_lflag & (ISIG | ICANON | ECHO | IEXTEN), 0u);
        // With both at zero a read returns at once with what is there, even nothing.
        EXPECT_EQ(tio.c_cc[VMIN], 0);
        EXPECT_EQ(tio.c_cc[VTIME], 0);
        EXPECT_EQ(cfgetospeed(&tio), speed_t(B57600));
        EXPECT_EQ(cfgetispeed(&tio), speed_t(B57600));
    }
}

TEST(RS232Termios, ValueOutsideItsSetIsRefused)
{
    termios tio{};
    TRS232Settings s;
    // The parities run from 0 to 4, so 5 is the first value outside. It must be refused, not taken
    // for some default.
    s.PARITY = TRS232EnumParity(5);
    EXPECT_FALSE(RS232SETUPTERMIOS(tio, s));
}

TEST(RS232Conversions, ValuesAndLetters)
{
    // The index is the enum's number, so this also fixes the order of the enumerators.
    const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(RS232BAUDRATEVALUE(TRS232EnumBaudRate(i)), rates[i]);
    EXPECT_EQ(RS232BYTESIZEVALUE(bs7bits), 7);
    EXPECT_EQ(RS232BYTESIZEVALUE(bs8bits), 8);
    const char* letters[] = {"N", "O", "E", "M", "S"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(RS232PARITYLETTER(TRS232EnumParity(i)), QString::fromLatin1(letters[i]));
    // The letter is for display, so an unknown value gives a mark instead of an error.
    EXPECT_EQ(RS232PARITYLETTER(TRS232EnumParity(5)), QStringLiteral("?"));
    EXPECT_EQ(RS232STOPBITSVALUE(sbOne), 1);
    EXPECT_EQ(RS232STOPBITSVALUE(sbTwo), 2);
}

TEST(RS232Info, SettingsText)
{
    struct Case {
        const char* device;
        TRS232EnumBaudRate rate;
        TRS232EnumByteSize size;
        TRS232EnumParity parity;
        TRS232EnumStopBits stop;
        TRS232EnumFlowControl flow;
        const char* text;
    };
    // Only the leading /dev/ is cut, so pts/3 keeps its folder. Flow control is mentioned only
    // when it is on.
    const Case cases[] = {
        {"/dev/ttyUSB0", br057600, bs8bits, pEven, sbTwo, fcNone, "ttyUSB0 57600/8-E-2"},
        {"ttyS1", br009600, bs7bits, pOdd, sbOne, fcRtsCts, "ttyS1 9600/7-O-1 RTS/CTS"},
        {"/dev/pts/3", br115200, bs8bits, pNone, sbOne, fcNone, "pts/3 115200/8-N-1"},
    };
    for (const Case& c : cases) {
        TRS232Port port;
        // Filled by position: a field added or moved in the settings shifts every value after it.
        port.FSETTINGSFOROPEN = {QString::fromLatin1(c.device), c.rate, c.size, c.parity, c.stop, c.flow, -1, false};
        // This port was never opened, so the text comes from the settings for the next open. On an
        // open port it comes from the working copy.
        EXPECT_EQ(port.INFOPORTSETTINGS(), QString::fromLatin1(c.text));
    }
}

TEST(RS232OpenError, MessagesByCode)
{
    // Code 9 has no text and behaves like 0 and -1, which are no error codes of the port.
    const std::pair<int, const char*> cases[] = {
        {1, "Port does not exist"},
        {2, "Permission denied"},
        {3, "Device is busy"},
        {4, "Port settings are not supported"},
        {5, "Signal polling are not supported"},
        {6, "Event not being created"},
        {7, "Pipe not being created"},
        {8, "Thread not being created"},
        {10, "Other error"},
        {9, ""},
        {0, ""},
        {-1, ""},
    };
    for (const auto& [code, text] : cases) {
        // The system error 5 is only carried along; the text depends on the first code alone.
        const ERS232OpenError e(QStringLiteral("/dev/ttyS0"), code, 5);
        EXPECT_EQ(e.MESSAGE, QString::fromLatin1(text)) << code;
        EXPECT_STREQ(e.what(), text);
        EXPECT_EQ(e.ERRORCODE, code);
        EXPECT_EQ(e.SYSTEMERRORCODE, 5);
        EXPECT_EQ(e.PORTNAME, QStringLiteral("/dev/ttyS0"));
    }
}

// --- names --------------------------------------------------------------------

TEST(RS232Names, LongAndShortNames)
{
    // An empty name becomes the folder /dev/ itself, which is no device and is refused when used
    // as one.
    const std::tuple<const char*, const char*, const char*> cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/ttyS1", "/dev/ttyS1", "ttyS1"},
        {"/dev/pts/4", "/dev/pts/4", "pts/4"},
        {"", "/dev/", ""},
    };
    for (const auto& [name, longName, shortName] : cases) {
        EXPECT_EQ(RS232LONGNAME(QString::fromLatin1(name)), QString::fromLatin1(longName));
        EXPECT_EQ(RS232SHORTNAME(QString::fromLatin1(name)), QString::fromLatin1(shortName));
    }
}

TEST(RS232Names, SortByTextThenNumber)
{
    QStringList names = {"ttyUSB0", "ttyS10", "ttyS1", "ttyACM0", "ttyS0", "ttyS2"};
    // The comparison gives a negative, zero or positive number; std::sort needs a strict "less",
    // hence the test against 0.
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return COMPAREALPHABETANDNUMBER(a, b) < 0; });
    EXPECT_EQ(names.join(','), QStringLiteral("ttyACM0,ttyS0,ttyS1,ttyS2,ttyS10,ttyUSB0"));

    // Names without a number, only digits, or numbers too long for any integer
    // still compare consistently: antisymmetric and zero only for equal names.
    const QStringList odd = {"console", "tty", "tty0", "ttyS01", "ttyS1", "12", "3", "ttyS99999999999999999999999",
        "ttyS100000000000000000000000", ""};
    for (const QString& a : odd)
        for (const QString& b : odd) {
            const int ab = COMPAREALPHABETANDNUMBER(a, b), ba = COMPAREALPHABETANDNUMBER(b, a);
            EXPECT_EQ(ab<0, ba> 0) << qPrintable(a) << " " << qPrintable(b);
            // ttyS01 and ttyS1 have the same number but must not count as equal.
            EXPECT_EQ(ab == 0, a == b) << qPrintable(a) << " " << qPrintable(b);
        }
    // Compared as text, the first would come last because 9 is above 1. The size of the number has
    // to decide.
    EXPECT_LT(COMPAREALPHABETANDNUMBER("ttyS99999999999999999999999", "ttyS100000000000000000000000"), 0);
    EXPECT_LT(COMPAREALPHABETANDNUMBER("3", "12"), 0);
}

TEST(RS232Names, SystemListFromSysTree)
{
    QTemporaryDir sys;
    ASSERT_TRUE(sys.isValid());
    QDir root(sys.path());
    // As in sysfs: entries that are directories or links to them, and the
    // driver a link; only entries with device/driver/ are ports.
    for (const char* name : {"ttyS0", "ttyS10", "ttyS2", "ttyACM0"})
        ASSERT_TRUE(root.mkpath(QString::fromLatin1(name) + "/device/driver"));
    ASSERT_TRUE(root.mkpath("devices/usb1/ttyUSB0/device"));
    ASSERT_TRUE(root.mkpath("drivers/ftdi"));
    // Here both the entry and its driver are links, so the listing has to follow them at both
    // places.
    ASSERT_TRUE(QFile::link(root.filePath("drivers/ftdi"), root.filePath("devices/usb1/ttyUSB0/device/driver")));
    ASSERT_TRUE(QFile::link(root.filePath("devices/usb1/ttyUSB0"), root.filePath("ttyUSB0")));
    ASSERT_TRUE(root.mkpath("console"));     // no device at all
    ASSERT_TRUE(root.mkpath("tty1/device")); // a device without a driver
    // A plain file among the folders can have nothing below it and must simply be passed over.
    QFile plain(root.filePath("ptmx"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    // Without the check a name needs no device in /dev. ttyS10 comes after ttyS2, so the list is
    // sorted by number, not as text.
    EXPECT_EQ(RS232NAMESLISTSYSTEM(false, sys.path() + "/"), QStringLiteral("ttyACM0,ttyS0,ttyS2,ttyS10,ttyUSB0"));
    // With the check every name is tried as /dev/<name>; these fake ones are no ports here.
    QTemporaryDir fake;
    ASSERT_TRUE(QDir(fake.path()).mkpath("ttyLARGONFAKE7/device/driver"));
    EXPECT_EQ(RS232NAMESLISTSYSTEM(true, fake.path() + "/"), QString());
    // A folder that does not exist gives an empty list, not an error.
    EXPECT_EQ(RS232NAMESLISTSYSTEM(false, sys.path() + "/missing/"), QString());
}

namespace {

// A scratch folder under /dev/ (on /dev/shm): the port functions accept only
// names there, and links in it stand for /dev/serial/by-id/ names.
class DevScratch : public ::testing::Test {
protected:
    // Created in SetUp, not with the fixture, since /dev/shm has to be checked first.
    std::unique_ptr<QTemporaryDir> dir;
    Pty pty;
    void SetUp() override
    {
        // Skips the test instead of failing it; after a skip in SetUp the test body does not run.
        if (!QFileInfo(QStringLiteral("/dev/shm")).isWritable())
            GTEST_SKIP() << "/dev/shm is not writable";
        dir = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/rs232testXXXXXX"));
        ASSERT_TRUE(dir->isValid());
        ASSERT_FALSE(pty.slave.isEmpty());
        // An empty file that is no device; the tests link to it, copy it and try to open it.
        QFile plain(path("regular"));
        ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        plain.close();
    }
    QString path(const char* name) const { return dir->path() + "/" + name; }
};

} // namespace

TEST_F(DevScratch, ValidDeviceAndPortExists)
{
    ASSERT_TRUE(QFile::link(pty.slave, path("by-id-link")));
    struct Case {
        QString name;
        bool valid;
        bool exists;
    };
    // Valid means a character device under /dev; to exist as a port it must be a terminal too. The
    // name with dots is the slave without its /dev/ part: /dev/pts/5 turns into /dev/../pts/5,
    // which leaves /dev.
    const Case cases[] = {
        {pty.slave, true, true},
        {path("by-id-link"), true, true},
        {path("regular"), false, false},
        {dir->path(), false, false},
        {"/dev/null", true, false}, // a character device, but no terminal
        {"/dev/largon-no-such-port", false, false},
        {"/dev/../" + pty.slave.mid(5), false, false},
        {"/tmp", false, false},
        {"", false, false},
    };
    for (const Case& c : cases) {
        QString why;
        EXPECT_EQ(RS232VALIDDEVICE(c.name, &why), c.valid) << qPrintable(c.name);
        // The reason is filled in exactly when the name is refused.
        EXPECT_EQ(why.isEmpty(), c.valid) << qPrintable(c.name);
        EXPECT_EQ(RS232PORTEXISTS(c.name), c.exists) << qPrintable(c.name);
    }
    // Short names are taken under /dev/.
    EXPECT_TRUE(RS232PORTEXISTS(RS232SHORTNAME(pty.slave)));
}

TEST_F(DevScratch, ForcedListMatchesTerminalsOnly)
{
    // All five lead to the same terminal, so only the name decides: foo0 and TTYS5 must be left
    // out, the latter for its capitals.
    for (const char* name : {"ttyUSB3", "ttyS7", "ttyS12", "foo0", "TTYS5"})
        ASSERT_TRUE(QFile::link(pty.slave, path(name)));
    // The opposite case: a fitting name on something that is no terminal.
    ASSERT_TRUE(QFile::copy(path("regular"), path("ttyACM1")));
    EXPECT_EQ(RS232NAMESLISTFORCE(dir->path() + "/"), QStringLiteral("ttyS7,ttyS12,ttyUSB3"));
}

TEST_F(DevScratch, OpenErrors)
{
    ASSERT_TRUE(QFile::link(path("regular"), path("link-to-file")));
    struct Case {
        QString device;
        int code;
    };
    // Every name but the last is refused as no device at all. /dev/null is a device and gets
    // further, failing only when its terminal settings are asked for.
    const Case cases[] = {
        {"/etc/passwd", RS232ERRNOTEXIST},   // taken as /dev//etc/passwd
        {"../etc/passwd", RS232ERRNOTEXIST}, // /dev/../etc/passwd
        {"/dev/../" + pty.slave.mid(5), RS232ERRNOTEXIST}, {path("regular"), RS232ERRNOTEXIST},
        {path("link-to-file"), RS232ERRNOTEXIST}, {dir->path(), RS232ERRNOTEXIST},
        {"largon-no-such-port", RS232ERRNOTEXIST},
        {"/dev/null", RS232ERRSETTINGSNOTSUPPORT}, // no terminal settings to take
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(qPrintable(c.device));
        TRS232Port port;
        port.FSETTINGSFOROPEN.DEVICE = c.device;
        // Taken after the port is made and before OPEN, so the difference shows only what the open
        // itself left behind.
        const int fdsBefore = openFdCount();
        try {
            port.OPEN();
            ADD_FAILURE() << "opened";
        } catch (const ERS232OpenError& e) {
            EXPECT_EQ(e.ERRORCODE, c.code);
            EXPECT_EQ(e.MESSAGE, ERS232OpenError::messageFor(c.code));
            // The error carries the full name even when a short one was given: largon-no-such-port
            // is reported with /dev/ in front.
            EXPECT_EQ(e.PORTNAME, RS232LONGNAME(c.device));
        }
        EXPECT_FALSE(port.ACTIVE());
        EXPECT_EQ(openFdCount(), fdsBefore);
    }
    // Nothing was created along the way.
    EXPECT_FALSE(QFileInfo::exists("/dev/largon-no-such-port"));
    EXPECT_EQ(QFileInfo(path("regular")).size(), 0);
}

TEST_F(DevScratch, OpenThroughLinkUnderDev)
{
    ASSERT_TRUE(QFile::link(pty.slave, path("usb-Maker_Adapter-if00-port0")));
    TRS232Port port;
    port.FSETTINGSFOROPEN.DEVICE = path("usb-Maker_Adapter-if00-port0");
    // Not wrapped in a try block: a refusal would throw and fail the test by itself.
    port.OPEN();
    EXPECT_TRUE(port.ACTIVE());
    EXPECT_TRUE(::isatty(port.HANDLE()));
}

// --- the port on a pseudo-terminal ---------------------------------------------

TEST_F(PortOnPty, SettingsReadBackAfterOpen)
{
    open();
    ASSERT_TRUE(port.ACTIVE());
    termios tio{};
    // Asks the kernel through the port's own descriptor, so this shows what was applied and not
    // what was requested.
    ASSERT_EQ(::tcgetattr(port.HANDLE(), &tio), 0);
    // The pseudo-terminal driver forces CS8 and drops PARENB on its own, so the
    // parity shows here in INPCK; PARENB itself is checked on RS232SETUPTERMIOS.
    EXPECT_EQ(tio.c_cflag & CSIZE, tcflag_t(CS8));
    EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR | CRTSCTS), 0u);
    // INPCK is on because the fixture asks for even parity; without parity it would be clear.
    EXPECT_NE(tio.c_iflag & INPCK, 0u);
    EXPECT_EQ(tio.c_iflag & (ISTRIP | IXON | IXOFF | ICRNL | INLCR | IGNCR | BRKINT), 0u);
    EXPECT_EQ(tio.c_oflag & OPOST, 0u);
    EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_cc[VMIN], 0);
    EXPECT_EQ(tio.c_cc[VTIME], 0);
    EXPECT_EQ(cfgetospeed(&tio), speed_t(B57600));
    EXPECT_EQ(port.INFOPORTSETTINGS(), RS232SHORTNAME(pty.slave) + " 57600/8-E-2");

    // The working copy stays as opened; the next open's settings may change.
    port.FSETTINGSFOROPEN.BAUDRATE = br001200;
    EXPECT_EQ(port.WORKSETTINGS().BAUDRATE, br057600);
    EXPECT_EQ(port.INFOPORTSETTINGS(), RS232SHORTNAME(pty.slave) + " 57600/8-E-2");
    EXPECT_EQ(opens, 1);
    port.OPEN(); // already open: nothing happens
    EXPECT_EQ(opens, 1);
}

TEST_F(PortOnPty, WholeFrameGoesOutRaw)
{
    open();
    const QByteArray frame = patternBytes(600); // longer than 255 bytes, LF and XON/XOFF inside
    ASSERT_TRUE(port.WRITEDATA(frame));
    // This read needs no event loop, as a worker thread does the writing. With output processing
    // on, each LF would arrive as CR LF and the frames would differ.
    EXPECT_EQ(pty.readMaster(frame.size()), frame);
    ASSERT_TRUE(pumpUntil([&] { return writeStatusSeen(RS232WRITECOMPLETE); }));
    // One begin and one complete, however many pieces the 600 bytes were written in.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].status, RS232WRITEBEGIN);
    EXPECT_EQ(writes[0].nbytes, frame.size());
    EXPECT_EQ(writes[1].status, RS232WRITECOMPLETE);
    EXPECT_EQ(writes[1].nbytes, frame.size());
    EXPECT_EQ(writes[1].data, frame);
    EXPECT_FALSE(port.ISWRITEINPROGRESS());
}

TEST_F(PortOnPty, NextFrameMayBeHandedOverFromTheCompletion)
{
    open();
    int handedOver = 0;
    // Replaces the fixture's handler, so the record has to be kept here as well.
    port.OnWritingProcess = [&](int s, int, const QByteArray&) {
        writes.push_back({s, 0, {}});
        // The port must count as free before it reports completion, or this call would be refused.
        // The three frames are aaaaa, bbbbb and ccccc.
        if (s == RS232WRITECOMPLETE && handedOver < 3)
            handedOver += port.WRITEDATA(QByteArray(5, char('a' + handedOver))) ? 1 : 0;
    };
    ASSERT_TRUE(port.WRITEDATA("start"));
    ASSERT_TRUE(pumpUntil([&] {
        // Four completions: "start" and the three frames handed over.
        return std::count_if(writes.begin(), writes.end(),
                   [](const WriteEvent& w) { return w.status == RS232WRITECOMPLETE; }) == 4;
    }));
    EXPECT_EQ(handedOver, 3);
    // 5 + 3 * 5 = 20 bytes, in the order they were handed over.
    EXPECT_EQ(pty.readMaster(20), QByteArray("startaaaaabbbbbccccc"));
}

TEST_F(PortOnPty, BytesFromTheFarEndArriveWhole)
{
    open();
    const QByteArray data = patternBytes(1000);
    // The master must take all 1000 bytes in one write; a short write would make the wait below
    // fail for the wrong reason.
    ASSERT_EQ(::write(pty.master, data.constData(), size_t(data.size())), data.size());
    ASSERT_TRUE(pumpUntil([&] { return received.size() >= data.size(); }));
    EXPECT_EQ(received, data);
    for (int s : readStatuses)
        EXPECT_EQ(s, RS232READCOMPLETE);
}

TEST_F(PortOnPty, WriteRefused)
{
    open();
    // An empty frame is refused at once, not accepted as one that completes with nothing sent.
    EXPECT_FALSE(port.WRITEDATA(QByteArray()));
    EXPECT_FALSE(pty.masterHasInput());
    port.CLOSE();
    EXPECT_FALSE(port.WRITEDATA("abc"));
    EXPECT_FALSE(port.ISWRITEINPROGRESS());
}

// A pseudo-terminal has no modem lines, so under RTS/CTS flow control CTS never
// comes on and the writer waits: that shows the busy, break and time-out paths.
TEST_F(PortOnPty, WaitForCtsEndsByBreakOrTimeout)
{
    // Flow control is taken over at open, so it has to be set before.
    port.FSETTINGSFOROPEN.FLOWCONTROL = fcRtsCts;
    open();
    // The value 2 marks RTS as run by flow control. Setting it by hand is then refused with -1,
    // the same value a closed port gives.
    EXPECT_EQ(port.SIGNALSDTE().RTS, 2);
    EXPECT_EQ(port.SETSTATUSRTS(true), -1);

    ASSERT_TRUE(port.WRITEDATA("first"));
    EXPECT_TRUE(port.ISWRITEINPROGRESS());
    // Refused, not queued: the caller has to wait for the end of the first write.
    EXPECT_FALSE(port.WRITEDATA("second")); // one buffer at a time
    port.BREAKWRITE();
    ASSERT_TRUE(pumpUntil([&] { return writeStatusSeen(RS232WRITEBREAK); }));
    // The break takes the place of the completion, so a write that has begun ends with one final
    // status.
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].status, RS232WRITEBEGIN);
    EXPECT_EQ(writes[1].status, RS232WRITEBREAK);
    EXPECT_FALSE(port.ISWRITEINPROGRESS());
    EXPECT_FALSE(pty.masterHasInput());
    EXPECT_TRUE(faults.empty());

    // Closing never waits for CTS.
    ASSERT_TRUE(port.WRITEDATA("third"));
    port.CLOSE();
    EXPECT_FALSE(port.ACTIVE());
    // A write still waiting does not make the close a failure.
    EXPECT_EQ(closes, std::vector<bool>{true});

    // Zero leaves no time to wait for CTS, so the write ends by itself almost at once.
    port.FSETTINGSFOROPEN.TIMEOUTWRITE = 0;
    // The break recorded earlier would otherwise spoil the check that this write ends without one.
    writes.clear();
    open();
    ASSERT_TRUE(port.WRITEDATA("fourth"));
    ASSERT_TRUE(pumpUntil([&] { return writeStatusSeen(RS232WRITETIMEOUT); }));
    EXPECT_FALSE(writeStatusSeen(RS232WRITEBREAK));
    EXPECT_FALSE(pty.masterHasInput());
    // After a time-out the port is free and takes the next frame.
    EXPECT_TRUE(port.WRITEDATA("fifth"));
}

TEST_F(PortOnPty, CloseReportsLinesAndSuccess)
{
    open();
    // No modem lines on a pseudo-terminal: DTR and RTS cannot be driven and read 255.
    EXPECT_EQ(port.SIGNALSDTE().DTR, 255);
    EXPECT_EQ(port.SIGNALSDCE().DCD, 255);
    // Opening reports DTR first and RTS second; the exact order is part of the check.
    EXPECT_EQ(lineEvents, (std::vector<std::pair<int, int>>{{RS232PINDTR, 255}, {RS232PINRTS, 255}}));
    lineEvents.clear();

    port.CLOSE();
    EXPECT_FALSE(port.ACTIVE());
    EXPECT_EQ(port.HANDLE(), -1);
    // Closing sets both lines to 0, a change from 255, so each is reported once more.
    EXPECT_EQ(lineEvents, (std::vector<std::pair<int, int>>{{RS232PINDTR, 0}, {RS232PINRTS, 0}}));
    EXPECT_EQ(closes, std::vector<bool>{true});
    EXPECT_EQ(port.SIGNALSDTE().DTR, 0);
    EXPECT_EQ(port.SIGNALSDCE().DCD, 0);
    port.CLOSE(); // closed already: nothing more
    EXPECT_EQ(closes.size(), 1u);

    // The exclusive hold ends with the close: the device opens again.
    open();
    EXPECT_TRUE(port.ACTIVE());
}

TEST_F(PortOnPty, LineResults)
{
    // On a closed port there is no ioctl to fail, so the answer is -1 and not an errno.
    EXPECT_EQ(port.SETSTATUSDTR(true), -1);
    EXPECT_EQ(port.SETSTATUSRTS(true), -1);
    EXPECT_EQ(port.GETSTATUSSIGNALSDCE(), -1);
    open();
    // Drops the two events raised by the open, so that the later check sees only what the setters
    // cause.
    lineEvents.clear();
    EXPECT_EQ(port.SETSTATUSDTR(true), ENOTTY); // the errno of the refused ioctl
    EXPECT_EQ(port.SETSTATUSRTS(false), ENOTTY);
    EXPECT_EQ(port.SIGNALSDTE().DTR, 255);
    EXPECT_TRUE(lineEvents.empty()); // 255 already: no change, no event
    EXPECT_EQ(port.GETSTATUSSIGNALSDCE(), ENOTTY);
    // A failed reading does not keep the old state: the lines are marked 255, unknown.
    EXPECT_EQ(port.SIGNALSDCE().CTS, 255);
    EXPECT_EQ(port.SIGNALSDCE().RI, 255);
}

TEST_F(PortOnPty, SignalPollingNeedsModemLines)
{
    port.FSETTINGSFOROPEN.SIGNALPOLLING = true;
    // The pair is already open here, so the count covers only what the failing open adds.
    const int fdsBefore = openFdCount();
    try {
        port.OPEN();
        ADD_FAILURE() << "opened";
    } catch (const ERS232OpenError& e) {
        // The device opens and takes its settings; only the request for polling makes this open
        // fail.
        EXPECT_EQ(e.ERRORCODE, RS232ERRSIGNALPOLLNOTSUPPORT);
        EXPECT_EQ(e.MESSAGE, QStringLiteral("Signal polling are not supported"));
    }
    EXPECT_FALSE(port.ACTIVE());
    EXPECT_EQ(openFdCount(), fdsBefore);
    // OnAfterOpen belongs to a complete open and must not be called for one that is undone.
    EXPECT_EQ(opens, 0);
    // The failed open left no exclusive hold behind.
    port.FSETTINGSFOROPEN.SIGNALPOLLING = false;
    open();
    EXPECT_TRUE(port.ACTIVE());
}

TEST_F(PortOnPty, UnpluggedDeviceClosesThePortOnce)
{
    open();
    // Losing the master hangs up the slave, which is how the port sees an adapter being pulled.
    pty.closeMaster();
    // Only queued notifications run here, so the close timer cannot fire yet.
    ASSERT_TRUE(pumpUntil([&] { return !faults.empty(); }, true));
    // Stops the test if the list is not exactly one entry long, since the checks below read
    // faults[0].
    ASSERT_EQ(faults.size(), 1u);
    EXPECT_EQ(faults[0].id, RS232IDTHREADREAD);
    EXPECT_EQ(faults[0].func, QStringLiteral("FpRead"));
    // Not a warning, so this fault leads to a close.
    EXPECT_FALSE(faults[0].warning);
    EXPECT_TRUE(port.ACTIVE()); // muted, closing a moment later
    EXPECT_TRUE(closes.empty());

    // Now the full event loop runs, so the timer that closes the port can fire.
    ASSERT_TRUE(pumpUntil([&] { return !port.ACTIVE(); }));
    EXPECT_EQ(closes, std::vector<bool>{false});
    // Further rounds give a second close or fault the chance to show up before the counts are
    // checked.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(closes.size(), 1u);
    EXPECT_EQ(faults.size(), 1u);
    EXPECT_TRUE(received.isEmpty());
}

// Notifications posted by a worker before a close are dropped, not delivered late.
TEST_F(PortOnPty, NothingIsDeliveredAfterClose)
{
    open();
    ASSERT_TRUE(port.WRITEDATA("frame"));
    // The far end has the bytes, so the writer has posted (or is posting) its
    // statuses; CLOSE joins it, after which both sit in the queue.
    ASSERT_EQ(pty.readMaster(5), QByteArray("frame"));
    // No event has been processed since the write, so nothing can have reached the handler before
    // this close.
    port.CLOSE();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    // Even the begin status is missing: it is posted like the others and not called from inside
    // WRITEDATA.
    EXPECT_TRUE(writes.empty());
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(PortOnPty, CloseFromInsideADelivery)
{
    open();
    // The close ends the workers while one of their notifications is still being handled, so the
    // port must not touch the closed state after the handler returns.
    port.OnReadingProcess = [this](int, int, const QByteArray& d) {
        received += d;
        port.CLOSE();
    };
    ASSERT_EQ(::write(pty.master, "abc", 3), 3);
    ASSERT_TRUE(pumpUntil([&] { return !port.ACTIVE(); }));
    EXPECT_EQ(received, QByteArray("abc"));
    // A close from inside a handler is an ordinary one: reported once, and as a success.
    EXPECT_EQ(closes, std::vector<bool>{true});
}

TEST_F(PortOnPty, DestroyingAnOpenPortRaisesNothing)
{
    // A port of its own on the heap, so that the test chooses when it is destroyed. The fixture's
    // port stays closed and leaves the slave free.
    auto other = std::make_unique<TRS232Port>();
    other->FSETTINGSFOROPEN.DEVICE = pty.slave;
    int events = 0;
    other->OnAfterClose = [&](bool) { ++events; };
    other->OnSignalStatus = [&](int, int) { ++events; };
    other->OnReadingProcess = [&](int, int, const QByteArray&) { ++events; };
    other->OPEN();
    // The open itself reports the lines, so counting starts only after it.
    events = 0;
    // Puts bytes on their way just before the port goes, so that a read may be in progress or
    // already posted.
    ASSERT_EQ(::write(pty.master, "xyz", 3), 3);
    other.reset();
    // Gives a notification left in the queue its chance to arrive; it must not reach the handlers
    // of a port that is gone.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(events, 0);
}

TEST_F(PortOnPty, BusyDeviceIsRefused)
{
    // Root too: the kernel would let root in, the port does not take it.
    open();
    TRS232Port second;
    second.FSETTINGSFOROPEN.DEVICE = pty.slave;
    try {
        second.OPEN();
        ADD_FAILURE() << "opened";
    } catch (const ERS232OpenError& e) {
        // The first port's hold alone causes this; no lock file is written by the test.
        EXPECT_EQ(e.ERRORCODE, RS232ERRDEVICEBUSY);
        EXPECT_EQ(e.MESSAGE, QStringLiteral("Device is busy"));
    }
    // The fixture's port still holds the device here, so the check must not take a busy answer for
    // a missing port.
    EXPECT_TRUE(RS232PORTEXISTS(pty.slave)); // busy still counts as present
}
