/*
 * Turns the type codes of the rack's slots, reported and configured, into names, button views and
 * tree nodes, and turns a chosen name back into a window and a slot. The names tie the two
 * directions together: REFRESH_SLOTS stores what SLOT_NAME gives in the device image, and
 * GO_INTERFASE and TREE_NODE_OPEN later recognise windows by the same texts. A name changed in
 * SLOT_NAME must therefore change in the lookup tables too. The rest holds the fixed part of the
 * tree and the rules for which views and save offers are available.
 */
#include "exchange/slots.h"

QString SLOT_NAME(uint8_t tip, int slot)
{
    // Slots count from 0 and names from 1: I_VH16 in slot 2 becomes "ВХ16_3". Types named without
    // a number look the same in whichever slot they sit.
    const QString n = QString::number(slot + 1);
    switch (tip) {
    case I_VIH:
        return QStringLiteral("ВЫХ") + n;
    case I_RZ:
        return QStringLiteral("РЗ");
    case I_BCTM:
        return QStringLiteral("ТМ");
    case I_SIGN:
        return QStringLiteral("СИГН");
    case I_VH:
        return QStringLiteral("ВХ") + n;
    case I_BOI:
        return QStringLiteral("БОИ");
    case I_NCH:
        return QStringLiteral("НЧ");
    case I_CS:
        return QStringLiteral("ЦС") + n;
    case I_AUTS:
        return QStringLiteral("ТА/АТС");
    case I_SDH:
        return QStringLiteral("ЦК SDH");
    case I_MMO:
        return QStringLiteral("ММО");
    case I_BR:
        return QStringLiteral("БР");
    case I_VIH16:
        return QStringLiteral("ВЫХ16_") + n;
    case I_VH16:
        return QStringLiteral("ВХ16_") + n;
    case I_SIGN_K:
        return QStringLiteral("СИГН-К");
    case I_BI2:
        return QStringLiteral("БИ2");
    default:
        // An unknown type has an empty name, which INTERFACE_NODES leaves out of the tree.
        return {};
    }
}

TSlotState SLOT_STATE(uint8_t reported, uint8_t configured)
{
    // Tested first, so a slot configured as one of these is reserved whatever it reports; with
    // nothing reported it would otherwise count as missing.
    if (configured == I_BR || configured == I_BI2)
        return SLOT_RESERVED;
    // In both arguments 0 stands for no block. From here on the four combinations of zero and
    // non-zero are told apart.
    if (reported != 0 && configured != 0)
        return reported == configured ? SLOT_AS_CONFIGURED : SLOT_WRONG_BLOCK;
    if (configured != 0)
        return SLOT_MISSING;
    if (reported != 0)
        return SLOT_NOT_CONFIGURED;
    return SLOT_EMPTY;
}

TSlotView SLOT_VIEW(uint8_t reported, uint8_t configured, int slot)
{
    const QString r = SLOT_NAME(reported, slot);
    const QString c = SLOT_NAME(configured, slot);
    TSlotView v;
    v.state = SLOT_STATE(reported, configured);
    // The tree shows what is really in the rack; the configured name stands in only where the
    // block is missing.
    v.treeNode = v.state == SLOT_MISSING ? c : r;
    switch (v.state) {
    case SLOT_AS_CONFIGURED:
        v.button = r;
        v.buttonColor = BGR_GREEN;
        break;
    // The button names the block found and the label the one expected: I_VIH reported and I_VH
    // configured in slot 1 give the button "ВЫХ2" and the label "ВХ2".
    case SLOT_WRONG_BLOCK:
        v.button = r;
        v.buttonColor = BGR_GREEN;
        v.label = c;
        break;
    case SLOT_MISSING:
        v.button = c;
        v.buttonColor = BGR_MAROON;
        break;
    case SLOT_EMPTY:
        break;
    // A block that nobody configured gets a label and no button.
    case SLOT_NOT_CONFIGURED:
        v.label = r;
        v.labelColor = BGR_MAROON;
        break;
    case SLOT_RESERVED:
        v.button = c;
        v.labelColor = BGR_BLUE;
        break;
    }
    return v;
}

