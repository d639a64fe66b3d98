#pragma once
// The channel modules' blocks of the control unit: the voice-channel receiver
// and transmitter, the optical and digital channels (parallel and serial
// transmission), the input module's transmitter, the communication service,
// and the live records of the voice channel and of the low-frequency link.
//
// Each block is a packed record (model/bytes.h) that keeps every byte, so an
// archive or an answer goes back out byte for byte. A parameter block's KS is
// the 16-bit sum of the bytes before it (KS_AT); fields after KS (DELAY_ONPA,
// PA_LONG64) are outside the sum.
//
// ACCEPTED_SIZES lists the answer lengths a read may bring: the whole record,
// and the shorter records of older firmware (the voice blocks without their
// PA_LONG64 tail). loadAnswer takes exactly those and zeroes what is missing.
#include "model/bytes.h"
#include "model/codes.h"
#include "model/records.h"
#include <QByteArray>
#include <algorithm>
#include <array>

// --- Checksum and answers, for every record below ---

// The sum of the record's bytes before its KS word.
template <class R>
uint16_t recordKsum(const R& r)
{
    std::array<uint8_t, R::SIZE> b{};
    r.store(b.data());
    return KSUM(R::KS_AT + 2, b.data());
}

// Sets KS to the sum of the bytes before it.
template <class R>
void setRecordKs(R& r)
{
    r.KS = recordKsum(r);
}

