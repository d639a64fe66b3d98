#pragma once
// The TCP client of the link on POSIX sockets: connect with a time-out,
// whole-buffer sends bounded by the send time-out, reads of what is waiting.
// The last error code is errno (or a resolver failure mapped to EHOSTUNREACH)
// and its text comes from the system.
#include "link/transport.h"

#include <QString>

class TTcpTransport : public TLinkTransport {
public:
    TTcpTransport() = default;
    ~TTcpTransport() override;
    TTcpTransport(const TTcpTransport&) = delete;
    TTcpTransport& operator=(const TTcpTransport&) = delete;

    // False on failure, with lastError()/lastErrorText() telling why.
    bool connectTo(const QString& host, const QString& port, int connectTimeoutMs = 3000, int sendTimeoutMs = 1000,
        int receiveTimeoutMs = 1000);
    bool isOpen() const override { return fd_ >= 0; }
    int send(const uint8_t* data, int n) override;
    // A peer that has closed the connection is an error (ECONNRESET) and
    // closes the socket.
    int bytesWaiting() override;
    int receive(uint8_t* buf, int n) override;
    void close() override;
    int lastError() const override { return lastError_; }
    QString lastErrorText() const override;
    int readFd() const override { return fd_; }

    QString peerAddress() const { return peerAddress_; }
    int peerPort() const { return peerPort_; }

private:
    bool waitFor(short events, int timeoutMs);

    int fd_ = -1;
    int lastError_ = 0;
    QString lastErrorText_;
    int sendTimeoutMs_ = 1000;
    int receiveTimeoutMs_ = 1000;
    QString peerAddress_;
    int peerPort_ = 0;
};
