/*
 * Carries a recorder's data to four graph views and the operator's input back to the recorder.
 * Buttons change the recorder's window, which updateViews hands to the views; a new recording, a
 * loaded file or new channel settings go through refreshCurves first, because the views need their
 * series before they are updated. The cycle reports through notes set in the constructor, and the
 * page forwards texts, progress and the busy state through callbacks that may be unset. The owner
 * must call entered() and left(), as these switch the cycle on and off.
 */
#include "analysis/windows/osc_page.h"

#include "analysis/windows/graph_view.h"
#include "analysis/windows/set_osc_form.h"
#include "exchange/exchange.h"
#include "exchange/windows/bgr.h"
#include "exchange/windows/block_form.h"
#include "model/format.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

namespace {

constexpr int STEPS = 2500;    // argument steps of a view
constexpr int GAP = 2;         // between the views
constexpr int SCALE_EXTRA = 8; // the bottom view is this much taller for its scale
constexpr int BUTTON_ROW = 34; // the zoom and shift buttons
constexpr int BUTTON_GAP = 10;
constexpr int METER_WIDTH = 260; // the voltmeter panel
constexpr int REPEAT_MS = 100;   // a held button repeats at this pace

const QString MS = QStringLiteral("мс");
const QString OSC_FILTER = QStringLiteral("Файлы осциллограмм(*.osc)");
const QString SAVE_TITLE = QStringLiteral("Сохранение файла осциллограмм");
const QString LOAD_TITLE = QStringLiteral("Загрузка файла осциллограмм");

// The folder the user last chose for recordings, shared by the recorder windows.
QString& lastFolder()
{
    // Created empty at the first call and kept until the program ends; it is not written to disk
    // here.
    static QString folder;
    return folder;
}

QPushButton* repeatingButton(const QString& text, const QString& name, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoRepeat(true);
    // The first repeat comes as quickly as the later ones, so a held button moves on without an
    // initial pause.
    b->setAutoRepeatDelay(REPEAT_MS);
    b->setAutoRepeatInterval(REPEAT_MS);
    b->setFixedSize(48, 26);
    return b;
}

} // namespace

// Members are built in the order the header declares them, not the order written here. cycle_ is
// handed rec_ and port_, so both must stay declared before it.
TOscPage::TOscPage(TExchange& ex, TOscKind kind, const QString& filesDir, QWidget* parent)
    : QWidget(parent), ex_(ex), p_(OSC_PROFILE(kind)), filesDir_(filesDir), rec_(p_), port_(ex, p_), cycle_(rec_, port_)
{
    for (size_t k = 0; k < views_.size(); ++k) {
        auto* v = new TViewGraphCustom(this);
        v->setObjectName(QStringLiteral("VIEWER%1").arg(k));
        v->SET_FONT(font());
        v->INIT(rec_.WIN.MIN, rec_.WIN.MAX, STEPS, MS);
        v->SET_VIS_ARG(k + 1 == views_.size());
        v->WRITE_VIS(1, true);
        v->SET_OSC_MODE(false);
        v->WRITE_VIS(2, true);
        v->SET_ARG_SETKA(rec_.WIN.DELTA_X);
        v->SET_ARG_ED(MS);
        connect(v, &TViewGraphCustom::dataDelta, this, &TOscPage::dataDelta);
        connect(v, &TViewGraphCustom::levelDelta, this, &TOscPage::levelDelta);
        views_[k] = v;
    }
    zoomOut_ = repeatingButton(QStringLiteral("–"), QStringLiteral("Zoom_out"), this);
    left_ = repeatingButton(QStringLiteral("◄"), QStringLiteral("Left_kn"), this);
    right_ = repeatingButton(QStringLiteral("►"), QStringLiteral("Right_kn"), this);
    zoomIn_ = repeatingButton(QStringLiteral("+"), QStringLiteral("Zoom_In"), this);
    connect(zoomOut_, &QPushButton::clicked, this, [this] { zoom(false); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] { zoom(true); });
    connect(left_, &QPushButton::clicked, this, [this] { shift(-1); });
    connect(right_, &QPushButton::clicked, this, [this] { shift(+1); });

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lblOsc"));
    label_->setStyleSheet(QStringLiteral("color: blue"));

    meter_ = new QFrame(this);
    meter_->setObjectName(QStringLiteral("pnlVoltmeter"));
    meter_->setFrameShape(QFrame::StyledPanel);
    auto* lay = new QVBoxLayout(meter_);
    auto* title = new QLabel(QStringLiteral("Вольтметр среднеквадратичных значений "), meter_);
    title->setWordWrap(true);
    lay->addWidget(title);
    QFont mono(QStringLiteral("Monospace"));
    mono.setStyleHint(QFont::TypeWriter);
    for (size_t k = 0; k < meterLines_.size(); ++k) {
        auto* l = new QLabel(meter_);
        l->setObjectName(QStringLiteral("Label%1").arg(k + 4));
        l->setFont(mono);
        // Without this the black background that refreshVoltmeter sets in the palette would not be
        // painted.
        l->setAutoFillBackground(true);
        l->hide();
        lay->addWidget(l);
        meterLines_[k] = l;
    }
    lay->addStretch(1);
    meter_->hide();

    // The callbacks are looked up when a note arrives, not now, so the window can assign status,
    // progress and busy after the page has been built.
    cycle_.notes.status = [this](int panel, const QString& t) { say(panel, t); };
    cycle_.notes.progress = [this](int pos, int max) {
        if (progress)
            progress(pos, max);
    };
    cycle_.notes.busy = [this](bool b) {
        if (busy)
            busy(b);
    };
    // readyWindow only carries the window to the views and leaves the series alone; recorded
    // builds the series again as well.
    cycle_.notes.readyWindow = [this] { updateViews(); };
    cycle_.notes.recorded = [this] { recorded(); };

    chooseOpen = [this](const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, dir, filter);
    };
    chooseSave = [this](const QString& title, const QString& path, const QString& filter) {
        return QFileDialog::getSaveFileName(this, title, path, filter);
    };
    buttonsState();
}

