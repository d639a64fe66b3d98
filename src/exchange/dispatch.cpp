#include "exchange/dispatch.h"

#include "exchange/connection.h"
#include "exchange/exchange.h"
#include "exchange/readall.h"
#include "exchange/transfers.h"
#include "ident/access.h"
#include "model/codes.h"
#include "model/device_image.h"
#include "modules/discrete_blocks.h"

#include <algorithm>
#include <array>
#include <optional>

namespace {

constexpr int MAX_ANSWER = 255; // answers are taken into a 255-byte work buffer
// How the link's exchange log begins the line of a transport error.
const QString LOG_TRANSPORT_FAULT = QStringLiteral("!!!  Ошибка обмена: <");
const QString TXT_LENGTH_MISMATCH = QStringLiteral("Несоответствие длины запрашиваемых и принятых данных");

bool isOneOf(const QString& name, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return name == QLatin1String(n); });
}

// The slot of the station that answered (or was written), by the catalogue's
// rule for the identifier; -1 for a request without slots.
int slotOf(const QString& id, uint8_t station)
{
    const TReqDef* def = FIND_REQ(id);
    if (!def)
        return -1;
    switch (def->RULE) {
    case TStationRule::RACK_SLOT:
        return SLOT_OF_STATION(TSlotRule::Rack, station);
    case TStationRule::BMK_SLOT:
        return SLOT_OF_STATION(TSlotRule::Bmk, station);
    case TStationRule::FIXED:
        return station == STATION_VCH2 ? SLOT_OF_STATION(TSlotRule::Bmk, station) : -1;
    }
    return -1;
}

// The auxiliary module (station 3) and the blocks in its slots.
bool fromAuxiliaryModule(uint8_t station)
{
    return station == STATION_BMK || SLOT_OF_STATION(TSlotRule::Bmk, station) >= 0;
}

// Panel 1 of the block's window after a confirmed write.
QString writeConfirmationText(const TBlockDef& b, int slot)
{
    if (!b.writeText)
        return {};
    QString text = QString::fromUtf8(b.writeText);
    if (b.writeSlotNumber)
        text += QString::number(slot + 1);
    return text;
}

TAccessUi accessUi(TPrompter* prompter)
{
    TAccessUi ui;
    ui.askYesNo = [prompter](const QString& question) {
        return prompter && prompter->askYesNo(TXT_TAKE_OUT_ACTION, question);
    };
    ui.askPassword = [prompter](const QString& name) {
        if (!prompter)
            return TPasswordAnswer{name, std::nullopt};
        const TPrompter::Password p = prompter->askPassword(name);
        return TPasswordAnswer{p.userName, p.code};
    };
    ui.showMessage = [prompter](const QString& text) {
        if (prompter)
            prompter->error(text);
    };
    return ui;
}

} // namespace

TDispatch::TDispatch(TExchange& ex) : ex_(ex) { }

// ---------------------------------------------------------------- queueing

bool TDispatch::queueRead(const QString& id, const TReqArgs& args)
{
    TReq_mb& req = ex_.requestDescriptor();
    return SET_REQ_BY_ID(req, id, args) && req.WRITE_REQUEST();
}

bool TDispatch::queueWrite(const QString& id, const QByteArray& payload, const TReqArgs& args)
{
    TReq_mb& req = ex_.requestDescriptor();
    if (!SET_REQ_BY_ID(req, id, args))
        return false;
    // The payload travels with the queue entry; the descriptor keeps none.
    req.FPAYLOAD = payload;
    const bool queued = req.WRITE_REQUEST();
    req.FPAYLOAD.clear();
    return queued;
}

bool TDispatch::takeOut()
{
    TExchangeState& s = ex_.state();
    const uint8_t mode = ex_.image().CONTEXT.MODE.SUPER;
    const TTakeOut r = VIVOD_DLG(ex_.access(), mode, ex_.image().SUSERNAME, accessUi(ex_.prompter()),
        [this, &s] { queueWrite(QStringLiteral("wrSetIdle"), commandPayload(s.GET_STATE_BTN())); });
    // While the terminal is in work a write waits for the take-out; in the
    // other modes it follows whatever the dialog answered.
    return mode != MODE_VVEDEN || r == TTakeOut::QUEUED;
}

void TDispatch::refuse(const QString& why)
{
    if (TPrompter* p = ex_.prompter())
        p->error(why);
    else
        ex_.status(0, why);
}

