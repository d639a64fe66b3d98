#pragma once
// The frame every block window is built on: a tool bar, the menus "Файл" and
// "Управление", a status bar with the two panels (0: link and error texts,
// 1: the confirmation of the last read or write), a progress bar on the tool
// bar, and the connection to the exchange controller — texts and progress
// addressed to the window, the records of the slot it owns, the enabled state
// of its actions re-evaluated when the link, the read-all stage or the control
// unit's mode change, and its own polls while it is shown. A window derived
// from it adds its controls, its actions (addBlockAction) and what it shows
// for a record (recordChanged, showStored); the rules live in its core editor.
#include "exchange/blocks.h"
#include "exchange/form_link.h"

#include <QList>
#include <QMainWindow>
#include <QStyle>
#include <array>
#include <functional>
#include <vector>

class QAction;
class QCloseEvent;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;
class TExchange;
struct TRefusal;

class TBlockForm : public QMainWindow {
    Q_OBJECT
public:
    // closeName: the name of the window's close action ("aCloseKd").
    TBlockForm(
        TExchange& ex, TFormId form, const QString& caption, const QString& closeName, QWidget* parent = nullptr);

    TFormId formId() const { return link_->form(); }
    // The slot the window owns (-1: a window of the whole terminal). Set when
    // the window is opened on a slot; its reads, writes and redraws follow it.
    int slot() const { return link_->slot(); }
    // False when the engineer kept the window on its slot (unwritten edits).
    bool setSlot(int slot);
    TExchange& exchange() const { return ex_; }
    TFormLink& formLink() const { return *link_; }

    // The main window has shown the window: when the terminal answers and no
    // save run owns the exchange it reads openReads(), otherwise it shows what
    // is stored.
    virtual void opened();
    // The blocks read when the window is opened, in order.
    virtual QList<TBlockId> openReads() const { return {}; }
    // Redraws every control from the stored records; sends nothing.
    virtual void showStored() { }
    // A record of the window's slot (or one without slots) was replaced.
    virtual void recordChanged(TBlockId block, int slot)
    {
        (void)block;
        (void)slot;
    }
    // Queues the window's own polls; called at the pace of the status batch
    // while the window is shown (always, when pollsWhenHidden()).
    virtual void queueOwnPolls() { }
    virtual bool pollsWhenHidden() const { return false; }

    // --- Status bar and progress ---
    void setStatusText(int panel, const QString& text);
    QString statusText(int panel) const;
    // Two more panels after the frame's own (2 and 3), for the recorder's
    // marker texts.
    void addMarkerPanels();
    void setProgress(int pos, int max);
    void hideProgress();
    bool progressShown() const;
    // A value that does not fit: nothing is sent, panel 0 names the field.
    void showRefusal(const TRefusal& r);

    // --- Actions ---
    QMenu* fileMenu() const { return fileMenu_; }
    QMenu* controlMenu() const { return controlMenu_; }
    QToolBar* toolBar() const { return toolBar_; }
    // An action of this window: on its tool bar and in "Управление" (or the
    // given menu), enabled by `enabled` (always when empty) each time the
    // state changes.
    QAction* addBlockAction(const QString& name, const QString& caption, QStyle::StandardPixmap icon,
        std::function<void()> run, std::function<bool()> enabled = {}, QMenu* menu = nullptr);
    QAction* action(const QString& name) const;
    void updateActions();

    // --- Edits not yet written ---
    // The controls under `area` edit `block`: a change the engineer makes there
    // (typing, choosing, ticking) marks the block edited. Filling controls from
    // a record never does: it runs with the controls' signals blocked.
    void watchEdits(QWidget* area, TBlockId block);
    // An edit the watch cannot see (a drawn table, a dialog's result).
    void markEdited(TBlockId block);
    bool edited(TBlockId block) const;
    bool modified() const { return !edited_.empty(); }
    // Forgets the edits and shows the stored records again.
    void discardEdits();
    // While modified, asks "Записать / Не записывать / Отмена": Write queues
    // the edited blocks' writes, Discard forgets the edits. True when what
    // asked (closing, another slot, a load) may go on.
    bool settleEdits();

    // --- Reads and writes of the window's own slot ---
    bool readBlock(TBlockId block);
    // A read the engineer asked for: on a modified window of that block, asks
    // before the edits are thrown away.
    bool readAsked(TBlockId block);
    bool writeBlock(TBlockId block, const QByteArray& payload);
    bool linked() const;
    // No window opens or reads while a read-all or save-everything run owns the exchange.
    bool saveRunActive() const;

protected:
    // Queues the write of an edited block, as the window's write action does;
    // false when nothing was queued (a refused value, no terminal).
    virtual bool writeEdits(TBlockId block);
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

    TExchange& ex_;

private:
    void setModifiedState();
    void showReadBackDifferences(TBlockId block, int slot, const QByteArray& sent, const QByteArray& got);
    // A confirmed write of a block whose edit is unchanged since it was sent.
    void editWritten(TBlockId block);
    // A block and the edit generation it was written at.
    struct TEdit {
        TBlockId block;
        int generation = 0;
        int writtenAt = -1;
    };
    std::vector<TEdit> edited_;
    int generation_ = 0;
    bool writeQueued_ = false;

    struct TAction {
        QAction* action;
        std::function<bool()> enabled;
    };
    TFormLink* link_;
    QToolBar* toolBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QMenu* controlMenu_ = nullptr;
    std::vector<QLabel*> status_;
    QProgressBar* progress_ = nullptr;
    QAction* progressAction_ = nullptr;
    std::vector<TAction> actions_;
};
