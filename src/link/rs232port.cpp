#include "link/rs232port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t READCHUNK = 4096;    // one read of the device
constexpr int LINEFAILURESFATAL = 10; // the watcher gives up on the tenth failed read in a row

void closeFd(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

// Puts one control byte into a wake-up pipe. A full pipe already holds a wake-up,
// so EAGAIN is not an error here.
void wakeUp(int fd)
{
    const uint8_t b = RS232MSGBREAKWRITE;
    while (::write(fd, &b, 1) < 0 && errno == EINTR) { }
}

// Empties a wake-up pipe; its bytes only wake the worker, the flags say why.
void drainPipe(int fd)
{
    uint8_t buf[64];
    while (::read(fd, buf, sizeof buf) > 0) { }
}

// Waits up to ms for a wake-up byte (or forever with -1) and empties the pipe.
void waitPipe(int fd, int ms)
{
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, ms) > 0)
        drainPipe(fd);
}

speed_t speedCode(TRS232EnumBaudRate r)
{
    switch (r) {
    case br001200:
        return B1200;
    case br002400:
        return B2400;
    case br004800:
        return B4800;
    case br009600:
        return B9600;
    case br019200:
        return B19200;
    case br038400:
        return B38400;
    case br057600:
        return B57600;
    case br115200:
        return B115200;
    }
    return B0;
}

int openErrorCode(int err)
{
    switch (err) {
    case ENOENT:
    case EISDIR:
        return RS232ERRNOTEXIST;
    case EACCES:
        return RS232ERRPERMISSIONDENIED;
    case EBUSY:
        return RS232ERRDEVICEBUSY;
    default:
        return RS232ERROTHERERROR;
    }
}

// 0 when the name may be opened as a port, else the errno that says why not.
int checkDevice(const QString& name, QString* why)
{
    auto refuse = [why](int err, const char* text) {
        if (why)
            *why = QString::fromLatin1(text);
        return err;
    };
    if (!name.startsWith(QLatin1String("/dev/")) || name.contains(QChar(0)))
        return refuse(ENOENT, "not a name under /dev/");
    if (name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return refuse(ENOENT, "the name leaves /dev/");
    struct stat st;
    if (::stat(QFile::encodeName(name).constData(), &st) != 0)
        return refuse(errno, "no such device");
    if (!S_ISCHR(st.st_mode))
        return refuse(ENODEV, "not a character device");
    if (why)
        why->clear();
    return 0;
}

// A pseudo-terminal has no character format: it forces CS8 and drops PARENB, and
// the kernel refuses (EINVAL) a change that then alters nothing. The settings
// count as taken when all but those bits read back as asked.
bool takenApartFromFormat(int fd, const termios& asked)
{
    termios now{};
    if (::tcgetattr(fd, &now) != 0)
        return false;
    const tcflag_t format = CSIZE | PARENB;
    return now.c_iflag == asked.c_iflag && now.c_oflag == asked.c_oflag && now.c_lflag == asked.c_lflag &&
        (now.c_cflag & ~format) == (asked.c_cflag & ~format) && now.c_cc[VMIN] == asked.c_cc[VMIN] &&
        now.c_cc[VTIME] == asked.c_cc[VTIME] && cfgetispeed(&now) == cfgetispeed(&asked) &&
        cfgetospeed(&now) == cfgetospeed(&asked);
}

[[noreturn]] void raiseOpen(const QString& name, int code, int err)
{
    throw ERS232OpenError(name, code, err);
}

// Splits "ttyUSB12" into "ttyUSB" and "12"; the digits part may be empty.
std::pair<QStringView, QStringView> splitTrailingNumber(QStringView s)
{
    qsizetype i = s.size();
    while (i > 0 && s[i - 1].isDigit() && s[i - 1].unicode() < 128)
        --i;
    return {s.left(i), s.mid(i)};
}

QString sortedList(QStringList names)
{
    std::sort(names.begin(), names.end(),
        [](const QString& a, const QString& b) { return COMPAREALPHABETANDNUMBER(a, b) < 0; });
    return names.join(QLatin1Char(','));
}

} // namespace

