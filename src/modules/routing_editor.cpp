/*
 * Runs the editing of one routing cell at a time over a grid held in memory. Typed characters
 * collect in editStr_ and reach grid_ only through enter(), backspace() or clearCell(), which then
 * go to the same column of the next row. Replacing, packing, listing or changing disabled records
 * first goes through escape(), so that work sees committed cells only. Views follow by signals:
 * rowChanged for a row's contents, editChanged for editing state, edited for real changes to the
 * table.
 */
#include "modules/routing_editor.h"
#include "model/text.h"
#include <algorithm>
#include <array>
#include <functional>

namespace {
constexpr int FIXED_WIDTH = ROUTER_ROW_CAPTION_WIDTH + ROUTER_NAME_WIDTH; // 260
constexpr int MAX_EDIT_TEXT = 200;                                        // more than 32 two-digit numbers with commas
} // namespace

TRouterEditor::TRouterEditor(QObject* parent) : QObject(parent) { }

void TRouterEditor::setGrid(TRouterGrid g)
{
    // The edit must end before the grid is replaced: stopEditing() announces editRow_, which still
    // refers to the old grid here.
    escape();
    grid_ = std::move(g);
    if (selected_ && *selected_ >= grid_.rows())
        selected_.reset();
    emit gridChanged();
}

bool TRouterEditor::refresh(const uint8_t* image, int count, QString* why, int* skipped)
{
    // The edit ends even when the image then fails to decode; only the grid is kept in that case.
    escape();
    TRouterGridDecode d = REFRESH_ROUTE(image, count);
    if (skipped)
        *skipped = d.SKIPPED;
    if (!d.OK) {
        if (why)
            *why = ROUTER_FAILED_TEXT(d.WHY);
        return false;
    }
    // On success *why still gets text, built from the number of skipped records, so callers must
    // use the return value to tell success from failure.
    if (why)
        *why = ROUTER_SKIPPED_TEXT(d.SKIPPED);
    setGrid(std::move(d.GRID));
    return true;
}

TPackResult TRouterEditor::pack(QByteArray& out)
{
    escape();
    return CODE_FROM_LIST(grid_, out);
}

void TRouterEditor::listing(int firmware, TListing& out)
{
    escape();
    LISTING_PARAM(grid_, firmware, out);
}

QString TRouterEditor::cellText(int row, int column) const
{
    // The typed text overlays the cell here and grid_ keeps the old numbers, which is why Escape
    // has nothing to restore.
    if (editing_ && row == editRow_ && column == editColumn_)
        return cursor_ ? editStr_ + QLatin1Char('_') : editStr_;
    return ROUTER_CELL_TEXT(grid_, row, column);
}

QString TRouterEditor::selectionText() const
{
    return selected_ ? ROUTER_ROW_STATUS(grid_, *selected_) : QString();
}

std::optional<int> TRouterEditor::columnAt(int x) const
{
    if (x < FIXED_WIDTH)
        return 0;
    // Output columns count from 1: x = 260 gives 0 / width + 1 = 1, and the next column starts one
    // ROUTER_COLUMN_WIDTH further right.
    const int column = (x - FIXED_WIDTH) / ROUTER_COLUMN_WIDTH + 1;
    if (column > grid_.columns())
        return std::nullopt;
    return column;
}

void TRouterEditor::mouseDown(std::optional<int> row, int x)
{
    escape();
    modeChecked_ = false;
    const std::optional<int> column = columnAt(x);
    // A click outside the table has already ended the edit, but it leaves the selection and
    // lastColumn_ as they were.
    if (!row || *row < 0 || *row >= grid_.rows() || !column) {
        emit editChanged();
        return;
    }
    selected_ = *row;
    lastColumn_ = *column;
    if (*column >= 1)
        startEdit(*row, *column);
    emit editChanged();
}

void TRouterEditor::select(std::optional<int> row)
{
    if (editing_)
        return;
    if (row && (*row < 0 || *row >= grid_.rows()))
        row.reset();
    if (row == selected_)
        return;
    selected_ = row;
    emit editChanged();
}

void TRouterEditor::aMode()
{
    // An edit begun by a mouse click leaves modeChecked_ false, so editing_ is tested too: the
    // action then ends that edit instead of starting another.
    if (editing_ || modeChecked_) {
        // Unchecking ends the edit as Escape does.
        escape();
        return;
    }
    // Set before startEdit() because that emits editChanged, and listeners should already find the
    // mark checked.
    modeChecked_ = true;
    const int row = selected_.value_or(0);
    const int column = lastColumn_ >= 1 ? lastColumn_ : 1;
    if (row < grid_.rows() && column <= grid_.columns())
        startEdit(row, column);
    else
        modeChecked_ = false; // nothing to edit
    emit editChanged();
}

