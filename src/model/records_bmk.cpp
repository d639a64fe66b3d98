/*
 * Turns the records of the auxiliary module and its slot blocks into packed bytes and back, one
 * field at a time in wire order. TBmkRecordIo's load and store wrap a buffer of SIZE bytes in a
 * reader or writer and call these bodies; LOAD_ACCEPTED first pads a short answer with zeros, so a
 * read can take the full record whatever the answer's length. Each read and its write must name
 * the same fields in the same order and widths, or a record stored back no longer matches what was
 * loaded. No body checks values or checksums: KS travels as an ordinary word, and BMK_BLOCK_BYTES
 * computes it after the store.
 */
#include "model/records_bmk.h"
#include <cstring>

// The fields before KS take 4 + 2 + 2 + 1 + 1 = 10 bytes, so a 10-byte answer ends just before KS,
// which then comes from the zero padding.
void TParamBmkPrd::read(TByteReader& r)
{
    FPRD = r.i32();
    FP1 = r.u16();
    FP2 = r.u16();
    INVSPEC1 = r.u8();
    INVSPEC2 = r.u8();
    KS = r.u16();
}

void TParamBmkPrd::write(TByteWriter& w) const
{
    w.i32(FPRD);
    w.u16(FP1);
    w.u16(FP2);
    w.u8(INVSPEC1);
    w.u8(INVSPEC2);
    w.u16(KS);
}

void TParamBmkPrm::read(TByteReader& r)
{
    FPRM = r.i32();
    FP1 = r.u16();
    FP2 = r.u16();
    REG_CONTROL = r.u16();
    MODE = r.u8();
    KU_NCH = r.u8();
    KS = r.u16();
}

void TParamBmkPrm::write(TByteWriter& w) const
{
    w.i32(FPRM);
    w.u16(FP1);
    w.u16(FP2);
    w.u16(REG_CONTROL);
    w.u8(MODE);
    w.u8(KU_NCH);
    w.u16(KS);
}

void TCoefBmkPrm::read(TByteReader& r)
{
    r.bytes(COEF.data(), COEF.size());
    K1 = r.u16();
    K2 = r.u16();
}

void TCoefBmkPrm::write(TByteWriter& w) const
{
    w.bytes(COEF.data(), COEF.size());
    w.u16(K1);
    w.u16(K2);
}

void TPorogBmkPrm::read(TByteReader& r)
{
    POROG1 = r.u16();
    POROG2 = r.u16();
}

void TPorogBmkPrm::write(TByteWriter& w) const
{
    w.u16(POROG1);
    w.u16(POROG2);
}

void TIzmBmkPrm::read(TByteReader& r)
{
    for (uint16_t& v : W)
        v = r.u16();
    TAIL = r.u8();
}

void TIzmBmkPrm::write(TByteWriter& w) const
{
    for (uint16_t v : W)
        w.u16(v);
    w.u8(TAIL);
}

namespace {

uint16_t readBigEndian(TByteReader& r)
{
    // The high byte needs its own statement: the operands of | have no fixed evaluation order, so
    // two u8 calls in one expression could swap the bytes. Bytes 0x12, 0x34 give 0x1234.
    const uint16_t hi = r.u8();
    return uint16_t(hi << 8 | r.u8());
}

void writeBigEndian(TByteWriter& w, uint16_t v)
{
    w.u8(uint8_t(v >> 8));
    w.u8(uint8_t(v));
}

} // namespace

// A 45-byte answer ends exactly after ILUMSR (offset 44), so EMPTY_BYTES and BITS_LATCH, at
// offsets 45 and 49, load as zeros. A field inserted before them would shift that boundary.
void TContext_um::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE = r.u8();
    CONDITION = r.u8();
    ALARM = r.u16();
    WARN = r.u16();
    r.bytes(BITS.data(), BITS.size());
    TLUM = r.u8();
    EPZ = r.u8();
    ENZ = r.u8();
    // Both resistance words are loaded as they stand, whatever VERSION says; rlin() picks one and
    // swaps it if needed. Old-software bytes 0x12, 0x34 sit in RLIN2 as 0x3412 and come out of
    // rlin() as 0x1234. Swapping here as well would undo that.
    RLIN1 = r.u16();
    RLIN2 = r.u16();
    ULUM = r.u16();
    ILUM = r.u8();
    UO = r.u8();
    FREQV1 = readBigEndian(r);
    FREQV2 = readBigEndian(r);
    ULF = r.u16();
    ILF1 = r.u8();
    ILF2 = r.u8();
    FREQ = r.u16();
    EPP = r.u8();
    EPN = r.u8();
    IPP = r.u8();
    IPN = r.u8();
    EP = r.u8();
    EN = r.u8();
    IP = r.u8();
    IN_ = r.u8();
    DIAPEP = r.u8();
    ULUMSR = r.u16();
    ILUMSR = r.u8();
    r.bytes(EMPTY_BYTES.data(), EMPTY_BYTES.size());
    r.bytes(BITS_LATCH.data(), BITS_LATCH.size());
}

