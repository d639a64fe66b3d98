// largon-cli: the terminal from scripts — status, the save-everything run,
// the journal, restoring and comparing configurations — on the program's
// core, without a window. Names the application as the program does, so both
// use the same home folder.
#include "cli.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("LargonLinux"));
    QCoreApplication::setOrganizationName(QStringLiteral("LargonLinux"));
    TCliEnv env = TCliEnv::system();
    return runCli(app.arguments().mid(1), env);
}
