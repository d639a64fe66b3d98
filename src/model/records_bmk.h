#pragma once
// The records of the auxiliary command module and of the blocks in its slots:
// its transmitter, receiver, receiver coefficients, thresholds and meter, and
// the amplifier ("УМ") and high-frequency ("ВЧ1", "ВЧ2") blocks. Every record
// keeps every byte it is loaded from (reserved and unused bytes included), so
// a record stored back gives the bytes it was loaded from.
//
// ACCEPTED_SIZES lists the answer lengths that replace a record: the bytes a
// read asks for (settings blocks are read without their checksum word), the
// full record, and the shorter answers of older firmware. An answer of an
// accepted length shorter than the record fills the record's head and zeroes
// its tail; an answer of any other length leaves the record as it was.
#include "model/records.h"
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// load/store of a record in terms of its read/write.
template <class D>
struct TBmkRecordIo {
    void load(const uint8_t* b)
    {
        TByteReader r(b, D::SIZE);
        static_cast<D*>(this)->read(r);
    }
    void store(uint8_t* b) const
    {
        TByteWriter w(b, D::SIZE);
        static_cast<const D*>(this)->write(w);
    }
    friend bool operator==(const TBmkRecordIo&, const TBmkRecordIo&) = default;
};

// Takes an answer into rec when its length n is one of `accepted`: the record
// is rebuilt from the answer's bytes followed by zeros. False, rec untouched,
// for any other length.
template <class R>
bool LOAD_ACCEPTED(R& rec, std::span<const size_t> accepted, const uint8_t* data, size_t n)
{
    if (std::find(accepted.begin(), accepted.end(), n) == accepted.end() || (n > 0 && data == nullptr))
        return false;
    std::array<uint8_t, R::SIZE> buf{};
    std::copy_n(data, std::min(n, R::SIZE), buf.begin());
    rec.load(buf.data());
    return true;
}
template <class R>
bool LOAD_ACCEPTED(R& rec, const uint8_t* data, size_t n)
{
    return LOAD_ACCEPTED(rec, std::span<const size_t>(R::ACCEPTED_SIZES), data, n);
}

// --- The module itself -----------------------------------------------------

// The module's state ("rdContext_bmk") is a TContext; its settings block
// ("rdParam_bmk") is TParam_bmk. Both are answered whole.
inline constexpr std::array<size_t, 1> CONTEXT_BMK_ACCEPTED_SIZES = {TContext::SIZE};
inline constexpr std::array<size_t, 1> PARAM_BMK_ACCEPTED_SIZES = {TParam_bmk::SIZE};

// Transmitter block (block 31): read as 10 bytes, written as 12.
struct TParamBmkPrd : TBmkRecordIo<TParamBmkPrd> {
    static constexpr size_t SIZE = 12;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {10, SIZE};
    int32_t FPRD = 0;     // carrier, Hz
    uint16_t FP1 = 0;     // sub-carrier of sub-channel 1, Hz
    uint16_t FP2 = 0;     // sub-carrier of sub-channel 2, Hz
    uint8_t INVSPEC1 = 0; // bit 0: channel 1 inverse; other bits kept
    uint8_t INVSPEC2 = 0; // bit 0: channel 2 inverse; other bits kept
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParamBmkPrd&, const TParamBmkPrd&) = default;
};
static_assert(TParamBmkPrd::SIZE == 4 + 2 + 2 + 1 + 1 + 2);

// Receiver block (block 32): read as 12 bytes, written as 14.
struct TParamBmkPrm : TBmkRecordIo<TParamBmkPrm> {
    static constexpr size_t SIZE = 14;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {12, SIZE};
    static constexpr uint16_t INV_CH1 = 1;
    static constexpr uint16_t INV_CH2 = 2;
    static constexpr uint8_t MODE_SHIFT = 8; // shifted receive band
    int32_t FPRM = 0;
    uint16_t FP1 = 0;
    uint16_t FP2 = 0;
    uint16_t REG_CONTROL = 0; // INV_CH1, INV_CH2; other bits kept
    uint8_t MODE = 0;         // receive path mode, MODE_SHIFT
    uint8_t KU_NCH = 0;       // gain steps: output 1 low nibble, output 2 high nibble
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParamBmkPrm&, const TParamBmkPrm&) = default;
};
static_assert(TParamBmkPrm::SIZE == 4 + 2 + 2 + 2 + 1 + 1 + 2);

