/*
 * Plays the far end of a line from memory: send hands the frame to the responder, whose answer
 * joins a pending buffer that bytesWaiting and receive drain.
 */
#include "link/scripted_transport.h"

#include <algorithm>
#include <cstring>

int TScriptedTransport::send(const uint8_t* data, int n)
{
    if (failNextSend_) {
        lastError_ = failNextSend_;
        failNextSend_ = 0;
        return -1;
    }
    const QByteArray frame(reinterpret_cast<const char*>(data), n);
    ++sentCount_;
    if (recording_)
        sent_.push_back(frame);
    if (!silent_ && responder_)
        pending_.append(responder_(frame));
    if (onSent)
        onSent(frame);
    return n;
}

int TScriptedTransport::bytesWaiting()
{
    const int left = int(pending_.size()) - pendingPos_;
    if (left <= 0 || chunks_.empty())
        return std::max(left, 0);
    return std::min(left, chunks_.front());
}

int TScriptedTransport::receive(uint8_t* buf, int n)
{
    const int k = std::min(n, bytesWaiting());
    std::memcpy(buf, pending_.constData() + pendingPos_, size_t(k));
    pendingPos_ += k;
    // One read uses up one chunk size: with 10 bytes pending and chunks 3 and 4, reads of 100
    // return 3, 4, then the remaining 3.
    if (!chunks_.empty() && k > 0)
        chunks_.pop_front();
    if (pendingPos_ >= pending_.size()) {
        pending_.resize(0);
        pendingPos_ = 0;
    }
    return k;
}
