// The simulated terminal's router: what it takes and refuses as a routing
// table, its example tables, and the lamps that follow its commands.
#include "events/event.h"
#include "link/scripted_transport.h"
#include "modules/indication.h"
#include "modules/routing.h"
#include "sim_rig.h"
#include "sim_router.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <bit>

namespace {

struct SimRouter : ::testing::Test, LinkDriver {
    TScriptedTransport line;

    SimRouter()
    {
        line.setResponder([this](const QByteArray& f) { return sim.handleFrame(f); });
        link.SET_TRANSPORT_OVERRIDE(&line);
        sim.setEventPeriod(0);
    }

    // Writes a table page by page as the program does; true when every page was confirmed.
    bool write(const QByteArray& table)
    {
        const QByteArray image = ROUTER_WRITE_IMAGE(table);
        const std::vector<TPage> pages = PLAN_PAGED_WRITE(PAGED_ROUTER, int(image.size()));
        if (pages.empty())
            return false;
        for (const TPage& p : pages)
            if (!run("wrRouter", {.PAGE = EEPROM_PAGE(p.START), .COUNT = p.COUNT},
                    image.mid(EEPROM_PAGE(p.START) * PAGE_BYTES, p.COUNT))
                     .ticket)
                return false;
        return true;
    }

    // The same pages for any table, past the program's own checks: the
    // length word, the table, the sum of its bytes.
    bool writeUnchecked(const QByteArray& table)
    {
        const int n = int(table.size());
        uint16_t sum = 0;
        for (char c : table)
            sum = uint16_t(sum + uint8_t(c));
        QByteArray image;
        image.append(char((n + 2) & 0xFF)).append(char((n + 2) >> 8)).append(table);
        image.append(char(sum & 0xFF)).append(char(sum >> 8));
        for (int page = 0; page * PAGE_BYTES < image.size(); ++page) {
            const QByteArray part = image.mid(page * PAGE_BYTES, PAGE_BYTES);
            if (!run("wrRouter", {.PAGE = uint8_t(page), .COUNT = uint16_t(part.size())}, part).ticket)
                return false;
        }
        return true;
    }

    // Reads the table with the paged read rule; the answer sizes go to *pages.
    QByteArray read(std::vector<int>* pages = nullptr)
    {
        QByteArray back;
        std::optional<TPage> page = FIRST_READ_PAGE(PAGED_ROUTER);
        while (page) {
            const TExchangeResult r = run("rdRouter", {.PAGE = EEPROM_PAGE(page->START), .COUNT = page->COUNT});
            const TPagedReadStep s = PAGED_READ_STEP(PAGED_ROUTER, page->START, int(r.data.size()));
            if (!s.STORE)
                break;
            if (pages)
                pages->push_back(int(r.data.size()));
            back.replace(s.OFFSET, r.data.size(), r.data);
            page = s.NEXT;
        }
        return back;
    }

    TIndik lamps()
    {
        const QByteArray b = run("rdIndik").data;
        return *INDIK_FROM_ANSWER(reinterpret_cast<const uint8_t*>(b.constData()), int(b.size()));
    }
};

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(uint8_t(v)));
    return a;
}

// The example state files, wherever the tests are run from.
QString examplesDir()
{
    const QString rel = QStringLiteral("/../../tools/simulator/examples");
    QFileInfo src(QString::fromUtf8(__FILE__));
    if (src.isAbsolute())
        return src.absolutePath() + rel;
    // A source path relative to the build directory.
    for (const QString& base :
        {qEnvironmentVariable("LARGON_BUILD_DIR"), QCoreApplication::applicationDirPath() + QStringLiteral("/..")}) {
        const QFileInfo f(QDir(base), src.filePath());
        if (!base.isEmpty() && f.exists())
            return f.absolutePath() + rel;
    }
    return {};
}

TEST_F(SimRouter, TheDefaultTableIsWellFormed)
{
    const QByteArray t = SIM_ROUTER_DEFAULT();
    EXPECT_EQ(t.size(), 225);
    EXPECT_EQ(SIM_ROUTER_REFUSAL(t), QString());
    EXPECT_EQ(read(), t);
}

TEST_F(SimRouter, StructurallyBrokenTablesAreRefused)
{
    const QByteArray stored = sim.block(2, MOD_ROUTER);
    struct Case {
        const char* what;
        QByteArray table;
        const char* logged;
    };
    const Case cases[] = {
        {"empty output list", bytes({1, 0, 0, 0}), "refused: routing table: список выходов пуст"},
        {"no end record", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0}), "refused: routing table without its end record"},
        {"bytes after the end", bytes({1, 0, 1, 0, 0, 7}), "refused: routing table with 1 bytes after its end record"},
        {"run past command 32", bytes({1, 0, 1, 0, 1, 30, 4, 1, 1, 0, 0}),
            "refused: routing table: a record has a command run outside 1…32 (1 bad records)"},
        {"output beyond the list", bytes({1, 0, 1, 0, 1, 1, 1, 2, 1, 0, 0}),
            "refused: routing table: a record names an output beyond the output list (1 bad records)"},
    };
    for (const Case& c : cases) {
        simLog.clear();
        EXPECT_FALSE(write(c.table)) << c.what;
        EXPECT_TRUE(simLog.contains(QString::fromUtf8(c.logged))) << c.what << ": " << simLog.join('|').toStdString();
        EXPECT_EQ(sim.block(2, MOD_ROUTER), stored) << c.what;
    }
    // A well-formed table is taken and read back as written.
    const QByteArray good = bytes({1, 9, 0, 1, 0, 2, 1, 8, 1, 1, 0, 1, 1, 0x81, 1, 9, 0, 0});
    EXPECT_TRUE(write(good));
    EXPECT_EQ(read(), good);
}

