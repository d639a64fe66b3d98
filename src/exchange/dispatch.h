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
    // Whether the terminal reports (its formulars) the slot holding a block of
    // the kind a window shows; a kind only configured, not yet written, does
    // not count.
    bool slotHolds(const TBlockDef& b, int slot) const;
    // Why a write of the block cannot go to the slot (the slot and both kinds
    // named); empty when it can.
    QString slotRefusal(const TBlockDef& b, int slot) const;

    // After a confirmed write the block is read back and compared with what
    // the record now holds (the bytes sent): readBack queues the read (when
    // the controller's verifyWrites is on), checkReadBack is called when an
    // answer replaced the record. confirmed: the write's confirmation text.
    void readBack(TBlockId block, int slot, const QString& confirmed);
    void checkReadBack(TBlockId block, int slot);

    // Callbacks of the link.
    void ONRDJKI(bool& Ok);
    void ONWRPARAM(bool& Ok);
    void ONWRTICKET();
    void ONEVENT_ERR(bool& Again);

private:
    struct TReadBack {
        TBlockId block;
        int slot = -1;
        QByteArray sent; // the record as the confirmed write left it
        QString confirmed;
    };
    void refuse(const QString& why);
    void firstContext();
    void blockWriteTicket(const TBlockDef& b, const TRequest_bus& e, int slot);
    void readBackFailed(const QString& rdId, int slot);
    bool queueBlockRead(TBlockId block, int slot);

    TExchange& ex_;
    std::deque<TReadBack> readBacks_;
};
