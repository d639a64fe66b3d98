// The auxiliary module's blocks in the controller: which writes its own mode
// allows, the fixed station of "ВЧ2", its answers showing the terminal
// answering, and the amplifier that answers its settings with one byte.
#include "exchange/dispatch.h"
#include "exchange/exchange_rig.h"
#include <gtest/gtest.h>

namespace {

// Runs the controller against the simulated terminal, a fresh rig for each scenario. A test first
// links, then writes modes and reported kinds straight into the device image and asks canWrite,
// slotHolds or writeBlock for their verdict, or turns the ticks until an answer has been handled.
// The helper here makes a zero payload of exactly the length the catalogue gives for the block's
// write, so a refusal is not due to the size. It dereferences the lookup, so the block must have a
// write identifier that the catalogue knows.
QByteArray payloadOf(TBlockId id)
{
    const TBlockDef& b = BLOCK(id);
    return QByteArray(int(FIND_REQ(QLatin1String(b.wrId))->COUNT_BYTE), '\0');
}

TEST(BmkDispatch, SettingsOfTheModuleAreWrittenOnlyWhileTheModuleIsOut)
{
    ExchangeRig rig;
    // Linking comes first because the link itself is a condition of writing, as the end of this
    // test shows.
    ASSERT_TRUE(rig.linked());
    TDeviceImage& d = rig.img();
    struct Case {
        TBlockId block;
        bool gated; // by the module's own mode; otherwise whenever linked
    };
    const Case cases[] = {
        {TBlockId::ParamBmk, true},
        {TBlockId::ParamBmkPrd, true},
        {TBlockId::ParamBmkPrm, true},
        {TBlockId::ParamUm, true},
        {TBlockId::ParamVch1, true},
        {TBlockId::ParamVch2, true},
        {TBlockId::Koef1BmkPrm, false},
        {TBlockId::Koef2BmkPrm, false},
        {TBlockId::PorogBmkPrm, false},
        {TBlockId::CoefUm, false},
        {TBlockId::ContextUm, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(BLOCK(c.block).name);
        EXPECT_FALSE(BLOCK(c.block).takeOut) << "the control unit stays in work";
        // The control unit's mode does not matter; the module's does.
        for (uint8_t unit : {MODE_VVEDEN, MODE_VIVEDEN}) {
            // No tick runs inside the loop, so no answer from the terminal can overwrite the modes
            // set by hand.
            d.CONTEXT.MODE.SUPER = unit;
            d.CONTEXT_BMK.MODE.SUPER = MODE_VVEDEN;
            // A gated block is refused under either mode of the control unit, while the others are
            // allowed here too.
            EXPECT_EQ(rig.ex().canWrite(c.block), !c.gated);
            d.CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
            EXPECT_TRUE(rig.ex().canWrite(c.block));
        }
    }
    // The loop leaves the module in MODE_VIVEDEN, which allows ParamBmk, so the refusal below can
    // only come from the lost link.
    rig.ex().setLinked(false);
    EXPECT_FALSE(rig.ex().canWrite(TBlockId::ParamBmk));
}

TEST(BmkDispatch, HighFrequencyReceiverIsWrittenOnlyInSlotOne)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    TDeviceImage& d = rig.img();
    // Meets the mode condition, so that the refusals below are about the slot.
    d.CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    // Clears whatever was reported while linking; each slot then holds just what is set here.
    d.FORMULARS_BMK = {};
    d.FORMULARS_BMK[1].TIP = I_VCH2;
    d.FORMULARS_BMK[2].TIP = I_VCH2; // reported where it cannot answer
    d.FORMULARS_BMK[3].TIP = I_LUM_V3_PRIMARY;
    const TBlockDef& vch2 = BLOCK(TBlockId::ParamVch2);
    EXPECT_TRUE(rig.ex().dispatch().slotHolds(vch2, 1));
    EXPECT_FALSE(rig.ex().dispatch().slotHolds(vch2, 2));
    EXPECT_FALSE(rig.ex().dispatch().slotHolds(vch2, 3));
    EXPECT_TRUE(rig.ex().dispatch().slotHolds(BLOCK(TBlockId::ParamUm), 3));
    EXPECT_FALSE(rig.ex().dispatch().slotHolds(BLOCK(TBlockId::ParamVch1), 3));

    const QByteArray p = payloadOf(TBlockId::ParamVch2);
    EXPECT_FALSE(rig.ex().writeBlock(TBlockId::ParamVch2, 2, p));
    // Slots count from zero in the code and from one in the message, so index 2 reads as slot 3.
    // value(0) yields an empty string when no error was recorded, which fails the comparison
    // without a crash.
    EXPECT_EQ(rig.prompter.errors.value(0), QStringLiteral("Запись отменена: в слоте 3 этот блок не отвечает"));
    // No tick follows, so true means the write was accepted, not that the terminal confirmed it.
    EXPECT_TRUE(rig.ex().writeBlock(TBlockId::ParamVch2, 1, p));
    // A "ВЧ1" block never goes to an amplifier's slot.
    EXPECT_FALSE(rig.ex().writeBlock(TBlockId::ParamVch1, 3, payloadOf(TBlockId::ParamVch1)));
}

TEST(BmkDispatch, AnswersOfTheModuleShowTheTerminalAnswering)
{
    for (const char* id : {"rdContext_bmk", "rdContext_um", "rdParam_vch2"}) {
        SCOPED_TRACE(id);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        // The control unit's own answers stay away: only the module can link.
        rig.script = [](const QString& sid, const TSimRequest& r) {
            return r.STATION == STATION_BU || r.STATION == STATION_PUI ? ExchangeRig::silence() : ExchangeRig::toSim();
        };
        // Drops the link made by linked(), so that the next answer causes a fresh change to on.
        rig.ex().setLinked(false);
        QString linkedBy;
        QObject::connect(&rig.ex(), &TExchange::linkChanged, &rig.ex(), [&](bool on) {
            // Keeps the first change only, and names the request being served when it happened.
            if (on && linkedBy.isEmpty())
                linkedBy = rig.link().READ_REQ().ID;
        });
        ASSERT_TRUE(rig.ex().dispatch().queueRead(QLatin1String(id), {.SLOT = 1}));
        ASSERT_TRUE(rig.runUntil([&] { return !linkedBy.isEmpty(); }, 5000));
        EXPECT_EQ(linkedBy, QLatin1String(id));
        EXPECT_TRUE(rig.ex().linked());
    }
}

TEST(BmkDispatch, AnAmplifierAnsweringOneSettingsByteNamesItsTypeInItsContext)
{
    ExchangeRig rig;
    TSimBmkConfig config;
    config.FITTED = {I_LUM, I_VCH2, I_VCH1, I_LUM_PRIMARY, 0};
    config.SOFTWARE = {15, 15, 15, 15, 15}; // older amplifiers: 45 context bytes, one settings byte
    // The simulator is set up before the first tick, so that every answer already comes from these
    // amplifiers.
    rig.sim.setBmk(config);
    // The window has to exist before the reads, since it collects the refresh that the test waits
    // for.
    FakeWindow um(rig.ex(), TFormId::um, true, 3);
    ASSERT_TRUE(rig.linked());
    // The context is queued ahead of the settings, because the type expected in the settings
    // record below is the one the context reports.
    ASSERT_TRUE(rig.ex().readBlock(TBlockId::ContextUm, 3));
    ASSERT_TRUE(rig.ex().readBlock(TBlockId::ParamUm, 3));
    ASSERT_TRUE(rig.runUntil([&] { return um.refreshed.contains("rdParam_um"); }));
    const TDeviceImage& d = rig.img();
    EXPECT_EQ(d.CONTEXT_UM[3].TIP, I_LUM_PRIMARY);
    EXPECT_EQ(d.CONTEXT_UM[3].VERSION, 15);
    EXPECT_EQ(d.PARAM_UM[3].DEVTYPEUM, I_LUM_PRIMARY);
    EXPECT_NE(d.PARAM_UM[3].DEVPOWER, 0);
    EXPECT_EQ(um.status[1], QStringLiteral("Прочитаны параметры блока УМ"));
    EXPECT_EQ(d.PARAM_UM[0], TParam_um{}) << "the answer fills the slot it came from";
}

} // namespace

