/*
 * Turns the words after the program's name into a TCliOptions, or into the reason why they are
 * wrong. parseCliOptions walks the words once and checks each option against the table in
 * commands(), then checks what can only be judged when all words are read: the argument count,
 * empty names, the link and, for "osc", the numbers. parseOscRequest works on the collected
 * options rather than on the raw words, so it can be called again later to obtain the request
 * itself.
 */
#include "cli_options.h"

#include <array>

namespace {

// One command as the parser knows it: flags stand alone, values take the next word or "=value". A
// repeatable name must also be listed in values, since repeatable only lifts the ban on giving it
// twice.
struct TCommandDef {
    const char* name;
    int minArgs;
    int maxArgs;
    std::vector<const char*> flags;
    std::vector<const char*> values;
    std::vector<const char*> repeatable; // values that may be given more than once
};

// The parser's only source of commands and their own options. A new option needs an entry here and
// its own line in cliUsage, which is not built from the table. Being static, the table is built
// once, so findCommand may hand out pointers into it.
const std::vector<TCommandDef>& commands()
{
    static const std::vector<TCommandDef> table = {
        {"status", 0, 0, {"--json"}, {}, {}},
        {"save-all", 0, 0, {}, {"--out", "--serial"}, {}},
        {"events", 0, 0, {"--all"}, {"--csv", "--br", "--serial"}, {}},
        {"osc", 1, 1, {"--no-ready"},
            {"--beam", "--trigger", "--mode", "--threshold", "--div", "--size", "--out", "--csv"}, {"--beam"}},
        {"clock", 0, 0, {"--set"}, {}, {}},
        {"restore", 1, 1, {"--yes", "--force"}, {"--code", "--serial"}, {}},
        {"show", 1, 1, {}, {"--csv"}, {}},
        {"diff", 2, 2, {}, {}, {}},
    };
    return table;
}

const TCommandDef* findCommand(const QString& name)
{
    for (const TCommandDef& c : commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

bool listed(const std::vector<const char*>& names, const QString& name)
{
    for (const char* n : names)
        if (name == QLatin1String(n))
            return true;
    return false;
}

} // namespace

// The last of several values wins. An option not given and one given with empty text look alike
// here, so callers tell them apart with isSet.
QString TCliOptions::value(const QString& option) const
{
    const auto it = values.constFind(option);
    return it == values.constEnd() || it->isEmpty() ? QString() : it->last();
}

std::optional<TCliOptions> parseCliOptions(const QStringList& args, QString* error)
{
    TCliOptions o;
    auto fail = [error](const QString& why) -> std::optional<TCliOptions> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QStringList linkArgs; // handed to the program's own parser of the link options
    const TCommandDef* command = nullptr;
    bool optionsEnd = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString arg = args[i];
        // The size test keeps a bare "--" from being an option: the first one ends the options,
        // and every later word, even one like "--all", is an argument or the command's name.
        const bool option = !optionsEnd && arg.startsWith(QLatin1String("--")) && arg.size() > 2;
        if (!optionsEnd && arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (!option) {
            if (!optionsEnd && (arg == QLatin1String("-h") || arg == QLatin1String("-?"))) {
                o.help = true;
                continue;
            }
            // A lone "-" passes as an ordinary word; "-x" is refused, because only -h and -? exist
            // in the short form.
            if (!optionsEnd && arg.startsWith(QLatin1Char('-')) && arg.size() > 1)
                return fail(QStringLiteral("неизвестный параметр: ") + arg);
            // The first plain word is the command. Once help is set, words are only collected, so
            // "help status" puts "status" into args without looking it up.
            if (!command && !o.help) {
                if (arg == QLatin1String("help")) {
                    o.help = true;
                    continue;
                }
                command = findCommand(arg);
                if (!command)
                    return fail(QStringLiteral("неизвестная команда: ") + arg);
                o.command = arg;
                continue;
            }
            o.args << arg;
            continue;
        }
        // "--name=value" or "--name value".
        QString name = arg;
        std::optional<QString> inlineValue;
        // The first "=" splits, so "--beam=0x120=Ia" gives the name "--beam" and the value
        // "0x120=Ia". An index above 2 requires at least one character after the dashes.
        if (const qsizetype eq = arg.indexOf(QLatin1Char('=')); eq > 2) {
            name = arg.left(eq);
            inlineValue = arg.mid(eq + 1);
        }
        // Moves i past the word it takes, so the loop does not read that word again as an option.
        // The next word is taken whatever it looks like: "--csv --all" makes "--all" the file
        // name.
        auto takeValue = [&]() -> std::optional<QString> {
            if (inlineValue)
                return inlineValue;
            if (i + 1 >= args.size())
                return std::nullopt;
            return args[++i];
        };
        if (name == QLatin1String("--help")) {
            o.help = true;
            continue;
        }
        if (name == QLatin1String("--quiet")) {
            if (inlineValue)
                return fail(QStringLiteral("--quiet не принимает значения"));
            o.quiet = true;
            continue;
        }
        if (name == QLatin1String("--tcp") || name == QLatin1String("--port") || name == QLatin1String("--home")) {
            const auto v = takeValue();
            if (!v)
                return fail(name + QStringLiteral(": нет значения"));
            if (name == QLatin1String("--home")) {
                if (v->isEmpty())
                    return fail(QStringLiteral("--home: пустое имя папки"));
                o.home = *v;
            } else {
                // Both spellings are passed on as two separate words, so "--tcp=H:1" and "--tcp
                // H:1" look the same to parseLinkChoice.
                linkArgs << name << *v;
            }
            continue;
        }
        // Which options are known depends on the command, so "--json status" is an error while
        // "status --json" is not.
        if (!command)
            return fail(QStringLiteral("параметр ") + name + QStringLiteral(" до команды"));
        if (listed(command->flags, name)) {
            if (inlineValue)
                return fail(name + QStringLiteral(" не принимает значения"));
            o.flags.insert(name);
            continue;
        }
        if (listed(command->values, name)) {
            const auto v = takeValue();
            if (!v)
                return fail(name + QStringLiteral(": нет значения"));
            // Must run before the value is added below, or the first use would already count as a
            // repeat.
            if (o.values.contains(name) && !listed(command->repeatable, name))
                return fail(name + QStringLiteral(" задан дважды"));
            o.values[name] << *v;
            continue;
        }
        return fail(QStringLiteral("команда ") + o.command + QStringLiteral(" не знает параметра ") + name);
    }
    // Help skips the remaining checks, so "restore --help" works without the archive argument. An
    // error met while walking the words still comes first.
    if (o.help)
        return o;
    if (!command)
        return fail(QStringLiteral("не задана команда"));
    if (o.args.size() < command->minArgs || o.args.size() > command->maxArgs) {
        const QString want = command->minArgs == command->maxArgs
            ? QString::number(command->minArgs)
            : QStringLiteral("%1…%2").arg(command->minArgs).arg(command->maxArgs);
        return fail(
            QStringLiteral("команда %1 ждёт аргументов: %2, получено: %3").arg(o.command, want).arg(o.args.size()));
    }
    // isSet is asked as well because value() is empty for an absent option too, and leaving
    // --serial out is allowed.
    if (o.isSet(QStringLiteral("--serial")) && o.value(QStringLiteral("--serial")).trimmed().isEmpty())
        return fail(QStringLiteral("--serial: пустой серийный номер"));
    for (const char* fileOption : {"--out", "--csv", "--br"})
        if (o.isSet(QLatin1String(fileOption)) && o.value(QLatin1String(fileOption)).isEmpty())
            return fail(QLatin1String(fileOption) + QStringLiteral(": пустое имя"));
    QString linkError;
    const auto link = parseLinkChoice(linkArgs, &linkError);
    if (!link)
        return fail(linkError);
    o.link = *link;
    if (o.command == QLatin1String("osc")) {
        QString oscError;
        // The request itself is dropped here; the call only brings its errors forward into the
        // parse. After the count check above, the recorder's name is known to be present.
        if (!parseOscRequest(o, &oscError))
            return fail(oscError);
    }
    return o;
}

namespace {

// Base 0 goes by the prefix: "0x10" is 16, "16" is 16 and "010" is 8. The range is tested in 64
// bits, so a number too large for int is refused before the cast instead of wrapping into the
// range.
std::optional<int> parseInt(const QString& text, int min, int max)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok, 0);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return int(v);
}

} // namespace

