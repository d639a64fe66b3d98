// The rack's interface block windows on the real controller against the
// in-process simulator: windows of different slots side by side, a read-all
// with windows open, and for one block of each family a read, an edit, a
// write and a read back.
#include "exchange/exchange_rig.h"
#include "model/device_image.h"
#include "model/format.h"
#include "modules/windows/boi_form.h"
#include "modules/windows/in_form.h"
#include "modules/windows/mmo_form.h"
#include "modules/windows/out_form.h"
#include "modules/windows/sdh_form.h"
#include "modules/windows/sign_form.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Readable failure messages for texts.
static void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

namespace {

template <class R>
QByteArray bytesOf(const R& r)
{
    QByteArray b(int(R::SIZE), '\0');
    r.store(reinterpret_cast<uint8_t*>(b.data()));
    return b;
}

template <class W>
W* child(QWidget& w, const QString& name)
{
    auto* c = w.findChild<W*>(name);
    EXPECT_NE(c, nullptr) << name.toStdString();
    return c;
}

// The bits a check list shows.
uint8_t listed(QWidget& w, const QString& title)
{
    uint8_t bits = 0;
    const QList<QCheckBox*> boxes = child<QGroupBox>(w, title)->findChildren<QCheckBox*>();
    for (qsizetype k = 0; k < boxes.size(); ++k)
        if (boxes[k]->isChecked())
            bits = uint8_t(bits | (1u << k));
    return bits;
}

int sentTo(const ExchangeRig& rig, const char* id, uint8_t station)
{
    int n = 0;
    for (const SentRequest& s : rig.sentWith(QLatin1String(id)))
        n += s.req.STATION == station ? 1 : 0;
    return n;
}

class RackFormsOnSimulator : public ::testing::Test {
protected:
    RackFormsOnSimulator() { setFormatLocale(QLocale::c()); }
    ~RackFormsOnSimulator() override { setFormatLocale(QLocale::system()); }

    template <class W>
    void open(W& w, int slot)
    {
        w.setSlot(slot);
        w.show();
        w.opened();
    }
    // The terminal taken out of work by the operator (the access code known).
    void takeOut()
    {
        rig.sys->access.setPassed();
        rig.ex().aVivod();
        ASSERT_TRUE(rig.runUntil([&] { return rig.img().CONTEXT.MODE.SUPER == MODE_VIVEDEN; }));
    }
    bool waitText(TBlockForm& w, int panel, const QString& text)
    {
        return rig.runUntil([&] { return w.statusText(panel) == text; });
    }

    ExchangeRig rig;
};

} // namespace

// Two windows of the same kind on slots 2 and 5: each polls its own station
// and shows its own block, and neither takes the other's answers.
TEST_F(RackFormsOnSimulator, TwoBlockWindowsOnDifferentSlotsPollSideBySide)
{
    rig.sim.setSlot(4, I_VH);
    Tin_form a(rig.ex()), b(rig.ex());
    ASSERT_TRUE(rig.linked());
    open(a, 1);
    open(b, 4);
    rig.sent.clear();
    ASSERT_TRUE(
        rig.runUntil([&] { return sentTo(rig, "rdContext_in", 33) >= 3 && sentTo(rig, "rdContext_in", 36) >= 3; }));
    EXPECT_EQ(
        int(rig.sentWith("rdContext_in").size()), sentTo(rig, "rdContext_in", 33) + sentTo(rig, "rdContext_in", 36));
    EXPECT_EQ(a.windowTitle(), "ВХ2");
    EXPECT_EQ(b.windowTitle(), "ВХ5");
    // The simulator's inputs differ by slot.
    const uint8_t state2 = uint8_t(rig.sim.ram(33, 9, 1)[0]);
    const uint8_t state5 = uint8_t(rig.sim.ram(36, 9, 1)[0]);
    ASSERT_NE(state2, state5);
    EXPECT_EQ(listed(a, "Состояние входов"), state2);
    EXPECT_EQ(listed(b, "Состояние входов"), state5);
    EXPECT_EQ(a.statusText(1), "Прочитаны параметры блока ВХ2");
    EXPECT_EQ(b.statusText(1), "Прочитаны параметры блока ВХ5");
    EXPECT_EQ(bytesOf(rig.img().PARAM_IN[4]).left(30), rig.sim.block(36, 0).left(30));

    // A hidden window does not poll.
    b.hide();
    rig.sent.clear();
    ASSERT_TRUE(rig.runUntil([&] { return sentTo(rig, "rdContext_in", 33) >= 3; }));
    EXPECT_EQ(sentTo(rig, "rdContext_in", 36), 0);
}

