// The simulated terminal through the link engine, in-process: the link's
// scripted transport hands every frame to TSimTerminal::handleFrame.
#include "events/event_decoder.h"
#include "link/scripted_transport.h"
#include "model/records.h"
#include "sim_frames.h"
#include "sim_rig.h"
#include <QJsonDocument>

namespace {

// Fixture that closes the loop between the link and the simulator. run(), which comes from
// LinkDriver, sends a named request through the link, and the responder gives back whatever
// handleFrame returns. An empty array from handleFrame means a silent station: the link then goes
// through its waits and repeats before the result comes back as failed.
struct SimTerminal : ::testing::Test, LinkDriver {
    TScriptedTransport line;

    SimTerminal()
    {
        line.setResponder([this](const QByteArray& f) { return sim.handleFrame(f); });
        link.SET_TRANSPORT_OVERRIDE(&line);
    }
};

// The block with its checksum word at ksAt made right (or wrong).
QByteArray withKs(QByteArray b, int ksAt, bool right = true)
{
    // The length given to KSUM counts the checksum word too: a word at 39 means a block of 41
    // bytes.
    uint16_t s = KSUM(size_t(ksAt + 2), reinterpret_cast<const uint8_t*>(b.constData()));
    // One more than the right sum always differs from it, even when 0xFFFF wraps to 0.
    if (!right)
        s = uint16_t(s + 1);
    // The word is stored low byte first, unlike the checksum of a frame, which goes out high byte
    // first.
    b[ksAt] = char(s & 0xFF);
    b[ksAt + 1] = char(s >> 8);
    return b;
}

bool ksRight(const QByteArray& b, int ksAt)
{
    // withKs works on its own copy, so the two are equal only if both checksum bytes were right
    // already.
    return withKs(b, ksAt) == b;
}

// A request frame built by hand (for what the link would never send).
QByteArray requestFrame(uint8_t st, uint8_t fn, uint16_t start, uint16_t count, const QByteArray& data = {})
{
    // Start and count go high byte first: station 2, function 73, start 0, count 80 gives 02 49 00
    // 00 00 50 and two checksum bytes. The count is not checked against the data, so a caller can
    // build frames that do not agree with themselves.
    QByteArray f;
    f.append(char(st)).append(char(fn)).append(char(start >> 8)).append(char(start & 0xFF));
    f.append(char(count >> 8)).append(char(count & 0xFF)).append(data);
    const uint16_t crc = FRAME_CRC(reinterpret_cast<const uint8_t*>(f.constData()), int(f.size()));
    return f.append(char(crc >> 8)).append(char(crc & 0xFF));
}

} // namespace

