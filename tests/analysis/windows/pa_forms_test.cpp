// The receiver and transmitter windows on the real controller against the
// in-process simulator: a recording ordered, awaited, read, shown, saved and
// loaded back; readiness that never comes; the link counters; the test
// signals through the take-out rule.
#include "analysis/windows/gist_page_view.h"
#include "analysis/windows/graph_view.h"
#include "analysis/windows/nchs_page.h"
#include "analysis/windows/osc_page.h"
#include "analysis/windows/pa_prd_form.h"
#include "analysis/windows/pa_prm_form.h"
#include "analysis/windows/set_lutch_form.h"
#include "analysis/windows/set_osc_form.h"
#include "exchange/exchange_rig.h"
#include "model/format.h"
#include "sim_analysis.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The reference points into the table returned by SIGNAL_GROUPS. setUpChannels passes on addresses
// of its entries, so the table must outlive the dialog.
const TSignalGroup& group(int g)
{
    return SIGNAL_GROUPS(TOscKind::prm)[size_t(g)];
}

// Runs the settings dialog as the user would: the choices, then "Принять".
void setUpChannels(TOscPage& page, int channels, int mode, int size)
{
    // The timer has to be started before aSetupOsc: it fires in the event loop that runs while the
    // dialog is open, and the call returns once the dialog has been accepted. Without it the
    // dialog would wait for a user.
    QTimer::singleShot(0, [&page, channels, mode, size] {
        TSetOsc_form& d = page.setupDialog();
        // Channels 0, 1 and 2 take entries 2, 4 and 6 of the group.
        for (int i = 0; i < channels; ++i)
            d.model().choose(i, &group(0).entries[size_t(2 + 2 * i)]); // Ф1_A, Ф2_A, …
        // The trigger signal has a slot of its own beside the channels.
        d.model().choose(OSC_TRIGGER, &group(0).entries[3]);
        d.model().mode = mode;
        d.model().size = size;
        // The model was changed behind the widgets' back, so they are refreshed before the button
        // is pressed.
        d.refresh();
        d.findChild<QPushButton*>("btnAccept")->click();
    });
    page.aSetupOsc();
}

// Every sample of beam c is the simulator's waveform of channel c.
void expectWaveforms(const TOscRecorder& r, int channels, int history)
{
    // The first history samples were taken before the start, so index s is time s - history: with
    // 128, index 0 is sample -128 and index 128 is sample 0.
    for (int c = 0; c < channels; ++c) {
        SCOPED_TRACE(c);
        const auto& f = *r.beams[size_t(c)].F;
        // An empty or history-only beam would otherwise pass, as the loop would have little or
        // nothing to compare.
        ASSERT_GT(f.size(), size_t(history));
        // Mismatches are summed, so a shifted recording gives one failure with a count and not one
        // for each sample.
        int wrong = 0;
        for (size_t s = 0; s < f.size(); ++s)
            wrong += f[s] != SIM_OSC_SAMPLE(c, int(s) - history) ? 1 : 0;
        EXPECT_EQ(wrong, 0);
    }
}

// The rig and the folder belong to the fixture, while the form is a local of the test. The form is
// therefore destroyed first, while the controller it works with still exists.
struct PrmOnSim : ::testing::Test {
    PrmOnSim() { setFormatLocale(QLocale::c()); }
    ~PrmOnSim() override { setFormatLocale(QLocale::system()); }
    ExchangeRig rig;
    QTemporaryDir files;
};

} // namespace

