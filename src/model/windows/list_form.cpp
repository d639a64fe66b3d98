/*
 * Shows the listing grid in a read-only table window and moves it to and from .3Tp files, with a
 * CSV copy written beside each saved one. The listfile functions do the file work without touching
 * widgets and return a TOutcome, whose two texts the window puts into its status panels. Model and
 * window share one TListing by reference, and its changed signal refreshes both. Grid row 0
 * supplies the column headers, so table row r is grid row r + 1 throughout.
 */
#include "model/windows/list_form.h"
#include "model/device_image.h"
#include "model/format.h"
#include "model/listing.h"
#include "model/scramble.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QProgressBar>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>

namespace {
constexpr int ROW_HEIGHT = 24;
// A width of 0 marks a column that stays in the grid and in the files but is hidden in the table.
constexpr std::array<int, LIST_COLUMNS> COLUMN_WIDTHS = {70, 370, 350, 250, 0, 0};
} // namespace

// --- Files ---

namespace listfile {

// Cuts the file name at its first dot, so "/a/dev.v2.3Tp" gives "/a/dev.csv"; dots in the folder
// part do not matter.
QString csvPathFor(const QString& path)
{
    const QFileInfo fi(path);
    const QString name = fi.fileName();
    const qsizetype dot = name.indexOf('.');
    return QDir(fi.path()).filePath((dot < 0 ? name : name.left(dot)) + QStringLiteral(".csv"));
}

// Drops the first five pieces between slashes to fit the status bar: "/home/u/a/b/c/" splits into
// "", "home", "u", "a", "b", "c", "" and leaves "c/". A path too short to leave anything is
// returned whole.
QString shortDirName(const QString& folder)
{
    const QStringList parts = folder.split('/');
    const QString rest = parts.mid(5).join('/');
    return rest.isEmpty() ? folder : rest;
}

QString offlineName(const QString& serial, const QDateTime& now)
{
    return serial + '_' + FORMATDATETIME(u"yyyy_mm_dd__hh_nn_ss", now);
}

QString buVersionLine(const TDeviceImage& d, const QLocale& loc)
{
    return VER_BU_TEXT(d.CONTEXT.VERSION, loc) + QString(5, ' ') + REV_TEXT(d.REVPUI.REV_BU, loc);
}

QString puiVersionLine(const TDeviceImage& d, const QLocale& loc)
{
    return VER_PUI_TEXT(d.REVPUI.VER, loc) + QString(4, ' ') + REV_TEXT(d.REVPUI.REV, loc);
}

TOutcome save3Tp(
    const TListing& listing, const TDeviceImage& d, const QString& path, const QDateTime& now, const QLocale& loc)
{
    const QFileInfo fi(path);
    TOutcome o;
    o.panel0 = shortDirName(fi.absolutePath() + '/');
    if (!writeListingFile(path, listing.rows())) {
        o.panel1 = QStringLiteral("Ошибка сохранения файла 3Tp");
        return o;
    }
    const QFileInfo csv(csvPathFor(path));
    // Reached only after the .3Tp has been committed, so a failure here returns ok as false while
    // the new .3Tp stays on disk. The version lines are taken from the device image because the
    // .3Tp holds only the grid.
    if (!listing.WRITETEXTCONF(csv.absolutePath(), csv.fileName(), LISTING_CAPTION, buVersionLine(d, loc),
            puiVersionLine(d, loc), now, loc)) {
        o.panel1 = QStringLiteral("Ошибка сохранения файла CSV");
        return o;
    }
    o.ok = true;
    o.panel1 = fi.fileName();
    return o;
}

TOutcome load3Tp(TListing& listing, TDeviceImage& d, const QString& path)
{
    const QFileInfo fi(path);
    // Reading goes into a local grid first, so a failed read leaves both the listing and the
    // device image as they were.
    QList<TListRow> grid;
    TOutcome o;
    if (!readListingFile(path, grid)) {
        o.panel0 = QStringLiteral("Ошибка загрузки файла : ") + fi.fileName();
        return o;
    }
    listing.setGrid(std::move(grid));
    d.FLAG_LOAD_3TP = true;
    o.ok = true;
    o.panel0 = QStringLiteral("файл из : ") + shortDirName(fi.absolutePath() + '/');
    o.panel1 = fi.fileName();
    return o;
}

} // namespace listfile

// --- Table model ---

TListingModel::TListingModel(const TListing& listing, QObject* parent) : QAbstractTableModel(parent), listing_(listing)
{
    // The listing changes first and tells afterwards, so the table is rebuilt.
    connect(&listing, &TListing::changed, this, [this] {
        beginResetModel();
        endResetModel();
    });
}

