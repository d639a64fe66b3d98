/*
 * Reads frequency plan texts, checks them and answers lookups by variant code. TPlanReader splits
 * a text into sections and gathers faults with their line numbers; TChannelPlans::merge lays
 * faultless sections over the plans it already holds, or changes nothing. The built-in plans are
 * parsed once and kept, and the plans in force start as a copy of them. useSiteChannelPlans
 * rebuilds the plans in force from the built-in ones plus the site's file, so it has to run before
 * lookups that should see the site's values. The rest turns variant codes, list positions and
 * faults into texts for the user.
 */
#include "modules/channel_plans.h"
#include "model/tch_variant.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <set>

// clang-format off
const std::array<TVariantName, N_PRM_VARIANTS> PLAN_NAMES_PRM = {{
    {0, "Вар. 1 - 2ОДН(16/16)", "Одночастотный код. Прием в полосе 2 кГц: 16 команд"},
    {1, "Вар. 1A - 2ОДН(12/12)", "Одночастотный код. Прием в полосе 2 кГц: 12 команд, включая 4 команды ускор."},
    {6, "Вар. 1Б - 2ПСЛ(32/32)", "Двухчастотный последовательный код. Прием в полосе 2 кГц 32 команд"},
    {2, "Вар. 2 - 4ОДН(32/32)", "Одночастотный код. Прием в полосе 4 кГц: 32 команд"},
    {3, "Вар. 2A - 4ОДН(28/28)", "Одночастотный код. Прием в полосе 4 кГц: 28 команд, включая 12 команд ускор."},
    {12, "Вар. 3С - 4ОДН(16/16/16)", "Трехконцевой ВЧ канал в полосе 4 кГц. Прием команд от 2-х ПРД: 16 команд от каждого"},
    {16, "Вар. 3О - 4ОДН(8/8/8) ВЧЗ", "Трехконцевой ВЧ канал в полосе 4 кГц. ВЧЗ и прием команд от 2-х ПРД: 8 команд от каждого"},
    {17, "Вар. 3А \"РДКО1+РДКО2\"", "Трехконцевой ВЧ канал в полосе 4 кГц. Прием команд от двух передатчиков АКА \"Ивол\" в режиме совместимости с РДКО-М"},
    {18, "Вар. 3Б \"Ивол + ЛарГОН\"", "Трехконцевой ВЧ канал в полосе 8 кГц. В одном ВЧ канале два передатчика АК \"ЛарГОН\" и один АКА \"Ивол\""},
    {7, "Вар. 4 - 4ПСЛ(32/32)", "Двухчастотный последовательный код. Прием в полосе 4 кГц 32 команд"},
    {8, "Вар. 5 - 2ПРЛ(32/32)", "Двухчастотный параллельный код. Прием в полосе 2 кГц 32 команд"},
    {9, "Вар. 6 - 4ПРЛ(32/32)", "Двухчастотный параллельный код. Прием в полосе 4 кГц 32 команд"},
    {14, "Вар. 6А - ПРЛ(64/64)", "Двухчастотный параллельный код. Прием в полосе 4 кГц 64 команд"},
    {15, "Вар. 7 - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Прием в полосе 4 кГц 4 команд РЗ (гр. А) и 28 команд ПА (гр. Б)"},
    {19, "Вар. 7a - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Прием в полосе 4 кГц 8 команд РЗ (гр. А) и 16 команд ПА (гр. Б)"},
    {4, "Вар. 8А - \"РДКО-1\"", "Прием 5 команд со стороны передатчика \"РДКО-М\" с нижней настройкой"},
    {5, "Вар. 8Б - \"РДКО-2\"", "Прием 5 команд со стороны передатчика \"РДКО-М\" с верхней настройкой"},
    {13, "Вар. 9 - АКА \"ИВОЛ\"", "Прием 32 команд со стороны передатчика АКА \"ИВОЛ\" или прием 14 команд от ЮРТА-ОЛСИ"},
    {10, "Вар. K", ""},
    {11, "Вар. D", ""},
}};

