// Configurations compared as listing rows: settings keyed by their section,
// subsection and name, so a section only one side has shifts nothing.
#include "cli_archive.h"

#include <gtest/gtest.h>

namespace {

// One listing row as plain UTF-8 literals, so a whole configuration can be written as a table of
// constants; rowsOf turns the literals into QString.
struct Row {
    const char* punkt;
    const char* name;
    const char* value;
    const char* note;
};

// Feeds the rows through TListing, so the tests compare rows as the listing builds them and not
// hand-made ones.
QList<TListRow> rowsOf(std::initializer_list<Row> rows)
{
    TListing l;
    for (const Row& r : rows)
        l.LISTING(QString::fromUtf8(r.punkt), QString::fromUtf8(r.name), QString::fromUtf8(r.value),
            QString::fromUtf8(r.note), {}, {});
    QList<TListRow> out = l.rows();
    // The first row is dropped whatever it holds, so rows() must not be empty here; the loop below
    // then strips the empty rows at the end.
    out.removeFirst();
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// "#R" opens a section and "#PR" a subsection; both become parts of a setting's key, while the "2"
// in front of ПА4 does not.
const std::initializer_list<Row> BASE = {
    {"#R", "Конфигурация", "", ""},
    {"", "Слот 1", "ВЫХ", ""},
    {"", "Слот 2", "ВХ", ""},
    {"#R", "Блоки", "", ""},
    {"#PR", "Программные уставки блока ВХ8 № 2", "", ""},
    {"", "Вход. команды № 1", "2,0", ""},
    {"", "Вход. команды № 1", "2,0", ""}, // a name repeated within its section
    {"2", "ПА4", "10,0", "мс"},
};

TEST(CliDiff, TheSameConfigurationHasNoDifferences)
{
    EXPECT_TRUE(DIFF_LISTINGS(rowsOf(BASE), rowsOf(BASE)).empty());
    EXPECT_TRUE(DIFF_TEXT({}).isEmpty());
}

TEST(CliDiff, AChangedValueIsNamedBySectionSubsectionAndSetting)
{
    const auto diffs = DIFF_LISTINGS(rowsOf(BASE),
        rowsOf({
            {"#R", "Конфигурация", "", ""},
            {"", "Слот 1", "ВЫХ", ""},
            {"", "Слот 2", "ВХ", ""},
            {"#R", "Блоки", "", ""},
            {"#PR", "Программные уставки блока ВХ8 № 2", "", ""},
            {"", "Вход. команды № 1", "2,0", ""},
            {"", "Вход. команды № 1", "3,5", ""},
            {"2", "ПА4", "10,0", "с"},
        }));
    ASSERT_EQ(diffs.size(), 2u);
    // The first of the two equal names still has 2,0 on both sides and gives nothing; the second
    // goes from 2,0 to 3,5 and is told apart by its occurrence number [2].
    EXPECT_EQ(diffs[0],
        (TListingDiff{QStringLiteral("Блоки / Программные уставки блока ВХ8 № 2 / Вход. команды № 1 [2]"),
            QStringLiteral("2,0"), QStringLiteral("3,5")}));
    EXPECT_EQ(diffs[1].field, QStringLiteral("Блоки / Программные уставки блока ВХ8 № 2 / ПА4"));
    // Only the note differs here, мс against с, yet it counts as a change, because the note is
    // compared and shown together with the value.
    EXPECT_EQ(diffs[1].a, QStringLiteral("10,0 (мс)"));
    EXPECT_EQ(diffs[1].b, QStringLiteral("10,0 (с)"));
    // Two differences give two line ends, so the last line is ended too.
    EXPECT_EQ(DIFF_TEXT(diffs).count(QLatin1Char('\n')), 2);
    EXPECT_TRUE(DIFF_TEXT(diffs).contains(QStringLiteral("ПА4: 10,0 (мс) → 10,0 (с)")));
}

TEST(CliDiff, ASectionOnlyOneSideHasShiftsNothingElse)
{
    // B has a section more in front: the numbering of everything after it
    // changes, the settings do not.
    const auto diffs = DIFF_LISTINGS(rowsOf(BASE),
        rowsOf({
            {"#R", "Конфигурация", "", ""},
            {"", "Слот 1", "ВЫХ", ""},
            {"", "Слот 2", "ВХ", ""},
            {"#R", "Маршрутизация", "", ""},
            {"", "Вход 1", "Выход 2", ""},
            {"#R", "Блоки", "", ""},
            {"#PR", "Программные уставки блока ВХ8 № 2", "", ""},
            {"", "Вход. команды № 1", "2,0", ""},
            {"", "Вход. команды № 1", "2,0", ""},
        }));
    // B also lacks ПА4. The setting that only A has comes first, then the one that only B has,
    // although B's extra section stands before "Блоки"; "—" marks the side without the setting.
    ASSERT_EQ(diffs.size(), 2u);
    EXPECT_EQ(diffs[0],
        (TListingDiff{QStringLiteral("Блоки / Программные уставки блока ВХ8 № 2 / ПА4"), QStringLiteral("10,0 (мс)"),
            QStringLiteral("—")}));
    EXPECT_EQ(diffs[1],
        (TListingDiff{QStringLiteral("Маршрутизация / Вход 1"), QStringLiteral("—"), QStringLiteral("Выход 2")}));
}

TEST(CliDiff, TwoLineValuesAreShownOnOneLine)
{
    const QList<TListRow> rows = rowsOf({{"#R", "Раздел", "", ""}, {"", "Частоты", "1000 Гц\r2000 Гц", ""}});
    const QString text = LISTING_TEXT(rows);
    // The carriage return inside the value is written as " / ", which keeps one setting on one
    // line of text.
    EXPECT_TRUE(text.contains(QStringLiteral("1000 Гц / 2000 Гц"))) << text.toStdString();
    EXPECT_TRUE(text.startsWith(QStringLiteral("1 Раздел\n"))) << text.toStdString();
}

} // namespace
