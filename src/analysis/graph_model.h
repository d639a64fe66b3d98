#pragma once
// The graph view without its widget: the argument window and its scaling,
// the eight series slots, the two pairs of measuring lines, the legend and
// scale texts, the tick plan of the argument scale and the lines every curve
// is drawn with. The widget (TViewGraphCustom) only paints what this returns
// and turns the notices of press and drag into its two signals.
//
// Everything here is in double and every loop is counted and capped, so a
// degenerate window (zero width, zero range, a step below the precision of
// the argument, a callback that never ends its stretches) draws nothing or
// a bounded amount instead of hanging or dividing by zero.
#include "exchange/slots.h"
#include <QLineF>
#include <QPointF>
#include <QRect>
#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

inline constexpr int MAXGRAPH = 8;        // series slots 0…7
inline constexpr int ALL_SERIOS = 255;    // RESETSERIOS: every slot
inline constexpr int MAXARRAY = 8192;     // last index of an array series buffer
inline constexpr int WNGRH = 20;          // height of the argument scale
inline constexpr int LEFT_OUTS_ARG = 150; // width of the legend area
inline constexpr int PLOT_LEFT = LEFT_OUTS_ARG + 2;
inline constexpr int PLOT_TOP = 3;
inline constexpr int GRAB_DISTANCE = 3; // a line is grabbed closer than this
inline constexpr int LEGEND_PITCH = 9;  // rows of the legend, at the least

inline constexpr TBgr GRAPH_PAGE_COLOR = 0x000000; // the plot's background
inline constexpr TBgr METKA_V1_COLOR = 0x0000FF;   // argument line 1, red
inline constexpr TBgr METKA_V2_COLOR = 0xFF0000;   // argument line 2, blue
inline constexpr TBgr METKA_H1_COLOR = 0xFFFF00;   // level line 1, aqua
inline constexpr TBgr METKA_H2_COLOR = 0x00FFFF;   // level line 2, yellow
inline constexpr TBgr SETKA_COLOR = 0x008000;      // plot grid, green
inline constexpr TBgr ARG_PANEL_COLOR = 0xFFFFFF;  // argument scale background
inline constexpr TBgr ARG_END_COLOR = 0xFF0000;    // end labels, blue
inline constexpr TBgr ARG_INNER_COLOR = 0x000000;  // inner labels, black
inline constexpr TBgr ARG_CURSOR_COLOR = 0x0000FF; // cursor read-out, red
inline constexpr TBgr DELTA_TEXT_COLOR = 0xFF0000; // "dt = …", blue

enum GRAPHTYPE : uint8_t { FNC = 0, EPA = 1, VECT = 2, ARRAYS = 3, EXT_DATA = 4 };
enum TMETKAMODE : uint8_t { HORIZONTAL = 0, VERTICAL = 1 };
enum TTYPESETKA : uint8_t { NSETKA = 0, DXSETKA = 1, OFFSETKA = 2 };

// What a press or a drag asks the widget to tell its form.
enum class TGraphNotice : uint8_t {
    none,
    level, // a level line moved (the form reads the level difference)
    data,  // an argument line was grabbed or moved, or the window changed
};

// One value of a function series. `active` false marks an argument beyond
// the recorded data: the segment to that point is drawn dashed. The flag
// travels with the value, so no shared flag is needed between callback and
// drawing.
struct TGraphValue {
    double v = 0;
    bool active = true;
};
// Value of the series at argument x; p1, p2 are the series' PARAM1, PARAM2.
using FUNCTYPE = std::function<TGraphValue(double x, int32_t p1, int32_t p2)>;

// One constant stretch of a step series starting at xbeg (the end of the
// wanted range is xend): its value and its length; a length that is not a
// positive finite number ends the series.
struct TGraphStretch {
    double len = 0;
    double v = 0;
    bool active = true;
};
using SPLTYPE = std::function<TGraphStretch(double xbeg, double xend, int32_t p1, int32_t p2)>;

// How a recorded beam joins its samples: straight lines between them, or
// steps (each sample holds for one sample period centred on its argument).
enum class TBeamStyle : uint8_t { LINE_STYLE = 0, RECT_STYLE = 1 };

// A function series backed by a buffer of recorded samples. Sample j lies at
// argument origin + j × step; its value is sample / divisor. Arguments
// before the first sample take the first, arguments after the last take
// the last. With more samples than plot columns the curve is drawn as the
// least and greatest sample of every column, so a one-sample spike stays
// visible however far the view is zoomed out.
struct TBeamSource {
    std::shared_ptr<const std::vector<int32_t>> samples;
    double step = 1;
    double origin = 0;
    double divisor = 1;
    TBeamStyle style = TBeamStyle::LINE_STYLE;

