#pragma once
// Event-driven serial port for Linux tty devices: termios set-up, a writer, a
// reader and an optional line-watcher thread. Every notification reaches the
// owner on the GUI thread (the thread that owns this object), as a copy, never
// after a close or a fatal fault.
#include "link/port_access.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>

struct termios;

enum TRS232EnumBaudRate { br001200 = 0, br002400, br004800, br009600, br019200, br038400, br057600, br115200 };
enum TRS232EnumByteSize { bs7bits = 0, bs8bits };
enum TRS232EnumParity { pNone = 0, pOdd, pEven, pMark, pSpace };
enum TRS232EnumStopBits { sbOne = 0, sbTwo };
enum TRS232EnumFlowControl { fcNone = 0, fcRtsCts };

using TRS232TimeoutWrite = int32_t;

inline constexpr char RS232IDTHREADPRIMARY = 'P';
inline constexpr char RS232IDTHREADWRITE = 'W';
inline constexpr char RS232IDTHREADREAD = 'R';
inline constexpr char RS232IDTHREADSIGNALS = 'S';
inline constexpr uint8_t RS232MSGBREAKWRITE = 24;
inline constexpr uint8_t RS232MSGBREAKREAD = 24;

inline constexpr int RS232WRITEBEGIN = 1;
inline constexpr int RS232WRITECOMPLETE = 2;
inline constexpr int RS232WRITETIMEOUT = 3;
inline constexpr int RS232WRITEBREAK = 4;
inline constexpr int RS232WRITEERROR = 5;
inline constexpr int RS232READCOMPLETE = 11;
inline constexpr int RS232READBREAK = 12;

inline constexpr int RS232ERRNOTEXIST = 1;
inline constexpr int RS232ERRPERMISSIONDENIED = 2;
inline constexpr int RS232ERRDEVICEBUSY = 3;
inline constexpr int RS232ERRSETTINGSNOTSUPPORT = 4;
inline constexpr int RS232ERRSIGNALPOLLNOTSUPPORT = 5;
inline constexpr int RS232ERREVENTNOTCREATED = 6;
inline constexpr int RS232ERRPIPENOTCREATED = 7;
inline constexpr int RS232ERRTHREADNOTCREATED = 8;
inline constexpr int RS232ERROTHERERROR = 10;

inline constexpr TRS232TimeoutWrite RS232INFINITE = -1;

inline constexpr int RS232PINDCD = 1;
inline constexpr int RS232PINRXD = 2;
inline constexpr int RS232PINTXD = 3;
inline constexpr int RS232PINDTR = 4;
inline constexpr int RS232PINDSR = 6;
inline constexpr int RS232PINRTS = 7;
inline constexpr int RS232PINCTS = 8;
inline constexpr int RS232PINRI = 9;

int RS232BAUDRATEVALUE(TRS232EnumBaudRate r);  // 1200 … 115200
int RS232BYTESIZEVALUE(TRS232EnumByteSize s);  // 7 or 8
QString RS232PARITYLETTER(TRS232EnumParity p); // "N", "O", "E", "M", "S"
int RS232STOPBITSVALUE(TRS232EnumStopBits s);  // 1 or 2

struct TRS232Settings {
    QString DEVICE;
    TRS232EnumBaudRate BAUDRATE = br009600;
    TRS232EnumByteSize BYTESIZE = bs8bits;
    TRS232EnumParity PARITY = pNone;
    TRS232EnumStopBits STOPBITS = sbOne;
    TRS232EnumFlowControl FLOWCONTROL = fcNone;
    TRS232TimeoutWrite TIMEOUTWRITE = RS232INFINITE;
    bool SIGNALPOLLING = false;
};

// A line value: 0 off, 1 on, 2 driven by hardware flow control (RTS only), 255 unknown.
struct TRS232SignalsDTE {
    uint8_t DTR = 0;
    uint8_t RTS = 0;
};
struct TRS232SignalsDCE {
    uint8_t DCD = 0;
    uint8_t DSR = 0;
    uint8_t CTS = 0;
    uint8_t RI = 0;
};

