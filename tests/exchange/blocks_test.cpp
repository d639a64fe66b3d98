// The table of blocks and the read-all plan, with no line at all.
#include "exchange/blocks.h"
#include "exchange/catalogue.h"
#include "exchange/readall.h"
#include "model/device_image.h"

#include <gtest/gtest.h>
#include <memory>

namespace {

// Calls the lookups and planners directly and compares them with literal cases, so no controller
// and no ticks are involved. The first test goes round in a circle: from a row of the table to its
// identifiers and back to the same row. The others take an answer size, a station, an archive key
// or a device image and check what the rules make of it. A test that needs an image builds its own
// on the heap, so the tests share nothing and may run in any order.
TEST(Blocks, EveryRowMatchesTheCatalogueAndItsRecord)
{
    size_t i = 0;
    for (const TBlockDef& b : BLOCKS()) {
        SCOPED_TRACE(b.name);
        // The running index ties an enumerator to its row's position: the third row must have id
        // 2. A row inserted without its enumerator in the same place fails here.
        EXPECT_EQ(size_t(b.id), i++) << "rows in the order of TBlockId";
        if (b.rdId) {
            EXPECT_NE(FIND_REQ(QLatin1String(b.rdId)), nullptr);
            // Addresses are compared, not contents. If two rows shared a read identifier, the
            // lookup could return just one of them and the other would fail.
            EXPECT_EQ(BLOCK_BY_READ(QLatin1String(b.rdId)), &b);
        }
        if (b.wrId) {
            EXPECT_NE(FIND_REQ(QLatin1String(b.wrId)), nullptr);
            EXPECT_EQ(BLOCK_BY_WRITE(QLatin1String(b.wrId)), &b);
        }
        if (b.id != TBlockId::Jki && b.id != TBlockId::ParamBoi)
            EXPECT_GT(RECORD_SIZE(b.id), 0u) << "a row with an answer has a record";
        if (b.readAction)
            EXPECT_EQ(BLOCK_BY_ACTION(QLatin1String(b.readAction)), &b);
    }
    // The parts of the optical block are one block.
    EXPECT_EQ(BLOCK_BY_READ(QStringLiteral("rdParam_boi_2"))->id, TBlockId::ParamBoi);
    EXPECT_EQ(BLOCK_BY_WRITE(QStringLiteral("wrParam_boi_dop"))->id, TBlockId::ParamBoi);
    EXPECT_EQ(BLOCK_BY_STAGE(ST_PARAM_KD)->id, TBlockId::ParamKd);
    // The stage of a slot belongs to no single block, so the lookup gives null and a caller has to
    // check before using the result.
    EXPECT_EQ(BLOCK_BY_STAGE(ST_SLOT0 + 2), nullptr);
}

// Each block: a short answer, the exact one, a documented shorter one of
// older firmware, and a long one.
TEST(Blocks, AcceptedAnswerSizes)
{
    struct Case {
        const char* id;
        int asked;
        std::vector<int> taken, refused;
    };
    // The asked count is not a plain upper limit: rdParam_um asks for 7 bytes and takes 9 but not
    // 8, and rdParamTchPrm takes 109 and 113 but nothing between. rdIndik takes 1, 80 and 160 of
    // its 160, but not an empty answer.
    const Case cases[] = {
        {"rdParamTchPrm", 113, {109, 113}, {0, 1, 108, 110, 112, 114}},
        {"rdParamTchPrd", 148, {144, 148}, {143, 145, 149}},
        {"rdParamKd", 14, {14}, {13, 15, 300}},
        {"rdParamOKPrm", 19, {19}, {18, 20}},
        {"rdContextPrm", 15, {15}, {14, 16}},
        {"rdIndik", 160, {1, 80, 160}, {0, 161}},
        {"rdContext", 80, {40, 80}, {39}},
        {"rdParam_in", 30, {30}, {29, 31, 32}},
        {"rdParam_out16", 35, {35}, {34, 37}},
        {"rdContext_sdh", 64, {64}, {63, 65}},
        {"rdContext_um", 53, {45, 53}, {44, 46, 54}},
        {"rdParam_um", 7, {1, 4, 7, 9}, {0, 8, 10}},
        {"rdParamBmkPrd", 10, {10, 12}, {9, 11}},
    };
    for (const Case& c : cases) {
        const TBlockDef* b = BLOCK_BY_READ(QLatin1String(c.id));
        // Has to be an ASSERT, because the loops below dereference the row.
        ASSERT_NE(b, nullptr) << c.id;
        for (int n : c.taken)
            EXPECT_TRUE(ACCEPTS(*b, n, c.asked)) << c.id << " " << n;
        for (int n : c.refused)
            EXPECT_FALSE(ACCEPTS(*b, n, c.asked)) << c.id << " " << n;
    }
}

TEST(Blocks, AShortAnswerZeroesTheTailAndASettingsAnswerGetsItsChecksum)
{
    auto d = std::make_unique<TDeviceImage>();
    // The older receiver's 109 bytes: the four bytes after them are zero.
    std::vector<uint8_t> tch(113, 0xAA);
    // Fills the whole record with 0xAA first, so zeros found in the tail can only come from the
    // second, shorter store.
    ASSERT_TRUE(STORE_RECORD(*d, TBlockId::ParamTchPrm, -1, tch.data(), 113));
    ASSERT_TRUE(STORE_RECORD(*d, TBlockId::ParamTchPrm, -1, tch.data(), 109));
    const QByteArray stored = storedBytes(d->PARAMTCHPRM);
    // With no length given, mid runs to the end of the record, so this also requires the stored
    // record to be exactly 113 bytes.
    EXPECT_EQ(stored.mid(109), QByteArray(4, '\0'));
    // A ВХ settings read of 30 bytes: the record's checksum word is their sum.
    std::vector<uint8_t> in(30);
    for (size_t i = 0; i < in.size(); ++i)
        in[i] = uint8_t(i + 1);
    ASSERT_TRUE(STORE_RECORD(*d, TBlockId::ParamIn, 3, in.data(), 30, true));
    const QByteArray rec = storedBytes(d->PARAM_IN[3]);
    // The word is stored low byte first: 465 is 0x01D1, so byte 30 holds 0xD1 and byte 31 holds
    // 0x01.
    EXPECT_EQ(uint8_t(rec[30]) | uint8_t(rec[31]) << 8, 465); // 1 + 2 + … + 30
    EXPECT_EQ(storedBytes(d->PARAM_IN[2]), QByteArray(32, '\0')) << "another slot's copy is untouched";
    EXPECT_FALSE(STORE_RECORD(*d, TBlockId::ParamIn, 8, in.data(), 30, true)) << "no ninth slot";
}

TEST(Blocks, StationsNameTheirSlots)
{
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Rack, 32), 0);
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Rack, 39), 7);
    // The rack has stations 32 to 39 for slots 0 to 7, and a station outside them gives -1 rather
    // than a clamped slot.
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Rack, 40), -1);
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Bmk, 16), 0);
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Bmk, STATION_VCH2), 1);
    // The module's slots count from station 16, so 21 would be slot 5, one past the last.
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::Bmk, 21), -1);
    EXPECT_EQ(SLOT_OF_STATION(TSlotRule::None, 2), -1);
}

