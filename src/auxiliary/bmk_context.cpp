/*
 * Turns the module's context, fitted blocks and configured blocks into texts, colours, slot
 * numbers and lookup results that a window can show without deciding anything itself. Nearly all
 * of it is free functions over their arguments and constant tables; state that must last, such as
 * the last condition seen or the coefficient, belongs to the caller and comes in by reference.
 * Slot data runs in one direction: two kind bytes give a state, the state gives a slot view, and
 * the views give the tree entries. Opening, reading and writing block windows all rest on one
 * mapping from slot and kind to block, which each caller then narrows. File access is limited to
 * the stored coefficient.
 */
#include "auxiliary/bmk_context.h"
#include "exchange/catalogue.h"
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <cmath>
#include <cstring>

// --- Supervisor state ------------------------------------------------------

QString BMK_MODE_TEXT(uint8_t mode)
{
    static const std::array<const char*, 5> TEXTS = {"MODE_STOP", "ВВЕДЁН", "ВЫВЕДЁН", "ГОТОВ", "ТЕСТ"};
    // The mode is unsigned, so one upper bound is enough: 4 gives the last text, while 5 or 255
    // falls back to entry 0.
    return QString::fromUtf8(mode < TEXTS.size() ? TEXTS[mode] : TEXTS[0]);
}

TLed_sost BMK_MODE_LAMP(uint8_t mode)
{
    // Indexed by the same mode byte as the texts above, so both tables must keep the same order
    // and length.
    static const std::array<TLed_sost, 5> LAMPS = {GRAY_LED, GREEN_LED, RED_LED, BLUE_LED, YELLOW_LED};
    return mode < LAMPS.size() ? LAMPS[mode] : GRAY_LED;
}

QString BMK_CONDITION_TEXT(uint8_t condition)
{
    static const std::array<const char*, 5> TEXTS = {"СТОП", "ПА", "КЧ", "ИНИЦ.", "ГОТОВ"};
    return QString::fromUtf8(condition < TEXTS.size() ? TEXTS[condition] : TEXTS[0]);
}

// The position is the bit number, so the "-" entries must stay to keep later names in place:
// 0x0100 is bit 8, "Связь".
const std::array<const char*, 16> BMK_ALARM_ITEMS = {"Иниц.", "ШД MCU", "ХОСТ", "ЦПОС", "Опрос1", "Опрос2", "Опрос3",
    "Супер", "Связь", "-", "-", "-", "-", "-", "-", "-"};
const std::array<const char*, 16> BMK_WARNING_ITEMS = {"Часы", "Рестарт", "Boot loader", "-", "Порт ОК1", "Порт ОС2",
    "Порт ЦС1", "Порт ЦС2", "Порт ЦС3", "Порт ЦС4", "Порт ЦС5", "-", "-", "-", "-", "блок СИГН"};

TBmkContextView BMK_CONTEXT_VIEW(const TContext& c, const QLocale& loc)
{
    TBmkContextView v;
    // The version is held in tenths: 22 is shown as 2.2.
    v.version = FORMAT(u"Версия ТЧ БМК : %1.1f", {c.VERSION / 10.0}, loc);
    v.mode = QStringLiteral("Режим: ") + BMK_MODE_TEXT(c.MODE.SUPER);
    v.lamp = BMK_MODE_LAMP(c.MODE.SUPER);
    v.condition = QStringLiteral("Состояние ") + BMK_CONDITION_TEXT(c.CONDITION.SUPER);
    v.alarm = c.ALARM.SUPER;
    v.warning = c.WARNING.SUPER;
    v.groupHeight = (v.alarm == 0 && v.warning == 0) ? BMK_SUPER_GROUP_SMALL : BMK_SUPER_GROUP_LARGE;
    return v;
}

bool BMK_CONDITION_REREAD(uint8_t condition, uint8_t& lastSeen, bool linked, bool saving)
{
    if (condition == lastSeen)
        return false;
    // Recorded before the link and save tests, so a change seen while unlinked or saving returns
    // false and is not reported again later; only the next different value can ask for a reread.
    lastSeen = condition;
    return linked && !saving;
}

// --- Taking the module into and out of work ------------------------------------

bool BMK_VVOD_ENABLED(const TContext& bmk, bool linked)
{
    // Only the "in work" mode disables this, and only "out of work" disables its counterpart, so
    // in any other mode, such as ready (3), both are offered.
    return linked && bmk.MODE.SUPER != MODE_VVEDEN;
}

bool BMK_VIVOD_ENABLED(const TContext& bmk, bool linked)
{
    return linked && bmk.MODE.SUPER != MODE_VIVEDEN;
}

