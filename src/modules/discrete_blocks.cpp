/*
 * Turns the raw structures of the discrete input, output and signal blocks into what the windows
 * show, and edited settings back into stored form. contextView decodes status words into lamps,
 * register bits and labels. unpack scales stored numbers into texts kept beside their raw values,
 * pack parses the edits back, and listing builds its rows from a fresh unpack. pack fills a copy
 * of its target and assigns it last, so a refused field leaves the target unchanged. The divisor
 * in unpack and the scale in the matching field function must agree, or an edit would be stored at
 * the wrong scale.
 */
#include "modules/discrete_blocks.h"
#include "model/format.h"
#include "model/text.h"

namespace {

const QString MS = QStringLiteral("мс");

// Fields of the settings, in the unit the window shows them.
TIntField inTakField()
{
    // Five stored steps make one millisecond, the same 5 unpack divides by: raw 12 is shown as
    // 2.4. The period is stored in 16 bits, while the times per input take one byte.
    return unitField(QStringLiteral("Период автоконтроля, мс"), 5, 2, MS);
}
TIntField inTonField(int i)
{
    // i counts from 0 and the caption from 1, so a refusal for i = 8 names input 9, the first of
    // the upper half of a 16-input block.
    return unitField(QStringLiteral("Включение мс, вход %1").arg(i + 1), 5, 1, MS);
}
TIntField inToffField(int i)
{
    return unitField(QStringLiteral("Задержка, мс, вход %1").arg(i + 1), 5, 1, MS);
}
TIntField inTdelField(int i)
{
    // Two stored steps per millisecond here, not five as for the other input times.
    return unitField(QStringLiteral("Задержка пуска, длительность %1, мс").arg(i + 1), 2, 1, MS);
}
TIntField outTakField()
{
    // The output blocks count this period in half milliseconds, so inTakField, with its 5, cannot
    // stand in for it.
    return unitField(QStringLiteral("Период автоконтроля, мс"), 2, 2, MS);
}
TIntField outTonField(int i)
{
    // Stored in hundredths of a second: 0.5 s is raw 50, and a byte ends at 2.55 s.
    return unitField(QStringLiteral("Удержание, с, реле %1").arg(i + 1), 100, 1, QStringLiteral("с"));
}
TIntField outTdelField(int i)
{
    return unitField(QStringLiteral("Задержка мс, реле %1").arg(i + 1), 1, 1, MS);
}
TIntField nkadrField()
{
    return countField(QStringLiteral("Число повтор. кадров"), 0, 255);
}

// Shown texts of the units.
TNumEdit tenthsOf(const char16_t* fmt, int64_t raw, double scale)
{
    // The raw value goes along with the text because one decimal can lose part of it: raw 255 at
    // scale 100 is 2.55, which the text cannot show in full.
    return shownEdit(FORMAT(fmt, {double(raw) / scale}), raw);
}
TNumEdit wholeOf(int64_t raw)
{
    return shownEdit(FORMAT(u"%2d", {qint64(raw)}), raw);
}

// Parses n edits into the bytes of one array, stopping at the first refusal with the earlier bytes
// already written, which is why callers pass a member of their copy. `first` shifts only the
// number in the field's caption, not the index into edits or out. n must not exceed N.
template <size_t N>
TPackResult packBytes(std::array<uint8_t, N>& out, const TNumEdit* edits, size_t n, TIntField (*field)(int), int first)
{
    for (size_t i = 0; i < n; ++i) {
        int64_t v = 0;
        RACK_TAKE(parseEdit(field(first + int(i)), edits[i]), v);
        // The cast keeps the low eight bits only, so the range has to be enforced by the field the
        // edit was parsed with.
        out[i] = uint8_t(v);
    }
    return std::nullopt;
}

// The header labels every discrete block shows.
template <class View, class Ctx>
void headerLabels(View& v, const Ctx& c, TConditionSet set)
{
    // Works for any context with TIP, VERSION, MODE and CONDITION. The caller picks the condition
    // set, since the 16-channel blocks have their condition codes read by a different set than the
    // others.
    v.block = blockLabel(c.TIP);
    v.version = versionLabel(c.VERSION);
    v.mode = modeLabel(c.MODE);
    v.condition = conditionLabel(set, c.CONDITION);
}

} // namespace