// The row index is the position in the list and the first field is the code, and the two differ:
// code 4 stands at position 2. Receiver and transmitter codes are separate sets, so code 6 means
// "Вар. 1Б" for the receiver and "Вар. 5" here.
const std::array<TVariantName, N_PRD_VARIANTS> PLAN_NAMES_PRD = {{
    {0, "Вар. 1 - 2ОДН(16/16)", "Одночастотный код. Передача в полосе 2 кГц: 16 команд"},
    {1, "Вар. 1A - 2ОДН(12/12)", "Одночастотный код. Передача в полосе 2 кГц: 12 команд, включая 4 команды ускор."},
    {4, "Вар. 1Б - 2ПСЛ(32/32)", "Двухчастотный последовательный код. Передача в полосе 2 кГц 32 команд"},
    {2, "Вар. 2 - 4ОДН(32/32)", "Одночастотный код. Передача в полосе 4 кГц: 32 команд"},
    {3, "Вар. 2A - 4ОДН(28/28)", "Одночастотный код. Передача в полосе 4 кГц: 28 команд, включая 12 команд ускор."},
    {5, "Вар. 4 - 4ПСЛ(32/32)", "Двухчастотный последовательный код. Передача в полосе 4 кГц 32 команд"},
    {6, "Вар. 5 - 2ПРЛ(32/32)", "Двухчастотный параллельный код. Передача в полосе 2 кГц 32 команд"},
    {7, "Вар. 6 - 4ПРЛ(32/32)", "Двухчастотный параллельный код. Передача в полосе 4 кГц 32 команд"},
    {10, "Вар. 6А - ПРЛ(64/64)", "Двухчастотный параллельный код. Передача в полосе 4 кГц 64 команд"},
    {12, "Вар. 7 - 4ПРЛ(32/32)4РЗ", "Двухчастотный параллельный код. Передача в полосе 4 кГц 4 команд РЗ (гр. А) и 28 команд ПА (гр. Б)"},
    {14, "Вар. 7a - 4ПРЛ(24/24)8РЗ", "Двухчастотный параллельный код. Передача в полосе 4 кГц 8 команд РЗ (гр. А) и 16 команд ПА (гр. Б)"},
    {11, "Вар. 9 - АКА \"ИВОЛ\"", "Передача 32 команд АКА \"ИВОЛ\" или 14 команд  ЮРТА-ОЛСИ"},
    {8, "Вар. K", ""},
    {9, "Вар. D", ""},
}};
// clang-format on

namespace {

// Numbers in one column of a plan text, and half the length of a joined plan: the first 32 entries
// hold frequency 1, the next 32 frequency 2.
constexpr int PLAN_COMMANDS = 32;
constexpr uint32_t MAX_PLAN_HZ = 655350; // the transmitter's word of tens of hertz
// Bounds a rule's step, its offset and the frequencies it yields. With n up to 255 the largest
// intermediate value is 65535 * 255 + 65535 = 16776960, which fits an int.
constexpr int MAX_RULE_HZ = 65535;
// Also serves as the file name in faults of the built-in plans; planErrorsText compares against it
// to tell them from the site's.
const QString SHIPPED_PLANS_PATH = QStringLiteral(":/plans/channel_plans.ini");

// Searches by code because the lists are in display order; a code that is not listed gives
// nothing.
template <size_t N>
std::optional<int> positionOf(const std::array<TVariantName, N>& names, uint8_t code)
{
    for (size_t i = 0; i < N; ++i)
        if (names[i].code == code)
            return int(i);
    return std::nullopt;
}

// The codes of a variant list as runs: "0…12, 14".
template <size_t N>
QString codesText(const std::array<TVariantName, N>& names)
{
    std::vector<int> codes;
    for (const TVariantName& n : names)
        codes.push_back(n.code);
    // The lists are not ordered by code, and the run search below needs neighbours side by side.
    std::sort(codes.begin(), codes.end());
    QStringList parts;
    for (size_t i = 0; i < codes.size();) {
        size_t j = i;
        // For the transmitter j stops at index 12, because code 14 does not follow 12 directly;
        // the next run then starts at index 13 and consists of 14 alone.
        while (j + 1 < codes.size() && codes[j + 1] == codes[j] + 1)
            ++j;
        parts << (j == i ? QString::number(codes[i]) : QStringLiteral("%1…%2").arg(codes[i]).arg(codes[j]));
        i = j + 1;
    }
    return parts.join(QStringLiteral(", "));
}

// A plain decimal number of at most `max`: digits only, no sign.
std::optional<uint32_t> parseUnsigned(const QString& t, uint32_t max)
{
    // Ten digits cannot overflow the 64-bit sum. They can exceed 32 bits, so the comparison with
    // max comes before the narrowing.
    if (t.isEmpty() || t.size() > 10)
        return std::nullopt;
    uint64_t v = 0;
    for (const QChar c : t) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        v = v * 10 + uint64_t(c.unicode() - '0');
    }
    if (v > max)
        return std::nullopt;
    return uint32_t(v);
}

