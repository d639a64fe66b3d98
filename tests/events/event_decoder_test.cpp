/*
 * Feeds hand-built journal entries to the event decoder one byte at a time and checks the result
 * per byte, the stored event and the decoder's clock state. An entry opens with two offset bytes;
 * the top bit of the second tells a relative offset from a full clock that follows. Then come
 * source, type, code, data, a count, that many extra bytes and a check byte. The decoder keeps its
 * phase, base clock and running offset between calls, so the order of feeds matters. Each fixture
 * test starts with a new store and decoder, but cases looped inside one test share them.
 */
#include "events/event_decoder.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// An entry with no clock: the offset, the five header bytes, the additional
// data and a check byte that is right unless told otherwise.
Bytes entry(
    uint16_t offset, uint8_t source, uint8_t tip, uint8_t code, uint8_t data, const Bytes& extra = {}, int ksDelta = 0)
{
    // The offset goes low byte first, and bit 7 of the second byte marks it as relative, so the
    // offset must stay below 0x8000. 700 is 0x02BC and becomes 0xBC, 0x82.
    Bytes b = {uint8_t(offset), uint8_t(0x80 | (offset >> 8)), source, tip, code, data, uint8_t(extra.size())};
    b.insert(b.end(), extra.begin(), extra.end());
    // The check byte is the sum of all bytes before it, modulo 256, so extra data has to be in
    // place first.
    uint8_t ks = 0;
    for (uint8_t v : b)
        ks = uint8_t(ks + v);
    b.push_back(uint8_t(ks + ksDelta));
    return b;
}

// An entry with an absolute clock (a supervisor mode event).
Bytes clockEntry(const TClock& c)
{
    // With the top bit of the second byte clear, the decoder expects TClock::SIZE clock bytes
    // before the source.
    Bytes b = {0, 0};
    uint8_t raw[TClock::SIZE];
    c.store(raw);
    b.insert(b.end(), raw, raw + TClock::SIZE);
    for (uint8_t v : {16, 16, 1, 1, 0})
        b.push_back(v);
    uint8_t ks = 0;
    for (uint8_t v : b)
        ks = uint8_t(ks + v);
    b.push_back(ks);
    return b;
}

class Decoder : public ::testing::Test {
protected:
    // Keeps one result per byte fed, so back() is the verdict on the check byte when the input
    // ends on an entry boundary.
    std::vector<TEvInData> feed(const Bytes& b)
    {
        std::vector<TEvInData> out;
        for (uint8_t v : b)
            out.push_back(dec.UNPACK_VECT_EVENT(v));
        return out;
    }
    // Refers to the store's own slot, so a reference kept across later feeds can show a newer
    // event once the store wraps.
    const TEvent& last() const { return store->EVENTSY(store->LAST_INDEX_EVENT()); }

    // Must stay declared before dec: members are initialised in this order and the decoder is
    // built from *store.
    std::unique_ptr<TEventStore> store = std::make_unique<TEventStore>();
    TEventDecoder dec{*store};
    const TClock base{250, 30, 59, 23, 31, 12, 25}; // 23:59:30.250, 31 Dec 2025
};

} // namespace

TEST_F(Decoder, WorkedExampleDecodesAndLightsItsLamp)
{
    feed(clockEntry(base));
    // Source 0x17 is 23 and the offset is 5 ms. The seven bytes before the last add up to 0xA8.
    const Bytes example = {0x05, 0x80, 0x17, 0x04, 0x01, 0x07, 0x00, 0xA8};
    const auto results = feed(example);
    EXPECT_EQ(
        results, (std::vector<TEvInData>{INNOEVENT, INEVENT, INEVENT, INEVENT, INEVENT, INEVENT, INEVENT, INEVENT}));
    // The clock entry is itself stored as an event, hence two.
    ASSERT_EQ(store->COUNT_EVENT(), 2);
    const TEvent& ev = last();
    EXPECT_EQ(ev.SOURCE, 23);
    EXPECT_EQ(ev.TIP, 4);
    EXPECT_EQ(ev.CODE, 1);
    EXPECT_EQ(ev.DATA, 7);
    EXPECT_EQ(ev.COUNT, 0);
    EXPECT_TRUE(ev.KS_VALID);
    EXPECT_EQ(ev.CLOCK, (TClock{255, 30, 59, 23, 31, 12, 25}));
    // Compares the whole word, so any other lamp lit in entry 9 would fail too.
    EXPECT_EQ(store->VKLKPA(9), 1u << 6);

    // The offset stays in the running total: the next entry counts from there.
    feed(example);
    // Two offsets of 5 ms on a base of 250 ms give 260.
    EXPECT_EQ(last().CLOCK.MSEC, 260);
    EXPECT_EQ(dec.TIME_TOTAL(), 10u);
}

