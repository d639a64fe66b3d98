// The exchanges of more than one request: the event pump, the paged settings
// blocks (routing table, voice transmitter block), the read-all sequence with
// its skipping, its failures and stray answers, the journal stages and a
// whole save-everything run against the in-process simulator.
#include "exchange/readall.h"
#include "exchange/slots.h"
#include "exchange_rig.h"
#include "sim_router.h"

#include <array>
#include <gtest/gtest.h>

namespace {

QByteArray counting(int n, int from = 0)
{
    QByteArray b(n, '\0');
    for (int i = 0; i < n; ++i)
        b[i] = char((from + i) & 0xFF);
    return b;
}

QByteArray recordBytes(const TParam& p)
{
    QByteArray b(int(TParam::SIZE), '\0');
    p.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

// ---------------------------------------------------------------- event buffer

TEST(ExchangeEvents, PacketsRunsAndSequenceNumbers)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    const QByteArray journal = rig.sim.journalBytes();
    ASSERT_GE(journal.size(), 178);
    std::deque<QByteArray> packets;
    rig.script = [&](const QString& id, const TSimRequest&) {
        if (id != QLatin1String("rdEventBuf"))
            return ExchangeRig::toSim();
        const QByteArray p = packets.front();
        packets.pop_front();
        return ExchangeRig::data(p);
    };
    auto readOnce = [&](std::initializer_list<QByteArray> answers) {
        packets.assign(answers);
        rig.sent.clear();
        rig.ex().aReadEvent();
        EXPECT_TRUE(rig.runUntil([&] { return packets.empty(); }));
        rig.tick(3);
    };

    // A full packet is followed at once by the next sequence number; the
    // short one after it ends the run and refreshes the list.
    const uint16_t first = rig.ex().state().ADDR_EVENT + 1;
    readOnce({journal.left(128), journal.mid(128, 50)});
    std::vector<SentRequest> reads = rig.sentWith("rdEventBuf");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0].req.START, first);
    EXPECT_EQ(reads[1].req.START, first + 1);
    EXPECT_EQ(rig.sentIds().indexOf("rdEventBuf", rig.sentIds().indexOf("rdEventBuf") + 1),
        rig.sentIds().indexOf("rdEventBuf") + 1); // nothing in between
    EXPECT_EQ(rig.ex().state().ADDR_EVENT, first + 2);
    EXPECT_EQ(rig.listRefreshes, 1);
    EXPECT_EQ(rig.ex().state().LENGTH_EVENT, 0);
    EXPECT_GT(rig.sys->events.COUNT_EVENT(), 0);
    EXPECT_EQ(rig.view.panel[0], QStringLiteral("Получено %1 событий").arg(rig.sys->events.COUNT_EVENT()));

    // Longer than a packet: ignored, nothing taken, and the next read asks
    // the same sequence number again (moving on would confirm the packet).
    const int events = rig.sys->events.COUNT_EVENT();
    readOnce({QByteArray(129, '\x01')});
    EXPECT_EQ(rig.ex().state().ADDR_EVENT, first + 2);
    EXPECT_EQ(rig.sys->events.COUNT_EVENT(), events);
    EXPECT_EQ(rig.listRefreshes, 1);

    // An empty packet with no run before it changes only the sequence number.
    readOnce({QByteArray()});
    EXPECT_EQ(rig.ex().state().ADDR_EVENT, first + 4);
    EXPECT_EQ(rig.listRefreshes, 1);
    EXPECT_EQ(rig.ex().state().LENGTH_EVENT, 0);

    // An empty packet after full ones ends the run.
    readOnce({journal.left(128), QByteArray()});
    EXPECT_EQ(rig.listRefreshes, 2);
    EXPECT_EQ(rig.ex().state().LENGTH_EVENT, 0);
}

// ---------------------------------------------------------------- paged reads

