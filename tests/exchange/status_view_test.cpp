/*
 * Checks the functions that turn a terminal's context, display bytes, log lines and link counters
 * into the texts, colours and lamps on screen. Most tests run a table of inputs and expected
 * results through one function. The clock and log style tables depend on row order, because a row
 * starts from what the earlier rows left. The fixture swaps the shared format locale for Russian
 * and puts the old one back, while the link counter test passes its locale as an argument.
 */
#include "exchange/status_view.h"
#include "model/format.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// YEAR counts from 2000, so 5 is shown as 2005. The casts narrow the arguments without a range
// check, which lets a test build impossible clocks such as hour 24 or day 0.
TClock clockOf(int h, int m, int s, int d, int mo, int y, int ms = 0)
{
    TClock c;
    c.HOUR = uint8_t(h);
    c.MIN = uint8_t(m);
    c.SEC = uint8_t(s);
    c.DAY = uint8_t(d);
    c.MONTH = uint8_t(mo);
    c.YEAR = uint8_t(y);
    c.MSEC = uint16_t(ms);
    return c;
}

class StatusView : public testing::Test {
protected:
    void SetUp() override
    {
        // The locale is read before it is replaced; in the other order TearDown would restore
        // Russian and leave it set for later tests.
        saved = formatLocale();
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
    }
    void TearDown() override { setFormatLocale(saved); }
    QLocale saved;
};

TEST_F(StatusView, ClockTextOnlyForAValidChangedClock)
{
    TClock old;
    // Each step is applied to the OLD_TIME left by the step before.
    struct Step {
        TClock clock;
        std::optional<QString> text;
    };
    const Step steps[] = {
        {clockOf(14, 5, 9, 3, 3, 5), QStringLiteral("14 : 05 : 09     3 марта 2005г")},
        // The same second with other milliseconds: no rewrite.
        {clockOf(14, 5, 9, 3, 3, 5, 750), std::nullopt},
        // 31 June is no date: the previous text stays.
        {clockOf(14, 5, 10, 31, 6, 5), std::nullopt},
        {clockOf(9, 0, 0, 1, 12, 12), QStringLiteral("09 : 00 : 00     1 декабря 2012г")},
        {clockOf(24, 0, 0, 1, 12, 12), std::nullopt},
        {clockOf(0, 0, 0, 29, 2, 99), QStringLiteral("00 : 00 : 00     29 февраля 2099г")},
        {clockOf(0, 0, 0, 0, 0, 0), std::nullopt},
    };
    TClock lastShown;
    for (const Step& s : steps) {
        EXPECT_EQ(CLOCK_UPDATE(s.clock, old), s.text);
        if (s.text)
            lastShown = s.clock;
        // A refused clock must leave old alone as well as return no text. After the 31 June step
        // old is still 14:05:09 on 3 March, and it moves on only when 1 December is accepted.
        EXPECT_EQ(old, lastShown);
    }
}

TEST_F(StatusView, CommonLamps)
{
    struct Case {
        const char* what;
        void (*set)(TContext&);
        // Lamps in order: warning, alarm, КЧ, command. The cases light them one at a time, so a
        // swapped pair would show.
        TCommonLamps lamps;
    };
    const Case cases[] = {
        {"quiet, in work", [](TContext&) {}, {}},
        {"supervisor out of work", [](TContext& c) { c.MODE.SUPER = MODE_VIVEDEN; },
            {GRAY_LED, RED_LED, GRAY_LED, GRAY_LED}},
        {"receiver alarm", [](TContext& c) { c.ALARM.PA_PRM = 1; }, {GRAY_LED, RED_LED, GRAY_LED, GRAY_LED}},
        {"transmitter warning", [](TContext& c) { c.WARNING.PA_PRD = 0x100; }, {RED_LED, GRAY_LED, GRAY_LED, GRAY_LED}},
        {"КЧ on the transmitter", [](TContext& c) { c.CONDITION.PA_PRD = CONDITION_KS; },
            {GRAY_LED, GRAY_LED, GREEN_LED, GRAY_LED}},
        {"command on the supervisor", [](TContext& c) { c.CONDITION.SUPER = CONDITION_PA; },
            {GRAY_LED, GRAY_LED, GRAY_LED, RED_LED}},
        // The РЗ and КД services take no part.
        {"РЗ and КД ignored",
            [](TContext& c) {
                c.ALARM.RZ = c.ALARM.KD = c.WARNING.RZ = c.WARNING.KD = 0xFFFF;
                c.CONDITION.RZ = CONDITION_PA;
                c.CONDITION.KD = CONDITION_KS;
            },
            {}},
    };
    for (const Case& c : cases) {
        TContext ctx;
        // A supervisor out of work lights the alarm lamp by itself, so it starts in work. This
        // must come before set, which in the second case overwrites the mode.
        ctx.MODE.SUPER = MODE_VVEDEN;
        c.set(ctx);
        EXPECT_EQ(COMMON_LAMPS(ctx), c.lamps) << c.what;
    }
}

