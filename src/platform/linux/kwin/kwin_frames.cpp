/*
 * Keeps a list of the windows KWin has, fed by a script loaded into KWin that calls back over
 * D-Bus at every change. start connects, registers the receiving object on its own thread and only
 * then runs the script. Each report goes through take, which checks the sender, parses the JSON,
 * replaces the list under lock_, wakes waiting callers and then calls the watchers. Changes to a
 * window go the other way: runOnce loads a short script and waits for a report that shows the
 * result. Failures are kept as a text that why() returns.
 */
#include "platform/linux/kwin/kwin_frames.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QThread>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace platform::lnx {

namespace {

const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingIface = QStringLiteral("org.kde.kwin.Scripting");
// A report with more entries than this is dropped whole by parse.
constexpr int mostWindows = 1000;

// Runs inside KWin: the windows, sent to our connection (%1) now and at every change. KWin 5
// names windows clients (clientList, activeClient, clientAdded), KWin 6 windows; both are met.
const char* scriptText = R"JS((function () {
var service = "%1", path = "%2", iface = "%3";
function all() { return workspace.windowList ? workspace.windowList() : workspace.clientList(); }
function active() { return workspace.activeWindow !== undefined ? workspace.activeWindow : workspace.activeClient; }
function rect(r) { return r ? [r.x, r.y, r.width, r.height] : null; }
function report(gone) {
    var list = all(), a = active(), out = [];
    for (var i = 0; i < list.length; ++i) {
        var w = list[i];
        if (w === gone || w.deleted)
            continue;
        out.push({id: String(w.internalId), pid: w.pid || 0, xid: w.windowId === undefined ? 0 : w.windowId,
                  cls: String(w.resourceClass || ""), caption: String(w.caption || ""),
                  desktopFile: String(w.desktopFileName || ""),
                  frame: rect(w.frameGeometry), surface: rect(w.bufferGeometry || w.frameGeometry),
                  stacking: w.stackingOrder || 0, layer: w.layer === undefined ? 2 : w.layer, active: w === a,
                  minimized: !!w.minimized, desktop: !!w.desktopWindow});
    }
    callDBus(service, path, iface, "windows", JSON.stringify(out));
}
var watched = ["frameGeometryChanged", "bufferGeometryChanged", "captionChanged", "stackingOrderChanged",
               "minimizedChanged", "clientMinimized", "clientUnminimized", "activeChanged"];
function watch(w) {
    for (var i = 0; i < watched.length; ++i)
        if (w[watched[i]] && w[watched[i]].connect)
            w[watched[i]].connect(function () { report(null); });
}
var list = all();
for (var i = 0; i < list.length; ++i)
    watch(list[i]);
var added = workspace.windowAdded || workspace.clientAdded;
var removed = workspace.windowRemoved || workspace.clientRemoved;
var activated = workspace.windowActivated || workspace.clientActivated;
added.connect(function (w) { watch(w); report(null); });
removed.connect(function (w) { report(w); });
activated.connect(function () { report(null); });
report(null);
})();
)JS";

// Runs inside KWin once: the body (%2) with the window whose id is %1 as `w`.
const char* onceText = R"JS((function () {
var id = %1;
var list = workspace.windowList ? workspace.windowList() : workspace.clientList();
for (var i = 0; i < list.length; ++i) {
    var w = list[i];
    if (String(w.internalId) !== id || w.deleted)
        continue;
%2
    return;
}
})();
)JS";

// KWin's active window is set, not asked for: the compositor's own focus rules let it through.
const char* activateBody = R"JS(    if (w.minimized)
        w.minimized = false;
    if (workspace.activeWindow !== undefined)
        workspace.activeWindow = w;
    else
        workspace.activeClient = w;)JS";

