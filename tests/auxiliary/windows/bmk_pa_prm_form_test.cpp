// The auxiliary module's receiver analysis window: its pages and actions as
// created, its 1090-byte state file between runs, and against the in-process
// simulator a recording of the module's receiver ordered, read on station 3
// and distributed to the beams, the "НЧС" counters polled only on their page,
// and the window opened from the context window's action and tree node.
#include "analysis/windows/graph_view.h"
#include "analysis/windows/nchs_page.h"
#include "analysis/windows/osc_page.h"
#include "analysis/windows/set_lutch_form.h"
#include "analysis/windows/set_osc_form.h"
#include "auxiliary/windows/bmk_context_form.h"
#include "auxiliary/windows/bmk_pa_prm_form.h"
#include "exchange/exchange_rig.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "model/format.h"
#include "sim_analysis.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

const TAddrFlt& entry(int group, int k)
{
    return SIGNAL_GROUPS(TOscKind::bmk)[size_t(group)].entries[size_t(k)];
}

QStringList visibleTabs(const QTabWidget* p)
{
    QStringList shown;
    for (int i = 0; i < p->count(); ++i)
        if (p->isTabVisible(i))
            shown << p->tabText(i);
    return shown;
}

struct BmkPaPrmOnSim : ::testing::Test {
    BmkPaPrmOnSim() { setFormatLocale(QLocale::c()); }
    ~BmkPaPrmOnSim() override { setFormatLocale(QLocale::system()); }
    ExchangeRig rig;
    QTemporaryDir files;
};

} // namespace

TEST(BmkPaPrmForm, PagesActionsAndDialogsAsCreated)
{
    ExchangeRig rig;
    QTemporaryDir files;
    Tbmk_pa_prm_form form(rig.ex(), files.path());
    EXPECT_EQ(form.windowTitle(), "БМК ПА ПРМ");
    EXPECT_EQ(form.size(), QSize(1070, 670));
    QTabWidget* p = form.pages();
    ASSERT_EQ(p->count(), 3);
    EXPECT_EQ(visibleTabs(p), (QStringList{"Осциллограммы", "НЧС"})); // developer mode off
    form.SHOW_EXT_VIS(true);
    EXPECT_EQ(visibleTabs(p), (QStringList{"Осциллограммы", "ДПФ", "НЧС"}));
    form.SHOW_EXT_VIS(false);

    EXPECT_EQ(form.page(), Tbmk_pa_prm_form::OSC);
    for (const char* name : {"aSetupOsc", "aStartOsc", "aStyleOsc", "aReadOscNoReady", "aAutoRepeatOsc", "aSaveOsc"})
        EXPECT_TRUE(form.action(name)->isEnabled()) << name;
    EXPECT_EQ(form.action("aMeasPanel"), nullptr); // no voltmeter here
    EXPECT_EQ(form.action("aWrContext")->text(), "Очистить ошибки НЧС");
    EXPECT_EQ(form.action("aRdContext")->text(), "Чтение контекста БМК ПА ПРМ");
    EXPECT_FALSE(form.action("aRdContext")->isEnabled()); // not linked
    EXPECT_FALSE(form.action("aStartDpf")->isEnabled());
    EXPECT_FALSE(form.action("aChooseDpf")->isEnabled());
    form.setPage(Tbmk_pa_prm_form::NCHS);
    EXPECT_FALSE(form.action("aStartOsc")->isEnabled());
    form.setPage(Tbmk_pa_prm_form::OSC);

    // The style of the views' page is kept as the first of the two.
    form.action("aStyleOsc")->trigger();
    EXPECT_EQ(form.oscPage().recorder().VIEW_STYLE[0], TBeamStyle::RECT_STYLE);
    EXPECT_EQ(form.oscPage().recorder().VIEW_STYLE[1], TBeamStyle::LINE_STYLE);

    EXPECT_EQ(form.nchsPage().texts(),
        (QStringList{"Кадр (прм) = 0", "Кадр (прд) = 0", "Ошибки (прм) = 0", "Ошибки обмена с БМК (S) = 0",
            "Ошибки обмена с БМК (L) = 0", "Ответы от БМК по Шкн = 0"}));
    EXPECT_EQ(form.nchsPage().clearButton()->text(), "Очистить ошибки НЧС");

    // The signal choice offers the module's three sections; entry 17 of
    // "Секция B" is signal 0xBA11 named RESULT_B+17.
    TSetLutch_form choice(TOscKind::bmk);
    EXPECT_EQ(choice.windowTitle(), "Диалог настройки фильтра для луча");
    ASSERT_NE(choice.list(2), nullptr);
    choice.list(1)->setCurrentIndex(18);
    ASSERT_TRUE(choice.chosen());
    EXPECT_EQ(choice.chosen()->ADDR, 0xBA11);
    EXPECT_EQ(choice.chosen()->NAME, "RESULT_B+17");
}

