/*
 * Checks the event list model: which records become rows, how they are filtered, sorted, searched
 * and ticked, and the texts shown with them. Each test puts records into the store, or into
 * EVLISTREAD as if loaded from a file, then calls REFRESH_EVENT, which rebuilds the rows and
 * EVLIST; sorting, searching and reading cells work on the result. Filters and damaged records
 * affect the rows, while EVLIST keeps the full set. The expected texts are Russian and fixed, so
 * they depend on the locale passed in the text environment.
 */
#include "events/event_list_model.h"
#include "events/event_store.h"
#include "model/device_image.h"
#include <gtest/gtest.h>
#include <set>

namespace {

const QLocale RU(QLocale::Russian, QLocale::Russia);

// A record description with usable defaults, so a test spells out just what matters to it. The
// tests fill it by position, as in {2, day(10), 23, 4, 1, 7, 0, 2, false}, where the last value is
// the check flag; reordering fields would silently change their meaning.
struct Ev {
    int32_t number;
    TClock clock{0, 0, 0, 12, 10, 3, 26}; // 10 March 2026, 12:00
    int32_t source = 23;
    int32_t tip = EV_COM_PA;
    int32_t code = 1;
    int32_t data = 7;
    uint32_t bitmask = 0;
    int32_t count = 2;
    bool valid = true;

    TEvent make() const
    {
        TEvent ev;
        ev.CLOCK = clock;
        ev.SOURCE = source;
        ev.TIP = tip;
        ev.CODE = code;
        ev.DATA = data;
        ev.BITMASK = bitmask;
        ev.COUNT = count;
        ev.NUMBER = number;
        ev.KS_VALID = valid;
        return ev;
    }
};

// Arguments run day, month, year, hour, while TClock itself starts with the milliseconds. The noon
// default keeps records away from midnight.
TClock day(uint8_t d, uint8_t month = 3, uint8_t year = 26, uint8_t hour = 12)
{
    return {0, 0, 0, hour, d, month, year};
}

// With the defaults nothing is filtered. The reference date and current year are fixed, so results
// do not change with the day the tests run.
TEventFilter filter(int relation = 0, bool checkDates = false)
{
    TEventFilter f;
    f.relation = relation;
    f.checkDates = checkDates;
    f.date = QDate(2026, 3, 10);
    f.currentYear = 2026;
    return f;
}

class EventList : public ::testing::Test {
protected:
    void add(std::initializer_list<Ev> events)
    {
        for (const Ev& e : events)
            store.ADD_EVENT(e.make());
    }
    // The text environment is built anew from image on each call, so a change to the configuration
    // takes effect at the next refresh.
    bool refresh(const TEventFilter& f = filter(), bool fromFile = false)
    {
        return model.REFRESH_EVENT(fromFile, f, EVENT_TEXT_ENV(image, RU));
    }
    QStringList column(int c) const
    {
        QStringList out;
        for (int r = 0; r < model.rowCount(); ++r)
            out << model.TEXT(r, c);
        return out;
    }
    QStringList titles() const
    {
        QStringList out;
        for (int c = 0; c < TEventListModel::COLUMNS; ++c)
            out << model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        return out;
    }

    TDeviceImage image;
    TEventStore store;
    // Declared after store because it is constructed from it.
    TEventListModel model{store};
};

} // namespace

TEST_F(EventList, SkipsDamagedEntriesButKeepsThemInEvlist)
{
    // Record 2 fails its check flag and record 3 has source 0. Neither gets a row, yet both stay
    // in EVLIST, hence 2 rows against 4 records.
    add({{1}, {2, day(10), 23, 4, 1, 7, 0, 2, false}, {3, day(10), 0}, {4}});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(column(0), (QStringList{"0004", "0001"})) << "highest number first";
    EXPECT_EQ(model.COUNT_EV(), 2);
    EXPECT_EQ(store.EVLIST.size(), 4);
    EXPECT_EQ(model.STATUS_TEXT(), QStringLiteral("Получено 2 событий "));
    EXPECT_FALSE(model.VIEW_FROM_FILE());

    const TEventRow& row = model.ROW(1);
    EXPECT_EQ(row.DATE, QStringLiteral("10 \\ 03 \\ 26"));
    EXPECT_EQ(row.SOURCE, QStringLiteral("Модуль ПРМ ТЧ"));
    EXPECT_EQ(row.DESCRIPTION, QStringLiteral("Начало приёма частотной посылки ПА7"));
    EXPECT_EQ(model.index(1, 0).data(TEventListModel::IMAGE_ROLE).toInt(), 22);
}

