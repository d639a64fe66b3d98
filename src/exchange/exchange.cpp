/*
 * Ties one link and its four request descriptors to the parts that do the work. Public calls
 * mostly forward to a part; the link calls back through a descriptor's FDATA_REQ, or through
 * OnTicket and OnEvent_Err, into dispatch_ or transfers_. When the link's queue runs empty it
 * calls queueEmpty, which queues the next status batch, so polling keeps itself going. state_ is
 * shared by the parts, and its LINKED flag holds back raw window requests and several commands.
 * The command line's link options are parsed here too.
 */
#include "exchange/exchange.h"

#include "events/event_decoder.h"
#include "events/event_store.h"
#include "exchange/actions.h"
#include "exchange/connection.h"
#include "exchange/dispatch.h"
#include "exchange/readall.h"
#include "exchange/transfers.h"
#include "model/device_image.h"

#include <algorithm>

namespace {
constexpr int LINK_BAUD = 57600;
} // namespace

QString errorText(int count, const QString& id)
{
    return QStringLiteral("Ошибка %1 : id=%2").arg(count).arg(id);
}

// ---------------------------------------------------------------- texts

TActionText ethernetActionText(bool ethernet)
{
    // No image index is given, so it keeps its default of -1 and the action's picture stays as it
    // is.
    if (ethernet)
        return {QStringLiteral("Вкл. СОМ-USB"), QStringLiteral("Включить СОМ-USB")};
    return {QStringLiteral("Вкл. Ethernet"), QStringLiteral("Включить Ethernet")};
}

TActionText asyncModeActionText(bool async)
{
    if (async)
        return {QStringLiteral("Вкл. Синхр. режим"), QStringLiteral("Включить Синхронный режим порта"), 36};
    return {QStringLiteral("Вкл. Асинхр. режим"), QStringLiteral("Включить Асинхронный режим порта"), 5};
}

std::optional<TLinkChoice> parseLinkChoice(const QStringList& args, QString* error)
{
    TLinkChoice choice;
    auto fail = [error](const QString& why) -> std::optional<TLinkChoice> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // Arguments other than the two options are skipped. Each valid option replaces the whole
    // choice, so with several of them the last one wins.
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString opt = args[i];
        QString value;
        const qsizetype eq = opt.indexOf(QLatin1Char('='));
        // "--tcp=host:502" has its '=' at index 5 and splits into "--tcp" and "host:502". Without
        // '=', eq is -1 and the value is looked for in the next argument.
        if (opt.startsWith(QLatin1String("--")) && eq > 0) {
            value = opt.mid(eq + 1);
            opt = opt.left(eq);
        }
        if (opt != QLatin1String("--tcp") && opt != QLatin1String("--port"))
            continue;
        if (eq <= 0) {
            if (i + 1 >= args.size())
                return fail(opt + QStringLiteral(": нет значения"));
            // Advancing i consumes the value, so the loop does not look at it again as an option.
            value = args[++i];
        }
        if (opt == QLatin1String("--tcp")) {
            // Splitting at the last colon keeps a host that has colons of its own: "::1:502" gives
            // "::1" and 502. With ":502" the colon is at 0, ok stays false and the empty host is
            // refused.
            const qsizetype colon = value.lastIndexOf(QLatin1Char(':'));
            bool ok = false;
            const int port = colon > 0 ? value.mid(colon + 1).toInt(&ok) : 0;
            if (!ok || port <= 0 || port > 65535)
                return fail(QStringLiteral("--tcp: ожидается АДРЕС:ПОРТ, получено ") + value);
            choice = {TLinkChoice::Kind::Tcp, value.left(colon), QString::number(port), {}};
        } else {
            if (value.isEmpty())
                return fail(QStringLiteral("--port: пустое имя порта"));
            choice = {TLinkChoice::Kind::Port, {}, {}, value};
        }
    }
    return choice;
}

// ---------------------------------------------------------------- wiring

