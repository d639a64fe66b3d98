/*
 * Runs the transmitter's test signals and hosts the recorder page. A change of a control reaches
 * switchTest or sendTest, which work out the needed requests from the running test and the device
 * mode, and queue() passes them to the exchange. Results come back through confirmed(), failed()
 * and recordChanged(). The flags regTxPending_, assumedTest_ and setTestConfirmed_, together with
 * sender_, remember what is still on its way, so each path that ends a request has to clear its
 * mark. The chart and recorder state is loaded in the constructor and saved in the destructor.
 */
#include "analysis/windows/pa_prd_form.h"

#include "analysis/gist_page.h"
#include "analysis/windows/gist_views.h"
#include "analysis/windows/osc_page.h"
#include "exchange/dispatch.h"
#include "exchange/exchange.h"
#include "exchange/windows/bgr.h"
#include "model/device_image.h"

#include <QCheckBox>
#include <QDir>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

// 1 048 576 bytes, the limit given to READ_WHOLE when the state file is read.
constexpr qint64 STATE_LIMIT = 1 << 20;

// A panel that says when its size changed (the tone chart follows it).
class TChartPanel : public QWidget {
public:
    using QWidget::QWidget;
    // Empty until buildTestPage assigns it, hence the check in resizeEvent.
    std::function<void()> onResize;

protected:
    void resizeEvent(QResizeEvent*) override
    {
        if (onResize)
            onResize();
    }
};

QSpinBox* spin(const char* name, int max, int step, int value, QWidget* parent)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QLatin1String(name));
    // The range comes before the value: a new spin box ends at 99, and a start value such as 1000
    // would be cut down to that.
    s->setRange(0, max);
    s->setSingleStep(step);
    s->setValue(value);
    s->setKeyboardTracking(false); // a typed number goes out once, when it is complete
    return s;
}

} // namespace

Tpa_prd_form::Tpa_prd_form(TExchange& ex, const QString& filesDir, QWidget* parent)
    : TBlockForm(ex, TFormId::pa_prd, QStringLiteral("ПА ПРД"), QStringLiteral("aClosePaPrd"), parent)
    , filesDir_(filesDir)
{
    resize(1060, 780);
    pages_ = new QTabWidget(this);
    pages_->setObjectName(QStringLiteral("pcPaPrd"));
    pages_->addTab(buildTestPage(), QStringLiteral("Тестовые сигналы"));
    osc_ = new TOscPage(ex, TOscKind::prd, filesDir, pages_);
    pages_->addTab(osc_, QStringLiteral("Осциллограммы"));
    setCentralWidget(pages_);

    addMarkerPanels();

    osc_->status = [this](int panel, const QString& t) { say(panel, t); };
    osc_->progress = [this](int pos, int max) {
        // A maximum of zero or less is the sign to take the progress bar away.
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

    // Only the recorder's cycle needs raw answers; the transmitter registers arrive as a changed
    // record in recordChanged.
    formLink().onAnswer = [this](const QString& id, int, uint16_t start, const QByteArray& data) {
        OSC_ROUTE_ANSWER(osc_->cycle(), id, start, data);
    };
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t, int) { confirmed(id); };
    formLink().onFailed = [this](const QString& id, int, int, bool retry) { failed(id, retry); };
    // Connected only after both tabs exist. Adding the first tab already emits currentChanged, and
    // pageChanged would then use osc_ before it was created.
    connect(pages_, &QTabWidget::currentChanged, this, &Tpa_prd_form::pageChanged);

    // The chart starts from the generator's fields; every run starts with the tests off.
    chart_.SETBOUND(PRD_BOUND_CREATED);
    chart_.SETTONE(0, f1_->value(), percentToAmp(a1_->value()));
    chart_.SETTONE(1, f2_->value(), percentToAmp(a2_->value()));
    switchTest(0);
    // Comes after the defaults, so values from the file replace them, and after osc_ exists,
    // because its recorder takes part of the state.
    loadState();
    updateActions();
}

Tpa_prd_form::~Tpa_prd_form()
{
    // The destructor's body runs before Qt deletes the child widgets, so osc_ and its recorder can
    // still be read here.
    saveState();
}