namespace {

// The slot's kind as the terminal reports it, and as the configuration holds it.
struct TSlotKinds {
    uint8_t reported = 0;
    uint8_t configured = 0;
};

std::optional<TSlotKinds> slotKinds(const TDeviceImage& d, TSlotRule rule, int slot)
{
    if (rule == TSlotRule::Rack && slot >= 0 && size_t(slot) < N_SLOTS)
        return TSlotKinds{d.GETFORMULARS[size_t(slot)].TIP, d.GETPARAMFORMULAR(slot).TIP};
    if (rule == TSlotRule::Bmk && slot >= 0 && size_t(slot) < N_SLOTS_BMK)
        return TSlotKinds{d.FORMULARS_BMK[size_t(slot)].TIP, d.GETPARAMFORMULAR_BMK(slot).TIP};
    return std::nullopt;
}

std::optional<TFormId> formOfKind(TSlotRule rule, uint8_t tip)
{
    return rule == TSlotRule::Rack ? RACK_FORM(tip) : BMK_FORM(tip);
}

QString kindText(TSlotRule rule, uint8_t tip)
{
    if (tip == 0)
        return QStringLiteral("нет блока");
    const QString name = GET_NAME_FROM_TIP(tip, rule == TSlotRule::Bmk);
    return name.isEmpty() ? QStringLiteral("код %1").arg(tip) : name;
}

// The name of the kind a window shows: the configured kind when it is one,
// otherwise the first kind the window stands for.
QString windowKindText(TSlotRule rule, TFormId form, uint8_t configured)
{
    if (formOfKind(rule, configured) == form)
        return kindText(rule, configured);
    for (int tip = 1; tip < 256; ++tip)
        if (formOfKind(rule, uint8_t(tip)) == form)
            return kindText(rule, uint8_t(tip));
    return QStringLiteral("?");
}

} // namespace

bool TDispatch::slotHolds(const TBlockDef& b, int slot) const
{
    if (b.slotRule == TSlotRule::None)
        return true;
    const std::optional<TSlotKinds> k = slotKinds(ex_.image(), b.slotRule, slot);
    if (!k)
        return false;
    // "ВЧ2" answers at its fixed station, which is the one of slot 1.
    if (b.form == TFormId::vch2 && slot != SLOT_OF_STATION(TSlotRule::Bmk, STATION_VCH2))
        return false;
    return formOfKind(b.slotRule, k->reported) == b.form;
}

QString TDispatch::slotRefusal(const TBlockDef& b, int slot) const
{
    if (slotHolds(b, slot))
        return {};
    const std::optional<TSlotKinds> k = slotKinds(ex_.image(), b.slotRule, slot);
    if (!k)
        return QStringLiteral("Запись отменена: слота %1 нет").arg(slot + 1);
    if (formOfKind(b.slotRule, k->reported) == b.form) // a block that answers only at its own station
        return QStringLiteral("Запись отменена: в слоте %1 этот блок не отвечает").arg(slot + 1);
    return QStringLiteral("Запись отменена: в слоте %1 терминал сообщает «%2», окно показывает «%3»")
        .arg(slot + 1)
        .arg(kindText(b.slotRule, k->reported), windowKindText(b.slotRule, b.form, k->configured));
}

bool TDispatch::readBlock(TBlockId block, int slot)
{
    return ex_.linked() && queueBlockRead(block, slot);
}

bool TDispatch::queueBlockRead(TBlockId block, int slot)
{
    const TBlockDef& b = BLOCK(block);
    if (!b.rdId)
        return false;
    if (b.slotRule != TSlotRule::None &&
        (slot < 0 || slot >= (b.slotRule == TSlotRule::Rack ? N_RACK_SLOTS : N_BMK_SLOTS)))
        return false;
    if (b.paged)
        return ex_.transfers().startPagedRead(block);
    if (block == TBlockId::ParamBoi)
        return ex_.transfers().readBoi(slot);
    if (!queueRead(QLatin1String(b.rdId), {.SLOT = slot, .VERS_PO_PUI = ex_.image().VERS_PO_PUI}))
        return false;
    if (b.readStep > 0 && ex_.view())
        ex_.view()->setProgress(b.readStep, 14);
    return true;
}

