/*
 * Checks the device image: names and formulars of slots, service lists, and settings blocks that
 * travel as raw bytes under text keys. Each test gets a new image from the fixture.
 * setBlockBytes() copies bytes into the record a key names and blockBytes() reads them back; for
 * keys without a number the slot argument picks the copy. blockSize() gives the exact length a
 * block must have, or 0 for a key it does not know.
 */
#include "model/device_image.h"
#include <gtest/gtest.h>
#include <memory>

namespace {

class Image : public ::testing::Test {
protected:
    // The image is large; keep it off the stack.
    std::unique_ptr<TDeviceImage> img = std::make_unique<TDeviceImage>();
    // Members are set up in the order they are declared, so img must stay above this reference.
    TDeviceImage& d = *img;
};

TEST_F(Image, StartsCleared)
{
    EXPECT_TRUE(d.SDEVNUM.isEmpty());
    EXPECT_EQ(d.INFO.USER.text(), QString());
    EXPECT_EQ(d.ROUTER.COUNT, 0);
}

TEST_F(Image, SlotFromName)
{
    d.GETNAME[2] = QStringLiteral("ВХ3");
    d.GETPARAMNAME[5] = QStringLiteral("ВЫХ6");
    d.GETPARAMNAME[6] = QStringLiteral("ВХ3"); // a later duplicate loses
    d.GETNAME_BMK[4] = QStringLiteral("УМ-03");
    struct Case {
        QString name;
        int slot;
        int slotBmk;
    };
    // 8 means not found. The first lookup covers both GETNAME and GETPARAMNAME, the second just
    // GETNAME_BMK.
    const Case cases[] = {
        {QStringLiteral("ВХ3"), 2, 8},
        {QStringLiteral("ВЫХ6"), 5, 8},
        {QStringLiteral("вх3"), 8, 8}, // exact match only
        {QString(), 8, 8},             // empty names never match empty slots
        {QStringLiteral("УМ-03"), 8, 4},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(d.GETSLOT_FROM_NAME(c.name), c.slot) << c.name.toStdString();
        EXPECT_EQ(d.GETSLOT_FROM_NAME_BMK(c.name), c.slotBmk) << c.name.toStdString();
    }
}

TEST_F(Image, FirmwareTests)
{
    d.CONTEXT.VERSION = 14;
    EXPECT_FALSE(d.NEWVERPO());
    d.CONTEXT.VERSION = 15;
    EXPECT_TRUE(d.NEWVERPO());
}

TEST_F(Image, ConfiguredFormularsAreBoundChecked)
{
    d.PARAM_.SETFORMULAR[7] = {I_VH, 2};
    d.PARAM_BMK.SETFORMULAR[4] = {I_LUM_V3_SECONDARY, 1};
    // Slot 7 is the last one; 8 and -1 give an empty TFormular instead of reading outside the
    // array.
    EXPECT_EQ(d.GETPARAMFORMULAR(7), (TFormular{I_VH, 2}));
    EXPECT_EQ(d.GETPARAMFORMULAR(8), TFormular{});
    EXPECT_EQ(d.GETPARAMFORMULAR(-1), TFormular{});
    EXPECT_EQ(d.GETPARAMFORMULAR_BMK(4), (TFormular{I_LUM_V3_SECONDARY, 1}));
}

TEST_F(Image, ServiceListEntriesOfSlots)
{
    // The last argument picks the list: false for ARR_SER, where slot n sits at entry 12 + n, true
    // for ARR_SER_BMK. An ID of 0 still sets the caption but leaves the entry disabled.
    d.INITARRINT(0, I_VH, QStringLiteral("ВХ1"), false);
    d.INITARRINT(7, 0, QStringLiteral("пусто"), false);
    d.INITARRINT(7, I_LUM, QString(), true);
    d.INITARRINT(8, I_VH, QStringLiteral("лишний"), false); // ignored
    d.INITARRINT(-1, I_VH, QStringLiteral("лишний"), true);
    EXPECT_EQ(d.ARR_SER[12].ID, I_VH);
    EXPECT_EQ(d.ARR_SER[12].CAPTION, QStringLiteral("ВХ1"));
    EXPECT_TRUE(d.ARR_SER[12].ENABLED);
    EXPECT_EQ(d.ARR_SER[19].CAPTION, QStringLiteral("пусто"));
    EXPECT_FALSE(d.ARR_SER[19].ENABLED);
    EXPECT_EQ(d.ARR_SER_BMK[10].ID, I_LUM);
    // Slot 8 would be entry 20 by the same sum, so the whole list is searched for its caption.
    for (const auto& e : d.ARR_SER)
        EXPECT_NE(e.CAPTION, QStringLiteral("лишний"));
}

TEST_F(Image, SlotKeysNameTheirSlotsCopy)
{
    // "Param_in3" is slot 2's copy whatever slot is asked; a key without a
    // number takes the slot the caller names.
    QByteArray in(32, '\0');
    in[0] = 7;
    ASSERT_TRUE(d.setBlockBytes(QStringLiteral("Param_in3"), in, 6));
    EXPECT_EQ(storedBytes(d.PARAM_IN[2])[0], 7);
    EXPECT_EQ(storedBytes(d.PARAM_IN[6])[0], 0);
    QByteArray sign(7, '\0');
    sign[0] = 9;
    ASSERT_TRUE(d.setBlockBytes(QStringLiteral("Param_sign"), sign, 5));
    EXPECT_EQ(storedBytes(d.PARAM_SIGN[5])[0], 9);
    EXPECT_EQ(d.blockBytes(QStringLiteral("Param_sign"), 5), sign);
    EXPECT_FALSE(d.setBlockBytes(QStringLiteral("Param_sign"), sign, 8)) << "no ninth slot";
    EXPECT_FALSE(d.setBlockBytes(QStringLiteral("Param_um"), QByteArray(9, '\0'), 5)) << "the module has five";
    // Slot 4 is the last of the five, so the length refused for slot 5 passes here.
    EXPECT_TRUE(d.setBlockBytes(QStringLiteral("Param_um"), QByteArray(9, '\0'), 4));
}

struct KeySize {
    const char* key;
    size_t size;
};

// Lengths in bytes. Two can be checked by hand: Info is 15 texts of 255 bytes, 3825 in all, and
// Param_router is a four-byte count plus a 1000-byte table.
const KeySize ARCHIVE_KEYS[] = {
    {"Param", 41},
    {"Param_pui", 17},
    {"Context", 40},
    {"Formulars", 16},
    {"Info", 3825},
    {"ver_rev", 13},
    {"Param_router", 1004},
    {"Param_vh", 40},
    {"Param_okprm", 19},
    {"Param_okprd", 18},
    {"Param_okserprd", 9},
    {"Param_dsprm", 43},
    {"Param_dsprd", 42},
    {"Param_dsserprd", 9},
    {"Param_tchprm", 113},
    {"Param_tchprd", 148},
    {"Param_kd", 14},
    {"Context_prm", 15},
    {"Context_prd", 6},
    {"Context_indik", 160},
    {"Param_in1", 32},
    {"Param_in4", 32},
    {"Context_in1", 12},
    {"Context_in4", 12},
    {"Param_in16_1", 36},
    {"Param_in16_4", 36},
    {"Context_in16_2", 32},
    {"Param_out1", 32},
    {"Param_out3", 32},
    {"Context_out2", 13},
    {"Param_out16_1", 37},
    {"Context_out16_4", 18},
    {"Param_sign", 7},
    {"Context_sign", 9},
    {"Param_sdh", 24},
    {"Context_sdh", 64},
    {"Param_mmo", 13},
    {"Context_mmo", 8},
    {"Param_ta_ats", 26},
    {"Context_ta_ats", 15},
    {"Param_boi", 552},
    {"Context_boi", 48},
    {"Param_vch2", 9},
    {"Context_vch2", 13},
    {"Param_vch1", 14},
    {"Context_vch1", 34},
    {"Param_um", 9},
    {"Context_um", 53},
    {"Context_bmk", 40},
    {"Formulars_bmk", 16},
    {"Param_bmk", 22},
    {"Param_bmk_prd", 12},
    {"Param_bmk_prm", 14},
    {"Nchs_bmk", 15},
};

TEST_F(Image, EveryArchiveBlockHasItsSizeAndRoundTrips)
{
    for (const auto& k : ARCHIVE_KEYS) {
        const QString key = QString::fromLatin1(k.key);
        EXPECT_EQ(TDeviceImage::blockSize(key), k.size) << k.key;
        QByteArray bytes(qsizetype(k.size), '\0');
        // The pattern runs 3, 10, 17 and repeats after 256 bytes, so bytes that land in the wrong
        // field show up in the comparison.
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char(i * 7 + 3);
        // The pattern would make the count 0x18110A03, far above the limit of 1000, and the block
        // would be refused. 0x2C and 1 give 0x012C, which is 300.
        if (key == QLatin1String("Param_router")) {
            bytes[0] = char(0x2C);
            bytes[1] = 1;
            bytes[2] = 0;
            bytes[3] = 0; // 300 bytes
        }
        ASSERT_TRUE(d.setBlockBytes(key, bytes)) << k.key;
        EXPECT_EQ(d.blockBytes(key), bytes) << k.key;
        // The length must fit exactly: one byte less and one more are both refused.
        EXPECT_FALSE(d.setBlockBytes(key, bytes.left(bytes.size() - 1))) << k.key;
        EXPECT_FALSE(d.setBlockBytes(key, bytes + 'x')) << k.key;
    }
}

TEST_F(Image, SavedKeyListsAreKnownBlocks)
{
    for (const char* key : STR_FILENAME) {
        if (QLatin1String(key) == QLatin1String("Listing")) // written by the listing writer
            continue;
        EXPECT_GT(TDeviceImage::blockSize(QString::fromLatin1(key)), 0u) << key;
    }
    for (const char* key : STR_FILENAME_BMK)
        EXPECT_GT(TDeviceImage::blockSize(QString::fromLatin1(key)), 0u) << key;
}

TEST_F(Image, BlocksLandInTheirRecords)
{
    QByteArray f(16, '\0');
    // Formulars holds eight entries of two bytes, so byte 6 is the first byte of entry 3.
    f[6] = char(ID_TKRZ_);
    ASSERT_TRUE(d.setBlockBytes(QStringLiteral("Formulars"), f));
    EXPECT_EQ(d.GETFORMULARS[3].TIP, ID_TKRZ_);

    // One key covers three records, starting at bytes 0, 270 and 540; the last takes the remaining
    // 12.
    QByteArray boi(552, '\0');
    boi[0] = 1;
    boi[270] = 2;
    boi[540] = 3;
    ASSERT_TRUE(d.setBlockBytes(QStringLiteral("Param_boi"), boi, 4));
    EXPECT_EQ(storedBytes(d.PARAM_BOI1[4])[0], 1);
    EXPECT_EQ(storedBytes(d.PARAM_BOI2[4])[0], 2);
    EXPECT_EQ(storedBytes(d.ADDITIONALPARAM_BOI[4])[0], 3);
}

TEST_F(Image, RoutingFileSetsTheTable)
{
    QByteArray file(1004, '\x11');
    file[0] = char(0x2C);
    file[1] = 1;
    file[2] = 0;
    file[3] = 0; // 300
    ASSERT_TRUE(d.setBlockBytes(QStringLiteral("Param_router"), file));
    EXPECT_EQ(d.ROUTER.COUNT, 300);
    // BUF[999] is file byte 1003: the whole table is copied, not just the 300 bytes in use.
    EXPECT_EQ(d.ROUTER.BUF[999], 0x11);

    const std::pair<int32_t, bool> counts[] = {{0, true}, {1000, true}, {1001, false}, {-1, false}};
    for (const auto& [count, ok] : counts) {
        // The cast lets -1 shift as plain bits, giving four bytes of 0xFF.
        for (int i = 0; i < 4; ++i)
            file[i] = char(uint32_t(count) >> (8 * i));
        EXPECT_EQ(d.setBlockBytes(QStringLiteral("Param_router"), file), ok) << count;
    }
    EXPECT_EQ(d.ROUTER.COUNT, 1000) << "a rejected file leaves the table as it was";
}

TEST_F(Image, UnknownKeysAreRejected)
{
    // Near misses: a number past the last copy and a key in the wrong case are as unknown as the
    // empty key.
    for (const char* key : {"Listing", "Param_in5", "param", "", "Context_out16_5"}) {
        const QString k = QString::fromLatin1(key);
        EXPECT_EQ(TDeviceImage::blockSize(k), 0u) << key;
        EXPECT_TRUE(d.blockBytes(k).isEmpty()) << key;
        EXPECT_FALSE(d.setBlockBytes(k, QByteArray(32, '\0'))) << key;
    }
}

} // namespace
