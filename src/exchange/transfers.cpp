#include "exchange/transfers.h"

#include "events/event_decoder.h"
#include "events/event_store.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "exchange/readall.h"
#include "model/device_image.h"

#include <algorithm>
#include <cstring>

namespace {

const QString TXT_BOI_PART_LOST = QStringLiteral("Параметры блока БОИ не прочитаны : id=");

const TPagedBlock& pagedOf(TBlockId block)
{
    return block == TBlockId::Router ? PAGED_ROUTER : PAGED_TCH_PRD;
}

TFormId formOf(TBlockId block)
{
    return block == TBlockId::Router ? TFormId::router : TFormId::tch_out;
}

} // namespace

TTransfers::TTransfers(TExchange& ex) : ex_(ex)
{
    // A terminal that stops answering leaves the БОИ part being read without
    // its answer. The read stays as it is while the failure is handled (the
    // read-all knows its parts by it), and the next part asked starts afresh.
    QObject::connect(&ex_, &TExchange::linkChanged, &ex_, [this](bool linked) {
        if (!linked)
            boiStale_ = boiRunning();
    });
}

// ---------------------------------------------------------------- event pump

void TTransfers::aReadEvent()
{
    TExchangeState& s = ex_.state();
    s.ADDR_EVENT = NEXT_EVENT_ADDR(s.ADDR_EVENT);
    TReq_mb& req = ex_.eventDescriptor();
    if (SET_REQ_BY_ID(req, QStringLiteral("rdEventBuf"), {.START = s.ADDR_EVENT}))
        req.WRITE_REQUEST();
}

void TTransfers::askEventAgain(uint16_t sequence)
{
    // The next read asks this sequence number once more, so the terminal
    // sends that packet again; any other number would confirm it unread.
    ex_.state().ADDR_EVENT = uint16_t(sequence - 1);
}

void TTransfers::ONRDEVENT(bool& Ok)
{
    Ok = false;
    TLink_mb& link = ex_.link();
    TExchangeState& s = ex_.state();
    TDeviceImage& d = ex_.image();
    TMainView* view = ex_.view();
    const TRequest_bus e = link.READ_REQ();
    const int n = link.LENGTH_DATA_PRM();
    const TEventStep step = EVENT_STEP(e.BEG_ADRESS, n);
    if (step.IGNORED) {
        askEventAgain(e.BEG_ADRESS); // longer than a packet: nothing of it is taken
        return;
    }
    Ok = step.FULL; // a full packet: the next one is read at once
    s.ADDR_EVENT = step.NEXT_ADDR;
    ex_.eventDescriptor().FBEG_ADRESS = s.ADDR_EVENT;

    if (n > 0) {
        s.LENGTH_EVENT += n;
        ex_.progress(TFormId::event, -1, ex_.events().COUNT_EVENT(), 1500);
        TEvInData r = INNOEVENT;
        for (int i = 0; i < n; ++i)
            r = ex_.decoder().UNPACK_VECT_EVENT(link.READDATA(uint16_t(i)));
        ex_.led(TLinkLed::led_read, r == INNOEVENT ? GRAY_LED : r == INEVENT ? GREEN_LED : RED_LED);
        const QString got = QStringLiteral("Получено %1 событий").arg(ex_.events().COUNT_EVENT());
        ex_.text(TFormId::event, -1, 0, got);
        ex_.status(0, got);
        if (s.CNT_PROGRESS < 95)
            ++s.CNT_PROGRESS;
        if (view)
            view->setProgressLabel(d.FLAG_SAVE_ALL ? QString::number(s.CNT_PROGRESS) + QLatin1Char('%') : QString());
    }

    // In the journal stage, once the terminal re-sends its journal, the first
    // packet that is not full ends it, even for an empty journal.
    const bool journalEnd = !step.FULL && ex_.readAll().journalWaiting();
    if ((!step.FULL && s.LENGTH_EVENT > 0) || journalEnd) {
        if (!d.FLAG_SAVE_EVENT && !d.FLAG_SAVE_ALL && ex_.refreshEventList)
            ex_.refreshEventList();
        ex_.hideProgress(TFormId::event);
        if (view)
            view->hideProgress();
        s.LENGTH_EVENT = 0;
        if (journalEnd)
            ex_.readAll().answer(QStringLiteral("rdEventBuf"));
    }
    ex_.led(TLinkLed::led_link, GREEN_LED);
}

// ---------------------------------------------------------------- paged reads