TEST_F(Decoder, BadCheckByteIsKeptButLightsNoLamp)
{
    // The worked example with its check byte one too high.
    const auto results = feed({0x05, 0x80, 0x17, 0x04, 0x01, 0x07, 0x00, 0xA9});
    EXPECT_EQ(results.back(), INERRORKS);
    ASSERT_EQ(store->COUNT_EVENT(), 1);
    EXPECT_FALSE(last().KS_VALID);
    EXPECT_EQ(last().SOURCE, 23);
    for (int i = 0; i < TEventStore::N_VKLKPA; ++i)
        EXPECT_EQ(store->VKLKPA(i), 0u) << "entry " << i;
}

// A clock byte out of range abandons the entry; the next byte starts a new one
// and the base clock and running offset stay as they were.
TEST_F(Decoder, ClockOutOfRangeAbandonsTheEntry)
{
    struct Case {
        const char* what;
        int index; // byte of the clock
        uint8_t value;
        bool accepted;
    };
    const Case cases[] = {
        {"msec 1000", 1, 0x03, false}, // with low byte 0xE8
        {"msec 999", 1, 0x03, true},   // with low byte 0xE7
        {"sec 60", 2, 60, false},
        {"sec 59", 2, 59, true},
        {"min 60", 3, 60, false},
        {"min 59", 3, 59, true},
        {"hour 24", 4, 24, false},
        {"hour 23", 4, 23, true},
        {"day 32", 5, 32, false},
        {"day 31", 5, 31, true},
        {"month 13", 6, 13, false},
        {"month 12", 6, 12, true},
        {"year 100", 7, 100, false},
        {"year 99", 7, 99, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the store and resetting the decoder are separate steps, and both are needed: an
        // accepted case leaves the decoder in the middle of an entry.
        store->CLEAR();
        dec.reset();
        feed(clockEntry(base));
        feed(entry(100, 23, 4, 1, 7));
        // A valid clock, milliseconds low byte first: 0x03E7 is 999. Each case then spoils or
        // limits one field.
        uint8_t clock[TClock::SIZE] = {0xE7, 0x03, 1, 2, 3, 4, 5, 6};
        // Milliseconds can only be judged once the high byte arrives, so the low byte decides
        // between 999 and 1000 (0x03E8).
        if (c.index == 1)
            clock[0] = c.accepted ? 0xE7 : 0xE8;
        else
            clock[c.index] = c.value;
        Bytes b = {0x00, 0x00};
        b.insert(b.end(), clock, clock + c.index + 1); // up to the byte under test
        feed(b);
        if (c.accepted) {
            // Year is the last clock byte, so accepting it moves on to the source; earlier fields
            // leave the decoder inside the clock.
            EXPECT_EQ(dec.PHASE(), c.index == 7 ? UNPHSOURCE : UNPHCLOCK);
            continue;
        }
        EXPECT_EQ(dec.PHASE(), UNPHTIME_LO);
        EXPECT_EQ(dec.CLOCK(), base);
        EXPECT_EQ(dec.TIME_TOTAL(), 100u);
        feed(entry(20, 23, 4, 1, 8));
        ASSERT_EQ(store->COUNT_EVENT(), 3);
        const TEvent& ev = store->EVENTSY(2);
        EXPECT_EQ(ev.DATA, 8);
        EXPECT_TRUE(ev.KS_VALID);
        // 250 from the base, 100 from the entry before the abandoned one and 20 from this one.
        EXPECT_EQ(ev.CLOCK.MSEC, 370);
    }
}

TEST_F(Decoder, AbsoluteClockResetsTheRunningOffset)
{
    feed(clockEntry(base));
    feed(entry(700, 23, 4, 1, 7));
    const TClock next{0, 1, 2, 3, 4, 5, 26};
    feed(clockEntry(next));
    EXPECT_EQ(last().CLOCK, next);
    EXPECT_EQ(dec.TIME_TOTAL(), 0u);
    feed(entry(4095, 23, 4, 1, 7));
    // The earlier 700 ms no longer counts: 4095 ms on second 1 gives second 5 and 95 ms.
    EXPECT_EQ(last().CLOCK, (TClock{95, 5, 2, 3, 4, 5, 26}));
}

// 61 000 ms of offsets over several entries carry across the year end.
TEST_F(Decoder, OffsetsCarryAcrossTheYearEnd)
{
    // 23:59:30 plus 15 × 4000 + 1000 ms is 00:00:31 on 1 January.
    feed(clockEntry({0, 30, 59, 23, 31, 12, 25}));
    for (int i = 0; i < 15; ++i)
        feed(entry(4000, 23, 4, 1, 7));
    feed(entry(1000, 23, 4, 1, 7));
    EXPECT_EQ(dec.TIME_TOTAL(), 61000u);
    EXPECT_EQ(last().CLOCK, (TClock{0, 31, 0, 0, 1, 1, 26}));
}

TEST(AdvanceClock, CarriesEveryField)
{
    struct Case {
        const char* what;
        TClock base;
        uint64_t msec;
        TClock expected;
    };
    // Years have two digits, so 99 wraps to 0. Months 0 and 13 must also carry without failing:
    // day 31 of month 13 rolls into January of the next year. The ull suffix is needed because 59
    // days are 5 097 600 000 ms, more than 32 bits hold.
    const Case cases[] = {
        {"year end", {0, 30, 59, 23, 31, 12, 25}, 61000, {0, 31, 0, 0, 1, 1, 26}},
        {"century end", {999, 59, 59, 23, 31, 12, 99}, 1, {0, 0, 0, 0, 1, 1, 0}},
        {"no carry", {1, 2, 3, 4, 5, 6, 7}, 998, {999, 2, 3, 4, 5, 6, 7}},
        {"leap February", {0, 0, 0, 23, 28, 2, 24}, 3600000, {0, 0, 0, 0, 29, 2, 24}},
        {"common February", {0, 0, 0, 23, 28, 2, 25}, 3600000, {0, 0, 0, 0, 1, 3, 25}},
        {"30-day month", {0, 0, 0, 12, 30, 4, 25}, 86400000, {0, 0, 0, 12, 1, 5, 25}},
        {"several months", {0, 0, 0, 0, 1, 1, 25}, 59ull * 86400000, {0, 0, 0, 0, 1, 3, 25}},
        {"unset clock", {}, 86400000, {0, 0, 0, 0, 1, 0, 0}},
        {"month 0", {0, 0, 0, 0, 31, 0, 25}, 86400000, {0, 0, 0, 0, 1, 1, 25}},
        {"month 13", {0, 0, 0, 0, 31, 13, 25}, 86400000, {0, 0, 0, 0, 1, 1, 26}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ADVANCE_CLOCK(c.base, c.msec), c.expected) << c.what;
}

TEST_F(Decoder, AdditionalDataByCount)
{
    struct Case {
        int count;
        uint32_t bitmask;
        int32_t data;
        int32_t number;
    };
    // Extra bytes are 1, 2, 3 and so on, so the values show which bytes went where, low byte
    // first. For count 7, bytes 1 to 4 form the bitmask, byte 5 replaces the header's data and
    // bytes 6 and 7 form the number. Counts with no known layout leave the header's data at 7 and
    // the other fields at 0.
    const Case cases[] = {
        {0, 0, 7, 0},
        {1, 0, 7, 0},
        {2, 0, 7, 0x0201},
        {3, 0, 7, 0},
        {4, 0x0201, 7, 0x0403},
        {5, 0x0201, 3, 0x0504},
        {6, 0x04030201, 7, 0x0605},
        {7, 0x04030201, 5, 0x0706},
        {8, 0, 7, 0},
        {255, 0, 7, 0},
    };
    for (const Case& c : cases) {
        Bytes extra;
        for (int i = 0; i < c.count; ++i)
            extra.push_back(uint8_t(i + 1));
        const auto results = feed(entry(1, 23, 4, 1, 7, extra));
        EXPECT_EQ(results.back(), INEVENT) << "count " << c.count;
        // Shows that the extra bytes were consumed even when their layout is not used; otherwise
        // the next case would start out of step.
        EXPECT_EQ(dec.PHASE(), UNPHTIME_LO);
        const TEvent& ev = last();
        EXPECT_EQ(ev.COUNT, c.count);
        EXPECT_EQ(ev.BITMASK, c.bitmask) << "count " << c.count;
        EXPECT_EQ(ev.DATA, c.data) << "count " << c.count;
        EXPECT_EQ(ev.NUMBER, c.number) << "count " << c.count;
        EXPECT_TRUE(ev.KS_VALID);
    }
    EXPECT_EQ(store->COUNT_EVENT(), int(std::size(cases)));
}

TEST_F(Decoder, InvalidTypeOrSourceIsDropped)
{
    struct Case {
        uint8_t source;
        uint8_t tip;
        bool kept;
    };
    // Kept sources run from 16 to 31, and kept types are single bits from 1 to 32; 3 has two bits
    // set and 64 lies above the range.
    const Case cases[] = {
        {16, 1, true},
        {31, 32, true},
        {23, 2, true},
        {23, 8, true},
        {23, 16, true},
        {15, 4, false},
        {32, 4, false},
        {36, 4, false},
        {0, 4, false},
        {23, 0, false},
        {23, 3, false},
        {23, 64, false},
        {23, 255, false},
    };
    for (const Case& c : cases) {
        const int before = store->COUNT_EVENT();
        const auto results = feed(entry(1, c.source, c.tip, 1, 1));
        // INERRORKS alone does not say whether the event was stored: a wrong check byte keeps it,
        // a bad source or type does not. The check byte is right here.
        EXPECT_EQ(results.back(), c.kept ? INEVENT : INERRORKS) << int(c.source) << "/" << int(c.tip);
        EXPECT_EQ(store->COUNT_EVENT(), before + (c.kept ? 1 : 0)) << int(c.source) << "/" << int(c.tip);
    }
}

// A whole-journal replay restarts at an entry boundary even when the last page
// broke off inside an entry.
TEST_F(Decoder, ResetReturnsToAnEntryBoundary)
{
    feed(clockEntry(base));
    const Bytes whole = entry(5, 23, 4, 1, 7);
    // Stops after offset, source and type, so the decoder is waiting for the code.
    feed(Bytes(whole.begin(), whole.begin() + 4)); // half an entry
    ASSERT_NE(dec.PHASE(), UNPHTIME_LO);

    dec.reset();
    EXPECT_EQ(dec.PHASE(), UNPHTIME_LO);
    EXPECT_EQ(dec.TIME_TOTAL(), 0u);
    EXPECT_EQ(dec.CLOCK(), TClock{});
    const auto results = feed(whole);
    EXPECT_EQ(results.front(), INNOEVENT);
    EXPECT_EQ(results.back(), INEVENT);
    // Reset leaves the store alone: the clock event is still there beside the new one.
    ASSERT_EQ(store->COUNT_EVENT(), 2);
    EXPECT_EQ(last().DATA, 7);
    EXPECT_TRUE(last().KS_VALID);
    // The base clock is gone as well, so the 5 ms offset counts from an all-zero clock.
    EXPECT_EQ(last().CLOCK, (TClock{5, 0, 0, 0, 0, 0, 0}));
}

TEST_F(Decoder, StoreWrapsAfterMaxEvents)
{
    const Bytes one = entry(0, 23, 4, 2, 7);
    for (int i = 0; i < TEventStore::MAX_EVENT; ++i)
        for (uint8_t v : one)
            dec.UNPACK_VECT_EVENT(v);
    EXPECT_EQ(store->COUNT_EVENT(), TEventStore::MAX_EVENT);
    // The write index is already back at 0 while the count stays at the maximum.
    EXPECT_EQ(store->CURRENT_INDEX_EVENT(), 0);

    feed(entry(0, 23, 4, 2, 9));
    EXPECT_EQ(store->COUNT_EVENT(), TEventStore::MAX_EVENT);
    EXPECT_EQ(store->CURRENT_INDEX_EVENT(), 1);
    EXPECT_EQ(store->LAST_INDEX_EVENT(), 0);
    // The extra event replaced the oldest one in slot 0; slot 1 still holds the first round's
    // data.
    EXPECT_EQ(store->EVENTSY(0).DATA, 9);
    EXPECT_EQ(store->EVENTSY(1).DATA, 7);
}
