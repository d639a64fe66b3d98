#pragma once
// The answer receiver: a pure object fed the bytes of one answer as they
// arrive, chunk by chunk. It finds the station and the function (skipping
// stray bytes before them within a chunk), reads the announced length and
// bounds it once against its buffer, takes the data and checks the checksum.
// It knows nothing of queues, timers, transports or logs: the link starts it
// for each transmission and reads what it found.
#include "link/framing.h"

#include <array>
#include <cstdint>
#include <optional>

enum class TFeed { More, Complete, Error };

// What the answer must match: the served request's station and function; a
// system request accepts any function code.
struct TExpect {
    uint8_t STATION = 0;
    uint8_t FUNC = 0;
    bool ANY_FUNC = false;
};

class TFrameReceiver {
public:
    static constexpr int BUFLEN = SIZEBUF + 1; // indices 0..SIZEBUF

    // A new answer: phase IN_ADRESS, nothing taken.
    void start(const TFraming& framing, const TExpect& expect);
    // Nothing is taken until the next start (phase START_PRM).
    void stop();

    // Takes one chunk as it arrived, at most room() bytes of it (the rest is
    // ignored). Bytes after a completed answer or an error in the same chunk
    // are ignored too. While stopped, after an error and after completion
    // nothing more is taken: More while stopped, Error after an error,
    // Complete after completion.
    //
    // Per chunk, as the terminal's framing has it: the station is looked for
    // only in a chunk of at least two bytes at the address phase, and the
    // station and function are looked for only within the chunk at hand.
    TFeed feed(const uint8_t* bytes, int n);

    TPhase_prm_modbus phase() const { return phase_; }
    bool taking() const { return phase_ != START_PRM && phase_ != IN_ERROR && !done_; }
    bool complete() const { return done_; }
    int room() const { return BUFLEN - count_; }
    // Index of the next byte of the answer (CURRENT_COUNT); the whole frame's
    // length once complete.
    uint16_t count() const { return uint16_t(count_); }
    uint16_t length() const { return length_; } // the announced data length (LENGTH_DATA_PRM)
    uint8_t func() const { return func_; }      // the function code received (CODE_FUNC_PRM)
    // The start address echoed by an answer without a length (standard framing).
    std::optional<uint16_t> echo() const { return echo_; }
    // After an error: the receive phase in which it was found (the index of
    // its text) and the frame bytes to show (0: none).
    int errorPhase() const { return errorPhase_; }
    int errorBytes() const { return errorBytes_; }
    const uint8_t* frame() const { return buf_.data(); }
    uint8_t* frame() { return buf_.data(); }

private:
    TFeed step(int& end);
    TFeed fail(TPhase_prm_modbus at);
    TFeed takeLength(int i);

    TFraming framing_;
    TExpect expect_;
    TPhase_prm_modbus phase_ = START_PRM;
    bool done_ = false; // the answer is complete (the phase stays IN_KS_LO)
    int count_ = 0;
    uint16_t length_ = 0;
    int dataEnd_ = 0; // index of the last data byte
    uint8_t func_ = 0;
    uint16_t ksum_ = 0;
    uint16_t crc_ = 0;
    std::optional<uint16_t> echo_;
    int errorPhase_ = 0;
    int errorBytes_ = 0;
    std::array<uint8_t, BUFLEN> buf_{};
};
