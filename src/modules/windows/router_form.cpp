/*
 * Shows the routing table in a grid and lets the engineer edit it, read it from the control unit
 * and write it back. TRouterEditor holds the grid, the selection and the typing state; the table
 * model, the delegate, the lists below the grid and the actions only mirror it. Clicks and keys
 * are caught by an event filter and passed to the editor, whose signals then bring the view up to
 * date through gridChanged, rowChanged, editChanged and userEdited. Stored records enter by
 * refreshFromImage and leave by aWriteRouter. The editor must outlive the model and the widgets
 * that refer to it.
 */
#include "modules/windows/router_form.h"
#include "exchange/exchange.h"
#include "exchange/windows/bgr.h"
#include "model/device_image.h"
#include "modules/indication_cross.h"
#include "modules/routing_editor.h"
#include "modules/routing_plan.h"

#include <QAbstractTableModel>
#include <QAction>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>
#include <limits>

namespace {

// Columns of the view: the row caption, the input name, then the outputs.
constexpr int FIXED_COLUMNS = 2;
const QColor EDIT_BACKGROUND(255, 250, 200);
// True for the cell being edited.
constexpr int EDIT_CELL_ROLE = Qt::UserRole + 1;
// The disabled commands of a cell that also shows routes, drawn greyed after them.
constexpr int DISABLED_PART_ROLE = Qt::UserRole + 2;
const QColor DISABLED_TEXT(140, 140, 140);

// Draws the cell being edited apart from its selected row: its own
// background and a frame, so the typed text and its cursor stand out. A cell
// holding routes and disabled commands shows the disabled ones greyed after
// the routes.
class TEditCellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // The base class paints the cell first in both branches, and the extras go on top. The painter
    // state is saved and restored around them because the view uses the same painter for the cells
    // that follow.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        if (!index.data(EDIT_CELL_ROLE).toBool()) {
            QStyledItemDelegate::paint(p, option, index);
            const QString disabled = index.data(DISABLED_PART_ROLE).toString();
            if (!disabled.isEmpty()) {
                // A copy of the option is filled as the base class fills its own, so that o.text
                // and the font metrics match the route text just drawn. The greyed part then
                // starts at the text margin plus the width of that text and one space.
                QStyleOptionViewItem o(option);
                initStyleOption(&o, index);
                const int margin = o.widget ? o.widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + 1 : 4;
                const int x = margin + o.fontMetrics.horizontalAdvance(o.text + QLatin1Char(' '));
                p->save();
                p->setPen(DISABLED_TEXT);
                p->drawText(o.rect.adjusted(x, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, disabled);
                p->restore();
            }
            return;
        }
        QStyleOptionViewItem o(option);
        // With the selected state left on, the base class would paint the selection highlight over
        // the edit background.
        o.state &= ~QStyle::State_Selected;
        p->fillRect(o.rect, EDIT_BACKGROUND);
        QStyledItemDelegate::paint(p, o, index);
        p->save();
        p->setPen(QPen(QColor(40, 40, 40), 2));
        // The pen is 2 wide and straddles its line, so moving the rectangle in by 1 keeps the
        // whole frame inside the cell, and repainting a neighbour cannot cut it.
        p->drawRect(QRectF(o.rect).adjusted(1, 1, -1, -1));
        p->restore();
    }
};

// The picture of a routing device (code 1…10): a small lamp in the colour the
// indication panel draws that device's connections in, so the two windows
// read alike.
const QIcon& devicePicture(int index)
{
    // Built once, on the first call, and kept for the life of the program. Pixmaps need a running
    // GUI application, so nothing may call this before one exists.
    static const std::array<QIcon, CROSS_DEVICES> pictures = [] {
        std::array<QIcon, CROSS_DEVICES> out;
        for (int i = 0; i < CROSS_DEVICES; ++i) {
            QPixmap pm(16, 16);
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QColor(60, 60, 60));
            p.setBrush(bgrColor(CROSS_INPUT_COLOUR(i)));
            p.drawRoundedRect(QRectF(2.5, 2.5, 11, 11), 2, 2);
            out[size_t(i)] = QIcon(pm);
        }
        return out;
    }();
    static const QIcon none;
    // The index counts from 0 here. A value outside 0…CROSS_DEVICES-1 gives the empty icon, so a
    // caller may pass on the index of a row or column that has no device.
    return index >= 0 && index < CROSS_DEVICES ? pictures[size_t(index)] : none;
}

