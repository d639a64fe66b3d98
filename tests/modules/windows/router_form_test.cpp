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
#include <QMenu>
#include <QMouseEvent>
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
            "Очистить ячейку(Space)", "Со&здать таблицу  маршрутизации"}));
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