// ВХ in slot 5 and СИГН in slot 3 (besides the simulator's ВЫХ, ВХ, ЦК SDH and
// СИГН): the read-all reads every slot into its own copy while the windows
// of both kinds are open on those slots.
TEST_F(RackFormsOnSimulator, AReadAllWithInInSlot5AndSignInSlot3ReadsEverySlot)
{
    rig.sim.setSlot(4, I_VH);
    rig.sim.setSlot(2, I_SIGN);
    Tin_form in(rig.ex());
    Tsign_form sign(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.ex().ONTIMER2();
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    open(in, 4);
    open(sign, 2);
    rig.sent.clear();
    rig.ex().aReadParamAll();
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().STAGE_REQ == ST_NONE; }, 100000));
    EXPECT_EQ(rig.archiveSaves, 1);
    EXPECT_FALSE(rig.view.panel[1].startsWith("Чтение прервано")) << rig.view.panel[1].toStdString();

    const TDeviceImage& d = rig.img();
    EXPECT_EQ(bytesOf(d.PARAM_OUT[0]).left(30), rig.sim.block(32, 0).left(30));
    EXPECT_EQ(bytesOf(d.PARAM_IN[1]).left(30), rig.sim.block(33, 0).left(30));
    EXPECT_EQ(bytesOf(d.PARAM_SIGN[2]).left(5), rig.sim.block(34, 0).left(5));
    EXPECT_EQ(bytesOf(d.PARAM_IN[4]).left(30), rig.sim.block(36, 0).left(30));
    EXPECT_EQ(bytesOf(d.PARAM_SDH[5]).left(22), rig.sim.block(37, 0).left(22));
    EXPECT_EQ(bytesOf(d.PARAM_SIGN[7]).left(5), rig.sim.block(39, 0).left(5));
    EXPECT_EQ(bytesOf(d.CONTEXT_SIGN[2]), rig.sim.ram(34, 0, 9));
    // Every fitted slot has its stage, in slot order (the auxiliary module's follow).
    QStringList slotStages;
    for (const QString& t : rig.view.panelTexts(1))
        if (t.startsWith("Параметры блока ") && t != "Параметры блока БУ")
            slotStages << t;
    EXPECT_EQ(slotStages.mid(0, 6),
        QStringList({"Параметры блока ВЫХ1", "Параметры блока ВХ2", "Параметры блока СИГН", "Параметры блока ВХ5",
            "Параметры блока ЦК SDH", "Параметры блока СИГН"}));
    for (uint8_t station : {32, 33, 34, 36, 37, 39})
        EXPECT_GE(int(std::count_if(rig.sent.begin(), rig.sent.end(),
                      [&](const SentRequest& s) { return s.req.STATION == station && s.id.startsWith("rdParam_"); })),
            1)
            << int(station);
    EXPECT_EQ(in.statusText(1), "Прочитаны параметры блока ВХ5");
}

