/*
 * Shows the auxiliary module's settings and keeps a section derived from them in step with the
 * controls. REFRESH_PARAM carries the stored blocks to the screen: slot values go straight to
 * their combos, while BMK_DERIVE and BMK_PLAN fill section_, which showDerived then displays. An
 * edit in the derived section runs the other way through derivedEdited, which refills section_,
 * lays the plan out again and redisplays it without touching the device image. writeParam packs
 * only the slot choices, on top of a copy of the stored block. Reads have to bring the
 * transmitter, receiver and "ВЧ2" blocks before ParamBmk, because the arrival of ParamBmk is what
 * triggers the rebuild.
 */
#include "auxiliary/windows/bmk_param_form.h"
#include "auxiliary/bmk_context.h"
#include "auxiliary/bmk_param.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/windows/block_controls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

// The frequency plan as the core lays it out: four columns of pictures in a
// frame, with band legends, edge and carrier labels.
class TBmkPlanView : public QWidget {
public:
    // The size is fixed because everything is painted at constant coordinates. Of the 56 pixels
    // under the frame, the edge labels take 2 to 18 and the legend starts at 18, which leaves 38
    // for its two lines.
    explicit TBmkPlanView(QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("pnlPlan"));
        setFixedSize(BMK_PLAN_RIGHT + 14, BMK_PLAN_BOTTOM + 56);
    }
    // Keeps its own copy, so the caller may change its plan afterwards. The repaint is only
    // scheduled here and happens when control returns to the event loop.
    void setPlan(const TBmkPlan& plan)
    {
        plan_ = plan;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillRect(rect(), Qt::white);
        // The frame and all offsets below are built from the BMK_PLAN_* constants, so a change to
        // one of them moves the pictures and their labels together.
        const QRect frame(BMK_PLAN_LEFT, BMK_PLAN_TOP, BMK_PLAN_RIGHT - BMK_PLAN_LEFT, BMK_PLAN_BOTTOM - BMK_PLAN_TOP);
        p.setPen(QPen(Qt::black, 1));
        p.drawRect(frame);
        // The frequency axis along the bottom of the pictures.
        const int axis = BMK_PLAN_BOTTOM - 10;
        p.drawLine(BMK_PLAN_LEFT + 2, axis, BMK_PLAN_RIGHT - 8, axis);
        // This line and the next are the two strokes of the arrowhead, both ending at the tip of
        // the axis.
        p.drawLine(BMK_PLAN_RIGHT - 14, axis - 4, BMK_PLAN_RIGHT - 8, axis);
        p.drawLine(BMK_PLAN_RIGHT - 14, axis + 4, BMK_PLAN_RIGHT - 8, axis);
        p.drawText(BMK_PLAN_RIGHT - 22, axis - 8, QStringLiteral("f"));
        const QFontMetrics fm(font());
        for (int i = 0; i < BMK_PLAN_COLUMNS; ++i) {
            const TPlanColumn& c = plan_.columns[size_t(i)];
            const int x0 = BMK_PLAN_LEFT + 4 + i * BMK_PLAN_COLUMN_WIDTH;
            // The 22 pixels at the top leave room for the carrier text, which occupies 3 to 19.
            // The height is chosen so that the last row of the cell is axis - 1, and the pictures
            // stand right on the axis. The 12 pixels on each side keep neighbouring columns apart.
            const QRect cell(x0 + 12, BMK_PLAN_TOP + 22, BMK_PLAN_COLUMN_WIDTH - 24, axis - BMK_PLAN_TOP - 22);
            drawPicture(p, c.picture, cell);
            if (c.picture == TPlanPicture::none)
                continue;
            // drawPicture leaves its own pen colour in the painter, so black has to be set again
            // before the labels.
            p.setPen(Qt::black);
            // The carrier above the band, the edges under its two ends, the legend below the frame.
            p.drawText(QRect(x0, BMK_PLAN_TOP + 3, BMK_PLAN_COLUMN_WIDTH, 16), Qt::AlignCenter, c.carrier);
            // A box 60 wide that starts 30 to the left of the cell's edge centres the label
            // exactly under that end of the band.
            p.drawText(QRect(cell.left() - 30, BMK_PLAN_BOTTOM + 2, 60, 16), Qt::AlignCenter, c.lowEdge);
            p.drawText(QRect(cell.right() - 30, BMK_PLAN_BOTTOM + 2, 60, 16), Qt::AlignCenter, c.highEdge);
            p.drawText(QRect(x0, BMK_PLAN_BOTTOM + 18, BMK_PLAN_COLUMN_WIDTH, 2 * fm.height()),
                Qt::AlignHCenter | Qt::AlignTop, c.legend);
        }
    }

