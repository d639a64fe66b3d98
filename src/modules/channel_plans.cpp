#include "modules/channel_plans.h"
#include <vector>

// clang-format off
const std::array<TVariantName, N_PRM_VARIANTS> PLAN_NAMES_PRM = {{
    {0, "Вар. 1 - 2ОДН(16/16)", "Одночастотный код. Прием в полосе 2 кГц: 16 команд"},
    {1, "Вар. 1A - 2ОДН(12/12)", "Одночастотный код. Прием в полосе 2 кГц: 12 команд, включая 4 команды ускор."},
    {6, "Вар. 1Б - 2ПСЛ(32/32)", "Двухчастотный последовательный код. Прием в полосе 2 кГц 32 команд"},
    {2, "Вар. 2 - 4ОДН(32/32)", "Одночастотный код. Прием в полосе 4 кГц: 32 команд"},
    {3, "Вар. 2A - 4ОДН(28/28)", "Одночастотный код. Прием в полосе 4 кГц: 28 команд, включая 12 команд ускор."},
    {12, "Вар. 3С - 4ОДН(16/16/16)", "Трехконцевой ВЧ канал в полосе 4 кГц. Прием команд от 2-х ПРД: 16 команд от каждого"},
    {16, "Вар. 3О - 4ОДН(8/8/8) ВЧЗ", "Трехконцевой ВЧ канал в полосе 4 кГц. ВЧЗ и прием команд от 2-х ПРД: 8 команд от каждого"},
    {17, "Вар. 3А \"РДКО1+РДКО2\"", "Трехконцевой ВЧ канал в полосе 4 кГц. Прием команд от двух передатчиков АКА \"Ивол\" в режиме совместимости с РДКО-М"},
    {18, "Вар. 3Б \"Ивол + ЛарГОН\"", "Трехконцевой ВЧ канал в полосе 8 кГц. В одном ВЧ канале два передатчика АК \"ЛарГОН\" и один АКА \"Ивол\""},
    {7, "Вар. 4 - 4ПСЛ(32/32)", "Двухчастотный последовательный код. Прием в полосе 4 кГц 32 команд"},
    {8, "Вар. 5 - 2ПРЛ(32/32)", "Двухчастотный параллельный код. Прием в полосе 2 кГц 32 команд"},
    {9, "Вар. 6 - 4ПРЛ(32/32)", "Двухчастотный параллельный код. Прием в полосе 4 кГц 32 команд"},
    {14, "Вар. 6А - ПРЛ(64/64)", "Двухчастотный параллельный код. Прием в полосе 4 кГц 64 команд"},
    {15, "Вар. 7 - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Прием в полосе 4 кГц 4 команд РЗ (гр. А) и 28 команд ПА (гр. Б)"},
    {19, "Вар. 7a - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Прием в полосе 4 кГц 8 команд РЗ (гр. А) и 16 команд ПА (гр. Б)"},
    {4, "Вар. 8А - \"РДКО-1\"", "Прием 5 команд со стороны передатчика \"РДКО-М\" с нижней настройкой"},
    {5, "Вар. 8Б - \"РДКО-2\"", "Прием 5 команд со стороны передатчика \"РДКО-М\" с верхней настройкой"},
    {13, "Вар. 9 - АКА \"ИВОЛ\"", "Прием 32 команд со стороны передатчика АКА \"ИВОЛ\" или прием 14 команд от ЮРТА-ОЛСИ"},
    {10, "Вар. K", ""},
    {11, "Вар. D", ""},
}};

