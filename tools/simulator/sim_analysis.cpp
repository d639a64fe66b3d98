/*
 * Supplies the changing measurements of the simulated stations by writing calculated values into
 * the memory images that the caller passes in. Reads come through dspRead and ramRead, which
 * refresh spectra, the readiness flag and link counters at the moment of the request. Writes come
 * through dspWritten and controlWritten, which start a recording or set the test tones. Kept
 * between calls are each station's poll count and delay, the stripe count and the number of
 * counter reads. DSP addresses count 16-bit words, so a byte offset is twice the address.
 */
#include "sim_analysis.h"

#include "exchange/catalogue.h"
#include "model/records_channel.h"
#include "sim_frames.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace {

// The history takes 8 channels of 128 samples, 1024 or 0x400 words, and so ends exactly where the
// part after the trigger begins. Changing HISTORY means moving that start as well.
constexpr uint16_t OSC_HISTORY_AT = 0xD000;
constexpr uint16_t OSC_POST_AT = 0xD400;
// Exclusive: the last word written is 0xFF83.
constexpr int OSC_END = 0xFF84;
constexpr int HISTORY = 128; // samples per channel before the trigger
constexpr int FILTERS = 40;
constexpr int STRIPE_MAX_BYTES = 248;
constexpr uint8_t TEST_COMMAND = 0x14;

// Stores the low 16 bits, low byte first, so -2 becomes FE FF. Words outside the image are
// dropped, which lets callers fill fixed areas without checking its size.
void putWord(QByteArray& dsp, int word, int v)
{
    const int at = 2 * word;
    if (at < 0 || at + 1 >= dsp.size())
        return;
    dsp[at] = char(uint8_t(v));
    dsp[at + 1] = char(uint8_t(uint32_t(v) >> 8));
}

// Does not check the length; callers must. The result is unsigned, 0 to 65535.
int getWord(const QByteArray& b, int byteAt)
{
    return uint8_t(b[byteAt]) | uint8_t(b[byteAt + 1]) << 8;
}

// The four test registers: amplitude 1, F1 / 10, amplitude 2, F2 / 10.
void putTones(QByteArray& dsp, int a1, int f1, int a2, int f2)
{
    putWord(dsp, DSP_REG_TX + 0, a1);
    putWord(dsp, DSP_REG_TX + 1, f1 / 10);
    putWord(dsp, DSP_REG_TX + 2, a2);
    putWord(dsp, DSP_REG_TX + 3, f2 / 10);
}

} // namespace

// Depends on nothing but its arguments, so a test can calculate the expected recording. Negative j
// is allowed and means samples before the trigger.
int16_t SIM_OSC_SAMPLE(int channel, int j)
{
    // The remainder of a negative number is negative in C++; adding 8 and taking it again brings
    // -1 to 7. The phase below is treated likewise.
    const int c = ((channel % 8) + 8) % 8;
    const double amplitude = 2000.0 + 1000.0 * c;
    const int period = 32 * (c / 4 + 1) + 8 * (c % 4); // 32, 40, 48, 56, 64, 72, 80, 88
    const int phase = ((j % period) + period) % period;
    const double x = double(phase) / period; // 0…1 over one period
    double v = 0;
    switch (c % 4) {
    case 0: // sine
        v = std::sin(2 * std::numbers::pi * x);
        break;
    case 1: // square
        v = x < 0.5 ? 1.0 : -1.0;
        break;
    case 2: // triangle
        v = x < 0.5 ? 4 * x - 1 : 3 - 4 * x;
        break;
    default: // saw tooth
        v = 2 * x - 1;
        break;
    }
    return int16_t(std::lround(amplitude * v));
}

void TSimAnalysis::setReadyDelay(uint8_t station, int polls)
{
    // Every negative count becomes -1, the value for never ready.
    st_[station].delay = std::max(polls, -1);
}

int TSimAnalysis::readyDelay(uint8_t station) const
{
    const auto it = st_.find(station);
    // Uses find because this method is const and must not create an entry; an unknown station
    // reports the default delay.
    return it == st_.end() ? TStation{}.delay : it->second.delay;
}

void TSimAnalysis::setFaults(const TSimAnalysisFaults& f)
{
    faults_ = f;
    // Restarts the count, so the first fault falls on the Nth stripe after this call.
    stripes_ = 0;
}

void TSimAnalysis::log(const QString& t) const
{
    if (log_)
        log_(t);
}

