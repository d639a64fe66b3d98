#pragma once
// The auxiliary module's transmitter ("БМК ПРД") and receiver ("БМК ПРМ")
// blocks without their widgets: the controls' state unpacked from and packed
// into the blocks, the receive path mode and gain codes, the alarm
// thresholds, the receiver meter in both firmware layouts, the coefficient
// codes of the two receivers and their calibration, and the listing rows.
#include "model/combo.h"
#include "model/entry.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/records_bmk.h"
#include <QString>
#include <QStringList>
#include <optional>
#include <variant>
#include <vector>

// "  Прямой       ( верхняя настройка )", "  Инверсный ( нижняя настройка )":
// the spectrum-type group of a channel; item 1 is the inverse spectrum.
inline const QStringList BMK_SPECTRUM_ITEMS = {
    QStringLiteral("  Прямой       ( верхняя настройка )"), QStringLiteral("  Инверсный ( нижняя настройка )")};
// The same as the listings write them.
inline const QStringList BMK_SPECTRUM_LISTING = {
    QStringLiteral("Прямой ( верхняя настройка )"), QStringLiteral("Инверсный ( нижняя настройка )")};
inline const QString BMK_INVERSE_CAPTION = QStringLiteral("Инверсный спектр");

// --- Transmitter ---------------------------------------------------------------

inline const QString BMK_PRD_FPRD_CAPTION = QStringLiteral("Частота несущей, Гц");
inline const QString BMK_PRD_FP1_CAPTION = QStringLiteral("Частота поднесущей 1, Гц");
inline const QString BMK_PRD_FP2_CAPTION = QStringLiteral("Частота поднесущей 2, Гц");

struct TBmkPrdState {
    TShownValue fprdShown, fp1Shown, fp2Shown;
    QString fprd, fp1, fp2;
    bool inv1 = false;
    bool inv2 = false;
    friend bool operator==(const TBmkPrdState&, const TBmkPrdState&) = default;
};
void UNPACK_BMK_PRD(const TParamBmkPrd& p, TBmkPrdState& s);
// Carrier 0…100000000 Hz, sub-carriers 0…65000 Hz; bit 0 of INVSPEC1/2 from
// the boxes, their other bits kept.
TPackResult PACK_BMK_PRD(const TBmkPrdState& s, TParamBmkPrd& p);
// The label beside channel 1: "Нижняя" when inverse, else "Верхняя".
QString BMK_PRD_BAND_LABEL(bool inv1);
std::vector<TListParam> LISTING_BMK_PRD(const TParamBmkPrd& p);

// --- Receiver ------------------------------------------------------------------

inline const QString BMK_PRM_MODE_CAPTION = QStringLiteral("Режим работы приемного тракта:");
inline const QString BMK_PRM_SHIFT_CAPTION = QStringLiteral("Смещенная полоса приема");
inline const QStringList BMK_PRM_PART_ITEMS = {
    QStringLiteral("Приём от ПРМ1 ( режим А )"), QStringLiteral("Приём от ПРМ2 ( режим Б )")};
// The mode choice: items and the MODE codes (without the shift bit) they stand for.
const TComboDef& BMK_PRM_MODE_DEF();
// Gain steps of both low-frequency outputs: items "-9 дБ" … "+12 дБ", codes 1…8.
const TComboDef& BMK_PRM_GAIN_DEF();
inline constexpr int BMK_PRM_WIDE_MODE = 2; // "прием в полосе 6 кГц / 8 кГц (блоки ПРМ1, ПРМ2)"

struct TBmkPrmState {
    bool inv1 = false;
    bool inv2 = false;
    bool shift = false;
    TComboState mode;  // "код N" for a MODE that no item stands for
    int part = -1;     // "Режимы работы приёмной части": shown for modes 1 and 2 only
    TComboState gain1; // low nibble of KU_NCH
    TComboState gain2; // high nibble
    friend bool operator==(const TBmkPrmState&, const TBmkPrmState&) = default;
};
void UNPACK_BMK_PRM(const TParamBmkPrm& p, TBmkPrmState& s);
// FPRM, FP1, FP2 ← 0; REG_CONTROL bits 0 and 1 from the boxes (others kept);
// MODE ← mode code + 8 when shifted; KU_NCH ← gain 2 code × 16 + gain 1 code.
TPackResult PACK_BMK_PRM(const TBmkPrmState& s, TParamBmkPrm& p);
// The mode item the stored block shows; nothing for a "код N" mode.
std::optional<int> BMK_PRM_MODE_ITEM(const TParamBmkPrm& p);
std::vector<TListParam> LISTING_BMK_PRM(const TParamBmkPrm& p);

