/*
 * Checks the two high-frequency blocks without a window: contexts turned into texts and lamps,
 * settings taken from a record and packed back, and the meter coefficient kept in a file. Packing
 * works on a copy of the stored record, so a value that no edit or list item can express returns
 * unchanged, and a refused one leaves the record alone. The coefficient is the typed voltage
 * divided by the reading, and it goes to disk as eight raw bytes.
 */
#include "modules/vch_blocks.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();

TEST(VchBlocks, Vch1ContextTexts)
{
    TContext_vch1 c;
    c.TIP = I_VCH1;
    c.VERSION = 15;
    c.MODE = 4;
    c.CONDITION = 1;
    c.ALARM = 0x0002;
    // 0x8001 sets the lowest and the highest bit, so both ends of the sixteen state flags are
    // checked.
    c.STATE_VCH2 = 0x8001;
    c.FGET1 = 70000000;
    c.DFDISKR = -3;
    const TVch1View v = VCH1_VIEW(c);
    EXPECT_EQ(v.block, QStringLiteral("Блок : ВЧ1"));
    EXPECT_EQ(v.software, QStringLiteral("Версия ПО : 1.5"));
    EXPECT_EQ(v.mode, QStringLiteral("Режим : ТЕСТ"));
    EXPECT_EQ(v.condition, QStringLiteral("Состояние : РАБОТА"));
    EXPECT_EQ(v.eeprom, RED_LED);
    EXPECT_TRUE(v.state[0]);
    EXPECT_TRUE(v.state[15]);
    EXPECT_FALSE(v.state[1]);
    EXPECT_EQ(v.values[0], QStringLiteral("Частота 1 гетеродина = 70000000 Гц"));
    EXPECT_EQ(v.values[5], QStringLiteral("Погрешн. ч-ты дискретизации = -3 Гц"));
    // Codes without a name leave the text after the colon empty instead of showing a wrong mode or
    // condition.
    c.MODE = 9;
    c.CONDITION = 3;
    EXPECT_EQ(VCH1_VIEW(c).mode, QStringLiteral("Режим : "));
    EXPECT_EQ(VCH1_VIEW(c).condition, QStringLiteral("Состояние : "));
}

TEST(VchBlocks, Vch1SettingsTakeWholeHertzOnly)
{
    TParam_vch1 p;
    p.FGET1 = 1000;
    p.FGET2 = -5; // a stored value the edits would not take goes back as it was
    p.FDISKR = 96000;
    TVch1Settings s;
    UNPACK_VCH1(p, s);
    TParam_vch1 back = p;
    EXPECT_FALSE(PACK_VCH1(s, back));
    EXPECT_EQ(back, p);
    // Surrounding blanks are ignored, so this packs as 48000.
    s.text[2] = QStringLiteral(" 48000 ");
    EXPECT_FALSE(PACK_VCH1(s, back));
    EXPECT_EQ(back.FDISKR, 48000);
    // The refused texts cover an empty field, a fraction, a sign, an exponent and 2147483648,
    // which is one more than a signed 32-bit field can hold.
    for (const char* bad : {"", "12.5", "-1", "2147483648", "1e3"}) {
        TVch1Settings t = s;
        t.text[0] = QString::fromLatin1(bad);
        TParam_vch1 q = back;
        const TPackResult r = PACK_VCH1(t, q);
        ASSERT_TRUE(r) << bad;
        EXPECT_EQ(r->field, VCH1_CAPTIONS[0]);
        EXPECT_EQ(q, back) << "nothing is written on refusal";
    }
    const auto rows = LISTING_VCH1(back);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3].PUNKT, QStringLiteral("1"));
    EXPECT_EQ(rows[3].VALUE, QStringLiteral("48000"));
}

// The register goes out as three bytes: the typed number, then one byte for each set of flags with
// flag i at bit i. So a[2] gives 0x04 and b[7] gives 0x80, while 256 no longer fits the first byte
// and is refused.
TEST(VchBlocks, Vch1ControlRegister)
{
    std::array<bool, 8> a{}, b{};
    a[2] = true;
    b[7] = true;
    const auto reg = VCH1_CONTROL_REG(QStringLiteral("5"), a, b);
    ASSERT_TRUE((std::holds_alternative<std::array<uint8_t, 3>>(reg)));
    EXPECT_EQ(std::get<0>(reg), (std::array<uint8_t, 3>{5, 0x04, 0x80}));
    EXPECT_TRUE(std::holds_alternative<TRefusal>(VCH1_CONTROL_REG(QStringLiteral("256"), a, b)));
}

TEST(VchBlocks, Vch2ModeBoxesAndGains)
{
    TVch2Settings s;
    TParam_vch2 p;
    // Unpacking a default record first gives the fields this test does not touch a content that
    // PACK_VCH2 accepts.
    UNPACK_VCH2(p, s);
    s.mode = {2, std::nullopt};
    s.invert = true;
    s.shift = true;
    s.gainHf = {4, std::nullopt};
    s.fprm = QStringLiteral("24000");
    EXPECT_FALSE(PACK_VCH2(s, p));
    EXPECT_EQ(p.TIPPRM, 146); // 2 + 128 + 16
    EXPECT_EQ(p.KOEF_1, 4);
    EXPECT_EQ(p.FPRM, 24000);
    TVch2Settings back;
    UNPACK_VCH2(p, back);
    EXPECT_EQ(back.mode.index, 2);
    EXPECT_TRUE(back.invert);
    EXPECT_TRUE(back.shift);
}

