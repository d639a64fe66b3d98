// The recorder's cycle against a scripted port: what goes out when, which
// answers are taken, and how reading ends.
#include "analysis/osc_cycle.h"
#include "exchange/catalogue.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the exchange: it writes down each request as text in the order made and sends
// nothing. Answers come only when a test calls the cycle, so a request stays in flight for as long
// as the test wants.
struct FakePort : TOscPort {
    bool up = true;
    QStringList sent; // "order", "ready", "stripe D000 248"
    int failures = 0;
    bool refuse = false;
    bool linked() const override { return up; }
    bool queueOrder(const QByteArray& payload) override
    {
        lastOrder = payload;
        sent << "order";
        return !refuse;
    }
    bool queueReady() override
    {
        sent << "ready";
        return !refuse;
    }
    bool queueStripe(uint16_t start, uint16_t bytes) override
    {
        sent << QStringLiteral("stripe %1 %2").arg(start, 0, 16).arg(bytes);
        return !refuse;
    }
    // Returns the count after adding this failure, so the first one gives 1, the number that then
    // appears in the error text.
    int countFailure() override { return ++failures; }
    void resetFailures() override { failures = 0; }
    QByteArray lastOrder;
};

// Builds an answer of n 16-bit words, low byte first, counting up from first. Every word differs
// from its neighbours, so a stripe stored at the wrong place shows in the values.
QByteArray words(int n, int first)
{
    QByteArray b(2 * n, '\0');
    for (int i = 0; i < n; ++i) {
        const uint16_t v = uint16_t(int16_t(first + i));
        b[2 * i] = char(v & 0xFF);
        b[2 * i + 1] = char(v >> 8);
    }
    return b;
}

QByteArray ready(int r)
{
    return words(1, r);
}

// Sets up a recorder with two beams and a cycle whose notices are caught in plain fields. 200
// samples of two beams are 400 words. A stripe carries at most 248 bytes, 124 words, so reading
// takes three full stripes and one of 28 words.
class Cycle : public ::testing::Test {
protected:
    Cycle()
    {
        TOscBeams cells{};
        for (int i = 0; i < 2; ++i) {
            cells[size_t(i)].ADDR_LUTCH = uint16_t(0xB902 + 2 * i);
            cells[size_t(i)].setName(QStringLiteral("Ф%1_A").arg(i + 1));
        }
        cells[OSC_TRIGGER].ADDR_LUTCH = 0xB903;
        rec.applySetup(cells, SYNC_AUTO, 1000, 0, 200); // 400 words from 0xD400: 4 stripes
        // An inactive cycle refuses to order, so it is switched on before any test body runs.
        cycle.setActive(true);
        cycle.notes.status = [this](int panel, const QString& t) { texts[panel] = t; };
        cycle.notes.progress = [this](int pos, int max) {
            progressPos = pos;
            progressMax = max;
        };
        cycle.notes.busy = [this](bool b) { busy = b; };
        cycle.notes.recorded = [this] { ++recorded; };
    }

    // Answers every stripe asked until the recording is read.
    void readAll()
    {
        // The guard bounds the loop in case the cycle keeps asking without getting on. With auto
        // repeat the loop also ends, because the state goes from reading to ordered.
        for (int guard = 0; guard < 100 && cycle.state() == TOscState::reading; ++guard) {
            const QStringList last = port.sent.last().split(' ');
            ASSERT_EQ(last[0], "stripe");
            const uint16_t start = uint16_t(last[1].toUInt(nullptr, 16));
            const int n = last[2].toInt() / 2;
            // Addresses count words, so start − 0xD400 is the index of the first word in the
            // recording. Each word thus holds its own index, and tests can tell where a sample
            // came from.
            cycle.stripeAnswer(start, words(n, start - 0xD400));
        }
    }