// Our object on the bus, which the script calls. Qt D-Bus hands it each message on its thread.
class Receiver final : public QDBusVirtualObject {
public:
    explicit Receiver(KwinFrames* frames) : frames_(frames) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        // Returning false leaves the message to Qt D-Bus as not handled; every path that returns
        // true has sent its own reply.
        if (message.interface() != KwinFrames::interfaceName || message.member() != QLatin1String("windows")
            || message.arguments().size() != 1)
            return false;
        const QByteArray json = message.arguments().first().toString().toUtf8();
        // message.service() is the sender's unique bus name, which take compares with KWin's.
        if (!frames_->take(message.service(), json)) {
            connection.send(message.createErrorReply(QDBusError::AccessDenied,
                                                     QStringLiteral("only the compositor reports windows here")));
            return true;
        }
        connection.send(message.createReply());
        return true;
    }
    QString introspect(const QString&) const override
    {
        return QStringLiteral("<interface name=\"%1\"><method name=\"windows\"><arg type=\"s\" direction=\"in\"/>"
                              "</method></interface>")
            .arg(KwinFrames::interfaceName);
    }

private:
    // Not owned: the frames delete this receiver in their destructor, after its thread has ended.
    KwinFrames* frames_;
};

// Only builds the message; the caller sends it and chooses how long to wait.
QDBusMessage scripting(const QString& method, const QVariantList& args)
{
    QDBusMessage m = QDBusMessage::createMethodCall(KwinFrames::kwinService, scriptingPath, scriptingIface, method);
    m.setArguments(args);
    return m;
}

// Writes `text` to `file`, a private one in our runtime folder named from `kind`, and loads it
// into KWin's scripting, which knows it by the file's name (unique on this machine while the
// file lives). That name, or empty with `why` told.
QString loadScript(QDBusConnection c, QTemporaryFile& file, const QString& kind, const QString& text, QString& why)
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    file.setFileTemplate((folder.isEmpty() ? QDir::tempPath() : folder) + QStringLiteral("/zephle-kwin-") + kind
                         + QStringLiteral("-XXXXXX.js"));
    // QTemporaryFile makes the file for its owner alone (0600) and removes it as it goes.
    if (!file.open()) {
        why = QStringLiteral("could not write the script: ") + file.errorString();
        return {};
    }
    file.write(text.toUtf8());
    // Closing flushes the text to disk before KWin is told of the file. The file itself stays
    // until the QTemporaryFile is destroyed.
    file.close();
    const QString name = QFileInfo(file.fileName()).completeBaseName();
    const QDBusMessage load
        = c.call(scripting(QStringLiteral("loadScript"), {file.fileName(), name}), QDBus::Block, KwinFrames::callMs);
    // An error, an empty reply and a negative number all count as a refusal.
    if (load.type() != QDBusMessage::ReplyMessage || load.arguments().isEmpty()
        || load.arguments().first().toInt() < 0) {
        why = QStringLiteral("KWin's scripting refused the script")
              + (load.errorMessage().isEmpty() ? QString() : QStringLiteral(": ") + load.errorMessage());
        return {};
    }
    return name;
}

// Gives nothing unless the value is an array of four finite numbers within a million either way,
// with width and height not negative. The script's null for a missing rectangle becomes an empty
// array here and fails the size check.
std::optional<AxRect> rectOf(const QJsonValue& v)
{
    const QJsonArray a = v.toArray();
    if (a.size() != 4)
        return std::nullopt;
    double n[4];
    for (int i = 0; i < 4; ++i) {
        if (!a.at(i).isDouble() || !std::isfinite(a.at(i).toDouble()) || std::abs(a.at(i).toDouble()) > 1e6)
            return std::nullopt;
        n[i] = a.at(i).toDouble();
    }
    if (n[2] < 0 || n[3] < 0)
        return std::nullopt;
    return AxRect{n[0], n[1], n[2], n[3]};
}

// The frames whose script is in KWin now, for the application's last moment.
QMutex liveLock;
QList<KwinFrames*> live;

} // namespace

// Holds liveLock throughout, so a destructor on another thread cannot take its object away while
// unload runs on it.
void KwinFrames::unloadAll()
{
    QMutexLocker locker(&liveLock);
    for (KwinFrames* f : std::as_const(live))
        f->unload();
}

KwinFrames::KwinFrames(const QString& busAddress) : busAddress_(busAddress)
{
    // A name of its own for each object gives it a private connection, which the destructor can
    // close without cutting off other users of the bus.
    connectionName_ = QStringLiteral("zephle-kwin-frames-") + QUuid::createUuid().toString(QUuid::Id128);
    start();
}

