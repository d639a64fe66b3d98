/*
 * Builds the window of the БОИ block and moves data between its controls, the device image and the
 * exchange link. The context and the parameters are shown from the image, while retransmission
 * rows come straight from DSP answers into the state panels. Parameters are handled in three
 * parts, 0 and 1 for the two optical ports and 2 for the additional settings, and the same part
 * number selects the tab, the request and the record. A part is collected from the controls,
 * queued as a write, and copied into the image when the write's callback runs. dsp_ remembers
 * which port's DSP read is still out, so each way a read can end has to release it.
 */
#include "modules/windows/boi_form.h"

#include "exchange/exchange.h"
#include "exchange/slots.h"
#include "exchange/transfers.h"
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
#include <QSlider>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Names the DSP request when it is queued and identifies its answer or failure later, so both
// sides must use this same constant.
const QString RD_DSP = QStringLiteral("rdDsp_boi");

QFont smallFont(const QWidget* w)
{
    QFont f = w->font();
    f.setPointSizeF(f.pointSizeF() * 0.75);
    return f;
}

} // namespace

// ---------------------------------------------------------------- panels

TPaIndPanel::TPaIndPanel(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(3);
    grid->setVerticalSpacing(6);
    // Four rows of eight, each lamp followed by its number: k = 9 puts the lamp in row 1, column
    // 2, and the label "10" in column 3.
    for (int k = 0; k < 32; ++k) {
        lamps_[size_t(k)] = new TVrxLed(this);
        auto* n = new QLabel(QString::number(k + 1), this);
        n->setFont(smallFont(this));
        grid->addWidget(lamps_[size_t(k)], k / 8, 2 * (k % 8));
        grid->addWidget(n, k / 8, 2 * (k % 8) + 1);
    }
    // Columns 0 to 15 are taken by the lamps and numbers; the empty column 16 absorbs spare width
    // and keeps them packed to the left.
    grid->setColumnStretch(16, 1);
}

void TPaIndPanel::FILL(uint32_t pa, uint32_t paFix)
{
    for (int k = 0; k < 32; ++k)
        lamps_[size_t(k)]->SetLed(paLamp(pa, paFix, k));
}

// Type 1 makes the lamps clickable, as the mask editor needs; any other type gives a display that
// ignores clicks. The type also goes to the model, which decides the lamp states.
TBoiIndikPanel::TBoiIndikPanel(int type, QWidget* parent) : QWidget(parent)
{
    model_.type = type;
    auto* grid = new QGridLayout(this);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    const QFont small = smallFont(this);
    // Each visible row: its caption beside two lines of 16 numbered lamps,
    // and a gap before the next row.
    for (int r = 0; r < TBoiIndik::VISIBLE_ROWS; ++r) {
        captions_[size_t(r)] = new QLabel(this);
        grid->addWidget(captions_[size_t(r)], 5 * r, 0, 4, 1, Qt::AlignVCenter);
        for (int bit = 0; bit < 32; ++bit) {
            const int line = 5 * r + 2 * (bit / 16);
            auto* n = new QLabel(QString::number(bit + 1), this);
            n->setFont(small);
            n->setAlignment(Qt::AlignHCenter);
            grid->addWidget(n, line, 1 + bit % 16, Qt::AlignHCenter);
            auto* lamp = new TClickLed(this);
            lamps_[size_t(r)][size_t(bit)] = lamp;
            grid->addWidget(lamp, line + 1, 1 + bit % 16, Qt::AlignHCenter);
            if (type == 1)
                connect(lamp, &TClickLed::clicked, this, [this, r, bit] {
                    // The model decides whether a click changes anything; a click it rejects
                    // neither redraws the panel nor emits changed().
                    if (model_.click(r, bit)) {
                        DRAW();
                        emit changed();
                    }
                });
        }
        grid->setRowMinimumHeight(5 * r + 4, 10);
    }
    grid->setColumnStretch(17, 1);
    DRAW();
}

// Scrolls the panel. The widgets stay in place and the model's first visible row moves, so the
// captions and lamps have to be redrawn.
void TBoiIndikPanel::WRITE_VIEW_START(int n)
{
    model_.writeViewStart(n);
    DRAW();
}

