/*
 * Checks the path of the settings between device and editor: raw bytes are loaded into a record,
 * unpacked into controls, packed back and turned into a block with a new checksum. A block that
 * was only shown must come back unchanged except for the fields the editor clears, which is why
 * codes without a list item are kept as extra items. Packing refuses input that does not fit and
 * must then leave the record untouched. The other tests cover the combo tables, the rear panel
 * plan and the printed listings, which take their texts from the same controls.
 */
#include "model/device_image.h"
#include "model/listing.h"
#include "modules/param_config.h"
#include <QByteArray>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Takes ints so that values such as 200 or 255 can be written in braces without a narrowing error;
// each is reduced to its low eight bits.
QByteArray bytes(std::initializer_list<int> b)
{
    QByteArray a;
    for (int v : b)
        a.append(char(uint8_t(v)));
    return a;
}

// load receives a pointer without a length, so b must hold a complete block, as block() below
// returns.
TParam paramFrom(const QByteArray& b)
{
    TParam p;
    p.load(reinterpret_cast<const uint8_t*>(b.constData()));
    return p;
}

// A configuration block's first 39 bytes, in field order.
struct TParamBytes {
    uint8_t trestart, portEx;
    // Each group runs main, reserve, alarm, translation, additional channel. With the two leading
    // bytes, 16 slot bytes and the synchronisation byte this makes 2 + 4 * 5 + 16 + 1 = 39.
    std::array<uint8_t, 5> prm, prd, rz, kd;
    // Eight pairs of module type and version, so types sit at even positions and versions at odd
    // ones.
    std::array<uint8_t, 16> formulars;
    uint8_t sync;

    QByteArray block() const
    {
        QByteArray b;
        b.append(char(trestart)).append(char(portEx));
        // The order of this list is the order of the groups in the block; changing it would shift
        // every later field.
        for (const auto* s : {&prm, &prd, &rz, &kd})
            for (uint8_t v : *s)
                b.append(char(v));
        for (uint8_t v : formulars)
            b.append(char(v));
        b.append(char(sync));
        // Room for the checksum has to exist first, because SET_KSUM gets the full size of 41 and
        // writes into the last two bytes.
        b.append(2, '\0');
        SET_KSUM(size_t(b.size()), reinterpret_cast<uint8_t*>(b.data()));
        return b;
    }
};

// What a write sends for a block that was only shown: the fields the editor
// always writes as 0 are cleared, everything else comes back.
QByteArray writtenBack(TParamBytes b)
{
    // b is a copy, so clearing it leaves the table entry as it was read.
    for (auto* s : {&b.prm, &b.prd}) {
        (*s)[2] = 0; // CH_ALARM
        (*s)[4] = 0; // CH_ADD
    }
    b.kd[1] = 0; // CH_RESERV
    b.kd[2] = 0; // CH_ALARM
    for (size_t k = 1; k < b.formulars.size(); k += 2)
        b.formulars[k] = 0; // VERSION
    // Building the block after the clearing gives the expected bytes a checksum that matches them.
    return b.block();
}

// newFirmware decides whether the synchronisation byte is interpreted or passed through untouched.
struct TRoundTrip {
    const char* name;
    TParamBytes block;
    bool newFirmware;
};

// The rows differ in what could get lost: reserved bytes and slot versions that are read as
// non-zero but written as 0, codes missing from the lists that must survive, and a synchronisation
// byte that old firmware must get back as it came.
const TRoundTrip ROUND_TRIPS[] = {
    {"typical",
        {5, 1, {1, 2, 0, 1, 0}, {4, 3, 0, 4, 0}, {7, 7, 7, 7, 7}, {9, 0, 0, 2, 4},
            {1, 0, 5, 0, 8, 0, 14, 0, 6, 0, 9, 0, 3, 0, 4, 0}, 0x9F},
        true},
    {"all zero, old firmware", {}, false},
    {"reserved bytes set and slot versions read",
        {30, 0, {2, 3, 9, 2, 9}, {1, 1, 4, 3, 1}, {1, 2, 3, 4, 5}, {2, 3, 1, 1, 9},
            {14, 12, 16, 21, 200, 3, 16, 4, 12, 1, 18, 2, 2, 3, 17, 4}, 0x1F},
        true},
    {"codes no item represents",
        {255, 2, {5, 8, 0, 7, 0}, {3, 6, 0, 9, 0}, {0, 0, 0, 0, 0}, {7, 0, 0, 3, 6},
            {99, 0, 12, 0, 13, 0, 17, 0, 18, 0, 66, 0, 1, 0, 250, 0}, 0xC1},
        true},
    {"old firmware keeps the synchronisation byte",
        {10, 1, {1, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {}, {1, 0, 0, 0, 0}, {}, 0x9F}, false},
};

} // namespace

