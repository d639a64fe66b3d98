// The answer-driven engine on a fake clock: answers are taken as they are
// delivered, the next request follows after the line's silence, and waits,
// repeats and the owner's idle pacing keep their moments, all without real
// time. The scripted transport announces its bytes the way a line would.
#include "link/crc16.h"
#include "link/link_mb.h"
#include "link/scripted_transport.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

QByteArray answer(uint8_t station, uint8_t func, const QByteArray& data)
{
    QByteArray b;
    b.append(char(station));
    b.append(char(func));
    b.append(char(data.size() >> 8));
    b.append(char(data.size() & 0xFF));
    b += data;
    const uint16_t c = uint16_t(~CRC16(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size())));
    b.append(char(c >> 8));
    b.append(char(c & 0xFF));
    return b;
}

constexpr int64_t MS = 1000;
constexpr int PERIOD_MS = 30;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        link.SET_CLOCK(&clock);
        link.SET_TRANSPORT_OVERRIDE(&wire);
        link.SETMODEBYTEADDRESS(2);
        link.SETMODEBYTECOUNT(2);
        link.BAUD = 57600; // 8E2: 12 bits a character, 3.5 characters = 730 µs
        wire.setResponder([this](const QByteArray& f) { return answer(uint8_t(f[0]), uint8_t(f[1]), data); });
        wire.onSent = [this](const QByteArray&) {
            sends.push_back(clock.nowUs());
            if (wire.pendingBytes() > 0)
                deliverAt = clock.nowUs() + latencyUs;
        };
        link.OnEvent_Err = [this](bool&) { errors.push_back(clock.nowUs()); };
        link.SETTIMERPOLLING(PERIOD_MS); // starts polling
        link.SET_LINK(true);
    }

    TRequest_bus read(const QString& id, int repeats = 2, int wait = 2)
    {
        TRequest_bus r;
        r.ID = id;
        r.MODE = moRead;
        r.ADRESS = 1;
        r.CODE_FUNC = 73;
        r.COUNT_BYTE = 64;
        r.COUNT_REPEAT = repeats;
        r.COUNT_IN_WAITE = wait;
        r.ONEVENT_REQ = [this](bool&) {
            answered.push_back(link.READ_REQ().ID);
            answerTimes.push_back(clock.nowUs());
        };
        return r;
    }

    // Runs the clock to t: ticks, wakes and the line's deliveries in time order.
    void runUntil(int64_t t)
    {
        for (;;) {
            const std::optional<int64_t> next = clock.nextEventUs();
            if (deliverAt && *deliverAt <= t && (!next || *deliverAt <= *next)) {
                clock.runNext(*deliverAt - 1); // nothing is due before it
                clock.advanceTo(*deliverAt);
                deliverAt.reset();
                wire.deliver();
                if (wire.pendingBytes() > 0)
                    deliverAt = clock.nowUs() + chunkGapUs;
                continue;
            }
            if (!clock.runNext(t))
                return;
        }
    }

    int logCount(const QString& text) const
    {
        int n = 0;
        for (const QString& l : link.GETSTRLIST())
            n += l.startsWith(text) ? 1 : 0;
        return n;
    }

    TFakeLinkClock clock;
    TLink_mb link;
    TScriptedTransport wire;
    QByteArray data = QByteArray(64, '\x5A');
    int64_t latencyUs = 3 * MS; // from the send to the first byte of the answer
    int64_t chunkGapUs = MS;    // between the pieces of a split answer
    std::optional<int64_t> deliverAt;
    std::vector<int64_t> sends, answerTimes, errors;
    std::vector<QString> answered;
};

const QString WAIT_LINE = QStringLiteral("Ожидание приема ответного кадра: ");
const QString RECEIVE_ERROR = QStringLiteral("!!!  Ошибка приема");

