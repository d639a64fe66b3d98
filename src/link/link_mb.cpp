#include "link/link_mb.h"

#include "link/frame_builder.h"
#include "link/rs232port.h"
#include "link/serial_ini.h"
#include "link/serial_transport.h"
#include "link/tcp_transport.h"

#include <QSocketNotifier>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <utility>

namespace {

const QString LOG_START_SEND = QStringLiteral("Начало передачи кадра: ");
const QString LOG_WAIT = QStringLiteral("Ожидание приема ответного кадра: ");
const QString LOG_OK = QStringLiteral("__________________  Успешный прием кадра _____________________");
const QString LOG_RECEIVE_ERROR = QStringLiteral("!!!  Ошибка приема: < ");
const QString LOG_REFUSED = QStringLiteral("!!!  Отказ в регистрации запроса");
const QString LOG_NO_ANSWER = QStringLiteral("***  Нет ответа от станции № ");
const QString LOG_PRIORITY =
    QStringLiteral("=============================================================== !!!  Приоритетный запрос  !!! "
                   "===========================================================");
// Texts of this link for the cases it refuses on its own.
const QString LOG_STATION_ZERO = QStringLiteral("!!!  Запрос снят, нулевой адрес станции:  ( ");
const QString LOG_TOO_LONG = QStringLiteral("!!!  Запрос снят, данные не помещаются в кадр:  ( ");
const QString LOG_FAULT = QStringLiteral("!!!  Ошибка обмена: < ");

} // namespace

QString ERRORSTRMODBUS(int index)
{
    switch (index) {
    case 1:
        return QStringLiteral("Неверный сетевой адрес отвечающего устройсва");
    case 2:
        return QStringLiteral("Неверный код сетевой функции в ответе");
    case 7:
        return QStringLiteral("Несоответствие длины запрашиваемых и принятых данных");
    case 9:
        return QStringLiteral("Неверная контрольная сумма");
    case 10:
        return QStringLiteral("Ошибка контрольной суммы");
    case 11:
        return QStringLiteral("Ошибка контроля четности");
    default:
        return {};
    }
}

// ---------------------------------------------------------------- TReq_mb

TReq_mb::TReq_mb(TLink_mb* link) : FLINK(link) { }

TReq_mb::~TReq_mb()
{
    if (FLINK)
        FLINK->FORGETREQ(this);
}

void TReq_mb::SETMODE_OP(uint8_t v)
{
    FMODE_OP = v;
    if (v <= moSys)
        FMODE = TMode_operate(v);
}

void TReq_mb::SETLINK(TLink_mb* link)
{
    if (FLINK == link)
        return;
    if (FLINK)
        FLINK->FORGETREQ(this);
    FLINK = link;
}

bool TReq_mb::WRITE_REQUEST()
{
    if (!FLINK)
        return false;
    TRequest_bus r;
    r.ID = FID;
    r.MODE = FMODE;
    r.ADRESS = FADRESS;
    r.CODE_FUNC = FCODE_FUNC;
    r.BEG_ADRESS = FBEG_ADRESS;
    r.COUNT_BYTE = FCOUNT_BYTE;
    r.ONEVENT_REQ = FDATA_REQ;
    r.COUNT_REPEAT = FCOUNT_REPEAT;
    r.COUNT_IN_WAITE = FCOUNT_IN_WAITE;
    r.AUTO_REPEAT = FAUTO_REPEAT;
    r.FREQ_MB = this;
    r.PAYLOAD = FPAYLOAD;
    // Switching a page, holding a spin arrow or reading a block again while
    // the terminal is busy asks the same read over and over: one waiting
    // entry answers them all. Writes each carry the engineer's payload.
    if (FLINK->readWaiting(r))
        return true;
    return FLINK->WRITE_REQ(r);
}

TRequest_bus TReq_mb::READ_REQUEST() const
{
    TRequest_bus r;
    r.ID = FID;
    r.MODE = FMODE;
    r.ADRESS = FADRESS;
    r.CODE_FUNC = FCODE_FUNC;
    r.BEG_ADRESS = FBEG_ADRESS;
    r.COUNT_BYTE = FCOUNT_BYTE;
    if (FMODE == moRead || FMODE == moWrite)
        r.ONEVENT_REQ = FDATA_REQ;
    r.COUNT_REPEAT = FCOUNT_REPEAT;
    r.COUNT_IN_WAITE = FCOUNT_IN_WAITE;
    r.AUTO_REPEAT = FAUTO_REPEAT;
    r.FREQ_MB = const_cast<TReq_mb*>(this);
    r.PAYLOAD = FPAYLOAD;
    return r;
}

void TReq_mb::CLEARREQ()
{
    FID.clear();
    SETMODE_OP(moSys);
    FADRESS = 0;
    FCODE_FUNC = SYS_CODE_MODBUS;
    FBEG_ADRESS = 0;
    FCOUNT_BYTE = 0;
    FCOUNT_REPEAT = 2;
    FCOUNT_IN_WAITE = 2;
    FAUTO_REPEAT = false;
    FPAYLOAD.clear();
}

// ---------------------------------------------------------------- TLink_mb

