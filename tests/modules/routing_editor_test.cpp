#include "model/listing.h"
#include "modules/routing_editor.h"
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Content x of output column d (the two fixed columns are 260 pixels wide).
int xOf(int column)
{
    return 260 + 120 * (column - 1) + 5;
}

void type(TRouterEditor& e, const char* text)
{
    for (QChar c : QString::fromUtf8(text))
        e.key(c);
}

// An editor over inputs "Вх" and outputs "Вых", "ПРД доп".
struct Editor : ::testing::Test {
    TRouterEditor e;
    void SetUp() override { e.setGrid(TRouterGrid::make({1}, {1, 10})); }
    QByteArray packed()
    {
        QByteArray out;
        EXPECT_FALSE(e.pack(out).has_value());
        return out;
    }
};

TEST_F(Editor, TypedTextContinuesTheCell)
{
    TRouterGrid g = e.grid();
    g.setCell(3, 1, {5});
    e.setGrid(g);
    e.mouseDown(3, xOf(1));
    ASSERT_TRUE(e.editing());
    EXPECT_EQ(e.editText(), QStringLiteral("ПА05"));
    type(e, ",6");
    e.enter();
    EXPECT_EQ(e.cellText(3, 1), QStringLiteral("ПА05,06"));
    // Editing moves on to the next row of the same column.
    EXPECT_TRUE(e.editing());
    EXPECT_EQ(e.editRow(), 4);
    EXPECT_EQ(e.editColumn(), 1);
    EXPECT_EQ(e.editText(), QStringLiteral("ПА"));
}

TEST_F(Editor, NumbersAreFoldedOrKeepThePreviousText)
{
    struct Case {
        const char* typed;
        int column;
        const char* shown;
        std::vector<uint8_t> stored;
    };
    const Case cases[] = {
        {"40", 1, "ПА08", {8}},                                 // folded, and the cell shows what will be written
        {"0", 1, "", {}},                                       // nothing valid: the previous (empty) text stays
        {"65", 1, "", {}}, {"33", 2, "ПА33", {1}},              // the additional transmitter's column
        {"1", 2, "ПА33", {1}}, {"5,5,7", 1, "ПА05,07", {5, 7}}, // no repeats
    };
    for (const Case& c : cases) {
        SetUp();
        e.mouseDown(0, xOf(c.column));
        type(e, c.typed);
        e.enter();
        EXPECT_EQ(e.cellText(0, c.column), QString::fromUtf8(c.shown)) << c.typed;
        EXPECT_EQ(e.grid().cell(0, c.column), c.stored) << c.typed;
        // The check mark follows the route, never the keystroke.
        EXPECT_EQ(e.checked(0), !c.stored.empty()) << c.typed;
    }
}

TEST_F(Editor, TextBeingTypedIsNeverEncodedListedOrKeptByARead)
{
    e.mouseDown(0, xOf(1));
    type(e, "7");
    e.blink();
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА7_"));
    EXPECT_EQ(packed(), QByteArray("\x01\x00\x01\x0a\x00\x00", 6));
    EXPECT_FALSE(e.editing());
    EXPECT_EQ(e.cellText(0, 1), QString());

    e.mouseDown(1, xOf(1));
    type(e, "9");
    TListing listing;
    e.listing(50, listing);
    EXPECT_FALSE(e.editing());
    EXPECT_EQ(listing.TXTLIST().size(), 3); // the three heading rows, no route

    e.mouseDown(2, xOf(1));
    type(e, "9");
    const uint8_t image[] = {1, 0, 1, 0, 1, 1, 1, 1, 2, 0, 0};
    ASSERT_TRUE(e.refresh(image, int(sizeof image)));
    EXPECT_FALSE(e.editing());
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА02"));
    EXPECT_EQ(e.cellText(2, 1), QString());
}

TEST_F(Editor, AFailedReadLeavesTheGridAsItWas)
{
    TRouterGrid g = e.grid();
    g.setCell(0, 1, {3});
    e.setGrid(g);
    const uint8_t broken[] = {0, 1, 0, 0};
    QString why;
    EXPECT_FALSE(e.refresh(broken, int(sizeof broken), &why));
    EXPECT_EQ(e.grid(), g);
    EXPECT_EQ(why, QStringLiteral("Таблица маршрутизации не распознана: список входов пуст"));
}

