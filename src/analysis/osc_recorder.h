#pragma once
// The oscillogram recorder without its widgets, once for the three windows
// that carry it: the command receiver ("ПА ПРМ"), the command transmitter
// ("ПА ПРД") and the auxiliary module's receiver ("БМК ПА ПРМ"). What differs
// between them is a row of the profile table; everything else is here: the
// region a recording is read from and its stripes, the distribution of the
// words read to the channels, the per-beam samples with their extremes and
// sums, the curve values and ranges, the visible time window with zoom and
// shift, the measuring texts and the voltmeter.
#include "analysis/graph_model.h"
#include "analysis/osc_records.h"

#include <QString>
#include <array>
#include <memory>
#include <optional>
#include <vector>

enum class TOscKind : uint8_t { prm, prd, bmk };

// How a beam keeps its extremes and sums (WRITE_CH).
enum class TOscSums : uint8_t {
    prm, // |v|, v², last index; extremes with a 5 % margin after the trigger
    prd, // |v| and last index; extremes with a 5 % margin for every sample
    bmk, // |v| and last index; exact extremes of every sample
};

struct TOscProfile {
    TOscKind kind;
    const char* caption;  // the window's caption
    const char* orderId;  // recorder order ("wrStartOsc")
    const char* readyId;  // readiness ("rdEndOsc")
    const char* stripeId; // stripes ("rdOscPrm")
    uint8_t station;
    uint16_t defaultSync; // ADDR_SYNC of a cleared order
    uint16_t defaultDiv;  // DIV_FD of a cleared order
    bool alwaysHistory;   // the history block is read whatever the trigger mode
    bool tailCut;         // the last words of a recording are not shown
    TOscSums sums;
    bool curvesByKmsht; // curves and ranges are divided by KMSHT (else by 1000)
    const char* unit;   // unit of the curves
    int readyProgress;  // progress maximum while waiting for readiness
    double defaultRange;
    double defaultKmsht;
    bool voltmeter;
    bool autoRepeat;
    const char* fileProposal; // proposed name of a saved recording
    bool sizeReduceOnly;      // the dialog's size is only reduced to fit the channels
    int failureBound;         // stripe failures before the read stops
    bool fullWindowOnReady;   // the visible window is reset to the full range at readiness
    int styles;               // curve styles kept (one per page of the window)
    int viewsPage;            // the page of the views in its window: its curve style is kept at that index
};

const TOscProfile& OSC_PROFILE(TOscKind kind);

// --- Region and stripes ---

inline constexpr uint16_t OSC_REGION_HISTORY = 0xD000;
inline constexpr uint16_t OSC_REGION_AUTO = 0xD400;
inline constexpr int OSC_REGION_HISTORY_MAX = 0x2F83;
inline constexpr int OSC_REGION_AUTO_MAX = 0x2B83;

struct TOscRegion {
    uint16_t start = OSC_REGION_AUTO;
    int count = 0; // words
    bool history = false;
    friend bool operator==(const TOscRegion&, const TOscRegion&) = default;
};
// Whether a recording of this order carries the pre-trigger history.
bool OSC_HISTORY_READ(const TOscProfile& p, const TBlank_osc& o);
// Where a recording of `oneOsc` words per channel lies and how many words it has.
TOscRegion PLAN_REGION(const TOscProfile& p, const TBlank_osc& o, int oneOsc);
// Every stripe of a region, in reading order.
struct TOscStripe {
    uint16_t start = 0;
    int words = 0;
    friend bool operator==(const TOscStripe&, const TOscStripe&) = default;
};
std::vector<TOscStripe> PLAN_STRIPES(const TOscRegion& r);
// The stripe that follows `offset` words of a region; nothing when it is complete.
std::optional<TOscStripe> NEXT_STRIPE(const TOscRegion& r, int offset);
// Words of a recording that are distributed (the transmitter cuts its tail).
int DISTRIBUTED_WORDS(const TOscProfile& p, int countRd, int numCh);

// --- Visible time window ---

struct TOscTimeWindow {
    double MIN = 0;
    double MAX = 500;
    double MIN_RASTR = 0;
    double MAX_RASTR = 500;
    double DELTA = 50;   // a tenth of the range at creation
    double DELTA_X = 50; // tick step of the time scale and shift step

    explicit TOscTimeWindow(double range = 500);
    double range() const { return MAX - MIN; }
    bool canZoomIn() const;
    bool canZoomOut() const;
    // Halves the window from its start; false when it is 1e-6 ms or less.
    bool zoomIn();
    // Doubles it, up to the full range.
    bool zoomOut();
    // By one step; false (no change) when it would pass the recorded range.
    bool shift(int direction);
    // The full range 0…maxRastr shown.
    void setFull(double maxRastr);
    void showFull();
};