TEST(PaForms, ReceiverPagesAndActionsAsCreated)
{
    ExchangeRig rig;
    QTemporaryDir files;
    Tpa_prm_form form(rig.ex(), files.path());
    EXPECT_EQ(form.windowTitle(), "ПА ПРМ");
    QTabWidget* p = form.pages();
    // All six pages exist even when hidden, so page numbers do not depend on developer mode.
    ASSERT_EQ(p->count(), 6);
    QStringList shown;
    for (int i = 0; i < p->count(); ++i)
        if (p->isTabVisible(i))
            shown << p->tabText(i);
    EXPECT_EQ(shown, (QStringList{"Сигналы", "Осциллограммы", "НЧС"})); // developer mode off
    // The recorder's start is tied to its page: disabled while another page is in front, enabled
    // after the switch.
    EXPECT_FALSE(form.action("aStartOsc")->isEnabled());
    form.setPage(Tpa_prm_form::OSC);
    EXPECT_TRUE(form.action("aStartOsc")->isEnabled());
    EXPECT_TRUE(form.action("aMeasPanel"));
    EXPECT_TRUE(form.action("aAutoRepeatOsc"));
    // The text names the style the action would switch to, not the current one: after the trigger
    // the view is RECT_STYLE and the text offers the linear style.
    EXPECT_EQ(form.action("aStyleOsc")->text(), "Ступенчатый стиль");
    form.action("aStyleOsc")->trigger();
    EXPECT_EQ(form.action("aStyleOsc")->text(), "Линейный стиль");
    EXPECT_EQ(form.oscPage().recorder().CURRENT_VIEW, TBeamStyle::RECT_STYLE);
    // Only the bottom view carries the time scale.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(form.oscPage().view(k)->model().VISIBLE_ARG(), k == 3);
    EXPECT_EQ(form.nchsPage().texts().first(), "Кадр (прм) = 0");
}

// Each window is closed by the end of its block before the next is built, so what the second one
// knows has come through the state file.
TEST(PaForms, ASecondRunFindsTheStateOfTheFirstAndABadFileIsNamed)
{
    ExchangeRig rig;
    QTemporaryDir files;
    {
        Tpa_prm_form form(rig.ex(), files.path());
        // The other beams stay zeroed, so this set-up has a single channel.
        TOscBeams cells{};
        cells[0].ADDR_LUTCH = 0xB902;
        cells[0].setName("Ф1_A");
        ASSERT_TRUE(form.oscPage().recorder().applySetup(cells, SYNC_RISE, 900, 2, 1000));
        EXPECT_FALSE(form.panelText(2).startsWith("ошибка")); // the first run has no file: no error
    }
    {
        Tpa_prm_form form(rig.ex(), files.path());
        EXPECT_EQ(form.oscPage().recorder().BLANK_OSC.POROG_PUSK, 900);
        EXPECT_TRUE(form.oscPage().recorder().beams[0].set);
        EXPECT_FALSE(form.panelText(2).startsWith("ошибка"));
    }
    QFile f(PA_PRM_STATE_FILE(files.path()));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // ReadWrite keeps the content, and one byte is cut from the end. A file of the wrong length
    // must be refused as a whole: the order stays empty with NUM_CH 0 and the panel names the
    // file.
    f.resize(f.size() - 1);
    f.close();
    Tpa_prm_form form(rig.ex(), files.path());
    EXPECT_EQ(form.panelText(2), "ошибка загрузки файла: DEF_INI_FILE_pa_prm.dat");
    EXPECT_EQ(form.oscPage().recorder().BLANK_OSC.NUM_CH, 0);
}

