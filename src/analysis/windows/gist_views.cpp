/*
 * Draws filter batteries, dB meters and the tone chart, asking the models for geometry and values
 * at paint time. placeFromModel() moves a widget to its model's rectangle, and for TGistView the
 * presence of meter_ decides which of two painters runs. The battery painter skips rows outside
 * the dirty rectangle, while the meter and the tone chart are painted whole. The widgets keep
 * references to their models, so a model must outlive its widget. They are marked opaque, so each
 * painter has to fill its own background before anything else.
 */
#include "analysis/windows/gist_views.h"
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QRadialGradient>

namespace {

// Takes 0x00RRGGBB, so 0xFF0000 is red. This is the reverse of the 0x00BBGGRR order of the test
// page colours, and mixing the two swaps red and blue.
QColor rgb(uint32_t c)
{
    return QColor(int((c >> 16) & 0xFF), int((c >> 8) & 0xFF), int(c & 0xFF));
}

QPen dashed(const QColor& c)
{
    QPen p(c, 0, Qt::DashLine);
    p.setCosmetic(true);
    return p;
}

// x is the middle of a three-pixel line: x = 50 covers columns 49 to 51.
void thresholdLine(QPainter& p, int x, int y, const QColor& c)
{
    p.fillRect(QRect(x - 1, y, 3, HEIGHT_IND), c);
}

} // namespace

// The gradient's centre sits 1.5 pixels up and left of the middle, which gives the lamp a
// highlight. The half-pixel inset keeps the outline inside r. save() and restore() matter because
// the callers go on drawing sharp lines and text with the same painter.
void paintGistLamp(QPainter& p, const QRect& r, bool lit, const QColor& litColor)
{
    const QColor c = lit ? litColor : QColor(160, 160, 160);
    QRadialGradient g(QRectF(r).center() - QPointF(1.5, 1.5), r.width() * 0.6);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    p.drawEllipse(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5));
    p.restore();
}

// ---------------------------------------------------------------------------

TGistView::TGistView(const TGist& gist, QWidget* parent) : QWidget(parent), gist_(gist)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    placeFromModel();
}

// gist_ and meter_ refer to the same object here: placement goes through the base reference, meter
// painting through the pointer.
TGistView::TGistView(const TLogGist& meter, QWidget* parent) : QWidget(parent), gist_(meter), meter_(&meter)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    placeFromModel();
}

void TGistView::placeFromModel()
{
    const QRect r = gist_.rect();
    if (geometry() != r)
        setGeometry(r);
    // Asked for even when the rectangle is unchanged, since the levels or captions in the model
    // may have changed.
    update();
}

void TGistView::refreshRow(int index)
{
    // A meter is repainted whole, so the index does not matter for it.
    if (meter_) {
        update();
        return;
    }
    // With 8 rows shown, indexes 0 to 7 pass; a level for a row that is not shown is dropped.
    if (index < 0 || index >= gist_.rowsShown())
        return;
    const TGistRowPlan row = gist_.rowPlan(index);
    update(QRect(0, row.y, width(), STEP_IND));
}

void TGistView::paintEvent(QPaintEvent* e)
{
    QPainter p(this);
    // The event's rectangle is the bounding box of what is pending, so merged updates of rows 1
    // and 5 also take the battery painter through rows 2 to 4.
    if (meter_)
        paintMeter(p);
    else
        paintBattery(p, e->rect());
}

