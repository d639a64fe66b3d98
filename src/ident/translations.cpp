/*
 * Installs the first qtbase_ru translation that loads from the folders of QT_TRANSLATION_DIRS,
 * tried in order; a later folder matters only when the earlier one fails.
 */
#include "ident/translations.h"
#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

QStringList QT_TRANSLATION_DIRS()
{
    // applicationDirPath needs a QCoreApplication, so one must exist before this is called.
    return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

QTranslator* INSTALL_RUSSIAN_TRANSLATIONS(QCoreApplication& app)
{
    auto* translator = new QTranslator(&app);
    for (const QString& dir : QT_TRANSLATION_DIRS()) {
        // Loaded by file name, not by the system's UI languages.
        if (translator->load(QStringLiteral("qtbase_ru"), dir) && QCoreApplication::installTranslator(translator))
            return translator;
    }
    delete translator;
    return nullptr;
}
