/*
 * Finds out why a serial port cannot be opened and words it as advice for the user. An open error
 * goes in as an errno: refused access leads to the device's group and the current user, a busy
 * port to the holder named by a lock file or, without one, to a scan of /proc for processes that
 * have the device open. Two further checks work on an open descriptor, telling whether the
 * terminal is held exclusively and whether it has vanished.
 */
#include "link/port_access.h"
#include "link/rs232port.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int USERS_NAMED = 4; // enough to tell who holds a port

QString programOf(qint64 pid)
{
    // The kernel keeps the short program name here; it is empty in the result when the process has
    // ended meanwhile.
    QFile f(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.read(64)).trimmed();
}

bool alive(qint64 pid)
{
    // Signal 0 delivers nothing and only tests existence; EPERM means the process exists but
    // belongs to another user. Zero and negative values must be kept out because kill() takes them
    // as process groups, and the upper bound keeps the cast from cutting a larger number down to
    // some other pid.
    return pid > 0 && pid <= INT_MAX && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The pid a lock file holds: ten ASCII digits (the usual form) or a binary
// int (the old one); 0 when it holds neither.
qint64 lockPid(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray bytes = f.read(64);
    bool ok = false;
    // Text is tried first, so the padding blanks and the newline around the digits are trimmed;
    // only content that is not a number is considered as a binary int.
    const qint64 pid = bytes.trimmed().toLongLong(&ok);
    if (ok)
        return pid;
    if (bytes.size() == int(sizeof(int))) {
        int binary = 0;
        std::memcpy(&binary, bytes.constData(), sizeof binary);
        return binary;
    }
    return 0;
}

// The device's node with every link followed ("/dev/serial/by-id/…" → "/dev/ttyUSB0").
QString node(const QString& device)
{
    const QString path = RS232LONGNAME(device);
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // The canonical path is empty when the node does not exist, for instance after an adapter is
    // unplugged; the unresolved path then stands in.
    return canonical.isEmpty() ? path : canonical;
}

QString who(qint64 pid, const QString& program)
{
    const QString process = QStringLiteral("процесс ") + QString::number(pid);
    return program.isEmpty() ? process : program + QStringLiteral(" (") + process + QLatin1Char(')');
}

} // namespace

std::optional<TPortLock> RS232LOCKHOLDER(const QString& device, const QStringList& lockDirs)
{
    // Lock files are named after the real node, so a by-id link to /dev/ttyUSB0 must be resolved
    // first to arrive at "LCK..ttyUSB0".
    const QString tty = QFileInfo(node(device)).fileName();
    if (tty.isEmpty())
        return std::nullopt;
    for (const QString& dir : lockDirs) {
        const QString file = QDir(dir).filePath(QStringLiteral("LCK..") + tty);
        const qint64 pid = lockPid(file);
        // A lock of this very process is no obstacle, and one whose process has died is stale. A
        // missing or unreadable file yields pid 0 and is passed over here too.
        if (pid == qint64(::getpid()) || !alive(pid))
            continue;
        return TPortLock{file, pid, programOf(pid)};
    }
    return std::nullopt;
}

bool RS232HELDEXCLUSIVE(int fd)
{
#ifdef TIOCGEXCL
    int exclusive = 0;
    // False also covers a closed descriptor and a failed query, so it does not prove that the port
    // is free.
    return fd >= 0 && ::ioctl(fd, TIOCGEXCL, &exclusive) == 0 && exclusive != 0;
#else
    (void)fd;
    return false;
#endif
}

QStringList RS232PORTUSERS(const QString& device)
{
    const QString target = node(device);
    const QString self = QString::number(::getpid());
    QStringList users;
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& pid : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (pid == self || pid.isEmpty() || !pid.front().isDigit())
            continue;
        const QDir fds(proc.filePath(pid + QStringLiteral("/fd")));
        // QDir::System is needed because the links lead to device nodes, which QDir otherwise
        // leaves out. The descriptors of another user's process are normally unreadable without
        // privileges; its list is then empty and the process goes unnamed.
        for (const QString& fd : fds.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == target) {
                users << who(pid.toLongLong(), programOf(pid.toLongLong()));
                // One match is enough: a process holding the port through several descriptors is
                // named once.
                break;
            }
        }
        if (users.size() >= USERS_NAMED)
            break;
    }
    return users;
}

