/*
 * Builds a window over two stored records of the shown slot, the context and the settings, and
 * turns edited settings back into a block to send. The numeric settings sit in one flat array,
 * edits_, whose index is also the field's index in TTaAtsParamState::edits, so layout and packing
 * agree by number alone. showParam unpacks the settings into shown_ and the controls and then
 * calls showContext. On the way out, controls lays the controls over shown_, and settingsPayload
 * packs the result into a copy of the stored record.
 */
#include "modules/windows/ta_ats_form.h"

#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

// A grid of edits: one row per signal, an upper and a lower column.
QGroupBox* pairGroup(const QString& title, const QStringList& rows, const QString& upper, const QString& lower,
    int firstEdit, std::array<QLineEdit*, N_TA_ATS_EDITS>& edits, QWidget* parent)
{
    auto* g = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g);
    grid->addWidget(new QLabel(upper, g), 0, 1);
    grid->addWidget(new QLabel(lower, g), 0, 2);
    for (int r = 0; r < rows.size(); ++r) {
        grid->addWidget(new QLabel(rows[r], g), r + 1, 0);
        for (int c = 0; c < 2; ++c) {
            // Rows take two consecutive indices, upper before lower: with firstEdit 6, row 1 and
            // the lower column give 6 + 2 + 1 = 9. The four threshold rows thus fill 6 to 13 and
            // the three delay rows 14 to 19; adding a row shifts the ranges that follow.
            const int i = firstEdit + 2 * r + c;
            edits[size_t(i)] = TRackForm::numEdit(QStringLiteral("edTa%1").arg(i), g);
            grid->addWidget(edits[size_t(i)], r + 1, c + 1);
        }
    }
    return g;
}

} // namespace

