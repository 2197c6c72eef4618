#pragma once
// Other processes: existence checks, the user's login shell, detached starts.
#include <QString>
#include <QStringList>

namespace platform {

class Processes {
public:
    virtual ~Processes() = default;
    // Whether a process with this id exists (kill(pid, 0); EPERM counts as existing).
    virtual bool exists(qint64 pid) const;
    // The user's login shell from the password database, else /bin/sh.
    virtual QString loginShell() const;
    // Starts a program detached from this process, with an argument list (never a shell string).
    virtual bool startDetached(const QString& program, const QStringList& args) const;
};

} // namespace platform