TEST_F(Editor, EscapeKeepsTheCellAndLeavesEditing)
{
    TRouterGrid g = e.grid();
    g.setCell(0, 1, {5});
    e.setGrid(g);
    e.aMode();
    ASSERT_TRUE(e.editing());
    EXPECT_TRUE(e.modeChecked());
    EXPECT_FALSE(e.modeEnabled());
    EXPECT_TRUE(e.editActionsEnabled());
    EXPECT_EQ(e.modeText(), QStringLiteral("Редактирование"));
    type(e, "9");
    e.escape();
    EXPECT_FALSE(e.editing());
    EXPECT_FALSE(e.modeChecked());
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА05"));
    EXPECT_EQ(e.modeText(), QStringLiteral("Просмотр"));
}

TEST_F(Editor, BackspaceAndSpaceClearAndMoveOn)
{
    TRouterGrid g = e.grid();
    g.setCell(0, 1, {5});
    g.setCell(1, 1, {6});
    e.setGrid(g);
    e.mouseDown(0, xOf(1));
    for (int i = 0; i < 4; ++i) // "ПА05" down to nothing
        e.backspace();
    EXPECT_EQ(e.editText(), QString());
    EXPECT_EQ(e.cellText(0, 1), QString()); // shown as typed
    EXPECT_TRUE(e.checked(0));              // the cell is not cleared yet
    e.backspace();                          // with nothing left: the cell goes
    EXPECT_FALSE(e.checked(0));
    EXPECT_EQ(e.editRow(), 1);
    e.clearCell();
    EXPECT_FALSE(e.checked(1));
    EXPECT_EQ(e.editRow(), 2);
}

TEST_F(Editor, EditingEndsAfterTheLastRow)
{
    e.mouseDown(31, xOf(2));
    type(e, "2");
    e.enter();
    EXPECT_FALSE(e.editing());
    EXPECT_FALSE(e.modeChecked());
    EXPECT_EQ(e.cellText(31, 2), QStringLiteral("ПА34"));
}

TEST_F(Editor, ClicksSelectCellsAndModeStartsWhereTheUserWas)
{
    e.mouseDown(7, 100); // the fixed columns: selected, not edited
    EXPECT_FALSE(e.editing());
    EXPECT_EQ(e.selectedRow(), 7);
    EXPECT_EQ(e.columnAt(100), 0);
    EXPECT_EQ(e.columnAt(xOf(2)), 2);
    EXPECT_EQ(e.columnAt(xOf(3)), std::nullopt);
    e.aMode(); // the last click was on a fixed column: column 1
    EXPECT_EQ(e.editRow(), 7);
    EXPECT_EQ(e.editColumn(), 1);
    e.aMode(); // unchecking cancels
    EXPECT_FALSE(e.editing());

    e.mouseDown(9, xOf(3)); // beyond the last output column: nothing selected
    EXPECT_EQ(e.selectedRow(), 7);
    EXPECT_FALSE(e.editing());
    e.mouseDown(std::nullopt, xOf(1));
    EXPECT_FALSE(e.editing());

    TRouterEditor fresh;
    fresh.setGrid(TRouterGrid::make({1}, {1, 10}));
    fresh.aMode(); // nothing selected: row 0, column 1
    EXPECT_EQ(fresh.editRow(), 0);
    EXPECT_EQ(fresh.editColumn(), 1);

    TRouterEditor empty; // no table read: nothing to edit
    empty.aMode();
    EXPECT_FALSE(empty.editing());
    EXPECT_FALSE(empty.modeChecked());
}

TEST_F(Editor, AKeyboardSelectionIsWhereTheEditorStarts)
{
    e.select(12);
    EXPECT_EQ(e.selectedRow(), 12);
    e.select(99); // beyond the rows: nothing selected
    EXPECT_EQ(e.selectedRow(), std::nullopt);
    e.select(12);
    e.aMode();
    EXPECT_EQ(e.editRow(), 12);
    e.select(3); // ignored while a cell is being edited
    EXPECT_EQ(e.selectedRow(), 12);
}

