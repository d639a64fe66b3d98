/*
 * Translates the SDH block's packed structures into displayable state and back. contextView()
 * spreads status words over lamps and captions, while unpack() and pack() convert settings between
 * bit fields and combo selections, lamp rows and addresses. Both directions share the same bit
 * tables and combo definitions, so a change to a table affects reading and writing alike.
 * listing() prints from the unpacked state, and the slot-row helpers serve both the conversion and
 * the editing of time slots.
 */
#include "modules/sdh_block.h"
#include "model/text.h"

// --- Context ---

std::optional<TLed_sost> sdhPortLamp(uint8_t state)
{
    // The mask discards the neighbouring ports' bits that the caller leaves above the lowest two.
    // Value 2 has no colour and gives no lamp.
    switch (state & 3u) {
    case 0:
        return GREEN_LED;
    case 1:
        return RED_LED;
    case 3:
        return YELLOW_LED;
    default:
        return std::nullopt;
    }
}

namespace {

constexpr TLed_sost modeLamp(bool set)
{
    return set ? GREEN_LED : RED_LED;
}

std::array<TLed_sost, 32> commandLamps(uint32_t live)
{
    std::array<TLed_sost, 32> out{};
    // Lamp k shows bit k, lowest bit first.
    for (int k = 0; k < 32; ++k)
        out[size_t(k)] = ((live >> k) & 1u) ? BLUE_LED : GRAY_LED;
    return out;
}

std::array<TLed_sost, 8> byteLamps(uint32_t word, int shift)
{
    std::array<TLed_sost, 8> out{};
    // Takes eight bits starting at shift, so shift 8 reads bits 8 to 15 with bit 8 as lamp 0.
    for (int k = 0; k < 8; ++k)
        out[size_t(k)] = faultLamp((word >> (shift + k)) & 1u);
    return out;
}

QString rxCaption(uint8_t address)
{
    // Address 0 is shown as an underscore, "Прием - [_]", and not as a number.
    return QStringLiteral("Прием - [") + (address == 0 ? QStringLiteral("_") : QString::number(address)) +
        QStringLiteral("]");
}

} // namespace

TSdhContextView contextView(const TContext_sdh& c)
{
    TSdhContextView v;
    v.block = blockLabel(c.TIP);
    v.version = versionLabel(c.VERSION);
    v.modeLamps = {modeLamp(c.MODE & 0x80), modeLamp(c.MODE & 0x04), modeLamp(c.MODE & 0x08)};
    // Each port has two bits of COND, port 0 lowest. COND = 0x34 gives the values 0, 1, 3, 0, that
    // is green, red, yellow, green.
    for (int p = 0; p < 4; ++p)
        v.portLamps[size_t(p)] = sdhPortLamp(uint8_t(c.COND >> (2 * p)));
    // Bits 0 to 23 of the alarm word feed three groups of eight lamps; the cast keeps the shifts
    // on an unsigned value.
    const uint32_t alarm = uint32_t(c.ALARM);
    v.frame1 = byteLamps(alarm, 0);
    v.frame2 = byteLamps(alarm, 8);
    v.general = byteLamps(alarm, 16);
    // The two lamps read separate pairs of bits, 0 and 1 for the first, 4 and 5 for the second.
    v.ber = {faultLamp(c.WARN & 0x03), faultLamp(c.WARN & 0x30)};
    v.commands = {commandLamps(c.PA_PRM1), commandLamps(c.PA_PRM2), commandLamps(c.PA_PRD1), commandLamps(c.PA_PRD2)};
    v.errSec1 = QStringLiteral("Ошибочные секунды = ") + QString::number(c.ES1);
    v.errSec2 = QStringLiteral("Ошибочные секунды = ") + QString::number(c.ES2);
    v.crc1 = QStringLiteral("Ошибок CRC = ") + QString::number(c.CRC1);
    v.crc2 = QStringLiteral("Ошибок CRC = ") + QString::number(c.CRC2);
    v.timeReg1 = QStringLiteral("Рег. времени задержки =") + QString::number(c.TIME_REG1);
    v.timeReg2 = QStringLiteral("Рег. времени задержки =") + QString::number(c.TIME_REG2);
    // The receive captions are filled in only from VERSION_20 on, so the view must check
    // addressesShown before using them.
    v.addressesShown = c.VERSION >= VERSION_20;
    if (v.addressesShown) {
        v.rx1Caption = rxCaption(c.PRM1_ADR);
        v.rx2Caption = rxCaption(c.PRM2_ADR);
    }
    return v;
}

