/*
 * Turns a parameter archive into a filled device image plus the list of block files laid over it.
 * The loader calls back once per block with its key and slot, and the result carries that list in
 * loading order. The first check that fails puts its reason in the error text and returns with ok
 * still false, so callers must test ok before using the image.
 */
#include "cli_archive.h"

#include "model/archive.h"
#include "model/device_image.h"

#include <QFileInfo>
#include <QTemporaryDir>

TLoadedArchive LOAD_ARCHIVE_IMAGE(const QString& archive, TDeviceImage& d, TListing& listing)
{
    TLoadedArchive out;
    if (!QFileInfo(archive).isFile()) {
        out.error = QStringLiteral("нет файла ") + archive;
        return out;
    }
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        out.error = QStringLiteral("не создаётся временная папка: ") + scratch.errorString();
        return out;
    }
    const TParamLoadResult r =
        LOAD_PARAM_ARCHIVE(d, listing, archive, scratch.path(), [&out](const QString& key, int slot) {
            out.blocks.append({key, slot});
        });
    // Tested before done, so an archive without parameters gets its own message and is not
    // reported as damaged.
    if (r.texts.errorBox == TXT_NO_PARAMS) {
        out.error = QStringLiteral("архив не содержит параметров: ") + archive;
        return out;
    }
    if (!r.done) {
        out.error = QStringLiteral("архив повреждён: ") + archive;
        if (!r.unpacked.zip.message.isEmpty())
            out.error += QStringLiteral(" (") + r.unpacked.zip.message + QLatin1Char(')');
        return out;
    }
    if (!r.load.ok()) {
        out.error = QStringLiteral("архив повреждён: нет блоков или их размер неверен: ") + r.load.failureText();
        return out;
    }
    // The listing names the front panel's version from the byte the status
    // batch keeps; an archive has it in its version block.
    d.VERS_PO_PUI = d.REVPUI.VER;
    out.ok = true;
    return out;
}