    // The cycle works on this recorder and port and does not copy them, so both are declared first
    // and outlive it.
    TOscRecorder rec{OSC_PROFILE(TOscKind::prm)};
    FakePort port;
    TOscCycle cycle{rec, port};
    std::map<int, QString> texts;
    int progressPos = -1, progressMax = -1, recorded = 0;
    bool busy = false;
};

} // namespace

TEST_F(Cycle, ReadinessIsPolledOnlyAfterTheOrderIsConfirmedAndOncePerBatch)
{
    ASSERT_TRUE(cycle.order(true));
    EXPECT_EQ(texts[1], "Заказанно 2 осциллограмм");
    EXPECT_EQ(port.sent, QStringList{"order"});
    EXPECT_EQ(port.lastOrder, rec.BLANK_OSC.payload());
    // Polling before the order is confirmed sends nothing and also drops the order, which is why
    // it is placed a second time below.
    cycle.poll(); // the order is in flight: nothing is polled
    EXPECT_EQ(port.sent, QStringList{"order"});
    EXPECT_EQ(cycle.state(), TOscState::idle) << "the order's bookkeeping was cleared by the batch";

    ASSERT_TRUE(cycle.order(true));
    cycle.orderConfirmed();
    EXPECT_EQ(cycle.state(), TOscState::waiting);
    EXPECT_EQ(texts[1], "Ожидание готовности осциллограмм");
    EXPECT_EQ(progressMax, 1000);
    EXPECT_TRUE(busy);
    EXPECT_EQ(port.sent.count("ready"), 0);
    cycle.poll();
    cycle.poll(); // one per batch
    EXPECT_EQ(port.sent.count("ready"), 2);
    // A zero answer means not ready and keeps the cycle waiting. It also uses up the poll, so a
    // new one is needed before the next answer counts.
    cycle.readyAnswer(DSP_OSC_READY, ready(0));
    EXPECT_EQ(cycle.state(), TOscState::waiting);
    cycle.readyAnswer(0x1234, ready(1)); // no poll in flight any more: not taken
    EXPECT_EQ(cycle.state(), TOscState::waiting);
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    EXPECT_EQ(cycle.state(), TOscState::reading);
    EXPECT_EQ(texts[1], "Получена значение готовности = 1");
    EXPECT_FALSE(busy);
    EXPECT_EQ(port.sent.last(), "stripe d400 248");
    readAll();
    EXPECT_EQ(cycle.state(), TOscState::shown);
    EXPECT_EQ(texts[1], "Получено 400 байт");
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(progressMax, 0);
    EXPECT_EQ(rec.beams[0].F->size(), 200u);
    // Beams alternate word by word: sample i of beam b is word 2 × i + b, so sample 199 of the
    // second beam is word 399.
    EXPECT_EQ(rec.beams[1].F->at(199), 399);
    EXPECT_EQ(port.sent.filter("stripe").size(), 4);
}

TEST_F(Cycle, WaitingStopsOnAPageChangeAndTheNextZeroIsIgnored)
{
    cycle.order(true);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.stopWaiting();
    EXPECT_EQ(cycle.state(), TOscState::idle);
    EXPECT_EQ(texts[1], "");
    EXPECT_FALSE(busy);
    // The answer says ready, yet it must not start a reading after waiting was stopped. The poll
    // that follows sends nothing either, which leaves the count at one.
    cycle.readyAnswer(DSP_OSC_READY, ready(1)); // the answer to the poll in flight
    EXPECT_EQ(cycle.state(), TOscState::idle);
    cycle.poll();
    EXPECT_EQ(port.sent.count("ready"), 1);
}

TEST_F(Cycle, WithoutReadinessAZeroStartsTheReading)
{
    cycle.order(true);
    cycle.orderConfirmed();
    // Readiness is still polled, but any value is now accepted, so the zero starts the reading.
    // The setting holds for one reading only, as ignoreReady shows afterwards.
    cycle.readWithoutReady();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(0));
    EXPECT_EQ(cycle.state(), TOscState::reading);
    EXPECT_EQ(texts[1], "Получена значение готовности = 0");
    EXPECT_FALSE(cycle.ignoreReady());

    // Asked with no order waiting, it reads what the recorder holds.
    readAll();
    port.sent.clear();
    cycle.readWithoutReady();
    EXPECT_EQ(cycle.state(), TOscState::waiting);
    cycle.poll();
    EXPECT_EQ(port.sent, QStringList{"ready"});
}

