/*
 * Builds and runs the main window: menus, tool bar, status bar, device tree, slot buttons, status
 * panel and the log laid over them. Commands are QActions kept in a map by name; updateActions()
 * recomputes their enabled states from the registered handlers and windows, the device image and
 * the controller. Tree nodes, slot buttons and view actions lead to openWindow(), which shows
 * windows registered from outside through setModuleWindow(). Small setters take status texts,
 * progress, LEDs and the busy cursor from the exchange side. In the constructor the actions must
 * come first, because menus, tool bar and tree look them up by name.
 */
#include "exchange/windows/main_form.h"
#include "exchange/connection.h"
#include "exchange/exchange.h"
#include "exchange/form_link.h"
#include "exchange/status_view.h"
#include "exchange/system.h"
#include "exchange/windows/bgr.h"
#include "exchange/windows/block_form.h"
#include "exchange/windows/log_view.h"
#include "exchange/windows/port_combo.h"
#include "exchange/windows/status_panel.h"
#include "ident/identity.h"
#include "ident/windows/id_form.h"
#include "ident/windows/prompter.h"
#include "link/link_mb.h"
#include "model/format.h"
#include "modules/windows/vrxled.h"
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const QString CAPTION = QStringLiteral("LargonLinux");
const QString TXT_CLOSE = QStringLiteral("Закрыть окно");

// View actions (caption = hint) and the windows they open.
struct TViewDef {
    const char* name;
    const char* caption;
    TFormId form;
};
// Each name must begin with "aView": createActions() cuts off these five characters to build the
// close action's name, and updateActions() maps it back the same way.
const TViewDef VIEWS[] = {
    {"aViewParam", "Конфигурация БУК", TFormId::param},
    {"aViewEvent", "События", TFormId::event},
    {"aViewRouter", "Маршрутизация", TFormId::router},
    {"aViewIndik", "Индикация", TFormId::indik},
    {"aViewPaPrm", "ПА ПРМ", TFormId::pa_prm},
    {"aViewPaPrd", "ПА ПРД", TFormId::pa_prd},
    {"aViewKd", "Служба связи", TFormId::kd},
    {"aViewOkIn", "ОК ПРМ", TFormId::ok_in},
    {"aViewOkOut", "ОК ПРД", TFormId::ok_out},
    {"aViewVh", "ВХ ПРД", TFormId::vh},
    {"aViewDkIn", "ЦК ПРМ", TFormId::dk_in},
    {"aViewDkOut", "ЦК ПРД", TFormId::dk_out},
    {"aViewTchIn", "ТЧ ПРМ", TFormId::tch_in},
    {"aViewTchOut", "ТЧ ПРД", TFormId::tch_out},
    {"aViewList", "Листинг параметров", TFormId::list},
    {"aViewIn", "Блок ВХ", TFormId::in},
    {"aViewIn16", "Блок ВХ16", TFormId::in16},
    {"aViewOut", "Блок ВЫХ", TFormId::out},
    {"aViewOut16", "Блок ВЫХ16", TFormId::out16},
    {"aViewSign", "Блок СИГН", TFormId::sign},
    {"aViewSdh", "Блок Sdh", TFormId::sdh},
    {"aViewBoi", "Блок БОИ", TFormId::boi},
    {"aViewMmo", "Блок ММО", TFormId::mmo},
    {"aViewTa_ats", "Блок ТА-АТС", TFormId::ta_ats},
    {"aViewBmk", "Секция ВМК", TFormId::bmk_context},
    {"aViewParamBmk", "Секция ВМК", TFormId::bmk_param},
    {"aViewId", "Паспортизация", TFormId::id},
};

// Actions carried out by the exchange controller, with their captions.
struct TExchangeActionDef {
    const char* name;
    const char* caption;
};
// The names are handed unchanged to the controller's EXECUTE() and ENABLED(), so they must match
// what it knows.
const TExchangeActionDef EXCHANGE_ACTIONS[] = {
    {"aWriteClock", "Синхронизировать часы"},
    {"aVvod", "Ввести в работу"},
    {"aVivod", "Вывести из работы"},
    {"aTest", "Тестовый режим"},
    {"aSetControl", "контроль теста БУ"},
    {"aReadParamAll", "Сохранить все параметры в ZIP файл"},
    {"aReadEventAll", "Сохранить события в файл"},
    {"aReadAll", "Сохранить всё в файл"},
};

// Images of the tool bar and the tree, drawn from the style's own set.
QIcon icon(QStyle::StandardPixmap p)
{
    return QApplication::style()->standardIcon(p);
}

// Takes the number worked out by TREE_IMAGE; a number without a case of its own gets the plain
// file icon.
QIcon treeImage(int index)
{
    switch (index) {
    case 0:
        return icon(QStyle::SP_DirClosedIcon);
    case 1:
    case 7:
        return icon(QStyle::SP_DirOpenIcon);
    case 5:
        return icon(QStyle::SP_DriveFDIcon);
    case 6:
        return icon(QStyle::SP_ArrowRight);
    default:
        return icon(QStyle::SP_FileIcon);
    }
}

// The images of aExtend (13 user, 14 developer) and aSerLog (43 hidden, 44 shown).
QIcon actionImage(int index)
{
    switch (index) {
    case 13:
        return icon(QStyle::SP_MessageBoxInformation);
    case 14:
        return icon(QStyle::SP_MessageBoxWarning);
    case 44:
        return icon(QStyle::SP_FileDialogContentsView);
    default:
        return icon(QStyle::SP_FileDialogDetailedView);
    }
}