TEST_F(EngineTest, AnAnswerInOnePieceIsFollowedByTheNextRequestAfterOneSilence)
{
    EXPECT_EQ(link.SILENCE_US(), 730);
    for (const char* id : {"a", "b", "c"})
        link.WRITE_REQ(read(id));
    runUntil(20 * MS);
    ASSERT_EQ(answered, (std::vector<QString>{"a", "b", "c"}));
    ASSERT_EQ(sends.size(), 3u);
    EXPECT_EQ(sends[0], 0); // an idle link sends at once
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answerTimes[i], sends[i] + latencyUs); // taken the moment it arrived
        if (i > 0) {
            EXPECT_EQ(sends[i], answerTimes[i - 1] + link.SILENCE_US());
        }
    }
    EXPECT_EQ(logCount(WAIT_LINE), 0); // no tick was needed
    EXPECT_EQ(link.NUM_REQ(), 0);
}

TEST_F(EngineTest, AnAnswerSplitOverManyDeliveriesCompletesWithoutTicks)
{
    data = QByteArray(300, '\x33');
    // A lone first byte waits for its successor instead of failing.
    wire.setChunks({1, 1, 2, 7, 50, 50, 50, 50, 50, 50});
    link.WRITE_REQ(read("split", 2, 20));
    link.WRITE_REQ(read("next", 2, 20));
    runUntil(25 * MS);
    ASSERT_EQ(answered.size(), 2u);
    // Completed at a delivery, before the first tick came.
    EXPECT_EQ((answerTimes[0] - latencyUs) % chunkGapUs, 0);
    EXPECT_LT(answerTimes[0], PERIOD_MS * MS);
    EXPECT_EQ(link.LENGTH_DATA_PRM(), 300);
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);
    EXPECT_EQ(logCount(WAIT_LINE), 0);
}

TEST_F(EngineTest, TheEventDrivenPortsDeliveriesCompleteTheAnswer)
{
    link.SET_TRANSPORT_OVERRIDE(nullptr);
    link.SETMODE_IO(IOEVENTS); // the port is not open: the frame goes nowhere
    link.WRITE_REQ(read("ev"));
    runUntil(MS);
    const QByteArray a = answer(1, 73, data);
    link.COMREADINGPROCESS(a.left(1));
    EXPECT_TRUE(answered.empty());
    link.COMREADINGPROCESS(a.mid(1, 20));
    EXPECT_TRUE(answered.empty());
    link.COMREADINGPROCESS(a.mid(21));
    EXPECT_EQ(answered, std::vector<QString>{"ev"});
    EXPECT_TRUE(link.S_RSV().isEmpty());
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);
}

TEST_F(EngineTest, WaitsAndRepeatsFireAtTheirTicksCountedFromTheSend)
{
    struct Case {
        int repeats, wait;
    };
    wire.setSilent(true);
    for (const Case c : {Case{0, 0}, Case{0, 2}, Case{2, 2}, Case{1, 3}, Case{0, 20}}) {
        SCOPED_TRACE(testing::Message() << c.repeats << "/" << c.wait);
        link.CLEARREQ();
        sends.clear();
        errors.clear();
        const int waitsBefore = logCount(WAIT_LINE);
        clock.advance(7 * MS); // the polling phase is not that of the send
        const int64_t t0 = clock.nowUs();
        link.WRITE_REQ(read("quiet", c.repeats, c.wait));
        link.WRITE_REQ(read("after", 0, 0));
        const int64_t span = int64_t(c.wait + 1) * PERIOD_MS * MS; // a wait of w ticks is looked at w + 1 times
        runUntil(t0 + (c.repeats + 1) * span + PERIOD_MS * MS);
        ASSERT_GE(sends.size(), size_t(c.repeats + 2));
        for (int k = 0; k <= c.repeats; ++k)
            EXPECT_EQ(sends[size_t(k)], t0 + k * span);
        ASSERT_GE(errors.size(), 1u);
        EXPECT_EQ(errors[0], t0 + (c.repeats + 1) * span);
        EXPECT_EQ(logCount(WAIT_LINE) - waitsBefore, (c.repeats + 1) * c.wait + (sends.size() > size_t(c.repeats + 2)));
        // The entry behind goes out once the failed one is dropped, after the silence.
        EXPECT_EQ(sends[size_t(c.repeats + 1)], errors[0] + link.SILENCE_US());
    }
}

