/*
 * Lets the user pick one signal from several drop-down lists that act as a single choice. picked
 * clears the other lists when an entry is chosen, preset sets them from an address, and chosen
 * reads the result from the first list that is not on its empty line. That empty line is index 0,
 * so entry i of a group sits at index i + 1.
 */
#include "analysis/windows/set_lutch_form.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

TSetLutch_form::TSetLutch_form(TOscKind kind, QWidget* parent) : QDialog(parent), groups_(SIGNAL_GROUPS(kind))
{
    setWindowTitle(SET_LUTCH_CAPTION);
    auto* box = new QGroupBox(QStringLiteral("Группы фильтров"), this);
    auto* form = new QFormLayout(box);
    for (size_t g = 0; g < groups_.size(); ++g) {
        auto* c = new QComboBox(box);
        c->setObjectName(QStringLiteral("cbGroup%1").arg(g));
        c->setMaxVisibleItems(20);
        c->addItem(QString());
        for (const TAddrFlt& e : groups_[g].entries)
            c->addItem(e.TEXT);
        c->setMinimumContentsLength(40);
        // activated comes from the user's choice alone, not from setCurrentIndex, so preset and
        // picked cannot set this off.
        connect(c, &QComboBox::activated, this, [this, g](int index) { picked(int(g), index); });
        form->addRow(groups_[g].caption, c);
        lists_.push_back(c);
    }
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(box);
    lay->addWidget(buttons);
}

void TSetLutch_form::picked(int group, int index)
{
    // Picking the empty line clears nothing else, so a signal chosen in another list stays chosen.
    if (index <= 0)
        return;
    for (size_t g = 0; g < lists_.size(); ++g)
        if (int(g) != group) {
            const QSignalBlocker b(lists_[g]);
            lists_[g]->setCurrentIndex(0);
        }
}

void TSetLutch_form::preset(int addr)
{
    bool found = false;
    for (size_t g = 0; g < lists_.size(); ++g) {
        const QSignalBlocker b(lists_[g]);
        int index = 0;
        // The first match wins, so an address found in two groups is shown once; the loop still
        // runs on to put the later lists on their empty line. An address at entries[2] gives index
        // 3.
        if (!found && addr != 0) {
            const auto& e = groups_[g].entries;
            for (size_t i = 0; i < e.size(); ++i)
                if (e[i].ADDR == addr) {
                    index = int(i) + 1;
                    found = true;
                    break;
                }
        }
        lists_[g]->setCurrentIndex(index);
    }
}

std::optional<TAddrFlt> TSetLutch_form::chosen() const
{
    for (size_t g = 0; g < lists_.size(); ++g) {
        const int i = lists_[g]->currentIndex();
        if (i > 0 && size_t(i) <= groups_[g].entries.size())
            return groups_[g].entries[size_t(i - 1)];
    }
    return std::nullopt;
}
