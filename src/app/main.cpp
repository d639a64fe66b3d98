// The largon program: reads its options, creates the run's shared state and
// every window in the fixed order (the main window first), connects to the
// terminal and runs the event loop until the main window is closed.
#include "exchange/home_dirs.h"
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "ident/translations.h"
#include "ident/windows/prompter.h"
#include "largon_version.h"
#include "link/rs232port.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QRegularExpression>
#include <QTimer>
#include <cstdio>

namespace {

QStringList serialPorts()
{
    return RS232NAMESLISTSYSTEM(true).split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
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
            "Debugging aid: run these actions of the main window two seconds after start, as the menu "
            "would (comma-separated names, e.g. aViewTchIn,aViewRouter).",
            "actions"},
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
    sys.exchange.setPortList(serialPorts());
    // The windows, created once in their fixed order; they live for the whole run.
    TProgram program(sys, prompter);
    Tmain_form& mainForm = program.mainForm();
    prompter.setParent(&mainForm);

    mainForm.show();
    sys.exchange.START(*choice);
    mainForm.afterStart();

    if (p.isSet("open")) {
        const QStringList names = p.value("open").split(QLatin1Char(','), Qt::SkipEmptyParts);
        QTimer::singleShot(2000, &mainForm, [&mainForm, names] {
            for (const QString& name : names) {
                if (!mainForm.action(name.trimmed()))
                    std::fprintf(stderr, "No action %s\n", qPrintable(name));
                else
                    mainForm.runAction(name.trimmed());
            }
        });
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