// Besides building the views this rewrites the image's names, so it has to run again after the
// reported or configured types change, or the names stay those of the old types.
std::array<TSlotView, N_SLOTS> REFRESH_SLOTS(TDeviceImage& d)
{
    std::array<TSlotView, N_SLOTS> views;
    for (size_t i = 0; i < N_SLOTS; ++i) {
        const int slot = int(i);
        const uint8_t r = d.GETFORMULARS[i].TIP;
        const uint8_t c = d.GETPARAMFORMULAR(slot).TIP;
        d.GETNAME[i] = SLOT_NAME(r, slot);
        d.GETPARAMNAME[i] = SLOT_NAME(c, slot);
        // Takes the configured name stored on the line above, so the order of the two matters.
        d.INITARRINT(slot, c, d.GETPARAMNAME[i], false);
        views[i] = SLOT_VIEW(r, c, slot);
    }
    return views;
}

QStringList INTERFACE_NODES(const std::array<TSlotView, N_SLOTS>& views)
{
    QStringList nodes;
    // Slot order is kept and equal names are not merged: two slots with the same unnumbered type
    // give two equal nodes.
    for (const TSlotView& v : views)
        if (!v.treeNode.isEmpty())
            nodes << v.treeNode;
    return nodes;
}

bool SAVE_RUN_ACTIVE(const TExchangeState& s, const TDeviceImage& d)
{
    // The flag counts on its own because TReadAll::aReadAll sets it before the first stage is
    // under way.
    return s.STAGE_REQ != 0 || d.FLAG_SAVE_ALL;
}

bool listingOffersSave(
    bool wasShown, bool linked, bool savePromptPending, const TExchangeState& s, const TDeviceImage& d)
{
    // FLAG_NEED_SAVE_ALL means the user has already agreed in the save prompt, and a pending
    // prompt is about to ask; in both cases a second offer would repeat the question.
    return !wasShown && linked && !savePromptPending && !SAVE_RUN_ACTIVE(s, d) && !s.FLAG_NEED_SAVE_ALL;
}

TSlotOpen GO_INTERFASE(const TDeviceImage& d, const QString& name)
{
    const int slot = d.GETSLOT_FROM_NAME(name);
    // A name that no slot carries gives the default result, without a window.
    if (slot < 0 || slot >= int(N_SLOTS))
        return {};
    return {blockWindowOfName(name), slot};
}

TBlockWindow blockWindowOfName(const QString& name)
{
    if (name == QStringLiteral("БР") || name == QStringLiteral("БИ2"))
        return TBlockWindow::NONE;
    // The first match wins, so a longer prefix must stand before the shorter one it contains:
    // "ВХ16_2" also starts with "ВХ" and would open the wrong window if the two were swapped.
    // "СИГН" takes in "СИГН-К" as well.
    static const std::array<std::pair<const char*, TBlockWindow>, 5> prefixes = {{
        {"ВХ16", TBlockWindow::IN16},
        {"ВХ", TBlockWindow::IN},
        {"ВЫХ16", TBlockWindow::OUT16},
        {"ВЫХ", TBlockWindow::OUT},
        {"СИГН", TBlockWindow::SIGN},
    }};
    for (const auto& [prefix, window] : prefixes)
        if (name.startsWith(QString::fromUtf8(prefix)))
            return window;
    if (name == QStringLiteral("БОИ"))
        return TBlockWindow::BOI;
    if (name == QStringLiteral("ЦК SDH"))
        return TBlockWindow::SDH;
    if (name == QStringLiteral("ММО"))
        return TBlockWindow::MMO;
    if (name == QStringLiteral("ТА/АТС"))
        return TBlockWindow::TA_ATS;
    return TBlockWindow::NONE;
}

