/*
 * Shows a graph model as a widget and passes operations and mouse input on to it. The curves and
 * their grid are rendered into cache_, an image that paintEvent() reuses until it no longer fits
 * the model or the screen; legend, cursor marks and argument scale are painted afresh over or
 * beside it. Changes the model reports come back as a notice, which notify() turns into a signal.
 * PRINT() bypasses the cache and draws from a copy of the model straight onto the given painter.
 */
#include "analysis/windows/graph_view.h"
#include "exchange/windows/bgr.h"
#include "model/format.h"
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <cmath>

namespace {

// Cosmetic, so the marks stay one pixel wide under any transform of the painter.
QPen dottedPen(TBgr c)
{
    QPen pen(bgrColor(c), 0, Qt::DotLine);
    pen.setCosmetic(true);
    return pen;
}

} // namespace

// Connected runs are drawn as polylines and separate lines in batches. Width 0 means a cosmetic
// one-pixel pen; a real width, such as the 2 that PRINT() passes, scales with the painter and gets
// flat caps.
void drawGraphCurve(QPainter& p, const TCurve& c, int penWidth)
{
    // A one-pixel line ends on its last pixel, so a sample at the end of a
    // column's span is drawn too.
    QPen pen(bgrColor(c.color), penWidth, Qt::SolidLine, penWidth == 0 ? Qt::SquareCap : Qt::FlatCap, Qt::MiterJoin);
    pen.setCosmetic(penWidth == 0);
    p.setPen(pen);
    // The points are whole pixels: the integer calls are the raster engine's fast path.
    std::vector<QPoint> pts;
    for (const TCurveRun& r : c.runs) {
        // A polyline needs two points, so shorter runs are passed over.
        if (r.points.size() < 2)
            continue;
        pts.clear();
        pts.reserve(r.points.size());
        for (const QPointF& q : r.points)
            pts.push_back(q.toPoint());
        p.drawPolyline(pts.data(), int(pts.size()));
    }
    // Lines that are single pixels go as points; the rest in one call.
    std::vector<QLine> lines;
    std::vector<QPoint> dots;
    lines.reserve(c.lines.size());
    for (const QLineF& l : c.lines) {
        // Compared before rounding: a line whose ends differ by a fraction of a pixel still goes
        // to the line list.
        if (l.p1() == l.p2())
            dots.push_back(l.p1().toPoint());
        else
            lines.push_back(l.toLine());
    }
    if (!lines.empty())
        p.drawLines(lines.data(), int(lines.size()));
    if (!dots.empty())
        p.drawPoints(dots.data(), int(dots.size()));
}

// Draws the lines that stay in one column or step to the next one, and leaves the rest in `lines`
// for the painter. The image must have 32-bit pixels, as each is written as a QRgb. Coordinates
// are taken as image pixels, which is why renderCurves() calls this only at a device pixel ratio
// of 1.
void plotColumnLines(QImage& img, std::vector<QLineF>& lines, QRgb color)
{
    const int w = img.width();
    const int h = img.height();
    // Fills a vertical run with both ends included, in either order. Columns outside the image are
    // dropped and rows are clamped: -5 to 3 fills rows 0 to 3, and a run wholly above or below
    // fills nothing.
    auto run = [&](int x, int y0, int y1) {
        if (x < 0 || x >= w)
            return;
        if (y0 > y1)
            std::swap(y0, y1);
        y0 = std::max(y0, 0);
        y1 = std::min(y1, h - 1);
        for (int y = y0; y <= y1; ++y)
            reinterpret_cast<QRgb*>(img.scanLine(y))[x] = color;
    };
    size_t kept = 0;
    for (const QLineF& l : lines) {
        const int x1 = int(std::lround(l.x1()));
        const int y1 = int(std::lround(l.y1()));
        const int x2 = int(std::lround(l.x2()));
        const int y2 = int(std::lround(l.y2()));
        if (x1 == x2) {
            run(x1, y1, y2);
        } else if (std::abs(x2 - x1) == 1) {
            // One column step: the first half of the rise in the first column.
            const int mid = (y1 + y2) / 2;
            // From (10, 4) to (11, 9) mid is 6, so column 10 gets rows 4 to 6 and column 11 rows 7
            // to 9. A flat step gives one pixel in each column.
            run(x1, y1, mid);
            run(x2, y2 == y1 ? y1 : mid + (y2 > y1 ? 1 : -1), y2);
        } else {
            // Compacts in place and keeps the order. kept never passes the element being read, so
            // no unread line is overwritten.
            lines[kept++] = l;
        }
    }
    lines.resize(kept);
}