bool TDispatch::canWrite(TBlockId block) const
{
    const TBlockDef& b = BLOCK(block);
    if (!ex_.linked() || !b.wrId)
        return false;
    const uint8_t super = ex_.image().CONTEXT.MODE.SUPER;
    switch (b.gate) {
    case TWriteGate::Linked:
        return true;
    case TWriteGate::NotInWork:
        return super != MODE_VVEDEN;
    case TWriteGate::TakenOut:
        return super == MODE_VIVEDEN;
    case TWriteGate::BmkTakenOut:
        return ex_.image().CONTEXT_BMK.MODE.SUPER == MODE_VIVEDEN;
    }
    return false;
}

bool TDispatch::writeBlock(TBlockId block, int slot, const QByteArray& payload)
{
    const TBlockDef& b = BLOCK(block);
    if (!ex_.linked() || !b.wrId)
        return false;
    const QString id = QLatin1String(b.wrId);
    if (const QString why = slotRefusal(b, slot); !why.isEmpty()) {
        refuse(why);
        return false;
    }
    if (block == TBlockId::Router)
        return ex_.transfers().writeRouter(payload);
    const TReqDef* def = FIND_REQ(id);
    const int expected = block == TBlockId::ParamTchPrd ? int(MAX_PARAM_TCH_PRD) : def ? int(def->COUNT_BYTE) : -1;
    if (payload.size() != expected || payload.isEmpty()) {
        refuse(QStringLiteral("Нет данных для записи : id=") + id);
        return false;
    }
    if (b.takeOut && !takeOut())
        return false;
    if (b.paged)
        return ex_.transfers().writeParamTchPrd(payload);
    return queueWrite(id, payload, {.SLOT = slot});
}

// ---------------------------------------------------------------- answers

void TDispatch::ONRDJKI(bool& Ok)
{
    Ok = false;
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    const int n = link.LENGTH_DATA_PRM();
    if (n > MAX_ANSWER)
        return;
    std::array<uint8_t, MAX_ANSWER + 1> data{};
    for (int i = 0; i < n; ++i)
        data[size_t(i)] = link.READDATA(uint16_t(i));
    const QByteArray bytes(reinterpret_cast<const char*>(data.data()), n);
    const int slot = slotOf(e.ID, e.ADRESS);

    if (e.ID.startsWith(QLatin1String("rdParam_boi"))) {
        ex_.transfers().boiAnswer(e, data.data(), n);
        return;
    }
    // The auxiliary module and its blocks answer on the same line as the
    // control unit: their answers show the terminal answering too.
    if (fromAuxiliaryModule(e.ADRESS))
        ex_.setLinked(true);
    const TBlockDef* b = BLOCK_BY_READ(e.ID);
    if (!b) {
        // A request that fills no record: its owner takes the answer.
        ex_.led(TLinkLed::led_link, GREEN_LED);
        ex_.led(TLinkLed::led_read, GREEN_LED);
        emit ex_.answerArrived(e.ID, slot, e.BEG_ADRESS, bytes);
        return;
    }
    if (!ACCEPTS(*b, n, e.COUNT_BYTE)) {
        // Not the whole answer, or more than its record: the record stays.
        // The sixteen-input block's window says which way the count is off.
        const QString why = b->id == TBlockId::ParamIn16 ? in16CountText(n) : QString();
        ex_.text(b->form, slot, 0, why.isEmpty() ? TXT_LENGTH_MISMATCH + QStringLiteral(" : id=") + e.ID : why);
        ex_.readAll().answerRefused(e.ID);
        return;
    }
    TDeviceImage& d = ex_.image();
    TExchangeState& s = ex_.state();
    TMainView* view = ex_.view();
    const bool leftOut = size_t(e.COUNT_BYTE) < RECORD_SIZE(b->id);
    if (b->id != TBlockId::Jki && !STORE_RECORD(d, b->id, slot, data.data(), n, leftOut))
        return;
    // An amplifier that answers its settings with a single byte names its
    // type only in its context.
    if (b->id == TBlockId::ParamUm && n == 1 && slot >= 0 && size_t(slot) < N_SLOTS_BMK)
        d.PARAM_UM[size_t(slot)].DEVTYPEUM = d.CONTEXT_UM[size_t(slot)].TIP;

    switch (b->id) {
    case TBlockId::Context:
        if (view)
            view->refreshContext();
        ex_.setLinked(true);
        if (!s.LINKED_OLD)
            firstContext();
        break;
    case TBlockId::Jki:
        if (view)
            view->refreshJki(QByteArray(reinterpret_cast<const char*>(data.data()), 80));
        break;
    case TBlockId::VerPui:
    case TBlockId::RevPui:
    case TBlockId::RevBu:
        if (view)
            view->refreshVersions();
        break;
    case TBlockId::Formular: {
        bool changed = false;
        for (size_t i = 0; i < N_SLOTS; ++i) {
            if (d.GETFORMULARS[i] != d.TMPFORMULARS[i]) {
                d.TMPFORMULARS[i] = d.GETFORMULARS[i];
                changed = true;
            }
        }
        if (changed && view)
            view->refreshFormulars();
        break;
    }
    case TBlockId::Param:
        s.FLAG_READ_PARAM = true;
        break;
    default:
        break;
    }

    emit ex_.recordChanged(b->id, slot);
    if (b->readText)
        ex_.text(b->form, slot, 1, QString::fromUtf8(b->readText));
    for (const TAlsoShown& also : b->alsoShown)
        if (also.text)
            ex_.text(also.form, -1, 1, QString::fromUtf8(also.text));
    if (b->progress) {
        ex_.hideProgress(b->form, slot);
        for (const TAlsoShown& also : b->alsoShown)
            if (also.form != TFormId::main)
                ex_.hideProgress(also.form);
        if (view)
            view->hideProgress();
    }
    checkReadBack(b->id, slot);
    if (b->id == TBlockId::ParamTchPrm)
        queueRead(QStringLiteral("rdContextPrm"));

    ex_.led(TLinkLed::led_link, GREEN_LED);
    ex_.led(TLinkLed::led_read, GREEN_LED);
    ex_.readAll().answer(e.ID);
}