// The number is the node's depth. TREE_NODE_OPEN finds the action by text among the nodes of depth
// 2, so those texts must differ from one another. The action names are also the ones VIEW_ENABLED
// tests, so a renamed action has to change in both places.
const std::array<TTreeNodeDef, 22> TREE_NODES = {{
    {TREE_ROOT, 0, ""},
    {"СОСТОЯНИЕ", 1, ""},
    {"ОБЩЕЕ", 2, ""},
    {"ИНДИКАЦИЯ", 2, "aViewIndik"},
    {"ПА ПРМ", 2, "aViewPaPrm"},
    {"ПА ПРД", 2, "aViewPaPrd"},
    {"СВЯЗЬ", 2, "aViewKd"},
    {"ПАРАМЕТРЫ", 1, ""},
    {"БЛАНК УСТАВОК", 2, "aViewList"},
    {"КОНФИГУРАЦИЯ", 2, "aViewParam"},
    {"МАРШРУТИЗАТОР", 2, "aViewRouter"},
    {"ТЧ ПРМ", 2, "aViewTchIn"},
    {"ТЧ ПРД", 2, "aViewTchOut"},
    {"ВХ ПРД", 2, "aViewVh"},
    {"ЦК ПРМ", 2, "aViewDkIn"},
    {"ЦК ПРД", 2, "aViewDkOut"},
    {"ОК ПРМ", 2, "aViewOkIn"},
    {"ОК ПРД", 2, "aViewOkOut"},
    {"СОБЫТИЯ", 1, ""},
    {"ВСЕ СОБЫТИЯ", 2, "aViewEvent"},
    {TREE_INTERFACES, 1, ""},
    {TREE_FILES, 1, ""},
}};

namespace {
// "ВХ3" → (IN, 2) for the discrete blocks of the first four slots.
std::optional<std::pair<TBlockWindow, int>> discreteNode(const QString& text)
{
    static const std::array<std::pair<const char*, TBlockWindow>, 4> kinds = {{
        {"ВХ16_", TBlockWindow::IN16},
        {"ВЫХ16_", TBlockWindow::OUT16},
        {"ВХ", TBlockWindow::IN},
        {"ВЫХ", TBlockWindow::OUT},
    }};
    for (const auto& [prefix, window] : kinds) {
        const QString p = QString::fromUtf8(prefix);
        // The text must be the prefix plus exactly one character, so "ВХ16_3" cannot pass as "ВХ"
        // and the order of the table does not matter here.
        if (text.size() == p.size() + 1 && text.startsWith(p)) {
            const QChar digit = text.back();
            // Digits 1 to 4 become slots 0 to 3; "ВХ5" is turned down and opens nothing.
            if (digit >= QLatin1Char('1') && digit <= QLatin1Char('4'))
                return std::pair{window, digit.unicode() - '1'};
        }
    }
    return std::nullopt;
}
} // namespace

TTreeOpen TREE_NODE_OPEN(const TDeviceImage& d, const QString& parent, const QString& text)
{
    TTreeOpen open;
    // Under the interfaces node the text is a block's name and leads to a slot and a window;
    // elsewhere it is a fixed node's text and leads to an action.
    if (parent == QString::fromUtf8(TREE_INTERFACES)) {
        open.caption = text;
        // The slot comes from the digit in the text, without asking the image; the other blocks
        // carry no number and are looked up there.
        if (const auto node = discreteNode(text)) {
            open.slot = node->second;
            open.block = node->first;
        } else if (text == QStringLiteral("СИГН")) {
            // The slot that carries it; the last slot when none is named so.
            const int slot = d.GETSLOT_FROM_NAME(text);
            open.slot = slot >= 0 && slot < int(N_SLOTS) ? slot : 7;
            open.block = TBlockWindow::SIGN;
        } else {
            static const std::array<std::pair<const char*, TBlockWindow>, 4> named = {{
                {"ЦК SDH", TBlockWindow::SDH},
                {"БОИ", TBlockWindow::BOI},
                {"ММО", TBlockWindow::MMO},
                {"ТА/АТС", TBlockWindow::TA_ATS},
            }};
            for (const auto& [name, window] : named) {
                if (text != QString::fromUtf8(name))
                    continue;
                const int slot = d.GETSLOT_FROM_NAME(text);
                // These blocks open only from slots 4 to 6. Found anywhere else, or not at all,
                // the block stays NONE and the caption is emptied below.
                if (slot >= 4 && slot <= 6) {
                    open.slot = slot;
                    open.block = window;
                }
            }
        }
        if (open.block == TBlockWindow::NONE)
            open.caption.clear();
        return open;
    }
    // The parent is not compared, and a text that is not listed leaves the action empty.
    for (const TTreeNodeDef& n : TREE_NODES)
        if (n.level == 2 && text == QString::fromUtf8(n.text))
            open.action = QString::fromUtf8(n.action);
    return open;
}

