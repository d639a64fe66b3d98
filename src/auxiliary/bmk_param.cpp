/*
 * Turns the section's stored settings into slot choices, a derived description, a frequency plan
 * with its cipher text, and a printable listing. UNPACK_PARAM_BMK and PACK_PARAM_BMK convert the
 * slot codes in both directions. BMK_DERIVE works out the section type, frequencies and widths
 * from the parameter blocks. BMK_PLAN draws the bands from that result and writes dependent
 * choices back into it, so the listing should be given the derived data as BMK_PLAN left it. The
 * caller owns the state passed between these steps; the tables kept here are constant.
 */
#include "auxiliary/bmk_param.h"
#include "auxiliary/bmk_prd_prm.h"
#include "model/text.h"
#include "modules/vch_blocks.h"
#include <cstdlib>

// --- Slot choices and the settings block ---------------------------------------

namespace {

struct TSlotItem {
    const char* text;
    uint8_t code;
};

// Fills texts and codes in step, so a position in items and the same position in values belong to
// one choice.
TComboDef slotDef(std::initializer_list<TSlotItem> list)
{
    TComboDef d;
    for (const TSlotItem& it : list) {
        d.items << QString::fromUtf8(it.text);
        d.values.push_back(it.code);
    }
    return d;
}

} // namespace

// The tables are built on the first call and live until the program ends, so the returned
// reference stays valid.
const TComboDef& BMK_SLOT_DEF(int slot)
{
    // The order is the slot order, and the first entry of each list is code 0, an empty slot.
    // BMK_APPLY_AMPLIFIER_TYPE and BMK_DERIVE count on the positions within the amplifier lists.
    static const std::array<TComboDef, N_SLOTS_BMK> defs = {
        slotDef({{"Отсутствует", 0}, {"УМ-40", I_LUM}}),
        slotDef({{"Отсутствует", 0}, {"ВЧ1 ПРМ", I_VCH1}, {"ВЧ2 ПРМ", I_VCH2}}),
        slotDef({{"Отсутствует", 0}, {"ВЧ1 ПРМ", I_VCH1}, {"ВЧ2 ПРМ", I_VCH2}}),
        slotDef({{"Отсутствует", 0}, {"УМ-40-00", I_LUM_PRIMARY}, {"УМ-40-02", I_LUM_V2_PRIMARY},
            {"УМ-40-03", I_LUM_V3_PRIMARY}}),
        slotDef({{"Отсутствует", 0}, {"УМ-40-00", I_LUM_SECONDARY}, {"УМ-40-02", I_LUM_V2_SECONDARY},
            {"УМ-40-03", I_LUM_V3_SECONDARY}}),
    };
    // A slot number out of range gets the table of slot 0. The sign is tested before the cast,
    // which would turn -1 into a huge number.
    return defs[slot >= 0 && size_t(slot) < N_SLOTS_BMK ? size_t(slot) : 0];
}

void UNPACK_PARAM_BMK(const TParam_bmk& p, TBmkParamState& s)
{
    for (size_t k = 0; k < N_SLOTS_BMK; ++k)
        s.slot[k] = comboFromValue(BMK_SLOT_DEF(int(k)), p.SETFORMULAR[k].TIP);
}

// Has no failing path. The codes already in the block are needed as input, so pass the stored
// block and not a blank one.
TPackResult PACK_PARAM_BMK(const TBmkParamState& s, TParam_bmk& p)
{
    p.TRESTART = 2;
    // Runs over all N_SLOTS entries: those past the section's own slots are set to zero.
    for (size_t k = 0; k < N_SLOTS; ++k) {
        // Read before the entry is overwritten, because it is the fallback when the choice yields
        // no code of its own.
        const uint8_t stored = p.SETFORMULAR[k].TIP;
        p.SETFORMULAR[k] = {k < N_SLOTS_BMK ? comboValueOr(BMK_SLOT_DEF(int(k)), s.slot[k], stored) : uint8_t(0), 0};
    }
    return std::nullopt;
}

void BMK_APPLY_AMPLIFIER_TYPE(int tiplumItem, TBmkParamState& s)
{
    // Slot 1 (index 0) holds the single amplifier, slot 4 (index 3) the main one
    // and slot 5 (index 4) the additional one.
    s.slot[0] = {tiplumItem == 1 ? 1 : 0, std::nullopt};
    // Types 2 to 4 become items 1 to 3 of this slot, so type 3 selects "УМ-40-02". Any type
    // outside 1 to 4 empties all three amplifier slots; the two receiver slots are not touched.
    s.slot[3] = {tiplumItem >= 2 && tiplumItem <= 4 ? tiplumItem - 1 : 0, std::nullopt};
    s.slot[4] = {0, std::nullopt};
}