// The climb starts at the item itself, so the "Files" node counts as part of its branch. The name
// must sit exactly one level below a root; a deeper folder that happens to be called the same does
// not match by itself.
bool inFilesBranch(const QTreeWidgetItem* item)
{
    for (; item; item = item->parent())
        if (item->text(0) == QLatin1String(TREE_FILES) && item->parent() && !item->parent()->parent())
            return true;
    return false;
}

} // namespace

Tmain_form::Tmain_form(TSystem& system, TPrompter& prompter, QWidget* parent)
    : QMainWindow(parent), sys_(system), ex_(system.exchange), prompter_(prompter)
{
    setObjectName(QStringLiteral("main_form"));
    setWindowTitle(CAPTION);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, bgrColor(BGR_CREAM));
    setPalette(pal);
    setAutoFillBackground(true);

    createActions();
    createMenus();
    createToolBar();
    createStatusBar();

    auto* central = new QWidget(this);
    auto* row = new QHBoxLayout(central);
    row->setContentsMargins(2, 2, 2, 2);
    TreeView1 = new QTreeWidget(central);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setHeaderHidden(true);
    TreeView1->setFixedWidth(250);
    TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
    TreeView1->setDragEnabled(true);
    // Stays empty here; the code that owns the file commands fills it. Until then a right click
    // just selects the node.
    pmTree = new QMenu(TreeView1);
    row->addWidget(TreeView1);
    auto* right = new QVBoxLayout;
    right->addWidget(createSlotRow());
    status = new TStatusPanel(sys_.image, central);
    right->addWidget(status, 1);
    row->addLayout(right, 1);
    setCentralWidget(central);

    // The exchange log lies over the window while it is shown.
    lbListLink = new TLogView(central);
    // The log belongs to no layout, so this size is a dummy until layoutLog() fits it to the
    // window.
    lbListLink->resize(40, 10);
    lbListLink->hide();

    // Reacts to the selection and not to the click, so moving through the tree with the keyboard
    // opens windows as well.
    connect(TreeView1, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* cur, QTreeWidgetItem*) {
        updateTreeIcons(TreeView1->invisibleRootItem());
        openNode(cur);
    });
    // Clicking the node that was already selected opens its window again.
    TreeView1->viewport()->installEventFilter(this);
    connect(TreeView1, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // Equal just when the clicked node was already current before the press. For a newly
        // selected node currentItemChanged has opened the window by now, and opening it here again
        // would do the work twice.
        if (item && item == currentBeforePress_)
            openNode(item);
        currentBeforePress_ = nullptr;
    });
    connect(TreeView1, &QTreeWidget::itemExpanded, this, [this] { updateTreeIcons(TreeView1->invisibleRootItem()); });
    connect(TreeView1, &QTreeWidget::itemCollapsed, this, [this] { updateTreeIcons(TreeView1->invisibleRootItem()); });
    connect(TreeView1, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A right click selects the node first.
        if (QTreeWidgetItem* item = TreeView1->itemAt(pos))
            TreeView1->setCurrentItem(item);
        if (!pmTree->isEmpty())
            pmTree->popup(TreeView1->viewport()->mapToGlobal(pos));
    });

    connect(status, &TStatusPanel::serviceSwitched, this, [this](int tag, bool on) { ex_.ON_OFF_BTN(tag, on); });
    connect(status, &TStatusPanel::allOn, this, [this] { ex_.ON_OFF_BTN(0, true); });
    connect(status->cbPort, &TPortCombo::portChosen, this, [this](const QString& t) { ex_.setPortName(t); });
    // The ports are scanned each time the list is about to drop down, so an adapter plugged in
    // meanwhile is offered.
    connect(status->cbPort, &TPortCombo::aboutToShowList, this,
        [this] { status->cbPort->setPorts(ex_.connection().scanPorts()); });
    status->btnWriteClock->setDefaultAction(action(QStringLiteral("aWriteClock")));

    Timer2.setObjectName(QStringLiteral("Timer2"));
    // Single shot: one start gives one timeout after 1000 ms, and the menu bar is disabled for
    // that time.
    Timer2.setSingleShot(true);
    Timer2.setInterval(1000);
    connect(&Timer2, &QTimer::timeout, this, &Tmain_form::ONTIMER2);
    // The enabled actions follow the link, the read-all stage, the control
    // unit's mode and the slot contents; the save prompt's second too.
    auto* link = new TFormLink(ex_, TFormId::main, this);
    link->onStateChanged = [this] { updateActions(); };
    link->onPoll = [this] { refreshLinkCounters(); };
    // Records of other blocks are skipped here, which spares a full pass over the actions for each
    // of them.
    link->onRecord = [this](TBlockId block, int) {
        if (block == TBlockId::Formular || block == TBlockId::Param)
            updateActions();
    };

    // No module window is registered yet, so selecting the start node cannot open one.
    SHOWTREE();
    resize(1390, 835);
    // Centres the window by subtracting its own middle from the screen's: on a free area of 1920 x
    // 1080 at the origin, (959, 539) minus (694, 417) puts the corner at (265, 122). Without a
    // screen the position is left alone.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    updateActions();
}

Tmain_form::~Tmain_form() = default;

// ---------------------------------------------------------------- actions