// --- Alarm thresholds ------------------------------------------------------------

inline const QString BMK_POROG1_CAPTION = QStringLiteral("Минимальный уровень сигнала для ПРМ1, мВ:");
inline const QString BMK_POROG2_CAPTION = QStringLiteral("Минимальный уровень сигнала для ПРМ2, мВ:");
struct TBmkPorogState {
    TShownValue shown1, shown2;
    QString text1, text2;
};
void UNPACK_BMK_POROG(const TPorogBmkPrm& p, TBmkPorogState& s);
// Whole numbers 0…65535; anything else refuses the write.
TPackResult PACK_BMK_POROG(const TBmkPorogState& s, TPorogBmkPrm& p);

// --- Coefficients, meter and calibration -------------------------------------------

inline constexpr uint32_t COEF_CODE_OLD = 10000;  // firmware below 22
inline constexpr uint32_t COEF_CODE = 1000000;    // firmware 22 and later
inline constexpr uint8_t COEF_CODE_FIRMWARE = 22; // also the meter's layout
inline constexpr uint32_t COEF_CODE_MAX = 0xFFFFFF;
inline const QString BMK_NO_VERSION = QStringLiteral("Версия ПО БМК не прочитана: прочитайте контекст БМК");
inline const QString BMK_NO_COEF_READ = QStringLiteral("Коэффициент приёмника не прочитан: прочитайте его");
inline const QString BMK_COEF_CAPTION = QStringLiteral("Коэффициент");
inline const QString BMK_ULIN_CAPTION = QStringLiteral("Введите напряжение на гнёздах ЛФ, мВ");
inline const QString BMK_ULIN_ZERO = QStringLiteral("Поле ввода \"Uлин\" должно быть отлично от нуля!");

// The scale of the coefficient code of a module firmware version.
constexpr uint32_t COEF_SCALE(uint8_t firmware)
{
    return firmware < COEF_CODE_FIRMWARE ? COEF_CODE_OLD : COEF_CODE;
}
// The coefficient of a receiver; the module's firmware version must be known.
std::optional<double> BMK_COEF_VALUE(const TCoefBmkPrm& c, std::optional<uint8_t> firmware);
// "Коэффициент = 1.234"; empty while the firmware version is unknown.
QString BMK_COEF_TEXT(const TCoefBmkPrm& c, std::optional<uint8_t> firmware, const QLocale& loc = formatLocale());
// The block to write for coefficient k: the code rounded to the nearest whole
// number, K1 and K2 as last read. Refused without a known firmware version,
// without a coefficient read before, for k not finite or below 0, and for a
// code above 0xFFFFFF; the text says why.
std::variant<TCoefBmkPrm, QString> BMK_COEF_ENCODE(
    double k, std::optional<uint8_t> firmware, const std::optional<TCoefBmkPrm>& lastRead);

// The squared sensor values of both receivers (0 until measured).
struct TBmkMeter {
    int64_t q1 = 0; // UPRM1_QUATRO
    int64_t q2 = 0; // UPRM2_QUATRO
    friend bool operator==(const TBmkMeter&, const TBmkMeter&) = default;
};
// A meter answer: below firmware 22 word 1 is receiver 2's value (receiver 1
// is not measured and keeps its value); from 22 on receiver 1 = word 2 +
// 65536 × word 3, receiver 2 = word 4 + 65536 × word 5.
void BMK_METER_TAKE(const TIzmBmkPrm& m, uint8_t firmware, TBmkMeter& meter);
// "Датчик = 500.00 мВ" and "Uприёма = 1.500 В" for a squared value and a coefficient.
struct TBmkMeterTexts {
    QString sensor;
    QString voltage;
    friend bool operator==(const TBmkMeterTexts&, const TBmkMeterTexts&) = default;
};
TBmkMeterTexts BMK_METER_TEXTS(int64_t q, double coef, const QLocale& loc = formatLocale());

// "Калибровать": nothing while the receiver's squared value is 0 (nullopt);
// otherwise the block to write with k = U_lin / √|q|, or the message.
std::optional<std::variant<TCoefBmkPrm, QString>> BMK_CALIBRATE(
    const QString& ulinMv, int64_t q, std::optional<uint8_t> firmware, const std::optional<TCoefBmkPrm>& lastRead);
