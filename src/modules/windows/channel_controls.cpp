/*
 * Moves editor states into Qt controls and back again. Showing a state blocks the signals of the
 * control being filled, so handlers connected to it do not take the refill for a user's edit;
 * reading builds a fresh value from what the control holds at that moment. The mask group panel
 * and the serial page are assembled from the same check lists, edits and combo helpers. Where a
 * control shows just part of a value, reading starts from a copy of the value last shown, so a
 * state has to be shown before the matching read means anything.
 */
#include "modules/windows/channel_controls.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// A check list just tall enough for its eight items.
void fitList(QListWidget* l)
{
    // Both scroll bars are off, so an item outside the fixed size could not be reached. The size
    // is taken from the items, which is why they must be added before this runs.
    l->setSelectionMode(QAbstractItemView::NoSelection);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The row hint is not positive for an empty list, hence the fallback of 18 pixels. With
    // 18-pixel rows, eight items and a frame of 1 the height is 18 * 8 + 2 + 2 = 148.
    const int row = l->sizeHintForRow(0) > 0 ? l->sizeHintForRow(0) : 18;
    l->setFixedHeight(row * l->count() + 2 * l->frameWidth() + 2);
    l->setFixedWidth(l->sizeHintForColumn(0) + 2 * l->frameWidth() + 12);
}

void addCheckItems(QListWidget* l, const QStringList& items)
{
    for (const QString& text : items) {
        // Constructing the item with the list as parent appends it and gives the list ownership.
        auto* it = new QListWidgetItem(text, l);
        it->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
        it->setCheckState(Qt::Unchecked);
    }
}

} // namespace

// ---------------------------------------------------------------- controls

TMaskChecks::TMaskChecks(const QString& name, int first, QWidget* parent) : QWidget(parent)
{
    setObjectName(name);
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(4);
    for (int k = 0; k < MASK_LISTS; ++k) {
        auto* l = new QListWidget(this);
        l->setObjectName(name + QStringLiteral("_") + QString::number(k + 1));
        addCheckItems(l, maskListItems(k, first));
        fitList(l);
        lists_[size_t(k)] = l;
        h->addWidget(l);
    }
    h->addStretch();
}

// Every mark is set, clear bits included, so nothing remains of the previous mask. Mask 0x00000201
// has bits 0 and 9: it checks item 0 of the first list and item 1 of the second.
void TMaskChecks::setMask(uint32_t mask)
{
    for (int k = 0; k < MASK_LISTS; ++k) {
        QListWidget* l = lists_[size_t(k)];
        const QSignalBlocker block(l);
        for (int j = 0; j < MASK_ITEMS; ++j)
            l->item(j)->setCheckState(maskBit(mask, k, j) ? Qt::Checked : Qt::Unchecked);
    }
}

uint32_t TMaskChecks::mask() const
{
    uint32_t m = 0;
    for (int k = 0; k < MASK_LISTS; ++k)
        for (int j = 0; j < MASK_ITEMS; ++j)
            m = withMaskBit(m, k, j, lists_[size_t(k)]->item(j)->checkState() == Qt::Checked);
    return m;
}

TByteChecks::TByteChecks(const QString& name, const QStringList& items, QWidget* parent) : QListWidget(parent)
{
    setObjectName(name);
    addCheckItems(this, items);
    fitList(this);
}

void TByteChecks::setMask(uint8_t mask)
{
    const QSignalBlocker block(this);
    for (int j = 0; j < count(); ++j)
        item(j)->setCheckState((mask >> j) & 1u ? Qt::Checked : Qt::Unchecked);
}

// Stops at eight items to stay within the byte. Items 0 and 2 checked give 0x05.
uint8_t TByteChecks::mask() const
{
    uint8_t m = 0;
    for (int j = 0; j < count() && j < 8; ++j)
        if (item(j)->checkState() == Qt::Checked)
            m = uint8_t(m | (1u << j));
    return m;
}

