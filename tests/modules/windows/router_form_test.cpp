// The routing table window on the offscreen platform, without a terminal:
// what the grid shows for a stored table, editing a cell from the keyboard,
// the refusals of a write, a table that cannot be decoded, and the default
// table planned from the device tree.
#include "exchange/exchange_rig.h"
#include "exchange/system.h"
#include "model/device_image.h"
#include "modules/routing_editor.h"
#include "modules/windows/router_form.h"
#include "sim_router.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(uint8_t(v)));
    return a;
}

void store(TRouterImage& r, const QByteArray& table)
{
    r.BUF.fill(0);
    std::memcpy(r.BUF.data(), table.constData(), size_t(table.size()));
    r.COUNT = int32_t(table.size());
}

class RouterForm : public ::testing::Test {
protected:
    RouterForm() { sys.exchange.setPrompter(&prompter); }
    ~RouterForm() override { sys.exchange.setPrompter(nullptr); }

    QAbstractItemModel* model() { return form.grid()->model(); }
    QString shown(int row, int column) { return model()->index(row, column).data().toString(); }
    bool checked(int row) { return model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked; }
    QString header(int column) { return model()->headerData(column, Qt::Horizontal).toString(); }
    void click(int row, int column)
    {
        QTableView* v = form.grid();
        const QPointF at = v->visualRect(model()->index(row, column)).center();
        QMouseEvent press(QEvent::MouseButtonPress, at, v->viewport()->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
            Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &press);
    }
    void key(int code, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
        QApplication::sendEvent(form.grid(), &press);
    }
    // Printable keys: their key codes are their upper-case characters.
    void type(const QString& text)
    {
        for (QChar c : text)
            key(c.toUpper().unicode(), QString(c));
    }

    QTemporaryDir home;
    TSystem sys{home.path()};
    FakePrompter prompter;
    Trouter_form form{sys.exchange};
};

} // namespace

