/*
 * Checks the graph model from numbers in to geometry and text out, without drawing anything. The
 * usual path sizes the plot, sets the argument window with INIT, fills series slots with
 * INIT_SERIOS, and then reads back curves, legend lines, scale ticks or grid columns. Sizes and
 * ranges are picked so that units per pixel come out round, which lets the expected rows and
 * columns be worked out by hand. Marker columns, the window and the plot size depend on each
 * other, so several tests change one and check what the others keep.
 */
#include "analysis/graph_model.h"
#include "model/format.h"
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <random>

namespace {

// A view whose plot is w × h pixels (no argument scale).
TGraphModel plotOf(int w, int h)
{
    // The frame around the plot is PLOT_LEFT + 4 pixels across and 5 down, so it is added here to
    // leave exactly w × h. The two checks catch a layout change here, before it shows up as wrong
    // rows and columns in the tests that use this helper.
    TGraphModel m;
    m.SET_SIZE(w + PLOT_LEFT + 4, h + 5);
    EXPECT_EQ(m.plotWidth(), w);
    EXPECT_EQ(m.plotHeight(), h);
    return m;
}

// Gives a series source that returns the same value for any argument and parameters. With active =
// false the point would count as lying beyond the data.
FUNCTYPE constant(double v, bool active = true)
{
    return [v, active](double, int32_t, int32_t) { return TGraphValue{v, active}; };
}

// Legend and scale texts are compared as whole strings, so the decimal sign must not depend on the
// machine. The C locale is set before each test and the system one is put back after it.
class GraphModel : public ::testing::Test {
protected:
    GraphModel() { setFormatLocale(QLocale::c()); }
    ~GraphModel() override { setFormatLocale(QLocale::system()); }
};

// All points of all runs of a curve.
std::vector<QPointF> points(const TCurve& c)
{
    std::vector<QPointF> out;
    for (const TCurveRun& r : c.runs)
        out.insert(out.end(), r.points.begin(), r.points.end());
    return out;
}

} // namespace

TEST_F(GraphModel, WorkedValuesOfWindowAndMarkers)
{
    // 500 units on 1000 pixels give MX = 0.5, and 500 units in 2500 steps give DX = 0.2. The
    // markers start at 20 % and 80 % of the plot, columns 200 and 800 and rows 40 and 160. XBEG is
    // then 200 × 0.5 = 100 and XEND 800 × 0.5 = 400.
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, QStringLiteral("мс"));
    EXPECT_DOUBLE_EQ(m.MX(), 0.5);
    EXPECT_DOUBLE_EQ(m.DX(), 0.2);
    EXPECT_EQ(m.MS().POS1, 200);
    EXPECT_EQ(m.MS().POS2, 800);
    EXPECT_EQ(m.VS().POS1, 40);
    EXPECT_EQ(m.VS().POS2, 160);
    EXPECT_DOUBLE_EQ(m.XBEG(), 100);
    EXPECT_DOUBLE_EQ(m.XEND(), 400);
    EXPECT_DOUBLE_EQ(m.XT(), 100);

    // A narrower window keeps the columns, so the arguments change.
    m.UPDATE(0, 250);
    EXPECT_EQ(m.MS().POS1, 200);
    EXPECT_EQ(m.MS().POS2, 800);
    EXPECT_DOUBLE_EQ(m.XBEG(), 50);
    EXPECT_DOUBLE_EQ(m.XEND(), 200);
    EXPECT_EQ(m.NMAX(), 2500);
    EXPECT_DOUBLE_EQ(m.DX(), 0.1);
}

TEST_F(GraphModel, ResizeRescalesTheMarkers)
{
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    // Halving the plot halves each marker position, column 200 to 100 and row 160 to 80. MX
    // doubles at the same time, so the argument under a marker stays put: 100 × 1.0 is still 100.
    m.SET_SIZE(500 + PLOT_LEFT + 4, 100 + 5);
    EXPECT_EQ(m.MS().POS1, 100);
    EXPECT_EQ(m.MS().POS2, 400);
    EXPECT_EQ(m.VS().POS1, 20);
    EXPECT_EQ(m.VS().POS2, 80);
    EXPECT_DOUBLE_EQ(m.MX(), 1.0);
    EXPECT_DOUBLE_EQ(m.XBEG(), 100); // the window is not changed
}

TEST_F(GraphModel, LayoutWithAndWithoutTheScale)
{
    TGraphModel m;
    m.SET_SIZE(800, 200);
    // The frame takes 152 pixels on the left and 4 on the right, 800 − 156 = 644, and 5 in height.
    // Showing the argument scale takes 17 more rows from the plot, 195 down to 178, while the left
    // edge and the width stay.
    EXPECT_EQ(m.plotRect(), QRect(152, 3, 644, 195));
    m.SET_VIS_ARG(true);
    EXPECT_EQ(m.plotRect(), QRect(152, 3, 644, 178));
    EXPECT_EQ(m.argRect(), QRect(2, 180, 796, 20));
}

