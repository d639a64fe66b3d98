/*
 * Maps a stored byte to a combo box selection and back without losing codes that have no item.
 * comboFromValue makes the state, comboItems and comboText show it, and comboValue or comboValueOr
 * turns it back into a byte; they must all be given the same definition.
 */
#include "model/combo.h"

TComboDef comboByPosition(const QStringList& items)
{
    TComboDef d;
    d.items = items;
    for (qsizetype i = 0; i < items.size(); ++i)
        d.values.push_back(uint8_t(i));
    return d;
}

QString extraItemText(uint8_t value)
{
    return QStringLiteral("код %1").arg(value);
}

TComboState comboFromValue(const TComboDef& def, uint8_t value)
{
    for (size_t i = 0; i < def.values.size(); ++i)
        if (def.values[i] == value)
            return {int(i), std::nullopt};
    // The index just past the fixed items marks the extra one: with codes 0 and 1, a stored 7
    // gives index 2 and the text "код 7".
    return {int(def.values.size()), value};
}

uint8_t comboValue(const TComboDef& def, const TComboState& s)
{
    if (s.index >= 0 && size_t(s.index) < def.values.size())
        return def.values[size_t(s.index)];
    // An index of -1 becomes a huge size_t here, so it cannot match and the first item's code is
    // returned.
    if (size_t(s.index) == def.values.size() && s.extra)
        return *s.extra;
    return def.values.empty() ? 0 : def.values.front();
}

uint8_t comboValueOr(const TComboDef& def, const TComboState& s, uint8_t stored)
{
    if (s.index >= 0 && size_t(s.index) < def.values.size())
        return def.values[size_t(s.index)];
    if (s.extra && s.index == int(def.values.size()))
        return *s.extra;
    return stored;
}

QStringList comboItems(const TComboDef& def, const TComboState& s)
{
    QStringList items = def.items;
    if (s.extra)
        items << extraItemText(*s.extra);
    return items;
}

QString comboText(const TComboDef& def, const TComboState& s)
{
    const QStringList items = comboItems(def, s);
    if (s.index < 0 || s.index >= items.size())
        return {};
    return items[s.index];
}
