#pragma once
// Small pieces the block windows of the auxiliary module share: combo boxes
// over a stored code ("код N" item included), radio groups whose empty
// selection means "keep the stored value", read-only value fields, and
// setters that fill a control without running the handlers a user's change
// runs.
#include "model/combo.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QStringList>
#include <QVBoxLayout>

inline QComboBox* makeCombo(const QString& name, const QStringList& items, QWidget* parent)
{
    auto* cb = new QComboBox(parent);
    cb->setObjectName(name);
    cb->addItems(items);
    return cb;
}

// What a combo box over a code shows now.
inline TComboState readCombo(const QComboBox* cb, const TComboDef& def)
{
    TComboState s;
    s.index = cb->currentIndex();
    if (cb->count() > def.items.size())
        s.extra = uint8_t(cb->itemData(int(def.items.size())).toUInt());
    return s;
}

// Shows a state (the extra item "код N" for a code no item stands for)
// without running the combo's change handlers.
inline void showCombo(QComboBox* cb, const TComboDef& def, const TComboState& s)
{
    const QSignalBlocker block(cb);
    const QStringList items = comboItems(def, s);
    bool same = cb->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = cb->itemText(i) == items[i];
    if (!same) {
        cb->clear();
        cb->addItems(items);
    }
    if (s.extra)
        cb->setItemData(int(def.items.size()), uint(*s.extra));
    cb->setCurrentIndex(s.index);
}

inline void setIndexQuietly(QComboBox* cb, int index)
{
    const QSignalBlocker block(cb);
    cb->setCurrentIndex(index);
}

inline void setTextQuietly(QLineEdit* ed, const QString& text)
{
    const QSignalBlocker block(ed);
    ed->setText(text);
}

inline void setCheckedQuietly(QAbstractButton* b, bool on)
{
    const QSignalBlocker block(b);
    b->setChecked(on);
}

// A read-only field for a measured value.
inline QLineEdit* makeValueField(const QString& name, QWidget* parent, int width = 70)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(name);
    ed->setReadOnly(true);
    ed->setMaximumWidth(width);
    ed->setAlignment(Qt::AlignRight);
    return ed;
}

// A group of radio buttons; −1 is a group with nothing selected.
class TRadioGroup {
public:
    TRadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    {
        box_ = new QGroupBox(caption, parent);
        box_->setObjectName(name);
        auto* v = new QVBoxLayout(box_);
        v->setContentsMargins(6, 4, 6, 4);
        v->setSpacing(2);
        group_ = new QButtonGroup(box_);
        for (int i = 0; i < items.size(); ++i) {
            auto* rb = new QRadioButton(items[i], box_);
            rb->setObjectName(name + QLatin1Char('_') + QString::number(i));
            group_->addButton(rb, i);
            v->addWidget(rb);
        }
    }
    QGroupBox* box() const { return box_; }
    QButtonGroup* group() const { return group_; }
    int checked() const { return group_->checkedId(); }
    // Selects item i (none for −1 or an index outside the items) without
    // running the group's handlers.
    void setChecked(int i)
    {
        const QSignalBlocker block(group_);
        QAbstractButton* b = group_->button(i);
        if (b) {
            b->setChecked(true);
            return;
        }
        // An exclusive group keeps one button checked; clearing needs a pause.
        group_->setExclusive(false);
        for (QAbstractButton* x : group_->buttons()) {
            const QSignalBlocker quiet(x);
            x->setChecked(false);
        }
        group_->setExclusive(true);
    }

private:
    QGroupBox* box_ = nullptr;
    QButtonGroup* group_ = nullptr;
};