TEST_F(GraphModel, RowsOfASeries)
{
    TGraphModel m = plotOf(200, 200);
    m.INIT(0, 10, 10, {});
    ASSERT_TRUE(m.INIT_SERIOS(0, FNC, constant(0.5), -1, 1, 0x00FF00, 0, 0, 0, "U", "В"));
    // One row is worth (1 − (−1)) / 200 = 0.01. Rows count down from the top value, so 0.5 lies at
    // (1 − 0.5) / 0.01 = 50.
    EXPECT_DOUBLE_EQ(m.series(0)->MY, 0.01);
    const auto curves = m.buildCurves();
    ASSERT_EQ(curves.size(), 1u);
    const auto pts = points(curves[0]);
    ASSERT_EQ(pts.size(), 11u); // N steps and the one that reaches the end
    for (const QPointF& p : pts)
        EXPECT_EQ(p.y(), 50);
    EXPECT_EQ(pts.front().x(), 0);
    EXPECT_EQ(pts.back().x(), 200);
}

TEST_F(GraphModel, ValuesOutsideTheRangeAndNotANumber)
{
    // Pairs a constant value with the row expected for it; no row means that nothing may be drawn.
    struct Case {
        double v;
        std::optional<double> row;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Clamping is not symmetric. Values above the range stop at row 0, while values below it go on
    // past the 200 rows of the plot: −3 gives (1 + 3) / 0.01 = 400. Only farther down does a limit
    // hold them, at row 416 here, so that infinities still give finite coordinates.
    const Case cases[] = {
        {2.0, 0},      // above the top: on the top edge
        {1e300, 0},    // likewise, without overflow
        {inf, 0},      //
        {-3.0, 400},   // below the bottom: below the plot
        {-1e300, 416}, // far below: kept near the plot
        {-inf, 416},   //
        {std::nan(""), std::nullopt},
    };
    for (const Case& c : cases) {
        TGraphModel m = plotOf(200, 200);
        m.INIT(0, 10, 10, {});
        m.INIT_SERIOS(0, FNC, constant(c.v), -1, 1, 0xFFFFFF, 0, 0, 0, "U", "");
        const auto pts = points(m.buildCurves().at(0));
        if (!c.row) {
            EXPECT_TRUE(pts.empty()) << c.v;
            continue;
        }
        ASSERT_FALSE(pts.empty()) << c.v;
        for (const QPointF& p : pts)
            EXPECT_EQ(p.y(), *c.row) << c.v;
    }
}

TEST_F(GraphModel, NotANumberBreaksTheCurve)
{
    TGraphModel m = plotOf(100, 100);
    m.INIT(0, 10, 10, {});
    // Steps fall on whole arguments 0 to 10, so only x = 5 gives NaN. That point is left out and
    // the curve is split there, since joining 4 to 6 would draw a line across a gap in the data.
    m.INIT_SERIOS(0, FNC,
        FUNCTYPE([](double x, int32_t, int32_t) { return TGraphValue{x > 4.5 && x < 5.5 ? std::nan("") : 0.0}; }), -1,
        1, 0xFFFFFF, 0, 0, 0, "U", "");
    const TCurve c = m.buildCurves().at(0);
    ASSERT_EQ(c.runs.size(), 2u);
    EXPECT_EQ(c.runs[0].points.size(), 5u); // x = 0…4
    EXPECT_EQ(c.runs[1].points.size(), 5u); // x = 6…10
}

TEST_F(GraphModel, BeyondTheDataTheCurveIsDashed)
{
    // 64 columns for 64 units make a column number equal to its argument, so the end of the data
    // at 32 can be compared with pixel positions directly.
    TGraphModel m = plotOf(64, 100);
    m.INIT(0, 64, 64, {});
    m.INIT_SERIOS(0, FNC, FUNCTYPE([](double x, int32_t, int32_t) {
        return TGraphValue{0, x <= 32};
    }),
        -1, 1, 0xFFFFFF, 0, 0, 0, "U", "");
    const TCurve c = m.buildCurves().at(0);
    // Solid up to 32, then pieces only in the columns whose bit 2 is set.
    EXPECT_EQ(points(c).front().x(), 0);
    for (const QLineF& l : c.lines) {
        EXPECT_GE(l.x1(), 32);
        // Each column a piece covers is tested, not only its ends. Beyond 32 the first columns
        // with this bit set are 36 to 39, then 44 to 47, which gives dashes and gaps of four
        // columns tied to the plot and not to where the data ends.
        for (int col = int(l.x1()); col <= int(l.x2()); ++col)
            EXPECT_TRUE(col & 4) << col;
    }
    EXPECT_FALSE(c.lines.empty());
}

TEST_F(GraphModel, SeriesOnThePageColourIsComplemented)
{
    TGraphModel m = plotOf(100, 100);
    m.INIT(0, 10, 10, {});
    // A series asked for in colour 0 would vanish against the page, so buildCurves hands out the
    // complement, 0xFFFFFF.
    m.INIT_SERIOS(0, FNC, constant(0), -1, 1, 0x000000, 2, 0, 0, "U", "");
    EXPECT_EQ(m.buildCurves().at(0).color, 0xFFFFFFu);
}

TEST_F(GraphModel, SlotsAndReset)
{
    TGraphModel m = plotOf(100, 100);
    m.INIT(0, 10, 10, {});
    // A refused INIT_SERIOS must leave its slot untouched. The loop below checks that after a bad
    // index, a source that does not match the kind, and a NaN limit all slots are still null.
    EXPECT_FALSE(m.INIT_SERIOS(8, FNC, constant(0), -1, 1, 1, 0, 0, 0, "A", ""));
    EXPECT_FALSE(m.INIT_SERIOS(-1, FNC, constant(0), -1, 1, 1, 0, 0, 0, "A", ""));
    EXPECT_FALSE(m.INIT_SERIOS(0, FNC, SPLTYPE{}, -1, 1, 1, 0, 0, 0, "A", "")); // source does not fit
    EXPECT_FALSE(m.INIT_SERIOS(0, FNC, constant(0), std::nan(""), 1, 1, 0, 0, 0, "A", ""));
    for (int s = 0; s < MAXGRAPH; ++s)
        EXPECT_EQ(m.series(s), nullptr);

    ASSERT_TRUE(m.INIT_SERIOS(3, FNC, constant(0), -1, 1, 1, 0, 7, 9, "A", ""));
    // A reset only switches the series off. The slot keeps its contents, which is why series(3)
    // can still be read through the pointer afterwards; CLEARALLSERIOS at the end is what empties
    // it.
    m.RESETSERIOS(3);
    EXPECT_FALSE(m.series(3)->ACTIVE);
    // Changing an occupied slot changes it in place and reactivates it.
    ASSERT_TRUE(m.INIT_SERIOS(3, FNC, constant(0), -2, 2, 5, 3, 1, 2, "B", "мВ"));
    EXPECT_TRUE(m.series(3)->ACTIVE);
    EXPECT_EQ(m.series(3)->COLOR, 5u);
    EXPECT_EQ(m.series(3)->WIDTH, 3);
    EXPECT_EQ(m.NAMES(3), "B");
    EXPECT_EQ(m.NAMES(4), "");

    m.INIT_SERIOS(5, FNC, constant(0), -1, 1, 1, 0, 0, 0, "C", "");
    // Indexes outside the slots are ignored, and only the ALL_SERIOS value reaches every series.
    // Both live series must therefore survive this loop.
    for (int bad : {-1, 8, 254, 256})
        m.RESETSERIOS(bad);
    EXPECT_TRUE(m.series(3)->ACTIVE);
    EXPECT_TRUE(m.series(5)->ACTIVE);
    m.RESETSERIOS(ALL_SERIOS);
    EXPECT_FALSE(m.series(3)->ACTIVE);
    EXPECT_FALSE(m.series(5)->ACTIVE);
    EXPECT_TRUE(m.legend().empty());
    EXPECT_TRUE(m.buildCurves().empty());

    EXPECT_FALSE(m.SET_MY(0, 1, -1));
    EXPECT_FALSE(m.SET_MY(0, 1, 8));
    // The rescaling also works on a slot that has been reset: a range of 50 over 100 rows gives
    // 0.5 per row.
    EXPECT_TRUE(m.SET_MY(0, 50, 3));
    EXPECT_DOUBLE_EQ(m.series(3)->MY, 0.5);
    m.CLEARALLSERIOS();
    EXPECT_EQ(m.series(3), nullptr);
}

TEST_F(GraphModel, ArraySeriesOnlyStores)
{
    TGraphModel m = plotOf(100, 100);
    // The step count of 3 is also the capacity of the array series, so the fourth LOAD_DATA is
    // refused and nothing is overwritten.
    m.INIT(0, 10, 3, {});
    ASSERT_TRUE(m.INIT_SERIOS(0, ARRAYS, {}, -1, 1, 1, 0, 0, 0, "A", ""));
    EXPECT_TRUE(m.LOAD_DATA(0, 1.5));
    EXPECT_TRUE(m.LOAD_DATA(0, 2.5));
    EXPECT_TRUE(m.LOAD_DATA(0, 3.5));
    EXPECT_FALSE(m.LOAD_DATA(0, 4.5)); // the buffer holds NMAX values
    // Stored values do not feed the curve or the legend: the series keeps its entry in both, but
    // with no runs and a reading of zero.
    EXPECT_TRUE(m.buildCurves().at(0).runs.empty());
    EXPECT_EQ(m.legend().at(0).text, " A =  0.000");
}

TEST_F(GraphModel, GrabAndDrag)
{
    struct Case {
        int x;
        uint8_t grabbed;
    };
    // Lines at columns 200 and 800.
    for (const Case& c : {Case{202, 1}, Case{198, 1}, Case{203, 0}, Case{197, 0}, Case{799, 2}, Case{500, 0}}) {
        TGraphModel m = plotOf(1000, 200);
        m.INIT(0, 500, 2500, {});
        m.WRITE_VIS(1, true);
        EXPECT_EQ(m.press(c.x, 100), c.grabbed ? TGraphNotice::data : TGraphNotice::none) << c.x;
        EXPECT_EQ(m.MS().NUMM, c.grabbed) << c.x;
    }

    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    // A hidden pair grabs nothing.
    EXPECT_EQ(m.press(200, 100), TGraphNotice::none);
    m.WRITE_VIS(1, true);
    m.WRITE_VIS(2, true);

    // Line 2 dragged onto line 1: both at one column; a click there grabs line 1.
    ASSERT_EQ(m.press(800, 100), TGraphNotice::data);
    EXPECT_EQ(m.drag(201, 100), TGraphNotice::data);
    EXPECT_EQ(m.MS().POS2, 201);
    EXPECT_DOUBLE_EQ(m.XEND(), 100.5);
    EXPECT_EQ(m.press(200, 100), TGraphNotice::data);
    EXPECT_EQ(m.MS().NUMM, 1);

    // A line dragged off the plot stays on its edge.
    EXPECT_EQ(m.drag(-50, 100), TGraphNotice::data);
    EXPECT_EQ(m.MS().POS1, 0);
    EXPECT_DOUBLE_EQ(m.XBEG(), 0);
    EXPECT_DOUBLE_EQ(m.XT(), 0);
    m.drag(5000, 100);
    EXPECT_EQ(m.MS().POS1, 999);
    EXPECT_DOUBLE_EQ(m.XBEG(), 499.5);

    // Level lines at rows 40 and 160; the argument pair is not hit here.
    EXPECT_EQ(m.press(600, 161), TGraphNotice::none);
    EXPECT_EQ(m.VS().NUMM, 2);
    EXPECT_EQ(m.drag(600, 400), TGraphNotice::level);
    EXPECT_EQ(m.VS().POS2, 199);
    EXPECT_EQ(m.drag(600, -9), TGraphNotice::level);
    EXPECT_EQ(m.VS().POS2, 0);

    // A press elsewhere lets go.
    m.press(600, 100);
    EXPECT_EQ(m.drag(10, 10), TGraphNotice::none);
    // Hiding a pair lets go too.
    m.press(999, 100);
    m.WRITE_VIS(1, false);
    EXPECT_EQ(m.drag(10, 10), TGraphNotice::none);
}

TEST_F(GraphModel, SyncDeltaPlacesTheMarkers)
{
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    // The columns are rounded but the arguments are kept as given. Reading marker 2 back from its
    // column would give 253 × 0.5 = 126.5 instead of 126.25.
    m.SYNC_DELTA(125, 126.25);
    EXPECT_EQ(m.MS().POS1, 250);
    EXPECT_EQ(m.MS().POS2, 253); // 252.5 rounds away from zero
    EXPECT_DOUBLE_EQ(m.READ_METKA(1), 125);
    EXPECT_DOUBLE_EQ(m.READ_METKA(2), 126.25);
    EXPECT_DOUBLE_EQ(m.XT(), 125);
    m.SYNC_DELTA(-100, 9999); // columns stay on the plot
    EXPECT_EQ(m.MS().POS1, 0);
    EXPECT_EQ(m.MS().POS2, 999);

    // With MX = 0 an argument cannot be turned into a column, as that would divide by zero.
    // SYNC_DELTA therefore leaves XBEG at the window's start, 7.
    m.UPDATE(7, 7); // an empty window: MX = 0, nothing moves
    m.SYNC_DELTA(1, 2);
    EXPECT_DOUBLE_EQ(m.XBEG(), 7);
}

TEST_F(GraphModel, DegenerateWindowsDrawNothingAndDoNotDivideByZero)
{
    TGraphModel m = plotOf(100, 100);
    // The step count divides the window, so zero is raised to one. A curve then has its two end
    // points, which is the size checked below.
    m.INIT(0, 10, 0, {}); // no steps: one
    EXPECT_EQ(m.NMAX(), 1);
    m.INIT_SERIOS(0, FNC, constant(0), -1, 1, 1, 0, 0, 0, "A", "");
    // An empty value range has no rows to divide by. The scale falls back to 1 and the series
    // gives no points, while its neighbour in slot 0 is drawn as usual.
    m.INIT_SERIOS(1, FNC, constant(0), 1, 1, 1, 0, 0, 0, "B", ""); // YMIN = YMAX
    EXPECT_DOUBLE_EQ(m.series(1)->MY, 1);
    EXPECT_EQ(points(m.buildCurves().at(0)).size(), 2u);
    EXPECT_TRUE(points(m.buildCurves().at(1)).empty());

    m.UPDATE(5, 5);
    EXPECT_DOUBLE_EQ(m.MX(), 0);
    EXPECT_DOUBLE_EQ(m.XBEG(), 5);
    EXPECT_TRUE(points(m.buildCurves().at(0)).empty());
    EXPECT_TRUE(m.gridColumns().empty());

    m.UPDATE(std::nan(""), 1); // ignored
    EXPECT_DOUBLE_EQ(m.XMIN(), 5);

    // A plot of no size, then a real one: markers come back at 20 % and 80 %.
    m.SET_SIZE(0, 0);
    EXPECT_EQ(m.plotWidth(), 0);
    EXPECT_DOUBLE_EQ(m.MX(), 1);
    m.SET_SIZE(500 + PLOT_LEFT + 4, 205);
    EXPECT_EQ(m.MS().POS1, 100);
    EXPECT_EQ(m.MS().POS2, 400);
    EXPECT_EQ(m.VS().POS1, 40);
    EXPECT_EQ(m.VS().POS2, 160);
}

TEST_F(GraphModel, StepSeriesEndsWhateverTheCallbackSays)
{
    // Each case pairs a stretch callback with the number of horizontal pieces it should give. The
    // callback sets how far the curve moves on, so a bad length must end the drawing instead of
    // looping.
    struct Case {
        const char* what;
        SPLTYPE spl;
        double xmin, xmax;
        size_t horizontals;
    };
    const Case cases[] = {
        {"unit stretches",
            [](double, double, int32_t, int32_t) {
                return TGraphStretch{1, 0, true};
            },
            0, 10, 10},
        {"zero length",
            [](double, double, int32_t, int32_t) {
                return TGraphStretch{0, 0, true};
            },
            0, 10, 0},
        {"negative length",
            [](double, double, int32_t, int32_t) {
                return TGraphStretch{-1, 0, true};
            },
            0, 10, 0},
        {"NaN length",
            [](double, double, int32_t, int32_t) {
                return TGraphStretch{std::nan(""), 0, true};
            },
            0, 10, 0},
        {"below the precision",
            [](double, double, int32_t, int32_t) {
                // Near 1e10 neighbouring doubles are about 2e-6 apart, so adding 1e-9 leaves the
                // argument where it was. The length is positive, yet there is no progress, and a
                // test for length > 0 alone would loop for ever.
                return TGraphStretch{1e-9, 0, true};
            },
            1e10, 1e10 + 1e4, 0},
    };
    for (const Case& c : cases) {
        TGraphModel m = plotOf(100, 100);
        m.INIT(c.xmin, c.xmax, 10, {});
        ASSERT_TRUE(m.INIT_SERIOS(0, VECT, c.spl, -1, 1, 1, 0, 0, 0, "S", "")) << c.what;
        const TCurve curve = m.buildCurves().at(0);
        size_t segments = 0;
        // A run of n points has n − 1 segments. A unit stretch gives two, the level part and the
        // edge after it, so ten stretches give 20.
        for (const TCurveRun& r : curve.runs)
            segments += r.points.size() > 1 ? r.points.size() - 1 : 0;
        EXPECT_EQ(segments, c.horizontals * 2) << c.what; // each stretch and its (empty) edge
    }

    // Tiny stretches are capped, not endless.
    TGraphModel m = plotOf(100, 100);
    m.INIT(0, 1, 10, {});
    // Here each step does move forward, but crossing the window would take 1e12 of them. The test
    // passes only if the number of stretches is bounded and what was drawn so far is kept.
    m.INIT_SERIOS(0, VECT, SPLTYPE([](double, double, int32_t, int32_t) {
        return TGraphStretch{1e-12, 0, true};
    }),
        -1, 1, 1, 0, 0, 0, "S", "");
    EXPECT_FALSE(m.buildCurves().at(0).runs.empty());
}

TEST_F(GraphModel, StepSeriesDrawsStretchesAndEdges)
{
    TGraphModel m = plotOf(100, 100);
    m.INIT(0, 100, 10, {});
    // 0 up to 50, then 0.5 to the end.
    m.INIT_SERIOS(0, VECT, SPLTYPE([](double x, double xend, int32_t, int32_t) {
        return x < 50 ? TGraphStretch{50 - x, 0, true} : TGraphStretch{xend - x, 0.5, true};
    }),
        -1, 1, 1, 0, 0, 0, "S", "");
    const auto pts = points(m.buildCurves().at(0));
    // One row is 2 / 100 = 0.02, so value 0 lies at row 50 and 0.5 at row 25. The last point
    // appears twice because the final stretch also gets an edge, which has no height.
    const std::vector<QPointF> want = {{0, 50}, {50, 50}, {50, 25}, {100, 25}, {100, 25}};
    EXPECT_EQ(pts, want);
    // The legend reads the series at XT, which follows the first marker. Moving it to 60 puts it
    // in the second stretch, hence 0.500.
    m.SYNC_DELTA(60, 70);
    EXPECT_EQ(m.legend().at(0).text, " S =  0.500");
}

TEST_F(GraphModel, LegendTexts)
{
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    m.INIT_SERIOS(0, FNC, FUNCTYPE([](double x, int32_t p1, int32_t) { return TGraphValue{x / 100 + p1}; }), -1, 1,
        0x00FF00, 0, 0, 0, "U1", " мВ");
    // Slot 1 stays empty on purpose: legend rows are packed, so the series in slot 2 comes out in
    // row 1.
    m.INIT_SERIOS(2, FNC, constant(-12.3456), -10, 10, 0x0000FF, 0, 0, 0, "U2", " мВ");
    auto l = m.legend();
    ASSERT_EQ(l.size(), 2u);
    EXPECT_EQ(l[0].text, " U1 =  1.000 мВ");
    EXPECT_EQ(l[0].color, 0x00FF00u);
    EXPECT_EQ(l[1].text, " U2 = -12.346 мВ");
    EXPECT_EQ(l[1].row, 1);

    // With the level pair shown each series adds its level difference.
    m.WRITE_VIS(2, true);
    l = m.legend();
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[1].text, " dU1 =     -1.200 мВ"); // (40 − 160) × 0.01
    EXPECT_EQ(l[1].row, 1);
    EXPECT_EQ(l[2].row, 2);
    // The same 120 rows are worth more on this series: its range of 20 over 200 rows is 0.1 per
    // row, so (40 − 160) × 0.1 = −12.
    EXPECT_EQ(l[3].text, " dU2 =    -12.000 мВ");
    EXPECT_DOUBLE_EQ(m.DY_ALL(), -12);

    m.SET_ARG_ED("мс");
    // The difference comes from the exact arguments. Marker 2 goes to column 203, since 202.5 is
    // rounded, and 203 × 0.5 = 101.5 would have shown 1.500.
    m.SYNC_DELTA(100, 101.25);
    EXPECT_EQ(m.cursorText(), "t=100.000мс  ");
    EXPECT_EQ(m.deltaText(), "dt =  1.250 мс");
}