// Coefficient of one receiver (blocks 33 and 34): the code as a 24-bit value,
// low byte first, in COEF[0…2]; COEF[3] is kept as read (0 on the terminal).
// K1 and K2 are the module's own and go back as they were read.
struct TCoefBmkPrm : TBmkRecordIo<TCoefBmkPrm> {
    static constexpr size_t SIZE = 8;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    std::array<uint8_t, 4> COEF{};
    uint16_t K1 = 0;
    uint16_t K2 = 0;

    uint32_t code() const { return uint32_t(COEF[0]) | uint32_t(COEF[1]) << 8 | uint32_t(COEF[2]) << 16; }
    // Sets bytes 0…2 from the low 24 bits of code; byte 3 becomes 0.
    void setCode(uint32_t code) { COEF = {uint8_t(code), uint8_t(code >> 8), uint8_t(code >> 16), 0}; }
    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TCoefBmkPrm&, const TCoefBmkPrm&) = default;
};
static_assert(TCoefBmkPrm::SIZE == 4 + 2 + 2);

// Alarm thresholds (block 35): the least signal level of receivers 1 and 2, mV.
struct TPorogBmkPrm : TBmkRecordIo<TPorogBmkPrm> {
    static constexpr size_t SIZE = 4;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint16_t POROG1 = 0;
    uint16_t POROG2 = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TPorogBmkPrm&, const TPorogBmkPrm&) = default;
};
static_assert(TPorogBmkPrm::SIZE == 2 + 2);

// The receiver meter ("rdIzmBmkPrm", host RAM page 6): six words, low byte
// first, and one byte after them. Which words carry the squared sensor
// values depends on the module's firmware (see auxiliary/bmk_prm.h).
struct TIzmBmkPrm : TBmkRecordIo<TIzmBmkPrm> {
    static constexpr size_t SIZE = 13;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    std::array<uint16_t, 6> W{};
    uint8_t TAIL = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TIzmBmkPrm&, const TIzmBmkPrm&) = default;
};
static_assert(TIzmBmkPrm::SIZE == 6 * 2 + 1);

// --- Line amplifier "УМ" ----------------------------------------------------

// The amplifier's state. Amplifiers below software 2.0 answer 45 bytes
// (SIZE_CONTEXT_15: no spare bytes and no latched bits).
//
// Byte order: ULUMSR, FREQ, ULF, ULUM and the line resistance are kept here as
// the words read low byte first; from software 2.0 on (VERSION ≥ 20) that is
// their value, before 2.0 the terminal sends them high byte first and the
// accessors below swap them. FREQV1 and FREQV2 are always sent high byte first
// and are kept as their value. The line resistance and current sit at
// different offsets before and from 2.0 (RLIN1/ILF1 from 2.0, RLIN2/ILF2 before).
struct TContext_um : TBmkRecordIo<TContext_um> {
    static constexpr size_t SIZE = 53;
    static constexpr size_t SIZE_CONTEXT_15 = 45;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {SIZE_CONTEXT_15, SIZE};
    static constexpr uint8_t VERSION_20 = 20; // software 2.0 (VERPOMORE15)
    uint8_t TIP = 0;
    uint8_t VERSION = 0; // software version × 10
    uint8_t MODE = 0;
    uint8_t CONDITION = 0;
    uint16_t ALARM = 0;
    uint16_t WARN = 0;
    std::array<uint8_t, 4> BITS{};
    uint8_t TLUM = 0;
    uint8_t EPZ = 0;
    uint8_t ENZ = 0;
    uint16_t RLIN1 = 0;
    uint16_t RLIN2 = 0;
    uint16_t ULUM = 0;
    uint8_t ILUM = 0;
    uint8_t UO = 0;
    uint16_t FREQV1 = 0; // high byte first on the wire
    uint16_t FREQV2 = 0; // high byte first on the wire
    uint16_t ULF = 0;
    uint8_t ILF1 = 0;
    uint8_t ILF2 = 0;
    uint16_t FREQ = 0;
    uint8_t EPP = 0;
    uint8_t EPN = 0;
    uint8_t IPP = 0;
    uint8_t IPN = 0;
    uint8_t EP = 0;
    uint8_t EN = 0;
    uint8_t IP = 0;
    uint8_t IN_ = 0;
    uint8_t DIAPEP = 0;
    uint16_t ULUMSR = 0;
    uint8_t ILUMSR = 0;
    std::array<uint8_t, 4> EMPTY_BYTES{};
    std::array<uint8_t, 4> BITS_LATCH{};

