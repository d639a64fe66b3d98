#pragma once
// The exchange controller: the program's conversation with the terminal. It
// is the one object the windows see, and a thin front over its parts:
//   connection — opening and closing the link, the settings files, port status;
//   dispatch   — answers into records, write payloads and confirmations,
//                failures and their counters, the take-out rule;
//   transfers  — the event pump, paged blocks, the БОИ settings parts;
//   read-all   — the read-all plan walked as answers arrive, the save prompt;
//   actions    — which main-window actions are enabled, and running them.
// Windows watch records: the controller announces every record an answer
// replaced (recordChanged, with its slot), the link state, the read-all stage,
// texts and progress for a window, and the moment the shown windows may queue
// their own polls. Windows read and write blocks by slot through readBlock and
// writeBlock. Core code: no widget header. Everything runs on the GUI thread.
#include "exchange/blocks.h"
#include "exchange/catalogue.h"
#include "exchange/forms.h"
#include "exchange/state.h"
#include "ident/access.h"
#include "link/link_mb.h"
#include "link/serial_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class TDeviceImage;
class TEventStore;
class TEventDecoder;
class TConnection;
class TDispatch;
class TTransfers;
class TReadAll;
class TActions;
struct TRouterImage;

// How the link is chosen at start: from "config.ini" (Config), or for this run
// only from the command line ("--tcp HOST:PORT" or "--port DEVICE").
struct TLinkChoice {
    enum class Kind { Config, Tcp, Port };
    Kind kind = Kind::Config;
    QString host;   // Tcp
    QString port;   // Tcp: the port number as text
    QString device; // Port: a serial port name ("ttyUSB0" or "/dev/ttyUSB0")
};

// Reads "--tcp HOST:PORT" / "--port DEVICE" (also "--tcp=…", "--port=…") out of
// the program's arguments. Without either the choice is Config; a malformed
// value gives nullopt and the reason in *error.
std::optional<TLinkChoice> parseLinkChoice(const QStringList& args, QString* error);

// Caption and hint of an action whose texts follow the link's state.
struct TActionText {
    QString caption;
    QString hint;
    int image = -1; // image index in the main window's list; -1: unchanged
};
// aEthernet: what it offers to switch to ("Вкл. СОМ-USB" while on TCP).
TActionText ethernetActionText(bool ethernet);
// aLinkModeAsync: what it offers to switch to ("Вкл. Синхр. режим" while asynchronous).
TActionText asyncModeActionText(bool async);

// The failure text of panel 0: "Ошибка <count> : id=<identifier>".
QString errorText(int count, const QString& id);

class TExchange : public QObject {
    Q_OBJECT
public:
    // homeDir holds "config.ini" and "serial.ini". The records, the event
    // store and decoder and the access lock are the program's (see TSystem).
    TExchange(TDeviceImage& image, TEventStore& events, TEventDecoder& decoder, TAccess& access, const QString& homeDir,
        QObject* parent = nullptr);
    ~TExchange() override;

    // --- Wiring ---
    void setView(TMainView* view) { view_ = view; }
    void setPrompter(TPrompter* prompter) { prompter_ = prompter; }
    TMainView* view() const { return view_; }
    TPrompter* prompter() const { return prompter_; }

    TLink_mb& link() { return *link_; }
    TDeviceImage& image() { return image_; }
    const TDeviceImage& image() const { return image_; }
    TEventStore& events() { return events_; }
    TEventDecoder& decoder() { return decoder_; }
    TAccess& access() { return access_; }
    const QString& homeDir() const { return homeDir_; }
    TExchangeState& state() { return state_; }
    const TExchangeState& state() const { return state_; }
    bool linked() const { return state_.LINKED; }

    TConnection& connection() { return *connection_; }
    TDispatch& dispatch() { return *dispatch_; }
    TTransfers& transfers() { return *transfers_; }
    TReadAll& readAll() { return *readAll_; }
    TActions& actions() { return *actions_; }