// Content x the editor expects for a view column: the editor measures the
// output columns from the end of the two fixed ones, whatever width the user
// gave the columns on screen.
int editorX(int viewColumn)
{
    // The view reports column -1 for a click to the right of the last one. Half of the largest int
    // lies past the grid and still leaves room for the editor to add to it without overflow.
    if (viewColumn < 0)
        return std::numeric_limits<int>::max() / 2; // beyond every column
    if (viewColumn < FIXED_COLUMNS)
        return 0;
    // The added 1 puts the point just inside the column rather than on its border. View column 4,
    // for example, is the third output and gives the two fixed widths plus 2 * ROUTER_COLUMN_WIDTH
    // + 1.
    return ROUTER_ROW_CAPTION_WIDTH + ROUTER_NAME_WIDTH + (viewColumn - FIXED_COLUMNS) * ROUTER_COLUMN_WIDTH + 1;
}

} // namespace

// The grid as a table model over the editor: what each cell shows, the row's
// derived check mark (display only) and the device pictures.
class TRouterGridModel : public QAbstractTableModel {
public:
    explicit TRouterGridModel(const TRouterEditor& editor, QObject* parent)
        : QAbstractTableModel(parent), e_(editor) { }

    // A table has no child items, so a valid parent has no rows; the same holds for the columns
    // below.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : e_.grid().rows(); }
    int columnCount(const QModelIndex& parent = {}) const override
    {
        return parent.isValid() ? 0 : FIXED_COLUMNS + e_.grid().columns();
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
    }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid())
            return {};
        const TRouterGrid& g = e_.grid();
        const int row = index.row(), column = index.column();
        // The editor counts outputs from 1, so view column 2 is output 1. For the two fixed
        // columns this gives -1 and 0, which is why the roles below test the column before they
        // use it.
        const int out = column - FIXED_COLUMNS + 1;
        switch (role) {
        case Qt::DisplayRole:
            if (column == 0)
                return ROUTER_ROW_NUMBER(row);
            if (column == 1)
                return ROUTER_ROW_NAME(g, row);
            // A cell without routes shows its disabled commands, greyed.
            if (const QString text = e_.cellText(row, out); !text.isEmpty())
                return text;
            return e_.disabledText(row, out);
        case Qt::ForegroundRole:
            // Grey applies only where DisplayRole fell back to the disabled text. A cell with both
            // kinds keeps its routes in the normal colour, and the delegate adds the rest through
            // DISABLED_PART_ROLE.
            if (column >= FIXED_COLUMNS && e_.cellText(row, out).isEmpty() && !e_.disabledText(row, out).isEmpty())
                return QBrush(DISABLED_TEXT);
            return {};
        case DISABLED_PART_ROLE:
            if (column >= FIXED_COLUMNS && !e_.cellText(row, out).isEmpty())
                return e_.disabledText(row, out);
            return {};
        case Qt::ToolTipRole:
            if (column >= FIXED_COLUMNS)
                if (const QString d = e_.disabledText(row, out); !d.isEmpty())
                    return QStringLiteral("Отключено: ") + d;
            return {};
        case Qt::CheckStateRole:
            if (column == 0)
                return e_.checked(row) ? Qt::Checked : Qt::Unchecked;
            return {};
        case Qt::DecorationRole:
            if (column == 0)
                return devicePicture(ROUTER_ROW_PICTURE(g, row));
            return {};
        case Qt::BackgroundRole:
        case EDIT_CELL_ROLE: {
            // Both roles depend on the same test, so the background and the delegate's frame
            // cannot disagree about which cell is being edited.
            const bool edited = e_.editing() && row == e_.editRow() && column - FIXED_COLUMNS + 1 == e_.editColumn();
            if (role == EDIT_CELL_ROLE)
                return edited;
            return edited ? QVariant(EDIT_BACKGROUND) : QVariant();
        }
        default:
            return {};
        }
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (orientation != Qt::Horizontal)
            return {};
        if (role == Qt::DisplayRole) {
            if (section == 0)
                return ROUTER_ROW_CAPTION;
            if (section == 1)
                return ROUTER_NAME_CAPTION;
            return ROUTER_COLUMN_CAPTION(e_.grid(), section - FIXED_COLUMNS + 1);
        }
        if (role == Qt::DecorationRole && section >= FIXED_COLUMNS)
            return devicePicture(ROUTER_COLUMN_PICTURE(e_.grid(), section - FIXED_COLUMNS + 1));
        return {};
    }

    // Nothing happens between the two calls because the editor has already changed its grid. The
    // reset only makes the view ask again for the row and column counts and for the data.
    void reset()
    {
        beginResetModel();
        endResetModel();
    }
    void rowChanged(int row)
    {
        // A row outside the present grid is ignored, since an index for it would be invalid. The
        // whole row is announced because its check mark and name may change along with its cells.
        if (row >= 0 && row < rowCount())
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    }
    void cellChanged(int row, int outColumn)
    {
        // Turns the editor's output number, counted from 1, into a view column: output 1 becomes
        // column 2.
        const int column = outColumn - 1 + FIXED_COLUMNS;
        if (row >= 0 && row < rowCount() && column < columnCount())
            emit dataChanged(index(row, column), index(row, column));
    }

