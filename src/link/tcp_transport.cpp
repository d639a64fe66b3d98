/*
 * Runs one non-blocking TCP socket behind the blocking-style calls of TLinkTransport. connectTo()
 * tries the resolved addresses in turn and keeps the first that answers in fd_; send(),
 * bytesWaiting() and receive() then work on that descriptor, with poll-based waits bounding the
 * time. fd_ is the whole open state: -1 means closed, and the data calls check it first. Failures
 * leave their code in lastError_, so a caller reads it right after the failing call.
 */
#include "link/tcp_transport.h"
#include "link/fd_io.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

TTcpTransport::~TTcpTransport()
{
    close();
}

QString TTcpTransport::lastErrorText() const
{
    if (!lastErrorText_.isEmpty())
        return lastErrorText_;
    return lastError_ ? QString::fromLocal8Bit(std::strerror(lastError_)) : QString();
}

bool TTcpTransport::waitFor(short events, int timeoutMs)
{
    return FD_WAIT(fd_, events, timeoutMs, lastError_);
}

// The connect time-out counts per address: with 3000 ms and two silent addresses the attempts take
// up to 6000 ms, and name resolution comes on top. AI_NUMERICSERV means the port must be digits; "
// 502 " works after trimming, a service name fails.
bool TTcpTransport::connectTo(
    const QString& host, const QString& port, int connectTimeoutMs, int sendTimeoutMs, int receiveTimeoutMs)
{
    close();
    lastError_ = 0;
    lastErrorText_.clear();
    sendTimeoutMs_ = sendTimeoutMs;
    receiveTimeoutMs_ = receiveTimeoutMs;

    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int gai = ::getaddrinfo(host.toUtf8().constData(), port.trimmed().toUtf8().constData(), &hints, &found);
    if (gai != 0) {
        lastError_ = EHOSTUNREACH;
        lastErrorText_ = QString::fromLocal8Bit(::gai_strerror(gai));
        return false;
    }
    for (addrinfo* a = found; a; a = a->ai_next) {
        // Non-blocking mode is what makes the time-outs work: connect() comes back with
        // EINPROGRESS and recv() with EAGAIN instead of hanging.
        fd_ = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd_ < 0) {
            lastError_ = errno;
            continue;
        }
        int err = 0;
        if (::connect(fd_, a->ai_addr, a->ai_addrlen) != 0) {
            if (errno != EINPROGRESS) {
                err = errno;
            } else if (!waitFor(POLLOUT, connectTimeoutMs)) {
                err = lastError_;
            } else {
                // POLLOUT says only that the attempt has ended. SO_ERROR tells how: 0 for
                // connected, otherwise a code such as ECONNREFUSED.
                socklen_t len = sizeof err;
                if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &err, &len) != 0)
                    err = errno;
            }
        }
        if (err == 0)
            break;
        lastError_ = err;
        ::close(fd_);
        // Back to -1, so that after the loop a negative fd_ means every address failed.
        fd_ = -1;
    }
    ::freeaddrinfo(found);
    if (fd_ < 0)
        return false;
    // An earlier address may have failed before this one answered; its code must not outlive the
    // success.
    lastError_ = 0;

    sockaddr_storage peer{};
    socklen_t len = sizeof peer;
    if (::getpeername(fd_, reinterpret_cast<sockaddr*>(&peer), &len) == 0) {
        char text[INET6_ADDRSTRLEN] = {};
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
            peerPort_ = ntohs(in->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&peer);
            ::inet_ntop(AF_INET6, &in6->sin6_addr, text, sizeof text);
            peerPort_ = ntohs(in6->sin6_port);
        }
        peerAddress_ = QString::fromLatin1(text);
    }
    return true;
}

void TTcpTransport::close()
{
    if (fd_ < 0)
        return;
    ::close(fd_);
    // lastError_ is left alone here: bytesWaiting() sets ECONNRESET just before closing, and the
    // caller still has to read it.
    fd_ = -1;
    peerAddress_.clear();
    peerPort_ = 0;
}

int TTcpTransport::send(const uint8_t* data, int n)
{
    if (fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    // send() with MSG_NOSIGNAL: a peer that has gone is an error, not SIGPIPE.
    return FD_WRITE_ALL(fd_, data, n, sendTimeoutMs_, lastError_,
        [](int fd, const void* d, size_t len) { return ::send(fd, d, len, MSG_NOSIGNAL); });
}

int TTcpTransport::bytesWaiting()
{
    if (fd_ < 0)
        return 0;
    const int n = FD_BYTES_WAITING(fd_, lastError_);
    if (n != 0)
        return n;
    // Nothing waiting: readable now means the peer has gone.
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR))) {
        uint8_t b;
        // MSG_PEEK leaves the byte in the queue. If data arrived after the count above, this
        // returns 1, the socket stays open and the next call counts the byte.
        if (::recv(fd_, &b, 1, MSG_PEEK) <= 0) {
            lastError_ = ECONNRESET;
            close();
            return -1;
        }
    }
    return 0;
}

// Returns early with what is there: for n = 10 with 4 bytes queued, the second recv() gives EAGAIN
// and the result is 4. An empty queue is waited on for receiveTimeoutMs_, and a time-out returns
// 0, not -1. Unlike bytesWaiting(), a lost peer does not close the socket here.
int TTcpTransport::receive(uint8_t* buf, int n)
{
    if (fd_ < 0) {
        lastError_ = ENOTCONN;
        return -1;
    }
    int done = 0;
    while (done < n) {
        const ssize_t r = ::recv(fd_, buf + done, size_t(n - done), 0);
        if (r > 0) {
            done += int(r);
            continue;
        }
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // Bytes announced as waiting come at once; give stragglers the receive time-out.
            if (done > 0 || !waitFor(POLLIN, receiveTimeoutMs_))
                break;
            continue;
        }
        if (r < 0)
            lastError_ = errno;
        else
            lastError_ = ECONNRESET;
        // Bytes read before the failure are handed over first, with lastError_ already set.
        return done > 0 ? done : -1;
    }
    return done;
}