TEST_F(PrmOnSim, ARecordingIsOrderedReadShownSavedAndLoadedBack)
{
    Tpa_prm_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    TOscPage& page = form.oscPage();
    TOscRecorder& rec = page.recorder();
    form.setPage(Tpa_prm_form::OSC);
    setUpChannels(page, 3, SYNC_RISE, 500);
    ASSERT_EQ(rec.BLANK_OSC.NUM_CH, 3);
    // The time range covers 500 ordered samples for each channel plus 128 of history before the
    // trigger.
    EXPECT_DOUBLE_EQ(rec.WIN.MAX_RASTR, (500 + 128) * OSC_BASE_TD);

    // The delay counts polls: three are answered "not ready" and the fourth "ready".
    rig.sim.analysis().setReadyDelay(STATION_BU, 3);
    form.action("aStartOsc")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return page.cycle().state() == TOscState::shown; }, 200000));
    // 2524 is 1024 of history (128 samples of 8 channels) plus 3 × 500 ordered samples.
    EXPECT_EQ(form.panelText(1), "Получено 2524 байт");
    // Readiness was asked after the order was confirmed, once per status batch.
    const QStringList ids = rig.sentIds();
    // The search for readiness starts at the last order, so a poll sent before it would not be
    // taken for its answer. If none is found, -1 fails the check below.
    const int order = int(ids.lastIndexOf("wrStartOsc"));
    const int firstReady = int(ids.indexOf("rdEndOsc", order));
    ASSERT_GT(firstReady, order);
    int readies = 0;
    for (int i = firstReady; i < ids.size(); ++i) {
        if (ids[i] != "rdEndOsc")
            continue;
        ++readies;
        if (i > firstReady) {
            // Before the n-th poll at least n - 1 status reads must have gone out since the first
            // one, so polling cannot crowd out the status exchange.
            EXPECT_GE(ids.mid(firstReady, i - firstReady).count("rdContext"), readies - 1);
        }
    }
    EXPECT_EQ(readies, 4); // three "not ready", then ready
    // The recording is read in pieces of 124 words, rounded up: 2524 / 124 gives 20 full pieces
    // and a rest, so 21 requests.
    EXPECT_EQ(int(rig.sentWith("rdOscPrm").size()), (1024 + 1500 + 123) / 124);
    expectWaveforms(rec, 3, 128);
    EXPECT_TRUE(page.recordingLabel().startsWith("ПА ПРМ от "));
    EXPECT_GT(page.view(0)->model().series(0)->YMAX, 1.9); // channel 0 swings ±2000

    // Markers moved in one view are copied to the others and measured.
    TViewGraphCustom* v = page.view(1);
    // The notice is emitted by hand in place of a mouse drag; the page answers by measuring and by
    // copying the markers to its other views.
    emit v->dataDelta(v);
    const TMarkerTexts t = MARKER_TEXTS(v->READ_METKA(1), v->READ_METKA(2));
    EXPECT_EQ(form.panelText(2), t.dt);
    EXPECT_DOUBLE_EQ(page.view(3)->READ_METKA(1), v->READ_METKA(1));

    const QString path = QDir(files.path()).filePath("rec.osc");
    // The file dialog is replaced by a function that checks the proposed name and returns a path,
    // so no window blocks the test.
    page.chooseSave = [&](const QString&, const QString& proposal, const QString&) {
        EXPECT_TRUE(proposal.endsWith("осциллограммы_ПА_ПРМ.osc"));
        return path;
    };
    form.action("aSaveOsc")->trigger();
    EXPECT_EQ(form.statusText(0), "Сохранён файл");
    const QByteArray saved = OSC_FILE_OF(rec).bytes();

    // A folder of its own keeps the new windows from finding the first one's state file; what they
    // show must come from the recording.
    QTemporaryDir other;
    Tpa_prd_form prd(rig.ex(), other.path()); // a window of another profile reads it too
    Tpa_prm_form second(rig.ex(), other.path());
    second.setPage(Tpa_prm_form::OSC);
    second.oscPage().chooseOpen = [&](const QString&, const QString&, const QString&) { return path; };
    second.action("aLoadOsc")->trigger();
    EXPECT_EQ(second.statusText(0), "Загружен файл");
    const TOscRecorder& back = second.oscPage().recorder();
    // Comparing the whole file image covers the order and the settings as well as the samples.
    EXPECT_EQ(OSC_FILE_OF(back).bytes(), saved);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(*back.beams[size_t(c)].F, *rec.beams[size_t(c)].F);
    EXPECT_DOUBLE_EQ(back.WIN.MAX_RASTR, rec.WIN.MAX_RASTR);
}

TEST_F(PrmOnSim, ReadinessThatNeverComesIsReadWithoutIt)
{
    Tpa_prm_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    TOscPage& page = form.oscPage();
    form.setPage(Tpa_prm_form::OSC);
    setUpChannels(page, 2, SYNC_AUTO, 300);
    // A delay of -1 means the simulator never reports readiness.
    rig.sim.analysis().setReadyDelay(STATION_BU, -1);
    form.action("aStartOsc")->trigger();
    // After five unanswered polls the cycle must still be waiting; it does not give up by itself.
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdEndOsc").size() >= 5; }, 200000));
    EXPECT_EQ(page.cycle().state(), TOscState::waiting);
    EXPECT_EQ(form.panelText(1), "Ожидание готовности осциллограмм");
    form.action("aReadOscNoReady")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return page.cycle().state() == TOscState::shown; }, 200000));
    // 2 × 300 samples and no history: in the receiver's SYNC_AUTO mode sample 0 is the first one,
    // hence the 0 in the check below.
    EXPECT_EQ(page.recorder().COUNT_RD, 600);
    expectWaveforms(page.recorder(), 2, 0);

    // Leaving the page stops the waiting: no readiness is asked any more.
    form.action("aStartOsc")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return page.cycle().state() == TOscState::waiting; }, 200000));
    form.setPage(Tpa_prm_form::SIGNALS);
    const size_t asked = rig.sentWith("rdEndOsc").size();
    rig.tick(300);
    // One request more is allowed, since it may already have been queued when the page was left.
    EXPECT_LE(rig.sentWith("rdEndOsc").size(), asked + 1);
}

