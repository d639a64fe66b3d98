/*
 * Packs and unpacks the channel modules' blocks field by field in wire order. Each record's load
 * and store open a reader or writer over SIZE bytes and hand it to these bodies; loadAnswer
 * zero-fills a short answer beforehand. The order here also fixes where KS lands, and it must stay
 * at the record's KS_AT, because recordKsum stores the record and sums the bytes up to that
 * offset. KS is passed through unchecked in both directions, so after editing a field the caller
 * has to run setRecordKs before sending the block.
 */
#include "model/records_channel.h"

namespace {

// N is deduced from the field, so the number of bytes moved follows the array's declared size, and
// resizing an array shifts every field after it.
template <size_t N>
void readBytes(TByteReader& r, std::array<uint8_t, N>& a)
{
    r.bytes(a.data(), N);
}
template <size_t N>
void writeBytes(TByteWriter& w, const std::array<uint8_t, N>& a)
{
    w.bytes(a.data(), N);
}
template <size_t N>
void readWords(TByteReader& r, std::array<uint16_t, N>& a)
{
    for (auto& v : a)
        v = r.u16();
}
template <size_t N>
void writeWords(TByteWriter& w, const std::array<uint16_t, N>& a)
{
    for (uint16_t v : a)
        w.u16(v);
}

} // namespace

void TParamTchPrm::read(TByteReader& r)
{
    DELAY_ONPA = r.u8();
    DELAY_PA = r.u8();
    TIPKODCOMM = r.u8();
    PA_LONG = r.i32();
    readBytes(r, FREQ1PA);
    readBytes(r, FREQ2PA);
    // The list order is the wire order: 19 words from offset 71 put POROG_CS at 71 and KS at 71 +
    // 18 × 2 = 107, which is KS_AT. Swapping two entries would still satisfy the size asserts, so
    // nothing at compile time catches it.
    for (uint16_t* v : {&POROG_CS, &POROG_LOW, &POROG_HIGH, &POROG_PA_OSN_HI, &POROG_PA_OSN_LO, &POROG_PA_USK_HI,
             &POROG_PA_USK_LO, &POROG_BLK, &POROG_DIS_2, &UOGR_A, &KYS_A, &UOGR_B, &KYS_B, &UOGR_V, &KYS_V, &POROG_CS2,
             &POROG_LOW2, &POROG_HIGH2, &KS})
        *v = r.u16();
    // This follows KS at offset 109, so the shorter 109-byte answer leaves it zero, and changing
    // it does not alter the checksum.
    PA_LONG64 = r.i32();
}

void TParamTchPrm::write(TByteWriter& w) const
{
    w.u8(DELAY_ONPA);
    w.u8(DELAY_PA);
    w.u8(TIPKODCOMM);
    w.i32(PA_LONG);
    writeBytes(w, FREQ1PA);
    writeBytes(w, FREQ2PA);
    // Values rather than pointers here, but the sequence must match the pointer list in read entry
    // for entry.
    for (uint16_t v :
        {POROG_CS, POROG_LOW, POROG_HIGH, POROG_PA_OSN_HI, POROG_PA_OSN_LO, POROG_PA_USK_HI, POROG_PA_USK_LO, POROG_BLK,
            POROG_DIS_2, UOGR_A, KYS_A, UOGR_B, KYS_B, UOGR_V, KYS_V, POROG_CS2, POROG_LOW2, POROG_HIGH2, KS})
        w.u16(v);
    w.i32(PA_LONG64);
}

// Frequency numbers are 16-bit here, unlike the single bytes of the receiver block: 14 bytes of
// head plus 2 × 64 bytes of tables put KS at 142. A 144-byte answer stops after KS and leaves
// PA_LONG64 zero.
void TParamTchPrd::read(TByteReader& r)
{
    DELAY_PA = r.u8();
    DELAY_OFFPA = r.u8();
    TIPKODCOMM = r.u8();
    T_LONG = r.u8();
    PA_LONG = r.i32();
    AMPLKS = r.u16();
    AMPLPA = r.u16();
    FREQCF = r.u16();
    readWords(r, FREQ1PA);
    readWords(r, FREQ2PA);
    KS = r.u16();
    PA_LONG64 = r.i32();
}

