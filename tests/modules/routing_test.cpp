#include "model/listing.h"
#include "modules/routing.h"
#include <QByteArray>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(uint8_t(v)));
    return a;
}

// Decodes from a buffer of exactly the image's size, so a read past the
// count is caught by the address sanitizer.
TRouterGridDecode decodeExact(const QByteArray& image)
{
    std::vector<uint8_t> buf(image.begin(), image.end());
    return REFRESH_ROUTE(buf.data(), int(buf.size()));
}

int routedRows(const TRouterGrid& g)
{
    int n = 0;
    for (int r = 0; r < g.rows(); ++r)
        n += g.hasRoute(r) ? 1 : 0;
    return n;
}

QByteArray encode(const TRouterGrid& g)
{
    QByteArray out;
    const TPackResult r = CODE_FROM_LIST(g, out);
    EXPECT_FALSE(r.has_value()) << (r ? r->text().toStdString() : "");
    return out;
}

TEST(Routing, TheWorkedImageShowsEightRoutes)
{
    const TRouterGridDecode d = decodeExact(bytes({1, 0, 1, 0, 1, 1, 8, 1, 1, 0, 0}));
    ASSERT_TRUE(d.OK) << d.WHY.toStdString();
    EXPECT_EQ(d.SKIPPED, 0);
    const TRouterGrid& g = d.GRID;
    EXPECT_EQ(g.rows(), 32);
    ASSERT_EQ(g.columns(), 1);
    EXPECT_EQ(ROUTER_COLUMN_CAPTION(g, 1), QStringLiteral("1 - \"Вых\""));
    for (int row = 0; row < 32; ++row) {
        EXPECT_EQ(g.hasRoute(row), row < 8) << row;
        EXPECT_EQ(ROUTER_CELL_TEXT(g, row, 1), row < 8 ? QStringLiteral("ПА%1").arg(row + 1, 2, 10, QChar('0')) : "");
    }
    // Encoding gives the same image back.
    EXPECT_EQ(encode(g), bytes({1, 0, 1, 0, 1, 1, 8, 1, 1, 0, 0}));
}

TEST(Routing, TwoTargetsOnOneDeviceShareTheCellAndRoundTrip)
{
    const QByteArray image = bytes({1, 0, 1, 0, 1, 5, 1, 1, 5, 1, 9, 0, 0});
    const TRouterGridDecode d = decodeExact(image);
    ASSERT_TRUE(d.OK);
    EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 4, 1), QStringLiteral("ПА05,09"));
    EXPECT_EQ(encode(d.GRID), image);
}

TEST(Routing, ANonAdjacentTargetMergesIntoTheCellWithoutRepeats)
{
    // Targets Вых 5, ПРД 3, Вых 9, Вых 5 again; then a second record for the same row.
    const QByteArray image = bytes({1, 0, 1, 9, 0, 1, 5, 1, 1, 5, 2, 3, 1, 9, 1, 5, 0, 1, 5, 1, 1, 7, 0, 0});
    const TRouterGridDecode d = decodeExact(image);
    ASSERT_TRUE(d.OK);
    EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 4, 1), QStringLiteral("ПА05,09,07"));
    EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 4, 2), QStringLiteral("ПА03"));
    // Written back as one record for the row, every route kept.
    EXPECT_EQ(encode(d.GRID), bytes({1, 0, 1, 9, 0, 1, 5, 1, 1, 5, 1, 9, 1, 7, 2, 3, 0, 0}));
}

TEST(Routing, ConsecutiveRowsGroupIntoOneRecord)
{
    TRouterGrid g = TRouterGrid::make({1}, {1});
    g.setCell(0, 1, {5});
    g.setCell(1, 1, {6});
    g.setCell(2, 1, {7});
    EXPECT_EQ(encode(g), bytes({1, 0, 1, 0, 1, 1, 3, 1, 5, 0, 0}));

    TRouterGrid gap = TRouterGrid::make({1}, {1});
    gap.setCell(0, 1, {5});
    gap.setCell(1, 1, {7});
    EXPECT_EQ(encode(gap), bytes({1, 0, 1, 0, 1, 1, 1, 1, 5, 0, 1, 2, 1, 1, 7, 0, 0}));
}