bool TTransfers::startPagedRead(TBlockId block)
{
    if (block != TBlockId::Router && block != TBlockId::ParamTchPrd)
        return false;
    if (pagedRead_) {
        // One paged read at a time: this one follows it. The same block read
        // again is the read already running (its answer serves both).
        if (pagedRead_->block == block)
            return true;
        waitingRead_ = block;
        return true;
    }
    TExchangeState& s = ex_.state();
    s.INDEX_VIRT_PAGE = 0;
    const TPagedBlock& paged = pagedOf(block);
    const QString id = QLatin1String(BLOCK(block).rdId);
    const TPage first = FIRST_READ_PAGE(paged);
    TReq_mb& req = ex_.pagedReadDescriptor();
    if (!SET_REQ_BY_ID(req, id, {.PAGE = 0, .COUNT = first.COUNT}) || !req.WRITE_REQUEST())
        return false;
    pagedRead_ = TPagedRead{block, id, {}};
    const bool router = block == TBlockId::Router;
    const int pos = router ? 13 : 6;
    const int max = router ? 14 : paged.MAX_BYTES;
    if (TMainView* v = ex_.view())
        v->setProgress(pos, max);
    ex_.progress(formOf(block), -1, pos, max);
    return true;
}

void TTransfers::ONRDFRAM(bool& Ok)
{
    Ok = false;
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    if (!pagedRead_ || e.ID != pagedRead_->id)
        return; // not the read in progress
    const TPagedBlock& block = pagedOf(pagedRead_->block);
    const int n = link.LENGTH_DATA_PRM();
    const TPagedReadStep step = PAGED_READ_STEP(block, e.BEG_ADRESS, n);
    ex_.led(TLinkLed::led_link, GREEN_LED);
    if (!step.STORE) {
        // A page too long, past the record or of another block ends the read.
        failPagedRead();
        return;
    }
    QByteArray& data = pagedRead_->data;
    if (data.size() < step.OFFSET + n)
        data.resize(step.OFFSET + n);
    for (int i = 0; i < n; ++i)
        data[step.OFFSET + i] = char(link.READDATA(uint16_t(i)));
    data.truncate(step.OFFSET + n); // the copy is bounded by what arrived
    ex_.state().INDEX_VIRT_PAGE = EEPROM_PAGE(e.BEG_ADRESS);
    if (step.NEXT) {
        const TFormId form = formOf(pagedRead_->block);
        ex_.progress(form, -1, int(data.size()), block.MAX_BYTES);
        if (TMainView* v = ex_.view())
            v->setProgress(int(data.size()), block.MAX_BYTES);
        TReq_mb& req = ex_.pagedReadDescriptor();
        if (SET_REQ_BY_ID(req, pagedRead_->id, {.PAGE = EEPROM_PAGE(step.NEXT->START), .COUNT = step.NEXT->COUNT}))
            req.WRITE_REQUEST();
        return;
    }
    finishPagedRead();
}

void TTransfers::failPagedRead()
{
    const TPagedRead read = *pagedRead_;
    pagedRead_.reset();
    ex_.hideProgress(formOf(read.block));
    if (TMainView* v = ex_.view())
        v->hideProgress();
    // A read-all asks its stage again (a garbled page), a few times at most.
    ex_.readAll().answerRefused(read.id);
    startWaitingRead();
}