private:
    // Not owned. The form deletes this model before its editor goes.
    const TRouterEditor& e_;
};

Trouter_form::Trouter_form(TExchange& ex, QWidget* parent)
    : TBlockForm(ex, TFormId::router, QStringLiteral("Таблица маршрутизации"), QStringLiteral("aCloseRouter"), parent)
    , editor_(std::make_unique<TRouterEditor>())
{
    setObjectName(QStringLiteral("router_form"));

    model_ = new TRouterGridModel(*editor_, this);
    ListView1 = new QTableView(this);
    ListView1->setObjectName(QStringLiteral("ListView1"));
    ListView1->setModel(model_);
    ListView1->setItemDelegate(new TEditCellDelegate(ListView1));
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
    // The view's own editors stay off because typing goes through eventFilter into TRouterEditor,
    // which keeps the text of the cell.
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    ListView1->setShowGrid(true);
    ListView1->setSortingEnabled(false);
    ListView1->setWordWrap(false);
    ListView1->verticalHeader()->hide();
    ListView1->verticalHeader()->setDefaultSectionSize(ListView1->fontMetrics().height() + 6);
    ListView1->horizontalHeader()->setSectionsClickable(false);
    ListView1->horizontalHeader()->setHighlightSections(false);
    ListView1->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    ListView1->setContextMenuPolicy(Qt::CustomContextMenu);
    viewport_ = ListView1->viewport();
    // Two filters are needed: key events arrive at the table itself, mouse presses at its
    // viewport. eventFilter tells them apart by comparing the watched object with these two
    // pointers.
    ListView1->installEventFilter(this);
    viewport_->installEventFilter(this);

    // Below the grid, shown only when there is something in them: the records
    // of the read table that break a rule, and the disabled records.
    central_ = new QWidget(this);
    auto* column = new QVBoxLayout(central_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(ListView1, 1);
    // Builds one captioned list and hands it back through the reference. The group starts hidden;
    // showKeptAside decides from then on whether it is visible.
    auto box = [this, column](const char* name, const QString& title, QListWidget*& list) {
        auto* b = new QGroupBox(title, central_);
        b->setObjectName(QString::fromLatin1(name));
        list = new QListWidget(b);
        list->setMaximumHeight(list->fontMetrics().height() * 5 + 8);
        auto* l = new QVBoxLayout(b);
        l->addWidget(list);
        column->addWidget(b);
        b->hide();
        return b;
    };
    invalidBox_ = box("gbInvalid", QStringLiteral("Неверные записи таблицы, прочитанной из БУК"), invalidList_);
    invalidList_->setObjectName(QStringLiteral("lbInvalid"));
    disabledBox_ = box("gbDisabled", QStringLiteral("Отключённые маршруты"), disabledList_);
    disabledList_->setObjectName(QStringLiteral("lbDisabled"));
    // Several records may be picked at once; the two buttons below act on all that are selected.
    disabledList_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    auto* buttons = new QHBoxLayout;
    auto button = [this, buttons](const char* name, const QString& caption, auto run) {
        auto* b = new QPushButton(caption, disabledBox_);
        b->setObjectName(QString::fromLatin1(name));
        connect(b, &QPushButton::clicked, this, run);
        buttons->addWidget(b);
    };
    button("btEnableRoute", QStringLiteral("Включить"), [this] { editor_->enableDisabled(selectedDisabled()); });
    button("btDeleteRoute", QStringLiteral("Удалить"), [this] { editor_->deleteDisabled(selectedDisabled()); });
    buttons->addStretch(1);
    // The cast holds because box() gives each group a QVBoxLayout.
    static_cast<QVBoxLayout*>(disabledBox_->layout())->addLayout(buttons);
    // A record picked in either list selects its row in the grid.
    auto showRow = [this](QListWidgetItem* item) {
        // Items for which no grid row was found carry no data, and a click on them selects
        // nothing.
        if (item && item->data(Qt::UserRole).isValid())
            editor_->select(item->data(Qt::UserRole).toInt());
    };
    connect(invalidList_, &QListWidget::itemClicked, this, showRow);
    connect(disabledList_, &QListWidget::itemClicked, this, showRow);
    setCentralWidget(central_);

    modePanel_ = new QLabel(this);
    modePanel_->setObjectName(QStringLiteral("modePanel"));
    statusBar()->addWidget(modePanel_, 1);

    // Drives the editor's blinking at two ticks a second. editChanged starts and stops it, so it
    // runs only while a cell is being edited.
    Timer1.setInterval(500);
    connect(&Timer1, &QTimer::timeout, editor_.get(), &TRouterEditor::blink);

    // Must come before the gridChanged() call at the end of the constructor, because that leads to
    // editChanged, which uses the actions made here.
    buildActions();

    connect(editor_.get(), &TRouterEditor::gridChanged, this, &Trouter_form::gridChanged);
    // The status text describes the selected row, so a change in that row has to renew it as well
    // as the cells.
    connect(editor_.get(), &TRouterEditor::rowChanged, this, [this](int row) {
        model_->rowChanged(row);
        if (shownSelection_ == row)
            showSelection(row);
    });
    connect(editor_.get(), &TRouterEditor::editChanged, this, &Trouter_form::editChanged);
    connect(editor_.get(), &TRouterEditor::edited, this, &Trouter_form::userEdited);
    // Carries selection moves made in the view itself, such as by the arrow keys, to the editor.
    // It has to follow setModel, which gives the view a new selection model.
    connect(
        ListView1->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
            editor_->select(current.isValid() ? std::optional<int>(current.row()) : std::nullopt);
        });
    connect(ListView1, &QWidget::customContextMenuRequested, this,
        [this](const QPoint& at) { pmGrid->popup(ListView1->viewport()->mapToGlobal(at)); });

    // Brings the column widths, lists, actions and mode text in line with the editor once by hand,
    // since no signal has reached this window yet.
    gridChanged();
    // The frame's progress bar goes to its place on the tool bar now, hidden,
    // rather than lying over the menu until a transfer first shows it.
    setProgress(0, 1);
    hideProgress();
    resize(1080, 800);
}