// Defined here because deleting dialog_ needs the complete TSetOsc_form, which the header only
// declares.
TOscPage::~TOscPage() = default;

TSetOsc_form& TOscPage::setupDialog()
{
    // Built at the first call and kept for later ones. The page is also its Qt parent, but dialog_
    // is destroyed before the base class deletes the children, so it is deleted once.
    if (!dialog_)
        dialog_ = std::make_unique<TSetOsc_form>(p_.kind, filesDir_, this);
    return *dialog_;
}

void TOscPage::say(int panel, const QString& t) const
{
    if (status)
        status(panel, t);
}

// ---------------------------------------------------------------- layout

void TOscPage::resizeEvent(QResizeEvent*)
{
    place();
}

void TOscPage::place()
{
    const int meterW = meterShown_ ? METER_WIDTH : 0;
    const int w = std::max(0, width() - meterW);
    // A page 700 high leaves 700 - 34 - 6 - 8 = 652, so each view gets 163. They start at 0, 165,
    // 330 and 495, and the last, 171 high with its scale, ends at 666, where the button row
    // begins. A page too low gives zero, not a negative height.
    const int viewsH = std::max(0, height() - BUTTON_ROW - 3 * GAP - SCALE_EXTRA);
    const int hd = viewsH / 4;
    int y = 0;
    for (size_t k = 0; k < views_.size(); ++k) {
        const int h = hd + (k + 1 == views_.size() ? SCALE_EXTRA : 0);
        views_[k]->setGeometry(0, y, w, h);
        views_[k]->SET_SIZE(w, h);
        y += h + GAP;
    }
    // The buttons in the middle of the width beside the voltmeter.
    const int bw = 4 * zoomIn_->width() + 3 * BUTTON_GAP;
    // Four buttons of 48 and three gaps of 10 make 222. With w = 1000 they start at 389, and the
    // label to their left gets 381 pixels from x = 4, which leaves 4 free before the first button.
    int x = std::max(0, (w - bw) / 2);
    const int by = height() - BUTTON_ROW + (BUTTON_ROW - zoomIn_->height()) / 2;
    for (QPushButton* b : {zoomOut_, left_, right_, zoomIn_}) {
        b->move(x, by);
        x += b->width() + BUTTON_GAP;
    }
    label_->setGeometry(4, height() - BUTTON_ROW, std::max(0, (w - bw) / 2 - 8), BUTTON_ROW);
    meter_->setGeometry(w, 0, meterW, height());
    meter_->setVisible(meterShown_);
    // The level lines follow the new heights.
    for (TViewGraphCustom* v : views_)
        v->WRITE_VIS(2, true);
}

