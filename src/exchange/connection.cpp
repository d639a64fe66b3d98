/*
 * Opens and closes the link to the terminal over a COM port or TCP, keeps its settings in
 * "config.ini", and tries a lost link again. START reads the settings, applies the command line's
 * choice, sets the link's mode and opens it. Three flags steer the rest: open_ says the link is
 * up, wanted_ that a loss is to be tried again, waiting_ that attempts are under way. A loss found
 * by transportLost or PORTCLOSED goes through lost(), which closes the link and starts the timer
 * behind RETRY. The mode must be applied before openLink, which picks its branch by the link's
 * mode.
 */
#include "exchange/connection.h"

#include "exchange/exchange.h"
#include "exchange/readall.h"
#include "link/port_access.h"
#include "link/rs232port.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QTcpSocket>
#include <algorithm>
#include <exception>

namespace {

// The caption names what the next press does, not the present state: an open link is shown with
// "Отключить", a closed one with "Подключить".
const QString TXT_CONNECT = QStringLiteral("Подключить");
const QString TXT_DISCONNECT = QStringLiteral("Отключить");
const QString TXT_NO_PORTS = QStringLiteral("Отсутствуют COM порты в списке портов!");

constexpr int POLLING_MS = 30;

} // namespace

// Both timers are single shot. Each failed attempt starts retry_ again, so a slow attempt never
// has a second one queued behind it.
TConnection::TConnection(TExchange& ex) : ex_(ex)
{
    wirePorts();
    retry_.setSingleShot(true);
    retry_.setInterval(RECONNECT_MS);
    QObject::connect(&retry_, &QTimer::timeout, &retry_, [this] { RETRY(); });
    probeLimit_.setSingleShot(true);
    // The probe neither connected nor failed within its time: it is dropped and the next attempt
    // scheduled. waiting_ is checked because endProbe alone does not say whether attempts are
    // still wanted.
    QObject::connect(&probeLimit_, &QTimer::timeout, &probeLimit_, [this] {
        endProbe();
        if (waiting_)
            retry_.start();
    });
}

// The link belongs to the exchange, and its callbacks hold this object's pointer, so they are
// emptied here; a later event would otherwise call into a destroyed controller. A TCP peer taken
// from the command line is replaced by the user's own.
TConnection::~TConnection()
{
    retry_.stop();
    probeLimit_.stop();
    probe_.reset();
    TLink_mb& link = ex_.link();
    if (savedTcp_) {
        link.TCPADDR = savedTcp_->first;
        link.TCPPORT = savedTcp_->second;
    }
    link.OnReadingProcess = {};
    if (TRS232Port* port = link.COMPORT()) {
        port->OnSystemFault = {};
        port->OnAfterClose = {};
    }
    if (TSerialTransport* serial = link.SERIALPORT())
        serial->OnStatus = {};
}

// May be called any number of times: each call replaces the handlers of whatever port objects
// exist now. A port object made after the last call reports nothing here until the next one.
void TConnection::wirePorts()
{
    TLink_mb& link = ex_.link();
    link.OnReadingProcess = [this](uint32_t count, const QByteArray&) {
        if (async_ && !ethernet_)
            READINGPROCESS(count);
    };
    if (TRS232Port* port = link.COMPORT()) {
        port->OnSystemFault = [this](char id, const QString& func, int code, bool warning) {
            COM_PORTSYSTEMFAULT(id, func, code, warning);
        };
        port->OnAfterClose = [this](bool noError) { PORTCLOSED(noError); };
    }
    if (TSerialTransport* serial = link.SERIALPORT())
        serial->OnStatus = [this](TSerialStatus reason, const QString& value) { ONSTATUS_(reason, value); };
}

// ---------------------------------------------------------------- config.ini

void TConnection::OPEN_INI()
{
    QSettings ini(QDir(ex_.homeDir()).filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("main_form"));
    async_ = ini.value(QStringLiteral("asinc_mode"), false).toBool();
    extView_ = ini.value(QStringLiteral("ext_view"), false).toBool();
    // The default is the port name held at this moment, so START sets portName_ from the link
    // before it calls this.
    sdevice_ = ini.value(QStringLiteral("com_port"), portName_).toString();
    bool ok = false;
    const int period = ini.value(QStringLiteral("poll_period_ms"), 250).toInt(&ok);
    // Text that is not a number gives 250; a number is held to 0…10000, so 20000 becomes 10000 and
    // -5 becomes 0.
    ex_.idlePeriodMs = ok ? std::clamp(period, 0, 10000) : 250;
    reconnect_ = ini.value(QStringLiteral("reconnect"), true).toBool();
    ex_.verifyWrites = ini.value(QStringLiteral("verify_writes"), true).toBool();
    // The file never selects TCP. START sets the flag after this call, for a TCP choice on the
    // command line.
    ethernet_ = false;
}

