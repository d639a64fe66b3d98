/*
 * Loads a clock from raw bytes, 0xE7 0x03 giving 999 milliseconds, and stores the same bytes back.
 */
#include "model/clock.h"
#include <gtest/gtest.h>

TEST(Clock, RoundTripIsLittleEndian)
{
    const uint8_t raw[8] = {0xE7, 0x03, 9, 5, 14, 3, 3, 5};
    TClock c;
    c.load(raw);
    EXPECT_EQ(c.MSEC, 999);
    EXPECT_EQ(c.HOUR, 14);
    EXPECT_EQ(c.YEAR, 5);
    uint8_t back[8] = {};
    c.store(back);
    EXPECT_EQ(0, memcmp(raw, back, 8));
}
