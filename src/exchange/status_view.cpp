/*
 * Turns the terminal's context, the front panel's bytes, the exchange log and the link counters
 * into texts, colours and lamp states that a window can apply as they are. The functions keep
 * nothing between calls: the clock last shown belongs to the caller, who passes the same OLD_TIME
 * each time. A service panel is built by picking that service's fields out of the context and
 * translating its mode and condition codes, while the common lamps read the context directly. Log
 * styling and the choice of the selected line recognise the same marks, so a change to one usually
 * needs the other.
 */
#include "exchange/status_view.h"
#include "model/codepage.h"
#include "model/format.h"
#include <QSaveFile>

std::optional<QString> CLOCK_UPDATE(const TClock& clock, TClock& OLD_TIME)
{
    // CLOCKSTRUCTCOMPARE is true when the clocks differ. An invalid clock leaves OLD_TIME alone,
    // so the next valid one is still compared with the last one shown.
    if (!CLOCKSTRUCTCOMPARE(clock, OLD_TIME) || !CHECK_TIME(clock))
        return std::nullopt;
    OLD_TIME = clock;
    return CLOCK_TEXT(clock);
}

// Rows are indexed by TServicePanel, but the tag is a separate number: PANEL_PRM is row 1 with tag
// 3, which GET_STATE_BTN turns into mask 1 << 2 = 4. An item's position is its bit number, so the
// dashes must stay: they keep "Кан. ПА" at item 15, bit 0x8000.
const std::array<TServicePanelDef, N_SERVICE_PANELS> SERVICE_PANELS = {{
    {"Супервизор", 1,
        {"Иниц.", "ШД MCU", "ХОСТ", "ЦПОС", "Опрос1", "Опрос2", "Опрос3", "Супер", "Связь", "-", "-", "-", "-", "-",
            "-", "-"},
        {"Часы", "Рестарт", "Boot loader", "-", "Порт ОК1", "Порт ОС2", "Порт ЦС1", "Порт ЦС2", "Порт ЦС3", "Порт ЦС4",
            "Порт ЦС5", "Сбой Опр1", "Сбой Опр2", "-", "-", "блок СИГН"}},
    {"ПА ПРМ", 3,
        {"Мод. ВЫХ", "Мод. ЦК", "Мод. ОК", "Мод. ТЧ", "Мод. ЦС", "Мод. ОС", "--", "--__________", "Бл. ВЫХ1",
            "Бл. ВЫХ2", "Бл. ВЫХ3", "Бл. ВЫХ4", "--", "--", "--", "Кан. ПА"},
        {"Осн. кан.", "Резер. кан.", "Авар. кан. ", "Кан. ретр.", "Доп. кан.", "-- ", "-- ", "--__________ ",
            "Ком. High", "Нет КЧ1", "Нет КЧ2", "--", "--", "Кан. ТM", "Кан. НЧ", "Кан. ВЧ"}},
    {"ПА ПРД", 2,
        {"Мод. ВХ", "Мод. ЦС", "Мод. ОС", "Мод. ТЧ", "Мод. ЦК", "Мод. ОК", "--", "--_________", "Бл. ВХ1", "Бл. ВХ2",
            "Бл. ВХ3", "Бл. ВХ4", "--", "--", "--", "Кан. ПА"},
        {"Осн. кан.", "Резер. кан.", "Авар. кан. ", "Кан. ретр.", "Доп. кан.", "-- ", "-- ", "--__________ ", "-- ",
            "--", "--", "--", "--", "Кан. ТM", "Кан. НЧ", "Кан. ВЧ"}},
    {"Связь, данные", 5,
        {"Св. ТМ1", "Бл. ТМ1", "Св. ТМ2", "Бл. ТМ2", "--", "--", "Мод. КД", "--", "--", "--", "--", "--", "--", "--",
            "--", "--"},
        {"--", "--", "--", "--", "--", "--", "--", "--__________ ", "--", "--", "--", "--", "--", "--", "--", "--"}},
}};

TLed_sost MODE_LAMP(uint8_t mode)
{
    switch (mode) {
    case MODE_VVEDEN:
        return GREEN_LED;
    case MODE_VIVEDEN:
        return RED_LED;
    case MODE_GOTOV:
        return BLUE_LED;
    case MODE_TEST:
        return YELLOW_LED;
    default:
        return GRAY_LED;
    }
}

