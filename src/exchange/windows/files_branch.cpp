/*
 * Connects the tree's file nodes and the archive actions to functions that list, save, load, copy
 * and delete files. The constructor plugs handlers and hooks into the main window and the exchange
 * controller; from then on signals, hooks and filtered events drive the code. A command turns the
 * tree selection into a path, asks the operator where a choice is needed, lets an archive function
 * do the work and shows the texts it returns. Commands that change the folder call the main
 * window's FILLTREEVIEW(), which comes back into fill() and replaces the tree items, so no item
 * pointer may be kept across it.
 */
#include "exchange/windows/files_branch.h"
#include "events/windows/event_form.h"
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "ident/identity.h"
#include "model/archive.h"
#include "model/files_tree.h"
#include "model/format.h"

#include <QAction>
#include <QDir>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QTreeWidget>
#include <map>
#include <vector>

namespace {

// What a node of the branch stands for (Qt::UserRole).
enum TNodeKind { NODE_PLACEHOLDER = 0, NODE_FILE = 1, NODE_FOLDER = 2 };

// Null when nothing is registered under this id or the window has another type; both callers test
// for it.
Tevent_form* eventForm(Tmain_form& main)
{
    return qobject_cast<Tevent_form*>(main.moduleWindow(TFormId::event));
}

} // namespace

TFilesBranch::TFilesBranch(Tmain_form& main, TSystem& sys, TPrompter& prompter)
    : QObject(&main), main_(main), sys_(sys), prompter_(prompter)
{
    // An empty string, which Qt returns for a cancelled dialog, makes the callers stop without a
    // message.
    chooseOpenFile = [this](const QString& title, const QString& dir, const QString& filter) {
        return QFileDialog::getOpenFileName(&main_, title, dir, filter);
    };
    chooseSaveFile = [this](const QString& title, const QString& proposal, const QString& filter) {
        return QFileDialog::getSaveFileName(&main_, title, proposal, filter);
    };
    loadEventArchive = [this](const QString& archive) {
        if (Tevent_form* f = eventForm(main_))
            f->LOAD_EVENT_ARCHIVE_FILE(archive);
    };
    // Without a journal window this reports false, whereas the archive hook above simply does
    // nothing.
    loadEventsFolder = [this](const QString& folder) {
        Tevent_form* f = eventForm(main_);
        return f && f->LOAD_EVENTS_FROM_FOLDER(folder);
    };

    QMenu* menu = main_.pmTree;
    // triggered() carries a checked flag; the lambda drops it so that commands without parameters
    // can be connected through one member pointer type.
    auto add = [this, menu](const char* name, const QString& caption, void (TFilesBranch::*slot)()) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
        return a;
    };
    QAction* load = add("pmTreeLoadFile", QStringLiteral("Загрузить"), &TFilesBranch::pmTreeLoadFile);
    QAction* copy = add("pmTreeCopyFile", QStringLiteral("Копировать"), &TFilesBranch::pmTreeCopyFile);
    QAction* del = add("pmDelTreeNode", QStringLiteral("Удалить"), &TFilesBranch::pmDelTreeNode);
    menu->addSeparator();
    // Must exist before the first fill at the end of the constructor, because fill() reads its
    // checked state.
    actXmlFiles = menu->addAction(XML_FILES_CAPTION(false));
    actXmlFiles->setObjectName(QStringLiteral("pmXmlFiles"));
    actXmlFiles->setCheckable(true);
    connect(actXmlFiles, &QAction::toggled, this, &TFilesBranch::pmXmlFiles);
    // The enabled states are worked out as the menu opens, since the selection may have moved
    // since last time. Loading works at any depth of the branch, copying and deleting just on
    // direct children.
    connect(menu, &QMenu::aboutToShow, this, [this, load, copy, del] {
        const QString file = selectedFile();
        load->setEnabled(TREE_LOAD_KIND(file) != TTreeLoad::None);
        copy->setEnabled(!file.isEmpty() && selectionIsTopLevel());
        del->setEnabled(selectionIsTopLevel());
    });

    // setHandler() also marks the action as handled, without which updateActions() would keep it
    // disabled.
    main_.setHandler(QStringLiteral("aFileSaveParam"), [this] { aFileSaveParam(); });
    main_.setHandler(QStringLiteral("aFileLoadParam"), [this] { aFileLoadParam(false); });
    main_.setHandler(QStringLiteral("aFileLoadAll"), [this] { aFileLoadAll(false); });
    sys_.exchange.saveParamArchive = [this] { return aFileSaveParam(); };

    QTreeWidget* tree = main_.TreeView1;
    connect(tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // A sub-folder is read when it is opened.
        if (item->data(0, Qt::UserRole).toInt() == NODE_FOLDER && item->childCount() == 1 &&
            item->child(0)->data(0, Qt::UserRole).toInt() == NODE_PLACEHOLDER)
            fill(item);
    });
    // Key presses arrive at the tree itself, mouse and drag events at its viewport, so the filter
    // has to sit on both.
    tree->installEventFilter(this);
    tree->viewport()->installEventFilter(this);
    tree->viewport()->setAcceptDrops(true);

    main_.fillFilesBranch = [this](QTreeWidgetItem* files) { fill(files); };
    // Filled now, as building the tree would have; the tree then shows its
    // start node again rather than the branch's last file.
    main_.FILLTREEVIEW();
    main_.SHOWTREE();
}

