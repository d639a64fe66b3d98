/*
 * Drives the two relay output windows, one for eight relays and one for sixteen. Context records
 * from the image feed the header, lamps, register lists and the enabling of the test controls;
 * parameter records feed the edits, which settingsPayload() packs back into a copy of the record.
 * The test buttons take a separate path: a click gathers the state of all the relay buttons into
 * one bit mask and sends it through the control register. The slot is looked up anew at each call,
 * so a window follows whichever slot it shows.
 */
#include "modules/windows/out_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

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

namespace {

// Captions of the output registers, in the order of the context view.
const QStringList REGISTER_TITLES = {QStringLiteral("Регистр аварий"), QStringLiteral("Регистр состояния"),
    QStringLiteral("Регистр управления"), QStringLiteral("Команды ПА"), QStringLiteral("Регистр теста")};

// Creates the edits and stores them through the span straight into the caller's array. Names and
// captions count from first: with first = 9, edits[0] becomes "edTon9" beside "Реле 9".
QGroupBox* editColumn(
    const QString& title, const QString& namePrefix, int first, std::span<QLineEdit*> edits, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    auto* f = new QFormLayout(g);
    f->setVerticalSpacing(2);
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i] = TRackForm::numEdit(namePrefix + QString::number(first + int(i)), g);
        f->addRow(QStringLiteral("Реле ") + QString::number(first + int(i)), edits[i]);
    }
    return g;
}

QPushButton* relayButton(int n, QWidget* parent)
{
    auto* b = new QPushButton(QStringLiteral("Реле ПА") + QString::number(n), parent);
    b->setObjectName(QStringLiteral("btnRelay%1").arg(n));
    // The button latches, so its checked state is the relay state that pressed() collects.
    b->setCheckable(true);
    return b;
}

// Disabling does not release a button: one that was down still counts in pressed().
template <size_t N>
void setRelaysEnabled(const std::array<QPushButton*, N>& relays, bool on)
{
    for (QPushButton* b : relays)
        b->setEnabled(on);
}

// Bit k stands for button k+1, so buttons 1 and 4 down give 1 + 8 = 9. The mask has room for 32
// buttons.
template <size_t N>
uint32_t pressed(const std::array<QPushButton*, N>& relays)
{
    uint32_t bits = 0;
    for (size_t k = 0; k < N; ++k)
        if (relays[k]->isChecked())
            bits |= 1u << k;
    return bits;
}

} // namespace

// ---------------------------------------------------------------- ВЫХ