TTakeOut BMK_TAKE_OUT(TAccess& access, const TContext& bmk, const TInfo& info, QString& SUSERNAME, const TAccessUi& ui,
    const std::function<void()>& queueSetIdle)
{
    return takeOutOfWork(access, bmk.MODE.SUPER, passwordInitialText(info.USER.text()), SUSERNAME, ui, queueSetIdle);
}

bool BMK_TAKEN_OUT(const TContext& bmk)
{
    return bmk.MODE.SUPER == MODE_VIVEDEN;
}

// --- Slots -------------------------------------------------------------------

TBmkSlotState BMK_SLOT_STATE(uint8_t fitted, uint8_t configured)
{
    // Both-nonzero is settled first, so the tests below know that at least one side is empty.
    // Fitted 67 with configured 68 is a mismatch, although both are amplifiers, because raw kinds
    // are compared.
    if (fitted != 0 && configured != 0)
        return fitted == configured ? TBmkSlotState::match : TBmkSlotState::mismatch;
    if (fitted != 0)
        return TBmkSlotState::extra;
    return configured != 0 ? TBmkSlotState::missing : TBmkSlotState::empty;
}

TBmkSlotView BMK_SLOT_VIEW(uint8_t fitted, uint8_t configured)
{
    TBmkSlotView v;
    v.state = BMK_SLOT_STATE(fitted, configured);
    const QString r = GET_NAME_FROM_TIP(fitted, true);
    const QString p = GET_NAME_FROM_TIP(configured, true);
    switch (v.state) {
    case TBmkSlotState::match:
        v.button = r;
        v.buttonColor = BMK_COLOR_FITTED;
        v.kind = fitted;
        v.treeNode = true;
        break;
    case TBmkSlotState::mismatch:
        v.button = r;
        v.buttonColor = BMK_COLOR_FITTED;
        v.label = p;
        v.labelColor = BMK_COLOR_CONFIGURED;
        v.kind = fitted;
        v.treeNode = true;
        break;
    case TBmkSlotState::missing:
        v.button = p;
        v.buttonColor = BMK_COLOR_CONFIGURED;
        v.kind = configured;
        v.treeNode = true;
        break;
    // Only a label is set here: the empty button text makes BMK_SLOT_BUTTON_OPENS refuse the slot
    // even though a kind is stored, and no tree node is made.
    case TBmkSlotState::extra:
        v.label = r;
        v.labelColor = BMK_COLOR_CONFIGURED;
        v.kind = fitted;
        break;
    case TBmkSlotState::empty:
        break;
    }
    return v;
}

std::optional<TBmkFormularsView> BMK_FORMULARS_VIEW(const TFormulars& fitted, const TParam_bmk& configured)
{
    // Configured kinds do not count here: with five empty fitted slots the result is nullopt even
    // if the configuration is full.
    bool any = false;
    for (size_t s = 0; s < N_SLOTS_BMK; ++s)
        any = any || fitted[s].TIP != 0;
    if (!any)
        return std::nullopt;
    TBmkFormularsView v;
    for (size_t s = 0; s < N_SLOTS_BMK; ++s) {
        const uint8_t r = fitted[s].TIP;
        const uint8_t p = configured.SETFORMULAR[s].TIP;
        v.names[s] = GET_NAME_FROM_TIP(r, true);
        v.paramNames[s] = GET_NAME_FROM_TIP(p, true);
        v.slotViews[s] = BMK_SLOT_VIEW(r, p);
        // The slot number travels with the text, because two slots may carry the same name.
        if (v.slotViews[s].treeNode)
            v.tree.push_back({v.slotViews[s].button, int(s), v.slotViews[s].kind});
    }
    return v;
}

// --- Block windows -----------------------------------------------------------

TBmkBlock BMK_BLOCK_OF_KIND(uint8_t kind)
{
    switch (kind) {
    case I_LUM:
    case I_LUM_PRIMARY:
    case I_LUM_SECONDARY:
    case I_LUM_V2_PRIMARY:
    case I_LUM_V2_SECONDARY:
    case I_LUM_V3_PRIMARY:
    case I_LUM_V3_SECONDARY:
        return TBmkBlock::um;
    case I_VCH2:
        return TBmkBlock::vch2;
    case I_VCH1:
        return TBmkBlock::vch1;
    default:
        return TBmkBlock::none;
    }
}

namespace {
// Station 17 less the base 16 gives slot 1.
constexpr int VCH2_SLOT = STATION_VCH2 - 16;
} // namespace

TBmkBlock BMK_BLOCK_OF_SLOT(int slot, uint8_t kind)
{
    if (slot < 0 || slot >= int(N_SLOTS_BMK))
        return TBmkBlock::none;
    const TBmkBlock b = BMK_BLOCK_OF_KIND(kind);
    if (b == TBmkBlock::vch2 && slot != VCH2_SLOT)
        return TBmkBlock::none;
    return b;
}