// ---------------------------------------------------------------------------
// Workers. Each runs in its own std::thread and never waits for the GUI thread:
// a notification is posted to the port as a copy, tagged with the generation of
// the open that started the worker, and the port drops it when that open is
// over or muted. Closing sets `terminated` and writes a wake-up byte into each
// pipe, so no worker stays blocked in poll().

struct TRS232Port::Workers {
    TRS232Port* port = nullptr;
    int fd = -1;
    quint64 generation = 0;
    TRS232TimeoutWrite timeoutWrite = RS232INFINITE;
    bool checkCts = false;

    int writePipe[2] = {-1, -1}; // [0] read end (writer), [1] write end (GUI)
    int readPipe[2] = {-1, -1};
    std::atomic<bool> terminated{false};

    // Hand-over of a buffer to the writer. The flags are read without the lock;
    // the lock makes each change of several of them one step.
    std::mutex writeLock;
    QByteArray pending;
    std::atomic<bool> startFlag{false};  // a buffer waits for the writer
    std::atomic<bool> inProgress{false}; // the writer is busy with a buffer
    std::atomic<bool> breakFlag{false};  // end the current wait for CTS

    std::mutex stopLock; // lets the watcher's pauses end at once on close
    std::condition_variable stopCv;

    std::thread writer, reader, watcher;

    ~Workers()
    {
        stop();
        for (std::thread* t : {&writer, &reader, &watcher})
            if (t->joinable())
                t->join();
        for (int* p : {writePipe, readPipe}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
    }

    void stop()
    {
        {
            std::lock_guard g(stopLock);
            terminated = true;
        }
        stopCv.notify_all();
        if (writePipe[1] >= 0)
            wakeUp(writePipe[1]);
        if (readPipe[1] >= 0)
            wakeUp(readPipe[1]);
    }

    // Runs f on the port's thread unless the open that started this worker is over.
    template <class F>
    void post(F&& f)
    {
        QMetaObject::invokeMethod(
            port,
            [p = port, g = generation, f = std::forward<F>(f)]() {
                if (p->accepts(g))
                    f(*p);
            },
            Qt::QueuedConnection);
    }
    void fault(char id, const char* func, int err, bool warning)
    {
        post([=](TRS232Port& p) { p.systemFault(id, QString::fromLatin1(func), err, warning); });
    }
    void writing(int status, int nbytes, const QByteArray& data)
    {
        post([=](TRS232Port& p) {
            if (p.OnWritingProcess)
                p.OnWritingProcess(status, nbytes, data);
        });
    }
    void reading(int status, const QByteArray& data)
    {
        post([=](TRS232Port& p) {
            if (p.OnReadingProcess)
                p.OnReadingProcess(status, int(data.size()), data);
        });
    }

    // True when terminated during the pause.
    bool pause(std::chrono::milliseconds d)
    {
        std::unique_lock l(stopLock);
        return stopCv.wait_for(l, d, [this] { return terminated.load(); });
    }

    // --- writer ---------------------------------------------------------

    enum class WaitResult { Ready, Timeout, Break, Stopped };

    bool ctsOn()
    {
        int lines = 0;
        return ::ioctl(fd, TIOCMGET, &lines) == 0 && (lines & TIOCM_CTS);
    }

    WaitResult waitForCts()
    {
        const auto start = Clock::now();
        // Checked after every pause, so a close or a break ends the wait at once.
        auto ended = [this](WaitResult& r) {
            r = terminated ? WaitResult::Stopped : WaitResult::Break;
            return terminated || breakFlag;
        };
        WaitResult r = WaitResult::Ready;
        for (;;) {
            if (terminated)
                return WaitResult::Stopped;
            if (ctsOn())
                return WaitResult::Ready;
            waitPipe(writePipe[0], 10); // CTS may be just rising: look once more
            if (ended(r))
                return r;
            if (ctsOn())
                return WaitResult::Ready;
            waitPipe(writePipe[0], 50);
            if (ended(r))
                return r;
            if (timeoutWrite >= 0 && Clock::now() - start >= std::chrono::milliseconds(timeoutWrite))
                return WaitResult::Timeout;
        }
    }

    // Writes the whole buffer, over partial writes, EINTR and a full output queue.
    // Returns the bytes sent; err is 0 when all went out, else the failure's errno
    // (-1 when a break or a close ended the wait for room).
    qsizetype writeAll(const QByteArray& buf, int& err)
    {
        err = 0;
        qsizetype sent = 0;
        while (sent < buf.size()) {
            if (terminated || breakFlag) {
                err = -1;
                return sent;
            }
            const ssize_t n = ::write(fd, buf.constData() + sent, size_t(buf.size() - sent));
            if (n > 0) {
                sent += n;
                continue;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd fds[2] = {{fd, POLLOUT, 0}, {writePipe[0], POLLIN, 0}};
                if (::poll(fds, 2, -1) < 0 && errno != EINTR) {
                    err = errno;
                    return sent;
                }
                if (fds[1].revents & POLLIN)
                    drainPipe(writePipe[0]);
                if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
                    err = EIO;
                    return sent;
                }
                continue;
            }
            err = n < 0 ? errno : EIO;
            return sent;
        }
        return sent;
    }