TBlockActions sdhActions(bool linked, uint8_t unitSuper)
{
    TBlockActions a;
    a.rdContext = linked;
    a.rdParam = linked;
    // Writing needs both a link and the right unit mode: MODE_VIVEDEN for the settings, MODE_TEST
    // for the control register. Reading needs the link alone, and the test group depends on the
    // mode alone.
    a.wrParam = linked && unitSuper == MODE_VIVEDEN;
    a.wrControlReg = linked && unitSuper == MODE_TEST;
    a.testGroup = unitSuper == MODE_TEST;
    return a;
}

// --- Time-slot rows ---

uint32_t slotMask(const TSlotRow& row)
{
    uint32_t m = 0;
    for (int k = 0; k < 32; ++k)
        if (row[size_t(k)] != GRAY_LED)
            m |= 1u << k;
    return m;
}

TSlotRow slotRow(uint32_t mask)
{
    TSlotRow row{};
    for (int k = 0; k < 32; ++k)
        row[size_t(k)] = ((mask >> k) & 1u) ? RED_LED : GRAY_LED;
    return row;
}

TSlotRow slotRowAllOn()
{
    // Bit 0 is clear, so slot 0 stays gray and the other 31 turn red.
    return slotRow(0xFFFFFFFEu);
}

void toggleSlot(TSlotRow& row, int k)
{
    // Positions outside the row are ignored, so a click beyond the last lamp changes nothing.
    if (k < 0 || k >= 32)
        return;
    // A yellow slot turns gray like a red one; a gray slot always comes back red.
    row[size_t(k)] = row[size_t(k)] == GRAY_LED ? RED_LED : GRAY_LED;
}

// Builds a whole new row: n red slots from k, then u yellow ones. With k = 2, n = 2 and u = 1,
// slots 2 and 3 are red and 4 is yellow. An invalid k gives an all-gray row.
TSlotRow planPort1Row(int k, int n, int u)
{
    TSlotRow row{};
    // Filled explicitly so that the row does not depend on GRAY_LED being the enumeration's zero
    // value.
    row.fill(GRAY_LED);
    if (k < 0 || k >= 32)
        return row;
    // The run is cut at the end of the row and does not wrap: k = 30 with four slots marks only 30
    // and 31.
    for (int i = 0; i < n + u && k + i < 32; ++i)
        row[size_t(k + i)] = i < n ? RED_LED : YELLOW_LED;
    return row;
}

// --- Settings ---

const TComboDef& sdhPortModeDef()
{
    // The order of the captions is the stored code, so a new or moved entry changes what is
    // written to the block. The static is built on the first call and the returned reference stays
    // valid.
    static const TComboDef d = comboByPosition(
        {QStringLiteral("ВВЕДЁН"), QStringLiteral("ВЫВЕДЕН"), QStringLiteral("ТЕСТ"), QStringLiteral("ИНИЦИАЛИЗАЦИЯ")});
    return d;
}
const TComboDef& sdhMediumDef()
{
    static const TComboDef d = comboByPosition({QStringLiteral("ВИТАЯ ПАРА"), QStringLiteral("ОПТОВОЛОКНО")});
    return d;
}
const TComboDef& sdhClockDef()
{
    static const TComboDef d = comboByPosition({QStringLiteral("SLAVE"), QStringLiteral("MASTER")});
    return d;
}
const TComboDef& sdhProtocolDef()
{
    static const TComboDef d = comboByPosition({QStringLiteral("Е1"), QStringLiteral("C37.94")});
    return d;
}
const TComboDef& sdhBerDef()
{
    static const TComboDef d = comboByPosition(
        {QStringLiteral("0,000001"), QStringLiteral("0,00001"), QStringLiteral("0,0001"), QStringLiteral("-")});
    return d;
}
const TComboDef& sdhSpeedDef()
{
    // Here the stored value is not the position: the fourth entry, 512 Кбит/с, stores 8.
    // planPort1Click() relies on this value as a slot count.
    static const TComboDef d = {
        {QStringLiteral("64 Кбит/с (Ео)"), QStringLiteral("128 Кбит/с (2хЕо)"), QStringLiteral("256 Кбит/с (4хЕо)"),
            QStringLiteral("512 Кбит/с (8хЕо)"), QStringLiteral("1024 Кбит/с (16хЕо)")},
        {1, 2, 4, 8, 16}};
    return d;
}
const TComboDef& sdhUserTypeDef()
{
    static const TComboDef d =
        comboByPosition({QStringLiteral("не использ."), QStringLiteral("ТФ (Ео)"), QStringLiteral("ТФ (2хЕо)"),
            QStringLiteral("ТМ (Eo)"), QStringLiteral("ТМ (2xEo)"), QStringLiteral("ТМ (4xEo)")});
    return d;
}

