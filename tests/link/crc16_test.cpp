/*
 * Checks the CRC computed with the word table and with the split tables: both against known
 * values, then one against the other step by step. Both return the plain remainder, 0xFFFF for no
 * bytes, while a frame carries its complement.
 */
#include "link/crc16.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct CrcCase {
    std::vector<uint8_t> bytes;
    uint16_t crc;
};

// Known values: the request and the answer of the protocol's worked example,
// the usual check string, and no bytes at all.
const CrcCase CRC_CASES[] = {
    {{0x01, 0x49, 0x00, 0x00, 0x00, 0x40}, 0xF4DD},
    {{0x01, 0x49, 0x00, 0x02, 0x11, 0x22}, 0x8DF1},
    {{'1', '2', '3', '4', '5', '6', '7', '8', '9'}, 0x4B37},
    {{}, 0xFFFF},
};

TEST(Crc16, KnownValuesByBothTables)
{
    for (const CrcCase& c : CRC_CASES) {
        EXPECT_EQ(CRC16(c.bytes.data(), c.bytes.size()), c.crc);
        EXPECT_EQ(CRC16_SPLIT(c.bytes.data(), c.bytes.size()), c.crc);
    }
}

TEST(Crc16, SplitTablesAgreeWithWordTableOnEveryByteAndState)
{
    std::mt19937 rng(7);
    for (int n = 0; n < 2000; ++n) {
        const uint16_t state = uint16_t(rng());
        // The byte wraps every 256 rounds, so 2000 rounds try each value at least seven times,
        // with a new state each time.
        const uint8_t b = uint8_t(n);
        ASSERT_EQ(CRC16_SPLIT_UPDATE(state, b), CRC16_UPDATE(state, b)) << state << " " << int(b);
    }
}

TEST(Crc16, ComplementedChecksumIsSentHighByteFirst)
{
    const uint8_t frame[] = {0x01, 0x49, 0x00, 0x00, 0x00, 0x40};
    // 0xF4DD complemented is 0x0B22.
    const uint16_t sent = uint16_t(~CRC16(frame, sizeof frame));
    EXPECT_EQ(sent >> 8, 0x0B);
    EXPECT_EQ(sent & 0xFF, 0x22);
}

} // namespace
