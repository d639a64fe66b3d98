#pragma once
// The terminal's clock record (8 bytes on the wire and in files).
#include "model/bytes.h"
#include <array>

struct TClock {
    static constexpr size_t SIZE = 8; // SIZE_CLOCK
    uint16_t MSEC = 0;
    uint8_t SEC = 0;
    uint8_t MIN = 0;
    uint8_t HOUR = 0;
    uint8_t DAY = 0;
    uint8_t MONTH = 0;
    uint8_t YEAR = 0; // year of the century: 2000 + YEAR

    void load(const uint8_t* b) {
        TByteReader r(b, SIZE);
        MSEC = r.u16(); SEC = r.u8(); MIN = r.u8(); HOUR = r.u8();
        DAY = r.u8(); MONTH = r.u8(); YEAR = r.u8();
    }
    void store(uint8_t* b) const {
        TByteWriter w(b, SIZE);
        w.u16(MSEC); w.u8(SEC); w.u8(MIN); w.u8(HOUR); w.u8(DAY); w.u8(MONTH); w.u8(YEAR);
    }
    friend bool operator==(const TClock&, const TClock&) = default;
};