// The constructor makes the main window the parent, so the returned object is deleted with it and
// the caller does not own it.
TFilesBranch* installFilesBranch(Tmain_form& main, TSystem& sys, TPrompter& prompter)
{
    return new TFilesBranch(main, sys, prompter);
}

// ---------------------------------------------------------------- the branch

QString TFilesBranch::filesDir() const
{
    // Relative paths are appended to this result without a separator, so it has to end in one.
    return GETFILEPATH(sys_.homeDir());
}

QTreeWidgetItem* TFilesBranch::filesNode() const
{
    // The fixed node: a child of the root, not a file of the same name.
    for (QTreeWidgetItem* item :
        main_.TreeView1->findItems(QString::fromUtf8(TREE_FILES), Qt::MatchExactly | Qt::MatchRecursive))
        if (item->parent() && !item->parent()->parent())
            return item;
    // pathOf() copes with the null: its climb then runs past the root and yields an empty path.
    return nullptr;
}

// Climbs from the item to "Files" and joins the names on the way: "a.zip" in folder "x" gives
// "x/a.zip". The result is empty both for "Files" itself and for an item outside the branch, so
// callers that must tell them apart compare with filesNode() first.
QString TFilesBranch::pathOf(const QTreeWidgetItem* item) const
{
    const QTreeWidgetItem* files = filesNode();
    QStringList parts;
    for (; item && item != files; item = item->parent())
        parts.prepend(item->text(0));
    return item ? parts.join(QLatin1Char('/')) : QString();
}

void TFilesBranch::fill(QTreeWidgetItem* node)
{
    if (!node)
        return;
    const bool root = node == filesNode();
    const QString rel = root ? QString() : pathOf(node);
    // An empty path on another node means it lies outside the branch; going on would list the top
    // folder beneath it.
    if (!root && rel.isEmpty())
        return;
    // The old children are deleted here, together with whatever was opened below them.
    qDeleteAll(node->takeChildren());
    const QString dir = filesDir() + rel;
    for (const TFilesEntry& e : FILES_ENTRIES(dir, actXmlFiles->isChecked())) {
        auto* item = new QTreeWidgetItem(node, QStringList{e.name});
        item->setData(0, Qt::UserRole, e.folder ? NODE_FOLDER : NODE_FILE);
        // The dummy child gives the folder its expand arrow. It has no Qt::UserRole value, which
        // reads as 0, that is NODE_PLACEHOLDER, and so tells the itemExpanded handler that the
        // folder has not been read yet.
        if (e.folder)
            new QTreeWidgetItem(item, QStringList{FILES_PLACEHOLDER});
    }
}

QString TFilesBranch::selectedFile() const
{
    const QTreeWidgetItem* item = main_.TreeView1->currentItem();
    // Folders, placeholders and the fixed nodes of the tree carry another kind or none and give an
    // empty result.
    if (!item || item->data(0, Qt::UserRole).toInt() != NODE_FILE)
        return {};
    const QString rel = pathOf(item);
    return rel.isEmpty() ? QString() : filesDir() + rel;
}

bool TFilesBranch::selectionIsTopLevel() const
{
    const QTreeWidgetItem* item = main_.TreeView1->currentItem();
    // The parent must be tested for null first: a top-level item has no parent, and filesNode()
    // can be null too, so the comparison alone would accept it.
    return item && item->parent() && item->parent() == filesNode() &&
        item->data(0, Qt::UserRole).toInt() != NODE_PLACEHOLDER;
}

// An empty text means there is nothing to say and leaves the panel as it was. The panels are set
// before the boxes are raised.
void TFilesBranch::show(const TArchiveTexts& t)
{
    if (!t.panel0.isEmpty())
        main_.setStatusText(0, t.panel0);
    if (!t.panel1.isEmpty())
        main_.setStatusText(1, t.panel1);
    if (!t.errorBox.isEmpty())
        prompter_.error(t.errorBox);
    if (!t.infoBox.isEmpty())
        prompter_.information(t.infoBox);
}

// ---------------------------------------------------------------- saving

