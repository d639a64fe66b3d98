// Feeds arbitrary bytes to the routing table decoder as a terminal or a
// broken line might send them: the grid decoder, the records it keeps, the
// encoder that writes a decoded grid back, and the indication panel's cross
// view of the same bytes. Whatever decodes and encodes must decode again to
// the same grid.
#include "modules/indication_cross.h"
#include "modules/routing.h"
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // A copy of exactly `count` bytes: any read past the count is caught.
    const int count = int(std::min(size, size_t(ROUTER_TABLE_MAX)));
    const std::vector<uint8_t> image(data, data + count);
    const uint8_t* p = image.empty() ? nullptr : image.data();

    const TRouterDecode cut = DECODE_ROUTER(p, count);
    if (cut.OK && (cut.TABLE.USED > count || cut.TABLE.IN.empty() || cut.TABLE.OUT.empty()))
        __builtin_trap();
    for (const TRouterRecord& r : cut.TABLE.RECORDS)
        if (RECORD_FAULT(r, int(cut.TABLE.IN.size()), int(cut.TABLE.OUT.size())))
            __builtin_trap();

    const TRouterGridDecode d = REFRESH_ROUTE(p, count);
    if (d.OK != cut.OK)
        __builtin_trap();
    if (d.OK) {
        for (int row = 0; row < d.GRID.rows(); ++row) {
            (void)ROUTER_ROW_NAME(d.GRID, row);
            (void)ROUTER_ROW_STATUS(d.GRID, row);
        }
        (void)ROUTER_LISTING(d.GRID, 50);
        for (const TRouterSkipped& bad : d.GRID.INVALID)
            (void)ROUTER_INVALID_TEXT(d.GRID, bad);
        for (const TRouterRecord& r : d.GRID.DISABLED)
            (void)ROUTER_DISABLED_TEXT(d.GRID, r);
        // Invalid records never go back unasked; without them the rest must.
        QByteArray again;
        if (!d.GRID.INVALID.empty() && !CODE_FROM_LIST(d.GRID, again))
            __builtin_trap();
        TRouterGrid kept = d.GRID;
        kept.INVALID.clear();
        if (!CODE_FROM_LIST(kept, again)) {
            const TRouterGridDecode back = REFRESH_ROUTE(again);
            if (!back.OK || back.SKIPPED != 0 || !(back.GRID == kept))
                __builtin_trap();
        }
    }

    if (const auto cross = REFRESH_CONNECT(p, count)) {
        for (const QString& t : cross->IN_TEXT)
            if (t.size() > CROSS_TEXT_MAX)
                __builtin_trap();
        (void)CROSS_PICTURE(*cross, CROSS_ANCHORS(ALL_VISIBLE()), CROSS_RECT(), TLineStyle::RIGHT_ANGLED, false);
    }
    return 0;
}
