#pragma once
// The spectrum picture of a channel of the module's transmitter or receiver:
// a band rising towards its upper edge (direct spectrum, upper tuning) or
// towards its lower one (inverse spectrum, lower tuning).
#include <QPainter>
#include <QPainterPath>
#include <QWidget>

class TBmkSpectrumView : public QWidget {
public:
    explicit TBmkSpectrumView(QWidget* parent) : QWidget(parent) { setFixedSize(180, 90); }
    bool inverse() const { return inverse_; }
    void setInverse(bool on)
    {
        if (on == inverse_)
            return;
        inverse_ = on;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        p.setPen(Qt::black);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
        const QRect r = rect().adjusted(20, 12, -20, -20);
        p.drawLine(8, r.bottom(), width() - 8, r.bottom());
        p.drawText(QRect(width() - 18, r.bottom() - 16, 12, 14), Qt::AlignCenter, QStringLiteral("f"));
        QPainterPath path;
        path.moveTo(r.left(), r.bottom());
        path.lineTo(r.left(), inverse_ ? r.top() : r.bottom() - r.height() / 3);
        path.lineTo(r.right(), inverse_ ? r.bottom() - r.height() / 3 : r.top());
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        p.setPen(QPen(QColor(0, 0, 128), 1.5));
        p.setBrush(inverse_ ? QColor(240, 200, 170) : QColor(170, 200, 240));
        p.drawPath(path);
    }

private:
    bool inverse_ = false;
};