// Keeps a value with the line it came from, because missing pairs and numbers outside a rule are
// found only after the whole text has been read.
template <class T>
struct TAt {
    T value{};
    int line = 0;
};

using TColumn = std::array<uint32_t, PLAN_COMMANDS>;

// One section of a plan file as read.
struct TSection {
    bool prd = false;
    uint8_t code = 0;
    // Line of the section header, named when the section is repeated or when no line of its own
    // fits a fault.
    int line = 0;
    // Several rule lines may each add a segment; the other keys may appear once per section.
    std::vector<TAt<TFreqSegment>> rule;
    std::optional<TAt<uint8_t>> since;
    std::optional<TAt<TColumn>> freq1, freq2, freq1x, freq2x;
    std::map<QString, int> seen; // a key (rule excepted) → the line it was given on
};

QString sectionName(bool prd, int code)
{
    return QStringLiteral("[%1 %2]").arg(prd ? QStringLiteral("prd") : QStringLiteral("prm")).arg(code);
}

// Reads a plan file into sections, noting every fault with its line.
class TPlanReader {
public:
    explicit TPlanReader(const QString& file) : file_(file) { }

    std::vector<TSection> sections;
    // A fault does not stop the reading, so one pass can report several lines. Sections may then
    // be incomplete, and merge() uses them only while this list is empty.
    std::vector<TPlanFileError> errors;

    void read(const QByteArray& bytes)
    {
        QString text = QString::fromUtf8(bytes);
        // A byte order mark left in front would keep the first line from being recognised as a
        // header or a comment.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        const QStringList lines = text.split(QLatin1Char('\n'));
        // Lines count from 1, since 0 in a TPlanFileError stands for the file as a whole. Trimming
        // also removes the carriage return of CRLF line ends.
        for (qsizetype i = 0; i < lines.size(); ++i)
            line(int(i) + 1, lines[i].trimmed());
        // Runs after the last line because the keys of a section may come in any order.
        for (const TSection& s : sections)
            finish(s);
    }

private:
    void error(int line, const QString& what) { errors.push_back({file_, line, what}); }

    void line(int at, const QString& t)
    {
        // Only whole lines are comments. A ";" after a value stays part of the value, and in a
        // column it makes the count or a number wrong.
        if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
            return;
        if (t.startsWith(QLatin1Char('['))) {
            header(at, t);
            return;
        }
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        // Covers both a line without "=" and a line that begins with it and so has no key.
        if (eq <= 0) {
            error(at, QStringLiteral("ожидается «ключ = значение», «[prm N]» или «[prd N]»"));
            return;
        }
        const QString key = t.left(eq).trimmed();
        if (skipping_)
            return; // the section's own line is already named
        // Reached only before the first header: a refused header sets skipping_ and an accepted
        // one sets current_.
        if (!current_) {
            error(at, QStringLiteral("ключ «%1» вне раздела").arg(key));
            return;
        }
        value(sections[*current_], at, key, t.mid(eq + 1).trimmed());
    }

    void header(int at, const QString& t)
    {
        static const QRegularExpression re(QStringLiteral("^\\[\\s*(prm|prd)\\s+(\\d{1,3})\\s*\\]$"));
        // The state is set to "skip" before any check, so every early return below leaves it so.
        // Keys under a refused header then neither fall into the previous section nor cause faults
        // of their own.
        current_.reset();
        skipping_ = true;
        const QRegularExpressionMatch m = re.match(t);
        if (!m.hasMatch()) {
            error(at, QStringLiteral("раздел «%1» не разбирается: ожидается [prm N] или [prd N]").arg(t));
            return;
        }
        const bool prd = m.captured(1) == QLatin1String("prd");
        // The pattern lets through up to 999, while a code is one byte; the limit keeps 260 from
        // being narrowed to 4.
        const auto code = parseUnsigned(m.captured(2), 255);
        const bool known = code &&
            (prd ? positionOf(PLAN_NAMES_PRD, uint8_t(*code)).has_value()
                 : positionOf(PLAN_NAMES_PRM, uint8_t(*code)).has_value());
        if (!known) {
            error(at,
                QStringLiteral("нет варианта %1 с кодом %2 (коды %3)")
                    .arg(prd ? QStringLiteral("передатчика") : QStringLiteral("приёмника"), m.captured(2),
                        prd ? prdVariantCodesText() : prmVariantCodesText()));
            return;
        }
        // [prm 4] and [prd 4] are different sections. A repeated one is refused as a whole rather
        // than merged with the first.
        for (const TSection& s : sections)
            if (s.prd == prd && s.code == *code) {
                error(
                    at, QStringLiteral("раздел %1 уже был в строке %2").arg(sectionName(prd, int(*code))).arg(s.line));
                return;
            }
        sections.push_back({});
        sections.back().prd = prd;
        sections.back().code = uint8_t(*code);
        sections.back().line = at;
        current_ = sections.size() - 1;
        skipping_ = false;
    }