void KwinFrames::unload()
{
    // The exchange lets only the first caller through, so the script is unloaded once even though
    // both unloadAll and the destructor come here.
    if (!loaded_.exchange(false))
        return;
    QDBusConnection c(connectionName_);
    if (c.isConnected())
        c.call(scripting(QStringLiteral("unloadScript"), {pluginName_}), QDBus::Block, callMs);
}

KwinFrames::~KwinFrames()
{
    {
        // Leaves the list first, so that unloadAll cannot reach an object that is being destroyed.
        // The lock is released before the blocking calls below.
        QMutexLocker locker(&liveLock);
        live.removeAll(this);
    }
    // The bus is used only while the application object exists; after that, unloadAll has already
    // had its turn as a post routine.
    if (QCoreApplication::instance()) {
        unload();
        QDBusConnection c(connectionName_);
        if (receiver_)
            c.unregisterObject(objectPath);
        QDBusConnection::disconnectFromBus(connectionName_);
    }
    if (thread_) {
        // The thread must have ended before the receiver is deleted, since a message could still
        // be running in it.
        thread_->quit();
        thread_->wait();
    }
    delete receiver_;
}

std::shared_ptr<KwinFrames> KwinFrames::shared(const QString& busAddress)
{
    // The map holds weak pointers, so the frames go with their last user and a later call makes
    // new ones in the same slot. The lock is held through construction, including its blocking bus
    // calls, so two callers at once get the same object.
    static QMutex lock;
    static std::map<QString, std::weak_ptr<KwinFrames>> made;
    QMutexLocker locker(&lock);
    std::weak_ptr<KwinFrames>& slot = made[busAddress];
    if (std::shared_ptr<KwinFrames> f = slot.lock())
        return f;
    auto f = std::make_shared<KwinFrames>(busAddress);
    slot = f;
    return f;
}

// Runs the whole setup in the constructor, and each step that fails ends it through fail. The
// object stays usable then: available returns false and why() gives the reason.
void KwinFrames::start()
{
    if (!QCoreApplication::instance())
        return fail(QStringLiteral("no application to receive them"));
    QDBusConnection c = busAddress_.isEmpty()
                            ? QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName_)
                            : QDBusConnection::connectToBus(busAddress_, connectionName_);
    if (!c.isConnected())
        return fail(QStringLiteral("no session bus"));
    // The bus is asked which unique name owns KWin's service, because messages arrive under that
    // name and not under the service's.
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << kwinService;
    const QDBusMessage owner = c.call(ask, QDBus::Block, callMs);
    if (owner.type() != QDBusMessage::ReplyMessage || owner.arguments().isEmpty()
        || owner.arguments().first().toString().isEmpty())
        return fail(QStringLiteral("KWin is not on the session bus"));
    kwinOwner_ = owner.arguments().first().toString();
    // Our unique name goes into the script's text: it must be one.
    static const QRegularExpression unique(QStringLiteral("^:[0-9]+\\.[0-9]+$"));
    // A name such as ":1.42" passes. Quotes or other characters that could end the string in the
    // script's text do not.
    if (!unique.match(c.baseService()).hasMatch())
        return fail(QStringLiteral("the bus gave this connection an unexpected name"));
    busName_ = c.baseService();

    thread_ = std::make_unique<QThread>();
    thread_->setObjectName(QStringLiteral("kwin frames"));
    auto* receiver = new Receiver(this);
    // Reports are handled on this thread, so they get through while another thread is blocked in
    // available or waitForReport.
    receiver->moveToThread(thread_.get());
    receiver_ = receiver;
    thread_->start();
    // Registered before the script is loaded, because the script sends its first report as soon as
    // it runs.
    if (!c.registerVirtualObject(objectPath, receiver, QDBusConnection::SingleNode))
        return fail(QStringLiteral("could not take our object's path on the bus"));

    // Kept in a member so that the file outlives this function: KWin reads it some time after
    // being told to start.
    script_ = std::make_unique<QTemporaryFile>();
    QString reason;
    pluginName_ = loadScript(c, *script_, QStringLiteral("frames"),
                             QString::fromLatin1(scriptText).arg(c.baseService(), objectPath, interfaceName), reason);
    if (pluginName_.isEmpty())
        return fail(reason);
    // Set before the script is started, so that a failed start still leaves the destructor to
    // unload it.
    loaded_ = true;
    // A desktop kept to the process's end goes after the application: the script goes as the
    // application object goes, while the bus is still there.
    {
        QMutexLocker locker(&liveLock);
        live << this;
    }
    static std::once_flag routine;
    // Registered once per process however many frames are made, since unloadAll goes through the
    // whole list.
    std::call_once(routine, [] { qAddPostRoutine(&KwinFrames::unloadAll); });
    const QDBusMessage run = c.call(scripting(QStringLiteral("start"), {}), QDBus::Block, callMs);
    if (run.type() != QDBusMessage::ReplyMessage)
        return fail(QStringLiteral("KWin's scripting did not start the script: ") + run.errorMessage());
}