QAction* Tmain_form::addAction(const char* name, const QString& caption, const QString& hint)
{
    auto* a = new QAction(caption, this);
    a->setObjectName(QString::fromLatin1(name));
    a->setToolTip(hint.isEmpty() ? caption : hint);
    a->setStatusTip(a->toolTip());
    // An action starts disabled and stays so until updateActions() finds a handler registered for
    // it.
    a->setEnabled(false);
    // The map keeps one action per name; adding a name twice would leave the first action out of
    // later updates.
    actions_[a->objectName()] = a;
    return a;
}

void Tmain_form::bind(const char* name, std::function<void()> handler)
{
    setHandler(QString::fromLatin1(name), std::move(handler));
}

// Registers a handler and marks the action as one that may be enabled; the enabled state itself
// changes at the next updateActions(). An unknown name is ignored silently. Handlers add up: a
// second call for the same name makes both run on one click.
void Tmain_form::setHandler(const QString& name, std::function<void()> handler)
{
    QAction* a = action(name);
    if (!a)
        return;
    handled_.insert(name);
    connect(a, &QAction::triggered, this, [handler = std::move(handler)] { handler(); });
}

QAction* Tmain_form::action(const QString& name) const
{
    const auto it = actions_.find(name);
    return it == actions_.end() ? nullptr : it->second;
}

void Tmain_form::createActions()
{
    addAction("aExit", TXT_CLOSE)->setIcon(icon(QStyle::SP_DialogCloseButton));
    bind("aExit", [this] { close(); });

    for (const TExchangeActionDef& d : EXCHANGE_ACTIONS) {
        const QString name = QString::fromLatin1(d.name);
        addAction(d.name, QString::fromUtf8(d.caption));
        // The name is captured by value, since the loop variable is gone by the time the action is
        // triggered.
        setHandler(name, [this, name] { ex_.EXECUTE(name); });
    }
    action(QStringLiteral("aWriteClock"))->setIcon(icon(QStyle::SP_BrowserReload));
    action(QStringLiteral("aReadParamAll"))->setIcon(icon(QStyle::SP_DialogSaveButton));
    action(QStringLiteral("aReadEventAll"))->setIcon(icon(QStyle::SP_FileDialogListView));
    action(QStringLiteral("aReadAll"))->setIcon(icon(QStyle::SP_DriveHDIcon));

    QAction* link = addAction("aLink", QStringLiteral("Подключить"));
    link->setCheckable(true);
    link->setIcon(icon(QStyle::SP_DriveNetIcon));
    // A click flips the tick of a checkable action before the handler runs; linkChanged() is where
    // the tick is set from the link itself.
    bind("aLink", [this] { ex_.ALINKEXECUTE(); });

    QAction* async = addAction("aLinkModeAsync", QString());
    async->setCheckable(true);
    bind("aLinkModeAsync", [this] {
        ex_.aLinkModeAsync();
        applyModeTexts();
    });
    addAction("aEthernet", QString());
    bind("aEthernet", [this] {
        // Asks for the opposite of the current mode. The texts and the port field are then read
        // back from the controller, so they show the mode it is really in.
        ex_.CONNECT(!ex_.ethernet());
        applyModeTexts();
        showPortChoice();
    });
    // Needs both mode actions, as it uses them without a null check.
    applyModeTexts();

    addAction("aExtend", TXT_USER)->setCheckable(true);
    bind("aExtend", [this] { switchExtended(); });
    // Starts in user mode; afterStart() replaces this with the controller's setting.
    REFRESH_VIS(false);
    addAction("aSerNum", TXT_CHANGE_SERIAL_ACTION);
    bind("aSerNum", [this] { askSerialNumber(); });
    addAction("aUserName", TXT_CHANGE_USER_ACTION);
    bind("aUserName", [this] { askUserName(); });

    QAction* serLog = addAction("aSerLog", QStringLiteral("Журнал связи"));
    serLog->setCheckable(true);
    serLog->setIcon(actionImage(43));
    // Connected to toggled() instead of triggered(), so the log also follows a tick set from code.
    // As this bypasses setHandler(), the name has to be entered in handled_ by hand.
    connect(serLog, &QAction::toggled, this, &Tmain_form::toggleSerLog);
    handled_.insert(serLog->objectName());

    for (const TViewDef& v : VIEWS) {
        const QString name = QString::fromLatin1(v.name);
        const QString caption = QString::fromUtf8(v.caption);
        addAction(v.name, caption);
        viewActions_[name] = v.form;
        const TFormId form = v.form;
        // The passport needs its data filled in before it is shown, so it gets its own handler
        // instead of the plain openWindow().
        if (form == TFormId::id) {
            bind(v.name, [this] { viewPassport(); });
        } else {
            setHandler(name, [this, form] { openWindow(form); });
        }
        // The close twin the module windows put on their own tool bars.
        const QByteArray close = "aClose" + QByteArray(v.name).mid(5);
        // "aViewKd" gives "aCloseKd" here. The test keeps a name already present from being added
        // a second time.
        if (!action(QString::fromLatin1(close))) {
            addAction(close.constData(), TXT_CLOSE)->setIcon(icon(QStyle::SP_DialogCloseButton));
            setHandler(QString::fromLatin1(close), [this, form] {
                // Looked up at the click, because the windows are registered after the actions are
                // made.
                if (QWidget* w = moduleWindow(form))
                    w->close();
            });
        }
    }
    action(QStringLiteral("aViewId"))->setIcon(icon(QStyle::SP_FileDialogInfoView));
    action(QStringLiteral("aViewBmk"))->setIcon(icon(QStyle::SP_ComputerIcon));

    // File commands: their handlers come from the archive and journal code.
    QAction* loadEvent = addAction("aFileLoadEvent", QStringLiteral("Загрузить события из файла"));
    loadEvent->setCheckable(true);
    loadEvent->setIcon(icon(QStyle::SP_FileDialogStart));
    addAction("aFileLoadParam", QStringLiteral("Загрузить параметры из ZIP файла"))
        ->setIcon(icon(QStyle::SP_DialogOpenButton));
    addAction("aFileSaveParam", QStringLiteral("Сохранить параметры в ZIP файл"));
    addAction("aFileLoadAll", QStringLiteral("Загрузить всё из файла"))->setIcon(icon(QStyle::SP_DirOpenIcon));
    addAction("aAbout", QStringLiteral("О программе"));
}

