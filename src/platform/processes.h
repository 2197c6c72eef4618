#pragma once
// Other processes: existence checks, the user's login shell, detached starts, the relaunch of
// the application, the polite quit of another copy and the command-line developer tools.
#include <QString>
#include <QStringList>
#include <optional>

namespace platform {

class Processes {
public:
    virtual ~Processes() = default;
    // Whether a process with this id exists (kill(pid, 0); EPERM counts as existing).
    virtual bool exists(qint64 pid) const;
    // A live process of this user, as the kernel tells of it.
    struct Info {
        // Tells two processes that had the same id apart (the kernel's start tick); 0 unknown.
        quint64 identity = 0;
        // When it started, ms since 1970, as well as the system can tell; 0 unknown.
        qint64 startedMs = 0;
        bool operator==(const Info&) const = default;
    };
    // None when no process of this user has that id: one of another user (EPERM) is not one
    // this app started, so the id was taken over; nor one that has ended and waits to be
    // reaped (a zombie). Any thread may ask.
    virtual std::optional<Info> probe(qint64 pid) const;
    // The user's login shell from the password database, else /bin/sh.
    virtual QString loginShell() const;
    // Starts a program detached from this process, with an argument list (never a shell string).
    virtual bool startDetached(const QString& program, const QStringList& args) const;

    struct Command {
        QString program;
        QStringList args;
        bool operator==(const Command&) const = default;
    };
    // The relaunch: /bin/sh waits one second, then execs `executable`. The path reaches the
    // script as its $0 and is never part of the script text, whatever characters it holds.
    static Command relaunchCommand(const QString& executable);
    // Starts the relaunch detached, so it outlives this process; false when it could not start.
    virtual bool relaunch(const QString& executable) const;

    // Asks another process to quit the way the user's session would (SIGTERM, which our builds
    // turn into an orderly quit); its answer is not awaited. False when the request could not be
    // sent.
    virtual bool requestQuit(qint64 pid) const;

    // Whether the command-line developer tools the engine leans on are installed. Our engine is
    // a native program and needs none, so on Linux they always count as installed.
    virtual bool developerToolsInstalled() const;
    // Starts the platform's installer of those tools without waiting; false when there is none
    // (Linux: nothing to install).
    virtual bool installDeveloperTools() const;
};

} // namespace platform
