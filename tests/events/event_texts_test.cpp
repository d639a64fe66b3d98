/*
 * Checks the Russian texts, image numbers and row layout produced for journal events. Most tests
 * build a TEvent from a short table row, pass it to EVENT_ROWS or to one of the functions beneath
 * it, and compare the strings exactly. Locale, slot types and current year are passed in as
 * arguments, so results do not follow the machine's settings. The lookup tables for alarm bits,
 * modes and blocks are also queried directly, inside and outside their ranges.
 */
#include "events/alarm_tables.h"
#include "events/event_texts.h"
#include <gtest/gtest.h>

namespace {

// Table rows fill this aggregate by position, so the order of the fields is part of every table
// below: source, type, code, then the optional data, bitmask, count and number. Swapping two of
// the int32_t fields would still compile and silently change the cases.
struct Ev {
    int32_t source;
    int32_t tip;
    int32_t code;
    int32_t data = 0;
    uint32_t bitmask = 0;
    int32_t count = 0;
    int32_t number = 0;

    TEvent make() const
    {
        TEvent ev;
        ev.CLOCK = {7, 3, 5, 9, 1, 2, 3};
        ev.SOURCE = source;
        ev.TIP = tip;
        ev.CODE = code;
        ev.DATA = data;
        ev.BITMASK = bitmask;
        ev.COUNT = count;
        ev.NUMBER = number;
        ev.KS_VALID = true;
        return ev;
    }
};

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// The C locale gives a point as decimal separator, which the duration texts in the tables rely on.
// The second member stays value-initialised.
TEventTextEnv cEnv()
{
    return {QLocale::c(), {}};
}

} // namespace

TEST(EventTexts, NumberDateTime)
{
    // Four digits is a minimum width: 7 is padded to 0007, while 12345 is kept whole.
    const std::pair<int, const char*> numbers[] = {{7, "0007"}, {12345, "12345"}, {0, "0000"}, {65535, "65535"}};
    for (const auto& [n, text] : numbers)
        EXPECT_EQ(GET_EV_NUMBER(n), U(text));
    const TEvent ev = Ev{23, 4, 1}.make();
    EXPECT_EQ(GET_EV_DATE(ev), U("01 \\ 02 \\ 03"));
    EXPECT_EQ(GET_EV_TIME(ev), U("09 : 05 : 03,007"));
}