TEST_F(Cycle, NothingIsOrderedWithoutChannelsLinkOrPage)
{
    // This recorder never gets a setup, so it has no channels. The argument of order decides
    // whether the refusal is announced: false stays silent, true shows the text.
    TOscRecorder empty(OSC_PROFILE(TOscKind::prm));
    TOscCycle c(empty, port);
    c.setActive(true);
    QString said;
    c.notes.status = [&](int, const QString& t) { said = t; };
    EXPECT_FALSE(c.order(false));
    EXPECT_EQ(said, "");
    EXPECT_FALSE(c.order(true));
    EXPECT_EQ(said, "Нет заказанных осциллограмм!");
    port.up = false;
    EXPECT_FALSE(cycle.order(true));
    port.up = true;
    cycle.setActive(false);
    EXPECT_FALSE(cycle.order(true));
    EXPECT_TRUE(port.sent.isEmpty());
}

TEST_F(Cycle, AStripeWithAnotherStartOrLengthIsNotTaken)
{
    cycle.order(true);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    ASSERT_EQ(port.sent.last(), "stripe d400 248");
    // An answer with a start that was not asked for is dropped without counting as a failure,
    // since it says nothing about the stripe still in flight.
    cycle.stripeAnswer(0xD47C, words(124, 999)); // never asked at that start
    EXPECT_EQ(cycle.received(), 0);
    EXPECT_EQ(port.failures, 0);
    // 125 words are 250 bytes, over the 248 asked. Here the start is right, so it counts as a
    // failure, nothing is stored and the same stripe is asked again.
    cycle.stripeAnswer(0xD400, words(125, 0)); // longer than asked
    EXPECT_EQ(cycle.received(), 0);
    EXPECT_EQ(port.failures, 1);
    EXPECT_EQ(texts[0], "Ошибка 1 : id=rdOscPrm");
    EXPECT_EQ(port.sent.last(), "stripe d400 248"); // asked again
    // A good stripe clears the failure count, so only failures in a row add up. received counts
    // words, and the next start is D400 + 124 = D47C.
    cycle.stripeAnswer(0xD400, words(124, 0));
    EXPECT_EQ(cycle.received(), 124);
    EXPECT_EQ(port.failures, 0);
    EXPECT_EQ(texts[1], "Получено 124 из 400 байт");
    EXPECT_EQ(progressPos, 124);
    EXPECT_EQ(port.sent.last(), "stripe d47c 248");
    // A short answer is taken as far as it goes. The next request starts at D47C + 100 = D4E0, so
    // no word is skipped or read twice.
    cycle.stripeAnswer(0xD47C, words(100, 124)); // shorter: the rest is asked next
    EXPECT_EQ(port.sent.last(), "stripe d4e0 248");
    readAll();
    EXPECT_EQ(rec.beams[0].F->at(150), 300);
}

TEST_F(Cycle, TheFifthSilentStripeStopsTheReading)
{
    cycle.order(true);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    // The exchange counts the silences and says whether to retry (bound 5).
    for (int count = 1; count < 5; ++count) {
        cycle.stripeFailed(true);
        EXPECT_EQ(cycle.state(), TOscState::reading);
    }
    // One request from the readiness answer and four retries make five. The last failure comes
    // with false, and then neither it nor the next poll may ask again.
    EXPECT_EQ(port.sent.filter("stripe").size(), 5);
    cycle.stripeFailed(false);
    EXPECT_EQ(cycle.state(), TOscState::idle);
    EXPECT_EQ(progressMax, 0);
    cycle.poll();
    EXPECT_EQ(port.sent.filter("stripe").size(), 5);
}

