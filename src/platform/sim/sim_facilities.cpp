// The facilities of the simulated desktop: each one a thin view of the one model, so what one
// facility changes the others see.
#include "platform/sim/sim_desktop.h"

#include "platform/sim/sim_dialogs.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QSaveFile>
#include <QTimer>

#include <algorithm>

namespace platform::sim {

namespace {
// Completions run on the GUI thread, never inside the call that asked.
void soon(SimDesktop& d, std::function<void()> fn) { d.clock().after(0, std::move(fn)); }
} // namespace

// The base of every facility: the model it reads.
class SimFacility {
public:
    // A plain reference, not a shared pointer: buildDesktop gives the Desktop a shared pointer to
    // the model, and that keeps d_ valid for facilities reached through the Desktop.
    explicit SimFacility(SimDesktop& d) : d_(d) {}

protected:
    SimDesktop& d_;
};

namespace {

// The general pasteboard: contents stay in memory as MemoryPasteboard keeps them, and each change
// is also noted in the record, whoever made it.
class Recorder final : public MemoryPasteboard {
public:
    explicit Recorder(SimDesktop& d) : d_(d) {}

protected:
    void changed() override
    {
        // This local hides the member function types(), which is why the loop has to call it by
        // its qualified name.
        QJsonArray types;
        for (const QString& t : MemoryPasteboard::types())
            types.append(t);
        QJsonObject fields{{QStringLiteral("types"), types}};
        // The field is left out when there is no text, so the record tells a pasteboard without
        // text from one holding an empty string.
        if (const auto s = string())
            fields.insert(QStringLiteral("string"), *s);
        d_.note(QStringLiteral("pasteboard"), fields);
    }

private:
    SimDesktop& d_;
};

// Answers nothing by itself: attribute reads, writes, actions, hit tests and snapshots all go to
// the model, so focus, trees and hung apps are judged in one place.
class Ax final : public Accessibility, SimFacility {
public:
    using SimFacility::SimFacility;
    AxElement application(qint64 pid) const override { return make(pid); }
    // The pid -1 marks the element that belongs to no single process.
    AxElement systemWide() const override { return make(-1); }
    AxResult attribute(const AxElement& e, const QString& name) override { return d_.read(e, name); }
    int setAttribute(const AxElement& e, const QString& name, const AxValue& v) override
    {
        return d_.write(e, name, v);
    }
    int perform(const AxElement& e, const QString& action) override { return d_.press(e, action); }
    AxResult elementAtPosition(const AxElement& app, AxPoint p) override { return d_.hitTest(app, p); }
    bool placesOnScreen(qint64 pid) const override { return d_.placesOnScreen(pid); }
    QList<AxNode> snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                           const AxDescend& descend = {}) override
    {
        return d_.snapshot(root, attributes, maxNodes, descend);
    }

private:
    // Builds the element from the pid alone. No process is looked up, so a pid that nobody has
    // still gets an element here.
    static AxElement make(qint64 pid)
    {
        AxElement e;
        e.backend = 0x51;
        e.pid = pid;
        return e;
    }
};

class Windows final : public WindowList, SimFacility {
public:
    using SimFacility::SimFacility;
    // The flag is ignored: the model's window list is the same for either value.
    QList<WindowInfo> onScreenWindows(bool) const override { return d_.windowList(); }
};

// Our windows are real Qt windows, so the base class acts on them first, and the model is then
// told of them so that they take part in its window order and hit tests.
class Own final : public OwnWindows, SimFacility {
public:
    using SimFacility::SimFacility;
    void setLevel(QWindow* w, int level) override
    {
        OwnWindows::setLevel(w, level);
        d_.noteOwnWindow(w);
        // A null window is recorded with an empty title instead of being dropped.
        d_.note(QStringLiteral("level"),
                {{QStringLiteral("window"), w ? w->title() : QString()}, {QStringLiteral("level"), level}});
    }
    void orderFrontRegardless(QWindow* w) override
    {
        OwnWindows::orderFrontRegardless(w);
        d_.noteOwnWindow(w);
    }
    quint64 windowNumber(const QWindow* w) const override { return OwnWindows::windowNumber(w); }
    // Only a simulated Wayland session says no here; the answer comes from the privacy model,
    // which knows the kind of session.
    bool clicksPassThrough() const override { return !d_.privacy().wayland(); }
};

class Displays final : public Screens, SimFacility {
public:
    using SimFacility::SimFacility;
    QList<ScreenInfo> screens() const override { return d_.screenInfos(); }
    // The first screen of the scene is the main one, so the order of the list matters; an empty
    // list gives none.
    std::optional<ScreenInfo> mainScreen() const override
    {
        const QList<ScreenInfo> all = d_.screenInfos();
        return all.isEmpty() ? std::nullopt : std::optional<ScreenInfo>(all.first());
    }
    NsPoint mouseLocation() const override
    {
        // The model keeps the pointer measured from the top of the main screen, while NsPoint
        // counts from its bottom, so the flip needs that screen's height. On a screen 900 high a
        // pointer at y 100 comes out at y 800.
        const QList<ScreenInfo> all = d_.screenInfos();
        return toNs(d_.pointer(), all.isEmpty() ? 0 : all.first().axFrame.height);
    }
};

class KeyPoster final : public Keys, SimFacility {
public:
    using SimFacility::SimFacility;
    bool post(const KeyEvent& e) override
    {
        // Without the accessibility permission the event never gets to the model, so no app sees
        // the key and the caller learns it from false.
        if (!d_.privacy().granted(Permission::accessibility))
            return false;
        return d_.postKey(e);
    }
    bool reachesApps() const override { return d_.keysReachApps(); }
};

// Two sets of tokens meet here: the one MonitorsBase gives its callers and the one the model gives
// for each global handler. tokens_ maps the first to the second so that stopping can find the
// right handler.
class Watchers final : public MonitorsBase, SimFacility {
public:
    using SimFacility::SimFacility;

protected:
    bool startGlobal(MonitorToken token, quint64 mask, std::function<void(const InputEvent&)> handler) override
    {
        // The model may refuse a monitor; then no token is stored and the caller gets false, which
        // leaves nothing for stopGlobal to undo.
        const auto t = d_.addGlobal(mask, std::move(handler));
        if (t)
            tokens_.insert(token, *t);
        return t.has_value();
    }
    void stopGlobal(MonitorToken token) override
    {
        // take() also forgets the pair, so stopping a second time does nothing. The check comes
        // first because take() on an unknown key would yield a default token.
        if (tokens_.contains(token))
            d_.removeGlobal(tokens_.take(token));
    }

private:
    QHash<MonitorToken, MonitorToken> tokens_;
};

// Draws captures from the model and reports them as the real tools would: later, through the
// callback. The picture is taken during the call, so changes made before the callback runs are not
// in it.
class Pictures final : public Capture, SimFacility {
public:
    using SimFacility::SimFacility;
    void rect(const AxRect& area, const QString& path, std::function<void(int)> done) override
    {
        finish(area, path, std::move(done), QStringLiteral("rect"));
    }
    // Turns the window number into its bounds and captures that area of the desktop, since
    // picture() knows areas and not windows. A number missing from the list leaves the default
    // area.
    void window(quint64 number, const QString& path, std::function<void(int)> done) override
    {
        AxRect area;
        for (const WindowInfo& w : d_.windowList())
            if (w.number == number)
                area = w.bounds;
        finish(area, path, std::move(done), QStringLiteral("window"));
    }
    void display(const AxRect& area, int maxWidth, bool excludeOwn,
                 std::function<void(std::optional<QByteArray>)> done) override
    {
        // Stays empty when the screen permission is missing, the picture is null or the PNG cannot
        // be encoded; the callback does not tell these apart.
        std::optional<QByteArray> png;
        if (d_.privacy().granted(Permission::screen)) {
            QImage image = d_.picture(area);
            // Scales down only, keeping the proportions: an image of 1440 × 900 with maxWidth 720
            // becomes 720 × 450. A maxWidth of zero or less means no limit.
            if (maxWidth > 0 && image.width() > maxWidth)
                image = image.scaledToWidth(maxWidth, Qt::SmoothTransformation);
            QByteArray bytes;
            QBuffer b(&bytes);
            b.open(QIODevice::WriteOnly);
            if (!image.isNull() && image.save(&b, "PNG"))
                png = bytes;
        }
        d_.note(QStringLiteral("capture"), {{QStringLiteral("kind"), QStringLiteral("display")},
                                            {QStringLiteral("excludeOwn"), excludeOwn},
                                            {QStringLiteral("ok"), png.has_value()}});
        if (done)
            soon(d_, [done, png] { done(png); });
    }

