#pragma once
// The state file of the auxiliary receiver analysis window ("БМК ПА ПРМ"):
// one record of exactly 1090 bytes, little-endian, whose first field is its
// own length. The beams and the recorder order are kept as their packed bytes
// (55 bytes per beam, 58 for the order) for the recorder, which lays its own
// records over them; this file only checks what would be unsafe to use.
//
// A file is taken only when it is exactly 1090 bytes, its first field is
// 1090, and every value that later serves as a count, an index or a divisor
// is in range; otherwise the window keeps its defaults and reports the file.
#include "model/bytes.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

class TOscRecorder;

inline constexpr size_t BMK_BEAM_SIZE = 55;  // TRegistrator_luch
inline constexpr size_t BMK_ORDER_SIZE = 58; // TBlank_osc
inline constexpr size_t BMK_BEAMS = 9;       // eight beams and the trigger channel
inline constexpr int BMK_MAX_CHANNELS = 8;
inline constexpr int BMK_MAX_OSC_WORDS = 7182;
inline constexpr int BMK_BEAM_SAMPLES = 32768;
inline constexpr double BMK_TD_NCH = 0.03125; // ms per sample at the base rate
inline constexpr double BMK_KMSHT = 19.7670382227022;
inline constexpr uint16_t BMK_ADDR_SYNC = 0xB903; // trigger of a cleared order
inline constexpr uint16_t BMK_POROG_PUSK = 1500;

// One of the eight beam selections of the spectrum page (TCHK_DPF), 47 bytes.
struct TChkDpf {
    static constexpr size_t SIZE = 47;
    uint8_t ENABLED_ = 0;
    uint8_t CHECKED_ = 0;
    std::array<uint8_t, 41> NAME_{}; // length byte and 40 characters
    int32_t COLOR_ = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TChkDpf&, const TChkDpf&) = default;
};
static_assert(TChkDpf::SIZE == 1 + 1 + 41 + 4);

struct TBmkPaPrmState {
    static constexpr size_t SIZE = 1090;
    static constexpr int32_t ID = 1090;
    int32_t ID_CLASS = ID;
    double MIN = 0.0;
    double MAX = 500.0;
    double DELTA = 50.0;
    double MIN_RASTR = 0.0;
    double MAX_RASTR = 500.0;
    int32_t COUNT_LUCH = 0;
    double HD = 0.0;
    int32_t Y_OLD = 0;
    int32_t ONE_OSC_WITHOUT_HISTORY = 0;
    std::array<double, 4> KOEF_VIEW{1.0, 1.0, 1.0, 1.0};
    std::array<std::array<uint8_t, BMK_BEAM_SIZE>, BMK_BEAMS> REGISTR_LUCH{};
    std::array<uint8_t, BMK_ORDER_SIZE> BLANK_OSC{};
    uint8_t ACTIVE = 0; // the window was active
    int32_t START_INDEX = 0;
    double TD_NCH = BMK_TD_NCH;
    double YMAX = 0.0;
    double XMIN = 0.0;
    double XMAX = 0.0;
    double DELTA_X = 50.0;
    std::array<int32_t, 2> VIEW_STYLE{};
    int32_t CURRENT_VIEW = 0;
    std::array<TChkDpf, 8> REGISTR_DPF{};
    double KMSHT = BMK_KMSHT;

    // The window's state at creation: full range 0…500 ms, no beams, a
    // cleared order (trigger 0xB903, threshold 1500).
    TBmkPaPrmState();

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    QByteArray bytes() const;
    friend bool operator==(const TBmkPaPrmState&, const TBmkPaPrmState&) = default;
};
static_assert(
    TBmkPaPrmState::SIZE == 4 + 5 * 8 + 4 + 8 + 4 + 4 + 32 + 9 * 55 + 58 + 1 + 4 + 8 + 4 * 8 + 8 + 4 + 8 * 47 + 8);

enum class TBmkStateLoad { ok, missing, readError, badSize, badId, badValue };
// The record in `bytes`; `out` is replaced only when the result is ok.
TBmkStateLoad PARSE_BMK_PA_PRM_STATE(const QByteArray& bytes, TBmkPaPrmState& out);
// The same from a file.
TBmkStateLoad LOAD_BMK_PA_PRM_STATE(const QString& path, TBmkPaPrmState& out);
// Through a temporary file, so a failed write leaves the old file whole.
bool SAVE_BMK_PA_PRM_STATE(const QString& path, const TBmkPaPrmState& s, QString* error = nullptr);

// The record as the window keeps it: the recorder's time window, beams,
// order, styles and scale from `r`; the fields the window only keeps (view
// heights, splitter, the spectrum page's beam choices) from `base`, the
// record last loaded.
TBmkPaPrmState BMK_PA_PRM_STATE_OF(const TOscRecorder& r, TBmkPaPrmState base = {});
// A loaded record into the recorder: its order, beams (set up again from
// REGISTR_LUCH[0…COUNT_LUCH-1]), time step, styles and scale. The visible
// window is taken when it lies inside the recorded range, else the whole
// range is shown.
void TAKE_BMK_PA_PRM_STATE(const TBmkPaPrmState& s, TOscRecorder& r);

// "DEF_INI_FILE_pa_prm_tch.dat" in the files folder.
QString BMK_PA_PRM_STATE_FILE(const QString& filesFolder);
// Status panel 2: "ошибка загрузки файла: <name>", "ошибка сохранения файла: <name>".
QString BMK_STATE_LOAD_ERROR(const QString& path);
QString BMK_STATE_SAVE_ERROR(const QString& path);
