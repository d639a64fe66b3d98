#pragma once
// The receiver's "Сигналы" page without its widgets: the two filter
// batteries and the two guard-signal meters, where they go on the page, what
// the receiver parameters and context set in them, which detector levels
// are polled next, and how an answer is routed to its battery. Also the
// transmitter's tone chart as its window feeds it, and the histogram part
// of both windows' state files.
#include "analysis/gist.h"
#include "model/records_channel.h"
#include <QByteArray>
#include <QRect>
#include <QString>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// What the receiver parameter block sets in the histograms.
struct TGistThresholds {
    uint8_t TIPKODCOMM = 0;
    int32_t POROG_PA_OSN_HI = 0;
    int32_t POROG_PA_OSN_LO = 0;
    int32_t POROG_BLK = 0;
    int32_t POROG_DIS_2 = 0;
    int32_t POROG_CS = 0;
    int32_t POROG_CS2 = 0;
};

// What the receiver context sets in the meters.
struct TGistLevels {
    int32_t APOROGCF = 0;
    int32_t AUROVENCF = 0;
    int32_t APOROGCF2 = 0;
    int32_t AUROVENCF2 = 0;
};

// One "rdDataDsp" to queue: start address and byte count.
struct TGistPoll {
    uint16_t start = 0;
    uint16_t count = 0;
    friend bool operator==(const TGistPoll&, const TGistPoll&) = default;
};

// Which battery an answer went to, and which of its rows look different now.
struct TGistAnswer {
    int battery = -1; // 0 = А, 1 = the second, -1 = not taken
    std::vector<int> changedRows;
};

inline constexpr int32_t DEF_BOUND_GIST = 12500;
inline constexpr int32_t PRM_SENSITIVE = 2000;
inline constexpr int GIST_PAGE_TOP = 24;
inline constexpr int GIST_PAGE_HEIGHT = 576;
inline constexpr int GIST_METER_TOP = 586;
inline constexpr int GIST_METER_HEIGHT = 90;

class TGistPrmPage {
public:
    TGistPrmPage();

    TGist gist[2];  // battery А, and the second battery (section Б or В)
    TLogGist ks[2]; // "КС1", "КС2"
    int32_t BOUND_GIST = DEF_BOUND_GIST;

    // Places the indicators on a page of the given width. Until a receiver
    // parameter block has arrived, the thresholds are the defaults.
    void layout(int pageWidth);
    // The receiver parameters have been read.
    void applyThresholds(const TGistThresholds& t);
    bool thresholdsKnown() const { return thresholdsKnown_; }
    // The receiver context has been read: true when a meter changed.
    bool applyLevels(const TGistLevels& l);
    // "КС2" is shown (one row) for the variants with a second threshold.
    bool ks2Shown() const { return ks[1].COUNT() != 0; }

    // Section В (true) or Б of the second battery; the two check boxes.
    bool sectionV() const { return sectionV_; }
    void selectSection(bool v);

    // The next detector poll, alternating between the batteries that show
    // bars; nothing when neither does.
    std::optional<TGistPoll> nextPoll();
    // An answer to a poll started at `start`. The levels go to the battery
    // it was asked for; one for a section no longer selected is dropped, and
    // no more bars are taken than the answer holds or the battery shows.
    TGistAnswer takeAnswer(uint16_t start, std::span<const uint8_t> bytes);

    // The histogram part of the receiver's state file: both batteries,
    // then both meters.
    static constexpr size_t STATE_BYTES = 2 * TGist::SIZE + 2 * TLogGist::SIZE;
    QByteArray storeState() const;
    // Loads what it can from the start of `bytes`; each indicator whose
    // record is refused keeps its state. Returns how many were taken.
    int loadState(std::span<const uint8_t> bytes);

private:
    bool sectionV_ = false;
    bool thresholdsKnown_ = false;
    bool pollSecond_ = false;
};

// Poll address of the second battery.
uint16_t secondBatteryStart(bool sectionV);

// The transmitter's tone chart.
inline constexpr int32_t PRD_BOUND_CREATED = 10000;
inline constexpr int32_t PRD_BOUND_RESIZED = 12500;
inline const QString PRD_GIST_READ_TEXT = QStringLiteral("Прочитана гистограмма pa_prd");

// "rdRegTx": the two tones of the transmitter's test registers onto the
// chart. False when neither tone changed.
bool applyRegTx(TGistPrd& chart, const TRegTx& regs);
// The generator's "A1 (%)" as a raw amplitude.
int32_t percentToAmp(double percent);
