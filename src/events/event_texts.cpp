/*
 * Turns decoded events into the texts and image indexes of the list's rows. EVENT_ROWS divides
 * them by source: supervisor and front-panel events go to SHOW_EV_SUPER, which may give several
 * rows or none, and the others go to STREVENT, which describes one row to which the commands of
 * the bit mask are added. Both ways start from baseRow for the number, date, time and source
 * columns. COMPARE_DATE stands apart as the list's date filter. Apart from constant tables nothing
 * is kept between calls, so the result depends on the arguments alone.
 */
#include "events/event_texts.h"
#include "events/alarm_tables.h"
#include "model/records.h"
#include <cstdio>

namespace {

// The literals contain Cyrillic and must arrive as UTF-8 bytes, since fromUtf8 decodes them as
// such.
QString S(const char* utf8)
{
    return QString::fromUtf8(utf8);
}

const char* const BAD_CODE = "Неправильный код события!!!";

// At least two upper-case hexadecimal digits, as the unknown source and type texts show them.
QString hex2(int32_t v)
{
    // The cast to unsigned makes a negative value show its bit pattern: 10 gives "0A" and -1 gives
    // "FFFFFFFF".
    return QString::number(uint32_t(v), 16).toUpper().rightJustified(2, u'0');
}

// Fallback for numbers outside the name tables, so that the user still sees the raw value.
QString codeText(int32_t v)
{
    return QStringLiteral("код %1").arg(v);
}

// The date of an entry as a comparable number, year first.
int64_t dayKey(int year, int month, int day)
{
    // 5 March 2024 becomes 20240305, so comparing the numbers compares the dates.
    return (int64_t(year) * 100 + month) * 100 + day;
}

// ---- module entries -------------------------------------------------------

enum TSuffix { SUFFIX_NONE, SUFFIX_COMMAND, SUFFIX_DURATION };

// The suffix tells STREVENT what to append: the command number or the duration taken from DATA.
// Texts with a suffix end in a blank to separate the two.
struct TTchPrmText {
    const char* text;
    TSuffix suffix;
    int image;
};

// Voice-channel receiver (source 23), codes 1..18.
const TTchPrmText TCH_PRM_TEXTS[18] = {
    {"Начало приёма частотной посылки ", SUFFIX_COMMAND, 22},
    {"Начало приёма  неразрешенной частотной посылки ", SUFFIX_COMMAND, 23},
    {"Пауза в приёме КЧ ", SUFFIX_DURATION, 21},
    {"Отсутствие приёма КЧ более 5 сек!", SUFFIX_NONE, 20},
    {"Начало приёма при отсутствии КЧ частотной посылки ", SUFFIX_COMMAND, 10},
    {"Превышено время приёма частотной посылки ", SUFFIX_COMMAND, 24},
    {"Начало приёма от ПРД №1 неразрешенной частотной посылки ", SUFFIX_COMMAND, 22},
    {"Пауза в приёме КЧ от ПРД №1 ", SUFFIX_DURATION, 21},
    {"Отсутствие приёма КЧ от ПРД №1 более 5 сек!", SUFFIX_NONE, 20},
    {"Начало приёма от ПРД №1 при отсутствии КЧ частотной посылки ", SUFFIX_COMMAND, 10},
    {"Начало приёма от ПРД №2 неразрешенной частотной посылки ", SUFFIX_COMMAND, 22},
    {"Пауза в приёме КЧ от ПРД №2 ", SUFFIX_DURATION, 21},
    {"Отсутствие приёма КЧ от ПРД №2 более 5 сек!", SUFFIX_NONE, 20},
    {"Начало приёма от ПРД №2 при отсутствии КЧ частотной посылки ", SUFFIX_COMMAND, 10},
    {"Закончилась команда", SUFFIX_NONE, 17},
    {"Появилась КЧ", SUFFIX_NONE, 16},
    {"Появилась КЧ от ПРД №1", SUFFIX_NONE, 16},
    {"Появилась КЧ от ПРД №2", SUFFIX_NONE, 16},
};

// Transmitter input module (sources 17 and 36), codes 1..8.
const char* const PRD_VH_TEXTS[8] = {
    "Зафиксировано воздействие по входу ",
    "Исчезло  воздействие по входу ",
    "Зафиксировано неразрешённое воздействие по входу ",
    "Исчезло   неразрешённое воздействие по входу ",
    "Включение задержки на пуск команды ",
    "Конец задержки на пуск команды ",
    "Поступило GOOSE сообщение на пуск команды ",
    "Исчезло GOOSE сообщение ",
};

// Port modules, codes 1..4: an input port's texts go around the port name.
const char* const PORT_IN_TEXTS[4] = {" возникла ", " исчезла ", " возникла неразрешённая ", " исчезла неразрешённая "};
const char* const PORT_OUT_TEXTS[4] = {" начата отправка ", " закончена отправка ", " начата отправкаа неразрешённой ",
    " закончена отправкаа неразрешённой "};

// Images of the port and input modules by code 1..8.
const int PORT_IMAGES[8] = {4, 5, 8, 9, 6, 7, 0, 0};

// DATA counts steps of 32 ms, so 100 gives 3.2 seconds, written with the locale's decimal sign.
QString duration(int32_t data, const QLocale& locale)
{
    QLocale loc = locale;
    // Without this option 40000 steps, or 1280.0 seconds, could be shown with a thousands
    // separator. The options are set on a copy because the caller's locale is const.
    loc.setNumberOptions(loc.numberOptions() | QLocale::OmitGroupSeparator);
    return S("  ") + loc.toString(data * 32.0 / 1000.0, 'f', 1).rightJustified(3, u' ') + S(" сек.");
}

// Lowest type bit of an entry no module table knows.
TEventText unknownEvent(int32_t tip)
{
    static const struct {
        const char* text;
        int image;
    } kinds[6] = {
        {"Неопознанное  событие аварии!", 12},
        {"Неопознанное  событие предупреждения!", 10},
        {"Неопознанное  событие команды!", 14},
        {"Неопознанное  событие блокировки команды!", 16},
        {"Неопознанное  событие состояния!", 18},
        {"Неопознанное  системное событие!", 6},
    };
    // The first set bit decides: a TIP of 6 has bits 1 and 2 and gives the warning text with image
    // 10. A TIP with none of the six bits falls through to the general text.
    for (int bit = 0; bit < 6; ++bit)
        if (tip & (1 << bit))
            return {S(kinds[bit].text), kinds[bit].image};
    return {S("Неопознанный  тип событий!"), 0};
}

// ---- supervisor and front-panel entries ------------------------------------

TEventText modeText(const TEvent& ev)
{
    // The word before the service name changes with CODE so that the phrase reads correctly: 3
    // gives "службы РЗ", 5 gives "для УПРАВЛЕНИЯ" and 6 gives "служб" with the whole list. A code
    // outside 1 to 6 ends after "службы" with no name.
    QString t = S("Режим ") + EV_MODE_NAME(ev.DATA);
    t += ev.CODE == 5 ? S(" для") : ev.CODE == 6 ? S(" служб") : S(" службы");
    static const char* const services[6] = {
        " ПА ПРД", " ПА ПРМ", " РЗ", " КД", " УПРАВЛЕНИЯ", " ПА ПРД, ПА ПРМ, РЗ, КД и УПРАВЛЕНИЯ"};
    if (ev.CODE >= 1 && ev.CODE <= 6)
        t += S(services[ev.CODE - 1]);
    // Modes 0 to 4 have images 30 to 34; any other mode gets image 0, while EV_MODE_NAME still
    // supplies a text.
    const int image = ev.DATA >= 0 && ev.DATA <= 4 ? 30 + ev.DATA : 0; // ARRMODE_IND
    return {t, image};
}

// Program keys: the new positions in the low byte of NUMBER, the previous ones in its high byte.
QString keysText(const TEvent& ev)
{
    QString t = S("Изменение положения прогр. ключей: ");
    const uint32_t now = uint32_t(ev.NUMBER) & 0xFF;
    const uint32_t before = (uint32_t(ev.NUMBER) >> 8) & 0xFF;
    for (int k = 1; k <= 8; ++k) {
        const uint32_t bit = 1u << (k - 1);
        // Only keys that moved are named. NUMBER 0x0503 has 3 as the new and 5 as the previous
        // positions; they differ in bits 1 and 2, so the text shows PSX2=ВКЛ and PSX3=ВЫКЛ.
        if ((now ^ before) & bit)
            t += QStringLiteral("   PSX%1=").arg(k) + ((now & bit) ? S("ВКЛ") : S("ВЫКЛ"));
    }
    return t;
}

// CODE picks the kind of event and, for several codes, DATA picks the variant. Each inner switch
// has its own default text, so unexpected DATA still tells which kind of event it was.
TEventText supervisorSystem(const TEvent& ev)
{
    switch (ev.CODE) {
    case 7: {
        QString t = S("Выключение аппарата");
        // BITMASK is a plain number of hours here and not a set of bits. The hours are left out
        // when COUNT or BITMASK is zero.
        if (ev.COUNT > 0 && ev.BITMASK > 0)
            t += QString::asprintf(" %2u часов", ev.BITMASK);
        return {t, 27};
    }
    case 8:
        return {S("Включение аппарата"), 28};
    case 9:
        return {S("Сохранение параметров ") + MODULE_NAME(ev.DATA), 8};
    case 10:
        switch (ev.DATA) {
        case 0:
            return {S("Неправильный ввод пароля"), 13};
        case 1:
            return {S("Правильный ввод пароля"), 12};
        default:
            return {S("Ошибка данных ввода пароля"), 0};
        }
    case 11:
        switch (ev.DATA) {
        case 1:
            return {S("Старая метка времени"), 20};
        case 2:
            return {S("Новая метка времени"), 21};
        default:
            return {S("Ошибка данных метки времени"), 0};
        }
    case 12:
        switch (ev.DATA) {
        case 0:
            return {S("Рестарт программы в ЦПОС"), 28};
        case 1:
            return {S("Полный рестарт НЧС"), 28};
        case 2:
            return {S("Рестарт прм НЧС"), 28};
        case 3:
            return {S("Рестарт прд в ЦПОС"), 28};
        case 4:
            return {S("Рестарт синтезатора частот в ЦПОС"), 28};
        case 100:
            return {S("Выполнен перезапуск НЧС и ПО в ЦПОС"), 28};
        default:
            return {S("Ошибка работы программы в ЦПОС"), 28};
        }
    case 18:
        return {keysText(ev), 0};
    default:
        return {S(BAD_CODE), 0};
    }
}

// Codes 1 to 6 are panel actions here, whereas modeText reads the same numbers as services.
// SUPER_EVENT_TEXT therefore has to look at TIP and SOURCE before the code is interpreted.
TEventText frontPanelSystem(const TEvent& ev)
{
    switch (ev.CODE) {
    case 1:
        return {S("Запись параметров ПУИ"), 8};
    case 2:
        switch (ev.DATA) {
        case 1:
            return {S("Сброс индикации команд ПА-ПРД"), 4};
        case 2:
            return {S("Сброс индикации команд ПА-ПРМ"), 4};
        case 3:
            return {S("Сброс индикации команд ПА-ПРД и ПА-ПРМ"), 6};
        default:
            return {S("Ошибка данных сброса индикации команд"), 0};
        }
    case 3:
        return {S("Начало синхронизации часов от ГЛОНАСС/GPS"), 20};
    case 4:
        return {S("Конец синхронизации часов от ГЛОНАСС/GPS"), 21};
    case 5:
        return {S("Начало синхронизации часов от локальной сети"), 20};
    case 6:
        return {S("Конец синхронизации часов от локальной сети"), 21};
    default:
        return {S(BAD_CODE), 0};
    }
}

// Names of the blocks whose slot bits are set, each followed by a blank.
QString slotNames(int32_t slotBits, const TSlotTips& slotTips)
{
    QString t;
    // Bit s stands for slot s + 1, so bits value 5 names slots 1 and 3. The shift needs slotTips
    // to have fewer than 32 entries.
    for (int s = 0; s < int(slotTips.size()); ++s) {
        if (!(slotBits & (1 << s)))
            continue;
        const QString name = BLOCK_NAME(slotTips[size_t(s)]);
        // A block kind that BLOCK_NAME does not know is shown by its slot number, so no affected
        // slot is dropped from the text.
        t += (name.isEmpty() ? S(" слот №") + QString::number(s + 1) : name) + S(" ");
    }
    return t;
}

// Fills the four columns that do not depend on the kind of event. The caller has to set
// DESCRIPTION and IMAGE.
TEventRow baseRow(const TEvent& ev)
{
    TEventRow r;
    r.NUMBER = GET_EV_NUMBER(ev.NUMBER);
    r.DATE = GET_EV_DATE(ev);
    r.TIME = GET_EV_TIME(ev);
    r.SOURCE = GET_EV_SOURCE(ev);
    return r;
}

} // namespace