// "ВЫХ": the hold time of relay 1 and the delay of relay 1 edited, written
// while the block is out of work, read back; then in test the relay buttons
// drive the relays.
TEST_F(RackFormsOnSimulator, OutputBlockReadEditWriteReadBackAndRelayTest)
{
    Tout_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    open(w, 0);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ВЫХ1"));
    EXPECT_EQ(child<QLineEdit>(w, "edTon1")->text(), "0.5");
    EXPECT_EQ(child<QLineEdit>(w, "edTdel1")->text(), "5.0");
    EXPECT_FALSE(w.action("aWrParam")->isEnabled()) << "the block is in work";

    ASSERT_NO_FATAL_FAILURE(takeOut());
    ASSERT_TRUE(rig.runUntil([&] { return w.action("aWrParam")->isEnabled(); }));
    child<QLineEdit>(w, "edTon1")->setText("0,8");
    child<QLineEdit>(w, "edTdel1")->setText("7");
    w.action("aWrParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Записаны параметры блока ВЫХ1 — проверено")); // confirmed and read back
    const QByteArray stored = rig.sim.block(32, 0);
    EXPECT_EQ(uint8_t(stored[2]), 80);
    EXPECT_EQ(uint8_t(stored[11]), 7);
    EXPECT_EQ(bytesOf(rig.img().PARAM_OUT[0]), stored) << "the confirmed write is the slot's record";

    rig.img().PARAM_OUT[0] = TParam_out{};
    w.setStatusText(1, {});
    w.action("aRdParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ВЫХ1"));
    EXPECT_EQ(child<QLineEdit>(w, "edTon1")->text(), "0.8");
    EXPECT_EQ(child<QLineEdit>(w, "edTdel1")->text(), "7.0");
    EXPECT_EQ(bytesOf(rig.img().PARAM_OUT[0]), stored);

    // Test: "Реле ПА3" with test number 5 sends 05 04 00 and the relay follows.
    rig.ex().aTest();
    auto* relay3 = child<QPushButton>(w, "btnRelay3");
    ASSERT_TRUE(rig.runUntil([&] { return relay3->isEnabled(); }));
    EXPECT_TRUE(w.action("aWrControlReg")->isEnabled());
    child<QSpinBox>(w, "seTestNumber")->setValue(5);
    relay3->click();
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sentWith("wrControlReg_out").empty(); }));
    EXPECT_EQ(rig.sentWith("wrControlReg_out")[0].req.DATA.toHex(' '), "05 04 00");
    EXPECT_EQ(rig.sentWith("wrControlReg_out")[0].req.STATION, 32);
    ASSERT_TRUE(rig.runUntil([&] { return listed(w, "Регистр состояния") == 0x04; }));
}

// "ЦК SDH": the command speed, user data and port-1 time slots planned by a
// click, an address; written with the terminal taken out, read back.
TEST_F(RackFormsOnSimulator, SdhReadEditWriteReadBack)
{
    Tsdh_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    open(w, 5);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ЦК SDH"));
    EXPECT_EQ(child<QComboBox>(w, "cbSpeed")->currentText(), "128 Кбит/с (2хЕо)");
    EXPECT_EQ(child<QComboBox>(w, "cbClock1")->currentText(), "MASTER");
    ASSERT_TRUE(rig.runUntil([&] { return w.findChild<QLabel*>("lblCrc1")->text() != "Ошибок CRC = 0"; }));
    EXPECT_FALSE(w.action("aWrParam")->isEnabled()) << "only with the terminal taken out";

    ASSERT_NO_FATAL_FAILURE(takeOut());
    ASSERT_TRUE(rig.runUntil([&] { return w.action("aWrParam")->isEnabled(); }));
    child<QComboBox>(w, "cbSpeed")->setCurrentIndex(2);    // 4 E0 channels
    child<QComboBox>(w, "cbUserType")->setCurrentIndex(2); // "ТФ (2хЕо)"
    emit w.slotLamps(ROW_PORT1)[4]->clicked();
    child<QSpinBox>(w, "seAddress0")->setValue(9);
    child<QComboBox>(w, "cbClock2")->setCurrentIndex(1); // both MASTER: port 2 goes back to SLAVE
    w.action("aWrParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Записаны параметры блока SDH — проверено")); // confirmed and read back
    const QByteArray stored = rig.sim.block(37, 0);
    EXPECT_EQ(stored.mid(2, 4).toHex(' '), "f0 03 00 00");
    EXPECT_EQ(uint8_t(stored[1]) & 0x0C, 0x04);
    EXPECT_EQ(uint8_t(stored[15]), 9);
    EXPECT_EQ(uint8_t(stored[16]), 4);
    EXPECT_EQ(uint8_t(stored[17]), 2);

    rig.img().PARAM_SDH[5] = TParam_sdh{};
    w.setStatusText(1, {});
    w.action("aRdParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ЦК SDH"));
    EXPECT_EQ(child<QComboBox>(w, "cbSpeed")->currentText(), "256 Кбит/с (4хЕо)");
    EXPECT_EQ(child<QComboBox>(w, "cbClock2")->currentText(), "SLAVE");
    EXPECT_EQ(child<QSpinBox>(w, "seAddress0")->value(), 9);
    EXPECT_EQ(w.slotLamps(ROW_PORT1)[8]->state(), RED_LED); // a lit slot reads back lit
    EXPECT_EQ(bytesOf(rig.img().PARAM_SDH[5]), stored);
}

