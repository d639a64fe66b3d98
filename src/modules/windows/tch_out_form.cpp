/*
 * Shows and edits the transmitter's settings record, with TTchPrdState as the form in which the
 * data moves. REFRESH_PARAM unpacks the stored record into such a state, showState displays it and
 * keeps it in shown_, and controls combines shown_ with the current contents of the controls.
 * Choosing a variant takes that combined state, lets TTchPrdEditor change it and shows it again.
 * For writing, READ_PARAM packs it into a copy of the record, so the image is not altered here.
 */
#include "modules/windows/tch_out_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

Ttch_out_form::Ttch_out_form(TExchange& ex)
    : TChannelForm(ex, TFormId::tch_out, QStringLiteral("ТЧ ПРД"), QStringLiteral("aCloseTchOut"))
{
    setObjectName(QStringLiteral("tch_out_form"));
    auto* page = new QWidget;
    auto* h = new QHBoxLayout(page);

    // Left: delays, the variant, levels and long commands; right: the frequency grid.
    auto* left = new QVBoxLayout;
    auto* params = new QWidget(page);
    auto* pf = new QFormLayout(params);
    pf->setContentsMargins(0, 0, 0, 0);
    edDelayPa_ = addNumberEdit(QStringLiteral("edDelayPa"), TCH_PRD_DELAY_PA, params);
    edDelayOffPa_ = addNumberEdit(QStringLiteral("edDelayOffPa"), TCH_PRD_DELAY_OFFPA, params);
    edTLong_ = addNumberEdit(QStringLiteral("edTLong"), TCH_PRD_T_LONG, params);
    cbTipKodComm_Tx = new QComboBox(params);
    cbTipKodComm_Tx->setObjectName(QStringLiteral("cbTipKodComm_Tx"));
    // List positions are used directly as TTchPrdState::variant, so the order of the table must be
    // kept.
    for (const TVariantName& n : PLAN_NAMES_PRD)
        cbTipKodComm_Tx->addItem(QString::fromUtf8(n.name));
    cbTipKodComm_Tx->setPlaceholderText(NO_VARIANT_NAME);
    cbTipKodComm_Tx->setMinimumWidth(260);
    pf->addRow(QStringLiteral("Тип кодировки команд"), cbTipKodComm_Tx);
    lblTipKodComm_ = new QLabel(NO_VARIANT_TEXT, params);
    lblTipKodComm_->setObjectName(QStringLiteral("lblTipKodComm"));
    lblTipKodComm_->setWordWrap(true);
    lblTipKodComm_->setMinimumWidth(420);
    pf->addRow(lblTipKodComm_);
    edAmplKs_ = addNumberEdit(QStringLiteral("edAmplKs"), TCH_PRD_AMPLKS, params);
    edAmplPa_ = addNumberEdit(QStringLiteral("edAmplPa"), TCH_PRD_AMPLPA, params);
    edFreqCf_ = addNumberEdit(QStringLiteral("edFreqCf"), TCH_PRD_FREQCF, params);
    left->addWidget(params);

    auto* long1 = new QGroupBox(QStringLiteral("Длительные команды (1..32)"), page);
    auto* l1 = new QVBoxLayout(long1);
    paLong_ = new TMaskChecks(QStringLiteral("clPaLong"), 1, long1);
    l1->addWidget(paLong_);
    left->addWidget(long1);
    gbCommands33_ = new QGroupBox(QStringLiteral("Длительные команды (33..64)"), page);
    gbCommands33_->setObjectName(QStringLiteral("gbCommands33"));
    auto* l2 = new QVBoxLayout(gbCommands33_);
    // Starts at command 33. The widget exists for every variant, and SHOW_EXT_VIS decides whether
    // its group is seen.
    paLong64_ = new TMaskChecks(QStringLiteral("clPaLong64"), 33, gbCommands33_);
    l2->addWidget(paLong64_);
    left->addWidget(gbCommands33_);
    left->addStretch();
    h->addLayout(left);

    auto* freqs = new QGroupBox(QStringLiteral("Частоты сигналов команд"), page);
    auto* fv = new QVBoxLayout(freqs);
    // Numbered from command 1 and created editable; setValuesEditable locks it later when the
    // state does not allow editing.
    sg_FreqPA_Tx = makeCommandGrid(QStringLiteral("sg_FreqPA_Tx"),
        {QStringLiteral("№ ПА"), QStringLiteral("ч-та 1, Гц"), QStringLiteral("ч-та 2, Гц")}, 1, true, freqs);
    sg_FreqPA_Tx->setMinimumWidth(300);
    fv->addWidget(sg_FreqPA_Tx);
    h->addWidget(freqs, 1);

    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // Passes ownership of the parentless page to the scroll area.
    area->setWidget(page);
    watchEdits(area, TBlockId::ParamTchPrd);
    setCentralWidget(area);

    addFileActions();
    // The controls are packed when the write command runs, through READ_PARAM, which can refuse
    // before anything is sent.
    addReadWriteActions(TBlockId::ParamTchPrd, QStringLiteral("Читать параметры модуля ТЧ ПРД из БУ"),
        QStringLiteral("Записать параметры модуля ТЧ ПРД в БУ"),
        [this] { sendPacked(TBlockId::ParamTchPrd, [this](QByteArray& buf) { return READ_PARAM(buf); }); });
    addTakeOutAction();

    // The frequency plans: the built-in ones and the site's file over them.
    setStatusText(0, planErrorsText(useSiteChannelPlans(ex_.homeDir())));

    // An empty state with position -1 gives the window a defined content until REFRESH_PARAM shows
    // a record. The combo box is connected only afterwards.
    TTchPrdState empty;
    TTchPrdEditor::chooseVariant(empty, -1);
    showState(empty);
    connect(cbTipKodComm_Tx, &QComboBox::currentIndexChanged, this, &Ttch_out_form::cbTipKodComm_TxChange);
    resize(900, 760);
}