const std::array<TVariantName, N_PRD_VARIANTS> PLAN_NAMES_PRD = {{
    {0, "Вар. 1 - 2ОДН(16/16)", "Одночастотный код. Передача в полосе 2 кГц: 16 команд"},
    {1, "Вар. 1A - 2ОДН(12/12)", "Одночастотный код. Передача в полосе 2 кГц: 12 команд, включая 4 команды ускор."},
    {4, "Вар. 1Б - 2ПСЛ(32/32)", "Двухчастотный последовательный код. Передача в полосе 2 кГц 32 команд"},
    {2, "Вар. 2 - 4ОДН(32/32)", "Одночастотный код. Передача в полосе 4 кГц: 32 команд"},
    {3, "Вар. 2A - 4ОДН(28/28)", "Одночастотный код. Передача в полосе 4 кГц: 28 команд, включая 12 команд ускор."},
    {5, "Вар. 4 - 4ПСЛ(32/32)", "Двухчастотный последовательный код. Передача в полосе 4 кГц 32 команд"},
    {6, "Вар. 5 - 2ПРЛ(32/32)", "Двухчастотный параллельный код. Передача в полосе 2 кГц 32 команд"},
    {7, "Вар. 6 - 4ПРЛ(32/32)", "Двухчастотный параллельный код. Передача в полосе 4 кГц 32 команд"},
    {10, "Вар. 6А - ПРЛ(64/64)", "Двухчастотный параллельный код. Передача в полосе 4 кГц 64 команд"},
    {12, "Вар. 7 - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Передача в полосе 4 кГц 4 команд РЗ (гр. А) и 28 команд ПА (гр. Б)"},
    {14, "Вар. 7a - 4ПРЛ(24/24)8РЗ", "Двухчастотный параллельный код. Передача в полосе 4 кГц 8 команд РЗ (гр. А) и 16 команд ПА (гр. Б)"},
    {11, "Вар. 9 - АКА \"ИВОЛ\"", "Передача 32 команд АКА \"ИВОЛ\" или 14 команд  ЮРТА-ОЛСИ"},
    {8, "Вар. K", ""},
    {9, "Вар. D", ""},
}};
// clang-format on

namespace {

// Frequency numbers first…last are at step·n + offset hertz.
struct TSegment {
    int first;
    int last;
    int step;
    int offset;
};

// A run of commands in a plan. Single-frequency runs use one column with
// consecutive numbers; two-frequency runs give command k of the run frequency
// 1 = first1 + k / width and frequency 2 = first2 + k % width.
struct TRun {
    int firstCommand; // 1…32
    int commands;
    int first1; // 0: column 1 unused
    int first2; // 0: column 2 unused
    int width;  // 0: single frequency, numbers counting up in the used column
};

struct TPrmVariantPlan {
    uint8_t code;
    std::vector<TSegment> segments;
    std::vector<TRun> plan;
};

// The frequency bands: 2 kHz (60 Hz steps, numbers 9…16 below 1 … 8), 4 kHz
// with 60 Hz or 120 Hz steps, 40 Hz steps of the three-ended channel, the
// РДКО-compatible bands, the ИВОЛ band and the 8 kHz band.
const std::vector<TSegment> BAND_2K = {{1, 8, 60, 1080}, {9, 16, 60, 120}};
const std::vector<TSegment> BAND_4K_60 = {{1, 32, 60, 1080}};
const std::vector<TSegment> BAND_4K_120_12 = {{1, 12, 120, 1020}};
const std::vector<TSegment> BAND_4K_120_16 = {{1, 16, 120, 1020}};
const std::vector<TSegment> BAND_3K = {{1, 16, 40, 360}};
const std::vector<TSegment> BAND_RDKO = {{1, 12, 180, 1020}};
const std::vector<TSegment> BAND_RDKO_LOW = {{1, 6, 180, 1020}};
const std::vector<TSegment> BAND_RDKO_HIGH = {{1, 6, 180, 2100}};
const std::vector<TSegment> BAND_IVOL = {{1, 12, 150, 1050}};
const std::vector<TSegment> BAND_8K = {{1, 32, 200, 1000}};

// 32 commands from 4 × 8 pairs: frequency 1 from first1…first1 + 3.
TRun pairs32(int first1, int first2)
{
    return {1, 32, first1, first2, 8};
}

const std::vector<TPrmVariantPlan>& prmPlans()
{
    static const std::vector<TPrmVariantPlan> plans = {
        {0, BAND_2K, {{1, 16, 0, 1, 0}}},
        {1, BAND_2K, {{1, 12, 0, 1, 0}}},
        {6, BAND_2K, {pairs32(1, 9)}},
        {8, BAND_2K, {pairs32(1, 5)}},
        {2, BAND_4K_60, {{1, 32, 0, 1, 0}}},
        {3, BAND_4K_60, {{1, 28, 0, 1, 0}}},
        {7, BAND_4K_120_12, {pairs32(1, 5)}},
        {9, BAND_4K_120_12, {pairs32(1, 5)}},
        {15, BAND_4K_120_12, {pairs32(1, 5)}},
        {19, BAND_4K_120_12, {{1, 24, 1, 5, 8}}},
        {14, BAND_4K_120_16, {pairs32(1, 9)}},
        // Two transmitters: the first in column 2, the second in column 1.
        {12, BAND_3K, {{1, 16, 0, 1, 0}, {17, 16, 1, 0, 0}}},
        {16, BAND_3K, {{1, 8, 0, 1, 0}, {9, 8, 9, 0, 0}}},
        {17, BAND_RDKO, {{1, 5, 1, 2, 5}, {6, 5, 7, 8, 5}}},
        {18, BAND_8K, {pairs32(1, 17)}},
        {4, BAND_RDKO_LOW, {{1, 5, 1, 2, 5}}},
        {5, BAND_RDKO_HIGH, {{1, 5, 1, 2, 5}}},
        {13, BAND_IVOL, {pairs32(1, 5)}},
        {10, BAND_4K_120_16, {pairs32(1, 9)}},
        // Commands 1…8 on frequency 2 alone, with any frequency 1.
        {11, BAND_4K_120_16, {{1, 8, 0, 9, 0}, {9, 24, 1, 9, 8}}},
    };
    return plans;
}

// Commands 33…64 of variant 6А: frequency 1 from 5…8.
const std::vector<TRun> PLAN_6A_33_64 = {pairs32(5, 9)};

// The transmitter variant's receiver twin (same name).
struct TPrdTwin {
    uint8_t prd;
    uint8_t prm;
};
constexpr TPrdTwin PRD_TWINS[] = {{0, 0}, {1, 1}, {4, 6}, {2, 2}, {3, 3}, {5, 7}, {6, 8}, {7, 9}, {10, 14}, {12, 15},
    {14, 19}, {11, 13}, {8, 10}, {9, 11}};

const TPrmVariantPlan* findPrm(uint8_t code)
{
    for (const TPrmVariantPlan& p : prmPlans())
        if (p.code == code)
            return &p;
    return nullptr;
}

TPrmPlan buildPlan(const std::vector<TRun>& runs)
{
    TPrmPlan plan{};
    for (const TRun& run : runs)
        for (int k = 0; k < run.commands; ++k) {
            const size_t c = size_t(run.firstCommand - 1 + k);
            if (c >= 32)
                continue;
            if (run.width == 0) {
                if (run.first1)
                    plan[c] = uint8_t(run.first1 + k);
                if (run.first2)
                    plan[32 + c] = uint8_t(run.first2 + k);
            } else {
                plan[c] = uint8_t(run.first1 + k / run.width);
                plan[32 + c] = uint8_t(run.first2 + k % run.width);
            }
        }
    return plan;
}

template <size_t N>
std::optional<int> positionOf(const std::array<TVariantName, N>& names, uint8_t code)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i].code == code)
            return int(i);
    return std::nullopt;
}

} // namespace