Trouter_form::~Trouter_form()
{
    // The grid, its model and the lists' buttons reach the editor: they go
    // before it does.
    disconnect(editor_.get(), nullptr, this, nullptr);
    // eventFilter uses editor_ and the two widgets, so it must not be entered by events sent while
    // these are being destroyed.
    ListView1->removeEventFilter(this);
    viewport_->removeEventFilter(this);
    delete central_;
    // Goes after central_, because the grid inside it still uses the model. Left to the parent,
    // the model would be deleted only after the member editor_ had gone, with its reference
    // dangling.
    delete model_;
}

void Trouter_form::buildActions()
{
    // The ZIP actions do no work here. They emit actionRequested with their own name and leave the
    // rest to whoever is connected.
    auto file = [this](const char* name, const char* caption, QStyle::StandardPixmap icon) {
        const QString n = QString::fromLatin1(name);
        addBlockAction(
            n, QString::fromUtf8(caption), icon, [this, n] { emit actionRequested(n); }, {}, fileMenu());
    };
    file("aFileLoadParam", "Загрузить параметры из ZIP файла", QStyle::SP_DialogOpenButton);
    file("aReadParamAll", "Сохранить все параметры в ZIP файл", QStyle::SP_DialogSaveButton);
    const TBlockDef& router = BLOCK(TBlockId::Router);
    addBlockAction(
        QString::fromLatin1(router.readAction), QStringLiteral("Читать таблицу маршрутизации из БУК"),
        QStyle::SP_ArrowDown, [this] { aReadRouter(); }, [this] { return linked(); });
    addBlockAction(
        QString::fromLatin1(router.writeAction), QStringLiteral("Записать таблицу маршрутизации в БУК"),
        QStyle::SP_ArrowUp, [this] { aWriteRouter(); }, [this] { return ex_.canWrite(TBlockId::Router); });
    addBlockAction(
        QStringLiteral("aVivod"), QStringLiteral("Вывести из работы"), QStyle::SP_MediaStop, [this] { ex_.aVivod(); },
        [this] { return ex_.ENABLED(QStringLiteral("aVivod")); });

    // Editing: "Войти в редактор" and "Выйти из редактора (Esc)" on the tool
    // bar, every editing action in "Редактировать" and the grid's pop-up.
    editMenu_ = menuBar()->addMenu(QStringLiteral("Редактировать"));
    pmGrid = new QMenu(this);
    pmGrid->setObjectName(QStringLiteral("pmGrid"));
    toolBar()->addSeparator();
    // Focus moves to the grid because the key filter sees only keys sent to the table; after a
    // click on the tool bar, typing might otherwise go elsewhere.
    aMode = addBlockAction(
        QStringLiteral("aMode"), QStringLiteral("Войти в редактор"), QStyle::SP_FileDialogDetailedView,
        [this] {
            editor_->aMode();
            ListView1->setFocus();
        },
        {}, editMenu_);
    aMode->setCheckable(true);
    aStop = addBlockAction(
        QStringLiteral("aStop"), QStringLiteral("Выйти из редактора (Esc)"), QStyle::SP_DialogCancelButton,
        [this] { editor_->escape(); }, {}, editMenu_);
    // Works when no cell is being edited or the focus is elsewhere in the window. While a cell is
    // edited in the focused grid, eventFilter claims the key first, and editKey makes the same
    // escape() call.
    aStop->setShortcut(QKeySequence(Qt::Key_Escape));
    // These actions get no shortcut. The keys named in their captions are handled by editKey, and
    // only while a cell is being edited.
    auto edit = [this](const char* name, const QString& caption, std::function<void()> run) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [run = std::move(run)] { run(); });
        editMenu_->addAction(a);
        return a;
    };
    aEnter = edit("aEnter", QStringLiteral("Ввод(Enter)"), [this] { editor_->enter(); });
    aDelete = edit("aDelete", QStringLiteral("Удалить символ(BkSpace)"), [this] { editor_->backspace(); });
    aClear = edit("aClear", QStringLiteral("Очистить ячейку(Space)"), [this] { editor_->clearCell(); });
    editMenu_->addSeparator();
    aNewTable_ = edit("aNewTable", QStringLiteral("Со&здать таблицу  маршрутизации"), [this] { aNewTable(); });
    editMenu_->addSeparator();
    // Run when an action is triggered, so it uses the row selected at that moment. Without a
    // selection it gives an empty list.
    auto selectedRow = [this] {
        const std::optional<int> row = editor_->selectedRow();
        return row ? editor_->grid().disabledAt(*row) : std::vector<int>{};
    };
    aEnableRoute = edit("aEnableRoute", QStringLiteral("Включить отключённый маршрут"),
        [this, selectedRow] { editor_->enableDisabled(selectedRow()); });
    aDeleteRoute = edit("aDeleteRoute", QStringLiteral("Удалить отключённый маршрут"),
        [this, selectedRow] { editor_->deleteDisabled(selectedRow()); });
    // The pop-up shares its QAction objects with the menu, so enabling or disabling one in
    // editChanged takes effect in both places.
    for (QAction* a : {aMode, aStop, aEnter, aDelete, aClear})
        pmGrid->addAction(a);
    pmGrid->addSeparator();
    pmGrid->addAction(aNewTable_);
    pmGrid->addSeparator();
    pmGrid->addAction(aEnableRoute);
    pmGrid->addAction(aDeleteRoute);
}