void Tmain_form::createMenus()
{
    auto add = [this](const QString& title, std::initializer_list<const char*> names) {
        QMenu* m = menuBar()->addMenu(title);
        // A name must already be in the map, since a null from action() would go straight into the
        // menu.
        for (const char* n : names)
            m->addAction(action(QString::fromLatin1(n)));
    };
    add(QStringLiteral("Файл"), {"aExit"});
    add(QStringLiteral("Управление"), {"aWriteClock", "aVvod", "aVivod", "aTest"});
    add(QStringLiteral("Настройки"), {"aLink", "aLinkModeAsync", "aEthernet", "aExtend", "aSerNum", "aUserName"});
    add(QStringLiteral("Вид"),
        {"aViewParam", "aViewTchIn", "aViewTchOut", "aViewVh", "aViewDkIn", "aViewDkOut", "aViewOkIn", "aViewOkOut",
            "aViewEvent", "aViewRouter", "aViewId", "aViewBmk"});
    add(QStringLiteral("Помощь"), {"aAbout"});
}

void Tmain_form::createToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("ToolBar1"));
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setIconSize(QSize(24, 24));
    // These are the same action objects the menus use, so one change of text, tick or enabled
    // state shows in both places.
    for (const char* n : {"aExit", "aFileLoadEvent", "aLinkModeAsync", "aSerLog", "aViewId", "aReadParamAll",
             "aFileLoadParam", "aReadEventAll", "aReadAll", "aFileLoadAll", "aViewBmk"}) {
        bar->addAction(action(QString::fromLatin1(n)));
        bar->addSeparator();
    }
    lblProgress = new QLabel(bar);
    lblProgress->setObjectName(QStringLiteral("lblProgress"));
    lblProgress->setMinimumWidth(40);
    bar->addWidget(lblProgress);
    ProgressBar1 = new QProgressBar(bar);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedWidth(250);
    // Hidden except during transfers.
    progressAction_ = bar->addWidget(ProgressBar1);
    // A widget on a tool bar is shown and hidden through the action that addWidget() returned, not
    // through the widget's own visibility.
    progressAction_->setVisible(false);
}

QWidget* Tmain_form::createSlotRow()
{
    pan_interfaces = new QWidget(this);
    pan_interfaces->setObjectName(QStringLiteral("pan_interfaces"));
    auto* grid = new QGridLayout(pan_interfaces);
    grid->setContentsMargins(4, 2, 4, 2);
    grid->setVerticalSpacing(1);
    for (size_t i = 0; i < N_SLOTS; ++i) {
        auto* b = new QToolButton(pan_interfaces);
        // Object names count from 1 while slots count from 0: slot 0 is "pan_slot1".
        b->setObjectName(QStringLiteral("pan_slot%1").arg(i + 1));
        b->setMinimumSize(110, 30);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setAutoRaise(false);
        // The click passes on the text the button shows at that moment, not its index, so the
        // buttons need no reconnecting when the slots change. A blank button yields an empty name,
        // which GO_INTERFASE() ignores.
        connect(b, &QToolButton::clicked, this, [this, b] { GO_INTERFASE(b->text().trimmed()); });
        auto* l = new QLabel(pan_interfaces);
        l->setObjectName(QStringLiteral("lbl_slot%1").arg(i + 1));
        l->setAlignment(Qt::AlignHCenter);
        l->setFont(f);
        // Keeps the height of one text line, so that the row does not collapse while a label is
        // empty.
        l->setMinimumHeight(l->fontMetrics().height());
        grid->addWidget(b, 0, int(i));
        grid->addWidget(l, 1, int(i));
        pan_slot[i] = b;
        lbl_slot[i] = l;
    }
    return pan_interfaces;
}

void Tmain_form::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar1"));
    // Needs one width for each panel of StatusBar1, because the loop below runs over the panels.
    const int widths[3] = {500, 650, 200};
    for (size_t i = 0; i < StatusBar1.size(); ++i) {
        auto* l = new QLabel(bar);
        l->setObjectName(QStringLiteral("StatusBar1_%1").arg(i));
        l->setFixedWidth(widths[i]);
        l->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(l);
        StatusBar1[i] = l;
    }
    linkCounters = new QLabel(bar);
    linkCounters->setObjectName(QStringLiteral("linkCounters"));
    linkCounters->setFrameShape(QFrame::StyledPanel);
    linkCounters->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(linkCounters, &QLabel::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu menu(linkCounters);
        QAction* reset = menu.addAction(QStringLiteral("Сбросить счётчики"));
        // exec() blocks until the menu closes and returns null when it is dismissed, which never
        // equals the reset entry.
        if (menu.exec(linkCounters->mapToGlobal(pos)) == reset) {
            ex_.link().RESETCOUNTERS();
            // Shows the cleared counters at once instead of at the next poll.
            refreshLinkCounters();
        }
    });
    bar->addPermanentWidget(linkCounters);
}

