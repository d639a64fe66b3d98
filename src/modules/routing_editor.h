#pragma once
// The routing window's editing, without widgets: the grid being edited, the
// selected cell, the cell being typed into with its text and blinking cursor,
// and what every key and action does to them. The window forwards its mouse
// clicks, keys, actions and timer ticks here and paints what this object
// says.
//
// Text being typed is never encoded, listed or lost into the grid by a read:
// a write, a read and a listing first end the edit as Escape does. A row's
// check mark is whether it carries a route; it is derived, never stored.
//
// Every change the engineer makes to the table (a cell confirmed or cleared,
// a disabled record enabled or deleted) is announced by edited(), and only
// such a change: a new grid from a read or an archive is not an edit.
#include "model/entry.h"
#include "modules/routing.h"
#include <QObject>
#include <QString>
#include <optional>
#include <vector>

class TListing;

inline const QString ROUTER_MODE_EDIT = QStringLiteral("Редактирование");
inline const QString ROUTER_MODE_VIEW = QStringLiteral("Просмотр");

class TRouterEditor : public QObject {
    Q_OBJECT
public:
    explicit TRouterEditor(QObject* parent = nullptr);

    const TRouterGrid& grid() const { return grid_; }
    // A new grid (a read, an archive, the default table): any edit ends as
    // Escape would first, the selection is kept when the row still exists.
    void setGrid(TRouterGrid g);

    // REFRESH_ROUTE into this editor: true when the image decoded; on failure
    // the grid stays as it was and *why says why. *skipped counts records
    // that were not taken.
    bool refresh(const uint8_t* image, int count, QString* why = nullptr, int* skipped = nullptr);
    // CODE_FROM_LIST of the committed grid (an edit in progress ends first).
    TPackResult pack(QByteArray& out);
    // LISTING_PARAM of the committed grid (an edit in progress ends first).
    void listing(int firmware, TListing& out);

    // --- Editing state (EDIT_MODE, EDIT_STR, EDIT_OLDTEXT, EDIT_INDEX, EDIT_SUB_INDEX) ---
    bool editing() const { return editing_; }
    const QString& editText() const { return editStr_; }
    const QString& oldText() const { return oldText_; }
    int editRow() const { return editRow_; }
    int editColumn() const { return editColumn_; }
    bool cursorShown() const { return cursor_; }
    // The check mark of "Войти в редактор".
    bool modeChecked() const { return modeChecked_; }
    std::optional<int> selectedRow() const { return selected_; }

    // Enabled state of the editing actions.
    bool modeEnabled() const { return !editing_; }
    bool editActionsEnabled() const { return editing_; }

    // --- What the window shows ---
    // The cell's text: while it is being edited, the typed text with "_"
    // on alternate ticks.
    QString cellText(int row, int column) const;
    // The commands disabled records hold in the cell, shown greyed.
    QString disabledText(int row, int column) const { return ROUTER_DISABLED_CELL_TEXT(grid_, row, column); }
    bool checked(int row) const { return grid_.hasRoute(row); }
    // Third status panel.
    QString modeText() const { return editing_ ? ROUTER_MODE_EDIT : ROUTER_MODE_VIEW; }
    // Second status panel for the selected row (empty when none).
    QString selectionText() const;

    // Output column under content x: 0 for the two fixed columns, none beyond
    // the last output column.
    std::optional<int> columnAt(int x) const;

    // --- Input ---
    // Mouse down on a row (none below the rows) at content x. An edit in
    // progress ends as Escape would; the cell is selected, "Войти в редактор"
    // is unchecked, and a click on an output cell starts editing it.
    void mouseDown(std::optional<int> row, int x);
    // The row the grid's cursor was moved to by the keyboard (none: no row).
    // Ignored while a cell is being edited; "Войти в редактор" starts there.
    void select(std::optional<int> row);
    // aMode: toggles its check mark; checked starts editing at the selected
    // row (0 when none) in the column last clicked (1 when none), unchecked
    // ends the edit as Escape.
    void aMode();
    // aStop / Escape: the cell keeps its text, editing ends, aMode unchecked.
    void escape();
    // A typed character: digits and "," are appended, anything else ignored.
    void key(QChar c);
    // Backspace / aDelete: drops the last typed character; with nothing left
    // to drop, clears the cell and moves on.
    void backspace();
    // Space / aClear: clears the cell and moves on.
    void clearCell();
    // Enter / aEnter: the typed numbers become the cell (numbers above 32
    // folded, 0 and above 64 dropped); nothing valid keeps the cell as it
    // was; then moves on.
    void enter();
    // The 500 ms tick: the cursor blinks.
    void blink();
    // Ends an edit as Escape would (before a read, a write or a listing).
    void endEdit() { escape(); }

    // Disabled records (indices into grid().DISABLED) become routes, or are
    // dropped from the table. An edit in progress ends first; indices outside
    // DISABLED are ignored.
    void enableDisabled(std::vector<int> indices);
    void deleteDisabled(std::vector<int> indices);

signals:
    // The grid was replaced.
    void gridChanged();
    // A cell's text or the row's check mark changed.
    void rowChanged(int row);
    // Editing mode, the edited cell, its text or the cursor changed.
    void editChanged();
    // The engineer changed the table: a cell's routes, or its disabled records.
    void edited();

private:
    void startEdit(int row, int column);
    void moveOn();
    void stopEditing();
    // Sets the edited cell; edited() when its routes changed.
    void setEditedCell(const TRouterCell& numbers);
    // Applies `change` to each disabled record of `indices`, highest first so
    // the lower indices stay valid.
    void changeDisabled(std::vector<int> indices, bool (TRouterGrid::*change)(int));

    TRouterGrid grid_;
    bool editing_ = false;
    bool modeChecked_ = false;
    bool cursor_ = false;
    QString editStr_;
    QString oldText_;
    int editRow_ = 1;    // EDIT_INDEX
    int editColumn_ = 1; // EDIT_SUB_INDEX
    int lastColumn_ = 1; // column of the last mouse click
    std::optional<int> selected_;
};
