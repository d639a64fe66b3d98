#pragma once
// How frames are laid out on the current link, chosen once from the transport
// mode and the address and count widths: the terminal's own framing (answers
// carry a length and a complemented checksum, high byte first) or the standard
// Modbus layout (codes 0, 5 and 6 answer with an address echo, the checksum
// arrives low byte first and uncomplemented). The builder and the receiver
// read this struct; neither asks which mode the link is in.
#include "link/link_types.h"

#include <cstdint>

struct TFraming {
    uint8_t ADDRESS_BYTES = 0; // start-address bytes in a request (0..2)
    uint8_t COUNT_BYTES = 0;   // byte-count bytes in a request and an answer (0..2)
    // The running checksum: the word table or the split tables (same result).
    uint16_t (*CRC_STEP)(uint16_t crc, uint8_t b) = nullptr;
    bool ECHO_CODES = false;     // codes 0, 5, 6 answer with an address echo, not a length
    bool KS_LOW_FIRST = false;   // the answer's checksum comes low byte first …
    bool KS_COMPLEMENTED = true; // … and complemented
    // Index of the first data byte of a request.
    int HEADER_SIZE() const { return 2 + ADDRESS_BYTES + COUNT_BYTES; }
    // Whether an answer to this code (exception bit cleared) announces its length.
    bool CARRIES_LENGTH(uint8_t code) const { return !(ECHO_CODES && (code == 0 || code == 5 || code == 6)); }
};

// The framing of a link in this transport mode with these widths (each 0..2).
TFraming FRAMING_FOR(TMode_io mode, uint8_t addressBytes, uint8_t countBytes);
