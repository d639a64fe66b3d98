/*
 * Runs a read sequence as a list of stages whose front is the current one. A start method hands a
 * plan to begin, perform queues the front stage's requests, and await notes which answer counts.
 * When answer has seen what the stage needs, next drops the front and performs the following
 * stage, while the two saving stages and the closing one move on within perform itself. Refused
 * answers come back through answerRefused, which asks again or ends the run. FLAG_SAVE_ALL in the
 * device image decides whether the journal follows the archive, and both ways out, finish and
 * abortIfRunning, clear it.
 */
#include "exchange/readall.h"

#include "events/event_decoder.h"
#include "events/event_store.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "exchange/slots.h"
#include "exchange/transfers.h"
#include "ident/identity.h"
#include "model/device_image.h"

#include <algorithm>

namespace {

const QString TXT_READ_ABORTED = QStringLiteral("Чтение прервано: ");

// Goes by the configured type, not by the one the slot reports; a type without a form has nothing
// to read and its stage is left out.
bool rackSlotReads(const TDeviceImage& d, int slot)
{
    return RACK_FORM(d.GETPARAMFORMULAR(slot).TIP).has_value();
}

bool bmkSlotReads(const TDeviceImage& d, int slot)
{
    return BMK_FORM(d.GETPARAMFORMULAR_BMK(slot).TIP).has_value();
}

} // namespace

bool IF_VH(const TDeviceImage& d)
{
    auto vh = [](const TConfigChannel& c) {
        return c.CH_MAIN == CHANNEL_VCH || c.CH_RESERV == CHANNEL_VCH || c.CH_ADD == CHANNEL_VCH;
    };
    return vh(d.PARAM_.PA_PRM) || vh(d.PARAM_.PA_PRD);
}

std::vector<int> READ_ALL_PLAN(const TDeviceImage& d, int from, bool saveAll)
{
    std::vector<int> plan;
    const bool vh = IF_VH(d);
    // The loop relies on the stage numbers running upwards from ST_PARAM to SAVE_PARAM in reading
    // order. A smaller `from` is raised to ST_PARAM; one above SAVE_PARAM adds no parameter stage,
    // though saveAll still adds the journal.
    for (int stage = std::max(from, int(ST_PARAM)); stage <= SAVE_PARAM; ++stage) {
        if (stage >= ST_SLOT0 && stage <= ST_SLOT7 && !rackSlotReads(d, stage - ST_SLOT0))
            continue;
        // Without the channel the whole range from ST_BMK_CONTEXT to ST_BMK_SLOT4 drops out,
        // whatever the module's slots hold.
        if (stage >= ST_BMK_CONTEXT && stage <= ST_BMK_SLOT4 && !vh)
            continue;
        if (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4 && !bmkSlotReads(d, stage - ST_BMK_SLOT0))
            continue;
        plan.push_back(stage);
    }
    if (saveAll)
        for (int stage : JOURNAL_PLAN(true))
            plan.push_back(stage);
    return plan;
}

std::vector<int> JOURNAL_PLAN(bool saveAll)
{
    std::vector<int> plan = {ST_EV_1, ST_EV_2};
    // ST_STOP belongs to a save-everything run; without it the run ends inside ST_EV_2, where
    // perform calls finish because FLAG_SAVE_ALL is false.
    if (saveAll)
        plan.push_back(ST_STOP);
    return plan;
}

TReadAll::TReadAll(TExchange& ex) : ex_(ex) { }