TEST_F(GraphModel, ArgumentScaleKeepsLabelsApart)
{
    TGraphModel m;
    m.SET_VIS_ARG(true);
    m.SET_SIZE(1000 + PLOT_LEFT + 4, 200);
    ASSERT_EQ(m.plotWidth(), 1000);
    m.INIT(0, 500, 2500, "мс");
    EXPECT_TRUE(m.argScale(40).empty); // no step yet
    m.SET_ARG_SETKA(10);
    // Steps of 10 are 20 pixels apart, so labels 60 wide fit on every third tick. The two ends
    // have texts of their own and are not among the ticks, which leaves 49; the first lies at 152
    // + 20 = 172.
    const TArgScalePlan p = m.argScale(60);
    ASSERT_FALSE(p.empty);
    EXPECT_EQ(p.minText, "     0");
    EXPECT_EQ(p.maxText, "   500");
    EXPECT_EQ(p.minX, 152);
    EXPECT_EQ(p.maxRight, 1152);
    ASSERT_EQ(p.ticks.size(), 49u); // 10 … 490
    EXPECT_EQ(p.ticks[0].x, 172);
    int last = p.minX;
    int labelled = 0;
    for (const TArgTick& t : p.ticks) {
        if (!t.labelled)
            continue;
        EXPECT_GE(t.x - last, 60);
        // Half a label sticks out to the right of its tick and must stop before the end label. At
        // 450 that is 1052 + 30 = 1082, within the limit of 1092; at 480 it would be 1142, so that
        // tick stays bare.
        EXPECT_LE(t.x + 30, p.maxRight - 60);
        last = t.x;
        ++labelled;
    }
    EXPECT_EQ(labelled, 15); // every third tick, 30 … 450; none runs into the end label
    EXPECT_EQ(p.ticks[2].text, "    30");

    // A step that is tiny, negative or NaN must give no ticks, or the tick loop would run
    // practically without end.
    for (double bad : {1e-12, -10.0, std::nan("")}) {
        m.SET_ARG_SETKA(bad);
        EXPECT_TRUE(m.argScale(60).ticks.empty()) << bad;
    }
}