TEST(VchBlocks, Vch2UnknownCodesAreShownAsCodeAndKept)
{
    TParam_vch2 p;
    // The stored byte is 0xA5. With the inversion bit 0x80 taken off, 0x25 = 37 remains, which is
    // the number shown after "код"; bit 0x10 is clear, so the shift reads as off.
    p.TIPPRM = 0x80 | 0x25; // inversion, and a mode no item stands for
    p.KOEF_1 = 6;
    p.KOEF_2 = 200;
    TVch2Settings s;
    UNPACK_VCH2(p, s);
    EXPECT_EQ(comboText(VCH2_MODE_DEF(), s.mode), QStringLiteral("код 37"));
    EXPECT_EQ(comboText(VCH2_GAIN_DEF(), s.gainHf), QStringLiteral("код 6"));
    EXPECT_EQ(comboText(VCH2_GAIN_DEF(), s.gainLf), QStringLiteral("код 200"));
    TParam_vch2 back = p;
    EXPECT_FALSE(PACK_VCH2(s, back));
    EXPECT_EQ(back, p);
    // Nothing selected keeps the stored value.
    s.mode = {-1, std::nullopt};
    s.gainLf = {-1, std::nullopt};
    back = p;
    EXPECT_FALSE(PACK_VCH2(s, back));
    EXPECT_EQ(back, p);
    const auto rows = LISTING_VCH2(p);
    ASSERT_EQ(rows.size(), 7u);
    EXPECT_EQ(rows[2].VALUE, QStringLiteral("код 37"));
    EXPECT_EQ(rows[3].VALUE, QStringLiteral("выкл"));
    EXPECT_EQ(rows[4].VALUE, QStringLiteral("Вкл"));
}

TEST(VchBlocks, Vch2ContextAndCalibration)
{
    TContext_vch2 c;
    c.U_PRM = 1234;
    // Two alarm bits are set and two lamps turn red; the third stays grey.
    c.ALARM = (1 << 4) | (1 << 8);
    const TVch2View v = VCH2_VIEW(c, C);
    EXPECT_EQ(v.uprm, QStringLiteral("Uпрм квадратур (I, Q) = 1.234 В"));
    EXPECT_EQ(v.host, GRAY_LED);
    EXPECT_EQ(v.dsp, RED_LED);
    EXPECT_EQ(v.eeprom, RED_LED);

    EXPECT_FALSE(VCH2_CALIBRATION_ENABLED("0", 1234));
    EXPECT_FALSE(VCH2_CALIBRATION_ENABLED("500", 0));
    EXPECT_FALSE(VCH2_CALIBRATION_ENABLED("abc", 1234));
    // Calibrating needs a positive typed value and a non-zero reading, since the coefficient is
    // their quotient: 617 / 1234 = 0.5.
    EXPECT_TRUE(VCH2_CALIBRATION_ENABLED("617", 1234));
    EXPECT_DOUBLE_EQ(*VCH2_CALIBRATE("617", 1234), 0.5);
}

TEST(VchBlocks, Vch2CoefficientFile)
{
    QTemporaryDir dir;
    const QString path = VCH2_KOEF_FILE(dir.path());
    EXPECT_TRUE(path.endsWith(QStringLiteral("/DEF_INI_FILE_vch2.dat")));
    double k = 7.0;
    EXPECT_EQ(LOAD_VCH2_KOEF(path, k), TKoefFileStatus::missing);
    ASSERT_TRUE(SAVE_VCH2_KOEF(path, 0.625));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // This is 0.625 as a little-endian IEEE double, 0x3FE4000000000000; the bytes are compared so
    // that the file format cannot drift unnoticed.
    EXPECT_EQ(f.readAll(), QByteArray::fromHex("000000000000e43f"));
    f.close();
    EXPECT_EQ(LOAD_VCH2_KOEF(path, k), TKoefFileStatus::ok);
    EXPECT_EQ(k, 0.625);

    // The file closes when the lambda returns, so the bytes are on disk before the next load. A
    // failed ASSERT leaves only the lambda.
    auto writeRaw = [&](const QByteArray& b) {
        QFile w(path);
        ASSERT_TRUE(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
        w.write(b);
    };
    // A ninth byte makes the size wrong although the first eight are a valid number. After this
    // and the NaN the caller's value is still 0.625.
    writeRaw(QByteArray::fromHex("000000000000e43f00"));
    EXPECT_EQ(LOAD_VCH2_KOEF(path, k), TKoefFileStatus::badSize);
    writeRaw(QByteArray::fromHex("000000000000f87f")); // NaN
    EXPECT_EQ(LOAD_VCH2_KOEF(path, k), TKoefFileStatus::badValue);
    EXPECT_EQ(k, 0.625);
    // Saving does not create missing directories; it reports failure.
    EXPECT_FALSE(SAVE_VCH2_KOEF(dir.path() + QStringLiteral("/no/such/dir/x.dat"), 1.0));
}

} // namespace