int TSimAnalysis::level(uint16_t base, int i, qint64 nowMs, int hi, int lo)
{
    // Without usable settings both thresholds are replaced together, so they stay a matching pair.
    if (hi <= 0) {
        hi = 7500;
        lo = 6000;
    }
    if (base == DSP_GIST_1) {
        if (i == SIM_SWING_FILTER) {
            // Across both thresholds and back every 10 s.
            const double t = double(nowMs % SIM_SWING_PERIOD_MS) / SIM_SWING_PERIOD_MS;
            // With 7500 and 6000 the middle is 6750 and the swing 1500, so the level runs from
            // 5250 to 8250 and crosses both. The minimum swing of a tenth of hi keeps it moving
            // when the thresholds are equal.
            const double mid = (hi + lo) / 2.0;
            const double swing = std::max(hi - lo, hi / 10);
            return std::max(0, int(std::lround(mid + swing * std::sin(2 * std::numbers::pi * t))));
        }
        // A hill around filter 8.
        return int(std::lround(hi * (0.12 + 0.4 * std::exp(-((i - 8) * (i - 8)) / 18.0))));
    }
    // For hi = 7500 this gives 600 to 1500 in steps of five filters, and the last formula falls
    // from 4125 at filter 0 to 615 at filter 39.
    if (base == DSP_GIST_2)
        return int(std::lround(hi * (0.08 + 0.03 * (i % 5))));
    // Section В: falling from the first filter to the last.
    return std::max(0, int(std::lround(hi * (0.55 - 0.012 * i))));
}

// Returns bytes of its own only for a shifted stripe. In the other cases it returns nullopt, after
// updating dsp where the request calls for it.
std::optional<QByteArray> TSimAnalysis::dspRead(
    uint8_t station, QByteArray& dsp, const TSimRequest& r, qint64 nowMs, const QByteArray& prmBlock)
{
    if (r.START == DSP_OSC_READY) {
        TStation& s = st_[station];
        // Decided before the poll is counted: a delay of 1 answers 0 once and then 1, a delay of 0
        // answers 1 at once.
        const bool ready = s.delay >= 0 && s.polls >= s.delay;
        if (!ready)
            ++s.polls;
        putWord(dsp, DSP_OSC_READY, ready ? 1 : 0);
        return std::nullopt;
    }
    if (station == STATION_BU) {
        for (uint16_t base : {DSP_GIST_1, DSP_GIST_2, DSP_GIST_2_SECT}) {
            // Only a read that starts exactly at a section's base recalculates it; one starting
            // further in finds the values of the last refresh.
            if (r.START != base)
                continue;
            int hi = 0, lo = 0;
            if (size_t(prmBlock.size()) >= TParamTchPrm::SIZE) {
                TParamTchPrm p;
                p.load(reinterpret_cast<const uint8_t*>(prmBlock.constData()));
                hi = p.POROG_PA_OSN_HI;
                lo = p.POROG_PA_OSN_LO;
            }
            for (int i = 0; i < FILTERS; ++i) {
                const int v = level(base, i, nowMs, hi, lo);
                putWord(dsp, base + 2 * i, v / 2); // the filter's own output
                putWord(dsp, base + 2 * i + 1, v);
            }
        }
    }
    const bool stripe = r.START >= OSC_HISTORY_AT && r.COUNT <= STRIPE_MAX_BYTES;
    // Stripes are counted only while the fault is on; with 3, the third, sixth and ninth are
    // shifted.
    if (stripe && faults_.STRIPE_SHIFT_EVERY > 0 && ++stripes_ % faults_.STRIPE_SHIFT_EVERY == 0) {
        const int from = std::clamp(int(r.START) + faults_.STRIPE_SHIFT, 0, 0xFFFF);
        log(QStringLiteral("fault: the stripe at %1 answered with the words at %2")
                .arg(r.START, 4, 16, QLatin1Char('0'))
                .arg(from, 4, 16, QLatin1Char('0')));
        // The start counts words and COUNT bytes. Near the end of the image mid() returns less, so
        // the answer is filled with zero bytes to the length asked for.
        return dsp.mid(2 * from, r.COUNT).leftJustified(r.COUNT, 0, true);
    }
    return std::nullopt;
}