TEST_F(EngineTest, AFaultyAnswerIsSentAgainOnTheNextTick)
{
    wire.setResponder([this](const QByteArray& f) {
        QByteArray a = answer(uint8_t(f[0]), uint8_t(f[1]), data);
        if (sends.empty())
            a[a.size() - 1] = char(a[a.size() - 1] ^ 0x01);
        return a;
    });
    link.WRITE_REQ(read("bad", 2, 5));
    runUntil(latencyUs);
    EXPECT_EQ(logCount(RECEIVE_ERROR), 1); // found the moment it arrived
    runUntil(PERIOD_MS * MS - 1);
    EXPECT_EQ(sends.size(), 1u);
    runUntil(PERIOD_MS * MS);
    ASSERT_EQ(sends.size(), 2u); // the repeat goes on the first tick after the send
    EXPECT_EQ(link.READ_REQ().COUNT_REPEAT, 1);
    runUntil(PERIOD_MS * MS + latencyUs);
    EXPECT_EQ(answered, std::vector<QString>{"bad"});
}

TEST_F(EngineTest, PriorityRepeatAndAutoRepeatKeepTheirOrder)
{
    TReq_mb req(&link);
    req.FID = QStringLiteral("rdOsc");
    req.FCOUNT_BYTE = 8;
    int calls = 0;
    req.FDATA_REQ = [&](bool& Ok) {
        answered.push_back(link.READ_REQ().ID);
        answerTimes.push_back(clock.nowUs());
        if (++calls == 1) {
            req.FBEG_ADRESS = 0x40;
            Ok = true;
        }
    };
    req.WRITE_REQUEST();
    TRequest_bus autoRepeat = read("auto");
    autoRepeat.AUTO_REPEAT = true;
    link.WRITE_REQ(autoRepeat);
    runUntil(25 * MS);
    ASSERT_GE(answered.size(), 4u);
    EXPECT_EQ(std::vector<QString>(answered.begin(), answered.begin() + 4),
        (std::vector<QString>{"rdOsc", "rdOsc", "auto", "auto"}));
    EXPECT_EQ(uint8_t(wire.sent()[1][3]), 0x40);
    EXPECT_EQ(sends[1], answerTimes[0] + link.SILENCE_US());
    EXPECT_EQ(logCount(QStringLiteral("=============================================================== !!!  "
                                      "Приоритетный запрос")),
        1);
}

TEST_F(EngineTest, AnOwnerPacingItsIdlePollsIsAskedAgainAtTheMomentItSet)
{
    // What an owner polling at most every 250 ms does with the empty queue.
    constexpr int64_t PERIOD = 250 * MS;
    std::optional<int64_t> last;
    std::vector<int64_t> empties;
    link.OnEmptyReq = [&] {
        const int64_t now = link.NOW_US();
        empties.push_back(now);
        if (!last || now - *last >= PERIOD) {
            last = now;
            link.WRITE_REQ(read("poll"));
        } else {
            link.EMPTY_AGAIN_AFTER(int((PERIOD - (now - *last)) / MS));
        }
    };
    runUntil(1100 * MS);
    ASSERT_GE(sends.size(), 4u);
    for (size_t i = 1; i < sends.size(); ++i)
        EXPECT_EQ(sends[i] - sends[i - 1], PERIOD);
    EXPECT_EQ(link.EMPTY_SINCE_US(), answerTimes.back());
}

} // namespace