TEST(ParamConfig, ShowingThenPackingGivesTheSameBlock)
{
    for (const TRoundTrip& t : ROUND_TRIPS) {
        SCOPED_TRACE(t.name);
        const TParam read = paramFrom(t.block.block());
        TParamControls c;
        unpackParam(read, t.newFirmware, c);
        // Packing starts from the record as read, not from an empty one. With old firmware
        // packParam leaves the synchronisation byte alone, so its value has to be there already.
        TParam p = read;
        QString why;
        ASSERT_TRUE(packParam(c, t.newFirmware, p, &why)) << why.toStdString();
        // Hex text makes a failure show which byte differs.
        EXPECT_EQ(paramBlock(p).toHex(' '), writtenBack(t.block).toHex(' '));
        EXPECT_EQ(p.RZ, read.RZ);
    }
}

TEST(ParamConfig, BlockEndsWithTheSumOfItsBytesLowByteFirst)
{
    // Large values push the sum past one byte: these 39 add up to 3763, or 0x0EB3, so the low byte
    // is 0xB3 and the high byte 0x0E.
    TParamBytes b{200, 1, {9, 9, 0, 2, 0}, {9, 9, 0, 4, 0}, {9, 9, 9, 9, 9}, {9, 0, 0, 2, 9},
        {200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200, 200}, 0xFF};
    TParam p = paramFrom(b.block());
    // Cleared, so a correct sum afterwards can only have been computed by paramBlock, which also
    // stores it in p.
    p.KS = 0;
    const QByteArray sent = paramBlock(p);
    ASSERT_EQ(sent.size(), 41);
    unsigned sum = 0;
    // Only the 39 data bytes count, not the sum itself. Without the cast, bytes above 127 would be
    // subtracted where char is signed.
    for (int i = 0; i < 39; ++i)
        sum += uint8_t(sent[i]);
    EXPECT_EQ(uint8_t(sent[39]), uint8_t(sum));
    EXPECT_EQ(uint8_t(sent[40]), uint8_t(sum >> 8));
    EXPECT_EQ(p.KS, uint16_t(sum));
}

TEST(ParamConfig, SynchronisationByteIsShownByFirmware)
{
    struct Case {
        uint8_t version;
        uint8_t byte;
        TSynhr shown;
        const char* number;
    };
    // From version 15 on, bit 6 means off, bit 7 master, and the low six bits hold the command
    // number minus one: 0x9F is master with 31 + 1 = 32. When off, the number edit keeps its "32",
    // as 0xC0 shows, whose low bits would give 1. Older versions read as off whatever the byte is.
    const Case cases[] = {
        {15, 0x41, TSynhr::off, "32"},
        {15, 0x9F, TSynhr::master, "32"},
        {15, 0x1F, TSynhr::slave, "32"},
        {15, 0x00, TSynhr::slave, " 1"},
        {15, 0xC0, TSynhr::off, "32"},
        {15, 0xBF, TSynhr::master, "64"},
        {14, 0x9F, TSynhr::off, "32"},
        {0, 0x1F, TSynhr::off, "32"},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "version " << int(t.version) << " byte " << int(t.byte));
        TDeviceImage d;
        d.CONTEXT.VERSION = t.version;
        TParam p;
        p.SYNHROTIMECFG = t.byte;
        TParamControls c; // the number edit starts at "32"
        unpackParam(p, d.NEWVERPO(), c);
        EXPECT_EQ(c.synhr, t.shown);
        EXPECT_EQ(c.numCmdSinhroTime, QString::fromUtf8(t.number));
    }
}