TEST_F(SimTerminal, ReadsAnswerTheCountAsked)
{
    struct Case {
        const char* id;
        TReqArgs args;
        // Bytes expected in the answer. This equals the count asked except for the router's page
        // 1, where 128 are asked and 97 come.
        int count;
    };
    const Case cases[] = {
        {"rdContext", {.VERS_PO_PUI = 52}, 80},
        {"rdContext", {}, 40},
        {"rdJKI", {}, 81},
        {"rdVerPui", {}, 1},
        {"rdFormular", {}, 16},
        {"rdIndik", {}, 160},
        {"rdParam", {}, 41},
        {"rdParamPui", {}, 16},
        {"rdParamTchPrd", {.PAGE = 0, .COUNT = 128}, 128},
        {"rdParamTchPrd", {.PAGE = 1, .COUNT = 20}, 20},
        {"rdRouter", {.PAGE = 1, .COUNT = 128}, 97}, // the table's last page is short
        {"rdParam_in", {.SLOT = 1}, 30},
        {"rdContext_sdh", {.SLOT = 5}, 64},
        {"rdParam_boi_2", {.SLOT = 4}, 128},
        {"rdDsp_boi", {.SLOT = 4, .START = DSP_BOI_RETR}, 32},
        {"rdOscPrm", {.START = 0xD000, .COUNT = 248}, 248},
        {"rdParam_vch2", {}, 7},
        {"rdIzmBmkPrm", {}, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const TExchangeResult r = run(c.id, c.args);
        EXPECT_TRUE(r.answered);
        EXPECT_EQ(r.data.size(), c.count);
    }
    // An answer can also arrive on a repeat, which would hide a receive error from the checks
    // above, so the log must show that none happened.
    EXPECT_EQ(logCount(RECEIVE_ERROR), 0);
    EXPECT_EQ(uint8_t(run("rdVerPui").data.at(0)), 52); // from 5.0 on the context is 80 bytes
}

TEST_F(SimTerminal, TheRackIsCoherent)
{
    const QByteArray formulars = run("rdFormular").data;
    TParam cfg;
    const QByteArray param = run("rdParam").data;
    // load takes a bare pointer and cannot see the length, so a short answer has to stop the test
    // here.
    ASSERT_EQ(param.size(), int(TParam::SIZE));
    cfg.load(reinterpret_cast<const uint8_t*>(param.constData()));
    // The kinds by slot, 0 for an empty one. Three views have to agree with this list: the
    // formular answer, the settings record and the stations that exist.
    const uint8_t rack[8] = {I_VIH, I_VH, I_VH16, 0, I_BOI, I_SDH, 0, I_SIGN};
    for (int s = 0; s < 8; ++s) {
        SCOPED_TRACE(s);
        // Two bytes per slot with the kind in the first, so slot 4 is read from byte 8.
        EXPECT_EQ(uint8_t(formulars[2 * s]), rack[s]);
        EXPECT_EQ(cfg.SETFORMULAR[size_t(s)].TIP, rack[s]);
        // Slot s is station 32 + s: slot 5 answers as station 37, while the empty slots 3 and 6
        // leave stations 35 and 38 absent.
        EXPECT_EQ(sim.hasStation(uint8_t(32 + s)), rack[s] != 0);
    }
    // An interface block's context names its own kind.
    EXPECT_EQ(uint8_t(run("rdContext_in16", {.SLOT = 2}).data.at(0)), I_VH16);
}

TEST_F(SimTerminal, EveryParameterBlockCarriesAValidChecksum)
{
    struct Case {
        uint8_t station, block;
        // Offset of the checksum's low byte within the block.
        int ksAt;
    };
    const Case cases[] = {
        {2, 16, 39},
        {2, 2, 12},
        {2, 17, 38},
        {2, 20, 142},
        {2, 21, 40},
        {2, 22, 16},
        {2, 23, 107},
        {2, 24, 40},
        {2, 25, 16},
        {2, 32, 7},
        {2, 33, 7},
        {1, 0, 15},
        {3, 16, 20},
        {3, 31, 10},
        {3, 32, 12},
        {32, 0, 30},
        {33, 0, 30},
        {34, 0, 34},
        {36, 0, 126},
        {36, 1, 126},
        {37, 0, 22},
        {39, 0, 5},
        {16, 0, 7},
        {17, 0, 7},
        {18, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.station) << "/" << int(c.block));
        // Taken straight from the simulator, without an exchange, so only the stored image is
        // judged here.
        const QByteArray b = sim.block(c.station, c.block);
        // A block may go on after its checksum, hence "at least". Block 2/20 has its word at 142
        // and 143 but is written as 148 bytes below. The check must stop the test, because ksRight
        // touches both checksum bytes.
        ASSERT_GE(b.size(), c.ksAt + 2);
        EXPECT_TRUE(ksRight(b, c.ksAt));
    }
}

