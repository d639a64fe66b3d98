#pragma once
// The exchange controller: the main window's conversation with the terminal.
// It opens and closes the link (event-driven serial port, blocking serial port
// or TCP), keeps the terminal's state flowing by queuing the status batch on
// every empty queue, routes each answer by its identifier into the device
// image and tells the window that shows it, packs and confirms the control
// unit's writes, counts failures, pumps the event buffer, runs the paged
// transfers and the read-all sequence. Core code: the windows are reached only
// through the interfaces of forms.h. Everything runs on the GUI thread.
#include "exchange/catalogue.h"
#include "exchange/forms.h"
#include "ident/access.h"
#include "link/link_mb.h"
#include "link/serial_transport.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class TDeviceImage;
class TEventStore;
class TEventDecoder;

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

// Read-all stages (STAGE_REQ).
enum TSTAGE_REQ : int {
    ST_NONE = 0,
    ST_PARAM_0,
    ST_PARAM,
    ST_PARAM_PUI,
    ST_PARAM_VH,
    ST_PARAM_OK_IN,
    ST_PARAM_OK_OUT,
    ST_PARAM_OK_SER_OUT,
    ST_PARAM_DK_IN,
    ST_PARAM_DK_OUT,
    ST_PARAM_DK_SER_OUT,
    ST_PARAM_TCH_IN,
    ST_PARAM_TCH_OUT,
    ST_PARAM_KD,
    ST_CONTEXT_PRM,
    ST_CONTEXT_PRD,
    ST_CONTEXT_INDIK,
    ST_PARAM_ROUTER,
    ST_SLOT0,
    ST_SLOT7 = ST_SLOT0 + 7,
    ST_BMK_CONTEXT = 26,
    ST_BMK_FORMULAR,
    ST_BMK_PARAM_PRD,
    ST_BMK_PARAM_PRM,
    ST_BMK_NCHS,
    ST_BMK_PARAM,
    ST_BMK_SLOT0,
    ST_BMK_SLOT4 = ST_BMK_SLOT0 + 4,
    SAVE_PARAM = 37,
    ST_EV_0,
    ST_EV_1,
    ST_EV_2,
    ST_STOP,
};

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
    // A module window that exists; the controller forgets it on unregister.
    void registerWindow(TModuleWindow* window);
    void unregisterWindow(TModuleWindow* window);
    TModuleWindow* window(TFormId id) const;

    TLink_mb& link() { return *link_; }
    TDeviceImage& image() { return image_; }

    // Hooks of the archive and journal code. saveParamArchive saves the
    // parameter archive (read-all stage 37, or aReadParamAll / aReadAll when
    // not linked); saveEvents saves the journal (stage 40); refreshEventList
    // rebuilds the journal window's list. A hook returns false when it failed
    // (it words its own message); an unset hook is skipped.
    std::function<bool()> saveParamArchive;
    std::function<bool()> saveEvents;
    std::function<void()> refreshEventList;
    // The workstation's local time ("wrClock", archive folder stamps).
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

    // --- Start and settings ---
    // Reads "config.ini", applies the port (or the command line's choice) and
    // connects once; then enables polling and queues the first status batch.
    void START(const TLinkChoice& choice = {});
    void OPEN_INI();
    void CLOSE_INI();
    // Serial ports found (the port combo's items) and the chosen one.
    void setPortList(const QStringList& ports) { ports_ = ports; }
    const QStringList& portList() const { return ports_; }
    void setPortName(const QString& name); // the combo's text changed
    QString portName() const { return portName_; }
    QString SDEVICE() const { return sdevice_; }
    bool asyncMode() const { return async_; }
    bool ethernet() const { return ethernet_; }
    bool extView() const { return extView_; }
    void setExtView(bool on) { extView_ = on; }

    // --- Connect ---
    void ALINKEXECUTE();
    void aLink() { ALINKEXECUTE(); }
    void CONNECT(bool ethernet);
    void aLinkModeAsync();
    bool isOpen() const { return open_; } // the check of aLink

    // --- Reads and writes of the control unit and front panel ---
    void aRead(); // the status batch
    // One block read on Req_def ("rdParam", "rdParamPui", … "rdIndik").
    void READ_BLOCK(const QString& id);
    // One settings write on Req_def ("wrParam", "wrParamPui", … "wrParamKd"):
    // the owning window packs it; taking the terminal out of work first.
    void WRITE_BLOCK(const QString& id);
    void aReadParam() { READ_BLOCK(QStringLiteral("rdParam")); }
    void aReadParamPui() { READ_BLOCK(QStringLiteral("rdParamPui")); }
    void aReadIndik() { READ_BLOCK(QStringLiteral("rdIndik")); }
    void aWriteParam() { WRITE_BLOCK(QStringLiteral("wrParam")); }
    void aWriteParamPui() { WRITE_BLOCK(QStringLiteral("wrParamPui")); }
    void aWriteClock();
    void aVvod();
    void aVivod();
    void aTest();
    void aSetControl();
    void aWriteTailEvent();
    void aReadEvent();
    void aReadRouter();
    void aReadParamTchOut();
    void aWriteRouter();
    void aWriteParamTchOut();
    // Work/idle of one service (tag 1, 2, 3, 5; 0 = all): on → aVvod, off → aVivod.
    void ON_OFF_BTN(int tag, bool on);

    // --- Read-all ---
    // The sequence reads every block into the device image (interface blocks
    // and the auxiliary module's blocks too, whether their windows exist or
    // not), then saves the archive (saveParamArchive) and, in a save-everything
    // run, re-reads and saves the journal (saveEvents). A stage moves on only
    // on the answer to its own request. A stage whose request fails after its
    // repeats ends the sequence: main panel 1 shows "Чтение прервано: " and
    // the stage's text, the cursor is restored and nothing more is saved.
    void aReadParamAll();
    void aReadAll();
    void aReadEventAll();
    void REQ_RD_ALL();
    // The reads of the block in rack slot 0…7 (context, then settings);
    // false when the configured kind has none.
    bool REQ_BLOCK_FROM_SLOT(int slot);
    // The same for slot 0…4 of the auxiliary module (УМ, ВЧ1, ВЧ2).
    bool REQ_BLOCK_FROM_SLOT_BMK(int slot);
    // The main window calls this when the one-second timer it started on
    // startSavePromptTimer() runs out: the serial-number prompt (when no
    // serial number is known) and the save-everything question, once per run.
    void ONTIMER2();
    bool savePromptPending() const { return timer2Running_; }
    // The text of a stage for main panel 1 (slot stages name the slot's block).
    QString stageText(int stage) const;

    // --- Exchange log view: stops polling while shown ---
    void setSerLog(bool shown);

    // Whether an action of the main window is enabled now ("aReadParam", "aVvod", …).
    bool ENABLED(const QString& actionName) const;
    // Runs a main-window action by name ("aReadParamOkIn", "aWriteParamKd",
    // "aVvod", …); false for a name the controller does not know.
    bool EXECUTE(const QString& actionName);

    // --- Callbacks of the link and the ports (public so tests can drive them) ---
    void ONRDJKI(bool& Ok);
    void ONWRPARAM(bool& Ok);
    void ONRDEVENT(bool& Ok);
    void ONRDFRAM(bool& Ok);
    void ONWRFRAM(bool& Ok);
    void ONWRTICKET();
    void ONEVENT_ERR(bool& Again);
    void EMPTYREQ();
    void COM_PORTSYSTEMFAULT(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning);
    void READINGPROCESS(uint32_t count);
    // Status of the blocking serial port (ignored while on TCP).
    void ONSTATUS_(TSerialStatus reason, const QString& value);
    // The event-driven port closed by itself (OnAfterClose); NoError false
    // after a fault or an unplugged adapter.
    void PORTCLOSED(bool NoError);

