// Feeds arbitrary chunks to the answer receiver, as a broken line or a hostile
// peer might deliver them, in every framing. The first bytes choose the framing
// and what the receiver expects; each later chunk is a length byte and that
// many bytes. A completed answer must lie whole in the buffer and carry a
// checksum that really matches its bytes.
#include "link/crc16.h"
#include "link/frame_receiver.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const uint8_t mode = data[0];
    const TFraming f = FRAMING_FOR(mode & 1 ? IOSTANDART : IOTCP, uint8_t((mode >> 1) % 3), uint8_t((mode >> 3) % 3));
    const TExpect expect{data[1], data[2], (mode & 0x20) != 0};
    static TFrameReceiver rx; // the buffer is large; reuse it across inputs
    rx.start(f, expect);

    size_t at = 3;
    while (at < size) {
        const size_t want = data[at++];
        const size_t n = want < size - at ? want : size - at;
        const int roomBefore = rx.room();
        const TFeed r = rx.feed(data + at, int(n));
        at += n;
        if (rx.count() > TFrameReceiver::BUFLEN || rx.room() < 0 || rx.room() > roomBefore + TFrameReceiver::BUFLEN)
            __builtin_trap();
        if (r == TFeed::Error) {
            if (rx.taking() || rx.errorPhase() < IN_ADRESS || rx.errorPhase() > IN_KS_LO)
                __builtin_trap();
            rx.start(f, expect);
            continue;
        }
        if (r != TFeed::Complete)
            continue;
        // The whole frame: station, function, header, data, two checksum bytes.
        const int len = rx.count();
        const uint8_t* fr = rx.frame();
        if (len < 4 || len > SIZEBUF || fr[0] != expect.STATION)
            __builtin_trap();
        if (!expect.ANY_FUNC && (fr[1] & MASK_FUNC) != (expect.FUNC & MASK_FUNC))
            __builtin_trap();
        if (rx.length() + 4 > len)
            __builtin_trap();
        uint16_t crc = CRC16(fr, size_t(len - 2));
        const uint16_t got =
            f.KS_LOW_FIRST ? uint16_t(fr[len - 2] | (fr[len - 1] << 8)) : uint16_t((fr[len - 2] << 8) | fr[len - 1]);
        if (f.KS_COMPLEMENTED)
            crc = uint16_t(~crc);
        if (got != crc)
            __builtin_trap();
        rx.start(f, expect);
    }
    return 0;
}
