/*
 * Builds the labels of one unit's counters in two groups and fills them from a counter record. The
 * constructor fixes how many labels exist and in what order, and showCounters depends on that
 * order, since the n-th text goes to the n-th label.
 */
#include "analysis/windows/nchs_page.h"

#include "analysis/test_signals.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TNchsPage::TNchsPage(bool controlUnit, QWidget* parent) : QWidget(parent), bu_(controlUnit)
{
    auto* rxtx = new QGroupBox(QStringLiteral("Счётчики rx, tx"), this);
    auto* own = new QGroupBox(controlUnit ? QStringLiteral("Счётчики БУК") : QStringLiteral("Счётчики БМК"), this);
    auto* l1 = new QVBoxLayout(rxtx);
    auto* l2 = new QVBoxLayout(own);
    const int first = controlUnit ? 5 : 3; // labels of the first group
    const int all = controlUnit ? 10 : 6;
    // The numbering runs through both groups: for the control unit lblNchs0 to lblNchs4 land in
    // the first and lblNchs5 to lblNchs9 in the second.
    for (int i = 0; i < all; ++i) {
        auto* l = new QLabel(this);
        l->setObjectName(QStringLiteral("lblNchs%1").arg(i));
        (i < first ? l1 : l2)->addWidget(l);
        labels_.push_back(l);
    }
    l1->addStretch(1);
    l2->addStretch(1);
    clear_ = new QPushButton(QStringLiteral("Сбросить ошибки НЧС"), this);
    clear_->setObjectName(QStringLiteral("btnWrNchs"));
    auto* groups = new QHBoxLayout;
    groups->addWidget(rxtx);
    groups->addWidget(own);
    auto* lay = new QVBoxLayout(this);
    lay->addLayout(groups);
    auto* row = new QHBoxLayout;
    row->addWidget(clear_);
    row->addStretch(1);
    lay->addLayout(row);
    lay->addStretch(1);
    showCounters(TContext_nchs{});
}

void TNchsPage::showCounters(const TContext_nchs& n)
{
    const QStringList t = bu_ ? NCHS_BUK_TEXTS(n) : NCHS_BMK_TEXTS(n);
    // Stops at the shorter list, so a label without a text keeps what it showed.
    for (size_t i = 0; i < labels_.size() && int(i) < t.size(); ++i)
        labels_[i]->setText(t[int(i)]);
}

QStringList TNchsPage::texts() const
{
    QStringList out;
    for (const QLabel* l : labels_)
        out << l->text();
    return out;
}