TEST(ParamConfig, SynchronisationByteIsPackedByFirmware)
{
    struct Case {
        bool newFirmware;
        TSynhr synhr;
        const char* number;
        uint8_t before;
        uint8_t after;
    };
    // The reverse of the decoding: master with 64 becomes 0x80 + 63 = 0xBF, and off is written as
    // 0x41. Number 0 gives the same byte as 1 instead of wrapping below zero. Old firmware keeps
    // the previous byte, here 0x55.
    const Case cases[] = {
        {true, TSynhr::off, "32", 0x1F, 0x41},
        {true, TSynhr::master, "32", 0x41, 0x9F},
        {true, TSynhr::slave, "32", 0x41, 0x1F},
        {true, TSynhr::slave, "1", 0x41, 0x00},
        {true, TSynhr::slave, "0", 0x41, 0x00},
        {true, TSynhr::master, " 64", 0x41, 0xBF},
        {false, TSynhr::master, "5", 0x55, 0x55},
        {false, TSynhr::off, "32", 0x1F, 0x1F},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << "synhr " << int(t.synhr) << " number " << t.number);
        TParamControls c;
        c.synhr = t.synhr;
        c.numCmdSinhroTime = QString::fromUtf8(t.number);
        TParam p;
        p.SYNHROTIMECFG = t.before;
        // The message pointer may be null when the caller does not need the reason.
        ASSERT_TRUE(packParam(c, t.newFirmware, p, nullptr));
        EXPECT_EQ(p.SYNHROTIMECFG, t.after);
    }
}

TEST(ParamConfig, ChannelCombosMapPositionsToCodes)
{
    struct Case {
        TChannelCombo combo;
        std::vector<uint8_t> codes; // by position
    };
    // Positions and codes part ways after the third item: position 3 stores 4 in a main list. The
    // reserve lists put code 3 at the end, so a list must not be re-sorted by code.
    const Case cases[] = {
        {CB_PRM_MAIN, {0, 1, 2, 4, 9}},
        {CB_PRM_RESERV, {0, 1, 2, 4, 9, 3}},
        {CB_PRD_MAIN, {0, 1, 2, 4, 9}},
        {CB_PRD_RESERV, {0, 1, 2, 4, 9, 3}},
        {CB_KD_MAIN, {0, 1, 2, 4, 9}},
        {CB_KD_ADD, {0, 1, 2, 4, 9}},
        {CB_PRM_TRANS, {0, 1, 2}},
        {CB_PRD_TRANS, {0, 1, 2, 3, 4}},
        {CB_KD_TRANS, {0, 1, 2}},
    };
    for (const Case& t : cases) {
        const TChannelComboDef& def = channelCombos()[t.combo];
        SCOPED_TRACE(def.name);
        // Stops the test on a length mismatch, since the loop below indexes the items by position.
        ASSERT_EQ(size_t(def.def.items.size()), t.codes.size());
        for (size_t pos = 0; pos < t.codes.size(); ++pos) {
            EXPECT_EQ(comboValue(def.def, {int(pos), {}}), t.codes[pos]);
            EXPECT_EQ(comboFromValue(def.def, t.codes[pos]), (TComboState{int(pos), {}}));
        }
    }
    EXPECT_EQ(channelCombos()[CB_KD_ADD].def.items[2], "ВОЛС");
    // The same code reads differently from list to list: 4 is "ВЧ" here but "Цифровой" in the
    // reserve channel list, so a text has to be looked up in its own list.
    EXPECT_EQ(channelCombos()[CB_PRD_TRANS].def.items[4], "ВЧ");
}