void TContext_um::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE);
    w.u8(CONDITION);
    w.u16(ALARM);
    w.u16(WARN);
    w.bytes(BITS.data(), BITS.size());
    w.u8(TLUM);
    w.u8(EPZ);
    w.u8(ENZ);
    w.u16(RLIN1);
    w.u16(RLIN2);
    w.u16(ULUM);
    w.u8(ILUM);
    w.u8(UO);
    // These two words are held as values, so they must go out through the helper that mirrors the
    // read; w.u16 would reverse their bytes.
    writeBigEndian(w, FREQV1);
    writeBigEndian(w, FREQV2);
    w.u16(ULF);
    w.u8(ILF1);
    w.u8(ILF2);
    w.u16(FREQ);
    w.u8(EPP);
    w.u8(EPN);
    w.u8(IPP);
    w.u8(IPN);
    w.u8(EP);
    w.u8(EN);
    w.u8(IP);
    w.u8(IN_);
    w.u8(DIAPEP);
    w.u16(ULUMSR);
    w.u8(ILUMSR);
    w.bytes(EMPTY_BYTES.data(), EMPTY_BYTES.size());
    w.bytes(BITS_LATCH.data(), BITS_LATCH.size());
}

// A one-byte answer sets DEVPOWER and clears the other fields, so a zero further on may mean "not
// answered" rather than a setting. KS is filled from the answer only when all 9 bytes came.
void TParam_um::read(TByteReader& r)
{
    DEVPOWER = r.u8();
    DEVTYPEUM = r.u8();
    DEVTYPELF = r.u8();
    DEVTYPEPN = r.u8();
    DEVVENTON = r.u8();
    DEVTXONLY = r.u8();
    DEVTERM = r.u8();
    KS = r.u16();
}

void TParam_um::write(TByteWriter& w) const
{
    w.u8(DEVPOWER);
    w.u8(DEVTYPEUM);
    w.u8(DEVTYPELF);
    w.u8(DEVTYPEPN);
    w.u8(DEVVENTON);
    w.u8(DEVTXONLY);
    w.u8(DEVTERM);
    w.u16(KS);
}

void TKoef_um::read(TByteReader& r)
{
    KVOLT = r.f32();
    KAMPER = r.f32();
}

void TKoef_um::write(TByteWriter& w) const
{
    w.f32(KVOLT);
    w.f32(KAMPER);
}

bool operator==(const TKoef_um& a, const TKoef_um& b)
{
    // Comparing bit patterns also makes 0.0f and -0.0f differ, and two NaNs match only if their
    // bits are identical.
    return std::memcmp(&a.KVOLT, &b.KVOLT, sizeof(float)) == 0 && std::memcmp(&a.KAMPER, &b.KAMPER, sizeof(float)) == 0;
}

// The 32-bit fields start at offset 10, after 4 single bytes and 3 words, so they are not aligned
// to 4; going field by field keeps the compiler's struct padding out of the packed layout.
void TContext_vch1::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE = r.u8();
    CONDITION = r.u8();
    ALARM = r.u16();
    WARN = r.u16();
    STATE_VCH2 = r.u16();
    FGET1 = r.i32();
    FGET2 = r.i32();
    FDISKR = r.i32();
    FDISKR_I = r.i32();
    DOPUSK = r.i32();
    DFDISKR = r.i32();
}

void TContext_vch1::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE);
    w.u8(CONDITION);
    w.u16(ALARM);
    w.u16(WARN);
    w.u16(STATE_VCH2);
    w.i32(FGET1);
    w.i32(FGET2);
    w.i32(FDISKR);
    w.i32(FDISKR_I);
    w.i32(DOPUSK);
    w.i32(DFDISKR);
}

void TParam_vch1::read(TByteReader& r)
{
    FGET1 = r.i32();
    FGET2 = r.i32();
    FDISKR = r.i32();
    KS = r.u16();
}

void TParam_vch1::write(TByteWriter& w) const
{
    w.i32(FGET1);
    w.i32(FGET2);
    w.i32(FDISKR);
    w.u16(KS);
}

void TContext_vch2::read(TByteReader& r)
{
    TIP = r.u8();
    VERSION = r.u8();
    MODE = r.u8();
    CONDITION = r.u8();
    ALARM = r.u16();
    WARN = r.u16();
    DATE = r.u8();
    MONTH = r.u8();
    YEAR = r.u8();
    U_PRM = r.u16();
}

void TContext_vch2::write(TByteWriter& w) const
{
    w.u8(TIP);
    w.u8(VERSION);
    w.u8(MODE);
    w.u8(CONDITION);
    w.u16(ALARM);
    w.u16(WARN);
    w.u8(DATE);
    w.u8(MONTH);
    w.u8(YEAR);
    w.u16(U_PRM);
}

// KS sits at offset 7, after one 32-bit field and three bytes; a 7-byte answer therefore leaves it
// 0.
void TParam_vch2::read(TByteReader& r)
{
    FPRM = r.i32();
    TIPPRM = r.u8();
    KOEF_1 = r.u8();
    KOEF_2 = r.u8();
    KS = r.u16();
}

void TParam_vch2::write(TByteWriter& w) const
{
    w.i32(FPRM);
    w.u8(TIPPRM);
    w.u8(KOEF_1);
    w.u8(KOEF_2);
    w.u16(KS);
}