TEST_F(RouterForm, ShowsTheStoredTableWithCaptionsAndDerivedCheckMarks)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Таблица маршрутизации"));
    EXPECT_EQ(model()->rowCount(), 0); // nothing read yet
    store(sys.image.ROUTER, SIM_ROUTER_DEFAULT());
    form.showStored();

    ASSERT_EQ(model()->rowCount(), 4 * 32);
    ASSERT_EQ(model()->columnCount(), 2 + 4);
    EXPECT_EQ(header(0), QStringLiteral("№ входа"));
    EXPECT_EQ(header(1), QStringLiteral("Наименование входа"));
    EXPECT_EQ(header(2), QStringLiteral("1 - \"Вых\""));
    EXPECT_EQ(header(5), QStringLiteral("4 - \"ПРД\""));
    EXPECT_EQ(form.grid()->horizontalHeader()->sectionSize(1), 180);
    EXPECT_EQ(shown(0, 0), QStringLiteral("001"));
    EXPECT_EQ(shown(2, 1), QStringLiteral("\"Вх\"1 - ПА03"));
    EXPECT_EQ(shown(9, 1), QStringLiteral("\"Вх\"2 - ПА10"));
    EXPECT_EQ(shown(2, 5), QStringLiteral("ПА03"));
    EXPECT_TRUE(checked(2));
    // ПРМ (input 4) command 9 goes to ОК1 5 and ОК1 9: one cell.
    EXPECT_EQ(shown(3 * 32 + 8, 4), QStringLiteral("ПА05,09"));
    EXPECT_FALSE(checked(3 * 32 + 20));
    // The check marks are shown, not edited.
    EXPECT_FALSE(model()->flags(model()->index(2, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model()->index(2, 0).data(Qt::DecorationRole).isNull());
    EXPECT_EQ(form.modeText(), QStringLiteral("Просмотр"));
}

TEST_F(RouterForm, KeyboardEditingWithTheBlinkingCursor)
{
    store(sys.image.ROUTER, bytes({1, 0, 1, 10, 0, 1, 1, 1, 1, 5, 0, 0}));
    form.showStored();
    form.show();
    QAction* mode = form.action(QStringLiteral("aMode"));
    QAction* stop = form.action(QStringLiteral("aStop"));
    ASSERT_TRUE(mode && stop);
    EXPECT_TRUE(mode->isEnabled());
    EXPECT_FALSE(stop->isEnabled());

    // A click on an output cell starts editing it, where the text continues.
    click(0, 2);
    ASSERT_TRUE(form.editor().editing());
    EXPECT_EQ(form.modeText(), QStringLiteral("Редактирование"));
    EXPECT_TRUE(form.cursorTimerActive());
    EXPECT_FALSE(mode->isEnabled());
    EXPECT_TRUE(stop->isEnabled());
    type(QStringLiteral(",6x"));
    EXPECT_EQ(form.editor().editText(), QStringLiteral("ПА05,6"));
    form.editor().blink(); // what the timer does every 500 ms
    EXPECT_EQ(shown(0, 2), QStringLiteral("ПА05,6_"));
    key(Qt::Key_Return);
    EXPECT_EQ(shown(0, 2), QStringLiteral("ПА05,06"));
    // Editing moved on to the next row; typing 33 into the additional
    // transmitter's column of it is command 1 there.
    EXPECT_EQ(form.editor().editRow(), 1);
    key(Qt::Key_Escape);
    EXPECT_FALSE(form.editor().editing());
    EXPECT_FALSE(form.cursorTimerActive());
    click(1, 3);
    type(QStringLiteral("33"));
    key(Qt::Key_Enter);
    EXPECT_EQ(shown(1, 3), QStringLiteral("ПА33"));
    EXPECT_EQ(form.editor().grid().cell(1, 2), TRouterCell{1});
    EXPECT_TRUE(checked(1));
    // Space clears the cell and moves on; the row's mark follows.
    key(Qt::Key_Escape);
    click(1, 3);
    key(Qt::Key_Space, QStringLiteral(" "));
    EXPECT_FALSE(checked(1));
    EXPECT_EQ(form.editor().editRow(), 2);
    stop->trigger();
    EXPECT_FALSE(form.editor().editing());
    EXPECT_EQ(form.modeText(), QStringLiteral("Просмотр"));

    // A click on the fixed columns selects the row and names its routes.
    click(0, 1);
    EXPECT_FALSE(form.editor().editing());
    EXPECT_EQ(form.statusText(1), QStringLiteral("№ 001 Вх.сигн.: \"Вх\"1 - ПА01, Вых.сигн.: \"Вых\"_ПА05,06; "));
    // "Войти в редактор" starts at the selected row.
    mode->trigger();
    EXPECT_TRUE(form.editor().editing());
    EXPECT_EQ(form.editor().editRow(), 0);
    EXPECT_TRUE(mode->isChecked());
}

TEST_F(RouterForm, PopupAndEditMenuCarryTheEditingActions)
{
    QStringList texts;
    for (QAction* a : form.popupMenu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    EXPECT_EQ(texts,
        (QStringList{"Войти в редактор", "Выйти из редактора (Esc)", "Ввод(Enter)", "Удалить символ(BkSpace)",
            "Очистить ячейку(Space)", "Со&здать таблицу  маршрутизации", "Включить отключённый маршрут",
            "Удалить отключённый маршрут"}));
    for (const char* name :
        {"aReadRouter", "aWriteRouter", "aFileLoadParam", "aReadParamAll", "aVivod", "aCloseRouter"})
        EXPECT_NE(form.action(QString::fromLatin1(name)), nullptr) << name;
    EXPECT_EQ(form.action("aReadRouter")->text(), QStringLiteral("Читать таблицу маршрутизации из БУК"));
    EXPECT_EQ(form.action("aWriteRouter")->text(), QStringLiteral("Записать таблицу маршрутизации в БУК"));
    // Without a terminal neither is enabled.
    EXPECT_FALSE(form.action("aReadRouter")->isEnabled());
    EXPECT_FALSE(form.action("aWriteRouter")->isEnabled());
}

TEST_F(RouterForm, AWriteTheTerminalCannotTakeIsRefusedWithItsReason)
{
    // No table read: empty device lists would wipe the terminal's routing.
    form.aWriteRouter();
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Список входов маршрутизатора")))
        << form.statusText(0).toStdString();
    ASSERT_EQ(prompter.errors.size(), 1);

    // Eleven targets in one row: a record holds ten.
    store(sys.image.ROUTER, bytes({1, 0, 1, 0, 0}));
    form.showStored();
    TRouterGrid g = form.editor().grid();
    TRouterCell eleven;
    for (uint8_t n = 1; n <= 11; ++n)
        eleven.push_back(n);
    g.setCell(0, 1, eleven);
    form.editor().setGrid(g);
    form.aWriteRouter();
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Число выходов входа № 001")))
        << form.statusText(0).toStdString();
    EXPECT_EQ(prompter.errors.size(), 2);
}

TEST_F(RouterForm, ATableThatCannotBeDecodedLeavesTheGridAsItWas)
{
    store(sys.image.ROUTER, SIM_ROUTER_DEFAULT());
    form.showStored();
    const TRouterGrid before = form.editor().grid();
    TRouterImage broken;
    store(broken, bytes({1, 0, 11, 0, 0})); // an output code beyond 1…10
    EXPECT_FALSE(form.DECODES(broken));
    QCoreApplication::processEvents();
    EXPECT_EQ(form.editor().grid(), before);
    EXPECT_TRUE(form.statusText(1).startsWith(QStringLiteral("Таблица маршрутизации не распознана")))
        << form.statusText(1).toStdString();

    // A table with bad records shows the good ones and says how many were skipped.
    store(sys.image.ROUTER, bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 40, 1, 1, 1, 0, 0}));
    form.recordChanged(TBlockId::Router, -1);
    QCoreApplication::processEvents();
    EXPECT_EQ(shown(0, 2), QStringLiteral("ПА01"));
    EXPECT_EQ(form.statusText(1), QStringLiteral("Пропущено неверных записей таблицы маршрутизации: 1"));
}

