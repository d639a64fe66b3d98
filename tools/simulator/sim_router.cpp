#include "sim_router.h"
#include "events/event.h"
#include "model/codes.h"
#include "modules/indication.h"
#include "modules/routing.h"
#include <optional>

namespace {

QByteArray image(std::initializer_list<int> bytes)
{
    QByteArray b;
    for (int v : bytes)
        b.append(char(uint8_t(v)));
    return b;
}

const char* faultText(TRecordFault f)
{
    switch (f) {
    case TRecordFault::UNTERMINATED:
        return "runs into the end of the table";
    case TRecordFault::SHORT:
        return "is shorter than 5 bytes";
    case TRecordFault::LONG:
        return "is longer than 23 bytes";
    case TRecordFault::HALF_TARGET:
        return "ends in half a target";
    case TRecordFault::INPUT:
        return "names an input beyond the input list";
    case TRecordFault::COMMAND:
        return "has a command run outside 1…32";
    case TRecordFault::OUTPUT:
        return "names an output beyond the output list";
    case TRecordFault::OUT_COMMAND:
        return "has an output command run outside 1…32";
    }
    return "is malformed";
}

// The last command a source switched on, unless its last entry is not a command-on.
std::optional<int> activeCommand(const std::vector<TSimEvent>& events, uint8_t source)
{
    for (auto it = events.rbegin(); it != events.rend(); ++it) {
        if (it->SOURCE != source)
            continue;
        if ((it->TIP & EV_COM_PA) && it->CODE == EVENT_ON_PA && it->DATA >= 1 && it->DATA <= 64)
            return int(it->DATA);
        return std::nullopt;
    }
    return std::nullopt;
}

void light(QByteArray& indik, int block, int lamp)
{
    const int at = LAMP_OFFSET(block);
    if (at < 0 || lamp < 1 || lamp > N_BLOCK_LAMPS)
        return;
    const int bit = lamp - 1;
    indik[at + bit / 8] = char(uint8_t(indik[at + bit / 8]) | (1 << (bit % 8)));
}

// Router input and output blocks of a routing device code 1…10.
int routerInBlock(int code)
{
    return code == DEV_DOP ? 34 : 8 + code - 1;
}
int routerOutBlock(int code)
{
    return code == DEV_DOP ? 35 : 17 + code - 1;
}

} // namespace

QByteArray SIM_ROUTER_DEFAULT()
{
    QByteArray t = image({1, 6, 7, 9, 0, 1, 6, 7, 9, 0}); // inputs and outputs: Вх, ЦК, ОК1, ПРМ / ПРД
    // Вх c → ПРД c, one record per command as the front panel stores them.
    for (int c = 1; c <= ROUTER_COMMANDS; ++c)
        t += image({1, c, 1, 4, c, 0});
    t += image({4, 1, 8, 1, 1, 2, 1, 0}); // ПРМ 1…8 → Вых 1…8 and ЦК 1…8
    t += image({4, 9, 1, 3, 5, 3, 9, 0}); // ПРМ 9 → ОК1 5 and ОК1 9
    t += image({3, 1, 4, 2, 9, 0});       // ОК1 1…4 → ЦК 9…12
    t += image({0});                      // end
    return t;                             // 225 bytes: two pages
}

QString SIM_ROUTER_REFUSAL(const QByteArray& table)
{
    // The terminal keeps the table and its checksum word in 1000 bytes.
    if (table.size() > ROUTER_WRITE_TABLE_MAX)
        return QStringLiteral("routing table of %1 bytes: with its checksum word over %2")
            .arg(table.size())
            .arg(ROUTER_TABLE_MAX);
    const TRouterDecode d = DECODE_ROUTER(table);
    if (!d.OK)
        return QStringLiteral("routing table: %1").arg(d.WHY);
    if (!d.TABLE.SKIPPED.empty())
        return QStringLiteral("routing table: a record %1 (%2 bad records)")
            .arg(QString::fromUtf8(faultText(d.TABLE.SKIPPED.front().FAULT)))
            .arg(d.TABLE.SKIPPED.size());
    if (!d.TABLE.END)
        return QStringLiteral("routing table without its end record");
    if (d.TABLE.USED != table.size())
        return QStringLiteral("routing table with %1 bytes after its end record").arg(table.size() - d.TABLE.USED);
    return {};
}

QByteArray SIM_INDIK(const std::vector<TSimEvent>& events, const QByteArray& table)
{
    QByteArray indik(int(SIZE_INDIK), 0);
    const TRouterDecode d = DECODE_ROUTER(table);
    const TRouterTable& t = d.TABLE;

    // The receiver's command enters the router and leaves at every target.
    if (const std::optional<int> k = activeCommand(events, MOD_PRM_TCH)) {
        const int code = *k > ROUTER_COMMANDS ? DEV_DOP : DEV_PRM;
        const int c = *k > ROUTER_COMMANDS ? *k - ROUTER_COMMANDS : *k;
        light(indik, routerInBlock(code), c);
        for (const TRouterRecord& r : d.OK ? t.RECORDS : std::vector<TRouterRecord>{}) {
            if (r.DISABLED || t.IN[size_t(r.IN - 1)] != code || c < r.FIRST || c >= r.FIRST + r.LENGTH)
                continue;
            for (const TRouterTarget& tg : r.TARGETS) {
                const int out = t.OUT[size_t(tg.OUT - 1)];
                const int n = tg.N + (c - r.FIRST);
                light(indik, routerOutBlock(out), n);
                if (out <= 8) // the output device sends it on
                    light(indik, 26 + out - 1, n);
            }
        }
    }
    // The transmitter's command leaves the router and came in where the table says.
    if (const std::optional<int> k = activeCommand(events, MOD_PRD_TCH)) {
        const int code = *k > ROUTER_COMMANDS ? DEV_DOP : DEV_PRM;
        const int n = *k > ROUTER_COMMANDS ? *k - ROUTER_COMMANDS : *k;
        light(indik, routerOutBlock(code), n);
        for (const TRouterRecord& r : d.OK ? t.RECORDS : std::vector<TRouterRecord>{}) {
            if (r.DISABLED)
                continue;
            for (const TRouterTarget& tg : r.TARGETS) {
                if (t.OUT[size_t(tg.OUT - 1)] != code || n < tg.N || n >= tg.N + r.LENGTH)
                    continue;
                const int in = t.IN[size_t(r.IN - 1)];
                const int c = r.FIRST + (n - tg.N);
                light(indik, routerInBlock(in), c);
                if (in <= 8) // the input device received it
                    light(indik, in - 1, c);
            }
        }
    }
    return indik;
}
