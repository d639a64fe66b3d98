/*
 * Holds the state of a graph view and turns it into texts, grid columns, scale ticks and line
 * lists ready for painting. Window changes run through recomputeX, which derives mx_ and dx_ from
 * the window, nmax_ and plotW_; marker columns (ms_) and marker arguments (xbeg_, xend_) are two
 * views of the same lines and are brought into step separately. INIT_SERIOS has to fill a slot
 * before SET_MY, LOAD_DATA or drawing can use it. buildCurve packs window and value range into a
 * TMapping and hands it to one of four drawing functions, which fill a TCurve. Changes to the
 * picture raise revision_, marker moves do not.
 */
#include "analysis/graph_model.h"
#include "model/format.h"
#include <algorithm>
#include <cmath>

namespace {

// Upper bound of the points one curve may cost, whatever the callbacks and
// the window say: far above what a plot can show, far below a hang.
constexpr int64_t MAX_CURVE_STEPS = int64_t(1) << 20;
// Stretches of one step series: four times the largest recording a beam holds.
constexpr int64_t MAX_STRETCHES = int64_t(1) << 17;

double finiteOr(double v, double fallback)
{
    return std::isfinite(v) ? v : fallback;
}

int roundToInt(double v)
{
    // NaN is the one value unequal to itself. It has to go first, because std::clamp would pass it
    // on and lround has no defined result for it.
    if (!(v == v))
        return 0;
    // Clamping comes before the conversion: a double outside the range of int has no defined int
    // value. Infinities end up at ±1e9 as well.
    return int(std::lround(std::clamp(v, -1.0e9, 1.0e9)));
}

// The colour a series is drawn with: its own, or the complement when it
// would vanish on the page.
TBgr drawColor(TBgr c, TBgr page)
{
    // Only the low 24 bits are compared. On the page colour 0x000000 a series of 0x000000 becomes
    // 0xFFFFFF; another colour is returned unchanged.
    return (c & 0xFFFFFF) == (page & 0xFFFFFF) ? (~c & 0xFFFFFF) : c;
}

// Coordinates of one curve over one window and rectangle size.
struct TMapping {
    double xmin = 0;
    // Negative when the window runs from a larger to a smaller argument, which mirrors the curve.
    double kx = 1; // argument per column
    double ymax = 0;
    double ky = 1; // value per row
    int w = 0;
    int h = 0;

    // Columns and rows stay within a margin around the plot, so a huge
    // value can neither overflow the integer painter nor change what the
    // visible part looks like by much.
    double col(double x) const
    {
        const double c = std::round((x - xmin) / kx);
        // With w = 800 the result stays within −816…1616. A quotient that is NaN or infinite
        // becomes column 0.
        return std::clamp(finiteOr(c, 0), -double(w) - 16, 2.0 * w + 16);
    }
    // Nothing for NaN. Values above the top are drawn on the top edge;
    // values below the bottom go below it (and are cut by the plot).
    std::optional<double> row(double v) const
    {
        if (v != v)
            return std::nullopt;
        // Rows grow downwards from ymax. With ymax = 10 and ky = 0.1, the value 5 gives row 50, 12
        // is cut to 10 and gives row 0, and −5 gives row 150, below a plot of 100 rows.
        const double r = std::round((ymax - std::min(v, ymax)) / ky);
        if (r != r)
            return std::nullopt;
        return std::clamp(r, -double(h) - 16, 2.0 * h + 16);
    }
};

// Collects connected segments into polylines.
class TRunBuilder {
public:
    explicit TRunBuilder(TCurve& c) : c_(c) { }
    void moveTo(QPointF p)
    {
        c_.runs.push_back({true, {p}});
        open_ = true;
    }
    void lineTo(QPointF p, bool active)
    {
        // Without an open run there is no point to draw from, so p only starts a new run and no
        // segment appears. This is what leaves a gap after breakRun.
        if (!open_) {
            moveTo(p);
            return;
        }
        TCurveRun& run = c_.runs.back();
        const QPointF from = run.points.back();
        if (active) {
            run.points.push_back(p);
            return;
        }
        // The flag belongs to the segment ending at p. An inactive one goes to the plain lines as
        // dashes, and a fresh run starts at p so that the next active segment does not bridge the
        // dashed part with a solid line.
        dashed(from, p);
        moveTo(p);
    }
    // Stored runs stay as they are; only the next lineTo is affected.
    void breakRun() { open_ = false; }
    // A segment beyond the recorded data: drawn only in the columns whose
    // bit 2 is set, so it shows as 4-pixel dashes.
    void dashed(QPointF a, QPointF b)
    {
        // The loop below walks columns upwards and would draw nothing if a lay to the right of b.
        if (a.x() > b.x())
            std::swap(a, b);
        const int c0 = int(a.x());
        const int c1 = int(b.x());
        // A vertical segment has no slope (the division below would be by zero), so it is drawn
        // whole or not at all, depending on its column.
        if (c0 == c1) {
            if (c0 & 4)
                c_.lines.emplace_back(a, b);
            return;
        }
        const double slope = (b.y() - a.y()) / (b.x() - a.x());
        auto rowAt = [&](int c) { return std::round(a.y() + (c - a.x()) * slope); };
        int c = c0;
        // Dashes are tied to plot columns, not to the start of the segment, so the pattern runs on
        // evenly across many short segments. From 2 to 13: column 2 skips to 4, 4…7 is drawn, 8
        // skips to 12, and 12…13 is drawn.
        while (c <= c1) {
            if (c & 4) {
                const int end = std::min(c1, (c | 7));
                c_.lines.emplace_back(QPointF(c, rowAt(c)), QPointF(end, rowAt(end)));
                c = end + 1;
            } else {
                c = (c | 3) + 1;
            }
        }
    }

private:
    TCurve& c_;
    bool open_ = false;
};

} // namespace

