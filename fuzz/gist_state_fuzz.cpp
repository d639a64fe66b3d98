// Reads arbitrary bytes as the histogram part of a window state file, as a
// damaged or hostile file would present them. Whatever is accepted must be
// within the indicators' ranges, and storing what was loaded and loading it
// again must give the same bytes.
#include "analysis/gist_page.h"
#include <cstddef>
#include <cstdint>

namespace {
void check(const TGist& g)
{
    if (g.COUNT() < 0 || g.COUNT() > MAX_FILTERS || g.BOUND() < GIST_MIN_BOUND || g.LMAX() < 0)
        __builtin_trap();
    for (int i = 0; i < MAX_FILTERS; ++i) {
        if (g.GETLIMPA(i) < 0 || g.GETLIMPA(i) > g.BOUND() || g.GETLIMPA_LO(i) > g.GETLIMPA(i))
            __builtin_trap();
        if (g.LCUR(i) < 0 || g.LCUR(i) > g.LMAX())
            __builtin_trap();
        (void)g.rowPlan(i);
    }
    (void)g.scaleXs();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> bytes(data, size);
    TGistPrmPage page;
    page.layout(1000);
    page.loadState(bytes);
    for (const TGist& g : page.gist)
        check(g);
    for (const TLogGist& k : page.ks) {
        check(k);
        if (k.GET_ZAPAS() < 0 || k.GET_ZAPAS() > k.LMAX())
            __builtin_trap();
        (void)k.GET_DB();
    }
    const QByteArray stored = page.storeState();
    TGistPrmPage again;
    if (again.loadState({reinterpret_cast<const uint8_t*>(stored.constData()), size_t(stored.size())}) != 4 ||
        again.storeState() != stored)
        __builtin_trap();

    TGistPrd chart;
    if (chart.LOADSERIAL(bytes) != 0) {
        for (const TToneBar& b : chart.bars())
            if (b.bar.height() < 0)
                __builtin_trap();
        const QByteArray s = chart.SAVESERIAL();
        TGistPrd back;
        if (back.LOADSERIAL({reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size())}) == 0 ||
            back.SAVESERIAL() != s)
            __builtin_trap();
    }
    return 0;
}
