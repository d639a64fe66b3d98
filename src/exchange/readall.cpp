// The exchanges that need more than one request: the read-all sequence and
// the save prompt, the event buffer, the paged settings blocks and the БОИ
// settings parts.
#include "exchange/exchange.h"

#include "events/event_decoder.h"
#include "events/event_store.h"
#include "exchange/slots.h"
#include "ident/identity.h"
#include "model/device_image.h"

#include <algorithm>
#include <cstring>

namespace {

const QString TXT_READ_ABORTED = QStringLiteral("Чтение прервано: ");

// What each control-unit stage and auxiliary-module stage reads.
const char* stageId(int stage)
{
    switch (stage) {
    case ST_PARAM:
        return "rdParam";
    case ST_PARAM_PUI:
        return "rdParamPui";
    case ST_PARAM_VH:
        return "rdParamVh";
    case ST_PARAM_OK_IN:
        return "rdParamOKPrm";
    case ST_PARAM_OK_OUT:
        return "rdParamOKPrd";
    case ST_PARAM_OK_SER_OUT:
        return "rdParamOkSerPrd";
    case ST_PARAM_DK_IN:
        return "rdParamDsPrm";
    case ST_PARAM_DK_OUT:
        return "rdParamDsPrd";
    case ST_PARAM_DK_SER_OUT:
        return "rdParamDsSerPrd";
    case ST_PARAM_TCH_IN:
        return "rdParamTchPrm";
    case ST_PARAM_TCH_OUT:
        return "rdParamTchPrd";
    case ST_PARAM_KD:
        return "rdParamKd";
    case ST_CONTEXT_PRM:
        return "rdContextPrm";
    case ST_CONTEXT_PRD:
        return "rdContextPrd";
    case ST_CONTEXT_INDIK:
        return "rdIndik";
    case ST_PARAM_ROUTER:
        return "rdRouter";
    case ST_BMK_CONTEXT:
        return "rdContext_bmk";
    case ST_BMK_FORMULAR:
        return "rdFormular_bmk";
    case ST_BMK_PARAM_PRD:
        return "rdParamBmkPrd";
    case ST_BMK_PARAM_PRM:
        return "rdParamBmkPrm";
    case ST_BMK_NCHS:
        return "rdNchs_bmk";
    case ST_BMK_PARAM:
        return "rdParam_bmk";
    default:
        return nullptr;
    }
}

// The identifier suffix of the reads of an interface block kind ("in" for
// "rdContext_in" / "rdParam_in"); nullptr for a kind without reads (БОИ is
// read in parts, see REQ_BLOCK_FROM_SLOT).
const char* slotKind(uint8_t tip)
{
    switch (tip) {
    case I_VIH:
        return "out";
    case I_SIGN:
        return "sign";
    case I_VH:
        return "in";
    case I_AUTS:
        return "ta_ats";
    case I_SDH:
        return "sdh";
    case I_MMO:
        return "mmo";
    case I_VIH16:
        return "out16";
    case I_VH16:
        return "in16";
    default:
        return nullptr;
    }
}

const char* bmkSlotKind(uint8_t tip)
{
    if (tip == I_LUM || (tip >= I_LUM_PRIMARY && tip <= I_LUM_V3_SECONDARY))
        return "um";
    if (tip == I_VCH2)
        return "vch2";
    if (tip == I_VCH1)
        return "vch1";
    return nullptr;
}

bool slotReads(const TDeviceImage& d, int slot)
{
    const uint8_t tip = d.GETPARAMFORMULAR(slot).TIP;
    return slot >= 0 && slot < int(N_SLOTS) && (slotKind(tip) || tip == I_BOI);
}

bool bmkSlotReads(const TDeviceImage& d, int slot)
{
    return slot >= 0 && slot < int(N_SLOTS_BMK) && bmkSlotKind(d.GETPARAMFORMULAR_BMK(slot).TIP);
}

} // namespace

// ---------------------------------------------------------------- read-all

