#pragma once
// The level indicators of the command receiver and transmitter without their
// widgets: a battery of filter level bars with thresholds and lamps (TGist),
// the guard-signal meter in decibels (TLogGist) and the transmitter's tone
// chart (TGistPrd). Each keeps the raw values it was given; lengths in
// pixels are derived from them and the current geometry whenever they are
// asked for, so a resize never loses a threshold and painting never changes
// state. The widgets paint what these return; the serialised forms are the
// ones the window state files hold.
#include <QByteArray>
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

inline constexpr int MAX_LEV = 32768;
inline constexpr int MAX_FILTERS = 40;
inline constexpr int N_STAT = 100;
inline constexpr int TOP_IND = 8;
inline constexpr int HEIGHT_IND = 14;
inline constexpr int STEP_IND = 16;
inline constexpr int WIDTH_SPACE = 10;
inline constexpr int LEFT_CAP = 34;
inline constexpr int WIDTH_CAP = 40;
inline constexpr int LEFT_IND = 84;
inline constexpr int WIDTH_IND = 200;
inline constexpr int HEIGHT_SCALE = 16;
inline constexpr int DEF_FREQ_MAX = 4000;
inline constexpr int DEF_AMPL_MAX = 32768;
inline constexpr int U_NORM = 500;
inline constexpr int HEIGHT_LOG_IND = 46;
inline constexpr int LOG_RANGE = 27;
inline constexpr int SHIFT_RANGE = 9;

inline constexpr int GIST_MIN_BOUND = 200; // SETBOUND takes no less
inline constexpr int GIST_SIDE = 94;       // width beside the bar area
inline constexpr int GIST_MIN_HEIGHT = 38; // SETPOSSIZE takes no less
inline constexpr int GIST_PAINT_WIDTH = 104;
inline constexpr int GIST_MAX_SIZE = 16384;      // larger geometry is refused
inline constexpr int32_t GIST_MAX_LEVEL = 65535; // a level is one unsigned word

inline constexpr uint32_t GIST_GREY = 0x808080;   // level bar
inline constexpr uint32_t GIST_SILVER = 0xC0C0C0; // scale lines, tone bars
inline constexpr uint32_t GIST_GREEN = 0x008000;  // dB bar

// Level statistics of a battery (856 bytes serialised).
struct TStatistic {
    std::array<bool, MAX_FILTERS> ACTIVE{};
    int32_t NUM_FLT = 0;
    int32_t SIZE = 0;
    std::array<int32_t, N_STAT + 1> GIST{};
    std::array<int32_t, N_STAT + 1> SUM_GIST{};
    static constexpr size_t BYTES = MAX_FILTERS + 4 + 4 + (N_STAT + 1) * 4 * 2;
    friend bool operator==(const TStatistic&, const TStatistic&) = default;
};
static_assert(TStatistic::BYTES == 856);

// One bar row as it is painted, in the indicator's own coordinates.
struct TGistRowPlan {
    int index = 0;
    int y = 0;     // top of the row
    QRect lamp;    // 10 × 10
    QRect caption; // 40 × 14, text " Ф 01"
    QString captionText;
    QRect area;    // the bar area, LMAX wide
    int bar = 0;   // level length, pixels
    int limpa = 0; // threshold lines, pixels from the bar start
    int limpaLo = 0;
    int limtwo = 0;
    int limbl = 0;
    bool lit = false;
    QString percent; // "37 %"
};

// A battery of up to 40 filter level bars.
class TGist {
public:
    static constexpr int32_t ID_CLASS = 2177;
    static constexpr size_t SIZE = 2177;

    // CREATE_GIST: count bars, full scale 32768, 294 × 38 at (0, 0), levels
    // cleared, default thresholds.
    explicit TGist(int count = MAX_FILTERS);
    virtual ~TGist() = default;

    int COUNT() const { return fcount_; }
    void SETCOUNT(int v);
    int32_t BOUND() const { return fbound_; }
    // Only for 200 and above; false when nothing changed.
    bool SETBOUND(int32_t v);

    // Level of bar INDEX (clamped to one unsigned word). True when the row
    // looks different now (length or lamp).
    bool SETCUR(int index, int32_t vol);
    int32_t FCUR(int index) const;
    // Zeroes the levels of the shown bars; with defLimits also sets the
    // default thresholds (60 %, 30 %, 40 % of the bound) of every bar.
    void CLEARCUR(bool defLimits);
    void SETDEFLIMITS();

