/*
 * Shows the auxiliary module's state and opens its other windows. Records arrive through
 * recordChanged, which redraws the supervisor group, the slot buttons and tree, or the coefficient
 * from the shared image. Tree nodes, slot buttons and menu entries all end in open(), which
 * refuses while a save runs. Write confirmations go through TICKET_BMK, which may queue a
 * follow-up read whose answer returns by the same path. The tree children are rebuilt on each
 * usable formulars view, so pointers to them do not outlive a refresh.
 */
#include "auxiliary/windows/bmk_context_form.h"
#include "auxiliary/windows/bmk_commands.h"
#include "exchange/exchange.h"
#include "exchange/windows/bgr.h"
#include "model/device_image.h"
#include "modules/windows/vrxled.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QStatusBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Where a tree node keeps what it opens.
constexpr int ROLE_WINDOW = Qt::UserRole;   // TBmkWindow of a fixed node
constexpr int ROLE_SLOT = Qt::UserRole + 1; // slot of an "ИНТЕРФЕЙСЫ" child
constexpr int ROLE_KIND = Qt::UserRole + 2; // kind of an "ИНТЕРФЕЙСЫ" child

// The position of an item is its bit number, so the order of the texts must match the bits of the
// word. Items are enabled but not user-checkable: the marks show state and cannot be clicked.
QListWidget* bitList(const QString& name, const std::array<const char*, 16>& items, QWidget* parent)
{
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    for (const char* text : items) {
        auto* it = new QListWidgetItem(QString::fromUtf8(text), l);
        it->setFlags(Qt::ItemIsEnabled);
        it->setCheckState(Qt::Unchecked);
    }
    return l;
}

