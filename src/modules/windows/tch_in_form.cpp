/*
 * Shows the receiver's settings record and its context record, and packs the edited settings for
 * writing. TTchPrmState carries the data both ways: TTchPrmEditor makes it from a record or a
 * chosen variant, showState puts it into the controls and keeps it in shown_, and controls lays
 * the controls back over shown_. READ_PARAM packs that state into a copy of the stored record.
 * Records arrive through recordChanged, while a choice in the combo box goes through
 * cbTipKodComm_RxChange, and both end in showState. The widgets must exist before the first
 * showState.
 */
#include "modules/windows/tch_in_form.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The three dB thresholds of a group: a caption, the dB edit and the raw value beside it.
QGroupBox* thresholdGroup(const QString& title, int first, std::array<QLineEdit*, N_TCH_PRM_DB>& edits,
    std::array<QLabel*, N_TCH_PRM_DB>& raws, QWidget* parent)
{
    static const char* const CAPTIONS[3] = {"КС", "Low", "High"};
    auto* g = new QGroupBox(title, parent);
    auto* grid = new QGridLayout(g);
    for (int i = 0; i < 3; ++i) {
        // Both threshold groups share the two arrays and differ only in the first index, so the
        // three positions from DB_CS and the three from DB_CS2 must not overlap. The order КС,
        // Low, High must match the order of the values in TTchPrmState::db.
        const size_t k = size_t(first + i);
        edits[k] = new QLineEdit(g);
        edits[k]->setObjectName(QStringLiteral("edDb%1").arg(k));
        edits[k]->setFixedWidth(60);
        raws[k] = new QLabel(g);
        raws[k]->setObjectName(QStringLiteral("lblDbRaw%1").arg(k));
        raws[k]->setMinimumWidth(40);
        grid->addWidget(new QLabel(QString::fromUtf8(CAPTIONS[i]), g), i, 0);
        grid->addWidget(edits[k], i, 1);
        grid->addWidget(new QLabel(QStringLiteral("дБ"), g), i, 2);
        grid->addWidget(raws[k], i, 3);
    }
    grid->setColumnStretch(3, 1);
    return g;
}

} // namespace

