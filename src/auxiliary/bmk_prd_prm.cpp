/*
 * Converts the transmitter, receiver and alarm-threshold blocks to editable control state and
 * back, lists them as rows, and computes the receivers' coefficients and meter readings. Each
 * UNPACK function fills a state from a block, and its PACK counterpart writes into a block that
 * should still hold the stored contents, because some of what the controls do not cover is carried
 * over from it. Where numbers are typed, every field is parsed before the block is touched, so a
 * refusal leaves it unchanged. Calibration derives a coefficient from a typed voltage and a
 * squared meter value, then passes it through the common encoder.
 */
#include "auxiliary/bmk_prd_prm.h"
#include "model/text.h"
#include <cmath>

namespace {

TIntField intField(const QString& caption, int64_t hi)
{
    return TIntField{caption, 0, hi, 1.0, {}, true, true};
}

// Pairs the displayed text with the number it came from. The PACK functions hand this pair to
// parseEdited together with the current text of the edit.
TShownValue shown(int64_t v)
{
    return {QString::number(v), v};
}

void row(std::vector<TListParam>& rows, const QString& punkt, const QString& name, const QString& value = {},
    const QString& prim = {})
{
    rows.push_back({punkt, name, value, prim, {}, {}});
}

const QString SECTION_MARK = QStringLiteral("-------------------");

} // namespace

// --- Transmitter ---------------------------------------------------------------

void UNPACK_BMK_PRD(const TParamBmkPrd& p, TBmkPrdState& s)
{
    s.fprdShown = shown(p.FPRD);
    s.fp1Shown = shown(p.FP1);
    s.fp2Shown = shown(p.FP2);
    s.fprd = s.fprdShown.text;
    s.fp1 = s.fp1Shown.text;
    s.fp2 = s.fp2Shown.text;
    // Only bit 0 carries the inversion, so a stored 2 reads as not inverted and 3 as inverted.
    s.inv1 = p.INVSPEC1 & 1;
    s.inv2 = p.INVSPEC2 & 1;
}

TPackResult PACK_BMK_PRD(const TBmkPrdState& s, TParamBmkPrd& p)
{
    int64_t fprd = 0, fp1 = 0, fp2 = 0;
    // The values go to locals first; a refusal of any field returns here before p has been
    // written.
    if (auto r = take(parseEdited(intField(BMK_PRD_FPRD_CAPTION, 100000000), s.fprdShown, s.fprd), fprd))
        return r;
    if (auto r = take(parseEdited(intField(BMK_PRD_FP1_CAPTION, 65000), s.fp1Shown, s.fp1), fp1))
        return r;
    if (auto r = take(parseEdited(intField(BMK_PRD_FP2_CAPTION, 65000), s.fp2Shown, s.fp2), fp2))
        return r;
    p.FPRD = int32_t(fprd);
    p.FP1 = uint16_t(fp1);
    p.FP2 = uint16_t(fp2);
    // The other seven bits come from p: a stored 6 becomes 7 with the box set, and a stored 7
    // becomes 6 with it cleared.
    p.INVSPEC1 = uint8_t((p.INVSPEC1 & ~1) | (s.inv1 ? 1 : 0));
    p.INVSPEC2 = uint8_t((p.INVSPEC2 & ~1) | (s.inv2 ? 1 : 0));
    return std::nullopt;
}

QString BMK_PRD_BAND_LABEL(bool inv1)
{
    return inv1 ? QStringLiteral("Нижняя") : QStringLiteral("Верхняя");
}

std::vector<TListParam> LISTING_BMK_PRD(const TParamBmkPrd& p)
{
    std::vector<TListParam> rows;
    const bool inv1 = p.INVSPEC1 & 1, inv2 = p.INVSPEC2 & 1;
    row(rows, "#R", "ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БМК", {}, SECTION_MARK);
    row(rows, "#PR", "Программные уставки модуля БМК ПРД", {}, SECTION_MARK);
    row(rows, "1", "частота передачи несущей, Гц: ", QString::number(p.FPRD));
    row(rows, "2", "инверсия спектра 1-го канала", STRCHECK(inv1, 1));
    row(rows, "3", "инверсия спектра 2-го канала", STRCHECK(inv2, 1));
    row(rows, "4", "Тип спектра 1-го канала ", BMK_SPECTRUM_LISTING[inv1 ? 1 : 0]);
    row(rows, "5", "Тип спектра 2-го канала ", BMK_SPECTRUM_LISTING[inv2 ? 1 : 0]);
    return rows;
}