TEST_F(SimTerminal, WrittenBlocksAreReadBackAndWrongChecksumsRefused)
{
    struct Case {
        const char* write;
        const char* read;
        TReqArgs args;
        uint8_t station, block;
        int ksAt;
    };
    const Case cases[] = {
        {"wrParam", "rdParam", {}, 2, 16, 39},
        {"wrParamKd", "rdParamKd", {}, 2, 2, 12},
        {"wrParamTchPrm", "rdParamTchPrm", {}, 2, 23, 107},
        {"wrParamPui", "rdParamPui", {}, 1, 0, 15},
        {"wrParam_in", "rdParam_in", {.SLOT = 1}, 33, 0, 30},
        {"wrParam_sign", "rdParam_sign", {.SLOT = 7}, 39, 0, 5},
        {"wrParam_boi_1", "rdParam_boi_1", {.SLOT = 4}, 36, 0, 126},
        {"wrParam_bmk", "rdParam_bmk", {}, 3, 16, 20},
        {"wrParamBmkPrd", "rdParamBmkPrd", {}, 3, 31, 10},
        {"wrParam_vch1", "rdParam_vch1", {.SLOT = 2}, 18, 0, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.write);
        QByteArray b = sim.block(c.station, c.block);
        // XOR with a nonzero value is sure to change the byte, so finding the new block afterwards
        // proves that the write took effect.
        b[0] = char(b[0] ^ 0x55);
        const QByteArray good = withKs(b, c.ksAt);
        // Only as many bytes as the request carries are sent. Any tail beyond them in good is
        // still the stored one, so the comparison below also shows that the write left it alone.
        const TExchangeResult w = run(c.write, c.args, good.left(FIND_REQ(c.write)->COUNT_BYTE));
        EXPECT_TRUE(w.ticket);
        EXPECT_EQ(sim.block(c.station, c.block), good);
        const TExchangeResult r = run(c.read, c.args);
        // The read may bring fewer bytes than the block holds, so only that leading part is
        // compared.
        EXPECT_EQ(r.data, good.left(r.data.size()));

        // Emptied so that the "wrong checksum" line looked for below can only come from the write
        // that follows.
        simLog.clear();
        // A second change makes the refused block differ from good in its contents too. Had it
        // been stored, the comparison with good would show it.
        b[1] = char(b[1] ^ 0x0F);
        const TExchangeResult bad = run(c.write, c.args, withKs(b, c.ksAt, false));
        EXPECT_FALSE(bad.ticket);
        EXPECT_TRUE(bad.failed); // silence: the link reports it after its repeats
        EXPECT_EQ(sim.block(c.station, c.block), good);
        EXPECT_TRUE(simLog.join('\n').contains(QStringLiteral("wrong checksum"))) << simLog.join('\n').toStdString();
    }
}