std::optional<int> prmVariantPosition(uint8_t code)
{
    return positionOf(PLAN_NAMES_PRM, code);
}

std::optional<int> prdVariantPosition(uint8_t code)
{
    return positionOf(PLAN_NAMES_PRD, code);
}

std::optional<int> prmFrequencyHz(uint8_t code, int n, uint8_t buVersion)
{
    if (code == 12 && buVersion < PRM_3C_RULE_VERSION)
        return std::nullopt; // older firmware: no frequency table of its own
    const TPrmVariantPlan* p = findPrm(code);
    if (!p)
        return std::nullopt;
    for (const TSegment& s : p->segments)
        if (n >= s.first && n <= s.last)
            return s.step * n + s.offset;
    return std::nullopt;
}

QString prmFrequencyText(std::optional<uint8_t> code, int column, int n, uint8_t buVersion)
{
    if (n == 0)
        return column == 0 && code == PRM_CODE_D ? ANY_FREQUENCY_TEXT : QStringLiteral("0");
    if (code)
        if (const auto f = prmFrequencyHz(*code, n, buVersion))
            return QStringLiteral("%1 = %2").arg(n).arg(*f);
    return QString::number(n);
}

TPrmPlan prmDefaultPlan(uint8_t code)
{
    const TPrmVariantPlan* p = findPrm(code);
    return p ? buildPlan(p->plan) : TPrmPlan{};
}

TPrmPlan prmPlan33to64()
{
    return buildPlan(PLAN_6A_33_64);
}

TPrdPlan prdDefaultPlan(uint8_t code)
{
    TPrdPlan hz{};
    for (const TPrdTwin& t : PRD_TWINS) {
        if (t.prd != code)
            continue;
        const TPrmPlan numbers = prmDefaultPlan(t.prm);
        for (size_t i = 0; i < numbers.size(); ++i)
            hz[i] = uint16_t(prmFrequencyHz(t.prm, numbers[i], 255).value_or(0));
    }
    return hz;
}