    bool newSoftware() const { return VERSION >= VERSION_20; }
    // The version-dependent words as values.
    uint16_t ulumsr() const { return byVersion(ULUMSR); }
    uint16_t freq() const { return byVersion(FREQ); }
    uint16_t ulf() const { return byVersion(ULF); }
    uint16_t rlin() const { return newSoftware() ? RLIN1 : swap(RLIN2); }
    uint8_t ilf() const { return newSoftware() ? ILF1 : ILF2; }
    // The latched bits exist from software 2.0 on; an older amplifier's
    // context has none, and its "latched" view shows the current bits.
    const std::array<uint8_t, 4>& latchedBits() const { return newSoftware() ? BITS_LATCH : BITS; }

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_um&, const TContext_um&) = default;

private:
    static uint16_t swap(uint16_t v) { return uint16_t((v >> 8) | (v << 8)); }
    uint16_t byVersion(uint16_t v) const { return newSoftware() ? v : swap(v); }
};
static_assert(TContext_um::SIZE == 49 + 4);
static_assert(TContext_um::SIZE_CONTEXT_15 == 45);

// The amplifier's settings: read as 7 bytes (software 2.0 on; older software
// answers fewer, down to a single byte), written as 9.
struct TParam_um : TBmkRecordIo<TParam_um> {
    static constexpr size_t SIZE = 9;
    static constexpr std::array<size_t, 8> ACCEPTED_SIZES = {1, 2, 3, 4, 5, 6, 7, SIZE};
    uint8_t DEVPOWER = 0;
    uint8_t DEVTYPEUM = 0;
    uint8_t DEVTYPELF = 0;
    uint8_t DEVTYPEPN = 0;
    uint8_t DEVVENTON = 0;
    uint8_t DEVTXONLY = 0;
    uint8_t DEVTERM = 0;
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_um&, const TParam_um&) = default;
};
static_assert(TParam_um::SIZE == 7 + 2);

// A sensor coefficient pair of the amplifier as it travels ("rdCoefUm_um",
// "rdCoefLf_um" and their writes): voltage then current, IEEE singles.
struct TKoef_um : TBmkRecordIo<TKoef_um> {
    static constexpr size_t SIZE = 8;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    float KVOLT = 0.0f;
    float KAMPER = 0.0f;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    // Bitwise, so that a NaN read from the terminal compares equal to itself.
    friend bool operator==(const TKoef_um& a, const TKoef_um& b);
};
static_assert(TKoef_um::SIZE == 4 + 4);

// The coefficient of the module's second receiver as "rdKoef_prm2" answers it:
// the head of the module's settings block (two bytes, kept as read) and the
// coefficient × 100.
struct TKoefPrm2 : TBmkRecordIo<TKoefPrm2> {
    static constexpr size_t SIZE = 4;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    std::array<uint8_t, 2> HEAD{};
    uint16_t K100 = 0;

