// The simulated auxiliary module through the link: every block it answers
// decodes, with the program's own records and editors, to values the windows
// can show, in both firmware layouts; the amplifier's behaviours and the
// module's configuration in the state JSON.
#include "auxiliary/bmk_context.h"
#include "auxiliary/bmk_prd_prm.h"
#include "link/scripted_transport.h"
#include "modules/um_block.h"
#include "modules/vch_blocks.h"
#include "sim_rig.h"
#include <QJsonArray>

namespace {

// Joins the simulator to the link in-process: each frame the link sends passes through the
// scripted transport to sim.handleFrame, whose return value becomes the answer. Tests ask for
// blocks by identifier, decode them with the program's records and check the resulting values. To
// vary the module they change its configuration, send a write or load a state, then read again.
// Each test gets a freshly built fixture, so configuration and latched bits do not carry over.
struct SimBmk : ::testing::Test, LinkDriver {
    TScriptedTransport line;

    SimBmk()
    {
        line.setResponder([this](const QByteArray& f) { return sim.handleFrame(f); });
        link.SET_TRANSPORT_OVERRIDE(&line);
    }

    template <class R>
    R read(const char* id, const TReqArgs& args, size_t expected, std::span<const size_t> accepted)
    {
        const TExchangeResult r = run(QString::fromLatin1(id), args);
        // Failures are recorded without stopping, because a fatal gtest assertion cannot be used
        // in a function that returns a value. The caller therefore gets a record even after a
        // failed load, and its own checks may fail in turn.
        EXPECT_TRUE(r.answered) << id;
        EXPECT_EQ(size_t(r.data.size()), expected) << id;
        R rec;
        EXPECT_TRUE(
            LOAD_ACCEPTED(rec, accepted, reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())))
            << id;
        return rec;
    }
    template <class R>
    R read(const char* id, const TReqArgs& args, size_t expected)
    {
        return read<R>(id, args, expected, std::span<const size_t>(R::ACCEPTED_SIZES));
    }
};

bool isCode(const QString& comboText)
{
    return comboText.startsWith(QStringLiteral("код "));
}

