#include "events/event.h"
#include "exchange/connection.h"
#include "exchange/readall.h"
#include "exchange/system.h"
#include "exchange/windows/block_form.h"
#include "exchange/windows/log_view.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/status_panel.h"
#include "link/link_mb.h"
#include "model/format.h"
#include "model/windows/list_form.h"
#include "modules/windows/vrxled.h"
#include "sim_server.h"
#include "sim_terminal.h"
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QToolButton>
#include <QTreeWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Answers every question the way the test says, without a dialog.
class FakePrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString& text) override
    {
        questions << text;
        if (whileAsking)
            whileAsking();
        return yes;
    }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    Password askPassword(const QString& name) override
    {
        ++passwordAsked;
        return {name, code};
    }
    void error(const QString& text) override { messages << text; }
    void information(const QString& text) override { messages << text; }

    bool yes = false;
    QStringList questions;
    std::function<void()> whileAsking; // what happens while the question is open
    std::optional<QString> code;
    int passwordAsked = 0;
    QStringList messages;
};

// Pumps the event loop until the condition holds; the deadline only bounds a
// failing test, it is not what the test checks.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

QColor textColor(const QWidget* w)
{
    return w->palette().color(QPalette::WindowText);
}

class MainForm : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        savedLocale = formatLocale();
        setFormatLocale(QLocale(QLocale::Russian, QLocale::Russia));
        sys = std::make_unique<TSystem>(home.path());
        form = std::make_unique<Tmain_form>(*sys, prompter);
        sys->exchange.setView(form.get());
        sys->exchange.setPrompter(&prompter);
    }
    void TearDown() override
    {
        sys->exchange.setView(nullptr);
        form.reset();
        sys.reset();
        setFormatLocale(savedLocale);
    }
    QAction* action(const char* name) { return form->action(QString::fromLatin1(name)); }
    TDeviceImage& image() { return sys->image; }

    QTemporaryDir home;
    QLocale savedLocale;
    FakePrompter prompter;
    std::unique_ptr<TSystem> sys;
    std::unique_ptr<Tmain_form> form;
};

TEST_F(MainForm, FrameActionsAndTree)
{
    EXPECT_EQ(form->windowTitle(), QStringLiteral("LargonLinux"));
    EXPECT_EQ(form->size(), QSize(1390, 835));
    EXPECT_EQ(form->StatusBar1[0]->width(), 500);
    EXPECT_EQ(form->StatusBar1[1]->width(), 650);
    EXPECT_EQ(form->StatusBar1[2]->width(), 200);
    const QStringList menus = [&] {
        QStringList t;
        for (QAction* a : form->menuBar()->actions())
            t << a->text();
        return t;
    }();
    EXPECT_EQ(menus, (QStringList{"Файл", "Управление", "Настройки", "Вид", "Помощь"}));
    struct Case {
        const char* name;
        const char* caption;
    };
    const Case cases[] = {
        {"aExit", "Закрыть окно"},
        {"aAbout", "О программе"},
        {"aReadAll", "Сохранить всё в файл"},
        {"aReadParamAll", "Сохранить все параметры в ZIP файл"},
        {"aEthernet", "Вкл. Ethernet"},
        {"aExtend", "Пользователь"},
        {"aSerLog", "Журнал связи"},
        {"aViewBmk", "Секция ВМК"},
        {"aViewTa_ats", "Блок ТА-АТС"},
        {"aCloseEvent", "Закрыть окно"},
        {"aSerNum", "Изменить номер аппарата"},
        {"aUserName", "Изменить имя пользователя"},
    };
    for (const Case& c : cases) {
        QAction* a = action(c.name);
        ASSERT_NE(a, nullptr) << c.name;
        EXPECT_EQ(a->text(), QString::fromUtf8(c.caption)) << c.name;
    }
    // Views of windows that do not exist yet are present and disabled.
    form->updateActions();
    EXPECT_FALSE(action("aViewEvent")->isEnabled());
    EXPECT_TRUE(action("aExit")->isEnabled());

    // The tree is built with "ОБЩЕЕ" selected.
    ASSERT_NE(form->TreeView1->currentItem(), nullptr);
    EXPECT_EQ(form->TreeView1->currentItem()->text(0), QStringLiteral("ОБЩЕЕ"));
    EXPECT_NE(form->treeNode(QStringLiteral("Files")), nullptr);
    EXPECT_TRUE(QDir(home.filePath(QStringLiteral("Files"))).exists());
}