Ttch_in_form::Ttch_in_form(TExchange& ex)
    : TChannelForm(ex, TFormId::tch_in, QStringLiteral("ТЧ ПРМ"), QStringLiteral("aCloseTchIn"))
{
    setObjectName(QStringLiteral("tch_in_form"));
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);

    // Delays and the coding variant, and beside them the receiver context.
    auto* top = new QHBoxLayout;
    auto* params = new QWidget(page);
    auto* pf = new QFormLayout(params);
    pf->setContentsMargins(0, 0, 0, 0);
    edDelayOnPa_ = addNumberEdit(QStringLiteral("edDelayOnPa"), TCH_PRM_DELAY_ONPA, params);
    edDelayPa_ = addNumberEdit(QStringLiteral("edDelayPa"), TCH_PRM_DELAY_PA, params);
    cbTipKodComm_Rx = new QComboBox(params);
    cbTipKodComm_Rx->setObjectName(QStringLiteral("cbTipKodComm_Rx"));
    // The position in the list is the variant number held in TTchPrmState::variant, so the items
    // have to keep the order of the table.
    for (const TVariantName& n : PLAN_NAMES_PRM)
        cbTipKodComm_Rx->addItem(QString::fromUtf8(n.name));
    // Qt shows the placeholder while the current index is -1, which is how a state without a
    // variant appears.
    cbTipKodComm_Rx->setPlaceholderText(NO_VARIANT_NAME);
    cbTipKodComm_Rx->setMinimumWidth(260);
    pf->addRow(QStringLiteral("Тип кодировки команд"), cbTipKodComm_Rx);
    lblTipKodComm_ = new QLabel(NO_VARIANT_TEXT, params);
    lblTipKodComm_->setObjectName(QStringLiteral("lblTipKodComm"));
    lblTipKodComm_->setWordWrap(true);
    lblTipKodComm_->setMinimumWidth(420);
    pf->addRow(lblTipKodComm_);
    top->addWidget(params, 0, Qt::AlignTop);

    auto* context = new QGroupBox(QStringLiteral("Коды принимаемых частот"), page);
    auto* cg = new QGridLayout(context);
    // A default context is enough here, since only the captions are used; REFRESH_CONTEXT_PRM
    // fills in the values. edContext_ has nine places, so there may be no more than nine lines.
    const auto lines = contextPrmLines(TContextPRM{});
    for (size_t i = 0; i < lines.size(); ++i) {
        edContext_[i] = new QLineEdit(context);
        edContext_[i]->setObjectName(QStringLiteral("edContext%1").arg(i));
        edContext_[i]->setReadOnly(true);
        edContext_[i]->setFixedWidth(60);
        // Fills three rows downwards, then moves two columns right: i = 7 gives row 1 and column 4
        // for the caption, with its field in column 5.
        const int row = int(i) % 3, column = 2 * (int(i) / 3);
        cg->addWidget(new QLabel(lines[i].caption, context), row, column, Qt::AlignRight);
        cg->addWidget(edContext_[i], row, column + 1);
    }
    top->addWidget(context, 0, Qt::AlignTop);
    top->addStretch();
    v->addLayout(top);

    // Commands 1…32 and 33…64, the thresholds on the right.
    auto* middle = new QHBoxLayout;
    auto* commands = new QGroupBox(QStringLiteral("Флаг длительности и значение частот 1-32"), page);
    auto* c1 = new QVBoxLayout(commands);
    paLong_ = new TMaskChecks(QStringLiteral("clPaLong"), 1, commands);
    c1->addWidget(paLong_);
    sg_FreqPA_Rx = makeCommandGrid(QStringLiteral("sg_FreqPA_Rx"),
        {QStringLiteral("№ ПА"), QStringLiteral("№ ч-ты 1"), QStringLiteral("№ ч-ты 2")}, 1, true, commands);
    c1->addWidget(sg_FreqPA_Rx, 1);
    middle->addWidget(commands);

    gbCommands33_ = new QGroupBox(QStringLiteral("Флаг длительности и значение частот 33-64"), page);
    gbCommands33_->setObjectName(QStringLiteral("gbCommands33"));
    auto* c2 = new QVBoxLayout(gbCommands33_);
    // The second argument is the number of the first command, here 33, so both mask widgets cover
    // 32 commands with their own numbering.
    paLong64_ = new TMaskChecks(QStringLiteral("clPaLong64"), 33, gbCommands33_);
    c2->addWidget(paLong64_);
    // Filled from the fixed plan of 6А; the block does not hold it, so it is not edited.
    sg_FreqPA_Rx_dop = makeCommandGrid(QStringLiteral("sg_FreqPA_Rx_dop"),
        {QStringLiteral("№ ПА"), QStringLiteral("№ ч-ты 1"), QStringLiteral("№ ч-ты 2")}, 33, false, gbCommands33_);
    c2->addWidget(sg_FreqPA_Rx_dop, 1);
    middle->addWidget(gbCommands33_);

    auto* right = new QVBoxLayout;
    auto* dbRow = new QHBoxLayout;
    dbRow->addWidget(thresholdGroup(QStringLiteral("Пороги"), DB_CS, edDb_, lblDbRaw_, page));
    gbThresholds2_ = thresholdGroup(QStringLiteral("Пороги 2"), DB_CS2, edDb_, lblDbRaw_, page);
    gbThresholds2_->setObjectName(QStringLiteral("gbThresholds2"));
    dbRow->addWidget(gbThresholds2_);
    dbRow->addStretch();
    right->addLayout(dbRow);
    // The raw thresholds: long captions wrapped, so the window keeps its width.
    auto* rawBox = new QGroupBox(page);
    auto* rg = new QGridLayout(rawBox);
    // The index in this table is also the index in edRaw_ and in TTchPrmState::raw; showState and
    // controls rely on the three agreeing.
    const auto& raw = tchPrmRawFields();
    for (size_t i = 0; i < raw.size(); ++i) {
        auto* caption = new QLabel(QString::fromUtf8(raw[i].caption), rawBox);
        caption->setWordWrap(true);
        caption->setFixedWidth(240);
        edRaw_[i] = new QLineEdit(rawBox);
        edRaw_[i]->setObjectName(QStringLiteral("edRaw%1").arg(i));
        edRaw_[i]->setFixedWidth(70);
        rg->addWidget(caption, int(i), 0);
        rg->addWidget(edRaw_[i], int(i), 1, Qt::AlignTop);
    }
    right->addWidget(rawBox);
    right->addStretch();
    middle->addLayout(right);
    middle->addStretch();
    v->addLayout(middle, 1);

    // The page was created without a parent; setWidget hands it to the scroll area, which deletes
    // it.
    auto* area = new QScrollArea(this);
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    area->setWidget(page);
    watchEdits(area, TBlockId::ParamTchPrm);
    setCentralWidget(area);

    addFileActions();
    // Packing happens inside the callback, so the values sent are those in the controls when the
    // command runs, not those present when the window was built.
    addReadWriteActions(TBlockId::ParamTchPrm, QStringLiteral("Читать параметры модуля ТЧ ПРМ из БУ"),
        QStringLiteral("Записать параметры модуля ТЧ ПРМ в БУ"),
        [this] { sendPacked(TBlockId::ParamTchPrm, [this](QByteArray& buf) { return READ_PARAM(buf); }); });
    addTakeOutAction();

    // The frequency plans: the built-in ones and the site's file over them.
    setStatusText(0, planErrorsText(useSiteChannelPlans(ex_.homeDir())));

    // Nothing is shown yet: no variant, its description "Нет данных".
    TTchPrmState empty;
    TTchPrmEditor::chooseVariant(empty, -1, buVersion());
    showState(empty);
    REFRESH_CONTEXT_PRM();
    // Connected after the first display. Later changes made by showState are blocked there, so the
    // plan of a variant is loaded for a choice in the list and not for a stored record.
    connect(cbTipKodComm_Rx, &QComboBox::currentIndexChanged, this, &Ttch_in_form::cbTipKodComm_RxChange);
    resize(1115, 760);
}

