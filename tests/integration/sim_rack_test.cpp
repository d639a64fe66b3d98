// The simulator's rack blocks as the program reads them: every kind decodes
// to values its window can show and write back, modes follow the control
// unit, and the rack faults behave as set.
#include "link/scripted_transport.h"
#include "model/format.h"
#include "modules/boi_block.h"
#include "modules/discrete_blocks.h"
#include "modules/mmo_block.h"
#include "modules/sdh_block.h"
#include "modules/ta_ats_block.h"
#include "sim_rig.h"

namespace {

constexpr int SLOT = 5;
// The address under which sim.block finds the block fitted in SLOT, here 32 + 5 = 37. Requests
// through the link carry the plain slot number instead.
constexpr uint8_t STATION = 32 + SLOT;

// Fixture that joins the link engine to the simulator without a real port: each frame the link
// sends goes to sim.handleFrame, and the returned bytes come back as the line's answer. LinkDriver
// supplies the link, the simulator and run(), and each test gets a new set, so faults or modes set
// in one do not reach another.
struct SimRack : ::testing::Test, LinkDriver {
    TScriptedTransport line;

    SimRack()
    {
        line.setResponder([this](const QByteArray& f) { return sim.handleFrame(f); });
        link.SET_TRANSPORT_OVERRIDE(&line);
    }

    // A context or settings record read through the link at its accepted size.
    template <class R>
    R read(const char* id)
    {
        const TExchangeResult r = run(id, {.SLOT = SLOT});
        R rec;
        // An EXPECT, since ASSERT cannot be used in a function that returns a value. After a
        // refused load the record is still returned, so later checks of the same case may fail
        // too; this message is the one to read first.
        EXPECT_TRUE(loadRackAnswer(rec, reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())))
            << id << " answered " << r.data.size() << " bytes";
        return rec;
    }

    // Shown and written back untouched: the bytes the block holds.
    template <class R, class Packer>
    void expectWrittenBack(R p, Packer&& packer)
    {
        // Taken straight from the simulator and not through the link, so the comparison does not
        // lean on the read path that produced p.
        const QByteArray stored = sim.block(STATION, 0);
        // p is this function's own copy, and the packer writes into it by reference. Its result
        // must test false for the packing to count as accepted; only then does the byte comparison
        // below mean anything.
        EXPECT_FALSE(packer(p));
        EXPECT_EQ(settingsBlock(p), stored);
    }

    // A БОИ part read to the end through TBoiPartRead, as the window does.
    TBoiPartRead::TStep readPart(int part)
    {
        // The reader chooses the pages: start gives the first, and each answer yields either the
        // next page or a final step. A part of 128 bytes answered with 100 bytes at first takes a
        // second request for the other 28.
        TBoiPartRead reader;
        TPage page = reader.start(SLOT, part);
        // A bound, so that a reader which keeps asking for more cannot hang the test. After four
        // answers without an end a default step is returned.
        for (int i = 0; i < 4; ++i) {
            const QString id = QString::fromLatin1(BOI_PARTS[part].RD_ID);
            // The additional byte has its one fixed start and count.
            const TExchangeResult r =
                part == 2 ? run(id, {.SLOT = SLOT}) : run(id, {.SLOT = SLOT, .START = page.START, .COUNT = page.COUNT});
            // The start that was asked for and the size that really came are both passed on, so
            // the reader can tell a short answer from a full one.
            TBoiPartRead::TStep s = reader.answer(
                SLOT, id, page.START, reinterpret_cast<const uint8_t*>(r.data.constData()), int(r.data.size()));
            // Both complete and failed end the loop; the caller checks which one it got.
            if (s.kind != TBoiPartRead::TStep::next)
                return s;
            page = s.page;
        }
        return {};
    }
};

// True when the stored value matched one of the combo's own items: a negative index means none is
// selected, and an extra item means the value had to be shown as a bare code.
bool noExtraItem(const TComboState& s)
{
    return !s.extra && s.index >= 0;
}

} // namespace