    // Raw thresholds, limited to the bound (the release threshold to the
    // detection threshold); an index outside 0…39 does nothing.
    void SETLIMPA(int index, int32_t vol);
    void SETLIMPA_LO(int index, int32_t vol);
    void SETLIMTWO(int index, int32_t vol);
    void SETLIMBLK(int index, int32_t vol);
    int32_t GETLIMPA(int index) const;
    int32_t GETLIMPA_LO(int index) const;
    int32_t GETLIMTWO(int index) const;
    int32_t GETLIMBLK(int index) const;

    // Position always; size only when at least 94 × 38 (and sane).
    void SETPOSSIZE(int l, int t, int w, int h);
    QRect rect() const { return {fleft_, ftop_, fwidth_, fheight_}; }
    int LMAX() const { return std::max(0, fwidth_ - GIST_SIDE); }
    double FMX() const { return double(LMAX()) / fbound_; }

    // Pixel forms, derived from the raw values and the current width.
    int toPixels(int64_t raw) const;
    int LCUR(int index) const;
    bool BLIMPA(int index) const;

    // --- Painting plan (own coordinates) ---
    bool paintable() const { return fwidth_ >= GIST_PAINT_WIDTH && fheight_ >= GIST_MIN_HEIGHT; }
    // Bars that fit: rows every 16 pixels from 8 down to 16 above the bottom.
    int rowsShown() const;
    int frameBottom() const { return TOP_IND + STEP_IND * fcount_; }
    std::vector<int> scaleXs() const; // 11 lines at 0, 0.1, … 1.0 of the bound
    QStringList scaleLabels() const;  // "0", "0.1" … "1.0"; none below 200 pixels
    int scaleLabelY() const { return TOP_IND + STEP_IND * rowsShown(); }
    TGistRowPlan rowPlan(int index) const;
    // " Ф 01" … " Ф 40".
    static QString CAPTION(int index);

    // --- Statistics (whole percent of the bound) ---
    void SETEN_STAT(bool v) { fenStat_ = v; }
    bool EN_STAT() const { return fenStat_; }
    void CLEARSTAT(bool bflt);
    void ADD_FLT_STAT(int index);
    void STORAGESTAT();
    void RESUMESTAT();
    int32_t GETSTAT(int index) const;
    int32_t GETSUMSTAT(int index) const;
    bool GET_ACTIVE(int index) const;
    const TStatistic& stat() const { return fstat_; }

    // --- Serialised form ---
    virtual int32_t GET_ID() const { return ID_CLASS; }
    virtual QByteArray SAVESERIAL() const;
    // Reads a record from the start of `bytes`: the identifier when it was
    // accepted, 0 (and nothing changed) for a short record, another
    // identifier or a count, bound or statistic it cannot hold. Every value
    // goes through its setter.
    virtual int32_t LOADSERIAL(std::span<const uint8_t> bytes);

protected:
    void writeGistPart(QByteArray& out, int32_t id, double fmx) const;
    bool readGistPart(std::span<const uint8_t> bytes, int32_t id, TGist& into) const;
    void updateLamp(int index);
    void updateLamps();

    int fcount_ = MAX_FILTERS;
    int32_t fbound_ = MAX_LEV;
    std::array<int32_t, MAX_FILTERS> flimpa_{};
    std::array<int32_t, MAX_FILTERS> flimpaLo_{};
    std::array<int32_t, MAX_FILTERS> flimtwo_{};
    std::array<int32_t, MAX_FILTERS> flimbl_{};
    std::array<int32_t, MAX_FILTERS> fcur_{};
    std::array<bool, MAX_FILTERS> blimpa_{};
    TStatistic fstat_;
    bool fenStat_ = false;
    int fleft_ = 0;
    int ftop_ = 0;
    int fwidth_ = 294;
    int fheight_ = 38;
};

// The guard-signal meter: one row, the level in dB against a reference.
class TLogGist : public TGist {
public:
    static constexpr int32_t ID_CLASS = 2189;
    static constexpr size_t SIZE = 2193;

    TLogGist();

    // True when the level changed (the meter is to be repainted).
    bool SETKS(int32_t vol);
    int32_t KS() const { return fks_; }
    // 0 and below are ignored.
    void SETSENSITIVE(int32_t vol);
    int32_t SENSITIVE() const { return fsensitive_; }
    // An empty text is ignored; at most 10 characters are kept.
    void SETCAPTION(const QString& vol);
    QString CAPTION() const { return fcaption_; }
    void SET_LIMCS(int32_t vol);
    int32_t LIMCS() const { return flimcs_; }