TEST(ExchangePaged, RouterReadPagesAndBound)
{
    struct Case {
        const char* name;
        std::vector<int> answers; // bytes per page; -1: as many as asked
        int pages;
        int countRd;
        bool stored; // the read ended with a table
    };
    const Case cases[] = {
        {"three pages", {128, 128, 50}, 3, 306, true},
        {"a full table stops at 1000 bytes", {-1, -1, -1, -1, -1, -1, -1, -1, -1}, 8, 1000, true},
        {"a page past the table is refused", {128, 128, 128, 128, 128, 128, 128, 128}, 8, 896, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig rig;
        FakeWindow router(rig.ex(), TFormId::router), indik(rig.ex(), TFormId::indik);
        ASSERT_TRUE(rig.linked());
        size_t page = 0;
        rig.script = [&](const QString& id, const TSimRequest& r) {
            if (id != QLatin1String("rdRouter"))
                return ExchangeRig::toSim();
            const int n = page < c.answers.size() && c.answers[page] >= 0 ? c.answers[page] : r.COUNT;
            return ExchangeRig::data(counting(n, int(page++)));
        };
        rig.read("rdRouter");
        if (c.stored) {
            ASSERT_TRUE(rig.runUntil([&] { return router.refreshed.contains("rdRouter"); }));
            EXPECT_EQ(rig.view.leds[TLinkLed::led_read], GRAY_LED);
        }
        rig.tick(400);
        const auto reads = rig.sentWith("rdRouter");
        ASSERT_EQ(int(reads.size()), c.pages);
        for (int p = 0; p < c.pages; ++p)
            EXPECT_EQ(reads[size_t(p)].req.START, p * 256 + 29);
        EXPECT_EQ(reads.back().req.COUNT, c.pages == 8 ? 104 : 128);
        // Only a whole table replaces the routing image.
        EXPECT_EQ(rig.img().ROUTER.COUNT, c.stored ? c.countRd : 0);
        EXPECT_EQ(router.refreshed.contains("rdRouter"), c.stored);
        if (c.stored) {
            EXPECT_EQ(router.status[0], QStringLiteral("Таблица маршрут., объём=%1 байт").arg(c.countRd));
            EXPECT_EQ(router.status[1], QStringLiteral("Прочитана таблица маршрут. БУК"));
            EXPECT_EQ(indik.status[1], QStringLiteral("Прочитаны параметры маршрутизации"));
            EXPECT_EQ(rig.img().ROUTER.BUF[128], 1);
        }
    }
}

// A last page that comes with more bytes than the terminal holds (a line
// that lengthened the answer) leaves only the table: what follows its end
// record is not stored, so an archive holds the terminal's table.
TEST(ExchangePaged, BytesAfterTheRoutingTablesEndAreNotKept)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    const QByteArray table = rig.sim.block(2, MOD_ROUTER);
    ASSERT_GT(table.size(), 0);
    ASSERT_LT(table.size() % 128, 100);
    rig.script = [&](const QString& id, const TSimRequest& r) {
        if (id != QLatin1String("rdRouter"))
            return ExchangeRig::toSim();
        const QByteArray page = table.mid((r.START >> 8) * 128, r.COUNT);
        return ExchangeRig::data(page.size() < 128 ? page + QByteArray(16, char(0xEE)) : page);
    };
    rig.read("rdRouter");
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().ROUTER.COUNT > 0; }));
    EXPECT_EQ(rig.img().ROUTER.COUNT, table.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rig.img().ROUTER.BUF.data()), int(table.size())), table);
}

// A page the terminal never answers ends the paged read: the next read of
// the block, once the terminal answers again, is sent and completes.
TEST(ExchangePaged, AnUnansweredPageEndsTheReadAndTheNextOneRuns)
{
    for (const char* id : {"rdRouter", "rdParamTchPrd"}) {
        SCOPED_TRACE(id);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        bool silent = true;
        rig.script = [&](const QString& sent, const TSimRequest&) {
            return silent && sent == QLatin1String(id) ? ExchangeRig::silence() : ExchangeRig::toSim();
        };
        rig.read(id);
        ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith(id).size() == 3 && !rig.ex().linked(); }, 100000));
        EXPECT_FALSE(rig.ex().transfers().pagedReadRunning());
        silent = false;
        ASSERT_TRUE(rig.linked());
        rig.read(id);
        ASSERT_TRUE(
            rig.runUntil([&] { return !rig.ex().transfers().pagedReadRunning() && rig.sentWith(id).size() > 3; }));
        EXPECT_GT(rig.sentWith(id).size(), 3u);
        if (QLatin1String(id) == QLatin1String("rdRouter"))
            EXPECT_EQ(rig.img().ROUTER.COUNT, rig.sim.block(2, MOD_ROUTER).size());
        else
            EXPECT_EQ(storedBytes(rig.img().PARAMTCHPRD), rig.sim.block(2, MOD_PRD_TCH));
    }
}

TEST(ExchangePaged, BadlyDecodedRouterTurnsTheReadLampRed)
{
    ExchangeRig rig;
    FakeWindow router(rig.ex(), TFormId::router), indik(rig.ex(), TFormId::indik);
    rig.ex().routingDecodes = [](const TRouterImage&) { return false; };
    ASSERT_TRUE(rig.linked());
    rig.read("rdRouter");
    ASSERT_TRUE(rig.runUntil([&] { return !router.status[1].isEmpty(); }));
    EXPECT_EQ(rig.view.leds[TLinkLed::led_read], RED_LED);
    EXPECT_FALSE(router.refreshed.contains("rdRouter")) << "the grid stays as it was";
    EXPECT_FALSE(indik.refreshed.contains("rdRouter"));
}