    // The immediate form: it returns the picture itself, null without the screen permission, and
    // adds nothing to the record.
    QImage now(const AxRect& area) override
    {
        return d_.privacy().granted(Permission::screen) ? d_.picture(area) : QImage();
    }

private:
    // Shared end of rect and window. The result imitates a process exit code: 0 when permission is
    // granted, the picture is not null and the file was written, else 1. Refused and failed
    // captures are recorded too.
    void finish(const AxRect& area, const QString& path, std::function<void(int)> done, const QString& kind)
    {
        int exit = 1;
        if (d_.privacy().granted(Permission::screen)) {
            const QImage image = d_.picture(area);
            exit = !image.isNull() && image.save(path, "PNG") ? 0 : 1;
        }
        d_.note(QStringLiteral("capture"),
                {{QStringLiteral("kind"), kind}, {QStringLiteral("path"), path}, {QStringLiteral("exit"), exit}});
        if (done)
            soon(d_, [done, exit] { done(exit); });
    }
};

class Assertions final : public Power, SimFacility {
public:
    using SimFacility::SimFacility;
    quint32 createAssertion(const QString& type, const QString& name) override
    {
        // Numbering starts at 1, so 0 is not among the first ids handed out and a caller may tell
        // it from a fresh assertion.
        const quint32 id = next_++;
        // The cast is needed because a JSON value has no constructor for quint32 and the choice
        // among the others would be ambiguous.
        d_.note(QStringLiteral("assertion"),
                {{QStringLiteral("type"), type}, {QStringLiteral("name"), name}, {QStringLiteral("id"), qint64(id)}});
        return id;
    }
    void release(quint32 id) override { d_.note(QStringLiteral("release"), {{QStringLiteral("id"), qint64(id)}}); }

private:
    quint32 next_ = 1;
};

// The status starts as the scene's and is replaced by status_ once a request has changed it. That
// change lives in this facility, not in the model's identity.
class Place final : public Geo, SimFacility {
public:
    using SimFacility::SimFacility;
    int status() const override { return status_.value_or(d_.identity().location); }
    void requestWhenInUse() override
    {
        // Only status 0 can be changed by asking; any other status counts as already decided, and
        // then no signal follows. The new status 4 can be read at once, before statusChanged
        // arrives.
        if (status() == 0) {
            status_ = 4;
            soon(d_, [this] { emit statusChanged(4); });
        }
    }
    void requestLocation(double, std::function<void(std::optional<GeoFix>, QString)> done) override
    {
        // Statuses 3 and 4 both allow a location. With either, a scene without a fix answers "No
        // fix"; with any other status the answer is "Not authorized" even if the scene has a fix.
        const bool allowed = status() == 3 || status() == 4;
        const auto fix = allowed ? d_.identity().fix : std::nullopt;
        if (done)
            soon(d_, [done, fix, allowed] {
                done(fix, fix ? QString() : allowed ? QStringLiteral("No fix") : QStringLiteral("Not authorized"));
            });
    }
    // Gives the scene's one place for whatever coordinates are asked, and needs no location
    // permission.
    void reverseGeocode(double, double, std::function<void(std::optional<Placemark>)> done) override
    {
        const auto place = d_.identity().place;
        if (done)
            soon(d_, [done, place] { done(place); });
    }

private:
    std::optional<int> status_;
};

// As with the location, status_ overrides the scene's starting value once set, but here it is set
// when the answer arrives and not when the question is put.
class Cal final : public Calendar, SimFacility {
public:
    using SimFacility::SimFacility;
    int calendarStatus() const override { return status_.value_or(d_.identity().calendar); }
    void requestCalendarFullAccess(std::function<void(bool)> done) override
    {
        const Answer a = d_.identity().calendarAnswer;
        d_.note(QStringLiteral("request"), {{QStringLiteral("permission"), QStringLiteral("calendar")}});
        // Status and callback change together, so a caller reading calendarStatus() inside the
        // callback sees the new value: 3 when granted, 2 when refused. The status is updated even
        // without a callback.
        auto settle = [this, done](bool granted) {
            status_ = granted ? 3 : 2;
            if (done)
                done(granted);
        };
        // A delayed grant waits on the desktop's clock: 1.5 seconds become 1500 ms, and with a
        // manual clock it comes when a test advances that far. Among the other kinds only a plain
        // grant says yes; the rest refuse.
        if (a.kind == Answer::grantAfter)
            d_.clock().after(qint64(a.seconds * 1000), [settle] { settle(true); });
        else
            soon(d_, [settle, a] { settle(a.kind == Answer::grant); });
    }

private:
    std::optional<int> status_;
};

// Scripts are recorded and never executed. The scene's one "mail" word decides the outcome,
// whichever application is asked about.
class Scripting final : public Scripts, SimFacility {
public:
    using SimFacility::SimFacility;
    ScriptPermission canSend(const QString&) override
    {
        const QString m = d_.identity().mail;
        if (m == QLatin1String("granted"))
            return {ScriptPermission::permitted, 0};
        if (m == QLatin1String("denied"))
            return {ScriptPermission::denied, -1743};
        // Whatever is neither "granted" nor "denied" ends here, the default "unasked" included.
        return {ScriptPermission::other, -1744};
    }
    void run(const QString& source, std::function<void(ScriptResult)> done) override
    {
        d_.note(QStringLiteral("script"), {{QStringLiteral("source"), source}});
        ScriptResult r;
        // Only "denied" makes a script fail. With "unasked" it succeeds, though canSend does not
        // report it as permitted.
        if (d_.identity().mail == QLatin1String("denied")) {
            r.text = QStringLiteral("Not authorized to send Apple events to Mail.");
            r.number = -1743;
        } else {
            r.ok = true;
        }
        if (done)
            soon(d_, [done, r] { done(r); });
    }
};

// A record store kept as JSON files under the scene's root, one folder for each container and
// zone, so a test can read what was saved. The scene's cloud status and its chosen failure are
// looked up on every call, so setCloud takes effect from the next one.
class Records final : public RecordStore, SimFacility {
public:
    using SimFacility::SimFacility;
    void accountStatus(const QString&, std::function<void(RecordReply)> done) override
    {
        // Status 1 is the only one that counts as a usable account; the raw number is passed on
        // beside the yes or no.
        const int s = d_.identity().cloudStatus;
        reply(std::move(done), {s == 1, s == 1 ? QString() : QStringLiteral("No iCloud account"), s});
    }
    void saveZone(const QString& container, const QString& zone, std::function<void(RecordReply)> done) override
    {
        const bool account = d_.identity().cloudStatus == 1;
        // The order matters: the folder is made only once the account and the chosen failure have
        // let the save through, so a refused zone leaves nothing on disk.
        const bool ok
            = account && d_.identity().cloudFail != QLatin1String("zone") && QDir().mkpath(folder(container, zone));
        // The attempt is recorded whether or not it worked; the outcome is in the reply alone.
        d_.note(QStringLiteral("zone"), {{QStringLiteral("container"), container}, {QStringLiteral("zone"), zone}});
        reply(std::move(done), {ok,
                                ok        ? QString()
                                : account ? QStringLiteral("The zone could not be saved")
                                          : QStringLiteral("No iCloud account"),
                                std::nullopt});
    }
    void saveRecord(const QString& container, const QString& zone, const QString& type, const QString& name,
                    const QMap<QString, QString>& fields, std::function<void(RecordReply)> done) override
    {
        // Creates the zone's folder itself, so a record can be saved without an earlier saveZone,
        // and a failure set for "zone" does not stop it.
        bool ok = d_.identity().cloudStatus == 1 && d_.identity().cloudFail != QLatin1String("record")
                  && QDir().mkpath(folder(container, zone));
        if (ok) {
            QJsonObject o{{QStringLiteral("recordType"), type}};
            for (auto it = fields.begin(); it != fields.end(); ++it)
                o.insert(it.key(), it.value());
            // The name is encoded so that a/b becomes the single file a%2Fb.json. QSaveFile puts
            // the file in place only at commit(), so a failed save leaves an earlier record of
            // that name as it was, and a good one replaces it.
            QSaveFile f(folder(container, zone) + u'/' + QString::fromLatin1(QUrl::toPercentEncoding(name)) + ".json");
            ok = f.open(QIODevice::WriteOnly) && f.write(QJsonDocument(o).toJson()) >= 0 && f.commit();
        }
        d_.note(QStringLiteral("record"), {{QStringLiteral("container"), container}, {QStringLiteral("name"), name}});
        reply(std::move(done), {ok, ok ? QString() : QStringLiteral("The record could not be saved"), std::nullopt});
    }

private:
    QString folder(const QString& container, const QString& zone) const
    {
        // Names become single path components, never paths of their own.
        return d_.root() + QStringLiteral("/records/") + QString::fromLatin1(QUrl::toPercentEncoding(container)) + u'/'
               + QString::fromLatin1(QUrl::toPercentEncoding(zone));
    }
    // Every reply goes through here, so none reaches the caller before its call has returned; a
    // null callback is dropped.
    void reply(std::function<void(RecordReply)> done, RecordReply r)
    {
        if (done)
            soon(d_, [done, r] { done(r); });
    }
};

class Links final : public Opener, SimFacility {
public:
    using SimFacility::SimFacility;
    bool open(const QUrl& url) override { return d_.openUrl(url); }
    std::optional<bool> takes(const QString& scheme) override { return d_.takesLinks(scheme); }
    // Opens nothing: it records the request and answers whether the path exists.
    bool openFile(const QString& path) override
    {
        d_.note(QStringLiteral("openFile"), {{QStringLiteral("path"), path}});
        return QFileInfo::exists(path);
    }
    void reveal(const QStringList& paths) override
    {
        d_.note(QStringLiteral("reveal"), {{QStringLiteral("paths"), QJsonArray::fromStringList(paths)}});
    }
    Trashed trash(const QString& path) override
    {
        // The scene's own Trash, so a simulation never fills the user's.
        const QString bin = d_.root() + QStringLiteral("/Trash");
        QDir().mkpath(bin);
        QString to = bin + u'/' + QFileInfo(path).fileName();
        // Finds a free name by counting from 2: a second notes.txt becomes "notes.txt 2", a third
        // "notes.txt 3". The separate link test is needed because exists() follows links and is
        // false for one whose target is gone, though its name is taken.
        for (int i = 2; QFileInfo::exists(to) || QFileInfo(to).isSymLink(); ++i)
            to = bin + u'/' + QFileInfo(path).fileName() + QStringLiteral(" %1").arg(i);
        // A missing item is caught before the rename, and both kinds of failure give the caller
        // the same message.
        const bool ok = QFileInfo::exists(path) && QDir().rename(path, to);
        d_.note(QStringLiteral("trash"), {{QStringLiteral("path"), path}, {QStringLiteral("ok"), ok}});
        if (!ok)
            return {false, {}, QStringLiteral("The item could not be moved to the Trash.")};
        return {true, to, {}};
    }
};

// No sound is played; a test finds what would have been heard in the record.
class Noises final : public Sounds, SimFacility {
public:
    using SimFacility::SimFacility;
    void play(const QString& name) override { d_.note(QStringLiteral("sound"), {{QStringLiteral("name"), name}}); }
    void beep() override { d_.note(QStringLiteral("beep")); }
};

class OsIdentity final : public OsInfo, SimFacility {
public:
    using SimFacility::SimFacility;
    QString productName() const override { return d_.identity().os; }
    QString versionString() const override { return d_.identity().version; }
    int majorVersion() const override { return d_.identity().major; }
    QString hostName() const override { return d_.identity().host; }
    QString userFullName() const override { return d_.identity().user; }
};

class Network final : public NetInfo, SimFacility {
public:
    using SimFacility::SimFacility;
    QStringList interfaceAddresses() const override { return d_.identity().addresses; }
    // The network counts as reachable as soon as the scene names one interface, so an empty list
    // simulates being offline.
    NetPath path() const override { return {!d_.identity().interfaces.isEmpty(), d_.identity().interfaces}; }
    void startWatching() override {}
};

// Joins the scene's apps with our own process, which the model does not list among them: self()
// describes it and is added wherever apps are listed or looked up.
class Running final : public Workspace, SimFacility {
public:
    using SimFacility::SimFacility;
    QList<RunningApp> runningApps() const override
    {
        QList<RunningApp> out;
        for (const SimApp& a : d_.apps())
            out << a.running();
        if (const auto me = self())
            out << *me;
        // Sorted by pid so that the order does not depend on how the scene was written or where
        // our own process was added.
        std::sort(out.begin(), out.end(), [](const RunningApp& a, const RunningApp& b) { return a.pid < b.pid; });
        return out;
    }
    QList<RunningApp> runningApps(const QString& bundleId) const override
    {
        QList<RunningApp> out;
        for (const RunningApp& a : runningApps())
            if (a.bundleId == bundleId)
                out << a;
        return out;
    }
    bool isRunning(const QString& bundleId) const override { return !runningApps(bundleId).isEmpty(); }
    std::optional<RunningApp> app(qint64 pid) const override
    {
        // Our own pid is answered first, from the bundle, since the look-up below covers the
        // scene's apps.
        if (pid == d_.selfPid())
            return self();
        const auto a = d_.app(pid);
        return a ? std::optional<RunningApp>(a->running()) : std::nullopt;
    }
    // Judged by pid alone; the other fields of the value passed in are not compared.
    bool terminated(const RunningApp& a) const override { return !app(a.pid).has_value(); }
    std::optional<QString> applicationURL(const QString& bundleId) const override
    {
        const auto a = d_.app(bundleId);
        return a ? std::optional<QString>(a->bundlePath) : std::nullopt;
    }
    // A scene's app is named as its scene names it, as a desktop file names an installed app.
    std::optional<QString> applicationName(const QString& bundleId) const override
    {
        const auto a = d_.app(bundleId);
        return a && !a->name.isEmpty() ? std::optional<QString>(a->name) : std::nullopt;
    }
    std::optional<RunningApp> frontmost() const override
    {
        const auto pid = d_.frontmostPid();
        return pid ? app(*pid) : std::nullopt;
    }
    std::optional<RunningApp> self() const override
    {
        // The shared pointer is kept in a local because the lines below read the bundle through
        // it. While the desktop is alive this is the same one that owns this facility.
        const auto desktop = d_.desktop();
        return RunningApp{d_.selfPid(), desktop->bundle().identifier,
                          desktop->bundle().string(QStringLiteral("CFBundleName")),
                          desktop->bundle().path.value_or(QString()), ActivationPolicy::accessory};
    }
    bool activate(const RunningApp& a) override { return d_.requestActivation(a.pid); }
    bool openApplication(const QString& path, bool activates) override
    {
        d_.note(QStringLiteral("openApplication"),
                {{QStringLiteral("path"), path}, {QStringLiteral("activates"), activates}});
        // Nothing is launched: the path has to be that of a running app, our own included. Without
        // activation a match is enough for true; with it the answer is the model's, and an unknown
        // path gives false.
        for (const RunningApp& a : runningApps())
            if (a.bundlePath == path)
                return activates ? d_.requestActivation(a.pid) : true;
        return false;
    }
    void activateSelf() override
    {
        d_.note(QStringLiteral("activateSelf"));
        d_.activateSelf();
    }
    // Leaves a trace only; focus does not change until something asks for activation.
    void yieldActivation(const RunningApp& to) override
    {
        d_.note(QStringLiteral("yieldActivation"), {{QStringLiteral("pid"), to.pid}});
    }
    bool terminate(const RunningApp& a) override
    {
        d_.note(QStringLiteral("quit"), {{QStringLiteral("pid"), a.pid}});
        // True means that the scene has such a process. The app is not removed here, so it still
        // counts as running afterwards.
        return d_.app(a.pid).has_value();
    }
};

// Starting, relaunching and installing are recorded and reported as done without touching the
// machine. Questions about a pid try the scene first and then the real processes.
class Procs final : public Processes, SimFacility {
public:
    using SimFacility::SimFacility;
    bool exists(qint64 pid) const override { return d_.app(pid).has_value() || Processes::exists(pid); }
    QString loginShell() const override { return d_.identity().shell; }
    bool startDetached(const QString& program, const QStringList& args) const override
    {
        d_.note(QStringLiteral("start"),
                {{QStringLiteral("program"), program}, {QStringLiteral("args"), QJsonArray::fromStringList(args)}});
        return true;
    }
    bool relaunch(const QString& executable) const override
    {
        d_.note(QStringLiteral("relaunch"), {{QStringLiteral("path"), executable}});
        return true;
    }
    bool requestQuit(qint64 pid) const override
    {
        d_.note(QStringLiteral("quit"), {{QStringLiteral("pid"), pid}});
        // The order keeps a simulated pid from reaching the base class, where the same number
        // could belong to a real process; only pids unknown to the scene go on to it.
        return d_.app(pid).has_value() || Processes::requestQuit(pid);
    }
    bool developerToolsInstalled() const override { return d_.identity().developerTools; }
    bool installDeveloperTools() const override
    {
        d_.note(QStringLiteral("installDeveloperTools"));
        return true;
    }
};

// Puts the scripted answers of SimDialogs into the shared record. The SimDialogs object belongs to
// the model, so its rules and history outlast this facility.
class Alerts final : public Dialogs, SimFacility {
public:
    Alerts(SimDesktop& d, SimDialogs& answers) : SimFacility(d), answers_(answers) {}
    int alert(const Alert& a) override
    {
        const int answer = answers_.alert(a);
        // alert() has just appended its entry, so the last one is this alert. With buttons Quit
        // and Cancel and no matching rule the answer is 1 and "answered" is false; a rule picking
        // Quit gives 0 and true.
        const bool matched = !answers_.shown().isEmpty() && answers_.shown().last().answered;
        d_.note(QStringLiteral("alert"), {{QStringLiteral("message"), a.message},
                                          {QStringLiteral("answer"), answer},
                                          {QStringLiteral("answered"), matched}});
        return answer;
    }

private:
    SimDialogs& answers_;
};

} // namespace

