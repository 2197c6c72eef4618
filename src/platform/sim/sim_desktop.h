#pragma once
// A whole desktop in memory: applications with windows and element trees, z-order and focus,
// latency and hung applications, permissions and how each request is answered, pasteboards,
// keys, the user's input, captures drawn as wireframes, and a record of every effect the
// application had on it. desktop() hands out the platform::Desktop whose facilities all read
// and change this one model; tests drive it with activate, type, key, flags, click, grant,
// copy, setHung and advance.
#include "platform/facilities.h"
#include "platform/sim/sim_clock.h"
#include "platform/sim/sim_hotkeys.h"
#include "platform/sim/sim_model.h"
#include "platform/sim/sim_privacy.h"

#include <QFile>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPointer>
#include <QTemporaryDir>
#include <QUrl>
#include <QWindow>
#include <memory>
#include <mutex>

namespace platform::sim {

class SimDialogs;

class SimDesktop : public std::enable_shared_from_this<SimDesktop> {
public:
    // The built-in scene: one 1440 × 900 screen, everything granted, no other applications.
    static std::shared_ptr<SimDesktop> builtIn(std::shared_ptr<Clock> clock = {});
    // A scene file; none with `reason` set when it cannot be used.
    static std::shared_ptr<SimDesktop> load(const QString& path, QString* reason, std::shared_ptr<Clock> clock = {});
    // A scene given as JSON, its relative paths taken from `baseDir`.
    static std::shared_ptr<SimDesktop> fromScene(const QJsonObject& scene, const QString& baseDir, QString* reason,
                                                 std::shared_ptr<Clock> clock = {});
    ~SimDesktop();

    // The desktop over this model, made once.
    std::shared_ptr<Desktop> desktop();
    Clock& clock() const { return *clock_; }
    // The manual clock when the desktop runs on one, else null.
    ManualClock* manualClock() const { return dynamic_cast<ManualClock*>(clock_.get()); }

    // The user.
    void activate(const QString& bundleId); // brings the app to the front at once
    void activateSelf();                    // the user clicks one of our own windows
    void type(const QString& text);         // into the focused element of the front app
    void key(int macKeyCode, quint64 flags = 0);
    void flags(quint64 mask);
    // A left click at a point; answers the element it hit (null when none, or our own window).
    AxElement click(AxPoint point);
    // A press at `from`, a drag to `to` and a release there, delivered to our own window under
    // `from` as its mouse events; false when none of ours is there.
    bool drag(AxPoint from, AxPoint to);
    void grant(Permission p, bool granted = true);
    void copy(const QString& text); // another application copies text
    void copyItems(const QList<PasteboardItem>& items);
    void setHung(qint64 pid, bool hung);
    // Whether posted keys reach the apps as typed (as on X11) or need an approval first (as on
    // a Wayland session).
    void setKeysReachApps(bool reach) { keysReachApps_ = reach; }
    // Whether the app's elements give places on the screen, as on X11, or within its window
    // only, as a Wayland client's do.
    void setPlacesOnScreen(qint64 pid, bool onScreen);
    bool placesOnScreen(qint64 pid) const;
    bool keysReachApps() const { return keysReachApps_; }
    // The user drags a window of `pid` by (dx, dy): it and every element in it move.
    void moveWindow(qint64 pid, quint64 number, double dx, double dy);
    void wake();
    // Moves the manual clock on (no effect on the real clock).
    void advance(double seconds);

    // Reading the model.
    QList<SimApp> apps() const;
    std::optional<SimApp> app(qint64 pid) const;
    std::optional<SimApp> app(const QString& bundleId) const;
    std::optional<SimElement> element(quint64 id) const;
    std::optional<SimElement> element(const AxElement& e) const;
    std::optional<qint64> frontmostPid() const;
    // The element of `pid` with this scene id or this role and (optional) description/title.
    AxElement find(qint64 pid, const QString& role, const QString& label = {}) const;
    AxElement elementFor(quint64 id) const;
    QList<QJsonObject> record() const;
    QString recordPath() const { return recordPath_; }
    SimPrivacy& privacy() const { return *privacy_; }
    // The desktop's shortcuts, where no app may watch the keys (a Wayland desktop's portal).
    SimHotkeys& shortcuts() const { return *shortcuts_; }
    SimDialogs& dialogs() const;
    // The picture of `area` as a capture would see it.
    QImage picture(const AxRect& area) const;
    QString root() const { return root_; }
    qint64 selfPid() const { return selfPid_; }

    // Effects and requests from the facilities.
    void note(const QString& effect, QJsonObject fields = {});
    // Runs one accessibility request: trust, the process, a hung app and latency first.
    AxResult request(const AxElement& e, const std::function<AxResult()>& answer);
    AxResult read(const AxElement& e, const QString& name);
    int write(const AxElement& e, const QString& name, const AxValue& v);
    int press(const AxElement& e, const QString& action);
    AxResult hitTest(const AxElement& app, AxPoint p);
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {});
    bool postKey(const KeyEvent& e);
    bool requestActivation(qint64 pid);
    bool openUrl(const QUrl& url);
    // Whether an app takes links of `scheme`: as the scene's "links" says, else yes.
    bool takesLinks(const QString& scheme) const;
    QList<WindowInfo> windowList() const;
    void noteOwnWindow(QWindow* w);
    // Whether our window with this number lets the mouse through to what is under it.
    bool passesClicks(quint64 number) const;
    void emitGlobal(const InputEvent& e);
    std::optional<MonitorToken> addGlobal(quint64 mask, std::function<void(const InputEvent&)> handler);
    void removeGlobal(MonitorToken token);
    Pasteboard& general() const;
    AxPoint pointer() const { return pointer_; }
    QList<ScreenInfo> screenInfos() const { return screens_; }