TEST(ExchangePaged, VoiceTransmitterBlockReadAndWrite)
{
    ExchangeRig rig;
    FakeWindow tch(rig.ex(), TFormId::tch_out);
    ASSERT_TRUE(rig.linked());
    rig.read("rdParamTchPrd");
    ASSERT_TRUE(rig.runUntil([&] { return tch.refreshed.contains("rdParamTchPrd"); }));
    const auto reads = rig.sentWith("rdParamTchPrd");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(std::pair(int(reads[0].req.START), int(reads[0].req.COUNT)), std::pair(20, 128));
    EXPECT_EQ(std::pair(int(reads[1].req.START), int(reads[1].req.COUNT)), std::pair(276, 20));
    const QByteArray block = rig.sim.block(2, MOD_PRD_TCH);
    EXPECT_EQ(storedBytes(rig.img().PARAMTCHPRD).left(148), block);
    EXPECT_EQ(tch.status[1], QStringLiteral("Прочитаны параметры модуля Tch Prd"));

    // Written back the same way, the second page only after the first is confirmed.
    const QByteArray edited = block;
    rig.sys->access.setPassed();
    tch.status.clear();
    rig.ex().writeBlock(TBlockId::ParamTchPrd, -1, edited);
    ASSERT_TRUE(rig.runUntil([&] { return !tch.status[1].isEmpty(); }));
    const auto writes = rig.sentWith("wrParamTchPrd");
    ASSERT_EQ(writes.size(), 2u);
    EXPECT_EQ(writes[0].req.START, 20);
    EXPECT_EQ(writes[0].req.DATA, edited.left(128));
    EXPECT_EQ(writes[1].req.START, 276);
    EXPECT_EQ(writes[1].req.DATA, edited.mid(128));
    EXPECT_EQ(tch.status[1], QStringLiteral("Записаны параметры Tch Prd"));
    EXPECT_FALSE(rig.ex().transfers().pagedWriteRunning());
}

// Two paged reads asked together: one at a time, each into its own record.
TEST(ExchangePaged, TwoPagedReadsDoNotMix)
{
    ExchangeRig rig;
    FakeWindow router(rig.ex(), TFormId::router), tch(rig.ex(), TFormId::tch_out);
    ASSERT_TRUE(rig.linked());
    rig.sent.clear();
    ASSERT_TRUE(rig.read("rdParamTchPrd"));
    ASSERT_TRUE(rig.read("rdRouter")); // waits for the first
    ASSERT_TRUE(
        rig.runUntil([&] { return tch.refreshed.contains("rdParamTchPrd") && router.refreshed.contains("rdRouter"); }));
    QStringList paged;
    for (const QString& id : rig.sentIds())
        if (id == QLatin1String("rdRouter") || id == QLatin1String("rdParamTchPrd"))
            paged << id;
    EXPECT_EQ(paged, (QStringList{"rdParamTchPrd", "rdParamTchPrd", "rdRouter", "rdRouter"}));
    EXPECT_EQ(storedBytes(rig.img().PARAMTCHPRD), rig.sim.block(2, MOD_PRD_TCH));
    const QByteArray table = rig.sim.block(2, MOD_ROUTER);
    EXPECT_EQ(rig.img().ROUTER.COUNT, table.size());
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(rig.img().ROUTER.BUF.data()), rig.img().ROUTER.COUNT), table);
}

// A voice transmitter block of an older transmitter (144 bytes) is taken with
// its tail zeroed; nothing of another block is left in it.
TEST(ExchangePaged, AnOlderTransmitterBlockIsTakenWhole)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.img().PARAMTCHPRD.load(reinterpret_cast<const uint8_t*>(QByteArray(148, '\x77').constData()));
    rig.script = [&](const QString& id, const TSimRequest& r) {
        if (id != QLatin1String("rdParamTchPrd"))
            return ExchangeRig::toSim();
        return ExchangeRig::data(QByteArray(r.START == 20 ? 128 : 16, '\x11')); // 128 + 16
    };
    ASSERT_TRUE(rig.read("rdParamTchPrd"));
    ASSERT_TRUE(rig.runUntil([&] { return storedBytes(rig.img().PARAMTCHPRD).at(0) == '\x11'; }));
    const QByteArray stored = storedBytes(rig.img().PARAMTCHPRD);
    EXPECT_EQ(stored.left(144), QByteArray(144, '\x11'));
    EXPECT_EQ(stored.mid(144), QByteArray(4, '\0'));
}

// ---------------------------------------------------------------- paged writes

