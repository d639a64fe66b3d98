/*
 * Checks the logic behind the screens of the discrete input, output and signalling blocks without
 * opening a window. A record is unpacked into a state of editable texts, the test changes some of
 * them, and pack either writes the state back into the record or returns a refusal and leaves the
 * record alone. Other tests feed status records to contextView and compare the lamps, captions and
 * button flags it works out, or check test registers and printed listings. The number format is
 * shared by the whole process, so the fixture sets it before each test and puts it back
 * afterwards.
 */
#include "model/format.h"
#include "modules/discrete_blocks.h"
#include <QByteArray>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Texts are compared with "." as the decimal separator.
struct Discrete : ::testing::Test {
    Discrete() { setFormatLocale(QLocale::c()); }
    // The format locale outlives the fixture; left at "C" it would change the decimal separator
    // for later tests.
    ~Discrete() override { setFormatLocale(QLocale::system()); }
};

// Builds a record from its leading bytes and leaves the rest zero, so a test lists just the part
// it needs. The list must not be longer than R::SIZE, since it is copied without a length check.
template <class R>
R recordFrom(std::initializer_list<int> head)
{
    QByteArray b(int(R::SIZE), '\0');
    int i = 0;
    for (int v : head)
        b[i++] = char(uint8_t(v));
    R r;
    r.load(reinterpret_cast<const uint8_t*>(b.constData()));
    return r;
}