QString BMK_PUSTO_TEXT(const TParam_bmk& p, const QLocale& loc)
{
    // A 24-bit number, low byte first, in ten-thousandths: 10 27 00 is 10000 and shows as 1.000.
    const uint32_t code = uint32_t(p.PUSTO[0]) | uint32_t(p.PUSTO[1]) << 8 | uint32_t(p.PUSTO[2]) << 16;
    return QStringLiteral("Коэффициент = ") + FORMAT(u"%1.3f", {code / 10000.0}, loc);
}

// --- The derived section -------------------------------------------------------

namespace {

// The item a slot choice shows; "код N" counts as "Отсутствует".
int slotItem(const TComboState& s)
{
    return s.extra ? 0 : s.index;
}

bool oneOf(uint8_t v, std::initializer_list<uint8_t> set)
{
    for (uint8_t x : set)
        if (v == x)
            return true;
    return false;
}

} // namespace

// Returns false and leaves the result alone when all slots are empty. Otherwise only the fields
// that the fitted blocks determine are assigned; the others keep what the caller passed in.
bool BMK_DERIVE(const TBmkDerivedInputs& in, TBmkDerived& d)
{
    std::array<uint8_t, N_SLOTS_BMK> k{};
    bool any = false;
    for (size_t s = 0; s < N_SLOTS_BMK; ++s) {
        k[s] = in.param.SETFORMULAR[s].TIP;
        any = any || k[s] != 0;
    }
    if (!any)
        return false;
    TBmkParamState slotChoices;
    UNPACK_PARAM_BMK(in.param, slotChoices);
    const std::optional<int> rxMode = BMK_PRM_MODE_ITEM(in.prm);
    // The "ВЧ2" window's receiver type, shift and inversion boxes.
    const int vchMode = in.vch2.TIPPRM & TParam_vch2::TIPPRM_MODE;
    // A mode beyond the list becomes -1, which matches neither the 2 kHz type nor the three-end
    // types below.
    const int vchType = vchMode < VCH2_MODE_ITEMS.size() ? vchMode : -1;
    const bool vchInv = in.vch2.TIPPRM & TParam_vch2::TIPPRM_INVERT;
    const bool vchShift = in.vch2.TIPPRM & TParam_vch2::TIPPRM_SHIFT;
    const bool txInv1 = in.prd.INVSPEC1 & 1;

    const bool vch2In1 = k[1] == I_VCH2;
    // A receiver counts only as I_VCH2 in slot 2 or I_VCH1 in slot 3; the same codes the other way
    // round do not.
    const bool hasRx = vch2In1 || k[2] == I_VCH1;
    const bool hasTx = k[0] == I_LUM || oneOf(k[3], {I_LUM, I_LUM_PRIMARY, I_LUM_V2_PRIMARY, I_LUM_V3_PRIMARY}) ||
        oneOf(k[4], {I_LUM_SECONDARY, I_LUM_V2_SECONDARY, I_LUM_V3_SECONDARY});
    // An empty rxMode compares unequal to the wide mode, so an unknown receiver mode never gives a
    // wide section.
    const bool wide = vch2In1 && k[2] == I_VCH1 && rxMode == BMK_PRM_WIDE_MODE;
    // The two receiver settings must agree, with the mode item one above the type: type 2 needs
    // item 3. rxMode is tested before it is dereferenced.
    const bool threeEnd = vch2In1 && vchType >= 2 && vchType <= 4 && rxMode && vchType == *rxMode - 1;

    int frx = 0, ftx = 0, w = 0;
    // Converts the stored frequency to whole kHz and records the width as a choice, 0 for 2 kHz
    // and 1 for 4 kHz, the reverse of widthOf. With an inverted spectrum the stored value is the
    // upper edge, so the width is taken off: 100000 at 4 kHz gives 96, and band() then prints the
    // carrier as 100 again.
    auto takeReceiver = [&](int width) {
        frx = in.vch2.FPRM / 1000;
        w = width;
        d.DFPRM = d.DFPRD = (w == 2 ? 0 : 1);
        if (vchInv)
            frx -= w;
        d.FPRM = QString::number(frx);
        d.INVPRM = vchInv;
        d.SMESH = vchShift;
    };
    // Without a transmitter nothing is written and ftx stays 0. Inversion is handled as for the
    // receiver, with the shift given by the caller.
    auto takeTransmitter = [&](int invertBy) {
        if (!hasTx)
            return;
        ftx = in.prd.FPRD / 1000;
        d.INVPRD = txInv1;
        if (d.INVPRD)
            ftx -= invertBy;
        d.FPRD = QString::number(ftx);
        // The reverse of BMK_APPLY_AMPLIFIER_TYPE: the single amplifier in slot 1 wins, otherwise
        // item 1 of slot 4 becomes type 2, and so on.
        d.TIPLUM = slotItem(slotChoices.slot[0]) >= 1 ? 1 : slotItem(slotChoices.slot[3]) + 1;
    };

    if (!wide) {
        if (vch2In1 && !threeEnd)
            takeReceiver(vchType == 1 ? 2 : 4);
        // Has to follow takeReceiver, which sets w; when no receiver was taken w is 0 and the
        // transmitter shifts by 4 kHz.
        takeTransmitter(w != 0 ? w : 4);
        // The distance is between lower edges, not the clear space between the bands.
        const int dist = std::abs(ftx - frx);
        const bool near = hasRx && hasTx && dist <= 12;
        if (hasRx && !hasTx) {
            d.TYPEBMK = 1;
        } else if (hasTx && !hasRx) {
            d.TYPEBMK = 2;
        } else if (hasRx && hasTx) {
            // Undoes the spacing BMK_PLAN uses, width + 4 · DFGUARD. Bands of 4 kHz lie 4, 8 or 12
            // kHz apart and bands of 2 kHz lie 2, 6 or 10, and both sets fall into choices 0, 1
            // and 2.
            if (near)
                d.DFGUARD = dist < 5 ? 0 : dist < 9 ? 1 : 2;
            // Station 1 transmits below its receive band; equal frequencies count as station 2.
            d.NUM = ftx < frx ? 1 : 2;
            d.TYPEBMK = near ? 3 : 4;
        }
    } else {
        takeReceiver(2);
        // This pair leads BMK_PLAN to the three-end layout with 4 kHz sub-bands.
        d.TYPEBMK = 7;
        d.TYPESPECIAL = 3;
        takeTransmitter(2);
        d.NUM = ftx < frx ? 1 : 2;
    }
    return true;
}