    void value(TSection& s, int at, const QString& key, const QString& v)
    {
        static const QStringList PRM_KEYS = {QStringLiteral("rule"), QStringLiteral("since_bu_version"),
            QStringLiteral("freq1"), QStringLiteral("freq2"), QStringLiteral("freq1_33_64"),
            QStringLiteral("freq2_33_64")};
        static const QStringList PRD_KEYS = {QStringLiteral("freq1"), QStringLiteral("freq2")};
        // This test also guarantees that the branches below meet only the listed keys, which lets
        // the last of them take whatever remains.
        if (!(s.prd ? PRD_KEYS : PRM_KEYS).contains(key)) {
            error(at,
                QStringLiteral("неизвестный ключ «%1» в разделе %2 (ключи: %3)")
                    .arg(key, sectionName(s.prd, s.code), (s.prd ? PRD_KEYS : PRM_KEYS).join(QStringLiteral(", "))));
            return;
        }
        if (key != QLatin1String("rule")) {
            // emplace keeps the first line when the key is already there, and that line goes into
            // the message. The key counts as given even if its value turns out to be wrong.
            const auto [it, fresh] = s.seen.emplace(key, at);
            if (!fresh) {
                error(at, QStringLiteral("ключ «%1» уже был в строке %2").arg(key).arg(it->second));
                return;
            }
        }
        if (key == QLatin1String("rule"))
            rule(s, at, v);
        else if (key == QLatin1String("since_bu_version")) {
            if (const auto n = parseUnsigned(v, 255))
                s.since = TAt<uint8_t>{uint8_t(*n), at};
            else
                error(at, QStringLiteral("версия ВПО БУ «%1» — не число 0…255 (версия × 10)").arg(v));
        } else if (key.endsWith(QLatin1String("_33_64")) && !hasCommands33to64(s.code)) {
            // The code tested is a receiver's: transmitter sections cannot get here, as PRD_KEYS
            // has no such keys.
            error(at, QStringLiteral("команды 33…64 есть только у варианта 6А (код %1)").arg(PRM_CODE_6A));
        } else {
            auto& slot = key == QLatin1String("freq1") ? s.freq1
                : key == QLatin1String("freq2")        ? s.freq2
                : key == QLatin1String("freq1_33_64")  ? s.freq1x
                                                       : s.freq2x;
            // A transmitter column holds hertz and a receiver column holds frequency numbers, so
            // the same key is checked against different limits. The slot stays empty when the
            // column is refused.
            if (const auto c = column(at, v, s.prd))
                slot = TAt<TColumn>{*c, at};
        }
    }