// ---------------------------------------------------------------- the frame

QList<TBlockId> Trouter_form::openReads() const
{
    return {TBlockId::Param, TBlockId::Router};
}

void Trouter_form::showStored()
{
    // With no stored table the grid is left as it is rather than refreshed from zero bytes.
    if (ex_.image().ROUTER.COUNT > 0)
        refreshFromImage();
}

void Trouter_form::recordChanged(TBlockId block, int slot)
{
    (void)slot;
    // The read on opening also brings the parameters record, which does not alter the grid. There
    // is a single routing table, so the slot plays no part.
    if (block == TBlockId::Router)
        refreshFromImage();
}

// A trial decode that leaves the editor and its grid untouched. On failure it also posts the
// reason to the status bar, so it is more than a plain test.
bool Trouter_form::DECODES(const TRouterImage& image)
{
    const TRouterGridDecode d = REFRESH_ROUTE(image.BUF.data(), image.COUNT);
    if (!d.OK)
        noteAfterAnswer(ROUTER_FAILED_TEXT(d.WHY));
    return d.OK;
}

void Trouter_form::refreshFromImage()
{
    // The editor decodes the stored bytes and reports by signals. The note is checked instead of
    // the result because it can also tell of skipped records in a table that was otherwise
    // accepted.
    const TRouterImage& r = ex_.image().ROUTER;
    QString note;
    editor_->refresh(r.BUF.data(), r.COUNT, &note);
    if (!note.isEmpty())
        noteAfterAnswer(note);
}

