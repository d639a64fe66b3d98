// The hostile terminal: answers spoilt reproducibly from a seed, and the
// program's link engine and exchange controller served by it in-process.
#include "exchange/exchange_rig.h"
#include "link/scripted_transport.h"
#include "model/codes.h"
#include "model/records.h"
#include "sim_frames.h"
#include "sim_hostile.h"
#include "sim_rig.h"
#include <gtest/gtest.h>
#include <set>

namespace {

QByteArray requestFrame(uint8_t st, uint8_t fn, uint16_t start, uint16_t count)
{
    QByteArray f;
    f.append(char(st)).append(char(fn)).append(char(start >> 8)).append(char(start & 0xFF));
    f.append(char(count >> 8)).append(char(count & 0xFF));
    const uint16_t crc = FRAME_CRC(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()));
    return f.append(char(crc >> 8)).append(char(crc & 0xFF));
}

// A fixed mix of reads of the control unit: RAM pages and settings blocks.
std::vector<QByteArray> readMix(int n)
{
    std::vector<QByteArray> out;
    for (int i = 0; i < n; ++i)
        out.push_back(i % 2 ? requestFrame(STATION_BU, READ_DATA_HOST_RAM, uint16_t(0x0100 * (i % 7)), 64)
                            : requestFrame(STATION_BU, READ_DATA_HOST_EEPROM, SUPERVIZOR, 41));
    return out;
}

// The answers of a terminal with this hostile setting to the mix, on a clock that stands still.
std::vector<QByteArray> answersOf(const TSimHostile& hostile, const std::vector<QByteArray>& frames)
{
    const qint64 t = simBaseTime();
    TSimTerminal sim([t] { return t; }, t);
    sim.setEventPeriod(0);
    TSimFaults f;
    f.HOSTILE = hostile;
    sim.setFaults(f);
    std::vector<QByteArray> out;
    for (const QByteArray& frame : frames)
        out.push_back(sim.handleFrame(frame));
    return out;
}

} // namespace

TEST(SimHostile, TheSameSeedSpoilsTheSameAnswersTheSameWay)
{
    const std::vector<QByteArray> frames = readMix(400);
    const auto clean = answersOf({}, frames);
    const auto a = answersOf({.SEED = 1234, .RATE_PERCENT = 25}, frames);
    const auto b = answersOf({.SEED = 1234, .RATE_PERCENT = 25}, frames);
    const auto other = answersOf({.SEED = 1235, .RATE_PERCENT = 25}, frames);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, other);

    int spoilt = 0;
    for (size_t i = 0; i < frames.size(); ++i)
        spoilt += a[i] != clean[i] ? 1 : 0;
    EXPECT_GT(spoilt, 60); // about a quarter of 400
    EXPECT_LT(spoilt, 140);
}

TEST(SimHostile, EveryKindOfSpoiltAnswerIsMade)
{
    TSimHostileLine line;
    line.reset({.SEED = 7, .RATE_PERCENT = 100});
    const QByteArray data(41, '\x5A');
    const QByteArray proper = ANSWER_FRAME(2, 74, data);
    for (int i = 0; i < 500; ++i) {
        const std::optional<QByteArray> out = line.spoil(2, 74, data);
        ASSERT_TRUE(out);
        ASSERT_NE(*out, proper);
        const auto* p = reinterpret_cast<const uint8_t*>(out->constData());
        const int announced = out->size() >= 4 ? p[2] << 8 | p[3] : -1;
        const bool framed = out->size() >= 6 && out->size() == 4 + announced + 2 &&
            FRAME_CRC(p, int(out->size()) - 2) == uint16_t(p[out->size() - 2] << 8 | p[out->size() - 1]);
        switch (line.lastKind()) {
        case TSimHostileKind::WrongLength:
            EXPECT_TRUE(framed && p[0] == 2 && p[1] == 74 && announced != 41);
            break;
        case TSimHostileKind::WrongStation:
            EXPECT_TRUE(framed && p[0] != 2 && p[1] == 74 && out->mid(4, 41) == data);
            break;
        case TSimHostileKind::WrongFunction:
            EXPECT_TRUE(framed && p[0] == 2 && p[1] != 74 && out->mid(4, 41) == data);
            break;
        case TSimHostileKind::WrongStart:
            EXPECT_TRUE(proper.endsWith(*out) && out->size() < proper.size() && out->size() >= proper.size() - 3);
            break;
        case TSimHostileKind::RandomBytes:
            EXPECT_TRUE(out->size() >= 1 && out->size() <= 64);
            break;
        case TSimHostileKind::MaxLength:
            EXPECT_TRUE(framed && announced > 41 && announced <= 0xFFFF);
            break;
        case TSimHostileKind::Truncated:
            EXPECT_TRUE(proper.startsWith(*out) && out->size() < proper.size());
            break;
        }
    }
    for (int k = 0; k < SIM_HOSTILE_KINDS; ++k)
        EXPECT_GT(line.spoilt(TSimHostileKind(k)), 30) << SIM_HOSTILE_NAME(TSimHostileKind(k));
    EXPECT_EQ(line.spoilt(), 500);
}