TEST_F(Cycle, ANewOrderCancelsTheReadAndItsStaleStripesAreDropped)
{
    cycle.order(true);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    const uint32_t gen = cycle.generation();
    // Ordering during a reading gives up that reading and raises the generation. The answer still
    // on its way has the very start that was asked for, so the start alone could not show that it
    // is stale.
    cycle.order(true); // the stripe at D400 is still in flight
    EXPECT_GT(cycle.generation(), gen);
    EXPECT_EQ(cycle.state(), TOscState::ordered);
    cycle.stripeAnswer(0xD400, words(124, 0));
    EXPECT_EQ(cycle.received(), 0);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    EXPECT_EQ(cycle.state(), TOscState::reading);
    readAll();
    EXPECT_EQ(recorded, 1);
}

TEST_F(Cycle, OneOrderAtATimeAndAFailedOrderStops)
{
    // Repeated calls while an order is in flight are merged: the second and third together lead to
    // one more order, sent on confirmation. The state stays ordered then, so readiness is not
    // polled for the order just replaced.
    cycle.order(true);
    cycle.order(true);
    cycle.order(true);
    EXPECT_EQ(port.sent, QStringList{"order"});
    cycle.orderConfirmed(); // the next goes out with the order as it is now
    EXPECT_EQ(port.sent, (QStringList{"order", "order"}));
    EXPECT_EQ(cycle.state(), TOscState::ordered);
    cycle.orderFailed();
    EXPECT_EQ(cycle.state(), TOscState::idle);
    cycle.orderConfirmed(); // not this window's any more
    EXPECT_EQ(cycle.state(), TOscState::idle);
    cycle.poll();
    EXPECT_EQ(port.sent.count("ready"), 0);
}

TEST_F(Cycle, AutoRepeatOrdersAgainAfterEachRecording)
{
    rec.AUTO_REPEAT = true;
    cycle.order(true);
    cycle.orderConfirmed();
    cycle.poll();
    cycle.readyAnswer(DSP_OSC_READY, ready(1));
    readAll();
    EXPECT_EQ(recorded, 1);
    EXPECT_EQ(cycle.state(), TOscState::ordered);
    // waiting is true in the ordered state too, not only while readiness is polled.
    EXPECT_TRUE(cycle.waiting());
    EXPECT_EQ(port.sent.last(), "order");
}

TEST(OscCycleProfiles, TheTransmitterShowsTheFullRangeAtReadiness)
{
    TOscRecorder rec(OSC_PROFILE(TOscKind::prd));
    TOscBeams cells{};
    cells[0].ADDR_LUTCH = 0xBC00;
    rec.applySetup(cells, SYNC_AUTO, 0, 7, 10);
    rec.WIN.setFull(100);
    // The window is narrowed first so that the reset at readiness can be seen: MAX must be back at
    // the full 100.
    rec.WIN.zoomIn();
    FakePort port;
    TOscCycle c(rec, port);
    c.setActive(true);
    int progressMax = -1, resets = 0;
    // Keeps the largest maximum seen, because the progress notice is also sent with zero when
    // waiting or reading ends.
    c.notes.progress = [&](int, int max) { progressMax = std::max(progressMax, max); };
    c.notes.readyWindow = [&] { ++resets; };
    c.order(true);
    c.orderConfirmed();
    EXPECT_EQ(progressMax, 10);
    c.poll();
    c.readyAnswer(DSP_OSC_READY, ready(3));
    EXPECT_EQ(resets, 1);
    EXPECT_DOUBLE_EQ(rec.WIN.MAX, 100);
    // D000 lies 0x400 = 1024 words before D400, where the other recorder's reading starts. Those
    // words and the 10 of the recording make the 1034 checked next.
    EXPECT_EQ(port.sent.last(), "stripe d000 248"); // always with history
    EXPECT_EQ(c.region().count, 1034);
}
