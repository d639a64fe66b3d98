/*
 * Supplies the catalogue of recordable signals and keeps the state of the settings dialog. The
 * model is filled from the recorder or a settings file, then altered slot by slot; choosing or
 * emptying a beam slot recomputes the channel count and the size. Accepting parses the threshold
 * text and hands the slots and numbers to the recorder, which builds its order from them. Beams
 * are indexed by channel in the recorder but by dialog slot here, and the order's ARR_IND links
 * the two.
 */
#include "analysis/osc_setup.h"

#include "model/entry.h"

#include <algorithm>

namespace {

TAddrFlt entry(int addr, const QString& name, const QString& text)
{
    return {addr, name, text};
}

// A filter section of the receiver: the wide filter, its limiter, then
// filter and detector of each of the 32 command filters. The short names
// end in Latin letters, the group names in Cyrillic ones.
TSignalGroup section(const QString& caption, int base, const QString& wideName, const QString& wideText,
    const QString& limName, const QString& limText, const QString& latin, const QString& tail)
{
    TSignalGroup g{caption, {}};
    g.entries.push_back(entry(base, wideName, wideText));
    g.entries.push_back(entry(base + 1, limName, limText));
    // Filter and detector addresses alternate after the first two entries. With base 0xB900,
    // filter 1 is 0xB902 and detector 1 is 0xB903, while detector 32 ends the section at 0xB941.
    // That makes 66 entries, within MAX_GROUP_ENTRIES.
    for (int i = 1; i <= 32; ++i) {
        g.entries.push_back(entry(base + 2 + 2 * (i - 1), QStringLiteral("Ф%1_").arg(i) + latin,
            QStringLiteral("Фильтр   № %1").arg(i) + tail));
        g.entries.push_back(entry(base + 3 + 2 * (i - 1), QStringLiteral("Дет%1_").arg(i) + latin,
            QStringLiteral("Детектор № %1").arg(i) + tail));
    }
    return g;
}

// Builds the groups in the order they are listed, which is not address order: the third section
// starts at 0xB980, between the first two.
std::vector<TSignalGroup> receiverGroups()
{
    std::vector<TSignalGroup> out;
    out.push_back(section(QStringLiteral("Секция А"), 0xB900, QStringLiteral("Широк_А"),
        QStringLiteral("Широкий фильтр секции А ( входной сигнал из ТЧ БМК )"), QStringLiteral("Огран_А"),
        QStringLiteral("Ограничитель широкого фильтра секции А"), QStringLiteral("A"), QStringLiteral(" секции А")));
    out.push_back(section(QStringLiteral("Секция Б"), 0xBA00, QStringLiteral("Широк_Б"),
        QStringLiteral("Фильтр широкий секции Б ( входной сигнал из ТЧ БМК )"), QStringLiteral("Огран_Б"),
        QStringLiteral("Ограничитель широкого фильтра секции Б"), QStringLiteral("B"), QStringLiteral(" секции Б")));
    out.push_back(section(QStringLiteral("Секция V"), 0xB980, QStringLiteral("Широк_В"),
        QStringLiteral("Фильтр широкий секции В ( входной сигнал из ТЧ БМК )"), QStringLiteral("Огран_В"),
        QStringLiteral("Ограничитель широкого фильтра секции В"), QStringLiteral("V"), QStringLiteral(" секции В")));

    TSignalGroup common{QStringLiteral("Общие"), {}};
    common.entries = {
        entry(0xC003, QStringLiteral("Код_А"), QStringLiteral("код частоты секции А")),
        entry(0xC004, QStringLiteral("Код_Б"), QStringLiteral("код частоты секции Б")),
        entry(0xC005, QStringLiteral("Код_В"), QStringLiteral("код частоты секции V")),
        entry(0xBB00, QStringLiteral("RESULT_C"), QStringLiteral("RESULT_C     ( сигнал фильтра КС )")),
        entry(0xBB01, QStringLiteral("RESULT_C+1"), QStringLiteral("RESULT_C + 1 ( огибающая сигнала фильтра КС )")),
        entry(0xBB20, QStringLiteral("Код_1"), QStringLiteral("код CurrFreqIn1")),
        entry(0xBB21, QStringLiteral("Код_2"), QStringLiteral("код CurrFreqIn2")),
    };
    // Starts at 2 because offsets 0 and 1 have their own entries above. Offsets 32 and 33 give
    // 0xBB20 and 0xBB21, which are also listed as Код_1 and Код_2, so an address alone does not
    // pick out one entry of this group.
    for (int k = 2; k <= 51; ++k)
        common.entries.push_back(
            entry(0xBB00 + k, QStringLiteral("RESULT_C+%1").arg(k), QStringLiteral("RESULT_C + %1 секции C").arg(k)));
    out.push_back(common);

    TSignalGroup g{QStringLiteral("Секция G"), {}};
    g.entries = {
        entry(0xB81C, QStringLiteral("ADDR_AMPL_PRD_1"), QStringLiteral("A1( амплитуда СЧ1)")),
        entry(0xB81D, QStringLiteral("ADDR_FREQ_PRD_1"), QStringLiteral("F1( частота СЧ1)")),
        entry(0xB81E, QStringLiteral("ADDR_AMPL_PRD_2"), QStringLiteral("A2( амплитуда СЧ2)")),
        entry(0xB81F, QStringLiteral("ADDR_FREQ_PRD_2"), QStringLiteral("F2( частота СЧ2)")),
    };
    const QString gTexts[8] = {
        QStringLiteral("RESULT_G     ( COS-квадратура для передачи в ТЧ БМК )"),
        QStringLiteral("RESULT_G + 1 ( SIN-квадратура для передачи в ТЧ БМК )"),
        QStringLiteral("RESULT_G + 2 секции G"),
        QStringLiteral("RESULT_G + 3 секции G"),
        QStringLiteral("RESULT_G + 4 ( COS-квадратура сигнала связи )"),
        QStringLiteral("RESULT_G + 5 ( SIN-квадратура сигнала связи )"),
        QStringLiteral("RESULT_G + 6 ( COS-квадратура суммы сигналов ПА, КС, связь )"),
        QStringLiteral("RESULT_G + 7 ( SIN-квадратура суммы сигналов ПА, КС, связь )"),
    };
    for (int k = 0; k < 8; ++k)
        g.entries.push_back(
            entry(0xBC00 + k, k == 0 ? QStringLiteral("RESULT_G") : QStringLiteral("RESULT_G+%1").arg(k), gTexts[k]));
    // Carries on where the eight described results stop; the last address is 0xBC13.
    for (int k = 8; k <= 19; ++k)
        g.entries.push_back(
            entry(0xBC00 + k, QStringLiteral("RESULT_G+%1").arg(k), QStringLiteral("RESULT_G + %1 секции G").arg(k)));
    out.push_back(g);
    return out;
}

// The auxiliary receiver's sections: named results with descriptions first,
// then numbered ones.
TSignalGroup results(const QString& caption, const QString& prefix, int base, const std::vector<QString>& texts,
    int last, const QString& tail)
{
    TSignalGroup g{caption, {}};
    // Offset 0 takes the bare prefix, later ones the prefix with "+k".
    for (int k = 0; k < int(texts.size()); ++k)
        g.entries.push_back(entry(base + k, k == 0 ? prefix : prefix + QStringLiteral("+%1").arg(k), texts[size_t(k)]));
    // The number of described texts sets where the generic ones begin, so adding a description
    // replaces a generic line without shifting addresses. The bound is inclusive: 8 texts and last
    // = 31 give 32 entries.
    for (int k = int(texts.size()); k <= last; ++k)
        g.entries.push_back(
            entry(base + k, prefix + QStringLiteral("+%1").arg(k), prefix + QStringLiteral(" + %1").arg(k) + tail));
    return g;
}

std::vector<TSignalGroup> auxiliaryGroups()
{
    return {
        results(QStringLiteral("Секция А"), QStringLiteral("RESULT_A"), 0xB900,
            {
                QStringLiteral("RESULT_A     ( обработанный сигнал от ПРМ1 для БУ )"),
                QStringLiteral("RESULT_A + 1 ( обработанный сигнал от ПРМ2 для БУ )"),
                QStringLiteral("RESULT_A + 2 ( COS-квадратура ТЧ после циклического буфера )"),
                QStringLiteral("RESULT_A + 3 ( SIN-квадратура ТЧ после циклического буфера )"),
                QStringLiteral("RESULT_A + 4 ( COS-квадратура ТЧ после ЦПГ )"),
                QStringLiteral("RESULT_A + 5 ( SIN-квадратура ТЧ после ЦПГ )"),
                QStringLiteral("RESULT_A + 6 ( огибающая обработанного сигнала ПРМ1 )"),
                QStringLiteral("RESULT_A + 7 ( огибающая обработанного сигнала ПРМ2 )"),
            },
            31, QStringLiteral(" секции A")),
        results(QStringLiteral("Секция B"), QStringLiteral("RESULT_B"), 0xBA00,
            {
                QStringLiteral("RESULT_B     ( COS-квадратура приёма из ПРМ2 )"),
                QStringLiteral("RESULT_B + 1 ( SIN-квадратура приёма из ПРМ2 )"),
            },
            31, QStringLiteral(" секции B")),
        results(QStringLiteral("Секция G"), QStringLiteral("RESULT_G"), 0xBC00,
            {
                QStringLiteral("RESULT_G     ( COS-квадратура передачи из БУ в ТЧ )"),
                QStringLiteral("RESULT_G + 1 ( SIN-квадратура передачи из БУ в ТЧ )"),
                QStringLiteral("RESULT_G + 2 ( COS-квадратура модулятора передатчика )"),
                QStringLiteral("RESULT_G + 3 ( SIN-квадратура модулятора передатчика )"),
                QStringLiteral("RESULT_G + 4 ( огибающая сигнала передачи из БУ в ТЧ )"),
            },
            19, QStringLiteral(" секции G")),
    };
}

} // namespace

