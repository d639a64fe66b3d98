#pragma once
// The auxiliary module's context window without its widgets: the supervisor
// state of the module, the comparison of the blocks fitted in its five slots
// with the configured ones (slot buttons, their labels and colours, the
// "ИНТЕРФЕЙСЫ" branch), the module's fixed tree, which block window a slot
// or a node opens, the confirmation texts of every write to the module and
// its blocks, the receiver-2 coefficient and its state file.
//
// Block windows are opened for a slot, never for a name: kinds 71 and 72 are
// both named "УМ-03", so a name cannot tell two amplifiers apart.
#include "exchange/forms.h"
#include "exchange/slots.h"
#include "ident/access.h"
#include "model/format.h"
#include "model/info.h"
#include "model/records_bmk.h"
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

// --- Supervisor state ------------------------------------------------------

// MODE.SUPER: "MODE_STOP", "ВВЕДЁН", "ВЫВЕДЁН", "ГОТОВ", "ТЕСТ"; other "MODE_STOP".
QString BMK_MODE_TEXT(uint8_t mode);
TLed_sost BMK_MODE_LAMP(uint8_t mode);
// CONDITION.SUPER: "СТОП", "ПА", "КЧ", "ИНИЦ.", "ГОТОВ"; other "СТОП".
QString BMK_CONDITION_TEXT(uint8_t condition);

extern const std::array<const char*, 16> BMK_ALARM_ITEMS;   // ALARM.SUPER, bit 0 first
extern const std::array<const char*, 16> BMK_WARNING_ITEMS; // WARNING.SUPER, bit 0 first

inline constexpr int BMK_SUPER_GROUP_SMALL = 55;  // both lists hidden
inline constexpr int BMK_SUPER_GROUP_LARGE = 265; // a list shown
inline const QString BMK_CONTEXT_STATUS = QStringLiteral("состояние ТЧ БМК");

struct TBmkContextView {
    QString version; // "Версия ТЧ БМК : 2.2"
    QString mode;    // "Режим: ВВЕДЁН"
    TLed_sost lamp = GRAY_LED;
    QString condition;  // "Состояние ГОТОВ"
    uint16_t alarm = 0; // the list shows while not 0; item i checked for bit i
    uint16_t warning = 0;
    int groupHeight = BMK_SUPER_GROUP_SMALL;
    friend bool operator==(const TBmkContextView&, const TBmkContextView&) = default;
};
TBmkContextView BMK_CONTEXT_VIEW(const TContext& c, const QLocale& loc = formatLocale());

// The settings block is read again after every change of the module's
// condition: true when `condition` differs from the one last seen (which is
// then updated), the link is up and no save run owns the exchange.
bool BMK_CONDITION_REREAD(uint8_t condition, uint8_t& lastSeen, bool linked, bool saving);

// --- Taking the module into and out of work ------------------------------------

// "wrSetWorkBmk" and "wrSetIdleBmk": FE 0D and the service mask.
inline const QByteArray BMK_WORK_PAYLOAD = QByteArray::fromHex("fe0d1f");
inline const QByteArray BMK_IDLE_PAYLOAD = QByteArray::fromHex("fe0d01");
inline const QString BMK_VVOD_CAPTION = QStringLiteral("Ввести БМК");
inline const QString BMK_VIVOD_CAPTION = QStringLiteral("Вывести БМК");
// "Ввести БМК" is offered while the module is not in work, "Вывести БМК"
// while it is not out of work (both only while the terminal answers).
bool BMK_VVOD_ENABLED(const TContext& bmk, bool linked);
bool BMK_VIVOD_ENABLED(const TContext& bmk, bool linked);
// "Вывести БМК": the take-out dialog over the module's own mode, with the
// access lock the terminal's take-out uses. Nothing when the module is out of
// work already; at once when the code was given before in this run;
// otherwise the question, then the password dialog proposing the passport's
// user name ("Неавторизованный пользователь" when it has none), then
// queueSetIdle or the wrong-code message. Only the module is taken out: the
// control unit stays in whatever mode it is.
TTakeOut BMK_TAKE_OUT(TAccess& access, const TContext& bmk, const TInfo& info, QString& SUSERNAME, const TAccessUi& ui,
    const std::function<void()>& queueSetIdle);
// The writes of the module's settings blocks and its blocks' settings are
// offered only while the module is out of work (MODE.SUPER = 2).
bool BMK_TAKEN_OUT(const TContext& bmk);

// --- Slots -------------------------------------------------------------------

enum class TBmkSlotState { match, mismatch, missing, extra, empty };
TBmkSlotState BMK_SLOT_STATE(uint8_t fitted, uint8_t configured);

inline constexpr TBgr BMK_COLOR_FITTED = BGR_GREEN;      // 0x008000
inline constexpr TBgr BMK_COLOR_CONFIGURED = BGR_MAROON; // 0x000080

// The slot button ("pan_slot" 1…5) and the label under it. A colour left
// empty keeps the control's colour. `kind` is the block the button and the
// tree node stand for: the fitted one, or the configured one when missing.
struct TBmkSlotView {
    TBmkSlotState state = TBmkSlotState::empty;
    QString button;
    std::optional<TBgr> buttonColor;
    QString label;
    std::optional<TBgr> labelColor;
    uint8_t kind = 0;
    bool treeNode = false; // listed under "ИНТЕРФЕЙСЫ"
    friend bool operator==(const TBmkSlotView&, const TBmkSlotView&) = default;
};
TBmkSlotView BMK_SLOT_VIEW(uint8_t fitted, uint8_t configured);