TBmkBlock BMK_READ_BLOCK(const TParam_bmk& configured, int slot)
{
    if (slot < 0 || slot >= int(N_SLOTS_BMK))
        return TBmkBlock::none;
    return BMK_BLOCK_OF_SLOT(slot, configured.SETFORMULAR[size_t(slot)].TIP);
}

TBmkBlock BMK_SLOT_BUTTON_OPENS(int slot, const TBmkSlotView& view)
{
    // A block that is fitted but not configured has a kind and no button text, so this test must
    // come before the kind is looked at.
    if (view.button.trimmed().isEmpty())
        return TBmkBlock::none;
    const TBmkBlock b = BMK_BLOCK_OF_SLOT(slot, view.kind);
    switch (b) {
    case TBmkBlock::um:
        // Narrower than BMK_BLOCK_OF_SLOT, which accepts an amplifier in any of the five slots; in
        // slot 1 or 2 the button opens nothing.
        return (slot == 0 || slot == 3 || slot == 4) ? b : TBmkBlock::none;
    case TBmkBlock::vch2:
        return slot == 1 ? b : TBmkBlock::none;
    case TBmkBlock::vch1:
        return slot == 2 ? b : TBmkBlock::none;
    default:
        return TBmkBlock::none;
    }
}

int BMK_SLOT_OF_BLOCK(const TFormulars& fitted, const TParam_bmk& configured, TBmkBlock b)
{
    // Without this guard a search for none would match the first slot holding no known block and
    // return it as a find.
    if (b == TBmkBlock::none)
        return -1;
    for (int s = 0; s < int(N_SLOTS_BMK); ++s) {
        const uint8_t r = fitted[size_t(s)].TIP;
        // The configured kind counts only where nothing is fitted: a slot configured as "ВЧ1" but
        // fitted with an amplifier is found as an amplifier.
        const uint8_t kind = r != 0 ? r : configured.SETFORMULAR[size_t(s)].TIP;
        if (BMK_BLOCK_OF_SLOT(s, kind) == b)
            return s;
    }
    return -1;
}

std::optional<TFormId> BMK_BLOCK_FORM(TBmkBlock b)
{
    switch (b) {
    case TBmkBlock::um:
        return TFormId::um;
    case TBmkBlock::vch1:
        return TFormId::vch1;
    case TBmkBlock::vch2:
        return TFormId::vch2;
    default:
        return std::nullopt;
    }
}

bool BMK_SLOT_HOLDS(const TFormulars& fitted, int slot, TBmkBlock b)
{
    if (b == TBmkBlock::none || slot < 0 || slot >= int(N_SLOTS_BMK))
        return false;
    // Looks at the fitted kind alone, unlike BMK_SLOT_OF_BLOCK, so a window opened on a configured
    // but absent block is refused writes.
    return BMK_BLOCK_OF_SLOT(slot, fitted[size_t(slot)].TIP) == b;
}

QString BMK_FILENAME_FROM_SLOT(const TFormulars& fitted, int slot, bool context)
{
    if (slot < 0 || slot >= int(N_SLOTS_BMK))
        return {};
    // Goes by kind without the slot rule. "ВЧ1", an empty slot and unknown kinds give an empty
    // string, which callers must expect.
    switch (BMK_BLOCK_OF_KIND(fitted[size_t(slot)].TIP)) {
    case TBmkBlock::um:
        return context ? QStringLiteral("Context_um") : QStringLiteral("Param_um");
    case TBmkBlock::vch2:
        return context ? QStringLiteral("Context_vch2") : QStringLiteral("Param_vch2");
    default:
        return {};
    }
}

// Order and level together define the tree. BMK_TREE_START_NODE is an index into this array (2,
// "ОБЩЕЕ"), so inserting a row above it means changing that constant too.
const std::array<TBmkTreeNodeDef, 9> BMK_TREE_NODES = {{
    {"БМК", 0, TBmkWindow::none},
    {"СОСТОЯНИЕ", 1, TBmkWindow::none},
    {"ОБЩЕЕ", 2, TBmkWindow::none},
    {"BMK ПА ПРМ", 2, TBmkWindow::pa_prm},
    {"ПАРАМЕТРЫ", 1, TBmkWindow::none},
    {"ТЧ БМК", 2, TBmkWindow::param},
    {"БМК ПРД", 2, TBmkWindow::prd},
    {"БМК ПРМ", 2, TBmkWindow::prm},
    {BMK_TREE_INTERFACES, 1, TBmkWindow::none},
}};