TLink_mb::TLink_mb(const QString& iniFolder, QObject* parent)
    : QObject(parent)
    , FINIFOLDER(iniFolder)
    , FQTCLOCK(std::make_unique<TQtLinkClock>())
    , FPORT(std::make_unique<TRS232Port>())
    , FSERIAL(std::make_unique<TSerialTransport>())
{
    FS_RSV.reserve(BUFLEN);
    FHELD.reserve(BUFLEN);
    LIST_LINK.CLOCK = [this] { return NOW ? NOW() : QTime::currentTime(); };
    REFRAME();
    FCLOCK = FQTCLOCK.get();
    FCLOCK->onTick = [this] { OPERATE_MODBUS(); };
    FCLOCK->onWake = [this] { WAKE(); };
    FEMPTYSINCE = NOW_US();
    FSERIAL->readyRead = [this] { ONREADABLE(); };
    FPORT->OnReadingProcess = [this](int status, int, const QByteArray& data) {
        if (status == RS232READCOMPLETE)
            COMREADINGPROCESS(data);
    };
    RESETLINK();
    OPEN_INI();
}

TLink_mb::~TLink_mb()
{
    FCLOCK->stopTick();
    FCLOCK->cancelWake();
    FCLOCK->onTick = nullptr;
    FCLOCK->onWake = nullptr;
    FNOTIFIER.reset();
    if (FOVERRIDE)
        FOVERRIDE->readyRead = nullptr;
    CLOSE_INI();
    FPORT.reset();
    FSERIAL.reset();
    FTCP.reset();
}

// ---------------------------------------------------------------- queue

bool TLink_mb::WRITE_REQ(const TRequest_bus& r)
{
    if (FNUM_REQ >= MAX_REQ) {
        RAISE(OnFullReq);
        ADDLOG(LOG_REFUSED);
        ADDLOG(QString());
        return false;
    }
    FREQ[FN_REQ_LOAD] = r;
    FN_REQ_LOAD = uint16_t((FN_REQ_LOAD + 1) % MAX_REQ);
    ++FNUM_REQ;
    FEMPTYSINCE = -1;
    // An idle link sends at once; inside the engine the engine goes on by itself.
    if (!FINTICK)
        AFTER_STEP();
    return true;
}

TRequest_bus TLink_mb::READ_REQ() const
{
    return FREQ[FN_REQ];
}

void TLink_mb::COPY_REQ(TRequest_bus& e) const
{
    const TReq_mb* d = e.FREQ_MB;
    if (!d)
        return;
    e.ID = d->FID;
    e.MODE = d->FMODE;
    e.ADRESS = d->FADRESS;
    e.CODE_FUNC = d->FCODE_FUNC;
    e.BEG_ADRESS = d->FBEG_ADRESS;
    e.COUNT_BYTE = d->FCOUNT_BYTE;
    e.ONEVENT_REQ = d->FDATA_REQ;
    e.COUNT_REPEAT = d->FCOUNT_REPEAT;
    e.COUNT_IN_WAITE = d->FCOUNT_IN_WAITE;
    e.AUTO_REPEAT = d->FAUTO_REPEAT;
}

void TLink_mb::CLEARREQ()
{
    FN_REQ = FN_REQ_LOAD = FNUM_REQ = 0;
    if (FEMPTYSINCE < 0)
        FEMPTYSINCE = FCLOCK ? NOW_US() : 0;
    for (TRequest_bus& e : FREQ) {
        e.CODE_FUNC = 0;
        e.BEG_ADRESS = 0;
        e.COUNT_BYTE = 0;
        e.ONEVENT_REQ = nullptr;
        e.COUNT_REPEAT = 2;
        e.COUNT_IN_WAITE = 2;
        e.AUTO_REPEAT = false;
        e.FREQ_MB = nullptr;
    }
    // Whatever was being served is gone; the next entry starts afresh.
    FPHASE_OPERATE = NO_OPERATE;
    FPRIORITY = false;
}

void TLink_mb::FORGETREQ(const TReq_mb* descriptor)
{
    for (TRequest_bus& e : FREQ) {
        if (e.FREQ_MB == descriptor) {
            e.FREQ_MB = nullptr;
            e.ONEVENT_REQ = nullptr;
        }
    }
}

bool TLink_mb::readWaiting(const TRequest_bus& r) const
{
    if (r.MODE != moRead || !r.FREQ_MB)
        return false;
    // The head no longer waits once it is being sent: its answer may already
    // be on the way with what the terminal held before.
    const bool headStarted = FPHASE_OPERATE != NO_OPERATE;
    for (int k = headStarted ? 1 : 0; k < FNUM_REQ; ++k) {
        const TRequest_bus& e = FREQ[size_t((FN_REQ + k) % MAX_REQ)];
        if (e.MODE == moRead && e.FREQ_MB == r.FREQ_MB && e.ID == r.ID && e.ADRESS == r.ADRESS &&
            e.CODE_FUNC == r.CODE_FUNC && e.BEG_ADRESS == r.BEG_ADRESS && e.COUNT_BYTE == r.COUNT_BYTE &&
            e.AUTO_REPEAT == r.AUTO_REPEAT)
            return true;
    }
    return false;
}

std::vector<TRequest_bus> TLink_mb::queued() const
{
    std::vector<TRequest_bus> out;
    out.reserve(FNUM_REQ);
    for (int k = 0; k < FNUM_REQ; ++k)
        out.push_back(FREQ[size_t((FN_REQ + k) % MAX_REQ)]);
    return out;
}

// ---------------------------------------------------------------- frame data

void TLink_mb::WRITEDATA(uint16_t index, uint8_t value)
{
    const int at = HEADERSIZE() + index;
    if (at < BUFLEN)
        FKADR_PRD[at] = value;
}