// A zero word hides the whole list. For bits = 0x0005 the list is visible with items 0 and 2
// checked and the others cleared, so marks from the previous word do not linger.
void showBits(QListWidget* l, uint16_t bits)
{
    l->setVisible(bits != 0);
    for (int i = 0; i < 16 && i < l->count(); ++i)
        l->item(i)->setCheckState((bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

void setTextIfChanged(QLabel* l, const QString& text)
{
    if (l->text() != text)
        l->setText(text);
}

// An empty result tells openNode that the node has no fixed window and may stand for a block in a
// slot instead.
std::optional<TFormId> formOfWindow(TBmkWindow w)
{
    switch (w) {
    case TBmkWindow::param:
        return TFormId::bmk_param;
    case TBmkWindow::prd:
        return TFormId::bmk_prd;
    case TBmkWindow::prm:
        return TFormId::bmk_prm;
    case TBmkWindow::pa_prm:
        return TFormId::bmk_pa_prm;
    case TBmkWindow::none:
        break;
    }
    return std::nullopt;
}

} // namespace

Tbmk_context_form::Tbmk_context_form(TExchange& ex, const QString& filesDir, QWidget* parent)
    : TBlockForm(ex, TFormId::bmk_context, QStringLiteral("Контекст БМК"), QStringLiteral("aCloseBmk"), parent)
    , image_(ex.image())
    , koefFile_(BMK_TCH_FILE(filesDir))
{
    setObjectName(QStringLiteral("bmk_context_form"));
    // Panels 2 and 3 name the formulars and the state just read.
    for (size_t i = 0; i < status23_.size(); ++i) {
        // Index i holds panel i + 2, so status23_[0] is panel 2 (formulars) and status23_[1] is
        // panel 3 (context). Other panel numbers go to the base form.
        status23_[i] = new QLabel(this);
        status23_[i]->setObjectName(QStringLiteral("status%1").arg(i + 2));
        status23_[i]->setMinimumWidth(120);
        statusBar()->addWidget(status23_[i], 1);
    }
    formLink().onText = [this](int panel, const QString& text) {
        if (panel >= 2 && panel <= 3)
            status23_[size_t(panel - 2)]->setText(text);
        else
            setStatusText(panel, text);
    };
    // Every write to the module and its blocks is confirmed here.
    formLink().onWriteConfirmed = [this](const QString& id, uint8_t func, int slot) { TICKET_BMK(id, func, slot); };
    // A failure is answered here only for the settings read, and only when the link marks it as
    // worth retrying; the read is then queued again.
    formLink().onFailed = [this](const QString& id, int, int, bool retry) {
        if (retry && id == QLatin1String("rdParam_bmk"))
            ex_.readBlock(TBlockId::ParamBmk);
    };

    // The stored coefficient is loaded before the label is filled, so a value can be shown before
    // the terminal has answered.
    LOAD_BMK_TCH(koefFile_, koefTch_);
    // The controls come first: the coefficient action uses lblKoef, buildTree fills tree_, and
    // REFRESH_CONTEXT writes to the supervisor labels and lists.
    buildControls();
    buildActions();
    buildTree();
    REFRESH_CONTEXT();
    showKoefTch();
    resize(920, 700);
}

void Tbmk_context_form::buildControls()
{
    auto* central = new QWidget(this);
    auto* h = new QHBoxLayout(central);
    tree_ = new QTreeWidget(central);
    tree_->setObjectName(QStringLiteral("TreeView1"));
    tree_->setHeaderHidden(true);
    tree_->setMinimumWidth(200);
    tree_->setMaximumWidth(260);
    // Mouse presses on an item view arrive at its viewport, so a filter on the tree itself would
    // not see them.
    tree_->viewport()->installEventFilter(this);
    h->addWidget(tree_);

    auto* right = new QVBoxLayout;
    gbSuper = new QGroupBox(QStringLiteral("Супервизор"), central);
    gbSuper->setObjectName(QStringLiteral("gbSuper"));
    auto* sg = new QGridLayout(gbSuper);
    sg->setContentsMargins(8, 4, 8, 4);
    lblVersion = new QLabel(gbSuper);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    ledMode = new TVrxLed(gbSuper);
    ledMode->setObjectName(QStringLiteral("ledMode"));
    lblMode = new QLabel(gbSuper);
    lblMode->setObjectName(QStringLiteral("lblMode"));
    lblCondition = new QLabel(gbSuper);
    lblCondition->setObjectName(QStringLiteral("lblCondition"));
    auto* line = new QHBoxLayout;
    line->addWidget(lblVersion);
    line->addSpacing(20);
    line->addWidget(ledMode);
    line->addWidget(lblMode);
    line->addSpacing(20);
    line->addWidget(lblCondition);
    line->addStretch();
    sg->addLayout(line, 0, 0, 1, 2);
    clAlarm = bitList(QStringLiteral("clAlarm"), BMK_ALARM_ITEMS, gbSuper);
    clWarning = bitList(QStringLiteral("clWarning"), BMK_WARNING_ITEMS, gbSuper);
    sg->addWidget(clAlarm, 1, 0);
    sg->addWidget(clWarning, 1, 1);
    right->addWidget(gbSuper);

    auto* gbSlots = new QGroupBox(QStringLiteral("Слоты БМК"), central);
    gbSlots->setObjectName(QStringLiteral("pan_interfaces"));
    auto* slotGrid = new QGridLayout(gbSlots);
    for (size_t s = 0; s < N_SLOTS_BMK; ++s) {
        auto* caption = new QLabel(QStringLiteral("Слот %1").arg(s + 1), gbSlots);
        caption->setAlignment(Qt::AlignCenter);
        pan_slot[s] = new QToolButton(gbSlots);
        pan_slot[s]->setObjectName(QStringLiteral("pan_slot%1").arg(s + 1));
        pan_slot[s]->setMinimumSize(110, 60);
        pan_slot[s]->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        QFont f = pan_slot[s]->font();
        f.setBold(true);
        pan_slot[s]->setFont(f);
        lbl_slot[s] = new QLabel(gbSlots);
        lbl_slot[s]->setObjectName(QStringLiteral("lbl_slot%1").arg(s + 1));
        lbl_slot[s]->setAlignment(Qt::AlignCenter);
        slotGrid->addWidget(caption, 0, int(s));
        slotGrid->addWidget(pan_slot[s], 1, int(s));
        slotGrid->addWidget(lbl_slot[s], 2, int(s));
        // The slot is captured by value, so each button keeps its own number: a click on pan_slot2
        // calls openSlotButton(1).
        const int slot = int(s);
        connect(pan_slot[s], &QToolButton::clicked, this, [this, slot] { openSlotButton(slot); });
    }
    right->addWidget(gbSlots);

    lblKoef = new QLabel(central);
    lblKoef->setObjectName(QStringLiteral("lblKoef"));
    // The label stays hidden until the aKoefTch toggle is switched on.
    lblKoef->hide();
    right->addWidget(lblKoef);
    right->addStretch();
    h->addLayout(right, 1);
    setCentralWidget(central);
}

void Tbmk_context_form::buildActions()
{
    auto linkedOnly = [this] { return linked(); };
    addBlockAction(
        QStringLiteral("aRdContext"), QStringLiteral("Чтение контекста БМК"), QStyle::SP_BrowserReload,
        [this] {
            // The old text is cleared before the read, so text that appears in panel 3 afterwards
            // belongs to a new answer, put there by recordChanged.
            status23_[1]->clear();
            ex_.readBlock(TBlockId::ContextBmk);
        },
        linkedOnly);
    addBlockAction(
        QStringLiteral("aRdFormular"), QStringLiteral("Чтение формуляров БМК"), QStyle::SP_FileDialogInfoView,
        [this] {
            status23_[0]->clear();
            ex_.readBlock(TBlockId::FormularBmk);
        },
        linkedOnly);
    // The settings window's read, from here too.
    addBlockAction(
        QStringLiteral("aRdParam"), QStringLiteral("Читать параметры БМК"), QStyle::SP_ArrowDown,
        [this] {
            // Panel 1 is cleared both here and in the settings window, because the read started
            // here reports on that window as well. Its progress bar starts only if readBlock
            // returns true; a refused read leaves no bar standing.
            setStatusText(1, {});
            ex_.text(TFormId::bmk_param, -1, 1, {});
            if (ex_.readBlock(TBlockId::ParamBmk))
                ex_.progress(TFormId::bmk_param, -1, 6, 14);
        },
        linkedOnly);
    ADD_BMK_WORK_ACTIONS(*this);

    aKoefTch = new QAction(BMK_KOEF_TCH_ACTION, this);
    aKoefTch->setObjectName(QStringLiteral("aKoefTch"));
    aKoefTch->setCheckable(true);
    // Switching on shows the last known value at once and asks for a fresh one; switching off only
    // hides the label, and readKoefTch then does nothing because it checks the toggle.
    connect(aKoefTch, &QAction::toggled, this, [this](bool on) {
        lblKoef->setVisible(on);
        if (on)
            readKoefTch();
    });
    controlMenu()->addSeparator();
    controlMenu()->addAction(aKoefTch);

    QMenu* view = menuBar()->addMenu(QStringLiteral("Вид"));
    struct TView {
        const char* name;
        const char* caption;
        std::function<void()> run;
    };
    // The block entries name a kind of block, not a slot. openBlock looks the slot up at the
    // moment of the click, so the entries need no update when the fitted blocks change.
    const TView views[] = {
        {"aViewBmkParam", "ТЧ БМК", [this] { open(TFormId::bmk_param); }},
        {"aViewBmkPrd", "БМК ПРД", [this] { open(TFormId::bmk_prd); }},
        {"aViewBmkPrm", "БМК ПРМ", [this] { open(TFormId::bmk_prm); }},
        {"aViewBmkPaPrm", "БМК ПА ПРМ", [this] { open(TFormId::bmk_pa_prm); }},
        {"aViewUm", "Блок УМ", [this] { openBlock(TBmkBlock::um, {}); }},
        {"aViewVch1", "Блок ВЧ1", [this] { openBlock(TBmkBlock::vch1, {}); }},
        {"aViewVch2", "Блок ВЧ2", [this] { openBlock(TBmkBlock::vch2, {}); }},
    };
    for (const TView& v : views) {
        auto* a = new QAction(QString::fromUtf8(v.caption), this);
        a->setObjectName(QString::fromLatin1(v.name));
        // The connection keeps its own copy of the function, which matters because the views array
        // ends with this method.
        connect(a, &QAction::triggered, this, v.run);
        view->addAction(a);
    }
}

void Tbmk_context_form::buildTree()
{
    // A second build would double both the nodes and the signal connections.
    if (tree_->topLevelItemCount() > 0)
        return;
    const QSignalBlocker quiet(tree_);
    // parentAt holds the latest item seen on each level. A node of level 2 is hung under
    // parentAt[1], so the table must list a parent before its children and use levels 0 to 2 only.
    std::array<QTreeWidgetItem*, 3> parentAt{};
    std::vector<QTreeWidgetItem*> inOrder;
    for (const TBmkTreeNodeDef& n : BMK_TREE_NODES) {
        QTreeWidgetItem* item =
            n.level == 0 ? new QTreeWidgetItem(tree_) : new QTreeWidgetItem(parentAt[size_t(n.level - 1)]);
        item->setText(0, QString::fromUtf8(n.text));
        item->setData(0, ROLE_WINDOW, int(n.opens));
        parentAt[size_t(n.level)] = item;
        inOrder.push_back(item);
    }
    tree_->expandAll();
    // The start node is selected before the signals are connected, so building the tree opens no
    // window.
    tree_->setCurrentItem(inOrder[size_t(BMK_TREE_START_NODE)]);
    connect(tree_, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* now, QTreeWidgetItem* before) {
        // Leaving a node is allowed only towards another node.
        if (!now && before) {
            // Putting the selection back would itself raise currentItemChanged and reopen the
            // node, hence the blocked signals.
            const QSignalBlocker q(tree_);
            tree_->setCurrentItem(before);
            return;
        }
        openNode(now);
    });
    // Clicking the node that is already current raises no currentItemChanged, so this handler
    // covers that case. Comparing with the item noted at the press keeps a click on a new node
    // from opening its window twice, once for the change and once for the click.
    connect(tree_, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) {
        // A click on the node that was selected already opens it again.
        if (item && item == currentBeforePress_)
            openNode(item);
    });
}