TViewGraphCustom::TViewGraphCustom(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(m_.width(), m_.height());
}

// --- Operations ---

void TViewGraphCustom::INIT(double MIN, double MAX, int N, const QString& ED)
{
    m_.INIT(MIN, MAX, N, ED);
}

void TViewGraphCustom::UPDATE(double MIN, double MAX)
{
    const TGraphNotice n = m_.UPDATE(MIN, MAX);
    update();
    // Sent last, when the model already holds the new window, so a slot can read it at once.
    // update() merely schedules the repaint, which comes later.
    notify(n);
}

bool TViewGraphCustom::INIT_SERIOS(int NUM, GRAPHTYPE TYPES, TSeriesSource P, double MIN, double MAX, TBgr COLOR_,
    int32_t W, int32_t PARAM1, int32_t PARAM2, const QString& NAME_, const QString& ED)
{
    const bool ok = m_.INIT_SERIOS(NUM, TYPES, std::move(P), MIN, MAX, COLOR_, W, PARAM1, PARAM2, NAME_, ED);
    if (ok)
        update();
    return ok;
}

void TViewGraphCustom::RESETSERIOS(int SERIOS)
{
    m_.RESETSERIOS(SERIOS);
    update();
}

void TViewGraphCustom::CLEARALLSERIOS()
{
    m_.CLEARALLSERIOS();
    update();
}

void TViewGraphCustom::SET_SIZE(int W, int H)
{
    // The model is told directly because resize() sends no event when the size stays the same and
    // defers it while the widget is hidden. When resizeEvent() does run, it sets the model again
    // from the widget's actual size.
    m_.SET_SIZE(W, H);
    resize(std::max(0, W), std::max(0, H));
}

bool TViewGraphCustom::SET_MY(double MIN, double MAX, int SERIOS)
{
    const bool ok = m_.SET_MY(MIN, MAX, SERIOS);
    if (ok)
        update();
    return ok;
}

void TViewGraphCustom::SYNC_DELTA(double X1, double X2)
{
    m_.SYNC_DELTA(X1, X2);
    update();
}

void TViewGraphCustom::WRITE_VIS(int INDEX, bool VOL)
{
    m_.WRITE_VIS(INDEX, VOL);
    update();
}

void TViewGraphCustom::SET_OSC_MODE(bool VOL)
{
    m_.SET_OSC_MODE(VOL);
    update();
}

void TViewGraphCustom::SET_VIS_ARG(bool VOL)
{
    m_.SET_VIS_ARG(VOL);
    update();
}

void TViewGraphCustom::SET_ARG_SETKA(double VOL)
{
    m_.SET_ARG_SETKA(VOL);
    update();
}

void TViewGraphCustom::SET_ARG_ED(const QString& EDT)
{
    m_.SET_ARG_ED(EDT);
    update();
}

void TViewGraphCustom::SET_FONT(const QFont& F)
{
    if (F == font())
        return;
    setFont(F);
    update();
}

void TViewGraphCustom::SET_SETKA_NX(int N)
{
    m_.SET_SETKA_NX(N);
    update();
}

void TViewGraphCustom::SET_SETKA_DX(double V)
{
    m_.SET_SETKA_DX(V);
    update();
}

void TViewGraphCustom::OUT_DELTA()
{
    // Only permits the read-out: the text is fetched from the model at each paint, and it appears
    // only while the argument scale is visible.
    showDelta_ = true;
    update();
}

void TViewGraphCustom::SCROLL_BY(double DELTAX, double DELTAY)
{
    m_.SCROLL_BY(DELTAX, DELTAY);
    update();
}

void TViewGraphCustom::DATA_CHANGED()
{
    m_.DATA_CHANGED();
    update();
}

// Other notices, such as none, emit nothing.
void TViewGraphCustom::notify(TGraphNotice n)
{
    if (n == TGraphNotice::data)
        emit dataDelta(this);
    else if (n == TGraphNotice::level)
        emit levelDelta(this);
}

// --- Mouse ---