TEST_F(StatusView, ServicePanelsFollowTheirOwnFields)
{
    TContext c;
    c.MODE = {MODE_VVEDEN, MODE_GOTOV, 0, MODE_TEST, MODE_VIVEDEN}; // ПРД, ПРМ, РЗ, КД, SUPER
    c.CONDITION = {CONDITION_PA, CONDITION_KS, 0, CONDITION_INIT, CONDITION_GOTOV};
    c.ALARM.PA_PRM = 0x8001;
    c.WARNING.SUPER = 0x0002;
    struct Case {
        TServicePanel panel;
        // Fields in order: lamp, button pressed, button caption, condition text, alarm bits,
        // warning bits. Of the four modes in the table just MODE_VVEDEN gives ON; the others
        // differ in lamp colour but read OFF.
        TServiceView view;
    };
    const Case cases[] = {
        {PANEL_SUPER, {RED_LED, false, "OFF", "ГОТОВ", 0, 0x0002}},
        {PANEL_PRM, {BLUE_LED, false, "OFF", "КЧ", 0x8001, 0}},
        {PANEL_PRD, {GREEN_LED, true, "ON", "ПА", 0, 0}},
        {PANEL_KD, {YELLOW_LED, false, "OFF", "ИНИЦ.", 0, 0}},
    };
    for (const Case& k : cases)
        EXPECT_EQ(SERVICE_VIEW(c, k.panel), k.view) << k.panel;

    // 0x8001 checks the receiver's first and last alarm items.
    const auto& prm = SERVICE_PANELS[PANEL_PRM];
    EXPECT_STREQ(prm.alarms[0], "Мод. ВЫХ");
    EXPECT_STREQ(prm.alarms[15], "Кан. ПА");
    // The four tags match what the main form tests find in MODE_BTN after a click: 2 for the
    // transmitter, 5 for КД.
    EXPECT_EQ(prm.tag, 3);
    EXPECT_EQ(SERVICE_PANELS[PANEL_SUPER].tag, 1);
    EXPECT_EQ(SERVICE_PANELS[PANEL_PRD].tag, 2);
    EXPECT_EQ(SERVICE_PANELS[PANEL_KD].tag, 5);
    EXPECT_STREQ(SERVICE_PANELS[PANEL_KD].caption, "Связь, данные");
    EXPECT_STREQ(SERVICE_PANELS[PANEL_SUPER].warnings[15], "блок СИГН");
}

TEST_F(StatusView, ModeLampsAndConditionTexts)
{
    // Codes past the last known mode fall back to the lamp of mode 0: 5 is the first such value
    // and 255 the largest a byte holds.
    const std::pair<uint8_t, TLed_sost> lamps[] = {
        {0, GRAY_LED}, {1, GREEN_LED}, {2, RED_LED}, {3, BLUE_LED}, {4, YELLOW_LED}, {5, GRAY_LED}, {255, GRAY_LED}};
    for (const auto& [mode, lamp] : lamps)
        EXPECT_EQ(MODE_LAMP(mode), lamp) << int(mode);
    const std::pair<uint8_t, const char*> texts[] = {
        {0, "СТОП"}, {1, "ПА"}, {2, "КЧ"}, {3, "ИНИЦ."}, {4, "ГОТОВ"}, {5, "СТОП"}, {200, "СТОП"}};
    for (const auto& [cond, text] : texts)
        EXPECT_EQ(CONDITION_TEXT(cond), QString::fromUtf8(text)) << int(cond);
}

TEST_F(StatusView, DisplayLinesFromWindows1251)
{
    // "ПРИВЕТ" in Windows-1251, padded to 20, then three more lines.
    QByteArray bytes("\xCF\xD0\xC8\xC2\xC5\xD2", 6);
    bytes.append(QByteArray(14, ' '));
    bytes.append("Line 2 ASCII........");
    bytes.append(QByteArray("\xDF\xEA\xEE\xF0\xFC", 5) + QByteArray(15, '-'));
    bytes.append("01234567890123456789");
    // Four lines of 20 bytes take up indexes 0 to 79, so this text starts just past the last line.
    bytes.append("tail bytes after 80 are not shown");
    const auto lines = JKI_LINES(bytes);
    EXPECT_EQ(lines[0], QStringLiteral("ПРИВЕТ              "));
    EXPECT_EQ(lines[1], QStringLiteral("Line 2 ASCII........"));
    EXPECT_EQ(lines[2], QStringLiteral("Якорь---------------"));
    EXPECT_EQ(lines[3], QStringLiteral("01234567890123456789"));

    // A short answer gives what it has, never reads past it.
    const auto shortLines = JKI_LINES(QByteArray("abc"));
    EXPECT_EQ(shortLines[0], QStringLiteral("abc"));
    EXPECT_TRUE(shortLines[3].isEmpty());
}

