/*
 * Checks the rack module records at three levels: each record must survive load and store, its
 * size and answer length must match a table, and chosen fields must lie at fixed offsets. Two
 * records need more than that. The SDH context has a wire layout apart from its stored one, with
 * its own conversion calls, and the БОИ settings travel as a 128-byte page that covers only the
 * start of the record.
 */
#include "model/records_rack.h"
#include <gtest/gtest.h>
#include <vector>

namespace {

// A byte image where neighbouring bytes differ, so a field read from the
// wrong offset or written back in the wrong order shows.
std::vector<uint8_t> fixture(size_t n, uint8_t seed = 11)
{
    std::vector<uint8_t> b(n);
    // The step 37 is odd, so 256 bytes in a row are all different; the 270-byte TParam_boi starts
    // to repeat at byte 256.
    for (size_t i = 0; i < n; ++i)
        b[i] = uint8_t(seed + 37 * i);
    return b;
}

template <class R>
std::vector<uint8_t> roundTrip(const std::vector<uint8_t>& in)
{
    R r;
    r.load(in.data());
    std::vector<uint8_t> out(R::SIZE, 0xEE);
    r.store(out.data());
    return out;
}

template <class R>
void expectRoundTrip()
{
    // One pattern may itself contain 0xEE, the filler in roundTrip, and hide a byte that store
    // left unwritten. The seeds differ by 189, so an index that holds 0xEE with seed 11 holds 0xAB
    // with seed 200.
    for (uint8_t seed : {uint8_t(11), uint8_t(200)}) {
        const auto in = fixture(R::SIZE, seed);
        EXPECT_EQ(roundTrip<R>(in), in) << typeid(R).name();
    }
}

} // namespace

TEST(RecordsRack, EveryRecordRoundTripsEveryByte)
{
    expectRoundTrip<TContext_in>();
    expectRoundTrip<TParam_in>();
    expectRoundTrip<TContext_in16>();
    expectRoundTrip<TParam_in16>();
    expectRoundTrip<TContext_out>();
    expectRoundTrip<TParam_out>();
    expectRoundTrip<TContext_out16>();
    expectRoundTrip<TParam_out16>();
    expectRoundTrip<TContext_sign>();
    expectRoundTrip<TParam_sign>();
    expectRoundTrip<TContext_sdh>();
    expectRoundTrip<TParam_sdh>();
    expectRoundTrip<TContext_ta_ats>();
    expectRoundTrip<TParam_ta_ats>();
    expectRoundTrip<TContext_mmo>();
    expectRoundTrip<TParam_mmo>();
    expectRoundTrip<TContext_boi>();
    expectRoundTrip<TParam_boi>();
    expectRoundTrip<TAdditionalParam_boi>();
}

TEST(RecordsRack, SizesAndAcceptedAnswers)
{
    struct Case {
        const char* name;
        size_t size;
        size_t expected;
        size_t accepted;
    };
    const Case cases[] = {
        {"TContext_in", TContext_in::SIZE, 12, TContext_in::ACCEPTED_SIZES[0]},
        {"TParam_in", TParam_in::SIZE, 32, TParam_in::ACCEPTED_SIZES[0]},
        {"TContext_in16", TContext_in16::SIZE, 32, TContext_in16::ACCEPTED_SIZES[0]},
        {"TParam_in16", TParam_in16::SIZE, 36, TParam_in16::ACCEPTED_SIZES[0]},
        {"TContext_out", TContext_out::SIZE, 13, TContext_out::ACCEPTED_SIZES[0]},
        {"TParam_out", TParam_out::SIZE, 32, TParam_out::ACCEPTED_SIZES[0]},
        {"TContext_out16", TContext_out16::SIZE, 18, TContext_out16::ACCEPTED_SIZES[0]},
        {"TParam_out16", TParam_out16::SIZE, 37, TParam_out16::ACCEPTED_SIZES[0]},
        {"TContext_sign", TContext_sign::SIZE, 9, TContext_sign::ACCEPTED_SIZES[0]},
        {"TParam_sign", TParam_sign::SIZE, 7, TParam_sign::ACCEPTED_SIZES[0]},
        {"TContext_sdh", TContext_sdh::SIZE, 64, TContext_sdh::ACCEPTED_SIZES[0]},
        {"TParam_sdh", TParam_sdh::SIZE, 24, TParam_sdh::ACCEPTED_SIZES[0]},
        {"TContext_ta_ats", TContext_ta_ats::SIZE, 15, TContext_ta_ats::ACCEPTED_SIZES[0]},
        {"TParam_ta_ats", TParam_ta_ats::SIZE, 26, TParam_ta_ats::ACCEPTED_SIZES[0]},
        {"TContext_mmo", TContext_mmo::SIZE, 8, TContext_mmo::ACCEPTED_SIZES[0]},
        {"TParam_mmo", TParam_mmo::SIZE, 13, TParam_mmo::ACCEPTED_SIZES[0]},
        {"TContext_boi", TContext_boi::SIZE, 48, TContext_boi::ACCEPTED_SIZES[0]},
        {"TParam_boi", TParam_boi::SIZE, 270, TParam_boi::ACCEPTED_SIZES[0]},
        {"TAdditionalParam_boi", TAdditionalParam_boi::SIZE, 12, TAdditionalParam_boi::ACCEPTED_SIZES[0]},
    };
    // Contexts are read whole, settings without their checksum word, the БОИ
    // parts as one page (the additional part as one byte).
    const size_t answers[] = {12, 30, 32, 34, 13, 30, 18, 35, 9, 5, 64, 22, 15, 24, 8, 11, 48, 128, 1};
    // The two tables are paired by position, so a new record needs its answer length at the same
    // index. TParam_in, for example, takes 32 bytes in full but answers with 30, two bytes of
    // checksum less.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].size, cases[i].expected) << cases[i].name;
        EXPECT_EQ(cases[i].accepted, answers[i]) << cases[i].name;
    }
}