bool Tbmk_context_form::eventFilter(QObject* watched, QEvent* e)
{
    // The press is seen here before the tree handles it, so currentItem() is still the old
    // selection. The event is then passed on, or the tree would not react to the click.
    if (watched == tree_->viewport() && e->type() == QEvent::MouseButtonPress)
        currentBeforePress_ = tree_->currentItem();
    return TBlockForm::eventFilter(watched, e);
}

QTreeWidgetItem* Tbmk_context_form::interfacesNode() const
{
    // The node is found by its text, so the caption in BMK_TREE_NODES and BMK_TREE_INTERFACES must
    // stay equal; callers must expect null.
    const auto found = tree_->findItems(QString::fromUtf8(BMK_TREE_INTERFACES), Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

QString Tbmk_context_form::statusText(int panel) const
{
    if (panel >= 2 && panel <= 3)
        return status23_[size_t(panel - 2)]->text();
    return TBlockForm::statusText(panel);
}

QList<TBlockId> Tbmk_context_form::openReads() const
{
    return {TBlockId::ContextBmk, TBlockId::FormularBmk};
}

void Tbmk_context_form::opened()
{
    TBlockForm::opened();
    readKoefTch();
}

void Tbmk_context_form::showStored()
{
    REFRESH_CONTEXT();
    REFRESH_FORMULARS();
}

void Tbmk_context_form::recordChanged(TBlockId block, int)
{
    switch (block) {
    case TBlockId::ContextBmk:
        REFRESH_CONTEXT();
        status23_[1]->setText(BMK_CONTEXT_STATUS);
        break;
    case TBlockId::FormularBmk:
        REFRESH_FORMULARS();
        hideProgress();
        setStatusText(0, BMK_FORMULARS_PANEL0);
        status23_[0]->setText(BMK_FORMULARS_PANEL2);
        break;
    case TBlockId::ParamBmk:
        // The configured kinds changed: the comparison follows them.
        REFRESH_FORMULARS();
        break;
    case TBlockId::KoefPrm2: {
        // The new coefficient is written to the file straight away, so the next window built on
        // this folder starts with it.
        koefTch_ = BMK_KOEF_PRM2(image_.KOEF_PRM2);
        SAVE_BMK_TCH(koefFile_, koefTch_);
        showKoefTch();
        break;
    }
    default:
        break;
    }
}

void Tbmk_context_form::REFRESH_CONTEXT()
{
    const TContext& c = image_.CONTEXT_BMK;
    const TBmkContextView v = BMK_CONTEXT_VIEW(c);
    setTextIfChanged(lblVersion, v.version);
    setTextIfChanged(lblMode, v.mode);
    // When the rule asks for it, the settings are read again; their arrival makes recordChanged
    // compare the slots anew.
    if (BMK_CONDITION_REREAD(c.CONDITION.SUPER, lastCondition_, linked(), saveRunActive()))
        ex_.readBlock(TBlockId::ParamBmk);
    ledMode->SetLed(v.lamp);
    setTextIfChanged(lblCondition, v.condition);
    showBits(clAlarm, v.alarm);
    showBits(clWarning, v.warning);
    // The lists in the group appear and disappear with their words, so the height is taken from
    // the view rather than left to the layout.
    gbSuper->setFixedHeight(v.groupHeight);
    shown_ = v;
    // The work and idle actions are enabled by the mode in this context, so they are judged again
    // after each refresh.
    updateActions();
}

void Tbmk_context_form::REFRESH_FORMULARS()
{
    const auto v = BMK_FORMULARS_VIEW(image_.FORMULARS_BMK, image_.PARAM_BMK);
    if (!v)
        return; // nothing fitted reported: the panel and the tree stay as they were
    formulars_ = v;
    // The names go back into the shared image, so this refresh changes data that other users of
    // the image can read.
    image_.GETNAME_BMK = v->names;
    image_.GETPARAMNAME_BMK = v->paramNames;
    for (size_t s = 0; s < N_SLOTS_BMK; ++s) {
        const TBmkSlotView& sv = v->slotViews[s];
        pan_slot[s]->setText(sv.button);
        if (sv.buttonColor)
            setTextColor(pan_slot[s], *sv.buttonColor);
        lbl_slot[s]->setText(sv.label);
        if (sv.labelColor)
            setTextColor(lbl_slot[s], *sv.labelColor);
    }
    if (QTreeWidgetItem* node = interfacesNode()) {
        // Deleting the selected child moves the selection. With signals on, that would reach
        // openNode and open a window in the middle of a refresh.
        const QSignalBlocker quiet(tree_);
        // This must be asked before the children are deleted, while the current item still has its
        // parent.
        const bool inside = tree_->currentItem() && tree_->currentItem()->parent() == node;
        // takeChildren hands over ownership of the removed items, so they have to be deleted here.
        qDeleteAll(node->takeChildren());
        for (const TBmkTreeEntry& e : v->tree) {
            auto* child = new QTreeWidgetItem(node);
            child->setText(0, e.text);
            child->setData(0, ROLE_WINDOW, int(TBmkWindow::none));
            child->setData(0, ROLE_SLOT, e.slot);
            child->setData(0, ROLE_KIND, int(e.kind));
        }
        node->setExpanded(true);
        if (inside) // the selected child went: its parent is selected instead
            tree_->setCurrentItem(node);
        // The noted item may be one of the children just deleted; a stale pointer could equal a
        // new item's address.
        currentBeforePress_ = nullptr;
    }
}

// Looks the write up by command id and function code, then reports its text to the window and
// panel named in the ticket. A pair without a ticket is ignored. A follow-up is stored as the name
// of a read command, translated into a block and read on the slot that was written.
void Tbmk_context_form::TICKET_BMK(const QString& id, uint8_t func, int slot)
{
    const TBmkTicket* t = BMK_TICKET(id, func);
    if (!t)
        return;
    ex_.text(t->window, slot, t->panel, QString::fromUtf8(t->text));
    if (t->hideProgress)
        ex_.hideProgress(t->window, slot);
    if (t->followUp)
        if (const TBlockDef* b = BLOCK_BY_READ(QString::fromLatin1(t->followUp)))
            ex_.readBlock(b->id, slot);
}

void Tbmk_context_form::open(TFormId form, const QString& caption, int slot)
{
    // The one gate for all windows opened from here: nothing opens during a save run or before the
    // program has set openWindow.
    if (saveRunActive() || !openWindow)
        return;
    openWindow(form, caption, slot);
}

void Tbmk_context_form::openBlock(TBmkBlock b, const QString& caption)
{
    // A negative slot means that no slot was found for this block, and then no window opens.
    const int slot = BMK_SLOT_OF_BLOCK(image_.FORMULARS_BMK, image_.PARAM_BMK, b);
    if (const auto form = BMK_BLOCK_FORM(b); form && slot >= 0)
        open(*form, caption, slot);
}

// A node with a fixed window opens it directly. Otherwise it must be a child of the interfaces
// node, whose slot and kind together select the form.
void Tbmk_context_form::openNode(QTreeWidgetItem* item)
{
    if (!item)
        return;
    if (const auto form = formOfWindow(TBmkWindow(item->data(0, ROLE_WINDOW).toInt()))) {
        open(*form);
        return;
    }
    // Without this check, a node that carries no slot would read as slot 0, since an empty
    // QVariant converts to 0.
    if (!item->parent() || item->parent() != interfacesNode())
        return;
    const int slot = item->data(0, ROLE_SLOT).toInt();
    const auto kind = uint8_t(item->data(0, ROLE_KIND).toUInt());
    if (const auto form = BMK_BLOCK_FORM(BMK_BLOCK_OF_SLOT(slot, kind)))
        open(*form, item->text(0), slot);
}

void Tbmk_context_form::openSlotButton(int slot)
{
    // formulars_ stays empty until a usable formulars view has come, so the buttons open nothing
    // before that.
    if (!formulars_ || slot < 0 || slot >= int(N_SLOTS_BMK))
        return;
    const TBmkSlotView& sv = formulars_->slotViews[size_t(slot)];
    if (const auto form = BMK_BLOCK_FORM(BMK_SLOT_BUTTON_OPENS(slot, sv)))
        open(*form, sv.button.trimmed(), slot);
}

void Tbmk_context_form::changeEvent(QEvent* e)
{
    TBlockForm::changeEvent(e);
    // The coefficient is read again each time the window becomes the active one.
    if (e->type() == QEvent::ActivationChange && isActiveWindow())
        readKoefTch();
}

void Tbmk_context_form::readKoefTch()
{
    // The pointer test covers calls made before buildActions has created the toggle.
    if (aKoefTch && aKoefTch->isChecked() && linked() && !saveRunActive())
        ex_.readBlock(TBlockId::KoefPrm2);
}

void Tbmk_context_form::showKoefTch()
{
    lblKoef->setText(BMK_KOEF_TEXT(koefTch_));
}
