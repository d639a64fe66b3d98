/*
 * Lists folders for the tree, picks the kind of load from a file's name, and deletes or copies
 * files on disk. The functions keep no state between calls, and the delete and copy commands
 * return the text to show instead of showing it.
 */
#include "model/files_tree.h"
#include "model/archive.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

// Matches anywhere in the name and by case: "a.dat.zip" is hidden, "A.TXT" is not.
bool hidden(const QString& name, bool showXml)
{
    for (const char* ext : {".br", ".dat", ".txt", ".3Tp", ".csv"})
        if (name.contains(QLatin1String(ext)))
            return true;
    // An archive being written (".zip.part", ".zip.part2", …).
    if (name.contains(QLatin1String(".zip.part")))
        return true;
    return !showXml && name.contains(QLatin1String(".xml")) && !name.contains(QLatin1String(".zip"));
}

} // namespace

QList<TFilesEntry> FILES_ENTRIES(const QString& dir, bool showXml)
{
    QList<TFilesEntry> out;
    const QDir d(dir);
    // Two passes put folders ahead of files. The name filter covers files only, so a folder called
    // "x.dat" is listed.
    for (const QString& name : d.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::Name))
        out.append({name, true});
    for (const QString& name : d.entryList(QDir::Files | QDir::NoSymLinks, QDir::Name))
        if (!hidden(name, showXml))
            out.append({name, false});
    return out;
}

QString XML_FILES_CAPTION(bool checked)
{
    return checked ? TXT_XML_FILES_ON : TXT_XML_FILES_OFF;
}

TTreeLoad TREE_LOAD_KIND(const QString& name)
{
    if (!name.contains(QLatin1String(".zip")))
        return TTreeLoad::None;
    // Tested before "Event_", so a name holding both marks loads as parameters.
    if (name.contains(QLatin1String("Params_")))
        return TTreeLoad::Params;
    if (name.contains(QLatin1String("Event_")))
        return TTreeLoad::Events;
    return TTreeLoad::All;
}

TFileOpResult DELETE_FILES_ENTRY(const QString& root, const QString& name)
{
    const QString path = QDir(root).filePath(name);
    const QFileInfo fi(path);
    // exists() follows links and is false for a dangling one; the isSymLink test keeps such a link
    // deletable.
    if (!IS_SAFE_PATH_PART(name) || (!fi.exists() && !fi.isSymLink()))
        return {false, TXT_FILE_NOT_DELETED};
    if (fi.isDir() && !fi.isSymLink()) {
        // rmdir removes a folder only when it is empty.
        if (QDir().rmdir(path))
            return {true, {}};
        return {false, QStringLiteral("папка ") + path + QStringLiteral(" не удалена!")};
    }
    if (QFile::remove(path))
        return {true, {}};
    return {false, TXT_FILE_NOT_DELETED};
}

QString COPY_PROPOSAL(const QString& name)
{
    // "Params_1.zip.bak" still contains ".zip", so the copy stays listed and TREE_LOAD_KIND treats
    // it like the original.
    return name + QStringLiteral(".bak");
}

TFileOpResult COPY_FILES_ENTRY(const QString& source, const QString& target)
{
    const TFileOpResult failed{false, TXT_COPY_FAILED};
    const QFileInfo src(source);
    if (!src.isFile() || QFileInfo(target).absoluteFilePath() == src.absoluteFilePath())
        return failed;
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return failed;
    // Written beside the target and renamed over it when complete, so a
    // failed copy never leaves a broken file or spoils an existing one.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        return failed;
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(1 << 20);
        // An empty chunk before the end means a read error; without this test the loop could spin
        // forever.
        if (chunk.isEmpty() || out.write(chunk) != chunk.size()) {
            out.cancelWriting();
            return failed;
        }
    }
    // Nothing appears under the target name until this succeeds. An empty source skips the loop
    // and gives an empty target.
    if (!out.commit())
        return failed;
    return {true, QStringLiteral("Файл ") + src.fileName() + QStringLiteral(" скопирован в ") + target};
}