TEST_F(SimBmk, EveryBlockDecodesToValuesInRangeInBothFirmwareLayouts)
{
    // 21 and 22 lie on either side of a layout change: the meter's q1 is expected only from 22 on.
    for (uint8_t firmware : {uint8_t(21), uint8_t(22)}) {
        SCOPED_TRACE(int(firmware));
        TSimBmkConfig config;
        config.FIRMWARE = firmware;
        sim.setBmk(config);

        const auto ctx = read<TContext>("rdContext_bmk", {}, 40, CONTEXT_BMK_ACCEPTED_SIZES);
        EXPECT_EQ(ctx.VERSION, firmware);
        EXPECT_EQ(BMK_CONTEXT_VIEW(ctx).lamp, GREEN_LED);
        EXPECT_NE(ctx.ALARM.SUPER, 0);
        EXPECT_NE(ctx.WARNING.SUPER, 0);
        const auto formulars = run("rdFormular_bmk").data;
        // Must stop the test on a wrong size: load below gets a bare pointer with no length to
        // check against.
        ASSERT_EQ(formulars.size(), 16);
        TFormulars fitted;
        fitted.load(reinterpret_cast<const uint8_t*>(formulars.constData()));
        const auto param = read<TParam_bmk>("rdParam_bmk", {}, 22, PARAM_BMK_ACCEPTED_SIZES);
        const auto view = BMK_FORMULARS_VIEW(fitted, param);
        ASSERT_TRUE(view);
        for (size_t s = 0; s < N_SLOTS_BMK; ++s)
            EXPECT_TRUE(
                view->slotViews[s].state == TBmkSlotState::match || view->slotViews[s].state == TBmkSlotState::empty)
                << s;

        const auto prd = read<TParamBmkPrd>("rdParamBmkPrd", {}, 10);
        TBmkPrdState prdState;
        UNPACK_BMK_PRD(prd, prdState);
        TParamBmkPrd prdBack = prd;
        // The pack's result tests true when a value is refused, so a false one shows that what was
        // unpacked can be packed again.
        EXPECT_FALSE(PACK_BMK_PRD(prdState, prdBack)) << "the transmitter's values fit its edits";
        const auto prm = read<TParamBmkPrm>("rdParamBmkPrm", {}, 12);
        TBmkPrmState prmState;
        UNPACK_BMK_PRM(prm, prmState);
        EXPECT_FALSE(isCode(comboText(BMK_PRM_MODE_DEF(), prmState.mode)));
        EXPECT_FALSE(isCode(comboText(BMK_PRM_GAIN_DEF(), prmState.gain1)));
        EXPECT_FALSE(isCode(comboText(BMK_PRM_GAIN_DEF(), prmState.gain2)));

        const auto k1 = read<TCoefBmkPrm>("rdKoef1BmkPrm", {}, 8);
        const auto k2 = read<TCoefBmkPrm>("rdKoef2BmkPrm", {}, 8);
        for (const TCoefBmkPrm& k : {k1, k2}) {
            const double v = *BMK_COEF_VALUE(k, firmware);
            EXPECT_GT(v, 0.5);
            EXPECT_LT(v, 5.0);
            // The two fields differ, and so do the first fields of the two blocks below; equal
            // values would hide a swap.
            EXPECT_NE(k.K1, k.K2);
        }
        EXPECT_NE(k1.K1, k2.K1);
        const auto porog = read<TPorogBmkPrm>("rdPorogBmkPrm", {}, 4);
        EXPECT_GT(porog.POROG1, 0);
        EXPECT_GT(porog.POROG2, porog.POROG1);
        const auto izm = read<TIzmBmkPrm>("rdIzmBmkPrm", {}, 13);
        TBmkMeter meter;
        BMK_METER_TAKE(izm, firmware, meter);
        EXPECT_GT(meter.q2, 0);
        // Compares two truth values: at 21 q1 must not be positive, at 22 it must be.
        EXPECT_EQ(meter.q1 > 0, firmware >= 22);
        EXPECT_EQ(run("rdNchs_bmk").data.size(), 15);

        const auto um = read<TContext_um>("rdContext_um", {.SLOT = 0}, 53);
        EXPECT_EQ(um.TIP, I_LUM);
        // The leading blank pads the text to five characters, as wide as "100.0", and the C locale
        // fixes the point as decimal sign.
        EXPECT_EQ(UM_FIELDS(um, QLocale::c()).U, QStringLiteral(" 30.0"));
        // Only the current view can be free of red here: as the reset test shows, slot 0 starts
        // with its line lamp latched red.
        const TUmLamps lamps = UM_LAMPS(um, TUmView::current);
        for (int i = 0; i < N_UM_LAMPS; ++i)
            EXPECT_NE(lamps.led[size_t(i)], RED_LED) << UM_LAMP_DEFS[size_t(i)].caption;
        const auto umParam = read<TParam_um>("rdParam_um", {.SLOT = 0}, 7);
        TUmSettings umState;
        UNPACK_UM(umParam, umState);
        EXPECT_GE(umState.power, 0);
        EXPECT_GE(umState.position, 0);
        for (const char* id : {"rdCoefUm_um", "rdCoefLf_um"}) {
            const auto k = read<TKoef_um>(id, {.SLOT = 0}, 8);
            EXPECT_GT(k.KVOLT, 0.85f) << id;
            EXPECT_LT(k.KAMPER, 1.15f) << id;
        }

        const auto vch1 = read<TContext_vch1>("rdContext_vch1", {.SLOT = 2}, 34);
        EXPECT_EQ(vch1.TIP, I_VCH1);
        EXPECT_GT(vch1.FGET1, 0);
        EXPECT_EQ(VCH1_VIEW(vch1).mode, QStringLiteral("Режим : ВВЕДЁН"));
        const auto vch1Param = read<TParam_vch1>("rdParam_vch1", {.SLOT = 2}, 12);
        EXPECT_EQ(vch1Param.FDISKR, vch1.FDISKR);
        const auto vch2 = read<TContext_vch2>("rdContext_vch2", {}, 13);
        EXPECT_EQ(vch2.TIP, I_VCH2);
        EXPECT_GT(vch2.U_PRM, 0);
        const auto vch2Param = read<TParam_vch2>("rdParam_vch2", {}, 7);
        TVch2Settings vch2State;
        UNPACK_VCH2(vch2Param, vch2State);
        EXPECT_FALSE(vch2State.mode.extra);
        EXPECT_FALSE(vch2State.gainHf.extra);
        EXPECT_GT(vch2Param.FPRM, 0);
    }
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);
}

TEST_F(SimBmk, AnOlderAmplifierAnswersItsShortBlocks)
{
    TSimBmkConfig config;
    // Fitted and configured change together; a type in only one of the lists would make the slot a
    // mismatch.
    config.FITTED[3] = config.CONFIGURED[3] = I_LUM_PRIMARY;
    config.SOFTWARE[3] = 15;
    sim.setBmk(config);
    const auto um = read<TContext_um>("rdContext_um", {.SLOT = 3}, 45);
    EXPECT_EQ(um.VERSION, 15);
    const TUmFields f = UM_FIELDS(um, QLocale::c());
    EXPECT_EQ(f.U, QStringLiteral(" 30.0")) << "high byte first, decoded by version";
    EXPECT_EQ(f.Ulin, QStringLiteral("100.0"));
    EXPECT_EQ(f.Rlin, QStringLiteral(" 75.0"));
    EXPECT_EQ(UM_FREQUENCY(um), 24000);
    // At this version the latched view must give the same lamps as the current one, unlike the
    // 53-byte context, where the two can differ.
    EXPECT_EQ(UM_LAMPS(um, TUmView::latched), UM_LAMPS(um, TUmView::current));
    const QByteArray one = run("rdParam_um", {.SLOT = 3}).data;
    ASSERT_EQ(one.size(), 1);
    TParam_um p;
    ASSERT_TRUE(LOAD_ACCEPTED(p, reinterpret_cast<const uint8_t*>(one.constData()), 1));
    // One byte does not fill the record, so the answer's length and the context read above are
    // passed in to complete it.
    UM_SHORT_SETTINGS(p, 1, um);
    EXPECT_EQ(p.DEVTYPEUM, I_LUM_PRIMARY);
}