// Repaints the visible rows from the model. Code that changes the model through model() must call
// this afterwards, since the model does not notify the panel.
void TBoiIndikPanel::DRAW()
{
    for (int r = 0; r < TBoiIndik::VISIBLE_ROWS; ++r) {
        captions_[size_t(r)]->setText(model_.rowCaption(r));
        for (int bit = 0; bit < 32; ++bit)
            lamps_[size_t(r)][size_t(bit)]->SetLed(model_.lamp(r, bit));
    }
}

// ---------------------------------------------------------------- window

Tboi_form::Tboi_form(TExchange& ex, QWidget* parent)
    : TRackForm(ex, TFormId::boi, BOI_CAPTION, QStringLiteral("aCloseBoi"), parent)
{
    setObjectName(QStringLiteral("boi_form"));
    auto* central = new QWidget(this);
    auto* v = new QVBoxLayout(central);

    auto* head = new QHBoxLayout;
    head->addWidget(buildHeader(false, false));
    auto* modes = new QGroupBox(QStringLiteral("Режим"), central);
    auto* mg = new QGridLayout(modes);
    modePrm_ = new TVrxLed(modes);
    modePrd_ = new TVrxLed(modes);
    lblStatePrm = new QLabel(modes);
    lblStatePrm->setObjectName(QStringLiteral("lblStatePrm"));
    lblStatePrd = new QLabel(modes);
    lblStatePrd->setObjectName(QStringLiteral("lblStatePrd"));
    mg->addWidget(modePrm_, 0, 0);
    mg->addWidget(new QLabel(QStringLiteral("ПРМ"), modes), 0, 1);
    mg->addWidget(lblStatePrm, 0, 2);
    mg->addWidget(modePrd_, 1, 0);
    mg->addWidget(new QLabel(QStringLiteral("ПРД"), modes), 1, 1);
    mg->addWidget(lblStatePrd, 1, 2);
    mg->setColumnMinimumWidth(2, 260);
    head->addWidget(modes);
    auto* links = new QGroupBox(QStringLiteral("Оптические порты"), central);
    auto* lg = new QGridLayout(links);
    for (int port = 0; port < 2; ++port) {
        lg->addWidget(new QLabel(QStringLiteral("ОК%1").arg(port + 1), links), port, 0);
        lblKadr_[size_t(port)] = new QLabel(links);
        lblKadr_[size_t(port)]->setObjectName(QStringLiteral("lblKadr%1").arg(port + 1));
        lblBer_[size_t(port)] = new QLabel(links);
        lblBer_[size_t(port)]->setObjectName(QStringLiteral("lblBer%1").arg(port + 1));
        lg->addWidget(lblKadr_[size_t(port)], port, 1);
        lg->addWidget(lblBer_[size_t(port)], port, 2);
    }
    head->addWidget(links);
    head->addStretch();
    v->addLayout(head);
    v->addWidget(lampGroup(QStringLiteral("Неисправности"), lampCaptions(BOI_ALARM_LAMPS), alarmLamps_, 5, central));

    // Created before the pages because their builders use it as the parent widget. The order of
    // the addTab calls fixes the tab indices that the TAB_ constants and boiTabRead work with, so
    // a new tab cannot simply be inserted in the middle.
    tabs_ = new QTabWidget(central);
    tabs_->setObjectName(QStringLiteral("PageControl1"));
    tabs_->addTab(buildStatePage(0), QStringLiteral("Текущее состояние  ОК1"));
    tabs_->addTab(buildStatePage(1), QStringLiteral("Текущее состояние  ОК2"));
    tabs_->addTab(buildParamPage(0), QStringLiteral("Параметры ОК1"));
    tabs_->addTab(buildParamPage(1), QStringLiteral("Параметры ОК2"));
    tabs_->addTab(buildDopPage(), QStringLiteral("Дополнительные параметры"));
    v->addWidget(tabs_);
    setCentralWidget(central);

    // --- Actions ---
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста СИГН"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::ContextBoi); }, [this] { return boiActionsNow().rdContext; });
    addBlockAction(
        QStringLiteral("aRdDsp"), QStringLiteral("Читать DSP"), QStyle::SP_FileDialogContentsView, [this] { aRdDsp(); },
        [this] { return boiActionsNow().rdDsp; });
    // Indexed by part number, like BOI_PARTS and the rdPart and wrPart flags.
    const char* const suffix[3] = {"Ok1", "Ok2", "Dop"};
    const char* const title[3] = {"ОК1", "ОК2", "Доп"};
    for (int part = 0; part < 3; ++part) {
        const QString n = QString::fromLatin1(suffix[part]);
        const QString t = QString::fromUtf8(title[part]);
        // The lambdas capture part by value, because they run long after this loop has ended.
        addBlockAction(
            QStringLiteral("aRdParam") + n, QStringLiteral("Читать параметры БОИ ") + t, QStyle::SP_ArrowDown,
            [this, part] { readPart(part); }, [this, part] { return boiActionsNow().rdPart[size_t(part)]; });
        addBlockAction(
            QStringLiteral("aWrParam") + n, QStringLiteral("Записать параметры БОИ ") + t, QStyle::SP_ArrowUp,
            [this, part] { writePart(part); },
            [this, part] { return boiActionsNow().wrPart[size_t(part)] && ex_.canWrite(TBlockId::ParamBoi); });
    }
    addBlockAction(
        QStringLiteral("aWrContext"), QStringLiteral("Сброс ламп"), QStyle::SP_DialogResetButton,
        [this] { writeBlock(TBlockId::ContextBoi, QByteArray("\x0A\x01", 2)); },
        [this] { return boiActionsNow().wrContext; });

    // Connected after the tabs are added: the first addTab already changes the current index, and
    // tabChanged() should not start a read while the window is still being built.
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int tab) { tabChanged(tab); });
    // Retransmission answers are routed by the request that was served.
    formLink().onAnswer = [this](const QString& id, int slot, uint16_t start, const QByteArray& data) {
        // The slot is compared as well, since an answer may arrive after the window has moved to
        // another slot and would then show foreign rows.
        if (id == RD_DSP && slot == this->slot())
            dspAnswer(start, data);
    };
    formLink().onFailed = [this](const QString& id, int, int, bool) {
        // Without this the port would still count as waiting, and aRdDsp() would skip its later
        // requests.
        if (id == RD_DSP)
            dsp_.clear();
    };
    connect(&ex, &TExchange::linkChanged, this, [this](bool on) {
        // Requests lost with the link get no answer, so the waiting marks are dropped here and
        // reading can start again after reconnection.
        if (!on)
            dsp_.clear();
    });
    // Fills the controls from the image once they all exist, so the window has contents before the
    // first answer arrives.
    showStored();
    resize(1000, 760);
}

