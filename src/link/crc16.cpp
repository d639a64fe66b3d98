/*
 * Computes one CRC by two table methods that give the same result. The tables are built at compile
 * time, the byte tables being cut from the word table, so the two cannot drift apart. The
 * whole-buffer functions start at CRC16_INIT and return it unchanged when n is 0; complementing is
 * left to the caller.
 */
#include "link/crc16.h"

#include <array>

namespace {

constexpr std::array<uint16_t, 256> makeWordTable()
{
    std::array<uint16_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i) {
        uint16_t c = uint16_t(i);
        // Eight shifts, one for each bit of the index, low bit first: entry 1 becomes 0xC0C1.
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? uint16_t((c >> 1) ^ 0xA001) : uint16_t(c >> 1);
        t[i] = c;
    }
    return t;
}

constexpr std::array<uint16_t, 256> WORD_TABLE = makeWordTable();

// The split tables hold the two bytes of each word-table entry: the register's
// low byte takes the entry's low byte (after the shift), its high byte the
// entry's high byte.
constexpr std::array<uint8_t, 256> makeByteTable(bool high)
{
    std::array<uint8_t, 256> t{};
    for (unsigned i = 0; i < 256; ++i)
        t[i] = high ? uint8_t(WORD_TABLE[i] >> 8) : uint8_t(WORD_TABLE[i]);
    return t;
}

constexpr std::array<uint8_t, 256> TABLE_LO = makeByteTable(false);
constexpr std::array<uint8_t, 256> TABLE_HI = makeByteTable(true);

} // namespace

uint16_t CRC16_UPDATE(uint16_t crc, uint8_t b)
{
    return uint16_t((crc >> 8) ^ WORD_TABLE[(crc ^ b) & 0xFF]);
}

uint16_t CRC16_SPLIT_UPDATE(uint16_t crc, uint8_t b)
{
    const uint8_t lo = uint8_t(crc);
    const uint8_t hi = uint8_t(crc >> 8);
    const uint8_t index = uint8_t(lo ^ b);
    // From 0xFFFF with byte 0xFE the index is 0x01, so the low byte is 0xFF ^ 0xC1 = 0x3E and the
    // high byte 0xC0. The word table gives the same 0xC03E.
    const uint8_t newLo = uint8_t(hi ^ TABLE_LO[index]);
    const uint8_t newHi = TABLE_HI[index];
    return uint16_t((newHi << 8) | newLo);
}

uint16_t CRC16(const uint8_t* data, size_t n)
{
    uint16_t crc = CRC16_INIT;
    for (size_t i = 0; i < n; ++i)
        crc = CRC16_UPDATE(crc, data[i]);
    return crc;
}

uint16_t CRC16_SPLIT(const uint8_t* data, size_t n)
{
    uint16_t crc = CRC16_INIT;
    for (size_t i = 0; i < n; ++i)
        crc = CRC16_SPLIT_UPDATE(crc, data[i]);
    return crc;
}
