// The exchange against a paced line: the link talks over TCP to the simulated
// terminal with its wire model (57600 baud, 12 bits a byte, 2 ms turnaround)
// and each run is reported as a ratio to its own wire time, the bytes both
// ways at 208 µs each plus the turnaround per request. The simulator runs on a
// thread of its own, or is the one named by LARGON_SIM_TCP=host:port (see
// bench/wire_ratios.sh, which starts largon-sim for it). The link runs here
// as in the program: answers taken as they arrive, waits kept by the tick.
#include "events/event.h"
#include "exchange/catalogue.h"
#include "link/link_mb.h"
#include "model/codes.h"
#include "sim_server.h"
#include "sim_terminal.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <future>
#include <memory>
#include <sys/resource.h>
#include <vector>

namespace {

constexpr int BAUD = 57600;
constexpr int TURNAROUND_US = 2000;
constexpr double BYTE_US = 1e6 * 12 / BAUD;
constexpr int JOURNAL_EVENTS = 10000;

QCoreApplication& app()
{
    static int argc = 1;
    static char name[] = "largon_bench";
    static char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        new QCoreApplication(argc, argv); // lives as long as the program
    return *QCoreApplication::instance();
}

// n journal entries one second apart (commands, their ends, clock synchronisation).
void addJournal(TSimTerminal& t, int n)
{
    const qint64 t0 = t.terminalTimeMs() - qint64(n) * 1000;
    for (int i = 0; i < n; ++i) {
        const qint64 at = t0 + qint64(i) * 1000;
        switch (i % 4) {
        case 0:
            t.addEvent({at, MOD_PRM_TCH, EV_COM_PA, EVENT_ON_PA, uint8_t(1 + i % 32), QByteArray("\x01\x00", 2)});
            break;
        case 1:
            t.addEvent({at, MOD_PRM_TCH, EV_COM_PA, 15, 0, {}});
            break;
        case 2:
            t.addEvent({at, EV_SOURCE_PUI, EV_SYS, 3, 0, {}});
            break;
        default:
            t.addEvent({at, EV_SOURCE_PUI, EV_SYS, 4, 0, {}});
            break;
        }
    }
}

// The simulated terminal on its own thread and event loop, as largon-sim
// --baud 57600 --journal 10000 --event-period 0 would serve it.
class SimThread : public QThread {
public:
    quint16 start()
    {
        std::future<quint16> port = port_.get_future();
        QThread::start();
        return port.get();
    }
    ~SimThread() override
    {
        quit();
        wait();
    }

protected:
    void run() override
    {
        TSimTerminal terminal;
        terminal.setEventPeriod(0);
        addJournal(terminal, JOURNAL_EVENTS);
        TSimTcpServer server(terminal);
        server.setWire({BAUD, 12, TURNAROUND_US});
        server.listen(QHostAddress::LocalHost, 0, nullptr);
        port_.set_value(server.port());
        exec();
    }

private:
    std::promise<quint16> port_;
};

// One link on the paced line, with the bytes and requests of each run counted.
struct Line {
    TLink_mb link;
    TReq_mb req{&link};
    std::unique_ptr<SimThread> sim;
    int requests = 0;
    int64_t bytes = 0;
    bool failed = false;

    Line()
    {
        app();
        QString host = QStringLiteral("127.0.0.1"), port;
        const QByteArray external = qgetenv("LARGON_SIM_TCP");
        if (!external.isEmpty()) {
            const QString where = QString::fromLatin1(external);
            host = where.section(QLatin1Char(':'), 0, -2);
            port = where.section(QLatin1Char(':'), -1);
        } else {
            sim = std::make_unique<SimThread>();
            port = QString::number(sim->start());
        }
        link.SETMODE_IO(IOTCP);
        link.TCPADDR = host;
        link.TCPPORT = port;
        link.BAUD = BAUD;
        link.SETUP_COM();
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
        link.SETTIMERPOLLING(30);
        link.SET_LINK(true);
        link.OnEvent_Err = [this](bool&) { failed = true; };
    }
    ~Line() { link.CLOSE_COM(); }