TEST_F(MainForm, SlotRowAndInterfaceBranch)
{
    TDeviceImage& d = image();
    d.GETFORMULARS[1].TIP = I_VIH; // reports ВЫХ2 where ВХ2 is configured
    d.PARAM_.SETFORMULAR[1].TIP = I_VH;
    d.PARAM_.SETFORMULAR[5].TIP = I_SDH; // configured, not reported
    d.GETFORMULARS[7].TIP = I_SIGN;      // reported, not configured
    form->REFRESH_FORMULARS();

    EXPECT_EQ(form->pan_slot[1]->text(), QStringLiteral("ВЫХ2"));
    EXPECT_EQ(form->pan_slot[1]->palette().color(QPalette::ButtonText), QColor(0, 0x80, 0));
    EXPECT_EQ(form->lbl_slot[1]->text(), QStringLiteral("ВХ2"));
    EXPECT_EQ(form->pan_slot[5]->text(), QStringLiteral("ЦК SDH"));
    EXPECT_EQ(form->pan_slot[5]->palette().color(QPalette::ButtonText), QColor(0x80, 0, 0));
    EXPECT_EQ(form->pan_slot[7]->text(), QString());
    EXPECT_EQ(form->lbl_slot[7]->text(), QStringLiteral("СИГН"));
    EXPECT_EQ(textColor(form->lbl_slot[7]), QColor(0x80, 0, 0));

    QTreeWidgetItem* ifs = form->treeNode(QStringLiteral("ИНТЕРФЕЙСЫ"));
    ASSERT_NE(ifs, nullptr);
    QStringList nodes;
    for (int i = 0; i < ifs->childCount(); ++i)
        nodes << ifs->child(i)->text(0);
    EXPECT_EQ(nodes, (QStringList{"ВЫХ2", "ЦК SDH", "СИГН"}));

    // A change of the configuration alone is picked up by the periodic refresh.
    d.PARAM_.SETFORMULAR[7].TIP = I_SIGN;
    form->updateActions();
    EXPECT_EQ(form->pan_slot[7]->text(), QStringLiteral("СИГН"));
    EXPECT_EQ(form->lbl_slot[7]->text(), QString());
}

TEST_F(MainForm, ExtendedModeNeedsTheCodeToSwitchOn)
{
    struct Step {
        std::optional<QString> code;
        bool extended;
        int asked; // password dialogs so far
        int messages;
    };
    const Step steps[] = {
        {QStringLiteral("1111"), false, 1, 1},                             // wrong code
        {std::nullopt, false, 2, 2},                                       // dialog closed without its button
        {QStringLiteral("6285"), true, 3, 2}, {std::nullopt, false, 3, 2}, // switching off asks nothing
    };
    for (const Step& s : steps) {
        prompter.code = s.code;
        action("aExtend")->trigger();
        EXPECT_EQ(sys->exchange.extView(), s.extended);
        EXPECT_EQ(action("aExtend")->isChecked(), s.extended);
        EXPECT_EQ(
            action("aExtend")->text(), s.extended ? QStringLiteral("Разработчик") : QStringLiteral("Пользователь"));
        EXPECT_EQ(prompter.passwordAsked, s.asked);
        EXPECT_EQ(prompter.messages.size(), s.messages);
    }
    EXPECT_EQ(prompter.messages.front(), QStringLiteral("Введён неправильный пароль"));
}

