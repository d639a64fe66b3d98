/*
 * Shows the event journal in a window with a sortable table, icons, a date filter, text search and
 * progress display. The rows live in model_, and REFRESH_EVENT rebuilds them from the store or
 * from a loaded file, using the current filter controls. The exchange drives the window through
 * callbacks that the constructor installs and the destructor clears. A refresh it requests while
 * the window is hidden is noted in storeRefreshDue_ and made up when the window is shown or a save
 * needs the rows. Loading and saving return result records, whose texts go to the status panels
 * first and to message boxes after that.
 */
#include "events/windows/event_form.h"
#include "exchange/exchange.h"
#include "exchange/form_link.h"
#include "events/event_store.h"
#include "exchange/system.h"
#include "ident/identity.h"
#include "ident/windows/prompter.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelection>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString CAPTION = QStringLiteral("События");
const QString TXT_CLOSE = QStringLiteral("Закрыть окно");
const QString TXT_LOAD = QStringLiteral("Загрузить события из файла");
const QString TXT_SAVE = QStringLiteral("Сохранить события в файл");
const QString TXT_RESET = QStringLiteral("Очистить события");
// One width fewer than there are columns, because the last column stretches over the remaining
// space.
constexpr std::array<int, TEventListModel::COLUMNS - 1> COLUMN_WIDTHS = {90, 100, 130, 190};

// One icon per image index: a colour for the kind of event; an odd index
// after an even one of the same colour (a state that went away) is drawn as
// a ring rather than a disc.
struct TIconDef {
    // Plain RRGGBB without an alpha byte; QColor::fromRgb ignores alpha and yields an opaque
    // colour.
    QRgb colour;
    bool ring;
};
// The position in this table is the image index that the model reports for a row, 0 to 34.
// Inserting or reordering entries would change the icons of existing events; a new image belongs
// at the end.
constexpr TIconDef ICON_DEFS[] = {
    {0xA0A0A0, false},
    {0xA0A0A0, true},
    {0x2060E0, false},
    {0x2060E0, true},
    {0x20A040, false},
    {0x20A040, true},
    {0x20A0A0, false},
    {0x20A0A0, true},
    {0xF08020, false},
    {0xF08020, true},
    {0xE0C000, false},
    {0xE0C000, true},
    {0xE02020, false},
    {0xE02020, true},
    {0x9040C0, false},
    {0x9040C0, true},
    {0x40A0F0, false},
    {0x40A0F0, true},
    {0x906030, false},
    {0x906030, true},
    {0x208080, false},
    {0x208080, true},
    {0x80D020, false},
    {0xD020D0, false},
    {0xC06000, false},
    {0xA0A0A0, false},
    {0xA0A0A0, false},
    {0x303030, false},
    {0x107010, false},
    {0xA0A0A0, false},
    {0x20A040, false},
    {0xA0A0A0, false},
    {0xE0C000, false},
    {0x2060E0, false},
    {0xE02020, false},
};

} // namespace

// ---------------------------------------------------------------- icons and model

QList<QIcon> EVENT_ICONS()
{
    // The list keeps the order of ICON_DEFS, so an image index can be used directly as a list
    // position.
    QList<QIcon> icons;
    for (const TIconDef& d : ICON_DEFS) {
        QPixmap pm(16, 16);
        // A new pixmap holds undefined pixels; without this fill the area around the shape would
        // show garbage.
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = QColor::fromRgb(d.colour);
        // Both shapes have the same outer size. The ring's 3-pixel pen reaches 1.5 pixels beyond
        // its 10-pixel ellipse, from 1.5 to 14.5, and the disc's 1-pixel pen reaches 0.5 beyond
        // its 12-pixel ellipse, again from 1.5 to 14.5.
        if (d.ring) {
            p.setPen(QPen(c, 3));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QRectF(3, 3, 10, 10));
        } else {
            p.setPen(c.darker(140));
            p.setBrush(c);
            p.drawEllipse(QRectF(2, 2, 12, 12));
        }
        // Ends painting before the pixmap is shared with the icon.
        p.end();
        icons.append(QIcon(pm));
    }
    return icons;
}

