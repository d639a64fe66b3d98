#pragma once
// Qt's own texts (standard buttons, input and file dialogs, the edit fields'
// context menus) in Russian, whatever the system locale says: the program's
// users always work in Russian, and an English "Cancel" beside a Russian
// question is a fault.
#include <QStringList>

class QCoreApplication;
class QTranslator;

// Folders searched for Qt's translations, in order: Qt's own translations
// folder, then "translations" beside the program.
QStringList QT_TRANSLATION_DIRS();

// Installs Qt's Russian translation into the application. Returns the
// installed translator (owned by the application), or nullptr when no
// translation file was found.
QTranslator* INSTALL_RUSSIAN_TRANSLATIONS(QCoreApplication& app);
