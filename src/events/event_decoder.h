#pragma once
// Byte-at-a-time decoder of the terminal's event journal. The journal arrives in
// pages and an entry may span two pages, so the decoder keeps its state between
// calls; every completed entry goes into the event store.
#include "events/event_store.h"
#include <array>

// Result of feeding one byte, shown on the read lamp (0 off, 1 normal, 2 error).
enum TEvInData : uint8_t {
    INNOEVENT = 0, // the byte begins an entry
    INEVENT = 1,   // the byte is inside an entry
    INERRORKS = 2, // the last byte of an entry that failed its check, type or source
};

// Where the decoder is within an entry.
enum TUnphase : uint8_t {
    UNPHTIME_LO = 0,
    UNPHTIME_HI = 1,
    UNPHCLOCK = 2,
    UNPHSOURCE = 3,
    UNPHTIP = 4,
    UNPHCODE = 5,
    UNPHDATA = 6,
    UNPHCOUNT = 7,
    UNPHBUF = 8,
    UNPHKS = 9,
};

// The clock advanced by the given milliseconds with every carry up to the year
// (February has 29 days when YEAR mod 4 = 0; YEAR wraps at 100). A month outside
// 1..12 counts as 31 days long and rolls over into January.
TClock ADVANCE_CLOCK(const TClock& base, uint64_t msec);

class TEventDecoder {
public:
    explicit TEventDecoder(TEventStore& store) : store_(store) { }

    // Feed the next journal byte.
    TEvInData UNPACK_VECT_EVENT(uint8_t byte);
    // Back to the state the decoder starts in: at an entry boundary, with no
    // base clock and no running offset. Used when the whole journal is re-read.
    void reset();

    TUnphase PHASE() const { return phase_; }
    // Milliseconds since the last absolute clock.
    uint64_t TIME_TOTAL() const { return timeTotal_; }
    // The last absolute clock received.
    const TClock& CLOCK() const { return clock_; }

private:
    bool takeClockByte(uint8_t byte);
    void finishBuffer();

    TEventStore& store_;
    TUnphase phase_ = UNPHTIME_LO;
    uint8_t ks_ = 0;
    uint16_t untime_ = 0;
    uint64_t timeTotal_ = 0;
    TClock clock_;        // base clock
    TClock pendingClock_; // absolute clock being read; becomes the base once complete
    int unindex_ = 0;
    std::array<uint8_t, 256> arrbuf_{};
    TEvent event_;
};