// Through the link engine: a read is handed to its owner only when the
// answer came from the station and function asked with a right checksum;
// whatever the owner gets is the terminal's data or visibly not of the
// length asked. Nothing stalls the queue.
TEST(SimHostile, TheLinkHandsOnNoRefusedAnswer)
{
    LinkDriver d;
    TScriptedTransport line;
    line.setResponder([&d](const QByteArray& f) { return d.sim.handleFrame(f); });
    d.link.SET_TRANSPORT_OVERRIDE(&line);
    d.sim.setEventPeriod(0);
    const QByteArray param = d.sim.block(STATION_BU, SUPERVIZOR).left(41);

    TSimFaults f;
    f.HOSTILE = {.SEED = 99, .RATE_PERCENT = 40};
    d.sim.setFaults(f);
    int answered = 0, failed = 0, otherLength = 0;
    for (int i = 0; i < 150; ++i) {
        const TExchangeResult r = d.run(QStringLiteral("rdParam"));
        answered += r.answered ? 1 : 0;
        failed += r.failed ? 1 : 0;
        if (r.answered && r.data.size() != 41) {
            ++otherLength;
        } else if (r.answered) {
            EXPECT_EQ(r.data, param) << "read " << i;
        }
    }
    EXPECT_EQ(answered + failed, 150);
    EXPECT_GT(answered, 100);
    EXPECT_GT(otherLength, 0);               // the one spoilt kind only its owner can tell
    EXPECT_GT(d.sim.hostile().spoilt(), 40); // 40 % of some 200 answers
    EXPECT_GT(d.logCount(RECEIVE_ERROR), 0);

    // And once the terminal behaves, the line is well at once.
    d.sim.setFaults({});
    d.link.RESETLINK();
    const int errors = d.logCount(RECEIVE_ERROR);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(d.run(QStringLiteral("rdParam")).data, param);
    EXPECT_EQ(d.logCount(RECEIVE_ERROR), errors);
}