private:
    // Draws one column's picture inside r. It changes the painter's pen and brush and does not
    // restore them, so the caller sets its own afterwards. For none it draws nothing.
    static void drawPicture(QPainter& p, TPlanPicture picture, const QRect& r)
    {
        switch (picture) {
        case TPlanPicture::direct:
        case TPlanPicture::inverse: {
            // A spectrum rising towards its upper edge (direct) or its lower one (inverse).
            QPainterPath path;
            const bool up = picture == TPlanPicture::direct;
            path.moveTo(r.left(), r.bottom());
            // The lower side is a third of the height and the other reaches the top: in a cell 90
            // high the direct shape goes from 30 above the bottom at the left to the full height
            // at the right, and the inverse one is its mirror image.
            path.lineTo(r.left(), up ? r.bottom() - r.height() / 3 : r.top());
            path.lineTo(r.right(), up ? r.top() : r.bottom() - r.height() / 3);
            path.lineTo(r.right(), r.bottom());
            path.closeSubpath();
            p.setPen(QPen(QColor(0, 0, 128), 1.5));
            p.setBrush(up ? QColor(170, 200, 240) : QColor(240, 200, 170));
            p.drawPath(path);
            break;
        }
        case TPlanPicture::guard: {
            p.setPen(QPen(Qt::darkGray, 1));
            p.setBrush(QBrush(Qt::gray, Qt::BDiagPattern));
            // Only the top edge is moved, by half the height, so the hatched block fills the lower
            // half of the cell: 45 of 90 pixels.
            p.drawRect(r.adjusted(0, r.height() / 2, 0, 0));
            break;
        }
        case TPlanPicture::separation: {
            // A quarter of the height below the centre puts the double-ended arrow about three
            // quarters of the way down the cell.
            const int y = r.center().y() + r.height() / 4;
            p.setPen(QPen(Qt::black, 1));
            p.drawLine(r.left(), y, r.right(), y);
            p.drawLine(r.left(), y, r.left() + 8, y - 4);
            p.drawLine(r.left(), y, r.left() + 8, y + 4);
            p.drawLine(r.right(), y, r.right() - 8, y - 4);
            p.drawLine(r.right(), y, r.right() - 8, y + 4);
            break;
        }
        case TPlanPicture::none:
            break;
        }
    }

    TBmkPlan plan_;
};

// The window's working copy of the derived section. Defining it here lets the header manage with
// forward declarations of both types. The plan is always computed from derived, so code that
// changes derived has to run BMK_PLAN before showing the result.
struct Tbmk_param_form::TSection {
    TBmkDerived derived;
    TBmkPlan plan;
};

Tbmk_param_form::Tbmk_param_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::bmk_param, QStringLiteral("ТЧ БМК"), QStringLiteral("aCloseBmkParam"), parent)
    , image_(ex.image())
    , section_(std::make_unique<TSection>())
{
    setObjectName(QStringLiteral("bmk_param_form"));
    // Only a failed read of this window's own block is queued again, and only while the link says
    // a retry is allowed. Failures of other requests are not handled here.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParam_bmk"))
            readBlock(TBlockId::ParamBmk);
    };
    buildControls();
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры БМК"), QStyle::SP_ArrowDown,
        [this] { readParam(); }, [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры БМК"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return ex_.canWrite(TBlockId::ParamBmk); });
    ADD_BMK_WORK_ACTIONS(*this);
    // Needs the controls from buildControls, since it writes into them. It fills the window from
    // the stored image before any exchange takes place.
    REFRESH_PARAM();
    resize(1050, 745);
}

// Defined in this file because destroying section_ requires the complete TSection, which the
// header only declares.
Tbmk_param_form::~Tbmk_param_form() = default;

const TBmkDerived& Tbmk_param_form::derived() const
{
    return section_->derived;
}

const TBmkPlan& Tbmk_param_form::plan() const
{
    return section_->plan;
}

