// The journal list with a full store of 100 000 events: filling it, sorting it
// by each column, filtering it by date and searching it. Each should take well
// under a second, so the window stays responsive.
#include "events/event_list_model.h"
#include "events/event_store.h"
#include <benchmark/benchmark.h>
#include <memory>

namespace {

constexpr int N_EVENTS = 100000;

// A journal mixing what a terminal records: module command events with and
// without command masks, supervisor warnings that change two bits (two rows),
// mode changes, over a few months of dates.
std::unique_ptr<TEventStore> fullStore()
{
    auto store = std::make_unique<TEventStore>();
    for (int i = 0; i < N_EVENTS; ++i) {
        TEvent ev;
        ev.CLOCK = {uint16_t(i % 1000), uint8_t(i % 60), uint8_t(i / 60 % 60), uint8_t(i / 3600 % 24),
            uint8_t(1 + i / 2000 % 28), uint8_t(1 + i / 56000 % 12), 25};
        ev.NUMBER = i % 65536;
        ev.KS_VALID = i % 97 != 0;
        switch (i % 4) {
        case 0:
            ev.SOURCE = 23;
            ev.TIP = EV_COM_PA;
            ev.CODE = 1 + i % 18;
            ev.DATA = 1 + i % 32;
            break;
        case 1:
            ev.SOURCE = 17 + i % 12;
            ev.TIP = EV_COM_PA;
            ev.CODE = 1 + i % 8;
            ev.BITMASK = uint32_t(i) & 0xFFFF;
            ev.COUNT = 4;
            break;
        case 2:
            ev.SOURCE = 16;
            ev.TIP = EV_WARNING;
            ev.CODE = 5;
            ev.BITMASK = 0x00010002;
            ev.COUNT = 4;
            break;
        default:
            ev.SOURCE = 16;
            ev.TIP = EV_STATE;
            ev.CODE = 5 + i % 2;
            ev.DATA = i % 5;
            break;
        }
        store->ADD_EVENT(ev);
    }
    return store;
}

TEventFilter noFilter()
{
    TEventFilter f;
    f.date = QDate(2025, 3, 10);
    f.currentYear = 2026;
    return f;
}

const TEventTextEnv ENV{QLocale::c(), {1, 5, 0, 10, 17, 0, 0, 0}};

void BM_FillList(benchmark::State& state)
{
    const auto store = fullStore();
    TEventListModel model(*store);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.REFRESH_EVENT(false, noFilter(), ENV));
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FillList)->Unit(benchmark::kMillisecond);

void BM_FilterList(benchmark::State& state)
{
    const auto store = fullStore();
    TEventListModel model(*store);
    TEventFilter f = noFilter();
    f.date = QDate(2025, 2, 1); // January's events of the two months held
    f.relation = 3;
    f.checkDates = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(model.REFRESH_EVENT(false, f, ENV));
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_FilterList)->Unit(benchmark::kMillisecond);

void BM_SortColumn(benchmark::State& state)
{
    const auto store = fullStore();
    TEventListModel model(*store);
    model.REFRESH_EVENT(false, noFilter(), ENV);
    const int column = int(state.range(0));
    for (auto _ : state)
        model.SORTCOLUMN(column);
    state.counters["rows"] = model.rowCount();
}
BENCHMARK(BM_SortColumn)->DenseRange(0, TEventListModel::COLUMNS - 1)->Unit(benchmark::kMillisecond);

void BM_FindText(benchmark::State& state)
{
    const auto store = fullStore();
    TEventListModel model(*store);
    model.REFRESH_EVENT(false, noFilter(), ENV);
    const QString text = QStringLiteral("ЦК");
    for (auto _ : state)
        benchmark::DoNotOptimize(model.FIND_TEXT(text));
}
BENCHMARK(BM_FindText)->Unit(benchmark::kMillisecond);

void BM_TextExport(benchmark::State& state)
{
    const auto store = fullStore();
    TEventListModel model(*store);
    model.REFRESH_EVENT(false, noFilter(), ENV);
    for (auto _ : state)
        benchmark::DoNotOptimize(model.STRLIST());
}
BENCHMARK(BM_TextExport)->Unit(benchmark::kMillisecond);

} // namespace
