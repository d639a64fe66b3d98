/*
 * Pins the layout, accepted answer lengths and checksums of the channel records. Typed tests run
 * the round trip and the length check over the whole list of types, and plain tests then compare
 * single fields with the value their offset should give. The helpers belong together: distinct
 * makes the bytes, fromDistinct loads them, and wordAt and longAt compute what a field at a given
 * offset must hold.
 */
#include "model/records_channel.h"
#include <gtest/gtest.h>
#include <type_traits>
#include <numeric>
#include <vector>

namespace {

// Byte i holds i + 1: every byte of a record up to 255 bytes is distinct, so
// a field read from the wrong offset or with the wrong width shows.
std::vector<uint8_t> distinct(size_t n)
{
    std::vector<uint8_t> b(n);
    std::iota(b.begin(), b.end(), uint8_t(1));
    return b;
}

template <class R>
R fromDistinct()
{
    // Byte n holds n + 1, so a one-byte field reads its offset plus 1. That is why TIPKODCOMM, at
    // offset 2, is expected to be 3 below.
    const auto b = distinct(R::SIZE);
    R r;
    r.load(b.data());
    return r;
}

// The little-endian word of the distinct pattern at offset at.
constexpr uint16_t wordAt(size_t at)
{
    // The shift binds tighter than the OR: wordAt(3) is 4 | 5 << 8 = 0x0504. It matches distinct
    // only while at + 2 stays within 255.
    return uint16_t((at + 1) | (at + 2) << 8);
}
constexpr int32_t longAt(size_t at)
{
    // The halves are joined unsigned because the top byte can reach the sign bit: longAt(144) is
    // 0x94939291, a negative int32_t.
    return int32_t(uint32_t(wordAt(at)) | uint32_t(wordAt(at + 2)) << 16);
}

template <class R, size_t Expected>
struct Rec {
    using Type = R;
    static constexpr size_t EXPECTED = Expected;
};

template <class C>
class ChannelRecord : public ::testing::Test { };

using ChannelRecords = ::testing::Types<Rec<TParamVh, 40>, Rec<TParamOKPrm, 19>, Rec<TParamOKPrd, 18>,
    Rec<TParamSerPrd, 9>, Rec<TParamDSPrm, 43>, Rec<TParamDSPrd, 42>, Rec<TParamTchPrm, 113>, Rec<TParamTchPrd, 148>,
    Rec<TParamKd, 14>, Rec<TContextPRM, 15>, Rec<TContextPRD, 6>, Rec<TContext_nchs, 15>, Rec<TRegTx, 8>,
    Rec<TContextIndik, 160>>;
TYPED_TEST_SUITE(ChannelRecord, ChannelRecords);

TYPED_TEST(ChannelRecord, RoundTripsEveryByteWithinItsSize)
{
    using R = typename TypeParam::Type;
    ASSERT_EQ(R::SIZE, TypeParam::EXPECTED);
    const auto in = distinct(R::SIZE);
    R rec;
    rec.load(in.data());
    std::vector<uint8_t> out(R::SIZE + 4, 0xEE);
    rec.store(out.data());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = R::SIZE; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "store wrote past the record at " << i;
    for (size_t i = 0; i < R::SIZE; ++i) {
        auto changed = in;
        changed[i] ^= 0xFF;
        R other;
        other.load(changed.data());
        EXPECT_FALSE(rec == other) << "byte " << i << " reaches no field";
    }
}

TYPED_TEST(ChannelRecord, TakesExactlyItsAcceptedAnswerSizes)
{
    using R = typename TypeParam::Type;
    for (size_t n = 0; n <= R::SIZE + 1; ++n) {
        // The record is rebuilt for each length, so an accepted answer can't affect the check of
        // the next one.
        R rec = fromDistinct<R>();
        const R before = rec;
        const std::vector<uint8_t> answer(n, 0x5A);
        const bool accepted = loadAnswer(rec, answer.data(), n);
        // Two short answers are tied to record sizes, 109 to 113 and 144 to 148, so another type
        // of either size added to the list would be expected to take them too. The lamp record is
        // matched by type and takes 1 to 160 bytes, but not 0.
        const bool documented = n == R::SIZE || (R::SIZE == 113 && n == 109) || (R::SIZE == 148 && n == 144) ||
            (std::is_same_v<R, TContextIndik> && n >= 1 && n <= R::SIZE); // older front panels send fewer lamps
        EXPECT_EQ(accepted, documented) << "answer of " << n << " bytes";
        if (!accepted) {
            EXPECT_EQ(rec, before) << "a refused answer of " << n << " bytes changed the record";
        }
    }
}

// Fields at their offsets: the first, the checksum word and what follows it.
TEST(ChannelRecordFields, LieAtTheirOffsets)
{
    const auto prm = fromDistinct<TParamTchPrm>();
    EXPECT_EQ(prm.TIPKODCOMM, 3);
    EXPECT_EQ(prm.PA_LONG, longAt(3));
    EXPECT_EQ(prm.FREQ1PA[0], 8);
    EXPECT_EQ(prm.FREQ2PA[31], 71);
    EXPECT_EQ(prm.POROG_CS, wordAt(71));
    EXPECT_EQ(prm.POROG_DIS_2, wordAt(87));
    EXPECT_EQ(prm.KYS_V, wordAt(99));
    EXPECT_EQ(prm.POROG_HIGH2, wordAt(105));
    EXPECT_EQ(prm.KS, wordAt(107));
    EXPECT_EQ(prm.PA_LONG64, longAt(109));

    const auto prd = fromDistinct<TParamTchPrd>();
    EXPECT_EQ(prd.T_LONG, 4);
    EXPECT_EQ(prd.PA_LONG, longAt(4));
    EXPECT_EQ(prd.FREQCF, wordAt(12));
    // The frequencies are two-byte words here, unlike the single bytes of TParamTchPrm. Each table
    // takes 64 bytes: 14 + 64 = 78, and 78 + 64 = 142, where KS begins.
    EXPECT_EQ(prd.FREQ1PA[0], wordAt(14));
    EXPECT_EQ(prd.FREQ2PA[0], wordAt(78));
    EXPECT_EQ(prd.KS, wordAt(142));
    EXPECT_EQ(prd.PA_LONG64, longAt(144));

    const auto okPrm = fromDistinct<TParamOKPrm>();
    EXPECT_EQ(okPrm.OS_OUT.BLOCKPA, longAt(12));
    EXPECT_EQ(okPrm.KS, wordAt(16));
    EXPECT_EQ(okPrm.DELAY_ONPA, 19);

    const auto dsPrm = fromDistinct<TParamDSPrm>();
    EXPECT_EQ(dsPrm.DS_OUT[3].BLOCKPA, longAt(36));
    EXPECT_EQ(dsPrm.KS, wordAt(40));
    EXPECT_EQ(dsPrm.DELAY_ONPA, 43);

    const auto dsPrd = fromDistinct<TParamDSPrd>();
    EXPECT_EQ(dsPrd.DK_OUT.ALLOWPA, longAt(32));

    const auto ser = fromDistinct<TParamSerPrd>();
    EXPECT_EQ(ser.PA_LONG, longAt(3));
    EXPECT_EQ(ser.KS, wordAt(7));

    const auto vh = fromDistinct<TParamVh>();
    EXPECT_EQ(vh.blockMask(), uint32_t(longAt(0)));
    EXPECT_EQ(vh.TZKPA[31], 36);
    EXPECT_EQ(vh.DELAY_PA, 37);
    EXPECT_EQ(vh.RESERV, 38);

    const auto kd = fromDistinct<TParamKd>();
    EXPECT_EQ(kd.CONTROL_2CH, 8);
    EXPECT_EQ(kd.KOEF_ARU, longAt(8));

    const auto ctx = fromDistinct<TContextPRM>();
    EXPECT_EQ(ctx.AUROVENCF, wordAt(3));
    EXPECT_EQ(ctx.ACURRCF2, 10);
    EXPECT_EQ(ctx.APOROGCF2, wordAt(12));
    EXPECT_EQ(ctx.ACURRRZF, 15);

    const auto prdCtx = fromDistinct<TContextPRD>();
    EXPECT_EQ(prdCtx.AMPL, wordAt(4));

    const auto regs = fromDistinct<TRegTx>();
    EXPECT_EQ(regs.FREQ1, wordAt(2));
    EXPECT_EQ(regs.FREQ2, wordAt(6));

    const auto indik = fromDistinct<TContextIndik>();
    // Each element is four bytes, so index 9 starts at 36 and index 39 at 156, the last four of
    // the 160 bytes.
    EXPECT_EQ(indik.WORDS[9], uint32_t(longAt(36)));
    EXPECT_EQ(indik.WORDS[39], uint32_t(longAt(156)));

    const auto nchs = fromDistinct<TContext_nchs>();
    EXPECT_EQ(nchs.ERR_RX, wordAt(4));
    EXPECT_EQ(nchs.ERR_TX, 7);
    EXPECT_EQ(nchs.COUNT_LINK_BMK, 14);
    EXPECT_EQ(nchs.RESERV, 15);
}

TEST(ChannelRecordFields, VhBlockMaskTakesByteZeroAsCommandsOneToEight)
{
    TParamVh vh;
    // The value sets both ends of the mask, commands 1 and 32. Reversed byte order would swap the
    // 0x01 and the 0x80.
    vh.setBlockMask(0x80000001u);
    EXPECT_EQ(vh.PA_BLOCK, (std::array<uint8_t, 4>{0x01, 0, 0, 0x80}));
    EXPECT_EQ(vh.blockMask(), 0x80000001u);
}

// The checksum covers the bytes before KS and nothing after it.
TEST(ChannelRecordChecksum, SumsTheBytesBeforeKsOnly)
{
    auto prm = fromDistinct<TParamTchPrm>();
    EXPECT_EQ(recordKsum(prm), uint16_t(107 * 108 / 2));
    prm.PA_LONG64 = 0x7FFFFFFF;
    EXPECT_EQ(recordKsum(prm), uint16_t(107 * 108 / 2));
    // KS still holds the loaded pattern at this point, so it has to be set before the block is
    // taken.
    setRecordKs(prm);
    const QByteArray b = recordBlock(prm);
    // The sum of 1 to 107 is 5778 = 0x1692, so byte 107 is 0x92. The uint8_t casts keep a signed
    // char from extending its sign into the upper bits and spoiling the OR.
    EXPECT_EQ(uint8_t(b[107]) | uint8_t(b[108]) << 8, 107 * 108 / 2);

    auto prd = fromDistinct<TParamTchPrd>();
    EXPECT_EQ(recordKsum(prd), uint16_t(142 * 143 / 2));
    auto ok = fromDistinct<TParamOKPrm>();
    // DELAY_ONPA lies behind KS, so the sum stays that of bytes 1 to 16, which is 136.
    ok.DELAY_ONPA = 99;
    EXPECT_EQ(recordKsum(ok), uint16_t(16 * 17 / 2));
}

// An older receiver answers 109 bytes and an older transmitter 144: the
// commands 33…64 they do not know are zero, not last record's.
TEST(ChannelRecordAnswers, ShortVoiceAnswersLeaveTheTailZero)
{
    // Filling the record first makes PA_LONG64 non-zero. A loader that merely copied the 109 bytes
    // would leave that old value in place.
    auto prm = fromDistinct<TParamTchPrm>();
    const auto a = distinct(109);
    ASSERT_TRUE(loadAnswer(prm, a.data(), a.size()));
    EXPECT_EQ(prm.KS, wordAt(107));
    EXPECT_EQ(prm.PA_LONG64, 0);

    auto prd = fromDistinct<TParamTchPrd>();
    const auto b = distinct(144);
    ASSERT_TRUE(loadAnswer(prd, b.data(), b.size()));
    EXPECT_EQ(prd.KS, wordAt(142));
    EXPECT_EQ(prd.PA_LONG64, 0);
}

} // namespace
