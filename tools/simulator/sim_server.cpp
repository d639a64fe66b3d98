/*
 * Carries bytes between a master, on a TCP socket or a pseudo-terminal, and the simulated
 * terminal. Both servers pass what they read to a TSimLine, which cuts it into frames, has the
 * terminal answer each one and queues the answer in pieces; a callback given by the server writes
 * the pieces out. Without a line speed the pieces follow each other by a fixed delay, with one
 * each piece has its own due time. The lines of a server share one terminal, but each has its own
 * queue and request count.
 */
#include "sim_server.h"
#include "sim_terminal.h"
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// TSimLine

TSimLine::TSimLine(TSimTerminal& terminal, TWriter write, std::function<void()> drop, QObject* parent)
    : QObject(parent), terminal_(terminal), write_(std::move(write)), drop_(std::move(drop))
{
    clock_.start();
}

void TSimLine::received(const QByteArray& bytes)
{
    if (dropAfterWrite_) // the line is being dropped: nothing more is taken
        return;
    frames_.append(bytes);
    // One call may bring part of a frame or several at once; what is left over waits in frames_
    // for the next bytes.
    while (std::optional<QByteArray> frame = frames_.takeFrame()) {
        ++requests_;
        const QByteArray answer = terminal_.handleFrame(*frame);
        if (!answer.isEmpty())
            queueAnswer(answer, int(frame->size()));
        // Requests count towards the drop even if they got no answer. The flag is set before the
        // queue is flushed, because the writers call drop_ only when they find it set and the
        // queue empty. If a timer is already pending in the unpaced case, that timer will finish
        // the queue and drop the line. A line without a drop callback ignores this fault.
        const int dropAfter = terminal_.faults().DROP_AFTER;
        if (dropAfter > 0 && requests_ >= dropAfter && drop_) {
            dropAfterWrite_ = true;
            if (wire_.BAUD > 0)
                writePaced();
            else if (!writing_)
                writeNext();
            return;
        }
    }
}

// An answer goes out whole, or in pieces of CHUNK_SIZE bytes: the first at
// once, each further one CHUNK_DELAY_MS later (0: on the next pass of the
// event loop, so the master still sees it arrive in parts).
void TSimLine::queueAnswer(const QByteArray& answer, int requestBytes)
{
    const int chunk = terminal_.faults().CHUNK_SIZE;
    if (wire_.BAUD > 0) {
        // The request ended on the line q byte times after it was sent (it
        // reached us at once), then the turnaround; a line still busy with an
        // earlier answer delays this one.
        const double b = wire_.byteUs();
        const int64_t start = std::max(nowUs() + int64_t(requestBytes * b) + wire_.TURNAROUND_US, lineFreeUs_);
        // Without a chunk size a piece holds about 2 ms of line time, at least one byte. Each
        // piece is due when its last byte would have arrived. With 1000 µs a byte, an 8-byte
        // request and 5000 µs of turnaround, a 5-byte answer starts at 13000 and its pieces of 2,
        // 2 and 1 bytes are due at 15000, 17000 and 18000, when the line is free again.
        const int piece = chunk > 0 ? chunk : std::max(1, int(2000 / b));
        for (int i = 0; i < answer.size(); i += piece) {
            const int end = std::min(int(answer.size()), i + piece);
            pieces_.push_back({answer.mid(i, end - i), start + int64_t(end * b)});
        }
        lineFreeUs_ = start + int64_t(answer.size() * b);
        writePaced();
        return;
    }
    if (chunk <= 0)
        pieces_.push_back({answer});
    else
        for (int i = 0; i < answer.size(); i += chunk)
            pieces_.push_back({answer.mid(i, chunk)});
    // While a timer is pending the new pieces just wait their turn. Calling writeNext() here would
    // send a piece early and start a second timer.
    if (!writing_)
        writeNext();
}