TEventIconModel::TEventIconModel(TEventStore& store, QList<QIcon> icons, QObject* parent)
    : TEventListModel(store, parent), icons_(std::move(icons))
{ }

// Adds icons on top of the base model. The decoration role is answered by asking the base for
// IMAGE_ROLE and turning that number into an icon; other roles pass through unchanged.
QVariant TEventIconModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DecorationRole)
        return TEventListModel::data(index, role);
    const QVariant image = TEventListModel::data(index, IMAGE_ROLE);
    if (!image.isValid())
        return {};
    const int i = image.toInt();
    // An index outside the icon list gives an empty variant, so the cell is drawn without an icon.
    return i >= 0 && i < icons_.size() ? QVariant(icons_[i]) : QVariant();
}

// ---------------------------------------------------------------- window

Tevent_form::Tevent_form(TSystem& sys, QWidget* parent) : QMainWindow(parent), sys_(sys)
{
    setObjectName(QStringLiteral("event_form"));
    setWindowTitle(CAPTION);
    resize(1280, 511);

    // Created before the filters and the table, since the table is attached to it and the filter
    // handlers call it.
    model_ = new TEventIconModel(sys_.events, EVENT_ICONS(), this);
    createActions();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(createFilters());

    ListEv = new QTableView(central);
    ListEv->setObjectName(QStringLiteral("ListEv"));
    ListEv->setModel(model_);
    ListEv->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListEv->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListEv->setShowGrid(true);
    ListEv->setWordWrap(false);
    ListEv->setIconSize(QSize(16, 16));
    ListEv->verticalHeader()->setVisible(false);
    // Fixed row heights keep a list of 100 000 rows as quick as a short one.
    ListEv->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ListEv->verticalHeader()->setDefaultSectionSize(ListEv->fontMetrics().height() + 6);
    QHeaderView* header = ListEv->horizontalHeader();
    header->setSectionsClickable(true);
    header->setHighlightSections(false);
    // The sections exist only once the model is attached, so the widths have to be set after
    // setModel.
    for (size_t c = 0; c < COLUMN_WIDTHS.size(); ++c)
        header->resizeSection(int(c), COLUMN_WIDTHS[c]);
    header->setStretchLastSection(true);
    connect(header, &QHeaderView::sectionClicked, this, [this](int column) { model_->SORTCOLUMN(column); });
    layout->addWidget(ListEv, 1);
    setCentralWidget(central);

    createStatusBar();

    auto* link = new TFormLink(sys_.exchange, TFormId::event, this);
    link->onText = [this](int panel, const QString& text) { setStatusText(panel, text); };
    link->onProgress = [this](int pos, int max) {
        // A maximum of zero or less is the signal to remove the bar, not a range to display.
        if (max <= 0)
            hideProgress();
        else
            setProgress(pos, max);
    };
    link->onStateChanged = [this] { updateState(); };
    connect(&sys_.exchange, &TExchange::eventChoice, this, &Tevent_form::setEventChoice);
    sys_.exchange.pumpEvents = true;
    // These callbacks capture this, so they must not outlive the window; the destructor empties
    // them.
    sys_.exchange.refreshEventList = [this] { refreshForController(); };
    sys_.exchange.saveEvents = [this] { return aFileSaveEvent(); };
    updateState();
}

Tevent_form::~Tevent_form()
{
    // The exchange is owned elsewhere and is still there after the window closes for good. Without
    // clearing, its next refresh or save would call into a destroyed object.
    sys_.exchange.refreshEventList = {};
    sys_.exchange.saveEvents = {};
    sys_.exchange.pumpEvents = false;
}

