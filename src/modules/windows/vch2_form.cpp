/*
 * Shows one receiver block and carries its settings between the controls and the device image.
 * Arriving records reach recordChanged(), which refreshes either the state part or the settings
 * part from the image for the current slot. The way back runs from settingsShown() through
 * PACK_VCH2 to writeBlock(), with blockFitted() guarding both reads and writes. Calibration is a
 * separate path: it joins the typed level with the stored U_PRM and changes only the coefficient
 * and its file.
 */
#include "modules/windows/vch2_form.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "model/device_image.h"
#include "modules/vch_blocks.h"
#include "modules/windows/block_controls.h"
#include "modules/windows/vrxled.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>

namespace {
// Has static lifetime because context() hands out a reference to it when the slot lies outside the
// image's array.
const TContext_vch2 NO_CONTEXT{};
} // namespace

// Controls are built before the two refreshes at the end, which dereference them. The label and
// lamp pointers have no initialiser in the header, so an earlier refresh would go through
// indeterminate pointers.
Tvch2_form::Tvch2_form(TExchange& ex, const QString& filesDir, QWidget* parent)
    : TBlockForm(ex, TFormId::vch2, QStringLiteral("ВЧ2"), QStringLiteral("aCloseVch2"), parent)
    , image_(ex.image())
    , koefFile_(VCH2_KOEF_FILE(filesDir))
    , shown_(std::make_unique<TVch2Settings>())
{
    setObjectName(QStringLiteral("vch2_form"));
    // Only a parameter read that failed with the retry flag set is asked for again; a failure
    // under another id gets no reaction here.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParam_vch2"))
            readBlock(TBlockId::ParamVch2);
    };
    // A missing file keeps the default quietly; a damaged one is named.
    const TKoefFileStatus loaded = LOAD_VCH2_KOEF(koefFile_, koefMv_);
    if (loaded != TKoefFileStatus::ok && loaded != TKoefFileStatus::missing)
        setStatusText(0, QStringLiteral("ошибка загрузки файла: ") + koefFile_);

    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);
    auto* header = new QHBoxLayout;
    lblBlock = new QLabel(central);
    lblSoftware = new QLabel(central);
    lblMode = new QLabel(central);
    lblCondition = new QLabel(central);
    lblBlock->setObjectName(QStringLiteral("lblBlock"));
    lblSoftware->setObjectName(QStringLiteral("lblSoftware"));
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    for (QLabel* l : {lblBlock, lblSoftware, lblMode, lblCondition})
        header->addWidget(l);
    header->addStretch();
    v->addLayout(header);

    auto* row = new QHBoxLayout;
    auto* gbState = new QGroupBox(QStringLiteral("Состояние"), central);
    auto* sg = new QGridLayout(gbState);
    ledHost = new TVrxLed(gbState);
    ledDsp = new TVrxLed(gbState);
    ledEeprom = new TVrxLed(gbState);
    ledHost->setObjectName(QStringLiteral("ledHost"));
    ledDsp->setObjectName(QStringLiteral("ledDsp"));
    ledEeprom->setObjectName(QStringLiteral("ledEeprom"));
    // The position in this array is also the grid row, so lblUprm below goes to row 3. The
    // captions are plain char strings with Cyrillic text, hence fromUtf8.
    const std::array<std::pair<TVrxLed*, const char*>, 3> lamps = {
        {{ledHost, "HOST"}, {ledDsp, "DSP"}, {ledEeprom, "Таблица EEPROM"}}};
    for (int i = 0; i < 3; ++i) {
        sg->addWidget(lamps[size_t(i)].first, i, 0);
        sg->addWidget(new QLabel(QString::fromUtf8(lamps[size_t(i)].second), gbState), i, 1);
    }
    lblUprm = new QLabel(gbState);
    lblUprm->setObjectName(QStringLiteral("lblUprm"));
    sg->addWidget(lblUprm, 3, 0, 1, 2);
    row->addWidget(gbState);

    auto* gbCalibr = new QGroupBox(QStringLiteral("Калибровка измерителя"), central);
    auto* cg = new QVBoxLayout(gbCalibr);
    cg->addWidget(new QLabel(VCH2_CALIBR_CAPTION, gbCalibr));
    edCalibr = new QLineEdit(gbCalibr);
    edCalibr->setObjectName(QStringLiteral("edCalibr"));
    edCalibr->setMaximumWidth(120);
    cg->addWidget(edCalibr);
    btnCalibr = new QPushButton(QStringLiteral("Калибровать"), gbCalibr);
    btnCalibr->setObjectName(QStringLiteral("btnCalibr"));
    cg->addWidget(btnCalibr);
    cg->addStretch();
    row->addWidget(gbCalibr);
    row->addStretch();
    v->addLayout(row);

    auto* gbParam = new QGroupBox(QStringLiteral("Уставки"), central);
    auto* pf = new QFormLayout(gbParam);
    edFprm = new QLineEdit(gbParam);
    edFprm->setObjectName(QStringLiteral("edFprm"));
    edFprm->setMaximumWidth(120);
    pf->addRow(VCH2_FPRM_CAPTION, edFprm);
    cbMode = makeCombo(QStringLiteral("cbMode"), VCH2_MODE_ITEMS, gbParam);
    pf->addRow(QStringLiteral("Режим приема ВЧ сигнала:"), cbMode);
    chkShift = new QCheckBox(VCH2_SHIFT_CAPTION, gbParam);
    chkShift->setObjectName(QStringLiteral("chkShift"));
    chkInvert = new QCheckBox(VCH2_INVERT_CAPTION, gbParam);
    chkInvert->setObjectName(QStringLiteral("chkInvert"));
    pf->addRow(chkShift);
    pf->addRow(chkInvert);
    cbGainHf = makeCombo(QStringLiteral("cbGainHf"), VCH2_GAIN_ITEMS, gbParam);
    cbGainLf = makeCombo(QStringLiteral("cbGainLf"), VCH2_GAIN_ITEMS, gbParam);
    pf->addRow(QStringLiteral("Коэф. усиления ВЧ:"), cbGainHf);
    pf->addRow(QStringLiteral("Коэф. усиления НЧ:"), cbGainLf);
    v->addWidget(gbParam);
    v->addStretch();
    watchEdits(gbParam, TBlockId::ParamVch2);
    setCentralWidget(central);

    // Captures only this, so the copies given to the two read actions stay valid after the
    // constructor's local is gone.
    auto readable = [this] { return linked() && blockFitted(); };
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста ВЧ2"), QStyle::SP_BrowserReload,
        [this] {
            if (blockFitted())
                readBlock(TBlockId::ContextVch2);
        },
        readable);
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры ВЧ2"), QStyle::SP_ArrowDown,
        [this] {
            // The order of the && matters: without a fitted block no read is issued, and the
            // progress moves only when readBlock() returns true.
            if (blockFitted() && readBlock(TBlockId::ParamVch2))
                setProgress(6, 14);
        },
        readable);
    addBlockAction(
        QStringLiteral("aWrParam"), QStringLiteral("Записать параметры ВЧ2"), QStyle::SP_ArrowUp,
        [this] { writeParam(); }, [this] { return blockFitted() && ex_.canWrite(TBlockId::ParamVch2); });
    // Enabled by the typed level and the stored U_PRM, not by the link. Both can change while the
    // window is open, so the textChanged connection below and REFRESH_CONTEXT() each call
    // updateActions().
    QAction* calibr = addBlockAction(
        QStringLiteral("aCalibr"), QStringLiteral("Калибровать"), QStyle::SP_DialogApplyButton, [this] { calibrate(); },
        [this] { return VCH2_CALIBRATION_ENABLED(edCalibr->text(), context().U_PRM); });
    toolBar()->removeAction(calibr); // in the menu and beside its control
    connect(btnCalibr, &QPushButton::clicked, calibr, &QAction::trigger);
    // The button has no rule of its own and copies the action's enabled state. The signal reports
    // later changes only, so the state is also copied once by hand below.
    connect(calibr, &QAction::changed, btnCalibr, [calibr, this] { btnCalibr->setEnabled(calibr->isEnabled()); });
    connect(edCalibr, &QLineEdit::textChanged, this, [this] { updateActions(); });
    btnCalibr->setEnabled(calibr->isEnabled());
    ADD_BMK_WORK_ACTIONS(*this);

    // Both refreshes accept a slot outside the array and then show default values, so they can run
    // whatever slot() returns here.
    REFRESH_CONTEXT();
    REFRESH_PARAM();
    resize(720, 520);
}

