// The routing table window on the real controller, against the in-process
// simulator: the table read in pages, a cell edited, the table written in
// pages and read back; an unchanged table written back as it was read; a
// refused table sends nothing; a table that cannot be decoded turns the read
// lamp red and leaves the grid as it was.
#include "exchange/exchange_rig.h"
#include "modules/routing_editor.h"
#include "modules/windows/router_form.h"
#include "sim_router.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(uint8_t(v)));
    return a;
}

struct RouterOnSimulator : ::testing::Test {
    RouterOnSimulator()
    {
        // As the program wires it.
        rig.ex().routingDecodes = [this](const TRouterImage& t) { return form.DECODES(t); };
    }
    ~RouterOnSimulator() override { rig.ex().routingDecodes = nullptr; }

    // The terminal's table, as its memory holds it.
    QByteArray terminalTable() const { return rig.sim.block(STATION_BU, MOD_ROUTER); }
    QByteArray storedTable() const
    {
        const TRouterImage& r = rig.sys->image.ROUTER;
        return QByteArray(reinterpret_cast<const char*>(r.BUF.data()), r.COUNT);
    }
    bool read()
    {
        form.setStatusText(1, {});
        form.action(QStringLiteral("aReadRouter"))->trigger();
        return rig.runUntil([&] { return form.statusText(1) == QStringLiteral("Прочитана таблица маршрут. БУК"); });
    }
    // Takes the terminal out of work (the access code passed).
    bool takeOut()
    {
        rig.sys->access.setPassed();
        if (!form.action(QStringLiteral("aWriteRouter"))->isEnabled()) {
            form.action(QStringLiteral("aVivod"))->trigger();
            if (!rig.runUntil([&] { return form.action(QStringLiteral("aWriteRouter"))->isEnabled(); }))
                return false;
        }
        return true;
    }
    // A write that is refused or declined: a while later nothing has been sent.
    void writeNothing()
    {
        ASSERT_TRUE(takeOut());
        form.action(QStringLiteral("aWriteRouter"))->trigger();
        rig.tick(200);
        EXPECT_TRUE(rig.sentWith("wrRouter").empty());
    }
    // Takes the terminal out of work and writes.
    bool write()
    {
        if (!takeOut())
            return false;
        form.action(QStringLiteral("aWriteRouter"))->trigger();
        // Confirmed, then read back and compared.
        return rig.runUntil(
            [&] { return form.statusText(1) == QStringLiteral("Записана таблица маршрутизации в БУК — проверено"); });
    }

    ExchangeRig rig;
    Trouter_form form{rig.ex()};
};

} // namespace

TEST_F(RouterOnSimulator, AnEditedCellIsWrittenAndReadBack)
{
    ASSERT_TRUE(rig.linked());
    form.opened(); // the configuration and the table
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == QStringLiteral("Прочитана таблица маршрут. БУК"); }));
    EXPECT_FALSE(rig.sentWith("rdParam").empty());
    EXPECT_EQ(rig.sentWith("rdRouter").size(), 2u) << "225 bytes: a full page and a short one";
    EXPECT_EQ(form.statusText(0), QStringLiteral("Таблица маршрут., объём=225 байт"));
    EXPECT_EQ(storedTable(), terminalTable());
    const TRouterGrid first = form.editor().grid();
    ASSERT_EQ(first.rows(), 4 * 32);
    EXPECT_EQ(ROUTER_CELL_TEXT(first, 4, 4), QStringLiteral("ПА05")); // Вх 5 → ПРД 5

    // ОК1 command 7 (input 3) into ЦК 20 (output 2), typed into the cell.
    const int row = 2 * 32 + 6;
    form.editor().mouseDown(row, ROUTER_ROW_CAPTION_WIDTH + ROUTER_NAME_WIDTH + ROUTER_COLUMN_WIDTH + 5);
    ASSERT_TRUE(form.editor().editing());
    for (QChar c : QStringLiteral("20"))
        form.editor().key(c);
    form.editor().enter();
    form.editor().escape();
    const TRouterGrid edited = form.editor().grid();
    ASSERT_EQ(edited.cell(row, 2), TRouterCell{20});

    ASSERT_TRUE(write());
    EXPECT_FALSE(rig.sentWith("wrSetIdle").empty()) << "taken out of work first";
    QByteArray expected;
    ASSERT_FALSE(CODE_FROM_LIST(edited, expected).has_value());
    EXPECT_EQ(terminalTable().toHex(' '), expected.toHex(' '));
    EXPECT_EQ(storedTable(), expected) << "the image follows a confirmed write";
    const auto pages = rig.sentWith("wrRouter");
    ASSERT_FALSE(pages.empty());
    EXPECT_EQ(pages.size(), size_t((expected.size() + 4 + 127) / 128));

    // Read back: the same table, the same grid.
    form.editor().setGrid(TRouterGrid{});
    ASSERT_TRUE(read());
    EXPECT_EQ(storedTable(), expected);
    EXPECT_EQ(form.editor().grid(), edited);
}

TEST_F(RouterOnSimulator, AnUnchangedTableGoesBackByteForByte)
{
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(read());
    const QByteArray before = terminalTable();
    // The encoder would join Вх 1…32 into one record; the terminal gets its own bytes.
    QByteArray grouped;
    ASSERT_FALSE(CODE_FROM_LIST(form.editor().grid(), grouped).has_value());
    ASSERT_NE(grouped, before);
    ASSERT_TRUE(write());
    EXPECT_EQ(terminalTable(), before);
}

