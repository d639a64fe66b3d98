#include "modules/windows/vrxled.h"
#include <QPainter>
#include <QRadialGradient>
#include <array>

namespace {
// Lamp colours by state: grey, red, green, blue, yellow.
const std::array<QColor, 5> LAMP = {
    QColor(160, 160, 160), QColor(230, 0, 0), QColor(0, 200, 0), QColor(0, 90, 255), QColor(255, 215, 0)};
} // namespace

TVrxLed::TVrxLed(QWidget* parent) : QWidget(parent)
{
    setFixedSize(16, 16);
    setAttribute(Qt::WA_TranslucentBackground);
}

void TVrxLed::SetLed(TLed_sost state)
{
    if (state == state_)
        return;
    state_ = state;
    ++changes_;
    update();
}

void TVrxLed::paintEvent(QPaintEvent*)
{
    const size_t i = size_t(state_) < LAMP.size() ? size_t(state_) : 0;
    const QColor c = LAMP[i];
    // A 10 × 10 lamp in the middle, lit from the upper left.
    const QRectF r(3, 3, 10, 10);
    QRadialGradient g(r.center() - QPointF(1.5, 1.5), 6);
    g.setColorAt(0, c.lighter(170));
    g.setColorAt(1, c);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(c.darker(160), 1));
    p.setBrush(g);
    p.drawEllipse(r);
}