// ---------------------------------------------------------------- curves and views

void TOscPage::refreshCurves()
{
    // Every view is emptied first, so a beam that was switched off or moved to another view leaves
    // no curve behind.
    for (TViewGraphCustom* v : views_)
        v->CLEARALLSERIOS();
    for (int k = 0; k < OSC_CHANNELS; ++k) {
        const TOscBeam& b = rec_.beams[size_t(k)];
        // A view number outside the range means the beam is drawn nowhere; the test also keeps the
        // index into views_ below within bounds.
        if (!b.set || b.luch.NUM_GRAPH < 0 || b.luch.NUM_GRAPH >= OSC_VIEWS)
            continue;
        const TOscRange r = rec_.range(k);
        // The data source and range belong to channel k, while the series number within the view
        // is the beam's own NUM_LUCH.
        views_[size_t(b.luch.NUM_GRAPH)]->INIT_SERIOS(
            b.luch.NUM_LUCH, FNC, rec_.beamSource(k), r.bottom, r.top, b.luch.COL, 0, k, 0, b.luch.name(), rec_.unit());
    }
}

void TOscPage::updateViews()
{
    TViewGraphCustom* bottom = views_.back();
    bottom->SET_ARG_SETKA(rec_.WIN.DELTA_X);
    // All the views get the same window, so one moment stands at the same argument in each of
    // them.
    for (TViewGraphCustom* v : views_)
        v->UPDATE(rec_.WIN.MIN, rec_.WIN.MAX);
    buttonsState();
}

void TOscPage::refreshAll()
{
    refreshCurves();
    updateViews();
    refreshVoltmeter();
    if (styleAction_) {
        // setChecked emits toggled only on a change. setStyle is therefore called as well, so that
        // the caption and the stored style are brought into step even when the check mark was
        // already right.
        styleAction_->setChecked(rec_.CURRENT_VIEW == TBeamStyle::RECT_STYLE);
        setStyle(styleAction_->isChecked());
    }
}

void TOscPage::buttonsState()
{
    zoomIn_->setEnabled(rec_.WIN.canZoomIn());
    zoomOut_->setEnabled(rec_.WIN.canZoomOut());
}

void TOscPage::zoom(bool in)
{
    if (in ? rec_.WIN.zoomIn() : rec_.WIN.zoomOut())
        updateViews();
    // After a successful step updateViews has done this already; the call here covers a refused
    // step.
    buttonsState();
}

void TOscPage::shift(int direction)
{
    if (rec_.WIN.shift(direction))
        updateViews();
}

void TOscPage::dataDelta(TViewGraphCustom* v)
{
    const double x1 = v->READ_METKA(1);
    const double x2 = v->READ_METKA(2);
    // SYNC_DELTA does not notify, which keeps this from looping: otherwise each view moved here
    // would send its own dataDelta and move the others again.
    for (TViewGraphCustom* other : views_)
        if (other != v)
            other->SYNC_DELTA(x1, x2);
    const TMarkerTexts t = MARKER_TEXTS(x1, x2);
    say(2, t.dt);
    if (!t.f.isEmpty())
        say(3, t.f);
}

void TOscPage::levelDelta(TViewGraphCustom* v)
{
    say(1, LEVEL_TEXT(v->model().DY_ALL()));
}

void TOscPage::refreshVoltmeter()
{
    for (int k = 0; k < OSC_CHANNELS; ++k) {
        QLabel* l = meterLines_[size_t(k)];
        const TOscBeam& b = rec_.beams[size_t(k)];
        // A channel without a beam in use hides its line, and the layout closes the gap.
        if (!b.set || !b.luch.used()) {
            l->hide();
            continue;
        }
        l->setText(rec_.voltmeterText(k));
        QPalette pal = l->palette();
        pal.setColor(QPalette::Window, Qt::black);
        pal.setColor(QPalette::WindowText, bgrColor(b.luch.COL));
        l->setPalette(pal);
        l->show();
    }
}