void Tevent_form::createActions()
{
    // Builds an action owned by the window. The object name is the key that action() searches for,
    // so it must stay stable even where the member is called something else, as with
    // aFileLoadEventAct and "aFileLoadEvent".
    auto make = [this](const char* name, const QString& caption, QStyle::StandardPixmap icon) {
        auto* a = new QAction(style()->standardIcon(icon), caption, this);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(caption);
        return a;
    };
    aCloseEvent = make("aCloseEvent", TXT_CLOSE, QStyle::SP_DialogCloseButton);
    aFileLoadEventAct = make("aFileLoadEvent", TXT_LOAD, QStyle::SP_FileDialogStart);
    aReadEventAll = make("aReadEventAll", TXT_SAVE, QStyle::SP_FileDialogListView);
    aResetEventAct = make("aResetEvent", TXT_RESET, QStyle::SP_TrashIcon);
    connect(aCloseEvent, &QAction::triggered, this, &QWidget::close);
    connect(aFileLoadEventAct, &QAction::triggered, this, &Tevent_form::aFileLoadEvent);
    // Goes through the exchange rather than straight to aFileSaveEvent; the exchange reaches that
    // method through its saveEvents callback.
    connect(aReadEventAll, &QAction::triggered, this, [this] { sys_.exchange.aReadEventAll(); });
    connect(aResetEventAct, &QAction::triggered, this, &Tevent_form::aResetEvent);

    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    file->addAction(aFileLoadEventAct);
    file->addAction(aReadEventAll);
    file->addAction(aCloseEvent);

    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    for (QAction* a : {aCloseEvent, aFileLoadEventAct, aReadEventAll, aResetEventAct})
        bar->addAction(a);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(250);
    // Shown only while the list is filled or the journal is read.
    progressAction_ = bar->addWidget(ProgressBar1);
    // Visibility is switched on the action, because a toolbar manages an added widget through the
    // action that addWidget returned.
    progressAction_->setVisible(false);
}

QWidget* Tevent_form::createFilters()
{
    auto* panel = new QWidget(this);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);

    // Builds a titled row of radio buttons whose group ids are the positions in items. The first
    // item starts checked, so items must not be empty.
    auto radioGroup = [panel](const QString& title, const QStringList& items, QButtonGroup*& group) {
        auto* box = new QGroupBox(title, panel);
        auto* l = new QHBoxLayout(box);
        group = new QButtonGroup(box);
        for (int i = 0; i < items.size(); ++i) {
            auto* b = new QRadioButton(items[i], box);
            group->addButton(b, i);
            l->addWidget(b);
        }
        group->button(0)->setChecked(true);
        return box;
    };
    rgBufEv = radioGroup(QStringLiteral("Вывод событий"), {QStringLiteral("Новые"), QStringLiteral("Все ")}, bufChoice);
    rgBufEv->setObjectName(QStringLiteral("rgBufEv"));
    // The ids serve directly as the relation of the date filter: 0 no comparison, 1 same day, 2
    // same day or later, 3 strictly earlier. The order of the captions must therefore match
    // COMPARE_DATE.
    rgSortEv = radioGroup(QStringLiteral("Сортировка"),
        {QStringLiteral("Нет"), QStringLiteral("Равно"), QStringLiteral("Позже"), QStringLiteral("Раньше")},
        sortChoice);
    rgSortEv->setObjectName(QStringLiteral("rgSortEv"));
    // Only a click of the operator acts; the controller's setEventChoice does not.
    connect(bufChoice, &QButtonGroup::idClicked, this, &Tevent_form::bufferChosen);
    connect(sortChoice, &QButtonGroup::idClicked, this, [this] { relationChosen(); });

    auto* dateBox = new QWidget(panel);
    auto* dl = new QHBoxLayout(dateBox);
    dl->addWidget(new QLabel(QStringLiteral("Дата :"), dateBox));
    DateTimePicker1 = new QDateEdit(QDate::currentDate(), dateBox);
    DateTimePicker1->setObjectName(QStringLiteral("DateTimePicker1"));
    DateTimePicker1->setCalendarPopup(true);
    dl->addWidget(DateTimePicker1);
    chkGoodDate = new QCheckBox(QStringLiteral("Проверка дат"), dateBox);
    chkGoodDate->setObjectName(QStringLiteral("chkGoodDate"));
    dl->addWidget(chkGoodDate);
    // With relation 0 the date has no influence on the rows, so the costly rebuild is skipped.
    connect(DateTimePicker1, &QDateEdit::dateChanged, this, [this] {
        if (sortChoice->checkedId() != 0)
            REFRESH_EVENT(model_->VIEW_FROM_FILE());
    });
    // Passing VIEW_FROM_FILE keeps the current source: a filter change re-lists a loaded file as a
    // file and the store as the store.
    connect(chkGoodDate, &QCheckBox::toggled, this, [this] { REFRESH_EVENT(model_->VIEW_FROM_FILE()); });

    auto* find = new QGroupBox(QStringLiteral("Поиск текста"), panel);
    find->setObjectName(QStringLiteral("GroupBox14"));
    auto* fl = new QHBoxLayout(find);
    edFindText = new QLineEdit(find);
    edFindText->setObjectName(QStringLiteral("edFindText"));
    edFindText->setMinimumWidth(200);
    btnFindText = new QPushButton(QStringLiteral("Найти"), find);
    btnFindText->setObjectName(QStringLiteral("btnFindText"));
    fl->addWidget(edFindText);
    fl->addWidget(btnFindText);
    connect(btnFindText, &QPushButton::clicked, this, &Tevent_form::FIND_TEXT);
    connect(edFindText, &QLineEdit::returnPressed, this, &Tevent_form::FIND_TEXT);

    row->addWidget(rgBufEv);
    row->addWidget(rgSortEv);
    row->addWidget(dateBox);
    row->addWidget(find);
    row->addStretch(1);
    return panel;
}

