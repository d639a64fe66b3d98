#pragma once
// A combo box over a stored code, as every editor keeps it: fixed items, the
// code each item stands for, and an extra item "код N" for a stored code that
// no item stands for. Showing such a code selects the extra item, and packing
// writes the code back as it was; nothing selected keeps the stored code.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// A combo box's fixed items and the byte each of them stores.
struct TComboDef {
    QStringList items;
    std::vector<uint8_t> values; // one per item
};

// A combo box as the editor keeps it.
struct TComboState {
    int index = 0;                // selected item; items.size() selects the extra item; -1 none
    std::optional<uint8_t> extra; // a stored value that no item represents
    friend bool operator==(const TComboState&, const TComboState&) = default;
};

// A definition whose items stand for 0, 1, 2… in order.
TComboDef comboByPosition(const QStringList& items);
// "код 7": the extra item of a value that no item represents.
QString extraItemText(uint8_t value);
// The state that shows a stored value: its item, or the extra item.
TComboState comboFromValue(const TComboDef& def, uint8_t value);
// The byte the selection stores; with nothing selected, the first item's.
uint8_t comboValue(const TComboDef& def, const TComboState& s);
// The byte to write back: the selection's, or `stored` when nothing is selected.
uint8_t comboValueOr(const TComboDef& def, const TComboState& s, uint8_t stored);
// The items the combo box lists (the extra item last).
QStringList comboItems(const TComboDef& def, const TComboState& s);
// The selected item's text; empty with nothing selected.
QString comboText(const TComboDef& def, const TComboState& s);
