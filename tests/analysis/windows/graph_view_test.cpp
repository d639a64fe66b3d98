/*
 * Checks the graph view, the receiver's level page, the tone chart and the quick drawing of column
 * lines by rendering into images and reading pixels back. Mouse input is sent to the widget as
 * ready-made events, so a press, a drag and a release run in order within one test. The fixture
 * prepares one view of known size and counts its two kinds of notice, which the tests compare
 * after each step. The number locale is shared state: tests that compare formatted text set it to
 * C and put the system one back at the end.
 */
#include "analysis/windows/gist_page_view.h"
#include "analysis/windows/gist_views.h"
#include "analysis/windows/graph_view.h"
#include "exchange/catalogue.h"
#include "model/format.h"
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

// Delivers the event synchronously, so the handlers and the notices they emit have finished on
// return and the counters can be checked at once. The button argument is the one that changed and
// held is what stays down: a drag is a move with NoButton and the left button held, a release has
// the left button and nothing held.
void mouse(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QImage shot(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    // Magenta is a colour no test expects, so a pixel the widget leaves unpainted cannot pass for
    // black background or a curve.
    img.fill(Qt::magenta);
    w.render(&img);
    return img;
}

// Saves a picture for the record when LARGON_SHOT_DIR names a folder.
void keep(const QImage& img, const char* name)
{
    const QString dir = qEnvironmentVariable("LARGON_SHOT_DIR");
    if (!dir.isEmpty())
        img.save(QDir(dir).filePath(QString::fromLatin1(name)));
}

class GraphView : public ::testing::Test {
protected:
    // Sets up a window of 0 to 500 ms over 1000 plot pixels, so one pixel is 0.5 ms: marker 1 at
    // 100 ms stands in column 200.
    GraphView()
    {
        setFormatLocale(QLocale::c());
        view.SET_VIS_ARG(true);
        view.SET_SIZE(1000 + PLOT_LEFT + 4, 222); // plot 1000 × 200
        view.INIT(0, 500, 2500, "мс");
        view.WRITE_VIS(1, true);
        view.WRITE_VIS(2, true);
        view.SET_ARG_SETKA(50);
        // The notices are connected last, so whatever the set-up calls above emit is not counted
        // and both counters start each test at 0.
        QObject::connect(&view, &TViewGraphCustom::dataDelta, [this](TViewGraphCustom* v) {
            EXPECT_EQ(v, &view);
            ++data;
        });
        QObject::connect(&view, &TViewGraphCustom::levelDelta, [this](TViewGraphCustom* v) {
            EXPECT_EQ(v, &view);
            ++level;
        });
    }
    ~GraphView() override { setFormatLocale(QLocale::system()); }

    // Takes plot coordinates and returns widget coordinates, as mouse events need them; x / 2 is
    // the time in ms.
    QPoint plotAt(int x, int y) const { return view.model().plotRect().topLeft() + QPoint(x, y); }

    TViewGraphCustom view;
    int data = 0;
    int level = 0;
};

} // namespace