QString TExchange::stageText(int stage) const
{
    static const char* texts[] = {
        "",
        "",
        "Параметры блока БУ",
        "Параметры ПУИ",
        "Параметры модуля Вх",
        "Параметры модуля ОК ПРМ",
        "Параметры модуля ОК ПРД",
        "Параметры модуля ОК ПРД послед.",
        "Параметры модуля ЦК ПРМ",
        "Параметры модуля ЦК ПРД",
        "Параметры модуля ЦК ПРД послед.",
        "Параметры модуля ТЧ ПРМ",
        "Параметры модуля ТЧ ПРД",
        "Параметры службы связи",
        "Контекст прм",
        "Контекст прд",
        "Контекст индикации",
        "Параметры маршрутизации БУК",
    };
    if (stage >= 0 && stage < int(std::size(texts)))
        return QString::fromUtf8(texts[stage]);
    if (stage >= ST_SLOT0 && stage <= ST_SLOT7) {
        const int slot = stage - ST_SLOT0;
        return QStringLiteral("Параметры блока ") + SLOT_NAME(image_.GETPARAMFORMULAR(slot).TIP, slot);
    }
    if (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4)
        return QStringLiteral("Параметры блока ") +
            FORMULARTOTEXT_BMK(image_.GETPARAMFORMULAR_BMK(stage - ST_BMK_SLOT0).TIP);
    switch (stage) {
    case ST_BMK_CONTEXT:
        return QStringLiteral("Контекст БМК");
    case ST_BMK_FORMULAR:
        return QStringLiteral("Формуляры БМК");
    case ST_BMK_PARAM_PRD:
        return QStringLiteral("Параметры БМК ПРД");
    case ST_BMK_PARAM_PRM:
        return QStringLiteral("Параметры БМК ПРМ");
    case ST_BMK_NCHS:
        return QStringLiteral("БМК НЧС");
    case ST_BMK_PARAM:
        return QStringLiteral("Параметры БМК");
    case ST_EV_1:
        return QStringLiteral("Чтение событий из ПРЦ");
    case ST_EV_2:
        return QStringLiteral("Запись ЖС выполнена");
    default:
        return QString();
    }
}

bool TExchange::IF_VH() const
{
    auto vh = [](const TConfigChannel& c) {
        return c.CH_MAIN == CHANNEL_VCH || c.CH_RESERV == CHANNEL_VCH || c.CH_ADD == CHANNEL_VCH;
    };
    return vh(image_.PARAM_.PA_PRM) || vh(image_.PARAM_.PA_PRD);
}

bool TExchange::saveArchive()
{
    return saveParamArchive ? saveParamArchive() : true;
}

void TExchange::loadShownBlocks()
{
    // Not linked: the archive is saved from what the configuration window shows.
    TModuleWindow* w = window(TFormId::param);
    if (!w)
        return;
    QByteArray buf;
    if (w->pack(QStringLiteral("wrParam"), buf, nullptr) && buf.size() == qsizetype(TParam::SIZE))
        image_.PARAM_.load(reinterpret_cast<const uint8_t*>(buf.constData()));
    buf.clear();
    if (w->pack(QStringLiteral("wrParamPui"), buf, nullptr) && buf.size() == qsizetype(TParamPui::SIZE))
        image_.PARAMPUI.load(reinterpret_cast<const uint8_t*>(buf.constData()));
}

void TExchange::aReadParamAll()
{
    if (timer2Running_)
        return;
    if (!image_.FLAG_SAVE_ALL)
        image_.FOLDERDATETIME = now();
    image_.FLAG_SAVE_PARAM = !image_.FLAG_SAVE_ALL;
    image_.CNT_ERR_ = 0;
    image_.CNT_ERR_BMK = 0;
    if (image_.LINKED) {
        if (view_)
            view_->setBusyCursor(true);
        stageWait_ = {};
        image_.STAGE_REQ = ST_PARAM_0;
        REQ_RD_ALL();
        image_.FLAG_NEED_SAVE_ALL = false;
    } else {
        loadShownBlocks();
        saveArchive();
        image_.FLAG_SAVE_PARAM = false;
    }
}