TEST(ExchangePaged, RouterWritePages)
{
    struct Case {
        int tableBytes;
        std::vector<std::pair<int, int>> pages; // start, count
    };
    const Case cases[] = {
        {100, {{29, 104}}},
        {200, {{29, 128}, {285, 76}}},
        {996, {{29, 128}, {285, 128}, {541, 128}, {797, 128}, {1053, 128}, {1309, 128}, {1565, 128}, {1821, 104}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tableBytes);
        // The script confirms pages the simulator never stores: no read-back here.
        ExchangeRig rig({}, QStringLiteral("[main_form]\nverify_writes=0\n"));
        FakeWindow router(rig.ex(), TFormId::router);
        const QByteArray table = counting(c.tableBytes, 7);
        ASSERT_TRUE(rig.linked());
        rig.sys->access.setPassed();
        QStringList texts; // the router window's status at each page sent
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id != QLatin1String("wrRouter"))
                return ExchangeRig::toSim();
            texts << router.status[1];
            return ExchangeRig::data(QByteArray()); // confirmed
        };
        rig.ex().writeBlock(TBlockId::Router, -1, table);
        ASSERT_TRUE(rig.runUntil([&] {
            return !rig.ex().transfers().pagedWriteRunning() && !router.status[1].isEmpty() &&
                !rig.sentWith("wrRouter").empty();
        }));
        rig.tick(20);
        const auto writes = rig.sentWith("wrRouter");
        ASSERT_EQ(writes.size(), c.pages.size());
        QByteArray stream;
        for (size_t i = 0; i < writes.size(); ++i) {
            EXPECT_EQ(int(writes[i].req.START), c.pages[i].first);
            EXPECT_EQ(int(writes[i].req.COUNT), c.pages[i].second);
            stream += writes[i].req.DATA;
        }
        uint16_t sum = 0;
        for (char b : table)
            sum = uint16_t(sum + uint8_t(b));
        QByteArray want;
        want.append(char((c.tableBytes + 2) & 0xFF)).append(char((c.tableBytes + 2) >> 8));
        want += table;
        want.append(char(sum & 0xFF)).append(char(sum >> 8));
        EXPECT_EQ(stream.toHex(), want.toHex());
        // Success is said only after the last page; pages in between say where they were.
        EXPECT_EQ(router.status[1], QStringLiteral("Записана таблица маршрутизации в БУК"));
        for (qsizetype i = 1; i < texts.size(); ++i)
            EXPECT_EQ(texts[i], QStringLiteral("запись addr=%1, count=128").arg(c.pages[size_t(i - 1)].first));
        // The routing image is what the terminal now holds.
        EXPECT_EQ(rig.img().ROUTER.COUNT, c.tableBytes);
    }
}

TEST(ExchangePaged, ARouterWriteStopsWhenAPageFails)
{
    ExchangeRig rig;
    FakeWindow router(rig.ex(), TFormId::router);
    ASSERT_TRUE(rig.linked());
    rig.sys->access.setPassed();
    rig.script = [&](const QString& id, const TSimRequest&) {
        return id == QLatin1String("wrRouter") ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    rig.ex().writeBlock(TBlockId::Router, -1, counting(200));
    ASSERT_TRUE(rig.runUntil([&] { return rig.view.panel[0] == QStringLiteral("Ошибка 1 : id=wrRouter"); }));
    rig.tick(300);
    for (const SentRequest& s : rig.sentWith("wrRouter"))
        EXPECT_EQ(s.req.START, 29); // the second page never leaves
    EXPECT_EQ(rig.sentWith("wrRouter").size(), 3u);
    EXPECT_EQ(router.status[0], QStringLiteral("Ошибка 1 : id=wrRouter"));
    EXPECT_NE(router.status[1], QStringLiteral("Записана таблица маршрутизации в БУК"));
    EXPECT_FALSE(rig.ex().transfers().pagedWriteRunning());

    // A later write starts afresh (with a table the terminal takes).
    rig.script = nullptr;
    rig.ex().writeBlock(TBlockId::Router, -1, SIM_ROUTER_DEFAULT());
    ASSERT_TRUE(
        rig.runUntil([&] { return router.status[1] == QStringLiteral("Записана таблица маршрутизации в БУК"); }));
}

// ---------------------------------------------------------------- read-all

// The stage texts of main panel 1 in order, from the first stage on.
QStringList stageTexts(const FakeView& v)
{
    QStringList out;
    for (const QString& t : v.panelTexts(1))
        if (t.startsWith(QStringLiteral("Параметры")) || t.startsWith(QStringLiteral("Контекст")) ||
            t.startsWith(QStringLiteral("Формуляры")) || t.startsWith(QStringLiteral("БМК")) ||
            t.startsWith(QStringLiteral("Чтение")) || t.startsWith(QStringLiteral("Запись ЖС")))
            out << t;
    return out;
}

const QStringList UNIT_STAGES = {
    "Параметры блока БУ",
    "Параметры ПУИ",
    "Параметры модуля Вх",
    "Параметры модуля ОК ПРМ",
    "Параметры модуля ОК ПРД",
    "Параметры модуля ОК ПРД послед.",
    "Параметры модуля ЦК ПРМ",
    "Параметры модуля ЦК ПРД",
    "Параметры модуля ЦК ПРД послед.",
    "Параметры модуля ТЧ ПРМ",
    "Параметры модуля ТЧ ПРД",
    "Параметры службы связи",
    "Контекст прм",
    "Контекст прд",
    "Контекст индикации",
    "Параметры маршрутизации БУК",
};

TEST(ExchangeReadAll, SkipsEmptySlotsAndTheAuxiliaryModuleWithoutAHighFrequencyChannel)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.ex().ONTIMER2();
    // The configuration: ВЫХ in slot 0, nothing in 1, РЗ in 2, ТМ in 3, СИГН in
    // 4, the rest empty; the services use no high-frequency channel.
    rig.sim.setSlot(4, I_SIGN);
    TParam p;
    p.PA_PRM = {CHANNEL_OK1, CHANNEL_DK1, 0, NO_RETRANS, 0};
    p.PA_PRD = {CHANNEL_OK1, 0, 0, NO_RETRANS, CHANNEL_DK2};
    p.SETFORMULAR[0] = {I_VIH, 1};
    p.SETFORMULAR[2] = {I_RZ, 1};
    p.SETFORMULAR[3] = {I_BCTM, 1};
    p.SETFORMULAR[4] = {I_SIGN, 1};
    rig.script = [&](const QString& id, const TSimRequest&) {
        return id == QLatin1String("rdParam") ? ExchangeRig::data(recordBytes(p)) : ExchangeRig::toSim();
    };
    rig.sent.clear();
    rig.ex().aReadParamAll();
    EXPECT_TRUE(rig.view.busy);
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }));
    EXPECT_EQ(rig.archiveSaves, 1);
    EXPECT_EQ(rig.eventSaves, 0);
    EXPECT_FALSE(rig.view.busy);
    EXPECT_FALSE(rig.img().FLAG_SAVE_PARAM);
    const QStringList slotStages = {QStringLiteral("Параметры блока ВЫХ1"), QStringLiteral("Параметры блока СИГН")};
    EXPECT_EQ(stageTexts(rig.view), UNIT_STAGES + slotStages);
    for (const SentRequest& s : rig.sent) {
        EXPECT_NE(s.req.STATION, 3) << s.id.toStdString();
        EXPECT_TRUE(s.req.STATION < 16 || s.req.STATION == 32 || s.req.STATION == 36) << s.id.toStdString();
    }
    EXPECT_EQ(rig.sentWith("rdParam_out").size(), 1u);
    EXPECT_EQ(rig.sentWith("rdParam_sign").size(), 1u);
    // Slot 0 has its own copy of the ВЫХ records.
    EXPECT_EQ(storedBytes(rig.img().PARAM_OUT[0]).left(30), rig.sim.block(32, 0).left(30));
}