    void read(TByteReader& r)
    {
        r.bytes(HEAD.data(), HEAD.size());
        K100 = r.u16();
    }
    void write(TByteWriter& w) const
    {
        w.bytes(HEAD.data(), HEAD.size());
        w.u16(K100);
    }
    friend bool operator==(const TKoefPrm2&, const TKoefPrm2&) = default;
};
static_assert(TKoefPrm2::SIZE == 2 + 2);

// --- High-frequency blocks "ВЧ1" and "ВЧ2" ---------------------------------

struct TContext_vch1 : TBmkRecordIo<TContext_vch1> {
    static constexpr size_t SIZE = 34;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t TIP = 0;
    uint8_t VERSION = 0;
    uint8_t MODE = 0;
    uint8_t CONDITION = 0;
    uint16_t ALARM = 0;
    uint16_t WARN = 0;
    uint16_t STATE_VCH2 = 0;
    int32_t FGET1 = 0;
    int32_t FGET2 = 0;
    int32_t FDISKR = 0;
    int32_t FDISKR_I = 0;
    int32_t DOPUSK = 0;
    int32_t DFDISKR = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_vch1&, const TContext_vch1&) = default;
};
static_assert(TContext_vch1::SIZE == 4 + 3 * 2 + 6 * 4);

// Read as 12 bytes, written as 14.
struct TParam_vch1 : TBmkRecordIo<TParam_vch1> {
    static constexpr size_t SIZE = 14;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {12, SIZE};
    int32_t FGET1 = 0;
    int32_t FGET2 = 0;
    int32_t FDISKR = 0;
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_vch1&, const TParam_vch1&) = default;
};
static_assert(TParam_vch1::SIZE == 3 * 4 + 2);

struct TContext_vch2 : TBmkRecordIo<TContext_vch2> {
    static constexpr size_t SIZE = 13;
    static constexpr std::array<size_t, 1> ACCEPTED_SIZES = {SIZE};
    uint8_t TIP = 0;
    uint8_t VERSION = 0;
    uint8_t MODE = 0;
    uint8_t CONDITION = 0;
    uint16_t ALARM = 0;
    uint16_t WARN = 0;
    uint8_t DATE = 0;
    uint8_t MONTH = 0;
    uint8_t YEAR = 0;
    uint16_t U_PRM = 0; // quadrature receive level, mV

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TContext_vch2&, const TContext_vch2&) = default;
};
static_assert(TContext_vch2::SIZE == 4 + 2 * 2 + 3 + 2);

// Read as 7 bytes, written as 9.
struct TParam_vch2 : TBmkRecordIo<TParam_vch2> {
    static constexpr size_t SIZE = 9;
    static constexpr std::array<size_t, 2> ACCEPTED_SIZES = {7, SIZE};
    static constexpr uint8_t TIPPRM_SHIFT = 0x10;  // "Смещение +6 кГц"
    static constexpr uint8_t TIPPRM_INVERT = 0x80; // "Инверсия спектра"
    static constexpr uint8_t TIPPRM_MODE = 0x6F;   // the other bits: reception mode index
    int32_t FPRM = 0;                              // carrier receive frequency, Hz
    uint8_t TIPPRM = 0;
    uint8_t KOEF_1 = 0; // high-frequency gain index
    uint8_t KOEF_2 = 0; // low-frequency gain index
    uint16_t KS = 0;

    void read(TByteReader& r);
    void write(TByteWriter& w) const;
    friend bool operator==(const TParam_vch2&, const TParam_vch2&) = default;
};
static_assert(TParam_vch2::SIZE == 4 + 3 + 2);

// The bytes a settings block is sent as: its record with the checksum word
// over the bytes before it, which is also stored back into rec.KS.
template <class R>
std::array<uint8_t, R::SIZE> BMK_BLOCK_BYTES(R& rec)
{
    std::array<uint8_t, R::SIZE> b{};
    rec.store(b.data());
    rec.KS = SET_KSUM(R::SIZE, b.data());
    return b;
}
