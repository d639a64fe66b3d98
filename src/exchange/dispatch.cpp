#include "exchange/dispatch.h"

#include "exchange/connection.h"
#include "exchange/exchange.h"
#include "exchange/readall.h"
#include "exchange/transfers.h"
#include "ident/access.h"
#include "model/device_image.h"
#include "modules/discrete_blocks.h"

#include <algorithm>
#include <array>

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
    if (!SET_REQ_BY_ID(req, id, args) || !req.WRITE_REQUEST())
        return false;
    pending_.push_back({id, req.FADRESS, payload});
    return true;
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

bool TDispatch::slotHolds(const TBlockDef& b, int slot) const
{
    const TDeviceImage& d = ex_.image();
    switch (b.slotRule) {
    case TSlotRule::None:
        return true;
    case TSlotRule::Rack: {
        if (slot < 0 || size_t(slot) >= N_SLOTS)
            return false;
        const auto reported = RACK_FORM(d.GETFORMULARS[size_t(slot)].TIP);
        const auto configured = RACK_FORM(d.GETPARAMFORMULAR(slot).TIP);
        return reported == b.form || configured == b.form;
    }
    case TSlotRule::Bmk: {
        if (slot < 0 || size_t(slot) >= N_SLOTS_BMK)
            return false;
        // "ВЧ2" answers at its fixed station, which is the one of slot 1.
        if (b.form == TFormId::vch2 && slot != SLOT_OF_STATION(TSlotRule::Bmk, STATION_VCH2))
            return false;
        const auto reported = BMK_FORM(d.FORMULARS_BMK[size_t(slot)].TIP);
        const auto configured = BMK_FORM(d.GETPARAMFORMULAR_BMK(slot).TIP);
        return reported == b.form || configured == b.form;
    }
    }
    return false;
}

bool TDispatch::readBlock(TBlockId block, int slot)
{
    const TBlockDef& b = BLOCK(block);
    if (!ex_.linked() || !b.rdId)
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
    if (b.slotRule != TSlotRule::None && !slotHolds(b, slot)) {
        refuse(QStringLiteral("Запись отменена: в слоте %1 нет этого блока").arg(slot + 1));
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
    // The payload was fixed when the write was queued; writes leave in order.
    auto it = std::find_if(pending_.begin(), pending_.end(),
        [&](const TPendingWrite& p) { return p.id == e.ID && p.station == e.ADRESS; });
    if (it == pending_.end() || it->data.size() != e.COUNT_BYTE) {
        Ok = false; // nothing to send: the write is dropped
        if (it != pending_.end())
            pending_.erase(it);
        return;
    }
    for (int i = 0; i < e.COUNT_BYTE; ++i)
        link.WRITEDATA(uint16_t(i), uint8_t(it->data[i]));
    pending_.erase(it);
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
    emit ex_.writeConfirmed(id, e.CODE_FUNC, slot);

    if (e.CODE_FUNC == WRITE_HOST_CONTROL_REG) {
        if (id == QLatin1String("wrControlReg_ta_ats"))
            ex_.text(TFormId::ta_ats, slot, 1, QStringLiteral("Записаны регистры теста блока TA-ATS"));
        else if (id == QLatin1String("wrControlReg_vch1"))
            ex_.text(TFormId::vch1, slot, 1, QStringLiteral("Записаны регистры теста блока ВЧ1"));
        else if (id == QLatin1String("wrSetControl"))
            ex_.status(0, QStringLiteral("Чтение теста"));
        return;
    }
    if (const TBlockDef* b = BLOCK_BY_WRITE(id)) {
        blockWriteTicket(*b, id, slot);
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

void TDispatch::blockWriteTicket(const TBlockDef& b, const QString& id, int slot)
{
    TMainView* view = ex_.view();
    if (b.paged) {
        ex_.transfers().pagedWriteTicket(ex_.link().READ_REQ());
        return;
    }
    if (b.id == TBlockId::ParamBoi) {
        if (!ex_.transfers().pagedWriteRunning())
            ex_.text(TFormId::boi, slot, 1, QStringLiteral("Записаны данные ") + id + QStringLiteral(" блока БОИ"));
        return;
    }
    if (!b.writeText)
        return;
    QString text = QString::fromUtf8(b.writeText);
    if (b.writeSlotNumber)
        text += QString::number(slot + 1);
    ex_.text(b.form, slot, 1, text);
    // The control unit's blocks, the discrete blocks and the БОИ lamps hide their bars.
    const bool hides = b.slotRule == TSlotRule::None || b.writeSlotNumber || b.id == TBlockId::ContextBoi;
    if (hides)
        ex_.hideProgress(b.form, slot);
    if (b.markSave)
        ex_.image().FLAG_SAVE_PARAM = true;
    if (b.slotRule == TSlotRule::None && view)
        view->hideProgress();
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
    if (e.MODE == moWrite) {
        // A write that never left has nothing more to send.
        auto it = std::find_if(pending_.begin(), pending_.end(),
            [&](const TPendingWrite& p) { return p.id == e.ID && p.station == e.ADRESS; });
        if (it != pending_.end())
            pending_.erase(it);
    }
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