// --- ВХ ---

TInContextView contextView(const TContext_in& c, bool linked)
{
    TInContextView v;
    headerLabels(v, c, TConditionSet::eight);
    for (int k = 0; k < 8; ++k) {
        // ALARM holds two bytes of flags: bits 0…7 are the commands and bits 8…15 the faults of
        // the same inputs. 0x0104 lights command lamp 2 and fault lamp 0.
        v.commands[size_t(k)] = faultLamp((c.ALARM >> k) & 1u);
        v.faults[size_t(k)] = faultLamp((c.ALARM >> (8 + k)) & 1u);
    }
    const auto latched = faultLamps(c.ALARM_VH, IN_LATCHED_LAMPS);
    std::copy(latched.begin(), latched.end(), v.latched.begin());
    // Lamp 6 comes from ALARM, not from ALARM_VH like the lamps copied before it, so it is set on
    // its own after the copy.
    v.latched[6] = faultLamp((c.ALARM >> IN_SLOT_ERROR_LAMP.bit) & 1u);
    v.inTest = bitsOf(c.IN_TEST);
    v.stateVh = bitsOf(c.STATE_VH);
    v.actions = discreteActions(linked, c.MODE);
    return v;
}

// The raw values stay in the edits beside the texts. The delays in tdel are halved as integers, so
// raw 5 is shown as 2 while 5 is kept with it.
TInParamState unpack(const TParam_in& p)
{
    TInParamState s;
    s.tak = tenthsOf(u"%4.1f", p.TAK, 5);
    for (size_t i = 0; i < 8; ++i) {
        s.ton[i] = tenthsOf(u"%2.1f", p.TON[i], 5);
        s.toff[i] = tenthsOf(u"%2.1f", p.TOFF[i], 5);
    }
    for (size_t i = 0; i < 4; ++i)
        s.tdel[i] = shownEdit(FORMAT(u"%3d", {p.TDEL[i] / 2}), p.TDEL[i]);
    return s;
}

// Fields are taken in the order period, on times, off times, start delays, and the first one
// refused is the one reported. Members of p that no edit covers keep their value, since q starts
// as a copy of p.
TPackResult pack(const TInParamState& s, TParam_in& p)
{
    TParam_in q = p;
    int64_t tak = 0;
    RACK_TAKE(parseEdit(inTakField(), s.tak), tak);
    q.TAK = uint16_t(tak);
    if (auto r = packBytes(q.TON, s.ton.data(), 8, inTonField, 0))
        return r;
    if (auto r = packBytes(q.TOFF, s.toff.data(), 8, inToffField, 0))
        return r;
    if (auto r = packBytes(q.TDEL, s.tdel.data(), 4, inTdelField, 0))
        return r;
    p = q;
    return std::nullopt;
}

namespace {

// Rows of a block of inputs: the title, the switch-on times, the period.
// The two headings are named as the window's labels name them ("ПА2",
// "ПА4"), as the printed tables have always shown them.
TListRows inListing(const QString& title, const QString& tak, std::span<const TNumEdit> ton, int slot)
{
    // slot counts from 0 and is printed from 1. The number of rows follows the span, so the same
    // code serves 8 and 16 inputs. Only the on times and the period are printed.
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), title + QString::number(slot + 1));
    addListRow(rows, QStringLiteral("1"), QStringLiteral("ПА2"));
    for (size_t i = 0; i < ton.size(); ++i)
        addListRow(rows, {}, QStringLiteral("Вход. команды № ") + QString::number(firstChannelNumber(slot) + int(i)),
            ton[i].text);
    addListRow(rows, QStringLiteral("2"), QStringLiteral("ПА4"), tak);
    return rows;
}

} // namespace

TListRows listing(const TParam_in& p, int slot)
{
    const TInParamState s = unpack(p);
    return inListing(QStringLiteral("Программные уставки блока ВХ8 № "), s.tak.text, s.ton, slot);
}