// Creates the controls and connects them last. Until then no handler can run against pointers that
// are not set yet.
void Tbmk_param_form::buildControls()
{
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);

    auto* gbSection = new QGroupBox(QStringLiteral("Параметры секции БМК"), central);
    auto* sv = new QVBoxLayout(gbSection);
    auto* common = new QFormLayout;
    cbTypeBmk = makeCombo(QStringLiteral("cbTypeBmk"), BMK_TYPE_ITEMS, gbSection);
    cbTypeSpecial = makeCombo(QStringLiteral("cbTypeSpecial"), BMK_SPECIAL_ITEMS, gbSection);
    cbPlanf = makeCombo(QStringLiteral("cbPlanf"), BMK_PLANF_ITEMS, gbSection);
    cbNum = makeCombo(QStringLiteral("cbNum"), BMK_NUM_ITEMS, gbSection);
    common->addRow(QStringLiteral("Вариант исполнения секции БМК"), cbTypeBmk);
    common->addRow(QStringLiteral("Специальное исполнение"), cbTypeSpecial);
    common->addRow(QStringLiteral("частотный план"), cbPlanf);
    common->addRow(QStringLiteral("номер УПАСК в ВЧ канале"), cbNum);
    LShifr = new QLabel(gbSection);
    LShifr->setObjectName(QStringLiteral("LShifr"));
    QFont bold = LShifr->font();
    bold.setBold(true);
    LShifr->setFont(bold);
    common->addRow(QStringLiteral("Шифр"), LShifr);
    sv->addLayout(common);

    auto* groups = new QHBoxLayout;
    gbPrd = new QGroupBox(QStringLiteral("ВЧ передатчик"), gbSection);
    gbPrd->setObjectName(QStringLiteral("gbPrd"));
    auto* pf = new QFormLayout(gbPrd);
    edFprd = new QLineEdit(gbPrd);
    edFprd->setObjectName(QStringLiteral("edFprd"));
    edFprd->setMaximumWidth(80);
    cbDfprd = makeCombo(QStringLiteral("cbDfprd"), BMK_DFPRD_ITEMS, gbPrd);
    chkInvPrd = new QCheckBox(QStringLiteral("Инверсия спектра"), gbPrd);
    chkInvPrd->setObjectName(QStringLiteral("chkInvPrd"));
    cbTiplum = makeCombo(QStringLiteral("cbTiplum"), BMK_TIPLUM_ITEMS, gbPrd);
    pf->addRow(QStringLiteral("Частота, КГц"), edFprd);
    pf->addRow(QStringLiteral("Ширина полосы"), cbDfprd);
    pf->addRow(chkInvPrd);
    pf->addRow(BMK_TIPLUM_CAPTION, cbTiplum);
    groups->addWidget(gbPrd);

    gbPrm = new QGroupBox(QStringLiteral("ВЧ приемник"), gbSection);
    gbPrm->setObjectName(QStringLiteral("gbPrm"));
    auto* rf = new QFormLayout(gbPrm);
    edFprm = new QLineEdit(gbPrm);
    edFprm->setObjectName(QStringLiteral("edFprm"));
    edFprm->setMaximumWidth(80);
    cbDfprm = makeCombo(QStringLiteral("cbDfprm"), BMK_DFPRM_ITEMS, gbPrm);
    chkInvPrm = new QCheckBox(QStringLiteral("Инверсия спектра"), gbPrm);
    chkInvPrm->setObjectName(QStringLiteral("chkInvPrm"));
    chkSmesh = new QCheckBox(BMK_SMESH_CAPTION, gbPrm);
    chkSmesh->setObjectName(QStringLiteral("chkSmesh"));
    rf->addRow(QStringLiteral("Частота, КГц"), edFprm);
    rf->addRow(QStringLiteral("Ширина полосы"), cbDfprm);
    rf->addRow(chkInvPrm);
    rf->addRow(chkSmesh);
    groups->addWidget(gbPrm);

    auto* guard = new QVBoxLayout;
    lblDfguard = new QLabel(BMK_DFGUARD_CAPTION, gbSection);
    lblDfguard->setObjectName(QStringLiteral("lblDfguard"));
    cbDfguard = makeCombo(QStringLiteral("cbDfguard"), BMK_DFGUARD_ITEMS, gbSection);
    guard->addWidget(lblDfguard);
    guard->addWidget(cbDfguard);
    guard->addStretch();
    groups->addLayout(guard);
    groups->addStretch();
    sv->addLayout(groups);

    planView = new TBmkPlanView(gbSection);
    sv->addWidget(planView);
    v->addWidget(gbSection);

    auto* gbSlots = new QGroupBox(QStringLiteral("Конфигурация секции БМК"), central);
    auto* sg = new QGridLayout(gbSlots);
    // The combo, its caption and its definition all use the same index k, counted from 0: slot 0
    // is named cbSlot0 and sits in column 0. showSlots and slotChoices depend on this match.
    for (size_t k = 0; k < N_SLOTS_BMK; ++k) {
        sg->addWidget(new QLabel(BMK_SLOT_CAPTIONS[qsizetype(k)], gbSlots), 0, int(k));
        cbSlot[k] = makeCombo(QStringLiteral("cbSlot%1").arg(k), BMK_SLOT_DEF(int(k)).items, gbSlots);
        sg->addWidget(cbSlot[k], 1, int(k));
    }
    lblKoef = new QLabel(gbSlots);
    lblKoef->setObjectName(QStringLiteral("lblKoef"));
    sg->addWidget(lblKoef, 2, 0, 1, int(N_SLOTS_BMK));
    v->addWidget(gbSlots);
    v->addStretch();
    watchEdits(gbSection, TBlockId::ParamBmk);
    watchEdits(gbSlots, TBlockId::ParamBmk);
    setCentralWidget(central);

    // currentIndexChanged also fires when code changes the index. showDerived therefore uses the
    // quiet setters, as a plain setCurrentIndex there would come back into derivedEdited.
    for (QComboBox* cb : {cbTypeBmk, cbTypeSpecial, cbPlanf, cbNum, cbDfprd, cbDfprm, cbDfguard})
        connect(cb, &QComboBox::currentIndexChanged, this, [this] { derivedEdited(); });
    // textEdited reports typing only and not setText, so refilling the fields does not count as an
    // edit.
    for (QLineEdit* ed : {edFprd, edFprm})
        connect(ed, &QLineEdit::textEdited, this, [this] { derivedEdited(); });
    for (QCheckBox* c : {chkInvPrd, chkInvPrm, chkSmesh})
        connect(c, &QCheckBox::toggled, this, [this] { derivedEdited(); });
    // The amplifier type has its own handler because it changes the slot choices before the
    // derived section is laid out again.
    connect(cbTiplum, &QComboBox::currentIndexChanged, this, [this](int item) { amplifierTypeChosen(item); });
}

