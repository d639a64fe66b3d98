#pragma once
// The graph view control: a legend on the left, the plot with its curves
// and measuring lines, and an optional argument scale below. All state lives
// in a TGraphModel; this widget paints it and turns mouse presses and drags
// into the model's notices.
//
// The curves are drawn once into an image per view (over the grid, so the
// grid never hides a sample) and drawn again only when the data, the window
// or the size change; the measuring lines, the legend and the scale are
// painted over that image from the model's state on every paint, so moving
// a line costs no curve drawing at all.
//
// The two notices reach the owning window as signals, each naming the view
// that sent it: levelDelta after a level line moved (and after an
// oscilloscope-mode sweep), dataDelta after an argument line was grabbed or
// moved and after UPDATE while the argument scale is shown.
#include "analysis/graph_model.h"
#include <QFont>
#include <QImage>
#include <QWidget>

class QPainter;

class TViewGraphCustom : public QWidget {
    Q_OBJECT
public:
    explicit TViewGraphCustom(QWidget* parent = nullptr);

    const TGraphModel& model() const { return m_; }

    void INIT(double MIN, double MAX, int N, const QString& ED);
    void UPDATE(double MIN, double MAX);
    bool INIT_SERIOS(int NUM, GRAPHTYPE TYPES, TSeriesSource P, double MIN, double MAX, TBgr COLOR_, int32_t W,
        int32_t PARAM1, int32_t PARAM2, const QString& NAME_, const QString& ED);
    void RESETSERIOS(int SERIOS);
    void CLEARALLSERIOS();
    void SET_SIZE(int W, int H);
    bool SET_MY(double MIN, double MAX, int SERIOS);
    // Places the argument lines without notifying anyone.
    void SYNC_DELTA(double X1, double X2);
    double READ_METKA(int INDEX) const { return m_.READ_METKA(INDEX); }
    double READ_WIN_X(int INDEX) const { return m_.READ_WIN_X(INDEX); }
    bool READ_VIS(int INDEX) const { return m_.READ_VIS(INDEX); }
    void WRITE_VIS(int INDEX, bool VOL);
    void SET_OSC_MODE(bool VOL);
    void SET_VIS_ARG(bool VOL);
    void SET_ARG_SETKA(double VOL);
    double READ_ARG_SETKA() const { return m_.READ_ARG_SETKA(); }
    void SET_ARG_ED(const QString& EDT);
    QString READ_ARG_ED() const { return m_.READ_ARG_ED(); }
    void SET_FONT(const QFont& F);
    QString NAMES(int SERIOS) const { return m_.NAMES(SERIOS); }
    void SET_SETKA_NX(int N);
    void SET_SETKA_DX(double V);
    // Redraws the legend (it is painted from state; this only asks a paint).
    void OUT_LEVEL() { update(); }
    // Shows "dt = …" at the bottom left while the argument scale is shown.
    void OUT_DELTA();
    void SCROLL_BY(double DELTAX, double DELTAY);
    // The samples behind the curves changed in place.
    void DATA_CHANGED();
    // Draws every present series, the argument scale and a dotted grid into
    // the rectangle of another painter.
    void PRINT(int LEFT_, int TOP_, int WIDTH_, int HEIGHT_, TBgr PAGE_COLOR, QPainter& CAN, double XMIN, double XMAX,
        double DX);

    // How many times the curves were drawn into the cache.
    int curveRenders() const { return curveRenders_; }

signals:
    void levelDelta(TViewGraphCustom* view);
    void dataDelta(TViewGraphCustom* view);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    void notify(TGraphNotice n);
    void renderCurves();
    void paintScale(QPainter& p, const TGraphModel& m, QPoint offset, int topOfScale) const;

    TGraphModel m_;
    QImage cache_;
    uint64_t cacheRevision_ = 0;
    bool pressedInPlot_ = false;
    bool showDelta_ = false;
    int curveRenders_ = 0;
};

// Draws one curve of a graph model with the painter's current transform.
void drawGraphCurve(QPainter& p, const TCurve& c, int penWidth);
// Writes the vertical and one-column lines of a one-pixel curve into an
// RGB32 image of the plot's size and leaves the other lines in `lines`.
void plotColumnLines(QImage& img, std::vector<QLineF>& lines, QRgb color);
