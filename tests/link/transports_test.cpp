/*
 * Runs the TCP and serial transports, and the link on top of them, against real kernel endpoints:
 * loopback sockets and pseudo-terminals. The test plays the far station itself, taking the request
 * bytes off the wire, comparing them with a fixed frame and writing back a fixed answer. The TCP
 * tests need a peer thread because accept and read block. The serial link test runs both sides in
 * turn on one thread. Waits for arriving data are mostly bounded by a deadline or a loop count, so
 * lost bytes end in a failed expectation.
 */
#include "link/crc16.h"
#include "link/link_mb.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <future>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// The worked example: the request of 64 bytes from station 1, function 73, and its answer.
const std::vector<uint8_t> REQUEST = {0x01, 0x49, 0x00, 0x00, 0x00, 0x40, 0x0B, 0x22};
// The answer carries a two-byte count, 00 02, and then the data 11 22, so the first data byte sits
// at index 4. It is shorter than the 64 bytes asked for.
const std::vector<uint8_t> ANSWER = {0x01, 0x49, 0x00, 0x02, 0x11, 0x22, 0x72, 0x0E};

// The fields must match REQUEST: 73 is 0x49 and 64 is 0x40. The address is not set here and goes
// out as 00 00.
TRequest_bus exampleRead()
{
    TRequest_bus r;
    r.ID = QStringLiteral("rdHostRam");
    r.ADRESS = 1;
    r.CODE_FUNC = 73;
    r.COUNT_BYTE = 64;
    r.COUNT_IN_WAITE = 1000000; // the test, not the tick count, bounds the wait
    return r;
}

// Reads exactly n bytes from a blocking descriptor; false on end or error.
bool readExactly(int fd, uint8_t* buf, size_t n)
{
    size_t done = 0;
    while (done < n) {
        // A stream may hand over the frame in pieces, so each read continues at the offset reached
        // so far and asks for the remainder.
        const ssize_t r = ::read(fd, buf + done, n - done);
        if (r < 0 && errno == EINTR)
            continue;
        // Zero means the other end has closed. Without this exit the loop would spin, since done
        // would no longer grow.
        if (r <= 0)
            return false;
        done += size_t(r);
    }
    return true;
}

// Waits (bounded) until fd has at least n bytes to read, without taking them.
bool waitForBytes(int fd, int n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        int waiting = 0;
        // FIONREAD reports the size of the input queue and leaves the bytes there, so the code
        // under test can still read them.
        if (::ioctl(fd, FIONREAD, &waiting) == 0 && waiting >= n)
            return true;
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 10);
    }
    return false;
}

// A loopback listener on a free port.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 && ::listen(fd, 1) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port = ntohs(a.sin_port);
    }
    ~Listener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// ---------------------------------------------------------------- TCP