Tta_ats_form::Tta_ats_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::ta_ats, QStringLiteral("ТА-АТС"), QStringLiteral("aCloseTa_ats"), parent)
{
    setObjectName(QStringLiteral("ta_ats_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    v->addWidget(buildHeader());

    auto* top = new QHBoxLayout;
    top->addWidget(
        lampGroup(QStringLiteral("Неисправности"), lampCaptions(TA_ATS_ALARM_LAMPS), alarmLamps_, 1, central), 0,
        Qt::AlignTop);
    QStringList lines;
    for (int k = 1; k <= 8; ++k)
        lines << QStringLiteral("линия%1").arg(k);
    top->addWidget(checkList(QStringLiteral("Состояние линий"), lines, lines_, true, central));
    auto* levels = new QGroupBox(QStringLiteral("Уровни сигналов"), central);
    auto* lv = new QVBoxLayout(levels);
    // Object names count from 1 here (lblLevel1 for index 0), while the edits are named by their
    // index from 0.
    for (size_t i = 0; i < lblLevel_.size(); ++i) {
        lblLevel_[i] = new QLabel(levels);
        lblLevel_[i]->setObjectName(QStringLiteral("lblLevel%1").arg(i + 1));
        lv->addWidget(lblLevel_[i]);
    }
    top->addWidget(levels, 0, Qt::AlignTop);
    top->addWidget(buildTestGroup(central));
    top->addStretch();
    v->addLayout(top);

    const auto& fields = taAtsFields();
    auto* params = new QGroupBox(QStringLiteral("Параметры"), central);
    auto* pg = new QGridLayout(params);
    auto* scales = new QGroupBox(QStringLiteral("Масштаб уровней сигналов"), params);
    auto* sf = new QFormLayout(scales);
    // These six take their captions from the field table; the groups below spell theirs out, so
    // their row order must follow the field indices by hand.
    for (size_t i = 0; i < 6; ++i) {
        edits_[i] = numEdit(QStringLiteral("edTa%1").arg(i), scales);
        sf->addRow(QString::fromUtf8(fields[i].caption), edits_[i]);
    }
    // Spans both rows, leaving columns 1 and 2 for thresholds above durations and delays above the
    // exchange flags.
    pg->addWidget(scales, 0, 0, 2, 1);
    pg->addWidget(
        pairGroup(QStringLiteral("Пороги сигналов"),
            {QStringLiteral("400 Гц"), QStringLiteral("1209 Гц"), QStringLiteral("1336 Гц"), QStringLiteral("697 Гц")},
            QStringLiteral("Верхний, отн.ед."), QStringLiteral("Нижний, отн.ед."), 6, edits_, params),
        0, 1);
    pg->addWidget(pairGroup(QStringLiteral("Задержки сигналов"),
                      {QStringLiteral("\"ЗАНЯТО\""), QStringLiteral("\"ПОДТВЕРЖДЕНИЕ\""), QStringLiteral("\"ВЫЗОВ\"")},
                      QStringLiteral("Верхняя граница, мс"), QStringLiteral("Нижняя граница, мс"), 14, edits_, params),
        0, 2);
    auto* times = new QGroupBox(QStringLiteral("Длительности сигналов"), params);
    auto* tf = new QFormLayout(times);
    const QStringList durations = {
        QStringLiteral("\"ОТБОЙ\", мс"), QStringLiteral("\"ПОДТВЕРЖДЕНИЕ\", мс"), QStringLiteral("\"ВЫЗОВ\", мс")};
    for (size_t i = 0; i < 3; ++i) {
        // Continues right after the delays, giving indices 20, 21 and 22.
        edits_[20 + i] = numEdit(QStringLiteral("edTa%1").arg(20 + i), times);
        tf->addRow(durations[int(i)], edits_[20 + i]);
    }
    pg->addWidget(times, 1, 1);
    auto* atc = new QGroupBox(QStringLiteral("АТС"), params);
    auto* av = new QVBoxLayout(atc);
    chkAtcHere = new QCheckBox(QStringLiteral("АТС ТУТ"), atc);
    chkAtcHere->setObjectName(QStringLiteral("chkAtcHere"));
    chkAtcThere = new QCheckBox(QStringLiteral("АТС ТАМ"), atc);
    chkAtcThere->setObjectName(QStringLiteral("chkAtcThere"));
    av->addWidget(chkAtcHere);
    av->addWidget(chkAtcThere);
    pg->addWidget(atc, 1, 2, Qt::AlignTop);
    pg->setColumnStretch(3, 1);
    v->addWidget(params);
    v->addStretch();
    // Called once params holds its edits and check boxes; the test group belongs to central and
    // stays outside the watched widget.
    watchEdits(params, paramBlock());
    setCentralWidget(central);

    // The lambdas run when they are called, so the permissions follow the current link and mode,
    // and the test register is taken from the group as it stands then.
    addStandardActions([this] { return blockActions().wrParam; }, [this] { return blockActions().wrControlReg; },
        [this] { writeControlRegister(QStringLiteral("wrControlReg_ta_ats"), testRegister(testGroup())); });
    // Must stay after the widgets are created, because showParam and showContext use them through
    // their pointers.
    showStored();
    resize(1150, 640);
}

QString Tta_ats_form::caption() const
{
    return TA_ATS_CAPTION;
}

TBlockActions Tta_ats_form::blockActions() const
{
    return taAtsActions(linked(), ex_.image().CONTEXT_TA_ATS[size_t(shownSlot())].MODE);
}

void Tta_ats_form::showContext()
{
    const size_t s = size_t(shownSlot());
    // The settings record goes in beside the context because the level texts depend on both.
    const TTaAtsContextView c = contextView(ex_.image().CONTEXT_TA_ATS[s], ex_.image().PARAM_TA_ATS[s], linked());
    showHeader(c.block, c.version, c.mode, c.condition);
    showLamps(alarmLamps_, c.alarms);
    showChecks(lines_, c.lines);
    for (size_t i = 0; i < lblLevel_.size(); ++i)
        lblLevel_[i]->setText(c.levels[i]);
    gbTest->setEnabled(c.actions.testGroup);
    updateActions();
}

void Tta_ats_form::showParam()
{
    // Keep shown_ equal to what the controls display: controls() starts from it.
    shown_ = unpack(ex_.image().PARAM_TA_ATS[size_t(shownSlot())]);
    for (size_t i = 0; i < edits_.size(); ++i)
        showEdit(edits_[i], shown_.edits[i]);
    setCheckedQuietly(chkAtcHere, shown_.atcHere);
    setCheckedQuietly(chkAtcThere, shown_.atcThere);
    showContext(); // the levels are scaled by the settings
}

TTaAtsParamState Tta_ats_form::controls() const
{
    // Starting from shown_ keeps whatever has no control of its own as it was last unpacked.
    TTaAtsParamState s = shown_;
    for (size_t i = 0; i < edits_.size(); ++i)
        readEdit(edits_[i], s.edits[i]);
    s.atcHere = chkAtcHere->isChecked();
    s.atcThere = chkAtcThere->isChecked();
    return s;
}

TPayload Tta_ats_form::settingsPayload() const
{
    // Packing works on a copy, so the image keeps the stored settings whether the packing succeeds
    // or is refused.
    TParam_ta_ats p = ex_.image().PARAM_TA_ATS[size_t(shownSlot())];
    // A value in the result means a refusal, which becomes the payload in place of a block.
    if (const TPackResult r = pack(controls(), p))
        return *r;
    return settingsBlock(p);
}
