/*
 * Maps the settings struct to and from an INI file through QSettings, under the groups serial,
 * tcpip and timer. Reading and writing each spell out the key names, so a key renamed in one must
 * be renamed in the other, or the saved value comes back as its default.
 */
#include "link/serial_ini.h"

#include <QSettings>

namespace {

QString path(const QString& folder)
{
    return folder + QStringLiteral("/serial.ini");
}

int intKey(const QSettings& s, const QString& key, int def)
{
    bool ok = false;
    // toInt returns 0 for text such as "abc"; ok tells that apart from a real 0, which is kept.
    const int v = s.value(key, def).toInt(&ok);
    return ok ? v : def;
}

} // namespace

bool READ_SERIAL_INI(const QString& folder, TSerialIni& s)
{
    // Defaults come from a fresh struct, so nothing s held before survives the read.
    const TSerialIni d;
    const QSettings f(path(folder), QSettings::IniFormat);
    s.PORTNAME = f.value(QStringLiteral("serial/portname"), d.PORTNAME).toString();
    s.BAUD = intKey(f, QStringLiteral("serial/Baud"), d.BAUD);
    s.DATABITS = intKey(f, QStringLiteral("serial/databits"), d.DATABITS);
    s.STOPBITS = intKey(f, QStringLiteral("serial/stopbits"), d.STOPBITS);
    const QString parity = f.value(QStringLiteral("serial/parity"), QString(QChar::fromLatin1(d.PARITY))).toString();
    // Only the first character counts: "Even" gives 'E'. An empty value has no at(0) to take.
    s.PARITY = parity.isEmpty() ? d.PARITY : parity.at(0).toLatin1();
    s.HARDWAREFL = f.value(QStringLiteral("serial/hardwarefl"), d.HARDWAREFL).toBool();
    s.SOFTWAREFL = f.value(QStringLiteral("serial/softwarefl"), d.SOFTWAREFL).toBool();
    s.TCPADDR = f.value(QStringLiteral("tcpip/ipaddr"), d.TCPADDR).toString();
    s.TCPPORT = f.value(QStringLiteral("tcpip/ipport"), d.TCPPORT).toString();
    const int period = intKey(f, QStringLiteral("timer/timepolling"), d.TIME_POLLING);
    s.TIME_POLLING = period > 0 ? period : d.TIME_POLLING;
    return f.status() == QSettings::NoError;
}

bool WRITE_SERIAL_INI(const QString& folder, const TSerialIni& s)
{
    QSettings f(path(folder), QSettings::IniFormat);
    f.setValue(QStringLiteral("serial/portname"), s.PORTNAME);
    f.setValue(QStringLiteral("serial/Baud"), s.BAUD);
    f.setValue(QStringLiteral("serial/databits"), s.DATABITS);
    f.setValue(QStringLiteral("serial/stopbits"), s.STOPBITS);
    f.setValue(QStringLiteral("serial/parity"), QString(QChar::fromLatin1(s.PARITY)));
    // Booleans as 1/0, as the file has always held them.
    f.setValue(QStringLiteral("serial/hardwarefl"), s.HARDWAREFL ? 1 : 0);
    f.setValue(QStringLiteral("serial/softwarefl"), s.SOFTWAREFL ? 1 : 0);
    f.setValue(QStringLiteral("tcpip/ipaddr"), s.TCPADDR);
    f.setValue(QStringLiteral("tcpip/ipport"), s.TCPPORT);
    f.setValue(QStringLiteral("timer/timepolling"), s.TIME_POLLING);
    // Writes to disk now instead of in the destructor, so that status can report a failed write.
    f.sync();
    return f.status() == QSettings::NoError;
}
