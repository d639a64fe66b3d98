#include "exchange/home_dirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// Programs under /usr (/usr/bin, /usr/local/bin, ...) are installed ones: they
// never write next to themselves, not even when run by root, who may.
bool isInstalledPlace(const QString& cleanDir)
{
    return cleanDir == QStringLiteral("/usr") || cleanDir.startsWith(QStringLiteral("/usr/"));
}

// Empty when the base is unknown (no home folder), never a folder at the root.
QString under(const QString& base, const QString& name)
{
    return base.isEmpty() ? QString() : QDir::cleanPath(base + QLatin1Char('/') + name);
}

} // namespace

THomeDirs chooseHomeDirs(const THomePlaces& p)
{
    if (!p.homeOption.isEmpty()) {
        const QString home = QDir::cleanPath(QDir(p.currentDir).absoluteFilePath(p.homeOption));
        return {home, home};
    }
    const QString program = QDir::cleanPath(p.programDir);
    if (p.programDirWritable && !isInstalledPlace(program))
        return {program, program};
    const QString app = QString::fromLatin1(HOME_APP_FOLDER);
    return {under(p.userConfigBase, app), under(p.userDataBase, app)};
}

THomePlaces homePlacesOfThisRun(const QString& homeOption)
{
    THomePlaces p;
    p.homeOption = homeOption;
    p.currentDir = QDir::currentPath();
    p.programDir = QCoreApplication::applicationDirPath();
    p.programDirWritable = QFileInfo(p.programDir).isWritable();
    p.userConfigBase = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    p.userDataBase = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return p;
}

QString makeHomeDirs(const THomeDirs& dirs)
{
    for (const QString& dir : {dirs.config, dirs.data}) {
        if (dir.isEmpty())
            return QStringLiteral("The user's home folder is unknown; name a folder with --home");
        if (!QDir().mkpath(dir))
            return QStringLiteral("Cannot create the folder %1").arg(dir);
    }
    return {};
}