// The fields follow the order of the list's columns, because the text export writes these lines as
// its rows.
QString TEventRow::LINE() const
{
    return NUMBER + S("; ") + DATE + S("; ") + TIME + S("; ") + SOURCE + S("; ") + DESCRIPTION;
}

// These three run for every listed row, so they format digits with the C
// library (the texts are plain ASCII).
QString GET_EV_NUMBER(int n)
{
    char buf[16];
    // Pads to four digits but never cuts: 7 gives "0007" and 12345 stays whole. The buffer has
    // room for any 32-bit int with its sign.
    std::snprintf(buf, sizeof buf, "%.4d", n);
    return QString::fromLatin1(buf);
}

QString GET_EV_DATE(const TEvent& ev)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2d \\ %.2d \\ %.2d", ev.CLOCK.DAY, ev.CLOCK.MONTH, ev.CLOCK.YEAR);
    return QString::fromLatin1(buf);
}

QString GET_EV_TIME(const TEvent& ev)
{
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.2d : %.2d : %.2d,%.3d", ev.CLOCK.HOUR, ev.CLOCK.MIN, ev.CLOCK.SEC, ev.CLOCK.MSEC);
    return QString::fromLatin1(buf);
}

// The ports of sources 18 and 27 are numbered from 0 in DATA and from 1 in the text, so DATA 0
// reads "ЦС1". The sum is done in 64 bits because adding 1 to the largest int32_t would overflow.
QString GET_EV_SOURCE(const TEvent& ev)
{
    switch (ev.SOURCE) {
    case 1:
        return S("Служба РЗ");
    case 2:
        return S("Служба КД");
    case 3:
        return S("Служба ПА ПРМ");
    case 4:
        return S("Служба ПА ПРД");
    case 16:
        return S("Супервизор");
    case 17:
        return S("Модуль ПРД ВХ");
    case 18:
        return S("Модуль ПРД ЦС") + QString::number(qint64(ev.DATA) + 1);
    case 19:
        return S("Модуль ПРД ОК2");
    case 20:
        return S("Модуль ПРД ТЧ");
    case 21:
        return S("Модуль ПРД ЦК");
    case 22:
        return S("Модуль ПРД ОК1");
    case 23:
        return S("Модуль ПРМ ТЧ");
    case 24:
        return S("Модуль ПРМ ЦК");
    case 25:
        return S("Модуль ПРМ ОК1");
    case 26:
        return S("Модуль ПРМ ВЫХ");
    case 27:
        return S("Модуль ПРМ ЦС") + QString::number(qint64(ev.DATA) + 1);
    case 28:
        return S("Модуль ПРМ ОК2");
    case 29:
        return S("Маршрутизатор");
    case 30:
        return S("ПРМ ЦПОС");
    case 31:
        return S("Блок ПУИ");
    case 36:
        return S("Модуль ПРД ВХ (БИ2)");
    default:
        // An unlisted source is still shown by its number: 40 gives "Source=0x28".
        return S("Source=0x") + hex2(ev.SOURCE);
    }
}