private:
    // One write queued on Req_def: its payload is taken just before it is sent.
    struct TPendingWrite {
        QString id;
        QByteArray data;
    };
    // A paged write in progress (routing table or voice transmitter block).
    struct TPagedWrite {
        QString id;       // "wrRouter" or "wrParamTchPrd"
        QByteArray image; // every byte to send, page after page
        int page = 0;     // page being sent
        int pages = 0;
    };
    // The request whose answer completes the current read-all stage.
    struct TStageWait {
        int stage = 0;
        QString id;
        bool tailConfirmed = false; // journal stage: the terminal re-sends its journal
    };
    // The БОИ settings parts of a read-all slot stage, read one after another.
    struct TBoiRead {
        int slot = -1;
        int part = 0;
        int received = 0;
    };

    void wireLink();
    TAccessUi accessUi();
    void status(int panel, const QString& text);
    void led(TLinkLed which, TLed_sost state);
    TModuleWindow* shownOrNull(TFormId id) const;
    void applyMode();
    void openLink();
    void closeLink(bool fault);
    bool queue(TReq_mb& req, const QString& id, const TReqArgs& args = {});
    bool queueRead(const QString& id, const TReqArgs& args = {});
    bool queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args = {});
    QByteArray commandPayload(uint8_t third) const;
    bool takeOutForWrite();
    void loadShownBlocks();
    bool saveArchive();
    void finishReadAll();
    void abortReadAll();
    void performStage(bool announce);
    bool failedOfStage(const QString& id) const;
    void awaitStage(const QString& id);
    bool queueSlotReads(int slot, bool forStage);
    bool queueBmkSlotReads(int slot, bool forStage);
    bool stageAnswer(const QString& id);
    void startPagedRead(const TPagedBlock& block, const QString& id);
    void finishPagedRead(const QString& id);
    void startPagedWrite(const QString& id, QByteArray image);
    void pagedWriteTicket(const TRequest_bus& e);
    void pagedWriteFailed(const QString& id);
    void boiAnswer(const TRequest_bus& e, const uint8_t* data, int n);
    void queueBoiPart(int slot, int part, const TReqArgs& args = {});
    bool IF_VH() const;

    TDeviceImage& image_;
    TEventStore& events_;
    TEventDecoder& decoder_;
    TAccess& access_;
    QString homeDir_;
    TMainView* view_ = nullptr;
    TPrompter* prompter_ = nullptr;
    std::vector<TModuleWindow*> windows_;

    std::unique_ptr<TLink_mb> link_;
    std::unique_ptr<TReq_mb> Req_def;
    std::unique_ptr<TReq_mb> Req_rdEvent;
    std::unique_ptr<TReq_mb> Req_rdFRAM;
    std::unique_ptr<TReq_mb> Req_wrFRAM;
    std::unique_ptr<TReq_mb> Req_rdOsc;

    QStringList ports_;
    QString portName_;
    QString sdevice_;
    bool async_ = false;
    bool ethernet_ = false;
    bool extView_ = false;
    bool open_ = false;
    bool timer2Running_ = false;
    // The link's TCP settings before a command-line choice; put back before
    // the link writes "serial.ini", so that choice holds for this run only.
    std::optional<std::pair<QString, QString>> savedTcp_;

    std::deque<TPendingWrite> pendingWrites_;
    std::optional<TPagedWrite> pagedWrite_;
    TStageWait stageWait_;
    TBoiRead boiRead_;
};
