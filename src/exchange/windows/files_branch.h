#pragma once
// The main window's file side: the "Files" branch of the device tree with its
// pop-up commands (load, copy, delete, show XML files), dropping a file of the
// branch onto the tree, and the actions that save and load parameter archives.
// It also answers the exchange controller's request to save the parameter
// archive. The file work itself is the archive code's (model/archive.h,
// model/files_tree.h); this class asks the operator and shows the results.
#include <QObject>
#include <QString>
#include <functional>

class QAction;
class QTreeWidgetItem;
class TPrompter;
class TSystem;
class Tmain_form;
struct TArchiveTexts;

class TFilesBranch : public QObject {
    Q_OBJECT
public:
    // Takes over the main window's "Files" node, its tree pop-up menu and
    // the actions aFileSaveParam, aFileLoadParam and aFileLoadAll, and sets
    // the controller's saveParamArchive hook. Lives as long as the window.
    TFilesBranch(Tmain_form& main, TSystem& sys, TPrompter& prompter);

    // --- Actions ---
    // Saves the parameter archive from the device image (also the
    // controller's hook at the end of a read-all). False when it failed.
    bool aFileSaveParam();
    // From the tree's selection when fromTree, else from the open dialog.
    void aFileLoadParam(bool fromTree = false);
    void aFileLoadAll(bool fromTree = false);

    // --- The tree's pop-up commands ---
    void pmTreeLoadFile();
    void pmDelTreeNode();
    void pmTreeCopyFile();
    void pmXmlFiles(bool checked);

    // The file of the branch that is selected (any depth); empty when the
    // selection is not a file of the branch.
    QString selectedFile() const;
    // Whether the selection is a direct child of "Files".
    bool selectionIsTopLevel() const;

    // Fills a node of the branch from its folder (the "Files" node itself or
    // an opened sub-folder).
    void fill(QTreeWidgetItem* node);

    // --- Dialogs, replaceable by tests ---
    // Open dialog (title, folder, filter) → chosen file or empty.
    std::function<QString(const QString&, const QString&, const QString&)> chooseOpenFile;
    // Save dialog (title, proposed path, filter) → chosen file or empty.
    std::function<QString(const QString&, const QString&, const QString&)> chooseSaveFile;

    // How events are loaded: from an "Event_" archive of the branch, and from
    // the folder of a load-all run. By default the journal window does it.
    std::function<void(const QString& archive)> loadEventArchive;
    std::function<bool(const QString& folder)> loadEventsFolder;

    QAction* actXmlFiles = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString filesDir() const;
    QString pathOf(const QTreeWidgetItem* item) const;
    QTreeWidgetItem* filesNode() const;
    void show(const TArchiveTexts& t);
    void refreshLoaded(const QString& key, int slot);
    void afterLoad();
    QString chooseArchive(bool fromTree);
    void loadFromTree();

    Tmain_form& main_;
    TSystem& sys_;
    TPrompter& prompter_;
};

// Creates the branch on the main window; one line in the program's start-up.
TFilesBranch* installFilesBranch(Tmain_form& main, TSystem& sys, TPrompter& prompter);
