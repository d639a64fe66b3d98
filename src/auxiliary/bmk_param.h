#pragma once
// The auxiliary module's settings window ("ТЧ БМК") without its widgets: the
// five slot choices packed into and unpacked from the settings block, the
// amplifier-type choice that rewrites them, and the derived section
// "Параметры секции БМК" — the module's variant, its cipher and its frequency
// plan — rebuilt from the stored blocks of the other windows, with the plan
// as data the window draws. Also the window's listing rows.
#include "exchange/slots.h"
#include "model/combo.h"
#include "model/entry.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/records_bmk.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>
#include <vector>

// --- Slot choices and the settings block ---------------------------------------

// "Слот 1" … "Слот 5": items and the kind codes they stand for.
const TComboDef& BMK_SLOT_DEF(int slot);
inline const QStringList BMK_SLOT_CAPTIONS = {QStringLiteral("Слот 1"), QStringLiteral("Слот 2"),
    QStringLiteral("Слот 3"), QStringLiteral("Слот 4"), QStringLiteral("Слот 5")};

struct TBmkParamState {
    // A configured code that a slot's list cannot show is "код N" and goes
    // back unchanged.
    std::array<TComboState, N_SLOTS_BMK> slot{};
    friend bool operator==(const TBmkParamState&, const TBmkParamState&) = default;
};
void UNPACK_PARAM_BMK(const TParam_bmk& p, TBmkParamState& s);
// TRESTART ← 2, PUSTO as read, slots 0…4 from the choices with VERSION 0,
// slots 5…7 zero. The checksum word is added by BMK_BLOCK_BYTES.
TPackResult PACK_PARAM_BMK(const TBmkParamState& s, TParam_bmk& p);
// The user's choice of "Тип усилителя мощности" (TIPLUM item) sets the
// amplifier slotChoices: 1 → "Слот 1" "УМ-40"; 2, 3, 4 → "Слот 4" "УМ-40-00",
// "УМ-40-02", "УМ-40-03"; the other amplifier slots "Отсутствует"; "-" (0)
// empties all three. Showing a block never runs it.
void BMK_APPLY_AMPLIFIER_TYPE(int tiplumItem, TBmkParamState& s);
inline const QString BMK_TIPLUM_CAPTION = QStringLiteral("Тип усилителя мощности");
// "Коэффициент = 1.234": PUSTO as a 24-bit code / 10000.
QString BMK_PUSTO_TEXT(const TParam_bmk& p, const QLocale& loc = formatLocale());

// --- The derived section -------------------------------------------------------

inline const QStringList BMK_TYPE_ITEMS = {QStringLiteral("-"), QStringLiteral("Только прием"),
    QStringLiteral("Только передача"), QStringLiteral("Передача и прием на сближенных частотах"),
    QStringLiteral("Передача и прием на разнесенных частотах"),
    QStringLiteral("Передача с уровнем 49 дБм (исп. две секции БМК)"),
    QStringLiteral("Передача с уровнем 49 дБм и ПРИЕМ на сближенных частотах"),
    QStringLiteral("Специальное исполнение")};
inline const QStringList BMK_SPECIAL_ITEMS = {QStringLiteral("-"),
    QStringLiteral("Трехконцевой приемопередатчик ВЧ: канал в полосе 4 кГц"),
    QStringLiteral("Приемник сигналов от двух передатчиков в полосе 4 кГц "),
    QStringLiteral("Трехконцевой ВЧ калал:  АКА \"Ивол\" Тх и АК \"ЛарГОН\"  в полосе 8 кГц"),
    QStringLiteral("Приемник сигналов от двух передатчиков в полосе 8 кГц ")};
inline const QStringList BMK_PLANF_ITEMS = {QStringLiteral("прием в полосе 0..4 кГц"),
    QStringLiteral("передача в полосе 0..4 кГц"), QStringLiteral("прием и передача в полосе 2 + 2 = 4 кГц"),
    QStringLiteral("прием и передача в полосе 4 + 4 = 8 кГц"), QStringLiteral("трехконцевой ВЧ канал в полосе 4 кГц"),
    QStringLiteral("трехконцевой ВЧ канал в полосе 8 кГц")};
inline const QStringList BMK_NUM_ITEMS = {
    QStringLiteral("-"), QStringLiteral("ПС А (№ 1)"), QStringLiteral("ПС Б (№ 2)"), QStringLiteral("ПС В (№ 3)")};
inline const QStringList BMK_DFPRD_ITEMS = {QStringLiteral("2 кГц"), QStringLiteral("4 кГц")};
inline const QStringList BMK_DFPRM_ITEMS = {
    QStringLiteral("2 кГц"), QStringLiteral("4 кГц"), QStringLiteral("8 кГц"), QStringLiteral("2+4 кГц")};