    bool ok() const { return link.ISOPEN(); }
    // Counts a frame sent and its answer (the whole answer frame is in).
    void count()
    {
        const TRequest_bus e = link.READ_REQ();
        ++requests;
        bytes += 8 + (e.MODE == moRead ? 0 : e.COUNT_BYTE) + link.CURRENT_COUNT();
    }
    double wireMs() const { return (double(bytes) * BYTE_US + double(requests) * TURNAROUND_US) / 1000.0; }
    void reset()
    {
        requests = 0;
        bytes = 0;
        failed = false;
    }
    // Runs the event loop until done() holds (or 120 s pass, a failed run);
    // the link's tick wakes it at least every polling period.
    void runUntil(const std::function<bool()>& done)
    {
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        while (!done() && !failed && t.elapsed() < 120000)
            loop.processEvents(QEventLoop::WaitForMoreEvents);
    }
};

// Runs `once` per iteration; manual time is the exchange's, with its wire time beside it.
void measure(benchmark::State& state, Line& line, const std::function<void()>& once)
{
    if (!line.ok()) {
        state.SkipWithError("no simulator to talk to");
        return;
    }
    double elapsedMs = 0, wireMs = 0;
    int requests = 0;
    for (auto _ : state) {
        line.reset();
        QElapsedTimer t;
        t.start();
        once();
        const double ms = double(t.nsecsElapsed()) / 1e6;
        if (line.failed) {
            state.SkipWithError("a request went unanswered");
            return;
        }
        state.SetIterationTime(ms / 1000.0);
        elapsedMs += ms;
        wireMs += line.wireMs();
        requests += line.requests;
    }
    state.counters["wire_ms"] = wireMs / double(state.iterations());
    state.counters["requests"] = double(requests) / double(state.iterations());
    state.counters["ratio"] = elapsedMs / wireMs;
}

const char* const STATUS_BATCH[] = {
    "rdContext", "rdJKI", "rdVerPui", "rdContextPui", "rdRevPui", "rdRevBu", "rdFormular"};

// The status batch, queued at once as the exchange controller queues it.
void BM_WireStatusBatch(benchmark::State& state)
{
    Line line;
    std::vector<std::unique_ptr<TReq_mb>> reqs;
    int left = 0;
    for (const char* id : STATUS_BATCH) {
        auto r = std::make_unique<TReq_mb>(&line.link);
        SET_REQ_BY_ID(*r, QString::fromLatin1(id), {.VERS_PO_PUI = 52});
        r->FDATA_REQ = [&](bool&) {
            line.count();
            --left;
        };
        reqs.push_back(std::move(r));
    }
    measure(state, line, [&] {
        left = int(reqs.size());
        for (auto& r : reqs)
            r->WRITE_REQUEST();
        line.runUntil([&] { return left == 0; });
    });
}
BENCHMARK(BM_WireStatusBatch)->UseManualTime()->Iterations(20)->Unit(benchmark::kMillisecond);

// The rack kind an interface-block identifier addresses.
uint8_t kindOf(const QString& id)
{
    const struct {
        const char* suffix;
        uint8_t tip;
    } kinds[] = {{"_boi", I_BOI}, {"_in16", I_VH16}, {"_out16", I_VIH16}, {"_in", I_VH}, {"_out", I_VIH},
        {"_sign", I_SIGN}, {"_sdh", I_SDH}, {"_ta_ats", I_AUTS}, {"_mmo", I_MMO}};
    for (const auto& k : kinds)
        if (id.contains(QLatin1String(k.suffix)))
            return k.tip;
    return 0;
}

// Every parameter block the simulated terminal holds, read once, each answer
// queueing the next read as the read-all sequence does.
std::vector<std::pair<QString, TReqArgs>> parameterReads()
{
    const TSimTerminal sim; // the same terminal as the one served
    std::vector<std::pair<QString, TReqArgs>> out;
    for (const TReqDef& d : REQ_CATALOGUE()) {
        if (d.MODE != moRead || d.CODE_FUNC != READ_DATA_HOST_EEPROM)
            continue;
        const QString id = QString::fromLatin1(d.ID);
        if (d.RULE == TStationRule::RACK_SLOT) {
            for (int s = 0; s < N_RACK_SLOTS; ++s)
                if (sim.slot(s) != 0 && sim.slot(s) == kindOf(id))
                    out.push_back({id, {.SLOT = s}});
        } else if (d.RULE == TStationRule::BMK_SLOT) {
            const int s = id.endsWith(QLatin1String("_um")) ? 0 : 2;
            if (sim.hasStation(*BMK_STATION(s)))
                out.push_back({id, {.SLOT = s}});
        } else if (d.ARGS & ARG_PAGE) {
            const TPagedBlock& b = EEPROM_BLOCK(d.BEG_ADRESS) == PAGED_ROUTER.ID ? PAGED_ROUTER : PAGED_TCH_PRD;
            for (const TPage& p : PLAN_PAGED_READ(b, int(sim.block(d.ADRESS, b.ID).size())))
                out.push_back({id, {.PAGE = EEPROM_PAGE(p.START), .COUNT = p.COUNT}});
        } else if (sim.hasStation(d.ADRESS)) {
            out.push_back({id, {}});
        }
    }
    return out;
}

void BM_WireReadEveryParameterBlock(benchmark::State& state)
{
    Line line;
    const auto reads = parameterReads();
    size_t next = 0;
    bool done = false;
    std::function<void()> queueNext = [&] {
        if (next == reads.size()) {
            done = true;
            return;
        }
        const auto& [id, args] = reads[next++];
        if (!SET_REQ_BY_ID(line.req, id, args) || !line.req.WRITE_REQUEST())
            line.failed = true;
    };
    line.req.FDATA_REQ = [&](bool&) {
        line.count();
        queueNext();
    };
    measure(state, line, [&] {
        next = 0;
        done = false;
        queueNext();
        line.runUntil([&] { return done; });
    });
    state.counters["blocks"] = double(reads.size());
}
BENCHMARK(BM_WireReadEveryParameterBlock)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The whole journal: the command that replays it, then the event pump, a full
// packet of 128 bytes asking at once for the next (a priority repeat).
void BM_WireJournal(benchmark::State& state)
{
    Line line;
    TReq_mb tail(&line.link);
    bool done = false;
    int64_t eventBytes = 0;
    tail.FDATA_REQ = [&](bool& Ok) {
        if (Ok) { // the write's payload
            line.link.WRITEDATA(0, 0xFE);
            line.link.WRITEDATA(1, 0x0D);
            line.link.WRITEDATA(2, 1);
        }
    };
    line.link.OnTicket = [&] { line.count(); };
    line.req.FDATA_REQ = [&](bool& Ok) {
        line.count();
        const int n = line.link.LENGTH_DATA_PRM();
        eventBytes += n;
        const TEventStep s = EVENT_STEP(line.link.READ_REQ().BEG_ADRESS, n);
        line.req.FBEG_ADRESS = s.NEXT_ADDR;
        Ok = s.FULL;
        done = !s.FULL;
    };
    uint16_t addr = 0;
    measure(state, line, [&] {
        done = false;
        eventBytes = 0;
        SET_REQ_BY_ID(tail, QStringLiteral("wrEventTail"));
        tail.WRITE_REQUEST();
        addr = 1; // the replay forgets the sequence numbers served before
        SET_REQ_BY_ID(line.req, QStringLiteral("rdEventBuf"), {.START = addr});
        line.req.WRITE_REQUEST();
        line.runUntil([&] { return done; });
    });
    state.counters["journal_bytes"] = double(eventBytes);
}
BENCHMARK(BM_WireJournal)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// An oscillogram of 8 channels of 897 words with the 1024 words of history,
// read in stripes of 124 words, each answer moving the same request on.
void BM_WireOscillogram8Channels(benchmark::State& state)
{
    Line line;
    constexpr int WORDS = 8 * 897 + 1024;
    int remaining = 0;
    uint16_t address = 0;
    bool done = false;
    line.req.FDATA_REQ = [&](bool& Ok) {
        line.count();
        const TStripePlan p = PLAN_STRIPE(remaining, address);
        if (!p.QUEUED) {
            done = true;
            return;
        }
        line.req.FBEG_ADRESS = p.START;
        line.req.FCOUNT_BYTE = p.COUNT;
        remaining = p.REMAINING;
        address = p.NEXT_ADDRESS;
        Ok = true;
    };
    measure(state, line, [&] {
        remaining = WORDS;
        address = 0xD000;
        done = false;
        WRITE_STRIPE_REQUEST(line.req, QStringLiteral("rdOscPrm"), remaining, address);
        line.runUntil([&] { return done; });
    });
    state.counters["stripes"] = double(line.requests); // of the last run
}
BENCHMARK(BM_WireOscillogram8Channels)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

// Idle polling as the exchange controller paces it: the status batch at most
// every 250 ms, the queue otherwise empty. Reports this thread's CPU share.
void BM_WireIdlePolling(benchmark::State& state)
{
    Line line;
    if (!line.ok()) {
        state.SkipWithError("no simulator to talk to");
        return;
    }
    std::vector<std::unique_ptr<TReq_mb>> reqs;
    for (const char* id : STATUS_BATCH) {
        auto r = std::make_unique<TReq_mb>(&line.link);
        SET_REQ_BY_ID(*r, QString::fromLatin1(id), {.VERS_PO_PUI = 52});
        r->FDATA_REQ = [&](bool&) { line.count(); };
        reqs.push_back(std::move(r));
    }
    std::optional<int64_t> last;
    int batches = 0;
    line.link.OnEmptyReq = [&] {
        const int64_t now = line.link.NOW_US();
        if (!last || now - *last >= 250'000) {
            last = now;
            ++batches;
            for (auto& r : reqs)
                r->WRITE_REQUEST();
        } else {
            line.link.EMPTY_AGAIN_AFTER(int((250'000 - (now - *last) + 999) / 1000));
        }
    };
    auto cpuUs = [] {
        rusage u{};
        getrusage(RUSAGE_THREAD, &u);
        return int64_t(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1'000'000 + u.ru_utime.tv_usec + u.ru_stime.tv_usec;
    };
    double cpuPercent = 0;
    for (auto _ : state) {
        const int64_t cpu0 = cpuUs();
        QElapsedTimer t;
        t.start();
        line.runUntil([&] { return t.elapsed() >= 10000; });
        const double ms = double(t.nsecsElapsed()) / 1e6;
        state.SetIterationTime(ms / 1000.0);
        cpuPercent = double(cpuUs() - cpu0) / 10.0 / ms;
    }
    line.link.OnEmptyReq = nullptr;
    state.counters["cpu_percent"] = cpuPercent;
    state.counters["batches_per_s"] = batches / 10.0;
}
BENCHMARK(BM_WireIdlePolling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