void Tevent_form::createStatusBar()
{
    for (size_t i = 0; i < StatusBar1.size(); ++i) {
        StatusBar1[i] = new QLabel(this);
        StatusBar1[i]->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
        statusBar()->addWidget(StatusBar1[i], i == 0 ? 1 : 2);
    }
}

// ---------------------------------------------------------------- controller

void Tevent_form::setStatusText(int panel, const QString& text)
{
    // A panel number outside the array is ignored, so callers need not know how many panels this
    // window has.
    if (panel >= 0 && panel < int(StatusBar1.size()))
        StatusBar1[size_t(panel)]->setText(text);
}

QString Tevent_form::statusText(int panel) const
{
    return panel >= 0 && panel < int(StatusBar1.size()) ? StatusBar1[size_t(panel)]->text() : QString();
}

void Tevent_form::setProgress(int pos, int max)
{
    // The maximum is kept at 1 or more because QProgressBar shows a busy animation for the range 0
    // to 0. For pos 5 and max 0 the range becomes 0 to 1 and the value is clamped to 1.
    ProgressBar1->setRange(0, std::max(max, 1));
    ProgressBar1->setValue(std::clamp(pos, 0, std::max(max, 1)));
    progressAction_->setVisible(true);
}

void Tevent_form::hideProgress()
{
    progressAction_->setVisible(false);
}

bool Tevent_form::progressShown() const
{
    // Reads the action's own flag, which does not depend on whether the window itself is on
    // screen.
    return progressAction_->isVisible();
}

void Tevent_form::setEventChoice(int item)
{
    // setChecked does not emit idClicked, so bufferChosen is not started from here. An id without
    // a button is ignored.
    if (QAbstractButton* b = bufChoice->button(item))
        b->setChecked(true);
}

QAction* Tevent_form::action(const QString& name) const
{
    for (QAction* a : {aCloseEvent, aFileLoadEventAct, aReadEventAll, aResetEventAct})
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// ---------------------------------------------------------------- the list

TEventFilter Tevent_form::filter() const
{
    // Takes a snapshot of the filter controls. The year of now() is the reference against which
    // entry clocks are checked.
    TEventFilter f;
    f.checkDates = chkGoodDate->isChecked();
    f.relation = sortChoice->checkedId();
    f.date = DateTimePicker1->date();
    f.currentYear = now().date().year();
    return f;
}

bool Tevent_form::REFRESH_EVENT(bool fromFile)
{
    // Cleared before the list is built, so a request arriving during the build would set it again.
    // Listing a file does not bring the store's rows up to date and leaves the flag alone.
    if (!fromFile)
        storeRefreshDue_ = false;
    // Shows an empty bar at once, before the model makes its first progress call.
    setProgress(0, 1);
    const bool listed = model_->REFRESH_EVENT(
        fromFile, filter(), EVENT_TEXT_ENV(sys_.image, locale), [this](int pos, int max) { setProgress(pos, max); });
    // Runs whether or not the listing succeeded, so the bar does not stay behind; the outcome goes
    // to the caller.
    hideProgress();
    setStatusText(0, model_->STATUS_TEXT());
    updateState();
    return listed;
}

void Tevent_form::refreshForController()
{
    // A save needs the list now; otherwise a hidden window catches up when shown.
    const TDeviceImage& d = sys_.image;
    // Any of the three conditions counts as a save in progress and forces the refresh even in a
    // hidden window.
    const bool saving = d.FLAG_SAVE_EVENT || d.FLAG_SAVE_ALL || sys_.exchange.state().STAGE_REQ != 0;
    if (!isVisible() && !saving) {
        storeRefreshDue_ = true;
        return;
    }
    REFRESH_EVENT(false);
}

void Tevent_form::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    updateState();
    if (storeRefreshDue_) {
        // Queued, so a refresh the opener asks for right after showing runs once.
        QTimer::singleShot(0, this, [this] {
            // Checked again because another refresh may have run between queuing and this call and
            // already cleared the flag.
            if (storeRefreshDue_)
                REFRESH_EVENT(false);
        });
    }
}

