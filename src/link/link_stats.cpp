/*
 * Counts link events and turns them into loss and round-trip figures for two spans at once. Each
 * noted event raises the session totals and joins a time-ordered queue, from which entries a
 * minute old are dropped; answers also fall into a histogram. A snapshot reads the session
 * percentiles from the histogram and recounts the minute from the queue.
 */
#include "link/link_stats.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double BIN_BASE_US = 10;
constexpr double BIN_RATIO = 1.02;

void count(TLinkCounts& c, TLinkStats::TKind kind)
{
    using K = TLinkStats::TKind;
    switch (kind) {
    case K::Sent:
        ++c.SENT;
        break;
    case K::Answer:
        ++c.ANSWERS;
        break;
    case K::Timeout:
        ++c.TIMEOUTS;
        break;
    case K::ChecksumError:
        ++c.CHECKSUM_ERRORS;
        break;
    case K::LengthError:
        ++c.LENGTH_ERRORS;
        break;
    case K::FrameError:
        ++c.FRAME_ERRORS;
        break;
    case K::Repeat:
        ++c.REPEATS;
        break;
    }
}

void loss(TLinkCounts& c)
{
    // The comparison avoids both a division by zero and an unsigned wrap: in the last minute an
    // answer may be counted after its send has been pruned. 40 sent with 38 answered gives 5 %.
    c.LOSS_PERCENT = c.SENT == 0 || c.ANSWERS >= c.SENT ? 0.0 : 100.0 * double(c.SENT - c.ANSWERS) / double(c.SENT);
}

// Nearest rank: the smallest value with at least p of the samples at or below it.
uint64_t rank(double p, uint64_t n)
{
    // For ten samples the median has rank 5 and p = 0.95 gives ceil(9.5) = 10. Ranks start at 1,
    // so indexing a sorted array needs one less.
    return std::max<uint64_t>(1, uint64_t(std::ceil(p * double(n))));
}

} // namespace

int TLinkStats::binOf(int64_t us)
{
    if (us <= BIN_BASE_US)
        return 0;
    // A round trip of 50000 µs gives ln(5000) / ln(1.02) = 430.1, hence bin 430, which binMs()
    // reports as about 50.39 ms.
    const int b = int(std::log(double(us) / BIN_BASE_US) / std::log(BIN_RATIO));
    return std::clamp(b, 0, BINS - 1);
}

double TLinkStats::binMs(int bin)
{
    // The geometric middle of the bin.
    return BIN_BASE_US * std::pow(BIN_RATIO, bin + 0.5) / 1000.0;
}

void TLinkStats::note(TKind kind, int64_t nowUs, int64_t rttUs)
{
    count(session_, kind);
    if (kind == TKind::Answer)
        ++hist_[size_t(binOf(rttUs))];
    recent_.push_back({nowUs, rttUs, kind});
    prune(nowUs);
}

void TLinkStats::prune(int64_t nowUs) const
{
    // Stops at the first entry young enough, so it relies on events being noted in time order. An
    // entry exactly 60 s old is dropped.
    while (!recent_.empty() && recent_.front().AT <= nowUs - WINDOW_US)
        recent_.pop_front();
}

TLinkCounters TLinkStats::counters(int64_t nowUs) const
{
    prune(nowUs);
    TLinkCounters c;
    c.SESSION = session_;
    loss(c.SESSION);
    if (session_.ANSWERS > 0) {
        const uint64_t median = rank(0.5, session_.ANSWERS), p95 = rank(0.95, session_.ANSWERS);
        uint64_t seen = 0;
        bool haveMedian = false;
        for (int b = 0; b < BINS; ++b) {
            // The bins add up to session_.ANSWERS, because note() raises both together, so the
            // running sum is sure to reach both ranks.
            seen += hist_[size_t(b)];
            if (!haveMedian && seen >= median) {
                c.SESSION.RTT_MEDIAN_MS = binMs(b);
                haveMedian = true;
            }
            if (seen >= p95) {
                c.SESSION.RTT_P95_MS = binMs(b);
                break;
            }
        }
    }

    std::vector<int64_t> rtts;
    for (const TEvent& e : recent_) {
        count(c.LAST_MINUTE, e.KIND);
        if (e.KIND == TKind::Answer)
            rtts.push_back(e.RTT_US);
    }
    loss(c.LAST_MINUTE);
    if (!rtts.empty()) {
        std::sort(rtts.begin(), rtts.end());
        c.LAST_MINUTE.RTT_MEDIAN_MS = double(rtts[rank(0.5, rtts.size()) - 1]) / 1000.0;
        c.LAST_MINUTE.RTT_P95_MS = double(rtts[rank(0.95, rtts.size()) - 1]) / 1000.0;
    }
    return c;
}

void TLinkStats::reset()
{
    session_ = {};
    // Must be cleared along with the totals, or the ranks taken from ANSWERS would be looked up
    // among old samples.
    hist_.fill(0);
    recent_.clear();
}