void TViewGraphCustom::mousePressEvent(QMouseEvent* e)
{
    // Cleared on every press, so pressing another button during a drag ends the drag.
    pressedInPlot_ = false;
    if (e->button() != Qt::LeftButton)
        return;
    const QPoint p = e->position().toPoint();
    if (!m_.plotRect().contains(p))
        return;
    pressedInPlot_ = true;
    // The model works in coordinates relative to the plot's top left corner, not the widget's.
    const QPoint at = p - m_.plotRect().topLeft();
    const TGraphNotice n = m_.press(at.x(), at.y());
    update();
    notify(n);
}

void TViewGraphCustom::mouseMoveEvent(QMouseEvent* e)
{
    if (!pressedInPlot_ || !(e->buttons() & Qt::LeftButton))
        return;
    // Not limited to the plot: once a drag leaves it, the model receives negative or too large
    // coordinates.
    const QPoint at = e->position().toPoint() - m_.plotRect().topLeft();
    const TGraphNotice n = m_.drag(at.x(), at.y());
    if (n == TGraphNotice::none)
        return;
    update();
    notify(n);
}

void TViewGraphCustom::resizeEvent(QResizeEvent*)
{
    m_.SET_SIZE(width(), height());
}

// --- Painting ---

void TViewGraphCustom::renderCurves()
{
    const QRect r = m_.plotRect();
    const qreal dpr = devicePixelRatioF();
    // The image is sized in device pixels and rounded up: a plot 101 wide at a ratio of 1.5 needs
    // 152. The minimum of 1 keeps the image valid for an empty plot.
    const QSize px(std::max(1, int(std::ceil(r.width() * dpr))), std::max(1, int(std::ceil(r.height() * dpr))));
    if (cache_.size() != px)
        cache_ = QImage(px, QImage::Format_RGB32);
    // With the ratio set, painters on the image work in the widget's logical coordinates.
    cache_.setDevicePixelRatio(dpr);
    cache_.fill(bgrColor(GRAPH_PAGE_COLOR));
    cacheRevision_ = m_.revision();
    ++curveRenders_;
    if (r.width() < 1 || r.height() < 1)
        return;
    {
        // The enclosing block ends this painter before the loop below writes to the image directly
        // and opens painters of its own; an image takes one active painter at a time.
        QPainter p(&cache_);
        // The grid lies under the curves, so it never hides a sample.
        const std::vector<int> grid = m_.gridColumns();
        if (!grid.empty()) {
            QPen gp(bgrColor(SETKA_COLOR), 0);
            gp.setCosmetic(true);
            p.setPen(gp);
            for (int x : grid)
                p.drawLine(x, 0, x, r.height());
        }
    }
    for (TCurve& c : m_.buildCurves()) {
        // A one-pixel pen's column lines (the bulk of a long recording) go
        // straight into the image; the painter draws the rest.
        if (c.width == 0 && dpr == 1.0)
            plotColumnLines(cache_, c.lines, bgrColor(c.color).rgb());
        // Opened per curve, after its direct writes, so each curve is finished before the next one
        // starts and later curves cover earlier ones.
        QPainter p(&cache_);
        drawGraphCurve(p, c, c.width);
    }
    // This runs inside paintEvent(), so the signal is queued: a direct one would run its slots in
    // the middle of painting. With this as context the call is dropped if the widget is destroyed
    // first.
    if (m_.OSC_MODE())
        QMetaObject::invokeMethod(
            this, [this] { emit levelDelta(this); }, Qt::QueuedConnection);
}