TEST(Routing, CommandThirtyTwoNeverGroupsWithTheNextDevice)
{
    TRouterGrid g = TRouterGrid::make({1, 2}, {1});
    g.setCell(31, 1, {1});
    g.setCell(32, 1, {2});
    EXPECT_EQ(encode(g), bytes({1, 2, 0, 1, 0, 1, 32, 1, 1, 1, 0, 2, 1, 1, 1, 2, 0, 0}));
}

TEST(Routing, AnEmptyGridEncodesAsItsListsAndOneZero)
{
    EXPECT_EQ(encode(TRouterGrid::make({1, 9}, {1, 9})), bytes({1, 9, 0, 1, 9, 0, 0}));
}

TEST(Routing, TheAdditionalTransmitterColumnShowsCommandsThirtyTwoHigher)
{
    const QByteArray image = bytes({10, 0, 9, 10, 0, 1, 1, 2, 2, 1, 0, 0});
    const TRouterGridDecode d = decodeExact(image);
    ASSERT_TRUE(d.OK);
    EXPECT_TRUE(d.GRID.dopColumn(2));
    EXPECT_FALSE(d.GRID.dopColumn(1));
    EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 0, 2), QStringLiteral("ПА33"));
    EXPECT_EQ(ROUTER_CELL_TEXT(d.GRID, 1, 2), QStringLiteral("ПА34"));
    EXPECT_EQ(ROUTER_ROW_NAME(d.GRID, 0), QStringLiteral("\"ПРМ доп\" - ПА33"));
    EXPECT_EQ(ROUTER_COLUMN_CAPTION(d.GRID, 2), QStringLiteral("2 - \"ПРД доп\""));
    EXPECT_EQ(encode(d.GRID), image); // stored 1…32, never 33
    // Device 10 anywhere but last gets no shift.
    const TRouterGridDecode notLast = decodeExact(bytes({1, 0, 10, 9, 0, 1, 1, 1, 1, 1, 0, 0}));
    ASSERT_TRUE(notLast.OK);
    EXPECT_EQ(ROUTER_CELL_TEXT(notLast.GRID, 0, 1), QStringLiteral("ПА01"));
}

TEST(Routing, ADisabledRecordIsNoRouteAndIsWrittenBack)
{
    // Only a disabled record: its rows stay empty and unchecked.
    const QByteArray alone = bytes({1, 0, 1, 0, 1, 1, 0x83, 1, 1, 0, 0});
    const TRouterGridDecode a = decodeExact(alone);
    ASSERT_TRUE(a.OK);
    EXPECT_EQ(routedRows(a.GRID), 0);
    EXPECT_EQ(a.GRID.DISABLED.size(), 1u);
    EXPECT_EQ(encode(a.GRID), alone);

    // An enabled route on the same cell is kept, not cleared.
    const QByteArray both = bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 1, 0x81, 1, 2, 0, 0});
    const TRouterGridDecode b = decodeExact(both);
    ASSERT_TRUE(b.OK);
    EXPECT_EQ(ROUTER_CELL_TEXT(b.GRID, 0, 1), QStringLiteral("ПА01"));
    EXPECT_EQ(encode(b.GRID), both);
}