TEST_F(GraphModel, GridOnlyAfterASetter)
{
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    EXPECT_TRUE(m.gridColumns().empty());
    m.SET_SETKA_NX(10);
    // Ten divisions of 1000 pixels are 100 apart. The line that would fall on 1000 is left out,
    // because the last column is 999.
    const std::vector<int> want = {0, 100, 200, 300, 400, 500, 600, 700, 800, 900};
    EXPECT_EQ(m.gridColumns(), want);
    m.SET_SETKA_DX(125);
    EXPECT_EQ(m.gridColumns(), (std::vector<int>{0, 250, 500, 750}));
    for (double bad : {0.0, -5.0, 1e-9, std::nan("")}) {
        m.SET_SETKA_DX(bad);
        EXPECT_TRUE(m.gridColumns().empty()) << bad;
    }
    m.SET_SETKA_NX(0);
    EXPECT_TRUE(m.gridColumns().empty());
}

TEST_F(GraphModel, RevisionFollowsTheCurvesNotTheMarkers)
{
    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 500, 2500, {});
    m.WRITE_VIS(1, true);
    // The revision tells whether curves must be rebuilt. Marker moves leave it alone, while a new
    // window or changed data must alter it even if the picture would come out the same.
    uint64_t r = m.revision();
    m.press(200, 0);
    m.drag(300, 0);
    m.SYNC_DELTA(10, 20);
    EXPECT_EQ(m.revision(), r);
    m.UPDATE(0, 100);
    EXPECT_NE(m.revision(), r);
    r = m.revision();
    m.DATA_CHANGED();
    EXPECT_NE(m.revision(), r);
}

