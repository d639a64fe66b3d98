/*
 * Checks that records keep the byte layout of the device's blocks. Typed tests run two checks over
 * a list of types: load then store must give the bytes back, and an answer may replace a record
 * only at an accepted size. Plain tests pin what those can't see, such as byte order that depends
 * on the software version, the checksum word and the packed coefficient code.
 */
#include "model/records_bmk.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// No two neighbouring bytes equal, so a field read at the wrong offset or
// with the wrong width shows up after a round trip.
std::vector<uint8_t> pattern(size_t n, uint8_t seed)
{
    // Neighbours differ by 37, or by 38 where i >> 3 steps up: seed 0x5A starts 0x5A, 0x7F, 0xA4.
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + i * 37 + (i >> 3));
    return b;
}

template <class R, size_t Expected>
struct Rec {
    using Type = R;
    static constexpr size_t EXPECTED = Expected;
};

template <class C>
class BmkRecordLayout : public ::testing::Test { };

// The sizes of the raw blocks these records replace in the device image.
using BmkRecords = ::testing::Types<Rec<TParamBmkPrd, 12>, Rec<TParamBmkPrm, 14>, Rec<TCoefBmkPrm, 8>,
    Rec<TPorogBmkPrm, 4>, Rec<TIzmBmkPrm, 13>, Rec<TContext_um, 53>, Rec<TParam_um, 9>, Rec<TKoef_um, 8>,
    Rec<TContext_vch1, 34>, Rec<TParam_vch1, 14>, Rec<TContext_vch2, 13>, Rec<TParam_vch2, 9>>;
TYPED_TEST_SUITE(BmkRecordLayout, BmkRecords);

TYPED_TEST(BmkRecordLayout, StoreGivesBackEveryLoadedByteAndStaysInside)
{
    using R = typename TypeParam::Type;
    EXPECT_EQ(R::SIZE, TypeParam::EXPECTED);
    const auto in = pattern(R::SIZE, 0x5A);
    R rec;
    rec.load(in.data());
    std::vector<uint8_t> out(R::SIZE + 4, 0xEE);
    rec.store(out.data());
    EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
    for (size_t i = R::SIZE; i < out.size(); ++i)
        EXPECT_EQ(out[i], 0xEE) << "store wrote past the record at " << i;
    // Every byte reaches a field.
    for (size_t i = 0; i < R::SIZE; ++i) {
        auto changed = in;
        // Inverting the whole byte makes sure it differs, so equal records mean that load dropped
        // it or operator== skips its field.
        changed[i] ^= 0xFF;
        R b;
        b.load(changed.data());
        EXPECT_FALSE(rec == b) << "byte " << i << " is not read";
    }
}

TYPED_TEST(BmkRecordLayout, OnlyAcceptedAnswerSizesReplaceTheRecordAndTheTailIsZeroed)
{
    using R = typename TypeParam::Type;
    // The seeds keep answer and old record different at each index, since 0x11 − 0x99 is not 0
    // modulo 256. Even one byte copied from a refused answer would show.
    const auto answer = pattern(R::SIZE + 3, 0x11);
    const auto before = pattern(R::SIZE, 0x99);
    for (size_t n = 0; n <= R::SIZE + 3; ++n) {
        SCOPED_TRACE(n);
        R rec;
        rec.load(before.data());
        const R old = rec;
        const bool accepted =
            std::find(R::ACCEPTED_SIZES.begin(), R::ACCEPTED_SIZES.end(), n) != R::ACCEPTED_SIZES.end();
        EXPECT_EQ(LOAD_ACCEPTED(rec, answer.data(), n), accepted);
        std::vector<uint8_t> out(R::SIZE);
        rec.store(out.data());
        if (!accepted) {
            EXPECT_TRUE(rec == old);
            continue;
        }
        // A short answer fills a prefix: when 12 bytes arrive for a 14-byte record, bytes 12 and
        // 13 must read 0, not their old values.
        for (size_t i = 0; i < R::SIZE; ++i)
            EXPECT_EQ(out[i], i < n ? answer[i] : 0) << i;
    }
}