// The zero timer puts the text off until control returns to the event loop. Naming this window as
// the context drops the call if the window is destroyed first, and the text is captured by value
// because the caller's string is gone by then.
void Trouter_form::noteAfterAnswer(const QString& text)
{
    // The controller writes its read texts right after the record; the note
    // (a table that could not be decoded, records skipped) is the one to see.
    QTimer::singleShot(0, this, [this, text] { setStatusText(1, text); });
}

// ---------------------------------------------------------------- commands

void Trouter_form::aReadRouter()
{
    // An open cell is closed first, since the answer rebuilds the grid under it.
    editor_->endEdit();
    readBlock(TBlockId::Router);
}

// The order matters: close the cell, encode, report a refusal, ask about lost records, and only
// then send. A table that cannot be encoded therefore never raises the question.
void Trouter_form::aWriteRouter()
{
    editor_->endEdit();
    const TRouterImage& stored = ex_.image().ROUTER;
    // Invalid records of the read table cannot go back; the table is encoded
    // without them, and sent only when the engineer agrees to lose them.
    TRouterGrid grid = editor_->grid();
    // Counted before the clear, which touches only this copy. The editor keeps its invalid
    // records, so they stay listed if the engineer answers no.
    const int invalid = int(grid.INVALID.size());
    grid.INVALID.clear();
    QByteArray table;
    // A set result is a refusal and ends the write; an empty one means that table holds the bytes
    // to send. The stored image is handed in along with the edited grid.
    if (const TPackResult refused = ROUTER_WRITE_TABLE(grid, stored.BUF.data(), stored.COUNT, table)) {
        showRefusal(*refused);
        if (TPrompter* p = ex_.prompter())
            p->error(refused->text());
        return;
    }
    // Without a prompter nobody can agree to the loss, so nothing is sent.
    if (invalid > 0) {
        TPrompter* p = ex_.prompter();
        if (!p || !p->askYesNo(windowTitle(), ROUTER_DROP_QUESTION(invalid)))
            return;
    }
    writeBlock(TBlockId::Router, table);
}