void TLink_mb::WRITEDATAW(uint16_t index, uint16_t value)
{
    const int at = HEADERSIZE() + 2 * index;
    if (at + 1 < BUFLEN) {
        FKADR_PRD[at] = uint8_t(value);
        FKADR_PRD[at + 1] = uint8_t(value >> 8);
    }
}

int TLink_mb::DATAOFFSET() const
{
    return FREQ[FN_REQ].CODE_FUNC <= SYS_CODE_MODBUS ? 3 : FMODEBYTECOUNT + 2;
}

uint8_t TLink_mb::READDATA(uint16_t index) const
{
    const int at = DATAOFFSET() + index;
    return at < BUFLEN ? FRX.frame()[at] : 0;
}

uint16_t TLink_mb::READDATAW(uint16_t index) const
{
    const int at = DATAOFFSET() + 2 * index;
    const uint8_t* f = FRX.frame();
    return at + 1 < BUFLEN ? uint16_t(f[at] | (f[at + 1] << 8)) : 0;
}

void TLink_mb::BLOCKREADDATA(uint8_t* buffer, int count, int offset) const
{
    const int from = (FREQ[FN_REQ].CODE_FUNC <= SYS_CODE_MODBUS ? 0 : FMODEBYTECOUNT + 2) + offset;
    if (from < 0 || count <= 0 || from >= BUFLEN)
        return;
    std::memcpy(buffer, FRX.frame() + from, size_t(std::min(count, BUFLEN - from)));
}

void TLink_mb::BLOCKWRITEDATA(const uint8_t* buffer, int count, int offset)
{
    const int to = (FREQ[FN_REQ].CODE_FUNC <= SYS_CODE_MODBUS ? 0 : HEADERSIZE()) + offset;
    if (to < 0 || count <= 0 || to >= BUFLEN)
        return;
    std::memcpy(FKADR_PRD.data() + to, buffer, size_t(std::min(count, BUFLEN - to)));
}

// ---------------------------------------------------------------- running

void TLink_mb::SET_LINK(bool on)
{
    if (on) {
        FCLOCK->startTick(FTIME_POLLING);
    } else {
        FCLOCK->stopTick();
        FCLOCK->cancelWake();
        FWAKEAT.reset();
    }
    START_RECEIVE();
    if (!on)
        FSTATE_LINK = LINK_ERR;
    if (on) {
        SYNC_NOTIFIER();
        AFTER_STEP();
    }
}

void TLink_mb::SETTIMERPOLLING(int periodMs)
{
    if (periodMs == FTIME_POLLING || periodMs <= 0)
        return;
    FTIME_POLLING = periodMs;
    FCLOCK->stopTick();
    FCLOCK->startTick(periodMs);
    AFTER_STEP();
}

void TLink_mb::SET_CLOCK(TLinkClock* clock)
{
    TLinkClock* next = clock ? clock : FQTCLOCK.get();
    if (next == FCLOCK)
        return;
    const bool ticking = FCLOCK->ticking();
    FCLOCK->stopTick();
    FCLOCK->cancelWake();
    FCLOCK->onTick = nullptr;
    FCLOCK->onWake = nullptr;
    FCLOCK = next;
    FCLOCK->onTick = [this] { OPERATE_MODBUS(); };
    FCLOCK->onWake = [this] { WAKE(); };
    FWAKEAT.reset();
    FEMPTYAT.reset();
    FSENDNOTBEFORE = 0;
    FRUNNOTBEFORE = 0;
    if (FNUM_REQ == 0)
        FEMPTYSINCE = NOW_US();
    if (ticking)
        FCLOCK->startTick(FTIME_POLLING);
}

int64_t TLink_mb::SILENCE_US() const
{
    if (FSILENCE_US >= 0)
        return FSILENCE_US;
    // TCP delimits the frames itself, and so does a transport that sends nothing.
    if (!FOVERRIDE && (FMODE_IO == IOTCP || FMODE_IO == IOTHREADSEND))
        return 0;
    // Start bit, data bits, parity, stop bits; the event-driven port always
    // runs 57600 baud 8E2.
    const bool events = PORTEVENTS();
    const int baud = events ? 57600 : BAUD;
    const int bits = events ? 12 : 1 + DATABITS + (PARITY == 'N' || PARITY == 'n' ? 0 : 1) + STOPBITS;
    if (baud <= 0 || bits <= 0)
        return 0;
    return (int64_t(bits) * 3'500'000 + baud - 1) / baud;
}

void TLink_mb::EMPTY_AGAIN_AFTER(int ms)
{
    FEMPTYAT = NOW_US() + int64_t(std::max(ms, 0)) * 1000;
    if (!FINTICK)
        AFTER_STEP();
}

void TLink_mb::RESETLINK()
{
    FKADR_PRD.fill(0);
    std::fill_n(FRX.frame(), TFrameReceiver::BUFLEN, uint8_t(0));
    CLEARREQ();
    FSTATE_LINK = LINK_ERR;
}

void TLink_mb::SETMODE_IO(TMode_io m)
{
    if (m <= IOSTANDART)
        FMODE_IO = m;
    REFRAME();
    SYNC_NOTIFIER();
}

void TLink_mb::SETMODE_IO_SER(uint8_t v)
{
    if (v <= IOSTANDART)
        FMODE_IO = TMode_io(v);
    REFRAME();
    SYNC_NOTIFIER();
}

