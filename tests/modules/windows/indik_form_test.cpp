// The indication window: offscreen, what it draws from the stored records
// (lamps, event lamps, visibility, tone blocks, the router's connections) and
// its pop-up; on the real controller against the in-process simulator, its
// reads while it is shown, at most one of each waiting, and none on resizing.
#include "events/event_store.h"
#include "exchange/exchange_rig.h"
#include "exchange/system.h"
#include "model/device_image.h"
#include "modules/windows/indik_form.h"
#include "sim_router.h"

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

namespace {

TEvent commandOn(int source, int data)
{
    TEvent ev;
    ev.KS_VALID = true;
    ev.TIP = EV_COM_PA;
    ev.CODE = EVENT_ON_PA;
    ev.SOURCE = source;
    ev.DATA = data;
    return ev;
}

struct IndikForm : ::testing::Test {
    QTemporaryDir home;
    TSystem sys{home.path()};
    Tindik_form form{sys.exchange};
};

} // namespace

TEST_F(IndikForm, DrawsTheStoredRecords)
{
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Индикация"));
    TDeviceImage& d = sys.image;
    d.BUF_CONTEXT_INDIK.WORDS[9] = 0x05;  // bytes 36…39, block 8: lamps 1 and 3
    d.BUF_CONTEXT_INDIK.WORDS[38] = 0x80; // bytes 152…155, block 35: lamp 40
    const QByteArray table = SIM_ROUTER_DEFAULT();
    std::memcpy(d.ROUTER.BUF.data(), table.constData(), size_t(table.size()));
    d.ROUTER.COUNT = int32_t(table.size());
    d.CONTEXTPRM.ACURFREQIN1 = 3;
    d.BUF_CONTEXT_PRD.FREQ1 = 100;
    sys.events.ADD_EVENT(commandOn(23, 40)); // receiver command 40: block 34, lamp 40

    form.opened(); // no terminal: what is stored
    const TIndikView& v = form.view();
    EXPECT_EQ(v.LIT[8], 0x05u);
    EXPECT_EQ(v.LIT[35], 1u << 7);
    EXPECT_EQ(v.EVENTS[34], 1u << 7);
    EXPECT_EQ(v.RX[0].TEXT, QStringLiteral("Код F1 = 3"));
    EXPECT_TRUE(v.TX[0].LIT);
    EXPECT_FALSE(v.TX[2].LIT);
    // Вх (code 1) → ПРД (code 9), ПРМ → Вых, ЦК and ОК1, ОК1 → ЦК.
    EXPECT_TRUE(v.CROSS.CONNECT[0][8]);
    EXPECT_TRUE(v.CROSS.CONNECT[8][0]);
    EXPECT_TRUE(v.CROSS.CONNECT[6][5]);
    EXPECT_FALSE(v.CROSS.CONNECT[0][0]);
    // Before the configuration is read every block shows.
    EXPECT_EQ(v.VIS, ALL_VISIBLE());

    // Painting every part (every block shown), in both line styles.
    form.resize(1010, 830);
    QImage a = form.panel()->grab().toImage();
    form.popupMenu()->actions()[2]->trigger(); // "Прямоугольный стиль"
    form.popupMenu()->actions()[3]->trigger(); // "Широкие связи"
    EXPECT_EQ(v.STYLE, TLineStyle::RIGHT_ANGLED);
    EXPECT_TRUE(v.BOLD);
    QImage b = form.panel()->grab().toImage();
    EXPECT_NE(a, b);

    // The configuration hides what the rack lacks: with only an input module
    // the port blocks go.
    d.PARAM_.SETFORMULAR[0].TIP = I_VH;
    d.CONTEXT.VERSION = 35;
    form.recordChanged(TBlockId::Param, -1);
    EXPECT_TRUE(v.VIS.BLOCK[0]);
    EXPECT_FALSE(v.VIS.BLOCK[1]);
    EXPECT_FALSE(v.VIS.BLOCK[34]);

    // A table that cannot be read keeps the connections shown.
    const TCross before = v.CROSS;
    d.ROUTER.BUF.fill(0);
    form.recordChanged(TBlockId::Router, -1);
    EXPECT_EQ(v.CROSS, before);
}