TEST(ParamConfig, SlotCombosMapPositionsToModuleTypes)
{
    // One row per slot in list order, which is not sorted by code. Only the third slot offers 200,
    // the switched-off state.
    const std::vector<std::vector<uint8_t>> codes = {
        {0, 1, 5, 16, 14},
        {0, 1, 5, 16, 14},
        {0, 1, 5, 8, 14, 16, 200},
        {0, 1, 5, 8, 14, 16},
        {0, 6, 10, 7, 12},
        {0, 6, 10, 7, 9, 11, 18},
        {0, 6, 10, 7, 9, 11, 3, 2},
        {0, 4, 17},
    };
    for (int slot = 0; slot < 8; ++slot) {
        SCOPED_TRACE(slot);
        const TComboDef& def = slotComboDef(slot);
        ASSERT_EQ(size_t(def.items.size()), codes[size_t(slot)].size());
        EXPECT_EQ(def.items[0], "Отсутствует");
        for (size_t pos = 0; pos < def.values.size(); ++pos)
            EXPECT_EQ(comboFromValue(def, codes[size_t(slot)][pos]).index, int(pos));
    }
    // slotComboDef counts slots from 0, so 2 is the slot printed as № 3.
    EXPECT_EQ(comboText(slotComboDef(2), comboFromValue(slotComboDef(2), 200)), "Выключен");
    EXPECT_EQ(comboText(slotComboDef(6), comboFromValue(slotComboDef(6), 10)), "ЦК SDH");
}

TEST(ParamConfig, UnknownCodesAreShownAsExtraItemsAndKept)
{
    // A digital channel 2 in a main channel list, a reserve channel list and a
    // slot type the slot does not offer.
    const TComboDef& mainDef = channelCombos()[CB_PRM_MAIN].def;
    // The extra item comes after the listed ones: with five items at 0…4 it gets index 5, and the
    // unknown code travels in the state itself.
    const TComboState s = comboFromValue(mainDef, CHANNEL_DK2);
    EXPECT_EQ(s.index, 5);
    EXPECT_EQ(comboItems(mainDef, s).last(), "код 5");
    EXPECT_EQ(comboText(mainDef, s), "код 5");
    EXPECT_EQ(comboValue(mainDef, s), CHANNEL_DK2);
    // The user picks a listed item: that item's code is written.
    EXPECT_EQ(comboValue(mainDef, {1, s.extra}), CHANNEL_VCH);
    // OK2 has no item in a main list.
    EXPECT_EQ(comboFromValue(mainDef, CHANNEL_OK2), (TComboState{5, CHANNEL_OK2}));
    EXPECT_EQ(comboFromValue(slotComboDef(0), I_BOI), (TComboState{5, I_BOI}));
    // Nothing selected stores the first item's value.
    EXPECT_EQ(comboValue(mainDef, {-1, {}}), 0);
}

TEST(ParamConfig, SlotChangeStoresTheTypeAtOnce)
{
    TParam p;
    p.SETFORMULAR[4].VERSION = 7;
    // Slots count from 1 here, so slot 5 is SETFORMULAR[4]. Position 3 of its list holds the НЧ
    // type, and the version beside it is left alone.
    EXPECT_TRUE(applySlotChange(p, 5, {3, {}})); // slot 5 "НЧ"
    EXPECT_EQ(p.SETFORMULAR[4].TIP, I_NCH);
    EXPECT_EQ(p.SETFORMULAR[4].VERSION, 7);
    // Slot 1 lists five types, so index 5 selects the extra item and its code 99 is stored.
    EXPECT_TRUE(applySlotChange(p, 1, {5, 99})); // the extra item of slot 1
    EXPECT_EQ(p.SETFORMULAR[0].TIP, 99);
    const TParam before = p;
    // Numbers outside 1…8 are refused without touching the record; 0 and 9 are the nearest wrong
    // ones.
    EXPECT_FALSE(applySlotChange(p, 0, {1, {}}));
    EXPECT_FALSE(applySlotChange(p, 9, {1, {}}));
    EXPECT_EQ(p, before);
}

