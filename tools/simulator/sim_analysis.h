#pragma once
// What the simulated terminal's signal processors show the analysis windows:
//   the recorder - an order ("wrStartOsc") builds a recording in the DSP memory:
//                  the pre-trigger history interleaved over 8 channels from
//                  0xD000, then the ordered channels interleaved from 0xD400,
//                  every channel a waveform of its own (SIM_OSC_SAMPLE); the
//                  readiness word at 0xCFFF turns 1 after a settable number
//                  of polls per station (or never);
//   the detector levels of the receiver's filter batteries (0xB902, 0xBA02,
//                  0xB982: word 2i + 1 is the level of filter i), different
//                  per section, one filter of section А swinging across the
//                  receiver's thresholds with a period of 10 s;
//   the transmitter's test registers at 0xB81C, following the test writes and
//                  cleared by "wrOffTest";
//   the low-frequency link counters, counting up as they are read.
// A fault answers every Nth stripe with the words of another start.
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>

struct TSimRequest;

// Sample j of channel c (j < 0: the history before the trigger): channel 0 a
// sine, 1 a square wave, 2 a triangle, 3 a saw tooth, then again with other
// periods and amplitudes, so each channel is told apart at a glance.
int16_t SIM_OSC_SAMPLE(int channel, int j);

// The swinging filter of section А and its period.
inline constexpr int SIM_SWING_FILTER = 2;
inline constexpr qint64 SIM_SWING_PERIOD_MS = 10000;

struct TSimAnalysisFaults {
    int STRIPE_SHIFT_EVERY = 0; // every Nth stripe answered from another start (0: off)
    int STRIPE_SHIFT = 124;     // by this many words
};

class TSimAnalysis {
public:
    // Polls answered "not ready" after an order before the recording is
    // ready; -1: never ready.
    void setReadyDelay(uint8_t station, int polls);
    int readyDelay(uint8_t station) const;
    void setFaults(const TSimAnalysisFaults& f);
    void setLog(std::function<void(const QString&)> log) { log_ = std::move(log); }

    // A read of the DSP memory: brings what it covers up to date and returns
    // the answer when it is not simply the memory (the stripe fault).
    // prmBlock: the receiver's settings block (its thresholds).
    std::optional<QByteArray> dspRead(
        uint8_t station, QByteArray& dsp, const TSimRequest& r, qint64 nowMs, const QByteArray& prmBlock);
    // A write to the DSP memory has been stored.
    void dspWritten(uint8_t station, QByteArray& dsp, const TSimRequest& r);
    // A control register write (function 76).
    void controlWritten(uint8_t station, QByteArray& dsp, const QByteArray& data);
    // A read of host RAM from `start`.
    void ramRead(uint8_t station, QByteArray& ram, uint16_t start);

    // The detector level of filter i of the battery at `base` at a time.
    static int level(uint16_t base, int i, qint64 nowMs, int hi, int lo);

private:
    struct TStation {
        int delay = 1;
        int polls = 0;
    };
    void record(QByteArray& dsp, int channels);
    void log(const QString& t) const;

    std::map<uint8_t, TStation> st_;
    TSimAnalysisFaults faults_;
    int stripes_ = 0;
    int nchsReads_ = 0;
    std::function<void(const QString&)> log_;
};