    struct Identity {
        QString os = QStringLiteral("macOS"), version = QStringLiteral("14.5");
        int major = 14;
        QString host = QStringLiteral("Simulated Mac"), user = QStringLiteral("Sim User");
        QString shell = QStringLiteral("/bin/zsh");
        bool developerTools = true;
        int location = 0, calendar = 0;
        QString mail = QStringLiteral("unasked");
        Answer calendarAnswer{Answer::deny, 0};
        std::optional<GeoFix> fix;
        std::optional<Placemark> place;
        int cloudStatus = 3;
        QString cloudFail; // "zone" or "record": that save fails though the account is there
        QStringList addresses{QStringLiteral("127.0.0.1")};
        QStringList interfaces{QStringLiteral("en0")};
    };
    const Identity& identity() const { return identity_; }
    // The iCloud account from now on: its status, and which save fails ("zone", "record", none).
    void setCloud(int status, const QString& fail = {})
    {
        identity_.cloudStatus = status;
        identity_.cloudFail = fail;
    }

private:
    explicit SimDesktop(std::shared_ptr<Clock> clock);
    bool loadScene(const QJsonObject& scene, const QString& baseDir, QString* reason);
    bool loadApp(const QJsonObject& a, const QString& baseDir, QString* reason);
    bool loadScript(const QJsonArray& steps, QString* reason);
    std::shared_ptr<Desktop> buildDesktop();
    std::shared_ptr<Pasteboard> makeGeneral();

    // Templates and trees.
    quint64 add(SimElement e, quint64 parent);
    SimWindow& addWindow(SimApp& app, const QString& title, const AxRect& frame);
    void buildClaude(SimApp& app, const QJsonObject& options);
    void buildBrowser(SimApp& app, const QJsonArray& windows);
    void buildDock(SimApp& app, const QJsonArray& items);
    bool buildTree(SimApp& app, quint64 window, quint64 parent, const QJsonArray& elements, QString* reason);
    quint64 menu(SimApp& app, quint64 parent, const QString& title, const QJsonArray& items);
    // An AXMenu under `parent` holding the items; an item with "submenu" opens one of its own.
    void menuItems(SimApp& app, quint64 parent, const QJsonArray& items);

    // Rules.
    SimApp* appLocked(qint64 pid);
    SimElement* elementLocked(quint64 id);
    QList<const SimWindow*> zOrderLocked() const;
    quint64 deepestAt(quint64 element, AxPoint p) const;
    void focusLocked(SimApp& app, quint64 element);
    // `announce`: the change is signalled (a scene's starting front app is not).
    void bringToFrontLocked(SimApp& app, bool announce = true);
    void runActions(SimApp& app, const QList<SimAction>& actions);
    void pasteInto(SimApp& app);
    void sendMessage(SimApp& app);
    void typeInto(SimApp& app, const QString& text);
    void backspace(SimApp& app);
    void later(SimDelay delay, std::function<void()> fn);
    AxValue valueOf(const SimElement& e, const QString& name, int* error) const;
    AxElement axFor(qint64 pid, quint64 node, double timeout) const;
    void userKey(int code, quint64 flags, const QString& chars);
    void emitActivated(const RunningApp& app);
    bool isText(const SimElement& e) const;

    std::shared_ptr<Clock> clock_;
    mutable std::recursive_mutex lock_;
    QHash<qint64, SimApp> apps_;
    QList<qint64> appOrder_;
    QHash<quint64, SimElement> elements_;
    QHash<quint64, SimWindow> windows_;
    QHash<QString, quint64> keys_; // scene ids
    quint64 nextElement_ = 1;
    quint64 nextWindow_ = 100;
    qint64 recency_ = 0;
    std::optional<qint64> front_;
    qint64 selfPid_ = 0;
    AxPoint pointer_;
    quint64 heldFlags_ = 0;
    QList<ScreenInfo> screens_;
    Identity identity_;
    QHash<QString, bool> links_;
    QString root_;
    std::unique_ptr<QTemporaryDir> ownRoot_;
    QString recordPath_;
    QList<QJsonObject> record_;
    std::shared_ptr<SimPrivacy> privacy_;
    std::shared_ptr<SimHotkeys> shortcuts_ = std::make_shared<SimHotkeys>();
    std::shared_ptr<SimDialogs> dialogs_;
    std::shared_ptr<Pasteboard> general_;
    QJsonObject selfInfo_;
    QString selfPath_;
    std::optional<QJsonObject> selfEntitlements_;
    QList<QPointer<QWindow>> ownWindows_;
    QHash<QWindow*, qint64> ownRecency_;
    struct Global {
        quint64 mask;
        std::function<void(const InputEvent&)> handler;
    };
    QHash<MonitorToken, Global> globals_;
    MonitorToken nextToken_ = 1;
    std::atomic_flag toldMonitors_;
    // The desktop holds the simulation, so the simulation holds the desktop weakly.
    std::weak_ptr<Desktop> desktop_;
    bool selfActive_ = false;
    std::atomic_bool keysReachApps_ = true;
    friend class SimFacility;
};

} // namespace platform::sim