QString TReadAll::stageText(int stage) const
{
    // Indexed by the stage number itself, so an entry's position is its meaning: number 2 gives
    // "Параметры блока БУ", and 0 and 1 have no text. The 18 entries cover 0 to 17; a stage
    // inserted among these numbers needs its text at the same place.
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
    const TDeviceImage& d = ex_.image();
    if (stage >= 0 && stage < int(std::size(texts)))
        return QString::fromUtf8(texts[stage]);
    // The block's name is looked up in the image at the time of the call, so the text follows the
    // configuration just read and not the one the plan was first made from.
    if (stage >= ST_SLOT0 && stage <= ST_SLOT7) {
        const int slot = stage - ST_SLOT0;
        return QStringLiteral("Параметры блока ") + SLOT_NAME(d.GETPARAMFORMULAR(slot).TIP, slot);
    }
    if (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4)
        return QStringLiteral("Параметры блока ") +
            FORMULARTOTEXT_BMK(d.GETPARAMFORMULAR_BMK(stage - ST_BMK_SLOT0).TIP);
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

// ---------------------------------------------------------------- starting

void TReadAll::aReadParamAll()
{
    // No run starts while the save prompt's timer is pending; ONTIMER2 clears the flag.
    if (timer2Running_)
        return;
    TDeviceImage& d = ex_.image();
    TExchangeState& s = ex_.state();
    // In a save-everything run aReadAll has already taken the time, and keeping it gives the
    // archive and the journal the same stamp.
    if (!d.FLAG_SAVE_ALL)
        d.FOLDERDATETIME = ex_.now();
    d.FLAG_SAVE_PARAM = !d.FLAG_SAVE_ALL;
    s.CNT_ERR_ = 0;
    s.CNT_ERR_BMK = 0;
    if (ex_.linked()) {
        if (TMainView* v = ex_.view())
            v->setBusyCursor(true);
        // Must be zeroed before begin, which performs the first stage at once and counts it as 1.
        s.CNT_PROGRESS = 0;
        begin(READ_ALL_PLAN(d, ST_PARAM, d.FLAG_SAVE_ALL));
        s.FLAG_NEED_SAVE_ALL = false;
    } else {
        // Not linked: the archive is saved from what the windows show.
        if (ex_.packShownBlocks)
            ex_.packShownBlocks();
        if (ex_.listConfiguration)
            ex_.listConfiguration();
        if (ex_.saveParamArchive)
            ex_.saveParamArchive();
        // No stage runs on this path, so the flag that SAVE_PARAM would have cleared is cleared
        // here.
        d.FLAG_SAVE_PARAM = false;
    }
}

void TReadAll::aReadAll()
{
    if (timer2Running_)
        return;
    TDeviceImage& d = ex_.image();
    d.FOLDERDATETIME = ex_.now();
    // Set before the call below, which reads it to build the plan. Without a link it becomes false
    // and the call takes the branch that saves what the windows show.
    d.FLAG_SAVE_ALL = ex_.linked();
    aReadParamAll();
}

void TReadAll::aReadEventAll()
{
    if (!ex_.linked())
        return;
    TDeviceImage& d = ex_.image();
    if (!d.FLAG_SAVE_ALL)
        d.FOLDERDATETIME = ex_.now();
    d.FLAG_SAVE_EVENT = !d.FLAG_SAVE_ALL;
    if (TMainView* v = ex_.view())
        v->setBusyCursor(true);
    begin(JOURNAL_PLAN(d.FLAG_SAVE_ALL));
}

void TReadAll::begin(std::vector<int> plan)
{
    plan_ = std::move(plan);
    // An empty waitId_ differs from the first id await receives, so the refusals counted in an
    // earlier run are forgotten.
    waitId_.clear();
    tailConfirmed_ = false;
    if (plan_.empty()) {
        finish(true);
        return;
    }
    perform(true);
}

namespace {
// The rack or module slot a slot stage reads.
int stageSlot(int stage)
{
    // Valid for slot stages alone: a stage outside the rack range is taken as a module slot
    // without a check.
    return stage >= ST_SLOT0 && stage <= ST_SLOT7 ? stage - ST_SLOT0 : stage - ST_BMK_SLOT0;
}
} // namespace

// ---------------------------------------------------------------- walking

void TReadAll::next()
{
    const int done = plan_.empty() ? ST_NONE : plan_.front();
    if (!plan_.empty())
        plan_.erase(plan_.begin());
    refused_ = 0;
    // The configuration decides the rack's slots and the high-frequency
    // stages, the module's settings its slots: what follows them is planned
    // again from what was just read.
    if (done == ST_PARAM || done == ST_BMK_PARAM) {
        // The new plan replaces the whole remainder, and READ_ALL_PLAN adds the journal stages
        // itself, so nothing is lost from the tail. Starting at done + 1 keeps the stage just read
        // from being read twice.
        const bool saveAll = ex_.image().FLAG_SAVE_ALL;
        plan_ = READ_ALL_PLAN(ex_.image(), done + 1, saveAll);
    }
    if (plan_.empty()) {
        finish(true);
        return;
    }
    perform(true);
}

void TReadAll::await(const QString& id)
{
    // A repeat awaits the same id and keeps its count, so refusals add up across repeats; a
    // different id starts again from 0.
    if (id != waitId_)
        refused_ = 0;
    waitId_ = id;
    contextId_.clear();
    settingsDone_ = false;
    tailConfirmed_ = false;
}

bool TReadAll::owns(const QString& id) const
{
    if (plan_.empty() || waitId_.isEmpty())
        return false;
    const int stage = plan_.front();
    if (id == waitId_)
        return true;
    // A slot's context is read with its settings and saved with them: a
    // context that fails or is refused is the stage's failure too, or the
    // archive would keep a context never read.
    if (!contextId_.isEmpty() && id == contextId_)
        return true;
    // The parts of a БОИ block and the journal's own requests belong to their stage too.
    if (stage >= ST_SLOT0 && stage <= ST_SLOT7 && ex_.transfers().boiRunning())
        return id.startsWith(QLatin1String("rdParam_boi"));
    return stage == ST_EV_1 && id == QLatin1String("wrEventTail");
}

void TReadAll::answer(const QString& id)
{
    // Only the answer to the stage's own request moves the sequence on, once;
    // a slot stage moves on when both its context and its settings came.
    if (plan_.empty() || waitId_.isEmpty())
        return;
    // Either order works. Context first: contextId_ is emptied, and the settings then find it
    // empty and move on. Settings first: settingsDone_ is set, and the context then moves on.
    if (!contextId_.isEmpty() && id == contextId_) {
        contextId_.clear();
        if (!settingsDone_)
            return;
    } else if (id == waitId_) {
        // Journal data that arrives before the terminal confirmed the new tail does not end the
        // stage.
        if (plan_.front() == ST_EV_1 && !tailConfirmed_)
            return;
        if (!contextId_.isEmpty()) {
            settingsDone_ = true;
            return;
        }
    } else {
        return;
    }
    // Cleared before moving on, so a second copy of the same answer finds nothing awaited and
    // cannot skip a stage.
    waitId_.clear();
    next();
}

void TReadAll::tailConfirmed()
{
    // ST_EV_2 writes the tail as well, so a confirmation counts only while ST_EV_1 is current.
    if (!plan_.empty() && plan_.front() == ST_EV_1)
        tailConfirmed_ = true;
}

bool TReadAll::journalWaiting() const
{
    return !plan_.empty() && plan_.front() == ST_EV_1 && waitId_ == QLatin1String("rdEventBuf") && tailConfirmed_;
}

void TReadAll::answerRefused(const QString& id)
{
    if (plan_.empty() || waitId_.isEmpty())
        return;
    if (!contextId_.isEmpty() && id == contextId_) {
        // Only the context is asked again; the settings may have come already.
        if (++refused_ >= REFUSED_BOUND)
            abortIfRunning();
        else
            ex_.dispatch().queueRead(contextId_, {.SLOT = stageSlot(plan_.front())});
        return;
    }
    if (id != waitId_)
        return;
    if (++refused_ >= REFUSED_BOUND)
        abortIfRunning();
    else
        perform(false);
}

// Unlike answerRefused this adds nothing to refused_. It performs the stage unannounced, so the
// progress count stays as it was.
void TReadAll::repeatStage()
{
    if (!plan_.empty())
        perform(false);
}

// Queues the reads of a slot stage. False means the slot's present type gives nothing to read, or
// readBoi declined, and perform then goes on to the next stage.
bool TReadAll::queueSlot(int stage)
{
    TDeviceImage& d = ex_.image();
    TExchangeState& s = ex_.state();
    TDispatch& dispatch = ex_.dispatch();
    const bool rack = stage >= ST_SLOT0 && stage <= ST_SLOT7;
    const int slot = stageSlot(stage);
    const auto form = rack ? RACK_FORM(d.GETPARAMFORMULAR(slot).TIP) : BMK_FORM(d.GETPARAMFORMULAR_BMK(slot).TIP);
    if (!form)
        return false;
    s.CUR_SLOT = slot;
    if (!rack)
        s.CUR_SLOT_BMK = slot;
    if (*form == TFormId::boi) {
        // The stage ends with this one id; the block's other parts belong to it through owns but
        // do not move the sequence.
        await(QStringLiteral("rdParam_boi_dop"));
        return ex_.transfers().readBoi(slot, true);
    }
    // The first block of the form is the context and the second the settings; a form with fewer
    // than two cannot be read this way.
    const auto blocks = WINDOW_BLOCKS(*form);
    if (blocks.size() < 2)
        return false;
    const TBlockDef& context = BLOCK(blocks[0]);
    const TBlockDef& param = BLOCK(blocks[1]);
    await(QLatin1String(param.rdId));
    // Set after await, which empties contextId_; the other way round the stage would not wait for
    // its context.
    contextId_ = QLatin1String(context.rdId);
    dispatch.queueRead(QLatin1String(context.rdId), {.SLOT = slot});
    dispatch.queueRead(QLatin1String(param.rdId), {.SLOT = slot});
    return true;
}

// Performs plan_.front(), so the plan must not be empty. announce is false on a repeat, which
// keeps one stage from being counted twice.
void TReadAll::perform(bool announce)
{
    const int stage = plan_.front();
    TDeviceImage& d = ex_.image();
    TExchangeState& s = ex_.state();
    TMainView* view = ex_.view();
    ex_.setStage(stage);
    if (announce && stage >= ST_PARAM && stage <= ST_BMK_SLOT4) {
        ex_.status(1, stageText(stage));
        ++s.CNT_PROGRESS; // 1 at the first stage, one more at each stage read
        // The figure is the number of stages begun, not a share of the plan: the twelfth stage
        // shows "12%", and ST_STOP later sets "100%".
        if (view)
            view->setProgressLabel(d.FLAG_SAVE_ALL ? QString::number(s.CNT_PROGRESS) + QLatin1Char('%') : QString());
    }

    if ((stage >= ST_SLOT0 && stage <= ST_SLOT7) || (stage >= ST_BMK_SLOT0 && stage <= ST_BMK_SLOT4)) {
        if (!queueSlot(stage))
            next(); // the slot changed its kind since the plan was made
        return;
    }
    // Stages that have no block description fall through to the saving and journal branches below.
    if (const TBlockDef* b = BLOCK_BY_STAGE(stage)) {
        await(QLatin1String(b->rdId));
        if (b->paged)
            ex_.transfers().startPagedRead(b->id);
        else
            ex_.dispatch().queueRead(QLatin1String(b->rdId), {.VERS_PO_PUI = d.VERS_PO_PUI});
        return;
    }
    if (stage == SAVE_PARAM) {
        if (ex_.listConfiguration)
            ex_.listConfiguration();
        // A hook that is not set counts as saved, so the run still goes on. A failed save ends it,
        // and the journal is then not read.
        const bool saved = ex_.saveParamArchive ? ex_.saveParamArchive() : true;
        d.FLAG_SAVE_PARAM = false;
        if (saved && d.FLAG_SAVE_ALL) {
            // A save-everything run goes on with the journal.
            d.FLAG_SAVE_EVENT = false;
            next();
        } else {
            finish(saved);
        }
    } else if (stage == ST_EV_1) {
        // The terminal is asked to send its whole journal again; the store
        // starts empty so the saved journal holds every entry once.
        ex_.status(1, stageText(stage));
        emit ex_.eventChoice(1);
        ex_.events().CLEAR();
        ex_.decoder().reset();
        s.LENGTH_EVENT = 0;
        s.TAILEVENT = 1;
        // await also resets tailConfirmed_, so when the stage is repeated the store is emptied
        // again and a fresh confirmation is needed.
        await(QStringLiteral("rdEventBuf"));
        ex_.dispatch().queueWrite(QStringLiteral("wrEventTail"), commandPayload(s.TAILEVENT));
    } else if (stage == ST_EV_2) {
        emit ex_.eventChoice(0);
        s.TAILEVENT = 0;
        // Nothing is awaited for this write: the stage saves the journal and moves on in the same
        // call.
        ex_.dispatch().queueWrite(QStringLiteral("wrEventTail"), commandPayload(s.TAILEVENT));
        if (ex_.refreshEventList)
            ex_.refreshEventList();
        ex_.status(1, stageText(stage));
        const bool saved = ex_.saveEvents ? ex_.saveEvents() : true;
        d.FLAG_SAVE_EVENT = false;
        if (saved && d.FLAG_SAVE_ALL)
            next();
        else
            finish(saved);
    } else if (stage == ST_STOP) {
        if (view)
            view->setProgressLabel(QStringLiteral("100%"));
        // Comes before the tree is filled, so FLAG_SAVE_ALL is already false by then.
        finish(true);
        if (view)
            view->fillFilesTree();
    }
}

void TReadAll::finish(bool ok)
{
    (void)ok;
    TDeviceImage& d = ex_.image();
    plan_.clear();
    // contextId_ may stay set, since answer, owns and answerRefused all return first when waitId_
    // is empty.
    waitId_.clear();
    d.FLAG_SAVE_ALL = false;
    ex_.setStage(ST_NONE);
    if (TMainView* v = ex_.view())
        v->setBusyCursor(false);
}

void TReadAll::abortIfRunning()
{
    if (plan_.empty())
        return;
    // Taken before the plan is cleared, because the message and the journal clean-up below depend
    // on it.
    const int stage = plan_.front();
    TDeviceImage& d = ex_.image();
    TExchangeState& s = ex_.state();
    ex_.status(1, TXT_READ_ABORTED + stageText(stage));
    // Takes back locally what ST_EV_1 set up: the tail of 1 and the event choice.
    if (stage == ST_EV_1) {
        s.TAILEVENT = 0;
        emit ex_.eventChoice(0);
    }
    plan_.clear();
    waitId_.clear();
    d.FLAG_SAVE_ALL = false;
    d.FLAG_SAVE_PARAM = false;
    d.FLAG_SAVE_EVENT = false;
    ex_.transfers().resetBoi();
    ex_.setStage(ST_NONE);
    if (TMainView* v = ex_.view()) {
        v->setBusyCursor(false);
        v->setProgressLabel(QString());
        v->hideProgress();
    }
}

// ---------------------------------------------------------------- save prompt

void TReadAll::armSavePrompt()
{
    if (ex_.state().FLAG_CANCELED_SAVE_ALL || timer2Running_)
        return;
    timer2Running_ = true;
    if (TMainView* v = ex_.view())
        v->startSavePromptTimer();
}

void TReadAll::ONTIMER2()
{
    timer2Running_ = false;
    TExchangeState& s = ex_.state();
    TDeviceImage& d = ex_.image();
    // Set even when the link has gone, so armSavePrompt does not arm the timer again.
    s.FLAG_CANCELED_SAVE_ALL = true; // asked once per run
    if (!ex_.linked())
        return;
    TPrompter* prompter = ex_.prompter();
    // Asked before the save question, whose title is built from SDEVNUM.
    if (needsFirstConnectionSerial(d.SDEVNUM)) {
        const TAskText ask = [prompter](const TPrompt& p) -> std::optional<QString> {
            return prompter ? prompter->askText(p.title, p.question, p.proposal) : std::nullopt;
        };
        const QString answer = runPrompt(firstConnectionSerialPrompt(d.SUSERNAME, d.INFO), ask);
        applySerialNumber(answer, d.SDEVNUM, d.INFO);
    }
    if (prompter && prompter->askOkCancel(saveEverythingTitle(d.SDEVNUM), TXT_SAVE_ALL_QUESTION))
        s.FLAG_NEED_SAVE_ALL = true;
}
