// Decoding a journal of 100 000 entries and building the rows the journal window
// lists for them.
#include "events/event_decoder.h"
#include "events/event_texts.h"
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// A journal mixing the kinds of entries a terminal sends: an absolute clock now
// and then, module command events with and without command masks, supervisor
// warnings and mode changes.
QByteArray makeJournal(int entries)
{
    QByteArray journal;
    for (int i = 0; i < entries; ++i) {
        TEvent_native e;
        // The product is reduced modulo 4096 and bit 15 is set, so OFFSET stays within 0x8000 to
        // 0x8FFF and cannot be mistaken for the zero that marks an absolute clock: i = 1 gives
        // 0x8025, i = 111 gives 0x800B.
        e.OFFSET = uint16_t(0x8000 | (i * 37 % 4096));
        // The kinds alternate strictly, so 100 000 entries hold 20 000 of each, and every fifth
        // one carries its own clock.
        switch (i % 5) {
        case 0:
            e.OFFSET = 0; // absolute clock
            e.CLOCK = {uint16_t(i % 1000), uint8_t(i % 60), 12, 10, 15, 3, 25};
            e.SOURCE = 16;
            e.TIP = 16;
            e.CODE = 5;
            e.DATA = uint8_t(i % 5);
            break;
        case 1:
            e.SOURCE = 23;
            e.TIP = 4;
            e.CODE = uint8_t(1 + i % 18);
            e.DATA = uint8_t(1 + i % 32);
            break;
        case 2:
            e.SOURCE = uint8_t(17 + i % 12);
            e.TIP = 4;
            e.CODE = uint8_t(1 + i % 8);
            // COUNT has to match the number of bytes put in BUF. The low byte of i goes first: i =
            // 1002 (0x03EA) gives EA 03 EA 03.
            e.COUNT = 4;
            e.BUF = {uint8_t(i), uint8_t(i >> 8), uint8_t(i), uint8_t(i >> 8)};
            break;
        case 3:
            e.SOURCE = 16;
            e.TIP = 2;
            e.CODE = 5;
            e.COUNT = 6;
            e.BUF = {0x03, 0x00, 0x01, 0x00, uint8_t(i), uint8_t(i >> 8)};
            break;
        default:
            e.SOURCE = 31;
            e.TIP = 32;
            e.CODE = uint8_t(1 + i % 6);
            e.DATA = uint8_t(i % 4);
            break;
        }
        // Comes after the switch so that it works on the finished fields, and before WIRE() turns
        // the entry into bytes.
        e.SET_KS();
        journal += e.WIRE();
    }
    return journal;
}

// The journal is built before the loop, so only clearing, decoding and row building are timed.
void BM_DecodeAndBuildRows(benchmark::State& state)
{
    const int entries = int(state.range(0));
    const QByteArray journal = makeJournal(entries);
    auto store = std::make_unique<TEventStore>();
    const TEventTextEnv env{QLocale::c(), {5, 1, 4, 0, 0, 0, 0, 0}};
    for (auto _ : state) {
        // Without this the entries of earlier passes would stay in the store and the count check
        // below would fail from the second pass on.
        store->CLEAR();
        TEventDecoder decoder(*store);
        for (char c : journal)
            decoder.UNPACK_VECT_EVENT(uint8_t(c));
        // Summing the line lengths makes the result depend on every row, so the compiler cannot
        // drop the work of building them.
        qsizetype rows = 0;
        for (int slot = 0; slot < store->COUNT_EVENT(); ++slot)
            for (const TEventRow& row : EVENT_ROWS(store->EVENTSY(slot), env))
                rows += row.LINE().size();
        benchmark::DoNotOptimize(rows);
        if (store->COUNT_EVENT() != entries)
            state.SkipWithError("not every entry decoded");
    }
    // Counted in journal entries, not rows, so the reported rate is entries per second.
    state.SetItemsProcessed(state.iterations() * entries);
    state.counters["bytes"] = double(journal.size());
}
BENCHMARK(BM_DecodeAndBuildRows)->Arg(100000)->Unit(benchmark::kMillisecond);

// The same decoding without the rows; the gap to the benchmark above is roughly what the rows
// cost.
void BM_DecodeOnly(benchmark::State& state)
{
    const QByteArray journal = makeJournal(int(state.range(0)));
    auto store = std::make_unique<TEventStore>();
    for (auto _ : state) {
        store->CLEAR();
        TEventDecoder decoder(*store);
        for (char c : journal)
            decoder.UNPACK_VECT_EVENT(uint8_t(c));
        benchmark::DoNotOptimize(store->COUNT_EVENT());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeOnly)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
