#pragma once
// Puts the simulated terminal on a line: a TCP server and a pseudo-terminal.
// Both run on the event loop of the thread that creates them (the program's,
// or a test's), cut request frames out of the byte stream and write the
// model's answers back, applying the line faults: answers in small pieces
// with pauses, and (TCP) a connection dropped after a number of requests.
// With a wire model the answers leave no sooner than a serial line would
// carry them, so a master's speed can be measured against the wire's.
#include "sim_frames.h"
#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;
class QTimer;
class TSimTerminal;

// The pace of a serial line. A request of q bytes and its answer of a bytes
// take q + a byte times and the turnaround between them: the answer's bytes
// leave as they would come off the line, in pieces of about 2 ms (or of the
// fault's piece size), the last one at the end of that time.
struct TSimWire {
    int BAUD = 0;             // 0: no pacing, answers go as fast as the line takes them
    int BITS_PER_BYTE = 12;   // start, 8 data, parity, 2 stop
    int TURNAROUND_US = 2000; // from the request's last byte to the answer's first
    double byteUs() const { return BAUD > 0 ? 1e6 * BITS_PER_BYTE / BAUD : 0.0; }
};

// One master's byte stream: frames in, answers out.
class TSimLine : public QObject {
    Q_OBJECT
public:
    using TWriter = std::function<void(const QByteArray&)>;
    // write puts bytes on the line; drop closes it (nothing for a line that
    // cannot be closed).
    TSimLine(TSimTerminal& terminal, TWriter write, std::function<void()> drop, QObject* parent = nullptr);

    void received(const QByteArray& bytes);
    int requests() const { return requests_; }
    void setWire(const TSimWire& wire) { wire_ = wire; }

private:
    struct TPiece {
        QByteArray BYTES;
        int64_t DUE_US = -1; // on the wire model: when its last byte is off the line
    };
    void queueAnswer(const QByteArray& answer, int requestBytes);
    void writeNext();
    void writePaced();
    int64_t nowUs() const { return clock_.nsecsElapsed() / 1000; }

    TSimTerminal& terminal_;
    TWriter write_;
    std::function<void()> drop_;
    TSimFrameAssembler frames_;
    TSimWire wire_;
    QElapsedTimer clock_;
    QTimer* paceTimer_ = nullptr;
    int64_t lineFreeUs_ = 0;    // the wire model's line is busy until then
    std::deque<TPiece> pieces_; // answer pieces waiting for their turn
    bool writing_ = false;      // a delayed piece is scheduled
    bool dropAfterWrite_ = false;
    int requests_ = 0;
};

// Serves the terminal to any number of TCP clients.
class TSimTcpServer : public QObject {
    Q_OBJECT
public:
    explicit TSimTcpServer(TSimTerminal& terminal, QObject* parent = nullptr);
    ~TSimTcpServer() override;
    // Port 0 picks a free port (see port()). False with the reason on failure.
    bool listen(const QHostAddress& address, quint16 port, QString* error);
    quint16 port() const;
    int connections() const { return connections_; }
    // For the connections accepted from now on.
    void setWire(const TSimWire& wire) { wire_ = wire; }

private:
    void accept();

    TSimTerminal& terminal_;
    QTcpServer* server_;
    TSimWire wire_;
    int connections_ = 0;
    std::optional<qint64> droppedAtMs_; // a connection dropped on purpose, until the next one comes
};

// Serves the terminal on a pseudo-terminal: the slave side is put in raw mode
// and a symbolic link at the given path points to it, for a program that
// opens it as a serial port. The link is removed when the server goes.
class TSimPtyServer : public QObject {
    Q_OBJECT
public:
    explicit TSimPtyServer(TSimTerminal& terminal, QObject* parent = nullptr);
    ~TSimPtyServer() override;
    // linkPath may be empty (no link is made). False with the reason on failure.
    bool open(const QString& linkPath, QString* error);
    // The slave device, e.g. "/dev/pts/4".
    QString slaveName() const { return slaveName_; }
    void setWire(const TSimWire& wire);

private:
    void readMaster();
    void writeMaster(const QByteArray& bytes);

    TSimTerminal& terminal_;
    int master_ = -1;
    int slave_ = -1; // kept open so the line survives clients that come and go
    QString slaveName_;
    QString linkPath_;
    QSocketNotifier* notifier_ = nullptr;
    TSimLine* line_ = nullptr;
    TSimWire wire_;
};