TEST_F(GraphModel, BeamValuesAsTheRecorderReadsThem)
{
    auto s = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{1000, 3000, -2000});
    TBeamSource b{s, 0.5, 0, 1000, TBeamStyle::LINE_STYLE};
    EXPECT_DOUBLE_EQ(b.value(0), 1);
    // With samples 0.5 apart, 0.25 lies halfway between 1 and 3 and gives 2. Stored integers are
    // divided by 1000. Outside the samples the nearest end value is held.
    EXPECT_DOUBLE_EQ(b.value(0.25), 2);
    EXPECT_DOUBLE_EQ(b.value(0.75), 0.5);
    EXPECT_DOUBLE_EQ(b.value(-5), 1);   // before the first sample
    EXPECT_DOUBLE_EQ(b.value(100), -2); // after the last
    b.style = TBeamStyle::RECT_STYLE;
    // RECT_STYLE takes the nearest sample instead of a blend: 0.2 / 0.5 = 0.4 goes to sample 0,
    // and 0.3 / 0.5 = 0.6 to sample 1.
    EXPECT_DOUBLE_EQ(b.value(0.2), 1);
    EXPECT_DOUBLE_EQ(b.value(0.3), 3);
    EXPECT_DOUBLE_EQ(b.value(-1), 1);
    EXPECT_DOUBLE_EQ(b.value(7), -2);
    b.step = 0;
    EXPECT_DOUBLE_EQ(b.value(1), 0);
    EXPECT_DOUBLE_EQ(TBeamSource{}.value(1), 0);
}

