#pragma once
// The running-application table of a Linux session, kept by scanning /proc on a worker
// thread. Queries read the last finished table under a lock and never touch /proc, so asking
// whether another edition runs costs a hash lookup.
//
// Identification: a process whose executable sits in a bundle (<bundle>/bin/<exe> beside
// <bundle>/Resources/Info.json) is one of our builds, named by its Info.json, accessory. Other
// processes count only when they are the user's: the desktop-file id from the environment a
// launcher gave them, else the cgroup's "app-<id>" unit systemd put them in; their name is
// the command name. A child carrying the same id as its parent (an inherited environment, a
// shared unit) is a helper of that app and gets no id of its own, so one application is one
// entry. Without an id the policy is prohibited (no window list yet), with one regular. A
// process whose environment names another login session (XDG_SESSION_ID) is not counted.
#include "platform/workspace.h"

#include <QHash>
#include <QObject>
#include <QReadWriteLock>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

namespace platform::lnx {

class ProcWorkspace : public Workspace {
    Q_OBJECT
public:
    // Scans `procRoot` once before returning, then every `intervalMs` on a worker thread
    // (0 or less: only when refreshNow() is called). Processes outside a bundle count when
    // `uid` owns them (default: our real user id).
    explicit ProcWorkspace(QString procRoot = QStringLiteral("/proc"), int intervalMs = 2000,
                           std::optional<uint> uid = std::nullopt, QObject* parent = nullptr);
    ~ProcWorkspace() override;

    QList<RunningApp> runningApps() const override;
    QList<RunningApp> runningApps(const QString& bundleId) const override;
    bool isRunning(const QString& bundleId) const override;
    std::optional<RunningApp> app(qint64 pid) const override;
    // The desktop file's name for the id.
    std::optional<QString> applicationName(const QString& bundleId) const override;

    // Scans now, on the calling thread, and swaps the result in.
    void refreshNow();
    // Has the worker scan at once instead of at the end of its interval.
    void scanSoon();
    // From now on a question that finds the table older than `ms` scans first, on the asking
    // thread: a table kept fresh by scanSoon() on each change the window system reports needs
    // no short interval, and a question after a long quiet still gets a table as fresh as the
    // interval's would be. Negative: never (the start).
    void scanWhenAsked(int ms) { freshMs_ = ms; }
    // The table's entry for `pid` as it stands, never scanning first.
    std::optional<RunningApp> known(qint64 pid) const;

    const QString& procRoot() const { return root_; }

    // A variable's value in a NUL-separated environment block; none when it is not set.
    static std::optional<QByteArray> environValue(const QByteArray& environ, const QByteArray& name);
    // Whether a process's environment names a login session (XDG_SESSION_ID) other than `ours`;
    // never when either is unnamed.
    static bool ofAnotherSession(const QByteArray& environ, const QByteArray& ours);
    // The desktop-file id in a NUL-separated environment block (GIO_LAUNCHED_DESKTOP_FILE).
    static std::optional<QString> desktopIdFromEnviron(const QByteArray& environ);
    // The application id of the innermost "app-…" unit in /proc/<pid>/cgroup text.
    static std::optional<QString> appIdFromCgroup(const QByteArray& cgroup);

signals:
    // The table differs from the one before. Emitted on the scanning thread.
    void appsChanged();

private:
    struct Table {
        QList<RunningApp> apps; // by pid
        QHash<qint64, qsizetype> byPid;
        QHash<QString, QList<qsizetype>> byBundle;
    };
    struct OurBuild {
        std::optional<QString> bundleId;
        std::optional<QString> name;
        QString path;
    };
    // What a scan read of one process, and how to tell it is still the same process.
    struct Candidate {
        RunningApp app;
        qint64 parent = 0;
    };
    struct Seen {
        quint64 inode = 0;
        uint uid = 0;
        qint64 ctimeSec = 0, ctimeNsec = 0; // of its /proc folder
        QByteArray exe;
        Candidate candidate;
        bool counted = false; // in the table (else a process we leave out)
        bool sameProcess(const Seen& o) const
        {
            return inode == o.inode && uid == o.uid && ctimeSec == o.ctimeSec && ctimeNsec == o.ctimeNsec
                   && exe == o.exe;
        }
    };
    Table scan();
    // Scans first when scanWhenAsked() asks for it and the table is older than that.
    void keepFresh() const;

    const QString root_;
    const uint uid_;
    // Our login session (XDG_SESSION_ID); a process of another one is not counted.
    const QByteArray session_;
    mutable QReadWriteLock tableLock_;
    Table table_;
    std::mutex scanLock_;                            // one scan at a time; guards builds_
    QHash<QString, std::optional<OurBuild>> builds_; // by executable path
    QHash<qint64, Seen> seen_;                       // by pid; guarded by scanLock_
    std::condition_variable_any wake_;
    std::mutex wakeLock_;
    bool wanted_ = false; // a scan is asked for; guarded by wakeLock_
    std::atomic<int> freshMs_{-1};
    std::atomic<qint64> scannedMs_{0}; // when the last scan began, on the steady clock
    std::jthread worker_;              // last: stops before the rest goes
};

} // namespace platform::lnx