TEST(EventTexts, SourceNames)
{
    // For sources 18 and 27 DATA is a zero-based port, so 18 with DATA 2 reads ЦС3 and 27 with
    // DATA 0 reads ЦС1. A source without a name is printed in hex with at least two digits: 0
    // becomes 0x00 and 0x1AB keeps its three.
    const struct {
        int32_t source;
        int32_t data;
        const char* name;
    } cases[] = {
        {1, 0, "Служба РЗ"},
        {2, 0, "Служба КД"},
        {3, 0, "Служба ПА ПРМ"},
        {4, 0, "Служба ПА ПРД"},
        {16, 0, "Супервизор"},
        {17, 0, "Модуль ПРД ВХ"},
        {18, 2, "Модуль ПРД ЦС3"},
        {19, 0, "Модуль ПРД ОК2"},
        {20, 0, "Модуль ПРД ТЧ"},
        {21, 0, "Модуль ПРД ЦК"},
        {22, 0, "Модуль ПРД ОК1"},
        {23, 0, "Модуль ПРМ ТЧ"},
        {24, 0, "Модуль ПРМ ЦК"},
        {25, 0, "Модуль ПРМ ОК1"},
        {26, 0, "Модуль ПРМ ВЫХ"},
        {27, 0, "Модуль ПРМ ЦС1"},
        {28, 0, "Модуль ПРМ ОК2"},
        {29, 0, "Маршрутизатор"},
        {30, 0, "ПРМ ЦПОС"},
        {31, 0, "Блок ПУИ"},
        {36, 0, "Модуль ПРД ВХ (БИ2)"},
        {0, 0, "Source=0x00"},
        {37, 0, "Source=0x25"},
        {255, 0, "Source=0xFF"},
        {0x1AB, 0, "Source=0x1AB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GET_EV_SOURCE(Ev{c.source, 4, 1, c.data}.make()), U(c.name)) << c.source;
}

// The description of one module entry row, with its command-list suffix.
TEST(EventTexts, ModuleDescriptions)
{
    // DATA is the command number in most rows, and 0 prints none. In the pause rows it counts
    // steps of 0.032 s, shown with one decimal: 100 gives 3.2, 1000 gives 32.0 and 1 rounds to
    // 0.0. Bit n of BITMASK adds command n + 1 to the suffix, so 0x80000001 reads ПА1,32.
    const struct {
        // Sources 29, 30 and 0 have no code table here, so the text is chosen by TIP alone. TIP is
        // a set of bits and the warning bit wins over the command bit: 6, which is 2 + 4, reads as
        // a warning. With 0 or 64 no known bit is set and the type itself is reported as unknown.
        Ev ev;
        // Compared character by character, so doubled and trailing spaces are part of the expected
        // text.
        const char* text;
        // 0 accompanies texts for unknown codes and types, but also some valid ones, such as
        // source 36 with code 7.
        int image;
    } cases[] = {
        {{23, 4, 1, 7}, "Начало приёма частотной посылки ПА7", 22},
        {{23, 4, 1, 7, 0x0005}, "Начало приёма частотной посылки ПА7 ПА1,3", 22},
        {{23, 4, 2, 12}, "Начало приёма  неразрешенной частотной посылки ПА12", 23},
        {{23, 4, 3, 100}, "Пауза в приёме КЧ   3.2 сек.", 21},
        {{23, 4, 8, 1}, "Пауза в приёме КЧ от ПРД №1   0.0 сек.", 21},
        {{23, 4, 12, 1000}, "Пауза в приёме КЧ от ПРД №2   32.0 сек.", 21},
        {{23, 4, 4, 9}, "Отсутствие приёма КЧ более 5 сек!", 20},
        {{23, 4, 14, 2}, "Начало приёма от ПРД №2 при отсутствии КЧ частотной посылки ПА2", 10},
        {{23, 4, 15, 2}, "Закончилась команда", 17},
        {{23, 4, 18, 2}, "Появилась КЧ от ПРД №2", 16},
        {{23, 4, 0, 2}, "Неправильный код события!!!", 0},
        {{23, 4, 19, 2}, "Неправильный код события!!!", 0},
        {{20, 4, 1, 5}, "Начало формирования частотной посылки для передачи ПА5", 2},
        {{20, 4, 2, 0}, "Конец  формирования частотной посылки для передачи ", 3},
        {{26, 4, 1, 3}, "Начало реализации разрешенной команды ПА3", 4},
        {{26, 4, 2, 3, 0x80000000}, "Конец реализации разрешенной команды ПА3 ПА32", 5},
        {{26, 4, 3, 3}, "", 0},
        {{17, 4, 2}, "Исчезло  воздействие по входу ", 5},
        {{17, 4, 4, 0, 0x80000001}, "Исчезло   неразрешённое воздействие по входу  ПА1,32", 9},
        {{36, 4, 7}, "Поступило GOOSE сообщение на пуск команды ", 0},
        {{36, 4, 9}, "", 0},
        {{18, 4, 1, 1}, "На входе ЦС2 возникла ", 4},
        {{19, 4, 4}, "На входе ОК2 исчезла неразрешённая ", 9},
        {{24, 4, 2}, "На входе ЦК исчезла ", 5},
        {{25, 4, 3}, "На входе ОК1 возникла неразрешённая ", 8},
        {{21, 4, 2}, "На выходе ЦК закончена отправка ", 5},
        {{22, 4, 1}, "На выходе ОК1 начата отправка ", 4},
        {{27, 4, 3, 0}, "На выходе ЦС1 начата отправкаа неразрешённой ", 8},
        {{28, 4, 4}, "На выходе ОК2 закончена отправкаа неразрешённой ", 9},
        {{22, 4, 5}, "", 6},
        {{22, 4, 6}, "", 7},
        {{22, 4, 8}, "", 0},
        {{29, 1, 1}, "Неопознанное  событие аварии!", 12},
        {{30, 2, 1}, "Неопознанное  событие предупреждения!", 10},
        {{29, 6, 1}, "Неопознанное  событие предупреждения!", 10},
        {{29, 4, 1}, "Неопознанное  событие команды!", 14},
        {{29, 8, 1}, "Неопознанное  событие блокировки команды!", 16},
        {{29, 16, 1}, "Неопознанное  событие состояния!", 18},
        {{0, 32, 1}, "Неопознанное  системное событие!", 6},
        {{29, 0, 1}, "Неопознанный  тип событий!", 0},
        {{29, 64, 1}, "Неопознанный  тип событий!", 0},
    };
    for (const auto& c : cases) {
        const QList<TEventRow> rows = EVENT_ROWS(c.ev.make(), cEnv());
        // ASSERT rather than EXPECT, because rows[0] is read next and an empty list would be
        // indexed out of range.
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0].DESCRIPTION, U(c.text)) << c.ev.source << "/" << c.ev.code;
        EXPECT_EQ(rows[0].IMAGE, c.image) << c.text;
    }
}