// Packs about 33 samples into each pixel column and compares the lowest and highest value per
// column with a plain loop over all samples. Skipping samples would lose the two spikes, each a
// single sample wide.
TEST_F(GraphModel, DecimationMatchesABruteForceReference)
{
    constexpr size_t N = 32768;
    auto s = std::make_shared<std::vector<int32_t>>(N);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int32_t> noise(-500, 500);
    for (int32_t& v : *s)
        v = noise(rng);
    (*s)[12345] = 30000; // one sample spike
    (*s)[20001] = -30000;
    const TBeamSource beam{s, 0.03125, 0, 1000, TBeamStyle::LINE_STYLE};

    TGraphModel m = plotOf(1000, 200);
    m.INIT(0, 1024, 2500, {});
    ASSERT_TRUE(m.INIT_SERIOS(0, FNC, beam, -31, 31, 0xFFFFFF, 0, 0, 0, "B", ""));
    const double ky = m.series(0)->MY;
    // Mirrors the model's mapping from value to row, with the top clamped at 31, so spans and
    // reference are rounded in the same way.
    auto row = [&](double v) { return std::round((31 - std::min(v, 31.0)) / ky); };

    // Brute force: every sample into its column.
    std::map<int, std::pair<int32_t, int32_t>> ref;
    for (size_t j = 0; j < N; ++j) {
        const int c = int(std::lround(double(j) * (0.03125 / m.MX())));
        auto [it, fresh] = ref.try_emplace(c, (*s)[j], (*s)[j]);
        if (!fresh) {
            it->second.first = std::min(it->second.first, (*s)[j]);
            it->second.second = std::max(it->second.second, (*s)[j]);
        }
    }
    const auto spans = DECIMATE_BEAM(beam, 0, N - 1, 0, m.MX(), row);
    ASSERT_EQ(spans.size(), ref.size());
    size_t i = 0;
    for (const auto& [c, mm] : ref) {
        EXPECT_EQ(spans[i].column, c);
        EXPECT_EQ(spans[i].bottom, row(mm.first / 1000.0)) << c;
        EXPECT_EQ(spans[i].top, row(mm.second / 1000.0)) << c;
        ++i;
    }

    // The drawn curve reaches both spikes.
    const TCurve curve = m.buildCurves().at(0);
    EXPECT_TRUE(curve.runs.empty());
    double top = 1e9;
    double bottom = -1e9;
    for (const QLineF& l : curve.lines) {
        top = std::min({top, l.y1(), l.y2()});
        bottom = std::max({bottom, l.y1(), l.y2()});
    }
    EXPECT_EQ(top, row(30));
    EXPECT_EQ(bottom, row(-30));
    // The last sample rounds to column 1000, so there are 1001 columns. The bound keeps the output
    // in proportion to the width of the plot and not to the 32768 samples.
    EXPECT_LE(curve.lines.size(), 2 * 1001u + 2);
}