bool TFilesBranch::aFileSaveParam()
{
    TDeviceImage& d = sys_.image;
    const QLocale locale = formatLocale();
    const TArchiveEnv env{sys_.homeDir(), sys_.exchange.now(), locale, &sanitizePathPart};
    // Passed as a callback, so SAVE_PARAM_ARCHIVE decides whether and when the operator is asked
    // for missing passport data. It captures locals by reference and must not outlive this call.
    const auto fillPassport = [&] {
        INFO_FROM_CONTEXT(
            d.INFO, d.SDEVNUM, d.SUSERNAME, d.CONTEXT, locale,
            [this](const TPrompt& p) { return prompter_.askText(p.title, p.question, p.proposal); },
            [this](const QString& m) { prompter_.error(m); });
    };
    const TSaveResult r = SAVE_PARAM_ARCHIVE(d, sys_.listing, env, fillPassport);
    // Goes through the controller to the parameter window; show() below writes to the main
    // window's own panels.
    if (r.ok)
        sys_.exchange.text(TFormId::param, -1, 1, r.fileList);
    show(r.texts);
    // Tested apart from r.ok, so a packed archive appears in the branch even if the save as a
    // whole did not succeed.
    if (r.packed)
        main_.FILLTREEVIEW();
    // Inside a save-everything run the journal comes next; the run restores
    // the cursor at its end.
    if (!d.FLAG_SAVE_ALL)
        main_.setBusyCursor(false);
    return r.ok;
}

// ---------------------------------------------------------------- loading

void TFilesBranch::refreshLoaded(const QString& key, int slot)
{
    // One archive key can stand for several blocks. The main window's own displays are refreshed
    // first, then the signal tells the listeners about each block, including the three handled in
    // the switch.
    for (const TBlockSlot& loaded : BLOCKS_OF_ARCHIVE_KEY(key, slot)) {
        switch (loaded.block) {
        case TBlockId::Context:
            main_.refreshContext();
            break;
        case TBlockId::Formular:
            main_.refreshFormulars();
            break;
        case TBlockId::RevPui:
            main_.refreshVersions();
            break;
        default:
            break;
        }
        emit sys_.exchange.recordChanged(loaded.block, loaded.slot);
    }
}

// Runs once after the last key. FILLTREEVIEW() also moves the selection, which does no harm here
// because the archive path was copied out of the tree beforehand.
void TFilesBranch::afterLoad()
{
    main_.refreshFormulars();
    main_.refreshVersions();
    main_.FILLTREEVIEW();
}

QString TFilesBranch::chooseArchive(bool fromTree)
{
    if (fromTree)
        return selectedFile();
    // Creates the folder if needed, so that the dialog has an existing place to open in.
    QDir().mkpath(filesDir());
    return chooseOpenFile(TXT_ZIP_OPEN_TITLE, filesDir(), TXT_ZIP_FILTER);
}

void TFilesBranch::aFileLoadParam(bool fromTree)
{
    // Nothing chosen is no error: the operator changed his mind.
    const QString archive = chooseArchive(fromTree);
    if (archive.isEmpty())
        return;
    // Asked before the loader touches the device image, so a cancelled question leaves both the
    // edits and the image as they were. Without the hook the load goes straight on.
    if (main_.settleAllEdits && !main_.settleAllEdits())
        return;
    if (main_.isMinimized())
        main_.showNormal();
    TDeviceImage& d = sys_.image;
    const TParamLoadResult r = LOAD_PARAM_ARCHIVE(
        d, sys_.listing, archive, sys_.homeDir(), [this](const QString& key, int slot) { refreshLoaded(key, slot); });
    // A load can be done and still not be ok. The displays are refreshed in both cases, but the
    // folder name and file list are announced just for a good one.
    if (r.done) {
        afterLoad();
        if (r.load.ok()) {
            sys_.exchange.text(TFormId::param, -1, 0, GET_SHORT_DIRNAME(r.unpacked.folder));
            sys_.exchange.text(TFormId::param, -1, 1, r.load.fileList);
        }
    }
    show(r.texts);
}

void TFilesBranch::aFileLoadAll(bool fromTree)
{
    TDeviceImage& d = sys_.image;
    const QString archive = chooseArchive(fromTree);
    if (archive.isEmpty())
        return;
    // An empty question means that this archive needs no confirmation.
    const QString question = LOAD_ALL_QUESTION(archive);
    if (!question.isEmpty() && !prompter_.askYesNo(QString(), question))
        return;
    if (main_.settleAllEdits && !main_.settleAllEdits())
        return;
    main_.setBusyCursor(true);
    // The loader reports back while it runs: each key refreshes its blocks, the events folder goes
    // to the journal hook, and a percentage such as 40 appears as "40%" beside the progress bar.
    const TParamLoadResult r = LOAD_ALL_ARCHIVE(
        d, sys_.listing, archive, sys_.homeDir(), [this](const QString& key, int slot) { refreshLoaded(key, slot); },
        loadEventsFolder, [this](int percent) { main_.setProgressLabel(QString::number(percent) + QLatin1Char('%')); });
    if (r.done)
        afterLoad();
    show(r.texts);
    main_.setBusyCursor(false);
}