void TTransfers::finishPagedRead()
{
    const TPagedRead read = *pagedRead_;
    pagedRead_.reset();
    TDeviceImage& d = ex_.image();
    if (TMainView* v = ex_.view())
        v->hideProgress();
    const TFormId form = formOf(read.block);
    if (read.block == TBlockId::Router) {
        // What follows the table's end record came with the last page but is
        // not the terminal's table (a line that lengthened the answer).
        QByteArray table = read.data;
        if (const std::optional<int> end = ROUTER_TABLE_END(table))
            table.truncate(*end);
        d.ROUTER.BUF.fill(0);
        std::memcpy(d.ROUTER.BUF.data(), table.constData(), size_t(table.size()));
        d.ROUTER.COUNT = int32_t(table.size());
        const bool decoded = ex_.routingDecodes ? ex_.routingDecodes(d.ROUTER) : true;
        if (decoded) {
            emit ex_.recordChanged(TBlockId::Router, -1);
            ex_.text(TFormId::indik, -1, 1, QStringLiteral("Прочитаны параметры маршрутизации"));
            ex_.led(TLinkLed::led_read, GRAY_LED);
        } else {
            ex_.led(TLinkLed::led_read, RED_LED);
        }
        ex_.text(form, -1, 0,
            QStringLiteral("Таблица маршрут., объём=") + QString::number(d.ROUTER.COUNT) + QStringLiteral(" байт"));
        ex_.text(form, -1, 1, QStringLiteral("Прочитана таблица маршрут. БУК"));
        ex_.hideProgress(form);
        if (decoded)
            ex_.dispatch().checkReadBack(TBlockId::Router, -1);
        if (ex_.state().STAGE_REQ == ST_PARAM_ROUTER)
            ex_.state().CUR_SLOT = 0;
    } else {
        const TBlockDef& b = BLOCK(TBlockId::ParamTchPrd);
        const int n = int(read.data.size());
        ex_.hideProgress(form);
        if (!ACCEPTS(b, n, n)) {
            // Not a whole block (148 bytes, or 144 from older transmitters): the record stays.
            ex_.text(
                form, -1, 0, QStringLiteral("Несоответствие длины запрашиваемых и принятых данных : id=") + read.id);
            // A read-all asks its stage again (a garbled page), a few times at most.
            ex_.readAll().answerRefused(read.id);
            startWaitingRead();
            return;
        }
        STORE_RECORD(d, TBlockId::ParamTchPrd, -1, reinterpret_cast<const uint8_t*>(read.data.constData()), n);
        emit ex_.recordChanged(TBlockId::ParamTchPrd, -1);
        ex_.text(form, -1, 1, QStringLiteral("Прочитаны параметры модуля Tch Prd"));
        ex_.dispatch().checkReadBack(TBlockId::ParamTchPrd, -1);
    }
    ex_.readAll().answer(read.id);
    startWaitingRead();
}

void TTransfers::startWaitingRead()
{
    if (!waitingRead_ || pagedRead_)
        return;
    const TBlockId next = *waitingRead_;
    waitingRead_.reset();
    if (ex_.linked())
        startPagedRead(next);
}

// ---------------------------------------------------------------- paged writes

bool TTransfers::writeRouter(const QByteArray& table)
{
    if (table.isEmpty())
        return false; // nothing to write
    QByteArray image = ROUTER_WRITE_IMAGE(table);
    if (image.isEmpty()) {
        if (TPrompter* p = ex_.prompter())
            p->error(QStringLiteral("Таблица маршрутизации с контрольной суммой длиннее ") +
                QString::number(PAGED_ROUTER.MAX_BYTES) + QStringLiteral(" байт"));
        return false;
    }
    if (BLOCK(TBlockId::Router).takeOut && !ex_.dispatch().takeOut())
        return false;
    return startPagedWrite(QStringLiteral("wrRouter"), std::move(image));
}

bool TTransfers::writeParamTchPrd(const QByteArray& block)
{
    if (block.size() != qsizetype(MAX_PARAM_TCH_PRD))
        return false;
    return startPagedWrite(QStringLiteral("wrParamTchPrd"), block);
}

bool TTransfers::startPagedWrite(const QString& id, QByteArray image)
{
    if (pagedWrite_)
        return false; // one paged write at a time
    const bool router = id == QLatin1String("wrRouter");
    const std::vector<TPage> pages = PLAN_PAGED_WRITE(router ? PAGED_ROUTER : PAGED_TCH_PRD, int(image.size()));
    if (pages.empty())
        return false;
    TReq_mb& req = ex_.pagedWriteDescriptor();
    if (!SET_REQ_BY_ID(req, id, {.PAGE = 0, .COUNT = pages.front().COUNT}) || !req.WRITE_REQUEST())
        return false;
    // The next page is queued only when this one is confirmed (pagedWriteTicket).
    pagedWrite_ = TPagedWrite{id, std::move(image), 0};
    return true;
}

void TTransfers::ONWRFRAM(bool& Ok)
{
    Ok = false;
    TLink_mb& link = ex_.link();
    const TRequest_bus e = link.READ_REQ();
    if (!pagedWrite_ || pagedWrite_->id != e.ID)
        return;
    const int page = EEPROM_PAGE(e.BEG_ADRESS);
    const int offset = page * PAGE_BYTES;
    if (page != pagedWrite_->page || offset + e.COUNT_BYTE > pagedWrite_->image.size())
        return;
    TExchangeState& s = ex_.state();
    s.INDEX_VIRT_PAGE = uint8_t(page);
    s.ID_MODULE = EEPROM_BLOCK(e.BEG_ADRESS);
    for (int i = 0; i < e.COUNT_BYTE; ++i)
        link.WRITEDATA(uint16_t(i), uint8_t(pagedWrite_->image[offset + i]));
    Ok = true;
    const int total = int(pagedWrite_->image.size());
    const bool router = e.ID == QLatin1String("wrRouter");
    ex_.progress(router ? TFormId::router : TFormId::tch_out, -1, offset + e.COUNT_BYTE, total);
    if (TMainView* v = ex_.view())
        v->setProgress(offset + e.COUNT_BYTE, total);
    ex_.led(TLinkLed::led_write, BLUE_LED);
}