TEST_F(GraphModel, FewSamplesAreDrawnExactly)
{
    auto s = std::make_shared<std::vector<int32_t>>(std::vector<int32_t>{0, 1000, -1000, 500});
    TGraphModel m = plotOf(300, 200);
    m.INIT(0, 3, 2500, {});
    m.INIT_SERIOS(0, FNC, TBeamSource{s, 1, 0, 1000, TBeamStyle::LINE_STYLE}, -1, 1, 1, 0, 0, 0, "B", "");
    // Samples lie 100 pixels apart, and each becomes one point: 1 at row 0, −1 at row 200, 0.5 at
    // row 50.
    EXPECT_EQ(points(m.buildCurves().at(0)), (std::vector<QPointF>{{0, 100}, {100, 0}, {200, 200}, {300, 50}}));

    m.INIT_SERIOS(0, FNC, TBeamSource{s, 1, 0, 1000, TBeamStyle::RECT_STYLE}, -1, 1, 1, 0, 0, 0, "B", "");
    const auto pts = points(m.buildCurves().at(0));
    // Each sample holds its level for half a step on either side, 50 pixels. The first and last
    // therefore reach outside the plot, to −50 and 350.
    const std::vector<QPointF> want = {
        {-50, 100}, {50, 100}, {50, 0}, {150, 0}, {150, 200}, {250, 200}, {250, 50}, {350, 50}};
    EXPECT_EQ(pts, want);

    // A window past the last sample holds the last value.
    m.UPDATE(2, 6);
    const TCurve c = m.buildCurves().at(0);
    bool held = false;
    // The last sample, at 3, now falls on column 75, and its value 0.5 is still row 50. A level
    // piece ending at column 300 shows that the value is carried to the right edge.
    for (const QLineF& l : c.lines)
        held = held || (l.y1() == 50 && l.y2() == 50 && l.x2() == 300);
    EXPECT_TRUE(held);
}