// Reverse of recordFrom: the record as the bytes its store writes.
template <class R>
QByteArray bytes(const R& r)
{
    QByteArray b(int(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// An empty pack result means the record was accepted, and it becomes an empty string here, so one
// string carries both outcomes.
QString refusalText(const TPackResult& r)
{
    return r ? r->text() : QString();
}

} // namespace

// One edit of each unit typed as text: the raw value stored, or the refusal.
TEST_F(Discrete, NumbersAreEnteredInTheirUnits)
{
    struct Case {
        const char* unit;
        const char* text;
        int raw; // -1: refused
        // Returns the refusal text, empty when accepted, and hands the stored value back through
        // the reference.
        std::function<QString(const QString&, int&)> enter;
    };
    // Each entry sets one edit to the text, packs, and reports the stored byte.
    const auto in02 = [](const QString& t, int& raw) {
        TParam_in p;
        TInParamState s = unpack(p);
        s.ton[2].text = t;
        const TPackResult r = pack(s, p);
        raw = p.TON[2];
        return refusalText(r);
    };
    const auto in05 = [](const QString& t, int& raw) {
        TParam_in p;
        TInParamState s = unpack(p);
        s.tdel[1].text = t;
        const TPackResult r = pack(s, p);
        raw = p.TDEL[1];
        return refusalText(r);
    };
    const auto out05 = [](const QString& t, int& raw) {
        TParam_out p;
        TOutParamState s = unpack(p);
        s.tak.text = t;
        // 14 is the firmware version. The value matters for out1 below: at 13 pack clears the
        // delays instead of storing them.
        const TPackResult r = pack(s, 14, p);
        raw = p.TAK;
        return refusalText(r);
    };
    const auto out10 = [](const QString& t, int& raw) {
        TParam_out p;
        TOutParamState s = unpack(p);
        s.ton[0].text = t;
        const TPackResult r = pack(s, 14, p);
        raw = p.TON[0];
        return refusalText(r);
    };
    const auto out1 = [](const QString& t, int& raw) {
        TParam_out p;
        TOutParamState s = unpack(p);
        s.tdel[3].text = t;
        const TPackResult r = pack(s, 14, p);
        raw = p.TDEL[3];
        return refusalText(r);
    };
    // The raw value is the text divided by the unit: "2" at 0.2 ms is 10, "32767.5" at 0.5 ms is
    // 65535, the last value of a 16-bit field. The "10 ms" edits are typed in seconds, so "0.5" is
    // 50 and "2.56" would be 256, one too many for a byte. Comma and point both serve as the
    // separator, and spaces around the number are ignored.
    const Case cases[] = {
        {"0.2 ms", "2", 10, in02},
        {"0.2 ms", " 2,2 ", 11, in02},
        {"0.2 ms", "2.5", 12, in02}, // 12.5 rounds half to even
        {"0.2 ms", "1.5", 8, in02},  // 7.5 → 8
        {"0.2 ms", "51", 255, in02},
        {"0.2 ms", "60", -1, in02}, // 300 does not fit: refused, never 44
        {"0.2 ms", "-1", -1, in02},
        {"0.2 ms", "abc", -1, in02},
        {"0.5 ms", "3", 6, in05},
        {"0.5 ms", "3.5", 7, in05},
        {"0.5 ms", "128", -1, in05},
        {"0.5 ms (u16)", "100", 200, out05},
        {"0.5 ms (u16)", "32767.5", 65535, out05},
        {"0.5 ms (u16)", "32768", -1, out05},
        {"10 ms", "0.5", 50, out10},
        {"10 ms", "0,37", 37, out10},
        {"10 ms", "2.55", 255, out10},
        {"10 ms", "2.56", -1, out10},
        {"ms", "12", 12, out1},
        {"ms", "256", -1, out1},
    };
    for (const Case& c : cases) {
        // No case expects -2, so an entry that failed to report its value could not pass.
        int raw = -2;
        const QString refusal = c.enter(QString::fromUtf8(c.text), raw);
        if (c.raw < 0)
            EXPECT_FALSE(refusal.isEmpty()) << c.unit << " " << c.text;
        else
            EXPECT_EQ(raw, c.raw) << c.unit << " " << c.text << " " << refusal.toStdString();
    }
}

TEST_F(Discrete, RefusalNamesTheFieldAndItsRangeAndWritesNothing)
{
    TParam_in p = recordFrom<TParam_in>({0xF4, 0x01, 25, 25, 25, 25, 25, 25, 25, 25});
    const TParam_in before = p;
    TInParamState s = unpack(p);
    // A good edit goes along with the bad one, to show that pack checks the whole state before it
    // writes: the record must stay as it was, without the new tak.
    s.tak.text = "10";
    s.ton[2].text = "60";
    // The field is named as the user counts, so ton[2] is input 3. The upper limit follows from
    // the byte: 255 * 0.2 ms = 51 ms.
    EXPECT_EQ(refusalText(pack(s, p)), QStringLiteral("Значение поля «Включение мс, вход 3» вне диапазона 0…51 мс"));
    EXPECT_EQ(p, before);
}

// Read, shown, written back untouched: the bytes sent are the bytes read,
// whatever the display rounds.
TEST_F(Discrete, UntouchedSettingsWriteBackTheBytesRead)
{
    // ВХ: odd 0.5 ms delays (shown whole), 0.2 ms values that "%2.1f" rounds.
    TParam_in in = recordFrom<TParam_in>({0x03, 0x01, 3, 7, 11, 255, 0, 1, 2, 4, 9, 8, 7, 6, 5, 4, 3, 2, 7, 9, 255, 1,
        0xAA, 0xBB, 0xCC, 0xDD, 1, 2, 3, 4});
    TParam_out out = recordFrom<TParam_out>({0x65, 0x00, 37, 44, 255, 0, 1, 99, 150, 151, 7, 13, 14, 15, 16, 0, 0, 0, 0,
        1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    TParam_in16 in16 = recordFrom<TParam_in16>({0xFF, 0xFF, 1, 3, 7, 13, 17, 19, 23, 29, 31, 37, 41, 43, 47, 53, 59, 61,
        67, 71, 73, 79, 83, 89, 97, 101, 103, 107, 109, 113, 127, 131, 137, 139});
    TParam_out16 out16 = recordFrom<TParam_out16>({0x01, 0x00, 37, 1, 2, 3, 4, 5, 6, 255, 200, 1, 2, 3, 4, 5, 6, 7, 8,
        9, 19, 29, 39, 49, 59, 69, 79, 0xA0, 0xA1, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7});
    TParam_sign sign = recordFrom<TParam_sign>({7, 0x85, 9, 0x34, 0x12});
    // Takes the record by value and compares complete blocks, so a field that the screen does not
    // show is covered as well.
    const auto check = [](auto rec, auto&& packer) {
        QByteArray b = bytes(rec);
        // The lists above are plain bytes, so the reference goes through SET_KSUM first and is
        // loaded again. Otherwise b could differ from what settingsBlock gives even if pack kept
        // each setting.
        SET_KSUM(size_t(b.size()), reinterpret_cast<uint8_t*>(b.data()));
        rec.load(reinterpret_cast<const uint8_t*>(b.constData()));
        auto copy = rec;
        EXPECT_FALSE(packer(copy));
        EXPECT_EQ(settingsBlock(copy), b);
    };
    check(in, [](TParam_in& p) { return pack(unpack(p), p); });
    check(in16, [](TParam_in16& p) { return pack(unpack(p), p); });
    // Needs version 14: with 13 pack would zero TDEL, and a record holding delays would not come
    // back the same.
    check(out, [](TParam_out& p) { return pack(unpack(p), 14, p); });
    check(out16, [](TParam_out16& p) { return pack(unpack(p), p); });
    check(sign, [](TParam_sign& p) { return pack(unpack(p), p); });
}

// 37 units of 10 ms are 0.37 s, shown as "0.4". Parsing that text again would store 40, so pack
// keeps the raw value as long as the edit still holds the text it was shown with.
TEST_F(Discrete, HoldTimeShownRoundedIsNotRewrittenWhenUntouched)
{
    TParam_out p;
    p.TON[0] = 37;
    TOutParamState s = unpack(p);
    EXPECT_EQ(s.ton[0].text, QStringLiteral("0.4"));
    ASSERT_FALSE(pack(s, 14, p));
    EXPECT_EQ(p.TON[0], 37);
    s.ton[0].text = "0.4"; // typed again by the user: taken as typed
    // Clearing what was shown makes the edit count as typed; pack now parses "0.4" and stores 40.
    s.ton[0].shown = {};
    ASSERT_FALSE(pack(s, 14, p));
    EXPECT_EQ(p.TON[0], 40);
}

// Firmware 13 gets all eight delay bytes as zeros, whatever the edits say. Firmware 14 gets the
// four edited delays, and the upper four bytes are cleared, so the old 5…8 do not survive.
TEST_F(Discrete, OutputDelaysFollowTheFirmware)
{
    TParam_out p;
    p.TDEL = {1, 2, 3, 4, 5, 6, 7, 8};
    TOutParamState s = unpack(p);
    s.tdel = {shownEdit("9", 9), shownEdit("10", 10), shownEdit("11", 11), shownEdit("12", 12)};
    // Each version packs into its own copy, because pack changes the record it is given.
    TParam_out v13 = p;
    ASSERT_FALSE(pack(s, 13, v13));
    EXPECT_EQ(v13.TDEL, (std::array<uint8_t, 8>{}));
    TParam_out v14 = p;
    ASSERT_FALSE(pack(s, 14, v14));
    EXPECT_EQ(v14.TDEL, (std::array<uint8_t, 8>{9, 10, 11, 12, 0, 0, 0, 0}));
}

TEST_F(Discrete, ControlRegisters)
{
    using R = std::variant<TControlReg, TRefusal>;
    // The mask goes out low byte first: 1 << 2 gives 0x04, then 0x00.
    EXPECT_EQ(outTestRegister(5, 1u << 2), R(TControlReg{0x05, 0x04, 0x00}));  // "Реле ПА3", test 5
    // Bits 0 and 8 are buttons 1 and 9, so both mask bytes become 0x01. Test index 1 is sent as 2,
    // and index 0 in the next line as 1.
    EXPECT_EQ(out16TestRegister(1, 0x0101), R(TControlReg{0x02, 0x01, 0x01})); // hold test, buttons 1 and 9
    EXPECT_EQ(out16TestRegister(0, 0x8000), R(TControlReg{0x01, 0x00, 0x80}));
    EXPECT_EQ(testRegister({3, 0x81, 0x10}), R(TControlReg{3, 0x81, 0x10}));
    EXPECT_EQ(signTestRegister(255, 0xFF), R(TControlReg{0xFF, 0xFF, 0x00}));
    // 256 no longer fits the register's byte, and a negative number or index has no register
    // value; both must be refused, not cut to a byte.
    EXPECT_TRUE(std::holds_alternative<TRefusal>(outTestRegister(256, 1)));
    EXPECT_TRUE(std::holds_alternative<TRefusal>(testRegister({-1, 0, 0})));
    EXPECT_TRUE(std::holds_alternative<TRefusal>(out16TestRegister(-1, 0)));
}

TEST_F(Discrete, LampsAndLabels)
{
    TContext_out out;
    out.TIP = I_VIH;
    // The version byte is shown with its last digit after the point: 15 reads 1.5.
    out.VERSION = 15;
    out.MODE = 4;
    out.CONDITION = 1;
    out.ALARM = 0x0404; // "ВЫХ 1" and the slot number error
    // Together with STATE_CVIH this gives three lamp colours: output 1 has both bits set and is
    // blue, output 2 has the command bit alone and is red, output 4 has neither and is grey.
    out.IN_PA = 0b0111;
    out.STATE_CVIH = 0b0101;
    const TOutContextView v = contextView(out, TCondition{}, true);
    EXPECT_EQ(v.block, QStringLiteral("Блок : ВЫХ"));
    EXPECT_EQ(v.version, QStringLiteral("Версия ПО : 1.5"));
    EXPECT_EQ(v.mode, QStringLiteral("Режим : ТЕСТ"));
    EXPECT_EQ(v.condition, QStringLiteral("Состояние : ПРОХОЖДЕНИЕ ПА"));
    EXPECT_EQ(v.outputs[0], BLUE_LED); // live
    EXPECT_EQ(v.outputs[1], RED_LED);  // command bit alone
    EXPECT_EQ(v.outputs[2], BLUE_LED);
    EXPECT_EQ(v.outputs[3], GRAY_LED);
    // 0x0404 has bits 2 and 10 set, so exactly those two lamps are red; the loop also proves that
    // no other lamp lights.
    for (int i = 0; i < N_OUT_ALARM_LAMPS; ++i)
        EXPECT_EQ(v.alarms[size_t(i)], (i == 2 || i == 10) ? RED_LED : GRAY_LED) << OUT_ALARM_LAMPS[i].caption;
    EXPECT_EQ(QString::fromUtf8(OUT_ALARM_LAMPS[2].caption), QStringLiteral("\"ВЫХ 1\""));

    TContext_sign sign;
    sign.ALARM = 0x0400;
    // A mode without a name leaves the caption with nothing after the colon.
    sign.MODE = 7;
    const TSignContextView sv = contextView(sign, TCondition{}, true);
    EXPECT_EQ(sv.alarms, (std::array<TLed_sost, 3>{GRAY_LED, GRAY_LED, RED_LED}));
    EXPECT_EQ(sv.mode, QStringLiteral("Режим : "));

    TContext_in16 in16;
    in16.CONDITION = 2;
    // 0x21 sets bits 0 and 5, which light lamps 0 and 5; the last lamp comes from the high byte.
    in16.ALARM_VH_LOW = 0x21;
    in16.ALARM_VH_HI = 0x08;
    const TIn16ContextView iv = contextView(in16, true);
    EXPECT_EQ(iv.condition, QStringLiteral("Состояние : ИНИЦИАЛИЗАЦИЯ"));
    EXPECT_EQ(
        iv.latched, (std::array<TLed_sost, 7>{RED_LED, GRAY_LED, GRAY_LED, GRAY_LED, GRAY_LED, RED_LED, RED_LED}));

    TContext_in in;
    // One ALARM word feeds several rows of lamps, and latched mixes two sources: ALARM_VH for the
    // "ЦС" lamp and ALARM for the slot number error.
    in.ALARM = 0x0401;
    in.ALARM_VH = 0x02;
    const TInContextView inv = contextView(in, true);
    EXPECT_EQ(inv.commands[0], RED_LED);
    EXPECT_EQ(inv.faults[2], RED_LED);
    EXPECT_EQ(inv.latched[1], RED_LED); // "ЦС"
    EXPECT_EQ(inv.latched[6], RED_LED); // slot number error from ALARM bit 10
}

// The actions and the relay buttons are worked out from the records given,
// on every refresh.
TEST_F(Discrete, EnablingFollowsTheCurrentRecords)
{
    // Read together, the three lines show that the third flag goes with MODE_VIVEDEN and the last
    // two with MODE_TEST. With the first argument false, the last flag alone stays on in test
    // mode.
    EXPECT_EQ(discreteActions(true, MODE_VIVEDEN), (TBlockActions{true, true, true, false, false}));
    EXPECT_EQ(discreteActions(true, MODE_TEST), (TBlockActions{true, true, false, true, true}));
    EXPECT_EQ(discreteActions(false, MODE_TEST), (TBlockActions{false, false, false, false, true}));

    TContext_out out;
    TCondition unit;
    unit.PA_PRM = MODE_TEST;
    EXPECT_TRUE(contextView(out, unit, true).relayButtons);
    unit.PA_PRM = MODE_VVEDEN;
    // SUPER is in test mode while PA_PRM is not: the output block must follow PA_PRM. This value
    // is also what the signalling check further down starts from, so the order of these lines
    // matters.
    unit.SUPER = MODE_TEST; // another service changed: still looked at
    EXPECT_FALSE(contextView(out, unit, true).relayButtons);

    TContext_out16 out16;
    // The 16-output block takes the mode from its own record, not from the unit's condition.
    out16.MODE = MODE_TEST;
    EXPECT_TRUE(contextView(out16, true).relayButtons);
    out16.MODE = MODE_VIVEDEN;
    EXPECT_FALSE(contextView(out16, true).relayButtons);

    TContext_sign sign;
    EXPECT_TRUE(contextView(sign, unit, true).relayButtons);
    unit.SUPER = MODE_VIVEDEN;
    EXPECT_FALSE(contextView(sign, unit, true).relayButtons);
}

TEST_F(Discrete, ListingsNumberChannelsFromTheSlot)
{
    TParam_out p;
    p.TAK = 201;
    p.TON[0] = 150;
    p.NKADR = 3;
    // Slots count from 0 and take eight channels each: slot 2 is printed as block 3, and its
    // relays run from 2*8 + 1 = 17 to 24.
    const TListRows rows = listing(p, 2);
    ASSERT_EQ(rows.size(), 12u);
    EXPECT_EQ(rows[0].PUNKT, QStringLiteral("#PR"));
    EXPECT_EQ(rows[0].NAME_PARAM, QStringLiteral("Программные уставки блока ВЫХ8 № 3"));
    EXPECT_EQ(rows[1].NAME_PARAM, QStringLiteral("Время удержания реле, с:"));
    EXPECT_EQ(rows[2].NAME_PARAM, QStringLiteral("реле № 17"));
    // 150 units of 10 ms make 1.5 s; in row 10, 201 units of 0.5 ms make 100.5 ms.
    EXPECT_EQ(rows[2].VALUE, QStringLiteral("1.5"));
    EXPECT_EQ(rows[9].NAME_PARAM, QStringLiteral("реле № 24"));
    EXPECT_EQ(rows[10].VALUE, QStringLiteral("100.5"));
    EXPECT_EQ(rows[11].PUNKT, QStringLiteral("3"));
    EXPECT_EQ(rows[11].VALUE, QStringLiteral(" 3"));

    // A 16-input block still starts at slot * 8 + 1, so slot 1 begins at input 9 and runs to 24,
    // over the numbers of two slots.
    const TListRows in16 = listing(TParam_in16{}, 1);
    ASSERT_EQ(in16.size(), 19u);
    EXPECT_EQ(in16[0].NAME_PARAM, QStringLiteral("Программные уставки блока ВХ16 № 2"));
    EXPECT_EQ(in16[2].NAME_PARAM, QStringLiteral("Вход. команды № 9"));
    EXPECT_EQ(in16[17].NAME_PARAM, QStringLiteral("Вход. команды № 24"));

    TParam_sign sign;
    sign.NKADR = 4;
    sign.UDERZRELE = 2;
    // No item of the list has code 9, so the listing prints the code itself.
    sign.MODE_RSAC = 9;
    sign.MAX_T_UDERZ_GUARD = 700;
    const TListRows s = listing(sign);
    ASSERT_EQ(s.size(), 6u);
    EXPECT_EQ(s[2].VALUE, QStringLiteral("выкл"));
    EXPECT_EQ(s[3].VALUE, QStringLiteral("Вкл"));
    EXPECT_EQ(s[4].VALUE, QStringLiteral("код 9"));
    EXPECT_EQ(s[5].VALUE, QStringLiteral("700"));
}

TEST_F(Discrete, SignKeepsAnUnknownRelayModeAndShowsTheHoldTimeForItsItem)
{
    TParam_sign p;
    // Code 5 is not among the items. It has to be shown as a code and written back as 5, so that
    // opening and saving the settings does not replace a mode the program does not know.
    p.MODE_RSAC = 5;
    TSignParamState s = unpack(p);
    EXPECT_EQ(comboText(signRsacDef(), s.rsac), QStringLiteral("код 5"));
    EXPECT_FALSE(signHoldTimeVisible(s.rsac));
    ASSERT_FALSE(pack(s, p));
    EXPECT_EQ(p.MODE_RSAC, 5);
    s.rsac.index = 3;
    EXPECT_TRUE(signHoldTimeVisible(s.rsac));
    // One above the largest 16-bit value, so pack must refuse it.
    s.holdTime.text = "65536";
    EXPECT_TRUE(pack(s, p));
}

TEST_F(Discrete, GroupFillAndCountTexts)
{
    TParam_in p;
    p.TON.fill(5);
    TInParamState s = unpack(p);
    // The source edit keeps the text as typed, comma included, while the others get its value
    // formatted: 2.37 is shown as "2.4".
    s.ton[3].text = "2,37";
    fillGroup(s.ton, 3);
    EXPECT_EQ(s.ton[0].text, QStringLiteral("2.4"));
    EXPECT_EQ(s.ton[3].text, QStringLiteral("2,37"));
    s.ton[1].text = "0";
    fillGroup(s.ton, 1); // zero changes nothing
    EXPECT_EQ(s.ton[0].text, QStringLiteral("2.4"));

    // 34 is the expected count and gives no message; a larger or smaller one is told as such.
    EXPECT_EQ(in16CountText(34), QString());
    EXPECT_EQ(in16CountText(36), QStringLiteral("количетво параметров больше прочитанных"));
    EXPECT_EQ(in16CountText(20), QStringLiteral("количетво параметров меньше прочитанных"));
    EXPECT_EQ(discreteCaption(TDiscreteKind::in16, 2), QStringLiteral("ВХ16_3"));
    EXPECT_EQ(discreteReadText(TDiscreteKind::out, 0), QStringLiteral("Прочитаны параметры блока ВЫХ1"));
    // Signalling has no text for this index, and the result is an empty string.
    EXPECT_EQ(discreteReadText(TDiscreteKind::sign, 7), QString());
}