void TLink_mb::SETMODEBYTEADDRESS(uint8_t v)
{
    if (v <= 2)
        FMODEBYTEADDRESS = v;
    REFRAME();
}

void TLink_mb::SETMODEBYTECOUNT(uint8_t v)
{
    if (v <= 2)
        FMODEBYTECOUNT = v;
    REFRAME();
}

void TLink_mb::RAISE(const TNotifyEvent& event)
{
    // A copy: the handler may replace the event while it runs.
    if (TNotifyEvent handler = event)
        handler();
}

void TLink_mb::OPERATE_MODBUS()
{
    // A modal dialog opened from a callback runs the event loop, and with it
    // this timer: the engine never runs inside itself.
    if (FINTICK)
        return;
    FINTICK = true;
    try {
        SYNC_NOTIFIER();
        TICK();
    } catch (const std::exception& e) {
        REPORT_FAULT(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        REPORT_FAULT(QStringLiteral("?"));
    }
    FINTICK = false;
    AFTER_STEP();
}

// ---------------------------------------------------------------- between ticks

void TLink_mb::WANTWAKE(int64_t atUs)
{
    if (FWAKEAT && *FWAKEAT <= atUs)
        return;
    FWAKEAT = atUs;
    FCLOCK->wakeAt(atUs);
}

void TLink_mb::AFTER_STEP()
{
    if (!WORK())
        return;
    const int64_t now = NOW_US();
    if (FNUM_REQ == 0) {
        if (FEMPTYAT)
            WANTWAKE(*FEMPTYAT);
        return;
    }
    switch (FPHASE_OPERATE) {
    case NO_OPERATE:
    case BEGIN_OPERATE:
        WANTWAKE(std::max({now, FSENDNOTBEFORE, FRUNNOTBEFORE}));
        break;
    case END_OPERATE: // an answer was taken on the tick: the next one after the line's silence
        WANTWAKE(std::max({now + SILENCE_US(), FSENDNOTBEFORE, FRUNNOTBEFORE}));
        break;
    case WAITE_RESP:
    case REPEAT_OPERATE: // waits, time-outs and repeats belong to the tick
        break;
    }
}

void TLink_mb::WAKE()
{
    FWAKEAT.reset();
    if (!WORK() || FINTICK)
        return; // the engine arms the wake again when it is done
    FINTICK = true;
    try {
        if (FEMPTYAT && *FEMPTYAT <= NOW_US())
            FEMPTYAT.reset();
        RUN();
    } catch (const std::exception& e) {
        REPORT_FAULT(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        REPORT_FAULT(QStringLiteral("?"));
    }
    FINTICK = false;
    AFTER_STEP();
}

void TLink_mb::RUN()
{
    // The same steps as the tick, except that nothing here waits for a tick:
    // a completed entry ends at once and the next begins once the line has
    // been silent long enough. Bounded, so that entries that end without a
    // frame (refused, cancelled) cannot keep the engine from the event loop.
    for (int steps = 0; steps < 4 * MAX_REQ; ++steps) {
        if (FNUM_REQ == 0) {
            RAISE(OnEmptyReq);
            return;
        }
        switch (FPHASE_OPERATE) {
        case NO_OPERATE:
            FPHASE_OPERATE = BEGIN_OPERATE;
            break;
        case BEGIN_OPERATE:
            if (NOW_US() < std::max(FSENDNOTBEFORE, FRUNNOTBEFORE))
                return;
            BEGIN();
            if (FPHASE_OPERATE != END_OPERATE)
                return;
            break;
        case WAITE_RESP:
        case REPEAT_OPERATE:
            return;
        case END_OPERATE:
            END();
            break;
        }
    }
    // Entries that keep ending without a frame (refused, cancelled and queued
    // again) go on at the tick's pace.
    FRUNNOTBEFORE = NOW_US() + int64_t(FTIME_POLLING) * 1000;
}

void TLink_mb::ONREADABLE()
{
    if (PORTEVENTS())
        return; // the event-driven port delivers through COMREADINGPROCESS
    TLinkTransport* t = TRANSPORT();
    if (!t || !t->isOpen()) {
        DROP_NOTIFIER();
        return;
    }
    // Everything waiting is read now, so the descriptor goes quiet; what the
    // receiver cannot use (more than a frame ahead of it) is dropped.
    int waiting = t->bytesWaiting();
    while (waiting > 0) {
        const int room = BUFLEN - int(FHELD.size());
        uint8_t spill[256];
        const int take = room > 0 ? std::min(waiting, room) : std::min<int>(waiting, sizeof spill);
        const qsizetype at = FHELD.size();
        if (room > 0)
            FHELD.resize(at + take);
        const int got = t->receive(room > 0 ? reinterpret_cast<uint8_t*>(FHELD.data()) + at : spill, take);
        if (room > 0)
            FHELD.resize(at + std::max(got, 0));
        if (got < 0) {
            waiting = -1;
            break;
        }
        if (got == 0)
            break;
        waiting -= got;
    }
    if (waiting < 0) {
        // Reported when a request waits for its answer, as the tick would.
        FPENDINGFAULT = true;
        DROP_NOTIFIER();
    } else if (!t->isOpen()) {
        DROP_NOTIFIER();
    }
    if (!WORK() || FINTICK)
        return; // taken by the tick, or by the engine when it is done
    FINTICK = true;
    try {
        TAKE_ARRIVED();
    } catch (const std::exception& e) {
        REPORT_FAULT(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        REPORT_FAULT(QStringLiteral("?"));
    }
    FINTICK = false;
    AFTER_STEP();
}

void TLink_mb::TAKE_ARRIVED()
{
    if (FNUM_REQ == 0 || FPHASE_OPERATE != WAITE_RESP)
        return; // kept for the next answer, as the transport would keep them
    if (FRX.taking() && !FPENDINGFAULT) {
        // The terminal's framing looks for the station in a chunk of two bytes
        // or more; a lone first byte waits for its successor.
        if (FRX.phase() == IN_ADRESS && FRX.count() == 0 && HELD() < 2)
            return;
        if (HELD() == 0)
            return;
    }
    const int r = RESIVKADR();
    if (r < 0) {
        TRANSPORT_FAULT();
        RUN();
        return;
    }
    if (r > 0) {
        FSENDNOTBEFORE = NOW_US() + SILENCE_US();
        if (ANSWERED())
            RUN();
    }
}

void TLink_mb::SYNC_NOTIFIER()
{
    TLinkTransport* t = PORTEVENTS() ? nullptr : TRANSPORT();
    const int fd = t && t->isOpen() ? t->readFd() : -1;
    if (fd == FNOTIFYFD && (fd < 0 || FNOTIFIER))
        return;
    DROP_NOTIFIER();
    if (fd < 0)
        return;
    FNOTIFYFD = fd;
    FNOTIFIER = std::make_unique<QSocketNotifier>(qintptr(fd), QSocketNotifier::Read);
    connect(FNOTIFIER.get(), &QSocketNotifier::activated, this, &TLink_mb::ONREADABLE);
}

void TLink_mb::DROP_NOTIFIER()
{
    FNOTIFYFD = -1;
    if (!FNOTIFIER)
        return;
    // It may be the one whose signal is running: disabled now, deleted later.
    FNOTIFIER->setEnabled(false);
    FNOTIFIER.release()->deleteLater();
}

void TLink_mb::REPORT_FAULT(const QString& text)
{
    ADDLOG(LOG_FAULT + text + QStringLiteral(" >"));
    FSTATE_LINK = LINK_ERR;
    if (FNUM_REQ == 0)
        return;
    FPHASE_OPERATE = END_OPERATE;
    bool Again = false;
    try {
        if (TEvent_err handler = OnEvent_Err)
            handler(Again);
    } catch (...) {
        Again = false;
    }
    if (Again && FPHASE_OPERATE == END_OPERATE)
        FPHASE_OPERATE = REPEAT_OPERATE;
}

void TLink_mb::TRANSPORT_FAULT()
{
    SYNC_NOTIFIER(); // a transport that failed may have closed its descriptor
    // A transport that keeps failing is tried again at the tick's pace, not
    // as fast as the engine could go.
    FRUNNOTBEFORE = NOW_US() + int64_t(FTIME_POLLING) * 1000;
    const TLinkTransport* t = TRANSPORT();
    const QString code = QStringLiteral("Code= ") + QString::number(t ? t->lastError() : 0);
    const QString text = t ? t->lastErrorText() : QString();
    REPORT_FAULT(text.isEmpty() ? code : text + QStringLiteral(", ") + code);
}

void TLink_mb::TICK()
{
    for (bool again = true; again;) {
        again = false;
        if (FNUM_REQ == 0) {
            RAISE(OnEmptyReq);
            return;
        }
        switch (FPHASE_OPERATE) {
        case NO_OPERATE:
            FPHASE_OPERATE = BEGIN_OPERATE;
            again = true;
            break;
        case BEGIN_OPERATE:
            // Not before the line has been silent after the last answer.
            if (NOW_US() >= FSENDNOTBEFORE)
                BEGIN();
            break;
        case WAITE_RESP:
            again = WAITE();
            break;
        case REPEAT_OPERATE:
            REPEAT();
            break;
        case END_OPERATE:
            again = END();
            break;
        }
    }
}

void TLink_mb::BEGIN()
{
    START_RECEIVE();
    TRequest_bus& e = ENTRY();
    const bool tooLong = e.MODE != moRead && HEADERSIZE() + e.COUNT_BYTE + 2 > BUFLEN;
    if (e.ADRESS == 0 || tooLong) {
        // Never transmitted: station 0 is nobody, and a frame must fit the buffer.
        ADDLOG((e.ADRESS == 0 ? LOG_STATION_ZERO : LOG_TOO_LONG) + TExchangeLog::fields(e, e.CODE_FUNC, e.COUNT_BYTE) +
            QStringLiteral(" )"));
        ADDLOG(QString());
        e.AUTO_REPEAT = false;
        FPHASE_OPERATE = END_OPERATE;
        return;
    }
    if (e.MODE == moRead) {
        FLENGTH_DATA_PRD = 0;
    } else {
        TEvent_req handler = e.ONEVENT_REQ;
        bool Ok = bool(handler);
        if (handler)
            handler(Ok);
        if (FPHASE_OPERATE != BEGIN_OPERATE || FNUM_REQ == 0)
            return; // the queue was cleared from the callback
        if (!Ok) {
            FPHASE_OPERATE = END_OPERATE;
            return;
        }
        FLENGTH_DATA_PRD = ENTRY().COUNT_BYTE;
    }
    FCOUNT_WAITE = ENTRY().COUNT_IN_WAITE;
    FLUSH_INPUT();
    SEND();
}

void TLink_mb::FLUSH_INPUT()
{
    // Whatever waits before a new request is sent cannot be its answer: a
    // late answer to an entry that was repeated or given up would otherwise
    // be taken for the next entry's (same station and function, other data).
    FHELD.clear();
    FS_RSV.resize(0);
    if (PORTEVENTS())
        return;
    TLinkTransport* t = TRANSPORT();
    if (!t || !t->isOpen())
        return;
    uint8_t sink[256];
    for (int rounds = 0; rounds < 64; ++rounds) {
        const int waiting = t->bytesWaiting();
        if (waiting < 0) {
            FPENDINGFAULT = true; // reported while the answer is awaited
            return;
        }
        if (waiting == 0 || t->receive(sink, std::min<int>(waiting, sizeof sink)) <= 0)
            return;
    }
}

void TLink_mb::SEND()
{
    if (OUT_KADR() < 0) {
        TRANSPORT_FAULT();
        return;
    }
    // Waits are counted in ticks from the send.
    if (FCLOCK->ticking())
        FCLOCK->startTick(FTIME_POLLING);
    FPHASE_OPERATE = WAITE_RESP;
}

bool TLink_mb::WAITE()
{
    const bool errorBefore = FRX.phase() == IN_ERROR;
    const int r = RESIVKADR();
    if (r < 0) {
        TRANSPORT_FAULT();
        return false;
    }
    if (r > 0) {
        ANSWERED();
        return false;
    }
    if (FCOUNT_WAITE > 0) {
        --FCOUNT_WAITE;
        ADDLOG(LOG_WAIT + QString::number(FCOUNT_WAITE) + QStringLiteral("  ") + LIST_LINK.timeStamp());
        return false;
    }
    // An answer found faulty on this tick is sent again on the next one.
    if (FRX.phase() == IN_ERROR && !errorBefore)
        return false;
    if (FRX.phase() != IN_ERROR) // a faulty answer was counted when it came
        FSTATS.note(TLinkStats::TKind::Timeout, NOW_US());
    FPHASE_OPERATE = REPEAT_OPERATE;
    return true;
}

bool TLink_mb::ANSWERED()
{
    FSTATE_LINK = LINK_OK;
    FPHASE_OPERATE = END_OPERATE;
    if (ENTRY().MODE == moWrite) {
        RAISE(OnTicket);
    } else {
        TEvent_req handler = ENTRY().ONEVENT_REQ;
        bool Ok = false;
        if (handler)
            handler(Ok);
        FPRIORITY = Ok && FPHASE_OPERATE == END_OPERATE;
    }
    return FPHASE_OPERATE == END_OPERATE && FNUM_REQ > 0;
}

void TLink_mb::REPEAT()
{
    TRequest_bus& e = ENTRY();
    if (e.COUNT_REPEAT > 0) {
        FSTATS.note(TLinkStats::TKind::Repeat, NOW_US());
        --e.COUNT_REPEAT;
        FCOUNT_WAITE = e.COUNT_IN_WAITE;
        START_RECEIVE();
        SEND();
        return;
    }
    if (FRX.count() > 0)
        REGISTERRESIVEKADR(FRX.count());
    FSTATE_LINK = LINK_ERR;
    ADDLOG(LOG_NO_ANSWER + QString::number(e.ADRESS) + QStringLiteral(" ***"));
    ADDLOG(QStringLiteral("!!!"));
    FPHASE_OPERATE = END_OPERATE;
    bool Again = false;
    if (TEvent_err handler = OnEvent_Err)
        handler(Again);
    if (Again && FPHASE_OPERATE == END_OPERATE)
        FPHASE_OPERATE = REPEAT_OPERATE;
}

bool TLink_mb::END()
{
    FPHASE_OPERATE = NO_OPERATE;
    TRequest_bus& e = ENTRY();
    if (FPRIORITY) {
        // The same entry again, from its descriptor as the callback left it,
        // before anything queued after it.
        FPRIORITY = false;
        COPY_REQ(e);
        ADDLOG(LOG_PRIORITY);
        LIST_LINK.newRequest(e);
        return false;
    }
    if (e.AUTO_REPEAT) {
        COPY_REQ(e);
        const TRequest_bus copy = e;
        WRITE_REQ(copy);
    }
    if (FNUM_REQ > 0) {
        --FNUM_REQ;
        FN_REQ = uint16_t((FN_REQ + 1) % MAX_REQ);
        if (FNUM_REQ == 0) {
            FEMPTYSINCE = NOW_US();
            RAISE(OnEmptyReq);
        }
    }
    return FNUM_REQ == 0;
}

// ---------------------------------------------------------------- framing

TLinkTransport* TLink_mb::TRANSPORT() const
{
    if (FOVERRIDE)
        return FOVERRIDE;
    switch (FMODE_IO) {
    case IONORMAL:
    case IOSHIFTFRAME:
    case IOSTANDART:
        return FSERIAL.get();
    case IOTCP:
        return FTCP.get();
    case IOEVENTS:
    case IOTHREADSEND:
        return nullptr;
    }
    return nullptr;
}

int TLink_mb::OUT_KADR()
{
    ADDLOG(LOG_START_SEND + LIST_LINK.timeStamp());
    const TRequest_bus& e = ENTRY();
    uint8_t* f = FKADR_PRD.data();
    const int n =
        BUILD_REQUEST_FRAME(FFRAMING, {e.ADRESS, e.CODE_FUNC, e.BEG_ADRESS, e.COUNT_BYTE}, FLENGTH_DATA_PRD, f);

    bool accepted = false;
    if (PORTEVENTS()) {
        accepted = FPORT->ACTIVE() && FPORT->WRITEDATA(QByteArray(reinterpret_cast<const char*>(f), n));
    } else if (TLinkTransport* t = TRANSPORT(); t && t->isOpen()) {
        const int sent = t->send(f, n);
        if (sent < 0)
            return -1;
        accepted = sent == n;
    }
    if (!accepted)
        return 0;
    FSENTAT = NOW_US();
    FSTATS.note(TLinkStats::TKind::Sent, FSENTAT);
    LIST_LINK.sentFrame(e, f, n);
    return n;
}

// ---------------------------------------------------------------- receiving

void TLink_mb::START_RECEIVE()
{
    const TRequest_bus& e = FREQ[FN_REQ];
    FRX.start(FFRAMING, {e.ADRESS, e.CODE_FUNC, e.MODE == moSys});
}

void TLink_mb::TAKE_FED(TFeed r)
{
    // An answer without a length echoes the start address into the entry.
    if (const std::optional<uint16_t> echo = FRX.echo())
        ENTRY().BEG_ADRESS = *echo;
    const int64_t now = NOW_US();
    switch (r) {
    case TFeed::Complete:
        FSTATS.note(TLinkStats::TKind::Answer, now, FSENTAT >= 0 ? now - FSENTAT : 0);
        ADDLOG(LOG_OK);
        REGISTERRESIVEKADR(FRX.count());
        FCOUNT_WAITE = 0;
        break;
    case TFeed::Error:
        FSTATS.note(FRX.errorPhase() == IN_KS_LO ? TLinkStats::TKind::ChecksumError
                : FRX.errorPhase() == IN_DATA    ? TLinkStats::TKind::LengthError
                                                 : TLinkStats::TKind::FrameError,
            now);
        ADDLOG(LOG_RECEIVE_ERROR + ERRORSTRMODBUS(FRX.errorPhase()) + QStringLiteral(" >"));
        if (FRX.errorBytes() > 0)
            REGISTERRESIVEKADR(FRX.errorBytes());
        FCOUNT_WAITE = 0;
        break;
    case TFeed::More:
        break;
    }
}

int TLink_mb::RESIVKADR()
{
    // After an error (or before any request) waiting bytes are read and
    // dropped, so that the rest of a bad answer does not lead the next one.
    const bool drop = !FRX.taking();
    const int at = drop ? 0 : FRX.count();
    const int room = BUFLEN - at;
    uint8_t* dst = FRX.frame() + at;
    if (std::exchange(FPENDINGFAULT, false))
        return -1;
    int k = 0;
    if (PORTEVENTS()) {
        k = std::min<int>(int(FS_RSV.size()), room);
        std::memcpy(dst, FS_RSV.constData(), size_t(k));
        FS_RSV.resize(0);
    } else {
        // Bytes that arrived between ticks come first.
        k = std::min<int>(int(FHELD.size()), room);
        std::memcpy(dst, FHELD.constData(), size_t(k));
        FHELD.remove(0, k);
        if (TLinkTransport* t = TRANSPORT(); t && t->isOpen() && k < room) {
            const int waiting = t->bytesWaiting();
            if (waiting < 0)
                return -1;
            const int more = std::min(waiting, room - k);
            if (more > 0) {
                const int got = t->receive(dst + k, more);
                if (got < 0)
                    return -1;
                k += got;
            }
        }
    }
    FLENGTH_IN_BYTE = uint16_t(k);
    if (k <= 0 || drop)
        return 0;
    // The bytes already sit where the receiver takes them.
    const TFeed r = FRX.feed(dst, k);
    TAKE_FED(r);
    return r == TFeed::Complete ? 1 : 0;
}

// ---------------------------------------------------------------- exchange log

void TLink_mb::REGISTERRESIVEKADR(int n)
{
    LIST_LINK.receivedFrame(ENTRY(), FRX.func(), FRX.length(), FRX.frame(), std::min(n, BUFLEN));
}

// ---------------------------------------------------------------- transports

void TLink_mb::SET_TRANSPORT_OVERRIDE(TLinkTransport* transport)
{
    if (FOVERRIDE == transport)
        return;
    if (FOVERRIDE)
        FOVERRIDE->readyRead = nullptr;
    FOVERRIDE = transport;
    if (FOVERRIDE)
        FOVERRIDE->readyRead = [this] { ONREADABLE(); };
    DROP_NOTIFIER();
    SYNC_NOTIFIER();
}

bool TLink_mb::SETUP_COM(const QString& portName, bool, bool)
{
    const bool ok = OPEN_TRANSPORT(portName);
    SYNC_NOTIFIER();
    return ok;
}

bool TLink_mb::OPEN_TRANSPORT(const QString& portName)
{
    LIST_LINK.clear();
    FLAST_OPEN_ERROR = TLinkError();
    // A transport opened anew may reuse the old descriptor's number.
    DROP_NOTIFIER();
    FHELD.clear();
    if (FOVERRIDE)
        return FOVERRIDE->isOpen();

    if (FMODE_IO == IOTCP) {
        FTCP = std::make_unique<TTcpTransport>();
        if (FTCP->connectTo(TCPADDR, TCPPORT, 3000, 1000, 1000))
            return true;
        FLAST_OPEN_ERROR.TEXT = FTCP->lastErrorText();
        FLAST_OPEN_ERROR.CODE = FTCP->lastError();
        FLAST_OPEN_ERROR.PORTNAME = TCPADDR + QStringLiteral(":") + TCPPORT;
        return false;
    }

    const QString name = portName.isEmpty() ? PORTNAME : portName;
    const QString device = SERIALDEVICEPATH(name);
    if (FMODE_IO == IOEVENTS) {
        FPORT->CLOSE();
        if (device.isEmpty()) {
            FLAST_OPEN_ERROR = {ERS232OpenError::messageFor(RS232ERRNOTEXIST), RS232ERRNOTEXIST, ENOENT, name};
            return false;
        }
        TRS232Settings& s = FPORT->FSETTINGSFOROPEN;
        s.DEVICE = device;
        s.BAUDRATE = br057600;
        s.BYTESIZE = bs8bits;
        s.PARITY = pEven;
        s.STOPBITS = sbTwo;
        s.FLOWCONTROL = fcNone;
        s.TIMEOUTWRITE = 5000;
        FPORT->FRTSONOPEN = true;
        FPORT->FDTRONOPEN = false;
        try {
            FPORT->OPEN();
        } catch (const ERS232OpenError& e) {
            FLAST_OPEN_ERROR = {e.MESSAGE, e.ERRORCODE, e.SYSTEMERRORCODE, e.PORTNAME};
            return false;
        } catch (const std::exception& e) {
            FLAST_OPEN_ERROR = {QString::fromLocal8Bit(e.what()), RS232ERROTHERERROR, 0, name};
            return false;
        }
        return FPORT->ACTIVE();
    }

    TSerialSettings s;
    if (portName.isEmpty()) {
        s = {BAUD, DATABITS, PARITY, STOPBITS, HARDWAREFL, SOFTWAREFL};
    } else {
        s = {BAUD, 8, 'E', 2, false, false};
    }
    if (FSERIAL->open(name, s))
        return true;
    FLAST_OPEN_ERROR = {FSERIAL->lastErrorText(), FSERIAL->lastError(), FSERIAL->lastError(), name};
    return false;
}

void TLink_mb::CLOSE_COM()
{
    if (FOVERRIDE)
        return;
    DROP_NOTIFIER();
    FTCP.reset();
    FPORT->CLOSE();
    FSERIAL->close();
}

bool TLink_mb::ISOPEN() const
{
    if (FOVERRIDE)
        return FOVERRIDE->isOpen();
    if (FMODE_IO == IOEVENTS)
        return FPORT->ACTIVE();
    const TLinkTransport* t = TRANSPORT();
    return t && t->isOpen();
}

QString TLink_mb::TCP_PEERADDRESS() const
{
    return FTCP ? FTCP->peerAddress() : QString();
}
int TLink_mb::TCP_PEERPORT() const
{
    return FTCP ? FTCP->peerPort() : 0;
}
int TLink_mb::TCP_LASTERROR() const
{
    return FTCP ? FTCP->lastError() : 0;
}
QString TLink_mb::TCP_LASTERRORTEXT() const
{
    return FTCP ? FTCP->lastErrorText() : QString();
}

void TLink_mb::COMREADINGPROCESS(const QByteArray& bytes)
{
    // Held until the receiver takes it; more than a frame's worth cannot be used.
    const qsizetype room = BUFLEN - FS_RSV.size();
    FS_RSV.append(bytes.constData(), std::min(room, bytes.size()));
    if (TReadingProcess handler = OnReadingProcess)
        handler(uint32_t(FS_RSV.size()), FS_RSV);
    if (!PORTEVENTS() || !WORK() || FINTICK)
        return;
    FINTICK = true;
    try {
        TAKE_ARRIVED();
    } catch (const std::exception& e) {
        REPORT_FAULT(QString::fromLocal8Bit(e.what()));
    } catch (...) {
        REPORT_FAULT(QStringLiteral("?"));
    }
    FINTICK = false;
    AFTER_STEP();
}

// ---------------------------------------------------------------- serial.ini

bool TLink_mb::OPEN_INI()
{
    if (FINIFOLDER.isEmpty())
        return false;
    TSerialIni s;
    const bool ok = READ_SERIAL_INI(FINIFOLDER, s);
    PORTNAME = s.PORTNAME;
    BAUD = s.BAUD;
    DATABITS = s.DATABITS;
    STOPBITS = s.STOPBITS;
    PARITY = s.PARITY;
    HARDWAREFL = s.HARDWAREFL;
    SOFTWAREFL = s.SOFTWAREFL;
    TCPADDR = s.TCPADDR;
    TCPPORT = s.TCPPORT;
    FTIME_POLLING = s.TIME_POLLING;
    return ok;
}

bool TLink_mb::CLOSE_INI()
{
    if (FINIFOLDER.isEmpty())
        return false;
    TSerialIni s;
    s.PORTNAME = PORTNAME;
    s.BAUD = BAUD;
    s.DATABITS = DATABITS;
    s.STOPBITS = STOPBITS;
    s.PARITY = PARITY;
    s.HARDWAREFL = HARDWAREFL;
    s.SOFTWAREFL = SOFTWAREFL;
    s.TCPADDR = TCPADDR;
    s.TCPPORT = TCPPORT;
    s.TIME_POLLING = FTIME_POLLING;
    return WRITE_SERIAL_INI(FINIFOLDER, s);
}