// A code outside the tables ends differently by source: 23 keeps the wrong-code text set at the
// start, the other listed modules get an empty text, and an unlisted source is described by its
// type bits in unknownEvent.
TEventText STREVENT(const TEvent& ev, const QLocale& locale)
{
    TEventText t{S(BAD_CODE), 0};
    const int32_t code = ev.CODE;
    switch (ev.SOURCE) {
    case 23:
        if (code >= 1 && code <= 18) {
            const TTchPrmText& e = TCH_PRM_TEXTS[code - 1];
            t.TEXT = S(e.text);
            t.IMAGE = e.image;
            if (e.suffix == SUFFIX_COMMAND)
                t.TEXT += QStringLiteral("ПА%1").arg(ev.DATA);
            else if (e.suffix == SUFFIX_DURATION)
                t.TEXT += duration(ev.DATA, locale);
        }
        break;
    case 20:
    case 26:
        if (code == 1 || code == 2) {
            if (ev.SOURCE == 20)
                t.TEXT = code == 1 ? S("Начало формирования частотной посылки для передачи ")
                                   : S("Конец  формирования частотной посылки для передачи ");
            else
                t.TEXT = code == 1 ? S("Начало реализации разрешенной команды ")
                                   : S("Конец реализации разрешенной команды ");
            // Source 20 gets images 2 and 3 for start and end, source 26 gets 4 and 5.
            t.IMAGE = (ev.SOURCE == 20 ? 1 : 3) + code;
            // With DATA 0 no number is added here; the commands then come only from the bit mask,
            // which EVENT_ROWS appends.
            if (ev.DATA != 0)
                t.TEXT += QStringLiteral("ПА%1").arg(ev.DATA);
        } else {
            t.TEXT.clear();
        }
        break;
    case 17:
    case 18:
    case 19:
    case 21:
    case 22:
    case 24:
    case 25:
    case 27:
    case 28:
    case 36: {
        t.TEXT.clear();
        if (code < 1 || code > 8)
            break;
        // Set before the texts are chosen, so a port module with code 5 to 8 still gets its image
        // although its text stays empty.
        t.IMAGE = PORT_IMAGES[code - 1];
        // These two sources have texts for all eight codes and need no port name.
        if (ev.SOURCE == 17 || ev.SOURCE == 36) {
            t.TEXT = S(PRD_VH_TEXTS[code - 1]);
            break;
        }
        // The port text tables hold four entries, so a higher code must not reach them.
        if (code > 4)
            break;
        QString port;
        switch (ev.SOURCE) {
        case 18:
        case 27:
            port = QStringLiteral("ЦС%1").arg(qint64(ev.DATA) + 1);
            break;
        case 19:
        case 28:
            port = S("ОК2");
            break;
        case 21:
        case 24:
            port = S("ЦК");
            break;
        default:
            port = S("ОК1");
            break; // 22, 25
        }
        // Sources 18, 19, 24 and 25 are read as inputs, leaving 21, 22, 27 and 28 as outputs.
        // Source 24 with code 2 gives "На входе ЦК исчезла ", ready for the command list that
        // EVENT_ROWS adds.
        const bool input = ev.SOURCE == 18 || ev.SOURCE == 19 || ev.SOURCE == 24 || ev.SOURCE == 25;
        t.TEXT = input ? S("На входе ") + port + S(PORT_IN_TEXTS[code - 1])
                       : S("На выходе ") + port + S(PORT_OUT_TEXTS[code - 1]);
        break;
    }
    default:
        t = unknownEvent(ev.TIP);
        break;
    }
    return t;
}