void Tevent_form::hideEvent(QHideEvent* e)
{
    QMainWindow::hideEvent(e);
}

void Tevent_form::updateState()
{
    const bool linked = sys_.exchange.linked();
    // isVisibleTo(this) tells whether the box would show if the window did. Plain isVisible would
    // be false for a hidden window and misreport the state. The buffer choice is offered only
    // while linked.
    if (rgBufEv->isVisibleTo(this) != linked)
        rgBufEv->setVisible(linked);
    aReadEventAll->setEnabled(sys_.exchange.ENABLED(QStringLiteral("aReadEventAll")));
    aResetEventAct->setEnabled(sys_.events.COUNT_EVENT() > 0);
}

void Tevent_form::relationChosen()
{
    updateState();
    REFRESH_EVENT(model_->VIEW_FROM_FILE());
}

void Tevent_form::bufferChosen(int item)
{
    // Item 0, new events, needs no action here. Item 1 asks for the whole journal, which requires
    // a connection.
    if (item != 1 || !sys_.exchange.linked())
        return;
    // The terminal sends its whole journal again into an empty store.
    aResetEvent();
    // The decoder starts afresh together with the emptied store, and the tail is set to 1 before
    // aWriteTailEvent is called.
    sys_.decoder.reset();
    sys_.exchange.state().TAILEVENT = 1;
    sys_.exchange.aWriteTailEvent();
}

void Tevent_form::FIND_TEXT()
{
    ListEv->clearSelection();
    const QString text = edFindText->text();
    const TEventFind found = model_->FIND_TEXT(text);
    if (!found.rows.isEmpty()) {
        // Consecutive rows go into one range, so selecting many rows stays quick.
        QItemSelection selection;
        const int last = model_->columnCount() - 1;
        // Merges neighbouring rows: for found rows 3, 4, 5, 9 the inner loop moves j from 3 to 5,
        // giving range 3 to 5, then i continues at 9 for a range of its own. The merging relies on
        // ascending row numbers.
        for (qsizetype i = 0; i < found.rows.size();) {
            qsizetype j = i;
            while (j + 1 < found.rows.size() && found.rows[j + 1] == found.rows[j] + 1)
                ++j;
            selection.select(model_->index(found.rows[i], 0), model_->index(found.rows[j], last));
            i = j + 1;
        }
        // Select adds to the present selection, which is why the old one is cleared at the start,
        // even when nothing is found.
        ListEv->selectionModel()->select(selection, QItemSelectionModel::Select);
        ListEv->scrollTo(model_->index(found.rows.first(), 0), QAbstractItemView::PositionAtTop);
    }
    setStatusText(0, FIND_STATUS_TEXT(found, text));
}

void Tevent_form::aResetEvent()
{
    // The store is emptied before eventsCleared is emitted, so listeners see it empty. The refresh
    // with false also switches a view of a loaded file back to the store.
    sys_.events.CLEAR();
    emit sys_.exchange.eventsCleared();
    REFRESH_EVENT(false);
}

// ---------------------------------------------------------------- files

TPrompter& Tevent_form::prompter()
{
    // A prompter set from outside takes precedence. Otherwise a dialog-based one is created at
    // first use and kept for later calls.
    if (prompter_)
        return *prompter_;
    if (!ownPrompter_)
        ownPrompter_ = std::make_unique<TDialogPrompter>(this);
    return *ownPrompter_;
}