TEST_F(StatusView, LogLineStylesInOrder)
{
    const TLogStyle black{}, red{BGR_RED, false};
    struct Case {
        const char* line;
        TLogStyle style;
    };
    // Each line's style depends on the line before it.
    const Case cases[] = {
        {"[  time :  12:0:0.5  ]    обычная строка", black},
        {"=============== !!!  Приоритетный запрос  !!! ===", {BGR_BLACK, true}},
        // A colour rule keeps the weight the previous line left.
        {"!!!  Ошибка приема: < 3 >", {BGR_RED, true}},
        {"[t]  Новый запрос ( Идент. № rdJKI,    важность 1 )", {BGR_RED, true}},
        {"[t]   Прием:   ( Идент. № rdContext,  станция № 2 )", {BGR_GREEN, true}},
        {"01h  49h  00h", black},
        {"***  Нет ответа от станции № 2", red},
        {"[t]   Прием:   ( Идент. № rdParamPui,  станция № 2 )", {BGR_OLIVE, false}},
        {"[t]   Прием:   ( Идент. № rdOscPrm,  станция № 2 )", {BGR_MAROON, false}},
        {"[t]   Прием:   ( Идент. № rdEventBuf,  станция № 1 )", {BGR_CREAM, false}},
        {"[t]   Прием:   ( Идент. № rdFRAM,  станция № 2 )", {BGR_FUCHSIA, false}},
        {"[t]    Передача:   ( Идент. № wrSetWork,  станция № 2 )", {BGR_BLUE, false}},
        // "Contains" means after the first character; a match in front does not count.
        {"rdContext   Прием:", black},
        {"[t]    Передача:   ( Идент. № rdContext,  станция № 2 )", black},
        {"важность 1", black},
    };
    QStringList lines;
    for (const Case& c : cases)
        lines << QString::fromUtf8(c.line);
    // The lines go in as one list because weight carries over. The === line turns bold on, the
    // next three change the colour and stay bold, then the byte dump 01h 49h 00h returns to plain
    // black, so the *** line after it is red but not bold.
    const auto styles = LOG_STYLES(lines);
    // Fatal on a mismatch, since the loop runs to the size of styles and would read past the end
    // of cases if more came back.
    ASSERT_EQ(styles.size(), std::size(cases));
    for (size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i], cases[i].style) << cases[i].line;
}

TEST_F(StatusView, LogLineSelectedOnOpening)
{
    struct Case {
        QStringList lines;
        int selected;
    };
    const Case cases[] = {
        {{}, -1},
        {{"a", "b", "c"}, 2},
        {{"a", "!!! x", "*** y", "c"}, 1},
        {{"a", "b", "=== z", "c"}, 2},
        {{"a", "b", "c важность 1", "d"}, 2},
        // A match on the first line selects the last one.
        {{"!!! x", "*** y", "b"}, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LOG_SELECT_LINE(c.lines), c.selected) << c.lines.join('|').toStdString();
}

TEST_F(StatusView, LogFileHoldsTheLinesAndReplacesTheOldOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Log.txt"));
    // Gives the second save something to replace: if it appended, these lines would stand in front
    // of "=== Начало" in the comparison below.
    ASSERT_TRUE(SAVE_LOG(path, {"старая строка", "x", "y"}));
    const QStringList lines = {"=== Начало", "!!!  Ошибка приема", ""};
    ASSERT_TRUE(SAVE_LOG(path, lines));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), QStringLiteral("=== Начало\n!!!  Ошибка приема\n\n"));
    // A folder that does not exist: the failure is reported, not hidden.
    EXPECT_FALSE(SAVE_LOG(dir.filePath(QStringLiteral("no/such/Log.txt")), lines));
}

} // namespace

TEST(LinkCounters, StatusBarTextAndDetails)
{
    TLinkCounters c;
    c.SESSION.SENT = 12345;
    c.SESSION.ANSWERS = 12300;
    c.LAST_MINUTE.SENT = 240;
    c.LAST_MINUTE.LOSS_PERCENT = 0.41;
    c.LAST_MINUTE.RTT_MEDIAN_MS = 18.4;
    c.LAST_MINUTE.RTT_P95_MS = 25.0;
    c.LAST_MINUTE.TIMEOUTS = 1;
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    // The request count comes from the session. Loss is rounded to one decimal and written with
    // the Russian comma, 0.41 to 0,4, and the median to whole milliseconds, 18.4 to 18.
    EXPECT_EQ(LINK_COUNTERS_TEXT(c, ru), QStringLiteral("Обмен: 12345 / потери 0,4 % / 18 мс"));
    const QString details = LINK_COUNTERS_DETAILS(c, ru);
    EXPECT_TRUE(details.contains(QStringLiteral("За последнюю минуту:\n  запросов 240"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("нет ответа 1"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("95 % 25,0 мс"))) << details.toStdString();
    EXPECT_TRUE(details.contains(QStringLiteral("За сеанс:\n  запросов 12345, ответов 12300"))) << details.toStdString();
}