// One table over every kind the simulator fits: the context shows a known
// kind, mode and condition, and the settings unpack without "код N" items
// and pack back, untouched, into the very bytes the block holds.
TEST_F(SimRack, EveryBlockDecodesToValuesAWindowCanShow)
{
    const uint8_t kinds[] = {I_VH, I_VH16, I_VIH, I_VIH16, I_SIGN, I_SDH, I_AUTS, I_MMO, I_BOI};
    for (uint8_t tip : kinds) {
        // The helpers are shared by all kinds, so without this name a failure inside them would
        // not tell which block it concerns.
        SCOPED_TRACE(GET_NAME_FROM_TIP(tip, false).toStdString());
        // The kinds take turns in the same slot, so this must come before any read of the case. An
        // ASSERT that fails below leaves the whole test, and the remaining kinds are then not
        // tried.
        sim.setSlot(SLOT, tip);
        switch (tip) {
        case I_VH: {
            const auto c = read<TContext_in>("rdContext_in");
            const TInContextView v = contextView(c, true);
            EXPECT_EQ(v.block, QStringLiteral("Блок : ВХ"));
            EXPECT_EQ(v.mode, QStringLiteral("Режим : ВВЕДЁН"));
            EXPECT_EQ(v.condition, QStringLiteral("Состояние : РАБОТА"));
            expectWrittenBack(read<TParam_in>("rdParam_in"), [](TParam_in& p) { return pack(unpack(p), p); });
            break;
        }
        case I_VH16: {
            EXPECT_EQ(contextView(read<TContext_in16>("rdContext_in16"), true).mode, QStringLiteral("Режим : ВВЕДЁН"));
            expectWrittenBack(read<TParam_in16>("rdParam_in16"), [](TParam_in16& p) { return pack(unpack(p), p); });
            break;
        }
        case I_VIH: {
            const auto c = read<TContext_out>("rdContext_out");
            const TOutContextView v = contextView(c, TCondition{}, true);
            EXPECT_EQ(v.outputs[0], BLUE_LED);
            EXPECT_EQ(v.outputs[1], RED_LED);
            EXPECT_EQ(v.block, QStringLiteral("Блок : ВЫХ"));
            // Packing the output settings also needs the block's version, which is why the context
            // is read first and captured here.
            expectWrittenBack(
                read<TParam_out>("rdParam_out"), [&c](TParam_out& p) { return pack(unpack(p), c.VERSION, p); });
            break;
        }
        case I_VIH16: {
            EXPECT_EQ(contextView(read<TContext_out16>("rdContext_out16"), true).outputs[15], RED_LED);
            expectWrittenBack(read<TParam_out16>("rdParam_out16"), [](TParam_out16& p) { return pack(unpack(p), p); });
            break;
        }
        case I_SIGN: {
            EXPECT_EQ(contextView(read<TContext_sign>("rdContext_sign"), TCondition{}, true).outputs[3], true);
            const auto p = read<TParam_sign>("rdParam_sign");
            EXPECT_TRUE(noExtraItem(unpack(p).rsac));
            expectWrittenBack(p, [](TParam_sign& q) { return pack(unpack(q), q); });
            break;
        }
        case I_SDH: {
            // This context is loaded by its own loadWire, so it is requested with run and not
            // through the read helper.
            const TExchangeResult r = run("rdContext_sdh", {.SLOT = SLOT});
            TContext_sdh c;
            ASSERT_TRUE(c.loadWire(reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())));
            const TSdhContextView v = contextView(c);
            EXPECT_EQ(v.block, QStringLiteral("Блок : SDH"));
            for (const auto& lamp : v.portLamps)
                EXPECT_EQ(lamp, GREEN_LED); // every port in service
            EXPECT_EQ(v.modeLamps, (std::array<TLed_sost, 3>{GREEN_LED, GREEN_LED, GREEN_LED}));
            const auto p = read<TParam_sdh>("rdParam_sdh");
            const TSdhParamState s = unpack(p);
            EXPECT_TRUE(noExtraItem(s.speed));
            EXPECT_TRUE(noExtraItem(s.userType));
            EXPECT_EQ(slotMask(s.rows[ROW_PORT1]), slotMask(planPort1Click(s, 1))); // as the planner lays it out
            expectWrittenBack(p, [](TParam_sdh& q) { return pack(unpack(q), q); });
            break;
        }
        case I_AUTS: {
            // The settings come before the context here, because the context view is built from
            // both.
            const auto p = read<TParam_ta_ats>("rdParam_ta_ats");
            const TTaAtsContextView v = contextView(read<TContext_ta_ats>("rdContext_ta_ats"), p, true);
            EXPECT_EQ(v.levels[0],
                QStringLiteral("Уров. сигнала от БУ кан. 1 = ") + FORMAT(u"%5.3f", {0.48}) + QStringLiteral(" в"));
            EXPECT_EQ(v.condition, QStringLiteral("Состояние : РАБОТА"));
            expectWrittenBack(p, [](TParam_ta_ats& q) { return pack(unpack(q), q); });
            break;
        }
        case I_MMO: {
            EXPECT_EQ(contextView(read<TContext_mmo>("rdContext_mmo"), true).state, GREEN_LED);
            const auto p = read<TParam_mmo>("rdParam_mmo");
            const TMmoParamState s = unpack(p);
            EXPECT_TRUE(noExtraItem(s.plan) && noExtraItem(s.ch1) && noExtraItem(s.ch2));
            expectWrittenBack(p, [](TParam_mmo& q) { return pack(unpack(q), q); });
            break;
        }
        case I_BOI: {
            TContext_boi c;
            const TExchangeResult r = run("rdContext_boi", {.SLOT = SLOT});
            ASSERT_TRUE(loadRackAnswer(c, reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())));
            const TBoiContextView v = contextView(c);
            EXPECT_EQ(v.statePrm, QStringLiteral("OK: ГОТОВ  \\  OС: ГОТОВ"));
            EXPECT_EQ(v.modePrm, GREEN_LED);
            // Parts 0 and 1 fill the two ports and part 2 the additional byte; applyBoiPart picks
            // the target by the part number.
            TParam_boi ports[2];
            TAdditionalParam_boi dop;
            for (int part = 0; part < 3; ++part) {
                const TBoiPartRead::TStep s = readPart(part);
                ASSERT_EQ(s.kind, TBoiPartRead::TStep::complete) << part;
                applyBoiPart(part, s.bytes, ports[0], ports[1], dop);
            }
            for (int port = 0; port < 2; ++port) {
                TParam_boi q = ports[port];
                const TBoiPortState st = unpack(q);
                EXPECT_TRUE(noExtraItem(st.protocol));
                // The ports hold different addresses, "3" for port 0 and "4" for port 1, so
                // swapped parts would show up here.
                EXPECT_EQ(st.address.text, QString::number(3 + port));
                ASSERT_FALSE(pack(st, q));
                // The second argument of sim.block selects the port's page, so each port is
                // compared with its own stored bytes.
                EXPECT_EQ(boiPortPage(q), sim.block(STATION, uint8_t(port)));
            }
            EXPECT_TRUE(unpack(dop).retranslate);
            // The retransmission rows read the same whatever the panel's scroll.
            std::array<std::array<uint32_t, TParam_boi::ROWS>, 2> retr{};
            TBoiDspRead dsp;
            // The same reader and the same table serve both scroll positions, so the second answer
            // must add to the rows of the first without spoiling them.
            for (int viewStart : {0, 3}) {
                const uint16_t start = *dsp.request(0, viewStart);
                const TExchangeResult d = run("rdDsp_boi", {.SLOT = SLOT, .START = start});
                EXPECT_EQ(
                    dsp.answer(start, reinterpret_cast<const uint8_t*>(d.data.constData()), int(d.data.size()), retr)
                        .kind,
                    TBoiDspRead::TResult::stored);
            }
            // The table started at zero, so a row that neither answer filled, or one stored at the
            // wrong place, fails here.
            for (int row = 0; row < 7; ++row)
                EXPECT_EQ(retr[0][size_t(row)], 0x0000010Fu) << row;
            break;
        }
        default:
            break;
        }
    }
}