// "ММО" in slot 7: a coefficient above 2 is taken as 2, written high byte first.
TEST_F(RackFormsOnSimulator, MmoReadEditWriteReadBack)
{
    rig.sim.setSlot(6, I_MMO);
    Tmmo_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    open(w, 6);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ММО"));
    EXPECT_EQ(child<QLineEdit>(w, "edCoef2")->text(), "0.500");
    EXPECT_EQ(child<QComboBox>(w, "cbPlan")->currentIndex(), 3);
    ASSERT_NO_FATAL_FAILURE(takeOut());
    w.action("aRdContext")->trigger(); // not polled: its mode is read on demand
    ASSERT_TRUE(rig.runUntil([&] { return w.action("aWrParam")->isEnabled(); }));
    child<QLineEdit>(w, "edCoef2")->setText("2.5");
    child<QComboBox>(w, "cbCh2")->setCurrentIndex(5);
    w.action("aWrParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Записаны параметры блока MMO — проверено")); // confirmed and read back
    const QByteArray stored = rig.sim.block(38, 0);
    EXPECT_EQ(stored.mid(5, 2).toHex(' '), "ff fe");
    EXPECT_EQ(uint8_t(stored[2]), 5);

    rig.img().PARAM_MMO[6] = TParam_mmo{};
    w.setStatusText(1, {});
    w.action("aRdParam")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Прочитаны параметры блока ММО"));
    EXPECT_EQ(child<QLineEdit>(w, "edCoef2")->text(), "2.000");
    EXPECT_EQ(bytesOf(rig.img().PARAM_MMO[6]), stored);
}

