// The link engine's costs per frame: the checksum, sending a request through
// the tick, parsing the largest answer byte by byte, and a whole request cycle.
#include "link/crc16.h"
#include "link/link_mb.h"
#include "link/scripted_transport.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

QByteArray answerFrame(uint8_t station, uint8_t func, int length)
{
    QByteArray b;
    b.append(char(station));
    b.append(char(func));
    b.append(char(length >> 8));
    b.append(char(length & 0xFF));
    for (int i = 0; i < length; ++i)
        b.append(char(i * 13));
    const uint16_t c = uint16_t(~CRC16(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
    b.append(char(c >> 8));
    b.append(char(c & 0xFF));
    return b;
}

struct Bench {
    TLink_mb link;
    TScriptedTransport wire;
    int answered = 0;
    explicit Bench(QByteArray answer)
    {
        wire.setRecording(false);
        if (answer.isEmpty())
            wire.setSilent(true);
        else
            wire.setResponder([answer](const QByteArray&) { return answer; });
        link.SET_TRANSPORT_OVERRIDE(&wire);
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
    }
    TRequest_bus request(TMode_operate mode, uint16_t count)
    {
        TRequest_bus r;
        r.ID = QStringLiteral("rdBench");
        r.MODE = mode;
        r.ADRESS = 1;
        r.CODE_FUNC = mode == moRead ? 73 : 67;
        r.COUNT_BYTE = count;
        r.COUNT_IN_WAITE = 5;
        r.ONEVENT_REQ = [this](bool& Ok) {
            if (Ok) { // a write: fill the frame
                for (uint16_t i = 0; i < 64; ++i)
                    link.WRITEDATA(i, uint8_t(i));
            } else {
                ++answered;
            }
        };
        return r;
    }
};

void BM_Crc16(benchmark::State& state)
{
    std::vector<uint8_t> data(size_t(state.range(0)), 0xA5);
    for (auto _ : state)
        benchmark::DoNotOptimize(CRC16(data.data(), data.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_Crc16)->Arg(64)->Arg(4096);

// A 64-byte write: callback fill, header, CRC, send and its log record.
void BM_SendRequestFrame(benchmark::State& state)
{
    Bench b({});
    const TRequest_bus r = b.request(moWrite, 64);
    for (auto _ : state) {
        b.link.CLEARREQ();
        b.link.WRITE_REQ(r);
        b.link.OPERATE_MODBUS();
    }
}
BENCHMARK(BM_SendRequestFrame);

// The largest answer the buffer holds (4091 data bytes), parsed byte by byte.
void BM_ReceiveLargestAnswer(benchmark::State& state)
{
    const QByteArray answer = answerFrame(1, 73, SIZEBUF - 5);
    Bench b(answer);
    const TRequest_bus r = b.request(moRead, SIZEBUF - 5);
    for (auto _ : state) {
        state.PauseTiming();
        b.link.CLEARREQ();
        b.link.WRITE_REQ(r);
        b.link.OPERATE_MODBUS(); // sends; the answer is now waiting
        state.ResumeTiming();
        b.link.OPERATE_MODBUS(); // reads and parses it
    }
    if (b.answered != int(state.iterations()))
        state.SkipWithError("answer not accepted");
    state.SetBytesProcessed(int64_t(state.iterations()) * answer.size());
}
BENCHMARK(BM_ReceiveLargestAnswer);

// Queue, send, receive a 64-byte answer, call back and complete.
void BM_FullRequestCycle(benchmark::State& state)
{
    Bench b(answerFrame(1, 73, 64));
    const TRequest_bus r = b.request(moRead, 64);
    for (auto _ : state) {
        b.link.WRITE_REQ(r);
        b.link.OPERATE_MODBUS(); // send
        b.link.OPERATE_MODBUS(); // receive, callback
        b.link.OPERATE_MODBUS(); // complete
    }
    if (b.answered != int(state.iterations()))
        state.SkipWithError("answer not accepted");
}
BENCHMARK(BM_FullRequestCycle);

} // namespace

// main() comes from benchmark_main, linked by the bench program.