void TParamTchPrd::write(TByteWriter& w) const
{
    w.u8(DELAY_PA);
    w.u8(DELAY_OFFPA);
    w.u8(TIPKODCOMM);
    w.u8(T_LONG);
    w.i32(PA_LONG);
    w.u16(AMPLKS);
    w.u16(AMPLPA);
    w.u16(FREQCF);
    writeWords(w, FREQ1PA);
    writeWords(w, FREQ2PA);
    w.u16(KS);
    w.i32(PA_LONG64);
}

void TContextPRM::read(TByteReader& r)
{
    ACURFREQIN1 = r.u8();
    ACURFREQIN2 = r.u8();
    ACURRCF = r.u8();
    AUROVENCF = r.u16();
    APOROGCF = r.u16();
    APOROGKS_SV = r.u16();
    ACURRCF2 = r.u8();
    AUROVENCF2 = r.u16();
    APOROGCF2 = r.u16();
    ACURRRZF = r.u8();
}

void TContextPRM::write(TByteWriter& w) const
{
    w.u8(ACURFREQIN1);
    w.u8(ACURFREQIN2);
    w.u8(ACURRCF);
    w.u16(AUROVENCF);
    w.u16(APOROGCF);
    w.u16(APOROGKS_SV);
    w.u8(ACURRCF2);
    w.u16(AUROVENCF2);
    w.u16(APOROGCF2);
    w.u8(ACURRRZF);
}

void TContextPRD::read(TByteReader& r)
{
    FREQ1 = r.u16();
    FREQ2 = r.u16();
    AMPL = r.u16();
}

void TContextPRD::write(TByteWriter& w) const
{
    w.u16(FREQ1);
    w.u16(FREQ2);
    w.u16(AMPL);
}

// Amplitude comes before frequency for each tone, whereas TContextPRD has both frequencies first;
// the two layouts are not interchangeable.
void TRegTx::read(TByteReader& r)
{
    AMPL1 = r.u16();
    FREQ1 = r.u16();
    AMPL2 = r.u16();
    FREQ2 = r.u16();
}

void TRegTx::write(TByteWriter& w) const
{
    w.u16(AMPL1);
    w.u16(FREQ1);
    w.u16(AMPL2);
    w.u16(FREQ2);
}

void TContextIndik::read(TByteReader& r)
{
    // An answer may end inside a word: 6 bytes fill WORDS[0] and the low 16 bits of WORDS[1], and
    // the padding clears everything above.
    for (uint32_t& word : WORDS)
        word = r.u32();
}

void TContextIndik::write(TByteWriter& w) const
{
    for (uint32_t word : WORDS)
        w.u32(word);
}

void TContext_nchs::read(TByteReader& r)
{
    COUNTKADR_RX = r.u16();
    COUNTKADR_TX = r.u16();
    ERR_RX = r.u16();
    for (uint8_t* v : {&ERR_TX, &ERR_BMK_S, &ERR_BMK_L, &ERR_TX_SYNTEZ, &ERR_TX_UOGIB, &CODE_ERR_PRM, &CODE_ERR_PRD,
             &COUNT_LINK_BMK, &RESERV})
        *v = r.u8();
}

void TContext_nchs::write(TByteWriter& w) const
{
    w.u16(COUNTKADR_RX);
    w.u16(COUNTKADR_TX);
    w.u16(ERR_RX);
    for (uint8_t v :
        {ERR_TX, ERR_BMK_S, ERR_BMK_L, ERR_TX_SYNTEZ, ERR_TX_UOGIB, CODE_ERR_PRM, CODE_ERR_PRD, COUNT_LINK_BMK, RESERV})
        w.u8(v);
}