// Serves both the screen and PRINT(), hence the model and the offset as arguments. Text is
// measured with the painter's current font, so the caller has to set that font beforehand.
void TViewGraphCustom::paintScale(QPainter& p, const TGraphModel& m, QPoint offset, int top) const
{
    const QFontMetrics fm(p.font());
    const QString maxText = FORMAT(u"%6.0f", {m.XMAX()});
    const TArgScalePlan plan = m.argScale(fm.horizontalAdvance(maxText));
    if (plan.empty)
        return;
    const int textY = top + 2 + fm.ascent();
    // Takes its colour from the current pen, so the colour must be set before each call. It leaves
    // the pen's width changed.
    auto tick = [&](int x, int width) {
        QPen pen(p.pen().color(), width);
        pen.setCosmetic(width == 0);
        p.setPen(pen);
        p.drawLine(QPoint(x + 1, top) + offset, QPoint(x + 1, top + 2) + offset);
    };
    p.setPen(bgrColor(ARG_END_COLOR));
    // The maximum is right-aligned, unlike the other labels, which are centred: with maxRight =
    // 500 and a text 40 wide it starts at 460.
    p.drawText(QPoint(plan.maxRight - fm.horizontalAdvance(plan.maxText), textY) + offset, plan.maxText);
    tick(plan.maxRight, 2);
    p.setPen(bgrColor(ARG_END_COLOR));
    p.drawText(QPoint(plan.minX - fm.horizontalAdvance(plan.minText) / 2, textY) + offset, plan.minText);
    tick(plan.minX, 2);
    for (const TArgTick& t : plan.ticks) {
        p.setPen(bgrColor(ARG_INNER_COLOR));
        if (t.labelled)
            p.drawText(QPoint(t.x - fm.horizontalAdvance(t.text) / 2, textY) + offset, t.text);
        // Labelled ticks are two pixels wide, the others a cosmetic hairline.
        tick(t.x, t.labelled ? 2 : 0);
    }
}

void TViewGraphCustom::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const QPalette pal = palette();
    const int w = width();
    const int h = height();
    p.fillRect(rect(), pal.color(QPalette::Button));

    // Sunken frame.
    p.setPen(pal.color(QPalette::Light));
    p.drawLine(w - 1, 1, w - 1, h - 1);
    p.drawLine(w - 1, h - 1, 1, h - 1);
    p.setPen(pal.color(QPalette::Dark));
    p.drawLine(1, h, 1, 1);
    p.drawLine(1, 1, w, 1);

    // Legend.
    const QRect lr = m_.legendRect();
    p.fillRect(lr, Qt::black);
    const QFontMetrics fm(font());
    // A font taller than the standard pitch widens the rows so that they do not overlap. At a
    // pitch of 16, row 2 has its top at 34.
    const int pitch = std::max(LEGEND_PITCH, fm.height());
    p.save();
    p.setClipRect(lr);
    for (const TLegendLine& l : m_.legend()) {
        p.setPen(bgrColor(l.color));
        p.drawText(2, 2 + l.row * pitch + fm.ascent(), l.text);
    }
    p.restore();

    // Curves from the cache, then what is drawn over them.
    const QRect pr = m_.plotRect();
    if (pr.width() > 0 && pr.height() > 0) {
        // The ratio is compared too, since moving the window to a screen with other scaling
        // changes it while the logical size stays the same.
        if (cacheRevision_ != m_.revision() || cache_.deviceIndependentSize().toSize() != pr.size() ||
            cache_.devicePixelRatio() != devicePixelRatioF())
            renderCurves();
        p.drawImage(pr.topLeft(), cache_);
        p.save();
        // The clip is given in widget coordinates, so it has to precede the translation; the mark
        // positions after it are relative to the plot.
        p.setClipRect(pr);
        p.translate(pr.topLeft());
        const TDeltaMetka& vs = m_.VS();
        if (vs.FVISIBLE) {
            // The second mark goes first, so the first mark's colour wins where the two coincide.
            // The vertical marks follow the same order.
            p.setPen(dottedPen(METKA_H2_COLOR));
            p.drawLine(0, vs.POS2, pr.width(), vs.POS2);
            p.setPen(dottedPen(METKA_H1_COLOR));
            p.drawLine(0, vs.POS1, pr.width(), vs.POS1);
        }
        const TDeltaMetka& ms = m_.MS();
        if (ms.FVISIBLE) {
            p.setPen(dottedPen(METKA_V2_COLOR));
            p.drawLine(ms.POS2, 0, ms.POS2, pr.height());
            p.setPen(dottedPen(METKA_V1_COLOR));
            p.drawLine(ms.POS1, 0, ms.POS1, pr.height());
        }
        p.restore();
    }

    // Argument scale and its read-out.
    if (m_.VISIBLE_ARG()) {
        const QRect ar = m_.argRect();
        p.fillRect(ar, bgrColor(ARG_PANEL_COLOR));
        // The scale's numbers drop the bold, italic and underline of the widget's font; the cursor
        // text below keeps them.
        QFont plain = font();
        plain.setBold(false);
        plain.setItalic(false);
        plain.setUnderline(false);
        p.setFont(plain);
        p.save();
        p.setClipRect(ar);
        paintScale(p, m_, QPoint(0, 0), ar.top());
        QFont big = font();
        // A font is sized either in pixels or in points, and the unused measure reads as -1, so
        // the one in use is enlarged. 11 pixels become 13, as 13.2 is rounded.
        if (big.pixelSize() > 0)
            big.setPixelSize(int(std::lround(big.pixelSize() * 1.2)));
        else
            big.setPointSizeF(big.pointSizeF() * 1.2);
        p.setFont(big);
        p.setPen(bgrColor(ARG_CURSOR_COLOR));
        p.drawText(ar.left() + 2, ar.top() + QFontMetrics(big).ascent(), m_.cursorText());
        p.restore();
        // Drawn after restore(), so the argument panel's clip no longer applies.
        if (showDelta_) {
            p.setFont(font());
            p.setPen(bgrColor(DELTA_TEXT_COLOR));
            p.drawText(4, h - 30, m_.deltaText());
        }
    }
}