TEST_F(PrmOnSim, SignalsAndCountersArePolledOnlyOnTheirPages)
{
    Tpa_prm_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    form.opened(); // on "Сигналы": the receiver's parameters are read
    ASSERT_TRUE(rig.runUntil([&] { return form.gist().thresholdsKnown(); }, 200000));
    EXPECT_EQ(form.statusText(1), "Прочитаны пороги гистограмм Tch Prm");
    ASSERT_TRUE(rig.runUntil([&] { return rig.sentWith("rdDataDsp").size() >= 4; }, 200000));
    EXPECT_TRUE(rig.sentWith("rdNchs_buk").empty());
    const TGist& a = form.gist().gist[0];
    EXPECT_GT(a.FCUR(8), a.FCUR(0)); // the simulator's hill around filter 8

    form.setPage(Tpa_prm_form::NCHS);
    // Waits for the first real answer, as the label shows 0 until then.
    ASSERT_TRUE(rig.runUntil([&] { return form.nchsPage().texts()[0] != "Кадр (прм) = 0"; }, 200000));
    const size_t dsp = rig.sentWith("rdDataDsp").size();
    const QString before = form.nchsPage().texts()[0];
    ASSERT_TRUE(rig.runUntil([&] { return form.nchsPage().texts()[0] != before; }, 200000)); // counting up
    // Again one request may have been under way at the page change; more would mean the levels are
    // still being polled.
    EXPECT_LE(rig.sentWith("rdDataDsp").size(), dsp + 1);
    form.action("aWrNchs")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return form.statusText(0) == "Сброс ошибок НЧС"; }, 200000));
    // The space before 25 makes this match the whole number: 125 or 225 would not pass, so the
    // count must really have restarted.
    ASSERT_TRUE(rig.runUntil([&] { return form.nchsPage().texts()[0].endsWith("= 25"); }, 200000));
    form.hide();
    const size_t n = rig.sentWith("rdNchs_buk").size();
    rig.tick(300);
    EXPECT_EQ(rig.sentWith("rdNchs_buk").size(), n);
}

