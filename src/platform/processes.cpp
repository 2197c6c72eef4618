#include "platform/processes.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <cerrno>
#include <limits>
#include <vector>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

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

} // namespace platform
