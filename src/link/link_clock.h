#pragma once
// The link's time: a monotonic clock in microseconds, the polling tick and one
// wake-up call. The link keeps every time-out on the tick and uses the wake to
// send the next request as soon as the line allows. The program runs on
// TQtLinkClock (timers of the thread that owns the link); tests move a
// TFakeLinkClock by hand, so they need no real time at all.
#include <QElapsedTimer>
#include <QTimer>
#include <cstdint>
#include <functional>
#include <optional>

class TLinkClock {
public:
    virtual ~TLinkClock() = default;
    virtual int64_t nowUs() const = 0;
    // (Re)starts the tick: the next one periodMs from now, then every periodMs.
    virtual void startTick(int periodMs) = 0;
    virtual void stopTick() = 0;
    virtual bool ticking() const = 0;
    // One call of onWake at atUs, replacing an earlier request (at once, on the
    // next pass of the event loop, when atUs has passed).
    virtual void wakeAt(int64_t atUs) = 0;
    virtual void cancelWake() = 0;

    std::function<void()> onTick;
    std::function<void()> onWake;
};

class TQtLinkClock final : public TLinkClock {
public:
    TQtLinkClock();
    int64_t nowUs() const override { return elapsed_.nsecsElapsed() / 1000; }
    void startTick(int periodMs) override { tick_.start(periodMs); }
    void stopTick() override { tick_.stop(); }
    bool ticking() const override { return tick_.isActive(); }
    void wakeAt(int64_t atUs) override;
    void cancelWake() override { wake_.stop(); }

private:
    QElapsedTimer elapsed_;
    QTimer tick_;
    QTimer wake_;
};

// Time stands still until a test moves it; ticks and wakes due on the way run
// in time order (a wake before a tick of the same moment).
class TFakeLinkClock final : public TLinkClock {
public:
    int64_t nowUs() const override { return now_; }
    void startTick(int periodMs) override;
    void stopTick() override { nextTick_.reset(); }
    bool ticking() const override { return nextTick_.has_value(); }
    void wakeAt(int64_t atUs) override { wake_ = atUs; }
    void cancelWake() override { wake_.reset(); }

    // The moment of the next tick or wake; none when neither is due.
    std::optional<int64_t> nextEventUs() const;
    // Moves to the next event if it comes no later than limitUs and runs it;
    // false (time moved to limitUs) when there is none by then.
    bool runNext(int64_t limitUs);
    // Runs everything due up to untilUs and leaves the time there.
    void advanceTo(int64_t untilUs);
    void advance(int64_t us) { advanceTo(now_ + us); }
    std::optional<int64_t> wakePending() const { return wake_; }

private:
    int64_t now_ = 0;
    int periodUs_ = 0;
    std::optional<int64_t> nextTick_;
    std::optional<int64_t> wake_;
};
