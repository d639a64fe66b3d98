/*
 * Binds two battery widgets, two meter widgets and a pair of section boxes to one shared page
 * model. On a resize the model lays itself out for the new width first, and place() then copies
 * its rectangles to the children. A click on a section box runs through chooseSection() into the
 * model and out as a signal; refresh() goes the other way and copies the model's state into the
 * widgets.
 */
#include "analysis/windows/gist_page_view.h"
#include "analysis/windows/gist_views.h"
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QSignalBlocker>

TGistPrmPageView::TGistPrmPageView(TGistPrmPage& page, QWidget* parent) : QWidget(parent), page_(page)
{
    for (int k = 0; k < 2; ++k) {
        gist_[k] = new TGistView(page_.gist[k], this);
        meter_[k] = new TGistView(page_.ks[k], this);
        gist_[k]->setObjectName(k == 0 ? "gistA" : "gist2");
        meter_[k]->setObjectName(k == 0 ? "meterKs1" : "meterKs2");
    }
    caption_[0] = new QLabel(QStringLiteral("Батарея фильтров \"А\""), this);
    caption_[1] = new QLabel(QStringLiteral("Батарея фильтров"), this);
    boxB_ = new QCheckBox(QStringLiteral("\"Б\""), this);
    boxV_ = new QCheckBox(QStringLiteral("\"В\""), this);
    boxB_->setObjectName("chkB");
    boxV_->setObjectName("chkV");
    auto* group = new QButtonGroup(this);
    group->setExclusive(true);
    group->addButton(boxB_);
    group->addButton(boxV_);
    connect(boxB_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chooseSection(false);
    });
    connect(boxV_, &QCheckBox::toggled, this, [this](bool on) {
        if (on)
            chooseSection(true);
    });
    refresh();
}

void TGistPrmPageView::chooseSection(bool v)
{
    // A toggle that agrees with the model stops here, so sectionChanged reports real changes only.
    if (v == page_.sectionV())
        return;
    page_.selectSection(v);
    gist_[1]->update();
    emit sectionChanged(v);
}

void TGistPrmPageView::resizeEvent(QResizeEvent*)
{
    page_.layout(width());
    place();
}

void TGistPrmPageView::place()
{
    for (int k = 0; k < 2; ++k) {
        gist_[k]->placeFromModel();
        meter_[k]->placeFromModel();
    }
    meter_[1]->setVisible(page_.ks2Shown());
    const int x2 = page_.gist[1].rect().left();
    caption_[0]->move(page_.gist[0].rect().left(), 4);
    caption_[0]->adjustSize();
    caption_[1]->move(x2, 4);
    caption_[1]->adjustSize();
    boxB_->adjustSize();
    boxV_->adjustSize();
    // Each position depends on the width of the widget to its left, so the adjustSize() calls must
    // come first. With x2 = 400 and a caption 100 wide, boxB_ starts at 510.
    boxB_->move(x2 + caption_[1]->width() + 10, 2);
    boxV_->move(boxB_->x() + boxB_->width() + 10, 2);
}

void TGistPrmPageView::refresh()
{
    {
        // The exclusive group unchecks the other box as well, so both are blocked and neither
        // toggled handler runs.
        const QSignalBlocker b(boxB_);
        const QSignalBlocker v(boxV_);
        (page_.sectionV() ? boxV_ : boxB_)->setChecked(true);
    }
    place();
    for (int k = 0; k < 2; ++k) {
        gist_[k]->update();
        meter_[k]->update();
    }
}

void TGistPrmPageView::showAnswer(const TGistAnswer& a)
{
    if (a.battery < 0 || a.battery > 1)
        return;
    for (int row : a.changedRows)
        gist_[a.battery]->refreshRow(row);
}

void TGistPrmPageView::refreshMeters()
{
    meter_[0]->update();
    meter_[1]->update();
}
