#pragma once
// The program's frame: menus and tool bar with every main-window action, the
// device tree on the left, the slot row and the control unit's status panel on
// the right, the exchange log laid over the window on demand, and a status bar
// with three panels. The window shows what the exchange controller reports
// (TMainView) and opens the module windows; the rules it follows live in
// exchange/slots.h and exchange/status_view.h.
#include "exchange/forms.h"
#include "exchange/slots.h"
#include <QMainWindow>
#include <QTimer>
#include <array>
#include <functional>
#include <map>
#include <set>

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TExchange;
class TLogView;
class TStatusPanel;
class TSystem;

class Tmain_form : public QMainWindow, public TMainView {
    Q_OBJECT
public:
    Tmain_form(TSystem& system, TPrompter& prompter, QWidget* parent = nullptr);
    ~Tmain_form() override;

    // A module window created at start. Its view action is enabled from now
    // on; opening shows it or brings it to the front.
    void setModuleWindow(TFormId id, QWidget* window);
    QWidget* moduleWindow(TFormId id) const;
    // A main-window action by name ("aReadParam", "aCloseEvent", …), for the
    // module windows' own tool bars and menus; nullptr for an unknown name.
    QAction* action(const QString& name) const;
    // Gives an action without a built-in handler (the file commands, the
    // about box) its handler; until then it stays disabled.
    void setHandler(const QString& name, std::function<void()> handler);
    // Runs a main-window action by name (a module window's file commands):
    // the action when the main window has it and it is enabled, otherwise
    // the controller's command of that name when its rule allows it.
    void runAction(const QString& name);
    bool actionEnabled(const QString& name) const;
    // After the controller has started: the port combo, the connection mode
    // and the view level read from "config.ini".
    void afterStart();

    // --- TMainView ---
    void setStatusText(int panel, const QString& text) override;
    void setLed(TLinkLed led, TLed_sost state) override;
    void setProgress(int pos, int max) override;
    void hideProgress() override;
    void setProgressLabel(const QString& text) override;
    void linkChanged(const QString& caption, const QString& hint, bool open) override;
    void refreshContext() override;
    void refreshJki(const QByteArray& bytes) override;
    void refreshVersions() override;
    void refreshFormulars() override;
    void showTree() override { SHOWTREE(); }
    void fillFilesTree() override { FILLTREEVIEW(); }
    void setBusyCursor(bool busy) override;
    void serialClosed() override;
    void startSavePromptTimer() override;

    // --- Device tree and slot row ---
    void SHOWTREE();
    void INIT_TREE_NODE();
    // Refills the "Files" branch through fillFilesBranch and selects its last
    // child, or "Files" itself when it has none.
    void FILLTREEVIEW();
    void REFRESH_FORMULARS();
    void GO_INTERFASE(const QString& name);
    QString NAME_FROM_SLOT(int slot) const;
    void REFRESH_VIS(bool extended);
    // The archive code fills the "Files" node (its children) from SDIRNAME.
    std::function<void(QTreeWidgetItem* files)> fillFilesBranch;
    // Asks every block window holding unwritten edits what to do with them
    // (before the program ends or an archive is loaded over them); false
    // when the engineer cancelled. Unset: nothing to ask.
    std::function<bool()> settleAllEdits;
    QTreeWidgetItem* treeNode(const QString& text) const;

    // Which actions are enabled: run when the link, the read-all stage, the
    // control unit's mode, the slots or the save prompt change.
    void updateActions();
    // Timer2 ran out: the menu is enabled again and the save prompt runs.
    void ONTIMER2();

    // --- Controls ---
    QTreeWidget* TreeView1;
    QMenu* pmTree; // the tree's pop-up menu (file commands)
    QWidget* pan_interfaces;
    std::array<QToolButton*, N_SLOTS> pan_slot;
    std::array<QLabel*, N_SLOTS> lbl_slot;
    TStatusPanel* status;
    TLogView* lbListLink;
    std::array<QLabel*, 3> StatusBar1;
    QLabel* linkCounters = nullptr; // the link's health, refreshed with every status batch
    void refreshLinkCounters();
    QLabel* lblProgress;
    QProgressBar* ProgressBar1;
    QTimer Timer2; // the save prompt's second; the menu is disabled meanwhile

signals:
    // The enabled state of the actions was just re-evaluated.
    void actionsUpdated();

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void createActions();
    void createMenus();
    void createToolBar();
    QWidget* createSlotRow();
    void createStatusBar();
    QAction* addAction(const char* name, const QString& caption, const QString& hint = {});
    void bind(const char* name, std::function<void()> handler);

public:
    // Shows a module window (opened on `slot` for a block window) and lets it
    // read or show what is stored.
    void openWindow(TFormId id, const QString& caption = {}, int slot = -1);

private:
    void openBlockWindow(TBlockWindow block, const QString& caption, int slot);
    void openNode(QTreeWidgetItem* item);
    void updateTreeIcons(QTreeWidgetItem* item);
    void layoutLog();
    void toggleSerLog(bool shown);
    void switchExtended();
    void askUserName();
    void askSerialNumber();
    void viewPassport();
    void applyModeTexts();
    void showPortChoice(); // the port combo shows the chosen port, or the TCP peer

    TSystem& sys_;
    TExchange& ex_;
    TPrompter& prompter_;
    std::map<QString, QAction*> actions_;
    std::set<QString> handled_;              // actions that have a handler
    std::map<QString, TFormId> viewActions_; // aView… → window
    std::map<TFormId, QWidget*> windows_;
    QAction* progressAction_ = nullptr;             // ProgressBar1's place in the tool bar
    QTreeWidgetItem* currentBeforePress_ = nullptr; // the selected node when the mouse went down
    TFormulars shownReported_;                      // formulars the slot row was built from
    TFormulars shownConfigured_;
    bool busy_ = false;
    bool closed_ = false;
};