QWidget* Tboi_form::buildStatePage(int port)
{
    auto* page = new QWidget(tabs_);
    auto* h = new QHBoxLayout(page);
    auto* left = new QVBoxLayout;
    for (int prd = 0; prd < 2; ++prd) {
        auto* g = new QGroupBox(prd ? QStringLiteral("Передача") : QStringLiteral("Приём"), page);
        auto* gl = new QVBoxLayout(g);
        // Panels are stored as port 1 receive, port 1 transmit, port 2 receive, port 2 transmit;
        // port = 1 with prd = 1 gives index 3. showContext() fills them by the same indices.
        pa_[size_t(2 * port + prd)] = new TPaIndPanel(g);
        gl->addWidget(pa_[size_t(2 * port + prd)]);
        left->addWidget(g);
    }
    left->addStretch();
    h->addLayout(left);
    auto* g = new QGroupBox(QStringLiteral("Ретрансляция"), page);
    auto* gl = new QHBoxLayout(g);
    retr_[size_t(port)] = new TBoiIndikPanel(0, g);
    retr_[size_t(port)]->setObjectName(QStringLiteral("retr%1").arg(port + 1));
    gl->addWidget(retr_[size_t(port)]);
    retrBar_[size_t(port)] = new QSlider(Qt::Vertical, g);
    retrBar_[size_t(port)]->setRange(0, TBoiIndik::MAX_VIEW_START);
    // A vertical slider has its minimum at the bottom by default; inverted, 0 is at the top and
    // dragging down moves to later rows.
    retrBar_[size_t(port)]->setInvertedAppearance(true);
    // Moving the slider redraws rows already held and sends no request; the next aRdDsp() reads
    // from the new position.
    connect(retrBar_[size_t(port)], &QSlider::valueChanged, this,
        [this, port](int n) { retr_[size_t(port)]->WRITE_VIEW_START(n); });
    gl->addWidget(retrBar_[size_t(port)]);
    h->addWidget(g, 0, Qt::AlignTop);
    return page;
}

