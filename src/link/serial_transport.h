#pragma once
// The blocking serial port of the link: a termios device opened without
// exclusive locking, written in full and read by what is waiting. Errors are
// values: open() and the data calls fail with errno kept for the caller.
#include "link/port_access.h"
#include "link/transport.h"

#include <QString>
#include <QStringList>
#include <functional>

struct TSerialSettings {
    int BAUD = 9600;
    int DATABITS = 8;        // 5..8
    char PARITY = 'E';       // N, O, E, M, S
    int STOPBITS = 2;        // 1 or 2
    bool HARDWAREFL = false; // RTS/CTS
    bool SOFTWAREFL = false; // XON/XOFF
};

// What the port reports to whoever shows its state.
enum TSerialStatus { ssConnect, ssClose, ssReadCount, ssWriteCount };

// The device path for a port name: "/dev/" is put in front of a bare name; a
// path must lie under "/dev/" and hold no ".." part. Empty when refused.
QString SERIALDEVICEPATH(const QString& name);

class TSerialTransport : public TLinkTransport {
public:
    TSerialTransport() = default;
    ~TSerialTransport() override;
    TSerialTransport(const TSerialTransport&) = delete;
    TSerialTransport& operator=(const TSerialTransport&) = delete;

    // Opens a character device by name (see SERIALDEVICEPATH), raw, with the
    // settings; RTS on, DTR off. Never creates a file.
    bool open(const QString& name, const TSerialSettings& settings);
    bool isOpen() const override { return fd_ >= 0; }
    int send(const uint8_t* data, int n) override;
    int bytesWaiting() override;
    int receive(uint8_t* buf, int n) override;
    // RTS off, DTR on, then closes.
    void close() override;
    int lastError() const override { return lastError_; }
    QString lastErrorText() const override;
    int readFd() const override { return fd_; }

    // 0 on success, errno on failure, -1 when closed.
    int SETRTS(bool on);
    int SETDTR(bool on);
    QString device() const { return device_; }

    int writeTimeoutMs = 1000; // longest wait for room in the output queue
    // A port another program holds is refused (EBUSY), never taken: its UUCP
    // lock file in one of these folders, or its exclusive open.
    QStringList LOCKDIRS = RS232LOCKDIRS;
    // Opens the device (::open by default; tests put in a failing one).
    std::function<int(const char* path, int flags)> OPENDEVICE;

    std::function<void(TSerialStatus reason, const QString& value)> OnStatus;

private:
    bool fail(int err);
    void status(TSerialStatus reason, const QString& value = {});

    int fd_ = -1;
    int lastError_ = 0;
    QString device_;
};
