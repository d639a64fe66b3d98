// The largon program: reads its options, creates the run's shared state and
// every window in the fixed order (the main window first), connects to the
// terminal and runs the event loop until the main window is closed.
#include "exchange/system.h"
#include "exchange/windows/main_form.h"
#include "exchange/windows/program.h"
#include "ident/translations.h"
#include "ident/windows/prompter.h"
#include "link/rs232port.h"
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <cstdio>

namespace {

// The folder with "config.ini", "serial.ini" and "Files/": the program's own
// folder when it may be written, else the user's configuration folder.
QString defaultHome()
{
    const QString dir = QCoreApplication::applicationDirPath();
    if (QFileInfo(dir).isWritable())
        return dir;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
}

QStringList serialPorts()
{
    return RS232NAMESLISTSYSTEM(true).split(QRegularExpression(QStringLiteral("[\\s,;]+")), Qt::SkipEmptyParts);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt's own dialogs everywhere, never the desktop's: those speak the
    // system's language, and the program's users always want Russian.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    QApplication app(argc, argv);
    if (!INSTALL_RUSSIAN_TRANSLATIONS(app))
        std::fprintf(stderr,
            "Qt's Russian translation (qtbase_ru.qm) was not found; "
            "standard buttons and dialogs stay in English\n");
    QApplication::setApplicationName(QStringLiteral("LargonLinux"));
    QApplication::setOrganizationName(QStringLiteral("LargonLinux"));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Configures and monitors the communication terminal over a serial port or TCP."));
    p.addHelpOption();
    p.addOptions({
        {"tcp", "Connect over TCP to HOST:PORT for this run (e.g. 127.0.0.1:7778).", "host:port"},
        {"port", "Connect to the serial port DEVICE for this run (e.g. ttyUSB0 or /dev/ttyUSB0).", "device"},
        {"home",
            "The folder holding config.ini, serial.ini and Files/ (default: the program's "
            "folder when writable, else the user's configuration folder).",
            "dir"},
        {"screenshot",
            "Debugging aid: save a picture of the main window to FILE after SECONDS "
            "(--screenshot-delay, default 5) and quit.",
            "file"},
        {"screenshot-delay", "Seconds before --screenshot is taken.", "seconds", "5"},
    });
    p.process(app);

    QString error;
    const auto choice = parseLinkChoice(app.arguments(), &error);
    if (!choice) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 2;
    }
    const QString home = p.isSet("home") ? p.value("home") : defaultHome();
    if (!QDir().mkpath(home)) {
        std::fprintf(stderr, "Cannot create the folder %s\n", qPrintable(home));
        return 2;
    }

    TSystem sys(QDir(home).absolutePath());
    TDialogPrompter prompter;
    sys.exchange.setPortList(serialPorts());
    // The windows, created once in their fixed order; they live for the whole run.
    TProgram program(sys, prompter);
    Tmain_form& mainForm = program.mainForm();
    prompter.setParent(&mainForm);

    mainForm.show();
    sys.exchange.START(*choice);
    mainForm.afterStart();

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
