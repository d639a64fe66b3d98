#pragma once
// The master side of the terminal's request/response protocol: a ring queue of
// requests served one at a time from a polling tick, waits and repeats, the
// owners' callbacks and the exchange log. Frames are built by the frame
// builder and answers assembled by the frame receiver, both in the framing
// chosen from the transport mode and the address and count widths. Everything
// runs on the GUI thread.
#include "link/exchange_log.h"
#include "link/frame_receiver.h"
#include "link/framing.h"
#include "link/link_clock.h"
#include "link/link_stats.h"
#include "link/link_types.h"
#include "link/transport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QSocketNotifier;
class TRS232Port;
class TSerialTransport;
class TTcpTransport;
class TReq_mb;
class TLink_mb;

// A reusable request descriptor. The queue holds copies, so a descriptor may be
// changed at once for the next request; a descriptor that is destroyed is
// forgotten by the queued entries made from it (they lose their callback too).
class TReq_mb {
public:
    explicit TReq_mb(TLink_mb* link = nullptr);
    ~TReq_mb();
    TReq_mb(const TReq_mb&) = delete;
    TReq_mb& operator=(const TReq_mb&) = delete;

    QString FID = QStringLiteral("чтение состояния Host RAM");
    TMode_operate FMODE = moRead;
    uint8_t FADRESS = 1;
    uint8_t FCODE_FUNC = READ_DATA_HOST_RAM;
    uint16_t FBEG_ADRESS = 0;
    uint16_t FCOUNT_BYTE = 64;
    int32_t FCOUNT_REPEAT = 2;
    int32_t FCOUNT_IN_WAITE = 2;
    bool FAUTO_REPEAT = false;
    TEvent_req FDATA_REQ;
    // The data of a write, copied into the queue entry with it.
    QByteArray FPAYLOAD;

    // 0, 1, 2 also set FMODE to moRead, moWrite, moSys; other values leave it.
    void SETMODE_OP(uint8_t v);
    uint8_t MODE_OP() const { return FMODE_OP; }
    void SETLINK(TLink_mb* link);
    TLink_mb* LINK() const { return FLINK; }

    // Queues a copy on the link; false when there is no link or the queue refused it.
    // A read this descriptor already has waiting in the queue (the same
    // identifier, station, function, start and count, not sent yet) is not
    // queued twice: its answer serves both, and the call reports it queued.
    bool WRITE_REQUEST();
    // The descriptor as a queue entry; the data callback only for moRead and moWrite.
    TRequest_bus READ_REQUEST() const;
    void CLEARREQ();

private:
    uint8_t FMODE_OP = 0;
    QPointer<TLink_mb> FLINK;
};

// Why the last SETUP_COM failed.
struct TLinkError {
    QString TEXT;
    int CODE = 0;       // ERS232OpenError code, or errno of the serial/socket layer
    int SYSTEMCODE = 0; // errno behind an ERS232OpenError
    QString PORTNAME;
};

class TLink_mb : public QObject {
    Q_OBJECT
public:
    // iniFolder: where "serial.ini" lives (the program's folder); empty: no
    // settings file is read or written.
    explicit TLink_mb(const QString& iniFolder = QString(), QObject* parent = nullptr);
    ~TLink_mb() override;

    // Queue.
    bool WRITE_REQ(const TRequest_bus& r); // false (and OnFullReq) when the queue is full
    TRequest_bus READ_REQ() const;         // the entry being served
    void COPY_REQ(TRequest_bus& e) const;  // refresh from its descriptor
    void CLEARREQ();
    void FORGETREQ(const TReq_mb* descriptor);
    // Whether the same read from the same descriptor waits in the queue and
    // has not been sent yet (the entry being served no longer waits).
    bool readWaiting(const TRequest_bus& r) const;
    // The entries in the queue, the one being served (or next) first.
    std::vector<TRequest_bus> queued() const;

    // Frame data, seen from the callbacks.
    void WRITEDATA(uint16_t index, uint8_t value);
    void WRITEDATAW(uint16_t index, uint16_t value);
    uint8_t READDATA(uint16_t index) const; // 0 outside the buffer
    uint16_t READDATAW(uint16_t index) const;
    void BLOCKREADDATA(uint8_t* buffer, int count, int offset) const;
    void BLOCKWRITEDATA(const uint8_t* buffer, int count, int offset);

    // Running.
    void SET_LINK(bool on);
    void SETTIMERPOLLING(int periodMs);
    // The polling tick; the timer calls it every TIME_POLLING ms while WORK.
    // It keeps every time-out: a request sent is looked for on each tick
    // after it (the tick restarts at each send) and repeated when its wait has
    // run out. It also takes whatever bytes wait, as it always has.
    void OPERATE_MODBUS();
    // Answer-driven running: bytes are taken as they arrive (the descriptor
    // of the transport is watched on the event loop, the event-driven port and
    // transports without a descriptor announce them), an answer is completed
    // the moment its last byte is in, and the next request goes out as soon as
    // the line has been silent for 3.5 characters (SILENCE_US) instead of on
    // the following ticks. A transport that announces nothing is served by
    // the tick alone.
    void ONREADABLE();
    // Opens the transport of MODE_IO; false with LAST_OPEN_ERROR() on failure.
    bool SETUP_COM(const QString& portName = QString(), bool = false, bool = false);
    void CLOSE_COM();
    void RESETLINK();
    const QStringList& GETSTRLIST() const { return LIST_LINK.lines(); }
    bool OPEN_INI();
    bool CLOSE_INI();
    // Bytes delivered by the event-driven port (on the GUI thread).
    void COMREADINGPROCESS(const QByteArray& bytes);