int TListingModel::rowCount(const QModelIndex& parent) const
{
    // The header row is not counted, and the clamp turns an empty grid into 0 rows instead of -1.
    // A valid parent gives 0 because table cells have no children.
    return parent.isValid() ? 0 : std::max<int>(0, int(listing_.rows().size()) - 1);
}

int TListingModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : LIST_COLUMNS;
}

QVariant TListingModel::data(const QModelIndex& index, int role) const
{
    if (role != Qt::DisplayRole || !index.isValid() || index.row() + 1 >= listing_.rows().size() ||
        index.column() >= LIST_COLUMNS)
        return {};
    // A two-line value keeps its carriage return; the table breaks the line there.
    QString text = listing_.rows()[index.row() + 1].cells[size_t(index.column())];
    // The text is a copy, so the stored cell keeps its carriage return and a later save still
    // escapes it.
    return text.replace('\r', '\n');
}

QVariant TListingModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (role != Qt::DisplayRole || o != Qt::Horizontal || section < 0 || section >= LIST_COLUMNS ||
        listing_.rows().isEmpty())
        return {};
    // The captions are part of the grid, so loading a file replaces them along with the data.
    return listing_.rows().first().cells[size_t(section)];
}

bool TListingModel::doubleHeight(int row) const
{
    return row >= 0 && row + 1 < listing_.rows().size() && listing_.rows()[row + 1].doubleHeight;
}

// --- Window ---

Tlist_form::Tlist_form(TDeviceImage& image, TListing& listing, const QString& filesDir, QWidget* parent)
    : QMainWindow(parent), image_(image), listing_(listing), filesDir_(filesDir)
{
    setObjectName(QStringLiteral("list_form"));
    setWindowTitle(QStringLiteral("Таблицы программных уставок"));

    // The model has to be created before the window connects to changed further down. Direct
    // connections run in the order they were made, so the table has been reset to the new rows by
    // the time listingChanged sets their heights.
    model_ = new TListingModel(listing, this);
    grTblParam = new QTableView(this);
    grTblParam->setObjectName(QStringLiteral("grTblParam"));
    grTblParam->setModel(model_);
    grTblParam->setSelectionBehavior(QAbstractItemView::SelectRows);
    grTblParam->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grTblParam->setWordWrap(true);
    grTblParam->verticalHeader()->hide();
    grTblParam->verticalHeader()->setDefaultSectionSize(ROW_HEIGHT);
    for (int c = 0; c < LIST_COLUMNS; ++c) {
        if (COLUMN_WIDTHS[size_t(c)] == 0)
            grTblParam->setColumnHidden(c, true);
        else
            grTblParam->setColumnWidth(c, COLUMN_WIDTHS[size_t(c)]);
    }
    setCentralWidget(grTblParam);

    aFileLoad3TpAct = new QAction(QStringLiteral("Загрузить программные уставки из файла (.3Tp)"), this);
    aFileLoad3TpAct->setObjectName(QStringLiteral("aFileLoad3Tp"));
    aFileSave3TpAct = new QAction(QStringLiteral("Сохранить программные уставки в файл (.3Tp)"), this);
    aFileSave3TpAct->setObjectName(QStringLiteral("aFileSave3Tp"));
    aCloseList = new QAction(QStringLiteral("Закрыть окно"), this);
    aCloseList->setObjectName(QStringLiteral("aCloseList"));
    connect(aFileLoad3TpAct, &QAction::triggered, this, &Tlist_form::aFileLoad3Tp);
    connect(aFileSave3TpAct, &QAction::triggered, this, &Tlist_form::aFileSave3Tp);
    // Closing through this action only hides the window, so its table and status texts are still
    // there when it is shown again.
    connect(aCloseList, &QAction::triggered, this, &QWidget::hide);

    auto* tools = addToolBar(QStringLiteral("ToolBar1"));
    tools->setObjectName(QStringLiteral("ToolBar1"));
    QMenu* file = menuBar()->addMenu(QStringLiteral("Файл"));
    for (QAction* a : {aFileLoad3TpAct, aFileSave3TpAct, aCloseList}) {
        tools->addAction(a);
        file->addAction(a);
    }
    ProgressBar1 = new QProgressBar(tools);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setMaximumWidth(200);
    // A widget placed in a toolbar is shown and hidden through the action that addWidget returns,
    // so visibility is switched on progressAction_ and not on the bar itself.
    progressAction_ = tools->addWidget(ProgressBar1);
    progressAction_->setVisible(false);

    auto* bar = statusBar();
    for (size_t i = 0; i < statusPanels_.size(); ++i) {
        statusPanels_[i] = new QLabel(bar);
        bar->addWidget(statusPanels_[i], 1);
    }

    connect(&listing, &TListing::changed, this, &Tlist_form::listingChanged);
    // The listing may already hold rows, and the signal reports only later changes, so the first
    // pass is made by hand.
    listingChanged();
    resize(1085, 600);
}

