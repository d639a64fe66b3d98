/*
 * Shows the context and parameters of one modem block and packs its edited parameters for sending.
 * showContext() and showParam() read the image records of the slot shown at that moment.
 * settingsPayload() goes back the other way: controls() lays the edits over the last unpacked
 * state, and pack() puts the result into a copy of the stored record.
 */
#include "modules/windows/mmo_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

Tmmo_form::Tmmo_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::mmo, MMO_CAPTION, QStringLiteral("aCloseMmo"), parent)
{
    setObjectName(QStringLiteral("mmo_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* head = new QHBoxLayout;
    head->addWidget(buildHeader(true, false));
    stateLamp_ = new TVrxLed(central);
    head->addWidget(new QLabel(QStringLiteral("Состояние : "), central));
    head->addWidget(stateLamp_);
    head->addStretch();
    v->addLayout(head);
    v->addWidget(lampGroup(QStringLiteral("Неисправности"), lampCaptions(MMO_ALARM_LAMPS), alarmLamps_, 4, central));

    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    auto* page = new QWidget(tabs_);
    auto* f = new QFormLayout(page);
    cbPlan = makeCombo(QStringLiteral("cbPlan"), mmoPlanDef(), page);
    cbCh1 = makeCombo(QStringLiteral("cbCh1"), mmoProtocolDef(), page);
    cbCh2 = makeCombo(QStringLiteral("cbCh2"), mmoProtocolDef(), page);
    f->addRow(QStringLiteral("Тип частотного плана:"), cbPlan);
    f->addRow(QStringLiteral("Тип протокола канала 1"), cbCh1);
    f->addRow(QStringLiteral("Тип протокола канала 2"), cbCh2);
    for (size_t i = 0; i < edCoef_.size(); ++i) {
        // Names count from one and the table from zero: i = 0 makes "edCoef1" with the caption of
        // mmoCoefs()[0].
        edCoef_[i] = numEdit(QStringLiteral("edCoef%1").arg(i + 1), page);
        f->addRow(QString::fromUtf8(mmoCoefs()[i].caption), edCoef_[i]);
    }
    tabs_->addTab(page, QStringLiteral("Параметры"));
    watchEdits(page, paramBlock());
    // The developers' pages: nothing on them reaches the block.
    tabs_->addTab(new QWidget(tabs_), QStringLiteral("Осциллограммы"));
    tabs_->addTab(new QWidget(tabs_), QStringLiteral("Тест"));
    v->addWidget(tabs_);
    setCentralWidget(central);

    // The write permission is worked out from the current slot and link at each call. The second
    // argument is empty because this block has no control register.
    addStandardActions(
        [this] { return contextView(ex_.image().CONTEXT_MMO[size_t(shownSlot())], linked()).actions.wrParam; }, {});
    showStored();
    resize(700, 460);
}

QString Tmmo_form::caption() const
{
    return MMO_CAPTION;
}

void Tmmo_form::opened()
{
    showDeveloperTabs();
    TRackForm::opened();
}

// Indexes 1 and 2 follow the order of the addTab() calls in the constructor. Going back to tab 0
// keeps the window from staying on a page that was just hidden.
void Tmmo_form::showDeveloperTabs()
{
    const bool on = mmoDeveloperTabsVisible(ex_.extView());
    tabs_->setTabVisible(1, on);
    tabs_->setTabVisible(2, on);
    if (!on)
        tabs_->setCurrentIndex(0);
}

void Tmmo_form::showContext()
{
    const TMmoContextView c = contextView(ex_.image().CONTEXT_MMO[size_t(shownSlot())], linked());
    showHeader(c.block, c.version, c.mode);
    stateLamp_->SetLed(c.state);
    showLamps(alarmLamps_, c.alarms);
    // Checked again with each context shown, so a change of access mode takes effect while the
    // window is open.
    showDeveloperTabs();
    updateActions();
}

void Tmmo_form::showParam()
{
    // Kept as the base that controls() copies before reading the edits.
    shown_ = unpack(ex_.image().PARAM_MMO[size_t(shownSlot())]);
    showCombo(cbPlan, mmoPlanDef(), shown_.plan);
    showCombo(cbCh1, mmoProtocolDef(), shown_.ch1);
    showCombo(cbCh2, mmoProtocolDef(), shown_.ch2);
    for (size_t i = 0; i < edCoef_.size(); ++i)
        showEdit(edCoef_[i], shown_.coef[i]);
}

TMmoParamState Tmmo_form::controls() const
{
    TMmoParamState s = shown_;
    s.plan = readCombo(cbPlan, mmoPlanDef());
    s.ch1 = readCombo(cbCh1, mmoProtocolDef());
    s.ch2 = readCombo(cbCh2, mmoProtocolDef());
    for (size_t i = 0; i < edCoef_.size(); ++i)
        readEdit(edCoef_[i], s.coef[i]);
    return s;
}

// If pack() refuses, its refusal is returned in place of the block's bytes.
TPayload Tmmo_form::settingsPayload() const
{
    TParam_mmo p = ex_.image().PARAM_MMO[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