TEST_F(MainForm, StatusPanelShowsTheContext)
{
    TStatusPanel& panel = *form->status;
    TContext& c = image().CONTEXT;
    c.VERSION = 15;
    c.CLOCK.HOUR = 9;
    c.CLOCK.MIN = 30;
    c.CLOCK.DAY = 1;
    c.CLOCK.MONTH = 12;
    c.CLOCK.YEAR = 12;
    c.MODE = {MODE_VVEDEN, MODE_GOTOV, 0, MODE_TEST, MODE_VIVEDEN}; // ПРД, ПРМ, РЗ, КД, supervisor
    c.CONDITION.PA_PRM = CONDITION_KS;
    c.ALARM.PA_PRM = 0x8001;
    panel.timer1().stop();
    form->refreshContext();

    EXPECT_EQ(panel.lblDataTime->text(), QStringLiteral("09 : 30 : 00     1 декабря 2012г"));
    EXPECT_EQ(panel.lblVerBu->text(), QStringLiteral("Блок БУ, вер. 1,5"));
    // The supervisor out of work is an alarm by itself; КЧ on the receiver.
    EXPECT_EQ(panel.led_alarm->state(), RED_LED);
    EXPECT_EQ(panel.led_kch->state(), GREEN_LED);
    EXPECT_EQ(panel.led_warn->state(), GRAY_LED);
    struct Case {
        TServicePanel panel;
        TLed_sost lamp;
        const char* button;
        const char* condition;
        bool alarms;
    };
    const Case cases[] = {
        {PANEL_SUPER, RED_LED, "OFF", "СТОП", false},
        {PANEL_PRM, BLUE_LED, "OFF", "КЧ", true},
        {PANEL_PRD, GREEN_LED, "ON", "СТОП", false},
        {PANEL_KD, YELLOW_LED, "OFF", "СТОП", false},
    };
    for (const Case& k : cases) {
        const TStatusPanel::TService& s = panel.services[k.panel];
        EXPECT_EQ(s.lamp->state(), k.lamp) << k.panel;
        EXPECT_EQ(s.button->text(), QString::fromLatin1(k.button)) << k.panel;
        EXPECT_EQ(s.button->isChecked(), k.button == std::string("ON")) << k.panel;
        EXPECT_EQ(s.condition->text(), QString::fromUtf8(k.condition)) << k.panel;
        EXPECT_EQ(!s.alarms->isHidden(), k.alarms) << k.panel;
        EXPECT_EQ(!s.alarmLabel->isHidden(), k.alarms) << k.panel;
        EXPECT_TRUE(s.warnings->isHidden()) << k.panel;
    }
    QListWidget* prm = panel.services[PANEL_PRM].alarms;
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(prm->item(i)->checkState() == Qt::Checked, i == 0 || i == 15) << i;
    EXPECT_EQ(prm->item(0)->text(), QStringLiteral("Мод. ВЫХ"));
    EXPECT_EQ(prm->item(15)->text(), QStringLiteral("Кан. ПА"));

    // Within the second after a click the polled context leaves the buttons alone.
    QToolButton* kd = panel.services[PANEL_KD].button;
    kd->click(); // down: into work
    EXPECT_EQ(sys->exchange.state().MODE_BTN, 5);
    EXPECT_TRUE(panel.timer1().isActive());
    form->refreshContext();
    EXPECT_TRUE(kd->isChecked());
    EXPECT_EQ(kd->text(), QStringLiteral("ON"));
    // Once the second is over (the timer's end, called directly) the terminal's mode counts again.
    panel.timer1().stop();
    form->refreshContext();
    EXPECT_FALSE(kd->isChecked());
    EXPECT_EQ(kd->text(), QStringLiteral("OFF"));

    // The front-panel display from Windows-1251 bytes.
    QByteArray jki(80, ' ');
    jki.replace(0, 6, QByteArray("\xCF\xD0\xC8\xC2\xC5\xD2", 6));
    form->refreshJki(jki);
    EXPECT_EQ(panel.lbl_Str[0]->text(), QStringLiteral("ПРИВЕТ              "));
}