void TSimLine::writePaced()
{
    // Timers wake whole milliseconds late or early: the last stretch before a
    // piece is due is slept, so the pace follows the wire within a fraction
    // of a byte (the simulator's thread serves only this line meanwhile).
    if (!pieces_.empty()) {
        const int64_t left = pieces_.front().DUE_US - nowUs();
        if (left > 0 && left <= 2000)
            QThread::usleep(static_cast<unsigned long>(left));
    }
    // The time is read again after the sleep. Pieces that are due by now go out in one write, so a
    // late wake-up catches up instead of delaying the rest.
    const int64_t now = nowUs();
    QByteArray due;
    while (!pieces_.empty() && pieces_.front().DUE_US <= now) {
        due += pieces_.front().BYTES;
        pieces_.pop_front();
    }
    if (!due.isEmpty())
        write_(due);
    if (!pieces_.empty()) {
        if (!paceTimer_) {
            paceTimer_ = new QTimer(this);
            paceTimer_->setSingleShot(true);
            paceTimer_->setTimerType(Qt::PreciseTimer);
            connect(paceTimer_, &QTimer::timeout, this, &TSimLine::writePaced);
        }
        // Woken a millisecond early at most; the rest is slept above.
        const int64_t wait = pieces_.front().DUE_US - now;
        // With 5300 µs to go the timer is set to 4 ms, and the remaining 1300 µs or so are slept.
        // Below 2 ms the timer is 0 and the next pass sleeps the whole rest.
        paceTimer_->start(int(std::max<int64_t>(wait / 1000 - 1, 0)));
        return;
    }
    if (dropAfterWrite_ && drop_)
        drop_();
}

void TSimLine::writeNext()
{
    // Writes one piece per call. The flag is true only while a timer is pending, and this call may
    // be that timer, so it is cleared first.
    writing_ = false;
    if (!pieces_.empty()) {
        write_(pieces_.front().BYTES);
        pieces_.pop_front();
    }
    if (!pieces_.empty()) {
        writing_ = true;
        QTimer::singleShot(std::max(terminal_.faults().CHUNK_DELAY_MS, 0), this, &TSimLine::writeNext);
        return;
    }
    if (dropAfterWrite_ && drop_)
        drop_();
}

// ---------------------------------------------------------------------------
// TSimTcpServer

TSimTcpServer::TSimTcpServer(TSimTerminal& terminal, QObject* parent)
    : QObject(parent), terminal_(terminal), server_(new QTcpServer(this))
{
    connect(server_, &QTcpServer::newConnection, this, &TSimTcpServer::accept);
}

TSimTcpServer::~TSimTcpServer() = default;

// Port 0 lets the system pick a free port, which port() then reports. The error text is optional.
bool TSimTcpServer::listen(const QHostAddress& address, quint16 port, QString* error)
{
    if (server_->listen(address, port))
        return true;
    if (error)
        *error = server_->errorString();
    return false;
}

quint16 TSimTcpServer::port() const
{
    return server_->serverPort();
}

void TSimTcpServer::accept()
{
    // One signal may stand for several waiting clients, so all of them are taken.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        ++connections_;
        // Set when a line was dropped on purpose; the first client to connect afterwards is noted
        // with the time it took, and then the mark is cleared.
        if (droppedAtMs_) {
            terminal_.note(QStringLiteral("client back %1 ms after the dropped connection")
                    .arg(QDateTime::currentMSecsSinceEpoch() - *droppedAtMs_));
            droppedAtMs_.reset();
        }
        // Small answers and pieces go out at once instead of waiting for the
        // client's acknowledgement.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The line is a child of the socket, so it goes when the socket goes and its callbacks
        // never hold a dead pointer.
        auto* line = new TSimLine(
            terminal_,
            [socket](const QByteArray& b) {
                socket->write(b);
                socket->flush();
            },
            [this, socket] {
                droppedAtMs_ = QDateTime::currentMSecsSinceEpoch();
                socket->disconnectFromHost();
            },
            socket);
        line->setWire(wire_);
        connect(socket, &QTcpSocket::readyRead, line, [socket, line] { line->received(socket->readAll()); });
        // Deletion is deferred because the signal can come while the line is still inside
        // received(), when its own drop callback disconnects the socket.
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    }
}

// ---------------------------------------------------------------------------
// TSimPtyServer

TSimPtyServer::TSimPtyServer(TSimTerminal& terminal, QObject* parent) : QObject(parent), terminal_(terminal) { }