// Builds the settings page of one port. Its controls are stored under the port index, which is
// also the part number used by showPart() and partPayload().
QWidget* Tboi_form::buildParamPage(int port)
{
    const size_t p = size_t(port);
    const QString n = QString::number(port + 1);
    auto* page = new QWidget(tabs_);
    auto* v = new QVBoxLayout(page);
    auto* f = new QFormLayout;
    cbProtocol_[p] = makeCombo(QStringLiteral("cbProtocol") + n, boiProtocolDef(), page);
    f->addRow(QStringLiteral("Тип протокола связи по выделенному ОК") + n + QLatin1Char(':'), cbProtocol_[p]);
    edAddress_[p] = numEdit(QStringLiteral("edAddress") + n, page);
    f->addRow(BOI_ADDRESS_CAPTION, edAddress_[p]);
    edCount_[p] = numEdit(QStringLiteral("edCount") + n, page);
    f->addRow(BOI_COUNT_CAPTION, edCount_[p]);
    v->addLayout(f);

    auto* g = new QGroupBox(QStringLiteral("Маски приема команд"), page);
    auto* gl = new QGridLayout(g);
    mask_[p] = new TBoiIndikPanel(1, g);
    mask_[p]->setObjectName(QStringLiteral("mask") + n);
    gl->addWidget(mask_[p], 0, 0, 1, 3);
    maskBar_[p] = new QSlider(Qt::Vertical, g);
    maskBar_[p]->setRange(0, TBoiIndik::MAX_VIEW_START);
    maskBar_[p]->setInvertedAppearance(true);
    connect(maskBar_[p], &QSlider::valueChanged, this, [this, p](int start) { mask_[p]->WRITE_VIEW_START(start); });
    gl->addWidget(maskBar_[p], 0, 3);
    auto* set = new QPushButton(QStringLiteral("Установка масок"), g);
    set->setObjectName(QStringLiteral("btnSetMask") + n);
    auto* clear = new QPushButton(QStringLiteral("Сброс масок"), g);
    clear->setObjectName(QStringLiteral("btnClearMask") + n);
    // Both mask buttons change the model alone; the new masks reach the device when the part is
    // written.
    connect(set, &QPushButton::clicked, this, [this, p] {
        mask_[p]->model().setTopRow();
        mask_[p]->DRAW();
    });
    connect(clear, &QPushButton::clicked, this, [this, p] {
        mask_[p]->model().clearAll();
        mask_[p]->DRAW();
    });
    gl->addWidget(set, 1, 0);
    gl->addWidget(clear, 1, 1);
    gl->setColumnStretch(2, 1);
    v->addWidget(g);
    v->addStretch();
    return page;
}

QWidget* Tboi_form::buildDopPage()
{
    auto* page = new QWidget(tabs_);
    auto* v = new QVBoxLayout(page);
    // dop_[0] is the retransmission check box that partPayload() reads, so this item has to stay
    // first in the list.
    v->addWidget(checkList(QStringLiteral("Дополнительные параметры"),
        {QStringLiteral("Ретрансляция данных ОК1 по каналу ОК2")}, dop_, false, page));
    v->addStretch();
    return page;
}

QString Tboi_form::caption() const
{
    return BOI_CAPTION;
}

QList<TBlockId> Tboi_form::openReads() const
{
    return {TBlockId::ContextBoi};
}

void Tboi_form::opened()
{
    // Requests still out for another slot are no longer this window's.
    dsp_.clear();
    TRackForm::opened();
    // Reads the first port's parameters on opening, but stays out of the way while a save run is
    // active.
    if (linked() && !saveRunActive())
        readPart(0);
}

bool Tboi_form::readAllRunning() const
{
    return ex_.state().STAGE_REQ != ST_NONE || saveRunActive();
}

TBoiActions Tboi_form::boiActionsNow() const
{
    // The result depends on the current tab, so updateActions() has to run after each tab change;
    // tabChanged() does this first.
    return boiActions(linked(), tabs_->currentIndex(), unitMode().SUPER);
}

