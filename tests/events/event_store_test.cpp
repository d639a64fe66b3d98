/*
 * Exercises TEventStore, a fixed-size ring of events that also derives lamp words from the
 * commands it is given. Each ADD_EVENT both writes the next ring slot and may set one bit pattern
 * in a VKLKPA word, so the tests read back slots, indexes and lamps after the same call.
 * RESET_INDIK and CLEAR differ in how much of that shared state they drop.
 */
#include "events/event_store.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

// Fields not listed here, such as NUMBER and CLOCK, keep their TEvent defaults.
TEvent event(int32_t source, int32_t tip, int32_t code, int32_t data, uint32_t bitmask = 0, bool valid = true)
{
    TEvent ev;
    ev.SOURCE = source;
    ev.TIP = tip;
    ev.CODE = code;
    ev.DATA = data;
    ev.BITMASK = bitmask;
    ev.KS_VALID = valid;
    return ev;
}

} // namespace

TEST(EventStore, RingHoldsTheLastMaxEvents)
{
    auto store = std::make_unique<TEventStore>();
    EXPECT_EQ(store->COUNT_EVENT(), 0);
    for (int i = 0; i < TEventStore::MAX_EVENT; ++i) {
        TEvent ev;
        ev.NUMBER = i;
        store->ADD_EVENT(ev);
    }
    EXPECT_EQ(store->COUNT_EVENT(), TEventStore::MAX_EVENT);
    EXPECT_EQ(store->CURRENT_INDEX_EVENT(), 0);
    EXPECT_EQ(store->LAST_INDEX_EVENT(), TEventStore::MAX_EVENT - 1);
    EXPECT_EQ(store->EVENTSY(TEventStore::MAX_EVENT - 1).NUMBER, TEventStore::MAX_EVENT - 1);

    // Three writes past a full ring overwrite slots 0 to 2. Negative numbers cannot be mistaken
    // for the originals, so slot 3 still holding 3 proves that only the oldest were lost.
    // CURRENT_INDEX_EVENT is then 3, the next slot to write, and LAST_INDEX_EVENT is 2, the
    // newest.
    for (int i = 0; i < 3; ++i) {
        TEvent ev;
        ev.NUMBER = -1 - i;
        store->ADD_EVENT(ev);
    }
    EXPECT_EQ(store->COUNT_EVENT(), TEventStore::MAX_EVENT);
    EXPECT_EQ(store->CURRENT_INDEX_EVENT(), 3);
    EXPECT_EQ(store->LAST_INDEX_EVENT(), 2);
    EXPECT_EQ(store->EVENTSY(0).NUMBER, -1);
    EXPECT_EQ(store->EVENTSY(2).NUMBER, -3);
    EXPECT_EQ(store->EVENTSY(3).NUMBER, 3);
}

TEST(EventStore, SlotsOutsideTheRingReadEmpty)
{
    TEventStore store;
    store.ADD_EVENT(event(23, 4, 1, 7));
    EXPECT_EQ(store.EVENTSY(-1), TEvent{});
    EXPECT_EQ(store.EVENTSY(TEventStore::MAX_EVENT), TEvent{});
    EXPECT_EQ(store.VKLKPA(-1), 0u);
    EXPECT_EQ(store.VKLKPA(TEventStore::N_VKLKPA), 0u);
}

TEST(EventStore, ClearEmptiesEventsAndLampsResetIndikOnlyLamps)
{
    TEventStore store;
    store.ADD_EVENT(event(23, 4, 1, 7));
    store.ADD_EVENT(event(17, 4, 1, 1));
    store.RESET_INDIK();
    EXPECT_EQ(store.VKLKPA(9), 0u);
    EXPECT_EQ(store.COUNT_EVENT(), 2);

    // Lights word 9 again, since RESET_INDIK has just put it out and CLEAR would otherwise have no
    // lamp to drop.
    store.ADD_EVENT(event(23, 4, 1, 7));
    store.CLEAR();
    EXPECT_EQ(store.COUNT_EVENT(), 0);
    EXPECT_EQ(store.CURRENT_INDEX_EVENT(), 0);
    EXPECT_EQ(store.LAST_INDEX_EVENT(), 0);
    EXPECT_EQ(store.VKLKPA(9), 0u);
}

TEST(EventStore, CommandLampsBySource)
{
    struct Case {
        TEvent ev;
        int index; // -1: no lamp at all
        uint32_t word;
    };
    // Commands 1 to 32 set bit DATA - 1, so 7 gives 1u << 6; commands 33 to 64 go to a separate
    // word with bit DATA - 33, so 40 gives 1u << 7. Source 36 is different: its BITMASK is the
    // lamp word itself.
    const Case cases[] = {
        {event(23, 4, 1, 7), 9, 1u << 6}, {event(16, 4, 1, 32), 10, 1u << 31}, {event(17, 4, 1, 1), 1, 1},
        {event(36, 4, 1, 0, 0x0005), 1, 0x0005}, {event(18, 4, 1, 2), 4, 1u << 1},
        {event(18, 4, 1, 5), -1, 0}, // port index out of 0..3
        {event(27, 4, 1, 3), 15, 1u << 2}, {event(19, 4, 1, 1), 8, 1}, {event(20, 4, 1, 2), 19, 1u << 1},
        {event(21, 4, 1, 1), 16, 1}, {event(22, 4, 1, 1), 17, 1}, {event(24, 4, 1, 1), 6, 1},
        {event(25, 4, 1, 1), 7, 1}, {event(26, 4, 1, 1), 11, 1}, {event(28, 4, 1, 1), 18, 1},
        {event(23, 4, 1, 40), 21, 1u << 7},                                // commands 33..64 of the voice receiver
        {event(20, 4, 1, 33), 22, 1},                                      // and of the voice transmitter
        {event(20, 4, 1, 64), 22, 1u << 31}, {event(17, 4, 1, 40), -1, 0}, // other channels have no 33..64
        {event(23, 12, 1, 3), 9, 1u << 2},                                 // command bit among others
        {event(23, 4, 2, 7), -1, 0},                                       // not "switched on"
        {event(23, 8, 1, 7), -1, 0},                                       // not a command
        {event(23, 4, 1, 0), -1, 0}, {event(23, 4, 1, 65), -1, 0}, {event(29, 4, 1, 1), -1, 0}, // source with no lamp
        {event(23, 4, 1, 7, 0, false), -1, 0},                                                  // check byte failed
    };
    TEventStore store;
    for (const Case& c : cases) {
        store.CLEAR();
        store.ADD_EVENT(c.ev);
        // Reads the whole lamp array, so a bit set in a wrong word fails too. With index -1 no
        // entry matches and all must be zero.
        for (int i = 0; i < TEventStore::N_VKLKPA; ++i)
            EXPECT_EQ(store.VKLKPA(i), i == c.index ? c.word : 0u)
                << "source " << c.ev.SOURCE << " data " << c.ev.DATA << " entry " << i;
    }
}