// "БОИ": opening reads the context and port 1; a tab reads its own part;
// retransmission answers land where their request asked; port 2 edited,
// written with its page checksum and read back.
TEST_F(RackFormsOnSimulator, BoiPartsByTabRetransmissionAndWriteReadBack)
{
    Tboi_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    rig.sent.clear();
    open(w, 4);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны данные rdParam_boi_1 блока БОИ"));
    EXPECT_TRUE(rig.sentWith("rdParam_boi_2").empty());
    EXPECT_EQ(child<QLineEdit>(w, "edAddress1")->text(), "3");
    EXPECT_EQ(child<QLineEdit>(w, "edCount1")->text(), "2");
    EXPECT_EQ(w.statusText(0), "Прочитаны данные rdContext_boi блока БОИ");

    // Port 1's retransmission read is out (asked on the first tab) when the
    // tab changes to port 2, whose panel shows rows 5…8: each answer goes to
    // the port and rows its request asked for.
    rig.sent.clear();
    w.retrPanel(1)->WRITE_VIEW_START(5);
    w.aRdDsp();
    w.pages()->setCurrentIndex(1);
    ASSERT_TRUE(
        rig.runUntil([&] { return w.retrPanel(1)->model().rows[5] != 0 && w.retrPanel(0)->model().rows[0] != 0; }));
    for (const SentRequest& r : rig.sentWith("rdDsp_boi"))
        EXPECT_TRUE(r.req.START == 0xC700 || r.req.START == 0xC728) << r.req.START;
    EXPECT_FALSE(rig.sentWith("rdDsp_boi").empty());
    EXPECT_EQ(rig.sentWith("rdDsp_boi").back().req.START, 0xC728);
    for (int row = 0; row < 5; ++row)
        EXPECT_EQ(w.retrPanel(1)->model().rows[size_t(row)], 0u) << "port 2 row " << row << " was never asked";
    EXPECT_EQ(w.retrPanel(0)->model().rows[3], 0x10Fu);
    EXPECT_EQ(w.retrPanel(1)->model().rows[8], 0x10Fu);
    EXPECT_EQ(w.retrPanel(1)->lampAt(0, 0)->state(), RED_LED);

    w.pages()->setCurrentIndex(3);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны данные rdParam_boi_2 блока БОИ"));
    EXPECT_EQ(child<QLineEdit>(w, "edAddress2")->text(), "4");
    EXPECT_FALSE(w.action("aWrParamOk2")->isEnabled());
    ASSERT_NO_FATAL_FAILURE(takeOut());
    ASSERT_TRUE(rig.runUntil([&] { return w.action("aWrParamOk2")->isEnabled(); }));
    EXPECT_FALSE(w.action("aWrParamOk1")->isEnabled()) << "its tab is not shown";
    child<QLineEdit>(w, "edAddress2")->setText("7");
    emit w.maskPanel(1)->lampAt(0, 20)->clicked();
    w.action("aWrParamOk2")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Записаны данные wrParam_boi_2 блока БОИ"));
    const QByteArray page = rig.sim.block(36, 1);
    ASSERT_EQ(page.size(), 128);
    EXPECT_EQ(uint8_t(page[0]), 6);
    uint16_t sum = 0;
    for (int i = 0; i < 126; ++i)
        sum = uint16_t(sum + uint8_t(page[i]));
    EXPECT_EQ(uint8_t(page[126]) | uint8_t(page[127]) << 8, sum);

    rig.img().PARAM_BOI2[4] = TParam_boi{};
    w.setStatusText(1, {});
    w.action("aRdParamOk2")->trigger();
    ASSERT_TRUE(waitText(w, 1, "Прочитаны данные rdParam_boi_2 блока БОИ"));
    EXPECT_EQ(child<QLineEdit>(w, "edAddress2")->text(), "7");
    EXPECT_EQ(w.maskPanel(1)->model().rows[0] & (1u << 20), 1u << 20);
    QByteArray readBack(128, '\0');
    rig.img().PARAM_BOI2[4].storePage(reinterpret_cast<uint8_t*>(readBack.data()));
    EXPECT_EQ(readBack, page);
}

// Both ports' panels show the same rows: asked one after the other before the
// terminal answers, they share one read, and each panel gets its answer (the
// second port is not left waiting for an answer that never comes).
TEST_F(RackFormsOnSimulator, BoiPortsShowingTheSameRowsShareOneRead)
{
    Tboi_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    open(w, 4);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны данные rdParam_boi_1 блока БОИ"));
    rig.sent.clear();
    w.aRdDsp();                    // port 1, rows 1…4
    w.pages()->setCurrentIndex(1); // port 2, the same rows
    ASSERT_TRUE(rig.runUntil(
        [&] { return w.retrPanel(0)->model().rows[3] != 0 && w.retrPanel(1)->model().rows[3] != 0; }, 2000));
    EXPECT_EQ(rig.sentWith("rdDsp_boi").size(), 1u);
    EXPECT_EQ(w.retrPanel(0)->model().rows[3], 0x10Fu);
    EXPECT_EQ(w.retrPanel(1)->model().rows[3], 0x10Fu);
    // Port 2 asks again: its read is no longer out.
    w.aRdDsp();
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdDsp_boi").size() == 2; }, 2000));
}