void TDispatch::firstContext()
{
    TExchangeState& s = ex_.state();
    s.LINKED_OLD = true;
    readBlock(TBlockId::Param, -1);
    if (TMainView* v = ex_.view())
        v->showTree();
    ex_.readAll().armSavePrompt();
}

void TDispatch::ONWRPARAM(bool& Ok)
{
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    // The payload was fixed when the write was queued and travels with it.
    // (A write of no data, such as a counter reset, carries none.)
    if (e.PAYLOAD.size() != e.COUNT_BYTE) {
        Ok = false; // nothing to send: the write is dropped
        return;
    }
    for (int i = 0; i < e.COUNT_BYTE; ++i)
        link.WRITEDATA(uint16_t(i), uint8_t(e.PAYLOAD[i]));
    Ok = true;
    ex_.led(TLinkLed::led_write, BLUE_LED);

    TMainView* view = ex_.view();
    const TBlockDef* b = BLOCK_BY_WRITE(e.ID);
    if (b && b->writeStep > 0 && view) {
        view->setProgress(b->writeStep, 14);
    } else if (e.ID == QLatin1String("wrClock") && view) {
        view->setProgress(1, 1);
    } else if (e.ID == QLatin1String("wrEventTail")) {
        if (view)
            view->setProgress(1, 1);
        ex_.progress(TFormId::event, -1, 1, 1);
    }
}

void TDispatch::ONWRTICKET()
{
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    const QString& id = e.ID;
    const int slot = slotOf(id, e.ADRESS);
    ex_.led(TLinkLed::led_write, GRAY_LED);
    // The one place a settings record takes what was written: the terminal
    // has confirmed it. A write to a context is a command (a lamp or latch
    // reset), not the context's contents, and leaves the record alone.
    const TBlockDef* written = BLOCK_BY_WRITE(id);
    const bool stores = written && e.CODE_FUNC != WRITE_HOST_CONTROL_REG && !written->paged &&
        written->id != TBlockId::ParamBoi && !QLatin1String(written->name).startsWith(QLatin1String("Context")) &&
        !e.PAYLOAD.isEmpty() && size_t(e.PAYLOAD.size()) <= RECORD_SIZE(written->id) &&
        STORE_RECORD(ex_.image(), written->id, slot, reinterpret_cast<const uint8_t*>(e.PAYLOAD.constData()),
            int(e.PAYLOAD.size()));
    emit ex_.writeConfirmed(id, e.CODE_FUNC, slot);
    if (stores) {
        emit ex_.blockWritten(written->id, slot);
        emit ex_.recordChanged(written->id, slot);
    }

    if (e.CODE_FUNC == WRITE_HOST_CONTROL_REG) {
        if (id == QLatin1String("wrControlReg_ta_ats"))
            ex_.text(TFormId::ta_ats, slot, 1, QStringLiteral("Записаны регистры теста блока TA-ATS"));
        else if (id == QLatin1String("wrControlReg_vch1"))
            ex_.text(TFormId::vch1, slot, 1, QStringLiteral("Записаны регистры теста блока ВЧ1"));
        else if (id == QLatin1String("wrSetControl"))
            ex_.status(0, QStringLiteral("Чтение теста"));
        return;
    }
    if (written) {
        blockWriteTicket(*written, e, slot);
        if (stores && written->rdId)
            readBack(written->id, slot, writeConfirmationText(*written, slot));
        return;
    }
    TExchangeState& s = ex_.state();
    TMainView* view = ex_.view();
    if (id == QLatin1String("wrNchs_buk")) {
        ex_.text(TFormId::pa_prm, -1, 0, QStringLiteral("Сброс ошибок НЧС"));
    } else if (id == QLatin1String("wrClock")) {
        ex_.status(1, QStringLiteral("Выполнена синхронизация часов"));
        if (view)
            view->hideProgress();
    } else if (id == QLatin1String("wrSetTest")) {
        ex_.status(1, QStringLiteral("Установлен тест"));
    } else if (id == QLatin1String("wrSetIdle")) {
        ex_.status(0, QStringLiteral("Выведен"));
    } else if (id == QLatin1String("wrEventTail")) {
        if (s.TAILEVENT == 1)
            ex_.text(TFormId::event, -1, 1, QStringLiteral("Чтение всех событий"));
        ex_.hideProgress(TFormId::event);
        if (view)
            view->hideProgress();
        ex_.readAll().tailConfirmed();
    }
}