// --- The frequency plan --------------------------------------------------------

namespace {

// Whole kHz from a frequency edit; 0 when the text is not a number.
int khz(const QString& text)
{
    // Takes whole numbers only, so "12.5" gives 0. The plans require at least 1, which is how
    // unreadable text hides the picture.
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The width of a band choice i: 2·i + 2 kHz; nothing while none is chosen.
std::optional<int> widthOf(int choice)
{
    if (choice < 0)
        return std::nullopt;
    return 2 * choice + 2;
}

QString edge(int f)
{
    return QString::number(f) + QStringLiteral(" кГц");
}

QString itemText(const QStringList& items, int i)
{
    // Gives an empty text for -1 or any other position outside the list, so a choice not made
    // prints as blank.
    return i >= 0 && i < items.size() ? items[i] : QString();
}

// f is the lower edge for both spectra; only the carrier text changes sides. For f = 100 and a
// width of 4, the direct band shows "100 + Fкс" and the inverse one "104 - Fкс".
TPlanColumn band(int f, int width, bool inverse, const QString& legend, const QString& offset = QStringLiteral("Fкс"))
{
    TPlanColumn c;
    c.picture = inverse ? TPlanPicture::inverse : TPlanPicture::direct;
    c.legend = legend;
    c.lowEdge = edge(f);
    c.highEdge = edge(f + width);
    c.carrier = inverse ? QString::number(f + width) + QStringLiteral(" - ") + offset
                        : QString::number(f) + QStringLiteral(" + ") + offset;
    return c;
}

// Takes both edges, unlike band(), and leaves the carrier text unset because nothing is
// transmitted or received there.
TPlanColumn gap(int low, int high, TPlanPicture picture, const QString& legend)
{
    TPlanColumn c;
    c.picture = picture;
    c.legend = legend;
    c.lowEdge = edge(low);
    c.highEdge = edge(high);
    return c;
}

const QString RX = QStringLiteral("Полоса приема");
const QString TX = QStringLiteral("Полоса передачи");
const QString GUARD = QStringLiteral("Охранная полоса");
const QString SEPARATION = QStringLiteral("Разнос частот\nпрм и прд");
const QString RX1 = QStringLiteral("Полоса приема №1");
const QString RX2 = QStringLiteral("Полоса приема №2");

// The frequency goes in as typed, so the cipher shows the text even when khz() cannot read it and
// the plan is hidden.
QString cipherOne(const QString& dir, const QString& f, const QString& width)
{
    return QStringLiteral(":  ") + dir + QStringLiteral(" - ") + f + '+' + width + QStringLiteral(" / 220В");
}
// The transmitter comes first whichever band is lower.
QString cipherBoth(const QString& kind, const QString& ftx, const QString& wtx, const QString& frx, const QString& wrx)
{
    return QStringLiteral(": ") + kind + QStringLiteral("/ ПРД - ") + ftx + '+' + wtx + QStringLiteral(" / ПРМ - ") +
        frx + '+' + wrx + QStringLiteral(" / 220В");
}

// The three-end channel: station NUM transmits in [F, F + sub] and receives
// the two neighbouring sub-bands, ordered by station number.
bool threeEndPlan(TBmkDerived& d, TBmkPlan& p, int sub, const QString& offset)
{
    const int f = khz(d.FPRD);
    std::array<TPlanColumn, 3> cols;
    const auto tx = band(f, sub, d.INVPRD, TX, offset);
    // Columns run upward in frequency, with the transmit band in the place of the station number.
    // Station 2 at F = 100 with sub = 2 receives 98–100 and 102–104 around its own 100–102.
    switch (d.NUM) {
    case 1:
        cols = {tx, band(f + sub, sub, d.INVPRM, RX1, offset), band(f + 2 * sub, sub, d.INVPRM, RX2, offset)};
        break;
    case 2:
        cols = {band(f - sub, sub, d.INVPRM, RX1, offset), tx, band(f + sub, sub, d.INVPRM, RX2, offset)};
        break;
    case 3:
        cols = {band(f - 2 * sub, sub, d.INVPRM, RX1, offset), band(f - sub, sub, d.INVPRM, RX2, offset), tx};
        break;
    default:
        return false;
    }
    // The second test keeps the lowest band from starting below zero: station 3 with sub = 4 needs
    // F of at least 8. On refusal the plan's columns are left as they were.
    if (f < 1 || f - (d.NUM - 1) * sub < 0)
        return false;
    std::copy(cols.begin(), cols.end(), p.columns.begin());
    return true;
}

} // namespace

// Changes its argument as well: station number, plan choice, widths or the receive frequency are
// set wherever the section type dictates them, so the caller should show the derived data again
// afterwards.
TBmkPlan BMK_PLAN(TBmkDerived& d)
{
    TBmkPlan p;
    switch (d.TYPEBMK) {
    case 1: {
        p.rxGroup = true;
        d.NUM = 2;
        d.PLANF = 0;
        // Choice 1 is 4 kHz; fixing it here is also what guarantees widthOf a value to dereference
        // below.
        d.DFPRM = 1;
        p.cipher = cipherOne(QStringLiteral("ПРМ"), d.FPRM, itemText(BMK_DFPRM_ITEMS, d.DFPRM));
        const int f = khz(d.FPRM);
        p.columns[0] = band(f, *widthOf(d.DFPRM), d.INVPRM, RX);
        p.visible = f >= 1;
        break;
    }
    case 2: {
        p.txGroup = true;
        // The mirror of the receive-only case: a lone transmitter is station 1, a lone receiver
        // station 2.
        d.NUM = 1;
        d.PLANF = 1;
        d.DFPRD = 1;
        p.cipher = cipherOne(QStringLiteral("ПРД"), d.FPRD, itemText(BMK_DFPRD_ITEMS, d.DFPRD));
        const int f = khz(d.FPRD);
        p.columns[0] = band(f, *widthOf(d.DFPRD), d.INVPRD, TX);
        p.visible = f >= 1;
        break;
    }
    case 3: {
        p.rxGroup = p.txGroup = p.guard = true;
        p.rxFrequencyEditable = false;
        // Both directions share one width, so the receive choice follows the transmit one before
        // either is converted.
        d.DFPRM = d.DFPRD;
        const std::optional<int> wtx = widthOf(d.DFPRD);
        const std::optional<int> wrx = widthOf(d.DFPRM);
        const int g = 4 * d.DFGUARD;
        const int ftx = khz(d.FPRD);
        // With no guard or width chosen (-1) the receive frequency cannot be worked out, so FPRM
        // stays as it was and no columns are filled.
        if (wtx && wrx && d.DFGUARD >= 0) {
            // The receive band sits against the transmit band with the guard between. For a
            // transmit frequency of 100, 4 kHz width and guard choice 1, station 1 receives at 108
            // and any other number at 92.
            const int frx = d.NUM == 1 ? ftx + *wtx + g : ftx - *wrx - g;
            d.FPRM = QString::number(frx);
            const auto txBand = band(ftx, *wtx, d.INVPRD, TX);
            const auto rxBand = band(frx, *wrx, d.INVPRM, RX);
            const bool txLow = d.NUM == 1;
            const int lowTop = txLow ? ftx + *wtx : frx + *wrx;
            size_t col = 0;
            p.columns[col++] = txLow ? txBand : rxBand;
            // Without a guard the two bands take neighbouring columns, so the plan has two columns
            // instead of three.
            if (g > 0)
                p.columns[col++] = gap(lowTop, lowTop + g, TPlanPicture::guard, GUARD);
            p.columns[col++] = txLow ? rxBand : txBand;
            p.visible = ftx >= 1 && frx >= 1;
        }
        // Comes after the calculation so that the cipher carries the new receive frequency.
        p.cipher = cipherBoth(QStringLiteral("ДУ-С"), d.FPRD, itemText(BMK_DFPRD_ITEMS, d.DFPRD), d.FPRM,
            itemText(BMK_DFPRM_ITEMS, d.DFPRM));
        break;
    }
    case 4: {
        p.rxGroup = p.txGroup = true;
        // The plan choice follows the transmit width; any other width leaves it unchanged.
        if (d.DFPRD == 0 || d.DFPRD == 1)
            d.PLANF = d.DFPRD == 0 ? 2 : 3;
        p.cipher = cipherBoth(QStringLiteral("ДУ-Р"), d.FPRD, itemText(BMK_DFPRD_ITEMS, d.DFPRD), d.FPRM,
            itemText(BMK_DFPRM_ITEMS, d.DFPRM));
        const int ftx = khz(d.FPRD), frx = khz(d.FPRM);
        const bool txLow = ftx < frx;
        // Here the station number is a result of the two typed frequencies, by the same rule as in
        // BMK_DERIVE, whereas the adjacent-band case takes it as input.
        d.NUM = txLow ? 1 : 2;
        const std::optional<int> wtx = widthOf(d.DFPRD), wrx = widthOf(d.DFPRM);
        if (wtx && wrx) {
            const auto txBand = band(ftx, *wtx, d.INVPRD, TX);
            const auto rxBand = band(frx, *wrx, d.INVPRM, RX);
            const int lowTop = txLow ? ftx + *wtx : frx + *wrx;
            const int highBottom = txLow ? frx : ftx;
            p.columns[0] = txLow ? txBand : rxBand;
            // Spans from the top of the lower band to the bottom of the upper one: transmit 100 at
            // 4 kHz and receive 120 give 104–120.
            p.columns[1] = gap(lowTop, highBottom, TPlanPicture::separation, SEPARATION);
            p.columns[2] = txLow ? rxBand : txBand;
            p.visible = ftx >= 1 && frx >= 1;
        }
        break;
    }
    case 5:
        p.txGroup = true;
        d.NUM = 1;
        break;
    case 6:
        p.rxGroup = p.txGroup = true;
        break;
    case 7:
        switch (d.TYPESPECIAL) {
        case 1:
        case 3: {
            p.txGroup = true;
            d.DFPRD = d.DFPRM = 1;
            // One frequency describes the whole three-end channel, so the receive text copies the
            // transmit text and the cipher names it twice.
            d.FPRM = d.FPRD;
            d.PLANF = d.TYPESPECIAL == 1 ? 4 : 5;
            const QString w = itemText(BMK_DFPRD_ITEMS, d.DFPRD);
            p.cipher = cipherBoth(QStringLiteral("ДУ-Р"), d.FPRD, w, d.FPRD, w);
            // Special type 1 uses 2 kHz sub-bands with a carrier offset of "1,3", type 3 uses 4
            // kHz with "1,8". A refused layout also clears visible.
            p.visible = d.TYPESPECIAL == 1 ? threeEndPlan(d, p, 2, QStringLiteral("1,3"))
                                           : threeEndPlan(d, p, 4, QStringLiteral("1,8"));
            break;
        }
        case 2:
        case 4: {
            p.rxGroup = true;
            // Receive only, with two adjoining sub-bands upward from FPRM: 100 with sub = 4 gives
            // 100–104 and 104–108.
            const int sub = d.TYPESPECIAL == 2 ? 2 : 4;
            const int f = khz(d.FPRM);
            p.columns[0] = band(f, sub, d.INVPRM, RX1);
            p.columns[1] = band(f + sub, sub, d.INVPRM, RX2);
            p.visible = f >= 1;
            break;
        }
        default:
            break;
        }
        break;
    default:
        break;
    }
    // Some cases fill columns before they know whether the frequencies are usable; clearing them
    // here means a hidden plan carries no bands.
    if (!p.visible)
        p.columns = {};
    return p;
}

// --- Listing -------------------------------------------------------------------

std::vector<TListParam> LISTING_BMK_PARAM(const TBmkParamState& slotChoices, const TBmkDerived& d, const TBmkPlan& plan,
    const TParam_vch2& vch2, const TParamBmkPrm& prm)
{
    std::vector<TListParam> rows;
    // Value and remark may be left out; the "#PR" heading rows use only the remark, for the
    // dashes.
    auto row = [&rows](const QString& punkt, const QString& name, const QString& value = {}, const QString& prim = {}) {
        rows.push_back({punkt, name, value, prim, {}, {}});
    };
    const QString mark = QStringLiteral("-------------------");
    static const TComboDef vch2Gain = comboByPosition(VCH2_GAIN_ITEMS);
    TBmkPrmState rx;
    // Decoded only for the two low-frequency correction gains in the last rows.
    UNPACK_BMK_PRM(prm, rx);

    row("#IR БМК", "Рисунок");
    row("#PR", "Общие уставки секции БМК", {}, mark);
    row("1", "Вариант исполнения", itemText(BMK_TYPE_ITEMS, d.TYPEBMK));
    row("2", "Шифр", plan.cipher);
    row("3", "Частотный план", itemText(BMK_PLANF_ITEMS, d.PLANF));
    row("4", "Номер УПАСК в ВЧ канале", itemText(BMK_NUM_ITEMS, d.NUM));
    // Continues after the four fixed rows, so slot index 0 is row 5 and reads as slot 1. Numbering
    // starts again at 1 under the next heading.
    for (size_t s = 0; s < N_SLOTS_BMK; ++s)
        row(QString::number(5 + s), QStringLiteral("Тип блока в слоте ") + QString::number(s + 1),
            comboText(BMK_SLOT_DEF(int(s)), slotChoices.slot[s]));
    row("#PR", "Программные уставки ВЧ передатчика", {}, mark);
    row("1", "Частота передачи (Fпрд)", d.FPRD + QStringLiteral("кГц"));
    row("2", "ширина полосы прд", itemText(BMK_DFPRD_ITEMS, d.DFPRD));
    row("3", "инверсия спектра прд", STRCHECK(d.INVPRD, 1));
    row("4", "Тип ЛУМ", itemText(BMK_TIPLUM_ITEMS, d.TIPLUM));
    row("#PR", "Программные уставки ВЧ приемника", {}, mark);
    row("1", "Частота приема (Fпрм)", d.FPRM + QStringLiteral("кГц"));
    row("2", "ширина полосы прм", itemText(BMK_DFPRM_ITEMS, d.DFPRM));
    row("3", "инверсия спектра прм", STRCHECK(d.INVPRM, 1));
    row("4", BMK_SMESH_CAPTION, STRCHECK(d.SMESH, 1));
    row("5", BMK_DFGUARD_CAPTION, itemText(BMK_DFGUARD_ITEMS, d.DFGUARD));
    // The two gains are stored codes, so they are turned into a choice before their text can be
    // looked up.
    row("6", "Ку(ВЧ)", comboText(vch2Gain, comboFromValue(vch2Gain, vch2.KOEF_1)));
    row("7", "Ку(НЧ)", comboText(vch2Gain, comboFromValue(vch2Gain, vch2.KOEF_2)));
    row("8", "Корр. НЧ1", comboText(BMK_PRM_GAIN_DEF(), rx.gain1));
    row("9", "Корр. НЧ2", comboText(BMK_PRM_GAIN_DEF(), rx.gain2));
    return rows;
}