TEST(BmkRecords, AcceptedSizesOfTheDocumentedShortAnswers)
{
    using V = std::vector<size_t>;
    auto v = [](const auto& a) { return V(a.begin(), a.end()); };
    EXPECT_EQ(v(TContext_um::ACCEPTED_SIZES), (V{45, 53}));
    // The list has a gap: 8 is refused although 7 and 9 are accepted, so a range check can't
    // replace it.
    EXPECT_EQ(v(TParam_um::ACCEPTED_SIZES), (V{1, 2, 3, 4, 5, 6, 7, 9}));
    EXPECT_EQ(v(TParamBmkPrd::ACCEPTED_SIZES), (V{10, 12}));
    EXPECT_EQ(v(TParamBmkPrm::ACCEPTED_SIZES), (V{12, 14}));
    EXPECT_EQ(v(TParam_vch1::ACCEPTED_SIZES), (V{12, 14}));
    EXPECT_EQ(v(TParam_vch2::ACCEPTED_SIZES), (V{7, 9}));
    EXPECT_EQ(v(CONTEXT_BMK_ACCEPTED_SIZES), (V{40}));
    EXPECT_EQ(v(PARAM_BMK_ACCEPTED_SIZES), (V{22}));
    TContext c;
    const auto bytes = pattern(40, 3);
    EXPECT_FALSE(LOAD_ACCEPTED(c, std::span<const size_t>(CONTEXT_BMK_ACCEPTED_SIZES), bytes.data(), 39));
    EXPECT_TRUE(LOAD_ACCEPTED(c, std::span<const size_t>(CONTEXT_BMK_ACCEPTED_SIZES), bytes.data(), 40));
    EXPECT_EQ(c.TIP, bytes[0]);
}

TEST(BmkRecords, AmplifierWordsFollowTheSoftwareVersion)
{
    // ULUMSR bytes 2C 01: 300 from software 2.0 on, 0x2C01 before.
    std::vector<uint8_t> b(TContext_um::SIZE, 0);
    b[42] = 0x2C;
    b[43] = 0x01;
    b[15] = 0x34; // RLIN1, low byte first
    b[16] = 0x12;
    b[17] = 0x56; // RLIN2, high byte first
    b[18] = 0x78;
    b[23] = 0x0B; // FREQV1 high byte first whatever the version
    b[24] = 0xB8;
    b[29] = 11; // ILF1
    b[30] = 22; // ILF2
    b[31] = 32; // FREQ
    // Only the version byte changes between the passes, and the getters pick the bytes. At 20
    // rlin() takes bytes 15 and 16, at 15 it takes 17 and 18. For the old version freq() gives
    // 0x2000, because byte 31 is then the high half of a word whose low half, byte 32, is zero.
    for (uint8_t version : {uint8_t(20), uint8_t(15)}) {
        b[1] = version;
        TContext_um c;
        c.load(b.data());
        const bool v20 = version >= 20;
        EXPECT_EQ(c.ulumsr(), v20 ? 300 : 0x2C01);
        EXPECT_EQ(c.rlin(), v20 ? 0x1234 : 0x5678);
        EXPECT_EQ(c.ilf(), v20 ? 11 : 22);
        EXPECT_EQ(c.freq(), v20 ? 32 : 0x2000);
        EXPECT_EQ(c.FREQV1, 3000);
    }
}

TEST(BmkRecords, TheLatchedViewOfAnOldAmplifierIsItsCurrentBits)
{
    std::vector<uint8_t> b(TContext_um::SIZE, 0);
    b[8] = 0x11;
    b[49] = 0x22; // a stale latched byte
    b[1] = 15;
    TContext_um c;
    c.load(b.data());
    EXPECT_EQ(c.latchedBits()[0], 0x11);
    // Changing VERSION on a loaded record switches the view, so the choice is made at the call and
    // not in load.
    c.VERSION = 20;
    EXPECT_EQ(c.latchedBits()[0], 0x22);
}

TEST(BmkRecords, BlockBytesCarryTheChecksumWord)
{
    TParamBmkPrm p;
    p.FPRM = 0x01020304;
    p.MODE = 0x3A;
    const auto b = BMK_BLOCK_BYTES(p);
    // The sum is 10 + 58 = 68, so byte 12 is 0x44 and byte 13 is 0. It holds only while the other
    // fields of a fresh record are zero.
    const uint16_t sum = 4 + 3 + 2 + 1 + 0x3A;
    EXPECT_EQ(b[12], sum & 0xFF);
    EXPECT_EQ(b[13], sum >> 8);
    EXPECT_EQ(p.KS, sum);
}

TEST(BmkRecords, CoefficientCodeIsTwentyFourBitsLowByteFirst)
{
    TCoefBmkPrm c;
    c.K1 = 0x1111;
    // The fourth COEF byte lies above the 24 bits and must be 0.
    c.setCode(0x12D644);
    EXPECT_EQ(c.COEF, (std::array<uint8_t, 4>{0x44, 0xD6, 0x12, 0x00}));
    EXPECT_EQ(c.code(), 0x12D644u);
    EXPECT_EQ(c.K1, 0x1111);
}

} // namespace
