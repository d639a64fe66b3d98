// The channel module windows in the whole program against the simulated
// terminal on a loopback TCP port: the "Вид" menu and the device tree open
// them, and each reads its block on opening.
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "model/device_image.h"
#include "modules/windows/kd_form.h"
#include "modules/windows/mask_forms.h"
#include "modules/windows/tch_in_form.h"
#include "sim_server.h"
#include "sim_terminal.h"
#include <QAction>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Says no to every question.
class NoPrompter : public TPrompter {
public:
    bool askYesNo(const QString&, const QString&) override { return false; }
    bool askOkCancel(const QString&, const QString&) override { return false; }
    std::optional<QString> askText(const QString&, const QString&, const QString&) override { return {}; }
    // The name comes back without a password, which is how this prompter declines to log in.
    Password askPassword(const QString& name) override { return {name, std::nullopt}; }
    void error(const QString& text) override { errors << text; }
    void information(const QString&) override { }
    QStringList errors;
};

// Pumps the event loop until the condition holds; the bound only ends a failing test.
bool pumpUntil(const std::function<bool()>& done, int boundMs = 8000)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > boundMs)
            return false;
        // Sockets and timers are served only while events are processed, so sleeping here would
        // stall the exchange. The condition is tested before each round, so one that already holds
        // returns at once.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Builds the program from the terminal up: simulator, server in front of it, system, then the
// windows. SetUp returns once the parameters have been read, so a test starts with a filled image
// and a running link. The home directory and the prompter are plain members declared first, so
// they outlive the objects that use them.
class ChannelFormsInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        sim = std::make_unique<TSimTerminal>();
        sim->setEventPeriod(0);
        server = std::make_unique<TSimTcpServer>(*sim);
        QString error;
        // Port 0 lets the system pick a free one, which START below asks the server for, so
        // parallel runs do not collide.
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0, &error)) << error.toStdString();
        sys = std::make_unique<TSystem>(home.path());
        program = std::make_unique<TProgram>(*sys, prompter);
        // Has to be set before START, as the first context may arrive as soon as events are
        // pumped.
        sys->exchange.state().FLAG_CANCELED_SAVE_ALL = true; // no save prompt at the first context
        program->mainForm().show();
        sys->exchange.START({TLinkChoice::Kind::Tcp, QStringLiteral("127.0.0.1"), QString::number(server->port()), {}});
        program->mainForm().afterStart();
        sys->exchange.link().SETTIMERPOLLING(10);
        ASSERT_TRUE(pumpUntil([&] { return sys->exchange.state().FLAG_READ_PARAM; }));
    }
    void TearDown() override
    {
        // Users go before what they refer to: the windows before the system, the server before the
        // simulator. TearDown also runs after a SetUp that stopped halfway, where reset() on an
        // empty pointer does nothing.
        program.reset();
        server.reset();
        sys.reset();
        sim.reset();
    }

    Tmain_form& main() { return program->mainForm(); }
    template <class W>
    W& window(TFormId form)
    {
        // The program hands out a plain widget pointer; the cast also checks that the identifier
        // belongs to the expected window class.
        auto* w = dynamic_cast<W*>(program->window(form));
        EXPECT_NE(w, nullptr);
        return *w;
    }

    QTemporaryDir home;
    NoPrompter prompter;
    std::unique_ptr<TSimTerminal> sim;
    std::unique_ptr<TSimTcpServer> server;
    std::unique_ptr<TSystem> sys;
    std::unique_ptr<TProgram> program;
};

} // namespace

TEST_F(ChannelFormsInProgram, TheViewMenuOpensTheReceiverWhichReadsBlockAndContext)
{
    auto& form = window<Ttch_in_form>(TFormId::tch_in);
    // Brings the actions up to date with the terminal's configuration, on which this menu entry
    // depends.
    main().updateActions();
    QAction* view = main().action(QStringLiteral("aViewTchIn"));
    ASSERT_TRUE(view->isEnabled()) << "the simulated terminal uses the high-frequency channel";
    view->trigger();
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(pumpUntil([&] { return form.statusText(1) == "Прочитаны параметры модуля Tch Prm"; }));
    // The block and the context are separate reads, so the status text alone does not show that
    // the context is there; a non-zero field does.
    ASSERT_TRUE(pumpUntil([&] { return sys->image.CONTEXTPRM.AUROVENCF != 0; }));
    EXPECT_EQ(form.findChild<QLineEdit*>("edContext3")->text(), QString::number(sys->image.CONTEXTPRM.AUROVENCF));
}

// Selecting a node is enough to open its window, with no click or key press. Each window is closed
// again before the next node, and the trace names the node if a check fails.
TEST_F(ChannelFormsInProgram, TheTreeOpensEveryChannelWindow)
{
    const std::pair<const char*, TFormId> nodes[] = {
        {"ТЧ ПРМ", TFormId::tch_in},
        {"ТЧ ПРД", TFormId::tch_out},
        {"ВХ ПРД", TFormId::vh},
        {"ЦК ПРМ", TFormId::dk_in},
        {"ЦК ПРД", TFormId::dk_out},
        {"ОК ПРМ", TFormId::ok_in},
        {"ОК ПРД", TFormId::ok_out},
        {"СВЯЗЬ", TFormId::kd},
    };
    for (const auto& [text, form] : nodes) {
        SCOPED_TRACE(text);
        QTreeWidgetItem* node = main().treeNode(QString::fromUtf8(text));
        ASSERT_NE(node, nullptr);
        main().TreeView1->setCurrentItem(node);
        QWidget* w = program->window(form);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->isVisible());
        w->close();
    }
    // The optical transmitter read the block of its first page.
    auto& okOut = window<Tok_out_form>(TFormId::ok_out);
    ASSERT_TRUE(pumpUntil([&] { return okOut.statusText(1) == "Прочитаны параметры модуля OK Prd"; }));
    auto& kd = window<Tkd_form>(TFormId::kd);
    EXPECT_EQ(kd.windowTitle(), "Служба СВЯЗИ");
    ASSERT_TRUE(pumpUntil([&] { return kd.statusText(1) == "Прочитаны параметры службы связи"; }));
}
