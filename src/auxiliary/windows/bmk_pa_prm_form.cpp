/*
 * Holds the oscillogram, spectrum and counter pages of one window and keeps the recording cycle in
 * step with the page shown. Answers, confirmations and failures from the link are routed to the
 * cycle owned by the oscillogram page, which reports back through the status, progress and busy
 * callbacks. Page changes, hiding and opening tell the cycle when to start or stop waiting. The
 * recorder's settings are loaded from a state file at construction and saved at destruction.
 */
#include "auxiliary/windows/bmk_pa_prm_form.h"

#include "analysis/windows/nchs_page.h"
#include "analysis/windows/osc_page.h"
#include "exchange/exchange.h"
#include "model/device_image.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>

namespace {

const QString CLEAR_NCHS = QStringLiteral("Очистить ошибки НЧС");

} // namespace

Tbmk_pa_prm_form::Tbmk_pa_prm_form(TExchange& ex, const QString& filesDir, QWidget* parent)
    : TBlockForm(ex, TFormId::bmk_pa_prm, QStringLiteral("БМК ПА ПРМ"), QStringLiteral("aCloseBmkPaPrm"), parent)
    , filesDir_(filesDir)
{
    setObjectName(QStringLiteral("bmk_pa_prm_form"));
    resize(1070, 670);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcBmkPaPrm"));
    osc_ = new TOscPage(ex, TOscKind::bmk, filesDir, pages_);
    nchs_ = new TNchsPage(false, pages_);
    nchs_->clearButton()->setText(CLEAR_NCHS);
    // page() is the tab index and is compared with OSC, DPF and NCHS, so the order of these addTab
    // calls must agree with those constants.
    pages_->addTab(osc_, QStringLiteral("Осциллограммы"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("ДПФ"));
    pages_->addTab(nchs_, QStringLiteral("НЧС"));
    setCentralWidget(pages_);
    SHOW_EXT_VIS(ex.extView());

    addMarkerPanels();

    osc_->status = [this](int panel, const QString& t) { say(panel, t); };
    // A maximum of zero or less is the signal to take the bar away.
    osc_->progress = [this](int pos, int max) {
        if (max <= 0)
            hideProgress();
        else
            setProgress(pos, max);
    };
    osc_->busy = [this](bool b) {
        if (b)
            setCursor(Qt::WaitCursor);
        else
            unsetCursor();
    };
    // The recording actions belong to the whole window, so they are tied to the oscillogram page
    // being in front.
    osc_->installActions(*this, [this] { return page() == OSC; });
    addBlockAction(
        QStringLiteral("aWrContext"), CLEAR_NCHS, QStyle::SP_DialogResetButton, [this] { aWrContext(); },
        [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста БМК ПА ПРМ"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::NchsBmk); }, [this] { return linked(); });
    // The spectrum page's actions are there without behaviour.
    addBlockAction(QStringLiteral("aStartDpf"), QStringLiteral("Старт ДПФ"), QStyle::SP_FileDialogContentsView, {},
        [] { return false; });
    addBlockAction(QStringLiteral("aChooseDpf"), QStringLiteral("Выбор лучей для ДПФ"), QStyle::SP_FileDialogListView,
        {}, [] { return false; });
    // Unlike the action, the button is not disabled without a link, so the link is tested at the
    // click.
    connect(nchs_->clearButton(), &QPushButton::clicked, this, [this] {
        if (linked())
            aWrContext();
    });

    formLink().onAnswer = [this](const QString& id, int, uint16_t start, const QByteArray& data) {
        OSC_ROUTE_ANSWER(osc_->cycle(), id, start, data);
    };
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t, int) { OSC_ROUTE_CONFIRMED(osc_->cycle(), id); };
    formLink().onFailed = [this](
                              const QString& id, int, int, bool retry) { OSC_ROUTE_FAILED(osc_->cycle(), id, retry); };
    connect(pages_, &QTabWidget::currentChanged, this, &Tbmk_pa_prm_form::pageChanged);

    // The state is loaded once the pages and callbacks exist, because loading fills the recorder
    // and may write to a status panel.
    loadState();
    REFRESH_CONTEXT();
    lastPage_ = page();
    updateActions();
}

Tbmk_pa_prm_form::~Tbmk_pa_prm_form()
{
    // The pages are child widgets, deleted by the base class after this body, so the recorder can
    // still be read here.
    saveState();
}

int Tbmk_pa_prm_form::page() const
{
    return pages_->currentIndex();
}

void Tbmk_pa_prm_form::setPage(int p)
{
    pages_->setCurrentIndex(p);
}

void Tbmk_pa_prm_form::say(int panel, const QString& text)
{
    setStatusText(panel, text);
}

QString Tbmk_pa_prm_form::panelText(int panel) const
{
    return statusText(panel);
}

void Tbmk_pa_prm_form::SHOW_EXT_VIS(bool on)
{
    // The page is left before its tab is hidden, so the choice of the next page is not left to the
    // tab widget.
    if (!on && page() == DPF)
        setPage(OSC);
    pages_->setTabVisible(DPF, on);
}

// ---------------------------------------------------------------- state file

void Tbmk_pa_prm_form::loadState()
{
    const QString path = BMK_PA_PRM_STATE_FILE(filesDir_);
    TBmkPaPrmState s;
    const TBmkStateLoad r = LOAD_BMK_PA_PRM_STATE(path, s);
    if (r == TBmkStateLoad::missing)
        return; // the first run: the defaults stay
    // An unreadable file is reported, and both state_ and the recorder keep their defaults.
    if (r != TBmkStateLoad::ok) {
        say(2, BMK_STATE_LOAD_ERROR(path));
        return;
    }
    // The loaded state is kept because saveState passes it on together with the recorder.
    state_ = s;
    TAKE_BMK_PA_PRM_STATE(s, osc_->recorder());
    osc_->refreshAll();
}

bool Tbmk_pa_prm_form::saveState()
{
    const QString path = BMK_PA_PRM_STATE_FILE(filesDir_);
    // The folder is created first, as it may not exist on the first save.
    QDir().mkpath(filesDir_);
    if (!SAVE_BMK_PA_PRM_STATE(path, BMK_PA_PRM_STATE_OF(osc_->recorder(), state_))) {
        say(2, BMK_STATE_SAVE_ERROR(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- pages

void Tbmk_pa_prm_form::opened()
{
    // The setting may have changed since the window was built, so the tab is shown or hidden again
    // at each opening.
    SHOW_EXT_VIS(ex_.extView());
    TBlockForm::opened();
    if (!linked() || saveRunActive())
        return;
    // Opening enters the page that is showing.
    lastPage_ = -1;
    // Reopening on the same tab raises no currentChanged, so the page is entered by hand. With
    // lastPage_ at -1, entering the oscillogram page does not count as leaving it, and left() is
    // not called.
    pageChanged(page());
}

void Tbmk_pa_prm_form::pageChanged(int index)
{
    // Any change of page stops waiting for a recording; only the views' page orders one.
    if (lastPage_ == OSC || index != OSC)
        osc_->left();
    unsetCursor();
    lastPage_ = index;
    if (index == OSC) {
        // entered() returns nothing used here; a changed generation number is the sign that it
        // placed an order. If the number is the same, no bar is shown.
        const uint32_t before = osc_->cycle().generation();
        osc_->entered();
        // An order went out: the bar stands until the terminal confirms it.
        if (osc_->cycle().generation() != before)
            setProgress(9, 28);
    }
    updateActions();
}

void Tbmk_pa_prm_form::hideEvent(QHideEvent* e)
{
    // A closed window does not poll: waiting for a recording stops with it.
    osc_->cycle().stopWaiting();
    unsetCursor();
    TBlockForm::hideEvent(e);
}

// ---------------------------------------------------------------- records and polls

void Tbmk_pa_prm_form::REFRESH_CONTEXT()
{
    nchs_->showCounters(ex_.image().NCHS_BMK);
}

void Tbmk_pa_prm_form::recordChanged(TBlockId block, int)
{
    if (block == TBlockId::NchsBmk)
        REFRESH_CONTEXT();
}

bool Tbmk_pa_prm_form::pollsWhenHidden() const
{
    // A read in progress is looked after even while the window is closed.
    return osc_->cycle().state() == TOscState::reading;
}

void Tbmk_pa_prm_form::queueOwnPolls()
{
    // The cycle is polled even for a hidden window, so a running read can finish; the counters are
    // read only while their page is visible and the link is up.
    osc_->cycle().poll();
    if (isVisible() && linked() && page() == NCHS)
        readBlock(TBlockId::NchsBmk);
}

void Tbmk_pa_prm_form::aWrContext()
{
    // The confirmation "Сброс ошибок НЧС" comes through the context window's tickets.
    if (ex_.queueWrite(QStringLiteral("wrNchs_bmk"), QByteArray()))
        setStatusText(0, QString());
}