// --- Receiver ------------------------------------------------------------------

const TComboDef& BMK_PRM_MODE_DEF()
{
    // Items and codes are paired by position, so both lists must change together. The order
    // matters elsewhere too: BMK_PRM_WIDE_MODE is the index of the third item.
    static const TComboDef d{
        {QStringLiteral("прием в полосе 4кГц  ( блок ПРМ1 )"),
            QStringLiteral("прием в полосе 4кГц / 2кГц ( блок ПРМ2 )"),
            QStringLiteral("прием в полосе 6 кГц / 8 кГц (блоки ПРМ1, ПРМ2)"),
            QStringLiteral("3-х концевой ВЧ канал в полосе 4 кГц ( ПРМ2 ), № 1 ( 0,3..1,4кГц, 1,6..2,6 кГц)"),
            QStringLiteral("3-х концевой ВЧ канал в полосе 4 кГц ( ПРМ2 ), № 2 ( 0,3..1,4кГц, 2,9..3,9 кГц)"),
            QStringLiteral("3-х концевой ВЧ канал в полосе 4 кГц ( ПРМ2 ), № 3 ( 1,6..2,6кГц, 2,9..3,9 кГц)"),
            QStringLiteral("Прием от двух ПРД в смежных полосах частот 2+2 = 4 кГц")},
        {1, 2, 0x12, 0x22, 0x32, 0x42, 0x52}};
    return d;
}

const TComboDef& BMK_PRM_GAIN_DEF()
{
    // The code is the item index plus one, which leaves nibble values 0 and 9 to 15 without an
    // item.
    static const TComboDef d{
        {QStringLiteral("-9 дБ"), QStringLiteral("-6 дБ"), QStringLiteral("-3 дБ"), QStringLiteral("0  дБ"),
            QStringLiteral("+3 дБ"), QStringLiteral("+6 дБ"), QStringLiteral("+9 дБ"), QStringLiteral("+12 дБ")},
        {1, 2, 3, 4, 5, 6, 7, 8}};
    return d;
}

void UNPACK_BMK_PRM(const TParamBmkPrm& p, TBmkPrmState& s)
{
    s.inv1 = p.REG_CONTROL & TParamBmkPrm::INV_CH1;
    s.inv2 = p.REG_CONTROL & TParamBmkPrm::INV_CH2;
    s.shift = p.MODE & TParamBmkPrm::MODE_SHIFT;
    // The shift flag shares the byte with the mode code and must be masked off before the lookup.
    // MODE 0x1A, for example, gives shift set and code 0x12, which is item 2.
    const uint8_t m = p.MODE & ~TParamBmkPrm::MODE_SHIFT;
    s.mode = comboFromValue(BMK_PRM_MODE_DEF(), m);
    // Codes 1 and 2 become indexes 0 and 1 into BMK_PRM_PART_ITEMS; −1 marks a mode with no such
    // choice.
    s.part = (m == 1 || m == 2) ? m - 1 : -1;
    s.gain1 = comboFromValue(BMK_PRM_GAIN_DEF(), p.KU_NCH & 0x0F);
    s.gain2 = comboFromValue(BMK_PRM_GAIN_DEF(), p.KU_NCH >> 4);
}