// ---------------------------------------------------------------------------
// Beams

double TBeamSource::value(double x) const
{
    const size_t n = count();
    if (n == 0 || !(step > 0) || !std::isfinite(step) || divisor == 0)
        return 0;
    const std::vector<int32_t>& f = *samples;
    // Position in samples, possibly fractional or outside the buffer: with origin 0 and step 2, x
    // = 5 gives 2.5.
    const double p = (x - origin) / step;
    if (p != p)
        return 0;
    if (style == TBeamStyle::RECT_STYLE) {
        // Halves round away from zero, so position 2.5 takes sample 3. Clamping before the cast
        // keeps the index within the buffer.
        const double j = std::clamp(std::round(p), 0.0, double(n - 1));
        return f[size_t(j)] / divisor;
    }
    if (p <= 0)
        return f[0] / divisor;
    // Together with the test before it this leaves 0 < p < n − 1, so the cast to size_t below is
    // defined and sample j has a right neighbour. A buffer of one sample never gets past here.
    if (p >= double(n - 1))
        return f[n - 1] / divisor;
    const size_t j = size_t(p);
    const double frac = p - double(j);
    const size_t k = std::min(j + 1, n - 1);
    // The difference is taken in double, since two int32_t samples can lie further apart than
    // int32_t holds. Samples 10 and 20 with divisor 2 at p = 0.25 give (10 + 10 × 0.25) / 2 =
    // 6.25.
    return (f[j] + (double(f[k]) - f[j]) * frac) / divisor;
}

