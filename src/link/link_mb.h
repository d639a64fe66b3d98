#pragma once
// The master side of the terminal's request/response protocol: a ring queue of
// requests served one at a time from a polling tick, request framing with the
// complemented CRC-16, a byte-by-byte receive state machine, waits and repeats,
// the owners' callbacks and the exchange log. Everything runs on the GUI thread.
#include "link/transport.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class TRS232Port;
class TSerialTransport;
class TTcpTransport;
class TReq_mb;
class TLink_mb;

enum TMode_operate : uint8_t { moRead = 0, moWrite = 1, moSys = 2 };
enum TPhase_operate : uint8_t { NO_OPERATE = 0, BEGIN_OPERATE, WAITE_RESP, REPEAT_OPERATE, END_OPERATE };
enum TPhase_prm_modbus : uint8_t {
    START_PRM = 0,
    IN_ADRESS,
    IN_FUNC,
    IN_ADR_HI,
    IN_ADR_LO,
    IN_LENGTH_HI,
    IN_LENGTH_LO,
    IN_DATA,
    IN_KS_HI,
    IN_KS_LO,
    IN_ERROR,
    IN_ERROR_PARITY,
    NO_ERROR_
};
enum TState_link : uint8_t { LINK_OK = 0, LINK_ERR };
// IONORMAL, IOSHIFTFRAME, IOSTANDART: blocking serial port; IOEVENTS: the
// event-driven port; IOTCP: TCP client; IOTHREADSEND: sends and receives nothing.
// IOSTANDART also switches the receive side to the standard Modbus layout.
enum TMode_io : uint8_t { IONORMAL = 0, IOSHIFTFRAME, IOEVENTS, IOTHREADSEND, IOTCP, IOSTANDART };
enum TModeSerios : uint8_t { NOSERIOS = 0, BEGINSERIOS, ORDINARYSERIOS, ENDSERIOS };

using TEvent_req = std::function<void(bool& Ok)>;
using TEvent_err = std::function<void(bool& Again)>;
using TNotifyEvent = std::function<void()>;
using TReadingProcess = std::function<void(uint32_t count, const QByteArray& buffer)>;

inline constexpr int SIZEBUF = 4096; // frame buffers hold indices 0..SIZEBUF
inline constexpr int MAX_REQ = 128;
inline constexpr int MAX_LIST = 2500;     // the log is trimmed on reaching this …
inline constexpr int MIN_LIST = 150;      // … to its last lines
inline constexpr uint8_t MASK_FUNC = 127; // masks off the exception bit

