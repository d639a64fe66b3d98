/*
 * Turns the records of the ВЧ1 and ВЧ2 blocks into label texts and lamp states, and their settings
 * into edit texts and back. Settings travel in a cycle: UNPACK keeps each frequency both as the
 * value shown and as the editable text, the user changes the text, and PACK hands both to the
 * parser. PACK therefore needs settings that UNPACK has filled, and a refusal leaves the record
 * untouched. The ВЧ2 meter calibration stands apart from this cycle: it derives a coefficient from
 * a typed level and keeps it in a small binary file.
 */
#include "modules/vch_blocks.h"
#include "model/codes.h"
#include "model/text.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

// Held in 64 bits like the parsed numbers, so an entry such as 3000000000 can be compared with the
// limit before it is narrowed to the record's int32_t.
constexpr int64_t MAX_HZ = std::numeric_limits<int32_t>::max();

TIntField hzField(const QString& caption)
{
    return TIntField{caption, 0, MAX_HZ, 1.0, {}, true, true};
}

QString hzText(int32_t v)
{
    return QString::number(v);
}

} // namespace

// --- Shared header texts ---------------------------------------------------

QString VCH_MODE_TEXT(uint8_t mode)
{
    return QStringLiteral("Режим : ") + (mode < ARRMODE.size() ? QString::fromUtf8(ARRMODE[mode]) : QString());
}

QString VCH_CONDITION_TEXT(uint8_t condition)
{
    static const std::array<const char*, 3> TEXTS = {"ОЖИДАНИЕ", "РАБОТА", "ИНИЦИАЛИЗАЦИЯ"};
    return QStringLiteral("Состояние : ") +
        (condition < TEXTS.size() ? QString::fromUtf8(TEXTS[condition]) : QString());
}

QString VCH_BLOCK_TEXT(uint8_t tip)
{
    return QStringLiteral("Блок : ") + GET_NAME_FROM_TIP(tip, true);
}

// The version packs two numbers into one byte: 15 gives "1.5", 20 gives "2.0" and 105 gives
// "10.5".
QString VCH_SOFTWARE_TEXT(uint8_t version)
{
    return QStringLiteral("Версия ПО : ") + QString::number(version / 10) + '.' + QString::number(version % 10);
}

// --- "ВЧ1" ---------------------------------------------------------------------

TVch1View VCH1_VIEW(const TContext_vch1& c)
{
    TVch1View v;
    v.block = VCH_BLOCK_TEXT(c.TIP);
    v.software = VCH_SOFTWARE_TEXT(c.VERSION);
    v.mode = VCH_MODE_TEXT(c.MODE);
    v.condition = VCH_CONDITION_TEXT(c.CONDITION);
    v.eeprom = (c.ALARM & 0x0002) ? RED_LED : GRAY_LED;
    // Bit i lands in state[i], so the lowest bit is the entry the window calls "state_1".
    for (int i = 0; i < 16; ++i)
        v.state[size_t(i)] = (c.STATE_VCH2 >> i) & 1;
    // The position in this table is the index in TVch1View::values, so reordering the lines moves
    // the values to other labels.
    const std::array<std::pair<const char*, int32_t>, 6> values = {{
        {"Частота 1 гетеродина = ", c.FGET1},
        {"Частота 2 гетеродина = ", c.FGET2},
        {"Частота дискретизации = ", c.FDISKR},
        {"Измер. ч-та дискретизации = ", c.FDISKR_I},
        {"Допуск = ", c.DOPUSK},
        {"Погрешн. ч-ты дискретизации = ", c.DFDISKR},
    }};
    for (size_t i = 0; i < values.size(); ++i)
        v.values[i] = QString::fromUtf8(values[i].first) + QString::number(values[i].second) + QStringLiteral(" Гц");
    return v;
}

void UNPACK_VCH1(const TParam_vch1& p, TVch1Settings& s)
{
    const std::array<int32_t, 3> v = {p.FGET1, p.FGET2, p.FDISKR};
    for (size_t i = 0; i < 3; ++i) {
        // The shown copy stays as read while text follows the user's typing; PACK_VCH1 needs the
        // pair to recognise an untouched edit.
        s.shown[i] = {hzText(v[i]), v[i]};
        s.text[i] = s.shown[i].text;
    }
}

TPackResult PACK_VCH1(const TVch1Settings& s, TParam_vch1& p)
{
    // The numbers are collected here first and p is written after the loop, so a refusal of the
    // third frequency does not leave the first two already changed.
    std::array<int64_t, 3> v{};
    for (size_t i = 0; i < 3; ++i) {
        const auto parsed = parseEdited(hzField(VCH1_CAPTIONS[qsizetype(i)]), s.shown[i], s.text[i]);
        if (auto r = take(parsed, v[i]))
            return r;
    }
    p.FGET1 = int32_t(v[0]);
    p.FGET2 = int32_t(v[1]);
    p.FDISKR = int32_t(v[2]);
    return std::nullopt;
}