TEST(ParamConfig, ValuesThatDoNotFitRefuseTheWrite)
{
    struct Case {
        const char* name;
        const char* trestart;
        TSynhr synhr;
        const char* number;
        bool newFirmware;
        const char* why; // empty: accepted
    };
    // A field is checked only if it will be written: number 65 is refused for a slave but accepted
    // while synchronisation is off, and 99 passes with old firmware.
    const Case cases[] = {
        {"restart 255", "255", TSynhr::off, "32", true, ""},
        {"restart 256", "256", TSynhr::off, "32", true, "Значение поля «Время перезапуска, сек.» вне диапазона 0…255"},
        {"restart negative", "-1", TSynhr::off, "32", true,
            "Значение поля «Время перезапуска, сек.» вне диапазона 0…255"},
        {"restart text", "5с", TSynhr::off, "32", true, "Значение поля «Время перезапуска, сек.» не является числом"},
        {"restart empty", "", TSynhr::off, "32", true, "Значение поля «Время перезапуска, сек.» не является числом"},
        {"command 65", "5", TSynhr::slave, "65", true,
            "Значение поля «Номер сигн. синхр. (номер команды)» вне диапазона 1…64"},
        {"command text", "5", TSynhr::master, "x", true,
            "Значение поля «Номер сигн. синхр. (номер команды)» не является числом"},
        {"command unused while off", "5", TSynhr::off, "65", true, ""},
        {"command unused with old firmware", "5", TSynhr::master, "99", false, ""},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(t.name);
        TParamControls c;
        c.trestart = QString::fromUtf8(t.trestart);
        c.synhr = t.synhr;
        c.numCmdSinhroTime = QString::fromUtf8(t.number);
        // A slot change and a TRESTART unlike the default make a partial write visible, so
        // packParam has to check all its input before it stores anything.
        c.slot[0] = {1, {}};
        TParam p;
        p.TRESTART = 9;
        const TParam before = p;
        QString why;
        const bool ok = packParam(c, t.newFirmware, p, &why);
        // An empty expected message stands for an accepted write, which must also leave why empty.
        EXPECT_EQ(ok, *t.why == 0);
        EXPECT_EQ(why, QString::fromUtf8(t.why));
        if (!ok) {
            EXPECT_EQ(p, before) << "a refused block is left as it was";
        }
    }
}

TEST(ParamConfig, FrontPanelBlockRoundTrips)
{
    const QByteArray blocks[] = {
        bytes({3, 1, 2, 3, 2, 2, 3, 1, 1, 3, 0, 4, 8, 5, 1, 0, 0}),
        bytes({255, 0, 1, 0, 0, 1, 1, 0, 0, 0, 4, 4, 4, 4, 0, 0, 0}),
        // Values no item represents: size 0, class 5, parity 2, display 7, shift 9, tag 2.
        bytes({0, 2, 0, 5, 3, 3, 4, 2, 2, 7, 9, 12, 200, 4, 2, 0, 0}),
    };
    // Copied, because the array is const and the checksum is written into the block.
    for (QByteArray b : blocks) {
        SCOPED_TRACE(b.toHex(' ').toStdString());
        SET_KSUM(17, reinterpret_cast<uint8_t*>(b.data()));
        TParamPui read;
        read.load(reinterpret_cast<const uint8_t*>(b.constData()));
        TParamPuiControls c;
        unpackParamPui(read, c);
        // Unlike the configuration test, this packs into a new record, so each of the 15 bytes
        // before the checksum has to pass through the controls.
        TParamPui p;
        ASSERT_TRUE(packParamPui(c, p, nullptr));
        EXPECT_EQ(paramPuiBlock(p).toHex(' '), b.toHex(' '));
    }
}