// Defined here because the header only forward-declares TVch2Settings, and unique_ptr needs the
// complete type to delete it.
Tvch2_form::~Tvch2_form() = default;

// Returns a reference into the image, not a copy, so a caller sees whatever record is stored there
// at that moment.
const TContext_vch2& Tvch2_form::context() const
{
    const int s = slot();
    return s >= 0 && size_t(s) < N_SLOTS_BMK ? image_.CONTEXT_VCH2[size_t(s)] : NO_CONTEXT;
}

bool Tvch2_form::blockFitted() const
{
    return ex_.dispatch().slotHolds(BLOCK(TBlockId::ParamVch2), slot());
}

QList<TBlockId> Tvch2_form::openReads() const
{
    // An empty list means there is nothing to ask for; opened() then fills the window from the
    // image.
    if (!blockFitted())
        return {};
    return {TBlockId::ContextVch2, TBlockId::ParamVch2};
}

void Tvch2_form::opened()
{
    TBlockForm::opened();
    // slot() counts from 0 and the message from 1: slot() == 0 is reported as slot 1.
    if (!blockFitted())
        setStatusText(0, QStringLiteral("В слоте %1 нет блока ВЧ2").arg(slot() + 1));
    // In any of these three cases the stored values are shown at once. Otherwise the controls are
    // left until recordChanged() reports a record.
    if (!linked() || saveRunActive() || !blockFitted())
        showStored();
}