// Bit n stands for command n + 1: mask 0x15 has bits 0, 2 and 4 and gives " ПА1,3,5". The leading
// blank lets the result be appended directly to a description, and an empty mask adds nothing.
QString STRCOMMANDS(uint32_t mask)
{
    if (mask == 0)
        return {};
    QString t = S(" ПА");
    bool first = true;
    for (int bit = 0; bit < 32; ++bit) {
        if (!(mask & (1u << bit)))
            continue;
        if (!first)
            t += u',';
        t += QString::number(bit + 1);
        first = false;
    }
    return t;
}

// TIP is compared as a whole and not bit by bit, so a combination of types ends in the "Tip=0x"
// text.
TEventText SUPER_EVENT_TEXT(const TEvent& ev)
{
    if (ev.TIP == EV_STATE)
        return modeText(ev);
    if (ev.TIP == EV_SYS) {
        if (ev.SOURCE == EV_SOURCE_SUPER)
            return supervisorSystem(ev);
        if (ev.SOURCE == EV_SOURCE_PUI)
            return frontPanelSystem(ev);
        return {S("Source=0x") + hex2(ev.SOURCE), 0};
    }
    return {S("Tip=0x") + hex2(ev.TIP), 0};
}

QList<TEventRow> SHOW_EV_SUPER(const TEvent& ev, const TSlotTips& slotTips)
{
    QList<TEventRow> rows;
    if (ev.TIP == EV_STATE || ev.TIP == EV_SYS) {
        TEventRow r = baseRow(ev);
        const TEventText t = SUPER_EVENT_TEXT(ev);
        r.DESCRIPTION = t.TEXT;
        r.IMAGE = t.IMAGE;
        rows.append(r);
        return rows;
    }
    // Other types from these sources give no row at all, so callers must cope with an empty list.
    if (ev.TIP != EV_ALARM && ev.TIP != EV_WARNING)
        return rows;

    // The low half holds the alarm bits as they are now, the high half as they were before. With
    // BITMASK 0x00010003 now is 3 and before is 1, so only bit 1 changed and one row results;
    // equal halves give no rows.
    const uint32_t now = ev.BITMASK & 0xFFFF;
    const uint32_t before = ev.BITMASK >> 16;
    const bool superAlarm = ev.CODE == EV_SERVICE_SUPER && ev.TIP == EV_ALARM;
    const TEventRow base = baseRow(ev);
    for (int k = 0; k < 16; ++k) {
        const uint32_t bit = 1u << k;
        if (!((now ^ before) & bit))
            continue;
        const bool set = now & bit;
        // Alarms and warnings have separate tables, both addressed by the service in CODE and the
        // bit number.
        const TBitName b = ev.TIP == EV_ALARM ? ALARM_BIT(ev.CODE, k) : WARNING_BIT(ev.CODE, k);
        QString name = b.NAME;
        bool appeared = set;
        if (superAlarm) {
            // The supervisor says in DATA whether its alarm appeared, and for an
            // interface block that stopped answering, which slots it concerns.
            appeared = ev.DATA > 0;
            // For bit 8, DATA serves twice: as the sign that the alarm appeared and as the set of
            // slots to name.
            if (k == 8)
                name += slotNames(ev.DATA, slotTips);
        }
        TEventRow r = base;
        r.DESCRIPTION = (appeared ? S("Появилась ") : S("Исчезла ")) + name;
        // The image follows the bit, even for supervisor alarms whose wording follows DATA. The
        // image for a cleared bit has to come directly after the one for a set bit.
        r.IMAGE = b.IMAGE + (set ? 0 : 1);
        rows.append(r);
    }
    // Numbers several rows of one event in bit order, such as "0012_1" and "0012_2". A single row,
    // or an event with COUNT below 3, keeps the plain number.
    if (rows.size() > 1 && ev.COUNT >= 3)
        for (int i = 0; i < rows.size(); ++i)
            rows[i].NUMBER += u'_' + QString::number(i + 1);
    return rows;
}