const std::vector<TSignalGroup>& SIGNAL_GROUPS(TOscKind kind)
{
    // Both catalogues are built on the first call, whichever kind is asked for, and live until the
    // program ends. The returned reference therefore stays good, as do pointers to entries.
    static const std::vector<TSignalGroup> receiver = receiverGroups();
    static const std::vector<TSignalGroup> auxiliary = auxiliaryGroups();
    return kind == TOscKind::bmk ? auxiliary : receiver;
}

QString SLOT_TEXT(const TRegistrator_luch& b)
{
    // Tests the address and not the name, because a slot loaded from a file may hold a name with
    // address 0.
    return b.used() ? b.name() : QString();
}

// The profile is kept by reference and must outlive the model.
TSetOscModel::TSetOscModel(const TOscProfile& p) : p_(p) { }

int TSetOscModel::filled() const
{
    // Stops before the trigger channel, which takes no share of the recorded words.
    return int(std::count_if(cells.begin(), cells.begin() + OSC_CHANNELS, [](const auto& s) { return s.used(); }));
}

void TSetOscModel::loadFrom(const TOscRecorder& r)
{
    // Empties each beam slot but its colour, and restores its fixed place of two curves to a view:
    // slot 5 is view 2, curve 1.
    for (int i = 0; i < OSC_CHANNELS; ++i) {
        TRegistrator_luch& s = cells[size_t(i)];
        const uint32_t col = s.COL;
        s = {};
        s.COL = col;
        s.NUM_GRAPH = i / 2;
        s.NUM_LUCH = i % 2;
    }
    const TBlank_osc& o = r.BLANK_OSC;
    // Walks the channels in use and puts each beam into the slot its channel came from. For
    // ARR_IND[0] = 3, the beam of channel 0 lands in cells[3], view 1, curve 1. Channels with a
    // slot outside 0…7 are skipped, and if two name the same slot the later one stays.
    for (int k = 0; k < std::min<int>(o.NUM_CH, OSC_CHANNELS); ++k) {
        const int slot = o.ARR_IND[size_t(k)];
        if (slot < 0 || slot >= OSC_CHANNELS)
            continue;
        TRegistrator_luch b = r.REGISTR_LUCH[size_t(k)];
        // The address comes from the order, while the name and colour come from the beam.
        b.ADDR_LUTCH = o.ADDR_LUTCH[size_t(k)];
        b.NUM_GRAPH = slot / 2;
        b.NUM_LUCH = slot % 2;
        cells[size_t(slot)] = b;
    }
    cells[OSC_TRIGGER] = r.REGISTR_LUCH[OSC_TRIGGER];
    cells[OSC_TRIGGER].ADDR_LUTCH = o.ADDR_SYNC;
    // An unknown mode shows as no choice (-1).
    mode = o.MODE_SYNC <= SYNC_FALL ? o.MODE_SYNC : -1;
    threshold = QString::number(o.POROG_PUSK);
    div = o.DIV_FD;
    // Count and size are shown as the recorder holds them. followSlots() is not called here, so
    // opening the dialog does not recompute them.
    count = o.NUM_CH;
    size = r.ONE_OSC_WITHOUT_HISTORY;
}

