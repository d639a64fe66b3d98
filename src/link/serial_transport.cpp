/*
 * Runs a tty as a byte transport. Opening turns a name into a path under /dev, refuses ports held
 * elsewhere, applies raw termios settings and only then stores the descriptor in fd_. Sending,
 * receiving and the modem line calls work on that descriptor, and a negative value means closed.
 * Failures to open, send or receive leave an errno value in lastError_, while OnStatus hears of
 * opening, closing and byte counts.
 */
#include "link/serial_transport.h"
#include "link/fd_io.h"

#include <QStringList>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

speed_t speedFor(int baud)
{
    switch (baud) {
    case 1200:
        return B1200;
    case 2400:
        return B2400;
    case 4800:
        return B4800;
    case 9600:
        return B9600;
    case 19200:
        return B19200;
    case 38400:
        return B38400;
    case 57600:
        return B57600;
    case 115200:
        return B115200;
    case 230400:
        return B230400;
    default:
        // Marks an unsupported rate for configure. It equals B0, which asks the driver to hang up,
        // so it must not reach cfsetospeed.
        return 0;
    }
}

tcflag_t sizeFor(int bits)
{
    switch (bits) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    case 8:
        return CS8;
    default:
        return 0;
    }
}

bool configure(int fd, const TSerialSettings& s)
{
    const speed_t speed = speedFor(s.BAUD);
    const tcflag_t size = sizeFor(s.DATABITS);
    const char parity = char(std::toupper(static_cast<unsigned char>(s.PARITY)));
    // strchr also finds the terminating zero, so a parity of '\0' needs its own test.
    if (speed == 0 || size == 0 || (s.STOPBITS != 1 && s.STOPBITS != 2) || !std::strchr("NOEMS", parity) ||
        parity == '\0') {
        // Set by hand because open reads errno after any failure here, as it does for the termios
        // calls.
        errno = EINVAL;
        return false;
    }
    termios t{};
    if (::tcgetattr(fd, &t) != 0)
        return false;
    t.c_iflag &=
        ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | INLCR | ICRNL | IGNCR | ISTRIP | IXON | IXOFF | IXANY | INPCK);
    // With INPCK on and both IGNPAR and PARMRK off, a byte with a parity error is read as a zero
    // byte.
    if (parity != 'N')
        t.c_iflag |= INPCK;
    // The driver then consumes the XON and XOFF bytes itself, so binary data containing them does
    // not arrive intact.
    if (s.SOFTWAREFL)
        t.c_iflag |= IXON | IXOFF;
    t.c_oflag &= ~tcflag_t(OPOST);
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CREAD | CLOCAL | size;
    switch (parity) {
    case 'O':
        t.c_cflag |= PARENB | PARODD;
        break;
    case 'E':
        t.c_cflag |= PARENB;
        break;
    // CMSPAR makes the parity bit constant: with PARODD it is 1 (mark), without it 0 (space).
    case 'M':
        t.c_cflag |= CMSPAR | PARENB | PARODD;
        break;
    case 'S':
        t.c_cflag |= CMSPAR | PARENB;
        break;
    default:
        break;
    }
    if (s.STOPBITS == 2)
        t.c_cflag |= CSTOPB;
    if (s.HARDWAREFL)
        t.c_cflag |= CRTSCTS;
    t.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | ECHOE | ECHONL | IEXTEN);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    if (::cfsetispeed(&t, speed) != 0 || ::cfsetospeed(&t, speed) != 0)
        return false;
    if (::tcsetattr(fd, TCSANOW, &t) != 0)
        return false;
    ::tcflush(fd, TCIOFLUSH);
    return true;
}

// Gives 0 on success, the errno value if the driver refuses, and -1 when the port is closed.
int modemLine(int fd, int bit, bool on)
{
    if (fd < 0)
        return -1;
    return ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
}

} // namespace