    void finishWrite()
    {
        std::lock_guard g(writeLock);
        breakFlag = false;
        inProgress = false;
    }

    void runWriter()
    {
        while (!terminated) {
            if (!startFlag)
                waitPipe(writePipe[0], -1);
            if (terminated)
                return;
            QByteArray buf;
            {
                std::lock_guard g(writeLock);
                if (!startFlag)
                    continue;
                buf = pending;
                pending.clear();
                inProgress = true;
                startFlag = false;
            }
            writing(RS232WRITEBEGIN, int(buf.size()), buf);

            const WaitResult ready = checkCts ? waitForCts() : WaitResult::Ready;
            // In-progress is cleared before the last status goes out, so that the
            // owner may hand over the next buffer from that very notification.
            if (ready == WaitResult::Stopped)
                return;
            if (ready != WaitResult::Ready) {
                finishWrite();
                writing(ready == WaitResult::Break ? RS232WRITEBREAK : RS232WRITETIMEOUT, 0, buf);
                continue;
            }
            int err = 0;
            const qsizetype sent = writeAll(buf, err);
            if (terminated)
                return;
            finishWrite();
            if (err == 0) {
                writing(RS232WRITECOMPLETE, int(sent), buf);
            } else if (err < 0) {
                writing(RS232WRITEBREAK, int(sent), buf);
            } else {
                writing(RS232WRITEERROR, int(sent), buf);
                fault(RS232IDTHREADWRITE, "FpWrite", err, false);
                return;
            }
        }
    }

    // --- reader ---------------------------------------------------------