TEST(ParamConfig, FrontPanelCombosStoreTheirPositions)
{
    struct Case {
        TPuiCombo combo;
        uint8_t stored;
        const char* text;
    };
    // Most lists store the position itself, while the size lists start at 1. Shifts run in steps
    // of 8 around position 4: 5 gives (5 - 4) * 8 = +8 and 0 gives -32. The two class lists
    // differ, as 3 has a text in the first but not in the second.
    const Case cases[] = {
        {PUI_ASDU, 1, "1"},
        {PUI_ASDU, 2, "2"},
        {PUI_OBJECT, 3, "3"},
        {PUI_CLASS1, 3, "детализированный"},
        {PUI_KORR1, 0, "-32"},
        {PUI_KORR2, 4, "0"},
        {PUI_KORR3, 5, "+ 8"},
        {PUI_KORR4, 8, "+32"},
        {PUI_KMD_OVER32, 0, "Индикация ком. 1..32  на ЖКИ "},
        {PUI_GPS, 1, "есть"},
        {PUI_TIME_TAG, 1, "CP56"},
        {PUI_ASDU, 0, "код 0"},
        {PUI_CLASS2, 3, "код 3"},
    };
    for (const Case& t : cases) {
        const TPuiComboDef& def = puiCombos()[t.combo];
        SCOPED_TRACE(testing::Message() << def.name << " " << int(t.stored));
        const TComboState s = comboFromValue(def.def, t.stored);
        EXPECT_EQ(comboText(def.def, s), QString::fromUtf8(t.text));
        EXPECT_EQ(comboValue(def.def, s), t.stored);
    }
    // Nothing selected in a size list stores 1.
    EXPECT_EQ(comboValue(puiCombos()[PUI_ASDU].def, {-1, {}}), 1);
}

TEST(ParamConfig, FrontPanelAddressMustFitItsByte)
{
    const struct {
        const char* text;
        int stored; // -1: refused
    } cases[] = {{"0", 0}, {" 17", 17}, {"255", 255}, {"256", -1}, {"адрес", -1}, {"", -1}};
    for (const auto& t : cases) {
        SCOPED_TRACE(t.text);
        TParamPuiControls c;
        c.numForLn = QString::fromUtf8(t.text);
        TParamPui p;
        // A value no case uses shows whether a refused address was written after all.
        p.NUM_FOR_LN = 99;
        QString why;
        EXPECT_EQ(packParamPui(c, p, &why), t.stored >= 0);
        EXPECT_EQ(p.NUM_FOR_LN, t.stored >= 0 ? t.stored : 99);
        if (t.stored < 0) {
            EXPECT_TRUE(why.contains("«Адрес в локальной сети»")) << why.toStdString();
        }
    }
}

TEST(ParamConfig, OperatingHoursText)
{
    // Four bytes, low byte first, count hours: 77 = 3 * 24 + 5. The last case needs unsigned
    // arithmetic, or it would read as -1.
    EXPECT_EQ(NARAB_TEXT({77, 0, 0, 0}), "Наработка = 3  дней, 5 часов");
    EXPECT_EQ(NARAB_TEXT({0, 0, 0, 0}), "Наработка = 0  дней, 0 часов");
    EXPECT_EQ(NARAB_TEXT({0x10, 0x27, 0, 0}), "Наработка = 416  дней, 16 часов"); // 10000 h
    EXPECT_EQ(NARAB_TEXT({0xFF, 0xFF, 0xFF, 0xFF}), "Наработка = 178956970  дней, 15 часов");
    // The version's tens and units are printed as two numbers, so 15 becomes 1.5.
    EXPECT_EQ(versionNote(15), "в.1.5");
    EXPECT_EQ(versionNote(0), "в.0.0");
}