// The terminal keeps the table and its checksum word in 1000 bytes: a table
// of 998 bytes is taken, one of 999 is refused whole.
TEST_F(SimRouter, TheTableAndItsChecksumWordFitInAThousandBytes)
{
    TRouterGrid g = TRouterGrid::make({1, 2, 3, 4, 5, 6}, {1});
    for (int row = 0; row < 164; ++row) // none joins the next
        g.setCell(row, 1, row < 2 ? TRouterCell{5, 9} : TRouterCell{5});
    QByteArray longest;
    ASSERT_FALSE(CODE_FROM_LIST(g, longest).has_value());
    ASSERT_EQ(longest.size(), 998);
    EXPECT_EQ(SIM_ROUTER_REFUSAL(longest), QString());
    ASSERT_TRUE(write(longest));
    EXPECT_EQ(read(), longest);

    QByteArray over = longest;
    over.insert(6, char(7)); // a seventh input code: 999 bytes
    EXPECT_FALSE(write(over)) << "the program sends nothing";
    simLog.clear();
    EXPECT_FALSE(writeUnchecked(over));
    EXPECT_TRUE(
        simLog.contains(QStringLiteral("refused: routing table of 999 bytes: with its checksum word over 1000")))
        << simLog.join('|').toStdString();
    EXPECT_EQ(sim.block(2, MOD_ROUTER), longest);
}

TEST_F(SimRouter, ExampleTablesLoadAndReadBack)
{
    const QString dir = examplesDir();
    ASSERT_FALSE(dir.isEmpty());
    struct Case {
        const char* file;
        int size;
        std::vector<int> pages; // answer sizes of the paged read
        int skipped;
    };
    const Case cases[] = {
        {"router_998.json", 998, {128, 128, 128, 128, 128, 128, 128, 102}, 0},
        {"router_256.json", 256, {128, 128, 0}, 0},
        {"router_dop.json", 39, {39}, 0},
        {"router_disabled.json", 25, {25}, 0},
        {"router_malformed.json", 41, {41}, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        QFile f(dir + QLatin1Char('/') + QLatin1String(c.file));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        TSimTerminal terminal([this] { return nowMs; }, simBaseTime());
        QString why;
        ASSERT_TRUE(terminal.loadState(QJsonDocument::fromJson(f.readAll()).object(), &why)) << why.toStdString();
        line.setResponder([&terminal](const QByteArray& fr) { return terminal.handleFrame(fr); });
        std::vector<int> pages;
        const QByteArray table = read(&pages);
        EXPECT_EQ(table.size(), c.size);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(table, terminal.block(2, MOD_ROUTER));

        const TRouterGridDecode d = REFRESH_ROUTE(table);
        ASSERT_TRUE(d.OK);
        EXPECT_EQ(d.SKIPPED, c.skipped);
        if (c.skipped == 0) // a clean table is one the terminal takes back
            EXPECT_EQ(SIM_ROUTER_REFUSAL(table), QString());
        EXPECT_EQ(int(d.GRID.INVALID.size()), c.skipped);
        // Written back once the engineer agreed to leave the invalid records out.
        TRouterGrid kept = d.GRID;
        kept.INVALID.clear();
        QByteArray again;
        ASSERT_FALSE(CODE_FROM_LIST(kept, again).has_value());
        EXPECT_TRUE(write(again));
        EXPECT_EQ(REFRESH_ROUTE(read()).GRID, kept);
        if (c.size == 998) // no record joins another: written back byte for byte
            EXPECT_EQ(again, table);
        if (QLatin1String(c.file) == QLatin1String("router_dop.json")) {
            EXPECT_TRUE(d.GRID.dopColumn(3));
            EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 16, 3), QStringLiteral("ПА33"));
        }
        if (QLatin1String(c.file) == QLatin1String("router_disabled.json")) {
            EXPECT_EQ(d.GRID.DISABLED.size(), 1u);
            EXPECT_FALSE(d.GRID.hasRoute(8));
            EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(d.GRID, 8, 2), QStringLiteral("ПА09"));
        }
    }
    line.setResponder([this](const QByteArray& fr) { return sim.handleFrame(fr); });
}

TEST_F(SimRouter, LampsFollowTheCommandsThroughTheTable)
{
    // The journal the terminal starts with ends after a receiver's command
    // and with one transmitter's command still on.
    const TIndik start = lamps();
    EXPECT_EQ(LAMP_MASK(start, 16), 0u);
    EXPECT_EQ(std::popcount(LAMP_MASK(start, 25)), 1);
    // The default table: ПРМ 1…8 → Вых 1…8 and ЦК 1…8.
    sim.addEvent({0, MOD_PRM_TCH, EV_COM_PA, EVENT_ON_PA, 3, {}});
    const TIndik rx = lamps();
    for (int block : {16, 17, 26, 22, 31})
        EXPECT_EQ(LAMP_MASK(rx, block), 1u << 2) << block;

    sim.addEvent({0, MOD_PRM_TCH, EV_COM_PA, 15, 0, {}}); // the command is over
    EXPECT_EQ(LAMP_MASK(lamps(), 16), 0u);

    // The transmitter's command 5 came from the input module's command 5.
    sim.addEvent({0, MOD_PRD_TCH, EV_COM_PA, EVENT_ON_PA, 5, {}});
    const TIndik tx = lamps();
    for (int block : {25, 8, 0})
        EXPECT_EQ(LAMP_MASK(tx, block), 1u << 4) << block;
    EXPECT_EQ(LAMP_MASK(tx, 16), 0u);
}

} // namespace
