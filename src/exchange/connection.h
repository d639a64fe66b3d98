#pragma once
// Opening and closing the link: the event-driven serial port, the blocking
// serial port or TCP, the port and mode chosen in "config.ini" or on the
// command line, and the transport's own status texts. Part of the exchange
// controller (exchange.h); it owns no request.
#include "link/serial_transport.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <utility>

class TExchange;
struct TLinkChoice;

class TConnection {
public:
    explicit TConnection(TExchange& ex);
    ~TConnection();

    void START(const TLinkChoice& choice);
    void OPEN_INI();
    void CLOSE_INI();
    void setPortList(const QStringList& ports) { ports_ = ports; }
    const QStringList& portList() const { return ports_; }
    void setPortName(const QString& name);
    QString portName() const { return portName_; }
    QString SDEVICE() const { return sdevice_; }
    bool asyncMode() const { return async_; }
    bool ethernet() const { return ethernet_; }
    bool extView() const { return extView_; }
    void setExtView(bool on) { extView_ = on; }

    void ALINKEXECUTE();
    void CONNECT(bool ethernet);
    void aLinkModeAsync();
    bool isOpen() const { return open_; }
    void setSerLog(bool shown);
    // The transport went away under the link (a failing blocking port or
    // socket, found when a request failed): leave the connected state.
    bool transportLost();

    // Status events of the ports.
    void COM_PORTSYSTEMFAULT(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning);
    void READINGPROCESS(uint32_t count);
    void ONSTATUS_(TSerialStatus reason, const QString& value);
    void PORTCLOSED(bool NoError);

private:
    void applyMode();
    void openLink();
    void closeLink(bool fault);
    void wirePorts();

    TExchange& ex_;
    QStringList ports_;
    QString portName_;
    QString sdevice_;
    bool async_ = false;
    bool ethernet_ = false;
    bool extView_ = false;
    bool open_ = false;
    // The link's TCP settings before a command-line choice; put back before
    // the link writes "serial.ini", so that choice holds for this run only.
    std::optional<std::pair<QString, QString>> savedTcp_;
};