void TExchange::aReadAll()
{
    if (timer2Running_)
        return;
    image_.FOLDERDATETIME = now();
    image_.FLAG_SAVE_ALL = image_.LINKED;
    aReadParamAll();
}

void TExchange::aReadEventAll()
{
    if (!image_.LINKED)
        return;
    if (!image_.FLAG_SAVE_ALL)
        image_.FOLDERDATETIME = now();
    image_.FLAG_SAVE_EVENT = !image_.FLAG_SAVE_ALL;
    if (view_)
        view_->setBusyCursor(true);
    stageWait_ = {};
    image_.STAGE_REQ = ST_EV_0;
    REQ_RD_ALL();
}

void TExchange::REQ_RD_ALL()
{
    int& stage = image_.STAGE_REQ;
    if (stage != ST_NONE && stage != ST_STOP)
        ++stage;
    if (stage == ST_SLOT0)
        image_.CUR_SLOT = 0;
    while (stage >= ST_SLOT0 && stage <= ST_SLOT7 && !slotReads(image_, stage - ST_SLOT0))
        ++stage;
    const bool vh = IF_VH();
    if (!vh && stage == ST_BMK_CONTEXT)
        stage = SAVE_PARAM;
    if (vh)
        while (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4 && !bmkSlotReads(image_, stage - ST_BMK_SLOT0))
            ++stage;
    performStage(true);
}

void TExchange::awaitStage(const QString& id)
{
    stageWait_ = {image_.STAGE_REQ, id, false};
}

bool TExchange::stageAnswer(const QString& id)
{
    // Only the answer to the stage's own request moves the sequence on, once.
    if (image_.STAGE_REQ == ST_NONE || stageWait_.stage != image_.STAGE_REQ || stageWait_.id != id)
        return false;
    stageWait_ = {};
    REQ_RD_ALL();
    return true;
}

void TExchange::performStage(bool announce)
{
    const int stage = image_.STAGE_REQ;
    if (announce && stage >= ST_PARAM && stage <= ST_BMK_SLOT4) {
        status(1, stageText(stage));
        image_.CNT_PROGRESS = stage == ST_PARAM ? 1 : image_.CNT_PROGRESS + 1;
        if (view_)
            view_->setProgressLabel(
                image_.FLAG_SAVE_ALL ? QString::number(image_.CNT_PROGRESS) + QLatin1Char('%') : QString());
    }

    if (stage == ST_PARAM_TCH_OUT) {
        awaitStage(QStringLiteral("rdParamTchPrd"));
        startPagedRead(PAGED_TCH_PRD, QStringLiteral("rdParamTchPrd"));
    } else if (stage == ST_PARAM_ROUTER) {
        awaitStage(QStringLiteral("rdRouter"));
        startPagedRead(PAGED_ROUTER, QStringLiteral("rdRouter"));
    } else if (const char* id = stageId(stage)) {
        awaitStage(QLatin1String(id));
        queueRead(QLatin1String(id));
    } else if (stage >= ST_SLOT0 && stage <= ST_SLOT7) {
        queueSlotReads(stage - ST_SLOT0, true);
    } else if (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4) {
        queueBmkSlotReads(stage - ST_BMK_SLOT0, true);
    } else if (stage == SAVE_PARAM) {
        const bool saved = saveArchive();
        image_.FLAG_SAVE_PARAM = false;
        if (saved && image_.FLAG_SAVE_ALL) {
            aReadEventAll(); // a save-everything run goes on with the journal
        } else {
            image_.STAGE_REQ = ST_NONE;
            image_.FLAG_SAVE_ALL = false;
            if (view_)
                view_->setBusyCursor(false);
        }
    } else if (stage == ST_EV_1) {
        // The terminal is asked to send its whole journal again; the store
        // starts empty so the saved journal holds every entry once.
        status(1, stageText(stage));
        if (TModuleWindow* w = window(TFormId::event))
            w->setEventChoice(1);
        events_.CLEAR();
        decoder_.reset();
        image_.LENGTH_EVENT = 0;
        image_.TAILEVENT = 1;
        awaitStage(QStringLiteral("rdEventBuf"));
        queueWrite(QStringLiteral("wrEventTail"), commandPayload(image_.TAILEVENT));
    } else if (stage == ST_EV_2) {
        if (TModuleWindow* w = window(TFormId::event))
            w->setEventChoice(0);
        image_.TAILEVENT = 0;
        queueWrite(QStringLiteral("wrEventTail"), commandPayload(image_.TAILEVENT));
        if (refreshEventList)
            refreshEventList();
        status(1, stageText(stage));
        const bool saved = saveEvents ? saveEvents() : true;
        image_.FLAG_SAVE_EVENT = false;
        if (saved && image_.FLAG_SAVE_ALL) {
            REQ_RD_ALL();
        } else {
            image_.STAGE_REQ = ST_NONE;
            image_.FLAG_SAVE_ALL = false;
            if (view_)
                view_->setBusyCursor(false);
        }
    } else if (stage == ST_STOP) {
        image_.FLAG_SAVE_ALL = false;
        image_.STAGE_REQ = ST_NONE;
        if (view_) {
            view_->setProgressLabel(QStringLiteral("100%"));
            view_->setBusyCursor(false);
            view_->fillFilesTree();
        }
    }
}