    void runReader()
    {
        char buf[READCHUNK];
        while (!terminated) {
            pollfd fds[2] = {{fd, POLLIN, 0}, {readPipe[0], POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0) {
                if (errno == EINTR)
                    continue;
                fault(RS232IDTHREADREAD, "FpPoll", errno, false);
                return;
            }
            if (terminated)
                return;
            if (fds[1].revents & POLLIN) {
                uint8_t b = 0;
                const ssize_t n = ::read(readPipe[0], &b, 1);
                if (n < 0 && errno != EAGAIN && errno != EINTR)
                    fault(RS232IDTHREADREAD, "FpRead", errno, true);
                else if (n == 1 && b == RS232MSGBREAKREAD)
                    reading(RS232READBREAK, {});
            }
            if (fds[0].revents & POLLIN) {
                // A short pause lets the rest of an answer arrive, so that it is
                // delivered in one piece; a wake-up byte ends it early.
                pollfd p{readPipe[0], POLLIN, 0};
                ::poll(&p, 1, 10);
                if (terminated)
                    return;
                const ssize_t n = ::read(fd, buf, sizeof buf);
                if (n > 0) {
                    reading(RS232READCOMPLETE, QByteArray(buf, n));
                } else if (n == 0) {
                    // Readable yet nothing to read: the device has gone (hang-up).
                    fault(RS232IDTHREADREAD, "FpRead", EIO, false);
                    return;
                } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                    fault(RS232IDTHREADREAD, "FpRead", errno, false);
                    return;
                }
            } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
                // An unplugged adapter; reading on would only spin.
                fault(RS232IDTHREADREAD, "FpRead", (fds[0].revents & POLLNVAL) ? EBADF : EIO, false);
                return;
            }
        }
    }

    // --- line watcher -----------------------------------------------------

    void runWatcher()
    {
        int accepted = 0;
        TRS232SignalsDCE prev;
        int failures = 0;
        // False after the tenth failure in a row, which has been reported.
        auto readLines = [&](int& lines) -> std::optional<bool> {
            if (::ioctl(fd, TIOCMGET, &lines) == 0) {
                failures = 0;
                return true;
            }
            if (++failures >= LINEFAILURESFATAL) {
                fault(RS232IDTHREADSIGNALS, "FpIOCtl", errno, false);
                return std::nullopt;
            }
            return false;
        };
        while (!pause(std::chrono::milliseconds(50))) {
            int first = 0;
            const auto r1 = readLines(first);
            if (!r1)
                return;
            if (!*r1 || first == accepted)
                continue;
            if (pause(std::chrono::milliseconds(10)))
                return;
            int second = 0;
            const auto r2 = readLines(second);
            if (!r2)
                return;
            if (!*r2 || second == accepted)
                continue;
            accepted = second;
            const TRS232SignalsDCE now{uint8_t((second & TIOCM_CAR) ? 1 : 0), uint8_t((second & TIOCM_DSR) ? 1 : 0),
                uint8_t((second & TIOCM_CTS) ? 1 : 0), uint8_t((second & TIOCM_RNG) ? 1 : 0)};
            const std::pair<int, uint8_t TRS232SignalsDCE::*> pins[] = {{RS232PINDCD, &TRS232SignalsDCE::DCD},
                {RS232PINDSR, &TRS232SignalsDCE::DSR}, {RS232PINCTS, &TRS232SignalsDCE::CTS},
                {RS232PINRI, &TRS232SignalsDCE::RI}};
            for (const auto& [pin, field] : pins) {
                if (now.*field == prev.*field)
                    continue;
                const uint8_t v = now.*field;
                post([pin = pin, field = field, v](TRS232Port& p) {
                    p.FSIGNALSDCE.*field = v;
                    p.signalStatus(pin, v);
                });
            }
            prev = now;
        }
    }
};

// ---------------------------------------------------------------------------

ERS232OpenError::ERS232OpenError(const QString& portName, int errorCode, int systemErrorCode)
    : std::runtime_error(messageFor(errorCode).toStdString())
    , MESSAGE(messageFor(errorCode))
    , PORTNAME(portName)
    , ERRORCODE(errorCode)
    , SYSTEMERRORCODE(systemErrorCode)
{ }

QString ERS232OpenError::messageFor(int errorCode)
{
    switch (errorCode) {
    case RS232ERRNOTEXIST:
        return QStringLiteral("Port does not exist");
    case RS232ERRPERMISSIONDENIED:
        return QStringLiteral("Permission denied");
    case RS232ERRDEVICEBUSY:
        return QStringLiteral("Device is busy");
    case RS232ERRSETTINGSNOTSUPPORT:
        return QStringLiteral("Port settings are not supported");
    case RS232ERRSIGNALPOLLNOTSUPPORT:
        return QStringLiteral("Signal polling are not supported");
    case RS232ERREVENTNOTCREATED:
        return QStringLiteral("Event not being created");
    case RS232ERRPIPENOTCREATED:
        return QStringLiteral("Pipe not being created");
    case RS232ERRTHREADNOTCREATED:
        return QStringLiteral("Thread not being created");
    case RS232ERROTHERERROR:
        return QStringLiteral("Other error");
    default:
        return {};
    }
}

TRS232Port::TRS232Port(QObject* parent) : QObject(parent)
{
    FTIMERCLOSE.setSingleShot(true);
    FTIMERCLOSE.setInterval(10);
    connect(&FTIMERCLOSE, &QTimer::timeout, this, [this] { CLOSE(); });
}