// --- Write confirmations -------------------------------------------------------

const std::array<TBmkTicket, 13> BMK_TICKETS = {{
    {"wrSetIdleBmk", TFormId::bmk_context, 0, "БМК выведен", true, "rdContext_bmk"},
    {"wrSetWorkBmk", TFormId::bmk_context, 0, "БМК введен", true, "rdContext_bmk"},
    {"wrParam_vch2", TFormId::vch2, 1, "Записаны параметры блока ВЧ2", true, nullptr},
    {"wrParam_vch1", TFormId::vch1, 1, "Записаны параметры блока ВЧ1", true, nullptr},
    {"wrParam_um", TFormId::um, 1, "Записаны параметры блока УМ", true, nullptr},
    {"wrParamBmkPrd", TFormId::bmk_prd, 1, "Записаны параметры БМК ПРД", true, nullptr},
    {"wrParamBmkPrm", TFormId::bmk_prm, 1, "Записаны параметры БМК ПРМ", true, nullptr},
    {"wrParam_bmk", TFormId::bmk_param, 1, "Записаны параметры ТЧ БМК", true, nullptr},
    {"wrContext_um", TFormId::um, 2, "Сброс состояния УМ", false, nullptr},
    {"wrCoefUm_um", TFormId::um, 2, "Записаны CoefUm", false, nullptr},
    {"wrCoefLf_um", TFormId::um, 2, "Записаны CoefLf", false, nullptr},
    {"wrULf_um", TFormId::um, 2, "Записано ULf", false, "rdCoefLf_um"},
    {"wrNchs_bmk", TFormId::bmk_pa_prm, 0, "Сброс ошибок НЧС", false, nullptr},
}};

const TBmkTicket* BMK_TICKET(const QString& id, uint8_t func)
{
    // Tested before the search, so even a listed identifier gets no confirmation with this
    // function code.
    if (func == WRITE_HOST_CONTROL_REG)
        return nullptr;
    // The result points into the constant table, so it stays valid for the whole run and must not
    // be freed.
    for (const TBmkTicket& t : BMK_TICKETS)
        if (id == QLatin1String(t.id))
            return &t;
    return nullptr;
}

// --- Receiver-2 coefficient ----------------------------------------------------

std::optional<double> BMK_KOEF_PRM2(const uint8_t* data, size_t n)
{
    TKoefPrm2 r;
    // A refused answer gives nullopt rather than a zero coefficient; an accepted one goes through
    // the record overload, where 123 becomes 1.23.
    if (!LOAD_ACCEPTED(r, data, n))
        return std::nullopt;
    return BMK_KOEF_PRM2(r);
}

QString BMK_KOEF_TEXT(double k, const QLocale& loc)
{
    return QStringLiteral("k = ") + FORMAT(u"%1.3f", {k}, loc);
}

QString BMK_TCH_FILE(const QString& filesFolder)
{
    return QDir(filesFolder).filePath(QStringLiteral("DEF_INI_FILE_bmk_tch.dat"));
}

bool LOAD_BMK_TCH(const QString& path, double& koef)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || f.size() != 8)
        return false;
    // Asks for one byte more than allowed, so a file that grew after the size check yields 9 bytes
    // and is rejected.
    const QByteArray b = f.read(9);
    if (b.size() != 8)
        return false;
    TByteReader r(reinterpret_cast<const uint8_t*>(b.constData()), 8);
    const uint64_t bits = uint64_t(r.u32()) | uint64_t(r.u32()) << 32;
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    // Eight bytes can also encode NaN or infinity. The value sits in a local until this test
    // passes, so no failure path touches the caller's coefficient.
    if (!std::isfinite(v))
        return false;
    koef = v;
    return true;
}

bool SAVE_BMK_TCH(const QString& path, double koef, QString* error)
{
    uint64_t bits = 0;
    // Copying the bytes keeps the exact bit pattern, with no rounding through text: 1.0 becomes
    // low word 0 and high word 0x3FF00000.
    std::memcpy(&bits, &koef, sizeof bits);
    QByteArray b(8, '\0');
    TByteWriter w(reinterpret_cast<uint8_t*>(b.data()), 8);
    w.u32(uint32_t(bits));
    w.u32(uint32_t(bits >> 32));
    QSaveFile f(path);
    // QSaveFile writes to a temporary file and replaces the target only in commit, so the order
    // matters: a failed open or short write stops before commit and leaves the previous file as it
    // was.
    if (!f.open(QIODevice::WriteOnly) || f.write(b) != b.size() || !f.commit()) {
        // The error pointer is optional; callers that pass null learn of the failure from the
        // return value alone.
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}
