#pragma once
// The voice-channel receiver's editor ("ТЧ ПРМ") without its widgets: the
// state of its controls, showing a block in them, packing them back, the
// user's choice of a coding variant, the receiver context's texts and the
// listing rows.
//
// Showing a block changes nothing in it: the stored variant, masks and plan
// stay as they are unless the user picks a variant; a frequency number the
// variant has no known frequency for is shown as the number and written back
// as it was; a threshold left as shown writes back its raw value. A block
// whose stored variant no list item stands for is shown, not written: the
// program cannot tell what its plan means.
#include "model/records_channel.h"
#include "modules/channel_convert.h"
#include "modules/channel_plans.h"
#include <QString>
#include <array>

// The dB thresholds: "Пороги" КС, Low, High and "Пороги 2" КС, Low, High.
enum TTchPrmDb : int { DB_CS, DB_LOW, DB_HIGH, DB_CS2, DB_LOW2, DB_HIGH2, N_TCH_PRM_DB };
// The thresholds edited as raw numbers, in block order.
inline constexpr int N_TCH_PRM_RAW = 12;

struct TTchPrmField {
    const char* caption;
    uint16_t TParamTchPrm::*field;
};
// Captions and fields of the dB thresholds ("Пороги: КС" …).
const std::array<TTchPrmField, N_TCH_PRM_DB>& tchPrmDbFields();
// Captions and fields of the raw thresholds ("Порог для компараторов блокирующих фильтров" …).
const std::array<TTchPrmField, N_TCH_PRM_RAW>& tchPrmRawFields();

inline const QString TCH_PRM_DELAY_ONPA = QStringLiteral("Время включения, мс");
inline const QString TCH_PRM_DELAY_PA = QStringLiteral("Длительность команды, мс");

// One row of the frequency grid: the cells of "№ ч-ты 1" and "№ ч-ты 2".
struct TTchPrmRow {
    QString freq1;
    QString freq2;
    friend bool operator==(const TTchPrmRow&, const TTchPrmRow&) = default;
};

struct TTchPrmState {
    TNumEdit delayOnPa;
    TNumEdit delayPa;
    int variant = -1;                          // combo position; -1: nothing selected
    QString description = NO_VARIANT_TEXT;     // the label under the combo
    uint32_t paLong = 0;                       // check lists 1…32
    uint32_t paLong64 = 0;                     // check lists 33…64
    std::array<TTchPrmRow, 32> grid{};         // sg_FreqPA_Rx, commands 1…32
    std::array<TTchPrmRow, 32> grid64{};       // sg_FreqPA_Rx_dop, commands 33…64: shown only, never packed;
                                               // empty when their plan is not known
    std::array<TNumEdit, N_TCH_PRM_DB> db{};   // dB texts
    std::array<QString, N_TCH_PRM_DB> dbRaw{}; // the raw value beside each dB edit
    std::array<TNumEdit, N_TCH_PRM_RAW> raw{};
    bool showCommands33to64 = false; // second grid and check lists 33…64
    bool showThresholds2 = false;    // group "Пороги 2"
    QString notice;                  // for panel 0 after the user's choice: no plan known for the variant
    friend bool operator==(const TTchPrmState&, const TTchPrmState&) = default;
};

class TTchPrmEditor {
public:
    using Record = TParamTchPrm;
    static inline const QString TITLE = QStringLiteral("УСТАВКИ МОДУЛЯ ТЧ ПРМ");

    // REFRESH_PARAM. buVersion: the control unit's firmware version × 10
    // (frequency texts of variant 3С depend on it). No variant plan is loaded.
    static TTchPrmState unpack(const TParamTchPrm& r, uint8_t buVersion, const TChannelPlans& plans = channelPlans());
    // cbTipKodComm_RxChange: the user picked the variant at `position`; its
    // description and visibility follow, and its plan when one is known;
    // otherwise the grid keeps its numbers and `notice` says so. Masks are kept.
    static void chooseVariant(
        TTchPrmState& s, int position, uint8_t buVersion, const TChannelPlans& plans = channelPlans());
    // Whether the block can be written: a variant is selected. Otherwise every
    // control only shows, and pack refuses.
    static bool planEditable(const TTchPrmState& s) { return s.variant >= 0; }
    // READ_PARAM: the controls into r, KS set. On a refusal r is unchanged;
    // with no variant selected the refusal names the variant.
    static TPackResult pack(const TTchPrmState& s, TParamTchPrm& r);
    // LISTING_PARAM: the rows of the stored block.
    static TListRows listing(const TParamTchPrm& r, uint8_t buVersion, const TChannelPlans& plans = channelPlans());
};

// REFRESH_CONTEXT_PRM: the captions of "Коды принимаемых частот" and the
// nine values in decimal, in the order the window shows them.
struct TContextPrmLine {
    QString caption;
    QString value;
};
std::array<TContextPrmLine, 9> contextPrmLines(const TContextPRM& c);
