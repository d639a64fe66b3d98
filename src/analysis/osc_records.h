#pragma once
// The oscillogram recorder's packed records: one beam (TRegistrator_luch,
// 55 bytes) and the recorder order (TBlank_osc, 58 bytes), the 28-byte order
// payload sent with "wrStartOsc", and the checks every loader applies to
// beams and orders read from a file before anything is set up from them.
#include "exchange/slots.h"
#include "model/bytes.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstddef>
#include <cstdint>

inline constexpr int OSC_CHANNELS = 8;         // recorder channels 0…7
inline constexpr int OSC_BEAMS = 9;            // eight beams and the trigger channel (entry 8)
inline constexpr int OSC_TRIGGER = 8;          // REGISTR_LUCH[8]
inline constexpr int OSC_VIEWS = 4;            // graph views 0…3
inline constexpr int OSC_CURVES = 8;           // curve slots of a view
inline constexpr int OSC_MAX_WORDS = 7182;     // words after the trigger over all channels
inline constexpr int OSC_HISTORY_WORDS = 1024; // pre-trigger history: 128 per channel over 8
inline constexpr int OSC_HISTORY = 128;        // history samples per channel
inline constexpr int OSC_TOTAL_WORDS = 58480;  // RD_OSC_TOTAL
inline constexpr int OSC_BEAM_SAMPLES = 32768; // a beam's sample buffer
inline constexpr int OSC_NAME_MAX = 40;
inline constexpr double OSC_BASE_TD = 0.03125; // ms per sample at the base rate (32 per ms)
inline constexpr int OSC_ORDER_PAYLOAD = 28;

enum TOscSyncMode : uint16_t { SYNC_AUTO = 0, SYNC_RISE = 1, SYNC_FALL = 2 };

// One beam: a recorded signal shown as one curve.
struct TRegistrator_luch {
    static constexpr size_t SIZE = 55;
    uint16_t ADDR_LUTCH = 0;             // 0: slot unused
    int32_t NUM_GRAPH = 0;               // graph view 0…3
    int32_t NUM_LUCH = 0;                // curve slot of the view
    std::array<uint8_t, 41> NAME_LUCH{}; // length byte + 40 characters, kept as stored
    uint32_t COL = 0;                    // 0x00BBGGRR

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    // The name as text: UTF-8 when the stored bytes are UTF-8, else Windows-1251.
    QString name() const;
    // Stores the name as UTF-8, cut at a character boundary within 40 bytes;
    // the bytes after it are zeroed.
    void setName(const QString& name);
    bool used() const { return ADDR_LUTCH != 0; }
    // The fields a beam that is set up relies on: a view 0…3, a curve 0…7 and
    // a name of at most 40 bytes.
    bool valid() const;
    friend bool operator==(const TRegistrator_luch&, const TRegistrator_luch&) = default;
};
static_assert(TRegistrator_luch::SIZE == 2 + 4 + 4 + 41 + 4);

// The recorder order.
struct TBlank_osc {
    static constexpr size_t SIZE = 58;
    std::array<uint16_t, OSC_CHANNELS> ADDR_LUTCH{}; // from channel 0 up; unused 0
    uint16_t ADDR_SYNC = 0;
    uint16_t MODE_SYNC = SYNC_AUTO;
    uint16_t POROG_PUSK = 0;
    uint16_t DIV_FD = 0;                         // the recorder keeps every (DIV_FD + 1)-th sample
    uint16_t NUM_CH = 0;                         // channels in use, 0…8
    std::array<int32_t, OSC_CHANNELS> ARR_IND{}; // settings-dialog slot of each channel

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    void load(const uint8_t* b)
    {
        TByteReader r(b, SIZE);
        read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, SIZE);
        write(w);
    }
    // The 14 words of "wrStartOsc": the channel addresses, trigger address,
    // mode, threshold, decimation, channel count and a zero word.
    QByteArray payload() const;
    // Time per stored sample in ms.
    double td() const { return (double(DIV_FD) + 1.0) * OSC_BASE_TD; }
    // Channel count 0…8, trigger mode 0…2 and the dialog slot of every
    // channel in use 0…7.
    bool valid() const;
    friend bool operator==(const TBlank_osc&, const TBlank_osc&) = default;
};
static_assert(TBlank_osc::SIZE == 8 * 2 + 5 * 2 + 8 * 4);

// A cleared order: no channels, the given trigger address and decimation,
// threshold 1500.
TBlank_osc clearedOrder(uint16_t addrSync, uint16_t divFd);

using TOscBeams = std::array<TRegistrator_luch, OSC_BEAMS>;
void readBeams(TByteReader& r, TOscBeams& b);
void writeBeams(TByteWriter& w, const TOscBeams& b);

// Little-endian doubles of the state files.
double readDouble(TByteReader& r);
void writeDouble(TByteWriter& w, double v);
