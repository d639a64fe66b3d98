/*
 * Wraps poll, write and ioctl so that interruptions are retried and failures come back through
 * err. FD_WRITE_ALL tries to write first and calls FD_WAIT when the descriptor takes nothing.
 */
#include "link/fd_io.h"
#include <cerrno>
#include <poll.h>
#include <sys/ioctl.h>

bool FD_WAIT(int fd, short events, int timeoutMs, int& err)
{
    for (;;) {
        pollfd p{fd, events, 0};
        const int r = ::poll(&p, 1, timeoutMs);
        if (r > 0)
            return true;
        if (r < 0 && errno == EINTR)
            continue;
        // A poll that times out does not set errno, so the code is supplied here.
        err = r == 0 ? ETIMEDOUT : errno;
        return false;
    }
}

int FD_WRITE_ALL(int fd, const uint8_t* data, int n, int timeoutMs, int& err, TFdPut put)
{
    int done = 0;
    while (done < n) {
        const ssize_t w = put(fd, data + done, size_t(n - done));
        if (w > 0) {
            done += int(w);
            continue;
        }
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            err = errno;
            // Bytes already sent are not reported: a failure after a partial write still gives -1.
            return -1;
        }
        // The output queue is full: wait for room, but not for ever.
        if (!FD_WAIT(fd, POLLOUT, timeoutMs, err))
            return -1;
    }
    return done;
}

int FD_BYTES_WAITING(int fd, int& err)
{
    int n = 0;
    if (::ioctl(fd, FIONREAD, &n) != 0) {
        err = errno;
        return -1;
    }
    return n;
}