TEST_F(EventList, DateFilters)
{
    // The clock of event 5 fails CHECKTIME (month 0); event 6 lies in a year to come.
    add({{1, day(9)}, {2, day(10, 3, 26, 0)}, {3, day(10, 3, 26, 23)}, {4, day(11)}, {5, day(10, 0)},
        {6, day(10, 3, 27)}});
    // Relation 1 means on the date, 2 on or after it, 3 before it; hours do not count, so 00:00
    // and 23:00 both match. Events 5 and 6 have clocks that cannot be relied on and pass every
    // relation until checkDates drops them. An unknown relation such as 7 hides nothing, but the
    // status still mentions filtering.
    const struct {
        int relation;
        bool checkDates;
        std::set<QString> shown;
        const char* status;
    } cases[] = {
        {0, false, {"0001", "0002", "0003", "0004", "0005", "0006"}, "Получено 6 событий "},
        {1, false, {"0002", "0003", "0005", "0006"}, "Получено 4 событий c учетом фильтрации"},
        {2, false, {"0002", "0003", "0004", "0005", "0006"}, "Получено 5 событий c учетом фильтрации"},
        {3, false, {"0001", "0005", "0006"}, "Получено 3 событий c учетом фильтрации"},
        {0, true, {"0001", "0002", "0003", "0004"}, "Получено 4 событий c учетом фильтрации"},
        {3, true, {"0001"}, "Получено 1 событий c учетом фильтрации"},
        {7, false, {"0001", "0002", "0003", "0004", "0005", "0006"}, "Получено 6 событий c учетом фильтрации"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "relation " << c.relation << " check " << c.checkDates);
        EXPECT_TRUE(refresh(filter(c.relation, c.checkDates)));
        const QStringList shown = column(0);
        // Compared as sets, since the order of rows is covered by the sorting tests.
        EXPECT_EQ(std::set<QString>(shown.begin(), shown.end()), c.shown);
        EXPECT_EQ(model.STATUS_TEXT(), QString::fromUtf8(c.status));
        EXPECT_EQ(store.EVLIST.size(), 6) << "EVLIST keeps every record";
    }
}

TEST_F(EventList, NoRowsEmptiesTheStatus)
{
    EXPECT_FALSE(refresh());
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_TRUE(model.STATUS_TEXT().isEmpty());

    add({{1, day(11)}});
    // The store has a record, but it is dated after the 10th, so a filter that hides everything
    // ends like an empty store: false and no status.
    EXPECT_FALSE(refresh(filter(3)));
    EXPECT_TRUE(model.STATUS_TEXT().isEmpty());
    EXPECT_EQ(titles()[0], QStringLiteral("№ пп")) << "no sort mark on an empty list";
}