    // Hooks of the archive, journal and routing code. saveParamArchive saves
    // the parameter archive (read-all stage 37, or aReadParamAll / aReadAll
    // when not linked); saveEvents saves the journal (stage 40);
    // refreshEventList rebuilds the journal window's list. A hook returns
    // false when it failed (it words its own message); an unset hook is
    // skipped. routingDecodes tells whether a routing table read decodes
    // (unset: it does). packShownBlocks asks the configuration window to
    // put what it shows into the image before an offline save.
    std::function<bool()> saveParamArchive;
    std::function<bool()> saveEvents;
    std::function<void()> refreshEventList;
    std::function<bool(const TRouterImage&)> routingDecodes;
    std::function<void()> packShownBlocks;
    // Builds the settings listing of the whole configuration from the image,
    // just before the archive is saved.
    std::function<void()> listConfiguration;
    // The journal window exists: every status batch also reads the next event packet.
    bool pumpEvents = false;
    // The idle status batch repeats no faster than this ("config.ini",
    // [main_form] "poll_period_ms", default 250); bulk work (a read-all, a
    // paged transfer, the journal pump) runs at the pace of the line.
    int idlePeriodMs = 250;
    // A confirmed write of a block is read back and compared with what was
    // sent ("config.ini", [main_form] "verify_writes", default on).
    bool verifyWrites = true;
    // The workstation's local time ("wrClock", archive folder stamps).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // --- Start, settings, connection (TConnection) ---
    // Reads "config.ini", applies the port (or the command line's choice) and
    // connects once; then enables polling and queues the first status batch.
    void START(const TLinkChoice& choice = {});
    void OPEN_INI();
    void CLOSE_INI();
    void setPortList(const QStringList& ports);
    const QStringList& portList() const;
    void setPortName(const QString& name); // the combo's text changed
    QString portName() const;
    QString SDEVICE() const;
    bool asyncMode() const;
    bool ethernet() const;
    bool extView() const;
    void setExtView(bool on);
    void ALINKEXECUTE();
    void CONNECT(bool ethernet);
    void aLinkModeAsync();
    bool isOpen() const; // the check of aLink
    // The exchange log view is shown: polling stops while it is.
    void setSerLog(bool shown);

    // --- Blocks by slot (the windows' reads and writes) ---
    // Queues the read of a block for a slot (the window's own slot; ignored
    // for blocks without copies), with its progress step; paged blocks and the
    // БОИ parts start their transfers. Nothing while the terminal does not
    // answer. False when nothing was queued.
    bool readBlock(TBlockId block, int slot = -1);
    // Queues the write of a block for a slot with the payload the window
    // packed (checksum word included; the routing table: the encoded table,
    // whose length word and checksum the transfer adds). The payload is fixed
    // now. Refused with a message when the terminal does not answer, the slot
    // no longer holds the window's kind, or the payload has the wrong size;
    // blocks that need the terminal out of work go through the take-out rule.
    bool writeBlock(TBlockId block, int slot, const QByteArray& payload);
    // Whether the block's write is allowed now (the rule of its actions).
    bool canWrite(TBlockId block) const;
    // Raw requests of a window on the controller's descriptor: the answer is
    // announced by answerArrived; a write by writeConfirmed. Nothing while
    // the terminal does not answer (reads) — writes check takeOut themselves.
    bool queueRead(const QString& id, const TReqArgs& args = {});
    bool queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args = {}, bool takeOut = false);

    // --- Main-window commands ---
    void aRead(); // the status batch
    void aWriteClock();
    void aVvod();
    void aVivod();
    void aTest();
    void aSetControl();
    void aWriteTailEvent();
    void aReadEvent();
    // Work/idle of one service (tag 1, 2, 3, 5; 0 = all): on → aVvod, off → aVivod.
    void ON_OFF_BTN(int tag, bool on);
    // Read-all: every block into the image, the archive saved, and in a
    // save-everything run the journal re-read and saved (see TReadAll).
    void aReadParamAll();
    void aReadAll();
    void aReadEventAll();
    // The main window calls this when the one-second timer it started on
    // startSavePromptTimer() runs out.
    void ONTIMER2();
    bool savePromptPending() const;
    // The text of a stage for main panel 1 (slot stages name the slot's block).
    QString stageText(int stage) const;
    // Whether a main-window action is enabled now ("aReadParam", "aVvod", …),
    // and running it by name; false for a name the controller does not run.
    bool ENABLED(const QString& actionName) const;
    bool EXECUTE(const QString& actionName);

    // --- For the parts: status texts and lamps of the main window ---
    void status(int panel, const QString& text);
    void led(TLinkLed which, TLed_sost state);
    void setLinked(bool linked);
    void setStage(int stage);
    void text(TFormId form, int slot, int panel, const QString& text) { emit windowText(form, slot, panel, text); }
    void progress(TFormId form, int slot, int pos, int max) { emit windowProgress(form, slot, pos, max); }
    void hideProgress(TFormId form, int slot = -1) { emit windowProgress(form, slot, 0, 0); }
    // The controller's request descriptor for reads and writes of single blocks.
    TReq_mb& requestDescriptor() { return *Req_def; }
    TReq_mb& eventDescriptor() { return *Req_rdEvent; }
    TReq_mb& pagedReadDescriptor() { return *Req_rdFRAM; }
    TReq_mb& pagedWriteDescriptor() { return *Req_wrFRAM; }