    void rule(TSection& s, int at, const QString& v)
    {
        // "1..40: 50*n + 200" gives the range 1 to 40, step 50 and offset 200, that is 250 Hz for
        // number 1 and 2200 Hz for number 40. The asterisk and the offset may be left out.
        static const QRegularExpression re(
            QStringLiteral("^(\\d+)\\s*\\.\\.\\s*(\\d+)\\s*:\\s*(\\d+)\\s*\\*?\\s*n(?:\\s*([+-])\\s*(\\d+))?$"));
        const QRegularExpressionMatch m = re.match(v);
        if (!m.hasMatch()) {
            error(at, QStringLiteral("правило «%1» не разбирается: ожидается «A..B: S*n + C»").arg(v));
            return;
        }
        const auto first = parseUnsigned(m.captured(1), 255);
        const auto last = parseUnsigned(m.captured(2), 255);
        // Numbers start at 1 because 0 in a plan means that no frequency is set, and end at 255,
        // the largest number a receiver column accepts.
        if (!first || !last || *first < 1 || *first > *last) {
            error(at, QStringLiteral("номера правила — от 1 до 255, начало не больше конца"));
            return;
        }
        const auto step = parseUnsigned(m.captured(3), MAX_RULE_HZ);
        const auto offset =
            m.captured(5).isEmpty() ? std::optional<uint32_t>(0) : parseUnsigned(m.captured(5), MAX_RULE_HZ);
        if (!step || *step == 0 || !offset) {
            error(at, QStringLiteral("шаг правила — 1…%1 Гц, сдвиг — 0…%1 Гц").arg(MAX_RULE_HZ));
            return;
        }
        const TFreqSegment seg{
            int(*first), int(*last), int(*step), m.captured(4) == QLatin1String("-") ? -int(*offset) : int(*offset)};
        // The step is positive, so the frequency only grows with n and checking both ends covers
        // the whole range.
        for (const int n : {seg.first, seg.last}) {
            const int f = seg.step * n + seg.offset;
            if (f < 1 || f > MAX_RULE_HZ) {
                error(at,
                    QStringLiteral("частота номера %1 равна %2 Гц, а должна быть 1…%3 Гц")
                        .arg(n)
                        .arg(f)
                        .arg(MAX_RULE_HZ));
                return;
            }
        }
        // Inclusive ranges overlap when each begins no later than the other ends: 1..10 and 10..20
        // share number 10. Refusing this leaves at most one frequency per number, so a lookup may
        // take the first segment that matches.
        for (const TAt<TFreqSegment>& other : s.rule)
            if (seg.first <= other.value.last && other.value.first <= seg.last) {
                error(at,
                    QStringLiteral("номера %1…%2 уже есть в правиле строки %3")
                        .arg(seg.first)
                        .arg(seg.last)
                        .arg(other.line));
                return;
            }
        s.rule.push_back({seg, at});
    }

    // Stops at the first bad item, so one column gives at most one fault here.
    std::optional<TColumn> column(int at, const QString& v, bool hertz)
    {
        // Any run of blanks and commas is one separator, so "1,,2" counts as two items and an
        // empty place cannot stand for a zero.
        static const QRegularExpression sep(QStringLiteral("[\\s,]+"));
        const QStringList items = v.split(sep, Qt::SkipEmptyParts);
        if (items.size() != PLAN_COMMANDS) {
            error(at, QStringLiteral("ожидается %1 числа, а их %2").arg(PLAN_COMMANDS).arg(items.size()));
            return std::nullopt;
        }
        TColumn c{};
        for (size_t i = 0; i < c.size(); ++i) {
            const QString& item = items[qsizetype(i)];
            const auto n = parseUnsigned(item, hertz ? MAX_PLAN_HZ : 255);
            if (!n) {
                error(at,
                    hertz
                        ? QStringLiteral("«%1» (команда %2) — не частота 0…%3 Гц").arg(item).arg(i + 1).arg(MAX_PLAN_HZ)
                        : QStringLiteral("«%1» (команда %2) — не номер частоты 0…255").arg(item).arg(i + 1));
                return std::nullopt;
            }
            // A value such as 1005 Hz would lose its last digit when stored in tens, so it is
            // refused instead of rounded.
            if (hertz && *n % 10 != 0) {
                error(at,
                    QStringLiteral("частота %1 Гц (команда %2) не кратна 10: передатчик хранит десятки герц")
                        .arg(*n)
                        .arg(i + 1));
                return std::nullopt;
            }
            c[i] = *n;
        }
        return c;
    }

    // The keys that go only in pairs, and the version that needs a rule.
    void finish(const TSection& s)
    {
        const auto pair = [this](const std::optional<TAt<TColumn>>& a, const std::optional<TAt<TColumn>>& b,
                              const char* aName, const char* bName) {
            if (a && !b)
                error(a->line, QStringLiteral("%1 задан без %2").arg(QLatin1String(aName), QLatin1String(bName)));
            if (b && !a)
                error(b->line, QStringLiteral("%1 задан без %2").arg(QLatin1String(bName), QLatin1String(aName)));
        };
        // merge() tests only the first column of each pair and then reads the second without a
        // test; it relies on this check.
        pair(s.freq1, s.freq2, "freq1", "freq2");
        pair(s.freq1x, s.freq2x, "freq1_33_64", "freq2_33_64");
        // merge() takes the version only together with a rule, so without this fault the key would
        // be dropped silently.
        if (s.since && s.rule.empty())
            error(s.since->line, QStringLiteral("since_bu_version задан без строк rule"));
    }