// A table read and written back unchanged goes back byte for byte, even
// where the encoder would group its records; any change, or a stored image
// that was not clean, is encoded.
TEST(Routing, AnUnchangedTableIsWrittenBackAsItWasRead)
{
    // Rows 1 and 2 in records of their own: the encoder would make one record.
    const QByteArray stored = bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 2, 1, 1, 2, 0, 0});
    const QByteArray grouped = bytes({1, 0, 1, 0, 1, 1, 2, 1, 1, 0, 0});
    const TRouterGrid g = decodeExact(stored).GRID;
    ASSERT_EQ(encode(g), grouped);
    auto write = [](const TRouterGrid& grid, const QByteArray& image) {
        std::vector<uint8_t> buf(image.begin(), image.end());
        QByteArray out;
        const TPackResult r = ROUTER_WRITE_TABLE(grid, buf.data(), int(buf.size()), out);
        EXPECT_FALSE(r.has_value());
        return out;
    };
    EXPECT_EQ(write(g, stored), stored);

    TRouterGrid edited = g;
    edited.setCell(2, 1, {3});
    EXPECT_EQ(write(edited, stored), bytes({1, 0, 1, 0, 1, 1, 3, 1, 1, 0, 0}));

    // A stored image with a bad record, or bytes after its end, is not sent
    // again; the bad record goes only once the engineer has let it go.
    const QByteArray bad = bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 1, 0x40, 1, 1, 2, 0, 0});
    TRouterGrid withBad = decodeExact(bad).GRID;
    ASSERT_EQ(withBad.INVALID.size(), 1u);
    withBad.INVALID.clear();
    EXPECT_EQ(write(withBad, bad), bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0, 0}));
    const QByteArray tail = stored + bytes({7});
    EXPECT_EQ(write(decodeExact(tail).GRID, tail), grouped);

    // Nothing stored: the encoder's refusals stand.
    QByteArray out;
    EXPECT_TRUE(ROUTER_WRITE_TABLE(TRouterGrid{}, nullptr, 0, out).has_value());
    EXPECT_TRUE(out.isEmpty());
}

// One table of images the terminal (or a broken line) might send. None may
// crash or read past the count; each is either refused whole or decoded
// with its bad records skipped and counted.
TEST(Routing, MalformedImagesAreSkippedOrRefused)
{
    struct Case {
        const char* what;
        QByteArray image;
        bool ok;
        int skipped;
        int routed; // rows with a route
    };
    const QByteArray good = bytes({1, 1, 1, 1, 1, 0}); // row 0 → Вых 1
    QByteArray longRecord = bytes({1, 0, 1, 0});
    longRecord.append(QByteArray(25, char(1))).append('\0').append(good).append('\0');
    QByteArray elevenInputs = QByteArray(11, char(1));
    elevenInputs.append(bytes({0, 1, 0, 0}));
    const Case cases[] = {
        {"nothing", {}, false, 0, 0},
        {"empty input list", bytes({0, 1, 0, 0}), false, 0, 0},
        {"empty output list", bytes({1, 0, 0, 0}), false, 0, 0},
        {"input code 11", bytes({11, 0, 1, 0, 0}), false, 0, 0},
        {"output code 200", bytes({1, 0, 200, 0, 0}), false, 0, 0},
        {"eleven inputs", elevenInputs, false, 0, 0},
        {"output list cut by the count", bytes({1, 0, 1}), false, 0, 0},
        {"only the input list", bytes({1, 0}), false, 0, 0},
        {"input position beyond the list", bytes({1, 0, 1, 0, 2, 1, 1, 1, 1, 0}) + good + bytes({0}), true, 1, 1},
        {"output position beyond the list", bytes({1, 0, 1, 0, 1, 1, 1, 2, 1, 0, 0}), true, 1, 0},
        {"command 33", bytes({1, 0, 1, 0, 1, 33, 1, 1, 1, 0, 0}), true, 1, 0},
        {"run crossing 32", bytes({1, 0, 1, 0, 1, 30, 4, 1, 1, 0, 0}), true, 1, 0},
        {"run length 0, disabled", bytes({1, 0, 1, 0, 1, 1, 0x80, 1, 1, 0, 0}), true, 1, 0},
        {"output command 33", bytes({1, 0, 1, 0, 1, 1, 1, 1, 33, 0, 0}), true, 1, 0},
        {"output run crossing 32", bytes({1, 0, 1, 0, 1, 1, 4, 1, 30, 0, 0}), true, 1, 0},
        {"short record, then a good one", bytes({1, 0, 1, 0, 1, 1, 1, 0}) + good + bytes({0}), true, 1, 1},
        {"target without its command", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 1, 0, 0}), true, 1, 0},
        {"over-long record, then a good one", longRecord, true, 1, 1},
        {"last record unterminated", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1}), true, 1, 0},
        {"no end record", bytes({1, 0, 1, 0, 1, 1, 1, 1, 1, 0}), true, 0, 1},
        {"count cuts the record", bytes({1, 0, 1, 0, 1, 1, 8, 1}), true, 1, 0},
        {"bytes after the end are not read", bytes({1, 0, 1, 0, 0, 1, 1, 1, 1, 1, 0}), true, 0, 0},
    };
    for (const Case& c : cases) {
        const TRouterGridDecode d = decodeExact(c.image);
        EXPECT_EQ(d.OK, c.ok) << c.what;
        EXPECT_EQ(d.OK, d.WHY.isEmpty()) << c.what;
        EXPECT_EQ(d.SKIPPED, c.skipped) << c.what;
        EXPECT_EQ(routedRows(d.GRID), c.routed) << c.what;
    }
    // A count outside 0…1000 is refused before anything is read.
    const QByteArray image = bytes({1, 0, 1, 0, 0});
    EXPECT_FALSE(REFRESH_ROUTE(reinterpret_cast<const uint8_t*>(image.constData()), -1).OK);
    std::vector<uint8_t> big(1001, 1);
    EXPECT_FALSE(REFRESH_ROUTE(big.data(), 1001).OK);
}

