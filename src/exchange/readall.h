#pragma once
// The read-all sequence as a plan: the stages to read, in order, built from
// the device image before the run (the stages of empty slots and, without a
// high-frequency channel, of the auxiliary module left out), walked one stage
// at a time as each stage's own answer arrives, then the parameter archive
// saved and, in a save-everything run, the journal re-read and saved. The
// plan's tail is rebuilt after the blocks it depends on have been read (the
// configuration decides the rack slots, the module's settings its slots).
// Also the save-everything prompt shown once per run. Part of the exchange
// controller (exchange.h).
#include "exchange/state.h"

#include <QString>
#include <vector>

class TDeviceImage;
class TExchange;

// Whether the configuration uses the high-frequency channel for a command
// service (the auxiliary module's stages are read only then).
bool IF_VH(const TDeviceImage& d);

// The stages from `from` on, in order, as the image stands. saveAll adds the
// journal stages and the end of a save-everything run after the archive.
std::vector<int> READ_ALL_PLAN(const TDeviceImage& d, int from, bool saveAll);
// The journal part alone (read the whole journal and save it).
std::vector<int> JOURNAL_PLAN(bool saveAll);

class TReadAll {
public:
    explicit TReadAll(TExchange& ex);

    void aReadParamAll();
    void aReadAll();
    void aReadEventAll();

    // The answer to a request arrived; it moves the sequence on when it is
    // the answer the current stage waits for.
    void answer(const QString& id);
    // Whether a request belongs to the stage in progress.
    bool owns(const QString& id) const;
    // The stage's request failed but may be asked again.
    void repeatStage();
    // The stage's awaited answer (or a slot stage's context) came but could
    // not be taken (wrong length):
    // the stage asks again, up to REFUSED_BOUND times, then the run ends as
    // for a request that failed for good. Without this the run would wait
    // for an answer that already came.
    void answerRefused(const QString& id);
    static constexpr int REFUSED_BOUND = 3;
    // A stage's request failed for good (or the link went away): the run ends
    // with "Чтение прервано: " and the stage's text, nothing more is saved.
    void abortIfRunning();
    // The journal stage: the terminal confirmed it re-sends its journal.
    void tailConfirmed();
    // The journal stage waits for the end of the re-sent journal.
    bool journalWaiting() const;

    // The save-everything prompt: armed by the first context of the run's
    // first connection, shown when the main window's second runs out.
    void armSavePrompt();
    void ONTIMER2();
    bool savePromptPending() const { return timer2Running_; }

    QString stageText(int stage) const;
    // Stages left in the plan, the current one first.
    const std::vector<int>& plan() const { return plan_; }

private:
    void begin(std::vector<int> plan);
    void next();
    void perform(bool announce);
    void await(const QString& id);
    bool queueSlot(int stage);
    void finish(bool ok);

    TExchange& ex_;
    std::vector<int> plan_; // the stages still to do; plan_.front() is the current one
    QString waitId_;        // the answer the current stage waits for
    QString contextId_;     // a slot stage's context read, while its answer is awaited
    bool settingsDone_ = false; // the awaited settings came before the context
    bool tailConfirmed_ = false;
    bool timer2Running_ = false;
    int refused_ = 0; // refused answers of the current stage
};