void TTransfers::pagedWriteTicket(const TRequest_bus& e)
{
    if (!pagedWrite_ || pagedWrite_->id != e.ID)
        return;
    const bool router = e.ID == QLatin1String("wrRouter");
    const TFormId form = router ? TFormId::router : TFormId::tch_out;
    const int page = EEPROM_PAGE(e.BEG_ADRESS);
    const int remaining = int(pagedWrite_->image.size()) - (page * PAGE_BYTES + e.COUNT_BYTE);
    if (remaining > 0) {
        if (router)
            ex_.text(form, -1, 1, QStringLiteral("запись addr=%1, count=%2").arg(e.BEG_ADRESS).arg(e.COUNT_BYTE));
        pagedWrite_->page = page + 1;
        TReq_mb& req = ex_.pagedWriteDescriptor();
        if (SET_REQ_BY_ID(req, e.ID, {.PAGE = page + 1, .COUNT = std::min(remaining, PAGE_BYTES)}))
            req.WRITE_REQUEST();
        return;
    }
    const QByteArray written = pagedWrite_->image;
    pagedWrite_.reset();
    TDeviceImage& d = ex_.image();
    if (router) {
        // What the terminal now holds: the table between the length word and the checksum.
        const QByteArray table = written.mid(2, written.size() - 4);
        d.ROUTER.BUF.fill(0);
        std::memcpy(d.ROUTER.BUF.data(), table.constData(), size_t(table.size()));
        d.ROUTER.COUNT = int32_t(table.size());
        emit ex_.blockWritten(TBlockId::Router, -1);
        emit ex_.recordChanged(TBlockId::Router, -1);
    } else {
        STORE_RECORD(
            d, TBlockId::ParamTchPrd, -1, reinterpret_cast<const uint8_t*>(written.constData()), int(written.size()));
        emit ex_.blockWritten(TBlockId::ParamTchPrd, -1);
        emit ex_.recordChanged(TBlockId::ParamTchPrd, -1);
        d.FLAG_SAVE_PARAM = true;
    }
    const QString confirmed =
        router ? QStringLiteral("Записана таблица маршрутизации в БУК") : QStringLiteral("Записаны параметры Tch Prd");
    ex_.text(form, -1, 1, confirmed);
    ex_.hideProgress(form);
    if (TMainView* v = ex_.view())
        v->hideProgress();
    ex_.dispatch().readBack(router ? TBlockId::Router : TBlockId::ParamTchPrd, -1, confirmed);
}

void TTransfers::pagedReadFailed(const QString& id)
{
    // A page the terminal never answered ends the read; left running, it
    // would keep every later read of the block waiting behind it.
    if (!pagedRead_ || pagedRead_->id != id)
        return;
    const TFormId form = formOf(pagedRead_->block);
    pagedRead_.reset();
    waitingRead_.reset(); // the link is down: asked again once it is back
    ex_.hideProgress(form);
    if (TMainView* v = ex_.view())
        v->hideProgress();
}

void TTransfers::pagedWriteFailed(const QString& id)
{
    if (!pagedWrite_ || pagedWrite_->id != id)
        return;
    const bool router = id == QLatin1String("wrRouter");
    pagedWrite_.reset();
    const TFormId form = router ? TFormId::router : TFormId::tch_out;
    ex_.text(form, -1, 0, errorText(1, id));
    ex_.hideProgress(form);
}

// ---------------------------------------------------------------- БОИ parts

bool TTransfers::readBoi(int slot, bool forStage)
{
    if (slot < 0 || slot >= N_RACK_SLOTS)
        return false;
    ex_.dispatch().queueRead(QStringLiteral("rdContext_boi"), {.SLOT = slot});
    for (int part = 0; part < 3; ++part)
        wantBoiPart(slot, part, forStage && part == 2);
    return true;
}

bool TTransfers::readBoiPart(int slot, int part)
{
    if (slot < 0 || slot >= N_RACK_SLOTS || part < 0 || part > 2 || !ex_.linked())
        return false;
    return wantBoiPart(slot, part, false);
}