void TGistView::paintBattery(QPainter& p, const QRect& dirty) const
{
    const QColor face = palette().color(QPalette::Button);
    // Done before the paintable() check, so that a battery that cannot be drawn still shows a
    // clean panel and not stale pixels.
    p.fillRect(dirty, face);
    if (!gist_.paintable())
        return;
    const int w = width();
    const int rows = gist_.rowsShown();
    const std::vector<int> xs = gist_.scaleXs();
    const QFontMetrics fm(font());

    p.setPen(Qt::black);
    // A one-pixel pen draws a rectangle one pixel larger than its size, hence w - 1. The minimum
    // keeps the bottom edge inside the widget when the model's frame is taller.
    p.drawRect(QRect(0, 0, w - 1, std::min(gist_.frameBottom(), height() - 1)));

    for (int i = 0; i < rows; ++i) {
        const TGistRowPlan r = gist_.rowPlan(i);
        // Inset by one pixel on both sides, clear of the frame's vertical edges.
        const QRect rowRect(1, r.y, w - 2, STEP_IND);
        if (!dirty.intersects(rowRect))
            continue;
        // The scale lines come first so that the lamp, the caption and the bar cover them.
        p.setPen(dashed(rgb(GIST_SILVER)));
        for (int x : xs)
            p.drawLine(x, r.y, x, r.y + STEP_IND - 1);

        paintGistLamp(p, r.lamp, r.lit, QColor(230, 0, 0));
        p.fillRect(r.caption, palette().color(QPalette::Base));
        p.setPen(Qt::black);
        p.drawRect(r.caption.adjusted(0, 0, -1, -1));
        p.drawText(r.caption, Qt::AlignLeft | Qt::AlignVCenter, r.captionText);

        // Without room for a bar the row keeps just its lamp and caption.
        if (r.area.width() > 0) {
            p.drawRect(r.area.adjusted(0, 0, -1, -1));
            // The fill starts one pixel inside the frame and ends at bar - 1: with the area at 100
            // and a bar of 40 it covers columns 101 to 139.
            if (r.bar > 0)
                p.fillRect(QRect(r.area.left() + 1, r.y + 1, r.bar - 1, HEIGHT_IND - 2), rgb(GIST_GREY));
            // The thresholds go over the bar so that a high level cannot hide them. Where they
            // coincide the later one wins, black over blue over red.
            thresholdLine(p, r.area.left() + r.limpa, r.y, Qt::red);
            thresholdLine(p, r.area.left() + r.limtwo, r.y, Qt::blue);
            thresholdLine(p, r.area.left() + r.limbl, r.y, Qt::black);
            p.setPen(Qt::black);
            p.drawText(QRect(r.area.left() + 10, r.y, std::max(0, r.area.width() - 10), HEIGHT_IND),
                Qt::AlignLeft | Qt::AlignVCenter, r.percent);
            QPen lo(Qt::red, 0, Qt::DotLine);
            lo.setCosmetic(true);
            p.setPen(lo);
            p.drawLine(r.area.left() + r.limpaLo, r.y, r.area.left() + r.limpaLo, r.y + HEIGHT_IND - 1);
        }
    }

    const QStringList labels = gist_.scaleLabels();
    const int ly = gist_.scaleLabelY();
    // The label band lies apart from the rows, so a single-row update normally leaves it alone.
    if (!labels.isEmpty() && dirty.intersects(QRect(0, ly, w, fm.height() + 2))) {
        p.setPen(Qt::black);
        // Bounded by both lists, as the labels and the scale positions come from separate calls.
        for (int k = 0; k < labels.size() && k < int(xs.size()); ++k)
            p.drawText(xs[size_t(k)] - 10, ly + 1 + fm.ascent(), labels[k]);
    }
}

void TGistView::paintMeter(QPainter& p) const
{
    const QColor face = palette().color(QPalette::Button);
    p.fillRect(rect(), face);
    if (!meter_->paintable())
        return;
    const TLogGist& m = *meter_;
    const int w = width();
    const QFontMetrics fm(font());
    const int y = TOP_IND;
    const int start = LEFT_IND;
    const int lmax = m.LMAX();

    p.setPen(Qt::black);
    p.drawRect(QRect(0, 0, w - 1, HEIGHT_LOG_IND - 1));
    p.drawText(WIDTH_SPACE, 30 + fm.ascent(), QStringLiteral("Запас, дБ:"));

    const std::vector<int> xs = m.scaleXs();
    p.setPen(dashed(rgb(GIST_SILVER)));
    for (int x : xs)
        p.drawLine(x, y, x, y + HEIGHT_IND - 1);
    const QStringList labels = m.scaleLabels();
    p.setPen(Qt::black);
    for (int k = 0; k < labels.size() && k < int(xs.size()); ++k)
        p.drawText(xs[size_t(k)] - 5, y + HEIGHT_IND + 2 + fm.ascent(), labels[k]);

    paintGistLamp(p, QRect(WIDTH_SPACE, y + 2, 10, 10), m.lampLit(), QColor(0, 200, 0));
    const QRect cap(LEFT_CAP, y, WIDTH_CAP, HEIGHT_IND);
    p.fillRect(cap, palette().color(QPalette::Base));
    p.drawRect(cap.adjusted(0, 0, -1, -1));
    p.drawText(cap, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral(" ") + m.CAPTION());
    // The caption, lamp and scale are already drawn; with no width left the bar and its text are
    // omitted.
    if (lmax <= 0)
        return;
    p.drawRect(QRect(start, y, lmax, HEIGHT_IND).adjusted(0, 0, -1, -1));

    const int bar = m.GET_ZAPAS();
    const int lim = m.GET_LIMCS();
    const QColor green = rgb(GIST_GREEN);
    int textX = start + 10;
    // With lim = 30 and bar = 80 the narrow band covers start + 1 to start + 30 and the
    // full-height part start + 31 to start + 79. The text then moves to start + 40, beyond the
    // threshold.
    if (lim < bar) {
        // Up to the threshold a narrow band, the margin beyond it at full height.
        p.fillRect(QRect(start + 1, y + 3, lim, 9), green);
        p.fillRect(QRect(start + 1 + lim, y + 1, bar - lim - 1, HEIGHT_IND - 2), green);
        textX = start + lim + 10;
    } else if (bar > 0) {
        p.fillRect(QRect(start + 1, y + 1, bar - 1, HEIGHT_IND - 2), green);
    }
    p.setPen(Qt::black);
    p.drawText(
        QRect(textX, y, std::max(0, start + lmax - textX), HEIGHT_IND), Qt::AlignLeft | Qt::AlignVCenter, m.GET_DB());
}