// Stops at the first mistake and returns a request only when every check has passed. Optional
// settings that are not given keep the defaults of TOscRequest.
std::optional<TOscRequest> parseOscRequest(const TCliOptions& o, QString* error)
{
    auto fail = [error](const QString& why) -> std::optional<TOscRequest> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    TOscRequest r;
    r.recorder = o.args.value(0);
    if (r.recorder != QLatin1String("prm") && r.recorder != QLatin1String("prd") && r.recorder != QLatin1String("bmk"))
        return fail(QStringLiteral("osc: регистратор prm, prd или bmk, получено: ") + r.recorder);
    const QStringList beams = o.values.value(QStringLiteral("--beam"));
    if (beams.isEmpty())
        return fail(QStringLiteral("osc: нужен хотя бы один --beam АДРЕС[=ИМЯ]"));
    if (beams.size() > 8)
        return fail(QStringLiteral("osc: лучей не больше 8"));
    for (const QString& b : beams) {
        const qsizetype eq = b.indexOf(QLatin1Char('='));
        // "0x120=Ia" gives the address 288 and the name "Ia"; without "=" the name stays empty and
        // OSC_BEAM_NAME finds one later. The upper bound is what makes the cast to uint16_t
        // lossless.
        const auto addr = parseInt(eq < 0 ? b : b.left(eq), 1, 0xFFFF);
        if (!addr)
            return fail(QStringLiteral("osc: --beam: адрес 1…0xFFFF, получено: ") + b);
        r.beams.push_back({uint16_t(*addr), eq < 0 ? QString() : b.mid(eq + 1)});
    }
    const bool trigger = o.isSet(QStringLiteral("--trigger"));
    if (trigger) {
        const auto addr = parseInt(o.value(QStringLiteral("--trigger")), 1, 0xFFFF);
        if (!addr)
            return fail(QStringLiteral("osc: --trigger: адрес 1…0xFFFF"));
        r.trigger = uint16_t(*addr);
        if (!o.isSet(QStringLiteral("--mode")) || !o.isSet(QStringLiteral("--threshold")))
            return fail(QStringLiteral("osc: --trigger требует --mode и --threshold"));
    } else if (o.isSet(QStringLiteral("--mode")) || o.isSet(QStringLiteral("--threshold"))) {
        // Refused rather than ignored, so a forgotten --trigger does not quietly start a recording
        // without one.
        return fail(QStringLiteral("osc: --mode и --threshold задаются вместе с --trigger"));
    }
    if (trigger) {
        const auto mode = parseInt(o.value(QStringLiteral("--mode")), 0, 2);
        if (!mode)
            return fail(QStringLiteral("osc: --mode 0, 1 или 2"));
        r.mode = *mode;
        const auto threshold = parseInt(o.value(QStringLiteral("--threshold")), 0, 65535);
        if (!threshold)
            return fail(QStringLiteral("osc: --threshold: целое число 0…65535"));
        r.threshold = *threshold;
    }
    // 0 keeps every sample, 1 every second one, 3 every fourth.
    if (o.isSet(QStringLiteral("--div"))) {
        const auto div = parseInt(o.value(QStringLiteral("--div")), 0, 65535);
        if (!div)
            return fail(QStringLiteral("osc: --div: целое число 0…65535"));
        r.div = *div;
    }
    if (o.isSet(QStringLiteral("--size"))) {
        // This bound is the most a single beam can have; OSC_SETUP applies the smaller share when
        // several channels are filled.
        const auto size = parseInt(o.value(QStringLiteral("--size")), 1, 7182);
        if (!size)
            return fail(QStringLiteral("osc: --size: целое число 1…7182"));
        r.size = *size;
    }
    r.waitReady = !o.has(QStringLiteral("--no-ready"));
    r.out = o.value(QStringLiteral("--out"));
    // The oscillogram file is required, while an absent --csv just leaves the name empty.
    if (r.out.isEmpty())
        return fail(QStringLiteral("osc: нужен --out ФАЙЛ.osc"));
    r.csv = o.value(QStringLiteral("--csv"));
    return r;
}