TEST_F(RouterOnSimulator, ARefusedTableSendsNothing)
{
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(read());
    TRouterGrid g = form.editor().grid();
    TRouterCell many;
    for (uint8_t n = 1; n <= 11; ++n)
        many.push_back(n);
    g.setCell(0, 1, many);
    form.editor().setGrid(g);
    rig.sys->access.setPassed();
    form.action(QStringLiteral("aVivod"))->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.action(QStringLiteral("aWriteRouter"))->isEnabled(); }));
    form.action(QStringLiteral("aWriteRouter"))->trigger();
    rig.tick(200);
    EXPECT_TRUE(rig.sentWith("wrRouter").empty());
    EXPECT_TRUE(form.statusText(0).contains(QStringLiteral("Число выходов входа № 001")));
    EXPECT_EQ(rig.prompter.errors.size(), 1);
}

TEST_F(RouterOnSimulator, ATableThatCannotBeDecodedTurnsTheReadLampRed)
{
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(read());
    const TRouterGrid before = form.editor().grid();
    rig.script = [](const QString& id, const TSimRequest&) {
        return id == QLatin1String("rdRouter") ? ExchangeRig::data(bytes({0, 1, 0, 0})) : ExchangeRig::toSim();
    };
    ASSERT_TRUE(read());
    EXPECT_EQ(rig.view.leds[TLinkLed::led_read], RED_LED);
    EXPECT_EQ(form.editor().grid(), before);
    QCoreApplication::processEvents();
    EXPECT_EQ(form.statusText(1), QStringLiteral("Таблица маршрутизации не распознана: список входов пуст"));
}

// A read table with invalid records: "Нет" to the question sends nothing,
// "Да" writes the rest, and the terminal holds the table without them.
TEST_F(RouterOnSimulator, InvalidRecordsGoOnlyWhenTheEngineerAgrees)
{
    ASSERT_TRUE(rig.linked());
    const QByteArray withBad = bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 30, 4, 1, 1, 0, 1, 2, 1, 1, 7, 0, 0});
    rig.script = [&](const QString& id, const TSimRequest&) {
        return id == QLatin1String("rdRouter") ? ExchangeRig::data(withBad) : ExchangeRig::toSim();
    };
    ASSERT_TRUE(read());
    rig.script = nullptr;
    ASSERT_EQ(form.editor().grid().INVALID.size(), 1u);
    const QByteArray before = terminalTable();

    const QString question = ROUTER_DROP_QUESTION(1);
    rig.prompter.yesNo = {false};
    writeNothing();
    EXPECT_EQ(rig.prompter.questions.last(), question);
    EXPECT_EQ(terminalTable(), before);

    rig.prompter.yesNo = {true};
    ASSERT_TRUE(write());
    EXPECT_EQ(rig.prompter.questions.last(), question);
    EXPECT_EQ(terminalTable(), bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 2, 1, 1, 7, 0, 0}));
    EXPECT_TRUE(form.editor().grid().INVALID.empty()) << "the written table is shown";
}

// The table and its checksum word must fit in 1000 bytes: a grid of 998
// bytes is written, one of 999 is refused before anything is sent.
TEST_F(RouterOnSimulator, TheLongestTableIsWrittenAndOneByteMoreIsRefused)
{
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(read());
    auto grid = [](std::vector<uint8_t> in) {
        TRouterGrid g = TRouterGrid::make(std::move(in), {1});
        for (int row = 0; row < 164; ++row) // none joins the next
            g.setCell(row, 1, row < 2 ? TRouterCell{5, 9} : TRouterCell{5});
        return g;
    };
    const QByteArray before = terminalTable();
    form.editor().setGrid(grid({1, 2, 3, 4, 5, 6, 7}));
    writeNothing();
    EXPECT_EQ(terminalTable(), before);
    const QString limit = QStringLiteral("Значение поля «Объём таблицы маршрутизации с контрольной суммой (1001 байт)» "
                                         "вне диапазона 7…1000 байт");
    EXPECT_TRUE(form.statusText(0).contains(limit)) << form.statusText(0).toStdString();
    ASSERT_FALSE(rig.prompter.errors.isEmpty());
    EXPECT_EQ(rig.prompter.errors.last(), limit);

    form.editor().setGrid(grid({1, 2, 3, 4, 5, 6}));
    ASSERT_TRUE(write());
    EXPECT_EQ(terminalTable().size(), 998);
    EXPECT_EQ(rig.sentWith("wrRouter").size(), 8u) << "998 + 4 bytes: seven full pages and one of 106";
}

TEST_F(RouterOnSimulator, AnAnswerKeepsAnEditedGrid)
{
    ASSERT_TRUE(rig.linked());
    form.opened();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(1) == QStringLiteral("Прочитана таблица маршрут. БУК"); }));
    const int row = 2 * 32 + 6;
    form.editor().mouseDown(row, ROUTER_ROW_CAPTION_WIDTH + ROUTER_NAME_WIDTH + ROUTER_COLUMN_WIDTH + 5);
    for (QChar c : QStringLiteral("20"))
        form.editor().key(c);
    form.editor().enter();
    form.editor().escape();
    const TRouterGrid edited = form.editor().grid();
    ASSERT_TRUE(form.isWindowModified());

    // The indication window opening reads the table again in the background.
    const size_t reads = rig.sentWith("rdRouter").size();
    ASSERT_TRUE(rig.ex().readBlock(TBlockId::Router));
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdRouter").size() >= reads + 2; }));
    rig.tick(50);
    EXPECT_EQ(form.editor().grid(), edited);
    EXPECT_TRUE(form.isWindowModified());

    ASSERT_TRUE(write());
    EXPECT_FALSE(form.isWindowModified()) << "every page confirmed";
    QByteArray expected;
    ASSERT_FALSE(CODE_FROM_LIST(edited, expected).has_value());
    EXPECT_EQ(terminalTable().toHex(' '), expected.toHex(' '));
}