class ERS232OpenError : public std::runtime_error {
public:
    ERS232OpenError(const QString& portName, int errorCode, int systemErrorCode);
    static QString messageFor(int errorCode); // empty for unknown codes
    QString MESSAGE;
    QString PORTNAME;
    int ERRORCODE = 0;
    int SYSTEMERRORCODE = 0;
};

class TRS232Port : public QObject {
    Q_OBJECT
public:
    explicit TRS232Port(QObject* parent = nullptr);
    ~TRS232Port() override; // closes without raising events

    // Raises ERS232OpenError; does nothing when already open.
    void OPEN();
    void CLOSE();
    bool WRITEDATA(const QByteArray& data);
    bool ISWRITEINPROGRESS() const;
    void BREAKWRITE();
    int SETSTATUSDTR(bool on);
    int SETSTATUSRTS(bool on);
    int GETSTATUSSIGNALSDCE();
    QString INFOPORTSETTINGS() const;

    bool ACTIVE() const { return FACTIVE; }
    int HANDLE() const { return FHANDLE; }
    TRS232Settings FSETTINGSFOROPEN; // settings for the next open
    const TRS232Settings& WORKSETTINGS() const { return FWORKSETTINGS; }
    TRS232SignalsDTE SIGNALSDTE() const { return FSIGNALSDTE; }
    TRS232SignalsDCE SIGNALSDCE() const { return FSIGNALSDCE; }
    bool FCLEARONOPEN = true;
    bool FDTRONOPEN = false;
    bool FRTSONOPEN = false;
    // A port another program holds is refused as busy, never taken: its UUCP
    // lock file in one of these folders, or its exclusive open.
    QStringList LOCKDIRS = RS232LOCKDIRS;
    // Opens the device (::open by default; tests put in a failing one).
    std::function<int(const char* path, int flags)> OPENDEVICE;

    std::function<void()> OnAfterOpen;
    std::function<void(bool NoError)> OnAfterClose;
    std::function<void(int Pin, int Status)> OnSignalStatus;
    std::function<void(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning)> OnSystemFault;
    std::function<void(int Status, int NBytes, const QByteArray& Data)> OnWritingProcess;
    std::function<void(int Status, int NBytes, const QByteArray& Data)> OnReadingProcess;

    struct Workers; // writer, reader and line watcher, defined with the port

private:
    bool accepts(quint64 generation) const { return FWORKPROCESS && generation_ == generation; }
    void systemFault(char idThread, const QString& funcName, int sysErrCode, bool onlyWarning);
    int setLine(int bit, bool on, uint8_t& value);
    void signalStatus(int pin, int status);
    void closePortAndThreads();

    bool FACTIVE = false;
    int FHANDLE = -1;
    TRS232Settings FWORKSETTINGS;
    TRS232SignalsDTE FSIGNALSDTE;
    TRS232SignalsDCE FSIGNALSDCE;
    bool FNOERROR = true;
    std::atomic<bool> FWORKPROCESS{false};
    std::atomic<quint64> generation_{0}; // bumped at every open and close; stale deliveries are dropped
    QTimer FTIMERCLOSE;
    std::unique_ptr<Workers> workers_;
};

// Fills the raw-mode termios fields for the settings (input, output, control and
// local flags, speed, VMIN/VTIME 0), keeping unrelated bits. False for a setting
// value outside its enumeration.
bool RS232SETUPTERMIOS(struct termios& tio, const TRS232Settings& s);

// Port names.
QString RS232LONGNAME(const QString& name);
QString RS232SHORTNAME(const QString& name);
bool RS232PORTEXISTS(const QString& name);
// Accepts only a path under /dev/ (e.g. /dev/ttyUSB0, /dev/pts/3, /dev/serial/by-id/…)
// without "..", naming an existing character device. Never creates anything.
bool RS232VALIDDEVICE(const QString& name, QString* why = nullptr);
QString RS232NAMESLISTSYSTEM(bool check, const QString& sysRoot = QStringLiteral("/sys/class/tty/"));
QString RS232NAMESLISTFORCE(const QString& devRoot = QStringLiteral("/dev/"));
// Negative, zero or positive like strcmp: leading text first, then the trailing number.
int COMPAREALPHABETANDNUMBER(const QString& a, const QString& b);