// A stage whose request goes unanswered ends the sequence and says where.
TEST(ExchangeReadAll, AFailedStageEndsTheSequence)
{
    struct Case {
        const char* silent;
        const char* stage;
        int sends;                        // how often the silent request left (repeats and stage retries)
        const char* queuedWith = nullptr; // a read queued with it, sent after the end
    };
    const Case cases[] = {
        {"rdParamVh", "Параметры модуля Вх", 3},
        {"rdRouter", "Параметры маршрутизации БУК", 3},
        {"rdParam_in", "Параметры блока ВХ2", 3},
        {"rdParam_boi_2", "Параметры блока БОИ", 3},
        {"rdContext_bmk", "Контекст БМК", 3},
        {"rdParam_bmk", "Параметры БМК", 15}, // asked again up to five times
        // a slot's context is saved with its settings: it is the stage's too
        {"rdContext_in", "Параметры блока ВХ2", 3, "rdParam_in"},
        {"rdContext_um", "Параметры блока УМ", 3, "rdParam_um"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silent);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        rig.ex().ONTIMER2();
        const QString silent = QLatin1String(c.silent);
        rig.script = [&](const QString& id, const TSimRequest&) {
            return id == silent ? ExchangeRig::silence() : ExchangeRig::toSim();
        };
        rig.ex().aReadParamAll();
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
        EXPECT_EQ(rig.view.panel[1].toStdString(), std::string("Чтение прервано: ") + c.stage);
        EXPECT_EQ(int(rig.sentWith(silent).size()), c.sends);
        EXPECT_EQ(rig.archiveSaves, 0);
        EXPECT_FALSE(rig.view.busy);
        EXPECT_FALSE(rig.img().FLAG_SAVE_PARAM);
        // Nothing of the sequence follows.
        const size_t before = rig.sent.size();
        rig.tick(300);
        for (size_t i = before; i < rig.sent.size(); ++i)
            EXPECT_TRUE(rig.sent[i].id.startsWith(QStringLiteral("rdContext")) ||
                (c.queuedWith && rig.sent[i].id == QLatin1String(c.queuedWith)) ||
                QStringList({"rdJKI", "rdVerPui", "rdRevPui", "rdRevBu", "rdFormular", "rdParam"})
                    .contains(rig.sent[i].id))
                << rig.sent[i].id.toStdString();
    }
}