// The captions name the mode a click would switch to, not the present one: while asynchronous mode
// is on, the action offers the synchronous one. setChecked() does not emit triggered(), so setting
// the tick here does not run the mode handler again.
void Tmain_form::applyModeTexts()
{
    QAction* async = action(QStringLiteral("aLinkModeAsync"));
    const bool on = ex_.asyncMode();
    async->setChecked(on);
    async->setText(on ? QStringLiteral("Вкл. Синхр. режим") : QStringLiteral("Вкл. Асинхр. режим"));
    async->setToolTip(
        on ? QStringLiteral("Включить Синхронный режим порта") : QStringLiteral("Включить Асинхронный режим порта"));
    async->setIcon(icon(on ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));

    QAction* eth = action(QStringLiteral("aEthernet"));
    const bool tcp = ex_.ethernet();
    eth->setText(tcp ? QStringLiteral("Вкл. СОМ-USB") : QStringLiteral("Вкл. Ethernet"));
    eth->setToolTip(tcp ? QStringLiteral("Включить СОМ-USB") : QStringLiteral("Включить Ethernet"));
}

void Tmain_form::showPortChoice()
{
    // While on TCP the combo names the peer, never a stale tty.
    if (ex_.ethernet())
        status->cbPort->showTcp(ex_.connection().tcpAddress());
    else
        status->cbPort->showPort(ex_.connection().portShown());
}

// Recomputes the enabled state of each action in the map. It is called from the link's state
// callback, after window registration and around the save prompt, and may be called at any time,
// because a state that has not changed is not set again.
void Tmain_form::updateActions()
{
    const TDeviceImage& d = sys_.image;
    // The whole main menu waits while the save prompt's second runs.
    const bool menuOn = !Timer2.isActive();
    if (menuBar()->isEnabled() != menuOn)
        menuBar()->setEnabled(menuOn);
    for (const auto& [name, a] : actions_) {
        // The conditions add up: a handler must exist, a view also needs its window and
        // VIEW_ENABLED, and a close action needs the window of its view, "aCloseKd" being looked
        // up as "aViewKd". The controller's ENABLED() can then still turn the action off.
        bool on = handled_.count(name) != 0;
        if (const auto v = viewActions_.find(name); v != viewActions_.end())
            on = on && windows_.count(v->second) && VIEW_ENABLED(d, name);
        else if (name.startsWith(QLatin1String("aClose")))
            on = on && viewActions_.count(QStringLiteral("aView") + name.mid(6)) &&
                windows_.count(viewActions_.at(QStringLiteral("aView") + name.mid(6)));
        on = on && ex_.ENABLED(name);
        if (a->isEnabled() != on)
            a->setEnabled(on);
    }
    // The slot row compares the terminal with the configuration, which can
    // change by a read, a load or an edit: rebuild when either side changed.
    if (!(d.GETFORMULARS == shownReported_) || !(d.PARAM_.SETFORMULAR == shownConfigured_))
        REFRESH_FORMULARS();
    // Sent after the loop and the slot row are finished, so listeners read the final states.
    emit actionsUpdated();
}

// A name without an action in this window is answered by the controller; runAction() divides the
// names in the same way.
bool Tmain_form::actionEnabled(const QString& name) const
{
    if (const QAction* a = action(name))
        return a->isEnabled();
    return ex_.ENABLED(name);
}

void Tmain_form::runAction(const QString& name)
{
    if (QAction* a = action(name)) {
        // A disabled action is passed over silently, as a click on it would be.
        if (a->isEnabled())
            a->trigger();
    } else if (ex_.ENABLED(name)) {
        ex_.EXECUTE(name);
    }
}

// ---------------------------------------------------------------- TMainView

void Tmain_form::setStatusText(int panel, const QString& text)
{
    // A panel number outside the bar is ignored.
    if (panel >= 0 && size_t(panel) < StatusBar1.size())
        StatusBar1[size_t(panel)]->setText(text);
}

void Tmain_form::setLed(TLinkLed led, TLed_sost state)
{
    status->linkLed(led)->SetLed(state);
}

void Tmain_form::setProgress(int pos, int max)
{
    // The maximum is kept at 1 or more, because Qt shows a range of 0 to 0 as an endless busy bar.
    // The position is clamped to the same range: setProgress(5, 0) gives a maximum of 1 and a
    // value of 1.
    ProgressBar1->setMaximum(std::max(max, 1));
    ProgressBar1->setValue(std::clamp(pos, 0, std::max(max, 1)));
    progressAction_->setVisible(true);
}

void Tmain_form::hideProgress()
{
    progressAction_->setVisible(false);
}

void Tmain_form::setProgressLabel(const QString& text)
{
    lblProgress->setText(text);
}

void Tmain_form::linkChanged(const QString& caption, const QString& hint, bool open)
{
    QAction* a = action(QStringLiteral("aLink"));
    a->setText(caption);
    a->setToolTip(hint);
    // Emits toggled() but not triggered(), so showing the link's state does not run the connect
    // handler.
    a->setChecked(open);
    if (open)
        showPortChoice(); // a reconnected adapter may have another tty
}

void Tmain_form::refreshContext()
{
    status->refreshContext();
}

void Tmain_form::serialClosed()
{
    status->setPanelColor(BGR_GREEN);
}

void Tmain_form::refreshJki(const QByteArray& bytes)
{
    status->refreshJki(bytes);
}

void Tmain_form::refreshVersions()
{
    status->refreshVersions();
}

void Tmain_form::refreshFormulars()
{
    REFRESH_FORMULARS();
}

