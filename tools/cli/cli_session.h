#pragma once
// One run of largon-cli with the terminal: the program's shared state
// (TSystem: device image, event store, access lock, exchange controller) in
// the home folder, a main view that turns the controller's texts and progress
// into the progress output, and the waits. The link engine is driven by
// answers and by its own tick; the session runs the Qt event loop until what
// a command waits for has happened, a request failed, or the queue ran empty
// without it — never a busy loop or a fixed sleep.
#include "cli_io.h"
#include "exchange/system.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <functional>
#include <memory>

class TCliView;

class TCliSession : public QObject {
    Q_OBJECT
public:
    TCliSession(const QString& home, TCliEnv& env, TCliProgress& progress, TPrompter& prompter);
    ~TCliSession() override;

    TSystem& sys() { return *sys_; }
    TExchange& ex() { return sys_->exchange; }
    TDeviceImage& image() { return sys_->image; }
    TCliEnv& env() { return env_; }
    TCliProgress& progress() { return progress_; }

    // The front panel's display answer last received (80 bytes).
    const QByteArray& jki() const;
    // The workstation's time when the last context answer arrived.
    QDateTime contextArrived() const;

    // Opens the link (the command line's choice, else "config.ini") and waits
    // for the first status batch and the configuration block. False with
    // failure() set when the port does not open or the terminal does not answer.
    bool start(const TLinkChoice& choice);

    enum class TStep { Done, Failed, NotTaken };
    // Queues a request (queue() false: nothing could be queued) and waits
    // until done(), a request fails (Failed, failure() names it) or the queue
    // ran empty without done() (NotTaken: the answer was not taken;
    // failure() gives the window's text when there is one).
    TStep step(const std::function<bool()>& queue, const std::function<bool()>& done);
    // Waits until done(). With stopOnFailure a failing request ends the wait
    // (false); otherwise failures are left to the controller (a read-all
    // stage ends its run itself).
    bool waitUntil(const std::function<bool()>& done, bool stopOnFailure);
    // After a failure: waits until the terminal answers the status batch again.
    bool relink();

    // What went wrong last, in words naming the request.
    QString failure() const { return failure_; }
    // Requests that failed for good since the session started.
    int failures() const { return failures_; }
    // Status texts of the controller for the main window's panels 0 and 1 (last ones).
    QString panelText(int panel) const;
    // The queue has run empty this many times (each time the status batch is queued).
    int drains() const { return drains_; }

private:
    void onFailed(const QString& id, int slot, int count, bool retry);

    TCliEnv& env_;
    TCliProgress& progress_;
    std::unique_ptr<TSystem> sys_;
    std::unique_ptr<TCliView> view_;
    QString failure_;
    int failures_ = 0;
    int drains_ = 0;
    QString formText0_; // panel 0 of a block window (answers that were not taken)
};