// Function codes.
inline constexpr uint8_t SYS_CODE_MODBUS = 50;
inline constexpr uint8_t WRITE_DATA_DSP_DM = 64;
inline constexpr uint8_t WRITE_DATA_DSP_PM = 65;
inline constexpr uint8_t WRITE_DATA_DSP_IO = 66;
inline constexpr uint8_t WRITE_DATA_HOST_RAM = 67;
inline constexpr uint8_t WRITE_DATA_HOST_EEPROM = 68;
inline constexpr uint8_t WRITE_DATA_HOST_TEST_DUTY = 69;
inline constexpr uint8_t READ_DATA_DSP_DM = 70;
inline constexpr uint8_t READ_DATA_DSP_PM = 71;
inline constexpr uint8_t READ_DATA_DSP_IO = 72;
inline constexpr uint8_t READ_DATA_HOST_RAM = 73;
inline constexpr uint8_t READ_DATA_HOST_EEPROM = 74;
inline constexpr uint8_t READ_DATA_HOST_EVENT_BUF = 75;
inline constexpr uint8_t WRITE_HOST_CONTROL_REG = 76;
inline constexpr uint8_t WRITE_HOST_SET_WORK = 77;
inline constexpr uint8_t WRITE_HOST_SET_IDLE = 78;
inline constexpr uint8_t WRITE_HOST_SET_TEST = 79;
inline constexpr uint8_t WRITE_REESTR = 80;
inline constexpr uint8_t READ_REESTR = 81;
inline constexpr uint8_t READ_BLANK_DATA = 82;
inline constexpr uint8_t READ_ID_DATA_HOST = 83;
inline constexpr uint8_t EXCHANGE_HOST_MONITORING = 84;
inline constexpr uint8_t RESTART_HOST = 85;
inline constexpr uint8_t WRITE_TAIL_EVENT_BUF = 86;
inline constexpr uint8_t WRITE_REAL_TIME = 87;
inline constexpr uint8_t READ_TEST_INF = 88;
inline constexpr uint8_t READ_DATA_SERIAL_FRAM = 89;
inline constexpr uint8_t START_BOOT = 96;
inline constexpr uint8_t END_BOOT = 97;
inline constexpr uint8_t START_TEST = 98;
inline constexpr uint8_t STOP_TEST = 99;
inline constexpr uint8_t WRITE_MASK_TEST = 100;
inline constexpr uint8_t START_TEST_CYCLE = 101;
inline constexpr uint8_t STOP_TEST_CYCLE = 102;
inline constexpr uint8_t WRITE_GLOBAL_DATA_HOST = 103;
inline constexpr uint8_t DELAY_START_TEST = 104;
inline constexpr uint8_t CF_READ_DATA_SERIAL_FLSH = 104;
inline constexpr uint8_t CONNECT_BOOT_LOADER = 105;
inline constexpr uint8_t READ_DATA_SCRIBR_BUF = 105;
inline constexpr uint8_t WRITE_PROGRAMM_PAGE = 106;
inline constexpr uint8_t VERIFY_PROGRAMM_PAGE = 107;
inline constexpr uint8_t START_APPLICATION = 108;
inline constexpr uint8_t START_BOOT_LOADER = 109;
inline constexpr uint8_t WRITE_TAIL_SCRIBR_BUF = 110;
inline constexpr uint8_t EXCHANGE_DATA_HOST_RAM = 112;
inline constexpr uint8_t TYPE_LF = 112;
inline constexpr uint8_t ON_FORC = 113;
inline constexpr uint8_t OFF_FORC = 114;
inline constexpr uint8_t READ_PARAM = 115;
inline constexpr uint8_t READ_STATE = 116;
inline constexpr uint8_t TEST_REGIM = 117;
inline constexpr uint8_t AUTO_REGIM = 118;
inline constexpr uint8_t READ_ENCLOSED_REQ = 128;
inline constexpr uint8_t REFUSAL_ENCLOSED_REQ = 129;
inline constexpr uint8_t EXCPECT_ENCLOSED_REQ = 130;
inline constexpr uint8_t READY_ENCLOSED_REQ = 131;
inline constexpr uint8_t READ_TIME_OTKAT = 140;
inline constexpr uint8_t READ_OTKAT_PARAM = 141;
inline constexpr uint8_t WRITE_DATA_SERIAL_FRAM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_UM = 144;
inline constexpr uint8_t CODE_WRITE_KOEF_LF = 145;
inline constexpr uint8_t CODE_READ_KOEF_UM = 146;
inline constexpr uint8_t CODE_READ_KOEF_LF = 147;
inline constexpr uint8_t CODE_CALIBR_LF_WRITE = 148;

// Receive error texts by the receive phase in which the error was found
// (1..12); empty where there is none and for any other index.
QString ERRORSTRMODBUS(int index);

// One queue entry, copied into the queue by value.
struct TRequest_bus {
    QString ID;
    TMode_operate MODE = moRead;
    uint8_t ADRESS = 0;
    uint8_t CODE_FUNC = 0;
    uint16_t BEG_ADRESS = 0;
    uint16_t COUNT_BYTE = 0;
    TEvent_req ONEVENT_REQ;
    int32_t COUNT_REPEAT = 2;   // repeats left after silence ("важность" in the log)
    int32_t COUNT_IN_WAITE = 2; // ticks to wait for an answer after each transmission
    bool AUTO_REPEAT = false;   // re-queued at the tail when it completes
    TReq_mb* FREQ_MB = nullptr; // the descriptor it was made from (for refreshing)
    int32_t IDSERIOS = 0;       // series fields: carried, not acted upon
    TModeSerios MODESERIOS = NOSERIOS;
    TEvent_req ONEVENTSERIOS_REQ;
};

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

    // 0, 1, 2 also set FMODE to moRead, moWrite, moSys; other values leave it.
    void SETMODE_OP(uint8_t v);
    uint8_t MODE_OP() const { return FMODE_OP; }
    void SETLINK(TLink_mb* link);
    TLink_mb* LINK() const { return FLINK; }

    // Queues a copy on the link; false when there is no link or the queue refused it.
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
    void OPERATE_MODBUS();
    // Opens the transport of MODE_IO; false with LAST_OPEN_ERROR() on failure.
    bool SETUP_COM(const QString& portName = QString(), bool = false, bool = false);
    void CLOSE_COM();
    void RESETLINK();
    const QStringList& GETSTRLIST() const { return LIST_LINK; }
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
    bool WORK() const { return FTIMER.isActive(); }

    // State.
    TState_link STATE_LINK() const { return FSTATE_LINK; }
    TPhase_operate PHASE_OPERATE() const { return FPHASE_OPERATE; }
    TPhase_prm_modbus PHASE_PRM() const { return FPHASE_PRM; }
    int32_t COUNT_WAITE() const { return FCOUNT_WAITE; }
    uint16_t CURRENT_COUNT() const { return FCURRENT_COUNT; }
    uint16_t LENGTH_IN_BYTE() const { return FLENGTH_IN_BYTE; }
    uint16_t LENGTH_DATA_PRM() const { return FLENGTH_DATA_PRM; }
    uint8_t CODE_FUNC_PRM() const { return FCODE_FUNC_PRM; }
    uint16_t N_REQ() const { return FN_REQ; }
    uint16_t N_REQ_LOAD() const { return FN_REQ_LOAD; }
    uint16_t NUM_REQ() const { return FNUM_REQ; }
    const uint8_t* KADR_PRD() const { return FKADR_PRD.data(); }
    const uint8_t* KADR_PRM() const { return FKADR_PRM.data(); }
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
    void SET_TRANSPORT_OVERRIDE(TLinkTransport* transport) { FOVERRIDE = transport; }

    // Clock of the log's time stamps (tests pin it).
    std::function<QTime()> NOW = [] { return QTime::currentTime(); };

    TEvent_err OnEvent_Err;
    TNotifyEvent OnEmptyReq;
    TNotifyEvent OnFullReq;
    TNotifyEvent OnTicket;
    TReadingProcess OnReadingProcess;