// The record's bytes as they are sent or filed.
template <class R>
QByteArray recordBlock(const R& r)
{
    QByteArray b(int(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// Whether an answer of n bytes is one the record takes.
template <class R>
constexpr bool acceptsAnswerSize(size_t n)
{
    return std::find(R::ACCEPTED_SIZES.begin(), R::ACCEPTED_SIZES.end(), n) != R::ACCEPTED_SIZES.end();
}

// Replaces the record by an answer of an accepted size, the bytes a shorter
// answer leaves out set to zero. Any other size leaves the record as it was
// and gives false.
template <class R>
bool loadAnswer(R& r, const uint8_t* data, size_t n)
{
    if (!acceptsAnswerSize<R>(n))
        return false;
    std::array<uint8_t, R::SIZE> b{};
    std::copy(data, data + n, b.begin());
    r.load(b.data());
    return true;
}

// --- Voice channel ---

// Receiver block ("rdParamTchPrm"/"wrParamTchPrm"). Thresholds POROG_CS…
// POROG_HIGH and POROG_CS2…POROG_HIGH2 are 400 × 10^(dB/20); the others raw.
struct TParamTchPrm {
    static constexpr size_t SIZE = MAX_PARAM_TCH_PRM; // 113
    static constexpr size_t KS_AT = MAX_PARAM_TCH_PRM_KS - 2;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {MAX_PARAM_TCH_PRM_KS, MAX_PARAM_TCH_PRM};
    uint8_t DELAY_ONPA = 0;                 // ms
    uint8_t DELAY_PA = 0;                   // ms
    uint8_t TIPKODCOMM = 0;                 // coding variant code
    int32_t PA_LONG = 0;                    // long commands 1…32
    std::array<uint8_t, SIZE_PA> FREQ1PA{}; // number of frequency 1 of commands 1…32
    std::array<uint8_t, SIZE_PA> FREQ2PA{}; // number of frequency 2
    uint16_t POROG_CS = 0;
    uint16_t POROG_LOW = 0;
    uint16_t POROG_HIGH = 0;
    uint16_t POROG_PA_OSN_HI = 0;
    uint16_t POROG_PA_OSN_LO = 0;
    uint16_t POROG_PA_USK_HI = 0;
    uint16_t POROG_PA_USK_LO = 0;
    uint16_t POROG_BLK = 0;
    uint16_t POROG_DIS_2 = 0;
    uint16_t UOGR_A = 0;
    uint16_t KYS_A = 0;
    uint16_t UOGR_B = 0;
    uint16_t KYS_B = 0;
    uint16_t UOGR_V = 0;
    uint16_t KYS_V = 0;
    uint16_t POROG_CS2 = 0;
    uint16_t POROG_LOW2 = 0;
    uint16_t POROG_HIGH2 = 0;
    uint16_t KS = 0;
    int32_t PA_LONG64 = 0; // long commands 33…64 (bit n − 33)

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
    friend bool operator==(const TParamTchPrm&, const TParamTchPrm&) = default;
};
static_assert(TParamTchPrm::SIZE == 3 + 4 + 2 * SIZE_PA + 18 * 2 + 2 + 4);
static_assert(TParamTchPrm::KS_AT == 107);

// Transmitter block ("rdParamTchPrd"/"wrParamTchPrd", in pages of 128 bytes).
// Amplitudes: 32767 = 100 %; frequencies in tens of hertz.
struct TParamTchPrd {
    static constexpr size_t SIZE = MAX_PARAM_TCH_PRD; // 148
    static constexpr size_t KS_AT = MAX_PARAM_TCH_PRD_KS - 2;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {MAX_PARAM_TCH_PRD_KS, MAX_PARAM_TCH_PRD};
    uint8_t DELAY_PA = 0;    // ms
    uint8_t DELAY_OFFPA = 0; // ms
    uint8_t TIPKODCOMM = 0;  // coding variant code
    uint8_t T_LONG = 0;      // ms
    int32_t PA_LONG = 0;
    uint16_t AMPLKS = 0;
    uint16_t AMPLPA = 0;
    uint16_t FREQCF = 0;
    std::array<uint16_t, SIZE_PA> FREQ1PA{};
    std::array<uint16_t, SIZE_PA> FREQ2PA{};
    uint16_t KS = 0;
    int32_t PA_LONG64 = 0;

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
    friend bool operator==(const TParamTchPrd&, const TParamTchPrd&) = default;
};
static_assert(TParamTchPrd::SIZE == 4 + 4 + 3 * 2 + 2 * SIZE_PA * 2 + 2 + 4);
static_assert(TParamTchPrd::KS_AT == 142);

// Receiver context ("rdContextPrm"): the codes and levels being received.
struct TContextPRM {
    static constexpr size_t SIZE = 15;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t ACURFREQIN1 = 0;
    uint8_t ACURFREQIN2 = 0;
    uint8_t ACURRCF = 0;
    uint16_t AUROVENCF = 0;
    uint16_t APOROGCF = 0;
    uint16_t APOROGKS_SV = 0;
    uint8_t ACURRCF2 = 0;
    uint16_t AUROVENCF2 = 0;
    uint16_t APOROGCF2 = 0;
    uint8_t ACURRRZF = 0; // low nibble: protection code of group А, high: group Б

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
    friend bool operator==(const TContextPRM&, const TContextPRM&) = default;
};
static_assert(TContextPRM::SIZE == 3 * 1 + 3 * 2 + 1 + 2 * 2 + 1);

// Transmitter context ("rdContextPrd"): the tones being sent.
struct TContextPRD {
    static constexpr size_t SIZE = 6;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint16_t FREQ1 = 0; // tens of hertz
    uint16_t FREQ2 = 0; // tens of hertz
    uint16_t AMPL = 0;  // 32767 = 100 %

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
    friend bool operator==(const TContextPRD&, const TContextPRD&) = default;
};
static_assert(TContextPRD::SIZE == 3 * 2);

// The transmitter's test registers ("rdRegTx"): the two tones the test sends.
struct TRegTx {
    static constexpr size_t SIZE = 8;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint16_t AMPL1 = 0; // tone 1: raw amplitude
    uint16_t FREQ1 = 0; //   tens of hertz
    uint16_t AMPL2 = 0; // tone 2
    uint16_t FREQ2 = 0;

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
    friend bool operator==(const TRegTx&, const TRegTx&) = default;
};
static_assert(TRegTx::SIZE == 4 * 2);

// The indication context ("rdIndik"): the lamps of the command path, one
// 32-bit word per lamp block (bit i = lamp i + 1, low byte first). Words 8,
// 35, 36 and 39 belong to no block and are kept as they came. A shorter
// answer of older front panels fills the words it carries; the rest are 0.
struct TContextIndik {
    static constexpr size_t SIZE = 160;
    static constexpr size_t N_WORDS = SIZE / 4;
    static constexpr std::array<size_t, SIZE> ACCEPTED_SIZES = [] {
        std::array<size_t, SIZE> sizes{};
        for (size_t i = 0; i < SIZE; ++i)
            sizes[i] = i + 1; // 1…160
        return sizes;
    }();
    std::array<uint32_t, N_WORDS> WORDS{};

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
    friend bool operator==(const TContextIndik&, const TContextIndik&) = default;
};
static_assert(TContextIndik::SIZE == TContextIndik::N_WORDS * 4);

// Low-frequency link counters of the control unit ("rdNchs_buk") and of the
// auxiliary module ("rdNchs_bmk"; the fields marked БУК stay zero there).
struct TContext_nchs {
    static constexpr size_t SIZE = 15;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint16_t COUNTKADR_RX = 0;
    uint16_t COUNTKADR_TX = 0;
    uint16_t ERR_RX = 0;
    uint8_t ERR_TX = 0;
    uint8_t ERR_BMK_S = 0;
    uint8_t ERR_BMK_L = 0;
    uint8_t ERR_TX_SYNTEZ = 0; // БУК
    uint8_t ERR_TX_UOGIB = 0;  // БУК
    uint8_t CODE_ERR_PRM = 0;  // БУК
    uint8_t CODE_ERR_PRD = 0;  // БУК
    uint8_t COUNT_LINK_BMK = 0;
    uint8_t RESERV = 0;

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
    friend bool operator==(const TContext_nchs&, const TContext_nchs&) = default;
};
static_assert(TContext_nchs::SIZE == 3 * 2 + 9 * 1);

// --- Optical and digital channels ---

// Optical receiver: commands received over ОК1 (OK_IN) and those of the
// second optical transmitter (OS_OUT).
struct TParamOKPrm {
    static constexpr size_t SIZE = 19;
    static constexpr size_t KS_AT = 16;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    TParam32 OK_IN;
    TParam32 OS_OUT;
    uint16_t KS = 0;
    uint8_t DELAY_ONPA = 0; // ms, 1…10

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
    friend bool operator==(const TParamOKPrm&, const TParamOKPrm&) = default;
};
static_assert(TParamOKPrm::SIZE == 2 * TParam32::SIZE + 2 + 1);

// Optical transmitter, parallel transmission.
struct TParamOKPrd {
    static constexpr size_t SIZE = 18;
    static constexpr size_t KS_AT = 16;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    TParam32 OS_IN;
    TParam32 OK_OUT;
    uint16_t KS = 0;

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
    friend bool operator==(const TParamOKPrd&, const TParamOKPrd&) = default;
};
static_assert(TParamOKPrd::SIZE == 2 * TParam32::SIZE + 2);

// Serial transmission of the optical or digital transmitter.
struct TParamSerPrd {
    static constexpr size_t SIZE = 9;
    static constexpr size_t KS_AT = 7;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t TIPPRD_PA = 0; // 0 parallel, 1 serial
    uint8_t DELAY_PA = 0;
    uint8_t DELAYOFF_PA = 0;
    int32_t PA_LONG = 0;
    uint16_t KS = 0;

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
    friend bool operator==(const TParamSerPrd&, const TParamSerPrd&) = default;
};
static_assert(TParamSerPrd::SIZE == 3 + 4 + 2);

inline constexpr size_t N_DS_PORTS = 4;

// Digital receiver: the digital channel's commands and those of ports 1…4.
struct TParamDSPrm {
    static constexpr size_t SIZE = 43;
    static constexpr size_t KS_AT = 40;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    TParam32 DK_IN;
    std::array<TParam32, N_DS_PORTS> DS_OUT{};
    uint16_t KS = 0;
    uint8_t DELAY_ONPA = 0; // ms, 1…10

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
    friend bool operator==(const TParamDSPrm&, const TParamDSPrm&) = default;
};
static_assert(TParamDSPrm::SIZE == 5 * TParam32::SIZE + 2 + 1);

// Digital transmitter, parallel transmission.
struct TParamDSPrd {
    static constexpr size_t SIZE = 42;
    static constexpr size_t KS_AT = 40;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    std::array<TParam32, N_DS_PORTS> DS_IN{};
    TParam32 DK_OUT;
    uint16_t KS = 0;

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
    friend bool operator==(const TParamDSPrd&, const TParamDSPrd&) = default;
};
static_assert(TParamDSPrd::SIZE == 5 * TParam32::SIZE + 2);

// --- Input module and communication service ---

// Input module's transmitter ("ВХ ПРД").
struct TParamVh {
    static constexpr size_t SIZE = 40;
    static constexpr size_t KS_AT = 38;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    std::array<uint8_t, 4> PA_BLOCK{};    // blocked commands, byte 0 = commands 1…8
    std::array<uint8_t, SIZE_PA> TZKPA{}; // switch-on delay per command, ms
    uint8_t DELAY_PA = 0;                 // ms, at least 10
    uint8_t RESERV = 0;
    uint16_t KS = 0;

    // The four blocked-command bytes as one mask, byte 0 lowest.
    uint32_t blockMask() const
    {
        return uint32_t(PA_BLOCK[0]) | uint32_t(PA_BLOCK[1]) << 8 | uint32_t(PA_BLOCK[2]) << 16 |
            uint32_t(PA_BLOCK[3]) << 24;
    }
    void setBlockMask(uint32_t m)
    {
        for (size_t i = 0; i < PA_BLOCK.size(); ++i)
            PA_BLOCK[i] = uint8_t(m >> (8 * i));
    }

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
    friend bool operator==(const TParamVh&, const TParamVh&) = default;
};
static_assert(TParamVh::SIZE == 4 + SIZE_PA + 1 + 1 + 2);

// Communication service ("Служба СВЯЗИ").
struct TParamKd {
    static constexpr size_t SIZE = 14;
    static constexpr size_t KS_AT = 12;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t TYPEKD = 0;
    uint8_t VERKD = 0; // version × 10
    uint8_t FROM_BU_1CH = 0;
    uint8_t FROM_BU_2CH = 0;
    uint8_t TO_BU_1CH = 0;
    uint8_t TO_BU_2CH = 0;
    uint8_t CONTROL_1CH = 0;
    uint8_t CONTROL_2CH = 0;
    int32_t KOEF_ARU = 0;
    uint16_t KS = 0;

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
    friend bool operator==(const TParamKd&, const TParamKd&) = default;
};
static_assert(TParamKd::SIZE == 8 + 4 + 2);