TRS232Port::~TRS232Port()
{
    if (FACTIVE)
        closePortAndThreads();
}

void TRS232Port::OPEN()
{
    if (FACTIVE)
        return;
    const TRS232Settings s = FSETTINGSFOROPEN;
    const QString name = RS232LONGNAME(s.DEVICE);

    // Only an existing character device under /dev/ is opened, and never created.
    if (const int err = checkDevice(name, nullptr))
        raiseOpen(name, RS232ERRNOTEXIST, err);
    if (RS232LOCKHOLDER(name, LOCKDIRS))
        raiseOpen(name, RS232ERRDEVICEBUSY, EBUSY);
    const QByteArray path = QFile::encodeName(name);
    const int flags = O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    int fd = OPENDEVICE ? OPENDEVICE(path.constData(), flags) : ::open(path.constData(), flags);
    if (fd < 0) {
        const int err = errno;
        raiseOpen(name, openErrorCode(err), err);
    }
    // On a failed open the descriptor is closed and our exclusive hold dropped
    // (a pseudo-terminal would keep it while its master lives on).
    struct FdGuard {
        int& fd;
        bool exclusive = false;
        ~FdGuard()
        {
            if (fd >= 0 && exclusive)
                ::ioctl(fd, TIOCNXCL);
            closeFd(fd);
        }
    } guard{fd};
    auto failWithErrno = [&](int code) {
        const int err = errno;
        raiseOpen(name, code, err);
    };

    termios tio{};
    if (::tcgetattr(fd, &tio) != 0)
        failWithErrno(RS232ERRSETTINGSNOTSUPPORT);
    // Root may open a tty another program holds exclusively; it is not taken.
    if (RS232HELDEXCLUSIVE(fd))
        raiseOpen(name, RS232ERRDEVICEBUSY, EBUSY);
    if (::ioctl(fd, TIOCEXCL) != 0)
        failWithErrno(RS232ERRSETTINGSNOTSUPPORT);
    guard.exclusive = true;
    int bothLines = TIOCM_DTR | TIOCM_RTS;
    ::ioctl(fd, TIOCMBIC, &bothLines); // a device without modem lines keeps none to clear
    if (!RS232SETUPTERMIOS(tio, s))
        raiseOpen(name, RS232ERRSETTINGSNOTSUPPORT, EINVAL);
    if (::tcsetattr(fd, TCSANOW, &tio) != 0 && !(errno == EINVAL && takenApartFromFormat(fd, tio)))
        failWithErrno(RS232ERRSETTINGSNOTSUPPORT);
    if (FCLEARONOPEN && ::tcflush(fd, TCIOFLUSH) != 0 && OnSystemFault)
        OnSystemFault(RS232IDTHREADPRIMARY, QStringLiteral("TCFlush"), errno, true);

    int lines = 0;
    const bool linesKnown = ::ioctl(fd, TIOCMGET, &lines) == 0;
    if (!linesKnown && s.SIGNALPOLLING)
        failWithErrno(RS232ERRSIGNALPOLLNOTSUPPORT);

    auto w = std::make_unique<Workers>();
    w->port = this;
    w->fd = fd;
    w->generation = ++generation_;
    w->timeoutWrite = s.TIMEOUTWRITE;
    w->checkCts = s.FLOWCONTROL == fcRtsCts;
    if (::pipe2(w->writePipe, O_NONBLOCK | O_CLOEXEC) != 0 || ::pipe2(w->readPipe, O_NONBLOCK | O_CLOEXEC) != 0)
        failWithErrno(RS232ERRPIPENOTCREATED);
    try {
        // Notifications from here on are queued and reach the owner after OPEN returns.
        w->writer = std::thread(&Workers::runWriter, w.get());
        w->reader = std::thread(&Workers::runReader, w.get());
        if (s.SIGNALPOLLING)
            w->watcher = std::thread(&Workers::runWatcher, w.get());
    } catch (const std::system_error& e) {
        w.reset(); // stops and joins the workers already started, closes the pipes
        raiseOpen(name, RS232ERRTHREADNOTCREATED, e.code().value());
    }

    FHANDLE = fd;
    fd = -1; // the port owns the descriptor now
    workers_ = std::move(w);
    FWORKSETTINGS = s;
    FACTIVE = true;
    FNOERROR = true;
    FWORKPROCESS = true;
    FSIGNALSDTE = {};
    const uint8_t dce = linesKnown ? 0 : 255;
    FSIGNALSDCE = {dce, dce, dce, dce};

    // Every line is reported once after the open, whatever its value.
    setLine(TIOCM_DTR, FDTRONOPEN, FSIGNALSDTE.DTR);
    if (s.FLOWCONTROL == fcRtsCts)
        FSIGNALSDTE.RTS = 2;
    else
        setLine(TIOCM_RTS, FRTSONOPEN, FSIGNALSDTE.RTS);
    signalStatus(RS232PINDTR, FSIGNALSDTE.DTR);
    signalStatus(RS232PINRTS, FSIGNALSDTE.RTS);
    if (s.SIGNALPOLLING) {
        signalStatus(RS232PINDCD, FSIGNALSDCE.DCD);
        signalStatus(RS232PINDSR, FSIGNALSDCE.DSR);
        signalStatus(RS232PINCTS, FSIGNALSDCE.CTS);
        signalStatus(RS232PINRI, FSIGNALSDCE.RI);
    }
    if (OnAfterOpen)
        OnAfterOpen();
}

