#pragma once
// Answers, writes and failures of the controller's own descriptor: each
// answer is checked against its block's accepted sizes and laid over the
// record of the slot whose station answered; a write's payload is fixed when
// it is queued and confirmed by the terminal's ticket; a request that goes
// unanswered is counted and, for the reads that are retried, asked again.
// Part of the exchange controller (exchange.h).
#include "exchange/blocks.h"
#include "exchange/catalogue.h"

#include <QByteArray>
#include <QString>
#include <deque>

class TExchange;
struct TAccessUi;

class TDispatch {
public:
    explicit TDispatch(TExchange& ex);

    // Queue on the controller's descriptor. A write's payload is taken as it
    // is now and sent when the write leaves.
    bool queueRead(const QString& id, const TReqArgs& args = {});
    bool queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args = {});
    // The take-out rule: while the terminal is in work the dialog runs and, when
    // it is accepted, queues "wrSetIdle". True when what follows may be queued.
    bool takeOut();
    // Blocks by slot (see TExchange::readBlock / writeBlock).
    bool readBlock(TBlockId block, int slot);
    bool writeBlock(TBlockId block, int slot, const QByteArray& payload);
    bool canWrite(TBlockId block) const;
    // Whether a slot holds a block of the kind a window shows (reported or configured).
    bool slotHolds(const TBlockDef& b, int slot) const;

    // Callbacks of the link.
    void ONRDJKI(bool& Ok);
    void ONWRPARAM(bool& Ok);
    void ONWRTICKET();
    void ONEVENT_ERR(bool& Again);

    // Writes queued and not yet sent.
    int pendingWrites() const { return int(pending_.size()); }

private:
    struct TPendingWrite {
        QString id;
        uint8_t station = 0;
        QByteArray data;
    };
    void refuse(const QString& why);
    void firstContext();
    void blockWriteTicket(const TBlockDef& b, const QString& id, int slot);

    TExchange& ex_;
    std::deque<TPendingWrite> pending_;
};
