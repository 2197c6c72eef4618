#pragma once
// Other apps' window frames on KDE's Wayland desktop, told by the compositor itself. Wayland
// gives no client the place of another's window, but KWin's scripting interface over D-Bus
// (org.kde.KWin /Scripting) runs a small script of ours inside the compositor: it sends the
// list of windows (frame, surface, process, class, caption, stacking, the active one) to this
// connection at once and again whenever a window comes, goes, moves, is raised or activated.
//
// Safe by construction: the script file is private (0600, in our runtime folder) and removed,
// the script is unloaded when this goes, every call waits a bounded time, and the reports are
// taken only from the connection that owns org.kde.KWin. Where KWin is missing or refuses,
// available() is false with the reason, said once.
#include "platform/geometry.h"

#include <QDBusConnection>
#include <QList>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>

class QThread;
class QTemporaryFile;

namespace platform::lnx {

struct KwinWindow {
    QString id;      // KWin's own id of the window
    qint64 pid = 0;  // 0 when KWin does not know it
    quint32 xid = 0; // the X window of an XWayland client; 0 for a Wayland client
    QString resourceClass;
    QString caption;
    QString desktopFile; // the desktop entry KWin matched the window to, if any
    AxRect frame;        // the window with its decorations
    AxRect surface;      // the client's own surface: what its accessibility positions count from
    int layer = 2;       // KWin's layer: 0 desktop, 1 below, 2 normal, 3 dock, 4 above, 5 and up popups
    bool active = false;
    bool minimized = false;
    bool desktop = false;
    bool operator==(const KwinWindow&) const = default;
};

class KwinFrames {
public:
    static constexpr int callMs = 3000;        // each call to KWin
    static constexpr int firstReportMs = 3000; // the script's first report after it started
    static constexpr int confirmMs = 3000;     // KWin's report that a change we asked for is made
    static inline const QString kwinService = QStringLiteral("org.kde.KWin");
    static inline const QString objectPath = QStringLiteral("/org/zephle/KwinFrames");
    static inline const QString interfaceName = QStringLiteral("org.zephle.KwinFrames");

    // Loads and starts the script on the session bus at `busAddress` (empty: this session's).
    explicit KwinFrames(const QString& busAddress = {});
    ~KwinFrames();
    KwinFrames(const KwinFrames&) = delete;
    KwinFrames& operator=(const KwinFrames&) = delete;

    // One per bus, shared by the accessibility and the window list of a desktop.
    static std::shared_ptr<KwinFrames> shared(const QString& busAddress = {});

    // Whether KWin reports frames; waits up to `waitMs` for its first report.
    bool available(int waitMs = firstReportMs) const;
    // Why it does not, once known; empty while it does or may still.
    QString why() const;
    // The windows as last reported, front to back.
    QList<KwinWindow> windows() const;
    // A Wayland client's windows (an X client's are placed on the X server), front to back.
    QList<KwinWindow> waylandWindowsOf(qint64 pid) const;
    // Reports taken so far; waits up to `waitMs` for one after `seen`.
    quint64 reports() const;
    bool waitForReport(quint64 seen, int waitMs) const;

    // Brings the window KWin knows by `id` forward (unminimized, active and raised), as the
    // user's click on it would: a one-off script of ours sets KWin's active window, and KWin's
    // next report must have it active within `waitMs`. False, with the reason in `why`, when
    // KWin reports no such window, refuses the script or leaves another window active.
    bool activate(const QString& id, QString* why = nullptr, int waitMs = confirmMs);

    // Calls `changed` on the bus's thread after each report until unwatch(); unwatch() returns
    // once a call under way has ended.
    int watch(std::function<void()> changed);
    void unwatch(int id);

    // The name KWin knows the script by, and its file (gone once the script is unloaded).
    QString scriptName() const { return pluginName_; }
    QString scriptFile() const;
    // Our connection's unique name, which the script calls.
    QString busName() const { return busName_; }

    // The script's report in its own words, checked (exposed for the tests of hostile input).
    static std::optional<QList<KwinWindow>> parse(const QByteArray& json);
    // Takes a report that came over the bus from `sender`; false when it was refused.
    bool take(const QString& sender, const QByteArray& json);

private:
    void start();
    void fail(const QString& why);
    // Takes the script out of KWin, once: as the application object goes, or when this does.
    void unload();
    static void unloadAll();
    // Runs `body` once inside KWin, with the window KWin knows by `id` as `w` (the script does
    // nothing when there is none), then waits up to `waitMs` for a report in which `done`
    // holds. The script and its file go before this returns.
    bool runOnce(const QString& id, const QString& body, const std::function<bool(const KwinWindow&)>& done, int waitMs,
                 QString* why);

    QString busAddress_;
    QString connectionName_;
    QString pluginName_;
    QString kwinOwner_;
    QString busName_;
    std::unique_ptr<QTemporaryFile> script_;
    std::unique_ptr<QThread> thread_;
    QObject* receiver_ = nullptr; // lives on thread_
    std::atomic<bool> loaded_ = false;

    mutable QMutex lock_;
    mutable QWaitCondition changed_;
    bool settled_ = false; // a report came, or the reason it never will
    QString why_;
    QList<KwinWindow> windows_;
    quint64 reports_ = 0;

    QMutex onceLock_; // one one-off script at a time

    QMutex watchLock_;
    std::map<int, std::function<void()>> watchers_;
    int nextWatch_ = 0;
};

} // namespace platform::lnx
