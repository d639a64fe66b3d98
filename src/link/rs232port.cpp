// Placeholder so the link links while the driver is being written.
#include "link/rs232port.h"

struct TRS232Port::Workers {};

ERS232OpenError::ERS232OpenError(const QString& portName, int errorCode, int systemErrorCode)
    : std::runtime_error(messageFor(errorCode).toStdString()), MESSAGE(messageFor(errorCode)),
      PORTNAME(portName), ERRORCODE(errorCode), SYSTEMERRORCODE(systemErrorCode) {}
QString ERS232OpenError::messageFor(int) { return QStringLiteral("Other error"); }
TRS232Port::TRS232Port(QObject* parent) : QObject(parent) {}
TRS232Port::~TRS232Port() = default;
void TRS232Port::OPEN() { throw ERS232OpenError(FSETTINGSFOROPEN.DEVICE, RS232ERROTHERERROR, 0); }
void TRS232Port::CLOSE() {}
bool TRS232Port::WRITEDATA(const QByteArray&) { return false; }
bool TRS232Port::ISWRITEINPROGRESS() const { return false; }
void TRS232Port::BREAKWRITE() {}
int TRS232Port::SETSTATUSDTR(bool) { return -1; }
int TRS232Port::SETSTATUSRTS(bool) { return -1; }
int TRS232Port::GETSTATUSSIGNALSDCE() { return -1; }
QString TRS232Port::INFOPORTSETTINGS() const { return {}; }
QString RS232LONGNAME(const QString& n) { return n.startsWith("/dev/") ? n : "/dev/" + n; }
QString RS232SHORTNAME(const QString& n) { return n.startsWith("/dev/") ? n.mid(5) : n; }
bool RS232PORTEXISTS(const QString&) { return false; }
bool RS232VALIDDEVICE(const QString&, QString*) { return false; }
QString RS232NAMESLISTSYSTEM(bool, const QString&) { return {}; }
QString RS232NAMESLISTFORCE(const QString&) { return {}; }
int COMPAREALPHABETANDNUMBER(const QString& a, const QString& b) { return a.compare(b); }
int RS232BAUDRATEVALUE(TRS232EnumBaudRate) { return 0; }
int RS232BYTESIZEVALUE(TRS232EnumByteSize) { return 8; }
QString RS232PARITYLETTER(TRS232EnumParity) { return "N"; }
int RS232STOPBITSVALUE(TRS232EnumStopBits) { return 1; }