TEST(LinkTcp, RequestAnsweredOverLoopback)
{
    Listener server;
    ASSERT_GT(server.port, 0);
    std::promise<std::vector<uint8_t>> request;
    auto requestSeen = request.get_future();
    std::thread peer([&] {
        const int c = ::accept(server.fd, nullptr, nullptr);
        std::vector<uint8_t> frame(REQUEST.size());
        if (c < 0 || !readExactly(c, frame.data(), frame.size())) {
            request.set_value({});
            if (c >= 0)
                ::close(c);
            return;
        }
        ::write(c, ANSWER.data(), ANSWER.size());
        // The promise is fulfilled after the answer has been written, so when the main thread
        // wakes up the answer is already on its way.
        request.set_value(frame);
        uint8_t rest;
        // Holding the socket open here keeps the peer from hanging up while the link is still
        // reading the answer.
        while (::read(c, &rest, 1) > 0) { } // until the link closes
        ::close(c);
    });

    TLink_mb link;
    link.SETMODE_IO(IOTCP);
    link.TCPADDR = QStringLiteral("127.0.0.1");
    link.TCPPORT = QString::number(server.port);
    ASSERT_TRUE(link.SETUP_COM());
    EXPECT_TRUE(link.ISOPEN());
    EXPECT_EQ(link.TCP_LASTERROR(), 0);
    EXPECT_EQ(link.TCP_PEERADDRESS(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(link.TCP_PEERPORT(), server.port);
    // Two-byte address and count fields give the layout of REQUEST, 00 00 then 00 40, and of the
    // count 00 02 in ANSWER.
    link.SETMODEBYTEADDRESS(2);
    link.SETMODEBYTECOUNT(2);

    uint8_t first = 0;
    bool answered = false;
    TRequest_bus r = exampleRead();
    r.ONEVENT_REQ = [&](bool&) {
        answered = true;
        // The data is read inside the callback, while the answer just received is the current one.
        // Index 0 is the first byte after the count, 0x11.
        first = link.READDATA(0);
    };
    link.WRITE_REQ(r);
    // This single call has to put the request on the wire, because the wait below does not drive
    // the link any further.
    link.OPERATE_MODBUS();
    ASSERT_EQ(requestSeen.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(requestSeen.get(), REQUEST);
    // The answer may need several passes to arrive and be taken in. The count bounds the loop if
    // it never does.
    for (int i = 0; i < 100000 && !answered; ++i)
        link.OPERATE_MODBUS();
    EXPECT_TRUE(answered);
    EXPECT_EQ(first, 0x11);

    // Closing must come before the join: the peer thread sits in read until the connection ends.
    link.CLOSE_COM();
    EXPECT_FALSE(link.ISOPEN());
    EXPECT_EQ(link.TCP_PEERPORT(), 0); // no socket is held after a disconnect
    peer.join();
}

TEST(LinkTcp, RefusedConnectionGivesErrorCodeAndText)
{
    int port = 0;
    {
        // Binding first yields a port number that was free a moment ago. The inner scope releases
        // it before the link tries to connect, so the kernel refuses at once.
        Listener closed; // bound, then released: nobody listens there
        port = closed.port;
    }
    TLink_mb link;
    link.SETMODE_IO(IOTCP);
    link.TCPADDR = QStringLiteral("127.0.0.1");
    link.TCPPORT = QString::number(port);
    EXPECT_FALSE(link.SETUP_COM());
    EXPECT_FALSE(link.ISOPEN());
    EXPECT_EQ(link.TCP_LASTERROR(), ECONNREFUSED);
    EXPECT_FALSE(link.TCP_LASTERRORTEXT().isEmpty());
    EXPECT_EQ(link.LAST_OPEN_ERROR().CODE, ECONNREFUSED);
    EXPECT_EQ(link.LAST_OPEN_ERROR().TEXT, link.TCP_LASTERRORTEXT());
}

TEST(TcpTransport, LargeSendIsWrittenWholeAndPeerCloseIsAnError)
{
    Listener server;
    ASSERT_GT(server.port, 0);
    std::atomic<size_t> received{0};
    std::thread peer([&] {
        const int c = ::accept(server.fd, nullptr, nullptr);
        std::vector<uint8_t> buf(4096);
        ssize_t r;
        while ((r = ::read(c, buf.data(), buf.size())) > 0)
            received += size_t(r);
        ::close(c);
    });
    TTcpTransport t;
    ASSERT_TRUE(t.connectTo(QStringLiteral("127.0.0.1"), QString::number(server.port)));
    // 8 << 20 is 8388608 bytes. The kernel cannot take that in one piece, so send has to carry on
    // after partial writes to return the full count.
    std::vector<uint8_t> big(8 << 20, 0x5A); // far beyond the socket buffers
    EXPECT_EQ(t.send(big.data(), int(big.size())), int(big.size()));
    t.close();
    // The close above ends the peer's read loop, and joining before the comparison makes the
    // received total final.
    peer.join();
    EXPECT_EQ(received.load(), big.size());

    // A peer that hangs up: the next look for bytes reports it and closes.
    Listener second;
    std::thread hangUp([&] { ::close(::accept(second.fd, nullptr, nullptr)); });
    ASSERT_TRUE(t.connectTo(QStringLiteral("127.0.0.1"), QString::number(second.port)));
    hangUp.join();
    int waiting = 0;
    // Zero means nothing has arrived yet and -1 means the connection is gone. 500 rounds of 5 ms
    // allow about 2.5 seconds.
    for (int i = 0; i < 500 && waiting == 0; ++i) {
        waiting = t.bytesWaiting();
        if (waiting == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5)); // the hang-up is on its way
    }
    EXPECT_EQ(waiting, -1);
    // An orderly hang-up shows as end of stream without an errno, so this code has to be set by
    // the transport itself.
    EXPECT_EQ(t.lastError(), ECONNRESET);
    EXPECT_FALSE(t.isOpen());
}

// ---------------------------------------------------------------- blocking serial

TEST(SerialTransport, DevicePathRules)
{
    // An empty path means the name is refused. A bare name gets /dev/ in front, a path under /dev/
    // is kept, and a name with .. in it is refused even if it starts with /dev/.
    struct Case {
        const char* name;
        const char* path;
    };
    const Case cases[] = {
        {"ttyUSB0", "/dev/ttyUSB0"},
        {"/dev/ttyS0", "/dev/ttyS0"},
        {"pts/3", "/dev/pts/3"},
        {"", ""},
        {"../etc/passwd", ""},
        {"/dev/../etc/passwd", ""},
        {"/dev/", ""},
        {"/etc/passwd", ""},
        {"/dev/serial/../../tmp", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SERIALDEVICEPATH(QString::fromLatin1(c.name)), QString::fromLatin1(c.path)) << c.name;
}

TEST(SerialTransport, OnlyCharacterDevicesOpenAndNothingIsCreated)
{
    const QString regular = QStringLiteral("/dev/shm/largon_link_regular_%1").arg(::getpid());
    const QString absent = QStringLiteral("/dev/shm/largon_link_absent_%1").arg(::getpid());
    QFile f(regular);
    // /dev/shm offers a place under /dev/ where a regular file can be made, so the name passes the
    // path rules and the file type decides. Where it is not writable, the two cases that depend on
    // it are left out.
    const bool haveShm = f.open(QIODevice::WriteOnly);
    f.close();
    struct Case {
        QString name;
        int error;
    };
    std::vector<Case> cases = {
        {QStringLiteral("/tmp/port"), ENOENT}, {QStringLiteral("/dev/../tmp/port"), ENOENT},
        {QStringLiteral("/dev/null"), ENOTTY}, // a character device, but no terminal
    };
    if (haveShm) {
        cases.push_back({regular, ENODEV});
        cases.push_back({absent, ENOENT});
    }
    for (const Case& c : cases) {
        TSerialTransport port;
        EXPECT_FALSE(port.open(c.name, TSerialSettings()));
        EXPECT_EQ(port.lastError(), c.error) << c.name.toStdString();
        EXPECT_FALSE(port.lastErrorText().isEmpty());
        EXPECT_FALSE(port.isOpen());
    }
    // The failed open of the absent name must not have created a file.
    EXPECT_FALSE(QFile::exists(absent));
    QFile::remove(regular);
}

// Provides a pseudo-terminal pair: the test holds the master end as the device, and the code under
// test opens the slave by its path. The slave must be granted and unlocked before it can be
// opened. The name is copied at once because ptsname returns a static buffer. TearDown also runs
// after a failed SetUp, hence the check for -1.
class PtyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        ASSERT_GE(master, 0);
        ASSERT_EQ(::grantpt(master), 0);
        ASSERT_EQ(::unlockpt(master), 0);
        slave = QString::fromLocal8Bit(::ptsname(master));
    }
    void TearDown() override
    {
        if (master >= 0)
            ::close(master);
    }
    int master = -1;
    QString slave;
};

TEST_F(PtyTest, RawSettingsAndDataBothWays)
{
    TSerialTransport port;
    std::vector<int> reasons;
    port.OnStatus = [&](TSerialStatus reason, const QString&) { reasons.push_back(reason); };
    ASSERT_TRUE(port.open(slave, {57600, 8, 'E', 2, false, false})) << port.lastErrorText().toStdString();

    // Terminal settings belong to the device and not to a descriptor, so a second descriptor sees
    // what the port has set. O_NOCTTY keeps the terminal from becoming the controlling one of the
    // test process.
    const int probe = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    termios t{};
    ASSERT_EQ(::tcgetattr(probe, &t), 0);
    EXPECT_EQ(t.c_cflag & CSIZE, tcflag_t(CS8));
    // (A pseudo-terminal always clears PARENB, so parity cannot be read back here.)
    EXPECT_TRUE(t.c_iflag & INPCK);
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    // With ICANON input would be held back until a line end, and with ECHO the answer would be
    // sent back to the master. OPOST could alter binary bytes on output, such as 0x0A.
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO));
    EXPECT_FALSE(t.c_oflag & OPOST);
    EXPECT_EQ(::cfgetospeed(&t), speed_t(B57600));

    EXPECT_EQ(port.send(REQUEST.data(), int(REQUEST.size())), int(REQUEST.size()));
    std::vector<uint8_t> frame(REQUEST.size());
    ASSERT_TRUE(readExactly(master, frame.data(), frame.size()));
    EXPECT_EQ(frame, REQUEST);

    ASSERT_EQ(::write(master, ANSWER.data(), ANSWER.size()), ssize_t(ANSWER.size()));
    // Bytes written to the master may reach the slave's queue with a delay, so the count is
    // checked after they have arrived.
    ASSERT_TRUE(waitForBytes(probe, int(ANSWER.size())));
    EXPECT_EQ(port.bytesWaiting(), int(ANSWER.size()));
    std::vector<uint8_t> got(ANSWER.size());
    EXPECT_EQ(port.receive(got.data(), int(got.size())), int(got.size()));
    EXPECT_EQ(got, ANSWER);
    ::close(probe);

    port.close();
    // The whole list is compared, so an extra, missing or reordered status fails too. The
    // bytesWaiting call must not report one.
    EXPECT_EQ(reasons, (std::vector<int>{ssConnect, ssWriteCount, ssReadCount, ssClose}));
}