Tout_form::Tout_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::out, QStringLiteral("ВЫХ"), QStringLiteral("aCloseOut"), parent)
{
    setObjectName(QStringLiteral("out_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(lampGroup(QStringLiteral("Неисправности"), lampCaptions(OUT_ALARM_LAMPS), alarmLamps_, 3, central));
    left->addWidget(lampGroup(QStringLiteral("Индикация команд"), numbers(1, 8), outputLamps_, 8, central));
    auto* test = buildTestGroup(central, false);
    auto* grid = new QGridLayout;
    for (int k = 0; k < 8; ++k) {
        relays_[size_t(k)] = relayButton(k + 1, test);
        // clicked comes from the user's action and not from setChecked(), so changing a button in
        // code sends nothing.
        connect(relays_[size_t(k)], &QPushButton::clicked, this, [this] { sendRelays(); });
        // Two rows of four: k = 5, relay 6, lands in row 1, column 1.
        grid->addWidget(relays_[size_t(k)], k / 4, k % 4);
    }
    // The cast is unchecked and relies on buildTestGroup() giving the group a QVBoxLayout.
    static_cast<QVBoxLayout*>(test->layout())->addLayout(grid);
    left->addWidget(test);
    top->addLayout(left);
    auto* regs = new QGroupBox(QStringLiteral("Регистры выходов"), central);
    auto* rh = new QHBoxLayout(regs);
    // One index serves the title, the check list and the register of the context view, so all
    // three must keep the same order.
    for (size_t i = 0; i < registers_.size(); ++i)
        rh->addWidget(checkList(REGISTER_TITLES[int(i)], numbers(1, 8), registers_[i], true, regs));
    top->addWidget(regs, 0, Qt::AlignTop);
    top->addStretch();
    v->addLayout(top);

    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* pv = new QHBoxLayout(params);
    auto* common = new QFormLayout;
    edTak = numEdit(QStringLiteral("edTak"), params);
    edNkadr = numEdit(QStringLiteral("edNkadr"), params);
    common->addRow(QStringLiteral("Период автоконтроля, мс:"), edTak);
    common->addRow(QStringLiteral("Число повтор. кадров:"), edNkadr);
    pv->addLayout(common);
    pv->addWidget(editColumn(QStringLiteral("Удержание, с"), QStringLiteral("edTon"), 1, edTon, params));
    pv->addWidget(editColumn(QStringLiteral("Задержка мс"), QStringLiteral("edTdel"), 1, edTdel, params));
    // Relays 5…8 have no delay: their edits always show 0.
    for (size_t i = 4; i < 8; ++i) {
        edTdel[i]->setText(QStringLiteral("0"));
        edTdel[i]->setEnabled(false);
    }
    pv->addStretch();
    v->addWidget(params);
    v->addStretch();
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    // The permissions are lambdas so that they follow the current link, slot and mode, not those
    // at construction.
    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { sendRelays(); });
    showStored();
    resize(1000, 640);
}

QString Tout_form::caption() const
{
    return discreteCaption(TDiscreteKind::out, shownSlot());
}

QString Tout_form::readText() const
{
    return discreteReadText(TDiscreteKind::out, shownSlot());
}

TBlockActions Tout_form::blockActions() const
{
    return discreteActions(linked(), ex_.image().CONTEXT_OUT[size_t(shownSlot())].MODE);
}

// Eight buttons fill bits 0 to 7, so the narrowing loses nothing.
uint8_t Tout_form::pressedRelays() const
{
    return uint8_t(pressed(relays_));
}

// Sends the full set of buttons with the test number, never a single change. With relays 1 and 2
// down the mask is 3; releasing relay 1 sends 2.
void Tout_form::sendRelays()
{
    writeControlRegister(QStringLiteral("wrControlReg_out"), outTestRegister(seTestNumber->value(), pressedRelays()));
}

void Tout_form::showContext()
{
    const TOutContextView c = contextView(ex_.image().CONTEXT_OUT[size_t(shownSlot())], unitMode(), linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(alarmLamps_, c.alarms);
    showLamps(outputLamps_, c.outputs);
    for (size_t i = 0; i < registers_.size(); ++i)
        showChecks(registers_[i], c.registers[i]);
    gbTest->setEnabled(c.actions.testGroup);
    // The buttons sit inside the test group, so they respond just when both the group and the
    // buttons are enabled.
    setRelaysEnabled(relays_, c.relayButtons);
    updateActions();
}

void Tout_form::showParam()
{
    shown_ = unpack(ex_.image().PARAM_OUT[size_t(shownSlot())]);
    showEdit(edTak, shown_.tak);
    showEdit(edNkadr, shown_.nkadr);
    for (size_t i = 0; i < 8; ++i)
        showEdit(edTon[i], shown_.ton[i]);
    // The state is read for four delays; the other four edits keep the 0 set in the constructor.
    for (size_t i = 0; i < 4; ++i)
        showEdit(edTdel[i], shown_.tdel[i]);
}

// Copies the last state shown and then reads the edits over it, with delays taken for relays 1 to
// 4.
TOutParamState Tout_form::controls() const
{
    TOutParamState s = shown_;
    readEdit(edTak, s.tak);
    readEdit(edNkadr, s.nkadr);
    for (size_t i = 0; i < 8; ++i)
        readEdit(edTon[i], s.ton[i]);
    for (size_t i = 0; i < 4; ++i)
        readEdit(edTdel[i], s.tdel[i]);
    return s;
}

// Packing also depends on the block's version, taken from the context record. The slot is read
// once, so the version and the parameters belong to the same block. A refusal is returned instead
// of the bytes.
TPayload Tout_form::settingsPayload() const
{
    const size_t s = size_t(shownSlot());
    TParam_out p = ex_.image().PARAM_OUT[s];
    if (const TPackResult r = pack(controls(), ex_.image().CONTEXT_OUT[s].VERSION, p))
        return *r;
    return settingsBlock(p);
}

// ---------------------------------------------------------------- ВЫХ16

Tout16_form::Tout16_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::out16, QStringLiteral("ВЫХ16"), QStringLiteral("aCloseOut16"), parent)
{
    setObjectName(QStringLiteral("out16_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(lampGroup(QStringLiteral("Неисправности"), lampCaptions(OUT_ALARM_LAMPS), alarmLamps_, 3, central));
    // The test group sends the test mode of its combo instead of a number.
    auto* test = buildTestGroup(central, false, false);
    // The combo is filled by position and sendRelays() sends its index, so the order of
    // OUT16_TEST_MODES decides what goes into the register.
    cbTestMode = makeCombo(QStringLiteral("cbTestMode"), comboByPosition(OUT16_TEST_MODES), test);
    auto* tv = static_cast<QVBoxLayout*>(test->layout());
    tv->addWidget(cbTestMode);
    // Two columns of eight relays, each with the lamp of its output.
    auto* grid = new QGridLayout;
    for (int k = 0; k < 16; ++k) {
        relays_[size_t(k)] = relayButton(k + 1, test);
        connect(relays_[size_t(k)], &QPushButton::clicked, this, [this] { sendRelays(); });
        outputLamps_[size_t(k)] = new TVrxLed(test);
        // Each column of relays takes two grid columns, lamp first. For k = 10, relay 11, the lamp
        // is at row 2, column 2 and the button at column 3.
        const int col = 2 * (k / 8);
        grid->addWidget(outputLamps_[size_t(k)], k % 8, col);
        grid->addWidget(relays_[size_t(k)], k % 8, col + 1);
    }
    tv->addLayout(grid);
    btnReset = new QPushButton(QStringLiteral("Сброс кнопок"), test);
    btnReset->setObjectName(QStringLiteral("btnReset"));
    // setChecked() does not emit clicked, so releasing the buttons sends nothing by itself; the
    // single sendRelays() after the loop sends the empty mask once.
    connect(btnReset, &QPushButton::clicked, this, [this] {
        for (QPushButton* b : relays_)
            b->setChecked(false);
        sendRelays();
    });
    tv->addWidget(btnReset);
    // activated fires on the user's choice, even of the item already selected, and not when code
    // changes the index.
    connect(cbTestMode, &QComboBox::activated, this, [this] { sendRelays(); });
    left->addWidget(test);
    top->addLayout(left);

    auto* regs = new QGroupBox(QStringLiteral("Регистры выходов"), central);
    auto* rg = new QGridLayout(regs);
    for (size_t i = 0; i < registers_.size(); ++i) {
        // Lists 0 to 4 cover outputs 1 to 8 and lists 5 to 9 cover outputs 9 to 16, with the same
        // five titles. For i = 7 the numbers start at 9, the title is REGISTER_TITLES[2], and the
        // list stands in row 1, column 2.
        const int first = i < 5 ? 1 : 9;
        rg->addWidget(checkList(REGISTER_TITLES[int(i % 5)], numbers(first, 8), registers_[i], true, regs), int(i / 5),
            int(i % 5));
    }
    top->addWidget(regs, 0, Qt::AlignTop);
    top->addStretch();
    v->addLayout(top);

    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* pv = new QHBoxLayout(params);
    auto* common = new QFormLayout;
    edTak = numEdit(QStringLiteral("edTak"), params);
    edNkadr = numEdit(QStringLiteral("edNkadr"), params);
    common->addRow(QStringLiteral("Период автоконтроля, мс:"), edTak);
    common->addRow(QStringLiteral("Число повтор. кадров:"), edNkadr);
    pv->addLayout(common);
    // The span splits one array between two columns without copying, so both calls fill edTon
    // itself: relays 1 to 8, then 9 to 16.
    const std::span<QLineEdit*> ton(edTon);
    pv->addWidget(editColumn(QStringLiteral("Удержание, с"), QStringLiteral("edTon"), 1, ton.first(8), params));
    pv->addWidget(editColumn(QString(), QStringLiteral("edTon"), 9, ton.last(8), params));
    pv->addStretch();
    v->addWidget(params);
    v->addStretch();
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { sendRelays(); });
    showStored();
    resize(1100, 700);
}

QString Tout16_form::caption() const
{
    return discreteCaption(TDiscreteKind::out16, shownSlot());
}

QString Tout16_form::readText() const
{
    return discreteReadText(TDiscreteKind::out16, shownSlot());
}

TBlockActions Tout16_form::blockActions() const
{
    return discreteActions(linked(), ex_.image().CONTEXT_OUT16[size_t(shownSlot())].MODE);
}

uint16_t Tout16_form::pressedRelays() const
{
    return uint16_t(pressed(relays_));
}

// Sends the chosen test mode along with the full button mask, so a change of either repeats the
// other.
void Tout16_form::sendRelays()
{
    writeControlRegister(
        QStringLiteral("wrControlReg_out16"), out16TestRegister(cbTestMode->currentIndex(), pressedRelays()));
}

void Tout16_form::showContext()
{
    const TOut16ContextView c = contextView(ex_.image().CONTEXT_OUT16[size_t(shownSlot())], linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(alarmLamps_, c.alarms);
    // The lamps were made one by one beside their buttons and are held in a fixed array, so they
    // are set directly.
    for (size_t k = 0; k < 16; ++k)
        outputLamps_[k]->SetLed(c.outputs[k]);
    for (size_t i = 0; i < registers_.size(); ++i)
        showChecks(registers_[i], c.registers[i]);
    gbTest->setEnabled(c.actions.testGroup);
    setRelaysEnabled(relays_, c.relayButtons);
    // The reset button also sends the control register, so it is enabled under the same condition
    // as the relays.
    btnReset->setEnabled(c.relayButtons);
    updateActions();
}

// Replaces the base state and the edits together, so controls() starts from the same record the
// user sees.
void Tout16_form::showParam()
{
    shown_ = unpack(ex_.image().PARAM_OUT16[size_t(shownSlot())]);
    showEdit(edTak, shown_.tak);
    showEdit(edNkadr, shown_.nkadr);
    for (size_t i = 0; i < 16; ++i)
        showEdit(edTon[i], shown_.ton[i]);
}

TOut16ParamState Tout16_form::controls() const
{
    TOut16ParamState s = shown_;
    readEdit(edTak, s.tak);
    readEdit(edNkadr, s.nkadr);
    for (size_t i = 0; i < 16; ++i)
        readEdit(edTon[i], s.ton[i]);
    return s;
}

// Unlike the eight-relay block, packing here needs no version. The image record is copied first,
// so a refusal leaves it as it was.
TPayload Tout16_form::settingsPayload() const
{
    TParam_out16 p = ex_.image().PARAM_OUT16[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