void Tboi_form::recordChanged(TBlockId block, int slot)
{
    // Parameters of the shown slot are handled here and do not reach the base class; other blocks
    // and slots do.
    if (block == TBlockId::ParamBoi && slot == shownSlot()) {
        // A part read shows on its own tab; a load replaces all three.
        const int part = ex_.transfers().boiCommittedPart();
        if (part < 0)
            showParam();
        else
            showPart(part);
        return;
    }
    TRackForm::recordChanged(block, slot);
    // Set after the base class call, so that a status text written there cannot replace this one.
    if (block == TBlockId::ContextBoi && slot == shownSlot())
        setStatusText(0, boiReadText(QLatin1String(BLOCK(TBlockId::ContextBoi).rdId)));
}

// Adds this window's requests to the polling: the context each time, and the DSP rows while a
// state tab is in front.
void Tboi_form::queueOwnPolls()
{
    if (!linked() || slot() < 0)
        return;
    readBlock(TBlockId::ContextBoi);
    const int tab = tabs_->currentIndex();
    if (tab == TAB_STATE_OK1 || tab == TAB_STATE_OK2)
        aRdDsp();
}

void Tboi_form::tabChanged(int tab)
{
    // Runs before the link check because the actions must follow the tab even when nothing can be
    // read.
    updateActions();
    if (!linked() || slot() < 0)
        return;
    const std::optional<TBoiTabRead> read = boiTabRead(tab, readAllRunning());
    if (!read)
        return;
    if (read->dsp)
        aRdDsp();
    else
        readPart(read->part);
}

// Requests the retransmission rows for the port of the current tab. The port is marked as waiting
// first and the request queued second, so a repeated call during polling does not pile up reads.
void Tboi_form::aRdDsp()
{
    if (!linked() || slot() < 0)
        return;
    const int tab = tabs_->currentIndex();
    // The state tabs read the rows their panel shows; the others the first rows of port 1.
    const int port = tab == TAB_STATE_OK2 ? 1 : 0;
    const int start = tab == TAB_STATE_OK1 || tab == TAB_STATE_OK2 ? retr_[size_t(port)]->model().viewStart : 0;
    const std::optional<uint16_t> at = dsp_.request(port, start);
    if (!at)
        return; // this port's read is still out
    // A request the exchange did not accept will bring no answer, so its mark is taken back at
    // once.
    if (!ex_.queueRead(RD_DSP, {.SLOT = slot(), .START = *at}))
        dsp_.dropped(*at);
}

void Tboi_form::dspAnswer(uint16_t start, const QByteArray& data)
{
    // Both ports may wait for the same rows: the link asks them once, and the
    // one answer goes to each port that asked.
    for (;;) {
        // Each pass settles one waiting port, and "ignored" means that no port is left for this
        // start. The loop ends on that result, so answer() must release a port whenever it reports
        // stored or refused.
        const TBoiDspRead::TResult r =
            dsp_.answer(start, reinterpret_cast<const uint8_t*>(data.constData()), int(data.size()), retrRows_);
        switch (r.kind) {
        case TBoiDspRead::TResult::stored:
            // retrRows_ keeps the rows of both ports, and only the port that was served is copied
            // to its panel.
            retr_[size_t(r.port)]->model().rows = retrRows_[size_t(r.port)];
            retr_[size_t(r.port)]->DRAW();
            break;
        case TBoiDspRead::TResult::refused:
            setStatusText(0, r.text);
            break;
        case TBoiDspRead::TResult::ignored:
            return;
        }
    }
}

// Starts reading one part; the progress display is set only if the transfer was accepted.
void Tboi_form::readPart(int part)
{
    if (ex_.transfers().readBoiPart(slot(), part))
        setProgress(0, 1);
}

// Collects one part from the controls and queues its write. Refused input is shown to the user and
// nothing is queued.
void Tboi_form::writePart(int part)
{
    const TPayload p = partPayload(part);
    if (const auto* r = std::get_if<TRefusal>(&p)) {
        showRefusal(*r);
        return;
    }
    const QByteArray bytes = std::get<QByteArray>(p);
    // The slot and the bytes are fixed now, because the user may switch slots or keep typing
    // before the callback runs.
    const int s = slot();
    queueSlotWrite(QLatin1String(BOI_PARTS[part].WR_ID), bytes, {}, [this, part, bytes, s] {
        TDeviceImage& d = ex_.image();
        // The image takes exactly the bytes that were sent, not the current contents of the
        // controls.
        applyBoiPart(part, bytes, d.PARAM_BOI1[size_t(s)], d.PARAM_BOI2[size_t(s)], d.ADDITIONALPARAM_BOI[size_t(s)]);
        // If the window has moved to another slot, the image is still updated but the controls are
        // left to the slot now shown.
        if (s == shownSlot())
            showPart(part);
    });
}