// An awaited answer of the wrong length (a garbled line) is not taken: the
// stage asks again, and the run goes on; a stage whose answer is never
// right ends the run after a few tries instead of waiting for ever.
TEST(ExchangeReadAll, AnAwaitedAnswerOfTheWrongLengthIsAskedAgain)
{
    for (const int wrong : {1, 100}) {
        SCOPED_TRACE(wrong);
        ExchangeRig rig;
        ASSERT_TRUE(rig.linked());
        rig.ex().ONTIMER2();
        int asked = 0;
        rig.script = [&](const QString& id, const TSimRequest&) {
            if (id != QLatin1String("rdParamVh"))
                return ExchangeRig::toSim();
            return ++asked <= wrong ? ExchangeRig::bytes(3) : ExchangeRig::toSim();
        };
        rig.ex().aReadParamAll();
        ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
        if (wrong == 1) {
            EXPECT_EQ(asked, 2);
            EXPECT_EQ(rig.archiveSaves, 1);
        } else {
            EXPECT_EQ(asked, TReadAll::REFUSED_BOUND);
            EXPECT_EQ(rig.view.panel[1], QStringLiteral("Чтение прервано: Параметры модуля Вх"));
            EXPECT_EQ(rig.archiveSaves, 0);
        }
    }
}

// A block part or a slot's context that comes garbled during a save is not
// saved as the record held it: it is asked again (a БОИ block whole, a
// context on its own, the settings not twice), and the save holds what a
// clean run holds. The stage moves on only when both context and settings came.
TEST(ExchangeReadAll, AGarbledPartOrContextIsAskedAgainNotSavedStale)
{
    struct Case {
        const char* spoiled;
        ExchangeRig::Reply reply;
        std::function<QByteArray(const TDeviceImage&)> saved;
        const char* askedOnce; // a read of the same stage that is not repeated
    };
    const Case cases[] = {
        {"rdParam_boi_2", ExchangeRig::bytes(200), // longer than asked: the part fails
            [](const TDeviceImage& d) { return storedBytes(d.PARAM_BOI2[4]); }, nullptr},
        {"rdContext_in", ExchangeRig::bytes(3), [](const TDeviceImage& d) { return storedBytes(d.CONTEXT_IN[1]); },
            "rdParam_in"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.spoiled);
        std::array<QByteArray, 2> saved;
        for (int spoil = 0; spoil < 2; ++spoil) {
            ExchangeRig rig;
            ASSERT_TRUE(rig.linked());
            rig.ex().ONTIMER2();
            int asked = 0;
            rig.script = [&](const QString& id, const TSimRequest&) {
                if (id == QLatin1String(c.spoiled) && ++asked == 1 && spoil)
                    return c.reply;
                return ExchangeRig::toSim();
            };
            rig.onArchiveSave = [&] { saved[size_t(spoil)] = c.saved(rig.img()); };
            rig.ex().aReadParamAll();
            ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
            EXPECT_EQ(rig.archiveSaves, 1);
            EXPECT_EQ(asked, spoil ? 2 : 1);
            if (c.askedOnce)
                EXPECT_EQ(rig.sentWith(c.askedOnce).size(), 1u);
        }
        EXPECT_NE(saved[0], QByteArray(saved[0].size(), '\0'));
        EXPECT_EQ(saved[1], saved[0]);
    }
}

TEST(ExchangeReadAll, AStrayAnswerDoesNotMoveTheSequenceTwice)
{
    ExchangeRig rig;
    // The window and identifier of each control-unit stage, in stage order.
    FakeWindow param(rig.ex(), TFormId::param), vh(rig.ex(), TFormId::vh), okIn(rig.ex(), TFormId::ok_in),
        okOut(rig.ex(), TFormId::ok_out), dkIn(rig.ex(), TFormId::dk_in), dkOut(rig.ex(), TFormId::dk_out),
        tchIn(rig.ex(), TFormId::tch_in), tchOut(rig.ex(), TFormId::tch_out), kd(rig.ex(), TFormId::kd),
        indik(rig.ex(), TFormId::indik), router(rig.ex(), TFormId::router);
    const std::vector<std::pair<FakeWindow*, const char*>> stageReads = {
        {&param, "rdParam"},
        {&param, "rdParamPui"},
        {&vh, "rdParamVh"},
        {&okIn, "rdParamOKPrm"},
        {&okOut, "rdParamOKPrd"},
        {&okOut, "rdParamOkSerPrd"},
        {&dkIn, "rdParamDsPrm"},
        {&dkOut, "rdParamDsPrd"},
        {&dkOut, "rdParamDsSerPrd"},
        {&tchIn, "rdParamTchPrm"},
        {&tchOut, "rdParamTchPrd"},
        {&kd, "rdParamKd"},
        {&indik, "rdContextPrm"},
        {&indik, "rdContextPrd"},
        {&indik, "rdIndik"},
        {&router, "rdRouter"},
    };
    ASSERT_TRUE(rig.linked());
    rig.ex().ONTIMER2();
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    for (const auto& [w, id] : stageReads)
        w->refreshed.clear();
    rig.sent.clear();

    // A stage is announced only once the stage before it has its answer.
    QStringList early;
    rig.view.onText = [&](int panel, const QString& text) {
        const qsizetype stage = panel == 1 ? UNIT_STAGES.indexOf(text) : -1;
        if (stage > 0 && !stageReads[size_t(stage - 1)].first->refreshed.contains(stageReads[size_t(stage - 1)].second))
            early << text;
    };
    bool injected = false;
    rig.script = [&](const QString& id, const TSimRequest&) {
        // While the optical receiver's stage waits, the user reads that block
        // once more: its second answer arrives in a later stage.
        if (id == QLatin1String("rdParamOKPrm") && !injected) {
            injected = true;
            rig.read("rdParamOKPrm");
        }
        return ExchangeRig::toSim();
    };
    rig.ex().aReadParamAll();
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
    ASSERT_TRUE(injected);
    EXPECT_EQ(rig.sentWith("rdParamOKPrm").size(), 2u);
    EXPECT_TRUE(early.isEmpty()) << early.join(", ").toStdString();
    EXPECT_EQ(stageTexts(rig.view).mid(0, UNIT_STAGES.size()), UNIT_STAGES);
    for (const auto& [w, id] : stageReads)
        if (QLatin1String(id) != QLatin1String("rdParamOKPrm") && QLatin1String(id) != QLatin1String("rdParamTchPrd") &&
            QLatin1String(id) != QLatin1String("rdRouter") && QLatin1String(id) != QLatin1String("rdContextPrm"))
            EXPECT_EQ(rig.sentWith(id).size(), 1u) << id;
    EXPECT_EQ(rig.archiveSaves, 1);
}

