/*
 * Wires one run's shared objects together and derives their paths: "config.ini" from the settings
 * folder, "Files" from the data folder.
 */
#include "exchange/system.h"

#include <QDir>

TSystem::TSystem(const QString& homeDir) : TSystem(THomeDirs{homeDir, homeDir}) { }

TSystem::TSystem(const THomeDirs& dirs)
    : dirs_(dirs)
    , access(QDir(dirs.config).filePath(QStringLiteral("config.ini")))
    , exchange(image, events, decoder, access, dirs.config)
{ }

QString TSystem::filesDir() const
{
    return QDir(dirs_.data).filePath(QStringLiteral("Files"));
}