void setTextQuietly(QLineEdit* ed, const QString& text)
{
    const QSignalBlocker block(ed);
    ed->setText(text);
    // Setting the text leaves the cursor at its end; moving it back makes a text wider than the
    // edit show its beginning.
    ed->setCursorPosition(0);
}

TNumEdit editedText(const TNumEdit& shown, const QLineEdit* ed)
{
    TNumEdit e = shown;
    e.text = ed->text();
    return e;
}

// The parent must not be null. The caption is used just when the parent already has a form layout;
// otherwise the edit is created without a row and its caption is dropped.
QLineEdit* addNumberEdit(const QString& objectName, const QString& caption, QWidget* parent, int width)
{
    auto* ed = new QLineEdit(parent);
    ed->setObjectName(objectName);
    ed->setFixedWidth(width);
    if (auto* form = qobject_cast<QFormLayout*>(parent->layout()))
        form->addRow(caption, ed);
    return ed;
}

void showComboState(QComboBox* cb, const TComboDef& def, const TComboState& s)
{
    const QSignalBlocker block(cb);
    const QStringList items = comboItems(def, s);
    bool same = cb->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = cb->itemText(i) == items[i];
    // The list is rebuilt just when its texts differ. Clearing also discards item data, so the
    // extra code is stored after this step.
    if (!same) {
        cb->clear();
        cb->addItems(items);
    }
    // The extra code sits right after the fixed items: with three fixed items and code 7, entry 3
    // carries 7 as its data. comboStateOf reads it from there instead of parsing the text.
    if (s.extra)
        cb->setItemData(int(def.items.size()), uint(*s.extra));
    cb->setCurrentIndex(s.index);
}

TComboState comboStateOf(const QComboBox* cb, const TComboDef& def)
{
    TComboState s;
    s.index = cb->currentIndex();
    if (cb->count() > def.items.size())
        s.extra = uint8_t(cb->itemData(int(def.items.size())).toUInt());
    return s;
}

QTableWidget* makeCommandGrid(
    const QString& name, const QStringList& headers, int first, bool editable, QWidget* parent)
{
    auto* g = new QTableWidget(32, 3, parent);
    g->setObjectName(name);
    g->setHorizontalHeaderLabels(headers);
    g->verticalHeader()->setVisible(false);
    g->verticalHeader()->setDefaultSectionSize(g->fontMetrics().height() + 6);
    g->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    g->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    g->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    if (!editable)
        g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int r = 0; r < 32; ++r) {
        for (int c = 0; c < 3; ++c) {
            // Each cell gets an item even when it starts empty, because setCellQuietly uses the
            // item without checking for null.
            auto* it = new QTableWidgetItem;
            if (c == 0) {
                it->setText(QString::number(first + r));
                it->setTextAlignment(Qt::AlignCenter);
            }
            // The flag is cleared per cell, so the number column stays read-only even while the
            // grid's edit triggers are on.
            if (c == 0 || !editable)
                it->setFlags(it->flags() & ~Qt::ItemIsEditable);
            g->setItem(r, c, it);
        }
    }
    return g;
}

void setGridEditable(QTableWidget* grid, bool editable)
{
    // The triggers a grid was made with are kept on it, so that they can come back.
    static const char* const TRIGGERS = "editTriggersMade";
    // Recorded on the first call alone; recording again after the grid was locked would save the
    // empty triggers and editing could not come back.
    if (!grid->property(TRIGGERS).isValid())
        grid->setProperty(TRIGGERS, int(grid->editTriggers()));
    grid->setEditTriggers(editable ? QAbstractItemView::EditTriggers(grid->property(TRIGGERS).toInt())
                                   : QAbstractItemView::NoEditTriggers);
}

void setCellQuietly(QTableWidget* grid, int row, int column, const QString& text)
{
    // Blocks the signals of the grid itself; its model is a separate object, so the view still
    // repaints the cell.
    const QSignalBlocker block(grid);
    grid->item(row, column)->setText(text);
}

QString cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* it = grid->item(row, column);
    return it ? it->text() : QString();
}

// ---------------------------------------------------------------- mask groups