// Durations follow the given locale's decimal separator, never the machine's,
// and are not grouped.
TEST(EventTexts, DurationUsesTheGivenLocale)
{
    // 100000 steps make 3200 seconds, long enough for a thousands separator to appear if grouping
    // were on; 100 steps only show the comma.
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(STREVENT(Ev{23, 4, 3, 100}.make(), ru).TEXT, U("Пауза в приёме КЧ   3,2 сек."));
    EXPECT_EQ(STREVENT(Ev{23, 4, 3, 100000}.make(), ru).TEXT, U("Пауза в приёме КЧ   3200,0 сек."));
    EXPECT_EQ(STREVENT(Ev{23, 4, 3, 100000}.make(), QLocale::c()).TEXT, U("Пауза в приёме КЧ   3200.0 сек."));
}

TEST(EventTexts, SupervisorAndFrontPanelSingleEvents)
{
    // With TIP 16 CODE names the service and DATA the mode, 0 to 4; modes 5 and -1 fall back to
    // "код N" with image 0, and service 7 leaves the name off. With TIP 32 CODE picks the system
    // event and DATA its variant. Saved parameters have three forms: a module name where one
    // exists, #5 or #31 for unnamed values up to 31, and "код" for 32 or negative values.
    const struct {
        // Shutdown, code 7, takes the hours from BITMASK, padded to three characters. They appear
        // with COUNT 4 and a non-zero BITMASK; COUNT 0 or BITMASK 0 leaves the bare text.
        Ev ev;
        // For the keys only changed bits are listed. In 0x8001 the new byte is 0x01 and the old
        // one 0x80, so bit 0 went on (PSX1=ВКЛ) and bit 7 went off (PSX8=ВЫКЛ). In 0x0404 both
        // bytes are equal and nothing follows the colon.
        const char* text;
        int image;
    } cases[] = {
        {{16, 16, 5, 3}, "Режим ГОТОВ для УПРАВЛЕНИЯ", 33},
        {{31, 16, 6, 1}, "Режим ВВЕДЁН служб ПА ПРД, ПА ПРМ, РЗ, КД и УПРАВЛЕНИЯ", 31},
        {{16, 16, 2, 0}, "Режим СТОП службы ПА ПРМ", 30},
        {{16, 16, 3, 2}, "Режим ВЫВЕДЕН службы РЗ", 32},
        {{16, 16, 4, 4}, "Режим ТЕСТ службы КД", 34},
        {{16, 16, 7, 4}, "Режим ТЕСТ службы", 34},
        {{16, 16, 1, 5}, "Режим код 5 службы ПА ПРД", 0},
        {{16, 16, 1, -1}, "Режим код -1 службы ПА ПРД", 0},
        {{16, 32, 7, 0, 5, 4}, "Выключение аппарата  5 часов", 27},
        {{16, 32, 7, 0, 123, 4}, "Выключение аппарата 123 часов", 27},
        {{16, 32, 7, 0, 5, 0}, "Выключение аппарата", 27},
        {{16, 32, 7, 0, 0, 4}, "Выключение аппарата", 27},
        {{16, 32, 8}, "Включение аппарата", 28},
        {{16, 32, 9, 17}, "Сохранение параметров Вх ПРД", 8},
        {{16, 32, 9, 16}, "Сохранение параметров супервизора", 8},
        {{16, 32, 9, 30}, "Сохранение параметров DSP ядра", 8},
        {{16, 32, 9, 5}, "Сохранение параметров #5", 8},
        {{16, 32, 9, 31}, "Сохранение параметров #31", 8},
        {{16, 32, 9, 32}, "Сохранение параметров код 32", 8},
        {{16, 32, 9, -3}, "Сохранение параметров код -3", 8},
        {{16, 32, 10, 0}, "Неправильный ввод пароля", 13},
        {{16, 32, 10, 1}, "Правильный ввод пароля", 12},
        {{16, 32, 10, 2}, "Ошибка данных ввода пароля", 0},
        {{16, 32, 11, 1}, "Старая метка времени", 20},
        {{16, 32, 11, 2}, "Новая метка времени", 21},
        {{16, 32, 11, 0}, "Ошибка данных метки времени", 0},
        {{16, 32, 12, 0}, "Рестарт программы в ЦПОС", 28},
        {{16, 32, 12, 1}, "Полный рестарт НЧС", 28},
        {{16, 32, 12, 2}, "Рестарт прм НЧС", 28},
        {{16, 32, 12, 3}, "Рестарт прд в ЦПОС", 28},
        {{16, 32, 12, 4}, "Рестарт синтезатора частот в ЦПОС", 28},
        {{16, 32, 12, 100}, "Выполнен перезапуск НЧС и ПО в ЦПОС", 28},
        {{16, 32, 12, 5}, "Ошибка работы программы в ЦПОС", 28},
        // new key positions in the low byte of NUMBER, the previous ones in the high byte
        {{16, 32, 18, 0, 0, 2, 0x8001}, "Изменение положения прогр. ключей:    PSX1=ВКЛ   PSX8=ВЫКЛ", 0},
        {{16, 32, 18, 0, 0, 2, 0x0404}, "Изменение положения прогр. ключей: ", 0},
        {{16, 32, 13}, "Неправильный код события!!!", 0},
        {{31, 32, 1}, "Запись параметров ПУИ", 8},
        {{31, 32, 2, 1}, "Сброс индикации команд ПА-ПРД", 4},
        {{31, 32, 2, 2}, "Сброс индикации команд ПА-ПРМ", 4},
        {{31, 32, 2, 3}, "Сброс индикации команд ПА-ПРД и ПА-ПРМ", 6},
        {{31, 32, 2, 0}, "Ошибка данных сброса индикации команд", 0},
        {{31, 32, 3}, "Начало синхронизации часов от ГЛОНАСС/GPS", 20},
        {{31, 32, 4}, "Конец синхронизации часов от ГЛОНАСС/GPS", 21},
        {{31, 32, 5}, "Начало синхронизации часов от локальной сети", 20},
        {{31, 32, 6}, "Конец синхронизации часов от локальной сети", 21},
        {{31, 32, 7}, "Неправильный код события!!!", 0},
        {{31, 32, 8}, "Неправильный код события!!!", 0},
    };
    for (const auto& c : cases) {
        const QList<TEventRow> rows = EVENT_ROWS(c.ev.make(), cEnv());
        ASSERT_EQ(rows.size(), 1) << c.text;
        EXPECT_EQ(rows[0].DESCRIPTION, U(c.text)) << c.ev.source << "/" << c.ev.code << "/" << c.ev.data;
        EXPECT_EQ(rows[0].IMAGE, c.image) << c.text;
        // The number column is the plain NUMBER even where that field carries key positions, so
        // 0x8001 is expected as 32769.
        EXPECT_EQ(rows[0].NUMBER, GET_EV_NUMBER(c.ev.number));
    }
    // Called directly, the function reports a source or type it has no text for in hex, instead of
    // the generic "Неопознанное" texts that EVENT_ROWS gives for source 29.
    EXPECT_EQ(SUPER_EVENT_TEXT(Ev{29, 32, 1}.make()).TEXT, U("Source=0x1D"));
    EXPECT_EQ(SUPER_EVENT_TEXT(Ev{16, 4, 1}.make()).TEXT, U("Tip=0x04"));
}

