/*
 * Checks how the amplifier's raw records become texts, lamps and settings, and how edited
 * settings, coefficients and a calibration voltage become bytes again. Contexts are either loaded
 * from a byte buffer, where byte 1 carries the software version, or filled field by field through
 * context(); the version decides which layout the views follow. On the way back PACK_UM updates a
 * record in place and keeps what the settings cannot express, while PACK_KOEF_UM and PACK_ULF_UM
 * return either the data to send or a refusal text. No window or link takes part.
 */
#include "modules/um_block.h"
#include <cstring>
#include <gtest/gtest.h>

namespace {

const QLocale C = QLocale::c();

// Only the version is set here; a test has to fill in the other fields its expectations rest on.
TContext_um context(uint8_t version)
{
    TContext_um c;
    c.VERSION = version;
    return c;
}

// With 1 A flowing R equals U, so one buffer checks both. Read low byte first, 2C 01 is 0x012C =
// 300, shown as 30.0; read high byte first it is 0x2C01 = 11265, shown as 1126.5. The blank before
// 30.0 is padding to five characters.
TEST(UmBlock, MeasurementsFollowTheSoftwareVersion)
{
    // ULUMSR bytes 2C 01: 30.0 V from software 2.0 on, 0x2C01 / 10 before.
    std::array<uint8_t, TContext_um::SIZE> b{};
    b[42] = 0x2C;
    b[43] = 0x01;
    b[44] = 100; // 1.000 A
    for (auto [version, u, r] : {std::tuple{20, " 30.0", " 30.0"}, std::tuple{15, "1126.5", "1126.5"}}) {
        // The version has to be in the buffer before load(), since the context is built from these
        // bytes alone; 20 stands for 2.0 and 15 for 1.5.
        b[1] = uint8_t(version);
        TContext_um c;
        c.load(b.data());
        const TUmFields f = UM_FIELDS(c, C);
        EXPECT_EQ(f.U, QString::fromLatin1(u)) << version;
        EXPECT_EQ(f.R, QString::fromLatin1(r)) << version;
        EXPECT_EQ(f.I, QStringLiteral("1.000"));
    }
}

// A quotient is shown only when its divisor is there. The first half leaves currents and supply at
// zero and expects empty values rather than zeros; the second half fills in the same record and
// checks the arithmetic.
TEST(UmBlock, DerivedValuesOnlyAboveTheirThresholds)
{
    TContext_um c = context(20);
    c.ULUMSR = 300;
    c.ILUMSR = 0; // no current: R is left as it was
    // 128 is the zero point of UO: it is shown as 0.000, not as a positive voltage.
    c.UO = 128;
    c.FREQ = 32;
    TUmFields f = UM_FIELDS(c, C);
    EXPECT_EQ(f.I, QStringLiteral("0.000"));
    EXPECT_FALSE(f.R);
    EXPECT_FALSE(f.KPD); // no supply power
    EXPECT_FALSE(f.Rlf);
    EXPECT_FALSE(f.Plin);
    EXPECT_EQ(f.Uo, QStringLiteral("0.000"));
    EXPECT_EQ(f.F, QStringLiteral("1000"));

    // 30 V × 2 A = 60 W from a supply of 48 V × 1 A + 48 V × 0.5 A = 72 W.
    c.ILUMSR = 200;
    // Efficiency is output over supply power, 60 / 72 = 83.3 %, so both halves of the supply are
    // set, with their currents in hundredths of an ampere.
    c.EPP = 48;
    c.IPP = 100;
    c.EPN = 48;
    c.IPN = 50;
    // Rlf is 100.0 V / 0.5 A = 200.0 and Plin is 100.0 V × 0.5 A = 50.000, while Rlin is simply
    // RLIN1 in tenths: 750 gives 75.0.
    c.ULF = 1000; // 100.0 V
    c.ILF1 = 50;  // 0.5 A
    c.ILF2 = 0;
    c.RLIN1 = 750;
    f = UM_FIELDS(c, C);
    EXPECT_EQ(f.P, QStringLiteral("60.000"));
    EXPECT_EQ(f.R, QStringLiteral(" 15.0"));
    EXPECT_EQ(f.Po, QStringLiteral("72.000"));
    EXPECT_EQ(f.KPD, QStringLiteral(" 83.3"));
    EXPECT_EQ(f.Rlf, QStringLiteral("200.0"));
    EXPECT_EQ(f.Plin, QStringLiteral("50.000"));
    EXPECT_EQ(f.Rlin, QStringLiteral(" 75.0"));
    // The older layout takes the line current from its own byte.
    c.VERSION = 15;
    EXPECT_FALSE(UM_FIELDS(c, C).Rlf);
}

// A case gives four status bytes and names the one lamp to look at. A fan combines two bits: for
// fan 1, 0x04 says it is watched and 0x01 that it runs, so watched alone is red and running alone
// is grey, while 0x40 gives green without either. For the fault lamp a set bit is the healthy
// state.
TEST(UmBlock, LampsAreAFunctionOfTheStatusBytes)
{
    struct Case {
        const char* what;
        std::array<uint8_t, 4> bits;
        TUmLamp lamp;
        // Empty means the lamp is not driven at all, which is not the same as GRAY_LED; the
        // temperature lamp is like that while byte 0 lacks 0x08.
        std::optional<TLed_sost> led;
    };
    const Case cases[] = {
        {"fan 1 always on", {0, 0, 0x40, 0}, UM_FAN1, GREEN_LED},
        {"fan 1 watched and running", {0, 0, 0x05, 0}, UM_FAN1, GREEN_LED},
        {"fan 1 watched and stopped", {0, 0, 0x04, 0}, UM_FAN1, RED_LED},
        {"fan 1 not watched, running", {0, 0, 0x01, 0}, UM_FAN1, GRAY_LED},
        {"fan 2 watched and stopped", {0, 0, 0x08, 0}, UM_FAN2, RED_LED},
        {"fan 2 not watched, running", {0, 0, 0x02, 0}, UM_FAN2, GRAY_LED},
        {"power on", {0, 0, 0x20, 0}, UM_POWER_ON, GREEN_LED},
        {"power +", {0, 0x02, 0, 0}, UM_POWER_PLUS, GREEN_LED},
        {"power -", {0, 0x00, 0, 0}, UM_POWER_MINUS, RED_LED},
        {"temperature good", {0x08, 0x08, 0, 0}, UM_TEMPERATURE, GREEN_LED},
        {"temperature bad", {0x08, 0, 0, 0}, UM_TEMPERATURE, RED_LED},
        {"temperature without a rule", {0, 0x08, 0, 0}, UM_TEMPERATURE, std::nullopt},
        {"thermometer", {0x02, 0, 0, 0}, UM_THERMOMETER, GREEN_LED},
        {"line", {0, 0x10, 0, 0}, UM_LINE, GREEN_LED},
        {"fault bit set is healthy", {0, 0x40, 0, 0}, UM_FAULT, GRAY_LED},
        {"current too high", {0, 0x00, 0, 0}, UM_CURRENT_HIGH, RED_LED},
        {"excitation fine", {0x01, 0, 0, 0}, UM_EXCITATION_HIGH, GRAY_LED},
        {"+Iп", {0, 0, 0, 0x04}, UM_IPP, GREEN_LED},
        {"+I is bit 6", {0, 0, 0, 0x20}, UM_IP, RED_LED},
        {"+I", {0, 0, 0, 0x40}, UM_IP, GREEN_LED},
        {"hidden lamps are never driven", {0xFF, 0xFF, 0xFF, 0xFF}, UM_SHORT_CIRCUIT, std::nullopt},
    };
    for (const Case& k : cases) {
        TContext_um c = context(20);
        c.BITS = k.bits;
        EXPECT_EQ(UM_LAMPS(c, TUmView::current).led[k.lamp], k.led) << k.what;
    }
}

// The lamp, its caption and its status follow from 0x10 in byte 0 and 0x20 in byte 1: neither
// gives red, both give green, the first alone gives yellow for half voltage. The label about
// removed power is expected while the power-on bit, 0x20 in byte 2, is clear, and is empty once it
// is set.
TEST(UmBlock, InputVoltageLampCaptionAndStatus)
{
    TContext_um c = context(20);
    c.BITS = {0, 0, 0, 0};
    TUmLamps l = UM_LAMPS(c, TUmView::current);
    EXPECT_EQ(l.led[UM_UIN], RED_LED);
    EXPECT_EQ(l.uinCaption, QStringLiteral("Uвх  <  Uвх мин"));
    EXPECT_EQ(l.uinStatus, QStringLiteral("Uвх отсутствует или занижено"));
    EXPECT_EQ(l.powerLabel, QStringLiteral("Питание УМ снято!"));
    EXPECT_EQ(l.faultText, QStringLiteral("Неисправен"));
    c.BITS = {0x10, 0x20, 0x20, 0};
    l = UM_LAMPS(c, TUmView::current);
    EXPECT_EQ(l.led[UM_UIN], GREEN_LED);
    EXPECT_EQ(l.uinStatus, QString());
    EXPECT_EQ(l.powerLabel, QString());
    c.BITS = {0x10, 0, 0, 0};
    l = UM_LAMPS(c, TUmView::current);
    EXPECT_EQ(l.led[UM_UIN], YELLOW_LED);
    EXPECT_EQ(l.uinCaption, QStringLiteral("Uвх / 2"));
    EXPECT_EQ(l.uinStatus, QStringLiteral("Снижена мощн. на 6 дБ при вкл. U/2"));
}

TEST(UmBlock, LatchedViewUsesTheLatchOnlyWhereTheAmplifierHasOne)
{
    std::array<uint8_t, TContext_um::SIZE> b{};
    // The four current status bytes start at offset 8 and their latched copy at 49, so + 1 is the
    // second byte, where 0x10 is the line bit.
    b[8 + 1] = 0x10;  // current: line good
    b[49 + 1] = 0x00; // latched: line was lost
    b[4] = 1;         // EEPROM error in either view
    // Version 20 has a latch, so the latched view shows the lost line in red; at 15 the same
    // buffer gives green, because that view falls back to the current bits.
    for (auto [version, led] : {std::pair{20, RED_LED}, std::pair{15, GREEN_LED}}) {
        b[1] = uint8_t(version);
        TContext_um c;
        c.load(b.data());
        const TUmLamps l = UM_LAMPS(c, TUmView::latched);
        EXPECT_EQ(l.led[UM_LINE], led) << version;
        EXPECT_EQ(l.led[UM_EEPROM], RED_LED);
        EXPECT_EQ(UM_LAMPS(c, TUmView::current).led[UM_LINE], GREEN_LED);
    }
    // A 45-byte answer zeroes the latch; the latched view still shows the current bits.
    TContext_um c;
    b[1] = 15;
    // The buffer itself is full size; only the length passed makes this a short answer, and the
    // latch at offset 49 lies beyond it.
    ASSERT_TRUE(LOAD_ACCEPTED(c, b.data(), TContext_um::SIZE_CONTEXT_15));
    EXPECT_EQ(UM_LAMPS(c, TUmView::latched), UM_LAMPS(c, TUmView::current));
}

// Unpacking turns stored codes into item indexes: power code 4 is item 3, and type 67 is version 0
// at position 1. A code without an item becomes -1, and PACK_UM then leaves the stored byte alone,
// which is how codes 3 and 71 survive.
TEST(UmBlock, SettingsRoundTripAndKeepWhatNoItemShows)
{
    struct Case {
        std::array<uint8_t, 7> bytes;
        int power, version, position;
    };
    const Case cases[] = {
        {{4, 64, 1, 1, 1, 1, 1}, 3, 0, 0}, {{8, 67, 0, 0, 0, 0, 0}, 0, 0, 1}, {{1, 70, 0, 1, 0, 1, 0}, 1, 1, 2},
        {{3, 71, 7, 9, 5, 2, 3}, -1, -1, -1}, // unknown power and type, unknown group values
    };
    for (const Case& k : cases) {
        TParam_um p;
        // A case gives seven bytes and the record has nine; the zero fill settles the last two.
        std::array<uint8_t, 9> raw{};
        std::copy(k.bytes.begin(), k.bytes.end(), raw.begin());
        p.load(raw.data());
        TUmSettings s;
        UNPACK_UM(p, s);
        EXPECT_EQ(s.power, k.power);
        EXPECT_EQ(s.version, k.version);
        EXPECT_EQ(s.position, k.position);
        // Packing starts from a copy of the record read, because the settings alone do not hold
        // the codes behind -1.
        TParam_um back = p;
        EXPECT_FALSE(PACK_UM(s, back));
        EXPECT_EQ(back, p) << "showing and writing back changes nothing";
    }
}

TEST(UmBlock, PackingTheGroups)
{
    TParam_um p;
    TUmSettings s;
    s.power = 3; // "10 Вт"
    s.version = 1;
    s.position = 2;
    s.lf = 1;
    s.fans = true;
    PACK_UM(s, p);
    EXPECT_EQ(p.DEVPOWER, 4);
    EXPECT_EQ(p.DEVTYPEUM, 70);
    EXPECT_EQ(p.DEVTYPELF, 1);
    EXPECT_EQ(p.DEVVENTON, 1);
    // The version item is still 1, yet at position 0 the type is 64, the code that unpacks to
    // version 0.
    s.position = 0;
    PACK_UM(s, p);
    EXPECT_EQ(p.DEVTYPEUM, 64);
}

// A one-byte answer holds just the power, so the type is filled in from the context. After a
// seven-byte answer the type that came with it, 64, has to stay. Eight is not an accepted length.
TEST(UmBlock, ASingleByteSettingsAnswerTakesTheTypeFromTheContext)
{
    TContext_um c = context(15);
    c.TIP = I_LUM_PRIMARY;
    TParam_um p;
    const uint8_t one = 8;
    ASSERT_TRUE(LOAD_ACCEPTED(p, &one, 1));
    UM_SHORT_SETTINGS(p, 1, c);
    EXPECT_EQ(p.DEVPOWER, 8);
    EXPECT_EQ(p.DEVTYPEUM, I_LUM_PRIMARY);
    TParam_um q;
    const uint8_t seven[7] = {8, 64, 0, 0, 0, 0, 0};
    ASSERT_TRUE(LOAD_ACCEPTED(q, seven, 7));
    UM_SHORT_SETTINGS(q, 7, c);
    EXPECT_EQ(q.DEVTYPEUM, 64);
    EXPECT_FALSE(LOAD_ACCEPTED(q, seven, 8));
}

// The watts come from the settings and the role from the context's type: only TIP changes between
// the two mode checks, and the text goes from secondary to single while 80 Вт stays.
TEST(UmBlock, Header)
{
    TContext_um c = context(20);
    c.TIP = I_LUM_V3_SECONDARY;
    TUmSettings s;
    s.power = 0;
    const TUmHeader h = UM_HEADER(c, s);
    EXPECT_EQ(h.block, QStringLiteral("Блок : УМ-03"));
    EXPECT_EQ(h.version, QStringLiteral("Версия : 03"));
    EXPECT_EQ(h.software, QStringLiteral("Версия ПО : 2.0"));
    EXPECT_EQ(h.mode, QStringLiteral("Режим : 80 Вт,  дополнительный"));
    c.TIP = I_LUM;
    EXPECT_EQ(UM_HEADER(c, s).version, QStringLiteral("Версия : 00"));
    EXPECT_EQ(UM_HEADER(c, s).mode, QStringLiteral("Режим : 80 Вт,  одиночный"));
    EXPECT_TRUE(UM_NEW_CONTROLS_VISIBLE(c));
    EXPECT_FALSE(UM_NEW_CONTROLS_VISIBLE(context(15)));
    EXPECT_FALSE(UM_FANS_VISIBLE(false, s));
    EXPECT_TRUE(UM_FANS_VISIBLE(true, s));
}

TEST(UmBlock, CoefficientWrites)
{
    TKoef_um k;
    k.KVOLT = 1.0f;
    k.KAMPER = 0.95f;
    const TUmCoefs shown = UNPACK_KOEF_UM(k, C);
    EXPECT_EQ(shown.ku.text, QStringLiteral("1.00000"));
    // Untouched fields write back the bits read.
    auto same = PACK_KOEF_UM(shown, shown.ku.text, shown.ki.text, false);
    ASSERT_TRUE(std::holds_alternative<TKoef_um>(same));
    EXPECT_EQ(std::get<TKoef_um>(same), k);
    // Zero coefficients are refused with their messages; nothing is sent.
    EXPECT_EQ(std::get<QString>(PACK_KOEF_UM(shown, "0", shown.ki.text, false)), UM_KU_ZERO);
    // Ku is valid here, so the check gets as far as Ki.
    EXPECT_EQ(std::get<QString>(PACK_KOEF_UM(shown, "1,02", "0,0", false)), UM_KI_ZERO);
    EXPECT_TRUE(std::get<QString>(PACK_KOEF_UM(shown, "abc", "1", true)).contains(UM_KU_LF_CAPTION));
    // 1e50 is a valid number but lies above the largest float, about 3.4e38, so it is refused.
    EXPECT_TRUE(std::holds_alternative<QString>(PACK_KOEF_UM(shown, "1e50", "1", false)));
    // Comma and point both serve as the decimal separator, and blanks around the number are
    // ignored.
    const auto typed = PACK_KOEF_UM(shown, " 1,02 ", "0.98", false);
    ASSERT_TRUE(std::holds_alternative<TKoef_um>(typed));
    EXPECT_FLOAT_EQ(std::get<TKoef_um>(typed).KVOLT, 1.02f);
}

TEST(UmBlock, CalibrationVoltage)
{
    EXPECT_EQ(std::get<QString>(PACK_ULF_UM("0")), UM_ULF_ZERO);
    EXPECT_TRUE(std::holds_alternative<QString>(PACK_ULF_UM("-5")));
    EXPECT_TRUE(std::holds_alternative<QString>(PACK_ULF_UM("x")));
    const auto b = PACK_ULF_UM("100,5");
    // The extra parentheses keep the comma in the template arguments from splitting the macro's
    // argument.
    ASSERT_TRUE((std::holds_alternative<std::array<uint8_t, 4>>(b)));
    EXPECT_FLOAT_EQ(ARRTOSINGLE(std::get<std::array<uint8_t, 4>>(b).data()), 100.5f);
}

TEST(UmBlock, Listing)
{
    TContext_um c = context(20);
    c.TIP = I_LUM;
    c.ULUMSR = 300;
    TUmSettings s;
    s.power = 1;
    const auto rows = LISTING_UM(c, s, C);
    // The size is asserted, not just expected, because the checks below index up to row 7.
    ASSERT_EQ(rows.size(), 15u);
    EXPECT_EQ(rows[0].PUNKT, QStringLiteral("#PR"));
    EXPECT_EQ(rows[0].NAME_PARAM, QStringLiteral("Программные уставки блока УМ"));
    EXPECT_EQ(rows[2].NAME_PARAM, QStringLiteral("Блок: УМ"));
    EXPECT_EQ(rows[3].NAME_PARAM, QStringLiteral("Режим: 40 Вт,  одиночный"));
    EXPECT_EQ(rows[7].NAME_PARAM, QStringLiteral("U ум, В: "));
    EXPECT_EQ(rows[7].VALUE, QStringLiteral(" 30.0"));
    EXPECT_TRUE(rows[7].PUNKT.isEmpty());
}

} // namespace
