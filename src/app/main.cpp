// The largon program: reads its options, creates the run's shared state and
// every window in the fixed order (the main window first), connects to the
// terminal and runs the event loop until the main window is closed. SIGTERM,
// SIGINT and SIGHUP close the main window as the user would, so the port is
// closed and "config.ini" and "serial.ini" are written; a session that ends
// has both files written when it asks the program to save its data.
#include "exchange/connection.h"
#include "exchange/home_dirs.h"
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "ident/translations.h"
#include "ident/windows/prompter.h"
#include "largon_version.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTabWidget>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The signals that end the program in order. The handler only writes a byte
// into a socket pair; the event loop reads it and closes the main window.
int signalPair[2] = {-1, -1};
constexpr int ENDING_SIGNALS[] = {SIGTERM, SIGINT, SIGHUP};

void onEndingSignal(int)
{
    const int saved = errno;
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signalPair[1], &c, 1); // a full pair already holds a wake-up
    errno = saved;
}

// Calls end on the event loop when one of the ending signals arrives; false
// when the socket pair or a handler could not be set up.
bool watchEndingSignals(QObject* context, const std::function<void()>& end)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, signalPair) != 0)
        return false;
    auto* notifier = new QSocketNotifier(signalPair[0], QSocketNotifier::Read, context);
    QObject::connect(notifier, &QSocketNotifier::activated, context, [end] {
        char buf[16];
        while (::read(signalPair[0], buf, sizeof buf) > 0) { }
        end();
    });
    struct sigaction sa { };
    sa.sa_handler = onEndingSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (const int sig : ENDING_SIGNALS)
        if (::sigaction(sig, &sa, nullptr) != 0)
            return false;
    return true;
}

void nameTheProgram()
{
    QCoreApplication::setApplicationName(QStringLiteral("LargonLinux"));
    QCoreApplication::setOrganizationName(QStringLiteral("LargonLinux"));
    QCoreApplication::setApplicationVersion(QStringLiteral(LARGON_VERSION));
}

void describeOptions(QCommandLineParser& p)
{
    p.setApplicationDescription(
        QStringLiteral("Configures and monitors the communication terminal over a serial port or TCP."));
    p.addHelpOption();
    p.addVersionOption();
    p.addOptions({
        {"tcp", "Connect over TCP to HOST:PORT for this run (e.g. 127.0.0.1:7778).", "host:port"},
        {"port", "Connect to the serial port DEVICE for this run (e.g. ttyUSB0 or /dev/ttyUSB0).", "device"},
        {"home",
            "The folder holding config.ini, serial.ini and Files/. By default a copy run from a folder it "
            "may write (its build tree) keeps them there; an installed copy keeps config.ini and serial.ini "
            "in ~/.config/LargonLinux and Files/ in ~/.local/share/LargonLinux.",
            "dir"},
        {"screenshot",
            "Debugging aid: save a picture of the main window to FILE after SECONDS "
            "(--screenshot-delay, default 5) and quit.",
            "file"},
        {"screenshot-delay", "Seconds before --screenshot is taken.", "seconds", "5"},
        {"open",
            "Debugging aid: steps run 1.5 s apart from two seconds after start (comma-separated): an action "
            "of the main window as the menu would run it (aViewTchIn), WINDOW/NAME to trigger an action or "
            "press a button of an open window named by its object name or title (bmk_context_form/pan_slot1), "
            "WINDOW/TABS=N to show a page.",
            "steps"},
    });
}

// "--help" and "--version" only print: they must work where there is no
// display (a terminal over ssh, the packaging step that writes the manual
// page), so they are answered before the windowing system is touched.
bool onlyPrints(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--")
            break;
        if (a == "-h" || a == "-?" || a == "--help" || a == "--help-all" || a == "-v" || a == "--version")
            return true;
    }
    return false;
}