void TExchange::abortReadAll()
{
    const int stage = image_.STAGE_REQ;
    status(1, TXT_READ_ABORTED + stageText(stage));
    if (stage == ST_EV_1) {
        image_.TAILEVENT = 0;
        if (TModuleWindow* w = window(TFormId::event))
            w->setEventChoice(0);
    }
    image_.STAGE_REQ = ST_NONE;
    image_.FLAG_SAVE_ALL = false;
    image_.FLAG_SAVE_PARAM = false;
    image_.FLAG_SAVE_EVENT = false;
    stageWait_ = {};
    boiRead_ = {};
    if (view_) {
        view_->setBusyCursor(false);
        view_->setProgressLabel(QString());
        view_->hideProgress();
    }
}

bool TExchange::REQ_BLOCK_FROM_SLOT(int slot)
{
    return queueSlotReads(slot, false);
}

bool TExchange::REQ_BLOCK_FROM_SLOT_BMK(int slot)
{
    return queueBmkSlotReads(slot, false);
}

// A slot's reads: its context, then its settings, whose answer completes the
// read-all stage when the sequence asked for them (forStage).
bool TExchange::queueSlotReads(int slot, bool forStage)
{
    if (slot < 0 || slot >= int(N_SLOTS))
        return false;
    image_.CUR_SLOT = slot;
    const uint8_t tip = image_.GETPARAMFORMULAR(slot).TIP;
    if (tip == I_BOI) {
        if (forStage)
            awaitStage(QStringLiteral("rdParam_boi_dop"));
        queueRead(QStringLiteral("rdContext_boi"), {.SLOT = slot});
        if (forStage || boiRead_.slot < 0) // one chain of parts at a time
            queueBoiPart(slot, 0);
        return true;
    }
    const char* kind = slotKind(tip);
    if (!kind)
        return false;
    const QString param = QStringLiteral("rdParam_") + QLatin1String(kind);
    if (forStage)
        awaitStage(param);
    queueRead(QStringLiteral("rdContext_") + QLatin1String(kind), {.SLOT = slot});
    queueRead(param, {.SLOT = slot});
    return true;
}

bool TExchange::queueBmkSlotReads(int slot, bool forStage)
{
    if (slot < 0 || slot >= int(N_SLOTS_BMK))
        return false;
    const char* kind = bmkSlotKind(image_.GETPARAMFORMULAR_BMK(slot).TIP);
    if (!kind)
        return false;
    image_.CUR_SLOT = slot;
    image_.CUR_SLOT_BMK = slot;
    const QString param = QStringLiteral("rdParam_") + QLatin1String(kind);
    if (forStage)
        awaitStage(param);
    queueRead(QStringLiteral("rdContext_") + QLatin1String(kind), {.SLOT = slot});
    queueRead(param, {.SLOT = slot});
    return true;
}