TEST_F(RouterForm, TheDefaultTableComesFromTheTreeAndTheConfiguration)
{
    // Not without the tree.
    form.aNewTable();
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_TRUE(prompter.questions.isEmpty());

    // ВХ1 and ВХ16 in slot 3, ВЫХ2; the services on the high-frequency channel.
    const QStringList interfaces{"ВХ1", "ВХ16_3", "ВЫХ2"};
    form.treeEntries = [&](const QString& entry) -> std::optional<QStringList> {
        if (entry == QStringLiteral("ИНТЕРФЕЙСЫ"))
            return interfaces;
        if (entry == QStringLiteral("ПАРАМЕТРЫ"))
            return QStringList{"БЛАНК УСТАВОК", "КОНФИГУРАЦИЯ", "МАРШРУТИЗАТОР", "ТЧ ПРМ", "ТЧ ПРД"};
        return std::nullopt;
    };
    sys.image.PARAM_.PA_PRD.CH_MAIN = CHANNEL_VCH;
    sys.image.PARAM_.PA_PRM.CH_MAIN = CHANNEL_VCH;
    sys.image.CONTEXT.VERSION = 50;

    prompter.yesNo = {false}; // the lists only
    form.aNewTable();
    ASSERT_EQ(prompter.questions, QStringList{"Заполнить таблицу по умолчанию?"});
    EXPECT_EQ(form.editor().grid().IN, (std::vector<uint8_t>{1, 9}));
    EXPECT_EQ(form.editor().grid().OUT, (std::vector<uint8_t>{1, 9}));
    EXPECT_FALSE(form.editor().grid().hasRoute(0));

    prompter.yesNo = {true};
    form.aNewTable();
    EXPECT_EQ(shown(0, 3), QStringLiteral("ПА01"));      // ВХ1 command 1 → ПРД 1
    EXPECT_EQ(shown(32, 2), QStringLiteral("ПА01"));     // ПРМ 1 → ВЫХ 1
    EXPECT_EQ(shown(32 + 7, 2), QStringLiteral("ПА08")); // ВЫХ2 holds eight
    // The 16-command module in slot 3 would name commands 33…48: dropped and said.
    EXPECT_TRUE(shown(16, 3).isEmpty());
    ASSERT_FALSE(prompter.errors.isEmpty());
    EXPECT_TRUE(prompter.errors.last().contains(QStringLiteral("ВХ16_3"))) << prompter.errors.last().toStdString();
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("ВХ16_3")));
    // The stored table is not touched by a plan.
    EXPECT_EQ(sys.image.ROUTER.COUNT, 0);
}

