// Feeds arbitrary bytes to the archive loader as a zip file found under
// "Files/": it is unpacked into a fresh folder and every block file of a
// configuration is laid over the device image, as loading an archive does.
// Whatever the archive holds, nothing may appear outside the root and the
// unpacked folder must go away again.
#include "model/archive.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir root;
    static const QString files = GETFILEPATH(root.path());
    QDir().mkpath(files);
    const QString archive = files + QStringLiteral("Params_fuzz.zip");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            __builtin_trap();
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }

    TDeviceImage image;
    TListing listing;
    const TUnpacked u = UNPACK_TO_FRESH_FOLDER(archive, files);
    if (u.ok()) {
        LOAD_PARAM_FOLDER(image, listing, u.folder, [](const QString& key, int slot) {
            if (key.isEmpty() || slot < -1)
                __builtin_trap();
        });
        // A routing count that passed must be one the routing table can hold.
        if (image.ROUTER.COUNT < 0 || size_t(image.ROUTER.COUNT) > image.ROUTER.BUF.size())
            __builtin_trap();
        if (!REMOVE_UNPACKED(u))
            __builtin_trap();
    } else if (!u.container.isEmpty()) {
        __builtin_trap();
    }
    QFile::remove(archive);
    // Only "Files" may be left in the root, and nothing in it.
    if (QDir(root.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size() != 1 ||
        !QDir(files).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty())
        __builtin_trap();
    return 0;
}