void Trouter_form::aNewTable()
{
    // treeEntries is supplied from outside the form; until it is set there is nothing to plan
    // from, and the command does nothing.
    if (!treeEntries)
        return;
    const TDeviceImage& d = ex_.image();
    TRouterPlanInput in;
    in.interfaces = treeEntries(QStringLiteral("ИНТЕРФЕЙСЫ"));
    in.parameters = treeEntries(QStringLiteral("ПАРАМЕТРЫ"));
    in.param = d.PARAM_;
    in.firmware = d.CONTEXT.VERSION;
    const std::optional<TRouterPlan> plan = DEFAULT_ROUTER_PLAN(in);
    if (!plan)
        return;
    TPrompter* prompter = ex_.prompter();
    // Without a prompter the answer counts as no. The "[*]" in the title is Qt's place for the
    // modified mark and would show up literally in a message box.
    const bool fill = prompter && prompter->askYesNo(windowTitle().remove(QStringLiteral("[*]")), ROUTER_FILL_QUESTION);
    const QByteArray image = plan->image(fill);
    QString why;
    // The plan is turned into the same byte form as a table read from the unit and loaded by the
    // same decoder. If that fails, the reason goes to panel 0 and the table is not marked as
    // edited.
    if (!editor_->refresh(reinterpret_cast<const uint8_t*>(image.constData()), int(image.size()), &why)) {
        setStatusText(0, why);
        return;
    }
    // Called directly because refresh also loads tables read from the unit, which are not the
    // engineer's edits.
    userEdited();
    if (fill && !plan->DROPPED.isEmpty()) {
        setStatusText(0, plan->DROPPED.join(QStringLiteral("; ")));
        if (prompter)
            prompter->information(plan->DROPPED.join(QLatin1Char('\n')));
    }
}

// ---------------------------------------------------------------- showing the editor

QString Trouter_form::modeText() const
{
    // The label is the only copy of this text here; editChanged keeps it up to date.
    return modePanel_->text();
}

void Trouter_form::userEdited()
{
    // Every change the engineer makes to the table arrives here, and only
    // such a change.
    markEdited(TBlockId::Router);
    showKeptAside();
    updateDisabledActions();
}

void Trouter_form::showKeptAside()
{
    const TRouterGrid& g = editor_->grid();
    // Both lists are rebuilt from nothing each time, so any selection in them is lost.
    invalidList_->clear();
    for (const TRouterSkipped& bad : g.INVALID) {
        auto* item = new QListWidgetItem(ROUTER_INVALID_TEXT(g, bad), invalidList_);
        if (const std::optional<int> row = ROUTER_SKIPPED_ROW(g, bad))
            item->setData(Qt::UserRole, *row);
    }
    invalidBox_->setVisible(!g.INVALID.empty());
    disabledList_->clear();
    // Items go in by the order of g.DISABLED, so list row k stands for record k. selectedDisabled
    // relies on this; sorting or filtering the list would make the buttons act on the wrong
    // records.
    for (size_t k = 0; k < g.DISABLED.size(); ++k) {
        auto* item = new QListWidgetItem(ROUTER_DISABLED_TEXT(g, g.DISABLED[k]), disabledList_);
        item->setForeground(DISABLED_TEXT);
        // One disabled record can belong to several rows; a click on it goes to the first.
        const std::vector<int> rows = g.disabledRows(int(k));
        if (!rows.empty())
            item->setData(Qt::UserRole, rows.front());
    }
    disabledBox_->setVisible(!g.DISABLED.empty());
}

// Returns list rows, which are also indices into the grid's DISABLED. They hold only until the
// lists are next rebuilt, so they are fetched anew for each command.
std::vector<int> Trouter_form::selectedDisabled() const
{
    std::vector<int> out;
    for (const QModelIndex& i : disabledList_->selectionModel()->selectedRows())
        out.push_back(i.row());
    return out;
}

void Trouter_form::updateDisabledActions()
{
    // The two actions need a selected row with at least one disabled record, and they stay off
    // while a cell is being edited.
    const std::optional<int> row = editor_->selectedRow();
    const bool any = !editor_->editing() && row && !editor_->grid().disabledAt(*row).empty();
    aEnableRoute->setEnabled(any);
    aDeleteRoute->setEnabled(any);
}

void Trouter_form::gridChanged()
{
    // The remembered cell belongs to the old grid. It is dropped first so that editChanged below
    // does not redraw a cell at those coordinates in the new one.
    shownEdit_.reset();
    model_->reset();
    // Widths are set again after each reset because the number of outputs may have changed; widths
    // the user dragged are lost with it.
    QHeaderView* h = ListView1->horizontalHeader();
    h->resizeSection(0, ROUTER_ROW_CAPTION_WIDTH);
    h->resizeSection(1, ROUTER_NAME_WIDTH);
    for (int c = FIXED_COLUMNS; c < model_->columnCount(); ++c)
        h->resizeSection(c, ROUTER_COLUMN_WIDTH);
    showKeptAside();
    editChanged();
}