// Alarm and warning events give one row per changed bit.
TEST(EventTexts, SupervisorBitRows)
{
    struct Row {
        const char* number;
        const char* text;
        int image;
    };
    // Indexed by slot, with the block type as value. DATA 0x85 in the silent-block case has bits
    // 0, 2 and 7 set: type 5 prints as Блок ВХ and type 66 as Блок ВЧ1, while type 3 has no name,
    // so its slot is printed by number, counted from one, as слот №3.
    const TSlotTips slotTips = {5, 0, 3, 0, 0, 0, 0, 66};
    // The low half of BITMASK is the new state and the high half the previous one; a row is made
    // for each bit that differs, lowest first. In 0x00010002 bit 0 was set and is now clear, so it
    // reads Исчезла, and bit 1 is newly set, so it reads Появилась. 0x00030003 has equal halves
    // and gives nothing. The _1 and _2 suffixes need both several rows and COUNT 4.
    const struct {
        const char* what;
        Ev ev;
        // An empty list is a real expectation: types 4 and 8 yield no rows from SHOW_EV_SUPER even
        // with a bit set.
        std::vector<Row> rows;
    } cases[] = {
        {"control warning, two rows numbered", {16, 2, 5, 0, 0x00010002, 4, 12},
            {{"0012_1", "Исчезла неисправность астрономических часов", 11},
                {"0012_2", "Появилась перезапуск МСИ", 10}}},
        {"two rows, short additional data", {16, 2, 5, 0, 0x00010002, 2, 12},
            {{"0012", "Исчезла неисправность астрономических часов", 11}, {"0012", "Появилась перезапуск МСИ", 10}}},
        {"one row keeps the plain number", {31, 1, 1, 0, 0x80000000, 4, 3},
            {{"0003", "Исчезла неисправность всех каналов передачи команд ПА", 13}}},
        {"no change, no row", {16, 1, 2, 0, 0x00030003, 4, 3}, {}},
        {"unnamed bit", {16, 2, 3, 0, 0x00000001, 4, 3}, {{"0003", "Появилась ", 0}}},
        {"ПА ПРМ warning", {16, 2, 2, 0, 0x00000100, 4, 3}, {{"0003", "Появилась Компаратор HIGH", 10}}},
        {"КД alarm", {16, 1, 4, 0, 0x00000200, 4, 3}, {{"0003", "Появилась ошибка модуля КД", 0}}},
        // The supervisor's own alarms take appearance from DATA and name the silent slots.
        {"interface block silent", {16, 1, 5, 0x85, 0x00000100, 4, 9},
            {{"0009", "Появилась не отвечает интерфейсный блок Блок ВХ  слот №3 Блок ВЧ1 ", 0}}},
        {"supervisor alarm gone", {16, 1, 5, 0, 0x00000001, 4, 9},
            {{"0009", "Исчезла повреждена таблица параметров", 12}}},
        {"unknown service", {16, 1, 9, 0, 0x00000004, 4, 9}, {{"0009", "Появилась код 9, бит 2", 0}}},
        {"command type gives no row", {16, 4, 1, 1, 0x00000001, 4, 9}, {}},
        {"blocking type gives no row", {31, 8, 1, 1, 0x00000001, 4, 9}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QList<TEventRow> rows = SHOW_EV_SUPER(c.ev.make(), slotTips);
        // The sizes must match before the loop indexes both lists. The cast is there because QList
        // counts in a signed type and std::vector in an unsigned one.
        ASSERT_EQ(size_t(rows.size()), c.rows.size());
        for (size_t i = 0; i < c.rows.size(); ++i) {
            EXPECT_EQ(rows[qsizetype(i)].NUMBER, U(c.rows[i].number));
            EXPECT_EQ(rows[qsizetype(i)].DESCRIPTION, U(c.rows[i].text));
            EXPECT_EQ(rows[qsizetype(i)].IMAGE, c.rows[i].image);
            EXPECT_EQ(rows[qsizetype(i)].SOURCE, GET_EV_SOURCE(c.ev.make()));
        }
    }
}

TEST(EventTexts, RowLineForTheTextExport)
{
    const QList<TEventRow> rows = EVENT_ROWS(Ev{23, 4, 1, 7, 0, 0, 7}.make(), cEnv());
    ASSERT_EQ(rows.size(), 1);
    // Joins number, date, time, source and description with "; ". The image has no place in the
    // line.
    EXPECT_EQ(rows[0].LINE(),
        U("0007; 01 \\ 02 \\ 03; 09 : 05 : 03,007; Модуль ПРМ ТЧ; Начало приёма частотной посылки ПА7"));
}

TEST(EventTexts, OutOfTableFallbacks)
{
    // Services 0 and 6 and bits 16 and -1 lie just outside the tables. The lookup must answer with
    // a text built from the two numbers and image 0 rather than read past the array.
    EXPECT_EQ(ALARM_BIT(0, 0).NAME, U("код 0, бит 0"));
    EXPECT_EQ(WARNING_BIT(6, 3).NAME, U("код 6, бит 3"));
    EXPECT_EQ(ALARM_BIT(5, 16).NAME, U("код 5, бит 16"));
    EXPECT_EQ(ALARM_BIT(5, -1).IMAGE, 0);
    EXPECT_EQ(EV_MODE_NAME(5), U("код 5"));
    EXPECT_EQ(MODULE_NAME(1000), U("код 1000"));
    // Unlike the other lookups, an unnamed block gives an empty string and not "код 3".
    // SHOW_EV_SUPER's slot list shows the slot number in that case.
    EXPECT_EQ(BLOCK_NAME(3), QString());
    EXPECT_EQ(BLOCK_NAME(68), U("Блок УМ10-40-00"));
    EXPECT_EQ(BLOCK_NAME(70), U("Блок УМ10-40-02"));
}

TEST(EventTexts, AlarmTablesSpotChecks)
{
    // Names are fragments that SHOW_EV_SUPER puts after Появилась or Исчезла, so their outer
    // spaces matter: the trailing one in alarm 5, bit 8 separates it from the block list that
    // follows. An empty name is a valid entry inside the table, with image 10 for warning 1, bit 5
    // and image 0 for warning 4, bit 0.
    const struct {
        bool alarm;
        int32_t service;
        int bit;
        const char* name;
        int image;
    } cases[] = {
        {true, 5, 8, "не отвечает интерфейсный блок ", 0},
        {true, 5, 7, "неисправность службы УПРАВЛЕНИЯ", 12},
        {false, 5, 11, " - сбой опросчика 1", 0},
        {false, 5, 15, "неисправность интерфейсного блока СИГН", 10},
        {false, 1, 5, "", 10},
        {false, 1, 7, "неисправность цифровой шины GOOSE", 0},
        {true, 2, 6, "AlarmPa_prm - бит 4", 0},
        {true, 3, 1, "Авария в линии РЗ", 12},
        {true, 3, 15, "ошибка связи с блоком РЗ", 0},
        {false, 3, 11, "неисправность ДОПОЛНИТЕЛЬНОГО канала РЗ", 0},
        {true, 4, 3, "авария терминала ТМ2", 0},
        {false, 4, 0, "", 0},
    };
    for (const auto& c : cases) {
        // The same service and bit mean different things in the two tables, so the flag decides
        // which one is asked.
        const TBitName b = c.alarm ? ALARM_BIT(c.service, c.bit) : WARNING_BIT(c.service, c.bit);
        EXPECT_EQ(b.NAME, U(c.name)) << c.service << "/" << c.bit;
        EXPECT_EQ(b.IMAGE, c.image) << c.service << "/" << c.bit;
    }
}

// The date filter, with the current year given so the result does not depend
// on the day the test runs.
TEST(EventTexts, CompareDate)
{
    // Relation 1 keeps the same day, 2 that day or later, 3 earlier days; 0 and 7 filter nothing.
    // The whole date is compared: 10 March 2024 counts as earlier although day and month are
    // equal.
    const QDate march10(2025, 3, 10);
    const struct {
        TClock clock;
        int relation;
        // A date that cannot be judged is shown whatever the relation, so an event with a bad
        // clock is not hidden. That covers year 27 against current year 2026, the unset clock and
        // month 13.
        bool shown;
    } cases[] = {
        {{0, 0, 0, 12, 10, 3, 25}, 1, true}, {{0, 0, 0, 12, 9, 3, 25}, 1, false}, {{0, 0, 0, 12, 10, 3, 25}, 2, true},
        {{0, 0, 0, 12, 11, 3, 25}, 2, true}, {{0, 0, 0, 12, 9, 3, 25}, 2, false}, {{0, 0, 0, 12, 10, 3, 25}, 3, false},
        {{0, 0, 0, 12, 9, 3, 25}, 3, true}, {{0, 0, 0, 12, 10, 3, 24}, 3, true}, {{0, 0, 0, 12, 9, 3, 25}, 0, true},
        {{0, 0, 0, 12, 9, 3, 25}, 7, true}, {{0, 0, 0, 12, 9, 3, 27}, 1, true}, // after the current year: implausible
        {{0, 0, 0, 0, 1, 1, 0}, 1, true},                                       // unset clock
        {{0, 0, 0, 12, 10, 13, 25}, 1, true},                                   // month 13
    };
    for (const auto& c : cases) {
        TEvent ev;
        ev.CLOCK = c.clock;
        EXPECT_EQ(COMPARE_DATE(ev, march10, c.relation, 2026), c.shown)
            << int(c.clock.DAY) << "." << int(c.clock.MONTH) << "." << int(c.clock.YEAR) << " rel " << c.relation;
    }
}