uint8_t Ttch_in_form::buVersion() const
{
    // Read from the image at each call, because unpacking and choosing a variant both depend on
    // the version known at that moment.
    return ex_.image().CONTEXT.VERSION;
}

void Ttch_in_form::showStored()
{
    REFRESH_PARAM();
    REFRESH_CONTEXT_PRM();
}

void Ttch_in_form::recordChanged(TBlockId block, int)
{
    // The slot is ignored: both records are single ones in the image, not arrays by slot.
    if (block == TBlockId::ParamTchPrm)
        REFRESH_PARAM();
    else if (block == TBlockId::ContextPrm)
        REFRESH_CONTEXT_PRM();
}

void Ttch_in_form::REFRESH_PARAM()
{
    const TParamTchPrm& r = ex_.image().PARAMTCHPRM;
    // The state is shown first and the unknown code reported after it. The test uses the stored
    // TIPKODCOMM itself, so the message can name the code even though the list has nothing
    // selected.
    showState(TTchPrmEditor::unpack(r, buVersion()));
    if (!prmVariantPosition(r.TIPKODCOMM))
        setStatusText(0, variantUnknownText(r.TIPKODCOMM));
}

void Ttch_in_form::REFRESH_CONTEXT_PRM()
{
    const auto lines = contextPrmLines(ex_.image().CONTEXTPRM);
    for (size_t i = 0; i < lines.size(); ++i)
        setTextQuietly(edContext_[i], lines[i].value);
}

void Ttch_in_form::cbTipKodComm_RxChange(int position)
{
    // Starting from the controls keeps what the user has typed in those fields that the chosen
    // variant does not replace.
    TTchPrmState s = controls();
    TTchPrmEditor::chooseVariant(s, position, buVersion());
    // Shows the chosen variant's description and values, and also renews shown_, the base for the
    // next call of controls.
    showState(s);
    // The notice of a variant without a known plan stays until another variant is picked.
    if (!s.notice.isEmpty())
        setStatusText(0, s.notice);
    else if (!planNotice_.isEmpty() && statusText(0) == planNotice_)
        setStatusText(0, {});
    // Remembered even when empty. For example, a variant with notice N puts N in panel 0 and here;
    // choosing one with a plan then finds N still in the panel, clears it and stores an empty
    // text. If another message has replaced N meanwhile, it is left alone.
    planNotice_ = s.notice;
}