TEST(ParamConfig, RearPanelPlan)
{
    // Wide width, narrow width and height. One fixed narrow picture, four narrow slots and four
    // wide slots take 5 * 38 + 4 * 100 = 590 pixels; the frame begins 4 before the origin and ends
    // at 596.
    const TPanelSizes s{100, 38, 178};
    EXPECT_EQ(backPanelFrame(0, 0, s), QRect(QPoint(-4, -4), QPoint(596, 184)));

    TFormulars f;
    // Empty slots add no picture; the fixed one at the left is drawn at the given origin.
    EXPECT_EQ(backPanelPlan(f, 10, 20, s), (std::vector<TPanelPicture>{{TPicList::narrow, 3, 10, 20}}));

    const uint8_t tips[8] = {I_VIH, I_VH, I_CS, I_VIH16, I_BOI, I_AUTS, I_BCTM, I_SIGN_K};
    for (size_t k = 0; k < 8; ++k)
        f[k].TIP = tips[k];
    // Slots run from right to left: slot 1 starts at 590 - 38 = 552 and slot 8 ends beside the
    // fixed picture at 38. Pictures are listed in slot order after the fixed one.
    const std::vector<TPanelPicture> expected = {
        {TPicList::narrow, 3, 0, 0},
        {TPicList::narrow, 0, 552, 0},
        {TPicList::narrow, 1, 514, 0},
        {TPicList::narrow, 2, 476, 0},
        {TPicList::narrow, 0, 438, 0},
        {TPicList::wide, 2, 338, 0},
        {TPicList::wide, 3, 238, 0},
        {TPicList::wide, 0, 138, 0},
        {TPicList::narrow, 4, 38, 0},
    };
    EXPECT_EQ(backPanelPlan(f, 0, 0, s), expected);

    struct Pic {
        uint8_t tip;
        std::optional<std::pair<TPicList, int>> pic;
    };
    // Types without a picture give an empty result. The 16-channel input and output modules share
    // the pictures of the plain ones.
    const Pic pics[] = {
        {0, {}},
        {I_RZ, {}},
        {13, {}},
        {15, {}},
        {I_BI2, {}},
        {I_STOP, {}},
        {I_VH16, {{TPicList::narrow, 1}}},
        {I_SIGN, {{TPicList::wide, 1}}},
        {I_SDH, {{TPicList::wide, 4}}},
        {I_MMO, {{TPicList::wide, 5}}},
        {I_BR, {{TPicList::wide, 6}}},
        {I_NCH, {{TPicList::wide, 7}}},
    };
    for (const Pic& p : pics)
        EXPECT_EQ(modulePicture(p.tip), p.pic) << int(p.tip);
}

TEST(ParamConfig, ConfigurationListingRows)
{
    TDeviceImage d;
    d.CONTEXT.VERSION = 16;
    d.VERS_PO_PUI = 52;
    // The printed slot versions come from the device's answer, not from the configuration block,
    // whose own version bytes are 0 here.
    d.GETFORMULARS[0].VERSION = 12;
    TParamBytes b{7, 1, {1, 4, 0, 1, 0}, {9, 3, 0, 3, 0}, {}, {4, 0, 0, 2, 9},
        {1, 0, 5, 0, 200, 0, 0, 0, 6, 0, 11, 0, 2, 0, 4, 0}, 0x41};
    TParamControls c;
    unpackParam(paramFrom(b.block()), d.NEWVERPO(), c);
    TListing l;
    LISTING_PARAM_CONFIG(c, d, l);
    const QStringList expected = {
        "1;ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БУК;;;#R;",
        "1.1;ОБЩИЕ УСТАВКИ СЕКЦИИ БУК;;;#PR;",
        "1.1.1  ;Вариант исполнения;;Версия ПО;;",
        "1)  ;Слот № 1;ВЫХ;в.1.2;;",
        "2)  ;Слот № 2;ВХ;в.0.0;;",
        "3)  ;Слот № 3;Выключен;в.0.0;;",
        "4)  ;Слот № 4;Отсутствует;в.0.0;;",
        "5)  ;Слот № 5;БОИ;в.0.0;;",
        "6)  ;Слот № 6;ММО;в.0.0;;",
        "7)  ;Слот № 7;РЗ;в.0.0;;",
        "8)  ;Слот № 8;СИГН;в.0.0;;",
        "9)  ;Блок управления;БУ;в.1.6;;",
        "10)  ;Панель управления и индикации;ПУИ;в.5.2;;",
        "1.1.2  ;Приемник;;;;",
        "1)  ;Основной канал приема;ВЧ;;;",
        "2)  ;Резервный канал приема;Цифровой;;;",
        "3)  ;Интерфейс трансляции;Цифровой;;;",
        "1.1.3  ;Передатчик;;;;",
        "1)  ;Основной канал передачи;НЧ;;;",
        "2)  ;Резервный канал передачи;ОК2;;;",
        "3)  ;Интерфейс ретрансляции;ЦС;;;",
        "1.1.4  ;Функция перед. сигн. связи (ТФ, ТМ, ММО);Цифровой;;;",
        "1.1.5  ;Время перезапуска, сек.; 7;;;",
        "1.1.5  ;Выкл. контроль БМК (для секции расшир. Rx);Вкл;;;",
    };
    EXPECT_EQ(l.TXTLIST(), expected);
    const std::array<QString, LIST_COLUMNS> slot1 = {"1)  ", "Слот № 1", "ВЫХ", "в.1.2", "", ""};
    // The first three rows after the title are headings as well, so slot 1 is row 4. A text line
    // is the row's six cells joined by semicolons.
    EXPECT_EQ(l.rows()[4].cells, slot1);
}