TEST_F(Editor, TheCursorBlinksOnTheEditedCellOnly)
{
    e.mouseDown(0, xOf(1));
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА"));
    e.blink();
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА_"));
    EXPECT_EQ(e.cellText(1, 1), QString());
    e.blink();
    EXPECT_EQ(e.cellText(0, 1), QStringLiteral("ПА"));
    e.key(QLatin1Char('x')); // ignored
    EXPECT_EQ(e.editText(), QStringLiteral("ПА"));
}

TEST_F(Editor, TheSelectedRowDescribesItsRoutes)
{
    TRouterGrid g = e.grid();
    g.setCell(2, 1, {3});
    g.setCell(2, 2, {3});
    e.setGrid(g);
    e.mouseDown(2, 10);
    EXPECT_EQ(e.selectionText(),
        QStringLiteral("№ 003 Вх.сигн.: \"Вх\"1 - ПА03, Вых.сигн.: \"Вых\"_ПА03; \"ПРД доп\"_ПА35; "));
    e.mouseDown(4, 10);
    EXPECT_EQ(e.selectionText(), QStringLiteral("Нет подключения"));
}

// Every change the engineer makes to the table, and nothing else, is
// announced once by edited(): the single place a window learns that its table
// holds unwritten edits.
TEST_F(Editor, EveryChangeOfTheTableIsAnnouncedAndNothingElse)
{
    int edits = 0;
    std::vector<int> rows;
    QObject::connect(&e, &TRouterEditor::edited, [&edits] { ++edits; });
    QObject::connect(&e, &TRouterEditor::rowChanged, [&rows](int row) { rows.push_back(row); });
    auto count = [&](auto step) {
        const int before = edits;
        step();
        return edits - before;
    };

    // Вх 3…4 → Вых 3…4 disabled, Вх 1 → Вых 5 routed.
    TRouterGrid g = e.grid();
    g.setCell(0, 1, {5});
    g.DISABLED.push_back({1, 3, 2, true, {{1, 3}}});
    EXPECT_EQ(count([&] { e.setGrid(g); }), 0);
    const uint8_t image[] = {1, 0, 1, 0, 1, 1, 1, 1, 2, 0, 0};
    EXPECT_EQ(count([&] { e.refresh(image, int(sizeof image)); }), 0);
    e.setGrid(g);

    struct Case {
        const char* what;
        std::function<void()> step;
        int edits;
    };
    const Case cases[] = {
        {"the cell confirmed unchanged", [&] { e.mouseDown(0, xOf(1)), e.enter(); }, 0},
        {"a number added", [&] { e.mouseDown(0, xOf(1)), type(e, ",6"), e.enter(); }, 1},
        {"an empty cell cleared", [&] { e.mouseDown(5, xOf(1)), e.clearCell(); }, 0},
        {"a routed cell cleared", [&] { e.mouseDown(0, xOf(1)), e.clearCell(); }, 1},
        {"typing given up", [&] { e.mouseDown(0, xOf(1)), type(e, "7"), e.escape(); }, 0},
        {"a record outside the list", [&] { e.enableDisabled({4}); }, 0},
        {"the disabled record enabled", [&] { e.enableDisabled({0}); }, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(count(c.step), c.edits) << c.what;
        e.escape();
    }
    EXPECT_EQ(e.cellText(2, 1), QStringLiteral("ПА03"));
    EXPECT_EQ(e.cellText(3, 1), QStringLiteral("ПА04"));
    EXPECT_TRUE(e.grid().DISABLED.empty());

    // Deleting redraws the rows the record covered.
    g.DISABLED.push_back({1, 10, 3, true, {{1, 1}}});
    e.setGrid(g);
    EXPECT_EQ(e.disabledText(10, 1), QStringLiteral("ПА02"));
    rows.clear();
    EXPECT_EQ(count([&] { e.deleteDisabled({1, 0}); }), 1);
    EXPECT_TRUE(e.grid().DISABLED.empty());
    EXPECT_EQ(e.disabledText(10, 1), QString());
    EXPECT_EQ(rows, (std::vector<int>{9, 10, 11, 2, 3}));
    EXPECT_EQ(e.cellText(2, 1), QString()); // deleted, never enabled
}

} // namespace