void Ttch_out_form::recordChanged(TBlockId block, int)
{
    // The slot plays no part, as the image holds a single record of this kind.
    if (block == TBlockId::ParamTchPrd)
        REFRESH_PARAM();
}

void Ttch_out_form::REFRESH_PARAM()
{
    const TParamTchPrd& r = ex_.image().PARAMTCHPRD;
    // The unpacked state replaces shown_ and the contents of the controls, so edits not yet
    // written give way to the record.
    showState(TTchPrdEditor::unpack(r));
    if (!prdVariantPosition(r.TIPKODCOMM))
        setStatusText(0, variantUnknownText(r.TIPKODCOMM));
}

void Ttch_out_form::cbTipKodComm_TxChange(int position)
{
    // Taken from the controls and not from shown_, so unsaved edits outlive a change of variant
    // wherever the variant does not set the value itself.
    TTchPrdState s = controls();
    TTchPrdEditor::chooseVariant(s, position);
    showState(s);
    // The notice of a variant without a known plan stays until another variant is picked.
    if (!s.notice.isEmpty())
        setStatusText(0, s.notice);
    else if (!planNotice_.isEmpty() && statusText(0) == planNotice_)
        setStatusText(0, {});
    // Keeping the last notice lets the next choice tell its own text in panel 0 from a message put
    // there by something else; only its own is cleared.
    planNotice_ = s.notice;
}

void Ttch_out_form::showState(const TTchPrdState& s)
{
    // Stored first, because SHOW_EXT_VIS at the end reads shown_.
    shown_ = s;
    setTextQuietly(edDelayPa_, s.delayPa.text);
    setTextQuietly(edDelayOffPa_, s.delayOffPa.text);
    setTextQuietly(edTLong_, s.tLong.text);
    {
        // Keeps the index change from being taken for a user's choice, which would replace the
        // stored frequencies with those of the variant's plan.
        const QSignalBlocker block(cbTipKodComm_Tx);
        cbTipKodComm_Tx->setCurrentIndex(s.variant);
    }
    lblTipKodComm_->setText(s.description);
    setTextQuietly(edAmplKs_, s.amplKs.text);
    setTextQuietly(edAmplPa_, s.amplPa.text);
    setTextQuietly(edFreqCf_, s.freqCf.text);
    paLong_->setMask(s.paLong);
    paLong64_->setMask(s.paLong64);
    // Table columns are one ahead of the state, since column 0 is for the command number: r = 4
    // and c = 1 is the second frequency of command 5, in column 2.
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 2; ++c)
            setCellQuietly(sg_FreqPA_Tx, r, c + 1, s.grid[size_t(r)][size_t(c)].text);
    setValuesEditable(TTchPrdEditor::planEditable(s));
    SHOW_EXT_VIS();
}

void Ttch_out_form::setValuesEditable(bool editable)
{
    // The variant list is not among these, so the user can still pick a variant and so unlock the
    // values.
    for (QLineEdit* ed : {edDelayPa_, edDelayOffPa_, edTLong_, edAmplKs_, edAmplPa_, edFreqCf_})
        ed->setReadOnly(!editable);
    paLong_->setEnabled(editable);
    paLong64_->setEnabled(editable);
    setGridEditable(sg_FreqPA_Tx, editable);
}

void Ttch_out_form::SHOW_EXT_VIS()
{
    // Only the check lists depend on this flag; the frequency grid keeps its 32 rows for every
    // variant.
    gbCommands33_->setVisible(shown_.showCommands33to64);
}

TTchPrdState Ttch_out_form::controls() const
{
    // Parts of the state without a control, such as the description and the visibility flag, come
    // from the last state shown.
    TTchPrdState s = shown_;
    s.delayPa = editedText(shown_.delayPa, edDelayPa_);
    s.delayOffPa = editedText(shown_.delayOffPa, edDelayOffPa_);
    s.tLong = editedText(shown_.tLong, edTLong_);
    s.variant = cbTipKodComm_Tx->currentIndex();
    s.amplKs = editedText(shown_.amplKs, edAmplKs_);
    s.amplPa = editedText(shown_.amplPa, edAmplPa_);
    s.freqCf = editedText(shown_.freqCf, edFreqCf_);
    s.paLong = paLong_->mask();
    s.paLong64 = paLong64_->mask();
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 2; ++c) {
            // Only the text is replaced; the rest of the TNumEdit stays as it was in shown_.
            TNumEdit& e = s.grid[size_t(r)][size_t(c)];
            e.text = cellText(sg_FreqPA_Tx, r, c + 1);
        }
    return s;
}

TPackResult Ttch_out_form::READ_PARAM(QByteArray& buf) const
{
    // Bytes of the record that the editor does not set are sent back as they were last stored.
    TParamTchPrd r = ex_.image().PARAMTCHPRD;
    // A refusal leaves buf as the caller passed it; the block is built only from a record that was
    // packed completely.
    if (TPackResult refused = TTchPrdEditor::pack(controls(), r))
        return refused;
    buf = TTchPrdEditor::block(r);
    return std::nullopt;
}