// Copies the time typed in cell `from` to the other seven. Nothing changes when the index is
// outside the group, or when the text is not a number or is zero, so an empty or half-typed cell
// cannot wipe the rest.
void fillGroup(std::array<TNumEdit, 8>& group, int from)
{
    if (from < 0 || from >= int(group.size()))
        return;
    const std::optional<double> v = parseDecimal(group[size_t(from)].text);
    if (!v || *v == 0)
        return;
    // The copies are rounded to one decimal while the source cell keeps its own text: 2.04 typed
    // in one cell puts 2.0 in the others. Only the texts change; the raw values beside them stay.
    const QString text = FORMAT(u"%2.1f", {*v});
    for (size_t i = 0; i < group.size(); ++i)
        if (int(i) != from)
            group[i].text = text;
}

// --- ВХ16 ---

TIn16ContextView contextView(const TContext_in16& c, bool linked)
{
    TIn16ContextView v;
    headerLabels(v, c, TConditionSet::sixteen);
    const auto latched = faultLamps(c.ALARM_VH_LOW, IN16_LATCHED_LAMPS);
    std::copy(latched.begin(), latched.end(), v.latched.begin());
    // The low alarm byte fills the lamps copied above; this lamp alone comes from the high byte.
    v.latched[6] = faultLamp((c.ALARM_VH_HI >> IN16_SLOT_ERROR_LAMP.bit) & 1u);
    v.inTestLow = bitsOf(c.IN_TEST_LOW);
    v.inTestHi = bitsOf(c.IN_TEST_HI);
    v.stateLow = bitsOf(c.STATE_VH_LOW);
    v.stateHi = bitsOf(c.STATE_VH_HI);
    v.actions = discreteActions(linked, c.MODE);
    return v;
}

TIn16ParamState unpack(const TParam_in16& p)
{
    TIn16ParamState s;
    s.tak = tenthsOf(u"%4.1f", p.TAK, 5);
    for (size_t i = 0; i < 8; ++i) {
        s.ton[i] = tenthsOf(u"%2.1f", p.TON_LOW[i], 5);
        // The block stores its inputs as two arrays of eight, while the window has one row of
        // sixteen: entry 8 is TON_HI[0], entry 15 is TON_HI[7]. pack splits them at the same
        // place.
        s.ton[8 + i] = tenthsOf(u"%2.1f", p.TON_HI[i], 5);
        s.toff[i] = tenthsOf(u"%2.1f", p.TOFF_LOW[i], 5);
        s.toff[8 + i] = tenthsOf(u"%2.1f", p.TOFF_HI[i], 5);
    }
    return s;
}

TPackResult pack(const TIn16ParamState& s, TParam_in16& p)
{
    TParam_in16 q = p;
    int64_t tak = 0;
    RACK_TAKE(parseEdit(inTakField(), s.tak), tak);
    q.TAK = uint16_t(tak);
    if (auto r = packBytes(q.TON_LOW, s.ton.data(), 8, inTonField, 0))
        return r;
    // The pointer moves to the second half of the edits and the final 8 moves the caption with it,
    // so a refusal names inputs 9…16 and not 1…8.
    if (auto r = packBytes(q.TON_HI, s.ton.data() + 8, 8, inTonField, 8))
        return r;
    if (auto r = packBytes(q.TOFF_LOW, s.toff.data(), 8, inToffField, 0))
        return r;
    if (auto r = packBytes(q.TOFF_HI, s.toff.data() + 8, 8, inToffField, 8))
        return r;
    p = q;
    return std::nullopt;
}

TListRows listing(const TParam_in16& p, int slot)
{
    const TIn16ParamState s = unpack(p);
    return inListing(QStringLiteral("Программные уставки блока ВХ16 № "), s.tak.text, s.ton, slot);
}

// --- ВЫХ ---

