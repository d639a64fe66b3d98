/*
 * Completes a frame in place around data the caller has already written, then seals it with the
 * checksum. The framing must have its CRC_STEP set.
 */
#include "link/frame_builder.h"

#include "link/crc16.h"

int BUILD_REQUEST_FRAME(const TFraming& f, const TRequestHeader& h, int dataLength, uint8_t* frame)
{
    const int a = f.ADDRESS_BYTES;
    const int c = f.COUNT_BYTES;
    frame[0] = h.STATION;
    frame[1] = h.FUNC;
    int p = 2;
    if (a == 2)
        frame[p++] = uint8_t(h.START >> 8);
    if (a >= 1)
        frame[p++] = uint8_t(h.START);
    const bool writeCount = !(a == 2 && c == 2) || f.CARRIES_LENGTH(h.FUNC);
    if (c == 2 && writeCount)
        frame[p] = uint8_t(h.COUNT >> 8);
    // The position moves on even when the count was not written, so the data offset stays the
    // same.
    if (c == 2)
        ++p;
    if (c >= 1 && writeCount)
        frame[p] = uint8_t(h.COUNT);
    if (c >= 1)
        ++p;
    // With a 6-byte header and 4 data bytes, body is 10, the checksum takes indices 10 and 11, and
    // 12 is returned.
    const int body = p + dataLength;
    uint16_t crc = CRC16_INIT;
    for (int i = 0; i < body; ++i)
        crc = f.CRC_STEP(crc, frame[i]);
    crc = uint16_t(~crc);
    frame[body] = uint8_t(crc >> 8);
    frame[body + 1] = uint8_t(crc);
    return body + 2;
}