// The program's exchange controller against the hostile terminal: blocks read
// again and again, a paged one and some that take answers longer than asked
// among them, are either not yet stored or hold exactly what a proper answer
// leaves after every tick; no spoilt answer lands in a record.
TEST(SimHostile, NoSpoiltAnswerIsStoredInARecord)
{
    ExchangeRig rig;
    FakeWindow param(rig.ex(), TFormId::param);
    FakeWindow tch(rig.ex(), TFormId::tch_out);
    ASSERT_TRUE(rig.linked());

    struct Watched {
        const char* rdId;
        std::function<QByteArray()> stored;
        std::function<void()> clear;
        QByteArray proper; // the record after a read of proper answers
        QByteArray before; // the record never read
    };
    TDeviceImage& img = rig.img();
    auto watch = [](const char* id, auto& rec) {
        return Watched{id, [&rec] { return storedBytes(rec); }, [&rec] { rec = {}; }, {}, {}};
    };
    std::vector<Watched> watched = {watch("rdParam", img.PARAM_), watch("rdParamPui", img.PARAMPUI),
        watch("rdParamVh", img.PARAMVH), watch("rdParamTchPrd", img.PARAMTCHPRD), watch("rdParamDsPrm", img.PARAMDSPRM),
        watch("rdParamOKPrm", img.PARAMOKPRM)};
    // What a proper answer leaves, then the record emptied again.
    for (Watched& w : watched) {
        w.clear();
        w.before = w.stored();
        ASSERT_TRUE(rig.read(QString::fromLatin1(w.rdId))) << w.rdId;
        ASSERT_TRUE(rig.runUntil([&] { return w.stored() != w.before; })) << w.rdId;
        rig.tick(50);
        w.proper = w.stored();
        w.clear();
    }
    EXPECT_EQ(watched[3].proper.left(148), rig.sim.block(2, MOD_PRD_TCH));

    TSimFaults f;
    f.HOSTILE = {.SEED = 2024, .RATE_PERCENT = 30};
    rig.sim.setFaults(f);
    for (int round = 0; round < 15; ++round) {
        for (const Watched& w : watched) {
            rig.read(QString::fromLatin1(w.rdId));
            for (int t = 0; t < 150; ++t) {
                rig.tick();
                for (const Watched& v : watched) {
                    const QByteArray now = v.stored();
                    ASSERT_TRUE(now == v.before || now == v.proper)
                        << v.rdId << " holds bytes no proper answer left, round " << round;
                }
            }
        }
    }
    EXPECT_GT(rig.sim.hostile().spoilt(), 20);
    // Reads got through under the faults.
    for (const Watched& w : watched)
        EXPECT_EQ(w.stored(), w.proper) << w.rdId;
    EXPECT_TRUE(param.refreshed.contains("rdParam"));
    EXPECT_TRUE(tch.refreshed.contains("rdParamTchPrd"));
}

// A journal packet longer than a packet can be is not taken; the journal stage
// of a save must still come to its end.
TEST(SimHostile, AnOversizeJournalPacketDoesNotStallTheJournalStage)
{
    ExchangeRig rig;
    rig.sim.setEventPeriod(0);
    ASSERT_TRUE(rig.linked());
    rig.ex().ONTIMER2();
    int journalReads = 0;
    rig.script = [&](const QString& id, const TSimRequest&) {
        if (id == QLatin1String("rdEventBuf") && ++journalReads == 2)
            return ExchangeRig::bytes(EVENT_PACKET + 16);
        return ExchangeRig::toSim();
    };
    rig.ex().aReadEventAll();
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 50000))
        << journalReads << " journal reads";
    EXPECT_EQ(rig.eventSaves, 1);
}

// The terminal garbles a journal packet after sending it (a few bytes too
// many): the packet is asked again under the same sequence number, so the
// saved journal holds every entry, as a run without the fault does.
TEST(SimHostile, AnOversizeJournalPacketIsAskedAgainAndNothingIsLost)
{
    int counts[2] = {-1, -1};
    for (int spoil = 0; spoil < 2; ++spoil) {
        ExchangeRig rig;
        rig.sim.setEventPeriod(0);
        ASSERT_TRUE(rig.linked());
        rig.ex().ONTIMER2();
        int journalReads = 0;
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id == QLatin1String("rdEventBuf")) {
                ++journalReads;
                TSimFaults f;
                f.OVERSIZE_EVERY = spoil && journalReads == 3 ? 1 : 0;
                rig.sim.setFaults(f);
            }
            return ExchangeRig::toSim();
        };
        rig.ex().aReadEventAll();
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 50000));
        EXPECT_EQ(rig.eventSaves, 1);
        ASSERT_GT(journalReads, 3) << "the journal needs several packets";
        counts[spoil] = rig.ex().events().COUNT_EVENT();
    }
    EXPECT_GT(counts[0], 0);
    EXPECT_EQ(counts[1], counts[0]);
}
