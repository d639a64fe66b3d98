#pragma once
// The hostile terminal: now and then, instead of its proper answer, the
// simulator sends something a noisy line or a confused terminal could send.
// Which answers are spoilt and how is drawn from a seeded generator, so a run
// with the same seed and the same requests spoils the same answers in the
// same way, and a failure found in a long run can be replayed.
#include <QByteArray>
#include <array>
#include <cstdint>
#include <optional>
#include <random>

// What a spoilt answer looks like. Every kind that is a frame carries a right
// checksum, so only its contents betray it.
enum class TSimHostileKind {
    WrongLength,   // the answer's data one or more bytes shorter or longer than the proper one
    WrongStation,  // the proper data from another station
    WrongFunction, // the proper data under another function code
    WrongStart,    // the proper frame without its first bytes, as if the line lost its start
    RandomBytes,   // a few random bytes, no frame at all
    MaxLength,     // a length up to the largest a header can announce, and that much random data
    Truncated,     // the proper frame cut off before its end
};
inline constexpr int SIM_HOSTILE_KINDS = 7;

// The setting: off without a seed; rate is the share of answers spoilt, in percent.
struct TSimHostile {
    std::optional<uint32_t> SEED{};
    int RATE_PERCENT = 10;
};

// Spoils answers; one generator per terminal, restarted with the setting.
class TSimHostileLine {
public:
    void reset(const TSimHostile& setting);
    bool active() const { return setting_.SEED.has_value(); }

    // The answer to send instead of the proper one (station, function and its
    // data as the terminal would have framed them), or nothing when this
    // answer goes out as it is. Draws from the generator for every answer, so
    // the sequence depends only on the seed and the number of answers.
    std::optional<QByteArray> spoil(uint8_t station, uint8_t func, const QByteArray& data);
    // The kind of the last spoilt answer.
    TSimHostileKind lastKind() const { return last_; }
    // Answers spoilt since the reset, by kind.
    int spoilt(TSimHostileKind kind) const { return counts_[size_t(kind)]; }
    int spoilt() const;

private:
    uint32_t below(uint32_t n) { return n == 0 ? 0 : uint32_t(rng_() % n); }
    QByteArray randomBytes(int n);

    TSimHostile setting_;
    std::mt19937 rng_; // fully specified by the standard: the same sequence everywhere
    TSimHostileKind last_ = TSimHostileKind::WrongLength;
    std::array<int, SIM_HOSTILE_KINDS> counts_{};
};

const char* SIM_HOSTILE_NAME(TSimHostileKind kind);