    size_t count() const { return samples ? samples->size() : 0; }
    // The value at argument x as the recorder's callback gives it: linear
    // between samples, or the nearest sample for steps; 0 without samples.
    double value(double x) const;
};

// What a series is computed from: a value callback or a beam for FNC, a
// stretch callback for VECT, nothing for the kinds that are not drawn.
using TSeriesSource = std::variant<std::monostate, FUNCTYPE, SPLTYPE, TBeamSource>;

// One series slot.
struct TGraph {
    bool ACTIVE = false;
    GRAPHTYPE FTYPEGRAPH = FNC;
    FUNCTYPE FUNC;
    SPLTYPE SPL;
    std::optional<TBeamSource> BEAM;
    std::vector<double> Y; // ARRAYS: stored values, not drawn
    int NT = 0;            // ARRAYS: next index LOAD_DATA fills
    double YMAX = 0;
    double YMIN = 0;
    double MY = 1; // value units per pixel row
    TBgr COLOR = 0;
    int32_t WIDTH = 0;
    int32_t PARAM1 = 0;
    int32_t PARAM2 = 0;
    QString NAME;
    QString ED;

    // The series' value at x as the legend shows it (0 for kinds without a
    // value); nothing when the callback ends the series there.
    TGraphValue valueAt(double x, double xend) const;
};

// One pair of measuring lines.
struct TDeltaMetka {
    TMETKAMODE FMODE = VERTICAL;
    int32_t POS1 = 0;
    int32_t POS2 = 0;
    bool FVISIBLE = false;
    bool ENMOVE = false;
    uint8_t NUMM = 0; // grabbed line: 1, 2, or 0 for none
};

// One line of the legend, at row `row` (the widget spaces the rows).
struct TLegendLine {
    QString text;
    TBgr color = 0;
    int row = 0;
};

// The argument scale as it is to be drawn, x in the view's coordinates.
struct TArgTick {
    int x = 0; // the tick stands at x + 1
    bool labelled = false;
    QString text; // centred on x when labelled
};
struct TArgScalePlan {
    bool empty = true;
    QString minText; // centred on minX
    int minX = 0;
    QString maxText; // ends at maxRight
    int maxRight = 0;
    std::vector<TArgTick> ticks;
};

// The lines one curve is drawn with, in plot pixels (row 0 at the top).
// Polylines go as runs; an inactive run is drawn dashed. Decimated beams and
// the oscilloscope sweep add plain lines.
struct TCurveRun {
    bool active = true;
    std::vector<QPointF> points;
};
struct TCurve {
    int slot = 0;
    TBgr color = 0; // the colour to draw with (complemented on the page colour)
    int width = 0;
    std::vector<TCurveRun> runs;
    std::vector<QLineF> lines;
};

// One column of a decimated beam: the rows of its greatest and least sample,
// and of its first and last sample (where the lines to the neighbouring
// columns start and end).
struct TColumnSpan {
    int column = 0;
    double top = 0;    // row of the greatest value
    double bottom = 0; // row of the least value
    double first = 0;
    double last = 0;
};
// The columns of samples [j0, j1] of a beam for a plot whose column c shows
// the argument xmin + c × mx; row(v) turns a value into a row. Samples are
// walked once; columns come in order, each at most once.
std::vector<TColumnSpan> DECIMATE_BEAM(
    const TBeamSource& beam, size_t j0, size_t j1, double xmin, double mx, const std::function<double(double)>& row);

// The graph view's state.
class TGraphModel {
public:
    TGraphModel();

    // --- Size ---
    // The view's size; the plot and the scale are laid out inside it.
    void SET_SIZE(int w, int h);
    int width() const { return fwidth_; }
    int height() const { return fheight_; }
    int plotWidth() const { return plotW_; }
    int plotHeight() const { return plotH_; }
    QRect plotRect() const { return {PLOT_LEFT, PLOT_TOP, plotW_, plotH_}; }
    QRect argRect() const { return {2, fheight_ - WNGRH, std::max(0, fwidth_ - 4), WNGRH}; }
    QRect legendRect() const { return {1, 1, 148, std::max(0, fheight_ - 20)}; }
    void SET_VIS_ARG(bool v);
    bool VISIBLE_ARG() const { return visibleArg_; }