void TSetOscModel::followSlots()
{
    const int n = filled();
    count = n;
    if (n == 0) {
        size = 0; // no channel: nothing to divide the words between
        return;
    }
    // The words are shared equally and the remainder is dropped: 3 channels get 2394 each, 8 get
    // 897. With sizeReduceOnly a size already below the limit is kept, so going from 3 channels
    // back to 2 leaves 2394, where other profiles rise to 3591.
    const int most = OSC_MAX_WORDS / n;
    size = p_.sizeReduceOnly ? std::min(size, most) : most;
}

void TSetOscModel::choose(int slot, const TAddrFlt* e)
{
    if (slot < 0 || slot >= OSC_BEAMS)
        return;
    TRegistrator_luch& s = cells[size_t(slot)];
    // An address has to fit the record's 16 bits, and 0 marks an unused slot. A null entry, or one
    // outside 1…0xFFFF, therefore empties the slot.
    if (e && e->ADDR > 0 && e->ADDR <= 0xFFFF) {
        s.ADDR_LUTCH = uint16_t(e->ADDR);
        s.setName(e->NAME);
        // Colour 0 counts as not set. The trigger channel gets no default, as it has no slot
        // colour.
        if (slot < OSC_CHANNELS && s.COL == 0)
            s.COL = OSC_SLOT_COLORS[size_t(slot)];
    } else {
        s.ADDR_LUTCH = 0;
        s.setName(QString());
    }
    // The trigger has no place in a view and does not change the channel count, so choosing it
    // leaves count and size alone.
    if (slot < OSC_CHANNELS) {
        s.NUM_GRAPH = slot / 2;
        s.NUM_LUCH = slot % 2;
        followSlots();
    }
}

