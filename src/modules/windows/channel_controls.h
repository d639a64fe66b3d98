#pragma once
// The controls the channel module windows share: the check lists a command
// mask is edited with, edits and combo boxes filled without running their
// handlers, the command grids, the mask groups of the optical and digital
// channels and the serial transmission page. They copy an editor's state
// (modules/*_editor.h) in and out; the rules stay in the core.
#include "model/combo.h"
#include "model/entry.h"
#include "model/mask.h"
#include "modules/ok_editor.h"

#include <QListWidget>
#include <QWidget>
#include <array>
#include <span>
#include <vector>

class QComboBox;
class QLineEdit;
class QTableWidget;

// Four check lists of eight commands side by side: item j of list k is bit
// 8k + j of the mask, command first + 8k + j ("ПА01"…"ПА32" or "ПА33"…"ПА64").
class TMaskChecks : public QWidget {
public:
    // name: the object name; the lists are name + "_1" … name + "_4".
    TMaskChecks(const QString& name, int first, QWidget* parent = nullptr);
    // Sets the check marks without running any handler.
    void setMask(uint32_t mask);
    uint32_t mask() const;
    QListWidget* list(int k) const { return lists_[size_t(k)]; }

private:
    std::array<QListWidget*, MASK_LISTS> lists_{};
};

// One check list of eight items; item j is bit j.
class TByteChecks : public QListWidget {
public:
    TByteChecks(const QString& name, const QStringList& items, QWidget* parent = nullptr);
    void setMask(uint8_t mask);
    uint8_t mask() const;
};

// Puts a text into an edit without running its handlers.
void setTextQuietly(QLineEdit* ed, const QString& text);
// The edit as the user left it: what was shown, with the control's text now.
TNumEdit editedText(const TNumEdit& shown, const QLineEdit* ed);
// A label and a short edit on one row of a form layout.
QLineEdit* addNumberEdit(const QString& objectName, const QString& caption, QWidget* parent, int width = 70);

// A combo box over a stored code: the fixed items and "код N" for a code no
// item stands for; nothing selected stays nothing selected.
void showComboState(QComboBox* cb, const TComboDef& def, const TComboState& s);
TComboState comboStateOf(const QComboBox* cb, const TComboDef& def);

// A read-only frequency grid: 32 rows, the command number in column 0.
// headers: the three column captions.
QTableWidget* makeCommandGrid(
    const QString& name, const QStringList& headers, int first, bool editable, QWidget* parent);
// Lets the user edit a grid made editable, or only shows it; the edit
// triggers it was made with come back.
void setGridEditable(QTableWidget* grid, bool editable);
// Sets a cell's text without running handlers (the grid's signals are blocked).
void setCellQuietly(QTableWidget* grid, int row, int column, const QString& text);
QString cellText(const QTableWidget* grid, int row, int column);

// --- The mask groups of the optical and digital channels ---

// One group box per TParam32 ("Параметры ОК1 ПРМ"), each with the check
// lists "Блокированные команды" and "Разрешённые команды", laid out in
// `columns` columns.
class TMaskPairsPanel : public QWidget {
public:
    // prefix: the object names of the check lists ("ok_in" → "ok_in_0_allow").
    TMaskPairsPanel(
        const QString& prefix, std::span<const TMaskGroupName> names, int columns, QWidget* parent = nullptr);
    void showMasks(std::span<const TMaskPair> masks);
    std::vector<TMaskPair> masks() const;
    size_t size() const { return allow_.size(); }

private:
    std::vector<TMaskChecks*> allow_;
    std::vector<TMaskChecks*> block_;
};

// The page "Послед, передача" of the optical and digital transmitters.
class TSerPrdPanel : public QWidget {
public:
    TSerPrdPanel(const QString& prefix, QWidget* parent = nullptr);
    // Shows a state (and remembers it: packing starts from it).
    void showState(const TSerPrdState& s);
    // What the controls hold now.
    TSerPrdState state() const;

private:
    TSerPrdState shown_;
    QComboBox* cbTipPrd_ = nullptr;
    QLineEdit* edDelayPa_ = nullptr;
    QLineEdit* edDelayOffPa_ = nullptr;
    TMaskChecks* paLong_ = nullptr;
};
