#pragma once
// The control unit's configuration editor without its widgets: the state of
// the controls of both pages, the item lists of every combo box and the bytes
// each item stands for, the rules that show a configuration block or a front
// panel block in those controls and pack them back, the operating-hours text,
// the plan of the rear-panel picture and the rows the editor hands to the
// settings listing. The window only copies this state to and from its
// controls, so everything here is tested without a screen.
//
// Showing a block never changes it: a stored value that no item of its combo
// box represents is shown as one more item, "код N", and written back as it
// was unless the user picks another item.
#include "model/combo.h"
#include "model/records.h"
#include <QRect>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TDeviceImage;
class TListing;



// --- Page "Уставки конфигурации секции БУК" ---

// The channel and retransmission combo boxes of the three services.
enum TChannelCombo : int {
    CB_PRM_MAIN,
    CB_PRM_RESERV,
    CB_PRM_TRANS,
    CB_PRD_MAIN,
    CB_PRD_RESERV,
    CB_PRD_TRANS,
    CB_KD_MAIN,
    CB_KD_TRANS,
    CB_KD_ADD,
    N_CHANNEL_COMBOS
};
struct TChannelComboDef {
    const char* name;  // the control's name ("cbPrm_main")
    const char* label; // its caption in the service group ("Основ.")
    TComboDef def;
    TConfigChannel TParam::*service;
    uint8_t TConfigChannel::*field;
};
const std::array<TChannelComboDef, N_CHANNEL_COMBOS>& channelCombos();

// The module-type combo box of slot 0…7 (another slot gives slot 0's).
const TComboDef& slotComboDef(int slot);

// Items of the radio group "Синхронизация часов", in order.
enum class TSynhr { off = 0, master = 1, slave = 2 };
inline const QStringList SYNHR_ITEMS = {QStringLiteral("Выключено"),
    QStringLiteral("Ведущий (перед. сигнала синхронизации)"), QStringLiteral("Ведомый (приём сигнала синхронизации)")};

inline const QString TRESTART_CAPTION = QStringLiteral("Время перезапуска, сек.");
inline const QString EXTEND_CAPTION = QStringLiteral("Выкл. контроль БМК (для секции расшир. Rx)");
inline const QString NUM_SINHRO_CAPTION = QStringLiteral("Номер сигн. синхр. (номер команды)");

// The controls of the configuration page.
struct TParamControls {
    std::array<TComboState, N_CHANNEL_COMBOS> channel{};
    std::array<TComboState, N_SLOTS> slot{};
    QString trestart = QStringLiteral("0");          // edTrestart
    bool extend = false;                             // chkExtend
    TSynhr synhr = TSynhr::off;                      // rgSynhr
    QString numCmdSinhroTime = QStringLiteral("32"); // edNumCmdSinhroTime
    // What was read, kept so that showing and writing back changes nothing:
    uint8_t extendValue = 1;    // PORT_EX stored while chkExtend is checked
    uint8_t synhrOffValue = 65; // SYNHROTIMECFG stored for "Выключено"
    friend bool operator==(const TParamControls&, const TParamControls&) = default;
};

// REFRESH_PARAM: shows the block. The synchronisation group shows
// "Выключено" unless the firmware is new and the byte names a command; the
// number edit keeps its text while synchronisation is off.
void unpackParam(const TParam& p, bool newFirmware, TParamControls& c);
// READ_PARAM: packs the controls into p. RZ is kept; CH_ALARM of every
// service, CH_ADD of the command services, CH_RESERV of the communication
// service and every slot's VERSION become 0; with old firmware the
// synchronisation byte is kept. A value that does not fit its field refuses
// the whole block: p is left as it was, false, and *whyNot names the field.
bool packParam(const TParamControls& c, bool newFirmware, TParam& p, QString* whyNot);
// The 41 bytes to send, checksum word included (also stored in p.KS).
QByteArray paramBlock(TParam& p);

// cbSlot0_tipChange: the combo with tag 1…8 stores its module type in entry
// tag − 1 of SETFORMULAR at once. False (nothing changed) for another tag.
bool applySlotChange(TParam& p, int tag, const TComboState& s);

