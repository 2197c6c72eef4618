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