QWidget* Tpa_prd_form::buildTestPage()
{
    auto* page = new QWidget;
    subPages_ = new QTabWidget(page);
    subPages_->setObjectName(QStringLiteral("pcTests"));
    auto* hfLf = new QWidget(subPages_);
    subPages_->addTab(hfLf, QStringLiteral("ВЧ / НЧ"));
    subPages_->addTab(new QWidget(subPages_), QStringLiteral("MUX"));
    subPages_->addTab(new QWidget(subPages_), QStringLiteral("ВОЛС"));
    (new QVBoxLayout(page))->addWidget(subPages_);

    // Tests are numbered from 1 but stored from 0: the button of test 3 is switch_[2], the index
    // showView uses for it too.
    auto makeSwitch = [this](int n, QWidget* parent) {
        auto* b = new QPushButton(TEST_OFF, parent);
        b->setObjectName(QStringLiteral("btnTest%1").arg(n));
        b->setFixedWidth(80);
        connect(b, &QPushButton::clicked, this, [this, n] { switchTest(n); });
        switch_[size_t(n - 1)] = b;
        return b;
    };

    // Test 1: the two-tone generator.
    auto* g1 = new QGroupBox(QStringLiteral("Генератор тестового сигнала двухчастотный"), hfLf);
    auto* sch1 = new QGroupBox(QStringLiteral("СЧ1"), g1);
    auto* sch2 = new QGroupBox(QStringLiteral("СЧ2"), g1);
    f1_ = spin("seF1", 4000, 10, 1000, sch1);
    a1_ = spin("seA1", 100, 1, 0, sch1);
    f2_ = spin("seF2", 4000, 10, 3800, sch2);
    a2_ = spin("seA2", 100, 1, 0, sch2);
    auto* l11 = new QFormLayout(sch1);
    l11->addRow(QStringLiteral("F1 (Гц)"), f1_);
    l11->addRow(QStringLiteral("A1 (%)"), a1_);
    auto* l12 = new QFormLayout(sch2);
    l12->addRow(QStringLiteral("F2 (Гц)"), f2_);
    l12->addRow(QStringLiteral("A2 (%)"), a2_);
    auto* l1 = new QHBoxLayout(g1);
    l1->addWidget(sch1);
    l1->addWidget(sch2);
    l1->addWidget(makeSwitch(1, g1), 0, Qt::AlignBottom);
    for (QSpinBox* s : {f1_, a1_, f2_, a2_})
        connect(s, &QSpinBox::valueChanged, this, [this] { sendTest(1); });

    // Test 2: the coding table.
    auto* g2 = new QGroupBox(QStringLiteral("Проверка таблицы кодировки сигналов команд"), hfLf);
    auto* num = new QGroupBox(QStringLiteral("Номер сигнала команды"), g2);
    pa_ = spin("sePa", 100, 1, 0, num);
    (new QFormLayout(num))->addRow(QStringLiteral("ПА"), pa_);
    auto* offs = new QGroupBox(QStringLiteral("Выключить F1, F2"), g2);
    auto* lo = new QHBoxLayout(offs);
    for (int k = 0; k < 2; ++k) {
        off_[size_t(k)] = new QCheckBox(offs);
        off_[size_t(k)]->setObjectName(QStringLiteral("chkOffF%1").arg(k + 1));
        lo->addWidget(off_[size_t(k)]);
        // clicked comes only from the operator, unlike toggled, so code can clear or restore these
        // boxes with setChecked without sending anything.
        connect(off_[size_t(k)], &QCheckBox::clicked, this, [this] { sendTest(2); });
    }
    connect(pa_, &QSpinBox::valueChanged, this, [this] { paChanged(); });
    auto* l2 = new QHBoxLayout(g2);
    l2->addWidget(num);
    l2->addWidget(offs);
    l2->addWidget(makeSwitch(2, g2), 0, Qt::AlignBottom);

    // Test 3: the protection commands, one at a time.
    auto* g3 = new QGroupBox(QStringLiteral("Проверка команд РЗ"), hfLf);
    auto* l3 = new QHBoxLayout(g3);
    auto* boxes = new QVBoxLayout;
    for (int k = 0; k < 4; ++k) {
        auto* b = new QCheckBox(QStringLiteral("Команда РЗ № %1").arg(k + 1), g3);
        b->setObjectName(QStringLiteral("chkRz%1").arg(k + 1));
        connect(b, &QCheckBox::clicked, this, [this, k](bool on) { rzClicked(k, on); });
        boxes->addWidget(b);
        rz_[size_t(k)] = b;
    }
    l3->addLayout(boxes);
    l3->addStretch(1);
    l3->addWidget(makeSwitch(3, g3), 0, Qt::AlignBottom);

    group_ = {g1, g2, g3};
    for (QGroupBox* g : group_)
        g->setAutoFillBackground(true);
    {
        // paChanged checks whether pa_ is blocked. The blocker thus lets it clear and name the
        // boxes without calling sendTest while the page is still being built.
        const QSignalBlocker b(pa_);
        paChanged(); // the boxes' captions for command 0
    }

    auto* left = new QVBoxLayout;
    left->addWidget(g1);
    left->addWidget(g2);
    left->addWidget(g3);
    left->addStretch(1);
    auto* panel = new TChartPanel(hfLf);
    panel->setObjectName(QStringLiteral("pnlChart"));
    panel->setMinimumWidth(320);
    chartPanel_ = panel;
    chartView_ = new TGistPrdView(chart_, panel);
    chartView_->setObjectName(QStringLiteral("gistPrd"));
    panel->onResize = [this] { placeChart(); };
    auto* row = new QHBoxLayout(hfLf);
    row->addLayout(left, 0);
    row->addWidget(panel, 1);
    connect(subPages_, &QTabWidget::currentChanged, this, [this](int i) {
        if (i == 0)
            chartView_->update();
    });
    return page;
}