void TRS232Port::CLOSE()
{
    if (!FACTIVE)
        return;
    FTIMERCLOSE.stop();
    closePortAndThreads();
    FSIGNALSDTE = {};
    FSIGNALSDCE = {};
    signalStatus(RS232PINDTR, 0);
    signalStatus(RS232PINRTS, 0);
    if (FWORKSETTINGS.SIGNALPOLLING) {
        signalStatus(RS232PINDCD, 0);
        signalStatus(RS232PINDSR, 0);
        signalStatus(RS232PINCTS, 0);
        signalStatus(RS232PINRI, 0);
    }
    if (OnAfterClose)
        OnAfterClose(FNOERROR);
}

void TRS232Port::closePortAndThreads()
{
    FWORKPROCESS = false;
    ++generation_; // whatever the workers posted is dropped from now on
    workers_.reset();
    if (FHANDLE >= 0) {
        // A pseudo-terminal keeps its exclusive flag while its master lives on.
        ::ioctl(FHANDLE, TIOCNXCL);
        closeFd(FHANDLE);
    }
    FACTIVE = false;
}

void TRS232Port::systemFault(char idThread, const QString& funcName, int sysErrCode, bool onlyWarning)
{
    if (!onlyWarning) {
        // Muted now, closed a moment later from the timer: the owner's handler
        // may still be anywhere in its own code when it hears of the fault.
        FWORKPROCESS = false;
        FNOERROR = false;
        FTIMERCLOSE.start();
    }
    if (OnSystemFault)
        OnSystemFault(idThread, funcName, sysErrCode, onlyWarning);
}

void TRS232Port::signalStatus(int pin, int status)
{
    if (OnSignalStatus)
        OnSignalStatus(pin, status);
}

// Sets or clears one modem line; the value becomes 255 when the device refuses.
int TRS232Port::setLine(int bit, bool on, uint8_t& value)
{
    const int err = ::ioctl(FHANDLE, on ? TIOCMBIS : TIOCMBIC, &bit) == 0 ? 0 : errno;
    value = err ? 255 : (on ? 1 : 0);
    return err;
}

bool TRS232Port::WRITEDATA(const QByteArray& data)
{
    if (!FACTIVE || data.isEmpty())
        return false;
    {
        std::lock_guard g(workers_->writeLock);
        if (workers_->startFlag || workers_->inProgress)
            return false;
        workers_->pending = data;
        workers_->startFlag = true;
    }
    wakeUp(workers_->writePipe[1]);
    return true;
}

bool TRS232Port::ISWRITEINPROGRESS() const
{
    return FACTIVE && (workers_->startFlag || workers_->inProgress);
}