    // Settings ("serial.ini").
    QString PORTNAME = QStringLiteral("ttyUSB0");
    int32_t BAUD = 9600;
    int32_t DATABITS = 8;
    int32_t STOPBITS = 2;
    char PARITY = 'E';
    bool HARDWAREFL = false;
    bool SOFTWAREFL = false;
    QString TCPADDR = QStringLiteral("127.0.1.1");
    QString TCPPORT = QStringLiteral("7778");

    void SETMODE_IO(TMode_io m);
    void SETMODE_IO_SER(uint8_t v);     // 0..5 sets MODE_IO; others are ignored
    void SETMODEBYTEADDRESS(uint8_t v); // 0..2
    void SETMODEBYTECOUNT(uint8_t v);   // 0..2
    TMode_io MODE_IO() const { return FMODE_IO; }
    uint8_t MODE_IO_SER() const { return uint8_t(FMODE_IO); }
    uint8_t MODEBYTEADDRESS() const { return FMODEBYTEADDRESS; }
    uint8_t MODEBYTECOUNT() const { return FMODEBYTECOUNT; }
    int32_t TIME_POLLING() const { return FTIME_POLLING; }
    bool WORK() const { return FCLOCK->ticking(); }

    // Time and pacing. The clock of the tick, the wake and the silence
    // (tests give a fake one; nullptr returns to the link's own).
    void SET_CLOCK(TLinkClock* clock);
    TLinkClock& CLOCK() const { return *FCLOCK; }
    int64_t NOW_US() const { return FCLOCK->nowUs(); }
    // The least pause between the end of an answer and the next request on a
    // serial line: 3.5 characters (57600 baud 8E2 for the event-driven port,
    // BAUD, DATABITS, PARITY and STOPBITS otherwise); none over TCP, which
    // delimits frames itself; or what was set (<0: computed).
    int64_t SILENCE_US() const;
    void SETSILENCE_US(int64_t us) { FSILENCE_US = us; }
    // When the queue last ran empty (-1 while it holds entries).
    int64_t EMPTY_SINCE_US() const { return FEMPTYSINCE; }
    // Raises OnEmptyReq once more after ms if the queue is still empty then,
    // without waiting for a tick; a later call replaces an earlier one. For an
    // owner that refills the queue at its own pace (an idle poll every so often).
    void EMPTY_AGAIN_AFTER(int ms);

    // Health: frames sent and answered, time-outs, faulty answers, repeats,
    // loss and round-trip times, over the session and the last minute.
    TLinkCounters COUNTERS() const { return FSTATS.counters(NOW_US()); }
    void RESETCOUNTERS() { FSTATS.reset(); }

    // State.
    TState_link STATE_LINK() const { return FSTATE_LINK; }
    TPhase_operate PHASE_OPERATE() const { return FPHASE_OPERATE; }
    TPhase_prm_modbus PHASE_PRM() const { return FRX.phase(); }
    int32_t COUNT_WAITE() const { return FCOUNT_WAITE; }
    uint16_t CURRENT_COUNT() const { return FRX.count(); }
    uint16_t LENGTH_IN_BYTE() const { return FLENGTH_IN_BYTE; }
    uint16_t LENGTH_DATA_PRM() const { return FRX.length(); }
    uint8_t CODE_FUNC_PRM() const { return FRX.func(); }
    uint16_t N_REQ() const { return FN_REQ; }
    uint16_t N_REQ_LOAD() const { return FN_REQ_LOAD; }
    uint16_t NUM_REQ() const { return FNUM_REQ; }
    const uint8_t* KADR_PRD() const { return FKADR_PRD.data(); }
    const uint8_t* KADR_PRM() const { return FRX.frame(); }
    // The framing in force (from MODE_IO, MODEBYTEADDRESS and MODEBYTECOUNT).
    const TFraming& FRAMING() const { return FFRAMING; }
    const QByteArray& S_RSV() const { return FS_RSV; }

    // Transports.
    bool ISOPEN() const; // the transport of MODE_IO is open
    const TLinkError& LAST_OPEN_ERROR() const { return FLAST_OPEN_ERROR; }
    TRS232Port* COMPORT() const { return FPORT.get(); }            // owned; its OnReadingProcess is the link's
    TSerialTransport* SERIALPORT() const { return FSERIAL.get(); } // owned
    QString TCP_PEERADDRESS() const;
    int TCP_PEERPORT() const;
    int TCP_LASTERROR() const; // 0 when there is no socket
    QString TCP_LASTERRORTEXT() const;
    // Every mode uses this transport instead of its own while set (not owned);
    // SETUP_COM then only reports whether it is open and CLOSE_COM leaves it be.
    void SET_TRANSPORT_OVERRIDE(TLinkTransport* transport);