void KwinFrames::fail(const QString& why)
{
    {
        QMutexLocker locker(&lock_);
        // A report that has come outweighs a later failure: the list stays available and no reason
        // is stored.
        if (settled_ && reports_ > 0)
            return;
        settled_ = true;
        why_ = why;
    }
    changed_.wakeAll();
    qInfo("platform: other apps' window frames not available from KWin (%s)", qPrintable(why));
}

// Waits up to waitMs for the first report or a failure; with 0 it only looks at what is known now.
// A wait shorter than firstReportMs that runs out gives false without settling anything, so a
// later call can still wait.
bool KwinFrames::available(int waitMs) const
{
    QMutexLocker locker(&lock_);
    QDeadlineTimer deadline(waitMs);
    while (!settled_)
        if (!changed_.wait(&lock_, deadline))
            break;
    // Running out of the full bound is stored as a failure, so that later calls return at once. A
    // report that comes after all still makes the frames available, since take raises the count
    // and clears the reason.
    if (!settled_ && waitMs >= firstReportMs) {
        // Waited the whole bound: the script never reported.
        locker.unlock();
        // fail takes lock_ itself, so the lock had to be released first or this thread would block
        // on itself.
        const_cast<KwinFrames*>(this)->fail(QStringLiteral("KWin's script did not report"));
        return false;
    }
    return reports_ > 0;
}

QString KwinFrames::scriptFile() const { return script_ ? script_->fileName() : QString(); }

QString KwinFrames::why() const
{
    QMutexLocker locker(&lock_);
    return why_;
}

QList<KwinWindow> KwinFrames::windows() const
{
    QMutexLocker locker(&lock_);
    return windows_;
}

QList<KwinWindow> KwinFrames::waylandWindowsOf(qint64 pid) const
{
    QMutexLocker locker(&lock_);
    QList<KwinWindow> out;
    bool xClient = false;
    for (const KwinWindow& w : windows_)
        if (w.pid == pid) {
            // One window with an X id marks the whole process as an X client, and then none of its
            // windows are returned: a process with two windows, one with xid 0 and one with xid
            // 77, gives an empty list.
            xClient = xClient || w.xid != 0;
            out << w;
        }
    return xClient ? QList<KwinWindow>() : out;
}

quint64 KwinFrames::reports() const
{
    QMutexLocker locker(&lock_);
    return reports_;
}

// The caller reads reports() before causing a change and passes that count as `seen`; a report
// that arrives before the wait starts then still counts. The loop also absorbs wake-ups that bring
// no new report, such as those from fail.
bool KwinFrames::waitForReport(quint64 seen, int waitMs) const
{
    QMutexLocker locker(&lock_);
    QDeadlineTimer deadline(waitMs);
    while (reports_ <= seen)
        if (!changed_.wait(&lock_, deadline))
            break;
    return reports_ > seen;
}