void TRS232Port::BREAKWRITE()
{
    if (!FACTIVE)
        return;
    {
        std::lock_guard g(workers_->writeLock);
        if (!workers_->startFlag && !workers_->inProgress)
            return;
        workers_->breakFlag = true;
    }
    wakeUp(workers_->writePipe[1]);
}

int TRS232Port::SETSTATUSDTR(bool on)
{
    if (!FACTIVE)
        return -1;
    const uint8_t before = FSIGNALSDTE.DTR;
    const int err = setLine(TIOCM_DTR, on, FSIGNALSDTE.DTR);
    if (FSIGNALSDTE.DTR != before)
        signalStatus(RS232PINDTR, FSIGNALSDTE.DTR);
    return err;
}

int TRS232Port::SETSTATUSRTS(bool on)
{
    if (!FACTIVE || FWORKSETTINGS.FLOWCONTROL == fcRtsCts)
        return -1;
    const uint8_t before = FSIGNALSDTE.RTS;
    const int err = setLine(TIOCM_RTS, on, FSIGNALSDTE.RTS);
    if (FSIGNALSDTE.RTS != before)
        signalStatus(RS232PINRTS, FSIGNALSDTE.RTS);
    return err;
}

int TRS232Port::GETSTATUSSIGNALSDCE()
{
    if (!FACTIVE)
        return -1;
    int lines = 0;
    if (::ioctl(FHANDLE, TIOCMGET, &lines) != 0) {
        const int err = errno;
        FSIGNALSDCE = {255, 255, 255, 255};
        return err;
    }
    FSIGNALSDCE.DCD = (lines & TIOCM_CAR) ? 1 : 0;
    FSIGNALSDCE.DSR = (lines & TIOCM_DSR) ? 1 : 0;
    FSIGNALSDCE.CTS = (lines & TIOCM_CTS) ? 1 : 0;
    FSIGNALSDCE.RI = (lines & TIOCM_RNG) ? 1 : 0;
    return 0;
}

QString TRS232Port::INFOPORTSETTINGS() const
{
    const TRS232Settings& s = FACTIVE ? FWORKSETTINGS : FSETTINGSFOROPEN;
    QString text = RS232SHORTNAME(s.DEVICE) + QLatin1Char(' ') +
        QString::asprintf("%d/%d-%s-%d", RS232BAUDRATEVALUE(s.BAUDRATE), RS232BYTESIZEVALUE(s.BYTESIZE),
            qPrintable(RS232PARITYLETTER(s.PARITY)), RS232STOPBITSVALUE(s.STOPBITS));
    if (s.FLOWCONTROL == fcRtsCts)
        text += QLatin1String(" RTS/CTS");
    return text;
}

// ---------------------------------------------------------------------------

bool RS232SETUPTERMIOS(struct termios& tio, const TRS232Settings& s)
{
    const speed_t speed = speedCode(s.BAUDRATE);
    const bool known = speed != B0 && (s.BYTESIZE == bs7bits || s.BYTESIZE == bs8bits) && int(s.PARITY) >= pNone &&
        int(s.PARITY) <= pSpace && (s.STOPBITS == sbOne || s.STOPBITS == sbTwo) &&
        (s.FLOWCONTROL == fcNone || s.FLOWCONTROL == fcRtsCts);
    if (!known)
        return false;

    // IGNCR goes too: the frames are binary and a dropped 13 would corrupt them.
    tio.c_iflag &= ~tcflag_t(IGNBRK | BRKINT | IGNPAR | PARMRK | INLCR | IGNCR | ICRNL | IXON | IXANY | IXOFF);
    if (s.PARITY != pNone)
        tio.c_iflag |= INPCK;
    else
        tio.c_iflag &= ~tcflag_t(INPCK);
    if (s.BYTESIZE == bs7bits)
        tio.c_iflag |= ISTRIP;
    else
        tio.c_iflag &= ~tcflag_t(ISTRIP);

    tio.c_oflag &= ~tcflag_t(OPOST);

    tio.c_cflag |= CREAD | HUPCL | CLOCAL;
    tio.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    tio.c_cflag |= s.BYTESIZE == bs7bits ? CS7 : CS8;
    switch (s.PARITY) {
    case pNone:
        break;
    case pOdd:
        tio.c_cflag |= PARENB | PARODD;
        break;
    case pEven:
        tio.c_cflag |= PARENB;
        break;
    case pMark:
        tio.c_cflag |= CMSPAR | PARENB | PARODD;
        break;
    case pSpace:
        tio.c_cflag |= CMSPAR | PARENB;
        break;
    }
    if (s.STOPBITS == sbTwo)
        tio.c_cflag |= CSTOPB;
    if (s.FLOWCONTROL == fcRtsCts)
        tio.c_cflag |= CRTSCTS;
    ::cfsetispeed(&tio, speed);
    ::cfsetospeed(&tio, speed);

    tio.c_lflag &= ~tcflag_t(ISIG | ICANON | ECHO | IEXTEN);
    tio.c_cc[VTIME] = 0;
    tio.c_cc[VMIN] = 0;
    return true;
}