TEST_F(GraphModel, OscilloscopeModeOnAWidePlot)
{
    // Wider than any fixed per-column memory would hold.
    TGraphModel m = plotOf(4000, 100);
    m.INIT(0, 4000, 2500, {});
    m.INIT_SERIOS(0, FNC, FUNCTYPE([](double x, int32_t, int32_t) { return TGraphValue{std::fmod(x, 100) / 100}; }), 0,
        1, 1, 0, 0, 0, "S", "");
    m.SET_OSC_MODE(true);
    const TCurve c = m.buildCurves().at(0);
    ASSERT_FALSE(c.lines.empty());
    double right = 0;
    for (const QLineF& l : c.lines)
        right = std::max(right, l.x2());
    EXPECT_GE(right, 4000);
    // Column 100 jumps from row 1 to row 100: a quarter in its own column,
    // the rest in the next.
    bool split = false;
    // The value falls from 0.99 at column 99, row 1, to 0 at column 100, row 100. A quarter of
    // those 99 rows, rounded, is 25, so column 100 covers rows 1 to 25 and column 101 goes on from
    // 26.
    for (size_t i = 0; i + 1 < c.lines.size(); ++i)
        split = split || (c.lines[i] == QLineF(100, 1, 100, 25) && c.lines[i + 1] == QLineF(101, 26, 101, 100));
    EXPECT_TRUE(split);
}