TEST(Routing, TheEncoderRefusesWhatTheTerminalCannotTake)
{
    const QByteArray before = bytes({7, 7, 7});
    auto refused = [&before](const TRouterGrid& g) -> QString {
        QByteArray out = before;
        const TPackResult r = CODE_FROM_LIST(g, out);
        if (!r)
            return QString();
        EXPECT_EQ(out, before) << "nothing is produced on a refusal";
        return r->text();
    };
    // Empty lists: the table was never read; writing would wipe the terminal's routing.
    EXPECT_TRUE(refused(TRouterGrid{}).contains(QStringLiteral("Список входов")));
    EXPECT_TRUE(refused(TRouterGrid::make({1}, {})).contains(QStringLiteral("Список выходов")));

    // Eleven targets in one row.
    TRouterGrid eleven = TRouterGrid::make({1}, {1, 9});
    eleven.setCell(4, 1, {1, 2, 3, 4, 5, 6});
    eleven.setCell(4, 2, {1, 2, 3, 4, 5});
    EXPECT_EQ(eleven.targetCount(4), 11);
    EXPECT_EQ(refused(eleven), QStringLiteral("Значение поля «Число выходов входа № 005» вне диапазона 0…10"));
    eleven.setCell(4, 2, {1, 2, 3, 4});
    EXPECT_TRUE(refused(eleven).isEmpty());
}

// The image with its final 0 and the checksum word after it must fit in the
// terminal's 1000 bytes: 998 table bytes go, 999 are refused before anything
// is sent, whether the grid is encoded or the stored bytes would go back.
TEST(Routing, TheSizeRuleCountsTheChecksumWord)
{
    // 9 bytes of lists, the end 0, two rows of two targets (8 bytes each) and
    // 162 rows of one (6 bytes), none joining the next: 998 bytes.
    auto grid = [](std::vector<uint8_t> in) {
        TRouterGrid g = TRouterGrid::make(std::move(in), {1});
        for (int row = 0; row < 164; ++row)
            g.setCell(row, 1, row < 2 ? TRouterCell{5, 9} : TRouterCell{5});
        return g;
    };
    const TRouterGrid fits = grid({1, 2, 3, 4, 5, 6});
    const TRouterGrid over = grid({1, 2, 3, 4, 5, 6, 7}); // one more input code: 999 bytes
    const QString tooLong =
        QStringLiteral("Значение поля «Объём таблицы маршрутизации с контрольной суммой (1001 байт)» вне диапазона "
                       "7…1000 байт");

    QByteArray image;
    ASSERT_FALSE(CODE_FROM_LIST(fits, image).has_value());
    ASSERT_EQ(image.size(), 998);
    QByteArray out = QByteArray("kept");
    const TPackResult r = CODE_FROM_LIST(over, out);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text(), tooLong);
    EXPECT_EQ(out, QByteArray("kept"));

    // A stored table read unchanged goes back as it was only while it fits.
    auto writeBack = [](const QByteArray& stored, QByteArray& sent) {
        std::vector<uint8_t> buf(stored.begin(), stored.end());
        return ROUTER_WRITE_TABLE(decodeExact(stored).GRID, buf.data(), int(buf.size()), sent);
    };
    QByteArray sent;
    EXPECT_FALSE(writeBack(image, sent).has_value());
    EXPECT_EQ(sent, image);
    QByteArray stored999 = image;
    stored999.insert(6, char(7)); // the seventh input code
    ASSERT_EQ(decodeExact(stored999).GRID, over);
    sent.clear();
    const TPackResult back = writeBack(stored999, sent);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->text(), tooLong);
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(ROUTER_SIZE_REFUSAL(ROUTER_WRITE_TABLE_MAX).has_value());
    EXPECT_TRUE(ROUTER_SIZE_REFUSAL(ROUTER_WRITE_TABLE_MAX + 1).has_value());
}