bool TTransfers::wantBoiPart(int slot, int part, bool forStage)
{
    if (boiStale_)
        resetBoi();
    // Once per slot and part: a part being read or waiting is not asked twice.
    if (boiRead_.active() && boiRead_.slot() == slot && boiRead_.part() == part) {
        boiReadForStage_ = boiReadForStage_ || forStage;
        return true;
    }
    for (TBoiWanted& w : boiWaiting_)
        if (w.slot == slot && w.part == part) {
            w.forStage = w.forStage || forStage;
            return true;
        }
    boiWaiting_.push_back({slot, part, forStage});
    startBoiPart();
    return true;
}

void TTransfers::startBoiPart()
{
    while (!boiRead_.active() && !boiWaiting_.empty()) {
        if (!ex_.linked()) {
            // Nothing is asked of a terminal that does not answer; a read-all
            // waiting for these parts ends by its own failure.
            resetBoi();
            return;
        }
        const TBoiWanted w = boiWaiting_.front();
        boiWaiting_.pop_front();
        const TPage page = boiRead_.start(w.slot, w.part);
        boiReadForStage_ = w.forStage;
        TReqArgs args{.SLOT = w.slot};
        if (w.part < 2) { // the additional byte is asked as the catalogue has it
            args.START = page.START;
            args.COUNT = page.COUNT;
        }
        if (ex_.dispatch().queueRead(QLatin1String(BOI_PARTS[w.part].RD_ID), args))
            return;
        // Not queued (a full queue): the part ends here, the records as they were.
        boiRead_.cancel();
        ex_.text(TFormId::boi, w.slot, 0, TXT_BOI_PART_LOST + QLatin1String(BOI_PARTS[w.part].RD_ID));
        boiPartFailed_ = boiPartFailed_ || ex_.readAll().owns(QLatin1String(BOI_PARTS[w.part].RD_ID));
        endBoiPart(w.forStage);
    }
}

void TTransfers::endBoiPart(bool forStage)
{
    boiReadForStage_ = false;
    startBoiPart();
    // The read-all's stage of the block moves on when its last part has ended,
    // or asks for the block again when one of its parts failed.
    if (forStage) {
        const bool failed = boiPartFailed_;
        boiPartFailed_ = false;
        if (failed)
            ex_.readAll().answerRefused(QLatin1String(BOI_PARTS[2].RD_ID));
        else
            ex_.readAll().answer(QLatin1String(BOI_PARTS[2].RD_ID));
    }
}

void TTransfers::boiAnswer(const TRequest_bus& e, const uint8_t* data, int n)
{
    const int slot = SLOT_OF_STATION(TSlotRule::Rack, e.ADRESS);
    const int part = boiRead_.part();
    const TBoiPartRead::TStep step = boiRead_.answer(slot, e.ID, e.BEG_ADRESS, data, n);
    if (step.kind == TBoiPartRead::TStep::ignored)
        return; // not the part being read, or not the page it asked
    ex_.led(TLinkLed::led_link, GREEN_LED);
    ex_.led(TLinkLed::led_read, GREEN_LED);
    switch (step.kind) {
    case TBoiPartRead::TStep::next:
        // A short answer: the rest of the part from the next page.
        if (!ex_.dispatch().queueRead(e.ID, {.SLOT = slot, .START = step.page.START, .COUNT = step.page.COUNT})) {
            boiRead_.cancel();
            ex_.text(TFormId::boi, slot, 0, TXT_BOI_PART_LOST + e.ID);
            endBoiPart(boiReadForStage_);
        }
        return;
    case TBoiPartRead::TStep::complete: {
        // The part is whole: only now does it replace the record's bytes.
        TDeviceImage& d = ex_.image();
        const size_t s = size_t(slot);
        applyBoiPart(part, step.bytes, d.PARAM_BOI1[s], d.PARAM_BOI2[s], d.ADDITIONALPARAM_BOI[s]);
        boiCommitted_ = part;
        emit ex_.recordChanged(TBlockId::ParamBoi, slot);
        boiCommitted_ = -1;
        ex_.text(TFormId::boi, slot, 1, boiReadText(e.ID));
        ex_.hideProgress(TFormId::boi, slot);
        break;
    }
    case TBoiPartRead::TStep::failed:
        ex_.text(TFormId::boi, slot, 0, step.text);
        ex_.hideProgress(TFormId::boi, slot);
        // A read-all must not save the block with this part as it was.
        boiPartFailed_ = boiPartFailed_ || boiReadForStage_ || ex_.readAll().owns(e.ID);
        break;
    case TBoiPartRead::TStep::ignored:
        break;
    }
    endBoiPart(boiReadForStage_);
}

void TTransfers::resetBoi()
{
    boiStale_ = false;
    boiPartFailed_ = false;
    boiRead_.cancel();
    boiReadForStage_ = false;
    boiWaiting_.clear();
}
