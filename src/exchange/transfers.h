#pragma once
// The exchanges that take more than one request: the event pump (packets of
// the front panel's journal), the two settings blocks longer than a page (the
// routing table and the voice transmitter block, each gathered in a buffer of
// its own and committed whole), and the three settings parts of the optical
// interface block. Part of the exchange controller (exchange.h).
#include "exchange/blocks.h"
#include "exchange/catalogue.h"
#include "modules/boi_block.h"

#include <QByteArray>
#include <QString>
#include <deque>
#include <optional>

class TExchange;
struct TRequest_bus;

class TTransfers {
public:
    explicit TTransfers(TExchange& ex);

    // --- Event pump ---
    void aReadEvent();
    // A journal packet that did not arrive whole (no answer, too long) is
    // asked for again by the next read.
    void askEventAgain(uint16_t sequence);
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
    void pagedReadFailed(const QString& id);
    bool pagedReadRunning() const { return pagedRead_.has_value(); }
    bool pagedWriteRunning() const { return pagedWrite_.has_value(); }

    // --- The optical block's settings parts ---
    // Reads the context and the three parts of the БОИ block in a slot, the
    // parts one after another. forStage: the read-all's stage waits for it
    // and moves on when the last part has ended (whole or not).
    bool readBoi(int slot, bool forStage = false);
    // Reads one part (0 port 1, 1 port 2, 2 the additional byte) of the block
    // in a slot. One part is read at a time; a part asked meanwhile waits for
    // it (once per slot and part). False for a slot or part out of range.
    bool readBoiPart(int slot, int part);
    // An answer to "rdParam_boi_…": gathered until the part is whole, then
    // the part replaces its bytes of the slot's records; a part that does not
    // come whole leaves the records as they were and panel 0 says so.
    void boiAnswer(const TRequest_bus& e, const uint8_t* data, int n);
    bool boiRunning() const { return boiRead_.active() || !boiWaiting_.empty(); }
    void resetBoi();
    // While recordChanged(ParamBoi, slot) is announced for a part just read:
    // that part (0…2); -1 at any other time (a load replaces all three).
    int boiCommittedPart() const { return boiCommitted_; }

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
    struct TBoiWanted {
        int slot;
        int part;
        bool forStage; // the read-all's stage waits for this part
    };

    void finishPagedRead();
    void failPagedRead();
    void startWaitingRead();
    bool startPagedWrite(const QString& id, QByteArray image);
    bool wantBoiPart(int slot, int part, bool forStage);
    void startBoiPart();
    void endBoiPart(bool forStage);

    TExchange& ex_;
    std::optional<TPagedRead> pagedRead_;
    std::optional<TBlockId> waitingRead_;
    std::optional<TPagedWrite> pagedWrite_;
    TBoiPartRead boiRead_;
    bool boiReadForStage_ = false;
    std::deque<TBoiWanted> boiWaiting_;
    int boiCommitted_ = -1;
    bool boiStale_ = false;      // the link went down while parts were being read
    bool boiPartFailed_ = false; // a part of the read-all's БОИ block failed
};
