#include "link/port_list.h"
#include "link/rs232port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <climits>
#include <unistd.h>

namespace {

constexpr qint64 ATTRIBUTE_MAX = 128; // a sysfs attribute worth showing is short
constexpr int PARENTS_LOOKED_AT = 4;  // tty port → interface → USB device, with a level to spare

// The path of a system path under root ("/dev/x" → "<root>/dev/x").
QString underRoot(const QString& root, const QString& path)
{
    return QDir::cleanPath(root + QLatin1Char('/') + path);
}

// A system path again from a path under root; empty when it lies outside.
QString outOfRoot(const QString& root, const QString& path)
{
    const QString r = QDir::cleanPath(root);
    if (r == QLatin1String("/"))
        return path;
    if (path == r)
        return QStringLiteral("/");
    if (path.startsWith(r + QLatin1Char('/')))
        return path.mid(r.size());
    return {};
}

// The target of a symbolic link as written in it; empty when it is none.
QString linkTarget(const QString& path)
{
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    return QFile::decodeName(QByteArray(buf, int(n)));
}

// A short, printable attribute of sysfs (product, manufacturer), trimmed.
QString attribute(const QString& dir, const char* name)
{
    QFile f(dir + QLatin1Char('/') + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(f.read(ATTRIBUTE_MAX));
    QString clean;
    for (const QChar c : text)
        if (c.isPrint())
            clean += c;
    return clean.simplified();
}

// "FTDI FT232R USB UART": the maker and the product of the USB device the
// tty belongs to; the driver's name for a port on no USB device.
QString describe(const QString& sysRoot, const QString& ttyDir)
{
    const QString device = QFileInfo(ttyDir + QStringLiteral("/device")).canonicalFilePath();
    if (device.isEmpty())
        return {};
    QString dir = device;
    for (int i = 0; i < PARENTS_LOOKED_AT && dir.startsWith(sysRoot); ++i) {
        const QString product = attribute(dir, "product");
        if (!product.isEmpty()) {
            const QString maker = attribute(dir, "manufacturer");
            if (maker.isEmpty() || product.contains(maker, Qt::CaseInsensitive))
                return product;
            return maker + QLatin1Char(' ') + product;
        }
        dir = QFileInfo(dir).path();
    }
    return QFileInfo(QFileInfo(device + QStringLiteral("/driver")).canonicalFilePath()).fileName();
}

} // namespace

QString TSerialPortInfo::label() const
{
    QString text = NAME;
    if (!DESCRIPTION.isEmpty())
        text += QStringLiteral(" — ") + DESCRIPTION;
    if (!BYID.isEmpty())
        text += QStringLiteral(" — ") + QFileInfo(BYID).fileName();
    return text;
}

std::vector<TSerialPortInfo> SERIALPORTS(bool check, const QString& root)
{
    const QString sysRoot = QFileInfo(underRoot(root, QStringLiteral("/sys"))).canonicalFilePath();
    const QString ttyRoot = underRoot(root, QStringLiteral("/sys/class/tty/"));
    const QStringList names =
        RS232NAMESLISTSYSTEM(check, ttyRoot + QLatin1Char('/')).split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::vector<TSerialPortInfo> ports;
    for (const QString& name : names) {
        TSerialPortInfo p;
        p.NAME = name;
        p.DEVICE = RS232LONGNAME(name);
        p.BYID = BYIDNAME(p.DEVICE, root);
        if (!sysRoot.isEmpty())
            p.DESCRIPTION = describe(sysRoot, ttyRoot + QLatin1Char('/') + name);
        ports.push_back(p);
    }
    return ports;
}

bool ISSTABLEPORTNAME(const QString& name)
{
    return name.startsWith(QLatin1String("/dev/serial/")) && name.size() > 12;
}

QString RESOLVEPORT(const QString& name, const QString& root)
{
    if (!ISSTABLEPORTNAME(name))
        return RS232LONGNAME(name);
    if (name.split(QLatin1Char('/')).contains(QLatin1String("..")))
        return {};
    const QString link = underRoot(root, name);
    const QString target = linkTarget(link);
    if (target.isEmpty())
        return {};
    // udev writes relative links ("../../ttyUSB0"); an absolute one is a
    // system path as it stands.
    QString device = target.startsWith(QLatin1Char('/'))
        ? QDir::cleanPath(target)
        : outOfRoot(root, QDir::cleanPath(QFileInfo(link).path() + QLatin1Char('/') + target));
    if (!device.startsWith(QLatin1String("/dev/")) || device.size() <= 5 || ISSTABLEPORTNAME(device))
        return {};
    return device;
}

QString BYIDNAME(const QString& device, const QString& root)
{
    if (device.startsWith(QLatin1String(SERIAL_BY_ID)))
        return device;
    const QString wanted = RS232LONGNAME(device);
    const QDir dir(underRoot(root, QLatin1String(SERIAL_BY_ID)));
    QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& entry : entries) {
        const QString name = QLatin1String(SERIAL_BY_ID) + entry;
        if (RESOLVEPORT(name, root) == wanted)
            return name;
    }
    return {};
}