TEST_F(IndikForm, EventLampsFollowTheJournalAndTheReset)
{
    QStringList texts;
    for (QAction* a : form.popupMenu()->actions())
        texts << a->text();
    EXPECT_EQ(texts, (QStringList{"Обновить", "Сбросить лампы", "Прямоугольный стиль", "Широкие связи"}));

    sys.events.ADD_EVENT(commandOn(26, 3)); // output module, command 3: block 26
    EXPECT_EQ(form.view().EVENTS[26], 0u) << "shown on the next refresh";
    form.popupMenu()->actions()[0]->trigger(); // "Обновить"
    EXPECT_EQ(form.view().EVENTS[26], 1u << 2);
    form.popupMenu()->actions()[1]->trigger(); // "Сбросить лампы"
    EXPECT_EQ(form.view().EVENTS[26], 0u);
    EXPECT_EQ(sys.events.VKLKPA(11), 0u);

    sys.events.ADD_EVENT(commandOn(26, 4));
    form.REFRESH_EV_PA();
    ASSERT_NE(form.view().EVENTS[26], 0u);
    sys.events.CLEAR();
    emit sys.exchange.eventsCleared();
    EXPECT_EQ(form.view().EVENTS[26], 0u);
}

// Requests waiting in the link's queue.
int queued(TLink_mb& link)
{
    return (int(link.N_REQ_LOAD()) - int(link.N_REQ()) + MAX_REQ) % MAX_REQ;
}

TEST(IndikFormOnSimulator, ReadsWhileShownAtMostOneOfEachAndNoneOnResize)
{
    ExchangeRig rig;
    Tindik_form form(rig.ex());
    ASSERT_TRUE(rig.linked());
    // Hidden: no reads of its own.
    auto batches = [&] { return rig.sentWith("rdContext").size(); };
    const size_t start = batches();
    ASSERT_TRUE(rig.runUntil([&] { return batches() >= start + 3; }));
    EXPECT_TRUE(rig.sentWith("rdIndik").empty());

    form.show();
    form.opened();
    // The table and the lamps come from the terminal.
    ASSERT_TRUE(rig.runUntil([&] { return form.view().CROSS.CONNECT[0][8]; }));
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdIndik").size() >= 3; }));

    // Resizing queues nothing.
    const int before = queued(rig.link());
    for (int w = 700; w < 1200; w += 50)
        form.resize(w, 600);
    EXPECT_EQ(queued(rig.link()), before);
    // Neither does a second click on "Читать индикацию" while one waits.
    form.action(QStringLiteral("aReadIndik"))->trigger();
    const int once = queued(rig.link());
    EXPECT_LE(once, before + 1);
    form.action(QStringLiteral("aReadIndik"))->trigger();
    EXPECT_EQ(queued(rig.link()), once);

    // Between two status batches each of its reads goes at most once, and
    // nothing else of it.
    const size_t from = rig.sent.size();
    ASSERT_TRUE(rig.runUntil([&] { return batches() >= start + 12; }));
    int indik = 0, prm = 0, prd = 0, batchesSeen = 0;
    for (size_t i = from; i < rig.sent.size(); ++i) {
        const QString& id = rig.sent[i].id;
        if (id == QLatin1String("rdContext")) {
            if (batchesSeen++ > 0) { // the first gap may hold the click's read
                EXPECT_EQ(indik, 1);
                EXPECT_EQ(prm, 1);
                EXPECT_EQ(prd, 1);
            }
            indik = prm = prd = 0;
        }
        indik += id == QLatin1String("rdIndik");
        prm += id == QLatin1String("rdContextPrm");
        prd += id == QLatin1String("rdContextPrd");
        EXPECT_NE(id, QLatin1String("rdRouter"));
        EXPECT_NE(id, QLatin1String("rdParam"));
    }

    form.hide();
    const size_t hidden = rig.sentWith("rdIndik").size();
    ASSERT_TRUE(rig.runUntil([&] { return batches() >= start + 16; }));
    EXPECT_LE(rig.sentWith("rdIndik").size(), hidden + 1); // one may have been queued already
}