void Tevent_form::showMainTexts(const TArchiveTexts& t)
{
    // The main window is optional. An empty text means no change, so the panel keeps what it
    // shows.
    if (!mainView_)
        return;
    if (!t.panel0.isEmpty())
        mainView_->setStatusText(0, t.panel0);
    if (!t.panel1.isEmpty())
        mainView_->setStatusText(1, t.panel1);
}

void Tevent_form::fillPassport()
{
    TDeviceImage& d = sys_.image;
    // Questions and errors go through prompter(), so a replacement prompter also covers this step.
    const TAskText ask = [this](const TPrompt& p) { return prompter().askText(p.title, p.question, p.proposal); };
    INFO_FROM_CONTEXT(d.INFO, d.SDEVNUM, d.SUSERNAME, d.CONTEXT, locale, ask,
        [this](const QString& text) { prompter().error(text); });
}

bool Tevent_form::aFileSaveEvent()
{
    // The save is given the listed rows, so a postponed store refresh must run first or recent
    // events would be absent from them. A view of a loaded file is left as it is.
    if (storeRefreshDue_ && !model_->VIEW_FROM_FILE())
        REFRESH_EVENT(false);
    const TEventSaveEnv env{sys_.homeDir(), now(), locale, sanitizePathPart};
    const TEventSaveResult r =
        SAVE_EVENTS(sys_.image, sys_.events.EVLIST, model_->STRLIST(), env, [this] { fillPassport(); });
    showMainTexts(r.mainTexts);
    if (!r.panel0.isEmpty())
        setStatusText(0, r.panel0);
    if (!r.panel1.isEmpty())
        setStatusText(1, r.panel1);
    if (!r.mainTexts.errorBox.isEmpty())
        prompter().error(r.mainTexts.errorBox);
    // The file tree is refilled before the information box opens, so it is up to date while the
    // box waits for the operator.
    if (r.ok && mainView_)
        mainView_->fillFilesTree();
    if (!r.mainTexts.infoBox.isEmpty())
        prompter().information(r.mainTexts.infoBox);
    return r.ok;
}

void Tevent_form::aFileLoadEvent()
{
    const QString files = GETFILEPATH(sys_.homeDir());
    const QString archive = QFileDialog::getOpenFileName(this, TXT_ZIP_OPEN_TITLE, files, TXT_ZIP_FILTER);
    // An empty name means the operator cancelled the dialog.
    if (!archive.isEmpty())
        LOAD_EVENT_ARCHIVE_FILE(archive);
}

bool Tevent_form::LOAD_EVENT_ARCHIVE_FILE(const QString& archive)
{
    const TEventLoadResult r = LOAD_EVENT_ARCHIVE(sys_.image, sys_.events, archive, sys_.homeDir(), locale);
    // True marks a whole archive, which lets showLoad bring up the main window's tree; loading a
    // folder passes false.
    showLoad(r, true);
    return r.ok;
}

bool Tevent_form::LOAD_EVENTS_FROM_FOLDER(const QString& folder)
{
    const TEventLoadResult r = LOAD_EVENTS_FOLDER(sys_.image, sys_.events, folder, locale);
    showLoad(r, false);
    return r.ok;
}

void Tevent_form::showLoad(const TEventLoadResult& r, bool wholeArchive)
{
    // A failed load leaves the present rows listed. On success the refresh comes first because it
    // writes panel 0 itself and the boxes below may hold up the rest.
    if (r.ok)
        REFRESH_EVENT(true);
    if (!r.panel1.isEmpty())
        setStatusText(1, r.panel1);
    showMainTexts(r.mainTexts);
    if (!r.warningBox.isEmpty())
        prompter().error(r.warningBox);
    if (!r.mainTexts.errorBox.isEmpty())
        prompter().error(r.mainTexts.errorBox);
    if (!r.mainTexts.infoBox.isEmpty())
        prompter().information(r.mainTexts.infoBox);
    // The tree is brought up only when no device is linked, so loading an archive does not change
    // the main view during a connection.
    if (r.ok && wholeArchive && !sys_.exchange.linked() && mainView_)
        mainView_->showTree();
}
