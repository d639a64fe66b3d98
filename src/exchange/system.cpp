#include "exchange/system.h"

#include <QDir>

TSystem::TSystem(const QString& homeDir)
    : home_(homeDir)
    , access(QDir(homeDir).filePath(QStringLiteral("config.ini")))
    , exchange(image, events, decoder, access, homeDir)
{ }

QString TSystem::filesDir() const
{
    return QDir(home_).filePath(QStringLiteral("Files"));
}
