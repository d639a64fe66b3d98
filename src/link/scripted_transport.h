#pragma once
// A transport for tests and benchmarks: it records every frame sent and
// answers through a responder; the answer's bytes become readable whole or
// split into chunks over successive reads. It can also stay silent. By itself
// it tells nobody that bytes are waiting (the link finds them on its tick);
// deliver() announces them, one chunk at a time, as a line would.
#include "link/transport.h"

#include <QByteArray>
#include <deque>
#include <functional>
#include <vector>

class TScriptedTransport : public TLinkTransport {
public:
    using TResponder = std::function<QByteArray(const QByteArray& frame)>;

    bool isOpen() const override { return open_; }
    int send(const uint8_t* data, int n) override;
    int bytesWaiting() override;
    int receive(uint8_t* buf, int n) override;
    void close() override { open_ = false; }
    int lastError() const override { return lastError_; }

    void setOpen(bool open) { open_ = open; }
    void setResponder(TResponder responder) { responder_ = std::move(responder); }
    // No answers at all while silent (the frames are still recorded).
    void setSilent(bool silent) { silent_ = silent; }
    // Sizes (positive) of the successive chunks the pending bytes are read in; when the
    // list is used up the rest comes at once. Empty: everything at once.
    void setChunks(std::vector<int> sizes) { chunks_.assign(sizes.begin(), sizes.end()); }
    // Puts bytes on the line as if the device had sent them unasked.
    void inject(const QByteArray& bytes) { pending_.append(bytes); }
    // Makes the next send fail with this errno (0: no failure).
    void failNextSend(int err) { failNextSend_ = err; }
    // Keeps only the count of frames, not their bytes (for long benchmark runs).
    void setRecording(bool on) { recording_ = on; }
    // Called after each frame is taken (e.g. to note when it went).
    std::function<void(const QByteArray& frame)> onSent;
    // Announces waiting bytes through readyRead; false when none wait.
    bool deliver()
    {
        if (pendingBytes() <= 0 || !readyRead)
            return false;
        readyRead();
        return true;
    }

    const std::vector<QByteArray>& sent() const { return sent_; }
    int sentCount() const { return sentCount_; }
    int pendingBytes() const { return int(pending_.size()) - pendingPos_; }
    void clearSent()
    {
        sent_.clear();
        sentCount_ = 0;
    }
    void clearPending()
    {
        pending_.resize(0);
        pendingPos_ = 0;
        chunks_.clear();
    }

private:
    bool open_ = true;
    bool silent_ = false;
    bool recording_ = true;
    int failNextSend_ = 0;
    int lastError_ = 0;
    int sentCount_ = 0;
    TResponder responder_;
    std::deque<int> chunks_;
    std::vector<QByteArray> sent_;
    QByteArray pending_;
    int pendingPos_ = 0;
};
