/*
 * Plans a default routing table from device-tree names and the configuration. DEFAULT_ROUTER_PLAN
 * first builds the input and output device lists, then turns the configured channels into
 * positions in those lists, and last adds records that refer to devices by these positions. The
 * lists must therefore be complete before any record is made, and their order must not change
 * afterwards. Candidates that fail the range or record checks end up as messages in DROPPED.
 */
#include "modules/routing_plan.h"
#include <algorithm>

namespace {

bool has(const QStringList& names, const QString& name)
{
    return names.contains(name);
}

// Matches part of a name, so "ВХ" finds both "ВХ1" and "ВХ16_2". It does not find "ВЫХ1", where
// another letter stands between the two, so inputs and outputs stay apart.
bool contains(const QStringList& names, const QString& part)
{
    return std::any_of(names.begin(), names.end(), [&part](const QString& n) { return n.contains(part); });
}

// 1-based position of a device in a list, 0 when absent.
uint8_t position(const std::vector<uint8_t>& list, uint8_t code)
{
    // Code 0 is how the channel functions below report no device; it must give position 0, which
    // makes the planner skip the record.
    if (code == 0)
        return 0;
    const auto it = std::find(list.begin(), list.end(), code);
    // Records count devices from 1: in the list {2, 3, 6} code 6 has position 3.
    return it == list.end() ? 0 : uint8_t(it - list.begin() + 1);
}

// The discrete module of slot k (1…4) of a family: 16 commands when "ВХ16_k"
// (or "ВЫХ16_k") is listed, 8 when "ВХk" ("ВЫХk") is, none otherwise. Names
// are matched whole: "ВХ1" must not be found inside "ВХ16_2".
struct TModule {
    int slot;
    int size;
    QString name;
};
std::vector<TModule> modules(const QStringList& names, const QString& family)
{
    std::vector<TModule> out;
    for (int k = 1; k <= 4; ++k) {
        const QString wide = family + QStringLiteral("16_") + QString::number(k);
        const QString narrow = family + QString::number(k);
        // The 16-command name wins when a slot is listed under both names, so a slot yields one
        // module at most.
        if (has(names, wide))
            out.push_back({k, 16, wide});
        else if (has(names, narrow))
            out.push_back({k, 8, narrow});
    }
    return out;
}

bool digitalChannel(const TFormulars& f)
{
    return f[4].TIP == I_SDH || f[4].TIP == I_BR || f[5].TIP == I_SDH || f[6].TIP == I_SDH;
}

// A device list: modules, ports, digital channel, optical channels, the voice channel.
std::vector<uint8_t> deviceList(const TRouterPlanInput& in, const QString& module, const QString& voice)
{
    const QStringList& ifs = *in.interfaces;
    std::vector<uint8_t> list;
    // The same DEV_IN code stands for the input modules in the IN list and for the output modules
    // in the OUT list.
    if (contains(ifs, module))
        list.push_back(DEV_IN);
    const bool cs3 = has(ifs, QStringLiteral("ЦС3")), cs4 = has(ifs, QStringLiteral("ЦС4"));
    // Firmware is the version times ten, so 36 is 3.6. Below it each port block adds its own pair,
    // and "ЦС4" alone gives {4, 5}; from 3.6 on either block adds all four ports.
    if (in.firmware < 36) {
        if (cs3)
            list.insert(list.end(), {2, 3});
        if (cs4)
            list.insert(list.end(), {4, 5});
    } else if (cs3 || cs4) {
        list.insert(list.end(), {2, 3, 4, 5});
    }
    if (has(ifs, QStringLiteral("ЦК SDH")) || digitalChannel(in.param.SETFORMULAR))
        list.push_back(6);
    if (has(ifs, QStringLiteral("БОИ")))
        list.insert(list.end(), {7, 8});
    if (has(*in.parameters, voice))
        list.push_back(DEV_PRM);
    return list;
}

QString commands(int first, int length)
{
    // Both ends are included: first 17 with length 16 reads "17…32".
    return length == 1 ? QString::number(first) : QStringLiteral("%1…%2").arg(first).arg(first + length - 1);
}

} // namespace

uint8_t MAIN_CHANNEL_DEVICE(uint8_t chMain)
{
    switch (chMain) {
    case CHANNEL_VCH: // "ВЧ"
    case CHANNEL_NCH:
        return DEV_PRM;
    case CHANNEL_OK1:
        return 7;
    case CHANNEL_DK1: // "Цифровой"
        return 6;
    default:
        return 0;
    }
}

uint8_t RETRANS_DEVICE(uint8_t chTrans, const TFormulars& formulars)
{
    switch (chTrans) {
    case DS_RETRANS: // "Цифровой": the ports of the first "ЦС-ПА" block
        // The block at index 2 takes precedence, so index 3 matters only when the former is of
        // another kind.
        if (formulars[2].TIP == I_CS)
            return 2;
        if (formulars[3].TIP == I_CS)
            return 4;
        return 0;
    case OK_RETRANS: // "ОК2"
        return 8;
    default:
        return 0;
    }
}