void Tboi_form::showContext()
{
    const TBoiContextView c = contextView(ex_.image().CONTEXT_BOI[size_t(shownSlot())]);
    showHeader(c.block, c.version, {});
    modePrm_->SetLed(c.modePrm);
    modePrd_->SetLed(c.modePrd);
    lblStatePrm->setText(c.statePrm);
    lblStatePrd->setText(c.statePrd);
    lblKadr_[0]->setText(c.kadr1);
    lblKadr_[1]->setText(c.kadr2);
    lblBer_[0]->setText(c.ber1);
    lblBer_[1]->setText(c.ber2);
    showLamps(alarmLamps_, c.alarms);
    // The panels take the raw bit words, which the context view does not supply here; each needs
    // the current word and its FIX companion for the same port and direction.
    const TContext_boi& ctx = ex_.image().CONTEXT_BOI[size_t(shownSlot())];
    pa_[0]->FILL(ctx.PA1_PRM, ctx.PA1_PRM_FIX);
    pa_[1]->FILL(ctx.PA1_PRD, ctx.PA1_PRD_FIX);
    pa_[2]->FILL(ctx.PA2_PRM, ctx.PA2_PRM_FIX);
    pa_[3]->FILL(ctx.PA2_PRD, ctx.PA2_PRD_FIX);
    updateActions();
}

void Tboi_form::showParam()
{
    for (int part = 0; part < 3; ++part)
        showPart(part);
}

// Loads one part from the image into its controls and replaces whatever was typed there. The other
// parts are left alone, so a read on one tab does not disturb edits on another.
void Tboi_form::showPart(int part)
{
    const size_t s = size_t(shownSlot());
    const TDeviceImage& d = ex_.image();
    if (part == 2) {
        showChecks(dop_, {unpack(d.ADDITIONALPARAM_BOI[s]).retranslate});
        return;
    }
    const size_t p = size_t(part);
    // Kept as the starting state for partPayload(), which needs to know what the controls showed
    // before the user changed them.
    shownPort_[p] = unpack(part == 0 ? d.PARAM_BOI1[s] : d.PARAM_BOI2[s]);
    showEdit(edAddress_[p], shownPort_[p].address);
    showEdit(edCount_[p], shownPort_[p].count);
    showCombo(cbProtocol_[p], boiProtocolDef(), shownPort_[p].protocol);
    mask_[p]->model().rows = shownPort_[p].mask;
    mask_[p]->DRAW();
}

// Packs the controls of one part into the bytes to send, or returns the refusal. The image is read
// but not changed.
TPayload Tboi_form::partPayload(int part) const
{
    const size_t s = size_t(shownSlot());
    const TDeviceImage& d = ex_.image();
    if (part == 2) {
        // Packing into a copy of the stored record leaves the image as it was if the input is
        // refused or the write fails.
        TAdditionalParam_boi a = d.ADDITIONALPARAM_BOI[s];
        if (const TPackResult r = pack(TBoiAdditionalState{!dop_.empty() && dop_[0]->isChecked()}, a))
            return *r;
        return boiAdditionalByte(a);
    }
    const size_t p = size_t(part);
    // Starts from the state last shown and overlays the controls, so the edits can be compared
    // with the values they came from.
    TBoiPortState st = shownPort_[p];
    readEdit(edAddress_[p], st.address);
    readEdit(edCount_[p], st.count);
    st.protocol = readCombo(cbProtocol_[p], boiProtocolDef());
    st.mask = mask_[p]->model().rows;
    TParam_boi rec = part == 0 ? d.PARAM_BOI1[s] : d.PARAM_BOI2[s];
    if (const TPackResult r = pack(st, rec))
        return *r;
    return boiPortPage(rec);
}

TPayload Tboi_form::settingsPayload() const
{
    const int tab = tabs_->currentIndex();
    // Maps a tab to its part: "Параметры ОК1" gives 0, "Параметры ОК2" gives 1 and the additional
    // tab gives 2. The state tabs have no settings of their own and fall back to part 0.
    return partPayload(tab >= TAB_PARAM_OK1 ? tab - TAB_PARAM_OK1 : 0);
}