// ---------------------------------------------------------------- pop-up commands

void TFilesBranch::loadFromTree()
{
    const QString file = selectedFile();
    const TTreeLoad kind = TREE_LOAD_KIND(file);
    if (kind == TTreeLoad::None)
        return;
    TDeviceImage& d = sys_.image;
    // Raised for the length of the load, also when it was started from the pop-up menu instead of
    // a drop.
    d.FLAG_MOUSE_DROP = true;
    switch (kind) {
    case TTreeLoad::Params:
        // The loader reads the selection again through chooseArchive(), so the selection must not
        // change between the test above and this call.
        aFileLoadParam(true);
        break;
    case TTreeLoad::Events:
        loadEventArchive(file);
        break;
    case TTreeLoad::All:
        aFileLoadAll(true);
        break;
    case TTreeLoad::None:
        break;
    }
    d.FLAG_MOUSE_DROP = false;
}

void TFilesBranch::pmTreeLoadFile()
{
    loadFromTree();
}

void TFilesBranch::pmDelTreeNode()
{
    // The name is passed on relative to the top folder, so an entry deeper in the branch could not
    // be addressed correctly.
    if (!selectionIsTopLevel())
        return;
    const QString name = main_.TreeView1->currentItem()->text(0);
    // One key press must not destroy an archive unasked.
    if (!prompter_.askYesNo(QString(), QStringLiteral("Удалить ") + name + QStringLiteral("?")))
        return;
    const TFileOpResult r = DELETE_FILES_ENTRY(filesDir(), name);
    if (!r.message.isEmpty())
        prompter_.error(r.message);
    // Refilled after a failure too, so the branch shows what is left on disk.
    main_.FILLTREEVIEW();
}

void TFilesBranch::pmTreeCopyFile()
{
    const QString source = selectedFile();
    if (source.isEmpty() || !selectionIsTopLevel())
        return;
    QString target = chooseSaveFile(TXT_COPY_TITLE, COPY_PROPOSAL(source), TXT_ZIP_FILTER);
    if (target.isEmpty())
        return;
    // A name typed without an extension gets one: "copy" becomes "copy.bak", while "copy.zip"
    // stays.
    if (QFileInfo(target).suffix().isEmpty())
        target += QStringLiteral(".bak");
    const TFileOpResult r = COPY_FILES_ENTRY(source, target);
    if (r.ok)
        prompter_.information(r.message);
    else
        prompter_.error(r.message);
    main_.FILLTREEVIEW();
}

// toggled() arrives after the check state has changed, so the refill below already sees the new
// value.
void TFilesBranch::pmXmlFiles(bool checked)
{
    actXmlFiles->setText(XML_FILES_CAPTION(checked));
    main_.FILLTREEVIEW();
}

// ---------------------------------------------------------------- keys and drops

bool TFilesBranch::eventFilter(QObject* watched, QEvent* event)
{
    // The tree also reports here while the window is being destroyed, so
    // nothing of the window is touched before the event is one of ours.
    switch (event->type()) {
    // An event type handled further down must also be listed here, or it never gets that far.
    case QEvent::KeyPress:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
    case QEvent::MouseButtonRelease:
        break;
    default:
        return false;
    }
    QTreeWidget* tree = main_.TreeView1;
    if (watched == tree && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        // The key deletes just files; a top-level folder can be deleted from the pop-up menu
        // alone.
        if (!selectedFile().isEmpty() && selectionIsTopLevel()) {
            pmDelTreeNode();
            return true;
        }
        return false;
    }
    if (watched != tree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // Only a file of the branch dragged within the tree; the tree's
        // nodes themselves never move.
        auto* e = static_cast<QDragMoveEvent*>(event);
        if (e->source() == tree && TREE_LOAD_KIND(selectedFile()) != TTreeLoad::None) {
            // A copy: a move would make the tree remove the dragged node.
            e->setDropAction(Qt::CopyAction);
            e->accept();
        } else {
            e->ignore();
        }
        // Consumed even when refused, so that the tree's own drag handling cannot accept it after
        // all.
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        // A drop from elsewhere is swallowed without loading anything.
        if (e->source() != tree)
            return true;
        e->setDropAction(Qt::CopyAction);
        e->accept();
        // The drop's data is not read: the file loaded is the selected one, which DragMove has
        // checked.
        loadFromTree();
        return true;
    }
    // Lowers the flag on any button release over the tree, and returns false so the tree still
    // handles the click.
    case QEvent::MouseButtonRelease:
        sys_.image.FLAG_MOUSE_DROP = false;
        return false;
    default:
        return false;
    }
}