TEST_F(PtyTest, LargeWriteIsSentWhole)
{
    TSerialTransport port;
    ASSERT_TRUE(port.open(slave, TSerialSettings()));
    std::atomic<size_t> drained{0};
    const size_t total = 200000; // many times the terminal's buffer
    // The master has to be drained while send runs, as the terminal's buffer fills long before
    // 200000 bytes. The reader stops at the total because the master sees no end of stream while
    // the port is open.
    std::thread reader([&] {
        std::vector<uint8_t> buf(4096);
        while (drained < total) {
            const ssize_t r = ::read(master, buf.data(), buf.size());
            if (r <= 0)
                break;
            drained += size_t(r);
        }
    });
    std::vector<uint8_t> big(total, 0x33);
    port.writeTimeoutMs = 5000;
    EXPECT_EQ(port.send(big.data(), int(big.size())), int(big.size()));
    reader.join();
    EXPECT_EQ(drained.load(), total);
}

TEST_F(PtyTest, LinkServesARequestOverTheBlockingPort)
{
    TLink_mb link;
    link.SETMODE_IO(IONORMAL);
    link.BAUD = 57600;
    ASSERT_TRUE(link.SETUP_COM(slave)) << link.LAST_OPEN_ERROR().TEXT.toStdString();
    EXPECT_TRUE(link.ISOPEN());
    link.SETMODEBYTEADDRESS(2);
    link.SETMODEBYTECOUNT(2);
    bool answered = false;
    TRequest_bus r = exampleRead();
    r.ONEVENT_REQ = [&](bool&) { answered = true; };
    link.WRITE_REQ(r);
    // This call must send the request and return without waiting for the answer, which the same
    // thread writes further down.
    link.OPERATE_MODBUS();

    std::vector<uint8_t> frame(REQUEST.size());
    ASSERT_TRUE(readExactly(master, frame.data(), frame.size()));
    EXPECT_EQ(frame, REQUEST);
    const int probe = ::open(slave.toLocal8Bit().constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    ASSERT_GE(probe, 0);
    ASSERT_EQ(::write(master, ANSWER.data(), ANSWER.size()), ssize_t(ANSWER.size()));
    // Unlike the TCP test, a single further call has to finish the request, so the whole answer
    // must be in the queue first.
    ASSERT_TRUE(waitForBytes(probe, int(ANSWER.size())));
    ::close(probe);
    link.OPERATE_MODBUS();
    EXPECT_TRUE(answered);
    link.CLOSE_COM();
    EXPECT_FALSE(link.ISOPEN());
}

} // namespace