    QString file_;
    // An index and not a pointer, because adding a section can move the vector's elements.
    std::optional<size_t> current_;
    bool skipping_ = false;
};

// Command 5 finds its frequencies at indexes 4 and 36. column() has already applied the limits,
// 255 or 655350, before the values are cast to the plan's element type.
template <class Plan>
Plan joined(const TColumn& f1, const TColumn& f2)
{
    Plan p{};
    for (size_t c = 0; c < f1.size(); ++c) {
        p[c] = typename Plan::value_type(f1[c]);
        p[PLAN_COMMANDS + c] = typename Plan::value_type(f2[c]);
    }
    return p;
}

bool ruleCovers(const std::vector<TFreqSegment>& rule, int n)
{
    return std::any_of(rule.begin(), rule.end(), [n](const TFreqSegment& s) { return n >= s.first && n <= s.last; });
}

struct TShipped {
    TChannelPlans plans;
    std::vector<TPlanFileError> errors;
};

const TShipped& shipped()
{
    // Initialised on the first call and not changed afterwards, so references to the plans and
    // errors stay valid. If the resource is missing or refused, the plans stay empty and the error
    // list says why.
    static const TShipped s = [] {
        TShipped out;
        QFile f(SHIPPED_PLANS_PATH);
        if (!f.open(QIODevice::ReadOnly))
            out.errors.push_back({SHIPPED_PLANS_PATH, 0, QStringLiteral("нет в сборке программы")});
        else
            out.errors = out.plans.merge(f.read(CHANNEL_PLANS_MAX_BYTES + 1), SHIPPED_PLANS_PATH);
        return out;
    }();
    return s;
}

// Begins as a copy of the built-in plans, so lookups work before useSiteChannelPlans is called. A
// reference obtained through channelPlans() stays valid across that call but then shows the new
// content.
TChannelPlans& inForce()
{
    static TChannelPlans p = shipped().plans;
    return p;
}

} // namespace

std::optional<int> prmVariantPosition(uint8_t code)
{
    return positionOf(PLAN_NAMES_PRM, code);
}

std::optional<int> prdVariantPosition(uint8_t code)
{
    return positionOf(PLAN_NAMES_PRD, code);
}

QString prmVariantCodesText()
{
    return codesText(PLAN_NAMES_PRM);
}

QString prdVariantCodesText()
{
    return codesText(PLAN_NAMES_PRD);
}

QString TPlanFileError::text() const
{
    if (line <= 0)
        return QStringLiteral("Файл частотных планов «%1»: %2").arg(file, what);
    return QStringLiteral("Файл частотных планов «%1», строка %2: %3").arg(file).arg(line).arg(what);
}

// The pointer leads into the map held here; do not keep it across a merge() or an assignment to
// this object.
const TPrmVariantPlans* TChannelPlans::prmVariant(uint8_t code) const
{
    const auto it = prm_.find(code);
    return it == prm_.end() ? nullptr : &it->second;
}

std::optional<int> TChannelPlans::prmFrequencyHz(uint8_t code, int n, uint8_t buVersion) const
{
    const TPrmVariantPlans* v = prmVariant(code);
    // With ruleSinceVersion 25, version 24 gets no frequency even though the rule covers the
    // number.
    if (!v || buVersion < v->ruleSinceVersion)
        return std::nullopt;
    for (const TFreqSegment& s : v->rule)
        if (n >= s.first && n <= s.last)
            return s.step * n + s.offset;
    return std::nullopt;
}

QString TChannelPlans::prmFrequencyText(std::optional<uint8_t> code, int column, int n, uint8_t buVersion) const
{
    // Number 0 is not looked up in the rule. It has a text of its own only in column 0 of
    // PRM_CODE_D; an empty code compares unequal and shows "0".
    if (n == 0)
        return column == 0 && code == PRM_CODE_D ? ANY_FREQUENCY_TEXT : QStringLiteral("0");
    // With step 50 and offset 200, number 3 shows as "3 = 350". Without a code, a rule in force or
    // a matching segment, the bare number is shown.
    if (code)
        if (const auto f = prmFrequencyHz(*code, n, buVersion))
            return QStringLiteral("%1 = %2").arg(n).arg(*f);
    return QString::number(n);
}