TEST(ExchangeReadAll, AnEmptyJournalEndsTheJournalStages)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    rig.ex().ONTIMER2();
    rig.script = [&](const QString& id, const TSimRequest&) {
        return id == QLatin1String("rdEventBuf") ? ExchangeRig::data(QByteArray()) : ExchangeRig::toSim();
    };
    rig.ex().aReadEventAll();
    EXPECT_TRUE(rig.img().FLAG_SAVE_EVENT);
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }));
    EXPECT_EQ(rig.eventSaves, 1);
    // The terminal is told to send only new entries again.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("wrEventTail").size() == 2; }));
    const auto tails = rig.sentWith("wrEventTail");
    EXPECT_EQ(tails[0].req.DATA, QByteArray("\xFE\x0D\x01", 3));
    EXPECT_EQ(tails[1].req.DATA, QByteArray("\xFE\x0D\x00", 3));
    EXPECT_EQ(stageTexts(rig.view), QStringList({"Чтение событий из ПРЦ", "Запись ЖС выполнена"}));
    EXPECT_FALSE(rig.img().FLAG_SAVE_EVENT);
    EXPECT_FALSE(rig.view.busy);
}

// A journal answer lost on the line is asked for again with the same
// sequence number, so the terminal sends the same packet and the saved
// journal misses nothing; a read with the next number would confirm it.
TEST(ExchangeReadAll, ALostJournalPacketIsAskedAgain)
{
    auto readJournal = [](int lostAnswers, std::vector<uint16_t>* starts) {
        ExchangeRig rig;
        FakeWindow events(rig.ex(), TFormId::event);
        EXPECT_TRUE(rig.linked());
        rig.ex().ONTIMER2();
        int reads = 0;
        rig.script = [&](const QString& id, const TSimRequest& r) {
            if (id != QLatin1String("rdEventBuf"))
                return ExchangeRig::toSim();
            if (starts)
                starts->push_back(r.START);
            // The second packet's first answers are lost.
            return ++reads >= 2 && reads < 2 + lostAnswers ? ExchangeRig::silence() : ExchangeRig::toSim();
        };
        rig.ex().aReadEventAll();
        EXPECT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
        EXPECT_EQ(rig.eventSaves, 1);
        return rig.sys->events.COUNT_EVENT();
    };
    const int whole = readJournal(0, nullptr);
    ASSERT_GT(whole, 4);
    for (int lost : {1, 2}) {
        SCOPED_TRACE(lost);
        std::vector<uint16_t> starts;
        EXPECT_EQ(readJournal(lost, &starts), whole);
        ASSERT_GE(starts.size(), size_t(2 + lost));
        for (int i = 0; i <= lost; ++i)
            EXPECT_EQ(starts[size_t(1 + i)], starts[1]); // the repeats carry the same number
        EXPECT_EQ(starts[size_t(2 + lost)], starts[1] + 1);
    }
}

TEST(ExchangeEvents, AFailedReadLeavesTheSequenceNumberForTheNextOne)
{
    ExchangeRig rig;
    ASSERT_TRUE(rig.linked());
    std::vector<uint16_t> starts;
    bool lost = true;
    rig.script = [&](const QString& id, const TSimRequest& r) {
        if (id != QLatin1String("rdEventBuf"))
            return ExchangeRig::toSim();
        starts.push_back(r.START);
        return lost ? ExchangeRig::silence() : ExchangeRig::toSim();
    };
    rig.ex().aReadEvent();
    ASSERT_TRUE(rig.runUntil([&] { return starts.size() == 3 && !rig.ex().linked(); }, 100000));
    lost = false;
    rig.tick(200);
    rig.ex().aReadEvent();
    ASSERT_TRUE(rig.runUntil([&] { return starts.size() >= 4; }, 100000));
    EXPECT_EQ(starts[3], starts[0]);
}