void TRouterEditor::startEdit(int row, int column)
{
    editRow_ = row;
    editColumn_ = column;
    oldText_ = ROUTER_CELL_TEXT(grid_, row, column);
    // An empty cell opens with these two letters as its text, so backspace has to drop both before
    // a third press clears the cell and moves on.
    editStr_ = oldText_.isEmpty() ? QStringLiteral("ПА") : oldText_;
    editing_ = true;
    cursor_ = false;
    selected_ = row;
    emit editChanged();
}

void TRouterEditor::stopEditing()
{
    // Remembered before the flags are cleared: the row is announced only if a cell was open, and
    // by then cellText() already returns the grid's own text.
    const bool was = editing_;
    editing_ = false;
    cursor_ = false;
    modeChecked_ = false;
    if (was)
        emit rowChanged(editRow_);
    emit editChanged();
}

void TRouterEditor::escape()
{
    if (!editing_ && !modeChecked_)
        return;
    stopEditing();
}

void TRouterEditor::moveOn()
{
    const int row = editRow_;
    emit rowChanged(row);
    if (row + 1 < grid_.rows())
        startEdit(row + 1, editColumn_);
    else
        stopEditing();
}

void TRouterEditor::key(QChar c)
{
    if (!editing_ || editColumn_ < 1)
        return;
    // isDigit() also accepts digits of other scripts, so the 0x80 limit narrows it to ASCII 0 to
    // 9.
    if ((c.isDigit() && c.unicode() < 0x80) || c == QLatin1Char(',')) {
        if (editStr_.size() < MAX_EDIT_TEXT)
            editStr_ += c;
        emit editChanged();
    }
}

void TRouterEditor::backspace()
{
    if (!editing_ || editColumn_ < 1)
        return;
    if (!editStr_.isEmpty()) {
        editStr_.chop(1);
        emit editChanged();
        return;
    }
    setEditedCell({});
    moveOn();
}

void TRouterEditor::clearCell()
{
    if (!editing_ || editColumn_ < 1)
        return;
    setEditedCell({});
    moveOn();
}

void TRouterEditor::setEditedCell(const TRouterCell& numbers)
{
    const TRouterCell before = grid_.cell(editRow_, editColumn_);
    grid_.setCell(editRow_, editColumn_, numbers);
    // Compares the cell as the grid returns it before and after, so confirming unchanged numbers
    // emits no edited().
    if (grid_.cell(editRow_, editColumn_) != before)
        emit edited();
}

void TRouterEditor::enter()
{
    if (!editing_ || editColumn_ < 1)
        return;
    std::array<uint8_t, ROUTER_COMMANDS> buf{};
    const TEditStrResult r = EDITSTRTOARRAY(editStr_, buf);
    if (r.count > 0)
        setEditedCell(TRouterCell(buf.begin(), buf.begin() + r.count));
    moveOn();
}

void TRouterEditor::enableDisabled(std::vector<int> indices)
{
    changeDisabled(std::move(indices), &TRouterGrid::enableDisabled);
}

void TRouterEditor::deleteDisabled(std::vector<int> indices)
{
    changeDisabled(std::move(indices), &TRouterGrid::deleteDisabled);
}

void TRouterEditor::changeDisabled(std::vector<int> indices, bool (TRouterGrid::*change)(int))
{
    escape();
    // Removing record 1 would shift record 3 to 2, hence the descending order. Duplicates go as
    // well: {1, 3, 1} becomes {3, 1}, otherwise the second 1 could act on a record that moved into
    // that place.
    std::sort(indices.begin(), indices.end(), std::greater<>());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    std::vector<int> rows;
    bool changed = false;
    for (int k : indices) {
        // The rows are read before the change, because afterwards index k may name another record
        // or none.
        const std::vector<int> covered = grid_.disabledRows(k);
        if ((grid_.*change)(k)) {
            changed = true;
            rows.insert(rows.end(), covered.begin(), covered.end());
        }
    }
    if (!changed)
        return;
    // Signals wait until all records are processed, so listeners read the final grid. A row
    // covered by two changed records is announced twice.
    for (int row : rows)
        emit rowChanged(row);
    emit edited();
}

void TRouterEditor::blink()
{
    if (!editing_)
        return;
    cursor_ = !cursor_;
    emit editChanged();
}