// Gives the number of yellow slots that follow the command slots in a planned row. Type 0, no user
// data, also reaches the default branch and adds none.
int sdhUserSlots(uint8_t tipUser)
{
    switch (tipUser) {
    case 1: // "ТФ (Ео)"
    case 3: // "ТМ (Eo)"
        return 1;
    case 2: // "ТФ (2хЕо)"
    case 4: // "ТМ (2xEo)"
        return 2;
    default: // "ТМ (4xEo)" has always reserved none here
        return 0;
    }
}

namespace {

// Port p's field of a byte: `width` bits at bit `shift`.
struct TBits {
    int shift;
    // The mask is not shifted; getBits() applies it after moving the field down, setBits() before
    // moving it up.
    uint8_t mask;
};
// The order TX1, TX2, RX1, RX2 is also the index order of portMode, so both have to change
// together.
constexpr TBits MODE_BITS[4] = {{0, 3}, {2, 3}, {4, 3}, {6, 3}}; // MASK_TX1 3, MASK_TX2 12, MASK_RX1 48, MASK_RX2 192
// Medium, clock and protocol share the INTER_FACE byte in bits 0 to 5, one bit per port, and must
// not overlap.
constexpr TBits MEDIUM_BITS[2] = {{0, 1}, {1, 1}};
constexpr TBits CLOCK_BITS[2] = {{2, 1}, {3, 1}};
constexpr TBits PROTOCOL_BITS[2] = {{4, 1}, {5, 1}};
constexpr TBits BER_BITS[2] = {{0, 3}, {4, 3}};

uint8_t getBits(uint8_t b, TBits f)
{
    return uint8_t((b >> f.shift) & f.mask);
}
uint8_t setBits(uint8_t b, TBits f, uint8_t v)
{
    // Clears the field and then inserts v, itself masked so that a large value cannot spill into
    // neighbouring fields. For b = 0xFF, shift 2, mask 3 and v = 1 the result is 0xF3 | 0x04 =
    // 0xF7.
    return uint8_t((b & ~(f.mask << f.shift)) | ((v & f.mask) << f.shift));
}

struct TAddressDef {
    const char* caption;
    uint8_t TParam_sdh::*field;
};
// One order serves reading, writing and listing: entry i belongs to address[i] and is printed as
// number i + 1.
constexpr TAddressDef ADDRESSES[4] = {
    {"Сетевой адрес передатчика 1", &TParam_sdh::NETA_PRD1},
    {"Сетевой адрес приемника 1", &TParam_sdh::NETA_PRM1},
    {"Сетевой адрес передатчика 2", &TParam_sdh::NETA_PRD2},
    {"Сетевой адрес приемника 2", &TParam_sdh::NETA_PRM2},
};

} // namespace