namespace {

template <class View, class Ctx>
void outRegisters(View& v, const Ctx& c)
{
    // Cleared first because the copy below writes only as many lamps as faultLamps returns.
    v.alarms = {};
    const auto alarms = faultLamps(c.ALARM, OUT_ALARM_LAMPS);
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    // The position in registers is fixed by this order, and the 16-output view uses the same order
    // for its first five.
    v.registers[0] = bitsOf(c.ALARM_VIH);
    v.registers[1] = bitsOf(c.STATE_VIH);
    v.registers[2] = bitsOf(c.STATE_CVIH);
    v.registers[3] = bitsOf(c.IN_PA);
    v.registers[4] = bitsOf(c.IN_TEST);
    // An output lamp is judged from two registers together, bit k of IN_PA and bit k of
    // STATE_CVIH.
    for (int k = 0; k < 8; ++k)
        v.outputs[size_t(k)] = outputLamp(c.IN_PA, c.STATE_CVIH, k);
}

TListRows outListing(
    const QString& title, const TNumEdit& tak, std::span<const TNumEdit> ton, const TNumEdit& nkadr, int slot)
{
    // Shared by both output blocks; the span's length decides how many relay rows are printed. The
    // relay delays are not among the rows.
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), title + QString::number(slot + 1));
    addListRow(rows, QStringLiteral("1"), QStringLiteral("Время удержания реле, с:"));
    for (size_t i = 0; i < ton.size(); ++i)
        addListRow(
            rows, {}, QStringLiteral("реле № ") + QString::number(firstChannelNumber(slot) + int(i)), ton[i].text);
    addListRow(rows, QStringLiteral("2"), QStringLiteral("Период автоконтроля, мс:"), tak.text);
    addListRow(rows, QStringLiteral("3"), QStringLiteral("Число повтор. кадров:"), nkadr.text);
    return rows;
}

} // namespace

TOutContextView contextView(const TContext_out& c, const TCondition& unitMode, bool linked)
{
    TOutContextView v;
    headerLabels(v, c, TConditionSet::eight);
    outRegisters(v, c);
    v.actions = discreteActions(linked, c.MODE);
    // The relay buttons depend on the unit's PA_PRM mode, not on the mode the block itself
    // reports; the 16-output block goes by its own MODE instead.
    v.relayButtons = unitMode.PA_PRM == MODE_TEST;
    return v;
}

TOutParamState unpack(const TParam_out& p)
{
    TOutParamState s;
    // Three scales meet here: the period is halved (raw 25 is 12.5 ms), the hold times are divided
    // by 100, and the relay delays are whole milliseconds shown with one decimal.
    s.tak = tenthsOf(u"%4.1f", p.TAK, 2);
    for (size_t i = 0; i < 8; ++i)
        s.ton[i] = tenthsOf(u"%2.1f", p.TON[i], 100);
    s.nkadr = wholeOf(p.NKADR);
    for (size_t i = 0; i < 4; ++i)
        s.tdel[i] = tenthsOf(u"%2.1f", p.TDEL[i], 1);
    return s;
}

// blockVersion is the firmware version × 10, so 14 is version 1.4. It decides whether the relay
// delays are parsed at all.
TPackResult pack(const TOutParamState& s, uint8_t blockVersion, TParam_out& p)
{
    TParam_out q = p;
    int64_t v = 0;
    RACK_TAKE(parseEdit(outTakField(), s.tak), v);
    q.TAK = uint16_t(v);
    if (auto r = packBytes(q.TON, s.ton.data(), 8, outTonField, 0))
        return r;
    RACK_TAKE(parseEdit(nkadrField(), s.nkadr), v);
    q.NKADR = uint8_t(v);
    // Clearing comes before the version check, so older firmware gets zeros whatever p held. Its
    // delay edits are not parsed either, so a bad text in them cannot cause a refusal.
    q.TDEL = {};
    // Firmware before 1.4 has no relay delays: they are written as 0.
    if (blockVersion >= 14)
        if (auto r = packBytes(q.TDEL, s.tdel.data(), 4, outTdelField, 0))
            return r;
    p = q;
    return std::nullopt;
}

TListRows listing(const TParam_out& p, int slot)
{
    const TOutParamState s = unpack(p);
    return outListing(QStringLiteral("Программные уставки блока ВЫХ8 № "), s.tak, s.ton, s.nkadr, slot);
}

// --- ВЫХ16 ---

