/*
 * Converts the amplifier's raw context, settings and coefficient records into texts, lamp colours
 * and group indexes, and packs edited values back. The functions keep no state between calls;
 * whatever a later step needs travels in the returned structs. UNPACK_UM fills the settings that
 * PACK_UM, UM_HEADER and LISTING_UM read, and UNPACK_KOEF_UM yields the shown pair that
 * PACK_KOEF_UM compares the typed texts with. The listing is assembled from the same header, lamp
 * and field functions, so a changed text there changes the listing too.
 */
#include "modules/um_block.h"
#include "model/codes.h"
#include <cfloat>
#include <cmath>

namespace {

// Bit n counts from 0 at the least significant end, so bit(0x04, 2) is true.
bool bit(uint8_t b, int n)
{
    return (b >> n) & 1;
}
TLed_sost greenRed(bool on)
{
    return on ? GREEN_LED : RED_LED;
}
// For conditions where a set bit means normal: the lamp stays grey and turns red only when the bit
// is clear.
TLed_sost greyRed(bool on)
{
    return on ? GRAY_LED : RED_LED;
}

QString fmt(const char16_t* f, double v, const QLocale& loc)
{
    return FORMAT(f, {v}, loc);
}

} // namespace

// --- Measurements ------------------------------------------------------------

TUmFields UM_FIELDS(const TContext_um& c, const QLocale& loc)
{
    TUmFields f;
    // The raw voltage is in tenths and the current in hundredths: 400 and 250 give 40.0 V and
    // 2.500 A, hence P = 100.000 and R = 16.0.
    const double u = c.ulumsr() / 10.0;
    const double i = c.ILUMSR / 100.0;
    const double p = u * i;
    f.U = fmt(u"%5.1f", u, loc);
    f.I = fmt(u"%5.3f", i, loc);
    f.P = fmt(u"%5.3f", p, loc);
    // Guards the division: at zero current R stays nullopt and the window keeps its previous text.
    // A raw current of 1 is 0.01 A and already passes.
    if (i > 0.001)
        f.R = fmt(u"%5.1f", u / i, loc);
    f.F = QString::number(UM_FREQUENCY(c));
    f.fan1 = QString::number(c.FREQV1);
    f.fan2 = QString::number(c.FREQV2);
    f.T = QString::number(c.TLUM);
    // Maps the reading onto a scale centred on zero: 0 gives -2.500, 128 gives 0.000 and 255 gives
    // 2.480.
    f.Uo = fmt(u"%5.3f", c.UO * 5.0 / 256.0 - 2.5, loc);

    f.Epp = QString::number(c.EPP);
    f.Epn = QString::number(c.EPN);
    f.Ipp = fmt(u"%5.3f", c.IPP / 100.0, loc);
    f.Ipn = fmt(u"%5.3f", c.IPN / 100.0, loc);
    f.Epz = QString::number(c.EPZ);
    f.Enz = QString::number(c.ENZ);
    f.Ep = QString::number(c.EP);
    f.Ip = fmt(u"%5.3f", c.IP / 100.0, loc);
    // Only the current is scaled, because the supply voltages are whole volts: 48 V with a raw
    // current of 150 gives 72 W.
    const double ppoPlus = c.EPP * c.IPP / 100.0;
    const double ppoMinus = c.EPN * c.IPN / 100.0;
    const double po = ppoPlus + ppoMinus;
    f.Ppo_plus = fmt(u"%5.3f", ppoPlus, loc);
    f.Ppo_minus = fmt(u"%5.3f", ppoMinus, loc);
    f.Po = fmt(u"%5.3f", po, loc);
    f.Peo = fmt(u"%5.3f", c.EP * c.IP / 100.0, loc);
    // Output power as a percentage of both supply halves together: 100 W out of 144 W gives 69.4.
    // Without supply power the field stays nullopt, which also avoids dividing by zero.
    if (po > 0.001)
        f.KPD = fmt(u"%5.1f", p * 100.0 / po, loc);

    const double ulin = c.ulf() / 10.0;
    const double ilin = c.ilf() / 100.0;
    f.Ulin = fmt(u"%5.1f", ulin, loc);
    f.Ilin = fmt(u"%5.3f", ilin, loc);
    // One threshold covers both fields, so resistance and power are either both refreshed or both
    // left as they were.
    if (ilin > 0.001) {
        f.Rlf = fmt(u"%5.1f", ulin / ilin, loc);
        f.Plin = fmt(u"%5.3f", ulin * ilin, loc);
    }
    // This resistance comes from the context itself in tenths, whereas Rlf above is computed from
    // voltage and current; it therefore needs no current threshold.
    f.Rlin = fmt(u"%5.1f", c.rlin() / 10.0, loc);
    return f;
}