void Tmain_form::setBusyCursor(bool busy)
{
    // Qt keeps override cursors on a stack. Letting just real changes through pairs each push with
    // one pop, so two calls with true are undone by a single false.
    if (busy == busy_)
        return;
    busy_ = busy;
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void Tmain_form::refreshLinkCounters()
{
    const TLinkCounters c = ex_.link().COUNTERS();
    linkCounters->setText(LINK_COUNTERS_TEXT(c, formatLocale()));
    linkCounters->setToolTip(LINK_COUNTERS_DETAILS(c, formatLocale()));
}

void Tmain_form::startSavePromptTimer()
{
    // Started before the update, because updateActions() disables the menu bar while the timer is
    // active. Starting it again during the wait begins a new full second.
    Timer2.start();
    updateActions();
}

void Tmain_form::ONTIMER2()
{
    // The single-shot timer is already inactive when its timeout arrives, so this call enables the
    // menu bar again before the controller goes on.
    updateActions();
    ex_.ONTIMER2();
}

// ---------------------------------------------------------------- tree

QTreeWidgetItem* Tmain_form::treeNode(const QString& text) const
{
    const auto found = TreeView1->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    // Null when no node has this text; of several matches the first one is taken.
    return found.isEmpty() ? nullptr : found.front();
}

void Tmain_form::INIT_TREE_NODE()
{
    {
        // Clearing and filling would otherwise report changes of the current item and open windows
        // for nodes that are just being built.
        const QSignalBlocker quiet(TreeView1);
        // The remembered node is about to be deleted; the pointer must not survive it.
        currentBeforePress_ = nullptr;
        TreeView1->clear();
        QTreeWidgetItem* root = nullptr;
        QTreeWidgetItem* group = nullptr;
        // The table lists each parent before its children, and the last root and group seen take
        // what follows: levels 0, 1, 2, 2, 1 make a root with two groups, the first holding two
        // nodes. An entry of level 1 or 2 must not come before its parent.
        for (const TTreeNodeDef& n : TREE_NODES) {
            const QStringList text{QString::fromUtf8(n.text)};
            if (n.level == 0)
                root = new QTreeWidgetItem(TreeView1, text);
            else if (n.level == 1)
                group = new QTreeWidgetItem(root, text);
            else
                new QTreeWidgetItem(group, text);
        }
        TreeView1->expandAll();
    }
    TDeviceImage& d = sys_.image;
    d.SDIRNAME = sys_.filesDir();
    // mkpath() also succeeds when the folder already exists; the branch is left unfilled just when
    // it cannot be created.
    if (QDir().mkpath(d.SDIRNAME))
        FILLTREEVIEW();
    REFRESH_FORMULARS();
}

void Tmain_form::SHOWTREE()
{
    // The fixed nodes are built on the first call; later calls just go back to the start node.
    if (TreeView1->topLevelItemCount() == 0)
        INIT_TREE_NODE();
    // The iterator walks depth first, each parent before its children, and counts from the root as
    // 0. If the tree ends before the start node is reached, the selection stays as it is.
    QTreeWidgetItemIterator it(TreeView1);
    for (int i = 0; *it && i < TREE_START_NODE; ++i)
        ++it;
    if (*it)
        TreeView1->setCurrentItem(*it);
    updateTreeIcons(TreeView1->invisibleRootItem());
}

void Tmain_form::FILLTREEVIEW()
{
    QTreeWidgetItem* files = treeNode(QString::fromUtf8(TREE_FILES));
    if (!files)
        return;
    {
        // Covers just the exchange of the children. The selection below is made with signals on
        // again, so it goes through openNode() like one made by the user.
        const QSignalBlocker quiet(TreeView1);
        currentBeforePress_ = nullptr;
        qDeleteAll(files->takeChildren());
        // Unset until the file side has installed itself; the node then simply stays empty.
        if (fillFilesBranch)
            fillFilesBranch(files);
    }
    const int n = files->childCount();
    // Picks the last entry, index 2 of three, or "Files" itself when the folder is empty.
    TreeView1->setCurrentItem(n > 0 ? files->child(n - 1) : files);
    updateTreeIcons(TreeView1->invisibleRootItem());
}

// Walks the whole subtree below the item, which itself gets no icon; callers therefore pass the
// invisible root.
void Tmain_form::updateTreeIcons(QTreeWidgetItem* item)
{
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem* c = item->child(i);
        const int image =
            TREE_IMAGE(c->childCount() > 0, c->isExpanded(), c == TreeView1->currentItem(), inFilesBranch(c));
        // The number is stored raised by one, because a role never set reads as 0 and would look
        // like image 0 already in place. Image 0 is thus kept as 1, and a node is touched just
        // when its image changes.
        if (c->data(0, Qt::UserRole + 1).toInt() != image + 1) {
            c->setData(0, Qt::UserRole + 1, image + 1);
            c->setIcon(0, treeImage(image));
        }
        updateTreeIcons(c);
    }
}

void Tmain_form::openNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    const TDeviceImage& d = sys_.image;
    const QString parent = item->parent() ? item->parent()->text(0) : QString();
    // No block window opens while a save run owns the exchange.
    if (parent == QString::fromUtf8(TREE_INTERFACES) && SAVE_RUN_ACTIVE(ex_.state(), d))
        return;
    // A node leads to an action, to a block window or to nothing; an action goes first.
    const TTreeOpen open = TREE_NODE_OPEN(d, parent, item->text(0));
    if (!open.action.isEmpty()) {
        // The states may be out of date at this moment, and a node must not trigger an action that
        // should be disabled by now.
        updateActions();
        if (QAction* a = action(open.action); a && a->isEnabled())
            a->trigger();
    } else if (open.block != TBlockWindow::NONE) {
        openBlockWindow(open.block, open.caption, open.slot);
    }
}

