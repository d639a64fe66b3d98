// Feeds arbitrary answers to the optical block's settings-part assembly: a
// part is taken only whole, continuations must name the start asked, nothing
// is written past a page, and a whole part always has the part's length.
#include "modules/boi_block.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    TBoiPartRead read;
    const int part = data[0] % 3;
    TPage asked = read.start(data[1] % 8, part);
    size_t at = 2;
    static const char* ids[] = {"rdParam_boi_1", "rdParam_boi_2", "rdParam_boi_dop"};
    while (at + 3 <= size && read.active()) {
        const int slot = data[at] % 9;
        const int n = std::min<int>(data[at + 1], int(size - at - 3));
        const bool sameStart = data[at + 2] & 1;
        const uint16_t start = sameStart ? asked.START : uint16_t(data[at + 2] << 4);
        const QString id = QString::fromLatin1(ids[data[at + 2] % 3]);
        const TBoiPartRead::TStep step = read.answer(slot, id, start, data + at + 3, n);
        at += 3 + size_t(n);
        if (step.kind == TBoiPartRead::TStep::complete) {
            const int length = part == 2 ? 1 : int(TParam_boi::PAGE_SIZE);
            if (step.bytes.size() != length)
                __builtin_trap();
            TParam_boi p1, p2;
            TAdditionalParam_boi dop;
            applyBoiPart(part, step.bytes, p1, p2, dop);
            break;
        }
        if (step.kind == TBoiPartRead::TStep::next)
            asked = step.page;
        if (step.kind == TBoiPartRead::TStep::failed)
            break;
    }
    return 0;
}