// Two 8-byte parameter groups put KS at 16. DELAY_ONPA comes after it at 18, so the delay can
// change without a new checksum.
void TParamOKPrm::read(TByteReader& r)
{
    OK_IN.read(r);
    OS_OUT.read(r);
    KS = r.u16();
    DELAY_ONPA = r.u8();
}

void TParamOKPrm::write(TByteWriter& w) const
{
    OK_IN.write(w);
    OS_OUT.write(w);
    w.u16(KS);
    w.u8(DELAY_ONPA);
}

void TParamOKPrd::read(TByteReader& r)
{
    OS_IN.read(r);
    OK_OUT.read(r);
    KS = r.u16();
}

void TParamOKPrd::write(TByteWriter& w) const
{
    OS_IN.write(w);
    OK_OUT.write(w);
    w.u16(KS);
}

void TParamSerPrd::read(TByteReader& r)
{
    TIPPRD_PA = r.u8();
    DELAY_PA = r.u8();
    DELAYOFF_PA = r.u8();
    PA_LONG = r.i32();
    KS = r.u16();
}

void TParamSerPrd::write(TByteWriter& w) const
{
    w.u8(TIPPRD_PA);
    w.u8(DELAY_PA);
    w.u8(DELAYOFF_PA);
    w.i32(PA_LONG);
    w.u16(KS);
}

// The channel's own group leads, at offset 0, then the four port groups fill 8 to 39, KS sits at
// 40 and the delay at 42.
void TParamDSPrm::read(TByteReader& r)
{
    DK_IN.read(r);
    for (auto& p : DS_OUT)
        p.read(r);
    KS = r.u16();
    DELAY_ONPA = r.u8();
}

void TParamDSPrm::write(TByteWriter& w) const
{
    DK_IN.write(w);
    for (const auto& p : DS_OUT)
        p.write(w);
    w.u16(KS);
    w.u8(DELAY_ONPA);
}

// The ports come first here and the channel's group last, at offset 32, the reverse of
// TParamDSPrm, so the two bodies cannot share one field order.
void TParamDSPrd::read(TByteReader& r)
{
    for (auto& p : DS_IN)
        p.read(r);
    DK_OUT.read(r);
    KS = r.u16();
}

void TParamDSPrd::write(TByteWriter& w) const
{
    for (const auto& p : DS_IN)
        p.write(w);
    DK_OUT.write(w);
    w.u16(KS);
}

// PA_BLOCK is kept as four bytes and blockMask assembles them: bytes 1, 0, 0, 0x80 give the mask
// 0x80000001. RESERV at offset 37 lies before KS, so it counts in the sum and has to be carried
// through.
void TParamVh::read(TByteReader& r)
{
    readBytes(r, PA_BLOCK);
    readBytes(r, TZKPA);
    DELAY_PA = r.u8();
    RESERV = r.u8();
    KS = r.u16();
}

void TParamVh::write(TByteWriter& w) const
{
    writeBytes(w, PA_BLOCK);
    writeBytes(w, TZKPA);
    w.u8(DELAY_PA);
    w.u8(RESERV);
    w.u16(KS);
}

// Eight single bytes lead, putting KOEF_ARU at offset 8 and KS at 12; the pointer list here and
// the value list in write must stay in step.
void TParamKd::read(TByteReader& r)
{
    for (uint8_t* v : {&TYPEKD, &VERKD, &FROM_BU_1CH, &FROM_BU_2CH, &TO_BU_1CH, &TO_BU_2CH, &CONTROL_1CH, &CONTROL_2CH})
        *v = r.u8();
    KOEF_ARU = r.i32();
    KS = r.u16();
}

void TParamKd::write(TByteWriter& w) const
{
    for (uint8_t v : {TYPEKD, VERKD, FROM_BU_1CH, FROM_BU_2CH, TO_BU_1CH, TO_BU_2CH, CONTROL_1CH, CONTROL_2CH})
        w.u8(v);
    w.i32(KOEF_ARU);
    w.u16(KS);
}