// ---------------------------------------------------------------- slot row

void Tmain_form::REFRESH_FORMULARS()
{
    TDeviceImage& d = sys_.image;
    const auto views = REFRESH_SLOTS(d);
    // Remembers what the row now shows. updateActions() compares against these two copies and
    // rebuilds when either side differs, so leaving one out would cause a rebuild on each update.
    shownReported_ = d.GETFORMULARS;
    shownConfigured_ = d.PARAM_.SETFORMULAR;

    if (QTreeWidgetItem* ifs = treeNode(QString::fromUtf8(TREE_INTERFACES))) {
        // Replacing the nodes could otherwise move the current item and open a window on a mere
        // refresh.
        const QSignalBlocker quiet(TreeView1);
        currentBeforePress_ = nullptr;
        qDeleteAll(ifs->takeChildren());
        for (const QString& name : INTERFACE_NODES(views))
            new QTreeWidgetItem(ifs, QStringList{name});
        ifs->setExpanded(true);
    }
    updateTreeIcons(TreeView1->invisibleRootItem());

    for (size_t i = 0; i < N_SLOTS; ++i) {
        const TSlotView& v = views[i];
        pan_slot[i]->setText(v.button);
        // A view without a colour leaves the button in the one it had before.
        if (v.buttonColor)
            setTextColor(pan_slot[i], *v.buttonColor);
        lbl_slot[i]->setText(v.label);
        if (v.labelColor)
            setTextColor(lbl_slot[i], *v.labelColor);
    }
}

QString Tmain_form::NAME_FROM_SLOT(int slot) const
{
    // Slot -1, which stands for the whole terminal, and numbers past the last slot give an empty
    // name.
    return slot >= 0 && slot < int(N_SLOTS) ? sys_.image.GETNAME[size_t(slot)] : QString();
}

void Tmain_form::GO_INTERFASE(const QString& name)
{
    const TDeviceImage& d = sys_.image;
    if (name.isEmpty() || SAVE_RUN_ACTIVE(ex_.state(), d))
        return;
    // The leading :: is needed: inside the class the plain name would find this method instead of
    // the free function that maps a name to a block and slot.
    const TSlotOpen open = ::GO_INTERFASE(d, name);
    if (open.block != TBlockWindow::NONE)
        openBlockWindow(open.block, QString(), open.slot);
}

// ---------------------------------------------------------------- windows

void Tmain_form::setModuleWindow(TFormId id, QWidget* window)
{
    // Null takes the window out again; the update below then disables the view and close actions
    // that belong to it.
    if (window)
        windows_[id] = window;
    else
        windows_.erase(id);
    updateActions();
}

QWidget* Tmain_form::moduleWindow(TFormId id) const
{
    const auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : it->second;
}

void Tmain_form::openBlockWindow(TBlockWindow block, const QString& caption, int slot)
{
    openWindow(BLOCK_FORM(block), caption, slot);
}

void Tmain_form::openWindow(TFormId id, const QString& caption, int slot)
{
    QWidget* w = moduleWindow(id);
    const TDeviceImage& d = sys_.image;
    // Taken once, so the decisions before and after showing the window rest on the same answer.
    const bool saveRun = SAVE_RUN_ACTIVE(ex_.state(), d);
    // During a save run just block windows are held back; other windows still open.
    if (!w || (IS_BLOCK_WINDOW(id) && saveRun))
        return;
    // Must be read before show(), since the listing's offer to save depends on whether the window
    // was already visible.
    const bool wasShown = w->isVisible();
    auto* block = qobject_cast<TBlockForm*>(w);
    // A slot of -1 leaves the window on the slot it has. setSlot() may ask about unwritten edits,
    // and a refusal ends the opening before the title or anything else is changed.
    if (block && slot >= 0 && !block->setSlot(slot))
        return; // the window keeps its slot and its unwritten edits
    if (!caption.isEmpty())
        w->setWindowTitle(caption);
    if (w->isMinimized())
        w->showNormal();
    w->show();
    w->raise();
    w->activateWindow();

    switch (id) {
    case TFormId::event:
        // Only a save-everything run keeps the journal window from reading.
        if (ex_.linked() && !d.FLAG_SAVE_ALL) {
            ex_.aReadEvent();
            if (ex_.refreshEventList)
                ex_.refreshEventList();
        }
        return;
    case TFormId::list: {
        // A lambda, because the answer is needed twice, before and after the question. Just
        // wasShown is fixed; the link, the pending prompt and the exchange state are read anew at
        // each call.
        const auto offers = [&] {
            return listingOffersSave(wasShown, ex_.linked(), ex_.savePromptPending(), ex_.state(), d);
        };
        if (!offers() ||
            !prompter_.askYesNo(CAPTION, QStringLiteral("Сейчас будет сохранение все параметров в файл, продолжить?")))
            return;
        // The question waits for the engineer while the exchange goes on: a
        // save started meanwhile is not started over by the answer.
        if (offers())
            ex_.aReadParamAll();
        return;
    }
    default:
        break;
    }
    // Comes after the window is visible. The journal and the listing have returned above and do
    // not get here.
    if (block)
        block->opened();
    if ((id == TFormId::param || id == TFormId::router) && ex_.linked() && !saveRun)
        REFRESH_VIS(ex_.extView());
}

