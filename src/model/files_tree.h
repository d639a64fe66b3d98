#pragma once
// The rules of the "Files" branch of the main window's tree: which entries
// of the file root it lists, what its pop-up commands do to them, and the
// texts they show. The tree itself only shows what these return.
#include <QList>
#include <QString>

inline const QString FILES_PLACEHOLDER = QStringLiteral("пусто");
inline const QString TXT_XML_FILES_ON = QStringLiteral("ZIP + XML файлы");
inline const QString TXT_XML_FILES_OFF = QStringLiteral("ZIP файлы");
inline const QString TXT_COPY_TITLE = QStringLiteral("Сохранение ZIP файла");
inline const QString TXT_COPY_FAILED = QStringLiteral("Копирование не удалось");
inline const QString TXT_FILE_NOT_DELETED = QStringLiteral("файл не удалён!");

// One child of a "Files" node. A folder gets one placeholder child
// ("пусто") and is filled when it is opened.
struct TFilesEntry {
    QString name;
    bool folder = false;
    friend bool operator==(const TFilesEntry&, const TFilesEntry&) = default;
};

// The entries of a folder of the file root: its sub-folders, then its
// files, each sorted by name. Files whose names contain ".br", ".dat",
// ".txt", ".3Tp" or ".csv" are left out, as are archives still being
// written (".part"); names with ".xml" and without ".zip" only with showXml.
// Links are not listed, so no command acts through one.
QList<TFilesEntry> FILES_ENTRIES(const QString& dir, bool showXml);

// The caption of the pmXmlFiles item for its check mark.
QString XML_FILES_CAPTION(bool checked);

// What pmTreeLoadFile (or a drop) does with a file of the branch.
enum class TTreeLoad { None, Params, Events, All };
TTreeLoad TREE_LOAD_KIND(const QString& name);

struct TFileOpResult {
    bool ok = false;
    QString message; // the text shown; empty when nothing is to be shown
};

// pmDelTreeNode on a direct child of the file root: a folder is removed only
// when empty ("папка " + path + " не удалена!" otherwise), a file is
// deleted ("файл не удалён!" when it cannot be). A name that is not one
// plain entry of the root is refused.
TFileOpResult DELETE_FILES_ENTRY(const QString& root, const QString& name);

// pmTreeCopyFile: the name proposed in the save dialog.
QString COPY_PROPOSAL(const QString& name);
// Copies source to target ("Файл " + name + " скопирован в " + target;
// "Копирование не удалось" on failure). The target appears only when the
// copy is complete; a copy onto the source itself is refused.
TFileOpResult COPY_FILES_ENTRY(const QString& source, const QString& target);
