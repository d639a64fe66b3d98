#pragma once
// Widgets that paint the level indicators: a filter battery (or a dB meter)
// and the transmitter's tone chart. They hold no state of their own: each
// paints its model's plan, placed where the model says, and repaints only
// the rows it is told changed.
#include "analysis/gist.h"
#include <QWidget>

// A filter battery or, for a TLogGist, a guard-signal meter.
class TGistView : public QWidget {
    Q_OBJECT
public:
    TGistView(const TGist& gist, QWidget* parent = nullptr);
    TGistView(const TLogGist& meter, QWidget* parent = nullptr);

    // Takes the model's rectangle on the parent.
    void placeFromModel();
    // Repaints one bar row (a new level).
    void refreshRow(int index);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void paintBattery(QPainter& p, const QRect& dirty) const;
    void paintMeter(QPainter& p) const;

    const TGist& gist_;
    const TLogGist* meter_ = nullptr;
};

class TGistPrdView : public QWidget {
    Q_OBJECT
public:
    TGistPrdView(const TGistPrd& chart, QWidget* parent = nullptr);
    void placeFromModel();

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    const TGistPrd& chart_;
};

// The lamp pictures of the indicators.
void paintGistLamp(QPainter& p, const QRect& r, bool lit, const QColor& litColor);
