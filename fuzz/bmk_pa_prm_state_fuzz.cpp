// Reads arbitrary bytes as the auxiliary receiver analysis window's state
// file, as a damaged or hostile file would present them. A file that is
// accepted must be exactly 1090 bytes with 1090 in its first field, must hold
// only values that are safe as counts, indices and divisors, and must be
// written back byte for byte.
#include "auxiliary/bmk_pa_prm_state.h"
#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    TBmkPaPrmState s;
    if (PARSE_BMK_PA_PRM_STATE(bytes, s) != TBmkStateLoad::ok)
        return 0;
    if (size != TBmkPaPrmState::SIZE || s.ID_CLASS != TBmkPaPrmState::ID)
        __builtin_trap();
    if (s.COUNT_LUCH < 0 || s.COUNT_LUCH > BMK_MAX_CHANNELS || !(s.TD_NCH > 0.0) || !std::isfinite(s.KMSHT) ||
        s.KMSHT == 0.0 || s.START_INDEX < 0 || s.START_INDEX >= BMK_BEAM_SAMPLES)
        __builtin_trap();
    if (s.bytes() != bytes)
        __builtin_trap();
    TBmkPaPrmState again;
    if (PARSE_BMK_PA_PRM_STATE(s.bytes(), again) != TBmkStateLoad::ok || !(again.bytes() == bytes))
        __builtin_trap();
    return 0;
}