// Looks up by the object name set in the constructor, such as "aFileSave3Tp", not by the visible
// caption; an unknown name gives nullptr.
QAction* Tlist_form::action(const QString& name) const
{
    for (QAction* a : {aFileLoad3TpAct, aFileSave3TpAct, aCloseList})
        if (a->objectName() == name)
            return a;
    return nullptr;
}

void Tlist_form::listingChanged()
{
    // Rows default to the title row's height; a section title or a two-line
    // value takes twice that.
    for (int r = 0; r < model_->rowCount(); ++r)
        if (model_->doubleHeight(r))
            grTblParam->setRowHeight(r, 2 * ROW_HEIGHT);
    aFileSave3TpAct->setEnabled(!listing_.TXTLIST().isEmpty());
}

void Tlist_form::aFileSave3Tp()
{
    // The time is stored once and reused in the proposed name so that the two agree. It stays in
    // the image even when the dialog is cancelled.
    image_.FOLDERDATETIME = now();
    const QString proposal =
        QDir(filesDir_).filePath(listfile::offlineName(image_.SDEVNUM, image_.FOLDERDATETIME) + QStringLiteral(".3Tp"));
    QString path = QFileDialog::getSaveFileName(
        this, QStringLiteral("Сохранение 3Tp файла"), proposal, QStringLiteral("Файлы параметров(*.3Tp)"));
    if (path.isEmpty())
        return;
    // Only a name with no suffix is extended: "dev" becomes "dev.3Tp", while "dev.txt" is kept as
    // typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".3Tp");
    SAVE_3TP(path);
}

void Tlist_form::aFileLoad3Tp()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QStringLiteral("Загрузка 3Tp файла"), filesDir_, QStringLiteral("Файлы конфигураций(*.3Tp)"));
    if (!path.isEmpty())
        LOAD_3TP(path);
}

// Saves without a dialog. The path is used as given, since the suffix is added only in
// aFileSave3Tp.
bool Tlist_form::SAVE_3TP(const QString& path)
{
    const listfile::TOutcome o = listfile::save3Tp(listing_, image_, path, now(), locale);
    showOutcome(o);
    return o.ok;
}

bool Tlist_form::LOAD_3TP(const QString& path)
{
    const listfile::TOutcome o = listfile::load3Tp(listing_, image_, path);
    showOutcome(o);
    // Sent last and only on success, so a receiver finds the grid, FLAG_LOAD_3TP and the status
    // panels already updated.
    if (o.ok)
        emit listingLoaded();
    return o.ok;
}

void Tlist_form::showOutcome(const listfile::TOutcome& o)
{
    // Both panels are written each time, so no text from an earlier save or load stays beside the
    // new result.
    setStatusText(0, o.panel0);
    setStatusText(1, o.panel1);
}

void Tlist_form::setStatusText(int panel, const QString& text)
{
    // The sign is tested before the cast, because -1 as size_t would become a huge index; numbers
    // out of range are ignored.
    if (panel >= 0 && size_t(panel) < statusPanels_.size())
        statusPanels_[size_t(panel)]->setText(text);
}

QString Tlist_form::statusText(int panel) const
{
    return panel >= 0 && size_t(panel) < statusPanels_.size() ? statusPanels_[size_t(panel)]->text() : QString();
}

// A positive max starts a run by setting the range and showing the bar; later calls can pass 0 to
// move it only. After setProgress(0, 50), setProgress(10, 0) shows 10 of 50, and a position above
// 50 leaves the bar where it was.
void Tlist_form::setProgress(int pos, int max)
{
    if (max > 0) {
        ProgressBar1->setMaximum(max);
        progressAction_->setVisible(true);
    }
    if (pos <= ProgressBar1->maximum())
        ProgressBar1->setValue(pos);
}

void Tlist_form::hideProgress()
{
    // The maximum is kept, but the bar appears again only when setProgress is given a positive
    // max.
    ProgressBar1->setValue(0);
    progressAction_->setVisible(false);
}