// --- Lamps -------------------------------------------------------------------

const std::array<TUmLampDef, N_UM_LAMPS> UM_LAMP_DEFS = {{
    {"Вентилятор 1", true},
    {"Вентилятор 2", true},
    {"Питание УМ подано", true},
    {"Питание УМ +", true},
    {"Питание УМ -", true},
    {"Температура", true},
    {"Связь с термометром", true},
    {"Состояние линии", true},
    {"Uвх ", true},
    {"Неисправность", true},
    {"Завышен ток вых. УМ", true},
    {"Завышено возб. УМ", true},
    {"Напряжение +Еп", true},
    {"Напряжение -Еп", true},
    {"Ток +Iп", true},
    {"Ток -Iп", true},
    {"Напряжение +Е", true},
    {"Ток +I", true},
    {"Ошибка EEPROM", true},
    {"Балл. резисторы", false},
    {"Короткое замыкание", false},
    {"Сквозной ток", false},
    {"Напряжение - Е", false},
    {"Ток - I", false},
}};

TUmLamps UM_LAMPS(const TContext_um& c, TUmView view)
{
    const std::array<uint8_t, 4>& b = view == TUmView::latched ? c.latchedBits() : c.BITS;
    TUmLamps l;
    // The first bit forces green whatever the others say. Otherwise the ok bit decides between
    // normal and red, and the watched bit only selects whether normal looks green or grey. For fan
    // 1, byte 2 equal to 0x05 gives green, 0x04 red, 0x01 grey and 0x40 green.
    auto fan = [&](int always, int watched, int ok) -> TLed_sost {
        if (bit(b[2], always))
            return GREEN_LED;
        if (bit(b[2], watched))
            return greenRed(bit(b[2], ok));
        return greyRed(bit(b[2], ok));
    };
    l.led[UM_FAN1] = fan(6, 2, 0);
    l.led[UM_FAN2] = fan(7, 3, 1);
    l.led[UM_POWER_ON] = greenRed(bit(b[2], 5));
    l.powerLabel = bit(b[2], 5) ? QString() : QStringLiteral("Питание УМ снято!");
    l.led[UM_POWER_PLUS] = greenRed(bit(b[1], 1));
    l.led[UM_POWER_MINUS] = greenRed(bit(b[1], 2));
    // Bit 3 of byte 0 tells whether the temperature bit counts. When it is clear the lamp stays
    // nullopt and keeps its colour.
    if (bit(b[0], 3))
        l.led[UM_TEMPERATURE] = bit(b[1], 3) ? GREEN_LED : RED_LED;
    l.led[UM_THERMOMETER] = greenRed(bit(b[0], 1));
    l.led[UM_LINE] = greenRed(bit(b[1], 4));
    // The missing-input bit is tested first, so it wins over the half-level bit. Only the green
    // case leaves uinStatus empty, and the listing prints that text among the faults.
    if (!bit(b[0], 4)) {
        l.led[UM_UIN] = RED_LED;
        l.uinCaption = QStringLiteral("Uвх  <  Uвх мин");
        l.uinStatus = QStringLiteral("Uвх отсутствует или занижено");
    } else if (bit(b[1], 5)) {
        l.led[UM_UIN] = GREEN_LED;
        l.uinCaption = QStringLiteral("Uвх ");
    } else {
        l.led[UM_UIN] = YELLOW_LED;
        l.uinCaption = QStringLiteral("Uвх / 2");
        l.uinStatus = QStringLiteral("Снижена мощн. на 6 дБ при вкл. U/2");
    }
    l.led[UM_FAULT] = greyRed(bit(b[1], 6));
    l.faultText = bit(b[1], 6) ? QStringLiteral("Исправен") : QStringLiteral("Неисправен");
    l.led[UM_CURRENT_HIGH] = greyRed(bit(b[1], 7));
    l.led[UM_EXCITATION_HIGH] = greyRed(bit(b[0], 0));
    // Pairs each supply lamp with its bit in byte 3; the numbering skips bit 5, so a lamp's
    // position cannot replace the explicit number.
    const std::array<std::pair<TUmLamp, int>, 6> supply = {
        {{UM_EPP, 0}, {UM_EPN, 1}, {UM_IPP, 2}, {UM_IPN, 3}, {UM_EP, 4}, {UM_IP, 6}}};
    for (const auto& [lamp, n] : supply)
        l.led[lamp] = greenRed(bit(b[3], n));
    // Polarity is reversed here: a set bit means red. ALARM lies outside the selected bytes, so
    // this lamp is the same in the current and latched views.
    l.led[UM_EEPROM] = (c.ALARM & 1) ? RED_LED : GRAY_LED;
    return l;
}