TEST(PaForms, TestSignalsGoOutOnlyThroughTheTakeOut)
{
    ExchangeRig rig;
    QTemporaryDir files;
    Tpa_prd_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    // The window must know that the terminal is in work before the button is pressed, since this
    // is what makes the take-out question appear.
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().CONTEXT.MODE.SUPER == MODE_VVEDEN; }));
    EXPECT_EQ(form.switchButton(1)->text(), "ВЫКЛ");
    EXPECT_FALSE(form.f1()->isEnabled());

    // In work, the take-out is declined: nothing goes out, nothing changes.
    rig.prompter.yesNo = {false};
    form.switchButton(1)->click();
    EXPECT_EQ(rig.prompter.questions.size(), 1);
    // Gives the exchange time to send anything queued by mistake before its absence is checked.
    rig.tick(200);
    EXPECT_TRUE(rig.sentWith("wrTest1").empty());
    EXPECT_TRUE(rig.sentWith("wrSetIdle").empty());
    EXPECT_EQ(form.testMode(), 0);

    // Accepted: out of work, into test mode, then the test.
    rig.sys->access.setPassed();
    // The fields are filled before the test is switched on, so the first write already carries
    // these values.
    form.setControls({1000, 50, 3800, 100});
    form.switchButton(1)->click();
    EXPECT_EQ(form.testMode(), 1);
    EXPECT_EQ(form.switchButton(1)->text(), "ВКЛ");
    EXPECT_TRUE(form.f1()->isEnabled());
    // The chart shows what was read back from the registers, so this also waits for the write to
    // take effect. 6225 is half of 12451, the code for 100 %, rounded down.
    ASSERT_TRUE(rig.runUntil([&] { return form.chart().AMP(0) == 6225; }, 200000));
    QStringList order;
    // Status reads come in between at changing places, so only writes are kept. The list covers
    // the whole session and so proves again that the declined attempt sent nothing.
    for (const QString& id : rig.sentIds())
        if (id.startsWith("wr"))
            order << id;
    EXPECT_EQ(order, (QStringList{"wrSetIdle", "wrSetTest", "wrOffTest", "wrTest1"}));
    EXPECT_EQ(rig.sentWith("wrTest1").front().req.DATA.toHex(' '), "14 01 51 18 64 00 a3 30 7c 01 00 00 00 00 00 00");
    EXPECT_EQ(form.chart().AMP(0), 6225);
    EXPECT_EQ(form.statusText(1), "Прочитана гистограмма pa_prd");
    ASSERT_TRUE(rig.runUntil([&] { return rig.img().CONTEXT.MODE.SUPER == MODE_TEST; }, 200000));

    // Filling the fields from the program sends nothing; a held arrow sends
    // its first step and, once that is confirmed, its last.
    form.setControls({2000, 10, 3000, 10});
    rig.tick(200);
    EXPECT_EQ(rig.sentWith("wrTest1").size(), 1u);
    // The steps run without the event loop, so no confirmation can arrive between them: the first
    // step is sent and the other 19 are merged into one later write. Twenty steps of 10 Hz lead
    // from 2000 to 2200.
    for (int i = 0; i < 20; ++i)
        form.f1()->stepBy(1);
    ASSERT_TRUE(rig.runUntil([&] { return form.chart().FREQ(0) == 2200; }, 200000));
    rig.tick(200);
    const auto writes = rig.sentWith("wrTest1");
    // The three are the write at switching on, the first step and the final value.
    ASSERT_EQ(writes.size(), 3u);
    // Byte 4 is the low byte of the first frequency; 220 fits into it, so the high byte is not
    // needed.
    EXPECT_EQ(uint8_t(writes[2].req.DATA[4]), 220); // 2200 Hz in tens
    EXPECT_TRUE(rig.sentWith("wrSetTest").size() == 1) << "already in test mode";

    // The running test's button switches everything off.
    form.switchButton(1)->click();
    EXPECT_EQ(form.testMode(), 0);
    ASSERT_TRUE(rig.runUntil([&] { return form.chart().FREQ(0) == 0; }, 200000));

    // Test 3: one command at a time, the registers read behind it.
    form.switchButton(3)->click();
    // The boxes exclude each other: choosing box 2 clears box 0. The first click may have sent a
    // write of its own, so the last write is the one checked, where 04 is bit 2.
    form.rzBox(0)->click();
    form.rzBox(2)->click();
    EXPECT_FALSE(form.rzBox(0)->isChecked());
    ASSERT_TRUE(rig.runUntil([&] { return form.chart().FREQ(0) == 1800; }, 200000));
    EXPECT_EQ(rig.sentWith("wrTest3").back().req.DATA.toHex(' '), "14 03 04 00");
}

TEST(PaForms, TransmitterRecordingCutsItsTailAndShowsTheFullRange)
{
    ExchangeRig rig;
    QTemporaryDir files;
    Tpa_prd_form form(rig.ex(), files.path());
    form.show();
    ASSERT_TRUE(rig.linked());
    form.setPage(Tpa_prd_form::OSC);
    TOscPage& page = form.oscPage();
    setUpChannels(page, 2, SYNC_AUTO, 200);
    EXPECT_EQ(page.recorder().BLANK_OSC.DIV_FD, 7); // the transmitter's cleared order
    // The window is narrowed on purpose, so that the full range seen after the recording proves it
    // was reset.
    page.recorder().WIN.zoomIn();
    form.action("aStartOsc")->trigger();
    ASSERT_TRUE(rig.runUntil([&] { return page.cycle().state() == TOscState::shown; }, 200000));
    EXPECT_DOUBLE_EQ(page.recorder().WIN.MIN, 0);
    EXPECT_DOUBLE_EQ(page.recorder().WIN.MAX, page.recorder().WIN.MAX_RASTR);
    // Of the 1024 history words and 2 × 200 ordered ones, the transmitter's profile decides how
    // many are given out to the beams.
    const int shown = DISTRIBUTED_WORDS(page.recorder().profile(), 1024 + 400, 2);
    // The words after the history go to the two beams in turn, so beam 0 gets the odd one: of 301
    // words it would take 151 and beam 1 the other 150. The 128 are its history samples.
    EXPECT_EQ(int(page.recorder().beams[0].F->size()), 128 + (shown - 1024 + 1) / 2);
    // Unlike the receiver in the same mode, the transmitter's recording has 128 samples of
    // history.
    expectWaveforms(page.recorder(), 2, 128);
    EXPECT_EQ(page.recorder().unit(), " В");
}