TEST(BmkPaPrmForm, TheStateFileKeepsTheRecorderAndABadOneIsNamed)
{
    ExchangeRig rig;
    QTemporaryDir files;
    const QString path = BMK_PA_PRM_STATE_FILE(files.path());
    {
        Tbmk_pa_prm_form form(rig.ex(), files.path());
        EXPECT_FALSE(form.panelText(2).startsWith("ошибка")); // the first run has no file: no error
        TOscBeams cells{};
        cells[0].ADDR_LUTCH = 0xBA11;
        cells[0].setName("RESULT_B+17");
        cells[3].ADDR_LUTCH = 0xB906;
        cells[3].setName("RESULT_A+6");
        ASSERT_TRUE(form.oscPage().recorder().applySetup(cells, SYNC_FALL, 900, 1, 1000));
    }
    EXPECT_EQ(QFile(path).size(), 1090);
    {
        Tbmk_pa_prm_form form(rig.ex(), files.path());
        EXPECT_FALSE(form.panelText(2).startsWith("ошибка")); // the views may have put their marker text there
        const TOscRecorder& r = form.oscPage().recorder();
        EXPECT_EQ(r.BLANK_OSC.NUM_CH, 2);
        EXPECT_EQ(r.BLANK_OSC.POROG_PUSK, 900);
        EXPECT_EQ(r.BLANK_OSC.MODE_SYNC, SYNC_FALL);
        ASSERT_TRUE(r.beams[1].set);
        EXPECT_EQ(r.beams[1].luch.name(), "RESULT_A+6");
        EXPECT_EQ(r.beams[1].luch.NUM_GRAPH, 1);
        // The curves are set up again in their views.
        EXPECT_NE(form.oscPage().view(0)->model().series(0), nullptr);
    }
    for (const int size : {1089, 1091}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.resize(size));
        f.close();
        Tbmk_pa_prm_form form(rig.ex(), files.path());
        EXPECT_EQ(form.panelText(2), "ошибка загрузки файла: DEF_INI_FILE_pa_prm_tch.dat") << size;
        const TOscRecorder& r = form.oscPage().recorder();
        EXPECT_EQ(r.BLANK_OSC.NUM_CH, 0) << size;
        EXPECT_EQ(r.BLANK_OSC.ADDR_SYNC, 0xB903) << size;
        EXPECT_FALSE(r.beams[0].set) << size;
    }
}

TEST_F(BmkPaPrmOnSim, AReceiverRecordingIsReadFromTheModuleAndHoldsItsWaveforms)
{
    Tbmk_pa_prm_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    form.setPage(Tbmk_pa_prm_form::NCHS); // the order goes out only on the views' page
    TOscPage& page = form.oscPage();
    TOscRecorder& rec = page.recorder();
    QTimer::singleShot(0, [&page] {
        TSetOsc_form& d = page.setupDialog();
        d.model().choose(0, &entry(0, 0));  // RESULT_A
        d.model().choose(1, &entry(0, 6));  // RESULT_A+6
        d.model().choose(2, &entry(1, 17)); // RESULT_B+17
        d.model().choose(OSC_TRIGGER, &entry(0, 3));
        d.model().mode = SYNC_RISE;
        d.model().size = 500;
        d.refresh();
        d.findChild<QPushButton*>("btnAccept")->click();
    });
    page.aSetupOsc();
    ASSERT_EQ(rec.BLANK_OSC.NUM_CH, 3);
    rig.tick(20);
    EXPECT_TRUE(rig.sentWith("wrStartOsc_bmk").empty());

    rig.sim.analysis().setReadyDelay(STATION_BMK, 3);
    form.setPage(Tbmk_pa_prm_form::OSC); // entering the page orders the recorder
    EXPECT_TRUE(form.progressShown());
    ASSERT_TRUE(rig.runUntil([&] { return !rig.sentWith("wrStartOsc_bmk").empty(); }, 200000));
    EXPECT_EQ(form.panelText(1), "Заказанно 3 осциллограмм");
    const TSimRequest order = rig.sentWith("wrStartOsc_bmk").back().req;
    EXPECT_EQ(order.STATION, STATION_BMK);
    EXPECT_EQ(order.DATA.left(6).toHex(' '), "00 b9 06 b9 11 ba");

    form.say(0, "старое сообщение");
    form.action("aStartOsc")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return page.cycle().state() == TOscState::shown; }, 200000));
    EXPECT_EQ(form.panelText(1), "Получено 2524 байт");
    EXPECT_TRUE(form.statusText(0).isEmpty()); // cleared after the last stripe
    EXPECT_GE(rig.sentWith("rdEndOsc_bmk").size(), 4u);
    const auto stripes = rig.sentWith("rdOscPrm_bmk");
    EXPECT_EQ(int(stripes.size()), (1024 + 1500 + 123) / 124);
    for (const SentRequest& s : stripes)
        EXPECT_EQ(s.req.STATION, STATION_BMK);
    EXPECT_TRUE(rig.sentWith("rdOscPrm").empty());
    EXPECT_TRUE(rig.sentWith("rdEndOsc").empty());

    // Every sample of beam c is the simulator's waveform of channel c; the
    // extremes are exactly the largest and smallest samples.
    for (int c = 0; c < 3; ++c) {
        SCOPED_TRACE(c);
        const TOscBeam& b = rec.beams[size_t(c)];
        ASSERT_TRUE(b.set);
        const auto& f = *b.F;
        ASSERT_EQ(f.size(), size_t(128 + 500));
        int wrong = 0;
        for (size_t s = 0; s < f.size(); ++s)
            wrong += f[s] != SIM_OSC_SAMPLE(c, int(s) - 128) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
        EXPECT_DOUBLE_EQ(b.MAX_CH, *std::max_element(f.begin(), f.end()));
        EXPECT_DOUBLE_EQ(b.MIN_CH, *std::min_element(f.begin(), f.end()));
    }
    EXPECT_EQ(rec.beams[2].luch.name(), "RESULT_B+17");
    EXPECT_TRUE(page.recordingLabel().startsWith("ПА ПРМ от "));
    EXPECT_TRUE(rec.unit().isEmpty());                     // the curves carry no unit
    EXPECT_GT(page.view(0)->model().series(0)->YMAX, 1.9); // channel 0 swings ±2000 → ±2.0
}