void Ttch_in_form::showState(const TTchPrmState& s)
{
    // Has to come before SHOW_EXT_VIS, which takes the visibility flags from shown_ rather than
    // from the argument.
    shown_ = s;
    setTextQuietly(edDelayOnPa_, s.delayOnPa.text);
    setTextQuietly(edDelayPa_, s.delayPa.text);
    {
        // Without the blocker, setCurrentIndex would enter cbTipKodComm_RxChange, which would load
        // the variant's plan over the record being shown and call showState again from within
        // itself. The braces end the blocking right after the index is set.
        const QSignalBlocker block(cbTipKodComm_Rx);
        cbTipKodComm_Rx->setCurrentIndex(s.variant);
    }
    lblTipKodComm_->setText(s.description);
    paLong_->setMask(s.paLong);
    paLong64_->setMask(s.paLong64);
    // Row r is command r + 1 in the first grid and r + 33 in the second, so r = 31 stands for
    // commands 32 and 64. The frequencies go into columns 1 and 2; column 0 is for the command
    // number.
    for (int r = 0; r < 32; ++r) {
        setCellQuietly(sg_FreqPA_Rx, r, 1, s.grid[size_t(r)].freq1);
        setCellQuietly(sg_FreqPA_Rx, r, 2, s.grid[size_t(r)].freq2);
        setCellQuietly(sg_FreqPA_Rx_dop, r, 1, s.grid64[size_t(r)].freq1);
        setCellQuietly(sg_FreqPA_Rx_dop, r, 2, s.grid64[size_t(r)].freq2);
    }
    for (size_t i = 0; i < edDb_.size(); ++i) {
        setTextQuietly(edDb_[i], s.db[i].text);
        lblDbRaw_[i]->setText(s.dbRaw[i]);
    }
    for (size_t i = 0; i < edRaw_.size(); ++i)
        setTextQuietly(edRaw_[i], s.raw[i].text);
    // Decided from the same state that was just displayed, so the lock changes together with the
    // variant.
    setValuesEditable(TTchPrmEditor::planEditable(s));
    SHOW_EXT_VIS();
}

void Ttch_in_form::setValuesEditable(bool editable)
{
    // Read-only edits, unlike disabled ones, still let the user select and copy the text.
    for (QLineEdit* ed : {edDelayOnPa_, edDelayPa_})
        ed->setReadOnly(!editable);
    for (QLineEdit* ed : edDb_)
        ed->setReadOnly(!editable);
    for (QLineEdit* ed : edRaw_)
        ed->setReadOnly(!editable);
    paLong_->setEnabled(editable);
    paLong64_->setEnabled(editable);
    // The grid for 33 to 64 is left out because it was created as not editable and stays so for
    // every variant.
    setGridEditable(sg_FreqPA_Rx, editable);
}

void Ttch_in_form::SHOW_EXT_VIS()
{
    // Hiding only removes the widgets from view: their values stay, and controls still reads the
    // mask and the thresholds from them.
    gbCommands33_->setVisible(shown_.showCommands33to64);
    gbThresholds2_->setVisible(shown_.showThresholds2);
}

TTchPrmState Ttch_in_form::controls() const
{
    // The copy carries along what is not read back below, such as the fixed grid64, the
    // description and the visibility flags.
    TTchPrmState s = shown_;
    s.delayOnPa = editedText(shown_.delayOnPa, edDelayOnPa_);
    s.delayPa = editedText(shown_.delayPa, edDelayPa_);
    // Nothing selected (an unknown stored code) keeps the stored variant.
    s.variant = cbTipKodComm_Rx->currentIndex();
    s.paLong = paLong_->mask();
    s.paLong64 = paLong64_->mask();
    // Columns 1 and 2 hold the two frequencies, the reverse of the writing loop in showState; a
    // change of columns must be made in both.
    for (int r = 0; r < 32; ++r)
        s.grid[size_t(r)] = {cellText(sg_FreqPA_Rx, r, 1), cellText(sg_FreqPA_Rx, r, 2)};
    for (size_t i = 0; i < edDb_.size(); ++i)
        s.db[i] = editedText(shown_.db[i], edDb_[i]);
    for (size_t i = 0; i < edRaw_.size(); ++i)
        s.raw[i] = editedText(shown_.raw[i], edRaw_[i]);
    return s;
}

TPackResult Ttch_in_form::READ_PARAM(QByteArray& buf) const
{
    // A copy of the stored record is the base, so fields the editor does not set keep the values
    // last stored.
    TParamTchPrm r = ex_.image().PARAMTCHPRM;
    // On a refusal buf stays untouched and the reason goes back to the caller; an empty result
    // means that buf holds the whole record.
    if (TPackResult refused = TTchPrmEditor::pack(controls(), r))
        return refused;
    buf = recordBlock(r);
    return std::nullopt;
}