QString CONDITION_TEXT(uint8_t condition)
{
    switch (condition) {
    case CONDITION_PA:
        return QStringLiteral("ПА");
    case CONDITION_KS:
        return QStringLiteral("КЧ");
    case CONDITION_INIT:
        return QStringLiteral("ИНИЦ.");
    case CONDITION_GOTOV:
        return QStringLiteral("ГОТОВ");
    // Any code not listed above, an unknown one included, reads as "СТОП".
    default:
        return QStringLiteral("СТОП");
    }
}

QString ON_OFF_CAPTION(bool down)
{
    return down ? QStringLiteral("ON") : QStringLiteral("OFF");
}

namespace {
// Works for MODE, CONDITION, ALARM and WARNING alike because each has the same four members. The
// deduced return type requires those members to share one type within a record.
template <class R>
auto serviceField(const R& r, TServicePanel panel)
{
    switch (panel) {
    case PANEL_SUPER:
        return r.SUPER;
    case PANEL_PRM:
        return r.PA_PRM;
    case PANEL_PRD:
        return r.PA_PRD;
    case PANEL_KD:
        return r.KD;
    }
    // Reached only for a value outside the enum; the zero has the member's own type, so the return
    // types still agree.
    return decltype(r.SUPER){};
}
} // namespace

TServiceView SERVICE_VIEW(const TContext& c, TServicePanel panel)
{
    TServiceView v;
    const uint8_t mode = serviceField(c.MODE, panel);
    v.lamp = MODE_LAMP(mode);
    v.on = mode == MODE_VVEDEN;
    v.buttonCaption = ON_OFF_CAPTION(v.on);
    v.condition = CONDITION_TEXT(serviceField(c.CONDITION, panel));
    v.alarm = serviceField(c.ALARM, panel);
    v.warning = serviceField(c.WARNING, panel);
    return v;
}

TCommonLamps COMMON_LAMPS(const TContext& c)
{
    // One service in the given condition is enough, so kch and pa can be lit together, for example
    // with the receiver in КЧ and the transmitter in ПА.
    auto anyCondition = [&](uint8_t value) {
        return c.CONDITION.SUPER == value || c.CONDITION.PA_PRM == value || c.CONDITION.PA_PRD == value;
    };
    TCommonLamps l;
    if (c.WARNING.SUPER != 0 || c.WARNING.PA_PRM != 0 || c.WARNING.PA_PRD != 0)
        l.warn = RED_LED;
    if (c.ALARM.SUPER != 0 || c.ALARM.PA_PRM != 0 || c.ALARM.PA_PRD != 0 || c.MODE.SUPER != MODE_VVEDEN)
        l.alarm = RED_LED;
    if (anyCondition(CONDITION_KS))
        l.kch = GREEN_LED;
    if (anyCondition(CONDITION_PA))
        l.pa = RED_LED;
    return l;
}

std::array<QString, 4> JKI_LINES(const QByteArray& bytes)
{
    constexpr int LINE = 20;
    std::array<QString, 4> lines;
    // The bytes are cut before decoding, since Windows-1251 has one byte per character. An answer
    // of 50 bytes gives lines of 20, 20, 10 and 0 characters.
    for (int i = 0; i < 4; ++i)
        lines[size_t(i)] = CP1251_TO_UTF8(bytes.mid(i * LINE, LINE));
    return lines;
}

namespace {
bool contains(const QString& line, const char* text)
{
    // "Contains" means found after the first character.
    return line.indexOf(QString::fromUtf8(text)) > 0;
}
} // namespace