TEST_F(EventList, SortsNumbersNumericallyAndDatesChronologically)
{
    // Chosen so that comparing texts would go wrong: as text 12345 comes before 9999, and 31.12.25
    // comes after 01.04.26.
    add({{9999, day(10, 3, 26, 23)}, {12345, day(1, 4, 26)}, {7, day(31, 12, 25)}, {65535, day(10, 3, 26, 9)},
        {100, day(1, 1, 26)}});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(column(0), (QStringList{"65535", "12345", "9999", "0100", "0007"}));
    EXPECT_EQ(titles(), (QStringList{"[^] № пп", "Дата", "Время", "Источник", "Описание события"}));
    EXPECT_EQ(model.COLNUM(), 0);
    // SORT_INDEX holds the direction for the next click, not the current one: after the descending
    // refresh it is false, meaning ascending.
    EXPECT_FALSE(model.SORT_INDEX(0)) << "the next click on the number column sorts ascending";

    model.SORTCOLUMN(0);
    EXPECT_EQ(column(0), (QStringList{"0007", "0100", "9999", "12345", "65535"}));
    EXPECT_EQ(titles()[0], QStringLiteral("[v] № пп"));

    // A column clicked for the first time starts ascending and a second click reverses it. Equal
    // dates are ordered by time, so 65535 at 09:00 precedes 9999 at 23:00.
    model.SORTCOLUMN(1);
    EXPECT_EQ(column(0), (QStringList{"0007", "0100", "65535", "9999", "12345"}))
        << "31.12.25, 01.01.26, 10.03.26 09:00, 10.03.26 23:00, 01.04.26";
    EXPECT_EQ(titles(), (QStringList{"№ пп", "[v] Дата", "Время", "Источник", "Описание события"}));
    EXPECT_EQ(model.COLNUM(), 1);
    model.SORTCOLUMN(1);
    EXPECT_EQ(column(0), (QStringList{"12345", "9999", "65535", "0100", "0007"}));
    EXPECT_EQ(titles()[1], QStringLiteral("[^] Дата"));
}

TEST_F(EventList, SortsTextColumnsByTheirTextsKeepingTies)
{
    // Records 1 and 3 share source 24 and so form the tie. The refresh shows 3 above 1, so a sort
    // that merely kept the displayed order would give 3, 1.
    add({{1, day(10), 24}, {2, day(10), 17}, {3, day(10), 24}, {4, day(10), 29}, {5, day(10), 18, 4, 1, 0}});
    ASSERT_TRUE(refresh());
    model.SORTCOLUMN(3);
    EXPECT_EQ(
        column(3), (QStringList{"Маршрутизатор", "Модуль ПРД ВХ", "Модуль ПРД ЦС1", "Модуль ПРМ ЦК", "Модуль ПРМ ЦК"}));
    EXPECT_EQ(column(0), (QStringList{"0004", "0002", "0005", "0001", "0003"})) << "ties in the order added";
    model.SORTCOLUMN(3);
    // Descending is not the ascending list turned round: the tied records 1 and 3 keep the order
    // in which they were added.
    EXPECT_EQ(column(0), (QStringList{"0001", "0003", "0005", "0002", "0004"}));
    model.SORTCOLUMN(99); // ignored
    EXPECT_EQ(model.COLNUM(), 3);
}

TEST_F(EventList, SupervisorEventWithTwoRowsCountsOnce)
{
    // The mask 0x00010002 has two bits set, so this record yields the rows 0012_1 and 0012_2.
    // COUNT_EV counts records, giving 2 for the three rows.
    add({{12, day(10), 16, EV_WARNING, 5, 0, 0x00010002, 4}, {13}});
    ASSERT_TRUE(refresh());
    EXPECT_EQ(model.COUNT_EV(), 2);
    EXPECT_EQ(column(0), (QStringList{"0013", "0012_2", "0012_1"}));
    EXPECT_EQ(model.STRLIST(),
        (QStringList{
            "0012_1; 10 \\ 03 \\ 26; 12 : 00 : 00,000; Супервизор; Исчезла неисправность астрономических часов",
            "0012_2; 10 \\ 03 \\ 26; 12 : 00 : 00,000; Супервизор; Появилась перезапуск МСИ",
            "0013; 10 \\ 03 \\ 26; 12 : 00 : 00,000; Модуль ПРМ ТЧ; Начало приёма частотной посылки ПА7"}))
        << "in the order added";
}