// Records that break a rule are kept with their place and reason, listed,
// and never written back or dropped without the engineer's word.
TEST(Routing, InvalidRecordsAreKeptWithTheirNumberRowAndReason)
{
    // Inputs Вх, ЦС1; output Вых. Record 2 runs past command 32, record 3
    // names output 2, record 5 is 2 bytes long; records 1 and 4 are good.
    const QByteArray image = bytes({1, 2, 0, 1, 0, // lists
        1, 1, 1, 1, 1, 0,                          // 1: Вх 1 → Вых 1
        2, 30, 4, 1, 1, 0,                         // 2: ЦС1 30…33
        1, 5, 1, 2, 5, 0,                          // 3: output 2 of 1
        2, 2, 1, 1, 7, 0,                          // 4: ЦС1 2 → Вых 7
        9, 9, 0,                                   // 5: too short
        0});
    const TRouterGridDecode d = decodeExact(image);
    ASSERT_TRUE(d.OK);
    EXPECT_EQ(d.SKIPPED, 3);
    const TRouterGrid& g = d.GRID;
    ASSERT_EQ(g.INVALID.size(), 3u);
    struct Case {
        int number;
        TRecordFault fault;
        QByteArray bytes;
        std::optional<int> row;
        const char* text;
    };
    const Case cases[] = {
        {2, TRecordFault::COMMAND, bytes({2, 30, 4, 1, 1}), 32 + 29,
            "Запись № 2, № входа 062: первая команда или длина серии вне 1…32 (байты 02 1E 04 01 01)"},
        {3, TRecordFault::OUTPUT, bytes({1, 5, 1, 2, 5}), 4,
            "Запись № 3, № входа 005: номер выхода вне списка выходов 1…1 (байты 01 05 01 02 05)"},
        {5, TRecordFault::SHORT, bytes({9, 9}), std::nullopt, "Запись № 5: короче 5 байт (байты 09 09)"},
    };
    for (size_t k = 0; k < std::size(cases); ++k) {
        const Case& c = cases[k];
        const TRouterSkipped& bad = g.INVALID[k];
        EXPECT_EQ(bad.NUMBER, c.number) << k;
        EXPECT_EQ(bad.FAULT, c.fault) << k;
        EXPECT_EQ(bad.BYTES, c.bytes) << k;
        EXPECT_EQ(ROUTER_SKIPPED_ROW(g, bad), c.row) << k;
        EXPECT_EQ(ROUTER_INVALID_TEXT(g, bad), QString::fromUtf8(c.text)) << k;
    }
    EXPECT_EQ(ROUTER_CELL_TEXT(g, 0, 1), QStringLiteral("ПА01"));
    EXPECT_EQ(ROUTER_CELL_TEXT(g, 33, 1), QStringLiteral("ПА07"));

    // The encoder will not leave them out on its own.
    QByteArray out = QByteArray("kept");
    const TPackResult r = CODE_FROM_LIST(g, out);
    ASSERT_TRUE(r.has_value());
    EXPECT_TRUE(r->field.startsWith(QStringLiteral("Неверные записи таблицы маршрутизации (3)")))
        << r->text().toStdString();
    EXPECT_EQ(out, QByteArray("kept"));
    std::vector<uint8_t> buf(image.begin(), image.end());
    EXPECT_TRUE(ROUTER_WRITE_TABLE(g, buf.data(), int(buf.size()), out).has_value());
    EXPECT_EQ(ROUTER_DROP_QUESTION(3),
        QStringLiteral("В таблице, прочитанной из БУК, неверных записей: 3. При записи они будут удалены из БУК. "
                       "Записать таблицу без них?"));

    // Once the engineer lets them go, the good records are written.
    TRouterGrid agreed = g;
    agreed.INVALID.clear();
    EXPECT_EQ(encode(agreed), bytes({1, 2, 0, 1, 0, 1, 1, 1, 1, 1, 0, 2, 2, 1, 1, 7, 0, 0}));

    // A record running to the end of the table is listed by its head.
    QByteArray runaway = bytes({1, 0, 1, 0});
    runaway.append(QByteArray(40, char(3)));
    const TRouterGridDecode cut = decodeExact(runaway);
    ASSERT_EQ(cut.GRID.INVALID.size(), 1u);
    EXPECT_EQ(cut.GRID.INVALID[0].FAULT, TRecordFault::UNTERMINATED);
    EXPECT_EQ(cut.GRID.INVALID[0].BYTES.size(), 40);
    EXPECT_TRUE(ROUTER_INVALID_TEXT(cut.GRID, cut.GRID.INVALID[0])
                    .startsWith(QStringLiteral("Запись № 1: нет завершающего нуля до конца таблицы (байты 03 03")));
    EXPECT_TRUE(ROUTER_INVALID_TEXT(cut.GRID, cut.GRID.INVALID[0]).endsWith(QStringLiteral(" …)")));
}

