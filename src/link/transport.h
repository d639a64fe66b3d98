#pragma once
// The byte channel under the link engine. The blocking serial port, the TCP
// client and the scripted test transport implement it; the event-driven serial
// port delivers its bytes to the link by notification instead (see TRS232Port).
// The link learns that bytes have arrived from the descriptor (watched on the
// event loop) or, for a transport without one, from readyRead.
#include <QString>
#include <cstdint>
#include <functional>

class TLinkTransport {
public:
    virtual ~TLinkTransport() = default;

    virtual bool isOpen() const = 0;
    // Sends the whole buffer (looping over partial writes); returns the count
    // actually accepted, -1 on an error (lastError/lastErrorText tell which).
    virtual int send(const uint8_t* data, int n) = 0;
    // Bytes that can be read now without waiting; -1 on an error.
    virtual int bytesWaiting() = 0;
    // Reads up to n of the waiting bytes; returns the count read, -1 on an error.
    virtual int receive(uint8_t* buf, int n) = 0;
    virtual void close() = 0;

    virtual int lastError() const { return 0; }
    virtual QString lastErrorText() const { return {}; }

    // The descriptor that turns readable when bytes arrive; -1 when there is none.
    virtual int readFd() const { return -1; }
    // Set by the link: a transport without a descriptor calls it when bytes
    // have arrived (a transport with one never needs to).
    std::function<void()> readyRead;
};
