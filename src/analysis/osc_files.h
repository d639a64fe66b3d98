#pragma once
// The recorder's files, at their fixed offsets and little-endian:
//   ".osc"          a recording: order, word count, 58 480 words, nine beams
//                   (exactly 234 477 bytes, the same for both windows);
//   the state files of the receiver ("…_pa_prm.dat": its histograms, then a
//                   7527-byte record) and of the transmitter ("…_pa_prd.dat":
//                   its tone chart, then a 661-byte record);
//   the channel settings of the settings dialog (exactly 515 bytes).
// Loaders check the size and every value that later serves as a count, an
// index or a divisor before anything is taken; a rejected file changes
// nothing. Writers go through QSaveFile, so a failed save leaves the old
// file whole.
#include "analysis/osc_recorder.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

class TGistPrmPage;
class TGistPrd;

enum class TOscLoad : uint8_t { ok, missing, readError, badSize, badId, badValue };

// "ошибка загрузки файла: <name>", "ошибка сохранения файла: <name>".
QString OSC_LOAD_ERROR(const QString& path);
QString OSC_SAVE_ERROR(const QString& path);

// Reads a whole file of at most `limit` bytes.
TOscLoad READ_WHOLE(const QString& path, qint64 limit, QByteArray& out);
// Writes through a temporary file.
bool SAVE_WHOLE(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// ---------------------------------------------------------------- ".osc"

struct TOscFile {
    static constexpr size_t SIZE = 234477;
    static constexpr size_t AT_COUNT = 58;
    static constexpr size_t AT_WORDS = 62;
    static constexpr size_t AT_BEAMS = 233982;
    TBlank_osc BLANK_OSC;
    int32_t COUNT_RD = 0;
    std::vector<int32_t> WORDS = std::vector<int32_t>(OSC_TOTAL_WORDS, 0);
    TOscBeams REGISTR_LUCH{};

    QByteArray bytes() const;
};
static_assert(TOscFile::SIZE == TBlank_osc::SIZE + 4 + 4 * OSC_TOTAL_WORDS + OSC_BEAMS * TRegistrator_luch::SIZE);

// The file in `bytes` for a window of the given profile: channels 1…8,
// trigger mode 0…2, the word count within the region its order reads and
// at most 7182 per channel, beams of the ordered channels with a view 0…3,
// a curve 0…7, and no name longer than 40.
TOscLoad PARSE_OSC(const QByteArray& bytes, const TOscProfile& p, TOscFile& out);
TOscLoad LOAD_OSC(const QString& path, const TOscProfile& p, TOscFile& out);
bool SAVE_OSC(const QString& path, const TOscFile& f, QString* error = nullptr);

// The recorder's recording as a file, and a file taken into the recorder:
// the beams of the ordered channels set up again (channel c is beam c; the
// trigger entry never becomes a beam), the words distributed, and the time
// step and range taken from the file's order.
TOscFile OSC_FILE_OF(const TOscRecorder& r);
void TAKE_OSC_FILE(TOscRecorder& r, const TOscFile& f);

// ---------------------------------------------------------------- state files

// The receiver's record after the histograms.
struct TPaPrmState {
    static constexpr size_t SIZE = 7527;
    static constexpr int32_t ID = 7527;
    int32_t ID_CLASS = ID;
    double MIN = 0, MAX = 500, DELTA = 50, MIN_RASTR = 0, MAX_RASTR = 500;
    int32_t COUNT_LUCH = 0;
    double HD = 0;
    int32_t Y_OLD = 0;
    int32_t ONE_OSC_WITHOUT_HISTORY = 0;
    std::array<double, 4> KOEF_VIEW{1, 1, 1, 1};
    TOscBeams REGISTR_LUCH{};
    TBlank_osc BLANK_OSC;
    uint8_t ACTIVE = 0;
    int32_t STARTINDEX_PRM = 0;
    double TD_NCH = OSC_BASE_TD;
    double YMAX = 0, XMIN = 0, XMAX = 0, DELTA_X = 50;
    std::array<int32_t, 5> VIEW_STYLE{};
    int32_t CURRENT_VIEW = 0;
    std::array<uint8_t, 376> CHK{}; // eight check boxes of a page without behaviour, kept as stored
    int32_t BOUND_GIST = 12500;
    uint8_t SECT_V = 0;
    double KMSHT = 19.7670382227022;
    std::array<uint8_t, 3200> P_I{}; // noise-analysis sums, kept as stored
    int32_t N_ANALIZ_NOISE = 0;
    std::array<int32_t, 4> N_FLT{};
    std::array<uint8_t, 3200> DP_I{};

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    QByteArray bytes() const;
    // Every value the window uses is in range.
    bool valid() const;
    friend bool operator==(const TPaPrmState&, const TPaPrmState&) = default;
};

// The transmitter's record after the tone chart.
struct TPaPrdState {
    static constexpr size_t SIZE = 661;
    static constexpr int32_t ID = 661 + 200; // the record's length + the chart's identifier
    int32_t ID_CLASS = ID;
    double MIN = 0, MAX = 100, DELTA_X = 10, MIN_RASTR = 0, MAX_RASTR = 100;
    int32_t COUNT_LUCH = 0;
    double HD = 0;
    int32_t ONE_OSC_WITHOUT_HISTORY = 0;
    std::array<double, 4> KOEF_VIEW{1, 1, 1, 1};
    TOscBeams REGISTR_LUCH{};
    TBlank_osc BLANK_OSC;
    int32_t STARTINDEX = 0;
    double TD_NCH = OSC_BASE_TD;
    int32_t CURRENT_VIEW = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    QByteArray bytes() const;
    bool valid() const;
    friend bool operator==(const TPaPrdState&, const TPaPrdState&) = default;
};

// "DEF_INI_FILE_pa_prm.dat" and "DEF_INI_FILE_pa_prd.dat" in the files folder.
QString PA_PRM_STATE_FILE(const QString& filesFolder);
QString PA_PRD_STATE_FILE(const QString& filesFolder);

// The records as the windows keep them.
// The fields the window only keeps (splitter, pages without behaviour, noise
// sums) come from `base`, the record last loaded.
TPaPrmState PA_PRM_STATE_OF(const TOscRecorder& r, const TGistPrmPage& page, TPaPrmState base = {});
void TAKE_PA_PRM_STATE(const TPaPrmState& s, TOscRecorder& r, TGistPrmPage& page);
TPaPrdState PA_PRD_STATE_OF(const TOscRecorder& r, TPaPrdState base = {});
void TAKE_PA_PRD_STATE(const TPaPrdState& s, TOscRecorder& r);

// A whole state file. The histograms are taken each on its own (an
// indicator whose record is refused keeps its state); the record only when
// its identifier is right, it is complete and every value is in range, else
// the recorder keeps its state and the result says why. A missing file is
// `missing` (the first run), which is no error.
TOscLoad PARSE_PA_PRM_FILE(const QByteArray& bytes, TGistPrmPage& page, TPaPrmState& out);
TOscLoad PARSE_PA_PRD_FILE(const QByteArray& bytes, TGistPrd& chart, TPaPrdState& out);
QByteArray PA_PRM_FILE_BYTES(const TGistPrmPage& page, const TPaPrmState& s);
QByteArray PA_PRD_FILE_BYTES(const TGistPrd& chart, const TPaPrdState& s);

// ---------------------------------------------------------------- channel settings

struct TOscSettingsFile {
    static constexpr size_t SIZE = 515;
    int32_t COUNT = 0;    // slots configured
    int32_t MODE = 0;     // trigger mode index (taken when below 3)
    int32_t POROG = 1000; // trigger threshold
    int32_t DIV_FD = 1;   // decimation
    int32_t SIZE_OSC = 0; // samples per channel
    TOscBeams SLOTS{};    // 0…7: the beam slots, 8: the trigger channel

    QByteArray bytes() const;
};
static_assert(TOscSettingsFile::SIZE == 5 * 4 + OSC_BEAMS * TRegistrator_luch::SIZE);
// A settings file: exactly 515 bytes, the count 0…8, threshold and
// decimation 0…65535, size 0…7182, names of at most 40 bytes.
TOscLoad PARSE_OSC_SETTINGS(const QByteArray& bytes, TOscSettingsFile& out);