QString SERIALDEVICEPATH(const QString& name)
{
    if (name.isEmpty())
        return {};
    const QString path = name.startsWith(u'/') ? name : QStringLiteral("/dev/") + name;
    // "ttyUSB0" becomes "/dev/ttyUSB0", while "/tmp/x" and a bare "/dev/" (5 characters) are
    // refused.
    if (!path.startsWith(QStringLiteral("/dev/")) || path.size() <= 5)
        return {};
    const auto parts = path.split(u'/');
    for (const QString& p : parts)
        if (p == QStringLiteral(".."))
            return {};
    return path;
}

TSerialTransport::~TSerialTransport()
{
    OnStatus = nullptr; // the owner may already be gone
    close();
}

bool TSerialTransport::fail(int err)
{
    lastError_ = err;
    return false;
}

void TSerialTransport::status(TSerialStatus reason, const QString& value)
{
    if (OnStatus)
        OnStatus(reason, value);
}

QString TSerialTransport::lastErrorText() const
{
    return lastError_ ? QString::fromLocal8Bit(std::strerror(lastError_)) : QString();
}

bool TSerialTransport::open(const QString& name, const TSerialSettings& settings)
{
    close();
    lastError_ = 0;
    const QString path = SERIALDEVICEPATH(name);
    if (path.isEmpty())
        return fail(ENOENT);
    if (RS232LOCKHOLDER(path, LOCKDIRS))
        return fail(EBUSY);
    // No O_CREAT: a name that does not exist stays that way.
    const QByteArray file = path.toLocal8Bit();
    // O_NONBLOCK keeps open from waiting for carrier and reads from blocking; O_NOCTTY keeps the
    // tty from becoming the controlling terminal.
    const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    const int fd = OPENDEVICE ? OPENDEVICE(file.constData(), flags) : ::open(file.constData(), flags);
    if (fd < 0)
        return fail(errno);
    struct stat st { };
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) {
        ::close(fd);
        return fail(ENODEV);
    }
    // Root may open a tty another program holds exclusively; it is not taken.
    if (RS232HELDEXCLUSIVE(fd)) {
        ::close(fd);
        return fail(EBUSY);
    }
    if (!configure(fd, settings)) {
        // Saved first, since close may overwrite errno.
        const int err = errno;
        ::close(fd);
        return fail(err);
    }
    fd_ = fd;
    device_ = path;
    // Not every tty has modem lines (pseudo-terminals have none): a refused
    // line change is no reason to refuse the port.
    SETRTS(true);
    SETDTR(false);
    // Raised last, so a handler already finds the port open and its lines set.
    status(ssConnect);
    return true;
}

void TSerialTransport::close()
{
    if (fd_ < 0)
        return;
    SETRTS(false);
    SETDTR(true);
    ::close(fd_);
    // Cleared before the notification, so a handler that calls close again returns at once.
    fd_ = -1;
    status(ssClose);
}

int TSerialTransport::SETRTS(bool on)
{
    return modemLine(fd_, TIOCM_RTS, on);
}
int TSerialTransport::SETDTR(bool on)
{
    return modemLine(fd_, TIOCM_DTR, on);
}

int TSerialTransport::send(const uint8_t* data, int n)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return -1;
    }
    const int done = FD_WRITE_ALL(fd_, data, n, writeTimeoutMs, lastError_, ::write);
    if (done < 0)
        return -1;
    status(ssWriteCount, QString::number(done));
    return done;
}

int TSerialTransport::bytesWaiting()
{
    if (fd_ < 0)
        return 0;
    return FD_BYTES_WAITING(fd_, lastError_);
}

int TSerialTransport::receive(uint8_t* buf, int n)
{
    if (fd_ < 0) {
        lastError_ = EBADF;
        return -1;
    }
    int done = 0;
    // Gathers what has arrived without waiting for n: with 10 bytes there and n 64, the first read
    // takes 10, the next finds none and the result is 10.
    while (done < n) {
        const ssize_t r = ::read(fd_, buf + done, size_t(n - done));
        if (r > 0) {
            done += int(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        // EAGAIN and a read of 0 both go on to the break and count as no more data, not as an
        // error.
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            lastError_ = errno;
            return -1;
        }
        break; // nothing more waiting
    }
    if (done > 0)
        status(ssReadCount, QString::number(done));
    return done;
}