std::vector<TListParam> LISTING_VCH1(const TParam_vch1& p)
{
    std::vector<TListParam> rows;
    rows.push_back({"#PR", "Программные уставки блока ВЧ1", {}, "-------------------", {}, {}});
    const std::array<int32_t, 3> v = {p.FGET1, p.FGET2, p.FDISKR};
    for (size_t i = 0; i < 3; ++i)
        rows.push_back({"1", VCH1_CAPTIONS[qsizetype(i)], hzText(v[i]), {}, {}, {}});
    return rows;
}

// Builds the three register bytes: the test number, then one byte for each check list. A number
// that cannot be parsed or lies outside 0…255 comes back as a refusal instead of bytes.
std::variant<std::array<uint8_t, 3>, TRefusal> VCH1_CONTROL_REG(
    const QString& testNumber, const std::array<bool, 8>& list1, const std::array<bool, 8>& list2)
{
    int64_t n = 0;
    if (auto r = take(parseField(TIntField{VCH1_TEST_CAPTION, 0, 255, 1.0, {}, true, true}, testNumber), n))
        return *r;
    std::array<uint8_t, 3> b{uint8_t(n), 0, 0};
    for (int k = 0; k < 8; ++k) {
        // Entry k sets bit k: with list1[0] and list1[3] checked, b[1] becomes 1 + 8 = 9.
        b[1] = uint8_t(b[1] | (list1[size_t(k)] ? 1 << k : 0));
        b[2] = uint8_t(b[2] | (list2[size_t(k)] ? 1 << k : 0));
    }
    return b;
}

// --- "ВЧ2" ---------------------------------------------------------------------

TVch2View VCH2_VIEW(const TContext_vch2& c, const QLocale& loc)
{
    TVch2View v;
    v.block = VCH_BLOCK_TEXT(c.TIP);
    v.software = VCH_SOFTWARE_TEXT(c.VERSION);
    v.mode = VCH_MODE_TEXT(c.MODE);
    v.condition = VCH_CONDITION_TEXT(c.CONDITION);
    v.host = (c.ALARM & (1u << 1)) ? RED_LED : GRAY_LED;
    v.dsp = (c.ALARM & (1u << 4)) ? RED_LED : GRAY_LED;
    v.eeprom = (c.ALARM & (1u << 8)) ? RED_LED : GRAY_LED;
    // U_PRM counts thousandths of a volt, so 1234 is shown as 1.234; the decimal separator comes
    // from loc.
    v.uprm =
        QStringLiteral("Uпрм квадратур (I, Q) = ") + FORMAT(u"%5.3f", {c.U_PRM / 1000.0}, loc) + QStringLiteral(" В");
    return v;
}

const TComboDef& VCH2_MODE_DEF()
{
    // Built on the first call and kept for the life of the program, so callers may hold the
    // reference.
    static const TComboDef d = comboByPosition(VCH2_MODE_ITEMS);
    return d;
}

const TComboDef& VCH2_GAIN_DEF()
{
    static const TComboDef d = comboByPosition(VCH2_GAIN_ITEMS);
    return d;
}

void UNPACK_VCH2(const TParam_vch2& p, TVch2Settings& s)
{
    s.fprmShown = {hzText(p.FPRM), p.FPRM};
    s.fprm = s.fprmShown.text;
    s.invert = p.TIPPRM & TParam_vch2::TIPPRM_INVERT;
    s.shift = p.TIPPRM & TParam_vch2::TIPPRM_SHIFT;
    // The two flag bits are masked off before the lookup; otherwise mode 2 with inversion would be
    // looked up as 130 and match no item.
    s.mode = comboFromValue(VCH2_MODE_DEF(), p.TIPPRM & TParam_vch2::TIPPRM_MODE);
    s.gainHf = comboFromValue(VCH2_GAIN_DEF(), p.KOEF_1);
    s.gainLf = comboFromValue(VCH2_GAIN_DEF(), p.KOEF_2);
}