private:
    static constexpr int BUFLEN = SIZEBUF + 1;
    enum class Step { More, Complete, Error };

    TRequest_bus& ENTRY() { return FREQ[FN_REQ]; }
    void TICK();
    void BEGIN();
    bool WAITE();
    void REPEAT();
    bool END();
    void SEND();
    int OUT_KADR();  // frame length accepted, 0 when not sent, -1 on a transport error
    int RESIVKADR(); // 1 answer complete, 0 not yet, -1 transport error
    Step STEP(int& end);
    void SET_PHASE(TPhase_prm_modbus p);
    void SET_ERROR(int textIndex);
    void REPORT_FAULT(const QString& text);
    void TRANSPORT_FAULT(); // a send or receive of the transport failed
    void RAISE(const TNotifyEvent& event);
    TLinkTransport* TRANSPORT() const;
    bool PORTEVENTS() const { return !FOVERRIDE && FMODE_IO == IOEVENTS; }
    int HEADERSIZE() const { return 2 + FMODEBYTEADDRESS + FMODEBYTECOUNT; }
    int DATAOFFSET() const; // d of READDATA
    bool ISLENGTH(uint8_t code) const;
    uint16_t CRC_STEP(uint16_t crc, uint8_t b) const;

    void ADDLOG(const QString& line);
    QString REGISTER_TIME() const;
    QString FIELDS(const TRequest_bus& e, uint8_t func, int count) const;
    void ADDBYTES(const uint8_t* bytes, int n);
    void REGISTEROURKADR(int n);
    void REGISTERRESIVEKADR(int n);
    void REGISTERNEWREQ();

    QStringList LIST_LINK; // the exchange log
    QString FINIFOLDER;
    TMode_io FMODE_IO = IONORMAL;
    uint8_t FMODEBYTEADDRESS = 0;
    uint8_t FMODEBYTECOUNT = 0;
    int32_t FTIME_POLLING = 50;
    QTimer FTIMER;
    bool FINTICK = false;

    TPhase_operate FPHASE_OPERATE = NO_OPERATE;
    int32_t FCOUNT_WAITE = 0;
    bool FPRIORITY = false;
    TState_link FSTATE_LINK = LINK_ERR;

    TPhase_prm_modbus FPHASE_PRM = START_PRM;
    uint16_t FCURRENT_COUNT = 0;
    uint16_t FLENGTH_IN_BYTE = 0;
    uint16_t FLENGTH_DATA_PRD = 0;
    uint16_t FLENGTH_DATA_PRM = 0;
    int FDATA_END = 0; // index of the last data byte of the answer
    uint8_t FCODE_FUNC_PRM = 0;
    uint16_t FKSUM_IN_PRM = 0;
    uint16_t FCRC_PRM = 0;

    std::array<uint8_t, BUFLEN> FKADR_PRD{};
    std::array<uint8_t, BUFLEN> FKADR_PRM{};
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