signals:
    // An answer (or a load) replaced a record; slot -1 for blocks without copies.
    void recordChanged(TBlockId block, int slot);
    // The terminal started or stopped answering.
    void linkChanged(bool linked);
    // The read-all sequence moved to another stage (ST_NONE: it ended).
    void stageChanged(int stage);
    // A text for panel 0 or 1 of a window (slot -1: whatever slot it shows).
    void windowText(TFormId form, int slot, int panel, const QString& text);
    // The window's progress bar; max ≤ 0 hides it.
    void windowProgress(TFormId form, int slot, int pos, int max);
    // The status batch has been queued: shown windows queue their own polls now.
    void pollDue();
    // An answer to a request that fills no record (oscillogram stripes,
    // readiness, histogram words, DSP rows), routed by the served request.
    void answerArrived(const QString& id, int slot, uint16_t start, const QByteArray& data);
    // The terminal confirmed a write.
    void writeConfirmed(const QString& id, uint8_t func, int slot);
    // The terminal confirmed the whole of a block's write (every page of a
    // paged one); the record now holds it.
    void blockWritten(TBlockId block, int slot);
    // A confirmed write was read back: sent is the record as written, got as
    // read back (equal when the terminal holds what was sent).
    void writeVerified(TBlockId block, int slot, const QByteArray& sent, const QByteArray& got);
    // A request went unanswered through its repeats; retry: the owner should
    // queue it again (its failure count is still below its bound).
    void requestFailed(const QString& id, int slot, int count, bool retry);
    // The journal window's "Вывод событий": 0 "Новые", 1 "Все ".
    void eventChoice(int item);
    // The event store was emptied (the lamps lit by events go dark).
    void eventsCleared();

private:
    void wireLink();
    void queueEmpty();
    bool bulkWorkRunning() const;
    int64_t lastBatchUs_ = 0;
    bool batchQueued_ = false;

    TDeviceImage& image_;
    TEventStore& events_;
    TEventDecoder& decoder_;
    TAccess& access_;
    QString homeDir_;
    TMainView* view_ = nullptr;
    TPrompter* prompter_ = nullptr;
    TExchangeState state_;

    std::unique_ptr<TLink_mb> link_;
    std::unique_ptr<TReq_mb> Req_def;
    std::unique_ptr<TReq_mb> Req_rdEvent;
    std::unique_ptr<TReq_mb> Req_rdFRAM;
    std::unique_ptr<TReq_mb> Req_wrFRAM;

    std::unique_ptr<TConnection> connection_;
    std::unique_ptr<TDispatch> dispatch_;
    std::unique_ptr<TTransfers> transfers_;
    std::unique_ptr<TReadAll> readAll_;
    std::unique_ptr<TActions> actions_;
};