    double FMX() const { return double(LMAX()) / LOG_RANGE; } // pixels per dB
    // The level in dB: nothing without a reference, −40 for a level of 0.
    std::optional<double> DB() const;
    // "0.0 Дб"; empty without a reference.
    QString GET_DB() const;
    // Bar length and threshold position in pixels (−9 dB empty, +18 dB full).
    int GET_ZAPAS() const;
    int GET_LIMCS() const;
    bool lampLit() const { return GET_LIMCS() < GET_ZAPAS(); }

    // Painting plan (own coordinates).
    bool paintable() const { return fwidth_ >= GIST_PAINT_WIDTH && fheight_ >= HEIGHT_LOG_IND && fcount_ != 0; }
    std::vector<int> scaleXs() const; // 14 lines at −9, −7, … +17 dB
    QStringList scaleLabels() const;  // "-9" … "17"; none below 200 pixels

    int32_t GET_ID() const override { return ID_CLASS; }
    QByteArray SAVESERIAL() const override;
    int32_t LOADSERIAL(std::span<const uint8_t> bytes) override;

private:
    int zapasOf(int64_t level) const;

    int32_t fks_ = 50;
    int32_t fsensitive_ = U_NORM;
    QString fcaption_ = QStringLiteral("КС");
    int32_t flimcs_ = 0;
};

// One tone bar of the chart, in the chart's own coordinates.
struct TToneBar {
    int index = 0;
    QRect bar;
    QString label; // "1000 Гц", drawn 20 pixels above the bar
};

// The transmitter's chart of its two test tones.
class TGistPrd {
public:
    static constexpr int32_t ID_CLASS = 200;
    static constexpr size_t SIZE = 200;
    static constexpr int N_FREQ = 40;
    static constexpr int N_AMP = 3;

    explicit TGistPrd(int count = 2);

    int COUNT() const { return fcount_; }
    void SETCOUNT(int v); // 0…3
    int32_t BOUND() const { return fbound_; }
    // 0…32768; false (nothing changed) otherwise.
    bool SETBOUND(int32_t v);
    // 0…4000 Hz; false and nothing changed otherwise.
    bool SETFREQ(int index, int32_t vol);
    // 0 and above, limited to the bound.
    bool SETAMP(int index, int32_t vol);
    // A tone as the generator reports it: frequency and amplitude together.
    // A frequency outside 0…4000 Hz hides the tone rather than leaving its
    // old frequency beside the new amplitude.
    bool SETTONE(int index, int64_t freqHz, int32_t amp);
    int32_t FREQ(int index) const;
    int32_t AMP(int index) const;
    void CLEAR();

    void SETPOSSIZE(int l, int t, int w, int h);
    QRect rect() const { return {fleft_, ftop_, fwidth_, fheight_}; }
    double FMF() const { return fwidth_ >= 50 ? double(fwidth_ - 50) / DEF_FREQ_MAX : 0; }
    double FMA() const { return fbound_ > 0 && fheight_ >= 60 ? double(fheight_ - 60) / fbound_ : 0; }

    // Painting plan (own coordinates): the plot area, its grid and the bars.
    bool paintable() const { return fwidth_ >= 50 && fheight_ >= 60; }
    QRect plot() const { return {15, 25, std::max(0, fwidth_ - 50), std::max(0, fheight_ - 60)}; }
    std::vector<int> amplitudeYs() const; // k = 0…10 from the top
    QStringList amplitudeLabels() const;  // "1.0", "0.9" … "0.1", "0"
    std::vector<int> frequencyXs() const; // every 1000 Hz
    QStringList frequencyLabels() const;  // "0", "1000 Гц" … "4000 Гц"
    std::vector<TToneBar> bars() const;

    int32_t GET_ID() const { return ID_CLASS; }
    QByteArray SAVESERIAL() const;
    int32_t LOADSERIAL(std::span<const uint8_t> bytes);

private:
    int fcount_ = 2;
    int32_t fbound_ = DEF_AMPL_MAX;
    std::array<int32_t, N_FREQ> ffreq_{};
    std::array<int32_t, N_AMP> famp_{};
    int fleft_ = 0;
    int ftop_ = 0;
    int fwidth_ = 150;
    int fheight_ = 260;
};

// --- Bar counts by the command coding variant ---

struct TGistCounts {
    int first = 0;  // battery А
    int second = 0; // the second battery (section Б or В)
    friend bool operator==(const TGistCounts&, const TGistCounts&) = default;
};
TGistCounts GIST_COUNTS(uint8_t tipKodComm);
