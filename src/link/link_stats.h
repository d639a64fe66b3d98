#pragma once
// Health of the link: what was sent and taken, what failed and how, and the
// round-trip times of the answers, over the whole session and over the last
// minute. The link engine notes each event with the time of its clock; the
// main window shows the counters.
#include <array>
#include <cstdint>
#include <deque>

struct TLinkCounts {
    uint64_t SENT = 0;            // frames transmitted: first sends and repeats
    uint64_t ANSWERS = 0;         // valid answers taken
    uint64_t TIMEOUTS = 0;        // waits that ran out with nothing valid received
    uint64_t CHECKSUM_ERRORS = 0; // answers with a wrong checksum
    uint64_t LENGTH_ERRORS = 0;   // answers announcing more than the buffer holds
    uint64_t FRAME_ERRORS = 0;    // answers from another station or with another function
    uint64_t REPEATS = 0;         // frames sent again after silence or a faulty answer
    double LOSS_PERCENT = 0;      // frames sent that got no valid answer, of all sent
    double RTT_MEDIAN_MS = 0;     // send to last byte of the answer; 0 with no answer
    double RTT_P95_MS = 0;
};

struct TLinkCounters {
    TLinkCounts SESSION;     // since the start or the last reset
    TLinkCounts LAST_MINUTE; // the 60 s before the moment asked
};

class TLinkStats {
public:
    enum class TKind : uint8_t { Sent, Answer, Timeout, ChecksumError, LengthError, FrameError, Repeat };
    static constexpr int64_t WINDOW_US = 60'000'000;

    // An event at nowUs; rttUs with an answer.
    void note(TKind kind, int64_t nowUs, int64_t rttUs = 0);
    // The counters as at nowUs. Percentiles are nearest-rank: exact over the
    // last minute, within 1 % over the session (a histogram keeps memory flat).
    TLinkCounters counters(int64_t nowUs) const;
    void reset();

private:
    // Round-trip histogram: geometric bins from 10 µs, 2 % wide, up to about 100 s.
    static constexpr int BINS = 820;
    static int binOf(int64_t us);
    static double binMs(int bin);

    struct TEvent {
        int64_t AT;
        int64_t RTT_US;
        TKind KIND;
    };
    void prune(int64_t nowUs) const;

    TLinkCounts session_;
    std::array<uint64_t, BINS> hist_{};
    mutable std::deque<TEvent> recent_; // the last minute
};