QByteArray TRouterPlan::image(bool fill) const
{
    return ROUTER_IMAGE(IN, OUT, fill ? RECORDS : std::vector<TRouterRecord>{});
}

std::optional<TRouterPlan> DEFAULT_ROUTER_PLAN(const TRouterPlanInput& in)
{
    if (!in.interfaces || !in.parameters)
        return std::nullopt;
    TRouterPlan plan;
    plan.IN = deviceList(in, QStringLiteral("ВХ"), QStringLiteral("ТЧ ПРМ"));
    plan.OUT = deviceList(in, QStringLiteral("ВЫХ"), QStringLiteral("ТЧ ПРД"));
    const int nIn = int(plan.IN.size()), nOut = int(plan.OUT.size());

    auto add = [&](const QString& what, uint8_t inPos, int first, int length, uint8_t outPos, int n) {
        TRouterRecord r;
        r.IN = inPos;
        // Clamping keeps the narrow fields from wrapping round; the range test below still uses
        // the unclamped numbers.
        r.FIRST = uint8_t(std::clamp(first, 0, 255));
        r.LENGTH = uint8_t(std::clamp(length, 0, 127));
        r.TARGETS.push_back({outPos, uint8_t(std::clamp(n, 0, 255))});
        // The last command is first + length - 1. A 16-command input module in slot 3 starts at (3
        // - 1) * 16 + 1 = 33 and ends at 48, beyond 32, so it is reported and not added.
        if (first + length - 1 > ROUTER_COMMANDS || n + length - 1 > ROUTER_COMMANDS || RECORD_FAULT(r, nIn, nOut)) {
            plan.DROPPED << QStringLiteral("%1: команды входа %2, выхода %3 вне диапазона 1…%4 — запись не создана")
                                .arg(what, commands(first, length), commands(n, length))
                                .arg(ROUTER_COMMANDS);
            return;
        }
        plan.RECORDS.push_back(std::move(r));
    };

    const TParam& p = in.param;
    const uint8_t prdMain = position(plan.OUT, MAIN_CHANNEL_DEVICE(p.PA_PRD.CH_MAIN));
    // The transmitter is a destination, so its main channel is looked up in OUT and its
    // retransmission source in IN. For the receiver the two lists swap roles.
    const uint8_t prdTrans = position(plan.IN, RETRANS_DEVICE(p.PA_PRD.CH_TRANS, p.SETFORMULAR));
    const uint8_t prmMain = position(plan.IN, MAIN_CHANNEL_DEVICE(p.PA_PRM.CH_MAIN));
    const uint8_t prmTrans = position(plan.OUT, RETRANS_DEVICE(p.PA_PRM.CH_TRANS, p.SETFORMULAR));
    const uint8_t inModules = position(plan.IN, DEV_IN);
    const uint8_t outModules = position(plan.OUT, DEV_IN);

    // Input modules into the transmitter, each module's commands after the
    // previous module's.
    if (inModules && prdMain) {
        int m = 0;
        for (const TModule& mod : modules(*in.interfaces, QStringLiteral("ВХ"))) {
            // Inputs are numbered by slot, transmitter commands by order of presence. With "ВХ1"
            // and "ВХ3" listed, inputs 1…8 and 17…24 go to commands 1…8 and 9…16.
            add(mod.name, inModules, (mod.slot - 1) * mod.size + 1, mod.size, prdMain, m * mod.size + 1);
            ++m;
        }
    }
    // Retransmission into the transmitter.
    if (prdTrans && prdMain)
        add(QStringLiteral("Трансляция ПРД"), prdTrans, 1, ROUTER_COMMANDS, prdMain, 1);
    // The receiver into the output modules.
    if (prmMain && outModules) {
        int m = 0;
        for (const TModule& mod : modules(*in.interfaces, QStringLiteral("ВЫХ"))) {
            // Below firmware 5.0 the outputs are numbered by slot, later by order of presence.
            // With "ВЫХ1" and "ВЫХ3" the second module takes receiver commands 9…16 to outputs
            // 17…24 before 5.0 and to 9…16 from then on.
            const int n = in.firmware < 50 ? (mod.slot - 1) * mod.size + 1 : m * mod.size + 1;
            add(mod.name, prmMain, m * mod.size + 1, mod.size, outModules, n);
            ++m;
        }
    }
    // The receiver into the retransmission interface.
    if (prmMain && prmTrans)
        add(QStringLiteral("Трансляция ПРМ"), prmMain, 1, ROUTER_COMMANDS, prmTrans, 1);
    return plan;
}