void TViewGraphCustom::PRINT(
    int LEFT_, int TOP_, int WIDTH_, int HEIGHT_, TBgr PAGE_COLOR, QPainter& CAN, double XMIN, double XMAX, double DX)
{
    // An empty range would make the units per column below zero, and an empty rectangle has
    // nothing to draw on.
    if (XMAX == XMIN || WIDTH_ <= 0 || HEIGHT_ <= 0)
        return;
    const bool scale = m_.VISIBLE_ARG();
    const int curvesH = scale ? HEIGHT_ - WNGRH : HEIGHT_;
    // A copy of the view laid out to the rectangle and the window asked for.
    TGraphModel pm = m_;
    // All layout and window changes go to the copy, so the widget's own view, cache and listeners
    // are untouched; the notice from UPDATE() is not passed on.
    pm.SET_SIZE(WIDTH_ + PLOT_LEFT + 4, scale ? HEIGHT_ + 2 : HEIGHT_ + 5);
    pm.UPDATE(XMIN, XMAX);
    pm.SET_ARG_SETKA(DX);
    CAN.save();
    CAN.setClipRect(QRect(LEFT_, TOP_, WIDTH_, HEIGHT_));
    // Drawn before the translation, in page coordinates. The offset takes the screen margin off
    // again, so a tick at PLOT_LEFT lands relative to LEFT_.
    if (scale)
        paintScale(CAN, pm, QPoint(LEFT_ - PLOT_LEFT, 0), TOP_ + HEIGHT_ - WNGRH);
    CAN.translate(LEFT_, TOP_);
    for (int s = 0; s < MAXGRAPH; ++s) {
        if (!pm.series(s))
            continue;
        TCurve c = pm.buildCurve(s, XMIN, XMAX, WIDTH_, std::max(0, curvesH));
        // A curve in the page's own colour would be invisible, so it is inverted: white 0xFFFFFF
        // on a white page becomes black. Only the low 24 bits count.
        if ((c.color & 0xFFFFFF) == (PAGE_COLOR & 0xFFFFFF))
            c.color = ~c.color & 0xFFFFFF;
        drawGraphCurve(CAN, c, 2);
    }
    // Removes the translation, so the grid columns below add LEFT_ and TOP_ themselves.
    CAN.resetTransform();
    // No grid is drawn if it would need more steps than there are columns: a range of 1000 with DX
    // = 1 on a width of 800 is left out. This also bounds the loop.
    if (DX > 0 && std::isfinite(DX) && std::fabs(XMAX - XMIN) / DX <= WIDTH_) {
        CAN.setPen(dottedPen(0x000000));
        const double k = std::fabs(XMAX - XMIN) / WIDTH_;
        for (int i = 0; i <= WIDTH_; ++i) {
            // Multiplied from the start each time, so rounding errors do not add up along the
            // scale.
            const double x = XMIN + i * DX;
            if (!(x <= XMAX))
                break;
            // With XMIN = 0, XMAX = 1000 and WIDTH_ = 500, k is 2 and x = 100 falls on LEFT_ + 51;
            // the first line sits exactly on LEFT_.
            const int col = i == 0 ? LEFT_ : int(std::lround(std::fabs(x - XMIN) / k)) + LEFT_ + 1;
            // On paper the grid goes over the curves, while on the screen it lies under them.
            CAN.drawLine(col, TOP_, col, TOP_ + std::max(0, curvesH - 4));
        }
    }
    CAN.restore();
}