TEST_F(SimRack, ModesFollowTheControlUnitAndTestMovesTheRelays)
{
    sim.setSlot(SLOT, I_VIH);
    const QByteArray all = QByteArray::fromHex("fe0d1f");
    // The request names no slot: the mode is set for the control unit, and the block in SLOT is
    // expected to follow. A confirmed write is required, as the later reads would prove nothing
    // without it.
    ASSERT_TRUE(run("wrSetTest", {}, all).ticket);
    auto c = read<TContext_out>("rdContext_out");
    EXPECT_EQ(c.MODE, MODE_TEST);
    ASSERT_TRUE(run("wrControlReg_out", {.SLOT = SLOT}, QByteArray::fromHex("050400")).ticket); // "Реле ПА3"
    // A record is a snapshot, so the context is read again after every command.
    c = read<TContext_out>("rdContext_out");
    // Relay 3 is bit 2 counted from zero: 1 << 2 = 0x04.
    EXPECT_EQ(c.STATE_VIH, 0x04);
    EXPECT_EQ(c.STATE_CVIH, 0x04);
    ASSERT_TRUE(run("wrSetIdle", {}, all).ticket);
    c = read<TContext_out>("rdContext_out");
    EXPECT_EQ(c.MODE, MODE_VIVEDEN);
    // Leaving test mode must also release the relay that was switched on during it.
    EXPECT_EQ(c.STATE_VIH, 0);
    // A block fitted later starts in the unit's mode.
    sim.setSlot(6, I_SDH);
    // The read helper always asks for SLOT, so the block in slot 6 is requested directly.
    const TExchangeResult r = run("rdContext_sdh", {.SLOT = 6});
    TContext_sdh sdh;
    ASSERT_TRUE(sdh.loadWire(reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())));
    EXPECT_EQ(contextView(sdh).portLamps[SDH_TX1], RED_LED);                 // out of service
    ASSERT_TRUE(run("wrSetWork", {}, QByteArray::fromHex("fe0d01")).ticket); // supervisor bit alone
    c = read<TContext_out>("rdContext_out");
    EXPECT_EQ(c.MODE, MODE_VVEDEN);
}