TOut16ContextView contextView(const TContext_out16& c, bool linked)
{
    TOut16ContextView v;
    headerLabels(v, c, TConditionSet::sixteen);
    const auto alarms = faultLamps(c.ALARM, OUT_ALARM_LAMPS);
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    // The five low registers come first and their high counterparts follow in the same order, so
    // register i + 5 is the upper half of register i.
    const uint8_t regs[10] = {c.ALARM_VIH, c.STATE_VIH, c.STATE_CVIH, c.IN_PA, c.IN_TEST, c.ALARM_VIH_HI,
        c.STATE_VIH_HI, c.STATE_CVIH_HI, c.IN_PA_HI, c.IN_TEST_HI};
    for (size_t i = 0; i < 10; ++i)
        v.registers[i] = bitsOf(regs[i]);
    for (int k = 0; k < 8; ++k) {
        v.outputs[size_t(k)] = outputLamp(c.IN_PA, c.STATE_CVIH, k);
        v.outputs[size_t(8 + k)] = outputLamp(c.IN_PA_HI, c.STATE_CVIH_HI, k);
    }
    v.actions = discreteActions(linked, c.MODE);
    v.relayButtons = c.MODE == MODE_TEST;
    return v;
}

TOut16ParamState unpack(const TParam_out16& p)
{
    TOut16ParamState s;
    s.tak = tenthsOf(u"%4.1f", p.TAK, 2);
    for (size_t i = 0; i < 8; ++i) {
        s.ton[i] = tenthsOf(u"%2.1f", p.TON[i], 100);
        s.ton[8 + i] = tenthsOf(u"%2.1f", p.TON_HI[i], 100);
    }
    s.nkadr = wholeOf(p.NKADR);
    return s;
}

// Relays 9…16 are read from the second half of the edits into TON_HI. This block takes no version,
// as it has no relay delays to leave out.
TPackResult pack(const TOut16ParamState& s, TParam_out16& p)
{
    TParam_out16 q = p;
    int64_t v = 0;
    RACK_TAKE(parseEdit(outTakField(), s.tak), v);
    q.TAK = uint16_t(v);
    if (auto r = packBytes(q.TON, s.ton.data(), 8, outTonField, 0))
        return r;
    if (auto r = packBytes(q.TON_HI, s.ton.data() + 8, 8, outTonField, 8))
        return r;
    RACK_TAKE(parseEdit(nkadrField(), s.nkadr), v);
    q.NKADR = uint8_t(v);
    p = q;
    return std::nullopt;
}

TListRows listing(const TParam_out16& p, int slot)
{
    const TOut16ParamState s = unpack(p);
    return outListing(QStringLiteral("Программные уставки блока ВЫХ16 № "), s.tak, s.ton, s.nkadr, slot);
}

// Builds the control register for a relay test. An index outside the list, such as -1 for no
// selection, gives a refusal that lists the modes.
std::variant<TControlReg, TRefusal> out16TestRegister(int modeIndex, uint16_t buttons)
{
    if (modeIndex < 0 || modeIndex >= OUT16_TEST_MODES.size())
        return TRefusal{QStringLiteral("Режим теста"), OUT16_TEST_MODES.join(QStringLiteral(", ")), false};
    // Mode codes start at 1 while the list starts at 0. The buttons are split low byte first:
    // 0x0102 becomes 0x02 and then 0x01.
    return TControlReg{uint8_t(modeIndex + 1), uint8_t(buttons), uint8_t(buttons >> 8)};
}

// --- СИГН ---

TSignContextView contextView(const TContext_sign& c, const TCondition& unitMode, bool linked)
{
    TSignContextView v;
    headerLabels(v, c, TConditionSet::eight);
    const auto alarms = faultLamps(c.ALARM, SIGN_ALARM_LAMPS);
    std::copy(alarms.begin(), alarms.end(), v.alarms.begin());
    v.outputs = bitsOf(c.STATE_VIH);
    v.actions = discreteActions(linked, c.MODE);
    // Here the unit's SUPER mode decides, where the 8-output block looks at PA_PRM.
    v.relayButtons = unitMode.SUPER == MODE_TEST;
    return v;
}

// Built on the first call and shared afterwards. The order of the items matters:
// signHoldTimeVisible tests for position 3, so an item inserted earlier would make it point at the
// wrong function.
const TComboDef& signRsacDef()
{
    static const TComboDef def = comboByPosition({QStringLiteral("Функция не используется"),
        QStringLiteral("Блинкер  исполнения команд"), QStringLiteral("Удержание на время исполнения команд"),
        QStringLiteral("При приеме команд с регулир. удержания"),
        QStringLiteral("Всегда вкл. при введенном приемнике")});
    return def;
}