int RS232BAUDRATEVALUE(TRS232EnumBaudRate r)
{
    static constexpr int values[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
    const int i = int(r);
    return i >= 0 && size_t(i) < std::size(values) ? values[i] : 0;
}

int RS232BYTESIZEVALUE(TRS232EnumByteSize s)
{
    return s == bs7bits ? 7 : 8;
}

QString RS232PARITYLETTER(TRS232EnumParity p)
{
    static constexpr char letters[] = "NOEMS";
    const int i = int(p);
    return i >= 0 && i < 5 ? QString(QLatin1Char(letters[i])) : QStringLiteral("?");
}

int RS232STOPBITSVALUE(TRS232EnumStopBits s)
{
    return s == sbTwo ? 2 : 1;
}

QString RS232LONGNAME(const QString& name)
{
    return name.startsWith(QLatin1String("/dev/")) ? name : QLatin1String("/dev/") + name;
}

QString RS232SHORTNAME(const QString& name)
{
    return name.startsWith(QLatin1String("/dev/")) ? name.mid(5) : name;
}

bool RS232VALIDDEVICE(const QString& name, QString* why)
{
    return checkDevice(name, why) == 0;
}

bool RS232PORTEXISTS(const QString& name)
{
    const QString path = RS232LONGNAME(name);
    if (checkDevice(path, nullptr) != 0)
        return false;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno == EBUSY;
    const bool tty = ::isatty(fd);
    ::close(fd);
    return tty;
}

QString RS232NAMESLISTSYSTEM(bool check, const QString& sysRoot)
{
    const QDir root(sysRoot);
    QStringList names;
    for (const QString& entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (!QFileInfo(root.filePath(entry + QLatin1String("/device/driver/"))).isDir())
            continue;
        if (check && !RS232PORTEXISTS(entry))
            continue;
        names << entry;
    }
    return sortedList(names);
}

QString RS232NAMESLISTFORCE(const QString& devRoot)
{
    const QDir root(devRoot);
    const QStringList patterns = {QStringLiteral("ttyS*"), QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")};
    QStringList names;
    const auto filters = QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot | QDir::CaseSensitive;
    for (const QString& entry : root.entryList(patterns, filters))
        if (RS232PORTEXISTS(root.filePath(entry)))
            names << entry;
    return sortedList(names);
}

int COMPAREALPHABETANDNUMBER(const QString& a, const QString& b)
{
    const auto [textA, digitsA] = splitTrailingNumber(a);
    const auto [textB, digitsB] = splitTrailingNumber(b);
    if (const int c = textA.compare(textB))
        return c;
    // Same leading text: a name without a number first, then by value (digits
    // compared without leading zeros, so no length overflows), then as written.
    if (digitsA.isEmpty() != digitsB.isEmpty())
        return digitsA.isEmpty() ? -1 : 1;
    auto stripZeros = [](QStringView d) {
        while (d.size() > 1 && d.front() == QLatin1Char('0'))
            d = d.mid(1);
        return d;
    };
    const QStringView numA = stripZeros(digitsA), numB = stripZeros(digitsB);
    if (numA.size() != numB.size())
        return numA.size() < numB.size() ? -1 : 1;
    if (const int c = numA.compare(numB))
        return c;
    return a.compare(b);
}
