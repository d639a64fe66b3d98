#pragma once
// Journal records: the decoded event (also the record of the binary event file)
// and one journal entry in the terminal's own byte layout.
#include "model/clock.h"
#include <QByteArray>
#include <array>
#include <cstdint>

// Event types (TIP), one bit each.
enum : int32_t {
    EV_ALARM = 1,
    EV_WARNING = 2,
    EV_COM_PA = 4, // command
    EV_BLK_PA = 8, // command blocking
    EV_STATE = 16, // mode
    EV_SYS = 32,   // system
    EV_ALL = 127,
};

// CODE of a command event that switched a command on.
constexpr int32_t EVENT_ON_PA = 1;

// Sources with descriptions of their own (the rest are module sources).
constexpr int32_t EV_SOURCE_SUPER = 16; // supervisor
constexpr int32_t EV_SOURCE_PUI = 31;   // front-panel unit

// One decoded journal entry: 37 bytes packed, little-endian.
struct TEvent {
    static constexpr size_t SIZE = 37;
    TClock CLOCK;
    int32_t SOURCE = 0;
    int32_t TIP = 0;
    int32_t CODE = 0;
    int32_t DATA = 0;
    int32_t COUNT = 0;    // number of additional data bytes
    uint32_t BITMASK = 0; // commands, or new state (bits 0-15) and previous state (16-31)
    int32_t NUMBER = 0;
    bool KS_VALID = false; // the check byte matched

    void load(const uint8_t* b);
    void store(uint8_t* b) const;
    friend bool operator==(const TEvent&, const TEvent&) = default;
};

// One journal entry as the terminal keeps and sends it, with its time offset word,
// its absolute clock (sent only when the offset word's bits 14-15 are 00), up to
// MAX_BUF bytes of additional data and its check byte: 26 bytes packed.
// WIRE() gives the bytes the decoder reads; the terminal simulator and the tests
// build journals from these.
struct TEvent_native {
    static constexpr size_t SIZE = 26;
    static constexpr size_t MAX_BUF = 10;
    uint16_t OFFSET = 0; // bits 0-11: milliseconds since the previous entry
    TClock CLOCK;
    uint8_t SOURCE = 0;
    uint8_t TIP = 0;
    uint8_t CODE = 0;
    uint8_t DATA = 0;
    uint8_t COUNT = 0;
    std::array<uint8_t, MAX_BUF> BUF{};
    uint8_t KS = 0;

    bool HAS_CLOCK() const { return (OFFSET & 0xC000) == 0; }
    // KS := the sum, modulo 256, of the wire bytes before it.
    void SET_KS();
    // The entry on the wire; additional bytes past MAX_BUF are sent as 0.
    QByteArray WIRE() const;

    void load(const uint8_t* b);
    void store(uint8_t* b) const;
    friend bool operator==(const TEvent_native&, const TEvent_native&) = default;
};