TSignParamState unpack(const TParam_sign& p)
{
    TSignParamState s;
    s.nkadr = wholeOf(p.NKADR);
    // Bit 0 holds the command relay and bit 1 the warning relay; the other bits are not shown, and
    // pack carries them over.
    s.holdCommand = p.UDERZRELE & 1u;
    s.holdWarning = p.UDERZRELE & 2u;
    s.rsac = comboFromValue(signRsacDef(), p.MODE_RSAC);
    s.holdTime = shownEdit(QString::number(p.MAX_T_UDERZ_GUARD), p.MAX_T_UDERZ_GUARD);
    return s;
}

TPackResult pack(const TSignParamState& s, TParam_sign& p)
{
    TParam_sign q = p;
    int64_t v = 0;
    RACK_TAKE(parseEdit(nkadrField(), s.nkadr), v);
    q.NKADR = uint8_t(v);
    RACK_TAKE(parseEdit(countField(SIGN_HOLD_TIME_CAPTION, 0, 0xFFFF), s.holdTime), v);
    q.MAX_T_UDERZ_GUARD = uint16_t(v);
    // Only the two low bits are replaced: with 0xF6 stored, command ticked and warning cleared,
    // the result is 0xF5.
    q.UDERZRELE = uint8_t((p.UDERZRELE & ~3u) | (s.holdCommand ? 1u : 0u) | (s.holdWarning ? 2u : 0u));
    // The stored mode is passed as the fallback, so a code the list does not have need not be
    // replaced by a made-up one.
    q.MODE_RSAC = comboValueOr(signRsacDef(), s.rsac, p.MODE_RSAC);
    p = q;
    return std::nullopt;
}

// Takes no slot, and its title carries no number. The hold time is printed in every mode, even
// those for which signHoldTimeVisible returns false.
TListRows listing(const TParam_sign& p)
{
    const TSignParamState s = unpack(p);
    TListRows rows;
    addListRow(rows, QStringLiteral("#PR"), QStringLiteral("Программные уставки блока СИГН"));
    addListRow(rows, QStringLiteral("1"), QStringLiteral("Число повтор. кадров:"), s.nkadr.text);
    addListRow(rows, QStringLiteral("2"), QStringLiteral("Удержание реле \"КомПА\" "), STRCHECK(s.holdCommand, 0));
    addListRow(
        rows, QStringLiteral("3"), QStringLiteral("Удержание реле \"Предупреждение\" "), STRCHECK(s.holdWarning, 0));
    addListRow(rows, QStringLiteral("4"), QStringLiteral("Режим работы реле разрешения исполнения ПА  "),
        comboText(signRsacDef(), s.rsac));
    addListRow(rows, QStringLiteral("5"), SIGN_HOLD_TIME_CAPTION, s.holdTime.text);
    return rows;
}

bool signHoldTimeVisible(const TComboState& rsac)
{
    // Position 3 is the fourth item of signRsacDef, the one with an adjustable hold, so only there
    // does the time mean something to the user.
    return rsac.index == 3;
}

// --- Captions ---

QString discreteCaption(TDiscreteKind kind, int slot)
{
    // Slots count from 0, so slot 1 of a 16-input block reads ВХ16_2. The signal block leaves the
    // switch and returns its name without the number.
    const QString n = QString::number(slot + 1);
    switch (kind) {
    case TDiscreteKind::in:
        return QStringLiteral("ВХ") + n;
    case TDiscreteKind::in16:
        return QStringLiteral("ВХ16_") + n;
    case TDiscreteKind::out:
        return QStringLiteral("ВЫХ") + n;
    case TDiscreteKind::out16:
        return QStringLiteral("ВЫХ16_") + n;
    case TDiscreteKind::sign:
        break;
    }
    return QStringLiteral("СИГН");
}

QString discreteReadText(TDiscreteKind kind, int slot)
{
    // The signal block gets an empty text, so a caller has to be ready for having nothing to show.
    if (kind == TDiscreteKind::sign)
        return {};
    return QStringLiteral("Прочитаны параметры блока ") + discreteCaption(kind, slot);
}