// Reads the settings as stored. Clock roles are not corrected here, so two equal roles in p show
// up as equal.
TSdhParamState unpack(const TParam_sdh& p)
{
    TSdhParamState s;
    for (int i = 0; i < 4; ++i)
        s.portMode[size_t(i)] = comboFromValue(sdhPortModeDef(), getBits(p.MODE, MODE_BITS[i]));
    for (int i = 0; i < 2; ++i) {
        s.medium[size_t(i)] = comboFromValue(sdhMediumDef(), getBits(p.INTER_FACE, MEDIUM_BITS[i]));
        s.clock[size_t(i)] = comboFromValue(sdhClockDef(), getBits(p.INTER_FACE, CLOCK_BITS[i]));
        s.protocol[size_t(i)] = comboFromValue(sdhProtocolDef(), getBits(p.INTER_FACE, PROTOCOL_BITS[i]));
        s.ber[size_t(i)] = comboFromValue(sdhBerDef(), getBits(p.BER, BER_BITS[i]));
    }
    s.speed = comboFromValue(sdhSpeedDef(), p.SPEED_PARZ);
    s.userType = comboFromValue(sdhUserTypeDef(), p.TIP_USER);
    for (int i = 0; i < N_SDH_SIGNALS; ++i)
        s.signalling[size_t(i)] = !((p.MSK_ALARM >> SDH_SIGNAL_BITS[i]) & 1u);
    s.rows = {slotRow(p.TS1), slotRow(p.TS2), slotRow(p.RTS)};
    for (int i = 0; i < 4; ++i)
        s.address[size_t(i)] = p.*ADDRESSES[i].field;
    return s;
}

// Makes the ports' clock roles differ by changing the second port only: 0 and 0 become 0 and 1, 1
// and 1 become 1 and 0. Roles that already differ are left alone.
void oppositeClockRoles(TSdhParamState& s)
{
    const uint8_t c1 = comboValue(sdhClockDef(), s.clock[0]);
    const uint8_t c2 = comboValue(sdhClockDef(), s.clock[1]);
    if (c1 == c2)
        s.clock[1] = comboFromValue(sdhClockDef(), uint8_t(c1 ^ 1u));
}

TPackResult pack(const TSdhParamState& state, TParam_sdh& p)
{
    TSdhParamState s = state;
    // Works on a copy, so the caller's state keeps the roles it had even when the written ones
    // differ.
    oppositeClockRoles(s);
    // Starting from the current settings preserves fields and bits that no control covers, such as
    // bits 6 and 7 of INTER_FACE. The result is copied to p only at the end, so a refusal leaves p
    // untouched.
    TParam_sdh q = p;
    for (int i = 0; i < 4; ++i) {
        const int64_t a = s.address[size_t(i)];
        // Checked before the narrowing, since 256 would otherwise be stored as 0. The first
        // address out of range is the one named in the refusal.
        if (a < 0 || a > 255)
            return TRefusal{QString::fromUtf8(ADDRESSES[i].caption), QStringLiteral("0…255"), false};
        q.*ADDRESSES[i].field = uint8_t(a);
    }
    for (int i = 0; i < 4; ++i)
        q.MODE = setBits(q.MODE, MODE_BITS[i], comboValue(sdhPortModeDef(), s.portMode[size_t(i)]));
    for (int i = 0; i < 2; ++i) {
        q.INTER_FACE = setBits(q.INTER_FACE, MEDIUM_BITS[i], comboValue(sdhMediumDef(), s.medium[size_t(i)]));
        q.INTER_FACE = setBits(q.INTER_FACE, CLOCK_BITS[i], comboValue(sdhClockDef(), s.clock[size_t(i)]));
        q.INTER_FACE = setBits(q.INTER_FACE, PROTOCOL_BITS[i], comboValue(sdhProtocolDef(), s.protocol[size_t(i)]));
        q.BER = setBits(q.BER, BER_BITS[i], comboValue(sdhBerDef(), s.ber[size_t(i)]));
    }
    // The stored byte is passed as the fallback, unlike the bit fields above, which have none.
    q.SPEED_PARZ = comboValueOr(sdhSpeedDef(), s.speed, p.SPEED_PARZ);
    q.TIP_USER = comboValueOr(sdhUserTypeDef(), s.userType, p.TIP_USER);
    // Begins with all signals masked and then clears the bit of each enabled one. Bits outside
    // SDH_MSK_ALARM_ALL keep their stored value.
    uint8_t msk = uint8_t((p.MSK_ALARM & ~SDH_MSK_ALARM_ALL) | SDH_MSK_ALARM_ALL);
    for (int i = 0; i < N_SDH_SIGNALS; ++i)
        if (s.signalling[size_t(i)])
            msk = uint8_t(msk & ~(1u << SDH_SIGNAL_BITS[i]));
    q.MSK_ALARM = msk;
    // Yellow user slots are written as occupied too, so the next unpack() shows them red.
    q.TS1 = slotMask(s.rows[ROW_PORT1]);
    q.TS2 = slotMask(s.rows[ROW_PORT2]);
    q.RTS = slotMask(s.rows[ROW_RETR]);
    p = q;
    return std::nullopt;
}

