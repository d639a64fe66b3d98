/*
 * Checks how the TA-ATS and MMO blocks convert between raw bytes and the text an operator sees.
 * Settings go through unpack, an edit of the text, and pack, which either stores the scaled value
 * or returns an error. Contexts go through contextView, which yields lamps, labels and the
 * permitted actions. Two tests also confirm that settings nobody edited return to the same bytes,
 * even where the displayed text is rounded or the code is unknown. All tests share a fixture that
 * fixes the number format.
 */
#include "model/format.h"
#include "modules/mmo_block.h"
#include "modules/ta_ats_block.h"
#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// Number formatting uses a shared locale, so the constructor sets the C locale to get a decimal
// point on any machine. The destructor switches to the system locale so that the setting does not
// leak into other tests.
struct TaAtsMmo : ::testing::Test {
    TaAtsMmo() { setFormatLocale(QLocale::c()); }
    ~TaAtsMmo() override { setFormatLocale(QLocale::system()); }
};

// Works on a copy and returns it with KS computed from the serialised bytes. Call it after the
// last field change, or the sum will not match the contents.
template <class R>
R withKs(R r)
{
    QByteArray b(int(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    r.KS = SET_KSUM(R::SIZE, reinterpret_cast<uint8_t*>(b.data()));
    return r;
}

// The position in taAtsFields() is also the index into the state's edits. Pass only fields from
// that table: the -1 for a missing one would become a huge index once cast to size_t.
int editIndex(uint8_t TParam_ta_ats::*field)
{
    const auto& f = taAtsFields();
    for (size_t i = 0; i < f.size(); ++i)
        if (f[i].field == field)
            return int(i);
    return -1;
}

} // namespace

TEST_F(TaAtsMmo, TaAtsUnits)
{
    struct Case {
        uint8_t TParam_ta_ats::*field;
        const char* text;
        int raw; // -1: refused
    };
    // Raw value is text divided by the field's step: 20 for HI_LIMIT_BUSY and TIME_CALL, 0.0001
    // for FROM_BU_1CH, 10 for LO_POROG_697. So 5100 / 20 = 255 just fits a byte, while 5120 gives
    // 256 and is refused. A decimal comma is accepted as well as a point.
    const Case cases[] = {
        {&TParam_ta_ats::HI_LIMIT_BUSY, "210", 10}, // 10.5 rounds half to even
        {&TParam_ta_ats::HI_LIMIT_BUSY, "230", 12}, // 11.5 → 12
        {&TParam_ta_ats::TIME_CALL, "5100", 255},
        {&TParam_ta_ats::TIME_CALL, "5120", -1},
        {&TParam_ta_ats::FROM_BU_1CH, "0,004", 40},
        {&TParam_ta_ats::FROM_BU_1CH, "0.0255", 255},
        {&TParam_ta_ats::FROM_BU_1CH, "0.0256", -1}, // no longer wrapped
        {&TParam_ta_ats::FROM_BU_1CH, "-0.001", -1},
        {&TParam_ta_ats::LO_POROG_697, "600", 60},
        {&TParam_ta_ats::LO_POROG_697, "2550", 255},
        {&TParam_ta_ats::LO_POROG_697, "2560", -1},
        {&TParam_ta_ats::LO_POROG_697, "x", -1},
    };
    for (const Case& c : cases) {
        TParam_ta_ats p;
        TTaAtsParamState s = unpack(p);
        s.edits[size_t(editIndex(c.field))].text = QString::fromUtf8(c.text);
        const TPackResult r = pack(s, p);
        if (c.raw < 0) {
            EXPECT_TRUE(r) << c.text;
            // A refused edit must leave the record at its defaults, with nothing partly written.
            EXPECT_EQ(p, TParam_ta_ats{}) << c.text;
        } else {
            EXPECT_FALSE(r) << c.text;
            EXPECT_EQ(p.*c.field, c.raw) << c.text;
        }
    }
    TParam_ta_ats p;
    TTaAtsParamState s = unpack(p);
    s.edits[0].text = "0.03";
    // The upper limit in the message is the largest byte times the step: 255 × 0.0001 = 0.0255.
    EXPECT_EQ(pack(s, p)->text(), QStringLiteral("Значение поля «Рег. сост. вх. линий 1:» вне диапазона 0…0.0255"));
}

TEST_F(TaAtsMmo, TaAtsShowsAndWritesBackUntouched)
{
    TParam_ta_ats p;
    uint8_t v = 1;
    // Every field gets a different value, so a mix-up between two fields would show. The first
    // becomes 12 (0.0012), the seventh 78 (780.0 at step 10), the fifteenth 166 (3320.0 at step
    // 20).
    for (const TTaAtsField& f : taAtsFields())
        p.*f.field = v += 11;
    // Bits 0 and 4 are the two exchange flags. Bit 1 has no control, so it must come through the
    // round trip unchanged.
    p.ATC_NEAR_FAR = 0x13; // exchange on both sides, bit 1 unknown
    p = withKs(p);
    const TTaAtsParamState s = unpack(p);
    EXPECT_EQ(s.edits[0].text, QStringLiteral("0.0012"));
    EXPECT_EQ(s.edits[6].text, QStringLiteral("780.0"));
    EXPECT_EQ(s.edits[14].text, QStringLiteral("3320.0"));
    EXPECT_TRUE(s.atcHere);
    EXPECT_TRUE(s.atcThere);
    TParam_ta_ats q = p;
    ASSERT_FALSE(pack(s, q));
    EXPECT_EQ(settingsBlock(q), settingsBlock(p));

    const TListRows rows = listing(p);
    ASSERT_EQ(rows.size(), 35u);
    EXPECT_EQ(rows[2].NAME_PARAM, QStringLiteral("Рег. сост. вх. линий 1: "));
    EXPECT_EQ(rows[8].NAME_PARAM, QStringLiteral("Пороги сигнала 400 Гц:"));
    EXPECT_EQ(rows[9].VALUE, QStringLiteral("780.0"));
    EXPECT_EQ(rows[20].NAME_PARAM, QStringLiteral("Задержка сигнала \"ЗАНЯТО\":"));
    EXPECT_EQ(rows[33].PUNKT, QStringLiteral("10"));
    EXPECT_EQ(rows[34].VALUE, QStringLiteral("Вкл"));
}

TEST_F(TaAtsMmo, TaAtsContext)
{
    TContext_ta_ats c;
    c.TIP = I_AUTS;
    c.MODE = MODE_VVEDEN;
    c.CONDITION = 3;
    c.ALARM = 0x040C;
    c.FROM_BU_1CH = 120;
    c.CONTROL_2CH = 200;
    TParam_ta_ats p;
    p.FROM_BU_1CH = 40;
    p.CONTROL_2CH = 255;
    // A level is the context reading times the matching setting times 0.0001, which is why the
    // view also needs the parameters: 120 × 40 gives 0.480 and 200 × 255 gives 5.100.
    const TTaAtsContextView v = contextView(c, p, true);
    EXPECT_EQ(v.block, QStringLiteral("Блок : ТА-АТС"));
    EXPECT_EQ(v.condition, QStringLiteral("Состояние : ИНИЦИАЛИЗАЦИЯ"));
    EXPECT_EQ(v.alarms, (std::array<TLed_sost, 4>{RED_LED, GRAY_LED, RED_LED, RED_LED}));
    EXPECT_EQ(v.levels[0], QStringLiteral("Уров. сигнала от БУ кан. 1 = 0.480 в"));
    EXPECT_EQ(v.levels[5], QStringLiteral("Контр. вых. сигнала кан. 2 = 5.100 в"));
    EXPECT_FALSE(v.actions.wrParam); // "ВВЕДЁН"
    EXPECT_EQ(taAtsActions(true, MODE_STOP), (TBlockActions{true, true, true, false, false}));
    // Unlike the SDH block, this one keeps the third action enabled in MODE_TEST.
    EXPECT_EQ(taAtsActions(true, MODE_TEST), (TBlockActions{true, true, true, true, true}));
    EXPECT_EQ(taAtsConditionLabel(1), QStringLiteral("Состояние : РАБОТА"));
    // An unknown condition code leaves the text after the label empty.
    EXPECT_EQ(taAtsConditionLabel(4), QStringLiteral("Состояние : "));
}

TEST_F(TaAtsMmo, MmoCoefficientsAreBigEndian)
{
    struct Case {
        const char* text;
        int hi, lo; // -1: refused
    };
    // The scale is 32767 per 1.0, so 1 is 0x7FFF and the top value 2 is 0xFFFE. Too large a value
    // is clamped, but a negative one is refused. For 0.5 the tie at 16383.5 goes to the even
    // 16384, or 0x4000.
    const Case cases[] = {
        {"2.5", 0xFF, 0xFE}, // above 2: taken as 2
        {"1", 0x7F, 0xFF},
        {"2", 0xFF, 0xFE},
        {"0,5", 0x40, 0x00}, // 16383.5 rounds half to even
        {"0", 0x00, 0x00},
        {"-0.1", -1, -1}, // no longer wrapped
        {"abc", -1, -1},
    };
    for (const Case& c : cases) {
        TParam_mmo p;
        TMmoParamState s = unpack(p);
        s.coef[KOEF_PRD_DATA_1].text = QString::fromUtf8(c.text);
        const TPackResult r = pack(s, p);
        if (c.hi < 0) {
            EXPECT_TRUE(r) << c.text;
            continue;
        }
        ASSERT_FALSE(r) << c.text;
        QByteArray b(13, '\0');
        p.store(reinterpret_cast<uint8_t*>(b.data()));
        // Bytes 7 and 8 of the stored record hold this coefficient, high byte first.
        EXPECT_EQ(uint8_t(b[7]), c.hi) << c.text;
        EXPECT_EQ(uint8_t(b[8]), c.lo) << c.text;
    }
}

TEST_F(TaAtsMmo, MmoUntouchedAndUnknownCodes)
{
    TParam_mmo p;
    p.TIP_PLAN = 11; // no such plan: "код 11"
    p.TIP_CH1 = 6;   // "код 6"
    p.TIP_CH2 = 4;
    // 12345 / 32767 is shown as 0.377, yet 0.377 × 32767 rounds to 12353. Parsing the shown text
    // again would alter the setting, so pack has to keep the original bytes of an untouched field.
    p.HI_KOEF_PRM = 0x30; // 12345: shown "0.377"
    p.LOW_KOEF_PRM = 0x39;
    p.HI_KOEF_PRD = 0xFF; // 65535: above 2
    p.LOW_KOEF_PRD = 0xFF;
    // The raw value 1 is about 0.00003, far below what three decimals can show, so it too depends
    // on the original bytes being kept.
    p.HI_KOEF_PRD_DATA_2 = 0x00;
    p.LOW_KOEF_PRD_DATA_2 = 0x01;
    p = withKs(p);
    const TMmoParamState s = unpack(p);
    EXPECT_EQ(s.coef[KOEF_PRM].text, QStringLiteral("0.377"));
    EXPECT_EQ(comboText(mmoPlanDef(), s.plan), QStringLiteral("код 11"));
    EXPECT_EQ(comboText(mmoProtocolDef(), s.ch2), QStringLiteral("MODBUS"));
    TParam_mmo q = p;
    ASSERT_FALSE(pack(s, q));
    EXPECT_EQ(settingsBlock(q), settingsBlock(p));

    const TListRows rows = listing(p);
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows[1].VALUE, QStringLiteral("код 11"));
    EXPECT_EQ(rows[4].NAME_PARAM, QStringLiteral("Коэфф. приема ТА/АТС: "));
    EXPECT_EQ(rows[4].VALUE, QStringLiteral("0.377"));
}

TEST_F(TaAtsMmo, MmoContext)
{
    TContext_mmo c;
    c.TIP = I_MMO;
    c.MODE = MODE_VIVEDEN;
    c.ALARM = 0x0008;
    // Codes 1 and 2 share the green lamp, and the unknown code 9 falls back to grey like 0.
    for (auto [cond, lamp] : {std::pair{0, GRAY_LED}, {1, GREEN_LED}, {2, GREEN_LED}, {3, BLUE_LED}, {9, GRAY_LED}}) {
        c.CONDITION = uint8_t(cond);
        EXPECT_EQ(contextView(c, true).state, lamp) << cond;
    }
    const TMmoContextView v = contextView(c, true);
    // 0x0008 is bit 3 alone, and only the last of the four lamps turns red.
    EXPECT_EQ(v.alarms, (std::array<TLed_sost, 4>{GRAY_LED, GRAY_LED, GRAY_LED, RED_LED}));
    EXPECT_EQ(v.actions, (TBlockActions{true, true, true, false, false}));
    EXPECT_EQ(v.block, QStringLiteral("Блок : ММО"));
}