TPackResult PACK_BMK_PRM(const TBmkPrmState& s, TParamBmkPrm& p)
{
    p.FPRM = 0;
    p.FP1 = 0;
    p.FP2 = 0;
    p.REG_CONTROL = uint16_t((p.REG_CONTROL & ~(TParamBmkPrm::INV_CH1 | TParamBmkPrm::INV_CH2)) |
        (s.inv1 ? TParamBmkPrm::INV_CH1 : 0) | (s.inv2 ? TParamBmkPrm::INV_CH2 : 0));
    // The code already in p is the fallback, so p must hold the stored block and not a blank one
    // if an unlisted code is to survive.
    const uint8_t mode = comboValueOr(BMK_PRM_MODE_DEF(), s.mode, p.MODE & ~TParamBmkPrm::MODE_SHIFT);
    // The flag is masked out again so that the box alone decides it: code 0x12 with the box set is
    // written as 0x1A.
    p.MODE = uint8_t((mode & ~TParamBmkPrm::MODE_SHIFT) | (s.shift ? TParamBmkPrm::MODE_SHIFT : 0));
    const uint8_t g1 = comboValueOr(BMK_PRM_GAIN_DEF(), s.gain1, p.KU_NCH & 0x0F);
    const uint8_t g2 = comboValueOr(BMK_PRM_GAIN_DEF(), s.gain2, p.KU_NCH >> 4);
    // With gain 1 at "0  дБ" (code 4) and gain 2 at "+12 дБ" (code 8) the byte is 0x84.
    p.KU_NCH = uint8_t((g2 & 0x0F) << 4 | (g1 & 0x0F));
    return std::nullopt;
}

std::optional<int> BMK_PRM_MODE_ITEM(const TParamBmkPrm& p)
{
    TBmkPrmState s;
    UNPACK_BMK_PRM(p, s);
    if (s.mode.extra)
        return std::nullopt;
    return s.mode.index;
}

// Reads the block through UNPACK_BMK_PRM, so the rows follow the same decoding as the control
// state.
std::vector<TListParam> LISTING_BMK_PRM(const TParamBmkPrm& p)
{
    TBmkPrmState s;
    UNPACK_BMK_PRM(p, s);
    std::vector<TListParam> rows;
    row(rows, "#PR", "Программные уставки модуля БМК ПРМ", {}, SECTION_MARK);
    row(rows, "1", "Режим работы приемного тракта: ", comboText(BMK_PRM_MODE_DEF(), s.mode));
    row(rows, "2", "инверсия спектра 1-го канала", STRCHECK(s.inv1, 1));
    row(rows, "3", "инверсия спектра 2-го канала", STRCHECK(s.inv2, 1));
    row(rows, "4", "Тип спектра 1-го канала ", BMK_SPECTRUM_LISTING[s.inv1 ? 1 : 0]);
    row(rows, "5", "Тип спектра 2-го канала ", BMK_SPECTRUM_LISTING[s.inv2 ? 1 : 0]);
    row(rows, "6", BMK_PRM_SHIFT_CAPTION, s.shift ? QStringLiteral(" да") : QStringLiteral(" нет"));
    row(rows, "7", "Ку(ВЧ)", comboText(BMK_PRM_GAIN_DEF(), s.gain1));
    row(rows, "8", "Ку(НЧ)", comboText(BMK_PRM_GAIN_DEF(), s.gain2));
    // The test on part keeps −1 from being used as an index; the value is then left empty.
    row(rows, "5", "Режимы работы приёмной части ", s.part >= 0 ? BMK_PRM_PART_ITEMS[s.part] : QString());
    return rows;
}

// --- Alarm thresholds ------------------------------------------------------------

void UNPACK_BMK_POROG(const TPorogBmkPrm& p, TBmkPorogState& s)
{
    s.shown1 = shown(p.POROG1);
    s.shown2 = shown(p.POROG2);
    s.text1 = s.shown1.text;
    s.text2 = s.shown2.text;
}

TPackResult PACK_BMK_POROG(const TBmkPorogState& s, TPorogBmkPrm& p)
{
    int64_t a = 0, b = 0;
    // Both thresholds are parsed before either is stored, so the pair changes together or not at
    // all.
    if (auto r = take(parseEdited(intField(BMK_POROG1_CAPTION, 65535), s.shown1, s.text1), a))
        return r;
    if (auto r = take(parseEdited(intField(BMK_POROG2_CAPTION, 65535), s.shown2, s.text2), b))
        return r;
    p.POROG1 = uint16_t(a);
    p.POROG2 = uint16_t(b);
    return std::nullopt;
}

// --- Coefficients, meter and calibration -------------------------------------------

std::optional<double> BMK_COEF_VALUE(const TCoefBmkPrm& c, std::optional<uint8_t> firmware)
{
    if (!firmware)
        return std::nullopt;
    // The same code means different coefficients on the two sides of the firmware limit: 1234000
    // is 1.234 for version 22 but 123.4 for version 21.
    return double(c.code()) / COEF_SCALE(*firmware);
}

