#pragma once
// The routing table window "Таблица маршрутизации": the grid of the control
// unit's command router (one row per input command, one column per output
// device, a check mark on every row that carries a route), cell-by-cell
// editing from the keyboard with a blinking cursor, the default table built
// from the device tree and the configuration, and the read and paged write of
// the table. What a key, a click or an action does to the table is the
// editor's (modules/routing_editor.h); the window forwards them and shows the
// result. The controller's image keeps the table as the terminal last held
// it; the grid is what the user sees and edits.
//
// What the grid cannot show as routes is shown beside it: disabled records
// greyed in their cells and listed below the grid, where the engineer enables
// or deletes them; records of the read table that break a rule are listed
// with their number and reason, and a write asks before it leaves them out.
#include "exchange/windows/block_form.h"

#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QAction;
class QGroupBox;
class QLabel;
class QListWidget;
class QMenu;
class QTableView;
struct TRouterImage;
class TRouterEditor;
class TRouterGridModel;

class Trouter_form : public TBlockForm {
    Q_OBJECT
public:
    explicit Trouter_form(TExchange& ex, QWidget* parent = nullptr);
    ~Trouter_form() override;

    // --- The frame ---
    QList<TBlockId> openReads() const override;
    void showStored() override;
    void recordChanged(TBlockId block, int slot) override;

    // The controller's check of a table it has just read (its routingDecodes
    // hook): true when the table decodes; otherwise the reason is shown and
    // the grid stays as it was.
    bool DECODES(const TRouterImage& image);

    // Children of a device tree entry ("ИНТЕРФЕЙСЫ", "ПАРАМЕТРЫ"); none when
    // the tree has no such entry. The default table is planned from them.
    std::function<std::optional<QStringList>(const QString& entry)> treeEntries;

    // --- Commands (also on the tool bar, the menus and the pop-up) ---
    void aReadRouter();
    void aWriteRouter();
    // "Со&здать таблицу  маршрутизации": the device lists from the tree and,
    // when the operator agrees, the default routes.
    void aNewTable();

    TRouterEditor& editor() { return *editor_; }
    QTableView* grid() const { return ListView1; }
    QMenu* popupMenu() const { return pmGrid; }
    // The lists below the grid: invalid records of the read table, disabled
    // records (hidden while empty).
    QListWidget* invalidList() const { return invalidList_; }
    QListWidget* disabledList() const { return disabledList_; }
    // Third status panel: "Редактирование" or "Просмотр".
    QString modeText() const;
    bool cursorTimerActive() const { return Timer1.isActive(); }

signals:
    // A file command of the tool bar ("aFileLoadParam", "aReadParamAll").
    void actionRequested(const QString& name);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void buildActions();
    void refreshFromImage();
    void gridChanged();
    void editChanged();
    void showSelection(std::optional<int> row);
    // The one place a change the engineer made to the table arrives (a cell,
    // a disabled record, a new default table).
    void userEdited();
    // Fills the lists of invalid and disabled records from the grid.
    void showKeptAside();
    // Enabled state of the actions on the selected row's disabled records.
    void updateDisabledActions();
    std::vector<int> selectedDisabled() const;
    // A note for panel 1 that must follow the controller's own texts of the
    // same answer.
    void noteAfterAnswer(const QString& text);
    bool editKey(int key, const QString& text);

    // Held by pointer: its header is kept out of the window headers, whose
    // meta-object code is compiled together with the archive's.
    std::unique_ptr<TRouterEditor> editor_;
    TRouterGridModel* model_ = nullptr;
    QTableView* ListView1 = nullptr;
    QWidget* viewport_ = nullptr; // the grid's, whose mouse presses go to the editor
    QMenu* pmGrid = nullptr;
    QMenu* editMenu_ = nullptr;
    QLabel* modePanel_ = nullptr;
    QTimer Timer1; // the edit cursor's 500 ms blink
    QAction* aMode = nullptr;
    QAction* aStop = nullptr;
    QAction* aEnter = nullptr;
    QAction* aDelete = nullptr;
    QAction* aClear = nullptr;
    QAction* aNewTable_ = nullptr;
    QAction* aEnableRoute = nullptr; // the selected row's disabled records become routes
    QAction* aDeleteRoute = nullptr; // ... or are dropped
    QWidget* central_ = nullptr;
    QGroupBox* invalidBox_ = nullptr;
    QListWidget* invalidList_ = nullptr;
    QGroupBox* disabledBox_ = nullptr;
    QListWidget* disabledList_ = nullptr;
    // The cell last drawn as being edited (row, output column), to redraw it
    // when editing moves on.
    std::optional<std::pair<int, int>> shownEdit_;
    std::optional<int> shownSelection_;
};