TEST_F(SimTerminal, PagedBlocksAreWrittenAndReadPageByPage)
{
    // Voice transmitter block: 128 bytes to page 0, 20 to page 1.
    QByteArray tch = sim.block(2, 20);
    // A pattern that fills everything before the checksum word, cut to a byte: i = 100 gives 300,
    // stored as 44. Bytes 144 to 147, after the word, keep what the block held.
    for (int i = 0; i < 142; ++i)
        tch[i] = char(i * 3);
    tch = withKs(tch, 142);
    // p.START is an EEPROM address; EEPROM_PAGE turns it into the page number, and that times 128
    // is the offset into the block. The 20 bytes of page 1 are thus taken from offset 128.
    for (const TPage& p : PLAN_PAGED_WRITE(PAGED_TCH_PRD, 148))
        EXPECT_TRUE(run("wrParamTchPrd", {.PAGE = EEPROM_PAGE(p.START), .COUNT = p.COUNT},
            tch.mid(EEPROM_PAGE(p.START) * 128, p.COUNT))
                        .ticket);
    EXPECT_EQ(sim.block(2, 20), tch);

    // Routing table of 200 bytes: length word, table, checksum, in two pages.
    // Lists "Вх" and "Вых", "ПРД"; 31 records of one target, one of two; the end.
    QByteArray table = QByteArray::fromHex("0100010900");
    for (int c = 1; c <= 31; ++c)
        table.append(char(1)).append(char(c)).append(char(1)).append(char(2)).append(char(c)).append('\0');
    table.append(QByteArray::fromHex("0120010105022000")).append('\0');
    // 5 bytes of lists, 31 records of 6 bytes and a closing 9 make 5 + 186 + 9 = 200. More than
    // one page is needed for the paging to be tested at all.
    ASSERT_EQ(table.size(), 200);
    // The image adds two words to the table, 204 bytes in all. They serve the transfer only: the
    // stored block and the pages read back are the bare table.
    const QByteArray image = ROUTER_WRITE_IMAGE(table);
    for (const TPage& p : PLAN_PAGED_WRITE(PAGED_ROUTER, int(image.size())))
        EXPECT_TRUE(run("wrRouter", {.PAGE = EEPROM_PAGE(p.START), .COUNT = p.COUNT},
            image.mid(EEPROM_PAGE(p.START) * 128, p.COUNT))
                        .ticket);
    EXPECT_EQ(sim.block(2, 29), table);

    // Read back with the paged read rule until a page comes back short.
    QByteArray back;
    std::optional<TPage> page = FIRST_READ_PAGE(PAGED_ROUTER);
    while (page) {
        const TExchangeResult r = run("rdRouter", {.PAGE = EEPROM_PAGE(page->START), .COUNT = page->COUNT});
        const TPagedReadStep s = PAGED_READ_STEP(PAGED_ROUTER, page->START, int(r.data.size()));
        // Ends the test instead of going round again when the paging rule rejects an answer.
        ASSERT_TRUE(s.STORE);
        // When OFFSET equals the size of back there is nothing to replace and the page is
        // appended.
        back.replace(s.OFFSET, r.data.size(), r.data);
        page = s.NEXT;
    }
    EXPECT_EQ(back, table);

    // A routing image with a wrong checksum is not stored.
    QByteArray bad = ROUTER_WRITE_IMAGE(QByteArray(60, 7));
    // The image ends with its checksum, so flipping a bit in the last byte spoils the sum and
    // leaves length and table intact. At 64 bytes it fits into page 0, and one write carries all
    // of it.
    bad[bad.size() - 1] = char(bad[bad.size() - 1] ^ 1);
    EXPECT_TRUE(run("wrRouter", {.PAGE = 0, .COUNT = int(bad.size())}, bad).failed);
    EXPECT_EQ(sim.block(2, 29), table);
}