// ---------------------------------------------------------------------------

TGistPrdView::TGistPrdView(const TGistPrd& chart, QWidget* parent) : QWidget(parent), chart_(chart)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    placeFromModel();
}

void TGistPrdView::placeFromModel()
{
    if (geometry() != chart_.rect())
        setGeometry(chart_.rect());
    update();
}

void TGistPrdView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    if (!chart_.paintable())
        return;
    // The one-pixel inset leaves a border in the window colour around the panel.
    p.fillRect(rect().adjusted(1, 1, -1, -1), palette().color(QPalette::Button));
    const QRect pl = chart_.plot();
    const QFontMetrics fm(font());
    const QColor grey = rgb(GIST_GREY);

    p.setPen(Qt::black);
    const QString title = QStringLiteral("ТЧ ПРД");
    // drawText() takes a baseline, so the ascent is added to turn the wanted top edge into one. A
    // title 40 wide over a plot 200 wide starts 80 pixels from its left.
    p.drawText(pl.left() + (pl.width() - fm.horizontalAdvance(title)) / 2, pl.top() - 20 + fm.ascent(), title);

    const std::vector<int> ys = chart_.amplitudeYs();
    const QStringList al = chart_.amplitudeLabels();
    for (size_t k = 0; k < ys.size(); ++k) {
        // The pen is set anew on each pass because the label below switches it to black.
        p.setPen(dashed(grey));
        p.drawLine(pl.left(), ys[k], pl.left() + pl.width(), ys[k]);
        if (int(k) < al.size()) {
            p.setPen(Qt::black);
            // Centres the label on its line: for a line at 100, a font height of 16 and an ascent
            // of 12, the baseline is 104.
            p.drawText(pl.left() + pl.width() + 4, ys[k] - fm.height() / 2 + fm.ascent(), al[int(k)]);
        }
    }
    const std::vector<int> xs = chart_.frequencyXs();
    const QStringList fl = chart_.frequencyLabels();
    for (size_t k = 0; k < xs.size(); ++k) {
        p.setPen(dashed(grey));
        p.drawLine(xs[k], pl.top(), xs[k], pl.top() + pl.height());
        if (int(k) < fl.size()) {
            p.setPen(Qt::black);
            const QString& t = fl[int(k)];
            p.drawText(xs[k] - fm.horizontalAdvance(t) / 2, pl.top() + pl.height() + 4 + fm.ascent(), t);
        }
    }
    // The bars follow the grid so that they cover its lines.
    for (const TToneBar& b : chart_.bars()) {
        p.fillRect(b.bar, rgb(GIST_SILVER));
        p.setPen(Qt::black);
        p.drawRect(b.bar.adjusted(0, 0, -1, -1));
        p.drawText(b.bar.center().x() - fm.horizontalAdvance(b.label) / 2, b.bar.top() - 20 + fm.ascent(), b.label);
    }
}