TEST_F(BmkPaPrmOnSim, CountersArePolledOnlyOnTheirPageAndClearedThroughTheContextWindow)
{
    TProgram program(*rig.sys, rig.prompter);
    auto* context = qobject_cast<Tbmk_context_form*>(program.window(TFormId::bmk_context));
    auto* form = qobject_cast<Tbmk_pa_prm_form*>(program.window(TFormId::bmk_pa_prm));
    ASSERT_TRUE(context && form);
    ASSERT_TRUE(rig.linked());
    ASSERT_TRUE(rig.runUntil([&] { return rig.ex().state().FLAG_READ_PARAM; }));
    program.mainForm().openWindow(TFormId::bmk_context);

    // The context window's action opens the window, which reads the counters once.
    const size_t before = rig.sentWith("rdNchs_bmk").size();
    context->findChild<QAction*>("aViewBmkPaPrm")->trigger();
    ASSERT_TRUE(form->isVisible());
    ASSERT_TRUE(rig.runUntil([&] { return form->nchsPage().texts()[0] != "Кадр (прм) = 0"; }, 200000));
    EXPECT_EQ(form->nchsPage().texts()[3], "Ошибки обмена с БМК (S) = 1");
    rig.tick(300);
    EXPECT_EQ(rig.sentWith("rdNchs_bmk").size(), before + 1); // not polled on the views' page

    form->setPage(Tbmk_pa_prm_form::NCHS);
    const QString first = form->nchsPage().texts()[0];
    ASSERT_TRUE(rig.runUntil([&] { return form->nchsPage().texts()[0] != first; }, 200000)); // counting up
    form->action("aWrContext")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form->statusText(0) == "Сброс ошибок НЧС"; }, 200000));
    ASSERT_TRUE(rig.runUntil([&] { return form->nchsPage().texts()[0] == "Кадр (прм) = 25"; }, 200000));

    form->setPage(Tbmk_pa_prm_form::OSC);
    rig.tick(20);
    size_t n = rig.sentWith("rdNchs_bmk").size();
    rig.tick(300);
    EXPECT_EQ(rig.sentWith("rdNchs_bmk").size(), n);
    form->setPage(Tbmk_pa_prm_form::NCHS);
    form->hide();
    rig.tick(20);
    n = rig.sentWith("rdNchs_bmk").size();
    rig.tick(300);
    EXPECT_EQ(rig.sentWith("rdNchs_bmk").size(), n);

    // The tree node opens it too.
    context->tree()->setCurrentItem(context->tree()->findItems("BMK ПА ПРМ", Qt::MatchRecursive).value(0));
    EXPECT_TRUE(form->isVisible());
}