TEST_F(SimTerminal, ModeCommandsFollowTheServiceMask)
{
    struct Case {
        const char* id;
        uint8_t mask;
        std::array<uint8_t, 5> modes;
    };
    // The rows build on each other, since a command changes only the units in its mask. Mask 16
    // idles КД, the fourth mode, and its 2 is still there after the next row puts the supervisor
    // into 4. Bit 0 is the last mode in the list, and bit n is mode n - 1 counted from zero.
    const Case cases[] = {
        // mask bits: supervisor, ПА ПРД, ПА ПРМ, РЗ, КД; modes in context
        // order: ПА ПРД, ПА ПРМ, РЗ, КД, supervisor
        {"wrSetIdle", 16, {1, 1, 1, 2, 1}},
        {"wrSetTest", 1, {1, 1, 1, 2, 4}},
        {"wrSetIdle", 31, {2, 2, 2, 2, 2}},
        {"wrSetWork", 2, {1, 2, 2, 2, 2}},
        {"wrSetWork", 4, {1, 1, 2, 2, 2}},
        {"wrSetWork", 31, {1, 1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << int(c.mask));
        const size_t before = sim.events().size();
        EXPECT_TRUE(run(c.id, {}, QByteArray("\xFE\x0D", 2).append(char(c.mask))).ticket);
        EXPECT_EQ(sim.modes(), c.modes);
        // Read over the link as well, because the context must carry the same five modes in its
        // bytes 10 to 14.
        const QByteArray ctx = run("rdContext").data;
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(uint8_t(ctx[10 + i]), c.modes[size_t(i)]);
        ASSERT_GT(sim.events().size(), before); // the journal notes the change
        EXPECT_EQ(sim.events().back().TIP, EV_STATE);
    }
    // The second byte is 0C where the accepted commands have 0D. Mask 31 would have idled
    // everything, so a supervisor still in its old mode shows that nothing was applied.
    EXPECT_TRUE(run("wrSetIdle", {}, QByteArray("\xFE\x0C\x1F", 3)).failed); // not a command
    EXPECT_EQ(sim.modes()[4], MODE_VVEDEN);
}

TEST_F(SimTerminal, ClockTicksAndIsSet)
{
    TClock c;
    // The clock lies at byte 2 of the context. The answer is a temporary that lives until the end
    // of this statement, so load has to read from it here.
    c.load(reinterpret_cast<const uint8_t*>(run("rdContext").data.constData()) + 2);
    EXPECT_EQ(c, (TClock{0, 0, 0, 12, 3, 3, 25}));
    // 61.5 s carries into the minutes: 12:00:00.000 becomes 12:01:01.500.
    nowMs += 61500;
    c.load(reinterpret_cast<const uint8_t*>(run("rdContext").data.constData()) + 2);
    EXPECT_EQ(c, (TClock{500, 1, 1, 12, 3, 3, 25}));

    const TClock set{250, 59, 59, 23, 31, 12, 26};
    uint8_t bytes[8];
    set.store(bytes);
    EXPECT_TRUE(run("wrClock", {}, QByteArray(reinterpret_cast<const char*>(bytes), 8)).ticket);
    EXPECT_EQ(sim.clock(), set);
    // One second past 23:59:59.250 on 31 December 2026 rolls every field except the milliseconds,
    // and shows that a clock once set goes on following the test's time.
    nowMs += 1000;
    EXPECT_EQ(sim.clock(), (TClock{250, 0, 0, 0, 1, 1, 27}));

    // Month 13. The refusal must leave the running clock as it was.
    const TClock notADate{0, 0, 0, 0, 31, 13, 26};
    notADate.store(bytes);
    EXPECT_TRUE(run("wrClock", {}, QByteArray(reinterpret_cast<const char*>(bytes), 8)).failed);
    EXPECT_EQ(sim.clock(), (TClock{250, 0, 0, 0, 1, 1, 27}));
}

TEST_F(SimTerminal, JournalDecodesAsTheTerminalKeptIt)
{
    TEventStore store;
    TEventDecoder decoder(store);
    // Reads packets as the event window does: a full packet asks the next one at once.
    uint16_t addrEvent = 0;
    int packets = 0, fullPackets = 0;
    auto readRun = [&] {
        for (;;) {
            // addrEvent outlives each run, so the next one goes on from the last address used
            // instead of starting over.
            addrEvent = NEXT_EVENT_ADDR(addrEvent);
            const TExchangeResult r = run("rdEventBuf", {.START = addrEvent});
            EXPECT_TRUE(r.answered);
            const TEventStep s = EVENT_STEP(addrEvent, int(r.data.size()));
            EXPECT_FALSE(s.IGNORED);
            // The decoder keeps its phase between packets, so an entry cut by a packet's end is
            // completed by the next packet's first bytes.
            for (char b : r.data)
                decoder.UNPACK_VECT_EVENT(uint8_t(b));
            ++packets;
            if (!s.FULL)
                return;
            ++fullPackets;
            // One is taken off because the head of the loop passes the address through
            // NEXT_EVENT_ADDR before asking.
            addrEvent = uint16_t(s.NEXT_ADDR - 1);
        }
    };
    readRun(); // only what is new: nothing yet
    EXPECT_EQ(store.COUNT_EVENT(), 0);

    EXPECT_TRUE(run("wrEventTail", {}, QByteArray("\xFE\x0D\x01", 3)).ticket);
    readRun();
    const auto& kept = sim.events();
    // The loop below indexes the store by the simulator's entries, so differing counts must end
    // the test here.
    ASSERT_EQ(store.COUNT_EVENT(), int(kept.size()));
    EXPECT_GE(fullPackets, 3); // entries run across packet boundaries
    // Back at the first phase: the last packet left no entry half decoded.
    EXPECT_EQ(decoder.PHASE(), UNPHTIME_LO);
    int withClock = 0;
    for (size_t i = 0; i < kept.size(); ++i) {
        SCOPED_TRACE(i);
        const TEvent& e = store.EVENTSY(int(i));
        EXPECT_TRUE(e.KS_VALID);
        EXPECT_EQ(e.SOURCE, kept[i].SOURCE);
        EXPECT_EQ(e.TIP, kept[i].TIP);
        EXPECT_EQ(e.CODE, kept[i].CODE);
        const QDateTime t = QDateTime::fromMSecsSinceEpoch(kept[i].TIME_MS, QTimeZone::utc());
        // The full clock is compared for every entry, also for those that come without one on the
        // wire, so the decoder has to supply it from what it read before.
        EXPECT_EQ(e.CLOCK,
            (TClock{uint16_t(t.time().msec()), uint8_t(t.time().second()), uint8_t(t.time().minute()),
                uint8_t(t.time().hour()), uint8_t(t.date().day()), uint8_t(t.date().month()),
                uint8_t(t.date().year() - 2000)}));
    }
    for (int i = 0, at = 0; i < int(kept.size()); ++i) { // walk the wire: which entries carry a clock
        // Layout as walked here: two bytes, the second being the flags; 8 clock bytes only if the
        // top two flag bits are 0; five bytes ending in the count; the counted extras; one closing
        // byte. With no extras an entry takes 16 bytes with a clock and 8 without.
        const uint8_t flags = uint8_t(sim.journalBytes()[at + 1]);
        const bool clock = (flags & 0xC0) == 0;
        withClock += clock ? 1 : 0;
        const int count = uint8_t(sim.journalBytes()[at + 2 + (clock ? 8 : 0) + 4]);
        at += 2 + (clock ? 8 : 0) + 5 + count + 1;
    }
    // Both kinds must occur, or the clock comparison above would leave one of the decoder's two
    // ways untried.
    EXPECT_GT(withClock, 0);
    EXPECT_LT(withClock, int(kept.size()));

    // Ten seconds later three more entries have appeared; the next run brings just them.
    const int before = int(kept.size());
    nowMs += 10000;
    readRun();
    EXPECT_EQ(int(sim.events().size()), before + 3);
    EXPECT_EQ(store.COUNT_EVENT(), before + 3);
    EXPECT_TRUE(store.EVENTSY(before + 2).KS_VALID);
    EXPECT_GE(packets, 3);
}

TEST_F(SimTerminal, EmptySlotsStaySilent)
{
    EXPECT_TRUE(run("rdContext_mmo", {.SLOT = 3}).failed);
    // Slot 3 is station 35, and the link names the station in its report. One line is expected for
    // the whole request, not one for each repeat.
    EXPECT_EQ(logCount(NO_ANSWER + QStringLiteral(" № 35")), 1);
    sim.setSlot(3, I_MMO);
    const TExchangeResult r = run("rdContext_mmo", {.SLOT = 3});
    EXPECT_TRUE(r.answered);
    EXPECT_EQ(uint8_t(r.data[0]), I_MMO);
    // Byte 6 is the kind of slot 3, so the rack table follows a block plugged in at run time.
    EXPECT_EQ(uint8_t(run("rdFormular").data[6]), I_MMO);
    sim.setSlot(3, 0);
    EXPECT_TRUE(run("rdContext_mmo", {.SLOT = 3}).failed);
}

TEST_F(SimTerminal, InjectedFaultsAreRepeatedOrReported)
{
    struct Case {
        const char* name;
        TSimFaults faults;
        bool completes;     // the read still gets its answer
        const char* logged; // a line of the exchange log it leaves (or nullptr)
        int extraBytes;     // bytes beyond the count asked
    };
    const Case cases[] = {
        {"every 2nd request silent", {.SILENCE_EVERY = 2}, true, "Ожидание приема ответного кадра", 0},
        {"one request always silent", {.SILENCE_REQ = TSimRequestKey{2, 74, 16}}, false,
            "***  Нет ответа от станции № 2 ***", 0},
        {"every 2nd answer with a bad checksum", {.BAD_CRC_EVERY = 2}, true,
            "!!!  Ошибка приема: < Неверная контрольная сумма >", 0},
        {"stray bytes before answers", {.STRAY_BYTES = 3}, true, nullptr, 0},
        {"oversize answers", {.OVERSIZE_EVERY = 1, .OVERSIZE_EXTRA = 16}, true, nullptr, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        link.RESETLINK();
        // Compared as a difference, since the bad checksum row leaves receive errors that are not
        // the fault of later rows.
        const int errorsBefore = logCount(RECEIVE_ERROR);
        sim.setFaults(c.faults);
        run("rdVerPui"); // so "every 2nd" lands on the read below
        // With "every 2nd" this is request 2 and is hit; its repeat is request 3 and gets through.
        // The keyed fault matches station 2, function 74, start 16, which is this very read, so
        // its repeats fail as well.
        const TExchangeResult r = run("rdParam");
        EXPECT_EQ(r.answered, c.completes);
        EXPECT_EQ(r.failed, !c.completes);
        if (c.completes) {
            EXPECT_EQ(r.data.size(), 41 + c.extraBytes);
        }
        if (c.logged) {
            EXPECT_GE(logCount(QString::fromUtf8(c.logged)), 1);
        } else {
            EXPECT_EQ(logCount(RECEIVE_ERROR), errorsBefore);
        }
        sim.setFaults({});
        EXPECT_TRUE(run("rdFormular").answered); // and the line is well again
    }
}

TEST(SimFrames, AssemblerCutsFramesOutOfAStream)
{
    const QByteArray read = requestFrame(2, 73, 0, 80);
    const QByteArray write = requestFrame(2, 77, 0, 3, QByteArray("\xFE\x0D\x1F", 3));
    QByteArray bad = requestFrame(1, 73, 4352, 81);
    // Byte 7 is the last of the 8, the low half of the checksum.
    bad[7] = char(bad[7] ^ 1);
    TSimFrameAssembler a;
    a.append(QByteArray("\xFF\x00", 2) + read.left(5)); // junk, then half a frame
    EXPECT_EQ(a.takeFrame(), std::nullopt);
    // The write carries three data bytes, so it is 11 bytes long against 8 for a read: the
    // assembler must take the length from the function and count.
    a.append(read.mid(5) + bad + write);
    EXPECT_EQ(a.takeFrame(), read);
    EXPECT_EQ(a.takeFrame(), write); // the corrupted frame is skipped byte by byte
    EXPECT_EQ(a.takeFrame(), std::nullopt);
    EXPECT_EQ(a.pending(), 0);
    // Two bytes of junk and the 8 of the corrupted frame: 10 in all.
    EXPECT_EQ(a.dropped(), 2 + bad.size());
}

TEST(SimFrames, MalformedRequestsGetNoAnswer)
{
    TSimTerminal sim([] { return simBaseTime(); });
    QByteArray badCrc = requestFrame(2, 73, 0, 40);
    badCrc[6] = char(badCrc[6] ^ 1);
    EXPECT_TRUE(sim.handleFrame(badCrc).isEmpty());
    // Station and function alone, too short for a header and a checksum.
    EXPECT_TRUE(sim.handleFrame(QByteArray("\x02\x49", 2)).isEmpty());
    EXPECT_TRUE(sim.handleFrame(requestFrame(2, 120, 0, 1)).isEmpty()); // a function it does not serve
    // A read beyond the end of RAM is padded, never read past.
    const QByteArray a = sim.handleFrame(requestFrame(2, 73, 0xFFF0, 64));
    EXPECT_EQ(a.size(), 4 + 64 + 2);
    // A write longer than its block is refused.
    EXPECT_TRUE(sim.handleFrame(requestFrame(2, 68, 16, 60, QByteArray(60, 0))).isEmpty());
}

// The amplifier's coefficients use functions above 127 (read 146/147, write
// 144/145): the answer echoes the function code unchanged.
TEST(SimFrames, AmplifierCoefficientsAreKept)
{
    TSimTerminal sim([] { return simBaseTime(); });
    const QByteArray coef("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
    // A write is acknowledged by an answer without data. Whole frames are compared, so a change to
    // the function byte would show as well.
    EXPECT_EQ(sim.handleFrame(requestFrame(16, 144, 0, 8, coef)), ANSWER_FRAME(16, 144, {}));
    EXPECT_EQ(sim.handleFrame(requestFrame(16, 146, 0, 8)), ANSWER_FRAME(16, 146, coef));
    EXPECT_EQ(sim.handleFrame(requestFrame(16, 147, 0, 8)).size(), 4 + 8 + 2);
    EXPECT_TRUE(sim.handleFrame(requestFrame(17, 146, 0, 8)).isEmpty()); // ВЧ2 has none
}

TEST(SimState, DumpAndLoadRoundTrip)
{
    qint64 now = simBaseTime();
    TSimTerminal a([&now] { return now; }, simBaseTime());
    a.setSlot(3, I_MMO);
    a.addEvent({simBaseTime() + 5, 16, 32, 8, 0, {}});
    // Passing through JSON text, not just the object, also catches values that would not survive
    // being written out and parsed.
    const QJsonObject dumped = QJsonDocument::fromJson(QJsonDocument(a.saveState()).toJson()).object();

    // Started a day earlier, so the clocks can only agree if loadState restores the time.
    TSimTerminal b([&now] { return now; }, simBaseTime() - 86400000);
    QString why;
    ASSERT_TRUE(b.loadState(dumped, &why)) << why.toStdString();
    EXPECT_EQ(b.slot(3), I_MMO);
    EXPECT_EQ(b.clock(), a.clock());
    EXPECT_EQ(b.block(2, 16), a.block(2, 16));
    EXPECT_EQ(b.block(2, 29), a.block(2, 29));
    // Station 35 exists in b only because the load filled slot 3.
    EXPECT_EQ(b.block(35, 0), a.block(35, 0));
    EXPECT_EQ(b.ram(2, 4096, 160), a.ram(2, 4096, 160));
    EXPECT_EQ(b.journalBytes(), a.journalBytes());

    struct Bad {
        const char* json;
        // A piece of the error text that must name the part at fault.
        const char* why;
    };
    const Bad bads[] = {
        {R"({"time":"yesterday"})", "time"},
        {R"({"slots":[1,2,3]})", "slots"},
        {R"({"stations":{"99":{}}})", "99"},
        {R"({"stations":{"2":{"ram":{"0":"zz"}}}})", "RAM"},
        {R"({"stations":{"1":{"ram":{"300":""}}}})", "RAM"},
        {R"({"stations":{"2":{"eeprom":{"16":"0102"}}}})", "settings block 16"}, // a 41-byte record
        {R"({"journal":[{"time":"2025-01-01T00:00:00","extra":"00112233445566778899aabb"}]})", "journal"},
    };
    for (const Bad& c : bads) {
        SCOPED_TRACE(c.json);
        // A fresh terminal for each row, so that no refused load can affect the next.
        TSimTerminal t([&now] { return now; });
        QString error;
        EXPECT_FALSE(t.loadState(QJsonDocument::fromJson(c.json).object(), &error));
        EXPECT_TRUE(error.contains(QString::fromLatin1(c.why))) << error.toStdString();
    }
}