// Without a link, or while a save run is active, nothing is requested and the window just shows
// the stored blocks.
void Tbmk_param_form::opened()
{
    updateActions();
    if (!linked() || saveRunActive()) {
        showStored();
        return;
    }
    // "ВЧ2" answers at its own station: it is asked only when one is fitted in slot 1.
    if (BMK_SLOT_HOLDS(image_.FORMULARS_BMK, 1, TBmkBlock::vch2))
        ex_.readBlock(TBlockId::ParamVch2, 1);
    // These blocks are asked for ahead of ParamBmk because recordChanged ignores their arrival.
    // They should already be in the image when ParamBmk comes in and REFRESH_PARAM derives the
    // section from all of them.
    ex_.readBlock(TBlockId::ParamBmkPrd);
    ex_.readBlock(TBlockId::ParamBmkPrm);
    readParam();
}

// Clears the old status text first, so a message from an earlier exchange does not stand beside
// the new read. The progress display starts only if the read was accepted.
void Tbmk_param_form::readParam()
{
    setStatusText(1, {});
    ex_.text(TFormId::bmk_context, -1, 1, {});
    if (readBlock(TBlockId::ParamBmk))
        setProgress(6, 14);
}

void Tbmk_param_form::showStored()
{
    REFRESH_PARAM();
}

// ParamBmk rebuilds the whole window, which replaces slot edits that were not written. A new
// context record changes no value shown here, so only the availability of the actions is checked
// again.
void Tbmk_param_form::recordChanged(TBlockId block, int)
{
    switch (block) {
    case TBlockId::ParamBmk:
        REFRESH_PARAM();
        // Outside the read-all the fitted blocks are compared with the new settings.
        if (ex_.state().STAGE_REQ == ST_NONE)
            ex_.readBlock(TBlockId::FormularBmk);
        break;
    case TBlockId::ContextBmk:
        updateActions();
        break;
    default:
        break;
    }
}

// Reloads everything from the stored image. If BMK_DERIVE returns false, the plan is not laid out
// again and showDerived works with what section_ holds.
void Tbmk_param_form::REFRESH_PARAM()
{
    TBmkParamState s;
    UNPACK_PARAM_BMK(image_.PARAM_BMK, s);
    showSlots(s);
    lblKoef->setText(BMK_PUSTO_TEXT(image_.PARAM_BMK));
    setWindowTitle(QStringLiteral("ТЧ БМК"));
    // The "ВЧ2" settings are taken from index 1, the same slot that opened reads them for.
    const TBmkDerivedInputs in{image_.PARAM_BMK, image_.PARAM_BMK_PRM, image_.PARAM_VCH2[1], image_.PARAM_BMK_PRD};
    if (BMK_DERIVE(in, section_->derived))
        section_->plan = BMK_PLAN(section_->derived);
    showDerived();
}

