#pragma once
// The rack's eight slots as the main window shows them: the name of the block
// in each slot, whether it is what the configuration asks for, the captions
// and colours of the slot row, the "ИНТЕРФЕЙСЫ" branch of the device tree, and
// which window a slot name or a tree node opens. The window only applies what
// these functions return.
#include "exchange/forms.h"
#include "exchange/state.h"
#include "model/device_image.h"
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

// A colour as the terminal's windows have always named it: 0xBBGGRR.
using TBgr = uint32_t;
inline constexpr TBgr BGR_BLACK = 0x000000;
inline constexpr TBgr BGR_GREEN = 0x008000;
inline constexpr TBgr BGR_MAROON = 0x000080;
inline constexpr TBgr BGR_BLUE = 0xFF0000;
inline constexpr TBgr BGR_RED = 0x0000FF;
inline constexpr TBgr BGR_OLIVE = 0x008080;
inline constexpr TBgr BGR_FUCHSIA = 0xFF00FF;
inline constexpr TBgr BGR_WHITE = 0xFFFFFF;
inline constexpr TBgr BGR_LIME = 0x00FF00;
inline constexpr TBgr BGR_CREAM = 0xF0FBFF; // the main window's background

// The block name shown for a kind code in slot 0…7 ("ВХ3" for a ВХ block in
// the third slot); the empty text for a kind without a name.
QString SLOT_NAME(uint8_t tip, int slot);

// How a slot's reported block compares with the configured one.
enum TSlotState : int {
    SLOT_AS_CONFIGURED = 1,  // reported = configured, not empty
    SLOT_WRONG_BLOCK = 2,    // both present, different
    SLOT_MISSING = 3,        // configured but not reported
    SLOT_EMPTY = 4,          // neither
    SLOT_NOT_CONFIGURED = 5, // reported but not configured
    SLOT_RESERVED = 6,       // configured as "БР" or "БИ2", whatever is reported
};
TSlotState SLOT_STATE(uint8_t reported, uint8_t configured);

// What the slot row and the tree show for one slot. A colour left empty keeps
// whatever the control had before.
struct TSlotView {
    TSlotState state = SLOT_EMPTY;
    QString button;
    std::optional<TBgr> buttonColor;
    QString label;
    std::optional<TBgr> labelColor;
    QString treeNode; // empty: no node in the "ИНТЕРФЕЙСЫ" branch
    friend bool operator==(const TSlotView&, const TSlotView&) = default;
};
TSlotView SLOT_VIEW(uint8_t reported, uint8_t configured, int slot);

// REFRESH_FORMULARS: fills GETNAME and GETPARAMNAME from the reported and the
// configured formulars, the slot entries of ARR_SER, and returns the view of
// every slot.
std::array<TSlotView, N_SLOTS> REFRESH_SLOTS(TDeviceImage& d);
// The "ИНТЕРФЕЙСЫ" children in slot order (slots without a name add none).
QStringList INTERFACE_NODES(const std::array<TSlotView, N_SLOTS>& views);

// The interface-block windows a slot name can open.
enum class TBlockWindow { NONE, IN, IN16, OUT, OUT16, SIGN, BOI, SDH, MMO, TA_ATS };

// A block window to open, with the slot it will own.
struct TSlotOpen {
    TBlockWindow block = TBlockWindow::NONE;
    int slot = -1;
    friend bool operator==(const TSlotOpen&, const TSlotOpen&) = default;
};
// The slot-button click: the window opens on the slot that carries the name;
// the window is named by the name's first matching prefix ("ВХ16", "ВХ",
// "ВЫХ16", "ВЫХ", "СИГН") or the name itself ("БОИ", "ЦК SDH", "ММО",
// "ТА/АТС"). Nothing opens for "БР", "БИ2", the other kinds, or a name no
// slot carries (slot -1).
TSlotOpen GO_INTERFASE(const TDeviceImage& d, const QString& name);
TBlockWindow blockWindowOfName(const QString& name);

// True while a read-all or save-everything run owns the exchange: the block
// windows then neither open nor read.
bool SAVE_RUN_ACTIVE(const TExchangeState& s, const TDeviceImage& d);

// Opening the listing window offers to save every parameter only when the
// window was closed, the terminal answers and no save runs or is due (one the
// user agreed to, or the start's save question still to come): the save fills
// the listing, and a second one would only start it over.
bool listingOffersSave(
    bool wasShown, bool linked, bool savePromptPending, const TExchangeState& s, const TDeviceImage& d);

// The device tree's fixed part, in building order: root "БУК", its level-1
// nodes and their children, and last the "Files" node.
struct TTreeNodeDef {
    const char* text;
    int level;          // 0 root, 1 group, 2 leaf
    const char* action; // view action the node opens; empty: none
};
inline constexpr const char* TREE_ROOT = "БУК";
inline constexpr const char* TREE_INTERFACES = "ИНТЕРФЕЙСЫ";
inline constexpr const char* TREE_FILES = "Files";
extern const std::array<TTreeNodeDef, 22> TREE_NODES;
// Index in TREE_NODES of the node selected after building ("ОБЩЕЕ").
inline constexpr int TREE_START_NODE = 2;

// What selecting a tree node opens.
struct TTreeOpen {
    QString action;                          // a fixed node's view action
    TBlockWindow block = TBlockWindow::NONE; // an interface node's window
    QString caption;                         // the block window's caption (the node's text)
    int slot = -1;                           // the slot that window will own
    friend bool operator==(const TTreeOpen&, const TTreeOpen&) = default;
};
// By the node's text (and, for the interface branch, its parent's): fixed
// nodes name their action; "ВХ1"…"ВХ4", "ВХ16_1"…, "ВЫХ1"…, "ВЫХ16_1"…"_4"
// open on slot number − 1; "СИГН" on the slot that carries it (the last slot
// when none is named so); "ЦК SDH", "БОИ", "ММО" and "ТА/АТС" on the slot
// that carries them, and only in slots 4…6.
TTreeOpen TREE_NODE_OPEN(const TDeviceImage& d, const QString& parent, const QString& text);

// Tree image index: a node with children shows 0 collapsed and, expanded, 7
// in the "Files" branch and 1 elsewhere; a leaf shows 6 when selected, else 5
// in the "Files" branch and 2 elsewhere.
int TREE_IMAGE(bool hasChildren, bool expanded, bool selected, bool inFiles);

// The channel-module views follow the configuration block: "ТЧ ПРМ",
// "ТЧ ПРД", "ВХ ПРД" and the auxiliary module need the high-frequency channel
// on a command service; "ЦК ПРМ"/"ЦК ПРД" a "ЦК SDH" block and "ОК ПРМ"/
// "ОК ПРД" a "БОИ" block in slot 5, 6 or 7. Any other action: true.
bool VIEW_ENABLED(const TDeviceImage& d, const QString& action);

// The interface-block and auxiliary-module windows: they neither open nor
// read while a save run owns the exchange.
bool IS_BLOCK_WINDOW(TFormId form);
TFormId BLOCK_FORM(TBlockWindow block);