// ---------------------------------------------------------------- БОИ parts

void TExchange::queueBoiPart(int slot, int part, const TReqArgs& args)
{
    if (args.START < 0)
        boiRead_ = {slot, part, 0};
    TReqArgs a = args;
    a.SLOT = slot;
    queueRead(QLatin1String(BOI_PARTS[part].RD_ID), a);
}

void TExchange::boiAnswer(const TRequest_bus& e, const uint8_t* data, int n)
{
    int part = -1;
    for (int i = 0; i < 3; ++i)
        if (e.ID == QLatin1String(BOI_PARTS[i].RD_ID))
            part = i;
    const int slot = e.ADRESS - *RACK_STATION(0);
    if (part < 0 || part != boiRead_.part || slot != boiRead_.slot)
        return; // not the part being read
    const int length = BOI_PARTS[part].LENGTH;
    const int take = std::clamp(n, 0, length - boiRead_.received);
    uint8_t* target = part == 0 ? image_.PARAM_BOI1.B.data()
        : part == 1             ? image_.PARAM_BOI2.B.data()
                                : image_.ADDITIONALPARAM_BOI.B.data();
    std::memcpy(target + boiRead_.received, data, size_t(take));
    boiRead_.received += take;
    led(TLinkLed::led_link, GREEN_LED);
    led(TLinkLed::led_read, GREEN_LED);

    // A short part is completed by a further read; an empty answer ends it as it is.
    if (take > 0) {
        if (const auto more = BOI_CONTINUATION(part, e.BEG_ADRESS, boiRead_.received)) {
            queueBoiPart(slot, part, {.START = more->START, .COUNT = more->COUNT});
            return;
        }
    }
    if (TModuleWindow* w = window(TFormId::boi)) {
        w->refresh(e.ID);
        w->setStatusText(1, QStringLiteral("Прочитаны данные ") + e.ID + QStringLiteral(" блока БОИ"));
    }
    if (part < 2) {
        queueBoiPart(slot, part + 1);
        return;
    }
    boiRead_ = {};
    stageAnswer(e.ID);
}

// ---------------------------------------------------------------- save prompt

void TExchange::ONTIMER2()
{
    timer2Running_ = false;
    image_.FLAG_CANCELED_SAVE_ALL = true; // asked once per run
    if (!image_.LINKED)
        return;
    if (needsFirstConnectionSerial(image_.SDEVNUM)) {
        const TAskText ask = [this](const TPrompt& p) -> std::optional<QString> {
            return prompter_ ? prompter_->askText(p.title, p.question, p.proposal) : std::nullopt;
        };
        const QString answer = runPrompt(firstConnectionSerialPrompt(image_.SUSERNAME, image_.INFO), ask);
        applySerialNumber(answer, image_.SDEVNUM, image_.INFO);
    }
    if (prompter_ && prompter_->askOkCancel(saveEverythingTitle(image_.SDEVNUM), TXT_SAVE_ALL_QUESTION))
        image_.FLAG_NEED_SAVE_ALL = true;
}

// ---------------------------------------------------------------- event buffer

void TExchange::aReadEvent()
{
    image_.ADDR_EVENT = NEXT_EVENT_ADDR(image_.ADDR_EVENT);
    queue(*Req_rdEvent, QStringLiteral("rdEventBuf"), {.START = image_.ADDR_EVENT});
}