void TDispatch::blockWriteTicket(const TBlockDef& b, const TRequest_bus& e, int slot)
{
    const QString& id = e.ID;
    TMainView* view = ex_.view();
    if (b.paged) {
        ex_.transfers().pagedWriteTicket(e);
        return;
    }
    if (b.id == TBlockId::ParamBoi) {
        if (!ex_.transfers().pagedWriteRunning())
            ex_.text(TFormId::boi, slot, 1, QStringLiteral("Записаны данные ") + id + QStringLiteral(" блока БОИ"));
        return;
    }
    if (!b.writeText)
        return;
    ex_.text(b.form, slot, 1, writeConfirmationText(b, slot));
    // The control unit's blocks, the discrete blocks and the БОИ lamps hide their bars.
    const bool hides = b.slotRule == TSlotRule::None || b.writeSlotNumber || b.id == TBlockId::ContextBoi;
    if (hides)
        ex_.hideProgress(b.form, slot);
    if (b.markSave)
        ex_.image().FLAG_SAVE_PARAM = true;
    if (b.slotRule == TSlotRule::None && view)
        view->hideProgress();
}

// ---------------------------------------------------------------- read-back

void TDispatch::readBack(TBlockId block, int slot, const QString& confirmed)
{
    if (!ex_.verifyWrites)
        return;
    const QByteArray sent = RECORD_BYTES(ex_.image(), block, slot);
    // A later write of the same block is what the next answer is checked against.
    std::erase_if(readBacks_, [&](const TReadBack& r) { return r.block == block && r.slot == slot; });
    readBacks_.push_back({block, slot, sent, confirmed});
    // The confirmation is itself an answer: the read goes even while the link
    // flag waits for the next context.
    if (!queueBlockRead(block, slot))
        readBacks_.pop_back();
}

void TDispatch::checkReadBack(TBlockId block, int slot)
{
    auto it = std::find_if(
        readBacks_.begin(), readBacks_.end(), [&](const TReadBack& r) { return r.block == block && r.slot == slot; });
    if (it == readBacks_.end())
        return;
    const TReadBack r = *it;
    readBacks_.erase(it);
    const QByteArray got = RECORD_BYTES(ex_.image(), block, slot);
    const TBlockDef& b = BLOCK(block);
    if (got == r.sent) {
        // A block whose window words its own confirmation says it as its read text does.
        QString confirmed = r.confirmed;
        if (confirmed.isEmpty()) {
            const QString read = b.readText ? QString::fromUtf8(b.readText) : QString();
            confirmed = read.startsWith(QStringLiteral("Прочитаны ")) ? QStringLiteral("Записаны ") + read.mid(10)
                                                                     : QStringLiteral("Записано в терминал");
        }
        ex_.text(b.form, slot, 1, confirmed + QStringLiteral(" — проверено"));
        emit ex_.writeVerified(block, slot, r.sent, got);
        return;
    }
    ex_.text(b.form, slot, 0, QStringLiteral("Прочитано не то, что записано"));
    emit ex_.writeVerified(block, slot, r.sent, got);
}