// A block window that records what it was asked to show.
class FakeWindow : public TBlockForm {
public:
    FakeWindow(TExchange& ex, TFormId id) : TBlockForm(ex, id, QString(), QStringLiteral("aCloseFake")) { }
    void showStored() override { ++stored; }
    int stored = 0;
};

void clickNode(QTreeWidget* tree, QTreeWidgetItem* item)
{
    const QPoint p = tree->visualItemRect(item).center();
    const QPoint g = tree->viewport()->mapToGlobal(p);
    QMouseEvent press(QEvent::MouseButtonPress, p, g, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &press);
    QMouseEvent release(QEvent::MouseButtonRelease, p, g, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(tree->viewport(), &release);
}

TEST_F(MainForm, TreeNodesOpenTheirWindows)
{
    FakeWindow indik(sys->exchange, TFormId::indik), in(sys->exchange, TFormId::in);
    for (FakeWindow* w : {&indik, &in})
        form->setModuleWindow(w->formId(), w);
    image().GETFORMULARS[2].TIP = I_VH;
    image().PARAM_.SETFORMULAR[2].TIP = I_VH;
    form->REFRESH_FORMULARS();
    form->show();
    QTreeWidget* tree = form->TreeView1;

    // Not linked: the indication window opens and redraws from what is stored.
    clickNode(tree, form->treeNode(QStringLiteral("ИНДИКАЦИЯ")));
    EXPECT_TRUE(indik.isVisible());
    EXPECT_EQ(indik.stored, 1);
    // Clicking the node that is already selected opens the window again.
    indik.hide();
    clickNode(tree, form->treeNode(QStringLiteral("ИНДИКАЦИЯ")));
    EXPECT_TRUE(indik.isVisible());
    EXPECT_EQ(indik.stored, 2);

    // An interface node opens the block window on its slot and names it.
    clickNode(tree, form->treeNode(QStringLiteral("ВХ3")));
    EXPECT_TRUE(in.isVisible());
    EXPECT_EQ(in.windowTitle(), QStringLiteral("ВХ3"));
    EXPECT_EQ(in.slot(), 2);

    // While a read-all runs neither the tree nor the slot row open a block window.
    in.hide();
    in.setSlot(6);
    sys->exchange.setStage(24);
    clickNode(tree, form->treeNode(QStringLiteral("ВХ3")));
    form->pan_slot[2]->click();
    EXPECT_FALSE(in.isVisible());
    EXPECT_EQ(in.slot(), 6);
    sys->exchange.setStage(0);
    form->pan_slot[2]->click();
    EXPECT_TRUE(in.isVisible());
    EXPECT_EQ(in.slot(), 2);

    for (FakeWindow* w : {&indik, &in})
        form->setModuleWindow(w->formId(), nullptr);
}

TEST_F(MainForm, SavePromptTimerLocksTheMenu)
{
    form->startSavePromptTimer();
    EXPECT_FALSE(form->menuBar()->isEnabled());
    // The timer's tick, called directly: the menu is free again.
    form->Timer2.stop();
    form->ONTIMER2();
    EXPECT_TRUE(form->menuBar()->isEnabled());
}

TEST_F(MainForm, ListingAsksToSaveOnlyWhenItOpensClosedAndNoSaveRuns)
{
    const QString question = QStringLiteral("Сейчас будет сохранение все параметров в файл, продолжить?");
    Tlist_form list(image(), sys->listing, home.path());
    form->setModuleWindow(TFormId::list, &list);
    TExchange& ex = sys->exchange;
    TReadAll& readAll = ex.readAll();
    ex.setLinked(true);
    prompter.yes = true;

    // Opened from closed: asked, and "Да" starts the save, which moves on.
    action("aViewList")->trigger();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(prompter.questions, QStringList{question});
    ASSERT_EQ(ex.state().STAGE_REQ, ST_PARAM);
    readAll.answer(QStringLiteral("rdParam"));
    ASSERT_EQ(ex.state().STAGE_REQ, ST_PARAM_PUI);

    // Opened again while shown: brought to the front, nothing asked.
    action("aViewList")->trigger();
    EXPECT_EQ(prompter.questions.size(), 1);
    // Closed and opened while the save runs: nothing asked, the save goes on.
    list.hide();
    action("aViewList")->trigger();
    EXPECT_TRUE(list.isVisible());
    EXPECT_EQ(prompter.questions.size(), 1);
    EXPECT_EQ(ex.state().STAGE_REQ, ST_PARAM_PUI) << "not started over";
    readAll.abortIfRunning();

    // Nor while a save-everything run is agreed to and waits for the queue.
    list.hide();
    ex.state().FLAG_NEED_SAVE_ALL = true;
    action("aViewList")->trigger();
    EXPECT_EQ(prompter.questions.size(), 1);
    ex.state().FLAG_NEED_SAVE_ALL = false;

    // A save that starts while the question is open is not started over by "Да".
    list.hide();
    prompter.whileAsking = [&] {
        ex.aReadParamAll();
        readAll.answer(QStringLiteral("rdParam"));
    };
    action("aViewList")->trigger();
    EXPECT_EQ(prompter.questions.size(), 2);
    EXPECT_EQ(ex.state().STAGE_REQ, ST_PARAM_PUI) << "not started over";
    readAll.abortIfRunning();
    prompter.whileAsking = nullptr;

    // "Нет" starts nothing.
    list.hide();
    prompter.yes = false;
    action("aViewList")->trigger();
    EXPECT_EQ(prompter.questions.size(), 3);
    EXPECT_EQ(ex.state().STAGE_REQ, ST_NONE);
    form->setModuleWindow(TFormId::list, nullptr);
}

// The program against the simulated terminal on a loopback TCP port.
class MainFormOnline : public MainForm {
protected:
    void SetUp() override
    {
        MainForm::SetUp();
        // The terminal's clock stands still unless the test moves it.
        nowMs = QDateTime(QDate(2005, 3, 3), QTime(14, 5, 9), Qt::UTC).toMSecsSinceEpoch();
        sim = std::make_unique<TSimTerminal>([this] { return nowMs; }, nowMs);
        sim->setEventPeriod(0);
        startServer(0);
        form->show();
        sys->exchange.START(TLinkChoice{TLinkChoice::Kind::Tcp, "127.0.0.1", QString::number(port), {}});
        form->afterStart();
    }
    void TearDown() override
    {
        server.reset();
        MainForm::TearDown();
        sim.reset();
    }
    void startServer(quint16 p)
    {
        server = std::make_unique<TSimTcpServer>(*sim);
        QString error;
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, p, &error)) << error.toStdString();
        port = server->port();
    }
    TVrxLed* ledLink() { return form->status->led_link; }
    bool showsTheTerminal()
    {
        if (ledLink()->state() != GREEN_LED || !sys->exchange.state().LINKED)
            return false;
        for (int i = 0; i < 8; ++i)
            if (form->pan_slot[size_t(i)]->text() != SLOT_NAME(sim->slot(i), i))
                return false;
        return form->status->lbl_Str[3]->text() == QStringLiteral("Связь: норма        ");
    }

    qint64 nowMs = 0;
    std::unique_ptr<TSimTerminal> sim;
    std::unique_ptr<TSimTcpServer> server;
    quint16 port = 0;
};

