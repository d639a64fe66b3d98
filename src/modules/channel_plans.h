#pragma once
// The voice channel's coding variants and their frequency plans: the
// receiver's 20 and the transmitter's 14 variants with the names and texts
// the editors show, the frequency of each frequency number, and the plan a
// variant starts from when the user picks it.
//
// A receiver plan is 64 frequency numbers: entries 0…31 the number of
// frequency 1 of commands 1…32, entries 32…63 the number of frequency 2;
// 0 is unused. A transmitter plan is laid out the same way in hertz. Variant
// 6А (receiver code 14) carries commands 33…64 as well, in a second plan of
// the same layout. All plans live in channel_plans.cpp, one table per variant.
#include <QString>
#include <array>
#include <cstdint>
#include <optional>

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
// Column 1 of variant D: any frequency (stored as 0).
inline const QString ANY_FREQUENCY_TEXT = QStringLiteral("любой <>");

inline constexpr uint8_t PRM_CODE_D = 11;
inline constexpr uint8_t PRD_CODE_D = 9;
inline constexpr uint8_t PRM_CODE_6A = 14;
inline constexpr uint8_t PRD_CODE_6A = 10;
// Variant 3С follows its frequency rule from this control-unit firmware on.
inline constexpr uint8_t PRM_3C_RULE_VERSION = 23;

// The combo position of a variant code; none for a code no variant stands for.
std::optional<int> prmVariantPosition(uint8_t code);
std::optional<int> prdVariantPosition(uint8_t code);

// The transmitter's 6А carries long commands 33…64 (PA_LONG64).
constexpr bool prdHasCommands33to64(uint8_t tipKodCommPrd)
{
    return tipKodCommPrd == PRD_CODE_6A;
}

// The frequency in hertz of frequency number n of a receiver variant; none
// when the variant has no frequency of that number (or is unknown). buVersion
// is the control unit's firmware version × 10.
std::optional<int> prmFrequencyHz(uint8_t code, int n, uint8_t buVersion);

// A grid cell of the receiver: "n = f" for a number of the variant, "0" for
// 0 ("любой <>" in column 1 of variant D), and the number alone when the
// variant has no frequency of that number, so the number is shown and kept.
// column: 0 = "№ ч-ты 1", 1 = "№ ч-ты 2". code: none when unknown.
QString prmFrequencyText(std::optional<uint8_t> code, int column, int n, uint8_t buVersion);

using TPrmPlan = std::array<uint8_t, 64>;
using TPrdPlan = std::array<uint16_t, 64>; // hertz

// The plan a receiver variant starts from; all zero for an unknown code.
TPrmPlan prmDefaultPlan(uint8_t code);
// Commands 33…64 of variant 6А (fixed; the block does not store them).
TPrmPlan prmPlan33to64();
// The plan a transmitter variant starts from, in hertz.
TPrdPlan prdDefaultPlan(uint8_t code);
