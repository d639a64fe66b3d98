/*
 * Builds the windows of the eight-input and sixteen-input blocks and moves data between their
 * widgets and the stored device image. Each constructor creates the widgets first and calls
 * showStored near the end, because the show methods reach the widgets through member pointers. For
 * the slot shown, showContext sets lamps, registers and the test group's enabled state, while
 * showParam decodes the parameter record into shown_ and the edits. On the way back controls()
 * lays the edits over a copy of shown_, and settingsPayload() packs that into a copy of the stored
 * record, so the image itself stays unchanged.
 */
#include "modules/windows/in_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A group of numbered edits, one per input: "ПА1 [   ]".
QGroupBox* editColumn(const QString& title, const QString& rowPrefix, const QString& namePrefix, int first,
    std::span<QLineEdit*> edits, QWidget* parent)
{
    // The caller's span is an output: each new edit's pointer is stored through it into the form's
    // member array, and its size sets the number of rows. Label and object name share one number,
    // first + i, so first = 9 with eight edits gives rows 9 to 16.
    auto* g = new QGroupBox(title, parent);
    auto* f = new QFormLayout(g);
    f->setVerticalSpacing(2);
    for (size_t i = 0; i < edits.size(); ++i) {
        edits[i] = TRackForm::numEdit(namePrefix + QString::number(first + int(i)), g);
        f->addRow(rowPrefix + QString::number(first + int(i)), edits[i]);
    }
    return g;
}

} // namespace

// ---------------------------------------------------------------- ВХ