void TOscPage::setVoltmeterShown(bool shown)
{
    // A profile without a voltmeter keeps the panel hidden whatever is asked. The flag is set
    // before place(), which takes the panel's width from it.
    meterShown_ = shown && p_.voltmeter;
    place();
    if (meterShown_)
        refreshVoltmeter();
}

void TOscPage::setStyle(bool steps)
{
    // The style is stored twice, as the current one and in the slot of this profile's page, so
    // both must change together.
    rec_.CURRENT_VIEW = steps ? TBeamStyle::RECT_STYLE : TBeamStyle::LINE_STYLE;
    rec_.VIEW_STYLE[size_t(p_.viewsPage)] = rec_.CURRENT_VIEW;
    if (styleAction_) {
        // The caption names the style the action switches to.
        const QString other = steps ? QStringLiteral("Линейный стиль") : QStringLiteral("Ступенчатый стиль");
        styleAction_->setText(other);
        styleAction_->setToolTip(other);
    }
    refreshCurves();
}

QString TOscPage::recordingLabel() const
{
    return label_->text();
}

// ---------------------------------------------------------------- the cycle

void TOscPage::entered()
{
    cycle_.setActive(true);
    // Entering the page orders the recorder, unless a recording is awaited.
    if (!cycle_.waiting() && cycle_.state() != TOscState::reading)
        cycle_.order(false);
}

void TOscPage::left()
{
    // Leaving ends the waiting and deactivates the cycle but does not cancel it. The busy state is
    // cleared by the page itself, whatever the cycle was doing, so the window does not keep a wait
    // cursor.
    cycle_.stopWaiting();
    cycle_.setActive(false);
    if (busy)
        busy(false);
}

void TOscPage::recorded()
{
    refreshCurves();
    updateViews();
    // The caption looks like a file name, but nothing has been saved at this point. It takes the
    // computer's clock at the moment the recording is complete; in this format nn is minutes,
    // since mm is the month.
    label_->setText(QStringLiteral("ПА ПРМ от ") +
        FORMATDATETIME(u"dd.mm.yyyy hh:nn:ss", QDateTime::currentDateTime()) + QStringLiteral(".osc"));
    if (meterShown_)
        refreshVoltmeter();
    if (p_.kind == TOscKind::bmk)
        say(0, QString());
}

void TOscPage::aStartOsc()
{
    // The operator's own start passes true; entering the page and accepting new settings pass
    // false.
    cycle_.order(true);
}

void TOscPage::aSetupOsc()
{
    // The waiting ends before the modal dialog opens. If the dialog is cancelled, it stays ended
    // and nothing is ordered again.
    cycle_.stopWaiting();
    if (busy)
        busy(false);
    TSetOsc_form& d = setupDialog();
    // The dialog object is reused, so it is filled from the recorder each time and does not show
    // edits left from an earlier, cancelled visit.
    d.reload(rec_);
    if (d.exec() != QDialog::Accepted)
        return;
    // The new order replaces whatever was being ordered or read.
    cycle_.cancel();
    if (!d.model().accept(rec_).taken)
        return;
    refreshCurves();
    // The time range must be applied before updateViews, which reads the recorder's window.
    rec_.applyTimeRange();
    updateViews();
    if (meterShown_)
        refreshVoltmeter();
    cycle_.order(false);
}

// ---------------------------------------------------------------- files

QString TOscPage::startFolder() const
{
    return lastFolder().isEmpty() ? filesDir_ : lastFolder();
}

void TOscPage::remember(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Both paths are made absolute so they compare as text. The added slash matters: with files in
    // /d/files, the folder /d/files/a counts as inside, while /d/files2 does not.
    const QString files = QDir(filesDir_).absolutePath();
    // A folder inside the files folder is not remembered: the next dialog starts there anyway.
    if (folder == files || folder.startsWith(files + QLatin1Char('/')))
        lastFolder().clear();
    else
        lastFolder() = folder;
}