TSlotRow planPort1Click(const TSdhParamState& s, int k)
{
    // SPEED_PARZ is the number of E0 channels the commands take.
    const int n = std::min<int>(comboValue(sdhSpeedDef(), s.speed), 32);
    // The result is only a proposal; s is not changed and the caller has to store the row. At 128
    // Кбит/с (n = 2) with "ТМ (2xEo)" (u = 2), a click on position 5 makes 5 and 6 red, 7 and 8
    // yellow.
    return planPort1Row(k, n, sdhUserSlots(comboValue(sdhUserTypeDef(), s.userType)));
}

namespace {

QString slotList(uint32_t mask)
{
    QStringList n;
    for (int k = 0; k < 32; ++k)
        if ((mask >> k) & 1u)
            n << QString::number(k + 1);
    return n.join(QStringLiteral(", "));
}

// Adds a port's rows without numbers, so they must directly follow the numbered heading that names
// the port.
void portRows(TListRows& rows, const TSdhParamState& s, int port, uint32_t used)
{
    const QString n = QString::number(port + 1);
    const size_t p = size_t(port);
    addListRow(rows, {}, QStringLiteral("ПРМ") + n,
        comboText(sdhPortModeDef(), s.portMode[size_t(port == 0 ? SDH_RX1 : SDH_RX2)]));
    addListRow(rows, {}, QStringLiteral("ПРД") + n,
        comboText(sdhPortModeDef(), s.portMode[size_t(port == 0 ? SDH_TX1 : SDH_TX2)]));
    addListRow(rows, {}, QStringLiteral("Синхронизация"), comboText(sdhClockDef(), s.clock[p]));
    addListRow(rows, {}, QStringLiteral("Интерфейс"), comboText(sdhMediumDef(), s.medium[p]));
    addListRow(rows, {}, QStringLiteral("Протокол"), comboText(sdhProtocolDef(), s.protocol[p]));
    addListRow(rows, {}, QStringLiteral("Порог BER"), comboText(sdhBerDef(), s.ber[p]));
    addListRow(rows, {}, QStringLiteral("Используемые тайм-слоты"), slotList(used));
}

} // namespace

TListRows listing(const TParam_sdh& p)
{
    const TSdhParamState s = unpack(p);
    // Formats one signal from the unpacked state, where true already means enabled, so the mask's
    // inversion must not be repeated here.
    const auto on = [&s](TSdhSignal i) { return STRCHECK(s.signalling[size_t(i)], 0); };
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), QStringLiteral("Программные уставки блока ЦК SDH"));
    for (int i = 0; i < 4; ++i)
        addListRow(rows, QString::number(i + 1), QString::fromUtf8(ADDRESSES[i].caption),
            QString::number(s.address[size_t(i)]));
    addListRow(
        rows, QStringLiteral("5"), QStringLiteral("Скорость передачи команд"), comboText(sdhSpeedDef(), s.speed));
    addListRow(rows, QStringLiteral("6"), QStringLiteral("Тип пользовательских данных"),
        comboText(sdhUserTypeDef(), s.userType));
    addListRow(rows, QStringLiteral("7"), QStringLiteral("Сигнализация"),
        QStringLiteral("FER=") + on(SIG_FER) + QStringLiteral(" CER=") + on(SIG_CER) + QStringLiteral(" CVE=") +
            on(SIG_CVE) + QLatin1Char('\r') + QStringLiteral("LFA=") + on(SIG_LFA) + QStringLiteral(" SIP=") +
            on(SIG_SLIP));
    addListRow(rows, QStringLiteral("8"), QStringLiteral("Уставки порта № 1"));
    // The slot list is made from the raw TS1 word and not from the lamp row; both hold the same
    // bits after unpack().
    portRows(rows, s, 0, p.TS1);
    addListRow(rows, QStringLiteral("9"), QStringLiteral("Уставки порта № 2"));
    portRows(rows, s, 1, p.TS2);
    return rows;
}