void Tpa_prd_form::placeChart()
{
    // The chart fills its panel but for 20 pixels of width, at full scale 12 500.
    chart_.SETPOSSIZE(0, 0, std::max(0, chartPanel_->width() - 20), chartPanel_->height());
    chart_.SETBOUND(PRD_BOUND_RESIZED);
    // The view takes its place from the model, so the model's size has to be set first.
    chartView_->placeFromModel();
}

void Tpa_prd_form::resizeEvent(QResizeEvent* e)
{
    TBlockForm::resizeEvent(e);
}

int Tpa_prd_form::page() const
{
    return pages_->currentIndex();
}

void Tpa_prd_form::setPage(int p)
{
    pages_->setCurrentIndex(p);
}

void Tpa_prd_form::say(int panel, const QString& text)
{
    setStatusText(panel, text);
}

QString Tpa_prd_form::panelText(int panel) const
{
    return statusText(panel);
}

// ---------------------------------------------------------------- state file

void Tpa_prd_form::loadState()
{
    const QString path = PA_PRD_STATE_FILE(filesDir_);
    QByteArray bytes;
    TOscLoad r = READ_WHOLE(path, STATE_LIMIT, bytes);
    // No file is the normal first start: the defaults stay and no error is shown.
    if (r == TOscLoad::missing)
        return;
    TPaPrdState s;
    // The result goes back into r, so a file that cannot be read and one that cannot be parsed end
    // in the same message.
    if (r == TOscLoad::ok)
        r = PARSE_PA_PRD_FILE(bytes, chart_, s);
    if (r == TOscLoad::ok) {
        // Kept because saveState builds the next file from it together with the recorder.
        state_ = s;
        TAKE_PA_PRD_STATE(s, osc_->recorder());
        osc_->refreshAll();
    } else {
        say(2, OSC_LOAD_ERROR(path));
    }
    chartView_->update();
}