// Text that is not a JSON array, or is too long a one, gives nullopt, while a single entry without
// two good rectangles is only skipped. An empty array is a valid report of no windows.
std::optional<QList<KwinWindow>> KwinFrames::parse(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() > mostWindows)
        return std::nullopt;
    struct Stacked {
        qint64 stacking;
        KwinWindow window;
    };
    QList<Stacked> all;
    for (const QJsonValue& v : doc.array()) {
        const QJsonObject o = v.toObject();
        const std::optional<AxRect> frame = rectOf(o.value(QLatin1String("frame")));
        const std::optional<AxRect> surface = rectOf(o.value(QLatin1String("surface")));
        if (!frame || !surface)
            continue;
        KwinWindow w;
        w.id = o.value(QLatin1String("id")).toString().left(64);
        const double pid = o.value(QLatin1String("pid")).toDouble();
        // JSON numbers arrive as doubles, so the range is checked before the conversion. Anything
        // outside it becomes 0, which stands for no process here and for no X window in xid below.
        w.pid = pid > 0 && pid < 1e9 ? qint64(pid) : 0;
        const double xid = o.value(QLatin1String("xid")).toDouble();
        w.xid = xid > 0 && xid < 4294967296.0 ? quint32(xid) : 0;
        w.resourceClass = o.value(QLatin1String("cls")).toString().left(256);
        w.caption = o.value(QLatin1String("caption")).toString().left(1024);
        w.desktopFile = o.value(QLatin1String("desktopFile")).toString().left(256);
        w.frame = *frame;
        w.surface = *surface;
        // A missing or non-numeric layer counts as 2, the same default the script uses, and the
        // rest is held between -1 and 64.
        w.layer = std::clamp(o.value(QLatin1String("layer")).toInt(2), -1, 64);
        w.active = o.value(QLatin1String("active")).toBool();
        w.minimized = o.value(QLatin1String("minimized")).toBool();
        w.desktop = o.value(QLatin1String("desktop")).toBool();
        // Bounded before it is made a whole number: a number past the range of one is no place
        // in a stacking, and its conversion would be undefined.
        const double stacking = o.value(QLatin1String("stacking")).toDouble();
        all << Stacked{qint64(std::clamp(std::isfinite(stacking) ? stacking : 0.0, -1e15, 1e15)), w};
    }
    // Front to back: the higher layer first, then the later in KWin's stacking.
    std::stable_sort(all.begin(), all.end(), [](const Stacked& a, const Stacked& b) {
        // A window on layer 3 with stacking 1 comes before one on layer 2 with stacking 9. Equal
        // pairs keep the order of the report, because the sort is stable.
        return a.window.layer != b.window.layer ? a.window.layer > b.window.layer : a.stacking > b.stacking;
    });
    QList<KwinWindow> out;
    for (const Stacked& s : all)
        out << s.window;
    return out;
}

// The result says whether the sender was accepted, not whether the report was used.
bool KwinFrames::take(const QString& sender, const QByteArray& json)
{
    // The script runs in the compositor; anyone else on the bus could send the same call.
    if (sender.isEmpty() || sender != kwinOwner_)
        return false;
    std::optional<QList<KwinWindow>> windows = parse(json);
    // An unreadable report from KWin is dropped: the last good list stays, the count does not rise
    // and no one is woken.
    if (!windows)
        return true;
    {
        QMutexLocker locker(&lock_);
        windows_ = std::move(*windows);
        ++reports_;
        settled_ = true;
        why_.clear();
    }
    changed_.wakeAll();
    // Called after lock_ is released, so a watcher can read windows() straight away. watchLock_ is
    // held for the whole round, so an unwatch from another thread returns only when no callback is
    // running.
    QMutexLocker watching(&watchLock_);
    for (const auto& [id, changed] : watchers_)
        changed();
    return true;
}

bool KwinFrames::activate(const QString& id, QString* why, int waitMs)
{
    // Success is judged by the `active` flag in KWin's reports, not by the script having run.
    return runOnce(
        id, QString::fromLatin1(activateBody), [](const KwinWindow& w) { return w.active; }, waitMs, why);
}