TLed_sost UM_MODE_LAMP(uint8_t mode)
{
    switch (mode) {
    case 1:
        return GREEN_LED;
    case 2:
        return RED_LED;
    case 3:
        return YELLOW_LED;
    default:
        return GRAY_LED;
    }
}

// --- Settings ----------------------------------------------------------------

namespace {

// A byte beyond the list becomes -1, meaning nothing selected. With two items, 7 gives -1, and
// valueOr later writes the 7 back unchanged.
int indexOf(uint8_t v, int count)
{
    return v < count ? int(v) : -1;
}
uint8_t valueOr(int index, uint8_t stored)
{
    return index >= 0 ? uint8_t(index) : stored;
}

} // namespace

void UNPACK_UM(const TParam_um& p, TUmSettings& s)
{
    // Cleared first so that a code missing from the table leaves no stale selection. The index is
    // the table position, not the code: 8 gives 0 and 1 gives 1.
    s.power = -1;
    for (size_t i = 0; i < UM_POWER_CODES.size(); ++i)
        if (UM_POWER_CODES[i] == p.DEVPOWER)
            s.power = int(i);
    // One type byte is split into two groups, version and position. Types without a case, the V3
    // ones included, clear both, and PACK_UM then leaves the stored type alone.
    switch (p.DEVTYPEUM) {
    case I_LUM:
        s.version = 0;
        s.position = 0;
        break;
    case I_LUM_PRIMARY:
    case I_LUM_SECONDARY:
        s.version = 0;
        s.position = p.DEVTYPEUM == I_LUM_PRIMARY ? 1 : 2;
        break;
    case I_LUM_V2_PRIMARY:
    case I_LUM_V2_SECONDARY:
        s.version = 1;
        s.position = p.DEVTYPEUM == I_LUM_V2_PRIMARY ? 1 : 2;
        break;
    default:
        s.version = -1;
        s.position = -1;
        break;
    }
    s.lf = indexOf(p.DEVTYPELF, int(UM_LF_ITEMS.size()));
    s.pn = indexOf(p.DEVTYPEPN, int(UM_PN_ITEMS.size()));
    s.fans = p.DEVVENTON != 0;
    // Remembers the exact non-zero byte, so a stored 3 is still written as 3 after the box is
    // cleared and checked again. A stored 0 falls back to 1.
    s.fansOnValue = p.DEVVENTON != 0 ? p.DEVVENTON : 1;
    s.txOnly = indexOf(p.DEVTXONLY, int(UM_TXONLY_ITEMS.size()));
    s.term = indexOf(p.DEVTERM, int(UM_TERM_ITEMS.size()));
}

