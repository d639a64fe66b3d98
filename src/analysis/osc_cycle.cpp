#include "analysis/osc_cycle.h"

#include "exchange/catalogue.h"
#include "exchange/exchange.h"

#include <algorithm>

QString OSC_ORDERED_TEXT(int channels)
{
    return QStringLiteral("Заказанно %1 осциллограмм").arg(channels);
}

QString OSC_READY_TEXT(int readiness)
{
    return QStringLiteral("Получена значение готовности = %1").arg(readiness);
}

QString OSC_PROGRESS_TEXT(int received, int total)
{
    return QStringLiteral("Получено %1 из %2 байт").arg(received).arg(total);
}

QString OSC_DONE_TEXT(int total)
{
    return QStringLiteral("Получено %1 байт").arg(total);
}

TOscCycle::TOscCycle(TOscRecorder& rec, TOscPort& port) : rec_(rec), port_(port) { }

void TOscCycle::status(int panel, const QString& t) const
{
    if (notes.status)
        notes.status(panel, t);
}

void TOscCycle::progress(int pos, int max) const
{
    if (notes.progress)
        notes.progress(pos, max);
}

void TOscCycle::busy(bool b) const
{
    if (notes.busy)
        notes.busy(b);
}

// ---------------------------------------------------------------- orders

bool TOscCycle::order(bool wait)
{
    if (!port_.linked() || !active_)
        return false;
    if (rec_.BLANK_OSC.NUM_CH == 0) {
        if (wait)
            status(1, OSC_NO_CHANNELS_TEXT);
        return false;
    }
    // A new generation: whatever the previous order still has in flight is
    // dropped when it arrives, and a read in progress ends here.
    ++generation_;
    if (state_ == TOscState::reading)
        progress(0, 0);
    if (state_ == TOscState::waiting && !wait)
        busy(false);
    state_ = TOscState::ordered;
    wait_ = wait;
    status(1, OSC_ORDERED_TEXT(rec_.BLANK_OSC.NUM_CH));
    if (orderInFlight_) {
        reorder_ = true; // one order at a time: this one follows its confirmation
        return true;
    }
    return sendOrder();
}

bool TOscCycle::sendOrder()
{
    // The payload is fixed now, from the order as it stands.
    if (port_.queueOrder(rec_.BLANK_OSC.payload())) {
        orderInFlight_ = true;
        return true;
    }
    stop();
    return false;
}

void TOscCycle::orderConfirmed()
{
    if (!orderInFlight_)
        return; // another window's order (the identifier is shared)
    orderInFlight_ = false;
    if (reorder_) {
        reorder_ = false;
        sendOrder();
        return;
    }
    if (state_ != TOscState::ordered)
        return;
    progress(0, 0);
    if (wait_) {
        state_ = TOscState::waiting;
        status(1, OSC_WAITING_TEXT);
        progress(0, rec_.profile().readyProgress);
        busy(true);
    } else {
        state_ = rec_.OSC_LOADED ? TOscState::shown : TOscState::idle;
    }
}

void TOscCycle::orderFailed()
{
    if (!orderInFlight_)
        return;
    orderInFlight_ = false;
    reorder_ = false;
    if (state_ == TOscState::ordered)
        stop();
}

void TOscCycle::stopWaiting()
{
    wait_ = false;
    if (state_ != TOscState::waiting)
        return;
    state_ = rec_.OSC_LOADED ? TOscState::shown : TOscState::idle;
    busy(false);
    status(1, QString());
    progress(0, 0);
}

void TOscCycle::cancel()
{
    ++generation_;
    reorder_ = false;
    if (state_ != TOscState::idle && state_ != TOscState::shown)
        stop();
}

void TOscCycle::readWithoutReady()
{
    ignoreReady_ = true;
    const bool still = state_ == TOscState::idle || state_ == TOscState::shown;
    if (!still || rec_.BLANK_OSC.NUM_CH == 0 || !port_.linked() || !active_)
        return;
    // Nothing is being waited for: ask the readiness word once, so what the
    // recorder holds is read now.
    state_ = TOscState::waiting;
    wait_ = true;
    status(1, OSC_WAITING_TEXT);
    progress(0, rec_.profile().readyProgress);
    busy(true);
}

// ---------------------------------------------------------------- readiness

void TOscCycle::poll()
{
    // The status batch goes out only when the queue has run empty: every
    // request asked before it has been answered or has failed.
    stripes_.clear();
    readyInFlight_ = false;
    if (orderInFlight_) {
        // The order left without a ticket or a failure (the line went away).
        orderInFlight_ = false;
        reorder_ = false;
        if (state_ == TOscState::ordered)
            stop();
    }
    if (state_ == TOscState::waiting) {
        if (port_.linked() && port_.queueReady()) {
            readyInFlight_ = true;
            readyGen_ = generation_;
        }
    } else if (state_ == TOscState::reading) {
        askStripe(); // the stripe wanted was never answered
    }
}