// The save prompt once per run, then a whole save-everything run.
TEST(ExchangeReadAll, SaveEverythingAgainstTheSimulator)
{
    ExchangeRig rig;
    FakeWindow events(rig.ex(), TFormId::event);
    ASSERT_TRUE(rig.linked());
    rig.prompter.textAnswers.push_back(QStringLiteral("SN-77"));
    rig.prompter.okCancel.push_back(true);
    rig.ex().ONTIMER2();
    EXPECT_EQ(rig.prompter.questions,
        QStringList({QStringLiteral("Пользователь  | Введите серийный номер"),
            QStringLiteral("Cерийный номер : SN-77 | Сохранить параметры и события в ZIP файл?")}));
    EXPECT_EQ(rig.img().SDEVNUM, QStringLiteral("SN-77"));
    EXPECT_TRUE(rig.ex().state().FLAG_NEED_SAVE_ALL);

    bool imageComplete = false;
    int journalEntries = -1;
    rig.onArchiveSave = [&] {
        const TDeviceImage& d = rig.img();
        auto raw = [](const auto& rec, int n) { return storedBytes(rec).left(n); };
        EXPECT_TRUE(d.FLAG_SAVE_ALL);
        EXPECT_EQ(d.FOLDERDATETIME, QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9, 123)));
        EXPECT_EQ(d.PARAM_.TRESTART, 10);
        EXPECT_EQ(raw(d.PARAMTCHPRD, 148), rig.sim.block(2, MOD_PRD_TCH));
        EXPECT_EQ(raw(d.PARAMDSPRM, 43), rig.sim.block(2, MOD_PRM_DK));
        EXPECT_GT(d.ROUTER.COUNT, 0);
        // Rack: ВЫХ in slot 0, ВХ in 1, ВХ16 in 2 into their own copies, БОИ, SDH, СИГН.
        EXPECT_EQ(raw(d.PARAM_OUT[0], 30), rig.sim.block(32, 0).left(30));
        EXPECT_EQ(raw(d.PARAM_IN[1], 30), rig.sim.block(33, 0).left(30));
        EXPECT_EQ(raw(d.PARAM_IN16[2], 34), rig.sim.block(34, 0).left(34));
        EXPECT_EQ(raw(d.CONTEXT_OUT[0], 13), rig.sim.ram(32, 0, 13));
        EXPECT_EQ(raw(d.PARAM_SDH[5], 22), rig.sim.block(37, 0).left(22));
        EXPECT_EQ(raw(d.CONTEXT_SIGN[7], 9), rig.sim.ram(39, 0, 9));
        EXPECT_NE(raw(d.PARAM_BOI1[4], 128), QByteArray(128, '\0'));
        EXPECT_NE(raw(d.PARAM_BOI2[4], 128), QByteArray(128, '\0'));
        // The auxiliary module and its blocks.
        EXPECT_EQ(raw(d.CONTEXT_BMK, 40), rig.sim.ram(3, 0, 40));
        EXPECT_EQ(raw(d.PARAM_BMK_PRM, 12), rig.sim.block(3, MOD_BMK_PRM).left(12));
        EXPECT_EQ(d.PARAM_BMK.TRESTART, 10);
        EXPECT_NE(d.FORMULARS_BMK, TFormulars());
        imageComplete = true;
    };
    rig.onEventSave = [&] {
        EXPECT_TRUE(rig.img().FLAG_SAVE_ALL);
        journalEntries = rig.sys->events.COUNT_EVENT();
    };
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().FLAG_SAVE_ALL; }));
    ASSERT_TRUE(rig.runUntil([&] { return !rig.img().FLAG_SAVE_ALL; }, 200000));
    EXPECT_EQ(rig.archiveSaves, 1);
    EXPECT_EQ(rig.eventSaves, 1);
    EXPECT_TRUE(imageComplete);
    EXPECT_EQ(journalEntries, int(rig.sim.events().size()));
    EXPECT_EQ(rig.ex().state().STAGE_REQ, ST_NONE);
    EXPECT_EQ(rig.view.label, QStringLiteral("100%"));
    EXPECT_FALSE(rig.view.busy);
    EXPECT_EQ(rig.view.filesTrees, 1);
    EXPECT_EQ(events.eventChoice, 0);
    EXPECT_FALSE(rig.ex().state().FLAG_NEED_SAVE_ALL);

    // The prompt belongs to the first connection of the run only.
    EXPECT_TRUE(rig.ex().state().FLAG_CANCELED_SAVE_ALL);
    EXPECT_EQ(rig.view.promptTimers, 1);
}

} // namespace