void TSimAnalysis::record(QByteArray& dsp, int channels)
{
    // The history interleaves all 8 channels whatever was ordered: word 9 is channel 1 at j =
    // -127.
    for (int i = 0; i < 8 * HISTORY; ++i)
        putWord(dsp, OSC_HISTORY_AT + i, SIM_OSC_SAMPLE(i % 8, i / 8 - HISTORY));
    // Also protects the loop below from dividing by zero.
    if (channels < 1)
        return;
    // Here only the ordered channels alternate: with 3 of them, word 7 is channel 1 at j = 2.
    for (int q = 0; OSC_POST_AT + q < OSC_END; ++q)
        putWord(dsp, OSC_POST_AT + q, SIM_OSC_SAMPLE(q % channels, q / channels));
}

void TSimAnalysis::dspWritten(uint8_t station, QByteArray& dsp, const TSimRequest& r)
{
    // The channel count sits in bytes 24 and 25, so a shorter order is ignored and the previous
    // recording stays.
    if (r.START != DSP_OSC_ORDER || r.DATA.size() < 26)
        return;
    // A new recording: not ready until polled as often as the delay says.
    TStation& s = st_[station];
    s.polls = 0;
    putWord(dsp, DSP_OSC_READY, 0);
    const int channels = std::min(getWord(r.DATA, 24), 8);
    record(dsp, channels);
}

void TSimAnalysis::controlWritten(uint8_t station, QByteArray& dsp, const QByteArray& d)
{
    if (station != STATION_BU || dsp.isEmpty() || d.size() < 2 || uint8_t(d[0]) != TEST_COMMAND)
        return;
    switch (uint8_t(d[1])) {
    case 0:
        putTones(dsp, 0, 0, 0, 0);
        break;
    case 1:
        // Multiplying by 10 cancels the division in putTones, so the received words reach the
        // registers unchanged.
        if (d.size() >= 10)
            putTones(dsp, getWord(d, 2), getWord(d, 4) * 10, getWord(d, 6), getWord(d, 8) * 10);
        break;
    case 2:
        if (d.size() >= 4) {
            // The command's two tones (the guard and link tones for command 0).
            const int n = uint8_t(d[2]);
            // Command 7 gives 1100 and 1700. Bits 0 and 1 of the next byte silence the first and
            // second tone.
            const int f1 = n == 0 ? 2000 : 400 + 100 * (n % 30);
            const int f2 = n == 0 ? 3000 : 1000 + 100 * (n % 25);
            const bool off1 = d[3] & 1, off2 = d[3] & 2;
            putTones(dsp, off1 ? 0 : 6225, off1 ? 0 : f1, off2 ? 0 : 6225, off2 ? 0 : f2);
        }
        break;
    case 3:
        if (d.size() >= 3) {
            // The lowest set bit wins: 0110 gives k = 1 and 1500. With no bit set the tones are
            // switched off.
            const int bits = uint8_t(d[2]) & 0x0F;
            int k = 0;
            while (k < 4 && !(bits & (1 << k)))
                ++k;
            if (k < 4)
                putTones(dsp, 8000, 1200 + 300 * k, 0, 0);
            else
                putTones(dsp, 0, 0, 0, 0);
        }
        break;
    default:
        break;
    }
}

void TSimAnalysis::ramRead(uint8_t station, QByteArray& ram, uint16_t start)
{
    constexpr int NCHS = RAM_ADDR(VIRT_PAGE_NCHS, 0);
    if ((station != STATION_BU && station != STATION_BMK) || start != NCHS || ram.size() < NCHS + 15)
        return;
    TContext_nchs n;
    n.load(reinterpret_cast<const uint8_t*>(ram.constData() + NCHS));
    ++nchsReads_;
    // The counters advance per read, not with time, and the casts let them wrap around to 0.
    n.COUNTKADR_RX = uint16_t(n.COUNTKADR_RX + 25);
    n.COUNTKADR_TX = uint16_t(n.COUNTKADR_TX + 25);
    // The read count is shared by both stations, so the error falls on every seventh read of the
    // two together.
    if (nchsReads_ % 7 == 0)
        n.ERR_RX = uint16_t(n.ERR_RX + 1);
    n.COUNT_LINK_BMK = uint8_t(n.COUNT_LINK_BMK + 1);
    uint8_t b[TContext_nchs::SIZE];
    n.store(b);
    ram.replace(NCHS, int(TContext_nchs::SIZE), reinterpret_cast<const char*>(b), int(TContext_nchs::SIZE));
}