std::optional<TPrmPlan> TChannelPlans::prmPlan(uint8_t code) const
{
    const TPrmVariantPlans* v = prmVariant(code);
    // Nothing comes back both for a variant without an entry and for one that has a rule but no
    // plan.
    return v ? v->plan : std::nullopt;
}

std::optional<TPrmPlan> TChannelPlans::prmPlan33to64(uint8_t code) const
{
    const TPrmVariantPlans* v = prmVariant(code);
    return v ? v->plan33to64 : std::nullopt;
}

std::optional<TPrdPlan> TChannelPlans::prdPlan(uint8_t code) const
{
    const auto it = prd_.find(code);
    return it == prd_.end() ? std::nullopt : std::optional<TPrdPlan>(it->second);
}

// All or nothing: a text over the size limit, a fault while reading or a plan number outside its
// rule returns the faults and leaves prm_ and prd_ untouched. An empty result means the sections
// were taken.
std::vector<TPlanFileError> TChannelPlans::merge(const QByteArray& text, const QString& fileName)
{
    if (text.size() > CHANNEL_PLANS_MAX_BYTES)
        return {{fileName, 0, QStringLiteral("файл больше %1 байт").arg(CHANNEL_PLANS_MAX_BYTES)}};
    TPlanReader reader(fileName);
    reader.read(text);
    if (!reader.errors.empty())
        return reader.errors;

    // Laid over a copy, so that a plan that does not fit its rule leaves these plans as they were.
    auto prm = prm_;
    auto prd = prd_;
    for (const TSection& s : reader.sections) {
        if (s.prd) {
            // A section without columns leaves the transmitter plan held so far; when given, both
            // columns are replaced together.
            if (s.freq1)
                prd[s.code] = joined<TPrdPlan>(s.freq1->value, s.freq2->value);
            continue;
        }
        TPrmVariantPlans& v = prm[s.code];
        // The new rule lines replace the old rule as a whole. A section with columns only keeps
        // the earlier rule and its version, while a rule given without since_bu_version resets the
        // version to 0 and so applies to every version.
        if (!s.rule.empty()) {
            v.rule.clear();
            for (const TAt<TFreqSegment>& r : s.rule)
                v.rule.push_back(r.value);
            std::sort(v.rule.begin(), v.rule.end(),
                [](const TFreqSegment& a, const TFreqSegment& b) { return a.first < b.first; });
            v.ruleSinceVersion = s.since ? s.since->value : 0;
        }
        if (s.freq1)
            v.plan = joined<TPrmPlan>(s.freq1->value, s.freq2->value);
        if (s.freq1x)
            v.plan33to64 = joined<TPrmPlan>(s.freq1x->value, s.freq2x->value);
    }

    // Every number of a plan has a frequency under its variant's rule, when there is one.
    std::vector<TPlanFileError> errors;
    // Runs on the merged result, because a new rule may leave out numbers of an earlier plan just
    // as new columns may not fit an earlier rule. Transmitter plans hold hertz and have no rule to
    // check.
    for (const TSection& s : reader.sections) {
        if (s.prd)
            continue;
        const TPrmVariantPlans& v = prm[s.code];
        if (v.rule.empty())
            continue;
        const auto check = [&](const std::optional<TPrmPlan>& plan, const std::optional<TAt<TColumn>>& f1,
                               const std::optional<TAt<TColumn>>& f2, int firstCommand) {
            if (!plan)
                return;
            for (size_t i = 0; i < plan->size(); ++i) {
                const int n = (*plan)[i];
                if (n == 0 || ruleCovers(v.rule, n))
                    continue;
                // Index 37 is the second frequency of command 6, or of command 38 in the 33…64
                // plan.
                const bool second = i >= size_t(PLAN_COMMANDS);
                const auto& from = second ? f2 : f1;
                // Names the column's line if this text gave the column, otherwise the first rule
                // line, otherwise the section header.
                const int line = from ? from->line : s.rule.empty() ? s.line : s.rule.front().line;
                errors.push_back({fileName, line,
                    QStringLiteral("номер частоты %1 (команда %2, частота %3) не входит в правило варианта")
                        .arg(n)
                        .arg(firstCommand + int(i % PLAN_COMMANDS))
                        .arg(second ? 2 : 1)});
                // One fault per plan is enough; a rule that does not fit could otherwise report up
                // to 64.
                return;
            }
        };
        check(v.plan, s.freq1, s.freq2, 1);
        check(v.plan33to64, s.freq1x, s.freq2x, 33);
    }
    if (!errors.empty())
        return errors;
    // Reached only when all checks have passed, so the two maps change together.
    prm_ = std::move(prm);
    prd_ = std::move(prd);
    return {};
}