// Kept in step by hand: the commands repeat the table in commands(), the limits repeat the checks
// above and the exit numbers repeat TCliExit, so a change in one of them needs a change here.
QString cliUsage()
{
    return QStringLiteral(
        "Usage: largon-cli [--tcp HOST:PORT | --port DEVICE] [--home DIR] [--quiet] COMMAND [ARGS]\n"
        "\n"
        "The terminal from scripts, on the same core as the program: the same link\n"
        "options, \"serial.ini\", the access code and the same files under <home>/Files.\n"
        "\n"
        "Commands:\n"
        "  status [--json]                    one status batch: clock, versions, services,\n"
        "                                     alarms and warnings, display lines, slots\n"
        "  save-all [--out DIR] [--serial SN] every block and the whole journal into\n"
        "                                     \"<serial>_<stamp>.zip\" (default under <home>/Files);\n"
        "                                     prints its path\n"
        "  events [--all] [--csv FILE] [--br FILE] [--serial SN]\n"
        "                                     the new events (or the whole journal) into the\n"
        "                                     CSV export and/or the event file; with neither,\n"
        "                                     into an event archive under <home>/Files\n"
        "  osc prm|prd|bmk --beam ADDR[=NAME] ... [--trigger ADDR --mode 0|1|2 --threshold N]\n"
        "      [--div N] [--size N] [--no-ready] --out FILE.osc [--csv FILE]\n"
        "                                     order, wait for and read an oscillogram into the\n"
        "                                     \".osc\" file (and a CSV table: time in ms, one column\n"
        "                                     per beam); up to 8 beams, mode 0 auto, 1 rise, 2 fall,\n"
        "                                     threshold 0…65535 (default 1000), --div N keeps every\n"
        "                                     (N+1)-th sample (default 1), --size words a channel\n"
        "                                     (default 7182 divided by the beams)\n"
        "  clock [--set]                      the terminal's clock and its offset from this\n"
        "                                     workstation; --set writes the workstation's time\n"
        "  restore ARCHIVE.zip [--code CODE] [--yes] [--force] [--serial SN]\n"
        "                                     writes every settings block of the archive back,\n"
        "                                     reads each back and compares; --serial names the\n"
        "                                     terminal's serial number, --force writes an archive\n"
        "                                     of another serial number\n"
        "  show ARCHIVE.zip [--csv FILE]      the settings listing of an archive\n"
        "  diff A B                           the differences of two configurations, field by\n"
        "                                     field; A and B are archives or the word \"terminal\"\n"
        "\n"
        "Options:\n"
        "  --tcp HOST:PORT    connect over TCP for this run\n"
        "  --port DEVICE      connect to the serial port DEVICE for this run\n"
        "                     (without either: the port saved in \"config.ini\")\n"
        "  --home DIR         the folder with \"config.ini\", \"serial.ini\" and \"Files/\"\n"
        "  --quiet            no progress on standard error\n"
        "  -h, --help         this text\n"
        "\n"
        "Exit status: 0 success; 1 the terminal did not answer or a transfer failed;\n"
        "2 usage error; 3 refused (damaged archive, a value that does not fit, wrong\n"
        "serial number, access code wrong, not confirmed); 4 diff found differences.\n");
}