TEST_F(SimBmk, ResettingTheAmplifierClearsItsLatchedBits)
{
    auto latched = [&] {
        const QByteArray b = run("rdContext_um", {.SLOT = 0}).data;
        TContext_um c;
        c.load(reinterpret_cast<const uint8_t*>(b.constData()));
        return UM_LAMPS(c, TUmView::latched).led[UM_LINE];
    };
    EXPECT_EQ(latched(), RED_LED) << "the line was lost once";
    EXPECT_TRUE(run("wrContext_um", {.SLOT = 0}, QByteArray(1, char(0xFF))).ticket);
    EXPECT_EQ(latched(), GREEN_LED);
}

TEST_F(SimBmk, LineFilterCalibrationChangesItsCoefficients)
{
    auto lf = [&] {
        const QByteArray b = run("rdCoefLf_um", {.SLOT = 0}).data;
        TKoef_um k;
        k.load(reinterpret_cast<const uint8_t*>(b.constData()));
        return k;
    };
    const TKoef_um before = lf();
    // std::get throws if the pack returned its other alternative, so a refused text ends the test
    // before anything is sent.
    const auto payload = std::get<std::array<uint8_t, 4>>(PACK_ULF_UM(QStringLiteral("110")));
    EXPECT_TRUE(run("wrULf_um", {.SLOT = 0}, QByteArray(reinterpret_cast<const char*>(payload.data()), 4)).ticket);
    const TKoef_um after = lf();
    // Entering 110 against a reading of 100 scales the voltage factor by 110 / 100 = 1.1, and the
    // current factor must stay exactly as it was. The context below keeps the voltage in tenths:
    // 110 gives 1100.
    EXPECT_FLOAT_EQ(after.KVOLT, before.KVOLT * 1.1f);
    EXPECT_EQ(after.KAMPER, before.KAMPER);
    const QByteArray b = run("rdContext_um", {.SLOT = 0}).data;
    TContext_um c;
    c.load(reinterpret_cast<const uint8_t*>(b.constData()));
    EXPECT_EQ(c.ulf(), 1100);
}

TEST_F(SimBmk, FittedAndConfiguredSetsComeFromTheStateJson)
{
    QJsonObject bmk;
    bmk["firmware"] = 21;
    // Position in the array is the slot number. Slot 2 has 66 configured but 0 fitted, which must
    // come out as missing; slot 4 holds 72 in both.
    bmk["fitted"] = QJsonArray{64, 65, 0, 0, 72};
    bmk["configured"] = QJsonArray{64, 65, 66, 0, 72};
    QJsonObject root;
    root["bmk"] = bmk;
    QString error;
    ASSERT_TRUE(sim.loadState(root, &error)) << error.toStdString();
    EXPECT_EQ(sim.bmk().FIRMWARE, 21);
    // Station numbers here are 16 plus the slot: 18 is slot 2, 20 is slot 4.
    EXPECT_FALSE(sim.hasStation(18)) << "nothing fitted in slot 2";
    EXPECT_TRUE(sim.hasStation(20));
    const QByteArray f = run("rdFormular_bmk").data;
    TFormulars fitted;
    fitted.load(reinterpret_cast<const uint8_t*>(f.constData()));
    const auto param = read<TParam_bmk>("rdParam_bmk", {}, 22, PARAM_BMK_ACCEPTED_SIZES);
    const auto view = BMK_FORMULARS_VIEW(fitted, param);
    ASSERT_TRUE(view);
    EXPECT_EQ(view->slotViews[2].state, TBmkSlotState::missing);
    EXPECT_EQ(view->slotViews[4].button, QStringLiteral("УМ-03"));

    // Saved and loaded again, the configuration comes back.
    TSimTerminal other{[] { return simBaseTime(); }, simBaseTime()};
    ASSERT_TRUE(other.loadState(sim.saveState(), &error)) << error.toStdString();
    EXPECT_EQ(other.bmk(), sim.bmk());
    // Bytes 2 to 9 are left out of the comparison by putting the other terminal's own eight in
    // their place, so 32 of the 40 bytes count.
    EXPECT_EQ(other.ram(3, 0, 40), sim.ram(3, 0, 40).replace(2, 8, other.ram(3, 2, 8)));

    root["bmk"] = QJsonObject{{"fitted", QJsonArray{64, 65}}};
    EXPECT_FALSE(sim.loadState(root, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