Tin_form::Tin_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::in, QStringLiteral("ВХ"), QStringLiteral("aCloseIn"), parent)
{
    setObjectName(QStringLiteral("in_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    auto* lamps = new QVBoxLayout;
    lamps->addWidget(lampGroup(QStringLiteral("Команды"), numbers(1, 8), commandLamps_, 8, central));
    lamps->addWidget(lampGroup(QStringLiteral("Неисправности"), numbers(1, 8), faultLamps_, 8, central));
    QStringList latched = lampCaptions(IN_LATCHED_LAMPS);
    latched << QString::fromUtf8(IN_SLOT_ERROR_LAMP.caption);
    lamps->addWidget(lampGroup(QStringLiteral("Зафиксированные неисправности"), latched, latchedLamps_, 2, central));
    top->addLayout(lamps);
    top->addWidget(checkList(QStringLiteral("Регистр теста"), numbers(1, 8), inTest_, true, central));
    top->addWidget(checkList(QStringLiteral("Состояние входов"), numbers(1, 8), stateVh_, true, central));
    top->addWidget(buildTestGroup(central));
    top->addStretch();
    v->addLayout(top);

    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* pv = new QVBoxLayout(params);
    auto* tak = new QHBoxLayout;
    tak->addWidget(new QLabel(QStringLiteral("Период автоконтроля, мс"), params));
    edTak = numEdit(QStringLiteral("edTak"), params);
    tak->addWidget(edTak);
    tak->addStretch();
    pv->addLayout(tak);
    auto* cols = new QHBoxLayout;
    cols->addWidget(
        editColumn(QStringLiteral("Включение мс"), QStringLiteral("ПА"), QStringLiteral("edTon"), 1, edTon, params));
    cols->addWidget(
        editColumn(QStringLiteral("Задержка, мс"), QStringLiteral("ПА"), QStringLiteral("edToff"), 1, edToff, params));
    // Unlike the two columns before it this one has four rows, since edTdel holds four edits;
    // AlignTop keeps it from being stretched to their height.
    auto* start = editColumn(QStringLiteral("Задержка пуска"), QStringLiteral("Длительность, мс "),
        QStringLiteral("edTdel"), 1, edTdel, params);
    cols->addWidget(start, 0, Qt::AlignTop);
    cols->addStretch();
    pv->addLayout(cols);
    v->addWidget(params);
    v->addStretch();
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    // A double click copies an edit's value into the rest of its group.
    for (QLineEdit* ed : edTon)
        ed->installEventFilter(this);
    for (QLineEdit* ed : edToff)
        ed->installEventFilter(this);

    // The first two lambdas ask blockActions() when called, so they follow the current link state
    // and the shown slot's mode instead of freezing the values at construction. The third likewise
    // collects the test group's choice at the moment of sending.
    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { writeControlRegister(QStringLiteral("wrControlReg_in"), testRegister(testGroup())); });
    showStored();
    resize(900, 620);
}

QString Tin_form::caption() const
{
    return discreteCaption(TDiscreteKind::in, shownSlot());
}

QString Tin_form::readText() const
{
    return discreteReadText(TDiscreteKind::in, shownSlot());
}

// Takes the mode from the stored context of the shown slot, so the answer is as fresh as the
// context kept in the image. shownSlot() indexes the array directly and must be a valid zero-based
// slot.
TBlockActions Tin_form::blockActions() const
{
    return discreteActions(linked(), ex_.image().CONTEXT_IN[size_t(shownSlot())].MODE);
}

void Tin_form::showContext()
{
    const TInContextView c = contextView(ex_.image().CONTEXT_IN[size_t(shownSlot())], linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(commandLamps_, c.commands);
    showLamps(faultLamps_, c.faults);
    showLamps(latchedLamps_, c.latched);
    showChecks(inTest_, c.inTest);
    showChecks(stateVh_, c.stateVh);
    gbTest->setEnabled(c.actions.testGroup);
    updateActions();
}

void Tin_form::showParam()
{
    // shown_ is replaced before the edits are filled, since it is the baseline that controls()
    // starts from. Typing does not touch it.
    shown_ = unpack(ex_.image().PARAM_IN[size_t(shownSlot())]);
    showEdit(edTak, shown_.tak);
    for (size_t i = 0; i < 8; ++i) {
        showEdit(edTon[i], shown_.ton[i]);
        showEdit(edToff[i], shown_.toff[i]);
    }
    for (size_t i = 0; i < 4; ++i)
        showEdit(edTdel[i], shown_.tdel[i]);
}

TInParamState Tin_form::controls() const
{
    // Starting from shown_ gives readEdit the displayed field to update, and a part of the state
    // with no edit keeps its decoded value.
    TInParamState s = shown_;
    readEdit(edTak, s.tak);
    for (size_t i = 0; i < 8; ++i) {
        readEdit(edTon[i], s.ton[i]);
        readEdit(edToff[i], s.toff[i]);
    }
    for (size_t i = 0; i < 4; ++i)
        readEdit(edTdel[i], s.tdel[i]);
    return s;
}

TPayload Tin_form::settingsPayload() const
{
    // A copy of the stored record is the packing target, so the image stays as it is whether the
    // values are refused or accepted. A filled result from pack() is the refusal, and it is
    // returned in place of the settings block.
    TParam_in p = ex_.image().PARAM_IN[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}

// Finds which of the two groups the clicked edit belongs to and its position there, then fills
// from controls(), so a value typed but not yet written is what gets copied. Example: a double
// click on the third edit of edToff is not found in edTon, gives index 2 in edToff, and all eight
// edToff edits are rewritten from s.toff. The event still goes on to the base class.
bool Tin_form::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (auto* group : {&edTon, &edToff}) {
            const auto it = std::find(group->begin(), group->end(), watched);
            if (it == group->end())
                continue;
            TInParamState s = controls();
            auto& edits = group == &edTon ? s.ton : s.toff;
            fillGroup(edits, int(it - group->begin()));
            for (size_t i = 0; i < 8; ++i)
                (*group)[i]->setText(edits[i].text);
        }
    }
    return TRackForm::eventFilter(watched, event);
}

// ---------------------------------------------------------------- ВХ16

Tin16_form::Tin16_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::in16, QStringLiteral("ВХ16"), QStringLiteral("aCloseIn16"), parent)
{
    setObjectName(QStringLiteral("in16_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    QStringList latched = lampCaptions(IN16_LATCHED_LAMPS);
    latched << QString::fromUtf8(IN16_SLOT_ERROR_LAMP.caption);
    top->addWidget(lampGroup(QStringLiteral("Зафиксированные неисправности"), latched, latchedLamps_, 1, central), 0,
        Qt::AlignTop);
    top->addWidget(checkList(QStringLiteral("Регистр теста 1…8"), numbers(1, 8), inTestLow_, true, central));
    top->addWidget(checkList(QStringLiteral("Регистр теста 9…16"), numbers(9, 8), inTestHi_, true, central));
    top->addWidget(checkList(QStringLiteral("Состояние входов 1…8"), numbers(1, 8), stateLow_, true, central));
    top->addWidget(checkList(QStringLiteral("Состояние входов 9…16"), numbers(9, 8), stateHi_, true, central));
    top->addWidget(buildTestGroup(central));
    top->addStretch();
    v->addLayout(top);

    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* pv = new QVBoxLayout(params);
    auto* tak = new QHBoxLayout;
    tak->addWidget(new QLabel(QStringLiteral("Период автоконтроля, мс"), params));
    edTak = numEdit(QStringLiteral("edTak"), params);
    tak->addWidget(edTak);
    tak->addStretch();
    pv->addLayout(tak);
    auto* cols = new QHBoxLayout;
    // The spans are views of the sixteen-element arrays, so both columns of a kind fill one array
    // in place. on.last(8) starts at edOn[8], which pairs with first = 9: that edit is named
    // ET_on9 and labelled ПА9. The second column has an empty title because it continues the
    // first.
    const std::span<QLineEdit*> on(edOn), off(edOff);
    cols->addWidget(editColumn(
        QStringLiteral("Включение мс"), QStringLiteral("ПА"), QStringLiteral("ET_on"), 1, on.first(8), params));
    cols->addWidget(editColumn(QString(), QStringLiteral("ПА"), QStringLiteral("ET_on"), 9, on.last(8), params));
    cols->addWidget(editColumn(
        QStringLiteral("Задержка, мс"), QStringLiteral("ПА"), QStringLiteral("ET_off"), 1, off.first(8), params));
    cols->addWidget(editColumn(QString(), QStringLiteral("ПА"), QStringLiteral("ET_off"), 9, off.last(8), params));
    cols->addStretch();
    pv->addLayout(cols);
    v->addWidget(params);
    v->addStretch();
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { writeControlRegister(QStringLiteral("wrControlReg_in"), testRegister(testGroup())); });
    showStored();
    resize(1000, 620);
}

QString Tin16_form::caption() const
{
    return discreteCaption(TDiscreteKind::in16, shownSlot());
}

QString Tin16_form::readText() const
{
    return discreteReadText(TDiscreteKind::in16, shownSlot());
}

TBlockActions Tin16_form::blockActions() const
{
    return discreteActions(linked(), ex_.image().CONTEXT_IN16[size_t(shownSlot())].MODE);
}

void Tin16_form::showContext()
{
    const TIn16ContextView c = contextView(ex_.image().CONTEXT_IN16[size_t(shownSlot())], linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(latchedLamps_, c.latched);
    showChecks(inTestLow_, c.inTestLow);
    showChecks(inTestHi_, c.inTestHi);
    showChecks(stateLow_, c.stateLow);
    showChecks(stateHi_, c.stateHi);
    gbTest->setEnabled(c.actions.testGroup);
    updateActions();
}

void Tin16_form::showParam()
{
    shown_ = unpack(ex_.image().PARAM_IN16[size_t(shownSlot())]);
    showEdit(edTak, shown_.tak);
    for (size_t i = 0; i < 16; ++i) {
        showEdit(edOn[i], shown_.ton[i]);
        showEdit(edOff[i], shown_.toff[i]);
    }
}

TIn16ParamState Tin16_form::controls() const
{
    TIn16ParamState s = shown_;
    readEdit(edTak, s.tak);
    for (size_t i = 0; i < 16; ++i) {
        readEdit(edOn[i], s.ton[i]);
        readEdit(edOff[i], s.toff[i]);
    }
    return s;
}

TPayload Tin16_form::settingsPayload() const
{
    // Same contract as in Tin_form: pack() works on a copy of the slot's record, and a refusal
    // takes the place of the settings block.
    TParam_in16 p = ex_.image().PARAM_IN16[size_t(shownSlot())];
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