void TOscCycle::readyAnswer(uint16_t start, const QByteArray& data)
{
    if (!readyInFlight_)
        return; // not asked by this window
    readyInFlight_ = false;
    if (readyGen_ != generation_ || state_ != TOscState::waiting || start != DSP_OSC_READY || data.size() < 2)
        return;
    const int r = uint8_t(data[0]) | uint8_t(data[1]) << 8;
    if (r == 0 && !ignoreReady_) {
        busy(true); // the next status batch asks again
        return;
    }
    ignoreReady_ = false;
    startReading(r);
}

void TOscCycle::readyFailed()
{
    readyInFlight_ = false; // the next status batch asks again
}

// ---------------------------------------------------------------- stripes

void TOscCycle::startReading(int readiness)
{
    state_ = TOscState::reading;
    wait_ = false;
    busy(false);
    status(1, OSC_READY_TEXT(readiness));
    region_ = PLAN_REGION(rec_.profile(), rec_.BLANK_OSC, rec_.ONE_OSC_WITHOUT_HISTORY);
    offset_ = 0;
    rec_.COUNT_RD = region_.count;
    if (rec_.profile().fullWindowOnReady) {
        rec_.WIN.showFull();
        if (notes.readyWindow)
            notes.readyWindow();
    }
    port_.resetFailures();
    if (region_.count == 0) {
        finish();
        return;
    }
    progress(0, region_.count);
    askStripe();
}

bool TOscCycle::askStripe()
{
    const auto s = NEXT_STRIPE(region_, offset_);
    if (!s) {
        finish();
        return false;
    }
    current_ = *s;
    // A stripe the queue refuses is asked again with the next status batch.
    if (!port_.queueStripe(s->start, uint16_t(2 * s->words)))
        return false;
    stripes_.push_back({generation_, s->start, uint16_t(s->words)});
    return true;
}

void TOscCycle::stripeAnswer(uint16_t start, const QByteArray& data)
{
    // The newest stripe asked at this start; the ones before it were served
    // before it and will not answer any more.
    auto it = std::find_if(stripes_.rbegin(), stripes_.rend(), [start](const TAsked& a) { return a.start == start; });
    if (it == stripes_.rend())
        return; // never asked at this start: not this recording's stripe
    const TAsked asked = *it;
    stripes_.erase(stripes_.begin(), it.base());
    if (asked.gen != generation_ || state_ != TOscState::reading || asked.start != current_.start)
        return; // an earlier order's stripe, or one no longer wanted
    const int n = int(data.size() / 2);
    const bool fits = data.size() % 2 == 0 && n >= 1 && n <= asked.words && offset_ + n <= region_.count &&
        int(start) == int(region_.start) + offset_;
    if (!fits) {
        rejectStripe();
        return;
    }
    const uint8_t* b = reinterpret_cast<const uint8_t*>(data.constData());
    int32_t* out = rec_.RD_OSC_TOTAL.data() + offset_;
    for (int i = 0; i < n; ++i)
        out[i] = int16_t(uint16_t(b[2 * i] | b[2 * i + 1] << 8));
    offset_ += n;
    port_.resetFailures();
    if (offset_ < region_.count) {
        progress(offset_, region_.count);
        status(1, OSC_PROGRESS_TEXT(offset_, region_.count));
        askStripe();
    } else {
        finish();
    }
}

void TOscCycle::rejectStripe()
{
    const int count = port_.countFailure();
    status(0, errorText(count, QString::fromUtf8(rec_.profile().stripeId)));
    if (count < rec_.profile().failureBound)
        askStripe();
    else
        stop();
}

void TOscCycle::stripeFailed(bool retry)
{
    if (stripes_.empty())
        return;
    const TAsked failed = stripes_.front(); // requests are served in order
    stripes_.pop_front();
    if (failed.gen != generation_ || state_ != TOscState::reading || failed.start != current_.start)
        return;
    if (retry)
        askStripe();
    else
        stop();
}

void TOscCycle::finish()
{
    rec_.COUNT_RD = region_.count;
    rec_.distributeRecording();
    rec_.OSC_LOADED = true;
    state_ = TOscState::shown;
    progress(0, 0);
    status(1, OSC_DONE_TEXT(region_.count));
    port_.resetFailures();
    if (notes.recorded)
        notes.recorded();
    // Recordings follow each other without the user.
    if (rec_.AUTO_REPEAT && rec_.profile().autoRepeat)
        order(true);
}

void TOscCycle::stop()
{
    state_ = rec_.OSC_LOADED ? TOscState::shown : TOscState::idle;
    wait_ = false;
    busy(false);
    progress(0, 0);
}