void Trouter_form::editChanged()
{
    // Redraw the cell that was being edited and the one that is now.
    if (shownEdit_)
        model_->cellChanged(shownEdit_->first, shownEdit_->second);
    shownEdit_.reset();
    const bool editing = editor_->editing();
    if (editing) {
        shownEdit_ = std::make_pair(editor_->editRow(), editor_->editColumn());
        model_->cellChanged(editor_->editRow(), editor_->editColumn());
    }

    // Starting a timer that is already running would begin its interval again, so frequent
    // editChanged signals would keep putting off the next blink.
    if (editing && !Timer1.isActive())
        Timer1.start();
    else if (!editing)
        Timer1.stop();

    {
        const QSignalBlocker quiet(aMode);
        aMode->setChecked(editor_->modeChecked());
    }
    aMode->setEnabled(editor_->modeEnabled());
    for (QAction* a : {aStop, aEnter, aDelete, aClear})
        a->setEnabled(editor_->editActionsEnabled());
    modePanel_->setText(editor_->modeText());
    updateDisabledActions();

    const std::optional<int> selected = editor_->selectedRow();
    // shownSelection_ is what the window last showed. Comparing with it leaves the view and the
    // status text alone when only the typed text or the cursor has changed.
    if (selected != shownSelection_) {
        if (selected) {
            // Without the blocker, currentRowChanged would call select on the editor again while
            // its own change is still being shown.
            const QSignalBlocker quiet(ListView1->selectionModel());
            const QModelIndex at = model_->index(*selected, editing ? editor_->editColumn() - 1 + FIXED_COLUMNS : 0);
            ListView1->selectionModel()->setCurrentIndex(
                at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ListView1->scrollTo(at); // a row picked from a list below may lie out of sight
        }
        showSelection(selected);
    }
    // Runs even if the row is unchanged, because the edit can move to another output of the same
    // row that is out of sight.
    if (editing)
        ListView1->scrollTo(model_->index(editor_->editRow(), editor_->editColumn() - 1 + FIXED_COLUMNS));
}

// Also records that nothing is selected; the text of the last row then stays in panel 1.
void Trouter_form::showSelection(std::optional<int> row)
{
    shownSelection_ = row;
    if (row)
        setStatusText(1, ROUTER_ROW_STATUS(editor_->grid(), *row));
}

// ---------------------------------------------------------------- keys and clicks

bool Trouter_form::editKey(int key, const QString& text)
{
    switch (key) {
    case Qt::Key_Escape:
        editor_->escape();
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        editor_->enter();
        return true;
    case Qt::Key_Backspace:
        editor_->backspace();
        return true;
    case Qt::Key_Space:
        editor_->clearCell();
        return true;
    default:
        break;
    }
    for (QChar c : text)
        editor_->key(c); // digits and "," are typed, anything else is ignored
    // Arrows and other keys without text count as handled too, so they cannot move the view to
    // another row while a cell is open.
    return true;
}

bool Trouter_form::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == ListView1 && e->type() == QEvent::KeyPress && editor_->editing()) {
        // While a cell is being edited every key belongs to it.
        auto* k = static_cast<QKeyEvent*>(e);
        return editKey(k->key(), k->text());
    }
    // Qt sends this event before it looks for a shortcut. Accepting it makes the key arrive as an
    // ordinary key press, handled above; otherwise Esc would trigger the aStop action instead.
    if (watched == ListView1 && e->type() == QEvent::ShortcutOverride && editor_->editing()) {
        e->accept(); // keys typed into the cell are not shortcuts
        return true;
    }
    if (watched == viewport_ && e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        // Other buttons pass through to the base class, so a right click still opens the pop-up
        // menu.
        if (m->button() == Qt::LeftButton) {
            const QPoint at = m->position().toPoint();
            const int row = ListView1->rowAt(at.y());
            // rowAt gives -1 below the last row, which becomes "no row" for the editor; columnAt
            // does the same past the last column, and editorX turns that into an x beyond the
            // grid.
            editor_->mouseDown(row >= 0 ? std::optional<int>(row) : std::nullopt, editorX(ListView1->columnAt(at.x())));
            ListView1->setFocus();
            return true; // the editor chose the row; the view follows it
        }
    }
    return TBlockForm::eventFilter(watched, e);
}