QString RS232GROUPNAME(gid_t gid)
{
    struct group g { };
    struct group* found = nullptr;
    char buf[4096];
    // A zero return with found still null means the group has no entry, so both are checked. The
    // name points into buf and is copied out before the buffer goes away; failing that, the number
    // serves as the name.
    if (::getgrgid_r(gid, &g, buf, sizeof buf, &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

QString RS232DEVICEGROUP(const QString& device)
{
    struct stat st { };
    // stat() follows links, so this is the group of the device itself. The empty result on failure
    // makes RS232ACCESSADVICE choose its administrator wording.
    if (::stat(QFile::encodeName(RS232LONGNAME(device)).constData(), &st) != 0)
        return {};
    return RS232GROUPNAME(st.st_gid);
}

QString RS232USERNAME()
{
    struct passwd pw { };
    struct passwd* found = nullptr;
    char buf[4096];
    // The effective user is asked for, since that is the identity file permissions are checked
    // against. USER is consulted only when the account has no readable entry, and the bare number
    // comes last.
    if (::getpwuid_r(::geteuid(), &pw, buf, sizeof buf, &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    const QString env = qEnvironmentVariable("USER");
    return env.isEmpty() ? QString::number(::geteuid()) : env;
}

QString RS232ACCESSADVICE(const QString& device, const QString& group, const QString& user)
{
    const QString port = QStringLiteral("Нет доступа к порту ") + device;
    // A device of root's group is meant for the administrator alone; the
    // serial ports' usual group is "dialout".
    if (group.isEmpty() || group == QLatin1String("root") || group == QLatin1String("0"))
        return port +
            QStringLiteral(": порт доступен только администратору. Попросите администратора "
                           "передать порт группе «dialout» и добавить вас в неё командой "
                           "«sudo usermod -aG dialout ") +
            user + QStringLiteral("», затем войдите в систему заново.");
    return port + QStringLiteral(": порт принадлежит группе «") + group + QStringLiteral("», а пользователь «") + user +
        QStringLiteral("» в неё не входит. Добавьте пользователя в группу командой «sudo usermod -aG ") + group +
        QLatin1Char(' ') + user + QStringLiteral("» и войдите в систему заново.");
}

QString RS232OPENADVICE(const QString& device, int err, const std::optional<TPortLock>& lock)
{
    const QString path = RS232LONGNAME(device);
    switch (err) {
    case EACCES:
    case EPERM:
        return RS232ACCESSADVICE(path, RS232DEVICEGROUP(path), RS232USERNAME());
    case EBUSY: {
        const QString close = QStringLiteral(". Закройте эту программу и подключитесь снова.");
        const QString busy = QStringLiteral("Порт ") + path + QStringLiteral(" занят другой программой");
        // The most specific explanation wins: the given lock names both holder and file, the /proc
        // scan only the processes. The last wording remains for a holder that neither could name.
        if (lock)
            return busy + QStringLiteral(": ") + who(lock->PID, lock->PROGRAM) + QStringLiteral(", файл блокировки ") +
                lock->FILE + close;
        const QStringList users = RS232PORTUSERS(path);
        if (!users.isEmpty())
            return busy + QStringLiteral(": ") + users.join(QStringLiteral(", ")) + close;
        return busy + QStringLiteral(", открывшей его только для себя") + close;
    }
    default:
        // An empty text tells the caller that there is no special advice for this error.
        return {};
    }
}

bool RS232TTYGONE(int fd)
{
    // A port that was never opened does not count as gone.
    if (fd < 0)
        return false;
    termios t{};
    // Reading the settings serves as a harmless probe, as it changes nothing on the line. After a
    // failure only the listed codes mean the terminal is lost; ENOTTY, for example, gives false.
    if (::tcgetattr(fd, &t) == 0)
        return false;
    return errno == EIO || errno == ENXIO || errno == ENODEV || errno == EBADF;
}