// A part that comes short is completed from the next page; one whose
// continuation brings nothing leaves the record as it was and says so.
TEST_F(RackFormsOnSimulator, BoiShortPartsAreContinuedOrKept)
{
    Tboi_form w(rig.ex());
    ASSERT_TRUE(rig.linked());
    TSimFaults f;
    f.RACK.BOI_SHORT_PART = 100;
    rig.sim.setFaults(f);
    open(w, 4);
    ASSERT_TRUE(waitText(w, 1, "Прочитаны данные rdParam_boi_1 блока БОИ"));
    const auto reads = rig.sentWith("rdParam_boi_1");
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[1].req.START, 128);
    EXPECT_EQ(reads[1].req.COUNT, 28);
    const TParam_boi whole = rig.img().PARAM_BOI1[4];
    QByteArray page(128, '\0');
    whole.storePage(reinterpret_cast<uint8_t*>(page.data()));
    EXPECT_EQ(page, rig.sim.block(36, 0));

    f.RACK.BOI_SHORT_THEN_EMPTY = true;
    rig.sim.setFaults(f);
    w.pages()->setCurrentIndex(2);
    ASSERT_TRUE(rig.runUntil([&] { return w.statusText(0).startsWith("Неполный ответ"); }));
    EXPECT_EQ(
        w.statusText(0), "Неполный ответ rdParam_boi_1 блока БОИ: прочитано 100 из 128 байт, параметры не изменены");
    EXPECT_EQ(rig.img().PARAM_BOI1[4], whole);
    EXPECT_EQ(child<QLineEdit>(w, "edAddress1")->text(), "3");
}

// ВХ (slot 2), ВХ16 (slot 3) and СИГН (slot 8) of the simulator's rack: a
// settings field edited, written with the terminal taken out, the terminal's
// block equal to the slot's record, then read back into the window.
TEST_F(RackFormsOnSimulator, InputAndSignalBlocksWriteAndReadBack)
{
    struct Case {
        const char* name;
        int slot;
        const char* edit;
        const char* typed;
        std::function<std::unique_ptr<TBlockForm>(TExchange&)> make;
        std::function<QByteArray(TDeviceImage&, bool clear)> record;
    };
    const Case cases[] = {
        {"ВХ", 1, "edTak", "12", [](TExchange& ex) { return std::make_unique<Tin_form>(ex); },
            [](TDeviceImage& d, bool clear) {
                if (clear)
                    d.PARAM_IN[1] = {};
                return bytesOf(d.PARAM_IN[1]);
            }},
        {"ВХ16", 2, "edTak", "14", [](TExchange& ex) { return std::make_unique<Tin16_form>(ex); },
            [](TDeviceImage& d, bool clear) {
                if (clear)
                    d.PARAM_IN16[2] = {};
                return bytesOf(d.PARAM_IN16[2]);
            }},
        {"СИГН", 7, "edNkadr", "5", [](TExchange& ex) { return std::make_unique<Tsign_form>(ex); },
            [](TDeviceImage& d, bool clear) {
                if (clear)
                    d.PARAM_SIGN[7] = {};
                return bytesOf(d.PARAM_SIGN[7]);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExchangeRig r;
        std::unique_ptr<TBlockForm> w = c.make(r.ex());
        ASSERT_TRUE(r.linked());
        w->setSlot(c.slot);
        w->show();
        w->opened();
        auto* edit = child<QLineEdit>(*w, c.edit);
        const QByteArray before = r.sim.block(uint8_t(32 + c.slot), 0);
        ASSERT_TRUE(r.runUntil([&] { return c.record(r.img(), false) == before && !edit->text().isEmpty(); }));

        r.sys->access.setPassed();
        r.ex().aVivod();
        ASSERT_TRUE(r.runUntil([&] { return w->action("aWrParam")->isEnabled(); }));
        edit->setText(c.typed);
        w->action("aWrParam")->trigger();
        ASSERT_TRUE(r.runUntil([&] { return w->statusText(1).startsWith("Записаны параметры"); }));
        const QByteArray stored = r.sim.block(uint8_t(32 + c.slot), 0);
        EXPECT_NE(stored, before);
        EXPECT_EQ(c.record(r.img(), false), stored) << "the confirmed write is the slot's record";

        c.record(r.img(), true);
        edit->clear();
        w->setStatusText(1, {});
        w->action("aRdParam")->trigger();
        ASSERT_TRUE(r.runUntil([&] { return !edit->text().isEmpty(); }));
        EXPECT_EQ(c.record(r.img(), false), stored);
        EXPECT_DOUBLE_EQ(edit->text().toDouble(), QString::fromLatin1(c.typed).toDouble())
            << edit->text().toStdString();
    }
}