TPackResult PACK_UM(const TUmSettings& s, TParam_um& p)
{
    if (s.power >= 0 && s.power < int(UM_POWER_CODES.size()))
        p.DEVPOWER = UM_POWER_CODES[size_t(s.power)];
    // A single amplifier has one code, so the version is ignored for position 0. For the others
    // the sum relies on each secondary code being one above its primary. With either group cleared
    // no branch runs and the type byte stays, except that position 0 needs no version.
    if (s.position == 0)
        p.DEVTYPEUM = I_LUM;
    else if ((s.position == 1 || s.position == 2) && (s.version == 0 || s.version == 1))
        p.DEVTYPEUM = uint8_t((s.version == 0 ? I_LUM_PRIMARY : I_LUM_V2_PRIMARY) + (s.position - 1));
    p.DEVTYPELF = valueOr(s.lf, p.DEVTYPELF);
    p.DEVTYPEPN = valueOr(s.pn, p.DEVTYPEPN);
    p.DEVVENTON = s.fans ? (s.fansOnValue != 0 ? s.fansOnValue : 1) : 0;
    p.DEVTXONLY = valueOr(s.txOnly, p.DEVTXONLY);
    p.DEVTERM = valueOr(s.term, p.DEVTERM);
    return std::nullopt;
}

// Run it before UNPACK_UM, which reads DEVTYPEUM to choose the version and position groups.
// Answers of other lengths leave the type untouched.
void UM_SHORT_SETTINGS(TParam_um& p, size_t n, const TContext_um& context)
{
    if (n == 1)
        p.DEVTYPEUM = context.TIP;
}

// --- Header ------------------------------------------------------------------

TUmHeader UM_HEADER(const TContext_um& c, const TUmSettings& s)
{
    TUmHeader h;
    h.block = QStringLiteral("Блок : ") + GET_NAME_FROM_TIP(c.TIP, true);
    const bool v03 = c.TIP == I_LUM_V3_PRIMARY || c.TIP == I_LUM_V3_SECONDARY;
    h.version = QStringLiteral("Версия : ") + (v03 ? QStringLiteral("03") : QStringLiteral("00"));
    // The version is stored times ten, so 20 is shown as 2.0.
    h.software =
        QStringLiteral("Версия ПО : ") + QString::number(c.VERSION / 10) + '.' + QString::number(c.VERSION % 10);
    static const std::array<const char*, 4> POWER_TEXT = {"80 Вт, ", "40 Вт, ", "20 Вт, ", "10 Вт, "};
    // The texts follow the order of UM_POWER_CODES, since s.power is an index into it. With no
    // power selected the part is empty and the line goes straight to the role.
    const QString power = s.power >= 0 && s.power < 4 ? QString::fromUtf8(POWER_TEXT[size_t(s.power)]) : QString();
    QString role;
    switch (c.TIP) {
    case I_LUM:
        role = QStringLiteral("одиночный");
        break;
    case I_LUM_PRIMARY:
    case I_LUM_V2_PRIMARY:
    case I_LUM_V3_PRIMARY:
        role = QStringLiteral("основной");
        break;
    case I_LUM_SECONDARY:
    case I_LUM_V2_SECONDARY:
    case I_LUM_V3_SECONDARY:
        role = QStringLiteral("дополнительный");
        break;
    default:
        break;
    }
    h.mode = QStringLiteral("Режим : ") + power + ' ' + role;
    return h;
}

// --- Coefficients --------------------------------------------------------------

TUmCoefs UNPACK_KOEF_UM(const TKoef_um& k, const QLocale& loc)
{
    return {{FORMAT(u"%5.5f", {double(k.KVOLT)}, loc), k.KVOLT}, {FORMAT(u"%5.5f", {double(k.KAMPER)}, loc), k.KAMPER}};
}

namespace {

// The single a field writes: the value shown when its text is untouched,
// otherwise the typed number.
std::variant<float, QString> takeSingle(const TUmCoefText& shown, const QString& text, const QString& caption)
{
    // Compared before parsing because the text holds only five decimals: 0.98765432 is shown as
    // 0.98765, and parsing that would alter the stored coefficient. Trimming ignores padding and
    // stray spaces.
    if (text.trimmed() == shown.text.trimmed())
        return shown.value;
    const std::optional<double> v = parseDecimal(text);
    if (!v)
        return TRefusal{caption, {}, true}.text();
    // Must precede the cast, as converting a double outside the float range is undefined.
    if (std::fabs(*v) > double(FLT_MAX))
        return TRefusal{caption, QStringLiteral("±3.4e38"), false}.text();
    return float(*v);
}

} // namespace