std::shared_ptr<Pasteboard> SimDesktop::makeGeneral() { return std::make_shared<Recorder>(*this); }

// Returns the same desktop as long as someone holds it. After the last holder lets go, the next
// call builds a new one, whose facilities start afresh (assertion ids from 1, for example) while
// the model keeps its state.
std::shared_ptr<Desktop> SimDesktop::desktop()
{
    {
        std::lock_guard l(lock_);
        if (auto d = desktop_.lock())
            return d;
    }
    return buildDesktop();
}

// Wires one facility of each kind to this model. The model must already be owned by a shared
// pointer, because shared_from_this() is called below; this cannot run from the constructor.
std::shared_ptr<Desktop> SimDesktop::buildDesktop()
{
    DesktopServices s;
    s.workspace = std::make_shared<Running>(*this);
    s.processes = std::make_shared<Procs>(*this);
    // Privacy, shortcuts, the general pasteboard and the dialog rules are the model's own objects
    // and not new ones, so what a test set on them before the desktop existed still holds.
    s.privacy = privacy_;
    s.dialogs = std::make_shared<Alerts>(*this, *dialogs_);
    s.accessibility = std::make_shared<Ax>(*this);
    s.windowList = std::make_shared<Windows>(*this);
    s.ownWindows = std::make_shared<Own>(*this);
    s.screens = std::make_shared<Displays>(*this);
    s.pasteboards = std::make_shared<Pasteboards>(general_);
    s.keys = std::make_shared<KeyPoster>(*this);
    s.monitors = std::make_shared<Watchers>(*this);
    s.hotkeys = shortcuts_;
    s.capture = std::make_shared<Pictures>(*this);
    s.power = std::make_shared<Assertions>(*this);
    s.geo = std::make_shared<Place>(*this);
    s.calendar = std::make_shared<Cal>(*this);
    s.scripts = std::make_shared<Scripting>(*this);
    s.records = std::make_shared<Records>(*this);
    s.opener = std::make_shared<Links>(*this);
    s.sounds = std::make_shared<Noises>(*this);
    s.osInfo = std::make_shared<OsIdentity>(*this);
    s.netInfo = std::make_shared<Network>(*this);

    // Our own identity: the scene's, else the bundle around the running executable.
    Bundle bundle = selfInfo_.isEmpty()
                        ? Bundle::locate(QCoreApplication::instance()
                                             ? QCoreApplication::applicationFilePath()
                                             : QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget())
                        : Bundle::fromInfo(selfInfo_, selfPath_);
    // A path given by the scene wins even where the bundle was located from the executable.
    if (!selfPath_.isEmpty())
        bundle.path = selfPath_;
    // Replaced even when the scene states none, so the entitlements of the real bundle never show
    // through.
    bundle.entitlements = selfEntitlements_;
    Folders folders = Folders::fromEnvironment();
    // The machine-wide places the app reads live under the scene's root.
    folders.systemConfig = root_ + QStringLiteral("/etc");
    folders.applications = root_ + QStringLiteral("/Applications");
    auto d = std::make_shared<Desktop>(std::move(bundle), std::move(folders), std::move(s));
    // This gives the desktop its hold on the model; desktop_ is weak because a strong pointer back
    // would keep both alive for good.
    d->setSimulation(shared_from_this());
    std::lock_guard l(lock_);
    desktop_ = d;
    return d;
}

// Tells listeners that an app came to the front and, only if it changed, whether we are the active
// app. Going from one foreign app to another sends the first signal alone; going on to ours sends
// both, the activation first.
void SimDesktop::emitActivated(const RunningApp& app)
{
    // Without a desktop nobody can listen, and selfActive_ stays as it was. The local pointer also
    // keeps the desktop alive while handlers run.
    auto d = desktop_.lock();
    if (!d)
        return;
    emit d->workspace().didActivateApplication(app);
    const bool selfActive = app.pid == selfPid_;
    if (selfActive != selfActive_) {
        // Stored before the signal, so a handler that causes another activation compares against
        // the new state.
        selfActive_ = selfActive;
        emit d->workspace().selfActiveChanged(selfActive);
    }
}

// The wake is recorded even when no desktop exists to signal it.
void SimDesktop::wake()
{
    note(QStringLiteral("wake"));
    if (auto d = desktop_.lock())
        emit d->power().didWake();
}

} // namespace platform::sim