TEST(RecordsRack, FieldsLieWhereTheBlockPutsThem)
{
    // This 32-byte image also serves TParam_sign, TParam_sdh and TParam_mmo below, which need 7,
    // 24 and 13 bytes. It must stay as long as the longest of them.
    const auto b = fixture(TParam_out::SIZE);
    TParam_out out;
    out.load(b.data());
    EXPECT_EQ(out.TAK, b[0] | b[1] << 8);
    EXPECT_EQ(out.NKADR, b[10]);
    EXPECT_EQ(out.TDEL[0], b[11]);
    EXPECT_EQ(out.RESERV[10], b[29]);
    EXPECT_EQ(out.KS, b[30] | b[31] << 8);

    TParam_sign sign; // the 16-bit hold time at an odd offset
    sign.load(b.data());
    EXPECT_EQ(sign.MAX_T_UDERZ_GUARD, b[3] | b[4] << 8);
    EXPECT_EQ(sign.KS, b[5] | b[6] << 8);

    TParam_sdh sdh;
    sdh.load(b.data());
    // b[5] is 196 here; shifted by 24 as a plain int it would run into the sign bit, hence the
    // cast.
    EXPECT_EQ(sdh.TS1, uint32_t(b[2] | b[3] << 8 | b[4] << 16 | uint32_t(b[5]) << 24));
    EXPECT_EQ(sdh.BER, b[10]);
    EXPECT_EQ(sdh.NETA_PRD1, b[15]);
    EXPECT_EQ(sdh.NETA_PRM2, b[21]);

    const auto c = fixture(TContext_boi::SIZE);
    TContext_boi boi;
    boi.load(c.data());
    EXPECT_EQ(boi.ALARM, c[6] | c[7] << 8);
    EXPECT_EQ(boi.BER2, c[28] | c[29] << 8);
    EXPECT_EQ(boi.KADR2, c[31]);
    // The top byte is byte 47, the last of the record, so this word fills bytes 44 to 47, low byte
    // first.
    EXPECT_EQ(boi.PA2_PRD_FIX >> 24, c[47]);

    TParam_mmo mmo;
    mmo.load(b.data());
    EXPECT_EQ(mmo.HI_KOEF_PRD_DATA_2, b[9]);
    EXPECT_EQ(mmo.KS, b[11] | b[12] << 8);
}