TExchange::TExchange(TDeviceImage& image, TEventStore& events, TEventDecoder& decoder, TAccess& access,
    const QString& homeDir, QObject* parent)
    : QObject(parent)
    , image_(image)
    , events_(events)
    , decoder_(decoder)
    , access_(access)
    , homeDir_(homeDir)
    , link_(std::make_unique<TLink_mb>(homeDir))
    , Req_def(std::make_unique<TReq_mb>(link_.get()))
    , Req_rdEvent(std::make_unique<TReq_mb>(link_.get()))
    , Req_rdFRAM(std::make_unique<TReq_mb>(link_.get()))
    , Req_wrFRAM(std::make_unique<TReq_mb>(link_.get()))
{
    // The parts come after the link and descriptors, which they can reach through this object, and
    // before wireLink, whose callbacks dereference them.
    dispatch_ = std::make_unique<TDispatch>(*this);
    transfers_ = std::make_unique<TTransfers>(*this);
    readAll_ = std::make_unique<TReadAll>(*this);
    actions_ = std::make_unique<TActions>(*this);
    connection_ = std::make_unique<TConnection>(*this);
    wireLink();
}

TExchange::~TExchange()
{
    // Descriptors go first, so no queued entry keeps a callback into this object.
    Req_def.reset();
    Req_rdEvent.reset();
    Req_rdFRAM.reset();
    Req_wrFRAM.reset();
    connection_.reset();
    // link_ is declared before the parts and so is destroyed after them. Emptying its callbacks
    // keeps it from calling into a dispatch_ that no longer exists.
    link_->OnEvent_Err = {};
    link_->OnEmptyReq = {};
    link_->OnTicket = {};
}

void TExchange::wireLink()
{
    link_->BAUD = LINK_BAUD;
    link_->OnEvent_Err = [this](bool& Again) { dispatch_->ONEVENT_ERR(Again); };
    link_->OnTicket = [this] { dispatch_->ONWRTICKET(); };
    link_->OnEmptyReq = [this] { queueEmpty(); };
    link_->OnFullReq = {}; // the link refuses the entry and logs it
    // Req_def carries both single reads and single writes, so the mode of the request being served
    // decides: a write asks for its payload, anything else delivers an answer.
    Req_def->FDATA_REQ = [this](bool& Ok) {
        if (link_->READ_REQ().MODE == moWrite)
            dispatch_->ONWRPARAM(Ok);
        else
            dispatch_->ONRDJKI(Ok);
    };
    Req_rdEvent->FDATA_REQ = [this](bool& Ok) { transfers_->ONRDEVENT(Ok); };
    Req_rdFRAM->FDATA_REQ = [this](bool& Ok) { transfers_->ONRDFRAM(Ok); };
    Req_wrFRAM->FDATA_REQ = [this](bool& Ok) { transfers_->ONWRFRAM(Ok); };
}

// True while any long job is under way; queueEmpty then skips the idle wait and queues the next
// batch at once.
bool TExchange::bulkWorkRunning() const
{
    return state_.STAGE_REQ != ST_NONE || image_.FLAG_SAVE_ALL || state_.LENGTH_EVENT > 0 ||
           transfers_->pagedReadRunning() || transfers_->pagedWriteRunning() || transfers_->boiRunning();
}