TPackResult PACK_VCH2(const TVch2Settings& s, TParam_vch2& p)
{
    int64_t fprm = 0;
    if (auto r = take(parseEdited(hzField(VCH2_FPRM_CAPTION), s.fprmShown, s.fprm), fprm))
        return r;
    // The stored mode is the fallback for a combo state that yields no value; the gains below are
    // treated the same way.
    const uint8_t mode = comboValueOr(VCH2_MODE_DEF(), s.mode, p.TIPPRM & TParam_vch2::TIPPRM_MODE);
    p.FPRM = int32_t(fprm);
    // The mode is masked again so that it cannot disturb the flags. Mode 2 with both inversion and
    // shift gives 2 + 128 + 16 = 146.
    p.TIPPRM = uint8_t((mode & TParam_vch2::TIPPRM_MODE) | (s.invert ? TParam_vch2::TIPPRM_INVERT : 0) |
        (s.shift ? TParam_vch2::TIPPRM_SHIFT : 0));
    p.KOEF_1 = comboValueOr(VCH2_GAIN_DEF(), s.gainHf, p.KOEF_1);
    p.KOEF_2 = comboValueOr(VCH2_GAIN_DEF(), s.gainLf, p.KOEF_2);
    return std::nullopt;
}

std::vector<TListParam> LISTING_VCH2(const TParam_vch2& p)
{
    // Going through UNPACK_VCH2 makes the listing show the same texts as the window, including the
    // combo text for an unknown code.
    TVch2Settings s;
    UNPACK_VCH2(p, s);
    std::vector<TListParam> rows;
    auto row = [&rows](const QString& punkt, const QString& name, const QString& value = {}, const QString& prim = {}) {
        rows.push_back({punkt, name, value, prim, {}, {}});
    };
    row("#PR", "Программные уставки блока ВЧ2", {}, "-------------------");
    row("1", VCH2_FPRM_CAPTION, s.fprm);
    row("2", "Режим приема ВЧ сигнала:", comboText(VCH2_MODE_DEF(), s.mode));
    row("3", VCH2_SHIFT_CAPTION, STRCHECK(s.shift, 0));
    row("4", VCH2_INVERT_CAPTION, STRCHECK(s.invert, 0));
    row("5", "Коэф. усиления ВЧ:", comboText(VCH2_GAIN_DEF(), s.gainHf));
    row("6", "Коэф. усиления НЧ:", comboText(VCH2_GAIN_DEF(), s.gainLf));
    return rows;
}

// --- "ВЧ2" meter calibration ---------------------------------------------------

QString VCH2_KOEF_FILE(const QString& filesFolder)
{
    return QDir(filesFolder).filePath(QStringLiteral("DEF_INI_FILE_vch2.dat"));
}

std::optional<double> VCH2_CALIBRATE(const QString& typedMv, uint16_t uPrm)
{
    const std::optional<double> mv = parseDecimal(typedMv);
    // Written as a negated "greater than" so that a NaN is refused together with zero and negative
    // numbers. A zero uPrm must stop here because it is the divisor below. For example, 500 mV at
    // a reading of 250 gives 2.0.
    if (!mv || !(*mv > 0.0) || uPrm == 0)
        return std::nullopt;
    return *mv / uPrm;
}

bool VCH2_CALIBRATION_ENABLED(const QString& typedMv, uint16_t uPrm)
{
    return VCH2_CALIBRATE(typedMv, uPrm).has_value();
}

TKoefFileStatus LOAD_VCH2_KOEF(const QString& path, double& koef)
{
    QFile f(path);
    if (!f.exists())
        return TKoefFileStatus::missing;
    if (!f.open(QIODevice::ReadOnly))
        return TKoefFileStatus::readError;
    // Asking for one byte more than the format holds exposes a longer file without reading it
    // whole.
    const QByteArray b = f.read(9);
    if (b.size() != 8 || f.size() != 8)
        return TKoefFileStatus::badSize;
    TByteReader r(reinterpret_cast<const uint8_t*>(b.constData()), 8);
    const uint64_t bits = uint64_t(r.u32()) | uint64_t(r.u32()) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Checked before koef is assigned, because the caller's coefficient has to survive a file that
    // holds NaN, infinity, zero or a negative number.
    if (!std::isfinite(v) || v <= 0.0)
        return TKoefFileStatus::badValue;
    koef = v;
    return TKoefFileStatus::ok;
}

// Stores koef as given, without a range check, so pass a finite number above zero: LOAD_VCH2_KOEF
// answers badValue to anything else.
bool SAVE_VCH2_KOEF(const QString& path, double koef, QString* error)
{
    uint64_t bits = 0;
    std::memcpy(&bits, &koef, sizeof bits);
    QByteArray b(8, '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), 8);
    w.u32(uint32_t(bits));
    w.u32(uint32_t(bits >> 32));
    QSaveFile f(path);
    // The target file is replaced at commit(), so a short write must be caught before it; the
    // order of the three conditions does that.
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