void TExchange::ONRDEVENT(bool& Ok)
{
    Ok = false;
    const TRequest_bus e = link_->READ_REQ();
    const int n = link_->LENGTH_DATA_PRM();
    const TEventStep step = EVENT_STEP(e.BEG_ADRESS, n);
    if (step.IGNORED)
        return;
    Ok = step.FULL; // a full packet: the next one is read at once
    image_.ADDR_EVENT = step.NEXT_ADDR;
    Req_rdEvent->FBEG_ADRESS = image_.ADDR_EVENT;

    TModuleWindow* ev = window(TFormId::event);
    if (n > 0) {
        image_.LENGTH_EVENT += n;
        if (ev)
            ev->setProgress(events_.COUNT_EVENT(), 1500);
        TEvInData r = INNOEVENT;
        for (int i = 0; i < n; ++i)
            r = decoder_.UNPACK_VECT_EVENT(link_->READDATA(uint16_t(i)));
        led(TLinkLed::led_read, r == INNOEVENT ? GRAY_LED : r == INEVENT ? GREEN_LED : RED_LED);
        const QString got = QStringLiteral("Получено %1 событий").arg(events_.COUNT_EVENT());
        if (ev)
            ev->setStatusText(0, got);
        status(0, got);
        if (image_.CNT_PROGRESS < 95)
            ++image_.CNT_PROGRESS;
        if (view_)
            view_->setProgressLabel(
                image_.FLAG_SAVE_ALL ? QString::number(image_.CNT_PROGRESS) + QLatin1Char('%') : QString());
    }

    // In the journal stage, once the terminal re-sends its journal, the first
    // packet that is not full ends it, even for an empty journal.
    const bool journalEnd =
        !step.FULL && image_.STAGE_REQ == ST_EV_1 && stageWait_.stage == ST_EV_1 && stageWait_.tailConfirmed;
    if ((!step.FULL && image_.LENGTH_EVENT > 0) || journalEnd) {
        if (!image_.FLAG_SAVE_EVENT && !image_.FLAG_SAVE_ALL && refreshEventList)
            refreshEventList();
        if (ev)
            ev->hideProgress();
        if (view_)
            view_->hideProgress();
        image_.LENGTH_EVENT = 0;
        if (journalEnd)
            stageAnswer(QStringLiteral("rdEventBuf"));
    }
    led(TLinkLed::led_link, GREEN_LED);
}

// ---------------------------------------------------------------- paged blocks

void TExchange::aReadRouter()
{
    if (image_.LINKED)
        startPagedRead(PAGED_ROUTER, QStringLiteral("rdRouter"));
}

void TExchange::aReadParamTchOut()
{
    if (image_.LINKED)
        startPagedRead(PAGED_TCH_PRD, QStringLiteral("rdParamTchPrd"));
}

void TExchange::startPagedRead(const TPagedBlock& block, const QString& id)
{
    image_.INDEX_VIRT_PAGE = 0;
    image_.COUNT_RD = 0;
    const TPage first = FIRST_READ_PAGE(block);
    queue(*Req_rdFRAM, id, {.PAGE = 0, .COUNT = first.COUNT});
    const bool router = block.ID == PAGED_ROUTER.ID;
    if (view_)
        router ? view_->setProgress(13, 14) : view_->setProgress(6, block.MAX_BYTES);
    if (TModuleWindow* w = window(router ? TFormId::router : TFormId::tch_out))
        router ? w->setProgress(13, 14) : w->setProgress(6, block.MAX_BYTES);
}

void TExchange::ONRDFRAM(bool& Ok)
{
    Ok = false;
    const TRequest_bus e = link_->READ_REQ();
    const bool router = e.ID == QLatin1String("rdRouter");
    if (!router && e.ID != QLatin1String("rdParamTchPrd"))
        return;
    const TPagedBlock& block = router ? PAGED_ROUTER : PAGED_TCH_PRD;
    const int n = link_->LENGTH_DATA_PRM();
    const TPagedReadStep step = PAGED_READ_STEP(block, e.BEG_ADRESS, n);
    led(TLinkLed::led_link, GREEN_LED);
    TModuleWindow* w = window(router ? TFormId::router : TFormId::tch_out);
    if (!step.STORE) {
        // A page too long, past the record or of another block ends the read.
        if (w)
            w->hideProgress();
        if (view_)
            view_->hideProgress();
        if (image_.STAGE_REQ != ST_NONE && stageWait_.stage == image_.STAGE_REQ && stageWait_.id == e.ID)
            abortReadAll();
        return;
    }
    for (int i = 0; i < n; ++i)
        image_.BUF_RD[size_t(step.OFFSET + i)] = link_->READDATA(uint16_t(i));
    image_.COUNT_RD = step.OFFSET + n;
    image_.INDEX_VIRT_PAGE = EEPROM_PAGE(e.BEG_ADRESS);
    if (step.NEXT) {
        if (w)
            w->setProgress(image_.COUNT_RD, block.MAX_BYTES);
        if (view_)
            view_->setProgress(image_.COUNT_RD, block.MAX_BYTES);
        queue(*Req_rdFRAM, e.ID, {.PAGE = EEPROM_PAGE(step.NEXT->START), .COUNT = step.NEXT->COUNT});
        return;
    }
    finishPagedRead(e.ID);
}