TSimPtyServer::~TSimPtyServer()
{
    // The notifier goes before the descriptor it watches is closed. The link is removed only if it
    // still points to our slave, since another run may have replaced it.
    delete notifier_;
    if (!linkPath_.isEmpty() && QFileInfo(linkPath_).isSymLink() && QFile::symLinkTarget(linkPath_) == slaveName_)
        QFile::remove(linkPath_);
    if (slave_ >= 0)
        ::close(slave_);
    if (master_ >= 0)
        ::close(master_);
}

bool TSimPtyServer::open(const QString& linkPath, QString* error)
{
    // The message is taken from errno, so this must be called straight after the call that failed.
    // Descriptors opened up to then are closed by the destructor.
    auto fail = [error](const QString& why) {
        if (error)
            *error = why + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0)
        return fail(QStringLiteral("cannot open a pseudo-terminal"));
    if (grantpt(master_) != 0 || unlockpt(master_) != 0)
        return fail(QStringLiteral("cannot unlock the pseudo-terminal"));
    const char* name = ptsname(master_);
    if (!name)
        return fail(QStringLiteral("the pseudo-terminal has no slave"));
    slaveName_ = QString::fromLocal8Bit(name);
    // The slave stays open for the life of the server. On Linux, reading the master fails with EIO
    // once no one holds the slave, which would happen each time a client closes it.
    slave_ = ::open(name, O_RDWR | O_NOCTTY);
    if (slave_ < 0)
        return fail(QStringLiteral("cannot open ") + slaveName_);
    termios t{};
    if (tcgetattr(slave_, &t) != 0)
        return fail(QStringLiteral("cannot read the line settings"));
    // Raw mode turns off echo and the translation of line ends and control characters, which would
    // change binary frames.
    cfmakeraw(&t);
    if (tcsetattr(slave_, TCSANOW, &t) != 0)
        return fail(QStringLiteral("cannot set raw mode"));
    // readMaster() reads until nothing is left; on a blocking descriptor its last read would hang
    // the event loop.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);

    if (!linkPath.isEmpty()) {
        const QFileInfo fi(linkPath);
        // The link test comes first because exists() follows the link and is false for one whose
        // target is gone.
        if (fi.isSymLink())
            QFile::remove(linkPath); // a link left behind by an earlier run
        else if (fi.exists()) {
            // No system call failed here, so errno is set by hand for the message.
            errno = EEXIST;
            return fail(linkPath + QStringLiteral(" exists and is not a symbolic link"));
        }
        if (::symlink(name, QFile::encodeName(linkPath).constData()) != 0)
            return fail(QStringLiteral("cannot make the link ") + linkPath);
        linkPath_ = linkPath;
    }
    line_ = new TSimLine(
        terminal_, [this](const QByteArray& b) { writeMaster(b); }, {}, this);
    line_->setWire(wire_);
    // Created last, because readMaster() uses line_ as soon as bytes arrive.
    notifier_ = new QSocketNotifier(qintptr(master_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TSimPtyServer::readMaster);
    return true;
}

void TSimPtyServer::setWire(const TSimWire& wire)
{
    // Kept as well as passed on, so a setting made before open() reaches the line when it is
    // created.
    wire_ = wire;
    if (line_)
        line_->setWire(wire);
}

void TSimPtyServer::readMaster()
{
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n > 0) {
            line_->received(QByteArray(buf, int(n)));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return; // EAGAIN: all read
    }
}

void TSimPtyServer::writeMaster(const QByteArray& bytes)
{
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    // A write may take only part of the bytes, so the loop goes on from where it stopped. Full
    // input is waited for at most 20 times 100 ms, 2 s for the whole call, and progress in between
    // does not reset the count.
    int stalls = 0;
    while (left > 0) {
        const ssize_t n = ::write(master_, p, size_t(left));
        if (n > 0) {
            p += n;
            left -= n;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN && ++stalls <= 20) { // the slave's input is full: wait a little
            pollfd pfd{master_, POLLOUT, 0};
            ::poll(&pfd, 1, 100);
            continue;
        }
        return; // the answer is lost, as on a broken line
    }
}