int TREE_IMAGE(bool hasChildren, bool expanded, bool selected, bool inFiles)
{
    // Children come before selection: a selected branch still shows whether it is open. Collapsed
    // is 0 both inside and outside the files part, expanded is 7 inside and 1 outside.
    if (hasChildren)
        return !expanded ? 0 : (inFiles ? 7 : 1);
    if (selected)
        return 6;
    return inFiles ? 5 : 2;
}

namespace {
// The same test as IF_VH, which decides whether the auxiliary module is read at all. The two must
// stay in step, or views would be offered for settings that were not read.
bool hasHighFrequencyChannel(const TParam& p)
{
    for (const TConfigChannel* c : {&p.PA_PRM, &p.PA_PRD})
        if (c->CH_MAIN == CHANNEL_VCH || c->CH_RESERV == CHANNEL_VCH || c->CH_ADD == CHANNEL_VCH)
            return true;
    return false;
}

bool configuredInChannelSlots(const TDeviceImage& d, uint8_t tip)
{
    // The same slots 4 to 6 that TREE_NODE_OPEN accepts for these blocks.
    for (int slot = 4; slot <= 6; ++slot)
        if (d.GETPARAMFORMULAR(slot).TIP == tip)
            return true;
    return false;
}

bool isOneOf(const QString& s, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (s == QLatin1String(n))
            return true;
    return false;
}
} // namespace

// Only the listed actions depend on the configuration; any other name, even an unknown one, is
// enabled.
bool VIEW_ENABLED(const TDeviceImage& d, const QString& action)
{
    if (isOneOf(action, {"aViewTchIn", "aViewTchOut", "aViewVh", "aViewBmk"}))
        return hasHighFrequencyChannel(d.PARAM_);
    if (isOneOf(action, {"aViewDkIn", "aViewDkOut"}))
        return configuredInChannelSlots(d, I_SDH);
    if (isOneOf(action, {"aViewOkIn", "aViewOkOut"}))
        return configuredInChannelSlots(d, I_BOI);
    return true;
}

// A new block form has to be listed here, since whatever is not listed counts as no block window.
bool IS_BLOCK_WINDOW(TFormId form)
{
    switch (form) {
    case TFormId::in:
    case TFormId::in16:
    case TFormId::out:
    case TFormId::out16:
    case TFormId::sign:
    case TFormId::sdh:
    case TFormId::boi:
    case TFormId::mmo:
    case TFormId::ta_ats:
    case TFormId::bmk_context:
    case TFormId::bmk_param:
        return true;
    default:
        return false;
    }
}

TFormId BLOCK_FORM(TBlockWindow block)
{
    switch (block) {
    case TBlockWindow::IN:
        return TFormId::in;
    case TBlockWindow::IN16:
        return TFormId::in16;
    case TBlockWindow::OUT:
        return TFormId::out;
    case TBlockWindow::OUT16:
        return TFormId::out16;
    case TBlockWindow::SIGN:
        return TFormId::sign;
    case TBlockWindow::BOI:
        return TFormId::boi;
    case TBlockWindow::SDH:
        return TFormId::sdh;
    case TBlockWindow::MMO:
        return TFormId::mmo;
    case TBlockWindow::TA_ATS:
        return TFormId::ta_ats;
    case TBlockWindow::NONE:
        break;
    }
    // NONE ends up here. The main form is not a block window for IS_BLOCK_WINDOW, so a caller can
    // tell the result from a real block.
    return TFormId::main;
}