// One step of --open (see its help text); false when it names nothing.
bool runOpenStep(Tmain_form& mainForm, const QString& step)
{
    const qsizetype slash = step.indexOf(QLatin1Char('/'));
    if (slash < 0) {
        if (!mainForm.action(step))
            return false;
        mainForm.runAction(step);
        return true;
    }
    const QString window = step.left(slash);
    QString name = step.mid(slash + 1);
    int page = -1;
    if (const qsizetype eq = name.indexOf(QLatin1Char('=')); eq >= 0) {
        page = name.mid(eq + 1).toInt();
        name = name.left(eq);
    }
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if ((top->objectName() != window && top->windowTitle() != window) || !top->isVisible())
            continue;
        if (auto* tabs = top->findChild<QTabWidget*>(name); tabs && page >= 0) {
            tabs->setCurrentIndex(page);
            return true;
        }
        if (auto* a = top->findChild<QAction*>(name)) {
            a->trigger();
            return true;
        }
        if (auto* b = top->findChild<QAbstractButton*>(name)) {
            b->click();
            return true;
        }
    }
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (onlyPrints(argc, argv)) {
        QCoreApplication app(argc, argv);
        nameTheProgram();
        QCommandLineParser p;
        describeOptions(p);
        p.process(app); // prints and exits
        return 0;
    }
    // Qt's own dialogs everywhere, never the desktop's: those speak the
    // system's language, and the program's users always want Russian.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    if (!INSTALL_RUSSIAN_TRANSLATIONS(app))
        std::fprintf(stderr,
            "Qt's Russian translation (qtbase_ru.qm) was not found; "
            "standard buttons and dialogs stay in English\n");
    nameTheProgram();
    // The desktop matches the windows to the menu entry (and its icon) by this name.
    QGuiApplication::setDesktopFileName(QStringLiteral("largonlinux"));

    QCommandLineParser p;
    describeOptions(p);
    p.process(app);

    QString error;
    const auto choice = parseLinkChoice(app.arguments(), &error);
    if (!choice) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const THomeDirs dirs = chooseHomeDirs(homePlacesOfThisRun(p.value("home")));
    if (const QString failed = makeHomeDirs(dirs); !failed.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(failed));
        return 2;
    }

    TSystem sys(dirs);
    TDialogPrompter prompter;
    sys.exchange.connection().scanPorts();
    // The windows, created once in their fixed order; they live for the whole run.
    TProgram program(sys, prompter);
    Tmain_form& mainForm = program.mainForm();
    prompter.setParent(&mainForm);

    // Ending by a signal is closing the main window: the port is closed and
    // the settings written. A question open meanwhile is answered "no" (its
    // safe answer), so that its loop ends too.
    bool ending = false;
    const auto end = [&mainForm, &ending] {
        ending = true;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible())
                dialog->reject();
        mainForm.close();
        QCoreApplication::quit();
    };
    if (!watchEndingSignals(&mainForm, end))
        std::fprintf(stderr, "Signal handling could not be set up; ending by a signal will not save settings\n");
    // The session ends: the settings are written at once, for the session
    // may end the program without asking again; when it does ask, the
    // program ends as if its window were closed.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &mainForm,
        [&sys](QSessionManager&) { sys.exchange.connection().SAVE_SETTINGS(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &mainForm, [&mainForm] { mainForm.close(); });

    mainForm.show();
    sys.exchange.START(*choice);
    mainForm.afterStart();
    // A signal that came while the start showed a message: the main loop is not run.
    if (ending)
        return 0;

    if (p.isSet("open")) {
        // One step every 1.5 s from two seconds after start, so each window
        // has read its blocks before the next step acts on it.
        const QStringList steps = p.value("open").split(QLatin1Char(','), Qt::SkipEmptyParts);
        for (qsizetype i = 0; i < steps.size(); ++i) {
            const QString step = steps[i].trimmed();
            QTimer::singleShot(2000 + 1500 * int(i), &mainForm, [&mainForm, step] {
                if (!runOpenStep(mainForm, step))
                    std::fprintf(stderr, "--open: nothing to do for %s\n", qPrintable(step));
            });
        }
    }
    if (p.isSet("screenshot")) {
        const QString file = p.value("screenshot");
        QTimer::singleShot(p.value("screenshot-delay").toInt() * 1000, &mainForm, [&mainForm, file] {
            if (!mainForm.grab().save(file))
                std::fprintf(stderr, "Cannot write %s\n", qPrintable(file));
            mainForm.close();
        });
    }
    return app.exec();
}