TEST(ParamConfig, FrontPanelListingRows)
{
    TParamPui p;
    p.NUM_FOR_LN = 12;
    p.CNTADRASDU = 2;
    p.CNTCAUSE = 1;
    p.CNTADDROBJ = 3;
    p.ENABLE_GPS = 1;
    p.KMD_OVER32 = 3;
    p.KORR1STRPA = 4;
    p.KORR2STRPA = 5;
    p.KORR3STRPA = 3;
    p.KORR4STRPA = 8;
    p.TIPTIMETDK1 = 1;
    TParamPuiControls c;
    // The listing prints the controls' texts, so stored positions become labels on the way:
    // KORR3STRPA = 3 appears as -8.
    unpackParamPui(p, c);
    TListing l;
    LISTING_PARAM_PUI(c, l);
    // In an empty listing the section is numbered 0.1, because no chapter heading came before it.
    const QStringList expected = {
        "0.1;УСТАВКИ ПУИ;;;#PR;",
        "0.1.1  ;Индикация команд;;;;",
        "1)  ;Номера команд старше 32;Выкл. индикация на ЖКИ;;;",
        "2)  ;Номера команд 1 строки;0;;;",
        "3)  ;Номера команд 2 строки;+ 8;;;",
        "4)  ;Номера команд 3 строки;-8;;;",
        "5)  ;Номера команд 4 строки;+32;;;",
        "0.1.2  ;GPS модуль;есть;;;",
        "0.1.3  ;Уставки локальной сети;;;;",
        "1)  ;Адрес в локальной сети;12;;;",
        "2)  ;Профиль ;ВРХ;;;",
        "3)  ;Данные класса 1;ВРХ;;;",
        "4)  ;Данные класса 2;ВРХ;;;",
        "5)  ;К-во байт ASDU;2;;;",
        "6)  ;К-во байт причины передачи;1;;;",
        "7)  ;К-во байт инф. объекта;3;;;",
        "8)  ;Чётность;NONE;;;",
        "9)  ;Метка времени;CP56;;;",
    };
    EXPECT_EQ(l.TXTLIST(), expected);
}

TEST(ParamConfig, ListingDuringASaveStartsAfresh)
{
    TDeviceImage d;
    TListing l;
    TParamControls c;
    listParamOnSave(c, d, l);
    listParamPuiOnSave({}, d, l);
    EXPECT_TRUE(l.TXTLIST().isEmpty()) << "nothing is listed without a save";

    // A leftover row shows that the configuration part clears the list and restarts the numbering
    // at 1.
    l.LISTING("#R", "earlier run", "", "", "", "");
    d.FLAG_SAVE_ALL = true;
    listParamOnSave(c, d, l);
    ASSERT_FALSE(l.TXTLIST().isEmpty());
    EXPECT_EQ(l.TXTLIST().first(), "1;ПРОГРАММНЫЕ УСТАВКИ СЕКЦИИ БУК;;;#R;");
    const qsizetype configLines = l.TXTLIST().size();
    // The front panel part appends instead of clearing, so it must run second. Its heading then
    // continues the chapter as 1.2.
    listParamPuiOnSave({}, d, l);
    EXPECT_EQ(l.TXTLIST()[configLines], "1.2;УСТАВКИ ПУИ;;;#PR;");
}