const TChannelPlans& shippedChannelPlans()
{
    return shipped().plans;
}

const std::vector<TPlanFileError>& shippedChannelPlansErrors()
{
    return shipped().errors;
}

const TChannelPlans& channelPlans()
{
    return inForce();
}

std::vector<TPlanFileError> useSiteChannelPlans(const QString& homeDir)
{
    std::vector<TPlanFileError> errors = shippedChannelPlansErrors();
    // Starts from the built-in plans and not from those in force, so repeated calls do not pile up
    // and a site file that has been removed loses its effect.
    TChannelPlans plans = shippedChannelPlans();
    if (!homeDir.isEmpty()) {
        const QString path = QDir(homeDir).filePath(CHANNEL_PLANS_FILE);
        const QFileInfo info(path);
        // A missing site file is normal and adds no error.
        if (info.exists()) {
            QFile f(path);
            if (!info.isFile())
                errors.push_back({path, 0, QStringLiteral("это не файл")});
            else if (info.size() > CHANNEL_PLANS_MAX_BYTES)
                errors.push_back({path, 0, QStringLiteral("файл больше %1 байт").arg(CHANNEL_PLANS_MAX_BYTES)});
            else if (!f.open(QIODevice::ReadOnly))
                errors.push_back({path, 0, QStringLiteral("файл не читается: %1").arg(f.errorString())});
            else {
                // Reads one byte over the limit so that merge() still refuses a file that grew
                // after its size was checked. If it refuses, plans keeps the built-in content.
                const auto site = plans.merge(f.read(CHANNEL_PLANS_MAX_BYTES + 1), path);
                errors.insert(errors.end(), site.begin(), site.end());
            }
        }
    }
    // Done even when there are errors: a refused site file leaves the built-in plans in force.
    inForce() = std::move(plans);
    return errors;
}

QString planErrorsText(const std::vector<TPlanFileError>& errors)
{
    if (errors.empty())
        return {};
    QString text = errors.front().text();
    // Only the first fault is spelled out; the total tells the user that there are more.
    if (errors.size() > 1)
        text += QStringLiteral(" (всего ошибок: %1)").arg(errors.size());
    // The first fault decides the ending. useSiteChannelPlans puts the built-in faults in front,
    // so the ending appears only when those are absent.
    if (errors.front().file != SHIPPED_PLANS_PATH)
        text += QStringLiteral(" — файл не принят");
    return text;
}

namespace {

// The list of codes takes the place of the range. A stored code outside the list is added to the
// caption, as the list of variants has no row to show it.
TRefusal variantRefusal(const QString& codes, bool known, uint8_t stored)
{
    const QString field = known ? VARIANT_CAPTION : QStringLiteral("%1 (код %2)").arg(VARIANT_CAPTION).arg(stored);
    return TRefusal{field, codes, false};
}

template <size_t N>
QString planUnknownText(const std::array<TVariantName, N>& names, int position, const QString& kept)
{
    // The position is a row of the list, not a code: transmitter position 12 is "Вар. K" with code
    // 8. A position outside the list, such as -1, gives an empty name.
    const QString name =
        position >= 0 && position < int(N) ? QString::fromUtf8(names[size_t(position)].name) : QString();
    return QStringLiteral("Для варианта «%1» частотный план не известен: %2 сохранены").arg(name, kept);
}

} // namespace

TRefusal prmVariantRefusal(uint8_t stored)
{
    return variantRefusal(prmVariantCodesText(), prmVariantPosition(stored).has_value(), stored);
}

TRefusal prdVariantRefusal(uint8_t stored)
{
    return variantRefusal(prdVariantCodesText(), prdVariantPosition(stored).has_value(), stored);
}

QString variantUnknownText(uint8_t stored)
{
    return QStringLiteral("Код варианта %1 программе не известен: параметры только показаны, "
                          "для записи выберите вариант")
        .arg(stored);
}

QString prmPlanUnknownText(int position)
{
    return planUnknownText(PLAN_NAMES_PRM, position, QStringLiteral("номера частот"));
}

QString prdPlanUnknownText(int position)
{
    return planUnknownText(PLAN_NAMES_PRD, position, QStringLiteral("частоты"));
}
