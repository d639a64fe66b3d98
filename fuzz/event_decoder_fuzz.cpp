// Feeds arbitrary bytes to the journal decoder, as a terminal or a broken line
// might send them, and builds the texts of every entry it stores. The same bytes
// are also read as event-file records, whose fields may hold any value.
#include "events/event_decoder.h"
#include "events/event_texts.h"
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TEventStore store; // the ring is large; reuse it across inputs
    store.CLEAR();
    TEventDecoder decoder(store);
    const TEventTextEnv env{QLocale::c(), {1, 5, 0, 66, 17, 200, 3, 70}};

    for (size_t i = 0; i < size; ++i) {
        const int before = store.CURRENT_INDEX_EVENT();
        const TEvInData r = decoder.UNPACK_VECT_EVENT(data[i]);
        if (r > INERRORKS)
            __builtin_trap();
        if (store.CURRENT_INDEX_EVENT() != before) {
            const TEvent& ev = store.EVENTSY(store.LAST_INDEX_EVENT());
            for (const TEventRow& row : EVENT_ROWS(ev, env))
                (void)row.LINE();
            (void)COMPARE_DATE(ev, QDate(2025, 3, 10), int(i % 5), 2026);
        }
    }
    decoder.reset();

    for (size_t off = 0; off + TEvent::SIZE <= size; off += TEvent::SIZE) {
        TEvent ev;
        ev.load(data + off);
        for (const TEventRow& row : EVENT_ROWS(ev, env))
            (void)row.LINE();
        (void)COMPARE_DATE(ev, QDate(2025, 3, 10), ev.CODE, 2026);
    }
    return 0;
}