// Runs `body` on one window inside KWin and waits until a report satisfies `done`. It returns true
// without running anything if the last report already does. On failure it returns false and fills
// `why` when that is given.
bool KwinFrames::runOnce(const QString& id, const QString& body, const std::function<bool(const KwinWindow&)>& done,
                         int waitMs, QString* why)
{
    const auto failed = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Does not wait: without a report so far there is no list in which to look up the window.
    if (!available(0))
        return failed(this->why().isEmpty() ? QStringLiteral("KWin reports no windows") : this->why());
    // KWin's ids are UUIDs in braces; anything else did not come from KWin.
    static const QRegularExpression kwinId(QStringLiteral("^\\{?[0-9A-Fa-f-]{1,40}\\}?$"));
    // Braces, hex digits and hyphens are all that pass, up to 40 between the braces, and the check
    // comes before the id is put into a script.
    if (!kwinId.match(id).hasMatch())
        return failed(QStringLiteral("not a window id of KWin's"));
    // Whether the last report has the window, and has it as asked.
    const auto state = [&]() -> std::optional<bool> {
        QMutexLocker locker(&lock_);
        for (const KwinWindow& w : std::as_const(windows_))
            if (w.id == id)
                return done(w);
        return std::nullopt;
    };
    if (const std::optional<bool> now = state(); !now)
        return failed(QStringLiteral("KWin has no such window"));
    else if (*now)
        return true;

    // One short script at a time, so that two callers do not load and wait across each other.
    QMutexLocker once(&onceLock_);
    QDBusConnection c(connectionName_);
    if (!c.isConnected())
        return failed(QStringLiteral("no session bus"));
    // The id as a JavaScript string: a JSON one.
    const QString quoted
        = QString::fromUtf8(QJsonDocument(QJsonArray{id}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
    // Read before the script is loaded, so a report that comes back faster than this thread
    // reaches the loop is not missed.
    const quint64 before = reports();
    QTemporaryFile file;
    QString reason;
    // Both texts go in with a single arg call, so a percent sign within one of them is not taken
    // for a placeholder.
    const QString name
        = loadScript(c, file, QStringLiteral("once"), QString::fromLatin1(onceText).arg(quoted, body), reason);
    if (name.isEmpty())
        return failed(reason);
    // KWin reads the file when it runs the script, a moment after start: both stay until the
    // report that shows it done, or the end of the wait.
    bool ok = false;
    const QDBusMessage run = c.call(scripting(QStringLiteral("start"), {}), QDBus::Block, callMs);
    if (run.type() == QDBusMessage::ReplyMessage) {
        QDeadlineTimer deadline(waitMs);
        quint64 seen = before;
        // Any window's change raises the count, so a new report may not concern this one. Each is
        // checked, and the loop goes on with the time left until the change shows, the window is
        // gone or the deadline passes.
        while (true) {
            const quint64 now = reports();
            if (now > seen) {
                seen = now;
                const std::optional<bool> st = state();
                // A window missing from the report ends the wait early as a failure, since it can
                // no longer reach the wanted state.
                if (!st || *st) {
                    ok = st.value_or(false);
                    break;
                }
            }
            if (deadline.hasExpired() || !waitForReport(seen, int(deadline.remainingTime())))
                break;
        }
    }
    // Done on every path after loading, even when the start failed, and before `file` goes out of
    // scope and removes the script from disk.
    c.call(scripting(QStringLiteral("unloadScript"), {name}), QDBus::Block, callMs);
    if (run.type() != QDBusMessage::ReplyMessage)
        return failed(QStringLiteral("KWin's scripting did not start the script: ") + run.errorMessage());
    if (!ok)
        return failed(state() ? QStringLiteral("KWin did not make the change") : QStringLiteral("the window went"));
    return true;
}

// The callback runs at each accepted report, on the thread that calls take, which for reports from
// the bus is the receiver's. It is not called for the list already held, so a new watcher reads
// windows() itself. The returned number is what unwatch needs.
int KwinFrames::watch(std::function<void()> changed)
{
    QMutexLocker locker(&watchLock_);
    watchers_[++nextWatch_] = std::move(changed);
    return nextWatch_;
}

void KwinFrames::unwatch(int id)
{
    QMutexLocker locker(&watchLock_);
    // Erasing a number that is not in the map does nothing, so a second unwatch is harmless.
    watchers_.erase(id);
}

} // namespace platform::lnx
