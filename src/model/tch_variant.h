#pragma once
// Facts about the voice-channel coding variant (TIPKODCOMM) that more than one
// window needs: the receiver editor and the level histograms agree on them.
#include <cstdint>

// The variant codes that carry a second control-signal threshold ("Пороги 2"
// in the receiver editor, the "КС2" meter of the histograms).
constexpr bool hasSecondThresholds(uint8_t tipKodComm)
{
    return tipKodComm == 12 || tipKodComm == 16 || tipKodComm == 17 || tipKodComm == 18;
}

// Variant 6А (receiver code 14) carries commands 33…64 as well.
constexpr bool hasCommands33to64(uint8_t tipKodCommPrm)
{
    return tipKodCommPrm == 14;
}
