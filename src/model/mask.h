#pragma once
// A command mask as the editors show it: four check lists of eight items,
// "ПА01"…"ПА08", "ПА09"…"ПА16", … "ПА25"…"ПА32"; item j of list k is bit
// 8k + j of the 32-bit mask (bit 0 is command 1). A second set of lists shows
// commands 33…64 with the same rule over a second word.
#include <QString>
#include <QStringList>
#include <cstdint>

inline constexpr int MASK_LISTS = 4;
inline constexpr int MASK_ITEMS = 8;

// "ПА05" for command 5, "ПА33" for 33.
QString commandText(int command);
// The items of list 0…3; first is the command of bit 0 (1 or 33).
QStringList maskListItems(int list, int first = 1);
// Bit 8·list + item of the mask.
constexpr int maskBitIndex(int list, int item) { return MASK_ITEMS * list + item; }
constexpr bool maskBit(uint32_t mask, int list, int item) { return (mask >> maskBitIndex(list, item)) & 1u; }
constexpr uint32_t withMaskBit(uint32_t mask, int list, int item, bool on)
{
    const uint32_t bit = 1u << maskBitIndex(list, item);
    return on ? (mask | bit) : (mask & ~bit);
}
// The commands set in the mask, as the listing shows them: "ПА01, ПА05" (empty: "нет").
QString maskListingText(uint32_t mask, int first = 1);
