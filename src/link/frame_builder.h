#pragma once
// Builds a request frame: station, function, the start address and byte count
// in the widths of the framing (high byte first), the data the owner already
// wrote after the header, and the complemented checksum, high byte first.
#include "link/framing.h"

#include <cstdint>

struct TRequestHeader {
    uint8_t STATION = 0;
    uint8_t FUNC = 0;
    uint16_t START = 0;
    uint16_t COUNT = 0;
};

// Fills the header in frame[0 .. HEADER_SIZE()) and the checksum after the
// dataLength data bytes at frame[HEADER_SIZE()]; returns the frame's length.
// The caller's buffer holds HEADER_SIZE() + dataLength + 2 bytes. With two
// address and two count bytes, a code that announces no length keeps in the
// count field what the owner wrote there.
int BUILD_REQUEST_FRAME(const TFraming& f, const TRequestHeader& h, int dataLength, uint8_t* frame);