// Reported and configured kinds are set to disagree: FORMULARS_BMK holds what the terminal says,
// SETFORMULAR what the operator chose. The reported kind decides, so the write is refused even
// though the module's mode allows it.
TEST(BmkDispatch, AKindOnlyConfiguredIsNoSlotToWriteTo)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    TDeviceImage& d = rig.img();
    d.CONTEXT_BMK.MODE.SUPER = MODE_VIVEDEN;
    // Slot 4 reports an amplifier; the configuration window says "ВЧ1" there, not yet written.
    d.FORMULARS_BMK[3].TIP = I_LUM_V3_PRIMARY;
    d.PARAM_BMK.SETFORMULAR[3].TIP = I_VCH1;
    EXPECT_FALSE(rig.ex().dispatch().slotHolds(BLOCK(TBlockId::ParamVch1), 3));
    // Remembers how many frames have gone out, so that the loop below looks at later ones only.
    const size_t before = rig.sent.size();
    EXPECT_FALSE(rig.ex().writeBlock(TBlockId::ParamVch1, 3, payloadOf(TBlockId::ParamVch1)));
    EXPECT_EQ(rig.prompter.errors.value(0),
        QStringLiteral("Запись отменена: в слоте 4 терминал сообщает «УМ-03», окно показывает «ВЧ1»"));
    // Gives a wrongly queued write the chance to leave. Other requests may still go out in these
    // ticks, so the test looks for the identifier instead of expecting silence.
    rig.tick(5);
    for (size_t i = before; i < rig.sent.size(); ++i)
        EXPECT_NE(rig.sent[i].id, "wrParam_vch1");
}
