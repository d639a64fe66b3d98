#pragma once
// The voice channel's coding variants and what is known of their frequency
// plans: the receiver's 20 and the transmitter's 14 variants with the names
// and texts the editors show, and the frequency rules and plans as data.
//
// The rules and plans are not code: they come from channel_plans.ini, built
// into the program, and from a site's own file of that name in the program's
// home folder laid over it. Only what the terminal's description gives is
// shipped. A variant without a rule shows its frequency numbers alone; a
// variant without a plan, when the user picks it, keeps the numbers the block
// holds. Nothing here makes up a frequency.
//
// A receiver plan is 64 frequency numbers: entries 0…31 the number of
// frequency 1 of commands 1…32, entries 32…63 the number of frequency 2;
// 0 is unused. A transmitter plan is laid out the same way in hertz. Variant
// 6А (receiver code 14) carries commands 33…64 as well, in a second plan of
// the same layout that the block does not store.
#include "model/entry.h"
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

struct TVariantName {
    uint8_t code;
    const char* name;        // short name, the combo item
    const char* description; // shown under the combo; may be empty
};

inline constexpr int N_PRM_VARIANTS = 20;
inline constexpr int N_PRD_VARIANTS = 14;
extern const std::array<TVariantName, N_PRM_VARIANTS> PLAN_NAMES_PRM;
extern const std::array<TVariantName, N_PRD_VARIANTS> PLAN_NAMES_PRD;

// The combo's placeholder and the description shown before any block has
// been shown.
inline const QString NO_VARIANT_NAME = QStringLiteral("Нет настройки");
inline const QString NO_VARIANT_TEXT = QStringLiteral("Нет данных");
// The description shown for a stored code that no variant stands for.
inline const QString VARIANT_ERROR_TEXT = QStringLiteral("Ошибка!!");
// The caption of the variant combo in both windows.
inline const QString VARIANT_CAPTION = QStringLiteral("Тип кодировки команд");
// Column 1 of variant D: any frequency (stored as 0).
inline const QString ANY_FREQUENCY_TEXT = QStringLiteral("любой <>");

inline constexpr uint8_t PRM_CODE_D = 11;
inline constexpr uint8_t PRD_CODE_D = 9;
inline constexpr uint8_t PRM_CODE_6A = 14;
inline constexpr uint8_t PRD_CODE_6A = 10;

// The combo position of a variant code; none for a code no variant stands for.
std::optional<int> prmVariantPosition(uint8_t code);
std::optional<int> prdVariantPosition(uint8_t code);

// The transmitter's 6А carries long commands 33…64 (PA_LONG64).
constexpr bool prdHasCommands33to64(uint8_t tipKodCommPrd)
{
    return tipKodCommPrd == PRD_CODE_6A;
}

using TPrmPlan = std::array<uint8_t, 64>;
using TPrdPlan = std::array<uint32_t, 64>; // hertz

// Frequency numbers first…last of a receiver variant are at step·n + offset hertz.
struct TFreqSegment {
    int first = 0;
    int last = 0;
    int step = 0;
    int offset = 0;
    friend bool operator==(const TFreqSegment&, const TFreqSegment&) = default;
};

// What is known of a receiver variant.
struct TPrmVariantPlans {
    std::vector<TFreqSegment> rule; // empty: the hertz of its numbers are not known
    uint8_t ruleSinceVersion = 0;   // the rule holds from this control-unit firmware on (version × 10)
    std::optional<TPrmPlan> plan;   // commands 1…32
    std::optional<TPrmPlan> plan33to64;
    friend bool operator==(const TPrmVariantPlans&, const TPrmVariantPlans&) = default;
};

// A fault of a plan file: the file, the line (0: the file as a whole) and what is wrong.
struct TPlanFileError {
    QString file;
    int line = 0;
    QString what;
    // "Файл частотных планов «…», строка N: …"
    QString text() const;
    friend bool operator==(const TPlanFileError&, const TPlanFileError&) = default;
};

// The frequency rules and plans known to the program.
class TChannelPlans {
public:
    // Knows nothing: no rule, no plan.
    TChannelPlans() = default;

    // The frequency in hertz of frequency number n of a receiver variant; none
    // when no rule of the variant gives one. buVersion is the control unit's
    // firmware version × 10.
    std::optional<int> prmFrequencyHz(uint8_t code, int n, uint8_t buVersion) const;
    // A grid cell of the receiver: "n = f" where the variant's rule gives f,
    // "0" for 0 ("любой <>" in column 1 of variant D), and otherwise the
    // number alone, so the number is shown and kept. column: 0 = "№ ч-ты 1",
    // 1 = "№ ч-ты 2". code: none when unknown.
    QString prmFrequencyText(std::optional<uint8_t> code, int column, int n, uint8_t buVersion) const;
    // The plan a receiver variant starts from when the user picks it; none when not known.
    std::optional<TPrmPlan> prmPlan(uint8_t code) const;
    // Commands 33…64 of a receiver variant (6А); none when not known.
    std::optional<TPrmPlan> prmPlan33to64(uint8_t code) const;
    // The plan a transmitter variant starts from, in hertz; none when not known.
    std::optional<TPrdPlan> prdPlan(uint8_t code) const;
    const TPrmVariantPlans* prmVariant(uint8_t code) const;

    // Lays the plan file `text` over these plans; `fileName` names it in the
    // errors. A file with any error changes nothing, and every error found is
    // returned with its line.
    std::vector<TPlanFileError> merge(const QByteArray& text, const QString& fileName);

    friend bool operator==(const TChannelPlans&, const TChannelPlans&) = default;

private:
    std::map<uint8_t, TPrmVariantPlans> prm_;
    std::map<uint8_t, TPrdPlan> prd_;
};

// The name of the plan file, built in and in the home folder.
inline const QString CHANNEL_PLANS_FILE = QStringLiteral("channel_plans.ini");
// A plan file larger than this is refused unread.
inline constexpr qint64 CHANNEL_PLANS_MAX_BYTES = 256 * 1024;

// The plans built into the program, read once, and what was wrong with them
// (nothing, unless the build is broken; the plans are then empty).
const TChannelPlans& shippedChannelPlans();
const std::vector<TPlanFileError>& shippedChannelPlansErrors();

// The plans in force: the built-in ones, with the site's file over them once
// useSiteChannelPlans has taken it.
const TChannelPlans& channelPlans();
// Reads homeDir/channel_plans.ini, when there is one, over the built-in
// plans and puts the result in force. A damaged file is ignored whole (the
// built-in plans stay in force) and its errors are returned, after any of
// the built-in plans. No file: the built-in plans, no errors.
std::vector<TPlanFileError> useSiteChannelPlans(const QString& homeDir);
// What the window's status panel says about a load: the first error and, when
// there are more, their number, and that the file was not taken. Empty when
// there was none.
QString planErrorsText(const std::vector<TPlanFileError>& errors);

// The range of codes the variant lists hold, for a refusal ("0…19", "0…12, 14").
QString prmVariantCodesText();
QString prdVariantCodesText();

// Why a block is not written while no variant is selected (a stored code no
// variant stands for): the variant's caption, with the stored code when no
// variant has it, and the codes the list holds.
TRefusal prmVariantRefusal(uint8_t stored);
TRefusal prdVariantRefusal(uint8_t stored);
// What panel 0 says while a block with such a code is shown.
QString variantUnknownText(uint8_t stored);
// What panel 0 says when the user picks a variant whose plan is not known.
QString prmPlanUnknownText(int position);
QString prdPlanUnknownText(int position);