bool Tpa_prd_form::saveState()
{
    const QString path = PA_PRD_STATE_FILE(filesDir_);
    QDir().mkpath(filesDir_);
    if (!SAVE_WHOLE(path, PA_PRD_FILE_BYTES(chart_, PA_PRD_STATE_OF(osc_->recorder(), state_)))) {
        say(2, OSC_SAVE_ERROR(path));
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- pages

void Tpa_prd_form::opened()
{
    updateActions();
    // No tab change happens when the window opens, so the current page is entered by hand to start
    // its reading or ordering.
    if (linked() && !saveRunActive())
        pageChanged(page());
}

void Tpa_prd_form::pageChanged(int index)
{
    unsetCursor();
    if (index == TESTS) {
        // Leaves the recorder first, which ends its waiting, and only then asks for the registers
        // the chart shows.
        osc_->left();
        readRegTx();
    } else if (index == OSC) {
        osc_->entered(); // orders, unless a recording is awaited
    }
    updateActions();
}

void Tpa_prd_form::hideEvent(QHideEvent* e)
{
    // Hiding only ends the waiting; unlike left(), it does not deactivate the cycle.
    osc_->cycle().stopWaiting();
    unsetCursor();
    TBlockForm::hideEvent(e);
}

// ---------------------------------------------------------------- test signals

TTestControls Tpa_prd_form::controls() const
{
    TTestControls c;
    c.F1 = f1_->value();
    c.A1 = a1_->value();
    c.F2 = f2_->value();
    c.A2 = a2_->value();
    c.PA = pa_->value();
    c.offF1 = off_[0]->isChecked();
    c.offF2 = off_[1]->isChecked();
    for (int k = 0; k < 4; ++k)
        c.rz[size_t(k)] = rz_[size_t(k)]->isChecked();
    return c;
}

void Tpa_prd_form::setControls(const TTestControls& c)
{
    // Blocked so that restoring values sends no test write for each field. The check boxes need no
    // blocker, because they send on clicked, which setChecked does not emit.
    const QSignalBlocker b1(f1_), b2(a1_), b3(f2_), b4(a2_), b5(pa_);
    f1_->setValue(c.F1);
    a1_->setValue(c.A1);
    f2_->setValue(c.F2);
    a2_->setValue(c.A2);
    pa_->setValue(c.PA);
    off_[0]->setChecked(c.offF1);
    off_[1]->setChecked(c.offF2);
    for (int k = 0; k < 4; ++k)
        rz_[size_t(k)]->setChecked(c.rz[size_t(k)]);
    // With pa_ blocked, paChanged does not run, so the captions for the new command number are set
    // here.
    const auto caps = OFF_BOX_CAPTIONS(c.PA);
    off_[0]->setText(caps[0]);
    off_[1]->setText(caps[1]);
}

uint8_t Tpa_prd_form::super() const
{
    // Once the test mode has been requested, the image still holds the old mode until a new
    // context is read. Until then the requested mode is assumed, or the next step would be planned
    // for the old one.
    return assumedTest_ ? uint8_t(MODE_TEST) : ex_.image().CONTEXT.MODE.SUPER;
}

void Tpa_prd_form::showView(const TTestView& v)
{
    for (int k = 0; k < 3; ++k) {
        QPushButton* b = switch_[size_t(k)];
        b->setText(v.buttons[size_t(k)]);
        setTextColor(b, v.buttons[size_t(k)] == TEST_ON ? TEST_ON_COLOR : TEST_OFF_COLOR);
        QGroupBox* g = group_[size_t(k)];
        // Starts again from the parent's palette each time, which removes the tint from a group
        // whose test has ended.
        QPalette p = g->parentWidget() ? g->parentWidget()->palette() : QPalette();
        if (v.tinted == k)
            p.setColor(QPalette::Window, bgrColor(TEST_GROUP_COLOR));
        g->setPalette(p);
    }
    for (QSpinBox* s : {f1_, a1_, f2_, a2_})
        s->setEnabled(v.generator);
    pa_->setEnabled(v.command);
    for (QCheckBox* b : off_)
        b->setEnabled(v.command);
    for (QCheckBox* b : rz_)
        b->setEnabled(v.rz);
}

void Tpa_prd_form::switchTest(int n)
{
    const TTestStep step = SETTEST(mode_, n, super());
    // A test is started only when it can go out, and in work only once the
    // take-out has been accepted ("wrSetIdle" is then queued ahead of it).
    if (step.mode != 0 && !linked())
        return;
    if (step.takeOut && !ex_.dispatch().takeOut())
        return;
    // Nothing was changed up to here, so a start that was refused leaves the running test and the
    // buttons as they were.
    mode_ = step.mode;
    showView(step.view);
    if (step.clearBoxes) {
        for (QCheckBox* b : off_)
            b->setChecked(false);
        const auto caps = OFF_BOX_CAPTIONS(pa_->value());
        off_[0]->setText(caps[0]);
        off_[1]->setText(caps[1]);
    }
    // Reached without a link only when switching off: the window shows the tests as off, but
    // nothing is queued.
    if (!linked())
        return;
    for (const QString& id : step.ids)
        queue(id);
}

void Tpa_prd_form::sendTest(int n)
{
    // Only the running test sends its fields. Changes made while it is off are picked up when it
    // starts, because the payload is read from the controls.
    if (mode_ != n || !linked())
        return;
    const QString id = TEST_WRITE_ID(n);
    // While one is on its way, a change only waits for it; the last values
    // go out when it has been confirmed.
    if (sender_.inFlight(id)) {
        sender_.want(id);
        return;
    }
    const TTestSend plan = TEST_SEND(n, super());
    if (plan.takeOut && !ex_.dispatch().takeOut())
        return;
    for (const QString& q : plan.ids)
        queue(q);
}

void Tpa_prd_form::queue(const QString& id)
{
    if (id == QLatin1String("wrSetTest")) {
        ex_.aTest();
        // Assumed from the moment of the request. The confirmation is awaited separately, since a
        // context read before it may still carry the old mode.
        assumedTest_ = true;
        setTestConfirmed_ = false;
    } else if (id == QLatin1String("rdRegTx")) {
        readRegTx();
    } else if (id == TEST_WRITE_ID(0)) {
        // The off write has no values that could change while it waits, so it does not go through
        // sender_.
        ex_.queueWrite(id, OFF_TEST_PAYLOAD());
    } else {
        // The test number is the id's last character, so this works only for ids that end in a
        // single digit.
        const int n = id.right(1).toInt();
        // The payload is built at this moment from the controls, so the newest values go out. If
        // the exchange refuses the write, the mark is taken back; otherwise later changes would
        // wait for a confirmation that cannot come.
        if (sender_.want(id) && !ex_.queueWrite(id, TEST_PAYLOAD(n, controls())))
            sender_.done(id);
    }
}

void Tpa_prd_form::readRegTx()
{
    // One read at a time. The flag is set only if the request was accepted and is cleared by the
    // record, a failure or an empty queue.
    if (!regTxPending_ && readBlock(TBlockId::RegTx))
        regTxPending_ = true;
}

void Tpa_prd_form::paChanged()
{
    // A new command number: the boxes are cleared and named for it.
    for (QCheckBox* b : off_) {
        const QSignalBlocker blk(b);
        b->setChecked(false);
    }
    const auto caps = OFF_BOX_CAPTIONS(pa_->value());
    off_[0]->setText(caps[0]);
    off_[1]->setText(caps[1]);
    if (!pa_->signalsBlocked())
        sendTest(2);
}

void Tpa_prd_form::rzClicked(int k, bool checked)
{
    const std::array<bool, 4> boxes = CHECK_RZ(controls().rz, k, checked);
    for (int i = 0; i < 4; ++i) {
        const QSignalBlocker b(rz_[size_t(i)]);
        rz_[size_t(i)]->setChecked(boxes[size_t(i)]);
    }
    // Sent only after all four boxes are settled, because the payload is read from them.
    sendTest(3);
}

void Tpa_prd_form::confirmed(const QString& id)
{
    // The recorder's cycle sees each confirmation first, and the ids it claims go no further.
    if (OSC_ROUTE_CONFIRMED(osc_->cycle(), id))
        return;
    if (id == QLatin1String("wrSetTest")) {
        // Counts only while the test mode is still assumed; a late confirmation after a failure
        // sets nothing.
        setTestConfirmed_ = assumedTest_;
        return;
    }
    if (!id.startsWith(QLatin1String("wrTest")) && id != TEST_WRITE_ID(0))
        return;
    // A confirmed test write: the registers show what the transmitter sends now.
    readRegTx();
    // done() tells whether a change was waiting. Suppose F1 = 1010 is on its way and the operator
    // goes on to 1020 and 1030: after the confirmation one more write follows, with 1030, and 1020
    // is never sent.
    if (id != TEST_WRITE_ID(0) && sender_.done(id))
        sendTest(id.right(1).toInt());
}

void Tpa_prd_form::failed(const QString& id, bool retry)
{
    if (OSC_ROUTE_FAILED(osc_->cycle(), id, retry))
        return;
    // Each branch releases what was waiting for the failed request. A mark left set would hold
    // back the next register read or keep super() reporting the test mode.
    if (id == QLatin1String("rdRegTx"))
        regTxPending_ = false;
    else if (id == QLatin1String("wrSetTest"))
        assumedTest_ = setTestConfirmed_ = false;
    else if (id.startsWith(QLatin1String("wrTest")) && sender_.done(id))
        sendTest(id.right(1).toInt());
}

// ---------------------------------------------------------------- records and polls

void Tpa_prd_form::recordChanged(TBlockId block, int)
{
    if (block == TBlockId::Context) {
        // The first context after "wrSetTest" was confirmed tells the mode.
        if (setTestConfirmed_)
            assumedTest_ = setTestConfirmed_ = false;
        return;
    }
    if (block != TBlockId::RegTx)
        return;
    regTxPending_ = false;
    // The chart's model takes the registers first, and the repaint then draws from it.
    applyRegTx(chart_, ex_.image().REG_TX);
    chartView_->update();
    setStatusText(1, PRD_GIST_READ_TEXT);
}

bool Tpa_prd_form::pollsWhenHidden() const
{
    return true; // the test writes' and the recorder's bookkeeping; nothing is asked while hidden
}

void Tpa_prd_form::queueOwnPolls()
{
    // The queue ran empty: every request asked before has been served.
    regTxPending_ = false;
    // sendTest drops an id whose test is no longer the running one, so a leftover change cannot
    // start a test that was switched off.
    for (const QString& id : sender_.served())
        sendTest(id.right(1).toInt());
    // Polled last, so waiting test writes enter the queue ahead of whatever the recorder asks for.
    osc_->cycle().poll();
}