void Tvch2_form::showStored()
{
    REFRESH_CONTEXT();
    REFRESH_PARAM();
}

// The slot argument is ignored: the refreshes always read the record of slot(), so a change in
// another slot merely redraws the same values.
void Tvch2_form::recordChanged(TBlockId block, int)
{
    switch (block) {
    case TBlockId::ContextVch2:
        REFRESH_CONTEXT();
        break;
    case TBlockId::ParamVch2:
        REFRESH_PARAM();
        break;
    // No control here displays these records, but the conditions that enable the actions are
    // evaluated again after them.
    case TBlockId::ContextBmk:
    case TBlockId::FormularBmk:
    case TBlockId::ParamBmk:
        updateActions();
        break;
    default:
        break;
    }
}

void Tvch2_form::REFRESH_CONTEXT()
{
    const TVch2View view = VCH2_VIEW(context());
    lblBlock->setText(view.block);
    lblSoftware->setText(view.software);
    lblMode->setText(view.mode);
    lblCondition->setText(view.condition);
    ledHost->SetLed(view.host);
    ledDsp->SetLed(view.dsp);
    ledEeprom->SetLed(view.eeprom);
    lblUprm->setText(view.uprm);
    updateActions();
}

// Replaces whatever the controls hold, including edits not yet written. With a slot out of range,
// st keeps its defaults and those are shown.
void Tvch2_form::REFRESH_PARAM()
{
    const int s = slot();
    TVch2Settings st;
    if (s >= 0 && size_t(s) < N_SLOTS_BMK)
        UNPACK_VCH2(image_.PARAM_VCH2[size_t(s)], st);
    *shown_ = st;
    setTextQuietly(edFprm, st.fprm);
    showCombo(cbMode, VCH2_MODE_DEF(), st.mode);
    setCheckedQuietly(chkShift, st.shift);
    setCheckedQuietly(chkInvert, st.invert);
    showCombo(cbGainHf, VCH2_GAIN_DEF(), st.gainHf);
    showCombo(cbGainLf, VCH2_GAIN_DEF(), st.gainLf);
}

// Starts from shown_ so that a settings field without a control here keeps its unpacked value.
// Each combo must be read with the same definition that REFRESH_PARAM() showed it with.
TVch2Settings Tvch2_form::settingsShown() const
{
    TVch2Settings st = *shown_;
    st.fprm = edFprm->text();
    st.mode = readCombo(cbMode, VCH2_MODE_DEF());
    st.shift = chkShift->isChecked();
    st.invert = chkInvert->isChecked();
    st.gainHf = readCombo(cbGainHf, VCH2_GAIN_DEF());
    st.gainLf = readCombo(cbGainLf, VCH2_GAIN_DEF());
    return st;
}

void Tvch2_form::writeParam()
{
    const int s = slot();
    if (!blockFitted() || s < 0 || size_t(s) >= N_SLOTS_BMK)
        return;
    // Packing goes into a copy of the stored record, so a refusal leaves the image as it was and
    // nothing is sent.
    TParam_vch2 p = image_.PARAM_VCH2[size_t(s)];
    // A result that holds a value is a refusal; an empty one means p is ready to send.
    if (const TPackResult r = PACK_VCH2(settingsShown(), p)) {
        showRefusal(*r);
        return;
    }
    const auto bytes = BMK_BLOCK_BYTES(p);
    // QByteArray copies the data, so the local bytes may go out of scope after the call.
    writeBlock(TBlockId::ParamVch2, QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())));
}

void Tvch2_form::calibrate()
{
    const std::optional<double> k = VCH2_CALIBRATE(edCalibr->text(), context().U_PRM);
    if (!k)
        return;
    // The new coefficient applies from here on, even if saving it fails below. Clearing the edit
    // fires textChanged, which evaluates the calibration action again.
    koefMv_ = *k;
    edCalibr->clear();
    QString why;
    if (SAVE_VCH2_KOEF(koefFile_, koefMv_, &why))
        setStatusText(1, VCH2_CALIBR_SAVED);
    else
        setStatusText(0, QStringLiteral("ошибка сохранения файла: ") + koefFile_ + QStringLiteral(" : ") + why);
}
