#pragma once
// Opening and closing the link: the event-driven serial port, the blocking
// serial port or TCP, the port and mode chosen in "config.ini" or on the
// command line, and the transport's own status texts. Part of the exchange
// controller (exchange.h); it owns no request.
#include "link/port_list.h"
#include "link/serial_transport.h"

#include <QString>
#include <QStringList>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QTcpSocket;
class TExchange;
struct TLinkChoice;

class TConnection {
public:
    explicit TConnection(TExchange& ex);
    ~TConnection();

    void START(const TLinkChoice& choice);
    void OPEN_INI();
    void CLOSE_INI();
    // "config.ini" and "serial.ini" written now, as at the end of the run
    // (the session is ending and the program may not get to its end).
    void SAVE_SETTINGS();

    // The serial ports: a list given (names only), or the machine's scanned
    // with their stable names and descriptions. Devices are looked up under
    // deviceRoot ("/"; tests give a fixture tree).
    void setPortList(const QStringList& ports);
    const QStringList& portList() const { return portNames_; }
    const std::vector<TSerialPortInfo>& ports() const { return ports_; }
    const std::vector<TSerialPortInfo>& scanPorts();
    void setDeviceRoot(const QString& root) { root_ = root; }
    const QString& deviceRoot() const { return root_; }
    // The port chosen (the combo's text): opened by that name; kept in
    // "config.ini" by its stable name when it has one.
    void setPortName(const QString& name);
    QString portName() const { return portName_; }
    QString SDEVICE() const { return sdevice_; }
    // What the port combo shows for the chosen port: its tty when the
    // adapter is present, else the name kept.
    QString portShown() const;
    // "host:port" of the TCP link, shown in the port combo while on TCP.
    QString tcpAddress() const;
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

    // Reconnecting after the line was lost ("config.ini" [main_form]
    // "reconnect", default on): the loss is told once, then an attempt is
    // made every RECONNECT_MS (a single-shot timer) until the same adapter
    // (by its stable name) or the TCP peer is back, or until the user presses
    // "Отключить", switches the mode or the transport.
    static constexpr int RECONNECT_MS = 2000;
    bool reconnect() const { return reconnect_; }
    void setReconnect(bool on);
    bool reconnecting() const { return waiting_; }
    QTimer& retryTimer() { return retry_; }
    // One attempt (what the retry timer runs): quiet when the line is not
    // back yet, and the timer is armed again. Over TCP the peer is first
    // asked without blocking (probeTimeoutMs at most); the link connects
    // once it has answered.
    void RETRY();
    bool probing() const { return probe_ != nullptr; }
    int probeTimeoutMs = 3000;

    // Status events of the ports.
    void COM_PORTSYSTEMFAULT(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning);
    void READINGPROCESS(uint32_t count);
    void ONSTATUS_(TSerialStatus reason, const QString& value);
    void PORTCLOSED(bool NoError);

private:
    void applyMode();
    // quiet: a reconnect attempt, which says nothing when it fails.
    bool openLink(bool quiet = false);
    void closeLink(bool fault);
    void wirePorts();
    void lost();
    void stopRetry();
    void endProbe();
    void sayClosed();
    QString stableNameOf(const QString& name) const;

    TExchange& ex_;
    std::vector<TSerialPortInfo> ports_;
    QStringList portNames_;
    QString root_ = QStringLiteral("/");
    QString portName_;
    QString sdevice_;
    bool async_ = false;
    bool ethernet_ = false;
    bool extView_ = false;
    bool open_ = false;
    bool reconnect_ = true;
    bool wanted_ = false;  // the user wants the line: connected, and not disconnected since
    bool waiting_ = false; // the line was lost and is tried again
    QString retryPort_;    // the port last opened (its stable name when it has one): tried again
    QTimer retry_;
    std::unique_ptr<QTcpSocket> probe_;
    QTimer probeLimit_;
    // The link's TCP settings before a command-line choice; put back before
    // the link writes "serial.ini", so that choice holds for this run only.
    std::optional<std::pair<QString, QString>> savedTcp_;
};