TMaskPairsPanel::TMaskPairsPanel(
    const QString& prefix, std::span<const TMaskGroupName> names, int columns, QWidget* parent)
    : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* g = new QGroupBox(names[i].caption, this);
        auto* v = new QVBoxLayout(g);
        // Groups count from 0 while the lists inside count from 1, giving names such as
        // ok_in_0_allow_1.
        const QString base = prefix + QStringLiteral("_") + QString::number(i);
        v->addWidget(new QLabel(BLOCK_CAPTION, g));
        block_.push_back(new TMaskChecks(base + QStringLiteral("_block"), 1, g));
        v->addWidget(block_.back());
        v->addWidget(new QLabel(ALLOW_CAPTION, g));
        allow_.push_back(new TMaskChecks(base + QStringLiteral("_allow"), 1, g));
        v->addWidget(allow_.back());
        grid->addWidget(g, int(i) / columns, int(i) % columns);
    }
    grid->setColumnStretch(columns, 1);
    // The first row below the groups takes the spare height: five groups in two columns fill rows
    // 0 to 2, and (5 + 2 - 1) / 2 = 3. The column count must be above zero.
    grid->setRowStretch(int(names.size() + size_t(columns) - 1) / columns, 1);
}

// Stops at the shorter of the two sequences; groups without a mask keep their marks.
void TMaskPairsPanel::showMasks(std::span<const TMaskPair> masks)
{
    for (size_t i = 0; i < masks.size() && i < allow_.size(); ++i) {
        allow_[i]->setMask(masks[i].allow);
        block_[i]->setMask(masks[i].block);
    }
}

std::vector<TMaskPair> TMaskPairsPanel::masks() const
{
    std::vector<TMaskPair> m(allow_.size());
    for (size_t i = 0; i < allow_.size(); ++i)
        m[i] = {allow_[i]->mask(), block_[i]->mask()};
    return m;
}

// ---------------------------------------------------------------- serial page

TSerPrdPanel::TSerPrdPanel(const QString& prefix, QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    auto* params = new QWidget(this);
    auto* form = new QFormLayout(params);
    form->setContentsMargins(0, 0, 0, 0);
    cbTipPrd_ = new QComboBox(params);
    cbTipPrd_->setObjectName(prefix + QStringLiteral("_cbTipPrd"));
    cbTipPrd_->addItems(TSerPrdEditor::tipPrdDef().items);
    form->addRow(TIPPRD_CAPTION, cbTipPrd_);
    // The form layout is already installed on params, which lets the edit get its captioned row.
    edDelayPa_ = addNumberEdit(prefix + QStringLiteral("_edDelayPa"), SER_DELAY_PA_CAPTION, params);
    edDelayOffPa_ = addNumberEdit(prefix + QStringLiteral("_edDelayOffPa"), SER_DELAYOFF_PA_CAPTION, params);
    v->addWidget(params);
    auto* g = new QGroupBox(SER_PA_LONG_CAPTION, this);
    auto* gv = new QVBoxLayout(g);
    paLong_ = new TMaskChecks(prefix + QStringLiteral("_paLong"), 1, g);
    gv->addWidget(paLong_);
    v->addWidget(g);
    v->addStretch();
    // Shows the default state at once, so the controls and the remembered state agree before the
    // first real one arrives.
    showState(shown_);
}

void TSerPrdPanel::showState(const TSerPrdState& s)
{
    shown_ = s;
    showComboState(cbTipPrd_, TSerPrdEditor::tipPrdDef(), s.tipPrd);
    setTextQuietly(edDelayPa_, s.delayPa.text);
    setTextQuietly(edDelayOffPa_, s.delayOffPa.text);
    paLong_->setMask(s.paLong);
}

TSerPrdState TSerPrdPanel::state() const
{
    TSerPrdState s = shown_;
    s.tipPrd = comboStateOf(cbTipPrd_, TSerPrdEditor::tipPrdDef());
    s.delayPa = editedText(shown_.delayPa, edDelayPa_);
    s.delayOffPa = editedText(shown_.delayOffPa, edDelayOffPa_);
    s.paLong = paLong_->mask();
    return s;
}