// Groups consecutive samples that round to the same column and emits a span when the column
// changes. One open group is enough because the column moves in one direction as j grows; with a
// negative mx it moves downwards. A j0 past the last sample gives an empty result.
std::vector<TColumnSpan> DECIMATE_BEAM(
    const TBeamSource& beam, size_t j0, size_t j1, double xmin, double mx, const std::function<double(double)>& row)
{
    std::vector<TColumnSpan> out;
    const size_t n = beam.count();
    if (n == 0 || j0 > j1 || !(mx != 0) || !std::isfinite(mx) || beam.divisor == 0)
        return out;
    j1 = std::min(j1, n - 1);
    const std::vector<int32_t>& f = *beam.samples;
    const double c0 = (beam.origin - xmin) / mx;
    // Columns per sample. With step 1, mx 4 and the origin at xmin this is 0.25: samples 0 and 1
    // fall in column 0, samples 2 to 5 in column 1, because halves round up here.
    const double dc = beam.step / mx;
    int cur = 0;
    int32_t lo = 0;
    int32_t hi = 0;
    int32_t first = 0;
    int32_t last = 0;
    bool open = false;
    auto flush = [&] {
        // Rows are worked out once per column here, not once per sample, so the callback runs four
        // times for each span.
        out.push_back(
            {cur, row(hi / beam.divisor), row(lo / beam.divisor), row(first / beam.divisor), row(last / beam.divisor)});
    };
    for (size_t j = j0; j <= j1; ++j) {
        const int c = roundToInt(c0 + double(j) * dc);
        const int32_t v = f[j];
        // The test of open matters for the first sample: cur starts at 0, which may be its real
        // column, and the initial zeros in lo and hi would otherwise count as samples.
        if (!open || c != cur) {
            if (open)
                flush();
            cur = c;
            lo = hi = first = v;
            open = true;
        } else {
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        last = v;
    }
    // The loop flushes a group only when the next one begins, so the last group is still pending
    // here.
    if (open)
        flush();
    return out;
}

// A beam takes precedence over a function callback and counts as active at any argument. xend
// matters only to the stretch callback. Kinds without a source give 0.
TGraphValue TGraph::valueAt(double x, double xend) const
{
    switch (FTYPEGRAPH) {
    case FNC:
        if (BEAM)
            return {BEAM->value(x), true};
        if (FUNC)
            return FUNC(x, PARAM1, PARAM2);
        return {};
    case VECT:
        if (SPL) {
            const TGraphStretch s = SPL(x, xend, PARAM1, PARAM2);
            return {s.v, s.active};
        }
        return {};
    default:
        return {};
    }
}

// ---------------------------------------------------------------------------
// Size and window

TGraphModel::TGraphModel() = default;

void TGraphModel::SET_SIZE(int w, int h)
{
    fwidth_ = std::max(0, w);
    fheight_ = std::max(0, h);
    // A view of 800 × 200 gives a plot 800 − 152 − 4 = 644 wide, and 178 high with the argument
    // scale or 195 without it.
    const int pw = fwidth_ - PLOT_LEFT - 4;
    const int ph = visibleArg_ ? fheight_ - WNGRH - 2 : fheight_ - 5;
    setPlotSize(std::max(0, pw), std::max(0, ph));
}

void TGraphModel::SET_VIS_ARG(bool v)
{
    if (v == visibleArg_)
        return;
    visibleArg_ = v;
    // The plot height depends on the flag, so the layout is redone for the unchanged view size.
    SET_SIZE(fwidth_, fheight_);
}

void TGraphModel::setPlotSize(int w, int h)
{
    // The plot never reaches beyond the view.
    w = std::min(w, std::max(0, fwidth_ - PLOT_LEFT));
    h = std::min(h, std::max(0, fheight_ - PLOT_TOP));
    if (w != plotW_) {
        const int old = plotW_;
        plotW_ = w;
        // Markers keep their relative place: column 100 of 400 becomes 150 of 600. A width of 0
        // has lost that place, so they go back to 20 % and 80 %.
        if (old >= 1) {
            ms_.POS1 = roundToInt(double(ms_.POS1) * w / old);
            ms_.POS2 = roundToInt(double(ms_.POS2) * w / old);
        } else {
            ms_.POS1 = roundToInt(0.2 * w);
            ms_.POS2 = roundToInt(0.8 * w);
        }
        // The inner max keeps the bounds in order for a plot without columns, as std::clamp needs
        // a lower bound that does not exceed the upper.
        ms_.POS1 = std::clamp(ms_.POS1, 0, std::max(0, w - 1));
        ms_.POS2 = std::clamp(ms_.POS2, 0, std::max(0, w - 1));
        // mx_ depends on plotW_ and must follow it. The marker arguments stay, as the window
        // itself has not changed.
        recomputeX();
        ++revision_;
    }
    if (h != plotH_) {
        const int old = plotH_;
        plotH_ = h;
        if (old >= 1) {
            vs_.POS1 = roundToInt(double(vs_.POS1) * h / old);
            vs_.POS2 = roundToInt(double(vs_.POS2) * h / old);
        } else {
            vs_.POS1 = roundToInt(0.2 * h);
            vs_.POS2 = roundToInt(0.8 * h);
        }
        vs_.POS1 = std::clamp(vs_.POS1, 0, std::max(0, h - 1));
        vs_.POS2 = std::clamp(vs_.POS2, 0, std::max(0, h - 1));
        // MY is value units per row and so goes stale with the height. It becomes 1 when there are
        // no rows or the range is empty.
        for (auto& g : graph_)
            if (g) {
                const double my = h >= 1 ? (g->YMAX - g->YMIN) / h : 0;
                g->MY = my == 0 ? 1 : my;
            }
        ++revision_;
    }
}

// Call after a change of the window, nmax_ or plotW_. lx_ is an absolute length, so dx_ and mx_
// are not negative even for a reversed window. For 0…10 with 1000 steps and 500 columns, dx_ is
// 0.01 and mx_ is 0.02. An empty window leaves mx_ at 0, which the users of mx_ test before
// dividing.
void TGraphModel::recomputeX()
{
    lx_ = std::fabs(xmax_ - xmin_);
    dx_ = lx_ / nmax_;
    mx_ = plotW_ >= 1 ? lx_ / plotW_ : 1;
}

void TGraphModel::placeDefaultMarkers()
{
    ms_.POS1 = std::clamp(roundToInt(0.2 * plotW_), 0, std::max(0, plotW_ - 1));
    ms_.POS2 = std::clamp(roundToInt(0.8 * plotW_), 0, std::max(0, plotW_ - 1));
    vs_.POS1 = std::clamp(roundToInt(0.2 * plotH_), 0, std::max(0, plotH_ - 1));
    vs_.POS2 = std::clamp(roundToInt(0.8 * plotH_), 0, std::max(0, plotH_ - 1));
}

void TGraphModel::markersFromColumns()
{
    xbeg_ = ms_.POS1 * mx_ + xmin_;
    xend_ = ms_.POS2 * mx_ + xmin_;
    xt_ = xbeg_;
}

void TGraphModel::INIT(double min, double max, int n, const QString& ed)
{
    // The unit is taken over even when the window is then rejected.
    argEd_ = ed;
    if (!std::isfinite(min) || !std::isfinite(max))
        return;
    xmin_ = min;
    xmax_ = max;
    nmax_ = std::max(1, n);
    // Has to come before the marker arguments, which are computed from lx_. They are taken from
    // the window rather than from the rounded columns, so they are not bound to whole columns.
    recomputeX();
    placeDefaultMarkers();
    xbeg_ = xmin_ + 0.2 * lx_;
    xend_ = xmax_ - 0.2 * lx_;
    xt_ = xbeg_;
    ++revision_;
}

TGraphNotice TGraphModel::UPDATE(double min, double max)
{
    if (std::isfinite(min) && std::isfinite(max)) {
        xmin_ = min;
        xmax_ = max;
        recomputeX();
        // Needs the new mx_, so it follows recomputeX.
        markersFromColumns();
        ++revision_;
    }
    return visibleArg_ ? TGraphNotice::data : TGraphNotice::none;
}

void TGraphModel::SCROLL_BY(double dx, double dy)
{
    if (!std::isfinite(dx) || dx == 0)
        return;
    xmin_ += dx;
    xmax_ += dx;
    // Window and marker arguments move by the same amount, so the marker columns in ms_ remain
    // right and are not touched.
    xbeg_ += dx;
    xend_ += dx;
    xt_ = xbeg_;
    recomputeX();
    ++revision_;
}

double TGraphModel::columnOf(double x) const
{
    if (mx_ == 0 || !std::isfinite(mx_))
        return 0;
    const double c = (x - xmin_) / mx_;
    return std::isfinite(c) ? c : 0;
}

int TGraphModel::clampColumn(double c) const
{
    // The last column is plotW_ − 1; a plot without columns gives 0.
    return std::clamp(roundToInt(c), 0, std::max(0, plotW_ - 1));
}

int TGraphModel::clampRow(double r) const
{
    return std::clamp(roundToInt(r), 0, std::max(0, plotH_ - 1));
}

// ---------------------------------------------------------------------------
// Series

bool TGraphModel::INIT_SERIOS(int num, GRAPHTYPE types, TSeriesSource p, double min, double max, TBgr color, int32_t w,
    int32_t param1, int32_t param2, const QString& name, const QString& ed)
{
    if (num < 0 || num >= MAXGRAPH || !std::isfinite(min) || !std::isfinite(max))
        return false;
    // The series is built aside and moved into the slot at the very end, so a return of false
    // leaves the slot as it was.
    TGraph g;
    switch (types) {
    case FNC:
        // An empty std::function is refused here because the drawing code calls FUNC directly, and
        // calling an empty one throws.
        if (auto* f = std::get_if<FUNCTYPE>(&p); f && *f)
            g.FUNC = *f;
        else if (auto* b = std::get_if<TBeamSource>(&p))
            g.BEAM = *b;
        else
            return false;
        break;
    case VECT:
        if (auto* s = std::get_if<SPLTYPE>(&p); s && *s)
            g.SPL = *s;
        else
            return false;
        break;
    case ARRAYS:
        // The capacity is fixed from nmax_ at this moment, at most 8193 values; a later INIT does
        // not resize it.
        g.Y.assign(size_t(std::min(nmax_, MAXARRAY + 1)), 0.0);
        break;
    case EPA:
    // These kinds are accepted without a source; whatever was passed is ignored.
    case EXT_DATA:
        break;
    default:
        return false;
    }
    // An occupied slot keeps the stored values of an array series of the
    // same kind; everything else is replaced.
    if (graph_[size_t(num)] && graph_[size_t(num)]->FTYPEGRAPH == ARRAYS && types == ARRAYS) {
        // The old buffer replaces the new one, size included, and NT goes with it so that
        // LOAD_DATA carries on where it stopped.
        g.Y = std::move(graph_[size_t(num)]->Y);
        g.NT = graph_[size_t(num)]->NT;
    }
    g.FTYPEGRAPH = types;
    g.ACTIVE = true;
    g.YMIN = min;
    g.YMAX = max;
    const double my = plotH_ >= 1 ? (max - min) / plotH_ : 0;
    g.MY = my == 0 ? 1 : my;
    g.PARAM1 = param1;
    g.PARAM2 = param2;
    g.COLOR = color & 0xFFFFFF;
    g.WIDTH = std::clamp(w, 0, 64);
    g.NAME = name;
    g.ED = ed;
    graph_[size_t(num)] = std::move(g);
    ++revision_;
    return true;
}

void TGraphModel::RESETSERIOS(int n)
{
    if (n == ALL_SERIOS) {
        // Slots keep their settings and stored values; only drawing and the legend skip them.
        for (auto& g : graph_)
            if (g)
                g->ACTIVE = false;
    } else if (n >= 0 && n < MAXGRAPH && graph_[size_t(n)]) {
        graph_[size_t(n)]->ACTIVE = false;
    } else {
        return;
    }
    ++revision_;
}

// Unlike RESETSERIOS this empties the slots, so series() returns nullptr and the callbacks and
// sample buffers held there are released.
void TGraphModel::CLEARALLSERIOS()
{
    for (auto& g : graph_)
        g.reset();
    ++revision_;
}

bool TGraphModel::SET_MY(double min, double max, int serios)
{
    if (serios < 0 || serios >= MAXGRAPH || !graph_[size_t(serios)] || !std::isfinite(min) || !std::isfinite(max))
        return false;
    TGraph& g = *graph_[size_t(serios)];
    g.YMIN = min;
    g.YMAX = max;
    // A range of 0…50 over 200 rows gives 0.25 per row.
    const double my = plotH_ >= 1 ? (max - min) / plotH_ : 0;
    g.MY = my == 0 ? 1 : my;
    ++revision_;
    return true;
}

bool TGraphModel::LOAD_DATA(int serios, double v)
{
    if (serios < 0 || serios >= MAXGRAPH || !graph_[size_t(serios)])
        return false;
    TGraph& g = *graph_[size_t(serios)];
    // A full buffer refuses further values and NT stays put. The sign is tested before the cast,
    // which would turn a negative index into a huge one.
    if (g.FTYPEGRAPH != ARRAYS || g.NT < 0 || size_t(g.NT) >= g.Y.size())
        return false;
    // revision_ is left alone because array series are not drawn.
    g.Y[size_t(g.NT++)] = v;
    return true;
}

QString TGraphModel::NAMES(int serios) const
{
    const TGraph* g = series(serios);
    return g ? g->NAME : QString();
}

const TGraph* TGraphModel::series(int n) const
{
    if (n < 0 || n >= MAXGRAPH || !graph_[size_t(n)])
        return nullptr;
    // Points into the slot itself, so it must not be kept across CLEARALLSERIOS; a later
    // INIT_SERIOS changes what it shows.
    return &*graph_[size_t(n)];
}

// ---------------------------------------------------------------------------
// Measuring lines

bool TGraphModel::READ_VIS(int index) const
{
    return index == 2 ? vs_.FVISIBLE : ms_.FVISIBLE;
}

void TGraphModel::WRITE_VIS(int index, bool vol)
{
    TDeltaMetka& m = index == 2 ? vs_ : ms_;
    if (index != 1 && index != 2)
        return;
    m.FVISIBLE = vol;
    // Hiding a pair also lets go of its grabbed line, so showing it again does not resume an old
    // drag.
    if (!vol) {
        m.ENMOVE = false;
        m.NUMM = 0;
    }
}

void TGraphModel::SYNC_DELTA(double x1, double x2)
{
    if (mx_ == 0 || !std::isfinite(mx_) || !std::isfinite(x1) || !std::isfinite(x2))
        return;
    // The arguments are kept exactly as given, even outside the window, while the columns are
    // rounded and clamped to the plot.
    xbeg_ = x1;
    xend_ = x2;
    xt_ = x1;
    ms_.POS1 = clampColumn(columnOf(x1));
    ms_.POS2 = clampColumn(columnOf(x2));
}

namespace {
void grab(TDeltaMetka& m, int pos)
{
    // The old grab is dropped first, so a click that misses both lines, or a hidden pair, ends
    // with nothing grabbed.
    m.ENMOVE = false;
    m.NUMM = 0;
    if (!m.FVISIBLE)
        return;
    if (std::abs(int64_t(pos) - m.POS1) < GRAB_DISTANCE) {
        m.ENMOVE = true;
        m.NUMM = 1;
    } else if (std::abs(int64_t(pos) - m.POS2) < GRAB_DISTANCE) {
        m.ENMOVE = true;
        m.NUMM = 2;
    }
}
} // namespace

TGraphNotice TGraphModel::press(int x, int y)
{
    grab(ms_, x);
    grab(vs_, y);
    // A click near a crossing can grab a line of each pair. Only the argument pair is reported,
    // and drag then moves that pair first.
    return ms_.ENMOVE ? TGraphNotice::data : TGraphNotice::none;
}

TGraphNotice TGraphModel::drag(int x, int y)
{
    if (ms_.ENMOVE && ms_.FVISIBLE) {
        const int c = std::clamp(x, 0, std::max(0, plotW_ - 1));
        (ms_.NUMM == 1 ? ms_.POS1 : ms_.POS2) = c;
        // Both arguments are derived again, so the line that was not grabbed also snaps to the
        // argument of its column.
        markersFromColumns();
        return TGraphNotice::data;
    }
    if (vs_.ENMOVE && vs_.FVISIBLE) {
        (vs_.NUMM == 1 ? vs_.POS1 : vs_.POS2) = clampRow(y);
        return TGraphNotice::level;
    }
    return TGraphNotice::none;
}

// ---------------------------------------------------------------------------
// Grid

void TGraphModel::SET_SETKA_NX(int n)
{
    // 0 is kept and makes gridColumns return no lines, as does a width that is not positive.
    setkaNx_ = std::max(0, n);
    setkaType_ = NSETKA;
    gridShown_ = true;
    ++revision_;
}

void TGraphModel::SET_SETKA_DX(double v)
{
    setkaDx_ = finiteOr(v, 0);
    setkaType_ = DXSETKA;
    gridShown_ = true;
    ++revision_;
}

std::vector<int> TGraphModel::gridColumns() const
{
    std::vector<int> out;
    if (!gridShown_ || setkaType_ == OFFSETKA || lx_ == 0 || mx_ == 0 || plotW_ < 1)
        return out;
    const double step = setkaType_ == NSETKA ? (setkaNx_ > 0 ? lx_ / setkaNx_ : 0) : setkaDx_;
    if (!(step > 0) || !std::isfinite(step))
        return out;
    // More lines than columns show nothing but a green plot.
    const double count = std::ceil((xmax_ - xmin_) / step);
    // Written as a negated comparison so that NaN is refused along with counts that are too large.
    if (!(count <= plotW_))
        return out;
    // Each argument is computed from k rather than by adding up, so rounding errors do not build
    // up. For 0…10, step 2.5 and 500 columns, count is 4 and the lines stand at 0, 125, 250 and
    // 375; k = 4 reaches xmax_ and ends the loop.
    for (int64_t k = 0; k < int64_t(count) + 1; ++k) {
        const double x = xmin_ + double(k) * step;
        if (!(x < xmax_))
            break;
        out.push_back(roundToInt((x - xmin_) / mx_));
    }
    return out;
}

// ---------------------------------------------------------------------------
// Texts

std::vector<TLegendLine> TGraphModel::legend() const
{
    std::vector<TLegendLine> out;
    int row = 0;
    for (const auto& g : graph_) {
        if (!g || !g->ACTIVE)
            continue;
        const double v = g->valueAt(xt_, xmax_).v;
        out.push_back(
            {QStringLiteral(" ") + g->NAME + QStringLiteral(" = ") + FORMAT(u"%6.3f", {v}) + g->ED, g->COLOR, row});
        if (vs_.FVISIBLE) {
            ++row;
            const double dy = (vs_.POS1 - vs_.POS2) * g->MY;
            out.push_back({QStringLiteral(" d") + g->NAME + QStringLiteral(" = ") + FORMAT(u"%10.3f", {dy}) + g->ED,
                g->COLOR, row});
        }
        ++row;
    }
    return out;
}

double TGraphModel::DY_ALL() const
{
    double dy = 0;
    for (const auto& g : graph_)
        if (g && g->ACTIVE)
            dy = (vs_.POS1 - vs_.POS2) * g->MY;
    return dy;
}

QString TGraphModel::cursorText() const
{
    return QStringLiteral("t=") + FORMAT(u"%7.3f", {xt_}) + argEd_ + QStringLiteral("  ");
}

QString TGraphModel::deltaText() const
{
    return QStringLiteral("dt = ") + FORMAT(u"%6.3f", {std::fabs(xend_ - xbeg_)}) + QStringLiteral(" ") + argEd_;
}

TArgScalePlan TGraphModel::argScale(int labelWidth) const
{
    TArgScalePlan plan;
    const int width = plotW_;
    const double step = dSetkaX_;
    if (step == 0 || xmin_ == xmax_ || width <= 0 || !visibleArg_)
        return plan;
    plan.empty = false;
    const double k = (xmax_ - xmin_) / width;
    plan.maxText = FORMAT(u"%6.0f", {xmax_});
    plan.maxRight = PLOT_LEFT + width;
    plan.minText = FORMAT(u"%6.0f", {xmin_});
    plan.minX = PLOT_LEFT;
    // Inner ticks: none for a step that is not a positive number, and none
    // when they would be denser than the columns.
    if (!(step > 0) || !std::isfinite(step) || !(k != 0))
        return plan;
    // For 0…100 with step 10 and 500 columns this is 9. Ticks then stand at 10…90, and i = 10
    // fails the test in the loop, which keeps the last tick a full step away from the end.
    const double count = std::floor((xmax_ - xmin_) / step) - 1;
    if (!(count <= width))
        return plan;
    // Starts where the XMIN label is centred, so the first inner label keeps its distance from
    // that one too.
    int lastLabel = PLOT_LEFT;
    for (int64_t i = 1; i <= int64_t(count) + 1; ++i) {
        const double x = xmin_ + double(i) * step;
        if (!(x <= xmax_ - step))
            break;
        const int c = roundToInt((x - xmin_) / k) + PLOT_LEFT;
        TArgTick t{c, false, {}};
        // A label keeps one label width from the last one and does not run
        // into the right-end label.
        if (c - lastLabel >= labelWidth && c + labelWidth / 2 <= plan.maxRight - labelWidth) {
            t.labelled = true;
            t.text = FORMAT(u"%6.0f", {x});
            lastLabel = c;
        }
        // Ticks are kept with or without a label. In the 0…100 case with labels 40 wide, 80 at x =
        // 552 gets one, but 90 at x = 602 does not, as 602 + 20 is beyond 652 − 40.
        plan.ticks.push_back(std::move(t));
    }
    return plan;
}

// ---------------------------------------------------------------------------
// Curves

void TGraphModel::SET_OSC_MODE(bool v)
{
    if (v == oscMode_)
        return;
    oscMode_ = v;
    ++revision_;
}

std::vector<TCurve> TGraphModel::buildCurves() const
{
    std::vector<TCurve> out;
    for (int s = 0; s < MAXGRAPH; ++s) {
        const auto& g = graph_[size_t(s)];
        if (!g || !g->ACTIVE)
            continue;
        out.push_back(buildCurve(s, xmin_, xmax_, plotW_, plotH_));
    }
    return out;
}

namespace {

// Calls the function at evenly spaced arguments and joins the points. The step is the model's dx_,
// whichever window is drawn, so its length and the number of calls depend on each other through
// the cap.
void fncCurve(const TGraph& g, const TMapping& m, double xn, double xk, double step, TCurve& c)
{
    if (!(step > 0) || !std::isfinite(step) || !(xk > xn))
        return;
    TRunBuilder b(c);
    const double span = (xk - xn) / step;
    int64_t steps = std::isfinite(span) ? int64_t(std::ceil(span)) : MAX_CURVE_STEPS;
    if (steps > MAX_CURVE_STEPS) {
        steps = MAX_CURVE_STEPS;
        // At the cap the step is widened so that the points still span the whole range instead of
        // stopping early.
        step = (xk - xn) / double(steps);
    }
    bool open = false;
    for (int64_t i = 0; i <= steps; ++i) {
        // The last point lies at xk or beyond it, so the curve reaches the edge. From 0 to 1 with
        // step 0.3 there are four steps, and the points are 0, 0.3, 0.6, 0.9 and 1.2.
        const double x = i == steps ? std::max(xn + double(i) * step, xk) : xn + double(i) * step;
        const TGraphValue v = g.FUNC(x, g.PARAM1, g.PARAM2);
        const auto r = m.row(v.v);
        if (!r) {
            // A NaN value leaves a gap: the next valid point starts a new run.
            b.breakRun();
            open = false;
        } else {
            const QPointF p(m.col(x), *r);
            if (!open) {
                b.moveTo(p);
                open = true;
            } else {
                b.lineTo(p, v.active);
            }
        }
        if (x >= xk)
            break;
    }
}

// Walks the stretches one ahead: s is being drawn while next supplies the row for the vertical
// edge between them. Value 1 for length 2 followed by value 3 for length 3 gives the corners (0,
// 1), (2, 1), (2, 3), (5, 3).
void vectCurve(const TGraph& g, const TMapping& m, double xn, double xk, TCurve& c)
{
    if (!(xk > xn))
        return;
    TRunBuilder b(c);
    TGraphStretch s = g.SPL(xn, xk, g.PARAM1, g.PARAM2);
    auto row = m.row(s.v);
    double x = xn;
    double col = m.col(xn);
    bool open = false;
    for (int64_t i = 0; i < MAX_STRETCHES; ++i) {
        if (!(s.len > 0) || !std::isfinite(s.len) || x >= xk)
            break;
        const double nx = x + s.len;
        if (nx == x)
            break; // below the argument's precision: it would never end
        const double ncol = m.col(nx);
        if (row && s.active) {
            if (!open)
                b.moveTo(QPointF(col, *row));
            b.lineTo(QPointF(ncol, *row), true);
            open = true;
        } else {
            // Inactive stretches are drawn as dashes outside the runs; a stretch whose value is
            // NaN draws nothing.
            b.breakRun();
            open = false;
            if (row)
                b.dashed(QPointF(col, *row), QPointF(ncol, *row));
        }
        // This also asks for the argument at or past xk, before the loop notices the end, so the
        // callback has to cope with xbeg not below xend.
        const TGraphStretch next = g.SPL(nx, xk, g.PARAM1, g.PARAM2);
        const auto nrow = m.row(next.v);
        // The edge is drawn only into an active stretch. After an inactive one no run is open, so
        // the edge becomes a plain line and the following stretch starts its own run.
        if (next.active && row && nrow) {
            if (open)
                b.lineTo(QPointF(ncol, *nrow), true);
            else if (*row != *nrow)
                c.lines.emplace_back(QPointF(ncol, *row), QPointF(ncol, *nrow));
        } else {
            b.breakRun();
            open = false;
        }
        s = next;
        row = nrow;
        x = nx;
        col = ncol;
    }
}

void beamCurve(const TBeamSource& beam, const TMapping& m, double xmin, double xmax, TCurve& c)
{
    const size_t n = beam.count();
    if (n == 0 || !(beam.step > 0) || !std::isfinite(beam.step) || beam.divisor == 0)
        return;
    const std::vector<int32_t>& f = *beam.samples;
    const double last = double(n - 1);
    // Rounding outwards takes in one sample beyond each edge, so the curve runs through to the
    // border: with step 1 from origin 0, the window 2.5…5.2 uses samples 2 to 6.
    const double plo = std::floor((xmin - beam.origin) / beam.step);
    const double phi = std::ceil((xmax - beam.origin) / beam.step);
    if (!(plo == plo) || !(phi == phi))
        return;
    // Clamped while still double, because a negative value has no defined conversion to size_t.
    const size_t j0 = size_t(std::clamp(plo, 0.0, last));
    const size_t j1 = size_t(std::clamp(phi, 0.0, last));
    const bool rect = beam.style == TBeamStyle::RECT_STYLE;
    const double half = rect ? beam.step / 2 : 0;
    auto rowOf = [&](int32_t v) { return m.row(v / beam.divisor).value_or(0); };
    auto argOf = [&](size_t j) { return beam.origin + double(j) * beam.step; };
    TRunBuilder b(c);

    // Before the first sample and after the last the curve holds their values.
    const double xFirst = argOf(0) - half;
    if (xmin < xFirst && j0 == 0)
        c.lines.emplace_back(QPointF(m.col(xmin), rowOf(f[0])), QPointF(m.col(xFirst), rowOf(f[0])));
    const double xLast = argOf(n - 1) + half;
    if (xmax > xLast && j1 == n - 1)
        c.lines.emplace_back(QPointF(m.col(xLast), rowOf(f[n - 1])), QPointF(m.col(xmax), rowOf(f[n - 1])));

    if (double(j1 - j0 + 1) > double(m.w)) {
        // More samples than columns: the least and greatest sample of every
        // column, joined to the neighbouring columns.
        const auto spans = DECIMATE_BEAM(beam, j0, j1, m.xmin, m.kx, [&](double v) { return m.row(v).value_or(0); });
        // A column costs three lines at most: its bar and, for steps, two joining lines.
        c.lines.reserve(c.lines.size() + spans.size() * 3);
        for (size_t i = 0; i < spans.size(); ++i) {
            const TColumnSpan& s = spans[i];
            c.lines.emplace_back(QPointF(s.column, s.top), QPointF(s.column, s.bottom));
            if (i == 0)
                continue;
            const TColumnSpan& p = spans[i - 1];
            // Steps hold the last value of the previous column up to this one and then jump to its
            // first value; the other style joins the two directly.
            if (rect) {
                c.lines.emplace_back(QPointF(p.column, p.last), QPointF(s.column, p.last));
                c.lines.emplace_back(QPointF(s.column, p.last), QPointF(s.column, s.first));
            } else {
                c.lines.emplace_back(QPointF(p.column, p.last), QPointF(s.column, s.first));
            }
        }
        return;
    }
    if (!rect) {
        b.moveTo(QPointF(m.col(argOf(j0)), rowOf(f[j0])));
        for (size_t j = j0 + 1; j <= j1; ++j)
            b.lineTo(QPointF(m.col(argOf(j)), rowOf(f[j])), true);
        return;
    }
    // Steps: sample j holds from half a period before its argument to half
    // a period after it.
    b.moveTo(QPointF(m.col(argOf(j0) - half), rowOf(f[j0])));
    for (size_t j = j0; j <= j1; ++j) {
        const double r = rowOf(f[j]);
        const double cEnd = m.col(argOf(j) + half);
        b.lineTo(QPointF(cEnd, r), true);
        // The vertical edge to the next sample, left out after the last one. Samples 1 and 3 at
        // arguments 0 and 1 give the corners (−0.5, 1), (0.5, 1), (0.5, 3), (1.5, 3).
        if (j < j1)
            b.lineTo(QPointF(cEnd, rowOf(f[j + 1])), true);
    }
}

// Oscilloscope mode: one value per column; a jump from row a to row b is
// drawn a quarter in its own column and the rest in the next.
void oscCurve(const TGraph& g, const TMapping& m, TCurve& c)
{
    if (m.w < 1)
        return;
    auto value = [&](double x) -> std::optional<double> {
        // FUNC can be called without a test because INIT_SERIOS accepts an FNC series only with a
        // beam or a callback that is not empty.
        const double v = g.BEAM ? g.BEAM->value(x) : g.FUNC(x, g.PARAM1, g.PARAM2).v;
        return m.row(v);
    };
    auto prev = value(m.xmin);
    if (prev)
        c.lines.emplace_back(QPointF(0, *prev), QPointF(0, *prev));
    for (int i = 1; i <= m.w; ++i) {
        const auto r = value(double(i) * m.kx + m.xmin);
        // Columns without a value are skipped and prev is kept, so the next valid column jumps
        // from the last known row.
        if (!r)
            continue;
        if (!prev) {
            prev = r;
            continue;
        }
        const int a = int(*prev);
        const int bRow = int(*r);
        if (std::abs(bRow - a) < 2) {
            c.lines.emplace_back(QPointF(i, a), QPointF(i, a));
        } else {
            // From row 10 to 30, q is 15: this column gets rows 10…15 and the next one 16…30.
            // Downwards from 30 to 10 it is 30…25 and then 24…10.
            const int q = a + (bRow - a) / 4;
            const int dir = bRow > a ? 1 : -1;
            c.lines.emplace_back(QPointF(i, a), QPointF(i, q));
            c.lines.emplace_back(QPointF(i + 1, q + dir), QPointF(i + 1, bRow));
        }
        prev = r;
    }
}

} // namespace

TCurve TGraphModel::buildCurve(int slot, double xmin, double xmax, int w, int h) const
{
    TCurve c;
    c.slot = slot;
    const TGraph* g = series(slot);
    if (!g)
        return c;
    c.color = drawColor(g->COLOR, GRAPH_PAGE_COLOR);
    c.width = g->WIDTH;
    // An empty plot, window or value range returns the slot, colour and width without any lines;
    // the divisions below would otherwise have a zero divisor or give a zero scale.
    if (w < 1 || h < 1 || g->YMAX == g->YMIN || xmax == xmin || !std::isfinite(xmin) || !std::isfinite(xmax))
        return c;
    TMapping m;
    m.xmin = xmin;
    m.kx = (xmax - xmin) / w;
    m.ymax = g->YMAX;
    m.ky = (g->YMAX - g->YMIN) / h;
    m.w = w;
    m.h = h;
    if (!std::isfinite(m.kx) || !std::isfinite(m.ky) || m.kx == 0 || m.ky == 0)
        return c;
    // The drawing functions walk arguments upwards and get the window ends in order, while m keeps
    // the signed scale, so a reversed window is drawn mirrored.
    switch (g->FTYPEGRAPH) {
    case FNC:
        if (oscMode_)
            oscCurve(*g, m, c);
        else if (g->BEAM)
            beamCurve(*g->BEAM, m, std::min(xmin, xmax), std::max(xmin, xmax), c);
        else if (g->FUNC)
            fncCurve(*g, m, std::min(xmin, xmax), std::max(xmin, xmax), dx_, c);
        break;
    case VECT:
        if (g->SPL && !oscMode_)
            vectCurve(*g, m, std::min(xmin, xmax), std::max(xmin, xmax), c);
        break;
    default:
        break;
    }
    return c;
}