    // --- Argument window ---
    // Window MIN…MAX with N argument steps; markers at 20 % and 80 %. A
    // window that is not a finite number is ignored; N below 1 counts as 1.
    void INIT(double min, double max, int n, const QString& ed);
    // Moves the window, keeping the markers' columns. Data notice when the
    // argument scale is shown.
    TGraphNotice UPDATE(double min, double max);
    // Shifts the window (and the marker arguments with it) by dx.
    void SCROLL_BY(double dx, double dy);
    double XMIN() const { return xmin_; }
    double XMAX() const { return xmax_; }
    double LX() const { return lx_; }
    int NMAX() const { return nmax_; }
    double DX() const { return dx_; }
    double MX() const { return mx_; }
    double XBEG() const { return xbeg_; }
    double XEND() const { return xend_; }
    double XT() const { return xt_; }
    // READ_WIN_X(1) is XMIN, (2) XMAX; READ_METKA(1) XBEG, (2) XEND.
    double READ_WIN_X(int index) const { return index == 2 ? xmax_ : xmin_; }
    double READ_METKA(int index) const { return index == 2 ? xend_ : xbeg_; }
    // Column of argument x, in double (0 when the window is empty).
    double columnOf(double x) const;

    // --- Series ---
    // Creates or changes series NUM (0…7) and activates it; false and no
    // change for another slot or a source that does not fit the kind.
    bool INIT_SERIOS(int num, GRAPHTYPE types, TSeriesSource p, double min, double max, TBgr color, int32_t w,
        int32_t param1, int32_t param2, const QString& name, const QString& ed);
    // Deactivates series n (0…7), or all for 255.
    void RESETSERIOS(int n);
    void CLEARALLSERIOS();
    bool SET_MY(double min, double max, int serios);
    // Stores v at the next index of an ARRAYS series.
    bool LOAD_DATA(int serios, double v);
    QString NAMES(int serios) const;
    const TGraph* series(int n) const;
    // The samples behind the curves changed (the window did not).
    void DATA_CHANGED() { ++revision_; }

    // --- Measuring lines ---
    const TDeltaMetka& MS() const { return ms_; }
    const TDeltaMetka& VS() const { return vs_; }
    // 1 = the argument pair, 2 = the level pair.
    bool READ_VIS(int index) const;
    void WRITE_VIS(int index, bool vol);
    // Places the argument lines at x1, x2 without a notice.
    void SYNC_DELTA(double x1, double x2);
    // Left button down at (x, y) in plot pixels: both pairs test the click.
    TGraphNotice press(int x, int y);
    // Mouse moved with the left button held: the grabbed line follows,
    // kept inside the plot.
    TGraphNotice drag(int x, int y);

    // --- Grid ---
    void SET_SETKA_NX(int n);
    void SET_SETKA_DX(double v);
    // Columns of the grid lines (none until a grid setter was called).
    std::vector<int> gridColumns() const;

    // --- Texts ---
    void SET_ARG_SETKA(double v) { dSetkaX_ = v; }
    double READ_ARG_SETKA() const { return dSetkaX_; }
    void SET_ARG_ED(const QString& e) { argEd_ = e; }
    QString READ_ARG_ED() const { return argEd_; }
    // The legend: each active series' value at XT, and with the level pair
    // shown its level difference.
    std::vector<TLegendLine> legend() const;
    // The level difference of the last active series (the form's "dU").
    double DY_ALL() const;
    // "t=" + XT + unit: the read-out of the argument scale.
    QString cursorText() const;
    // "dt = " + |XEND − XBEG| + " " + unit.
    QString deltaText() const;
    // The argument scale; labelWidth is the width in pixels of the XMAX
    // label, the least distance between two inner labels.
    TArgScalePlan argScale(int labelWidth) const;

    // --- Curves ---
    void SET_OSC_MODE(bool v);
    bool OSC_MODE() const { return oscMode_; }
    // Changes whenever what the curves or the grid look like changes (not on
    // marker moves).
    uint64_t revision() const { return revision_; }
    // Every active series, slots 0 to 7, over the whole window.
    std::vector<TCurve> buildCurves() const;
    // One series over the window (for printing: another window and size).
    TCurve buildCurve(int slot, double xmin, double xmax, int w, int h) const;

private:
    void setPlotSize(int w, int h);
    void recomputeX();
    void placeDefaultMarkers();
    void markersFromColumns();
    int clampColumn(double c) const;
    int clampRow(double r) const;

    int fwidth_ = 800;
    int fheight_ = 200;
    int plotW_ = 796; // as created, until the first SET_SIZE
    int plotH_ = 178;
    bool visibleArg_ = false;

    double xmin_ = 0;
    double xmax_ = 0;
    double lx_ = 0;
    int nmax_ = 1;
    double dx_ = 0;
    double mx_ = 1;
    double xbeg_ = 0;
    double xend_ = 0;
    double xt_ = 0;

    TDeltaMetka ms_{VERTICAL};
    TDeltaMetka vs_{HORIZONTAL};
    std::array<std::optional<TGraph>, MAXGRAPH> graph_{};

    int setkaNx_ = 10;
    double setkaDx_ = 0;
    TTYPESETKA setkaType_ = NSETKA;
    bool gridShown_ = false;

    double dSetkaX_ = 0;
    QString argEd_;
    bool oscMode_ = false;
    uint64_t revision_ = 1;
};