TEST_F(GraphView, PressOnAMarkerNotifiesOnceAndSyncNotifiesNothing)
{
    ASSERT_EQ(view.model().plotWidth(), 1000);
    ASSERT_EQ(view.model().plotHeight(), 200);
    // Column 201 is one pixel beside marker 1 in column 200, so the press has to find the marker
    // by nearness, not by an exact hit.
    mouse(&view, QEvent::MouseButtonPress, plotAt(201, 100), Qt::LeftButton, Qt::LeftButton);
    EXPECT_EQ(data, 1);
    EXPECT_EQ(level, 0);
    // Column 300 is 300 × 0.5 = 150 ms, the value the marker must have after the move.
    mouse(&view, QEvent::MouseMove, plotAt(300, 100), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(data, 2);
    EXPECT_DOUBLE_EQ(view.READ_METKA(1), 150);
    mouse(&view, QEvent::MouseButtonRelease, plotAt(300, 100), Qt::LeftButton, Qt::NoButton);
    mouse(&view, QEvent::MouseMove, plotAt(400, 100), Qt::NoButton, Qt::NoButton); // no button: no drag
    EXPECT_EQ(data, 2);

    // Sets both markers without a notice. A handler of dataDelta can therefore copy positions into
    // other views without each copy setting off another round.
    view.SYNC_DELTA(10, 20);
    EXPECT_EQ(data, 2);
    EXPECT_EQ(level, 0);
    EXPECT_DOUBLE_EQ(view.READ_METKA(2), 20);

    // A level line: the level notice.
    mouse(&view, QEvent::MouseButtonPress, plotAt(700, 160), Qt::LeftButton, Qt::LeftButton);
    // Press and move together raise the level counter by one, while the marker above gave one
    // notice for the press and one for the move.
    mouse(&view, QEvent::MouseMove, plotAt(700, 120), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(data, 2);

    // A press outside the plot grabs nothing, and moves after it drag nothing.
    mouse(&view, QEvent::MouseButtonPress, QPoint(20, 20), Qt::LeftButton, Qt::LeftButton);
    // The left button is still held here, so this move would drag a line if the press before it
    // had grabbed one.
    mouse(&view, QEvent::MouseMove, plotAt(20, 40), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(data, 2);

    // UPDATE notifies while the scale is shown, and only then.
    view.UPDATE(0, 250);
    EXPECT_EQ(data, 3);
    view.SET_VIS_ARG(false);
    view.UPDATE(0, 500);
    EXPECT_EQ(data, 3);
}

// The view keeps its drawn curves and paints markers and legend over them. curveRenders counts the
// real drawings, which happen while painting, so each check of it follows a shot.
TEST_F(GraphView, CurvesAreDrawnOnlyWhenDataOrWindowChange)
{
    // Sample 8000 at a step of 0.03125 ms lies at 250 ms, which is column 500. Its 900 divided by
    // 1000 gives 0.9, and with the range -1 to 1 on 200 rows that is row (1 - 0.9) / 2 × 200 = 10;
    // zero falls on row 100.
    auto samples = std::make_shared<std::vector<int32_t>>(32768, 0);
    (*samples)[8000] = 900; // one spike at 250 ms
    ASSERT_TRUE(view.INIT_SERIOS(0, FNC, TBeamSource{samples, 0.03125, 0, 1000, TBeamStyle::LINE_STYLE}, -1, 1,
        0x00FF00, 0, 0, 0, "Дет1_A", " мВ"));
    view.SET_SETKA_NX(10);
    QImage img = shot(view);
    EXPECT_EQ(view.curveRenders(), 1);
    const QPoint origin = view.model().plotRect().topLeft();
    // Background, the curve at 0, the spike reaching 0.9 (row 10), marker line 1 (red, dotted).
    EXPECT_EQ(img.pixelColor(origin + QPoint(50, 30)), QColor(Qt::black));
    EXPECT_EQ(img.pixelColor(origin + QPoint(50, 100)), QColor(0, 255, 0));
    bool spike = false;
    // The spike is one sample wide, so a few columns around 500 are searched to allow for
    // rounding.
    for (int x = 498; x <= 502; ++x)
        spike = spike || img.pixelColor(origin + QPoint(x, 10)) == QColor(0, 255, 0);
    EXPECT_TRUE(spike);
    bool red = false;
    // The marker line is dotted, so a single row could fall into a gap; one red pixel among ten
    // rows is enough.
    for (int y = 0; y < 10; ++y)
        red = red || img.pixelColor(origin + QPoint(200, y)) == QColor(255, 0, 0);
    EXPECT_TRUE(red);
    // The legend shows the value at line 1 (100 ms).
    EXPECT_EQ(view.model().legend().at(0).text, " Дет1_A =  0.000 мВ");

    // Dragging a marker repaints over the cached curves.
    mouse(&view, QEvent::MouseButtonPress, plotAt(200, 50), Qt::LeftButton, Qt::LeftButton);
    // Column 500 is 250 ms, right on the spike, so the legend must change to 0.900 although the
    // curves are not drawn again.
    mouse(&view, QEvent::MouseMove, plotAt(500, 50), Qt::NoButton, Qt::LeftButton);
    img = shot(view);
    EXPECT_EQ(view.curveRenders(), 1);
    EXPECT_EQ(view.model().legend().at(0).text, " Дет1_A =  0.900 мВ");

    // A new window makes the kept curves stale; they are drawn again at the next paint, not inside
    // this call.
    view.UPDATE(200, 300);
    shot(view);
    EXPECT_EQ(view.curveRenders(), 2);
    // The samples are held by a shared pointer and can change unseen by the view, so DATA_CHANGED
    // is the way to ask for a new drawing.
    view.DATA_CHANGED();
    shot(view);
    EXPECT_EQ(view.curveRenders(), 3);
    keep(shot(view), "graph_view.png");
}

TEST_F(GraphView, EmptyViewAndPrinting)
{
    const QImage img = shot(view);
    EXPECT_EQ(img.pixelColor(view.model().plotRect().center()), QColor(Qt::black));
    EXPECT_TRUE(view.model().legend().empty());

    // This series is computed from a function instead of stored samples: x / 500 rises from 0 at
    // the left edge to 1 at the right.
    view.INIT_SERIOS(0, FNC, FUNCTYPE([](double x, int32_t, int32_t) { return TGraphValue{x / 500}; }), 0, 1, 0xFFFFFF,
        0, 0, 0, "U", "");
    QImage page(400, 200, QImage::Format_RGB32);
    page.fill(Qt::white);
    QPainter p(&page);
    view.PRINT(0, 0, 400, 200, 0xFFFFFF, p, 0, 500, 100);
    view.PRINT(0, 0, 0, 200, 0xFFFFFF, p, 0, 500, 100); // nothing
    view.PRINT(0, 0, 400, 200, 0xFFFFFF, p, 5, 5, 100); // nothing
    // The painter has to be finished before the pixels of its image are read.
    p.end();
    // The white series is printed in its complement on the white page.
    int dark = 0;
    // The lowest 20 rows are left out of the count. More than 400 black pixels means more than one
    // for each of the 400 columns on average.
    for (int x = 0; x < 400; ++x)
        for (int y = 0; y < 180; ++y)
            dark += page.pixelColor(x, y) == QColor(Qt::black);
    EXPECT_GT(dark, 400);
}

// Thresholds and levels go into the page model first, and refresh then brings the view up to date.
// Section V is the one selected at the start.
TEST(GistViews, ReceiverPagePaintsAndRoutesSections)
{
    setFormatLocale(QLocale::c());
    TGistPrmPage page;
    TGistPrmPageView view(page);
    view.resize(1000, 700);
    TGistThresholds t;
    t.TIPKODCOMM = 12;
    t.POROG_PA_OSN_HI = 7500;
    t.POROG_PA_OSN_LO = 6000;
    t.POROG_BLK = 5000;
    t.POROG_DIS_2 = 3750;
    t.POROG_CS = 1500;
    t.POROG_CS2 = 2500;
    page.applyThresholds(t);
    page.applyLevels({2000, 3000, 2000, 1200});
    view.refresh();
    auto* boxB = view.findChild<QCheckBox*>("chkB");
    auto* boxV = view.findChild<QCheckBox*>("chkV");
    ASSERT_TRUE(boxB && boxV);
    EXPECT_TRUE(boxV->isChecked());
    EXPECT_FALSE(boxB->isChecked());

    // Sixteen filters with levels 0, 800, … 12000, so the rows fall on both sides of the
    // thresholds.
    std::vector<int> levels;
    for (int i = 0; i < 16; ++i)
        levels.push_back(i * 800);
    QByteArray b;
    // Each filter takes four bytes: two zero bytes, then the level with its low byte first. Level
    // 8000 is 0x1F40 and goes out as 00 00 40 1F.
    for (int v : levels)
        b.append(char(0)).append(char(0)).append(char(v & 0xFF)).append(char(v >> 8));
    // The span only points into b, so b must stay alive and unchanged while the answers are taken.
    const auto bytes = std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
    view.showAnswer(page.takeAnswer(DSP_GIST_1, bytes));
    view.showAnswer(page.takeAnswer(DSP_GIST_2_SECT, bytes));
    // Filter 15 has 12000, above the upper threshold of 7500. Filter 9 has 7200, between 6000 and
    // 7500, which is not enough to set the mark.
    EXPECT_TRUE(page.gist[0].BLIMPA(15));
    EXPECT_FALSE(page.gist[0].BLIMPA(9));

    const QImage img = shot(view);
    keep(img, "gist_page.png");
    // Bar 10 (level 8000) is grey up to its length.
    const QRect ga = page.gist[0].rect();
    const TGistRowPlan r = page.gist[0].rowPlan(10);
    // The point is three pixels inside the end of the bar, so it tests the bar's length and not
    // just its presence.
    EXPECT_EQ(img.pixelColor(ga.topLeft() + QPoint(LEFT_IND + r.bar - 3, r.y + 7)), QColor(0x80, 0x80, 0x80));

    int changes = 0;
    QObject::connect(&view, &TGistPrmPageView::sectionChanged, [&](bool v) {
        EXPECT_FALSE(v);
        ++changes;
    });
    // One click changes two boxes, as B goes on and V goes off, yet the section change must be
    // announced once.
    boxB->click();
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(page.sectionV());
    EXPECT_FALSE(boxV->isChecked());
    // Each call of nextPoll moves on to the next block. With section V off the second block is
    // DSP_GIST_2, not DSP_GIST_2_SECT.
    EXPECT_EQ(page.nextPoll()->start, DSP_GIST_1);
    EXPECT_EQ(page.nextPoll()->start, DSP_GIST_2);
    setFormatLocale(QLocale::system());
}

TEST(GistViews, ToneChartPaints)
{
    TGistPrd chart(2);
    chart.SETPOSSIZE(0, 0, 300, 300);
    chart.SETBOUND(PRD_BOUND_RESIZED);
    chart.SETTONE(0, 1000, 6250);
    chart.SETTONE(1, 2500, 12500);
    TGistPrdView view(chart);
    const QImage img = shot(view);
    keep(img, "tone_chart.png");
    // The point to test comes from the chart's own plan, so the check follows the layout if the
    // bar's place changes.
    const TToneBar bar = chart.bars().at(1);
    EXPECT_EQ(img.pixelColor(bar.bar.center()), QColor(0xC0, 0xC0, 0xC0));
}

// plotColumnLines writes pixels directly in place of the painter, so for vertical lines both must
// give the same picture. It removes the lines it has drawn from the list and leaves the rest for
// the painter.
TEST(GraphCurvePixels, ColumnLinesMatchThePainter)
{
    // In turn: downwards, upwards, a single point, a column left of the image, and a line running
    // past the top and the bottom. The last two would write outside the image if they were not
    // clipped.
    const std::vector<QLineF> vertical = {
        {3, 2, 3, 40}, {4, 45, 4, 10}, {5, 7, 5, 7}, {-2, 0, -2, 9}, {8, -50, 8, 500}};
    QImage a(20, 60, QImage::Format_RGB32);
    a.fill(Qt::black);
    QImage b = a;
    {
        TCurve c;
        c.color = 0x00FF00;
        c.lines = vertical;
        QPainter p(&a);
        drawGraphCurve(p, c, 0);
    }
    std::vector<QLineF> lines = vertical;
    lines.push_back({10, 5, 11, 15}); // one column step
    lines.push_back({12, 5, 18, 9});  // left to the painter
    plotColumnLines(b, lines, qRgb(0, 255, 0));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], QLineF(12, 5, 18, 9));
    // Columns 10 and up are not compared, because the step at 10 and 11 was given to image b
    // alone.
    for (int x = 0; x < 10; ++x)
        for (int y = 0; y < 60; ++y)
            EXPECT_EQ(a.pixel(x, y), b.pixel(x, y)) << x << "," << y;
    // The step covers both ends and every row between them, in two columns.
    for (int y = 5; y <= 15; ++y)
        EXPECT_TRUE(b.pixel(10, y) == qRgb(0, 255, 0) || b.pixel(11, y) == qRgb(0, 255, 0)) << y;
    EXPECT_EQ(b.pixel(10, 5), qRgb(0, 255, 0));
    EXPECT_EQ(b.pixel(11, 15), qRgb(0, 255, 0));
}