TEST(Blocks, ArchiveKeysNameTheirRecords)
{
    using S = std::vector<TBlockSlot>;
    // A number at the end of a key counts from one and wins over the slot argument: "Param_in2"
    // with slot 6 gives slot 1. Keys such as "Context_sdh" take the argument as it is. An unknown
    // key or a number out of range, as in "Param_in5", gives an empty list.
    const struct {
        const char* key;
        int slot;
        S blocks;
    } cases[] = {
        {"Param", 0, {{TBlockId::Param, -1}}},
        {"Formulars", 0, {{TBlockId::Formular, -1}}},
        {"ver_rev", 0, {{TBlockId::VerPui, -1}, {TBlockId::ContextPui, -1}, {TBlockId::RevPui, -1}, {TBlockId::RevBu, -1}}},
        {"Param_router", 0, {{TBlockId::Router, -1}}},
        {"Context_indik", 0, {{TBlockId::Indik, -1}}},
        {"Param_in2", 6, {{TBlockId::ParamIn, 1}}},
        {"Context_in16_3", 0, {{TBlockId::ContextIn16, 2}}},
        {"Param_out4", 0, {{TBlockId::ParamOut, 3}}},
        {"Context_sdh", 5, {{TBlockId::ContextSdh, 5}}},
        {"Param_boi", 4, {{TBlockId::ParamBoi, 4}}},
        {"Param_um", 3, {{TBlockId::ParamUm, 3}}},
        {"Formulars_bmk", 0, {{TBlockId::FormularBmk, -1}}},
        {"Listing", 0, {}},
        {"Info", 0, {}},
        {"Param_in5", 0, {}},
        {"nonsense", 0, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BLOCKS_OF_ARCHIVE_KEY(QLatin1String(c.key), c.slot), c.blocks) << c.key;
}

// The plan of a read-all: which stages are read, in order.
TEST(ReadAllPlan, LeavesOutEmptySlotsAndTheModuleWithoutAHighFrequencyChannel)
{
    auto d = std::make_unique<TDeviceImage>();
    d->PARAM_.SETFORMULAR[0] = {I_VIH, 1};
    // This slot is configured but gets no stage in the expected plan, just like the empty ones, so
    // a set kind alone does not earn a slot its stage.
    d->PARAM_.SETFORMULAR[2] = {I_RZ, 1};
    d->PARAM_.SETFORMULAR[4] = {I_SIGN, 1};
    std::vector<int> want;
    for (int s = ST_PARAM; s <= ST_PARAM_ROUTER; ++s)
        want.push_back(s);
    want.insert(want.end(), {ST_SLOT0, ST_SLOT0 + 4, SAVE_PARAM});
    EXPECT_EQ(READ_ALL_PLAN(*d, ST_PARAM, false), want);

    // With the high-frequency channel the module's stages and its fitted slots follow.
    d->PARAM_.PA_PRD.CH_RESERV = CHANNEL_VCH;
    d->PARAM_BMK.SETFORMULAR[1] = {I_VCH2, 1};
    d->PARAM_BMK.SETFORMULAR[3] = {I_LUM_V3_PRIMARY, 1};
    // Drops the final SAVE_PARAM, since the save has to come after the module's stages and not
    // between the two halves.
    std::vector<int> withModule(want.begin(), want.end() - 1);
    for (int s = ST_BMK_CONTEXT; s <= ST_BMK_PARAM; ++s)
        withModule.push_back(s);
    // With the last argument true the journal stages and ST_STOP follow the save; with false the
    // plan ends at SAVE_PARAM.
    withModule.insert(withModule.end(), {ST_BMK_SLOT0 + 1, ST_BMK_SLOT0 + 3, SAVE_PARAM, ST_EV_1, ST_EV_2, ST_STOP});
    EXPECT_EQ(READ_ALL_PLAN(*d, ST_PARAM, true), withModule);
    // The tail from a later stage on.
    EXPECT_EQ(READ_ALL_PLAN(*d, ST_BMK_SLOT0 + 2, false), (std::vector<int>{ST_BMK_SLOT0 + 3, SAVE_PARAM}));
    EXPECT_EQ(JOURNAL_PLAN(false), (std::vector<int>{ST_EV_1, ST_EV_2}));
}

} // namespace