void Tbmk_param_form::showSlots(const TBmkParamState& s)
{
    for (size_t k = 0; k < N_SLOTS_BMK; ++k)
        showCombo(cbSlot[k], BMK_SLOT_DEF(int(k)), s.slot[k]);
}

// The reverse of showSlots. Both go through BMK_SLOT_DEF(k), so a value shown in a combo is read
// back by the same table.
TBmkParamState Tbmk_param_form::slotChoices() const
{
    TBmkParamState s;
    for (size_t k = 0; k < N_SLOTS_BMK; ++k)
        s.slot[k] = readCombo(cbSlot[k], BMK_SLOT_DEF(int(k)));
    return s;
}

// Puts section_ on the screen: first the values, then what the plan allows to be seen or edited.
// It runs after each edit as well, so it must not raise change signals.
void Tbmk_param_form::showDerived()
{
    const TBmkDerived& d = section_->derived;
    setIndexQuietly(cbTypeBmk, d.TYPEBMK);
    setIndexQuietly(cbTypeSpecial, d.TYPESPECIAL);
    setIndexQuietly(cbPlanf, d.PLANF);
    setIndexQuietly(cbNum, d.NUM);
    setIndexQuietly(cbDfprd, d.DFPRD);
    setTextQuietly(edFprd, d.FPRD);
    setCheckedQuietly(chkInvPrd, d.INVPRD);
    setIndexQuietly(cbTiplum, d.TIPLUM);
    setIndexQuietly(cbDfprm, d.DFPRM);
    setTextQuietly(edFprm, d.FPRM);
    setCheckedQuietly(chkInvPrm, d.INVPRM);
    setCheckedQuietly(chkSmesh, d.SMESH);
    setIndexQuietly(cbDfguard, d.DFGUARD);

    const TBmkPlan& p = section_->plan;
    // TYPEBMK is the item index of cbTypeBmk, counted from 0, so the special variant can be chosen
    // only with the eighth item.
    cbTypeSpecial->setEnabled(d.TYPEBMK == 7);
    gbPrd->setVisible(p.txGroup);
    gbPrm->setVisible(p.rxGroup);
    lblDfguard->setVisible(p.guard);
    cbDfguard->setVisible(p.guard);
    edFprm->setReadOnly(!p.rxFrequencyEditable);
    LShifr->setText(p.cipher);
    planView->setPlan(p);
    planView->setVisible(p.visible);
}

// Takes the whole derived section from the controls on any single change, since one choice can
// alter the cipher, the visible groups and all the columns. The result lives in section_ only:
// nothing is sent or stored in the image.
void Tbmk_param_form::derivedEdited()
{
    TBmkDerived& d = section_->derived;
    d.TYPEBMK = cbTypeBmk->currentIndex();
    d.TYPESPECIAL = cbTypeSpecial->currentIndex();
    d.PLANF = cbPlanf->currentIndex();
    d.NUM = cbNum->currentIndex();
    d.DFPRD = cbDfprd->currentIndex();
    d.FPRD = edFprd->text();
    d.INVPRD = chkInvPrd->isChecked();
    d.TIPLUM = cbTiplum->currentIndex();
    d.DFPRM = cbDfprm->currentIndex();
    // A computed receiver frequency follows the transmitter, not the edit.
    if (section_->plan.rxFrequencyEditable)
        d.FPRM = edFprm->text();
    d.INVPRM = chkInvPrm->isChecked();
    d.SMESH = chkSmesh->isChecked();
    d.DFGUARD = cbDfguard->currentIndex();
    // This must stay after the fields are taken: the rxFrequencyEditable test above has to see the
    // plan the user was looking at, not the one that results from the edit.
    section_->plan = BMK_PLAN(d);
    showDerived();
}

// Starts from the choices on the screen rather than the stored block, so slot edits not yet
// written are carried into the adjustment. The adjusted slots are shown but not sent until
// writeParam.
void Tbmk_param_form::amplifierTypeChosen(int item)
{
    TBmkParamState s = slotChoices();
    BMK_APPLY_AMPLIFIER_TYPE(item, s);
    showSlots(s);
    derivedEdited();
}

void Tbmk_param_form::writeParam()
{
    // Packing works on a copy of the stored block: bytes the packer does not set go back as they
    // were read, and a refusal leaves the image unchanged.
    TParam_bmk p = image_.PARAM_BMK;
    // A result that tests true carries the reason for refusal, and nothing is sent in that case.
    if (const TPackResult r = PACK_PARAM_BMK(slotChoices(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    // The length is passed explicitly because the block may contain zero bytes. QByteArray copies
    // the data, so the local array may go out of scope.
    writeBlock(TBlockId::ParamBmk, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}
