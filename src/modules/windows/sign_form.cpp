/*
 * Shows one signalling block and sends two kinds of data from it by separate paths. Settings are
 * edited at leisure: showParam() fills the controls, controls() collects them and
 * settingsPayload() packs them when a write is asked for. Relay buttons do not wait: each click
 * goes through sendRelays() straight to the control register. showContext() refreshes the status
 * and decides which of the test controls are enabled.
 */
#include "modules/windows/sign_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

Tsign_form::Tsign_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::sign, QStringLiteral("СИГН"), QStringLiteral("aCloseSign"), parent)
{
    setObjectName(QStringLiteral("sign_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(
        lampGroup(QStringLiteral("Неисправности"), lampCaptions(SIGN_ALARM_LAMPS), alarmLamps_, 1, central));
    auto* test = buildTestGroup(central, false);
    auto* grid = new QGridLayout;
    // Two rows of four: k = 5 lands in row 1, column 1, is named btnRelay6 and is bit 5 in
    // pressedRelays().
    for (int k = 0; k < 8; ++k) {
        auto* b = new QPushButton(SIGN_BUTTONS[k], test);
        b->setObjectName(QStringLiteral("btnRelay%1").arg(k + 1));
        b->setCheckable(true);
        // clicked comes after the button has changed its state, so sendRelays() already sees the
        // new one. Unlike toggled, it is not emitted by setChecked(), so only the user's presses
        // send.
        connect(b, &QPushButton::clicked, this, [this] { sendRelays(); });
        relays_[size_t(k)] = b;
        grid->addWidget(b, k / 4, k % 4);
    }
    // Relies on buildTestGroup() having given the group a QVBoxLayout.
    static_cast<QVBoxLayout*>(test->layout())->addLayout(grid);
    left->addWidget(test);
    top->addLayout(left);
    top->addWidget(
        checkList(QStringLiteral("Регистры выходов"), SIGN_OUTPUTS, outputs_, true, central), 0, Qt::AlignTop);
    top->addStretch();
    v->addLayout(top);

    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* f = new QFormLayout(params);
    edNkadr = numEdit(QStringLiteral("edNkadr"), params);
    f->addRow(QStringLiteral("Число повтор. кадров:"), edNkadr);
    chkHoldCommand = new QCheckBox(QStringLiteral("Удержание КомПА"), params);
    chkHoldCommand->setObjectName(QStringLiteral("chkHoldCommand"));
    chkHoldWarning = new QCheckBox(QStringLiteral("Удержание Предупреждение"), params);
    chkHoldWarning->setObjectName(QStringLiteral("chkHoldWarning"));
    f->addRow(chkHoldCommand);
    f->addRow(chkHoldWarning);
    cbRsac = makeCombo(QStringLiteral("cbRsac"), signRsacDef(), params);
    f->addRow(QStringLiteral("Реле Разреш. исполнения КПА"), cbRsac);
    lblHoldTime = new QLabel(SIGN_HOLD_TIME_CAPTION, params);
    edHoldTime = numEdit(QStringLiteral("edHoldTime"), params);
    f->addRow(lblHoldTime, edHoldTime);
    // Connected only after the label and the field exist, because showHoldTime() uses both.
    connect(cbRsac, &QComboBox::currentIndexChanged, this, [this] { showHoldTime(); });
    v->addWidget(params);
    v->addStretch();
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    // The register action shares sendRelays() with the buttons, so both send the same contents.
    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { sendRelays(); });
    showStored();
    resize(820, 560);
}

QString Tsign_form::caption() const
{
    return discreteCaption(TDiscreteKind::sign, shownSlot());
}

// Permissions follow the MODE of the block in the shown slot and are worked out on each call.
TBlockActions Tsign_form::blockActions() const
{
    return discreteActions(linked(), ex_.image().CONTEXT_SIGN[size_t(shownSlot())].MODE);
}

// Button k + 1 sets bit k: with the first and third pressed the result is 1 + 4 = 5, with none
// pressed 0.
uint8_t Tsign_form::pressedRelays() const
{
    uint8_t bits = 0;
    for (size_t k = 0; k < relays_.size(); ++k)
        if (relays_[k]->isChecked())
            bits = uint8_t(bits | (1u << k));
    return bits;
}

// Each send carries the test number and all eight buttons, not just the one pressed, so relays
// latched earlier stay in the register.
void Tsign_form::sendRelays()
{
    writeControlRegister(QStringLiteral("wrControlReg_sign"), signTestRegister(seTestNumber->value(), pressedRelays()));
}

// Asks the combo box, not shown_, so the row follows a choice that has not been written yet.
// Hiding leaves the field's text in place, and controls() still reads it.
void Tsign_form::showHoldTime()
{
    const bool on = signHoldTimeVisible(readCombo(cbRsac, signRsacDef()));
    lblHoldTime->setVisible(on);
    edHoldTime->setVisible(on);
}

void Tsign_form::showContext()
{
    const TSignContextView c = contextView(ex_.image().CONTEXT_SIGN[size_t(shownSlot())], unitMode(), linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(alarmLamps_, c.alarms);
    showChecks(outputs_, c.outputs);
    gbTest->setEnabled(c.actions.testGroup);
    for (QPushButton* b : relays_)
        b->setEnabled(c.relayButtons);
    showHoldTime();
    updateActions();
}

void Tsign_form::showParam()
{
    shown_ = unpack(ex_.image().PARAM_SIGN[size_t(shownSlot())]);
    showEdit(edNkadr, shown_.nkadr);
    setCheckedQuietly(chkHoldCommand, shown_.holdCommand);
    setCheckedQuietly(chkHoldWarning, shown_.holdWarning);
    showCombo(cbRsac, signRsacDef(), shown_.rsac);
    showEdit(edHoldTime, shown_.holdTime);
    // Called outright because a combo box set to the index it already has emits no change.
    showHoldTime();
}

// Starts from shown_, so whatever the controls do not overwrite keeps its stored value.
TSignParamState Tsign_form::controls() const
{
    TSignParamState s = shown_;
    readEdit(edNkadr, s.nkadr);
    s.holdCommand = chkHoldCommand->isChecked();
    s.holdWarning = chkHoldWarning->isChecked();
    s.rsac = readCombo(cbRsac, signRsacDef());
    readEdit(edHoldTime, s.holdTime);
    return s;
}

// Works on a copy of the stored record, so the image stays as read whether pack() returns a result
// of its own or fills the copy.
TPayload Tsign_form::settingsPayload() const
{
    TParam_sign p = ex_.image().PARAM_SIGN[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