TEST_F(MainFormOnline, ShowsTheTerminalLosesItAndFindsItAgain)
{
    ASSERT_TRUE(pumpUntil([&] { return showsTheTerminal(); }));
    EXPECT_EQ(form->status->lblDataTime->text(), QStringLiteral("14 : 05 : 09     3 марта 2005г"));
    EXPECT_TRUE(form->status->lbl_Str[0]->text().startsWith(QStringLiteral("БУ: ")));
    EXPECT_EQ(form->status->led_ser->state(), GREEN_LED);
    EXPECT_TRUE(form->status->lblVerPui->text().startsWith(QStringLiteral("Блок ПУИ, вер. 5")));
    EXPECT_TRUE(form->StatusBar1[0]->text().startsWith(QStringLiteral("TCP : порт=")));

    // The terminal goes away: the link lamp turns red and the link is lost.
    server.reset();
    ASSERT_TRUE(pumpUntil([&] { return ledLink()->state() == RED_LED && !sys->exchange.state().LINKED; }));
    // What was shown stays on screen.
    EXPECT_EQ(form->status->lblDataTime->text(), QStringLiteral("14 : 05 : 09     3 марта 2005г"));

    // It comes back a few seconds later; the program finds it by itself (the
    // attempt its retry timer would make is made here at once) and shows it again.
    nowMs += 11000;
    startServer(port);
    ASSERT_TRUE(sys->exchange.connection().reconnecting());
    EXPECT_EQ(action("aLink")->text(), QStringLiteral("Отключить")) << "pressing it ends the attempts";
    sys->exchange.connection().RETRY();
    ASSERT_TRUE(pumpUntil([&] { return showsTheTerminal(); }));
    ASSERT_TRUE(pumpUntil(
        [&] { return form->status->lblDataTime->text() == QStringLiteral("14 : 05 : 20     3 марта 2005г"); }));
}