std::variant<TKoef_um, QString> PACK_KOEF_UM(
    const TUmCoefs& shown, const QString& kuText, const QString& kiText, bool lineFilter)
{
    // The voltage coefficient is checked first and its refusal returns at once, so one message is
    // given at a time.
    const auto ku = takeSingle(shown.ku, kuText, lineFilter ? UM_KU_LF_CAPTION : UM_KU_CAPTION);
    if (const auto* why = std::get_if<QString>(&ku))
        return *why;
    const auto ki = takeSingle(shown.ki, kiText, lineFilter ? UM_KI_LF_CAPTION : UM_KI_CAPTION);
    if (const auto* why = std::get_if<QString>(&ki))
        return *why;
    TKoef_um k;
    k.KVOLT = std::get<float>(ku);
    k.KAMPER = std::get<float>(ki);
    // Tested after narrowing to float, so a typed 1e-50, which becomes 0, is refused as well. An
    // untouched field is held to the same rule: a zero read from the amplifier cannot be sent
    // back.
    if (k.KVOLT == 0.0f || std::isnan(k.KVOLT))
        return UM_KU_ZERO;
    if (k.KAMPER == 0.0f || std::isnan(k.KAMPER))
        return UM_KI_ZERO;
    return k;
}

std::variant<std::array<uint8_t, 4>, QString> PACK_ULF_UM(const QString& text)
{
    const std::optional<double> v = parseDecimal(text);
    if (!v)
        return TRefusal{UM_ULF_CAPTION, {}, true}.text();
    // Zero has its own message, so it is caught before the range check, whose lower test covers
    // only negative values.
    if (*v == 0.0)
        return UM_ULF_ZERO;
    if (*v < 0.0 || *v > double(FLT_MAX))
        return TRefusal{UM_ULF_CAPTION, QStringLiteral("> 0 В"), false}.text();
    std::array<uint8_t, 4> b{};
    SINGLETOARR(float(*v), b.data());
    return b;
}

// --- Listing -------------------------------------------------------------------

std::vector<TListParam> LISTING_UM(const TContext_um& c, const TUmSettings& s, const QLocale& loc)
{
    std::vector<TListParam> rows;
    auto row = [&rows](const QString& punkt, const QString& name, const QString& value = {}, const QString& prim = {}) {
        rows.push_back({punkt, name, value, prim, {}, {}});
    };
    const TUmHeader h = UM_HEADER(c, s);
    // The listing reports the current state, whichever view the window has selected.
    const TUmLamps lamps = UM_LAMPS(c, TUmView::current);
    const TUmFields f = UM_FIELDS(c, loc);
    row("#PR", "Программные уставки блока УМ", {}, "-------------------");
    row("1", h.software);
    row("2", QStringLiteral("Блок: ") + GET_NAME_FROM_TIP(c.TIP, true));
    // Cuts the header's prefix by length, so this literal must match the one in UM_HEADER or the
    // text is cut in the wrong place.
    row("3", QStringLiteral("Режим: ") + h.mode.mid(QStringLiteral("Режим : ").size()));
    row("4", QStringLiteral("Состояние: ") + lamps.faultText);
    row("5", QStringLiteral("Неисправности: ") + lamps.uinStatus + ' ' + lamps.powerLabel);
    row("6", QStringLiteral("Значения параметров УМ "));
    row({}, QStringLiteral("U ум, В: "), f.U);
    row({}, QStringLiteral("I ум, А: "), f.I);
    row({}, QStringLiteral("P ум, Вт: "), f.P);
    // A listing has no earlier text to keep, so a value that was not computed is printed empty.
    row({}, QStringLiteral("R ум, Ом: "), f.R.value_or(QString()));
    row({}, QStringLiteral("КПД, %: "), f.KPD.value_or(QString()));
    row({}, QStringLiteral("F ум, Гц: "), f.F);
    row({}, QStringLiteral("T ум, град: "), f.T);
    row({}, QStringLiteral("U o, В: "), f.Uo);
    return rows;
}
