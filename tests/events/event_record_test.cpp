/*
 * Checks the byte forms of the two event records: TEvent as stored in files, and TEvent_native in
 * both its fixed form and its variable-length wire form. Each record is stored, compared with
 * bytes worked out by hand and loaded back, so a change in field order, width or byte order fails
 * here.
 */
#include "events/event.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// Unsigned bytes compare directly with the hex values in the tests.
std::vector<uint8_t> bytes(const QByteArray& a)
{
    return {a.begin(), a.end()};
}

} // namespace

TEST(EventRecord, TEventRoundTripIsPackedLittleEndian)
{
    TEvent ev;
    // The milliseconds take two bytes, low byte first, and the other six parts one each, so the
    // clock fills bytes 0 to 7.
    ev.CLOCK = {0x0102, 3, 4, 5, 6, 7, 8};
    ev.SOURCE = 0x11223344;
    ev.TIP = 4;
    ev.CODE = -2;
    ev.DATA = 7;
    ev.COUNT = 5;
    ev.BITMASK = 0x80000001;
    ev.NUMBER = 0x0A0B;
    ev.KS_VALID = true;

    uint8_t raw[TEvent::SIZE + 1];
    raw[TEvent::SIZE] = 0xEE; // the record must not write past its size
    ev.store(raw);
    EXPECT_EQ(raw[TEvent::SIZE], 0xEE);
    const std::vector<uint8_t> head(raw, raw + 16);
    EXPECT_EQ(head, (std::vector<uint8_t>{0x02, 0x01, 3, 4, 5, 6, 7, 8, 0x44, 0x33, 0x22, 0x11, 4, 0, 0, 0}));
    EXPECT_EQ(raw[16], 0xFE); // CODE -2
    EXPECT_EQ(raw[19], 0xFF);
    EXPECT_EQ(raw[28], 0x01); // BITMASK
    EXPECT_EQ(raw[31], 0x80);
    EXPECT_EQ(raw[32], 0x0B); // NUMBER
    EXPECT_EQ(raw[36], 1);    // KS_VALID

    TEvent back;
    back.load(raw);
    EXPECT_EQ(back, ev);
    back.KS_VALID = false;
    EXPECT_FALSE(back == ev);
}

TEST(EventRecord, NativeRoundTripAndSize)
{
    TEvent_native e;
    e.OFFSET = 0x4123;
    e.CLOCK = {999, 59, 59, 23, 31, 12, 99};
    e.SOURCE = 23;
    e.TIP = 4;
    e.CODE = 1;
    e.DATA = 7;
    e.COUNT = 3;
    e.BUF = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    // The fixed form stores KS as given, without checking that it matches the contents.
    e.KS = 0x5A;

    uint8_t raw[TEvent_native::SIZE + 1];
    raw[TEvent_native::SIZE] = 0xEE;
    e.store(raw);
    EXPECT_EQ(raw[TEvent_native::SIZE], 0xEE);
    EXPECT_EQ(raw[0], 0x23);
    EXPECT_EQ(raw[1], 0x41);
    EXPECT_EQ(raw[10], 23);
    EXPECT_EQ(raw[15], 1);
    EXPECT_EQ(raw[24], 10);
    EXPECT_EQ(raw[25], 0x5A);
    TEvent_native back;
    back.load(raw);
    EXPECT_EQ(back, e);
}

// The wire form sends the clock only when bits 14-15 of the offset word are 00,
// and its check byte is the sum of the bytes before it.
TEST(EventRecord, NativeWireForm)
{
    struct Case {
        uint16_t offset;
        uint8_t count;
        std::vector<uint8_t> wire;
    };
    // The check byte keeps the low 8 bits of the sum. In the second case the bytes add up to 463,
    // and 463 - 256 = 207, or CF. The last case asks for 12 additional bytes from a buffer of 10,
    // so two zeros are supplied.
    const Case cases[] = {
        {0x8005, 0, {0x05, 0x80, 23, 4, 1, 7, 0, 0xA8}},
        {0x4005, 2, {0x05, 0x40, 23, 4, 1, 7, 2, 0xAA, 0xBB, 0xCF}},
        {0x0001, 0, {0x01, 0x00, 0x02, 0x00, 3, 4, 5, 6, 7, 8, 23, 4, 1, 7, 0, 0x47}},
        // additional bytes past the buffer go as zeros
        {0x8000, 12, {0x00, 0x80, 23, 4, 1, 7, 12, 0xAA, 0xBB, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x14}},
    };
    for (const Case& c : cases) {
        TEvent_native e;
        e.OFFSET = c.offset;
        e.CLOCK = {2, 3, 4, 5, 6, 7, 8};
        e.SOURCE = 23;
        e.TIP = 4;
        e.CODE = 1;
        e.DATA = 7;
        e.COUNT = c.count;
        e.BUF[0] = 0xAA;
        e.BUF[1] = 0xBB;
        // Must follow the last field change, since the sum covers the fields as they are now.
        e.SET_KS();
        EXPECT_EQ(bytes(e.WIRE()), c.wire) << "offset " << c.offset << " count " << int(c.count);
    }
}