void TSetOscModel::setColor(int slot, TBgr color)
{
    if (slot >= 0 && slot < OSC_CHANNELS)
        cells[size_t(slot)].COL = color;
}

// Leaves the trigger channel, mode, threshold and decimation as they are; count and size drop to 0
// through followSlots().
void TSetOscModel::clear()
{
    for (int i = 0; i < OSC_CHANNELS; ++i) {
        cells[size_t(i)].ADDR_LUTCH = 0;
        cells[size_t(i)].setName(QString());
    }
    followSlots();
}

namespace {

// Shared by check() and accept(), so both refuse the same texts. The upper limit is what the
// order's 16-bit threshold can hold.
const TIntField POROG_FIELD{QStringLiteral("Порог запуска:"), 0, 0xFFFF, 1.0, {}, true, true};

} // namespace

QString TSetOscModel::check() const
{
    int64_t porog = 0;
    // A result that holds something is a refusal; the parsed number is not needed here.
    const TPackResult r = take(parseField(POROG_FIELD, threshold), porog);
    return r ? r->text() : QString();
}

TSetOscModel::TAccept TSetOscModel::accept(TOscRecorder& r) const
{
    TAccept a;
    int64_t porog = 0;
    // The threshold is parsed before the slots are counted, so a bad text is refused even with no
    // slot filled.
    if (const TPackResult r = take(parseField(POROG_FIELD, threshold), porog)) {
        a.refusal = r->text();
        return a;
    }
    // Returns taken = false with an empty refusal; a caller tells this case from a bad threshold
    // by the text.
    if (filled() == 0)
        return a;
    // The threshold is already within 16 bits after parsing, but div is a plain int and is clamped
    // before narrowing: 70000 becomes 65535 instead of wrapping to 4464. Whether the setup is
    // taken is the recorder's answer.
    a.taken = r.applySetup(cells, mode, uint16_t(porog), uint16_t(std::clamp(div, 0, 0xFFFF)), size);
    return a;
}

TOscSettingsFile TSetOscModel::toFile() const
{
    TOscSettingsFile f;
    f.COUNT = count;
    f.MODE = mode;
    // Saving does not refuse a bad threshold: a text that is no whole number is stored as 0.
    f.POROG = threshold.trimmed().toInt();
    f.DIV_FD = div;
    f.SIZE_OSC = size;
    f.SLOTS = cells;
    return f;
}

// Replaces the slots, the trigger included, but recomputes each beam's view and curve from its
// slot number, whatever the file says. Count and size are taken from the file without
// followSlots().
void TSetOscModel::fromFile(const TOscSettingsFile& f)
{
    cells = f.SLOTS;
    for (int i = 0; i < OSC_CHANNELS; ++i) {
        cells[size_t(i)].NUM_GRAPH = i / 2;
        cells[size_t(i)].NUM_LUCH = i % 2;
    }
    count = f.COUNT;
    // A mode outside 0…2 leaves the present choice in place.
    if (f.MODE >= 0 && f.MODE < 3)
        mode = f.MODE;
    threshold = QString::number(f.POROG);
    div = f.DIV_FD;
    size = f.SIZE_OSC;
}