void TOscPage::aSaveOsc()
{
    QString path = chooseSave(SAVE_TITLE, QDir(startFolder()).filePath(QString::fromUtf8(p_.fileProposal)), OSC_FILTER);
    if (path.isEmpty())
        return;
    // A typed name "run" becomes "run.osc", while "run.txt" keeps its own suffix.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".osc");
    // The folder is remembered before writing, so it stays the next dialog's start even when the
    // save fails.
    remember(path);
    if (!SAVE_OSC(path, OSC_FILE_OF(rec_))) {
        say(0, OSC_SAVE_ERROR(path));
        return;
    }
    label_->setText(QFileInfo(path).fileName());
    say(0, QStringLiteral("Сохранён файл"));
}

void TOscPage::aLoadOsc()
{
    const QString path = chooseOpen(LOAD_TITLE, startFolder(), OSC_FILTER);
    if (path.isEmpty())
        return;
    remember(path);
    // The file is read into a local object, so a failed load leaves the recorder, the curves and a
    // running cycle untouched.
    TOscFile f;
    if (LOAD_OSC(path, p_, f) != TOscLoad::ok) {
        say(0, OSC_LOAD_ERROR(path));
        return;
    }
    // Cancelled before the file is taken, so that a recording still being read does not go on into
    // the recorder that now holds the file's data.
    cycle_.cancel();
    TAKE_OSC_FILE(rec_, f);
    refreshCurves();
    updateViews();
    if (meterShown_)
        refreshVoltmeter();
    label_->setText(QFileInfo(path).fileName());
    say(0, QStringLiteral("Загружен файл"));
}

// ---------------------------------------------------------------- actions

void TOscPage::installActions(TBlockForm& form, std::function<bool()> onPage)
{
    // Captures a copy of onPage, because the actions ask it long after this call has returned. An
    // empty function counts as not being on the page.
    auto page = [onPage] { return onPage && onPage(); };
    form.addBlockAction(
        QStringLiteral("aSaveOsc"), QStringLiteral("Сохранить осциллограммы"), QStyle::SP_DialogSaveButton,
        [this] { aSaveOsc(); }, page, form.fileMenu());
    form.addBlockAction(
        QStringLiteral("aLoadOsc"), QStringLiteral("Загрузить осциллограммы"), QStyle::SP_DialogOpenButton,
        [this] { aLoadOsc(); }, page, form.fileMenu());
    form.addBlockAction(
        QStringLiteral("aSetupOsc"), QStringLiteral("Настройка каналов"), QStyle::SP_FileDialogDetailedView,
        [this] { aSetupOsc(); }, page);
    form.addBlockAction(
        QStringLiteral("aStartOsc"), QStringLiteral("Старт осциллограмм"), QStyle::SP_MediaPlay,
        [this] { aStartOsc(); }, page);
    styleAction_ = form.addBlockAction(QStringLiteral("aStyleOsc"), QStringLiteral("Ступенчатый стиль"),
        QStyle::SP_ToolBarHorizontalExtensionButton, {}, page);
    styleAction_->setCheckable(true);
    // The action gets no handler of its own: toggled fires both for the operator's click and for a
    // change that refreshAll makes from code.
    connect(styleAction_, &QAction::toggled, this, [this](bool on) { setStyle(on); });
    if (p_.voltmeter) {
        QAction* a = form.addBlockAction(
            QStringLiteral("aMeasPanel"), QStringLiteral("Панель измерений"), QStyle::SP_FileDialogInfoView, {}, page);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this](bool on) { setVoltmeterShown(on); });
    }
    form.addBlockAction(
        QStringLiteral("aReadOscNoReady"), QStringLiteral("Получить осциллограммы без готовности"),
        QStyle::SP_MediaSkipForward, [this] { cycle_.readWithoutReady(); }, page);
    if (p_.autoRepeat) {
        QAction* a = form.addBlockAction(QStringLiteral("aAutoRepeatOsc"), QStringLiteral("Автоповтор осциллограмм"),
            QStyle::SP_BrowserReload, {}, page);
        a->setCheckable(true);
        connect(a, &QAction::toggled, this, [this](bool on) { rec_.AUTO_REPEAT = on; });
    }
}