void TExchange::finishPagedRead(const QString& id)
{
    if (view_)
        view_->hideProgress();
    if (id == QLatin1String("rdRouter")) {
        TModuleWindow* rw = window(TFormId::router);
        const bool decoded = rw ? rw->refreshChecked(id) : true;
        if (decoded) {
            if (TModuleWindow* iw = window(TFormId::indik)) {
                iw->refresh(id);
                iw->setStatusText(1, QStringLiteral("Прочитаны параметры маршрутизации"));
            }
            led(TLinkLed::led_read, GRAY_LED);
        } else {
            led(TLinkLed::led_read, RED_LED);
        }
        if (rw) {
            rw->setStatusText(0,
                QStringLiteral("Таблица маршрут., объём=") + QString::number(image_.COUNT_RD) +
                    QStringLiteral(" байт"));
            rw->setStatusText(1, QStringLiteral("Прочитана таблица маршрут. БУК"));
            rw->hideProgress();
        }
        if (image_.STAGE_REQ == ST_PARAM_ROUTER) {
            image_.COUNT_WR_ROUTER = image_.COUNT_RD;
            image_.BUF_WR_ROUTER = image_.BUF_RD;
            image_.CUR_SLOT = 0;
        }
    } else {
        std::memcpy(image_.PARAMTCHPRD.B.data(), image_.BUF_RD.data(), MAX_PARAM_TCH_PRD);
        if (TModuleWindow* w = window(TFormId::tch_out)) {
            w->refresh(id);
            w->hideProgress();
            w->setStatusText(1, QStringLiteral("Прочитаны параметры модуля Tch Prd"));
        }
    }
    stageAnswer(id);
}

void TExchange::aWriteRouter()
{
    if (!image_.LINKED)
        return;
    TModuleWindow* w = window(TFormId::router);
    QByteArray table;
    QString why;
    if (!w || !w->pack(QStringLiteral("wrRouter"), table, &why) || table.isEmpty()) {
        if (!why.isEmpty() && prompter_)
            prompter_->error(why);
        return; // nothing to write
    }
    QByteArray image = ROUTER_WRITE_IMAGE(table);
    if (image.isEmpty()) {
        if (prompter_)
            prompter_->error(QStringLiteral("Таблица маршрутизации длиннее ") +
                QString::number(PAGED_ROUTER.MAX_BYTES) + QStringLiteral(" байт"));
        return;
    }
    if (!takeOutForWrite())
        return;
    startPagedWrite(QStringLiteral("wrRouter"), std::move(image));
}

void TExchange::aWriteParamTchOut()
{
    if (!image_.LINKED)
        return;
    TModuleWindow* w = window(TFormId::tch_out);
    QByteArray block;
    QString why;
    if (!w || !w->pack(QStringLiteral("wrParamTchPrd"), block, &why) || block.size() != qsizetype(MAX_PARAM_TCH_PRD)) {
        if (!why.isEmpty() && prompter_)
            prompter_->error(why);
        return;
    }
    if (!takeOutForWrite())
        return;
    std::memcpy(image_.BUF_WR_TCH.data(), block.constData(), MAX_PARAM_TCH_PRD);
    startPagedWrite(QStringLiteral("wrParamTchPrd"), std::move(block));
}

