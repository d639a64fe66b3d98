// The recorder's work for a full recording: 8 channels of 7 182 words after
// the trigger with the 1 024-word history (58 480 words, the whole buffer),
// planned into stripes, split over the beams with their sums and extremes,
// and the curves the four views draw built from it at 1 100 pixels. These
// are what stands between the last stripe and the recording on screen.
#include "analysis/osc_cycle.h"
#include "analysis/osc_recorder.h"
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int CHANNELS = 8;
constexpr int WORDS = 7182;
constexpr int PLOT_W = 1100 - PLOT_LEFT - 4;
constexpr int PLOT_H = 160;

// A recorder set up for eight channels with history and filled with a full recording.
void fill(TOscRecorder& r)
{
    TOscBeams cells{};
    for (int i = 0; i < CHANNELS; ++i) {
        cells[size_t(i)].ADDR_LUTCH = uint16_t(0xB902 + 2 * i);
        cells[size_t(i)].setName(QStringLiteral("Ф%1_A").arg(i + 1));
        cells[size_t(i)].COL = 0xFFFFFF;
    }
    r.applySetup(cells, SYNC_RISE, 1000, 0, WORDS);
    r.ONE_OSC_WITHOUT_HISTORY = WORDS; // beyond the dialog's limit: the whole buffer
    r.COUNT_RD = OSC_TOTAL_WORDS;
    for (int i = 0; i < OSC_TOTAL_WORDS; ++i)
        r.RD_OSC_TOTAL[size_t(i)] = int32_t(std::lround(9000 * std::sin(i * 0.01)));
    r.TD_NCH = OSC_BASE_TD;
}

void BM_PlanStripes(benchmark::State& state)
{
    TBlank_osc o = clearedOrder(0xB903, 0);
    o.NUM_CH = CHANNELS;
    o.MODE_SYNC = SYNC_RISE;
    for (auto _ : state) {
        const TOscRegion r = PLAN_REGION(OSC_PROFILE(TOscKind::prm), o, WORDS);
        benchmark::DoNotOptimize(PLAN_STRIPES(r));
    }
}
BENCHMARK(BM_PlanStripes);

void BM_Distribute(benchmark::State& state)
{
    TOscRecorder r(OSC_PROFILE(TOscKind::prm));
    fill(r);
    for (auto _ : state) {
        r.distribute(OSC_TOTAL_WORDS);
        benchmark::DoNotOptimize(r.beams[7].F->data());
    }
    state.SetItemsProcessed(state.iterations() * OSC_TOTAL_WORDS);
}
BENCHMARK(BM_Distribute)->Unit(benchmark::kMicrosecond);

// The curves of all eight beams over the whole recording in four views.
void BM_BuildCurves(benchmark::State& state)
{
    TOscRecorder r(OSC_PROFILE(TOscKind::prm));
    fill(r);
    r.distribute(OSC_TOTAL_WORDS);
    std::array<TGraphModel, 4> views;
    const double full = (WORDS + OSC_HISTORY) * r.TD_NCH;
    for (TGraphModel& v : views) {
        v.SET_SIZE(PLOT_W + PLOT_LEFT + 4, PLOT_H + 5);
        v.INIT(0, full, 2500, QStringLiteral("мс"));
    }
    for (int k = 0; k < CHANNELS; ++k) {
        const TOscRange g = r.range(k);
        views[size_t(k / 2)].INIT_SERIOS(k % 2, FNC, r.beamSource(k), g.bottom, g.top, 0xFFFFFF, 0, k, 0, {}, {});
    }
    for (auto _ : state) {
        for (const TGraphModel& v : views)
            benchmark::DoNotOptimize(v.buildCurves());
    }
}
BENCHMARK(BM_BuildCurves)->Unit(benchmark::kMicrosecond);

// From the last stripe to the curves: distribution, ranges and curves.
void BM_RecordingShown(benchmark::State& state)
{
    TOscRecorder r(OSC_PROFILE(TOscKind::prm));
    fill(r);
    std::array<TGraphModel, 4> views;
    const double full = (WORDS + OSC_HISTORY) * r.TD_NCH;
    for (TGraphModel& v : views) {
        v.SET_SIZE(PLOT_W + PLOT_LEFT + 4, PLOT_H + 5);
        v.INIT(0, full, 2500, QStringLiteral("мс"));
    }
    for (auto _ : state) {
        r.distribute(OSC_TOTAL_WORDS);
        for (int k = 0; k < CHANNELS; ++k) {
            const TOscRange g = r.range(k);
            views[size_t(k / 2)].INIT_SERIOS(k % 2, FNC, r.beamSource(k), g.bottom, g.top, 0xFFFFFF, 0, k, 0, {}, {});
        }
        for (const TGraphModel& v : views)
            benchmark::DoNotOptimize(v.buildCurves());
    }
}
BENCHMARK(BM_RecordingShown)->Unit(benchmark::kMicrosecond);

} // namespace
