#pragma once
// The recorder's cycle: idle → ordered ("wrStartOsc" sent) → waiting (the
// readiness word polled) → reading (stripes) → shown, and with auto-repeat
// back to ordered. It talks to the terminal through a port (the window's
// exchange, or a test's script) and tells the window what to show through
// its notes; it never touches a widget.
//
// Every order starts a new generation. A request remembers the generation
// it was asked in, so an answer that belongs to an earlier order, or to a
// stripe no longer wanted, is dropped; a new order cancels a read in
// progress. The readiness poll goes out only after the terminal confirmed
// the order, and at most once per status batch, so the status polling (and
// the alarms it brings) keeps going while the recorder waits. A stripe is
// taken only when its start is the one asked, it is no longer than asked and
// it fits the recording; anything else counts as a failed stripe.
#include "analysis/osc_recorder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <functional>

// What the cycle asks of the terminal. Each call queues one request and
// returns false when it could not be queued.
class TOscPort {
public:
    virtual ~TOscPort() = default;
    virtual bool linked() const = 0;
    virtual bool queueOrder(const QByteArray& payload) = 0;
    virtual bool queueReady() = 0;
    virtual bool queueStripe(uint16_t start, uint16_t bytes) = 0;
    // The stripe failure counter of the exchange (Part of its state): read,
    // counted up by one, and reset.
    virtual int countFailure() = 0;
    virtual void resetFailures() = 0;
};

// What the window shows as the cycle moves.
struct TOscNotes {
    std::function<void(int panel, const QString& text)> status;
    std::function<void(int pos, int max)> progress; // max ≤ 0 hides
    std::function<void(bool busy)> busy;            // the hourglass while waiting
    std::function<void()> readyWindow;              // the visible window went back to the full range
    std::function<void()> recorded;                 // a recording has been read and distributed
};

enum class TOscState : uint8_t { idle, ordered, waiting, reading, shown };

class TOscCycle {
public:
    TOscCycle(TOscRecorder& rec, TOscPort& port);

    TOscNotes notes;

    const TOscProfile& profile() const { return rec_.profile(); }
    TOscState state() const { return state_; }
    uint32_t generation() const { return generation_; }
    // The oscillogram page is shown: orders are taken only then.
    void setActive(bool active) { active_ = active; }
    bool active() const { return active_; }
    bool waiting() const { return state_ == TOscState::waiting || (state_ == TOscState::ordered && wait_); }
    bool ignoreReady() const { return ignoreReady_; }
    // Words received of the recording being read.
    int received() const { return offset_; }
    const TOscRegion& region() const { return region_; }

    // --- What the user does ---
    // ZAKAZ_OSC (wait false) and START_OSC (wait true). Nothing without the
    // link, off the page or with no channel ordered; START_OSC then says
    // "Нет заказанных осциллограмм!". True when an order went out (or will,
    // once the one in flight is confirmed).
    bool order(bool wait);
    // Changing page or opening the settings dialog: waiting stops.
    void stopWaiting();
    // A new set-up or a loaded file: whatever is being ordered, waited for
    // or read is given up (its answers are dropped when they come).
    void cancel();
    // "Получить осциллограммы без готовности": the next readiness answer
    // starts the reading whatever it says; with an order standing and no
    // poll running, polling starts.
    void readWithoutReady();

    // --- What the terminal answers ---
    void orderConfirmed();
    void orderFailed();
    // The status batch has been queued: every earlier request has been
    // served, so nothing of the cycle is in flight any more.
    void poll();
    void readyAnswer(uint16_t start, const QByteArray& data);
    void readyFailed();
    void stripeAnswer(uint16_t start, const QByteArray& data);
    // retry: the exchange's counter is still below its bound.
    void stripeFailed(bool retry);

private:
    struct TAsked {
        uint32_t gen;
        uint16_t start;
        uint16_t words;
    };
    void status(int panel, const QString& t) const;
    void progress(int pos, int max) const;
    void busy(bool b) const;
    bool sendOrder();
    void startReading(int readiness);
    bool askStripe();
    void rejectStripe();
    void finish();
    void stop();

    TOscRecorder& rec_;
    TOscPort& port_;
    TOscState state_ = TOscState::idle;
    uint32_t generation_ = 0;
    bool active_ = false;
    bool wait_ = false;        // FLAG_WAITE_OSC of the order standing
    bool ignoreReady_ = false; // IGNORE_READY_OSC
    bool orderInFlight_ = false;
    bool reorder_ = false;  // another order was asked while one was in flight
    uint32_t readyGen_ = 0; // generation of the readiness poll in flight
    bool readyInFlight_ = false;
    std::deque<TAsked> stripes_; // stripes in flight, oldest first
    TOscRegion region_;
    int offset_ = 0;
    TOscStripe current_; // the stripe wanted now
};

// Status texts of the cycle.
QString OSC_ORDERED_TEXT(int channels);
inline const QString OSC_NO_CHANNELS_TEXT = QStringLiteral("Нет заказанных осциллограмм!");
inline const QString OSC_WAITING_TEXT = QStringLiteral("Ожидание готовности осциллограмм");
QString OSC_READY_TEXT(int readiness);
QString OSC_PROGRESS_TEXT(int received, int total);
QString OSC_DONE_TEXT(int total);