TEST_F(SimRack, SdhErrorCountersGrow)
{
    sim.setSlot(SLOT, I_SDH);
    // Starting below zero lets a first reading of 0 pass; from then on each reading must exceed
    // the one before. The rig's clock is not moved in this loop, so the growth has to come with
    // the reads themselves.
    int32_t last = -1;
    for (int i = 0; i < 3; ++i) {
        const TExchangeResult r = run("rdContext_sdh", {.SLOT = SLOT});
        const TContext_sdh c = TContext_sdh::FROM_WIRE(reinterpret_cast<const uint8_t*>(r.data.constData()));
        EXPECT_GT(c.CRC1, last);
        last = c.CRC1;
    }
}

TEST_F(SimRack, FaultsFromTheStateFile)
{
    sim.setSlot(SLOT, I_BOI);
    QString why;
    ASSERT_TRUE(sim.loadState(
        QJsonObject{{"rack_faults", QJsonObject{{"boi_short_part", 100}, {"settings_length_delta", -1}}}}, &why))
        << why.toStdString();
    // Port 2 comes in two answers, 100 and 28 bytes.
    TBoiPartRead::TStep s = readPart(1);
    EXPECT_EQ(s.kind, TBoiPartRead::TStep::complete);
    EXPECT_EQ(s.bytes, sim.block(STATION, 1));
    EXPECT_EQ(sim.saveState()["rack_faults"].toObject()["boi_short_part"].toInt(), 100);

    TSimFaults f;
    f.RACK.BOI_SHORT_PART = 100;
    // After the first 100 bytes the next answer is empty and the other 28 never arrive. The reader
    // must report failure and neither accept the partial page nor go on asking.
    f.RACK.BOI_SHORT_THEN_EMPTY = true;
    f.RACK.SETTINGS_LENGTH_DELTA = 2;
    sim.setFaults(f);
    s = readPart(1);
    EXPECT_EQ(s.kind, TBoiPartRead::TStep::failed);

    sim.setSlot(SLOT, I_VIH);
    // Requested with run because the read helper would record the refused length as a test
    // failure, while here the refusal is the expected result.
    const TExchangeResult r = run("rdParam_out", {.SLOT = SLOT});
    // The record's own 30 bytes plus the delta of 2.
    EXPECT_EQ(r.data.size(), 32);
    TParam_out p;
    EXPECT_FALSE(loadRackAnswer(p, reinterpret_cast<const uint8_t*>(r.data.constData()), size_t(r.data.size())));

    // The key is deliberately not boi_short_part: an unknown fault name must refuse the state, not
    // be passed over.
    EXPECT_FALSE(sim.loadState(QJsonObject{{"rack_faults", QJsonObject{{"boi_short", 1}}}}, &why));
}

// The rack's firmware comes from the state file: the context and the
// formulars report it, and the state keeps it; nonsense is refused.
TEST_F(SimRack, RackFirmwareFromTheStateFile)
{
    sim.setSlot(SLOT, I_VIH);
    QString why;
    // The state is loaded after the block was fitted, so a block already in its slot must report
    // the new version too.
    ASSERT_TRUE(sim.loadState(QJsonObject{{"rack_firmware", 20}}, &why)) << why.toStdString();
    EXPECT_EQ(read<TContext_out>("rdContext_out").VERSION, 20);
    EXPECT_EQ(sim.saveState()["rack_firmware"].toInt(), 20);
    // 0 and 256 lie just outside the values 1 to 255, and "2.0" is a string where a number is
    // needed.
    for (const QJsonValue bad : {QJsonValue(0), QJsonValue(256), QJsonValue("2.0")})
        EXPECT_FALSE(sim.loadState(QJsonObject{{"rack_firmware", bad}}, &why));
}