// Disabled records are shown greyed where they would route, listed, and the
// engineer may enable them (their commands become routes) or delete them.
TEST(Routing, DisabledRecordsShowInTheirCellsAndCanBeEnabledOrDeleted)
{
    // Inputs Вх; outputs Вых, ПРД доп. Вх 9 → Вых 20 enabled; Вх 9…16 →
    // Вых 9…16 and ПРД доп 1…8, disabled.
    const QByteArray image = bytes({1, 0, 1, 10, 0, 1, 9, 1, 1, 20, 0, 1, 9, 0x88, 1, 9, 2, 1, 0, 0});
    const TRouterGridDecode d = decodeExact(image);
    ASSERT_TRUE(d.OK);
    const TRouterGrid& g = d.GRID;
    ASSERT_EQ(g.DISABLED.size(), 1u);
    EXPECT_EQ(ROUTER_CELL_TEXT(g, 8, 1), QStringLiteral("ПА20"));
    EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(g, 8, 1), QStringLiteral("ПА09"));
    EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(g, 15, 2), QStringLiteral("ПА40"));
    EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(g, 16, 1), QString());
    EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(g, 7, 1), QString());
    EXPECT_FALSE(g.hasRoute(9)); // a disabled route is no route
    EXPECT_EQ(g.disabledAt(12), std::vector<int>{0});
    EXPECT_TRUE(g.disabledAt(16).empty());
    EXPECT_EQ(g.disabledRows(0), (std::vector<int>{8, 9, 10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(ROUTER_DISABLED_TEXT(g, g.DISABLED[0]),
        QStringLiteral("№ 009..016 \"Вх\"2 - ПА09..16 → \"Вых\" ПА09..16, \"ПРД доп\" ПА33..40"));
    // Read and written back unchanged, it goes back as it came.
    EXPECT_EQ(encode(g), image);

    TRouterGrid enabled = g;
    EXPECT_TRUE(enabled.enableDisabled(0));
    EXPECT_FALSE(enabled.enableDisabled(0));
    EXPECT_TRUE(enabled.DISABLED.empty());
    EXPECT_EQ(ROUTER_CELL_TEXT(enabled, 8, 1), QStringLiteral("ПА20,09"));
    EXPECT_EQ(ROUTER_CELL_TEXT(enabled, 9, 2), QStringLiteral("ПА34"));
    EXPECT_EQ(ROUTER_DISABLED_CELL_TEXT(enabled, 8, 1), QString());
    EXPECT_TRUE(enabled.hasRoute(15));
    const TRouterGridDecode back = decodeExact(encode(enabled));
    ASSERT_TRUE(back.OK);
    EXPECT_EQ(back.GRID, enabled);

    TRouterGrid deleted = g;
    EXPECT_TRUE(deleted.deleteDisabled(0));
    EXPECT_FALSE(deleted.deleteDisabled(0));
    EXPECT_EQ(encode(deleted), bytes({1, 0, 1, 10, 0, 1, 9, 1, 1, 20, 0, 0}));
}

// Any grid the editor can hold comes back from its own image unchanged.
TEST(Routing, EveryGridSurvivesEncodingAndDecoding)
{
    std::mt19937 rng(20260727);
    auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    int encoded = 0;
    for (int round = 0; round < 150; ++round) {
        std::vector<uint8_t> in(size_t(pick(1, 10))), out(size_t(pick(1, 10)));
        for (auto& c : in)
            c = uint8_t(pick(1, 10));
        for (auto& c : out)
            c = uint8_t(pick(1, 10));
        TRouterGrid g = TRouterGrid::make(in, out);
        const int density = pick(0, 30);
        for (int row = 0; row < g.rows(); ++row) {
            if (pick(0, 99) >= density)
                continue;
            if (row > 0 && pick(0, 2) == 0) { // continue the previous row's run
                for (int d = 1; d <= g.columns(); ++d) {
                    TRouterCell c;
                    for (uint8_t n : g.cell(row - 1, d))
                        if (n < 32)
                            c.push_back(uint8_t(n + 1));
                    g.setCell(row, d, c);
                }
                continue;
            }
            int budget = pick(1, 10);
            for (int d = 1; d <= g.columns() && budget > 0; ++d) {
                if (pick(0, 2) != 0)
                    continue;
                TRouterCell c;
                for (int k = pick(1, 3); k > 0 && budget > 0; --k, --budget)
                    c.push_back(uint8_t(pick(1, 32)));
                g.setCell(row, d, c);
            }
        }
        for (int k = pick(0, 2); k > 0; --k) {
            const uint8_t length = uint8_t(pick(1, 4));
            g.DISABLED.push_back({uint8_t(pick(1, int(in.size()))), uint8_t(pick(1, 32 - length + 1)), length, true,
                {{uint8_t(pick(1, int(out.size()))), uint8_t(pick(1, 32 - length + 1))}}});
        }
        QByteArray image;
        if (const TPackResult r = CODE_FROM_LIST(g, image)) {
            // The only refusals a held grid can meet.
            EXPECT_TRUE(
                r->field.startsWith(QStringLiteral("Объём")) || r->field.startsWith(QStringLiteral("Число выходов")))
                << r->text().toStdString();
            continue;
        }
        ++encoded;
        ASSERT_LE(image.size(), ROUTER_TABLE_MAX);
        const TRouterDecode cut = DECODE_ROUTER(image);
        ASSERT_TRUE(cut.OK);
        EXPECT_TRUE(cut.TABLE.SKIPPED.empty());
        EXPECT_TRUE(cut.TABLE.END);
        EXPECT_EQ(cut.TABLE.USED, image.size());
        const TRouterGridDecode back = decodeExact(image);
        ASSERT_TRUE(back.OK);
        ASSERT_EQ(back.GRID, g) << "round " << round;
    }
    EXPECT_GT(encoded, 100);
}

TEST(Routing, RowAndColumnTexts)
{
    const TRouterGrid g = TRouterGrid::make({1, 2, 9}, {1, 9});
    EXPECT_EQ(ROUTER_ROW_NUMBER(0), QStringLiteral("001"));
    EXPECT_EQ(ROUTER_ROW_NUMBER(95), QStringLiteral("096"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 4), QStringLiteral("\"Вх\"1 - ПА05"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 10), QStringLiteral("\"Вх\"2 - ПА11"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 31), QStringLiteral("\"Вх\"4 - ПА32"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 36), QStringLiteral("\"ЦС1\" - ПА05"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 64), QStringLiteral("\"ПРМ\" - ПА01"));
    EXPECT_EQ(ROUTER_ROW_NAME(g, 96), QString());
    EXPECT_EQ(ROUTER_COLUMN_CAPTION(g, 2), QStringLiteral("2 - \"ПРД\""));
    EXPECT_EQ(ROUTER_COLUMN_CAPTION(g, 3), QString());
    EXPECT_EQ(ROUTER_ROW_PICTURE(g, 40), 1);
    EXPECT_EQ(ROUTER_COLUMN_PICTURE(g, 2), 8);
    EXPECT_EQ(ROUTER_IN_NAME(0), QString());
    EXPECT_EQ(ROUTER_OUT_NAME(11), QString());

    TRouterGrid s = g;
    s.setCell(4, 1, {5});
    s.setCell(4, 2, {5, 9});
    EXPECT_EQ(ROUTER_ROW_STATUS(s, 4),
        QStringLiteral("№ 005 Вх.сигн.: \"Вх\"1 - ПА05, Вых.сигн.: \"Вых\"_ПА05; \"ПРД\"_ПА05,09; "));
    EXPECT_EQ(ROUTER_ROW_STATUS(s, 5), QStringLiteral("Нет подключения"));
}

TEST(Routing, ListingLinesJoinRunsOfSingleNumbers)
{
    TRouterGrid g = TRouterGrid::make({1}, {1, 10});
    for (int row = 0; row < 8; ++row)
        g.setCell(row, 1, {uint8_t(row + 1)});
    g.setCell(10, 1, {5, 9});
    g.setCell(11, 1, {6}); // next to a cell of two numbers: a line of its own
    g.setCell(0, 2, {1});
    const std::vector<TListParam> rows = ROUTER_LISTING(g, 50);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[0].PUNKT, QStringLiteral("#PR"));
    EXPECT_EQ(rows[0].NAME_PARAM, QStringLiteral("УСТАВКИ МОДУЛЯ МАРШРУТИЗАЦИИ"));
    EXPECT_EQ(rows[1].VALUE, QStringLiteral("М ХАП"));
    EXPECT_EQ(ROUTER_LISTING(g, 49)[1].VALUE, QStringLiteral("М АМЮ"));
    EXPECT_EQ(rows[2].NAME_PARAM, QStringLiteral("Таблица исполнения/трансляции команд:"));
    EXPECT_EQ(rows[3].NAME_PARAM, QStringLiteral("Мод. \"Вх\" ком. № 01..08 --->"));
    EXPECT_EQ(rows[3].VALUE, QStringLiteral("Мод. \"Вых\" ком. № 01..08"));
    EXPECT_EQ(rows[4].NAME_PARAM, QStringLiteral("Мод. \"Вх\" ком. № 11 --->"));
    EXPECT_EQ(rows[4].VALUE, QStringLiteral("Мод. \"Вых\" ком. № 05,09"));
    EXPECT_EQ(rows[5].NAME_PARAM, QStringLiteral("Мод. \"Вх\" ком. № 12 --->"));
    EXPECT_EQ(rows[6].NAME_PARAM, QStringLiteral("Мод. \"Вх\" ком. № 01 --->"));
    EXPECT_EQ(rows[6].VALUE, QStringLiteral("Мод. \"ПРД доп\" ком. № 33"));

    TListing listing;
    LISTING_PARAM(g, 50, listing);
    EXPECT_EQ(listing.TXTLIST().size(), 7);
}

} // namespace