void TExchange::queueEmpty()
{
    // The queue ran empty: a save-everything run the user agreed to starts
    // now, then the status batch, the next event packet and the shown
    // windows' own polls. While nothing long runs, the batch keeps its
    // period: the window is refreshed several times a second without
    // keeping the terminal busy all the time.
    if (state_.FLAG_NEED_SAVE_ALL && state_.LINKED) {
        // Cleared before the run starts, so one consent starts one run and the next empty queue
        // does not start another.
        state_.FLAG_NEED_SAVE_ALL = false;
        aReadAll();
    }
    const int64_t now = link_->NOW_US();
    // A period of 0 or less switches the wait off, and lastBatchUs_ is 0 until the first batch,
    // which therefore leaves without delay.
    if (idlePeriodMs > 0 && !bulkWorkRunning() && lastBatchUs_ != 0) {
        const int64_t due = lastBatchUs_ + int64_t(idlePeriodMs) * 1000;
        if (now < due) {
            // Microseconds are rounded up to whole milliseconds, so the link does not ask again
            // before the batch is due: 149500 µs left gives 150 ms, and 1 µs gives 1 ms rather
            // than 0.
            link_->EMPTY_AGAIN_AFTER(int((due - now + 999) / 1000));
            return;
        }
    }
    // Stamped during bulk work as well, so once that ends the idle period counts from the latest
    // batch.
    lastBatchUs_ = now;
    aRead();
    // A read-all in its journal stages needs event packets even when no journal window has set
    // pumpEvents. The range test relies on ST_EV_0 to ST_EV_2 being consecutive.
    const bool journalStage = state_.STAGE_REQ >= ST_EV_0 && state_.STAGE_REQ <= ST_EV_2;
    if (pumpEvents || image_.FLAG_SAVE_ALL || journalStage)
        aReadEvent();
    emit pollDue();
}

void TExchange::status(int panel, const QString& text)
{
    // view_ is null until setView is called; texts sent before that are dropped.
    if (view_)
        view_->setStatusText(panel, text);
}

void TExchange::led(TLinkLed which, TLed_sost state)
{
    if (view_)
        view_->setLed(which, state);
}

void TExchange::setLinked(bool linked)
{
    // Repeated reports of the same state end here, so linkChanged marks real transitions only. The
    // flag is stored before the signal, so a slot that asks linked() gets the new value.
    if (state_.LINKED == linked)
        return;
    state_.LINKED = linked;
    emit linkChanged(linked);
}

void TExchange::setStage(int stage)
{
    // As with the link state, an unchanged stage is not announced and the new one is stored before
    // the signal.
    if (state_.STAGE_REQ == stage)
        return;
    state_.STAGE_REQ = stage;
    emit stageChanged(stage);
}

// ---------------------------------------------------------------- connection

void TExchange::START(const TLinkChoice& choice) { connection_->START(choice); }
void TExchange::OPEN_INI() { connection_->OPEN_INI(); }
void TExchange::CLOSE_INI() { connection_->CLOSE_INI(); }
void TExchange::setPortList(const QStringList& ports) { connection_->setPortList(ports); }
const QStringList& TExchange::portList() const { return connection_->portList(); }
void TExchange::setPortName(const QString& name) { connection_->setPortName(name); }
QString TExchange::portName() const { return connection_->portName(); }
QString TExchange::SDEVICE() const { return connection_->SDEVICE(); }
bool TExchange::asyncMode() const { return connection_->asyncMode(); }
bool TExchange::ethernet() const { return connection_->ethernet(); }
bool TExchange::extView() const { return connection_->extView(); }
void TExchange::setExtView(bool on) { connection_->setExtView(on); }
void TExchange::ALINKEXECUTE() { connection_->ALINKEXECUTE(); }
void TExchange::CONNECT(bool ethernet) { connection_->CONNECT(ethernet); }
void TExchange::aLinkModeAsync() { connection_->aLinkModeAsync(); }
bool TExchange::isOpen() const { return connection_->isOpen(); }
void TExchange::setSerLog(bool shown) { connection_->setSerLog(shown); }

// ---------------------------------------------------------------- blocks

bool TExchange::readBlock(TBlockId block, int slot) { return dispatch_->readBlock(block, slot); }
bool TExchange::writeBlock(TBlockId block, int slot, const QByteArray& payload)
{
    return dispatch_->writeBlock(block, slot, payload);
}
bool TExchange::canWrite(TBlockId block) const { return dispatch_->canWrite(block); }

bool TExchange::queueRead(const QString& id, const TReqArgs& args)
{
    return state_.LINKED && dispatch_->queueRead(id, args);
}