TEST(RecordsRack, SdhContextIsWidenedFromItsWireLayout)
{
    std::vector<uint8_t> wire(64, 0);
    for (size_t i = 0; i < 52; ++i)
        wire[i] = uint8_t(0x40 + i);
    wire[4] = 0x01; // frame fault "Синхронизация" of port 1
    wire[5] = 0x00;
    wire[6] = 0x80;  // general fault "Память EEPROM"
    wire[24] = 0x34; // errored seconds of port 1: 0x1234
    wire[25] = 0x12;
    const TContext_sdh c = TContext_sdh::FROM_WIRE(wire.data());
    // ALARM is joined from three wire bytes: 4 and 5 give the low word 0x0001, and byte 6 goes
    // above it as 0x80 << 16. Byte 7, 0x47, belongs to WARN alone.
    EXPECT_EQ(c.ALARM, 0x800001);
    EXPECT_EQ(c.WARN, 0x47);
    EXPECT_EQ(c.MODE, 0x42);
    EXPECT_EQ(c.COND, 0x43);
    EXPECT_EQ(c.PA_PRM1, 0x4B4A4948u);
    EXPECT_EQ(c.ES1, 0x1234);
    EXPECT_EQ(c.CRC2, 0x5F5E);
    EXPECT_EQ(c.PA_PRD2_FIX, 0x6F6E6D6Cu);
    EXPECT_EQ(c.TIME_REG1, 0x70);
    EXPECT_EQ(c.PRM2_ADR, 0x73);

    // The widened record is what the archive holds; it is not the wire image.
    std::vector<uint8_t> stored(TContext_sdh::SIZE);
    c.store(stored.data());
    EXPECT_NE(stored, wire);
    // Bytes 52 to 63 of wire are zero, and this buffer starts as 0xEE, so TO_WIRE has to write the
    // unused tail as well for the two to match.
    std::vector<uint8_t> back(64, 0xEE);
    c.TO_WIRE(back.data());
    EXPECT_EQ(back, wire);

    TContext_sdh kept = c;
    // An answer one byte short must be refused with the record left as it was; c serves as the
    // reference.
    EXPECT_FALSE(kept.loadWire(wire.data(), 63));
    EXPECT_EQ(kept, c);
    EXPECT_TRUE(kept.loadWire(wire.data(), 64));
}

TEST(RecordsRack, AnswersFillARecordOnlyAtAnAcceptedSize)
{
    const auto b = fixture(40);
    TParam_in p;
    p.TAK = 777;
    const TParam_in before = p;
    // Even 32, the full size of the record, is refused, because settings arrive as exactly 30
    // bytes without their checksum.
    for (size_t n : {size_t(0), size_t(20), size_t(29), size_t(31), size_t(32), size_t(40)}) {
        EXPECT_FALSE(loadRackAnswer(p, b.data(), n)) << n;
        EXPECT_EQ(p, before) << n;
    }
    // The settings answer leaves out the checksum word: the record gets the
    // word of the bytes it brought.
    ASSERT_TRUE(loadRackAnswer(p, b.data(), 30));
    EXPECT_EQ(p.TAK, b[0] | b[1] << 8);
    // KSUM is given the length of the whole block, checksum word included, although only 30 bytes
    // arrived.
    EXPECT_EQ(p.KS, KSUM(32, b.data()));

    TContext_out c;
    EXPECT_FALSE(loadRackAnswer(c, b.data(), 12));
    EXPECT_TRUE(loadRackAnswer(c, b.data(), 13));
    EXPECT_EQ(c.IN_TEST, b[12]);
}

TEST(RecordsRack, BoiPageIsTheRecordsFirst128Bytes)
{
    TParam_boi p;
    // MASK_FILTER starts at byte 12 with four bytes per element, so element 28 covers 124 to 127
    // and is the last one in the page. Its preset must be overwritten, while element 40 and KS lie
    // beyond the page and must survive loadPage.
    p.MASK_FILTER[28] = 0x11223344;
    p.MASK_FILTER[40] = 0xCAFEBABE; // only in the program
    p.KS = 0x5A5A;
    auto page = fixture(128, 3);
    p.loadPage(page.data());
    EXPECT_EQ(p.N_OK, page[0]);
    EXPECT_EQ(p.MASK_FILTER[0], uint32_t(page[12] | page[13] << 8 | page[14] << 16 | uint32_t(page[15]) << 24));
    EXPECT_EQ(p.MASK_FILTER[28] >> 16, uint32_t(page[126] | page[127] << 8)); // the page checksum lies here
    EXPECT_EQ(p.MASK_FILTER[40], 0xCAFEBABEu);
    EXPECT_EQ(p.KS, 0x5A5A);
    std::vector<uint8_t> out(128);
    p.storePage(out.data());
    // Bytes 126 and 127 come back as loaded, so storePage takes them from the upper half of
    // element 28 and makes no new checksum.
    EXPECT_EQ(out, page);
}
