#pragma once
// The exchanges that take more than one request: the event pump (packets of
// the front panel's journal), the two settings blocks longer than a page (the
// routing table and the voice transmitter block, each gathered in a buffer of
// its own and committed whole), and the three settings parts of the optical
// interface block. Part of the exchange controller (exchange.h).
#include "exchange/blocks.h"
#include "exchange/catalogue.h"

#include <QByteArray>
#include <QString>
#include <optional>

class TExchange;
struct TRequest_bus;

class TTransfers {
public:
    explicit TTransfers(TExchange& ex);

    // --- Event pump ---
    void aReadEvent();
    void ONRDEVENT(bool& Ok);

    // --- Paged blocks ---
    // One paged read runs at a time; a read asked meanwhile waits for it
    // (one waiting read per block). False when nothing was started or queued.
    bool startPagedRead(TBlockId block);
    void ONRDFRAM(bool& Ok);
    // The routing table's write: the encoded table; its length word and
    // checksum are added here. Refused with a message when it is longer than
    // the block or empty.
    bool writeRouter(const QByteArray& table);
    bool writeParamTchPrd(const QByteArray& block);
    void ONWRFRAM(bool& Ok);
    void pagedWriteTicket(const TRequest_bus& e);
    void pagedWriteFailed(const QString& id);
    bool pagedReadRunning() const { return pagedRead_.has_value(); }
    bool pagedWriteRunning() const { return pagedWrite_.has_value(); }

    // --- The optical block's settings parts ---
    // Reads the context and the three parts of the БОИ block in a slot; the
    // parts one after another, each gathered until whole.
    bool readBoi(int slot, bool forStage = false);
    void boiAnswer(const TRequest_bus& e, const uint8_t* data, int n);
    bool boiRunning() const { return boi_.slot >= 0; }
    void resetBoi() { boi_ = {}; }

private:
    struct TPagedRead {
        TBlockId block;
        QString id;
        QByteArray data; // pages gathered so far
    };
    struct TPagedWrite {
        QString id;       // "wrRouter" or "wrParamTchPrd"
        QByteArray image; // every byte to send, page after page
        int page = 0;     // page being sent
    };
    struct TBoiRead {
        int slot = -1;
        int part = 0;
        QByteArray data;
    };

    void finishPagedRead();
    void failPagedRead();
    void startWaitingRead();
    bool startPagedWrite(const QString& id, QByteArray image);
    void queueBoiPart(int slot, int part, const TReqArgs& args = {});

    TExchange& ex_;
    std::optional<TPagedRead> pagedRead_;
    std::optional<TBlockId> waitingRead_;
    std::optional<TPagedWrite> pagedWrite_;
    TBoiRead boi_;
};