void TExchange::startPagedWrite(const QString& id, QByteArray image)
{
    if (pagedWrite_)
        return; // one paged write at a time
    const bool router = id == QLatin1String("wrRouter");
    const std::vector<TPage> pages = PLAN_PAGED_WRITE(router ? PAGED_ROUTER : PAGED_TCH_PRD, int(image.size()));
    if (pages.empty())
        return;
    (router ? image_.COUNT_WR_ROUTER : image_.COUNT_WR_TCH) = int32_t(image.size());
    pagedWrite_ = TPagedWrite{id, std::move(image), 0, int(pages.size())};
    // The next page is queued only when this one is confirmed (pagedWriteTicket).
    queue(*Req_wrFRAM, id, {.PAGE = 0, .COUNT = pages.front().COUNT});
}

void TExchange::ONWRFRAM(bool& Ok)
{
    Ok = false;
    const TRequest_bus e = link_->READ_REQ();
    if (!pagedWrite_ || pagedWrite_->id != e.ID)
        return;
    const int page = EEPROM_PAGE(e.BEG_ADRESS);
    const int offset = page * PAGE_BYTES;
    if (page != pagedWrite_->page || offset + e.COUNT_BYTE > pagedWrite_->image.size())
        return;
    image_.INDEX_VIRT_PAGE = uint8_t(page);
    image_.ID_MODULE = EEPROM_BLOCK(e.BEG_ADRESS);
    for (int i = 0; i < e.COUNT_BYTE; ++i)
        link_->WRITEDATA(uint16_t(i), uint8_t(pagedWrite_->image[offset + i]));
    Ok = true;
    const int total = int(pagedWrite_->image.size());
    const bool router = e.ID == QLatin1String("wrRouter");
    if (TModuleWindow* w = window(router ? TFormId::router : TFormId::tch_out))
        w->setProgress(offset + e.COUNT_BYTE, total);
    if (view_)
        view_->setProgress(offset + e.COUNT_BYTE, total);
    led(TLinkLed::led_write, BLUE_LED);
}

void TExchange::pagedWriteTicket(const TRequest_bus& e)
{
    if (!pagedWrite_ || pagedWrite_->id != e.ID)
        return;
    const bool router = e.ID == QLatin1String("wrRouter");
    TModuleWindow* w = window(router ? TFormId::router : TFormId::tch_out);
    const int page = EEPROM_PAGE(e.BEG_ADRESS);
    const int remaining = int(pagedWrite_->image.size()) - (page * PAGE_BYTES + e.COUNT_BYTE);
    int32_t& counter = router ? image_.COUNT_WR_ROUTER : image_.COUNT_WR_TCH;
    if (remaining > 0) {
        counter = remaining;
        if (router && w)
            w->setStatusText(1, QStringLiteral("запись addr=%1, count=%2").arg(e.BEG_ADRESS).arg(e.COUNT_BYTE));
        pagedWrite_->page = page + 1;
        queue(*Req_wrFRAM, e.ID, {.PAGE = page + 1, .COUNT = std::min(remaining, PAGE_BYTES)});
        return;
    }
    counter = 0;
    pagedWrite_.reset();
    if (w) {
        w->setStatusText(1,
            router ? QStringLiteral("Записана таблица маршрутизации в БУК")
                   : QStringLiteral("Записаны параметры Tch Prd"));
        w->hideProgress();
    }
    if (view_)
        view_->hideProgress();
}

void TExchange::pagedWriteFailed(const QString& id)
{
    if (!pagedWrite_ || pagedWrite_->id != id)
        return;
    const bool router = id == QLatin1String("wrRouter");
    (router ? image_.COUNT_WR_ROUTER : image_.COUNT_WR_TCH) = 0;
    pagedWrite_.reset();
    if (TModuleWindow* w = window(router ? TFormId::router : TFormId::tch_out)) {
        w->setStatusText(0, errorText(1, id));
        w->hideProgress();
    }
}