// "dt =1.250мс" and, for two different arguments, "F =0.800000кГц".
struct TMarkerTexts {
    QString dt;
    QString f; // empty when x1 = x2
};
TMarkerTexts MARKER_TEXTS(double x1, double x2);
// "dU = " and the level difference, width 10 with 3 decimals.
QString LEVEL_TEXT(double dy);

// --- Beams ---

struct TOscBeam {
    bool set = false;
    TRegistrator_luch luch;
    std::shared_ptr<std::vector<int32_t>> F; // samples by index (history first)
    double MAX_CH = 0;
    double MIN_CH = 0;
    double MEDIAN_FCHS = 0; // Σ|v|
    double EFF_FCHS = 0;    // Σv²
    int32_t COUNT_FNCH = 0; // last sample index counted
    int64_t N = 0;          // samples counted in the sums
};

struct TOscRange {
    double bottom = 0;
    double top = 0;
};

// The recorder's state and data.
class TOscRecorder {
public:
    explicit TOscRecorder(const TOscProfile& p);
    const TOscProfile& profile() const { return p_; }

    TOscBeams REGISTR_LUCH{};
    int32_t COUNT_LUCH = 0;
    TBlank_osc BLANK_OSC;
    int32_t ONE_OSC_WITHOUT_HISTORY = 0;
    double TD_NCH = OSC_BASE_TD;
    double KMSHT = 0;
    int32_t STARTINDEX = 0;
    bool AUTO_REPEAT = false;
    std::vector<int32_t> RD_OSC_TOTAL;
    int32_t COUNT_RD = 0;
    TOscTimeWindow WIN;
    bool OSC_LOADED = false;
    std::array<TBeamStyle, 5> VIEW_STYLE{};
    TBeamStyle CURRENT_VIEW = TBeamStyle::LINE_STYLE;
    std::array<TOscBeam, OSC_CHANNELS> beams{};

    // --- Beams ---
    // Drops every beam and its samples.
    void dropBeams();
    // Sets up the next beam (INIT): only with a view 0…3 and a curve 0…7.
    bool INIT(const TRegistrator_luch& b);
    // Sets up REGISTR_LUCH[0…n-1] again, n = COUNT_LUCH, as beams 0…n-1.
    void rebuildBeams();
    // Stores sample s of beam k (s < 32768) with its sums and extremes.
    void WRITE_CH(int k, int s, int32_t v);
    bool historyRead() const { return OSC_HISTORY_READ(p_, BLANK_OSC); }
    // Splits RD_OSC_TOTAL[0…count-1] over the channels: the history block
    // over 8 channels, then the ordered channels; channel c is beam c.
    void distribute(int count);
    // The whole recording as read: the tail cut where the profile says.
    void distributeRecording() { distribute(DISTRIBUTED_WORDS(p_, COUNT_RD, BLANK_OSC.NUM_CH)); }

    // --- Curves ---
    double divisor() const;
    QString unit() const { return QString::fromUtf8(p_.unit); }
    // The value of beam k at X ms (FCH_PRM), as drawn.
    double curveValue(int k, double x) const;
    // The beam's samples as the graph view draws them.
    TBeamSource beamSource(int k) const;
    // Vertical range of beam k (REFRESHLUCH); a beam whose samples are all
    // equal gets ±1 around them so its curve stays visible.
    TOscRange range(int k) const;

    // --- Voltmeter ---
    // The RMS of beam k: √(Σv²/N), divided by KMSHT unless it is 1000.
    std::optional<double> rms(int k) const;
    // NAME padded to 12 + "=" + "%7.3f" (+ " мВ." unless KMSHT is 1000).
    QString voltmeterText(int k) const;

    // --- Time range ---
    // Samples per channel shown from 0 for `oneOsc` words after the trigger.
    int shownSamples(int oneOsc) const;
    // After a set-up: TD_NCH from the order; a new full range shows it all.
    // True when the range changed.
    bool applyTimeRange();

    // --- Settings dialog → order ---
    // The dialog's nine slots (8: trigger), mode (-1: keep), threshold,
    // decimation and size. Builds the order and the beams (nothing when no
    // slot is filled). True when it was taken.
    bool applySetup(const TOscBeams& cells, int mode, uint16_t threshold, uint16_t divFd, int size);

private:
    void resetSums(TOscBeam& b);
    const TOscProfile& p_;
};

// Default colours of the dialog's slots 1…8.
inline constexpr std::array<TBgr, 8> OSC_SLOT_COLORS = {
    0xFFFFFF, 0x008000, 0x00FFFF, 0xFFFF00, 0x0080FF, 0xC0DCC0, 0x8080FF, 0xF0CAA6};
