// The oscillogram page's drawing load: four graph views stacked as the
// recorder stacks them, each showing two beams of 32 768 recorded samples,
// painted into one image on the offscreen platform. A zoom or a shift
// repaints all four views with their curves; a marker drag moves the lines
// of one view, mirrors them into the other three and repaints all four over
// the cached curves. One iteration is one such frame.
#include "analysis/windows/graph_view.h"
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <array>
#include <benchmark/benchmark.h>
#include <cmath>
#include <memory>
#include <random>

namespace {

constexpr int N_SAMPLES = 32768;
constexpr double TD = 0.03125; // ms per sample
constexpr int VIEW_W = 1100;
constexpr int VIEW_H = 170;

std::shared_ptr<std::vector<int32_t>> beam(int seed)
{
    auto s = std::make_shared<std::vector<int32_t>>(N_SAMPLES);
    std::mt19937 rng{uint32_t(seed)};
    std::normal_distribution<double> noise(0, 300);
    for (int j = 0; j < N_SAMPLES; ++j)
        (*s)[size_t(j)] = int32_t(8000 * std::sin(j * 0.013 * (seed + 1)) + noise(rng));
    (*s)[12345] = 30000; // one spike that must stay visible
    return s;
}

struct TPage {
    std::array<std::unique_ptr<TViewGraphCustom>, 4> views;
    QImage frame{VIEW_W, 4 * (VIEW_H + 2) + 8, QImage::Format_RGB32};

    explicit TPage(bool callbacks)
    {
        static const auto b0 = beam(0);
        static const auto b1 = beam(1);
        for (int k = 0; k < 4; ++k) {
            auto v = std::make_unique<TViewGraphCustom>();
            v->SET_VIS_ARG(k == 3);
            v->SET_SIZE(VIEW_W, VIEW_H + (k == 3 ? 8 : 0));
            v->INIT(0, N_SAMPLES * TD, 2500, "мс");
            v->WRITE_VIS(1, true);
            v->WRITE_VIS(2, true);
            v->SET_ARG_SETKA(N_SAMPLES * TD / 10);
            for (int c = 0; c < 2; ++c) {
                const auto& s = c == 0 ? b0 : b1;
                const TBeamSource src{s, TD, 0, 1000, TBeamStyle::LINE_STYLE};
                if (callbacks)
                    v->INIT_SERIOS(c, FNC,
                        FUNCTYPE([src](double x, int32_t, int32_t) { return TGraphValue{src.value(x)}; }), -32, 32,
                        c ? 0x00FFFF : 0x00FF00, 0, c, 0, "Луч", " мВ");
                else
                    v->INIT_SERIOS(c, FNC, src, -32, 32, c ? 0x00FFFF : 0x00FF00, 0, c, 0, "Луч", " мВ");
            }
            views[size_t(k)] = std::move(v);
        }
        paint();
    }

    void paint()
    {
        QPainter p(&frame);
        int y = 0;
        for (auto& v : views) {
            v->render(&p, QPoint(0, y));
            y += v->height() + 2;
        }
    }

    void update(double a, double b)
    {
        for (auto& v : views)
            v->UPDATE(a, b);
    }
};

void zoom(benchmark::State& st, bool callbacks)
{
    TPage page(callbacks);
    const double full = N_SAMPLES * TD;
    bool in = false;
    for (auto _ : st) {
        page.update(0, in ? full / 2 : full);
        page.paint();
        in = !in;
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}

void BM_ZoomRepaintFourViews(benchmark::State& st)
{
    zoom(st, false);
}
BENCHMARK(BM_ZoomRepaintFourViews)->Unit(benchmark::kMillisecond);

void BM_ZoomRepaintFourViewsCallbacks(benchmark::State& st)
{
    zoom(st, true);
}
BENCHMARK(BM_ZoomRepaintFourViewsCallbacks)->Unit(benchmark::kMillisecond);

// Shifts a window of st.range(0) ms by a tenth of it back and forth.
void BM_ShiftRepaintFourViews(benchmark::State& st)
{
    TPage page(false);
    const double w = double(st.range(0));
    double a = 100;
    double step = w / 10;
    for (auto _ : st) {
        if (a + w + step > N_SAMPLES * TD || a + step < 0)
            step = -step;
        a += step;
        page.update(a, a + w);
        page.paint();
    }
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ShiftRepaintFourViews)->Arg(1024)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

void BM_MarkerDragRepaintFourViews(benchmark::State& st)
{
    TPage page(false);
    TViewGraphCustom& top = *page.views[0];
    double x = 100;
    for (auto _ : st) {
        x = x > 900 ? 100 : x + 3.7;
        top.SYNC_DELTA(x, x + 50); // what a drag of the top view's line does to its state
        for (size_t k = 1; k < 4; ++k)
            page.views[k]->SYNC_DELTA(top.READ_METKA(1), top.READ_METKA(2));
        page.paint();
    }
    st.counters["curveRenders"] = double(top.curveRenders());
    st.counters["fps"] = benchmark::Counter(double(st.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MarkerDragRepaintFourViews)->Unit(benchmark::kMillisecond);

// The curves alone: one view's lines built from two full beams.
void BM_BuildCurvesFullBeams(benchmark::State& st)
{
    TPage page(false);
    const TGraphModel& m = page.views[0]->model();
    for (auto _ : st)
        benchmark::DoNotOptimize(m.buildCurves());
}
BENCHMARK(BM_BuildCurvesFullBeams)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