TEST_F(MainFormOnline, TransmitterButtonPutsTheTransmitterIntoWork)
{
    ASSERT_TRUE(pumpUntil([&] { return showsTheTerminal(); }));
    QToolButton* prd = form->status->services[PANEL_PRD].button;
    prd->setChecked(false); // whatever the terminal's mode, the click presses it
    prd->click();
    EXPECT_TRUE(prd->isChecked());
    EXPECT_EQ(prd->text(), QStringLiteral("ON"));
    EXPECT_TRUE(form->status->timer1().isActive());
    EXPECT_EQ(sys->exchange.state().MODE_BTN, 2);
    // "wrSetWork" goes out with the transmitter's mask 2: FE 0D 02.
    auto sent = [&] {
        const QStringList& log = sys->exchange.link().GETSTRLIST();
        for (qsizetype i = 0; i + 1 < log.size(); ++i)
            if (log[i].contains(QStringLiteral("Передача:")) && log[i].contains(QStringLiteral("№ wrSetWork")) &&
                log[i + 1].contains(QStringLiteral("FEh  0Dh  02h")))
                return true;
        return false;
    };
    ASSERT_TRUE(pumpUntil(sent));
    // The terminal notes "ПА ПРД into work" (service code 1) in its journal.
    ASSERT_TRUE(pumpUntil([&] {
        const auto& ev = sim->events();
        return !ev.empty() && ev.back().TIP == EV_STATE && ev.back().CODE == 1 && ev.back().DATA == MODE_VVEDEN;
    }));
}

TEST_F(MainFormOnline, ExchangeLogStopsPollingAndIsSaved)
{
    ASSERT_TRUE(pumpUntil([&] { return showsTheTerminal(); }));
    action("aSerLog")->trigger();
    EXPECT_TRUE(form->lbListLink->isVisible());
    EXPECT_EQ(ledLink()->state(), RED_LED);
    const QStringList shown = form->lbListLink->lines();
    ASSERT_FALSE(shown.isEmpty());
    QFile f(home.filePath(QStringLiteral("Log.txt")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), shown.join(QLatin1Char('\n')) + QLatin1Char('\n'));

    // While the log is open nothing is sent.
    const int before = sim->requests();
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_LE(sim->requests(), before + 1); // at most the request already on its way

    action("aSerLog")->trigger();
    EXPECT_FALSE(form->lbListLink->isVisible());
    ASSERT_TRUE(pumpUntil([&] { return sim->requests() > before + 5; }));
}

} // namespace