QList<TEventRow> EVENT_ROWS(const TEvent& ev, const TEventTextEnv& env)
{
    if (ev.SOURCE == EV_SOURCE_SUPER || ev.SOURCE == EV_SOURCE_PUI)
        return SHOW_EV_SUPER(ev, env.SLOT_TIPS);
    TEventRow r = baseRow(ev);
    const TEventText t = STREVENT(ev, env.LOCALE);
    // The mask's commands follow whatever STREVENT returned, even an empty text. Source 26 with
    // code 1, DATA 0 and mask 3 reads "Начало реализации разрешенной команды " followed by "
    // ПА1,2".
    r.DESCRIPTION = t.TEXT + STRCOMMANDS(ev.BITMASK);
    r.IMAGE = t.IMAGE;
    return {r};
}

QString EV_MODE_NAME(int32_t mode)
{
    // The sign is tested first, because a negative mode cast to size_t would become a huge index.
    return mode >= 0 && size_t(mode) < ARRMODE.size() ? S(ARRMODE[size_t(mode)]) : codeText(mode);
}

QString MODULE_NAME(int32_t index)
{
    static const char* const names[15] = {"супервизора", "Вх ПРД", "ЦС ПРД", "ОС ПРД", "ТЧ ПРД", "ЦК ПРД", "ОК ПРД",
        "ТЧ ПРМ", "ЦК ПРМ", "ОК ПРМ", "Вых ПРМ", "ЦС ПРМ", "ОС ПРМ", "маршрутизатора", "DSP ядра"};
    // Indexes 16 to 30 map to the table from 0, so 20 gives "ТЧ ПРД". The rest of 0 to 31 is shown
    // as "#5", and anything else as "код 40".
    if (index >= 16 && index <= 30)
        return S(names[index - 16]);
    if (index >= 0 && index <= 31)
        return u'#' + QString::number(index);
    return codeText(index);
}