// --- Page "Уставки ПУИ" ---

enum TPuiCombo : int {
    PUI_PROFILE,
    PUI_ASDU,
    PUI_CLASS1,
    PUI_CLASS2,
    PUI_CAUSE,
    PUI_OBJECT,
    PUI_PARITY,
    PUI_GPS,
    PUI_KMD_OVER32,
    PUI_KORR1,
    PUI_KORR2,
    PUI_KORR3,
    PUI_KORR4,
    PUI_TIME_TAG,
    N_PUI_COMBOS
};
struct TPuiComboDef {
    const char* name;    // the control's name ("cbKmd_over32")
    const char* caption; // its label
    TComboDef def;
    uint8_t TParamPui::*field;
};
const std::array<TPuiComboDef, N_PUI_COMBOS>& puiCombos();
inline const QString NUM_FOR_LN_CAPTION = QStringLiteral("Адрес в локальной сети");

struct TParamPuiControls {
    QString numForLn = QStringLiteral("1"); // edNum_for_LN
    std::array<TComboState, N_PUI_COMBOS> combo{};
    friend bool operator==(const TParamPuiControls&, const TParamPuiControls&) = default;
};

// REFRESH_PARAM_PUI.
void unpackParamPui(const TParamPui& p, TParamPuiControls& c);
// READ_PARAM_PUI; refuses like packParam (an address above 255 or not a number).
bool packParamPui(const TParamPuiControls& c, TParamPui& p, QString* whyNot);
// The 17 bytes to send, checksum word included (also stored in p.KS).
QByteArray paramPuiBlock(TParamPui& p);

// --- Texts ---

// REFRESH_NARAB: "Наработка = 3  дней, 5 часов" from the 32-bit hour count.
QString NARAB_TEXT(const std::array<uint8_t, 4>& narab);
// A version byte (× 10) as the listings note it: "в.1.5".
QString versionNote(uint8_t version);

// --- Rear-panel picture ---

// Sizes of the pictures: wide modules, narrow modules, and their height.
struct TPanelSizes {
    int w1 = 100; // wide
    int w2 = 38;  // narrow
    int h1 = 178;
};
enum class TPicList { narrow, wide };
struct TPanelPicture {
    TPicList list = TPicList::narrow;
    int index = 0;
    int x = 0;
    int y = 0;
    friend bool operator==(const TPanelPicture&, const TPanelPicture&) = default;
};
// Pictures: narrow 0 ВЫХ, 1 ВХ, 2 ЦС-ПА, 3 the control unit, 4 СИГН-К; wide
// 0 ТМ, 1 СИГН, 2 БОИ, 3 ТА/АТС, 4 ЦК SDH, 5 ММО, 6 БР, 7 НЧ.
inline constexpr int N_NARROW_PICTURES = 5;
inline constexpr int N_WIDE_PICTURES = 8;
// The picture of a module type; none for an empty slot or a type without one.
std::optional<std::pair<TPicList, int>> modulePicture(uint8_t tip);
// PAINT_BACK_PANEL(x, y): the frame around the rack and where each picture
// goes — the control unit leftmost, then slot 8 … slot 1.
QRect backPanelFrame(int x, int y, const TPanelSizes& s);
std::vector<TPanelPicture> backPanelPlan(const TFormulars& set, int x, int y, const TPanelSizes& s);

// --- Listing rows ---

// LISTING_PARAM_CONFIG: the configuration's rows, with the module versions
// last reported (GETFORMULARS), the control unit's and the front panel's.
void LISTING_PARAM_CONFIG(const TParamControls& c, const TDeviceImage& d, TListing& out);
// LISTING_PARAM_PUI.
void LISTING_PARAM_PUI(const TParamPuiControls& c, TListing& out);
// While a parameter save or a save-everything run is going on.
bool saveInProgress(const TDeviceImage& d);
// What showing the configuration does to the listing during a save: a
// listing of an earlier run is cleared, then the configuration is listed.
void listParamOnSave(const TParamControls& c, const TDeviceImage& d, TListing& out);
// The same for the front panel block (appended to the current listing).
void listParamPuiOnSave(const TParamPuiControls& c, const TDeviceImage& d, TListing& out);