// A disabled record shows greyed in the cells it would fill and in the list
// below the grid; the engineer enables it from the grid's pop-up menu or
// deletes it with the list's button.
TEST_F(RouterForm, DisabledRecordsShowGreyedAndAreEnabledOrDeleted)
{
    // Вх 9…16 → ПРД 9…16 disabled between two routed runs (the simulator's example).
    const QByteArray table = bytes({1, 9, 0, 1, 9, 0, 1, 1, 8, 2, 1, 0, 1, 9, 0x88, 2, 9, 0, 2, 1, 8, 1, 1, 0, 0});
    store(sys.image.ROUTER, table);
    form.showStored();
    form.show();
    auto grey = [this](int row, int column) { return model()->index(row, column).data(Qt::ForegroundRole).isValid(); };
    EXPECT_EQ(shown(8, 3), QStringLiteral("ПА09"));
    EXPECT_EQ(shown(15, 3), QStringLiteral("ПА16"));
    EXPECT_TRUE(grey(8, 3));
    EXPECT_EQ(model()->index(8, 3).data(Qt::ToolTipRole).toString(), QStringLiteral("Отключено: ПА09"));
    EXPECT_FALSE(checked(8)); // no route
    EXPECT_EQ(shown(0, 3), QStringLiteral("ПА01"));
    EXPECT_FALSE(grey(0, 3));
    QListWidget* list = form.disabledList();
    ASSERT_TRUE(list->isVisibleTo(&form));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("№ 009..016 \"Вх\"2 - ПА09..16 → \"ПРД\" ПА09..16"));
    EXPECT_FALSE(form.invalidList()->isVisibleTo(&form));

    auto* enable = form.findChild<QAction*>(QStringLiteral("aEnableRoute"));
    auto* remove = form.findChild<QAction*>(QStringLiteral("aDeleteRoute"));
    ASSERT_TRUE(enable && remove);
    EXPECT_TRUE(form.popupMenu()->actions().contains(enable));
    EXPECT_TRUE(form.popupMenu()->actions().contains(remove));
    click(0, 1);
    EXPECT_FALSE(enable->isEnabled()) << "row 1 has no disabled record";
    click(10, 1);
    ASSERT_TRUE(enable->isEnabled());
    EXPECT_TRUE(remove->isEnabled());
    enable->trigger();
    EXPECT_EQ(shown(8, 3), QStringLiteral("ПА09"));
    EXPECT_FALSE(grey(8, 3));
    EXPECT_TRUE(checked(15));
    EXPECT_FALSE(list->isVisibleTo(&form));
    EXPECT_FALSE(enable->isEnabled());
    QByteArray enabled;
    ASSERT_FALSE(form.editor().pack(enabled).has_value());
    EXPECT_EQ(enabled, bytes({1, 9, 0, 1, 9, 0, 1, 1, 16, 2, 1, 0, 2, 1, 8, 1, 1, 0, 0}));

    // Read again: deleted with the list's button, it is gone from the table.
    form.showStored();
    ASSERT_EQ(list->count(), 1);
    list->item(0)->setSelected(true);
    auto* del = form.findChild<QPushButton*>(QStringLiteral("btDeleteRoute"));
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->text(), QStringLiteral("Удалить"));
    del->click();
    EXPECT_TRUE(shown(8, 3).isEmpty());
    EXPECT_FALSE(list->isVisibleTo(&form));
    QByteArray deleted;
    ASSERT_FALSE(form.editor().pack(deleted).has_value());
    EXPECT_EQ(deleted, bytes({1, 9, 0, 1, 9, 0, 1, 1, 8, 2, 1, 0, 2, 1, 8, 1, 1, 0, 0}));
    // The stored table is the terminal's until a write is confirmed.
    EXPECT_EQ(sys.image.ROUTER.COUNT, table.size());
}

// Records of the read table that break a rule are listed with their number,
// row and reason; a write asks before leaving them out, and "Нет" sends
// nothing.
TEST_F(RouterForm, InvalidRecordsAreListedAndAWriteAsksFirst)
{
    store(sys.image.ROUTER, bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 30, 4, 1, 1, 0, 1, 2, 1, 2, 2, 0, 0}));
    form.showStored();
    form.show();
    QListWidget* list = form.invalidList();
    ASSERT_TRUE(list->isVisibleTo(&form));
    ASSERT_EQ(list->count(), 2);
    EXPECT_EQ(list->item(0)->text(),
        QStringLiteral("Запись № 2, № входа 030: первая команда или длина серии вне 1…32 (байты 01 1E 04 01 01)"));
    EXPECT_EQ(list->item(1)->text(),
        QStringLiteral("Запись № 3, № входа 002: номер выхода вне списка выходов 1…1 (байты 01 02 01 02 02)"));
    EXPECT_EQ(shown(0, 2), QStringLiteral("ПА01"));
    // Picking one shows its row.
    emit list->itemClicked(list->item(0));
    EXPECT_EQ(form.editor().selectedRow(), 29);

    prompter.yesNo = {false};
    form.aWriteRouter();
    ASSERT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.questions[0],
        QStringLiteral("В таблице, прочитанной из БУК, неверных записей: 2. При записи они будут удалены из БУК. "
                       "Записать таблицу без них?"));
    EXPECT_TRUE(prompter.errors.isEmpty());
    EXPECT_EQ(form.editor().grid().INVALID.size(), 2u) << "kept for the next write";
    EXPECT_TRUE(list->isVisibleTo(&form));

    // A table refused for another reason is refused before the question.
    TRouterGrid g = form.editor().grid();
    TRouterCell eleven;
    for (uint8_t n = 1; n <= 11; ++n)
        eleven.push_back(n);
    g.setCell(3, 1, eleven);
    form.editor().setGrid(g);
    form.aWriteRouter();
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(prompter.errors.size(), 1);
}