// ---------------------------------------------------------------- identity

void Tmain_form::REFRESH_VIS(bool extended)
{
    QAction* a = action(QStringLiteral("aExtend"));
    // Does not emit triggered(), so setting the tick does not start switchExtended() again.
    a->setChecked(extended);
    a->setText(extendedModeCaption(extended));
    a->setToolTip(extendedModeCaption(extended));
    a->setIcon(actionImage(extendedModeImage(extended)));
}

void Tmain_form::switchExtended()
{
    TDeviceImage& d = sys_.image;
    const bool now = switchExtendedMode(ex_.extView(), sys_.access, d.SUSERNAME, ACCESS_UI(prompter_));
    ex_.setExtView(now);
    // The click has already flipped the tick. If the mode returned is the old one, this puts the
    // tick, caption and icon back.
    REFRESH_VIS(now);
}

void Tmain_form::askUserName()
{
    TDeviceImage& d = sys_.image;
    const TAskText ask = [this](const TPrompt& p) { return prompter_.askText(p.title, p.question, p.proposal); };
    // The name and INFO are both handed to applyUserName(), so the passport data can follow the
    // new name; askSerialNumber() works the same way with the device number.
    applyUserName(runPrompt(userNamePrompt(d.SUSERNAME, d.INFO), ask), d.SUSERNAME, d.INFO);
}

void Tmain_form::askSerialNumber()
{
    TDeviceImage& d = sys_.image;
    const TAskText ask = [this](const TPrompt& p) { return prompter_.askText(p.title, p.question, p.proposal); };
    applySerialNumber(runPrompt(serialNumberPrompt(d.SDEVNUM, d.INFO), ask), d.SDEVNUM, d.INFO);
}

void Tmain_form::viewPassport()
{
    TDeviceImage& d = sys_.image;
    // INFO is filled from the terminal's context just while the link is up; without a link the
    // passport opens on what INFO already holds.
    if (ex_.linked()) {
        const TAskText ask = [this](const TPrompt& p) { return prompter_.askText(p.title, p.question, p.proposal); };
        INFO_FROM_CONTEXT(d.INFO, d.SDEVNUM, d.SUSERNAME, d.CONTEXT, formatLocale(), ask,
            [this](const QString& text) { prompter_.error(text); });
    }
    if (auto* passport = qobject_cast<Tid_form*>(moduleWindow(TFormId::id)))
        passport->EXECUTE();
}

// ---------------------------------------------------------------- log, start, close

void Tmain_form::toggleSerLog(bool shown)
{
    ex_.setSerLog(shown);
    QAction* a = action(QStringLiteral("aSerLog"));
    a->setIcon(actionImage(shown ? 44 : 43));
    if (!shown) {
        lbListLink->hide();
        lbListLink->resize(40, 10);
        return;
    }
    // A copy taken at this moment, used both for the view and for the file. Lines logged later
    // appear after the log has been hidden and shown again.
    const QStringList lines = ex_.link().GETSTRLIST();
    lbListLink->setLines(lines);
    // Sized before it is shown. The widget is still hidden here, but the action is already ticked,
    // which lets layoutLog() past its early return.
    layoutLog();
    lbListLink->show();
    lbListLink->raise();
    const QString path = QDir(sys_.homeDir()).filePath(QStringLiteral("Log.txt"));
    // A failed write is reported in the status bar, and the log stays open.
    if (!SAVE_LOG(path, lines))
        setStatusText(0, QStringLiteral("Ошибка записи файла ") + path);
}

void Tmain_form::layoutLog()
{
    if (lbListLink->isHidden() && !action(QStringLiteral("aSerLog"))->isChecked())
        return;
    const QRect r = centralWidget()->rect();
    // Leaves 5 pixels free on each side: a central area of 1000 x 600 gives a log of 990 x 590 at
    // (5, 5).
    lbListLink->setGeometry(r.adjusted(5, 5, -5, -5));
}

bool Tmain_form::eventFilter(QObject* watched, QEvent* e)
{
    // The filter sees the press before the tree does, so currentItem() is still the node selected
    // until now. The click handler compares against it.
    if (watched == TreeView1->viewport() && e->type() == QEvent::MouseButtonPress)
        currentBeforePress_ = TreeView1->currentItem();
    return QMainWindow::eventFilter(watched, e);
}

void Tmain_form::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    layoutLog();
}

void Tmain_form::afterStart()
{
    {
        // Filling the combo could otherwise emit portChosen and hand the controller a port that
        // nobody picked.
        const QSignalBlocker quiet(status->cbPort);
        status->cbPort->setPorts(ex_.connection().ports());
    }
    // From here on the controls take over the controller's modes, port and view setting in place
    // of the constructor's first values.
    applyModeTexts();
    showPortChoice();
    REFRESH_VIS(ex_.extView());
    updateActions();
}

void Tmain_form::closeEvent(QCloseEvent* e)
{
    // A false answer keeps the window open, and nothing has been saved or marked as closed yet.
    // Without the hook the window closes unasked.
    if (!closed_ && settleAllEdits && !settleAllEdits()) {
        e->ignore();
        return;
    }
    if (!closed_) {
        // Set before the work, so a further close event neither asks again nor calls CLOSE_INI() a
        // second time.
        closed_ = true;
        // The port chosen reached the controller with each change of the combo.
        ex_.setExtView(action(QStringLiteral("aExtend"))->isChecked());
        ex_.CLOSE_INI();
    }
    e->accept();
}
