#include "platform/processes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <limits>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>
#include <vector>

namespace platform {

bool Processes::exists(qint64 pid) const
{
    // 0 and negative ids name process groups to kill(), never one process.
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max()))
        return false;
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::optional<Processes::Info> Processes::probe(qint64 pid) const
{
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max()) || ::kill(pid_t(pid), 0) != 0)
        return std::nullopt;
    Info info;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return info;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks and parentheses; the fields after its last ")" do not.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return info;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state is field 3 of the whole line, starttime field 22.
    // A process killed but not yet reaped by its parent (a zombie) still answers kill(pid, 0),
    // yet it has ended: nothing of it runs any more, and it holds nothing.
    if (!fields.isEmpty() && (fields[0] == "Z" || fields[0] == "X" || fields[0] == "x"))
        return std::nullopt;
    if (fields.size() < 20)
        return info;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    if (!ok)
        return info;
    info.identity = ticks;
    static const qint64 bootSeconds = [] {
        QFile f(QStringLiteral("/proc/stat"));
        if (!f.open(QIODevice::ReadOnly))
            return qint64(0);
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("btime "))
                return l.mid(6).trimmed().toLongLong();
        return qint64(0);
    }();
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (bootSeconds > 0 && hz > 0)
        info.startedMs = bootSeconds * 1000 + qint64(ticks * 1000 / quint64(hz));
    return info;
}

QString Processes::loginShell() const
{
    const QString fallback = QStringLiteral("/bin/sh");
    // The reentrant form: any thread may ask.
    passwd entry{};
    passwd* pw = nullptr;
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? size_t(size) : 16384);
    while (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &pw) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    if (!pw || !pw->pw_shell || !*pw->pw_shell)
        return fallback;
    const QString shell = QFile::decodeName(pw->pw_shell);
    const QFileInfo fi(shell);
    if (!fi.isAbsolute() || !fi.isFile() || !fi.isExecutable())
        return fallback;
    return shell;
}

bool Processes::startDetached(const QString& program, const QStringList& args) const
{
    return QProcess::startDetached(program, args);
}

Processes::Command Processes::relaunchCommand(const QString& executable)
{
    // A constant script: the path is an argument, so quotes, blanks or $(...) in it stay text.
    return {QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("sleep 1; exec \"$0\""), executable}};
}

bool Processes::relaunch(const QString& executable) const
{
    // Absolute only: a bare name would be looked up along PATH, and a leading "-" read as an option.
    if (!QDir::isAbsolutePath(executable))
        return false;
    const Command c = relaunchCommand(executable);
    return startDetached(c.program, c.args);
}

bool Processes::requestQuit(qint64 pid) const
{
    // Never a group or broadcast id, and never ourselves.
    if (pid <= 0 || pid > qint64(std::numeric_limits<pid_t>::max()) || pid == qint64(::getpid()))
        return false;
    return ::kill(pid_t(pid), SIGTERM) == 0;
}

bool Processes::developerToolsInstalled() const { return true; }

bool Processes::installDeveloperTools() const { return false; }

} // namespace platform