    // Clock of the log's time stamps (tests pin it).
    std::function<QTime()> NOW = [] { return QTime::currentTime(); };

    TEvent_err OnEvent_Err;
    TNotifyEvent OnEmptyReq;
    TNotifyEvent OnFullReq;
    TNotifyEvent OnTicket;
    TReadingProcess OnReadingProcess;

private:
    static constexpr int BUFLEN = SIZEBUF + 1;

    TRequest_bus& ENTRY() { return FREQ[FN_REQ]; }
    void TICK();
    void BEGIN();
    bool WAITE();
    void REPEAT();
    bool END();
    void SEND();
    int OUT_KADR();  // frame length accepted, 0 when not sent, -1 on a transport error
    int RESIVKADR(); // 1 answer complete, 0 not yet, -1 transport error
    void START_RECEIVE();
    void TAKE_FED(TFeed r); // logs what the receiver found in the bytes just fed
    void REPORT_FAULT(const QString& text);
    void TRANSPORT_FAULT(); // a send or receive of the transport failed
    void RAISE(const TNotifyEvent& event);
    TLinkTransport* TRANSPORT() const;
    bool PORTEVENTS() const { return !FOVERRIDE && FMODE_IO == IOEVENTS; }
    void REFRAME() { FFRAMING = FRAMING_FOR(FMODE_IO, FMODEBYTEADDRESS, FMODEBYTECOUNT); }
    int HEADERSIZE() const { return FFRAMING.HEADER_SIZE(); }
    int DATAOFFSET() const; // d of READDATA

    void RUN();                  // the engine between ticks: end, begin, wait for silence
    bool ANSWERED();             // a valid answer is in: callback or ticket; false when nothing more to do
    void TAKE_ARRIVED();         // feeds the bytes that arrived between ticks
    void WAKE();                 // the clock's wake
    void WANTWAKE(int64_t atUs); // asks the clock to wake the engine at atUs (the earliest wins)
    void AFTER_STEP();           // arms the wake the engine needs after a tick or a step
    void SYNC_NOTIFIER();        // watches the descriptor of the transport in use, if any
    bool OPEN_TRANSPORT(const QString& portName);
    void FLUSH_INPUT(); // drops what arrived before a new request
    void DROP_NOTIFIER();
    int HELD() const { return PORTEVENTS() ? int(FS_RSV.size()) : int(FHELD.size()); }

    void ADDLOG(const QString& line) { LIST_LINK.add(line); }
    void REGISTERRESIVEKADR(int n);

    TExchangeLog LIST_LINK; // the exchange log
    QString FINIFOLDER;
    TMode_io FMODE_IO = IONORMAL;
    uint8_t FMODEBYTEADDRESS = 0;
    uint8_t FMODEBYTECOUNT = 0;
    TFraming FFRAMING;
    int32_t FTIME_POLLING = 50;
    std::unique_ptr<TQtLinkClock> FQTCLOCK;
    TLinkClock* FCLOCK = nullptr;
    bool FINTICK = false; // the engine is running (a tick, a wake or arriving bytes)
    int64_t FSILENCE_US = -1;
    int64_t FSENDNOTBEFORE = 0;      // no frame before this: the line's silence after an answer
    int64_t FRUNNOTBEFORE = 0;       // the engine between ticks waits till then (after a failing transport)
    std::optional<int64_t> FWAKEAT;  // when the clock will wake the engine
    std::optional<int64_t> FEMPTYAT; // when OnEmptyReq is to be raised again
    int64_t FEMPTYSINCE = 0;
    QByteArray FHELD; // bytes read from a descriptor ahead of the receiver
    std::unique_ptr<QSocketNotifier> FNOTIFIER;
    int FNOTIFYFD = -1;
    bool FPENDINGFAULT = false;
    TLinkStats FSTATS;
    int64_t FSENTAT = -1; // when the frame being answered went out // the transport failed between ticks

    TPhase_operate FPHASE_OPERATE = NO_OPERATE;
    int32_t FCOUNT_WAITE = 0;
    bool FPRIORITY = false;
    TState_link FSTATE_LINK = LINK_ERR;

    TFrameReceiver FRX; // the answer being assembled (KADR_PRM)
    uint16_t FLENGTH_IN_BYTE = 0;
    uint16_t FLENGTH_DATA_PRD = 0;

    std::array<uint8_t, BUFLEN> FKADR_PRD{};
    QByteArray FS_RSV;

    std::array<TRequest_bus, MAX_REQ> FREQ;
    uint16_t FN_REQ = 0;
    uint16_t FN_REQ_LOAD = 0;
    uint16_t FNUM_REQ = 0;

    std::unique_ptr<TRS232Port> FPORT;
    std::unique_ptr<TSerialTransport> FSERIAL;
    std::unique_ptr<TTcpTransport> FTCP;
    TLinkTransport* FOVERRIDE = nullptr;
    TLinkError FLAST_OPEN_ERROR;
};