void TDispatch::readBackFailed(const QString& rdId, int slot)
{
    auto it = std::find_if(readBacks_.begin(), readBacks_.end(), [&](const TReadBack& r) {
        const TBlockDef& b = BLOCK(r.block);
        return r.slot == slot && b.rdId && rdId == QLatin1String(b.rdId);
    });
    if (it == readBacks_.end())
        return;
    const TBlockDef& b = BLOCK(it->block);
    readBacks_.erase(it);
    ex_.text(b.form, slot, 0, QStringLiteral("Запись не проверена: нет ответа на чтение : id=") + rdId);
}

// ---------------------------------------------------------------- failures

void TDispatch::ONEVENT_ERR(bool& Again)
{
    Again = false;
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    const QString& id = e.ID;
    TExchangeState& s = ex_.state();
    s.LINKED_OLD = false;
    s.FLAG_READ_PARAM = false;
    ex_.setLinked(false);
    ex_.led(TLinkLed::led_link, RED_LED);
    readBackFailed(id, slotOf(id, e.ADRESS));
    if (e.CODE_FUNC == READ_DATA_HOST_EVENT_BUF)
        ex_.transfers().askEventAgain(e.BEG_ADRESS);
    ex_.transfers().pagedReadFailed(id);

    // An error of the serial or socket layer, caught in the link's tick, is
    // the last line the link logged before reporting the failure.
    const QStringList& log = link.GETSTRLIST();
    if (!log.isEmpty() && log.last().startsWith(LOG_TRANSPORT_FAULT))
        ex_.status(2, log.last().mid(3).trimmed());

    // The transport itself went away (a blocking port or socket failing).
    if (ex_.connection().transportLost()) {
        ex_.readAll().abortIfRunning();
        return;
    }

    // Reads that are retried up to a bound; the count is shown either way.
    struct TRetry {
        uint8_t func;
        const char* id;
        int32_t TExchangeState::*counter;
        TFormId form;
        int bound;
    };
    static const TRetry retries[] = {
        {READ_DATA_DSP_DM, "rdOscPrd", &TExchangeState::CNT_ERR_PRD, TFormId::pa_prd, 5},
        {READ_DATA_DSP_DM, "rdOscPrm", &TExchangeState::CNT_ERR_PRM, TFormId::pa_prm, 5},
        {READ_DATA_DSP_DM, "rdOscPrm_bmk", &TExchangeState::CNT_ERR_PRM_BMK, TFormId::bmk_pa_prm, 40},
        {READ_DATA_HOST_EEPROM, "rdParam_bmk", &TExchangeState::CNT_ERR_BMK, TFormId::bmk_param, 5},
        {READ_DATA_HOST_EEPROM, "rdParamBmkPrm", &TExchangeState::CNT_ERR_BMK, TFormId::bmk_prm, 5},
        {READ_DATA_HOST_EEPROM, "rdParamBmkPrd", &TExchangeState::CNT_ERR_BMK, TFormId::bmk_prd, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_vch2", &TExchangeState::CNT_ERR_, TFormId::vch2, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_vch1", &TExchangeState::CNT_ERR_, TFormId::vch1, 5},
        {READ_DATA_HOST_EEPROM, "rdParam_um", &TExchangeState::CNT_ERR_, TFormId::um, 5},
    };
    const int slot = slotOf(id, e.ADRESS);
    const bool ofStage = ex_.readAll().owns(id);
    for (const TRetry& r : retries) {
        if (e.CODE_FUNC != r.func || id != QLatin1String(r.id))
            continue;
        const int count = ++(s.*r.counter);
        ex_.text(r.form, slot, 0, errorText(count, id));
        if (count < r.bound) {
            if (ofStage)
                ex_.readAll().repeatStage(); // the stage asks once more
            else
                emit ex_.requestFailed(id, slot, count, true);
            return;
        }
        break;
    }
    emit ex_.requestFailed(id, slot, 1, false);

    if (e.MODE == moWrite) {
        ex_.status(0, errorText(1, id));
        if (TMainView* v = ex_.view())
            v->hideProgress();
        if (isOneOf(id, {"wrRouter", "wrParamTchPrd"}))
            ex_.transfers().pagedWriteFailed(id);
        else if (const TBlockDef* b = BLOCK_BY_WRITE(id))
            ex_.hideProgress(b->form, slot);
    }
    if (ofStage)
        ex_.readAll().abortIfRunning();
}