namespace {

TEST_F(EngineTest, CountersFollowAnswersFaultsSilencesAndRoundTrips)
{
    // Twenty answers 1 … 20 ms after their requests.
    std::vector<int64_t> latencies;
    for (int i = 1; i <= 20; ++i)
        latencies.push_back(i * MS);
    size_t n = 0;
    wire.onSent = [&](const QByteArray&) {
        sends.push_back(clock.nowUs());
        if (wire.pendingBytes() > 0)
            deliverAt = clock.nowUs() + (n < latencies.size() ? latencies[n++] : latencyUs);
    };
    for (int i = 0; i < 20; ++i)
        link.WRITE_REQ(read(QString::number(i), 2, 2));
    runUntil(1000 * MS);
    ASSERT_EQ(answered.size(), 20u);
    TLinkCounters c = link.COUNTERS();
    EXPECT_EQ(c.SESSION.SENT, 20u);
    EXPECT_EQ(c.SESSION.ANSWERS, 20u);
    EXPECT_EQ(c.SESSION.LOSS_PERCENT, 0.0);
    EXPECT_EQ(c.LAST_MINUTE.RTT_MEDIAN_MS, 10.0); // nearest rank: the 10th of 20
    EXPECT_EQ(c.LAST_MINUTE.RTT_P95_MS, 19.0);    // the 19th
    EXPECT_NEAR(c.SESSION.RTT_MEDIAN_MS, 10.0, 0.2);
    EXPECT_NEAR(c.SESSION.RTT_P95_MS, 19.0, 0.4);

    // A bad checksum, then an answer too long for the buffer, then silence.
    int answerNo = 0;
    wire.setResponder([&](const QByteArray& f) {
        QByteArray a = answer(uint8_t(f[0]), uint8_t(f[1]), data);
        switch (answerNo++) {
        case 0:
            a[a.size() - 1] = char(a[a.size() - 1] ^ 0x01);
            break;
        case 1:
            a[2] = char(0x7F);
            break;
        default:
            return QByteArray();
        }
        return a;
    });
    link.WRITE_REQ(read("faulty", 2, 1));
    runUntil(2000 * MS);
    ASSERT_EQ(errors.size(), 1u);
    c = link.COUNTERS();
    EXPECT_EQ(c.SESSION.SENT, 23u);
    EXPECT_EQ(c.SESSION.REPEATS, 2u);
    EXPECT_EQ(c.SESSION.CHECKSUM_ERRORS, 1u);
    EXPECT_EQ(c.SESSION.LENGTH_ERRORS, 1u);
    EXPECT_EQ(c.SESSION.TIMEOUTS, 1u);
    EXPECT_EQ(c.SESSION.FRAME_ERRORS, 0u);
    EXPECT_NEAR(c.SESSION.LOSS_PERCENT, 300.0 / 23.0, 1e-9);
    EXPECT_EQ(c.LAST_MINUTE.SENT, 23u);

    // A minute later the window is empty and the session keeps everything.
    clock.advance(61'000 * MS);
    c = link.COUNTERS();
    EXPECT_EQ(c.LAST_MINUTE.SENT, 0u);
    EXPECT_EQ(c.LAST_MINUTE.RTT_MEDIAN_MS, 0.0);
    EXPECT_EQ(c.SESSION.SENT, 23u);
    link.RESETCOUNTERS();
    c = link.COUNTERS();
    EXPECT_EQ(c.SESSION.SENT, 0u);
    EXPECT_EQ(c.SESSION.ANSWERS, 0u);
    EXPECT_EQ(c.SESSION.RTT_P95_MS, 0.0);
}

} // namespace

namespace {

TEST_F(EngineTest, ALateAnswerToAGivenUpRequestIsNotTakenForTheNext)
{
    wire.setSilent(true);
    link.WRITE_REQ(read("given up", 0, 0));
    runUntil(2 * PERIOD_MS * MS);
    ASSERT_EQ(errors.size(), 1u);
    // Its answer comes after all, just before the next request goes out.
    wire.inject(answer(1, 73, QByteArray(64, 'X')));
    wire.setSilent(false);
    QByteArray got;
    TRequest_bus next = read("next");
    next.ONEVENT_REQ = [&](bool&) {
        for (int i = 0; i < link.LENGTH_DATA_PRM(); ++i)
            got.append(char(link.READDATA(uint16_t(i))));
    };
    link.WRITE_REQ(next);
    runUntil(3 * PERIOD_MS * MS);
    EXPECT_EQ(got, data);
}

} // namespace
