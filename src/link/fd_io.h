#pragma once
// Descriptor I/O shared by the blocking serial port and the TCP client: both
// are non-blocking descriptors that must send whole frames and report errno.
#include <cstdint>
#include <sys/types.h>

// Waits up to timeoutMs for `events` on fd (EINTR retried); false with err set
// to ETIMEDOUT or the poll error.
bool FD_WAIT(int fd, short events, int timeoutMs, int& err);

// Writes all n bytes through put (write, or send with its flags), looping over
// partial writes and EINTR and waiting up to timeoutMs for room whenever the
// descriptor is full. Returns n, or -1 with err set.
using TFdPut = ssize_t (*)(int fd, const void* data, size_t n);
int FD_WRITE_ALL(int fd, const uint8_t* data, int n, int timeoutMs, int& err, TFdPut put);

// Bytes that can be read now (FIONREAD); -1 with err set.
int FD_BYTES_WAITING(int fd, int& err);