inline const QStringList BMK_TIPLUM_ITEMS = {QStringLiteral("-"), QStringLiteral("УМ-40-00  в. 1.0...1.3  (40 Вт)"),
    QStringLiteral("УМ-40-00  в. 1.5, 2.5  (40 Вт)"), QStringLiteral("УМ-40-02  в. 2.х (40 Вт)"),
    QStringLiteral("УМ-40-03  в. 3.х (40/80 Вт)")};
inline const QStringList BMK_DFGUARD_ITEMS = {QStringLiteral("Отсутствует (смежные полосы прм и прд)"),
    QStringLiteral("Разнос частот прд и прм 4 кГц"), QStringLiteral("Разнос частот прд и прм 8 кГц")};
inline const QString BMK_SMESH_CAPTION = QStringLiteral("Смещение Fпч");
inline const QString BMK_DFGUARD_CAPTION = QStringLiteral("Охранная полоса");

// The controls of "Параметры секции БМК" (named as in TConfBmk). A choice of
// −1 has nothing selected. The frequencies are the texts of their edits, in
// whole kHz.
struct TBmkDerived {
    int TYPEBMK = 0;
    int PLANF = -1;
    int NUM = 0;
    int DFPRD = -1;
    QString FPRD;
    bool INVPRD = false;
    int TIPLUM = 0;
    int DFPRM = -1;
    QString FPRM;
    bool INVPRM = false;
    bool SMESH = false;
    int DFGUARD = -1;
    int TYPESPECIAL = 0;
    friend bool operator==(const TBmkDerived&, const TBmkDerived&) = default;
};

// What the derived section is rebuilt from: the stored blocks.
struct TBmkDerivedInputs {
    TParam_bmk param; // the configured kinds
    TParamBmkPrm prm; // the receiver's mode choice
    TParam_vch2 vch2; // FPRM, and its receiver type, shift and inversion
    TParamBmkPrd prd; // the carrier and channel 1's spectrum
};
// Rebuilds d from the blocks (values the rules leave alone keep what d
// held). False, d untouched, while all five configured slots are empty.
// The plan is then redrawn by BMK_PLAN.
bool BMK_DERIVE(const TBmkDerivedInputs& in, TBmkDerived& d);

// --- The frequency plan --------------------------------------------------------

// Four columns of 168 pixels in a 672 × 128 picture framed by (14, 46)–(690, 178).
inline constexpr int BMK_PLAN_COLUMNS = 4;
inline constexpr int BMK_PLAN_COLUMN_WIDTH = 168;
inline constexpr int BMK_PLAN_LEFT = 14, BMK_PLAN_TOP = 46, BMK_PLAN_RIGHT = 690, BMK_PLAN_BOTTOM = 178;

enum class TPlanPicture { none, direct, inverse, guard, separation };
struct TPlanColumn {
    TPlanPicture picture = TPlanPicture::none;
    QString legend; // "Полоса приема", "Охранная полоса", "Разнос частот\nпрм и прд", …
    QString lowEdge;  // "20 кГц"
    QString highEdge; // "24 кГц"
    QString carrier;  // "20 + Fкс", "24 - Fкс"; sub-band offsets in the three-end channels
    friend bool operator==(const TPlanColumn&, const TPlanColumn&) = default;
};
struct TBmkPlan {
    bool visible = false;            // the plan panel
    bool rxGroup = false;            // receiver controls
    bool txGroup = false;            // transmitter controls
    bool guard = false;              // the guard-band choice
    bool rxFrequencyEditable = true; // false while the receiver frequency is computed
    QString cipher;                  // LShifr
    std::array<TPlanColumn, BMK_PLAN_COLUMNS> columns{};
    friend bool operator==(const TBmkPlan&, const TBmkPlan&) = default;
};
// Redraws the plan from the section; as the window does, some layouts also
// set section values (NUM, PLANF, forced widths, the computed receiver
// frequency), which are written back into d.
TBmkPlan BMK_PLAN(TBmkDerived& d);

// --- The settings window's listing ------------------------------------------------

// The rows of LISTING_PARAM: the picture marker, the module's section, the
// transmitter's and the receiver's; gains come from the "ВЧ2" block and the
// receiver block.
std::vector<TListParam> LISTING_BMK_PARAM(const TBmkParamState& slotChoices, const TBmkDerived& d, const TBmkPlan& plan,
    const TParam_vch2& vch2, const TParamBmkPrm& prm);
