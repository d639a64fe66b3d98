/*
 * Ties the receiver window's pages to the block exchange. Records that arrive pass through
 * recordChanged into gist_ or the counters page, while raw answers come in by answer, where the
 * recorder's cycle gets the first look and gist_ takes filter data it left. Requests leave from
 * pageChanged when a page is entered and from queueOwnPolls while it is on show. gist_ and the
 * recorder inside osc_ hold the data kept between runs, so loadState fills them at construction
 * and saveState writes them back in the destructor.
 */
#include "analysis/windows/pa_prm_form.h"

#include "analysis/windows/gist_page_view.h"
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

constexpr qint64 STATE_LIMIT = 1 << 20; // far above the 16 267 bytes of the file

} // namespace

Tpa_prm_form::Tpa_prm_form(TExchange& ex, const QString& filesDir, QWidget* parent)
    : TBlockForm(ex, TFormId::pa_prm, QStringLiteral("ПА ПРМ"), QStringLiteral("aClosePaPrm"), parent)
    , filesDir_(filesDir)
{
    resize(1100, 780);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcPaPrm"));
    gistView_ = new TGistPrmPageView(gist_, pages_);
    osc_ = new TOscPage(ex, TOscKind::prm, filesDir, pages_);
    nchs_ = new TNchsPage(true, pages_);
    // The order of the tabs has to match enum Page, because page() hands back the raw tab index
    // and the code compares it with SIGNALS, OSC and NCHS. Hiding a tab does not renumber the
    // rest: the counters page stays 5 while the three developer pages are hidden.
    pages_->addTab(gistView_, QStringLiteral("Сигналы"));
    pages_->addTab(osc_, QStringLiteral("Осциллограммы"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Статистика"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("ДПФ"));
    pages_->addTab(new QWidget(pages_), QStringLiteral("Измеритель"));
    pages_->addTab(nchs_, QStringLiteral("НЧС"));
    // The developer pages are there only when the program starts in developer mode.
    for (int p : {STATISTICS, DPF, METER})
        pages_->setTabVisible(p, ex.extView());
    setCentralWidget(pages_);

    addMarkerPanels();

    osc_->status = [this](int panel, const QString& t) { say(panel, t); };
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
    osc_->installActions(*this, [this] { return page() == OSC; });
    addBlockAction(
        QStringLiteral("aRdNchs"), QStringLiteral("Читать ошибки НЧС"), QStyle::SP_BrowserReload,
        [this] { readBlock(TBlockId::NchsBuk); }, [this] { return linked(); });
    addBlockAction(
        QStringLiteral("aWrNchs"), QStringLiteral("Сбросить ошибки НЧС"), QStyle::SP_DialogResetButton,
        [this] { aWrNchs(); }, [this] { return linked(); });
    connect(nchs_->clearButton(), &QPushButton::clicked, this, [this] {
        if (linked())
            aWrNchs();
    });

    formLink().onAnswer = [this](const QString& id, int, uint16_t start, const QByteArray& data) {
        answer(id, start, data);
    };
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t, int) { OSC_ROUTE_CONFIRMED(osc_->cycle(), id); };
    formLink().onFailed = [this](
                              const QString& id, int, int, bool retry) { OSC_ROUTE_FAILED(osc_->cycle(), id, retry); };
    // Connected after the tabs are in place: QTabWidget emits currentChanged when the first tab is
    // added, and pageChanged would then start a parameter read while the window is still being
    // built.
    connect(pages_, &QTabWidget::currentChanged, this, &Tpa_prm_form::pageChanged);

    loadState();
    lastPage_ = page();
    updateActions();
}

// The child widgets are deleted later, by the Qt base classes, so osc_ can still be read here.
Tpa_prm_form::~Tpa_prm_form()
{
    saveState();
}

int Tpa_prm_form::page() const
{
    return pages_->currentIndex();
}

void Tpa_prm_form::setPage(int p)
{
    pages_->setCurrentIndex(p);
}

void Tpa_prm_form::say(int panel, const QString& text)
{
    setStatusText(panel, text);
}

QString Tpa_prm_form::panelText(int panel) const
{
    return statusText(panel);
}

// ---------------------------------------------------------------- state file

void Tpa_prm_form::loadState()
{
    const QString path = PA_PRM_STATE_FILE(filesDir_);
    QByteArray bytes;
    TOscLoad r = READ_WHOLE(path, STATE_LIMIT, bytes);
    if (r == TOscLoad::missing)
        return; // the first run
    TPaPrmState s;
    // The parser is given gist_ itself but a local s for the rest, so state_ and the recorder
    // change just when the parse succeeded.
    if (r == TOscLoad::ok)
        r = PARSE_PA_PRM_FILE(bytes, gist_, s);
    if (r == TOscLoad::ok) {
        state_ = s;
        TAKE_PA_PRM_STATE(s, osc_->recorder(), gist_);
        osc_->refreshAll();
    } else {
        say(2, OSC_LOAD_ERROR(path));
    }
    gistView_->refresh();
}

bool Tpa_prm_form::saveState()
{
    const QString path = PA_PRM_STATE_FILE(filesDir_);
    QDir().mkpath(filesDir_);
    const TPaPrmState s = PA_PRM_STATE_OF(osc_->recorder(), gist_, state_);
    if (!SAVE_WHOLE(path, PA_PRM_FILE_BYTES(gist_, s))) {
        say(2, OSC_SAVE_ERROR(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- pages

void Tpa_prm_form::opened()
{
    updateActions();
    if (!linked() || saveRunActive()) {
        showStored();
        return;
    }
    // Opening enters the page that is showing.
    lastPage_ = -1;
    // With lastPage_ at -1 and the recorder showing, pageChanged(1) skips left() and goes straight
    // to entered(). Had lastPage_ stayed 1, the same call would run left() first, as if the
    // recorder page were being left.
    pageChanged(page());
}

// The recorder's left() is skipped in one case, coming to its page from another one: 0 to 1 skips
// it, while 0 to 5 and 1 to 0 call it.
void Tpa_prm_form::pageChanged(int index)
{
    // Any change of page stops waiting for a recording.
    if (lastPage_ == OSC || index != OSC)
        osc_->left();
    unsetCursor();
    lastPage_ = index;
    if (index == SIGNALS) {
        readBlock(TBlockId::ParamTchPrm);
        gistView_->refresh();
    } else if (index == OSC) {
        osc_->entered();
    }
    updateActions();
}

void Tpa_prm_form::hideEvent(QHideEvent* e)
{
    // A closed window does not poll: waiting for a recording stops with it.
    osc_->cycle().stopWaiting();
    unsetCursor();
    TBlockForm::hideEvent(e);
}

// ---------------------------------------------------------------- records and polls

void Tpa_prm_form::recordChanged(TBlockId block, int)
{
    const TDeviceImage& d = ex_.image();
    switch (block) {
    case TBlockId::ParamTchPrm: {
        const TParamTchPrm& p = d.PARAMTCHPRM;
        gist_.applyThresholds(
            {p.TIPKODCOMM, p.POROG_PA_OSN_HI, p.POROG_PA_OSN_LO, p.POROG_BLK, p.POROG_DIS_2, p.POROG_CS, p.POROG_CS2});
        gistView_->refresh();
        break;
    }
    case TBlockId::ContextPrm: {
        const TContextPRM& c = d.CONTEXTPRM;
        if (gist_.applyLevels({c.APOROGCF, c.AUROVENCF, c.APOROGCF2, c.AUROVENCF2}))
            gistView_->refreshMeters();
        break;
    }
    case TBlockId::NchsBuk:
        nchs_->showCounters(d.NCHS_BUK);
        break;
    default:
        break;
    }
}

bool Tpa_prm_form::pollsWhenHidden() const
{
    // A read in progress is looked after even while the window is closed.
    return osc_->cycle().state() == TOscState::reading;
}

void Tpa_prm_form::queueOwnPolls()
{
    // Comes before the visibility test so that a recording being read goes on after the window is
    // closed; pollsWhenHidden returns true for that same state.
    osc_->cycle().poll();
    if (!isVisible() || !linked())
        return;
    if (page() == SIGNALS) {
        readBlock(TBlockId::ContextPrm);
        // A pass asks for at most one range of detector data; nextPoll picks it, and an empty
        // result queues nothing.
        if (const auto p = gist_.nextPoll())
            ex_.queueRead(QStringLiteral("rdDataDsp"), {.START = p->start, .COUNT = p->count});
    } else if (page() == NCHS) {
        readBlock(TBlockId::NchsBuk);
    }
}

void Tpa_prm_form::answer(const QString& id, uint16_t start, const QByteArray& data)
{
    if (OSC_ROUTE_ANSWER(osc_->cycle(), id, start, data))
        return;
    if (id == QLatin1String("rdDataDsp")) {
        // The span points straight into data without a copy, so it is valid just for this call;
        // start tells takeAnswer where the bytes belong.
        const auto* b = reinterpret_cast<const uint8_t*>(data.constData());
        gistView_->showAnswer(gist_.takeAnswer(start, std::span<const uint8_t>(b, size_t(data.size()))));
    }
}

void Tpa_prm_form::aWrNchs()
{
    // The write carries no data. Panel 0 is cleared when the queue accepted it; otherwise its text
    // stays.
    if (ex_.queueWrite(QStringLiteral("wrNchs_buk"), QByteArray()))
        setStatusText(0, QString());
}