TEST_F(EventList, SearchTakesTheFirstColumnThatMatches)
{
    const Ev portWarning{20, day(10), 16, EV_WARNING, 5, 0, 0x00000400, 4}; // "…неисправность порта ЦК"
    const Ev fromCk{21, day(10), 21, EV_COM_PA, 1, 0};                      // source "Модуль ПРД ЦК"
    const Ev other{22, day(10), 23};
    // Columns are tried from left to right and the first with a match supplies all the rows. With
    // both records present, the search stops at the source of 0021, and 0020, which matches in its
    // description, is not reported. Columns count from 0 in the result but from 1 in the status;
    // -1 means no match.
    const struct {
        const char* what;
        std::vector<Ev> events;
        QString text;
        int column;
        QStringList rows; // numbers of the matching rows
        const char* status;
    } cases[] = {
        {"description only", {portWarning, other}, "ЦК", 4, {"0020"}, "Совпадений: 1, колонка №5"},
        {"source first", {portWarning, fromCk, other}, "ЦК", 3, {"0021"}, "Совпадений: 1, колонка №4"},
        {"any case", {portWarning, other}, "цк", 4, {"0020"}, "Совпадений: 1, колонка №5"},
        {"number before all", {portWarning, fromCk, other}, "002", 0, {"0022", "0021", "0020"},
            "Совпадений: 3, колонка №1"},
        {"date", {other}, "\\ 03", 1, {"0022"}, "Совпадений: 1, колонка №2"},
        {"nothing", {other}, "GOOSE", -1, {}, "Нет найдено совпадений текста : GOOSE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs its own records; without this they would pile up and add matches.
        store.CLEAR();
        for (const Ev& e : c.events)
            store.ADD_EVENT(e.make());
        ASSERT_TRUE(refresh());
        const TEventFind found = model.FIND_TEXT(c.text);
        EXPECT_EQ(found.column, c.column);
        QStringList numbers;
        for (int r : found.rows)
            numbers << model.TEXT(r, 0);
        EXPECT_EQ(numbers, c.rows);
        EXPECT_EQ(FIND_STATUS_TEXT(found, c.text), QString::fromUtf8(c.status));
    }
}

TEST_F(EventList, RefreshesFromTheLoadedRecords)
{
    add({{1}});
    // The loaded records replace the view instead of joining it: number 1, added to the store,
    // does not appear.
    store.EVLISTREAD = {Ev{7, day(9)}.make(), Ev{8, day(11)}.make()};
    ASSERT_TRUE(refresh(filter(), true));
    EXPECT_TRUE(model.VIEW_FROM_FILE());
    EXPECT_EQ(column(0), (QStringList{"0008", "0007"}));
    EXPECT_EQ(store.EVLIST, store.EVLISTREAD);

    // Passing the model's own VIEW_FROM_FILE back keeps the source unchanged when just the filter
    // changes.
    ASSERT_TRUE(refresh(filter(3), model.VIEW_FROM_FILE()));
    EXPECT_EQ(column(0), QStringList{"0007"}) << "a filter change keeps the file's records";

    // Refreshing from an empty load empties EVLIST as well, so no records of the previous file
    // linger there.
    store.EVLISTREAD.clear();
    EXPECT_FALSE(refresh(filter(), true));
    EXPECT_TRUE(store.EVLIST.isEmpty());
}

TEST_F(EventList, CheckBoxesFollowTheirRowsThroughSorting)
{
    add({{1}, {2}, {3}});
    ASSERT_TRUE(refresh());
    // Row 0 is number 3, because a refresh sorts descending. Only column 0 carries a check box, so
    // setData on column 2 is refused.
    const QModelIndex first = model.index(0, 0);
    EXPECT_TRUE(model.flags(first) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(model.flags(model.index(0, 1)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(first.data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_TRUE(model.setData(first, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(model.setData(model.index(0, 2), Qt::Checked, Qt::CheckStateRole));
    EXPECT_TRUE(model.CHECKED(0));

    model.SORTCOLUMN(0); // ascending: number 3 goes last
    EXPECT_EQ(model.TEXT(2, 0), QStringLiteral("0003"));
    EXPECT_TRUE(model.CHECKED(2));
    EXPECT_FALSE(model.CHECKED(0));
    // A row past the end reads as unchecked with empty text.
    EXPECT_FALSE(model.CHECKED(7));
    EXPECT_TRUE(model.TEXT(7, 0).isEmpty());
}

TEST_F(EventList, SlotBlocksComeFromTheConfiguration)
{
    // Any slot other than 0 would do; a value at index 2 shows that the index is carried over
    // unshifted.
    image.PARAM_.SETFORMULAR.F[2].TIP = 10;
    const TEventTextEnv env = EVENT_TEXT_ENV(image, RU);
    EXPECT_EQ(env.SLOT_TIPS[2], 10);
    EXPECT_EQ(env.LOCALE, RU);
}