// An empty result means an unknown kind, and slotNames relies on it to fall back to the slot
// number.
QString BLOCK_NAME(int32_t tip)
{
    switch (tip) {
    case 1:
        return S("Блок ВЫХ");
    case 2:
        return S("Блок РЗ");
    case 4:
        return S("Блок СИГН");
    case 5:
        return S("Блок ВХ");
    case 6:
        return S("Блок БОИ");
    case 7:
        return S("Блок НЧ");
    case 8:
        return S("Блок ЦС");
    case 9:
        return S("Блок ТА АТС");
    case 10:
        return S("Блок SDH");
    case 11:
        return S("Блок ММО");
    case 14:
        return S("Блок ВЫХ16");
    case 16:
        return S("Блок ВХ16");
    case 17:
        return S("Блок СИГН-К");
    case 64:
        return S("Блок УМ10-40");
    case 65:
        return S("Блок ВЧ2");
    case 66:
        return S("Блок ВЧ1");
    case 67:
    case 68:
        return S("Блок УМ10-40-00");
    case 69:
    case 70:
        return S("Блок УМ10-40-02");
    default:
        return {};
    }
}

bool COMPARE_DATE(const TEvent& ev, const QDate& date, int relation, int currentYear)
{
    // A clock that CHECKTIME refuses has no date to compare, so the event passes whatever the
    // relation; hiding it is left to the separate date check in REFRESH_EVENT.
    if (!CHECKTIME(ev.CLOCK, currentYear))
        return true;
    // The clock stores the year without its century, so 24 has to become 2024 to match the
    // calendar date.
    const int64_t event = dayKey(2000 + ev.CLOCK.YEAR, ev.CLOCK.MONTH, ev.CLOCK.DAY);
    const int64_t given = dayKey(date.year(), date.month(), date.day());
    switch (relation) {
    case 1:
        return event == given;
    case 2:
        // Relation 2 includes the chosen day and relation 3 excludes it, so together they cover
        // each valid date exactly once.
        return event >= given;
    case 3:
        return event < given;
    default:
        return true;
    }
}