void TConnection::CLOSE_INI()
{
    QSettings ini(QDir(ex_.homeDir()).filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    ini.beginGroup(QStringLiteral("main_form"));
    // Written as 1/0, the way the file has always held its flags.
    ini.setValue(QStringLiteral("asinc_mode"), async_ ? 1 : 0);
    ini.setValue(QStringLiteral("ext_view"), extView_ ? 1 : 0);
    // Writes the stable name chosen by the user, not portName_, which may hold a port given on the
    // command line.
    ini.setValue(QStringLiteral("com_port"), sdevice_);
    ini.setValue(QStringLiteral("poll_period_ms"), ex_.idlePeriodMs);
    ini.setValue(QStringLiteral("reconnect"), reconnect_ ? 1 : 0);
    ini.setValue(QStringLiteral("verify_writes"), ex_.verifyWrites ? 1 : 0);
}

void TConnection::SAVE_SETTINGS()
{
    CLOSE_INI();
    // "serial.ini" keeps the user's TCP peer, not one given on the command line.
    TLink_mb& link = ex_.link();
    // The user's peer is swapped in for the write and swapped out again after it, so the running
    // link keeps the address it was given and savedTcp_ again holds the user's.
    if (savedTcp_) {
        std::swap(link.TCPADDR, savedTcp_->first);
        std::swap(link.TCPPORT, savedTcp_->second);
    }
    link.CLOSE_INI();
    if (savedTcp_) {
        std::swap(link.TCPADDR, savedTcp_->first);
        std::swap(link.TCPPORT, savedTcp_->second);
    }
}

// ---------------------------------------------------------------- ports

void TConnection::setPortList(const QStringList& ports)
{
    ports_.clear();
    // Names only: the devices are not looked at, and the remaining fields stay empty.
    for (const QString& name : ports)
        ports_.push_back({name, RS232LONGNAME(name), {}, {}});
    portNames_ = ports;
}

const std::vector<TSerialPortInfo>& TConnection::scanPorts()
{
    // Whether a port opens can only be asked of the real devices.
    ports_ = SERIALPORTS(QDir::cleanPath(root_) == QLatin1String("/"), root_);
    portNames_.clear();
    for (const TSerialPortInfo& p : ports_)
        portNames_ << p.NAME;
    return ports_;
}

// A blank or already stable name comes back unchanged, and so does one for which no by-id name is
// found; the result is empty only for an empty name.
QString TConnection::stableNameOf(const QString& name) const
{
    if (name.trimmed().isEmpty() || ISSTABLEPORTNAME(name))
        return name;
    const QString byId = BYIDNAME(name, root_);
    return byId.isEmpty() ? name : byId;
}

// The name is kept as picked for opening and in its stable form for "config.ini". Nothing is
// opened here: an open port stays as it is until the next openLink, and attempts already under way
// go on with retryPort_.
void TConnection::setPortName(const QString& name)
{
    portName_ = name;
    sdevice_ = stableNameOf(name);
    ex_.link().PORTNAME = name;
}

// A stable name is shown as the tty it leads to now, or as itself while its adapter is absent.
QString TConnection::portShown() const
{
    if (!ISSTABLEPORTNAME(portName_))
        return portName_;
    const QString device = RESOLVEPORT(portName_, root_);
    return device.isEmpty() ? portName_ : RS232SHORTNAME(device);
}

QString TConnection::tcpAddress() const
{
    const TLink_mb& link = ex_.link();
    return link.TCPADDR + QLatin1Char(':') + link.TCPPORT.trimmed();
}

// ---------------------------------------------------------------- start-up

void TConnection::START(const TLinkChoice& choice)
{
    TLink_mb& link = ex_.link();
    // The port combo shows the port of "serial.ini" ("ttyUSB0" from "/dev/ttyUSB0").
    if (ports_.empty()) {
        // With no ports listed the default for "com_port" becomes empty too, so a port is opened
        // only if "config.ini" or the command line names one.
        portName_.clear();
    } else {
        const qsizetype tty = link.PORTNAME.indexOf(QLatin1String("tty"));
        portName_ = tty >= 0 ? link.PORTNAME.mid(tty) : link.PORTNAME;
    }
    OPEN_INI();
    // The port of "config.ini" goes before that of "serial.ini"; the command line, handled next,
    // goes before both.
    if (!sdevice_.isEmpty())
        portName_ = sdevice_;

    // The command line decides for this run only; "config.ini" and
    // "serial.ini" keep what the user chose before.
    switch (choice.kind) {
    case TLinkChoice::Kind::Tcp:
        // Kept before it is overwritten. SAVE_SETTINGS and the destructor rely on this copy.
        savedTcp_ = std::make_pair(link.TCPADDR, link.TCPPORT);
        link.TCPADDR = choice.host;
        link.TCPPORT = choice.port;
        ethernet_ = true;
        break;
    case TLinkChoice::Kind::Port:
        // sdevice_ is left alone, so CLOSE_INI still writes the user's earlier port.
        portName_ = choice.device;
        break;
    case TLinkChoice::Kind::Config:
        break;
    }

    applyMode();
    openLink(); // once, on the chosen port
    link.SETTIMERPOLLING(POLLING_MS);
    link.SET_LINK(true);
    ex_.aRead();
    if (TMainView* v = ex_.view()) {
        v->hideProgress();
        v->setProgressLabel(QString());
    }
}

// ---------------------------------------------------------------- connect

void TConnection::applyMode()
{
    // TCP goes before the port mode: with ethernet_ set, async_ has no effect until a COM port is
    // chosen again.
    TLink_mb& link = ex_.link();
    if (ethernet_)
        link.SETMODE_IO(IOTCP);
    else
        link.SETMODE_IO(async_ ? IOEVENTS : IONORMAL);
    // A mode change may have made a new port object: its events come here.
    wirePorts();
}

void TConnection::ALINKEXECUTE()
{
    // Tested first: while attempts run open_ is false, and the last branch would open the link
    // instead of ending them.
    if (waiting_) {
        // "Отключить" while the lost line is tried again: no more attempts.
        stopRetry();
        wanted_ = false;
        sayClosed();
    } else if (open_) {
        wanted_ = false;
        closeLink(false);
    } else {
        openLink();
    }
}

void TConnection::CONNECT(bool ethernet)
{
    stopRetry();
    wanted_ = false;
    // The old link is closed before applyMode, since closeLink takes its messages from the link's
    // present mode: going from COM to TCP must still report the COM port as closed.
    if (open_)
        closeLink(false);
    ethernet_ = ethernet;
    applyMode();
    openLink();
}

void TConnection::aLinkModeAsync()
{
    // Switching the port mode only closes the port; the user connects again.
    const bool waited = waiting_;
    // stopRetry clears waiting_, hence the copy above: a link already lost has nothing to close,
    // but its "Отключить" caption must still be turned back.
    stopRetry();
    wanted_ = false;
    async_ = !async_;
    if (open_)
        closeLink(false);
    else if (waited)
        sayClosed();
    applyMode();
}

// Opens the link in the mode already set; true when it is up. A quiet call is a reconnect attempt:
// a failure shows no dialog, status or caption, so the display of a waiting link stays as lost()
// left it. Success is reported either way.
bool TConnection::openLink(bool quiet)
{
    TLink_mb& link = ex_.link();
    TMainView* view = ex_.view();
    TPrompter* prompter = quiet ? nullptr : ex_.prompter();
    // The link is off and open_ false while the port is being changed, so a close event raised
    // meanwhile is not taken by PORTCLOSED for a loss.
    link.SET_LINK(false);
    ex_.state().LINKED_OLD = false;
    open_ = false;
    const bool tcp = link.MODE_IO() == IOTCP;
    const QString closedHint = tcp ? QStringLiteral("Tcp порт закрыт") : QStringLiteral("COM порт закрыт");
    // The port a reconnect opens is the one that was lost, whatever the combo shows meanwhile.
    const QString name = quiet && !retryPort_.isEmpty() ? retryPort_ : portName_;
    // Closes what a failed attempt may have left half open. An exception from that close is
    // dropped, so that the first error is the one reported.
    auto failed = [&](const QString& text) {
        try {
            link.CLOSE_COM();
        } catch (const std::exception&) { }
        if (quiet)
            return;
        ex_.status(0, text);
        if (view)
            view->linkChanged(TXT_CONNECT, closedHint, false);
        ex_.led(TLinkLed::led_ser, GRAY_LED);
    };
    try {
        if (tcp) {
            const bool ok = link.SETUP_COM();
            // A return of true is not enough: a socket error left behind also counts as failure.
            // If the socket has no text for it, the link's own open error is shown.
            if (!ok || link.TCP_LASTERROR() != 0) {
                QString text = link.TCP_LASTERRORTEXT();
                if (text.isEmpty())
                    text = link.LAST_OPEN_ERROR().TEXT;
                failed(text);
                return false;
            }
            ex_.status(0,
                QStringLiteral("TCP : порт=") + QString::number(link.TCP_PEERPORT()) + QStringLiteral(", адрес=") +
                    link.TCP_PEERADDRESS());
            if (view)
                view->linkChanged(TXT_DISCONNECT, QStringLiteral("TCP порт открыт"), true);
        } else {
            if (name.isEmpty()) {
                if (prompter)
                    prompter->error(TXT_NO_PORTS);
                if (!quiet)
                    ex_.status(0, TXT_NO_PORTS);
                return false;
            }
            // A stable name opens the tty its adapter has now.
            const QString device = RESOLVEPORT(name, root_);
            if (device.isEmpty()) {
                const QString text = ERS232OpenError::messageFor(RS232ERRNOTEXIST) + QStringLiteral(", Code= ") +
                    QString::number(RS232ERRNOTEXIST);
                failed(text);
                if (prompter)
                    prompter->error(text);
                return false;
            }
            if (!link.SETUP_COM(device) || !link.ISOPEN()) {
                const TLinkError& e = link.LAST_OPEN_ERROR();
                const QString text = e.TEXT + QStringLiteral(", Code= ") + QString::number(e.CODE);
                failed(text);
                if (prompter) {
                    // What the user can do about a refused or busy port.
                    const QStringList lockDirs = async_ && link.COMPORT() ? link.COMPORT()->LOCKDIRS
                        : link.SERIALPORT()                               ? link.SERIALPORT()->LOCKDIRS
                                                                          : RS232LOCKDIRS;
                    // The advice depends on the system's error code and on who holds the port's
                    // lock, looked up in the directories the port object in use works with.
                    const QString advice = RS232OPENADVICE(device, e.SYSTEMCODE, RS232LOCKHOLDER(device, lockDirs));
                    prompter->error(advice.isEmpty() ? text : text + QStringLiteral("\n\n") + advice);
                }
                return false;
            }
            // Tried again after a loss: the same adapter, under whatever tty it has then.
            retryPort_ = ISSTABLEPORTNAME(name) ? name : BYIDNAME(device, root_);
            // Without a by-id name the adapter can be found again only under the name it had: one
            // lost as ttyUSB0 that returns as ttyUSB1 is not recognised.
            if (retryPort_.isEmpty())
                retryPort_ = name;
            QString settings;
            if (async_ && link.COMPORT())
                settings = link.COMPORT()->INFOPORTSETTINGS();
            else
                settings = RS232SHORTNAME(device) + QLatin1Char(' ') + QString::asprintf("%d/8-E-2", int(link.BAUD));
            ex_.status(0, QStringLiteral("подключён COM порт ") + settings);
            if (view)
                view->linkChanged(TXT_DISCONNECT, QStringLiteral("COM порт открыт"), true);
            link.SETMODE_IO_SER(async_ ? IOEVENTS : IONORMAL);
        }
    } catch (const std::exception& e) {
        const QString text = QString::fromLocal8Bit(e.what());
        failed(text);
        if (prompter)
            prompter->error(text);
        return false;
    }
    link.SETMODEBYTEADDRESS(2);
    link.SETMODEBYTECOUNT(2);
    link.SETTIMERPOLLING(POLLING_MS);
    link.SET_LINK(true);
    ex_.led(TLinkLed::led_ser, GREEN_LED);
    // Set last, when nothing more can fail. From here a close that was not asked for counts as a
    // loss, and wanted_ lets lost() start the attempts.
    open_ = true;
    wanted_ = true;
    waiting_ = false;
    return true;
}

// Closes the link and shows it closed. wanted_ and waiting_ are left to the caller; fault adds the
// red link lamp.
void TConnection::closeLink(bool fault)
{
    TLink_mb& link = ex_.link();
    TMainView* view = ex_.view();
    link.SET_LINK(false);
    TExchangeState& s = ex_.state();
    s.LINKED_OLD = false;
    s.FLAG_READ_PARAM = false;
    ex_.setLinked(false);
    // Cleared before CLOSE_COM: the port's close event may arrive during that call, and PORTCLOSED
    // must see it as one already handled.
    open_ = false;
    try {
        link.CLOSE_COM();
    } catch (const std::exception& e) {
        ex_.status(0, QString::fromLocal8Bit(e.what()));
    }
    if (link.MODE_IO() == IOTCP) {
        ex_.status(0, QStringLiteral("Отключён TCP клиент"));
        if (view)
            view->linkChanged(TXT_CONNECT, QStringLiteral("Tcp порт закрыт"), false);
    } else {
        ex_.status(0, QStringLiteral("COM порт отключён"));
        if (view)
            view->linkChanged(TXT_CONNECT, QStringLiteral("COM порт закрыт"), false);
    }
    ex_.led(TLinkLed::led_ser, GRAY_LED);
    if (fault)
        ex_.led(TLinkLed::led_link, RED_LED);
}

// For a link that is already closed but was shown as waiting: only the messages and the caption
// change.
void TConnection::sayClosed()
{
    const bool tcp = ex_.link().MODE_IO() == IOTCP;
    ex_.status(0, tcp ? QStringLiteral("Отключён TCP клиент") : QStringLiteral("COM порт отключён"));
    if (TMainView* view = ex_.view())
        view->linkChanged(
            TXT_CONNECT, tcp ? QStringLiteral("Tcp порт закрыт") : QStringLiteral("COM порт закрыт"), false);
}

// True once per loss: lost() clears open_, so the next call returns false at once unless a new
// link has been opened.
bool TConnection::transportLost()
{
    if (!open_)
        return false;
    TLink_mb& link = ex_.link();
    bool gone = !link.ISOPEN();
    // The blocking port stays open on a tty that was hung up (an unplugged
    // adapter): it has gone when its settings can no longer be read.
    if (!gone && link.MODE_IO() == IONORMAL)
        if (const TSerialTransport* serial = link.SERIALPORT(); serial && serial->isOpen())
            gone = RS232TTYGONE(serial->readFd());
    if (!gone)
        return false;
    lost();
    return true;
}

void TConnection::PORTCLOSED(bool NoError)
{
    // A close this controller asked for has already been handled; any other
    // close (a fault, an unplugged adapter) leaves the link disconnected.
    (void)NoError;
    // Still set only if closeLink has not run, which tells a loss from a requested close. The link
    // is closed first, then a running read of everything is aborted.
    if (open_) {
        lost();
        ex_.readAll().abortIfRunning();
    }
}

// ---------------------------------------------------------------- reconnect

void TConnection::setReconnect(bool on)
{
    // Turning it off during the attempts ends them as "Отключить" does. Turning it on affects
    // later losses only; a link already given up is not tried again.
    reconnect_ = on;
    if (!on && waiting_) {
        stopRetry();
        wanted_ = false;
        sayClosed();
    }
}

void TConnection::lost()
{
    closeLink(true); // says so, once
    if (!reconnect_ || !wanted_) {
        wanted_ = false;
        return;
    }
    // "Отключить" stays offered: it ends the attempts.
    waiting_ = true;
    // Replaces the "Подключить" caption closeLink has just set. The first attempt comes after a
    // full RECONNECT_MS, not at once.
    if (TMainView* view = ex_.view())
        view->linkChanged(TXT_DISCONNECT,
            ex_.link().MODE_IO() == IOTCP ? QStringLiteral("Tcp порт закрыт") : QStringLiteral("COM порт закрыт"),
            false);
    retry_.start();
}

void TConnection::stopRetry()
{
    // Cleared before the timer and the probe are stopped, so a handler that still runs finds
    // nothing to go on with.
    waiting_ = false;
    retry_.stop();
    endProbe();
}

void TConnection::endProbe()
{
    probeLimit_.stop();
    if (!probe_)
        return;
    // It may be the socket whose signal is running: silenced now, deleted later.
    probe_->disconnect();
    probe_->abort();
    // Ownership passes to the event loop. probe_ is empty at once, so RETRY can make a new socket
    // before the old one is deleted.
    probe_.release()->deleteLater();
}

// One attempt. Every failure starts retry_ again, for TCP from the probe's handlers; success ends
// the series because openLink clears waiting_.
void TConnection::RETRY()
{
    retry_.stop();
    if (!waiting_ || open_)
        return;
    TLink_mb& link = ex_.link();
    if (link.MODE_IO() == IOTCP) {
        // The link's own connect waits on the GUI thread; it is made only
        // once the peer has answered a connect that does not.
        if (probe_)
            return;
        probe_ = std::make_unique<QTcpSocket>();
        // The probe is dropped before the real connect, so the peer does not have to serve two
        // connections from here at once.
        QObject::connect(probe_.get(), &QTcpSocket::connected, probe_.get(), [this] {
            endProbe();
            if (waiting_ && !openLink(true))
                retry_.start();
        });
        QObject::connect(probe_.get(), &QAbstractSocket::errorOccurred, probe_.get(), [this] {
            endProbe();
            if (waiting_)
                retry_.start();
        });
        // Bounds the wait for a peer that neither accepts nor refuses, which the system might
        // otherwise let run far longer.
        probeLimit_.start(probeTimeoutMs);
        probe_->connectToHost(link.TCPADDR, link.TCPPORT.trimmed().toUShort());
        return;
    }
    // The adapter is back when its stable name leads to a device again.
    const QString device = RESOLVEPORT(retryPort_, root_);
    // Tested from left to right: the port is opened only when the name resolves and the device
    // exists, so an absent adapter costs no open attempt.
    if (device.isEmpty() || !QFileInfo::exists(device) || !openLink(true))
        retry_.start();
}

// Only reports. If the fault also closes the port, PORTCLOSED deals with the loss.
void TConnection::COM_PORTSYSTEMFAULT(char IdThread, const QString& FuncName, int SysErrCode, bool OnlyWarning)
{
    QString text = QStringLiteral("IdThread : ") + QChar::fromLatin1(IdThread) + QStringLiteral(", FuncName : ") +
        FuncName + QStringLiteral(", SysErrCode : ") + QString::number(SysErrCode);
    if (OnlyWarning)
        text += QStringLiteral(", OnlyWarning");
    ex_.status(0, text);
}

void TConnection::READINGPROCESS(uint32_t count)
{
    // At least three digits: 7 is shown as "007", 1234 as it is.
    ex_.status(2, QStringLiteral("Чтение : %1 байт").arg(count, 3, 10, QLatin1Char('0')));
}

// Shows what the blocking port reports; with TCP chosen its events are ignored.
void TConnection::ONSTATUS_(TSerialStatus reason, const QString& value)
{
    if (ethernet_)
        return;
    switch (reason) {
    case ssClose:
        // open_ is not touched and no attempt starts here; transportLost finds out whether the
        // port has really gone.
        ex_.status(2, QStringLiteral("SerialClose"));
        ex_.setLinked(false);
        ex_.led(TLinkLed::led_link, RED_LED);
        if (TMainView* v = ex_.view())
            v->serialClosed();
        break;
    case ssConnect:
        ex_.status(2, QStringLiteral("Connect"));
        break;
    case ssReadCount:
        // A blank count leaves the previous text standing.
        if (!value.trimmed().isEmpty())
            ex_.status(2, QStringLiteral("Чтение, байт : ") + value.trimmed());
        break;
    case ssWriteCount:
        break;
    }
}

// Switches the link off while shown is true and on again afterwards. The port is neither closed
// nor opened, and open_ keeps its value.
void TConnection::setSerLog(bool shown)
{
    TLink_mb& link = ex_.link();
    if (shown) {
        link.SET_LINK(false);
        ex_.state().LINKED_OLD = false;
        ex_.led(TLinkLed::led_link, RED_LED);
    } else {
        link.SET_LINK(true);
        ex_.led(TLinkLed::led_link, GRAY_LED);
    }
}
