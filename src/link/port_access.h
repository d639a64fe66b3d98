#pragma once
// Why a serial port cannot be had, told so that the user can act on it: the
// group a device belongs to when the system refuses access, and who holds a
// port that is in use (a UUCP lock file in /run/lock, an exclusive open). A
// port held by another program is never taken from it. And whether the tty
// behind an open descriptor has gone (an unplugged adapter).
#include <QString>
#include <QStringList>
#include <optional>
#include <sys/types.h>

// The folders other programs keep their UUCP lock files in ("LCK..ttyUSB0").
inline const QStringList RS232LOCKDIRS = {QStringLiteral("/run/lock"), QStringLiteral("/var/lock")};

struct TPortLock {
    QString FILE;    // "/run/lock/LCK..ttyUSB0"
    qint64 PID = 0;  // the process that wrote it
    QString PROGRAM; // its name ("minicom"); empty when it cannot be read
};

// A lock file of the device's tty in one of the folders, written by a process
// that still lives and is not this one. Stale files (the process is gone) and
// unreadable ones do not count.
std::optional<TPortLock> RS232LOCKHOLDER(const QString& device, const QStringList& lockDirs = RS232LOCKDIRS);
// Another open of the tty behind fd has made it exclusive (TIOCEXCL). The
// kernel lets root open such a tty all the same; asking keeps us from taking
// it. False when the kernel cannot tell.
bool RS232HELDEXCLUSIVE(int fd);
// Other processes that have the device open: "minicom (процесс 1234)". Only
// the processes this user may look at are seen.
QStringList RS232PORTUSERS(const QString& device);
// The Russian explanation of an open of the device refused with err: EACCES
// names the group that owns the device and how to join it; EBUSY names who
// holds the port. Empty for other errors.
QString RS232OPENADVICE(const QString& device, int err, const std::optional<TPortLock>& lock = std::nullopt);
// The advice for EACCES, for a device of that group and that user.
QString RS232ACCESSADVICE(const QString& device, const QString& group, const QString& user);
// The name of a group, of the device's group, and of this program's user.
QString RS232GROUPNAME(gid_t gid);
QString RS232DEVICEGROUP(const QString& device);
QString RS232USERNAME();
// The tty behind fd has been hung up or has gone (unplugged adapter, closed
// pseudo-terminal master): its settings can no longer be read.
bool RS232TTYGONE(int fd);
