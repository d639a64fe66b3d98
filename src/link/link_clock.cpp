/*
 * Drives the link's callbacks from two Qt timers, or from a simulated time that moves only on
 * request. Both clocks look up onTick and onWake when an event fires and skip an empty one.
 */
#include "link/link_clock.h"

#include <algorithm>

TQtLinkClock::TQtLinkClock()
{
    elapsed_.start();
    QObject::connect(&tick_, &QTimer::timeout, &tick_, [this] {
        if (onTick)
            onTick();
    });
    wake_.setSingleShot(true);
    wake_.setTimerType(Qt::PreciseTimer);
    QObject::connect(&wake_, &QTimer::timeout, &wake_, [this] {
        if (onWake)
            onWake();
    });
}

void TQtLinkClock::wakeAt(int64_t atUs)
{
    const int64_t left = atUs - nowUs();
    // Rounded up to whole milliseconds so the timer isn't set short: 1500 us left gives 2 ms.
    wake_.start(left <= 0 ? 0 : int((left + 999) / 1000));
}

void TFakeLinkClock::startTick(int periodMs)
{
    // At least 1 ms, since a zero period would keep advanceTo on the same tick forever.
    periodUs_ = std::max(periodMs, 1) * 1000;
    nextTick_ = now_ + periodUs_;
}

std::optional<int64_t> TFakeLinkClock::nextEventUs() const
{
    if (wake_ && nextTick_)
        return std::min(*wake_, *nextTick_);
    return wake_ ? wake_ : nextTick_;
}

bool TFakeLinkClock::runNext(int64_t limitUs)
{
    const std::optional<int64_t> next = nextEventUs();
    if (!next || *next > limitUs) {
        now_ = std::max(now_, limitUs);
        return false;
    }
    now_ = std::max(now_, *next);
    if (wake_ && *wake_ <= now_) {
        // Cleared before the call, so a wake requested inside onWake survives.
        wake_.reset();
        if (onWake)
            onWake();
    } else {
        *nextTick_ += periodUs_;
        if (onTick)
            onTick();
    }
    return true;
}

void TFakeLinkClock::advanceTo(int64_t untilUs)
{
    while (runNext(untilUs)) { }
}