std::vector<TLogStyle> LOG_STYLES(const QStringList& lines)
{
    struct TColourRule {
        const char* tag;
        const char* direction;
        TBgr color;
    };
    static const std::array<TColourRule, 6> colourRules = {{
        {"rdContext", "Прием:", BGR_GREEN},
        {"rdParam", "Прием:", BGR_OLIVE},
        {"rdOsc", "Прием:", BGR_MAROON},
        {"rdEventBuf", "Прием:", BGR_CREAM},
        {"rdFRAM", "Прием:", BGR_FUCHSIA},
        {"№ wr", "Передача:", BGR_BLUE},
    }};
    std::vector<TLogStyle> styles;
    styles.reserve(size_t(lines.size()));
    // Carried from line to line: an "===" line after a "!!!" line is bold and still red, and a
    // "rdContext" answer after that turns green but stays bold.
    TLogStyle cur;
    for (const QString& line : lines) {
        bool matched = false;
        if (line.startsWith(QStringLiteral("!!!")) || line.startsWith(QStringLiteral("***"))) {
            cur.color = BGR_RED;
            matched = true;
        }
        // The first rule whose tag and direction both occur wins; a line already made red skips
        // them all.
        for (const TColourRule& r : colourRules) {
            if (matched)
                break;
            if (contains(line, r.tag) && contains(line, r.direction)) {
                cur.color = r.color;
                matched = true;
            }
        }
        // Tried only when no colour rule matched, so a coloured line that also contains "важность
        // 1" does not become bold by it.
        if (!matched && (line.startsWith(QStringLiteral("===")) || contains(line, "важность 1"))) {
            cur.bold = true;
            matched = true;
        }
        // An ordinary line ends the carry-over and returns to black, normal weight.
        if (!matched)
            cur = TLogStyle{};
        styles.push_back(cur);
    }
    return styles;
}

int LOG_SELECT_LINE(const QStringList& lines)
{
    if (lines.isEmpty())
        return -1;
    for (int i = 0; i < lines.size(); ++i) {
        const QString& l = lines[i];
        if (l.startsWith(QStringLiteral("!!!")) || l.startsWith(QStringLiteral("***")) ||
            l.startsWith(QStringLiteral("===")) || contains(l, "важность 1"))
            return i == 0 ? int(lines.size()) - 1 : i;
    }
    return int(lines.size()) - 1;
}

bool SAVE_LOG(const QString& path, const QStringList& lines)
{
    // QSaveFile writes to a temporary file and replaces the target only in commit(), which also
    // fails after an earlier write error. That is why the single writes are not checked and an old
    // log survives a failure.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    for (const QString& line : lines) {
        f.write(line.toUtf8());
        f.write("\n", 1);
    }
    return f.commit();
}

QString LINK_COUNTERS_TEXT(const TLinkCounters& c, const QLocale& loc)
{
    const TLinkCounts& m = c.LAST_MINUTE;
    return QStringLiteral("Обмен: %1 / потери %2 % / %3 мс")
        .arg(c.SESSION.SENT)
        .arg(loc.toString(m.LOSS_PERCENT, 'f', 1))
        .arg(loc.toString(m.RTT_MEDIAN_MS, 'f', 0));
}

QString LINK_COUNTERS_DETAILS(const TLinkCounters& c, const QLocale& loc)
{
    // One layout serves both periods, so they stay comparable line by line. The locale formats
    // only the fractional values; the counts go in as plain integers.
    auto block = [&loc](const QString& title, const TLinkCounts& k) {
        return title + QStringLiteral(":\n") +
               QStringLiteral("  запросов %1, ответов %2, повторов %3\n").arg(k.SENT).arg(k.ANSWERS).arg(k.REPEATS) +
               QStringLiteral("  нет ответа %1, ошибок КС %2, длины %3, кадра %4\n")
                   .arg(k.TIMEOUTS)
                   .arg(k.CHECKSUM_ERRORS)
                   .arg(k.LENGTH_ERRORS)
                   .arg(k.FRAME_ERRORS) +
               QStringLiteral("  потери %1 %, время ответа: медиана %2 мс, 95 % %3 мс")
                   .arg(loc.toString(k.LOSS_PERCENT, 'f', 1), loc.toString(k.RTT_MEDIAN_MS, 'f', 1),
                       loc.toString(k.RTT_P95_MS, 'f', 1));
    };
    return block(QStringLiteral("За последнюю минуту"), c.LAST_MINUTE) + QStringLiteral("\n\n") +
           block(QStringLiteral("За сеанс"), c.SESSION) + QStringLiteral("\n\n") +
           QStringLiteral("Щелчок правой кнопкой — сбросить счётчики");
}
