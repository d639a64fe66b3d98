/*
 * Converts the routing table between its byte image and an editable grid, and words both for the
 * screen and the listing. Decoding reads two zero-terminated device lists and then zero-terminated
 * records; enabled records are spread over grid cells, while disabled and faulty ones are kept
 * aside in the grid. Encoding goes the other way: it checks the grid, joins neighbouring rows into
 * runs and appends the disabled records. Rows count from 0 with 32 per input device, columns count
 * from 1, and IN and OUT in a record are positions in the device lists, not device codes.
 */
#include "modules/routing.h"
#include "model/listing.h"
#include "model/text.h"
#include <algorithm>
#include <cstdlib>

namespace {

// Two captions per device code, because the same code may be named differently as a source and as
// a destination, as "ПРМ" and "ПРД" are.
struct TNames {
    const char* in;
    const char* out;
};
// Indexed by device code − 1, so the order of the entries is the numbering of the codes and a
// lookup needs a valid code first.
constexpr TNames NAMES[ROUTER_DEVICES] = {
    {"\"Вх\"", "\"Вых\""},
    {"\"ЦС1\"", "\"ЦС1\""},
    {"\"ЦС2\"", "\"ЦС2\""},
    {"\"ЦС3\"", "\"ЦС3\""},
    {"\"ЦС4\"", "\"ЦС4\""},
    {"\"ЦК\"", "\"ЦК\""},
    {"\"ОК1\"", "\"ОК1\""},
    {"\"ОК2\"", "\"ОК2\""},
    {"\"ПРМ\"", "\"ПРД\""},
    {"\"ПРМ доп\"", "\"ПРД доп\""},
};

QString two(int n)
{
    // Pads to at least two digits: 5 gives "05", 33 stays "33".
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// One device list: 1…10 codes in 1…10, then 0. The reason when it is not.
QString readList(const uint8_t* image, int count, int& pos, std::vector<uint8_t>& list, const char* what)
{
    bool terminated = false;
    // The limit makes a list with too many codes stop before its zero, so it is reported as
    // unterminated rather than as too long.
    list = GET_SUB_ARR(image, count, pos, ROUTER_DEVICES, &terminated);
    const QString name = QString::fromUtf8(what);
    if (!terminated)
        return QStringLiteral("список %1 без завершающего нуля").arg(name);
    if (list.empty())
        return QStringLiteral("список %1 пуст").arg(name);
    for (uint8_t code : list)
        if (!ROUTER_CODE_VALID(code))
            return QStringLiteral("список %1 содержит код %2").arg(name).arg(code);
    // Steps over the codes and their zero. On a refusal pos stays where it was, and DECODE_ROUTER
    // gives up on the image.
    pos += int(list.size()) + 1;
    return {};
}

// A record's bytes (between two 0 bytes) as a record, or why not.
std::optional<TRecordFault> parseRecord(const uint8_t* b, int len, int nIn, int nOut, TRouterRecord& r)
{
    // The length checks come before the three header bytes are read. The caller has already cut
    // the record at its zeros.
    if (len < ROUTER_RECORD_MIN)
        return TRecordFault::SHORT;
    if (len > ROUTER_RECORD_MAX)
        return TRecordFault::LONG;
    // Three header bytes are followed by pairs of output and command: 7 bytes hold two targets, 8
    // bytes leave an output without its command.
    if ((len - 3) % 2 != 0)
        return TRecordFault::HALF_TARGET;
    r.IN = b[0];
    r.FIRST = b[1];
    // The third byte carries two things: the run length in its low seven bits and the disabled
    // flag, which must be separated before the range check.
    r.LENGTH = b[2] & 0x7F;
    r.DISABLED = (b[2] & ROUTER_DISABLED) != 0;
    r.TARGETS.clear();
    for (int k = 3; k + 1 < len; k += 2)
        r.TARGETS.push_back({b[k], b[k + 1]});
    // Ranges are left to RECORD_FAULT, so records read from an image and records held in a grid
    // obey the same rules.
    return RECORD_FAULT(r, nIn, nOut);
}

} // namespace

QString ROUTER_IN_NAME(int code)
{
    return ROUTER_CODE_VALID(code) ? QString::fromUtf8(NAMES[code - 1].in) : QString();
}

QString ROUTER_OUT_NAME(int code)
{
    return ROUTER_CODE_VALID(code) ? QString::fromUtf8(NAMES[code - 1].out) : QString();
}

// --- Records and the image ---

QByteArray TRouterRecord::bytes() const
{
    QByteArray b;
    // The flag shares the byte with LENGTH. A record that passes RECORD_FAULT has a length of at
    // most 32, which leaves the high bits free for it.
    b.append(char(IN)).append(char(FIRST)).append(char(LENGTH | (DISABLED ? ROUTER_DISABLED : 0)));
    for (const TRouterTarget& t : TARGETS)
        b.append(char(t.OUT)).append(char(t.N));
    return b;
}

// Returns the first fault found, or nothing for a valid record. No field of a valid record is
// zero, and the image format depends on that, since a zero byte ends a record.
std::optional<TRecordFault> RECORD_FAULT(const TRouterRecord& r, int nIn, int nOut)
{
    if (r.TARGETS.empty())
        return TRecordFault::SHORT;
    if (r.TARGETS.size() > size_t(ROUTER_TARGETS))
        return TRecordFault::LONG;
    if (r.IN < 1 || r.IN > nIn)
        return TRecordFault::INPUT;
    // The whole run has to stay within one input's commands: first 30 with length 3 ends at 32 and
    // passes, length 4 would end at 33 and is refused.
    if (r.LENGTH < 1 || r.FIRST < 1 || r.FIRST + r.LENGTH - 1 > ROUTER_COMMANDS)
        return TRecordFault::COMMAND;
    for (const TRouterTarget& t : r.TARGETS) {
        if (t.OUT < 1 || t.OUT > nOut)
            return TRecordFault::OUTPUT;
        // An output command advances together with the input command, so the end of the run is
        // checked for each target too.
        if (t.N < 1 || t.N + r.LENGTH - 1 > ROUTER_COMMANDS)
            return TRecordFault::OUT_COMMAND;
    }
    return std::nullopt;
}

std::vector<uint8_t> GET_SUB_ARR(const uint8_t* image, int count, int pos, int limit, bool* terminated)
{
    std::vector<uint8_t> out;
    *terminated = false;
    // A negative or too large pos reads nothing and returns an empty, unterminated list.
    for (int i = pos; i >= 0 && i < count; ++i) {
        // The zero is tested before the limit, so a list of exactly `limit` codes followed by its
        // zero still counts as terminated.
        if (image[i] == 0) {
            *terminated = true;
            break;
        }
        if (int(out.size()) == limit)
            break;
        out.push_back(image[i]);
    }
    return out;
}

TRouterDecode DECODE_ROUTER(const uint8_t* image, int count)
{
    TRouterDecode d;
    // A null image is accepted only with a count of 0, and then fails in readList for want of a
    // terminating zero.
    if (count < 0 || count > ROUTER_TABLE_MAX || (count > 0 && !image)) {
        d.WHY = QStringLiteral("объём %1 байт вне диапазона 0…%2").arg(count).arg(ROUTER_TABLE_MAX);
        return d;
    }
    TRouterTable& t = d.TABLE;
    int pos = 0;
    d.WHY = readList(image, count, pos, t.IN, "входов");
    // The output list starts where the input list ended, so it is read only when the first one was
    // good.
    if (d.WHY.isEmpty())
        d.WHY = readList(image, count, pos, t.OUT, "выходов");
    if (!d.WHY.isEmpty())
        return d;
    const int nIn = int(t.IN.size()), nOut = int(t.OUT.size());
    int number = 0;
    // Keeps a copy of the faulty bytes with the record's number. The number is captured by
    // reference, so it is the one current at the call.
    auto skip = [&](TRecordFault fault, int from, int to) {
        t.SKIPPED.push_back({fault, number, QByteArray(reinterpret_cast<const char*>(image + from), to - from)});
    };
    while (pos < count) {
        // A zero where a record should begin ends the table. Bytes after it are not parsed; USED
        // tells the caller how far reading went.
        if (image[pos] == 0) { // the empty end record
            t.END = true;
            ++pos;
            break;
        }
        // Counts good and faulty records alike, so the number shown to the user is the record's
        // place in the image.
        ++number;
        int end = pos;
        while (end < count && image[end] != 0)
            ++end;
        if (end == count) { // the last record runs into the byte count
            skip(TRecordFault::UNTERMINATED, pos, count);
            pos = count;
            break;
        }
        TRouterRecord r;
        // One faulty record does not stop decoding: its zero was already found, so the next record
        // starts at a known place.
        if (const auto fault = parseRecord(image + pos, end - pos, nIn, nOut, r))
            skip(*fault, pos, end);
        else
            t.RECORDS.push_back(std::move(r));
        pos = end + 1;
    }
    // OK means that the lists were readable. Skipped records or a missing end record leave it
    // true, so callers that need a complete table also check SKIPPED, END and USED.
    t.USED = pos;
    d.OK = true;
    return d;
}

TRouterDecode DECODE_ROUTER(const QByteArray& image)
{
    return DECODE_ROUTER(reinterpret_cast<const uint8_t*>(image.constData()), int(image.size()));
}

// Writes the layout DECODE_ROUTER reads and checks nothing itself. Input list {1}, output list {6}
// and one record from command 5 to command 7 give 01 00 06 00 01 05 01 01 07 00 00, the last zero
// being the empty end record.
QByteArray ROUTER_IMAGE(
    const std::vector<uint8_t>& in, const std::vector<uint8_t>& out, const std::vector<TRouterRecord>& records)
{
    QByteArray b;
    for (uint8_t c : in)
        b.append(char(c));
    b.append('\0');
    for (uint8_t c : out)
        b.append(char(c));
    b.append('\0');
    for (const TRouterRecord& r : records)
        b.append(r.bytes()).append('\0');
    b.append('\0');
    return b;
}

// --- The grid ---

TRouterGrid TRouterGrid::make(std::vector<uint8_t> in, std::vector<uint8_t> out)
{
    TRouterGrid g;
    g.IN = std::move(in);
    g.OUT = std::move(out);
    // One row per input command and one cell per output: two inputs and three outputs make 64 rows
    // of three cells.
    g.CELLS.assign(g.IN.size() * ROUTER_COMMANDS, std::vector<TRouterCell>(g.OUT.size()));
    return g;
}

bool TRouterGrid::dopColumn(int column) const
{
    // Only the last column can qualify, and only if its device is DEV_DOP. Commands of that column
    // are stored as 1…32 but shown 32 higher.
    return !OUT.empty() && OUT.back() == DEV_DOP && column == int(OUT.size());
}

uint8_t TRouterGrid::inCode(int row) const
{
    // The row's block of 32 selects the device: row 40 belongs to IN[1]. A row outside the grid
    // gives 0, which callers treat as no device.
    return row >= 0 && row < rows() && size_t(row / ROUTER_COMMANDS) < IN.size() ? IN[size_t(row / ROUTER_COMMANDS)]
                                                                                 : 0;
}

const TRouterCell& TRouterGrid::cell(int row, int column) const
{
    // The result is a reference, so a position outside the grid needs an empty cell that outlives
    // the call.
    static const TRouterCell none;
    if (row < 0 || row >= rows() || column < 1 || size_t(column) > CELLS[size_t(row)].size())
        return none;
    return CELLS[size_t(row)][size_t(column - 1)];
}

bool TRouterGrid::setCell(int row, int column, const TRouterCell& numbers)
{
    if (row < 0 || row >= rows() || column < 1 || size_t(column) > CELLS[size_t(row)].size())
        return false;
    TRouterCell& c = CELLS[size_t(row)][size_t(column - 1)];
    c.clear();
    // Numbers outside 1…32 and repeats are dropped and the given order is kept. The result is
    // still true, because false means only that the cell does not exist.
    for (uint8_t n : numbers)
        if (n >= 1 && n <= ROUTER_COMMANDS && std::find(c.begin(), c.end(), n) == c.end())
            c.push_back(n);
    return true;
}

bool TRouterGrid::addToCell(int row, int column, uint8_t number)
{
    if (row < 0 || row >= rows() || column < 1 || size_t(column) > CELLS[size_t(row)].size())
        return false;
    if (number < 1 || number > ROUTER_COMMANDS)
        return false;
    TRouterCell& c = CELLS[size_t(row)][size_t(column - 1)];
    // A number already in the cell is success, not an error, so overlapping records can be spread
    // over the grid without repeats.
    if (std::find(c.begin(), c.end(), number) == c.end())
        c.push_back(number);
    return true;
}

bool TRouterGrid::hasRoute(int row) const
{
    if (row < 0 || row >= rows())
        return false;
    const auto& cells = CELLS[size_t(row)];
    return std::any_of(cells.begin(), cells.end(), [](const TRouterCell& c) { return !c.empty(); });
}

// Counts command numbers, not occupied columns, because each number becomes a target of its own
// when the row is encoded.
int TRouterGrid::targetCount(int row) const
{
    if (row < 0 || row >= rows())
        return 0;
    int n = 0;
    for (const TRouterCell& c : CELLS[size_t(row)])
        n += int(c.size());
    return n;
}

TRouterCell TRouterGrid::disabledCell(int row, int column) const
{
    TRouterCell c;
    for (int k : disabledAt(row)) {
        const TRouterRecord& r = DISABLED[size_t(k)];
        // The row's offset inside the run, which disabledAt keeps within 0…LENGTH − 1. With FIRST
        // 5 and target command 7, the row of command 6 has offset 1 and shows 8.
        const int i = row - ((r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1));
        for (const TRouterTarget& t : r.TARGETS) {
            const uint8_t n = uint8_t(t.N + i);
            if (t.OUT == column && std::find(c.begin(), c.end(), n) == c.end())
                c.push_back(n);
        }
    }
    return c;
}

std::vector<int> TRouterGrid::disabledAt(int row) const
{
    std::vector<int> out;
    if (row < 0 || row >= rows())
        return out;
    // Several disabled records may cover one row, so the result is a list of indexes into
    // DISABLED. They hold only until a record is enabled or deleted.
    for (size_t k = 0; k < DISABLED.size(); ++k) {
        const TRouterRecord& r = DISABLED[k];
        const int base = (r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1);
        if (r.IN >= 1 && r.FIRST >= 1 && row >= base && row < base + r.LENGTH)
            out.push_back(int(k));
    }
    return out;
}

std::vector<int> TRouterGrid::disabledRows(int k) const
{
    std::vector<int> out;
    if (k < 0 || size_t(k) >= DISABLED.size())
        return out;
    const TRouterRecord& r = DISABLED[size_t(k)];
    // First row of the run: input 2 with first command 5 starts at 1 × 32 + 4 = 36.
    const int base = (r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1);
    for (int i = 0; i < r.LENGTH; ++i)
        if (base + i >= 0 && base + i < rows())
            out.push_back(base + i);
    return out;
}

bool TRouterGrid::enableDisabled(int k)
{
    if (k < 0 || size_t(k) >= DISABLED.size())
        return false;
    // A copy, not a reference: the record is erased on the next line and its targets are still
    // needed afterwards.
    const TRouterRecord r = DISABLED[size_t(k)];
    DISABLED.erase(DISABLED.begin() + k);
    const int base = (r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1);
    for (const TRouterTarget& t : r.TARGETS)
        for (int i = 0; i < r.LENGTH; ++i)
            addToCell(base + i, t.OUT, uint8_t(t.N + i));
    return true;
}

bool TRouterGrid::deleteDisabled(int k)
{
    if (k < 0 || size_t(k) >= DISABLED.size())
        return false;
    DISABLED.erase(DISABLED.begin() + k);
    return true;
}

TRouterGrid GRID_FROM_TABLE(const TRouterTable& t)
{
    TRouterGrid g = TRouterGrid::make(t.IN, t.OUT);
    // Faulty records travel with the grid, so that CODE_FROM_LIST can refuse to drop them
    // silently.
    g.INVALID = t.SKIPPED;
    for (const TRouterRecord& r : t.RECORDS) {
        if (RECORD_FAULT(r, int(g.IN.size()), int(g.OUT.size())))
            continue; // cut records are valid; this guards records built elsewhere
        // A disabled record stays whole instead of being spread over cells; otherwise its routes
        // would be encoded as enabled ones.
        if (r.DISABLED) {
            g.DISABLED.push_back(r);
            continue;
        }
        const int base = (r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1);
        // Each command of the run gets its own row: input 2, first 5, length 3 and target command
        // 9 put 9, 10 and 11 in rows 36, 37 and 38.
        for (const TRouterTarget& tg : r.TARGETS)
            for (int i = 0; i < r.LENGTH; ++i)
                g.addToCell(base + i, tg.OUT, uint8_t(tg.N + i));
    }
    return g;
}

TRouterGridDecode REFRESH_ROUTE(const uint8_t* image, int count)
{
    TRouterGridDecode out;
    const TRouterDecode d = DECODE_ROUTER(image, count);
    out.OK = d.OK;
    out.WHY = d.WHY;
    // With unreadable lists there are no rows or columns to build, so the caller gets only the
    // reason.
    if (!d.OK)
        return out;
    out.GRID = GRID_FROM_TABLE(d.TABLE);
    out.SKIPPED = int(d.TABLE.SKIPPED.size());
    return out;
}

TRouterGridDecode REFRESH_ROUTE(const QByteArray& image)
{
    return REFRESH_ROUTE(reinterpret_cast<const uint8_t*>(image.constData()), int(image.size()));
}

QString ROUTER_SKIPPED_TEXT(int skipped)
{
    if (skipped <= 0)
        return {};
    return QStringLiteral("Пропущено неверных записей таблицы маршрутизации: %1").arg(skipped);
}

QString ROUTER_FAILED_TEXT(const QString& why)
{
    return QStringLiteral("Таблица маршрутизации не распознана: %1").arg(why);
}

QString ROUTER_FAULT_TEXT(TRecordFault fault, int nIn, int nOut)
{
    switch (fault) {
    case TRecordFault::UNTERMINATED:
        return QStringLiteral("нет завершающего нуля до конца таблицы");
    case TRecordFault::SHORT:
        return QStringLiteral("короче %1 байт").arg(ROUTER_RECORD_MIN);
    case TRecordFault::LONG:
        return QStringLiteral("длиннее %1 байт").arg(ROUTER_RECORD_MAX);
    case TRecordFault::HALF_TARGET:
        return QStringLiteral("выход без номера команды");
    case TRecordFault::INPUT:
        return QStringLiteral("номер входа вне списка входов 1…%1").arg(nIn);
    case TRecordFault::COMMAND:
        return QStringLiteral("первая команда или длина серии вне 1…%1").arg(ROUTER_COMMANDS);
    case TRecordFault::OUTPUT:
        return QStringLiteral("номер выхода вне списка выходов 1…%1").arg(nOut);
    case TRecordFault::OUT_COMMAND:
        return QStringLiteral("команда выхода вне 1…%1").arg(ROUTER_COMMANDS);
    }
    return QStringLiteral("неверная запись");
}

std::optional<int> ROUTER_SKIPPED_ROW(const TRouterGrid& g, const TRouterSkipped& s)
{
    // Input and first command are enough to locate a record, even if its length or targets are
    // wrong. Input 2 with command 5 gives row 36; without two usable bytes there is no row.
    if (s.BYTES.size() < 2)
        return std::nullopt;
    const int in = uint8_t(s.BYTES[0]), first = uint8_t(s.BYTES[1]);
    if (in < 1 || in > int(g.IN.size()) || first < 1 || first > ROUTER_COMMANDS)
        return std::nullopt;
    return (in - 1) * ROUTER_COMMANDS + (first - 1);
}

QString ROUTER_INVALID_TEXT(const TRouterGrid& g, const TRouterSkipped& s)
{
    QString text = QStringLiteral("Запись № %1").arg(s.NUMBER);
    if (const std::optional<int> row = ROUTER_SKIPPED_ROW(g, s))
        text += QStringLiteral(", № входа ") + ROUTER_ROW_NUMBER(*row);
    text += QStringLiteral(": ") + ROUTER_FAULT_TEXT(s.FAULT, int(g.IN.size()), int(g.OUT.size()));
    // A record that runs to the end of the table may be long: its head is enough to find it.
    const QByteArray head = s.BYTES.left(ROUTER_RECORD_MAX + 1);
    // The dots appear only if bytes were cut off, so a reader can tell a shortened dump from a
    // full one.
    return text + QStringLiteral(" (байты ") + QString::fromLatin1(head.toHex(' ').toUpper()) +
        (head.size() < s.BYTES.size() ? QStringLiteral(" …)") : QStringLiteral(")"));
}

QString ROUTER_DROP_QUESTION(int n)
{
    return QStringLiteral("В таблице, прочитанной из БУК, неверных записей: %1. При записи они будут удалены "
                          "из БУК. Записать таблицу без них?")
        .arg(n);
}

QString ROUTER_DISABLED_TEXT(const TRouterGrid& g, const TRouterRecord& r)
{
    const int base = (r.IN - 1) * ROUTER_COMMANDS + (r.FIRST - 1);
    const int last = base + r.LENGTH - 1;
    const bool run = r.LENGTH > 1;
    // Builds the "..07" end of a range from the first number as it is shown, so any shift by 32
    // must be added before the call. A run of one gets no range.
    auto lastOf = [&](int shownFirst) {
        return run ? QStringLiteral("..") + two(shownFirst + r.LENGTH - 1) : QString();
    };
    QString text = QStringLiteral("№ ") + ROUTER_ROW_NUMBER(base);
    if (run)
        text += QStringLiteral("..") + ROUTER_ROW_NUMBER(last);
    const uint8_t inCode = g.inCode(base);
    // ROUTER_ROW_NAME shifts the first number for DEV_DOP by itself; this repeats the shift for
    // the end of the range, so both ends agree.
    const int firstShown = inCode == DEV_DOP ? r.FIRST + ROUTER_COMMANDS : r.FIRST;
    text += QLatin1Char(' ') + ROUTER_ROW_NAME(g, base) + lastOf(firstShown) + QStringLiteral(" →");
    QStringList targets;
    for (const TRouterTarget& t : r.TARGETS) {
        // An output position outside the list becomes code 0, for which ROUTER_OUT_NAME gives an
        // empty name instead of reading past NAMES.
        const int code = t.OUT >= 1 && t.OUT <= g.columns() ? g.OUT[size_t(t.OUT - 1)] : 0;
        const int n = g.dopColumn(t.OUT) ? t.N + ROUTER_COMMANDS : t.N;
        targets << ROUTER_OUT_NAME(code) + QStringLiteral(" ПА") + two(n) + lastOf(n);
    }
    return text + QLatin1Char(' ') + targets.join(QStringLiteral(", "));
}

// --- Encoding ---

TRouterRecord CODE_FROM_ITEM(const TRouterGrid& g, int row)
{
    TRouterRecord r;
    // Reverses the row formula: row 36 gives input 36 / 32 + 1 = 2 and first command 36 % 32 + 1 =
    // 5.
    r.IN = uint8_t(row / ROUTER_COMMANDS + 1);
    r.FIRST = uint8_t(row % ROUTER_COMMANDS + 1);
    r.LENGTH = 1;
    // Targets follow column order and then the order within the cell. CODE_FROM_GROUP compares
    // them position by position and relies on this.
    for (int d = 1; d <= g.columns(); ++d)
        for (uint8_t n : g.cell(row, d))
            r.TARGETS.push_back({uint8_t(d), n});
    return r;
}

TRouterRecord CODE_FROM_GROUP(const TRouterGrid& g, int row, int* next)
{
    TRouterRecord r = CODE_FROM_ITEM(g, row);
    int at = row + 1;
    // A row joins while it continues the run in the same 32-command block
    // with the same targets, each one command further on.
    while (at < g.rows() && r.FIRST + r.LENGTH <= ROUTER_COMMANDS && !r.TARGETS.empty()) {
        const TRouterRecord j = CODE_FROM_ITEM(g, at);
        if (j.TARGETS.size() != r.TARGETS.size())
            break;
        bool same = true;
        // Offsets are measured from the first row of the run: a target 9 there requires 10 and
        // then 11. The order matters as well, so {1, 2} is continued by {2, 3} but not by {3, 2}.
        for (size_t k = 0; k < r.TARGETS.size() && same; ++k)
            same = j.TARGETS[k].OUT == r.TARGETS[k].OUT && j.TARGETS[k].N == r.TARGETS[k].N + r.LENGTH;
        if (!same)
            break;
        ++r.LENGTH;
        ++at;
    }
    // Always at least row + 1, even for a row without targets, so a caller looping on it moves
    // forward.
    if (next)
        *next = at;
    return r;
}

TPackResult CODE_FROM_LIST(const TRouterGrid& g, QByteArray& out)
{
    // Checks lists, shape and cell contents before encoding anything, and returns the first
    // refusal. An empty result means success.
    const QString devices = QStringLiteral("1…%1 устройств").arg(ROUTER_DEVICES);
    auto badList = [](const std::vector<uint8_t>& list) {
        return list.empty() || list.size() > size_t(ROUTER_DEVICES) ||
            std::any_of(list.begin(), list.end(), [](uint8_t c) { return !ROUTER_CODE_VALID(c); });
    };
    // Empty lists mean the table was never read: writing them would wipe the
    // terminal's routing.
    if (badList(g.IN))
        return TRefusal{QStringLiteral("Список входов маршрутизатора"), devices};
    if (badList(g.OUT))
        return TRefusal{QStringLiteral("Список выходов маршрутизатора"), devices};
    // The shape is checked first because the loops below index CELLS by row and the records refer
    // to outputs by column.
    if (g.CELLS.size() != g.IN.size() * ROUTER_COMMANDS)
        return TRefusal{QStringLiteral("Число строк таблицы"), QString::number(g.IN.size() * ROUTER_COMMANDS)};
    for (int row = 0; row < g.rows(); ++row) {
        if (g.CELLS[size_t(row)].size() != g.OUT.size())
            return TRefusal{QStringLiteral("Число столбцов строки № %1").arg(ROUTER_ROW_NUMBER(row)),
                QString::number(g.OUT.size())};
        // One row becomes one record, so it may not have more targets than a record can carry.
        if (g.targetCount(row) > ROUTER_TARGETS)
            return TRefusal{QStringLiteral("Число выходов входа № %1").arg(ROUTER_ROW_NUMBER(row)),
                QStringLiteral("0…%1").arg(ROUTER_TARGETS)};
        for (const TRouterCell& c : g.CELLS[size_t(row)])
            for (uint8_t n : c)
                if (n < 1 || n > ROUTER_COMMANDS)
                    return TRefusal{QStringLiteral("Команда входа № %1").arg(ROUTER_ROW_NUMBER(row)),
                        QStringLiteral("1…%1").arg(ROUTER_COMMANDS)};
    }
    std::vector<TRouterRecord> records;
    for (int row = 0; row < g.rows();) {
        int next = row + 1;
        // Grouping keeps the image short: three rows that continue each other take one record
        // instead of three. Rows without targets leave no trace in the image.
        TRouterRecord r = CODE_FROM_GROUP(g, row, &next);
        if (!r.TARGETS.empty())
            records.push_back(std::move(r));
        row = next;
    }
    // Leaving a record of the terminal's out is the engineer's decision, asked
    // before the grid comes here.
    if (!g.INVALID.empty())
        return TRefusal{QStringLiteral("Неверные записи таблицы маршрутизации (%1)").arg(g.INVALID.size()),
            QStringLiteral("0: удаляются только с согласия")};
    // Disabled records follow the enabled ones unmerged, in their stored order. They did not pass
    // the cell checks above, so RECORD_FAULT is applied to each.
    for (size_t k = 0; k < g.DISABLED.size(); ++k) {
        const TRouterRecord& r = g.DISABLED[k];
        if (RECORD_FAULT(r, int(g.IN.size()), int(g.OUT.size())))
            return TRefusal{QStringLiteral("Отключённая запись № %1").arg(k + 1),
                QStringLiteral("входы 1…%1, выходы 1…%2, команды 1…%3")
                    .arg(g.IN.size())
                    .arg(g.OUT.size())
                    .arg(ROUTER_COMMANDS)};
        records.push_back(r);
    }
    QByteArray image = ROUTER_IMAGE(g.IN, g.OUT, records);
    if (const TPackResult tooLong = ROUTER_SIZE_REFUSAL(int(image.size())))
        return tooLong;
    // Assigned only after the last check, so a refusal leaves the caller's bytes as they were.
    out = std::move(image);
    return std::nullopt;
}

TPackResult ROUTER_SIZE_REFUSAL(int n)
{
    // The image length n comes without the checksum, while the message adds it to both the size
    // and the limits shown.
    if (n <= ROUTER_WRITE_TABLE_MAX)
        return std::nullopt;
    return TRefusal{
        QStringLiteral("Объём таблицы маршрутизации с контрольной суммой (%1 байт)").arg(n + ROUTER_KS_BYTES),
        QStringLiteral("%1…%2 байт").arg(ROUTER_TABLE_MIN + ROUTER_KS_BYTES).arg(ROUTER_TABLE_MAX)};
}

TPackResult ROUTER_WRITE_TABLE(const TRouterGrid& g, const uint8_t* stored, int count, QByteArray& out)
{
    const TRouterDecode d = DECODE_ROUTER(stored, count);
    const TRouterTable& t = d.TABLE;
    // An unchanged grid sends the stored bytes back instead of a new encoding, which could group
    // or order records differently. That requires a table read completely: nothing skipped, the
    // end record present and no bytes after it.
    if (d.OK && t.SKIPPED.empty() && t.END && t.USED == count && GRID_FROM_TABLE(t) == g) {
        // The terminal's own bytes, which may still be too long to go back.
        if (const TPackResult tooLong = ROUTER_SIZE_REFUSAL(count))
            return tooLong;
        out = QByteArray(reinterpret_cast<const char*>(stored), count);
        return std::nullopt;
    }
    // Otherwise the grid is encoded afresh, and its own checks decide whether it may be written.
    return CODE_FROM_LIST(g, out);
}

// --- Texts ---

QString ROUTER_COLUMN_CAPTION(const TRouterGrid& g, int column)
{
    if (column < 1 || column > g.columns())
        return {};
    return QString::number(column) + QStringLiteral(" - ") + ROUTER_OUT_NAME(g.OUT[size_t(column - 1)]);
}

QString ROUTER_ROW_NUMBER(int row)
{
    return QStringLiteral("%1").arg(row + 1, 3, 10, QLatin1Char('0'));
}

QString ROUTER_ROW_NAME(const TRouterGrid& g, int row)
{
    const uint8_t code = g.inCode(row);
    if (code == 0)
        return {};
    // Command within the device, from 0. For DEV_IN a digit is added for every eight commands, so
    // j = 9 gives digit 2 and "ПА10"; for DEV_DOP numbering starts at 33.
    const int j = row % ROUTER_COMMANDS;
    QString s = ROUTER_IN_NAME(code);
    if (code == DEV_IN)
        s += QString::number(j / 8 + 1);
    return s + QStringLiteral(" - ПА") + two(code == DEV_DOP ? j + 33 : j + 1);
}

QString ROUTER_CELL_TEXT(const TRouterGrid& g, int row, int column)
{
    return ARRAYTOEDITSTR(g.cell(row, column), g.dopColumn(column));
}

QString ROUTER_DISABLED_CELL_TEXT(const TRouterGrid& g, int row, int column)
{
    return ARRAYTOEDITSTR(g.disabledCell(row, column), g.dopColumn(column));
}

int ROUTER_ROW_PICTURE(const TRouterGrid& g, int row)
{
    // Pictures follow the device codes from 0; a row outside the grid has code 0 and gives −1.
    return int(g.inCode(row)) - 1;
}

int ROUTER_COLUMN_PICTURE(const TRouterGrid& g, int column)
{
    return column >= 1 && column <= g.columns() ? int(g.OUT[size_t(column - 1)]) - 1 : -1;
}

QString ROUTER_ROW_STATUS(const TRouterGrid& g, int row)
{
    // Only cells count here, so a row covered solely by a disabled record reads as not connected.
    if (!g.hasRoute(row))
        return QStringLiteral("Нет подключения");
    QString s = QStringLiteral("№ ") + ROUTER_ROW_NUMBER(row) + QStringLiteral(" Вх.сигн.: ") +
        ROUTER_ROW_NAME(g, row) + QStringLiteral(", Вых.сигн.: ");
    for (int d = 1; d <= g.columns(); ++d)
        if (!g.cell(row, d).empty())
            s += ROUTER_OUT_NAME(g.OUT[size_t(d - 1)]) + QLatin1Char('_') + ROUTER_CELL_TEXT(g, row, d) +
                QStringLiteral("; ");
    return s;
}

// --- Listing ---

namespace {

// The row's single output number as shown, or 0 when the cell holds several.
int singleNumber(const TRouterGrid& g, int row, int column)
{
    const TRouterCell& c = g.cell(row, column);
    // An empty cell gives 0 as well. Real numbers start at 1, so 0 cannot be mistaken for one.
    if (c.size() != 1)
        return 0;
    return c.front() + (g.dopColumn(column) ? ROUTER_COMMANDS : 0);
}

// "ком. № 05" in place of everything up to and including "ПА".
QString afterPa(const QString& text)
{
    const int at = text.indexOf(QStringLiteral("ПА"));
    // Skips the two letters of "ПА" and keeps the digits after them; text without "ПА" comes back
    // unchanged.
    return at < 0 ? text : QStringLiteral("ком. № ") + text.mid(at + 2);
}

} // namespace

std::vector<TListParam> ROUTER_LISTING(const TRouterGrid& g, int firmware)
{
    std::vector<TListParam> rows;
    rows.push_back({QStringLiteral("#PR"), QStringLiteral("УСТАВКИ МОДУЛЯ МАРШРУТИЗАЦИИ"), {}, {}, {}, {}});
    rows.push_back({QStringLiteral("1"), QStringLiteral("Версия исполнения модуля"),
        firmware > 49 ? QStringLiteral("М ХАП") : QStringLiteral("М АМЮ"), {}, {}, {}});
    rows.push_back({QStringLiteral("2"), QStringLiteral("Таблица исполнения/трансляции команд:"), {}, {}, {}, {}});
    // Goes output by output, so an input row routed to several outputs is listed once under each.
    // Disabled records are not listed.
    for (int d = 1; d <= g.columns(); ++d) {
        const QString outDevice = QStringLiteral("Мод. ") + ROUTER_OUT_NAME(g.OUT[size_t(d - 1)]) + QLatin1Char(' ');
        for (int row = 0; row < g.rows();) {
            if (g.cell(row, d).empty()) {
                ++row;
                continue;
            }
            // The run goes on while the next row takes part, stays in the
            // 32-row block, and both rows name single numbers at most 1 apart.
            int last = row;
            while (last + 1 < g.rows() && !g.cell(last + 1, d).empty() &&
                (last + 1) / ROUTER_COMMANDS == row / ROUTER_COMMANDS) {
                // Looser than the grouping for the image: only this column is compared, and the
                // number may also repeat or go down by one.
                const int a = singleNumber(g, last, d), b = singleNumber(g, last + 1, d);
                if (a == 0 || b == 0 || std::abs(a - b) > 1)
                    break;
                ++last;
            }
            const QString in = QStringLiteral("Мод. ") + ROUTER_IN_NAME(g.inCode(row)) + QLatin1Char(' ') +
                afterPa(ROUTER_ROW_NAME(g, row));
            const QString out = outDevice + afterPa(ROUTER_CELL_TEXT(g, row, d));
            if (last == row) {
                rows.push_back({{}, in + QStringLiteral(" --->"), out, {}, {}, {}});
            } else {
                // The end of the range is numbered like ROUTER_ROW_NAME does it, 33 and up for
                // DEV_DOP, to match the start.
                const int j = last % ROUTER_COMMANDS;
                const int lastCommand = g.inCode(last) == DEV_DOP ? j + 33 : j + 1;
                rows.push_back({{}, in + QStringLiteral("..") + two(lastCommand) + QStringLiteral(" --->"),
                    out + QStringLiteral("..") + two(singleNumber(g, last, d)), {}, {}, {}});
            }
            // Continues after the whole run, so no row is listed twice for the same output.
            row = last + 1;
        }
    }
    return rows;
}

void LISTING_PARAM(const TRouterGrid& g, int firmware, TListing& out)
{
    for (const TListParam& p : ROUTER_LISTING(g, firmware))
        out.PRINTLISTPARAM_TBL(p);
}