// A child of "ИНТЕРФЕЙСЫ": its text and the slot and kind it opens.
struct TBmkTreeEntry {
    QString text;
    int slot = 0;
    uint8_t kind = 0;
    friend bool operator==(const TBmkTreeEntry&, const TBmkTreeEntry&) = default;
};

struct TBmkFormularsView {
    std::array<TBmkSlotView, N_SLOTS_BMK> slotViews{};
    std::vector<TBmkTreeEntry> tree;             // in slot order
    std::array<QString, N_SLOTS_BMK> names;      // GETNAME_BMK: the fitted names
    std::array<QString, N_SLOTS_BMK> paramNames; // GETPARAMNAME_BMK: the configured names
    friend bool operator==(const TBmkFormularsView&, const TBmkFormularsView&) = default;
};
// REFRESH_FORMULARS: nothing when every fitted slot 0…4 is empty (the display
// is left as it was).
std::optional<TBmkFormularsView> BMK_FORMULARS_VIEW(const TFormulars& fitted, const TParam_bmk& configured);
inline const QString BMK_FORMULARS_PANEL0 = QStringLiteral("Прочитаны : ");
inline const QString BMK_FORMULARS_PANEL2 = QStringLiteral("формуляры БМК");

// --- Block windows -----------------------------------------------------------

enum class TBmkBlock { none, um, vch1, vch2 };
// By kind: 64 and 67…72 the amplifier, 65 "ВЧ2", 66 "ВЧ1".
TBmkBlock BMK_BLOCK_OF_KIND(uint8_t kind);
// The block window a slot 0…4 holding `kind` opens. "ВЧ2" answers at the
// fixed station 17 (16 + slot 1), so it is read and written only in slot 1.
TBmkBlock BMK_BLOCK_OF_SLOT(int slot, uint8_t kind);
// REQ_BLOCK_FROM_SLOT: the block the read-all reads for slot 0…4, by the
// configured kind; none for a slot above 4, an empty slot or another kind.
TBmkBlock BMK_READ_BLOCK(const TParam_bmk& configured, int slot);
// A click on slot button `slot`: the amplifier opens from slots 0, 3 and 4,
// "ВЧ2" from slot 1, "ВЧ1" from slot 2, nothing from an empty button.
TBmkBlock BMK_SLOT_BUTTON_OPENS(int slot, const TBmkSlotView& view);
// The slot a view action without a slot ("Блок УМ", "Блок ВЧ1", "Блок ВЧ2")
// opens its window on: the first slot whose fitted block — or, where nothing
// is fitted, whose configured block — is of that kind; -1 when there is none.
int BMK_SLOT_OF_BLOCK(const TFormulars& fitted, const TParam_bmk& configured, TBmkBlock b);
// The form of a block window.
std::optional<TFormId> BMK_BLOCK_FORM(TBmkBlock b);
// A block window may write to `slot` only while that slot still holds its kind.
bool BMK_SLOT_HOLDS(const TFormulars& fitted, int slot, TBmkBlock b);

// FILENAME_FROM_SLOT_BMK: the archive key of the block fitted in slot 0…4.
QString BMK_FILENAME_FROM_SLOT(const TFormulars& fitted, int slot, bool context);

// The module's fixed tree, in building order.
enum class TBmkWindow { none, param, prd, prm, pa_prm };
struct TBmkTreeNodeDef {
    const char* text;
    int level; // 0 root, 1 group, 2 leaf
    TBmkWindow opens;
};
extern const std::array<TBmkTreeNodeDef, 9> BMK_TREE_NODES;
inline constexpr const char* BMK_TREE_INTERFACES = "ИНТЕРФЕЙСЫ";
inline constexpr int BMK_TREE_START_NODE = 2; // "ОБЩЕЕ"

// --- Write confirmations -------------------------------------------------------

struct TBmkTicket {
    const char* id;
    TFormId window;
    int panel;
    const char* text;
    bool hideProgress;
    // After this confirmation: read the module's context again (its mode
    // enables the writes), or read the line-filter coefficients back.
    const char* followUp;
};
extern const std::array<TBmkTicket, 13> BMK_TICKETS;
// TICKET_BMK: the confirmation of a write; nothing for function 76 and for
// identifiers that are not the module's.
const TBmkTicket* BMK_TICKET(const QString& id, uint8_t func);

// --- Receiver-2 coefficient ("Коэффициенты в ТЧ") -------------------------------

inline const QString BMK_KOEF_TCH_ACTION = QStringLiteral("Коэффициенты в ТЧ");
// "rdKoef_prm2" answer (4 bytes): word 1 / 100; nothing for another size.
std::optional<double> BMK_KOEF_PRM2(const uint8_t* data, size_t n);
// The stored record's coefficient.
inline double BMK_KOEF_PRM2(const TKoefPrm2& r)
{
    return r.K100 / 100.0;
}
// "k = 1.234"
QString BMK_KOEF_TEXT(double k, const QLocale& loc = formatLocale());
// "DEF_INI_FILE_bmk_tch.dat" in the files folder.
QString BMK_TCH_FILE(const QString& filesFolder);
inline constexpr double BMK_KOEF_DEFAULT = 1.0;
// Exactly 8 bytes, a finite double low byte first; otherwise `koef` keeps its value.
bool LOAD_BMK_TCH(const QString& path, double& koef);
bool SAVE_BMK_TCH(const QString& path, double koef, QString* error = nullptr);