bool TExchange::queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args, bool takeOut)
{
    if (!state_.LINKED)
        return false;
    // The link is checked first, so the take-out dialog does not open for a terminal that is not
    // answering. When takeOut queues "wrSetIdle", it does so ahead of this write; when it returns
    // false, nothing more is queued.
    if (takeOut && !dispatch_->takeOut())
        return false;
    return dispatch_->queueWrite(id, payload, args);
}

// ---------------------------------------------------------------- commands

void TExchange::aRead()
{
    // Calls dispatch_ directly, because this class's own queueRead refuses while LINKED is false
    // and the batch has to go out then too.
    dispatch_->queueRead(QStringLiteral("rdContext"), {.VERS_PO_PUI = image_.VERS_PO_PUI});
    for (const char* id : {"rdJKI", "rdVerPui", "rdContextPui", "rdRevPui", "rdRevBu", "rdFormular"})
        dispatch_->queueRead(QLatin1String(id));
}

void TExchange::aWriteClock()
{
    if (!state_.LINKED)
        return;
    // The time is taken once, so all fields belong to the same moment even if a second or a day
    // turns over meanwhile.
    const QDateTime t = now();
    TClock c;
    c.MSEC = uint16_t(t.time().msec());
    c.SEC = uint8_t(t.time().second());
    c.MIN = uint8_t(t.time().minute());
    c.HOUR = uint8_t(t.time().hour());
    c.DAY = uint8_t(t.date().day());
    c.MONTH = uint8_t(t.date().month());
    // The year is kept in one byte as an offset from 2000: 2031 becomes 31, and 1999 is clamped to
    // 0 instead of wrapping to 255.
    c.YEAR = uint8_t(std::clamp(t.date().year() - 2000, 0, 255));
    // Sized in full beforehand, since store writes through a raw pointer and cannot grow the
    // array.
    QByteArray data(TClock::SIZE, '\0');
    c.store(reinterpret_cast<uint8_t*>(data.data()));
    dispatch_->queueWrite(QStringLiteral("wrClock"), data);
}

void TExchange::aVvod()
{
    if (state_.LINKED)
        dispatch_->queueWrite(QStringLiteral("wrSetWork"), commandPayload(state_.GET_STATE_BTN()));
}

void TExchange::aVivod()
{
    // The take-out rule is the whole command here; its result is ignored because no write follows.
    if (state_.LINKED)
        dispatch_->takeOut();
}

void TExchange::aTest()
{
    if (state_.LINKED)
        dispatch_->queueWrite(QStringLiteral("wrSetTest"), commandPayload(state_.GET_STATE_BTN()));
}

void TExchange::aSetControl()
{
    if (state_.LINKED)
        dispatch_->queueWrite(QStringLiteral("wrSetControl"), commandPayload(state_.GET_STATE_BTN()));
}

void TExchange::aWriteTailEvent()
{
    // The payload is built from TAILEVENT now, so a later change of the tail does not alter a
    // write already queued.
    dispatch_->queueWrite(QStringLiteral("wrEventTail"), commandPayload(state_.TAILEVENT));
}

void TExchange::aReadEvent() { transfers_->aReadEvent(); }

void TExchange::ON_OFF_BTN(int tag, bool on)
{
    // Stored before the command is run, so state_ already names the chosen service when aVvod
    // builds its payload from it. The clamp keeps the tag within a byte: 300 becomes 255.
    state_.MODE_BTN = uint8_t(std::clamp(tag, 0, 255));
    if (on)
        aVvod();
    else
        aVivod();
}

void TExchange::aReadParamAll() { readAll_->aReadParamAll(); }
void TExchange::aReadAll() { readAll_->aReadAll(); }
void TExchange::aReadEventAll() { readAll_->aReadEventAll(); }
void TExchange::ONTIMER2() { readAll_->ONTIMER2(); }
bool TExchange::savePromptPending() const { return readAll_->savePromptPending(); }
QString TExchange::stageText(int stage) const { return readAll_->stageText(stage); }
bool TExchange::ENABLED(const QString& actionName) const { return actions_->ENABLED(actionName); }
bool TExchange::EXECUTE(const QString& actionName) { return actions_->EXECUTE(actionName); }