QString BMK_COEF_TEXT(const TCoefBmkPrm& c, std::optional<uint8_t> firmware, const QLocale& loc)
{
    const std::optional<double> k = BMK_COEF_VALUE(c, firmware);
    return k ? QStringLiteral("Коэффициент = ") + FORMAT(u"%1.3f", {*k}, loc) : QString();
}

std::variant<TCoefBmkPrm, QString> BMK_COEF_ENCODE(
    double k, std::optional<uint8_t> firmware, const std::optional<TCoefBmkPrm>& lastRead)
{
    if (!firmware)
        return BMK_NO_VERSION;
    if (!lastRead)
        return BMK_NO_COEF_READ;
    const uint32_t scale = COEF_SCALE(*firmware);
    // The upper limit depends on the scale: 16777215 / 1000000 is shown as 16.777, while the old
    // scale allows about 1677.7.
    const QString range = QStringLiteral("0…") + FORMAT(u"%1.3f", {double(COEF_CODE_MAX) / scale}, QLocale::c());
    // NaN has to be caught here, since it would pass both the "below 0" and the "above maximum"
    // comparisons and reach the integer conversion.
    if (!std::isfinite(k) || k < 0.0)
        return TRefusal{BMK_COEF_CAPTION, range, false}.text();
    const double code = std::round(k * scale);
    // The limit is tested after rounding, so at scale 1000000 a k of 16.7772154 still gives the
    // valid code 16777215.
    if (code > double(COEF_CODE_MAX))
        return TRefusal{BMK_COEF_CAPTION, range, false}.text();
    TCoefBmkPrm c = *lastRead;
    c.setCode(uint32_t(code));
    return c;
}

void BMK_METER_TAKE(const TIzmBmkPrm& m, uint8_t firmware, TBmkMeter& meter)
{
    if (firmware < COEF_CODE_FIRMWARE) {
        meter.q2 = m.W[1];
        return;
    }
    // Widening to 64 bits comes before the multiplication, because a high word of 32768 already
    // gives 2147483648, too large for a 32-bit int.
    meter.q1 = int64_t(m.W[2]) + 65536 * int64_t(m.W[3]);
    meter.q2 = int64_t(m.W[4]) + 65536 * int64_t(m.W[5]);
}

TBmkMeterTexts BMK_METER_TEXTS(int64_t q, double coef, const QLocale& loc)
{
    // The absolute value keeps the root defined for a negative q. With q = 250000 and coef = 3 the
    // sensor value is 500 mV and the voltage 1500 mV, shown as 1.500 В; exactly 1000 mV still
    // stays in millivolts.
    const double s = std::sqrt(std::fabs(double(q)));
    const double u = coef * s;
    TBmkMeterTexts t;
    t.sensor = FORMAT(u"Датчик = %2.2f мВ", {s}, loc);
    t.voltage = u <= 1000.0 ? QStringLiteral("Uприёма = ") + FORMAT(u"%3.1f", {u}, loc) + QStringLiteral(" мВ")
                            : QStringLiteral("Uприёма = ") + FORMAT(u"%2.3f", {u / 1000.0}, loc) + QStringLiteral(" В");
    return t;
}

std::optional<std::variant<TCoefBmkPrm, QString>> BMK_CALIBRATE(
    const QString& ulinMv, int64_t q, std::optional<uint8_t> firmware, const std::optional<TCoefBmkPrm>& lastRead)
{
    // Tested before the text is parsed: without a measurement there is no message even for bad
    // input, and the division below never meets a zero root.
    if (q == 0)
        return std::nullopt;
    const std::optional<double> u = parseDecimal(ulinMv);
    if (!u)
        return TRefusal{BMK_ULIN_CAPTION, {}, true}.text();
    if (*u == 0.0)
        return BMK_ULIN_ZERO;
    if (*u < 0.0)
        return TRefusal{BMK_ULIN_CAPTION, QStringLiteral("> 0 мВ"), false}.text();
    // Inverts the voltage formula of BMK_METER_TEXTS: 1500 mV with q = 250000 gives 1500 / 500 =
    // 3, encoded as 3000000 from firmware 22 on. The encoder can still refuse the result.
    return BMK_COEF_ENCODE(*u / std::sqrt(std::fabs(double(q))), firmware, lastRead);
}
