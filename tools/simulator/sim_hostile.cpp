/*
 * Replaces a set percentage of answers with damaged ones. All draws come from one generator seeded
 * in reset, so the same seed and the same calls give the same damage. spoil draws whether to act,
 * then the kind, then its details; adding or moving a draw changes everything that follows for a
 * given seed.
 */
#include "sim_hostile.h"
#include "sim_frames.h"
#include <algorithm>
#include <numeric>

namespace {

constexpr int MAX_ANNOUNCED = 0xFFFF; // the largest length a 2-byte field announces
constexpr int MAX_RANDOM_BYTES = 64;
constexpr int MAX_EXTRA_BYTES = 16; // a longer answer carries at most this many bytes more
constexpr int MAX_LOST_START = 3;   // bytes lost off the start of a frame

} // namespace

const char* SIM_HOSTILE_NAME(TSimHostileKind kind)
{
    switch (kind) {
    case TSimHostileKind::WrongLength:
        return "wrong length";
    case TSimHostileKind::WrongStation:
        return "wrong station";
    case TSimHostileKind::WrongFunction:
        return "wrong function";
    case TSimHostileKind::WrongStart:
        return "wrong start";
    case TSimHostileKind::RandomBytes:
        return "random bytes";
    case TSimHostileKind::MaxLength:
        return "huge length";
    case TSimHostileKind::Truncated:
        return "truncated";
    }
    return "?";
}

void TSimHostileLine::reset(const TSimHostile& setting)
{
    setting_ = setting;
    setting_.RATE_PERCENT = std::clamp(setting_.RATE_PERCENT, 0, 100);
    // Without a seed the generator starts from 0, so such a run repeats as well.
    rng_.seed(setting_.SEED.value_or(0));
    counts_ = {};
}

int TSimHostileLine::spoilt() const
{
    return std::accumulate(counts_.begin(), counts_.end(), 0);
}

QByteArray TSimHostileLine::randomBytes(int n)
{
    QByteArray b(n, '\0');
    for (char& c : b)
        c = char(rng_() & 0xFF);
    return b;
}

std::optional<QByteArray> TSimHostileLine::spoil(uint8_t station, uint8_t func, const QByteArray& data)
{
    if (!active())
        return std::nullopt;
    // The draw is 0…99, so a rate of 0 never spoils and 100 always does.
    if (below(100) >= uint32_t(setting_.RATE_PERCENT))
        return std::nullopt;
    // The kinds must be numbered from 0 without gaps, as the number also indexes counts_.
    const auto kind = TSimHostileKind(below(SIM_HOSTILE_KINDS));
    const QByteArray proper = ANSWER_FRAME(station, func, data);
    QByteArray out;
    switch (kind) {
    case TSimHostileKind::WrongLength: {
        QByteArray d = data;
        // Empty data cannot be shortened, so it always grows. The frame is rebuilt around the new
        // data, which keeps its length field and checksum consistent.
        if (!d.isEmpty() && below(2) == 0)
            d.truncate(int(below(uint32_t(d.size())))); // shorter: 0 … size-1 bytes
        else
            d.append(randomBytes(1 + int(below(MAX_EXTRA_BYTES))));
        out = ANSWER_FRAME(station, func, d);
        break;
    }
    case TSimHostileKind::WrongStation:
        // XOR with 1…255 flips at least one bit, so the result can never equal the true station.
        out = ANSWER_FRAME(uint8_t(station ^ (1 + below(255))), func, data);
        break;
    case TSimHostileKind::WrongFunction:
        out = ANSWER_FRAME(station, uint8_t(func ^ (1 + below(255))), data);
        break;
    case TSimHostileKind::WrongStart:
        out = proper.mid(1 + int(below(MAX_LOST_START)));
        break;
    case TSimHostileKind::RandomBytes:
        out = randomBytes(1 + int(below(MAX_RANDOM_BYTES)));
        break;
    case TSimHostileKind::MaxLength: {
        // Longer than the proper answer, at most what the header can announce.
        const int from = std::min(int(data.size()) + 1, MAX_ANNOUNCED);
        // With 10 data bytes the length falls in 11…65535; the + 1 makes the upper end reachable.
        out = ANSWER_FRAME(station, func, randomBytes(from + int(below(uint32_t(MAX_ANNOUNCED - from + 1)))));
        break;
    }
    case TSimHostileKind::Truncated:
        // An empty answer is still 6 bytes long, so this leaves 1…5 of them: never nothing, never
        // the whole frame.
        out = proper.left(1 + int(below(uint32_t(proper.size() - 1))));
        break;
    }
    last_ = kind;
    ++counts_[size_t(kind)];
    return out;
}
