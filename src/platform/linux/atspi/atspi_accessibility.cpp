#include "platform/linux/atspi/atspi_accessibility.h"

#include "platform/geometry.h"
#include "platform/linux/atspi/atspi_bus.h"
#include "platform/linux/atspi/atspi_mapping.h"
#include "platform/linux/linux_session.h"
#include "platform/linux/x11/x11_connection.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QMutexLocker>
#include <QRect>
#include <QScreen>
#include <QSet>
#include <QThread>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

namespace platform::lnx {

namespace {

namespace St = atspi::State;
using Ref = AtspiAccessibility::Ref;

const QString accessibleIface = QStringLiteral("org.a11y.atspi.Accessible");
const QString componentIface = QStringLiteral("org.a11y.atspi.Component");
const QString actionIface = QStringLiteral("org.a11y.atspi.Action");
const QString textIface = QStringLiteral("org.a11y.atspi.Text");
const QString editableTextIface = QStringLiteral("org.a11y.atspi.EditableText");
const QString collectionIface = QStringLiteral("org.a11y.atspi.Collection");
const QString rootPath = QStringLiteral("/org/a11y/atspi/accessible/root");
const QString nullPath = QStringLiteral("/org/a11y/atspi/null");
const QString objectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
const QString registryName = QStringLiteral("org.a11y.atspi.Registry");
constexpr quint64 internedBit = quint64(1) << 63;
constexpr quint32 screenCoordinates = 0;
// The registry and the bus daemon answer for every application; they get their own bound.
constexpr int registryTimeoutMs = 1000;

qint64 atspiNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

bool onGuiThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

// A stopped (or traced) process cannot answer: /proc says so without asking it.
bool processStopped(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.read(512);
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    return state == 'T' || state == 't';
}

QDBusArgument dbusArgument(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return dbusArgument(v.value<QDBusVariant>().variant());
    return v.value<QDBusArgument>();
}

// One "(so)": a connection's name and an object path.
Ref readStructRef(const QDBusArgument& arg)
{
    Ref r;
    QDBusObjectPath path;
    arg.beginStructure();
    arg >> r.bus >> path;
    arg.endStructure();
    r.path = path.path();
    return r;
}

std::optional<Ref> readRef(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<Ref>())
        return v.value<Ref>();
    const QDBusArgument arg = dbusArgument(v);
    if (arg.currentType() != QDBusArgument::StructureType)
        return std::nullopt;
    return readStructRef(arg);
}

QList<Ref> readRefs(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<Ref>>())
        return v.value<QList<Ref>>();
    QList<Ref> out;
    const QDBusArgument arg = dbusArgument(v);
    if (arg.currentType() != QDBusArgument::ArrayType)
        return out;
    arg.beginArray();
    while (!arg.atEnd())
        out << readStructRef(arg);
    arg.endArray();
    return out;
}

// An answer kept for the reads of a bulk read, which may read it more than once: a D-Bus
// argument can be read only once, so the compound values the reads take apart are taken apart
// here, once, into plain values they read as well.
QVariant rereadable(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QDBusVariant>())
        return QVariant::fromValue(QDBusVariant(rereadable(v.value<QDBusVariant>().variant())));
    if (v.metaType() != QMetaType::fromType<QDBusArgument>())
        return v;
    const QDBusArgument arg = v.value<QDBusArgument>();
    const QString signature = arg.currentSignature();
    if (signature == QLatin1String("a(so)"))
        return QVariant::fromValue(readRefs(v));
    if (signature == QLatin1String("(so)"))
        return QVariant::fromValue(*readRef(v));
    if (signature == QLatin1String("au"))
        return QVariant::fromValue(qdbus_cast<QList<uint>>(arg));
    if (signature == QLatin1String("(iiii)")) {
        int x = 0, y = 0, w = 0, h = 0;
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
        return QVariant::fromValue(QList<int>{x, y, w, h});
    }
    if (signature == QLatin1String("a{ss}"))
        return QVariant::fromValue(qdbus_cast<QMap<QString, QString>>(arg));
    return v;
}

// A call made on the GUI thread waits in a local event loop that leaves out the person's input
// and our socket watches: the window keeps painting, and the X clipboard we own is still served
// while the asked app pastes it (it would wait for us while we wait for it, until the timeout).
QDBusMessage turningWhileWaiting(QDBusConnection& c, const QDBusMessage& m, int ms)
{
    QDBusPendingCall pending = c.asyncCall(m, ms);
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    return pending.reply();
}

// Root coordinates are device pixels; the rules work in points from the primary's corner.
struct AtspiScreenSpace {
    double scale = 1;
    QRectF primary;

    static AtspiScreenSpace now()
    {
        AtspiScreenSpace s;
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            if (const QScreen* p = QGuiApplication::primaryScreen())
                s.scale = p->devicePixelRatio();
            s.primary = primaryGeometry();
        }
        return s;
    }
    AxRect toAx(const QList<int>& e) const
    {
        return axFromQt(QRectF(e[0] / scale, e[1] / scale, e[2] / scale, e[3] / scale), primary);
    }
    QPoint toRoot(AxPoint p) const
    {
        return QPoint(int(std::lround((p.x + primary.x()) * scale)), int(std::lround((p.y + primary.y()) * scale)));
    }
};

} // namespace

struct AtspiAccessibility::Batch {
    // Never an error code of the platform's: a read that met it is read again.
    static constexpr int unanswered = 1;
    struct Wanted {
        QString key;
        QDBusMessage message;
        qint64 pid = 0;
        double timeout = 0;
        int ms = 0;
    };
    const AtspiAccessibility* owner = nullptr;
    QHash<QString, Reply> answered;
    QList<Wanted> wanted;
    QSet<QString> wantedKeys;
    bool missed = false;
};

thread_local AtspiAccessibility::Batch* AtspiAccessibility::batch_ = nullptr;

AtspiAccessibility::AtspiAccessibility(std::shared_ptr<AtspiBus> bus) : bus_(std::move(bus)) {}

AtspiAccessibility::~AtspiAccessibility() = default;

AxElement AtspiAccessibility::application(qint64 pid) const { return {backendId, pid, 0}; }

AxElement AtspiAccessibility::systemWide() const { return {backendId, -1, 0}; }

// --- Where elements live -------------------------------------------------------------------

quint64 AtspiAccessibility::nodeOf(const QString& path)
{
    if (path == rootPath)
        return 0;
    // Qt, GTK and Chromium number their objects: the number is the node, with no table.
    if (path.startsWith(objectPrefix)) {
        const QStringView tail = QStringView(path).mid(objectPrefix.size());
        bool ok = false;
        const qulonglong n = tail.toULongLong(&ok);
        if (ok && n < (quint64(1) << 62) && QString::number(n) == tail)
            return n + 1;
    }
    QMutexLocker locker(&lock_);
    if (const auto it = interned_.constFind(path); it != interned_.constEnd())
        return it.value();
    const quint64 node = internedBit | quint64(internedPaths_.size());
    internedPaths_.append(path);
    interned_.insert(path, node);
    return node;
}

QString AtspiAccessibility::pathOf(quint64 node)
{
    if (node == 0)
        return rootPath;
    if (!(node & internedBit))
        return objectPrefix + QString::number(node - 1);
    QMutexLocker locker(&lock_);
    const qsizetype i = qsizetype(node & ~internedBit);
    return i < internedPaths_.size() ? internedPaths_[i] : QString();
}

std::optional<QDBusConnection> AtspiAccessibility::connected()
{
    QString why;
    QDBusConnection c = bus_->connection(&why);
    if (c.isConnected())
        return c;
    if (!toldNoBus_.test_and_set())
        qInfo("platform: accessibility of other applications not available (%s; every element request answered "
              "-25204)",
              qPrintable(why));
    return std::nullopt;
}

std::optional<QString> AtspiAccessibility::busOf(qint64 pid, int* error)
{
    {
        QMutexLocker locker(&lock_);
        if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && !it->bus.isEmpty())
            return it->bus;
        // An application that exposes nothing is asked about on every request: the registry is
        // scanned again at most twice a second.
        if (scannedMs_ >= 0 && atspiNowMs() - scannedMs_ < 500) {
            *error = AxError::cannotComplete;
            return std::nullopt;
        }
        scannedMs_ = atspiNowMs();
    }
    *error = AxError::cannotComplete;
    std::optional<QDBusConnection> c = connected();
    if (!c)
        return std::nullopt;
    QDBusMessage list
        = QDBusMessage::createMethodCall(registryName, rootPath, accessibleIface, QStringLiteral("GetChildren"));
    const QDBusMessage apps = c->call(list, QDBus::Block, registryTimeoutMs);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty()) {
        if (!toldNoBus_.test_and_set())
            qInfo("platform: accessibility of other applications not available (the registry did not answer: "
                  "%s; element requests answered -25204)",
                  qPrintable(apps.errorMessage()));
        return std::nullopt;
    }
    for (const Ref& r : readRefs(apps.arguments().first())) {
        bool known = false;
        {
            QMutexLocker locker(&lock_);
            known = pids_.contains(r.bus);
        }
        if (!known)
            askPid(*c, r.bus);
    }
    QMutexLocker locker(&lock_);
    if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && !it->bus.isEmpty())
        return it->bus;
    // Not among the accessible applications (a toolkit without accessibility, or not yet registered).
    return std::nullopt;
}

std::optional<qint64> AtspiAccessibility::pidOf(const QString& bus, const AxElement& from)
{
    {
        QMutexLocker locker(&lock_);
        if (const auto it = pids_.constFind(bus); it != pids_.constEnd())
            return it.value();
        if (procs_.value(from.pid).bus == bus)
            return from.pid;
    }
    std::optional<QDBusConnection> c = connected();
    return c ? askPid(*c, bus) : std::nullopt;
}

std::optional<qint64> AtspiAccessibility::askPid(QDBusConnection& c, const QString& bus)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << bus;
    const QDBusMessage got = c.call(ask, QDBus::Block, registryTimeoutMs);
    if (got.type() != QDBusMessage::ReplyMessage || got.arguments().isEmpty())
        return std::nullopt;
    const qint64 owner = got.arguments().first().toLongLong();
    QMutexLocker locker(&lock_);
    pids_.insert(bus, owner);
    if (procs_[owner].bus.isEmpty())
        procs_[owner].bus = bus;
    return owner;
}

std::optional<Ref> AtspiAccessibility::ref(const AxElement& e, int* error)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0) {
        *error = AxError::invalidElement;
        return std::nullopt;
    }
    if (const int refused = refusal(e.pid)) {
        *error = refused;
        return std::nullopt;
    }
    const std::optional<QString> bus = busOf(e.pid, error);
    if (!bus)
        return std::nullopt;
    const QString path = pathOf(e.node);
    if (path.isEmpty()) {
        *error = AxError::invalidElement;
        return std::nullopt;
    }
    return Ref{*bus, path};
}

std::optional<QString> AtspiAccessibility::absentWhy(qint64 pid)
{
    int error = AxError::success;
    if (refusal(pid) || busOf(pid, &error))
        return std::nullopt;
    // Asked once more after the registry's next scan, so an app that registers late is not
    // taken for one that never will.
    {
        QMutexLocker locker(&lock_);
        scannedMs_ = -1;
    }
    if (busOf(pid, &error))
        return std::nullopt;
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray loaded = maps.readAll();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString program
        = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QStringLiteral("the app");
    if (loaded.contains("libgtk-x11-2.0.so"))
        return QStringLiteral("A GTK 2 app joins it only when started with its accessibility modules: quit it and "
                              "start it as GTK_MODULES=gail:atk-bridge %1")
            .arg(program);
    if (loaded.contains("libQt5Gui.so"))
        return QStringLiteral("A Qt 5 app joins it only when accessibility was on as it started, or when started "
                              "as QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 %1")
            .arg(program);
    // Not on the bus is not frozen: say what brings it there.
    QFile environ(QStringLiteral("/proc/%1/environ").arg(pid));
    const QList<QByteArray> env
        = environ.open(QIODevice::ReadOnly) ? environ.readAll().split('\0') : QList<QByteArray>{};
    if (loaded.contains("libgtk-3.so") || loaded.contains("libgtk-4.so")) {
        if (env.contains("NO_AT_BRIDGE=1") || env.contains("GTK_A11Y=none"))
            return QStringLiteral("It was started with its accessibility switched off: quit it and start it again "
                                  "without NO_AT_BRIDGE=1 or GTK_A11Y=none");
        return QStringLiteral("A GTK app joins it only when the accessibility bus runs as it starts: quit it and "
                              "start it again");
    }
    if (loaded.contains("libnode.so") || program.contains(QLatin1String("chrom"), Qt::CaseInsensitive)
        || program.contains(QLatin1String("electron"), Qt::CaseInsensitive))
        return QStringLiteral("A Chromium or Electron app joins it only when started with its accessibility on: quit "
                              "it and start it as %1 --force-renderer-accessibility")
            .arg(program);
    return QStringLiteral("An app joins it only when its toolkit's accessibility is on as it starts: quit %1 and "
                          "start it again")
        .arg(program);
}

AxElement AtspiAccessibility::elementOf(const Ref& r, const AxElement& from)
{
    if (r.path.isEmpty() || r.path == nullPath || r.bus.isEmpty())
        return {};
    const std::optional<qint64> pid = pidOf(r.bus, from);
    if (!pid)
        return {};
    AxElement e{backendId, *pid, nodeOf(r.path)};
    e.timeout = from.timeout;
    return e;
}

// --- Calls ---------------------------------------------------------------------------------

int AtspiAccessibility::refusal(qint64 pid)
{
    if (pid == QCoreApplication::applicationPid() && onGuiThread()) {
        if (!toldSelf_.test_and_set())
            qInfo("platform: accessibility: our own windows are not read from the GUI thread (it would have to "
                  "answer its own request; answered -25204)");
        return AxError::cannotComplete;
    }
    QMutexLocker locker(&lock_);
    Proc& p = procs_[pid];
    const qint64 now = atspiNowMs();
    if (p.hungUntilMs > now)
        return AxError::cannotComplete;
    if (now - p.stoppedCheckedMs > 200) {
        p.stopped = processStopped(pid);
        p.stoppedCheckedMs = now;
    }
    if (p.stopped) {
        if (!p.toldStopped)
            qInfo("platform: accessibility: process %lld is stopped; its requests answer -25204 without asking it",
                  qlonglong(pid));
        p.toldStopped = true;
        return AxError::cannotComplete;
    }
    p.toldStopped = false;
    return AxError::success;
}

int AtspiAccessibility::busError(const QDBusMessage& reply, qint64 pid, double timeout)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        QMutexLocker locker(&lock_);
        Proc& p = procs_[pid];
        p.hungUntilMs = atspiNowMs() + hungPauseMs;
        if (!p.toldHung)
            qInfo("platform: accessibility: process %lld did not answer within %.2f s; its requests answer -25204 "
                  "for the next %d s at a time, then it is asked again",
                  qlonglong(pid), timeout, hungPauseMs / 1000);
        p.toldHung = true;
        return AxError::cannotComplete;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownObject")
        || name == QLatin1String("org.freedesktop.DBus.Error.Disconnected")) {
        if (name != QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
            // The connection went away (the app quit or reconnected): find it again next time.
            QMutexLocker locker(&lock_);
            const QString bus = procs_.value(pid).bus;
            pids_.remove(bus);
            procs_[pid].bus.clear();
            scannedMs_ = -1;
        }
        return AxError::invalidElement;
    }
    if (name == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownInterface")
        || name == QLatin1String("org.freedesktop.DBus.Error.UnknownProperty")
        || name == QLatin1String("org.freedesktop.DBus.Error.InvalidArgs"))
        return AxError::attributeUnsupported;
    return AxError::failure;
}

AtspiAccessibility::Reply AtspiAccessibility::call(const AxElement& on, const QString& interface, const QString& method,
                                                   const QVariantList& args)
{
    int error = AxError::failure;
    const std::optional<Ref> where = ref(on, &error);
    if (!where)
        return {error, {}};
    std::optional<QDBusConnection> c = connected();
    if (!c)
        return {AxError::cannotComplete, {}};
    QDBusMessage m = QDBusMessage::createMethodCall(where->bus, where->path, interface, method);
    m.setArguments(args);
    const int ms = std::max(1, int(std::ceil(on.timeout * 1000)));
    if (batch_ && batch_->owner == this) {
        // Inside a bulk read: the answer when the call was sent with the others, else the call
        // is noted for the next round and the read that made it is read again then.
        QString key = where->bus + u'\x1f' + where->path + u'\x1f' + interface + u'\x1f' + method;
        for (const QVariant& a : args)
            key += u'\x1f' + a.toString();
        if (const auto it = batch_->answered.constFind(key); it != batch_->answered.constEnd())
            return it.value();
        batch_->missed = true;
        if (!batch_->wantedKeys.contains(key)) {
            batch_->wantedKeys.insert(key);
            batch_->wanted.append({key, m, on.pid, on.timeout, ms});
        }
        return {Batch::unanswered, {}};
    }
    const QDBusMessage reply = onGuiThread() ? turningWhileWaiting(*c, m, ms) : c->call(m, QDBus::Block, ms);
    return answer(reply, on.pid, on.timeout);
}

AtspiAccessibility::Reply AtspiAccessibility::answer(const QDBusMessage& reply, qint64 pid, double timeout)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {busError(reply, pid, timeout), {}};
    {
        QMutexLocker locker(&lock_);
        Proc& p = procs_[pid];
        if (p.toldHung) {
            p.toldHung = false;
            qInfo("platform: accessibility: process %lld answers again", qlonglong(pid));
        }
    }
    return {AxError::success, reply.arguments()};
}

AtspiAccessibility::Reply AtspiAccessibility::property(const AxElement& on, const QString& interface,
                                                       const QString& name)
{
    Reply r = call(on, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    if (r.error == AxError::success && !r.args.isEmpty()
        && r.args.first().metaType() == QMetaType::fromType<QDBusVariant>())
        r.args.first() = r.args.first().value<QDBusVariant>().variant();
    return r;
}

// --- Typed reads ---------------------------------------------------------------------------

std::optional<quint32> AtspiAccessibility::role(const AxElement& e, int* error)
{
    const Reply r = call(e, accessibleIface, QStringLiteral("GetRole"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    return r.args.first().toUInt();
}

std::optional<quint64> AtspiAccessibility::states(const AxElement& e, int* error)
{
    const Reply r = call(e, accessibleIface, QStringLiteral("GetState"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    const QList<uint> words = qdbus_cast<QList<uint>>(r.args.first());
    quint64 set = 0;
    if (!words.isEmpty())
        set |= words[0];
    if (words.size() > 1)
        set |= quint64(words[1]) << 32;
    return set;
}

QList<AxElement> AtspiAccessibility::children(const AxElement& e, int* error)
{
    QList<AxElement> out;
    const Reply r = call(e, accessibleIface, QStringLiteral("GetChildren"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return out;
    for (const Ref& c : readRefs(r.args.first())) {
        const AxElement child = elementOf(c, e);
        if (!child.isNull())
            out << child;
    }
    return out;
}

AxResult AtspiAccessibility::walkedChildren(const AxElement& e, int most, bool countFirst)
{
    const QString childrenName = QStringLiteral("AXChildren");
    if (e.node == 0 || e.pid <= 0)
        return attribute(e, childrenName);
    std::optional<AxResult> all;
    if (countFirst) {
        const Reply count = property(e, accessibleIface, QStringLiteral("ChildCount"));
        if (count.error == Batch::unanswered)
            return {count.error, {}};
        if (count.error == AxError::success && !count.args.isEmpty() && count.args.first().toInt() == 0)
            return {AxError::success, QList<AxElement>{}};
        if (count.error != AxError::success || count.args.isEmpty() || count.args.first().toInt() <= longList)
            return attribute(e, childrenName);
    } else {
        all = attribute(e, childrenName);
        const auto* list = all->get<QList<AxElement>>();
        if (!list || list->size() <= longList)
            return *all;
    }
    // Showing and visible, both.
    constexpr uint canonicalOrder = 1;
    const Reply shown
        = call(e, collectionIface, QStringLiteral("GetMatches"),
               {QVariant::fromValue(statesRule((quint64(1) << St::showing) | (quint64(1) << St::visible))),
                canonicalOrder, most, false});
    if (shown.error == Batch::unanswered)
        return {shown.error, {}};
    if (shown.error == AxError::success && !shown.args.isEmpty()) {
        QList<AxElement> out;
        for (const Ref& c : readRefs(shown.args.first()))
            if (const AxElement child = elementOf(c, e); !child.isNull())
                out << child;
        return {AxError::success, out};
    }
    // An app without the collection (Qt) has them all listed.
    if (shown.error != AxError::attributeUnsupported)
        return {shown.error, {}};
    return all ? *all : attribute(e, childrenName);
}

std::optional<AxElement> AtspiAccessibility::parent(const AxElement& e, int* error)
{
    const Reply r = property(e, accessibleIface, QStringLiteral("Parent"));
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    const std::optional<Ref> p = readRef(r.args.first());
    if (!p || p->path == nullPath)
        return std::nullopt;
    // The application's own parent is the registry's desktop, which is no element of ours.
    if (p->path == rootPath) {
        QMutexLocker locker(&lock_);
        if (procs_.value(e.pid).bus != p->bus)
            return std::nullopt;
    }
    const AxElement out = elementOf(*p, e);
    return out.isNull() ? std::nullopt : std::optional(out);
}

std::optional<QList<int>> AtspiAccessibility::extents(const AxElement& e, int* error)
{
    std::optional<QList<int>> box = frameExtents(e, error);
    if (!box || !marksNoShowing(e.pid))
        return box;
    // GTK 4 gives every place in its window's frame: the window's place on the root is added.
    const std::optional<QPoint> origin = windowOrigin(e, error);
    if (!origin)
        return std::nullopt;
    (*box)[0] += origin->x();
    (*box)[1] += origin->y();
    return box;
}

std::optional<QPoint> AtspiAccessibility::windowOrigin(const AxElement& e, int* error)
{
    const std::optional<AxElement> window = windowElementOf(e, 0, error);
    if (!window)
        return *error == AxError::success || *error == AxError::noValue ? std::optional(QPoint()) : std::nullopt;
    const Reply name = property(*window, accessibleIface, QStringLiteral("Name"));
    if (name.error != AxError::success) {
        *error = name.error;
        return std::nullopt;
    }
    const std::optional<QList<int>> frame = frameExtents(*window, error);
    X11Connection* x = X11Connection::shared();
    if (!frame || !x)
        return frame ? std::optional(QPoint()) : std::nullopt;
    const QString title = name.args.isEmpty() ? QString() : name.args.first().toString();
    // Of the process's X windows the one of the window's title, the nearest in size; its content
    // starts inside the shadow the toolkit draws around it (_GTK_FRAME_EXTENTS).
    xcb_connection_t* c = x->xcb();
    std::optional<QPoint> best;
    int bestDistance = std::numeric_limits<int>::max();
    for (quint32 win : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(win) != e.pid)
            continue;
        const QList<quint32> shadow = x->cardinals(win, "_GTK_FRAME_EXTENTS");
        const int left = shadow.size() == 4 ? int(shadow[0]) : 0, right = shadow.size() == 4 ? int(shadow[1]) : 0;
        const int top = shadow.size() == 4 ? int(shadow[2]) : 0, bottom = shadow.size() == 4 ? int(shadow[3]) : 0;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
        if (g && t) {
            const int d = (x->title(win) == title ? 0 : 1 << 20) + std::abs(g->width - left - right - (*frame)[2])
                          + std::abs(g->height - top - bottom - (*frame)[3]);
            if (d < bestDistance) {
                bestDistance = d;
                best = QPoint(t->dst_x + left - (*frame)[0], t->dst_y + top - (*frame)[1]);
            }
        }
        std::free(g);
        std::free(t);
    }
    x->afterReply();
    return best.value_or(QPoint());
}

std::optional<AxElement> AtspiAccessibility::windowElementOf(const AxElement& e, int depth, int* error)
{
    // Up through the parents to a window role, each element's answer kept.
    const QPair<qint64, quint64> key{e.pid, e.node};
    {
        QMutexLocker locker(&lock_);
        if (const auto it = windowNodes_.constFind(key); it != windowNodes_.constEnd()) {
            AxElement w = e;
            w.node = it.value();
            return w;
        }
    }
    const std::optional<quint32> r = role(e, error);
    if (!r)
        return std::nullopt;
    std::optional<AxElement> window;
    if (atspi::isWindowRole(*r))
        window = e;
    else if (const std::optional<AxElement> up = depth < 64 ? parent(e, error) : std::nullopt)
        window = windowElementOf(*up, depth + 1, error);
    if (window) {
        QMutexLocker locker(&lock_);
        windowNodes_.insert(key, window->node);
    }
    return window;
}

std::optional<QList<int>> AtspiAccessibility::frameExtents(const AxElement& e, int* error)
{
    const Reply r = call(e, componentIface, QStringLiteral("GetExtents"), {QVariant::fromValue(screenCoordinates)});
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    int x = 0, y = 0, w = 0, h = 0;
    if (const QVariant& a = r.args.first(); a.metaType() == QMetaType::fromType<QList<int>>()) {
        const QList<int> kept = a.value<QList<int>>();
        if (kept.size() != 4) {
            *error = AxError::failure;
            return std::nullopt;
        }
        x = kept[0], y = kept[1], w = kept[2], h = kept[3];
    } else {
        const QDBusArgument arg = dbusArgument(r.args.first());
        if (arg.currentType() != QDBusArgument::StructureType) {
            *error = AxError::failure;
            return std::nullopt;
        }
        arg.beginStructure();
        arg >> x >> y >> w >> h;
        arg.endStructure();
    }
    // GTK places a widget that was never realised (a hidden row, a closed chooser's contents)
    // at the smallest integer: it has no place on any screen.
    if (x == std::numeric_limits<int>::min() || y == std::numeric_limits<int>::min()) {
        *error = AxError::noValue;
        return std::nullopt;
    }
    return QList<int>{x, y, w, h};
}

std::optional<QString> AtspiAccessibility::keyBinding(const AxElement& e, int* error)
{
    const Reply r = call(e, actionIface, QStringLiteral("GetKeyBinding"), {0});
    *error = r.error;
    if (r.error != AxError::success || r.args.isEmpty())
        return std::nullopt;
    return r.args.first().toString();
}

// --- Attributes ----------------------------------------------------------------------------

AxResult AtspiAccessibility::roleAttribute(const AxElement& e)
{
    int error = AxError::success;
    const std::optional<quint32> r = role(e, &error);
    if (!r)
        return {error, {}};
    quint64 set = 0;
    if (atspi::roleNeedsStates(*r))
        set = states(e, &error).value_or(0);
    std::optional<quint32> parentRole;
    if (atspi::isMenuRole(*r))
        if (const std::optional<AxElement> p = parent(e, &error))
            parentRole = role(*p, &error);
    return {AxError::success, atspi::roleName(*r, set, parentRole)};
}

AxResult AtspiAccessibility::valueAttribute(const AxElement& e)
{
    const Reply text = call(e, textIface, QStringLiteral("GetText"), {0, -1});
    if (text.error == AxError::success && !text.args.isEmpty())
        return {AxError::success, text.args.first().toString()};
    if (text.error != AxError::attributeUnsupported)
        return {text.error, {}};
    int error = AxError::success;
    const std::optional<quint32> r = role(e, &error);
    if (!r)
        return {error, {}};
    if (*r == atspi::Role::checkBox || *r == 44 || *r == 62) { // check box, radio button, toggle button
        const std::optional<quint64> set = states(e, &error);
        if (!set)
            return {error, {}};
        return {AxError::success, qint64(atspi::has(*set, St::checked) ? 1 : 0)};
    }
    if (*r == atspi::Role::label || *r == 116) {
        const Reply name = property(e, accessibleIface, QStringLiteral("Name"));
        if (name.error == AxError::success && !name.args.isEmpty())
            return {AxError::success, name.args.first().toString()};
        return {name.error, {}};
    }
    const Reply value = property(e, QStringLiteral("org.a11y.atspi.Value"), QStringLiteral("CurrentValue"));
    if (value.error == AxError::success && !value.args.isEmpty())
        return {AxError::success, value.args.first().toDouble()};
    return {AxError::attributeUnsupported, {}};
}

AxResult AtspiAccessibility::keyAttribute(const AxElement& e, const QString& name)
{
    int error = AxError::success;
    const std::optional<QString> binding = keyBinding(e, &error);
    if (!binding)
        return {error == AxError::attributeUnsupported ? AxError::noValue : error, {}};
    std::optional<atspi::KeyEquivalent> key = atspi::keyEquivalent(*binding);
    // Qt gives a menu item's mnemonic (Alt and a letter of its title) before its shortcut.
    if (key && key->modifiers == (2 | 8) && key->character.size() == 1) {
        const Reply title = property(e, accessibleIface, QStringLiteral("Name"));
        if (!title.args.isEmpty() && title.args.first().toString().contains(key->character, Qt::CaseInsensitive)) {
            const QStringList all = binding->split(u';');
            key = all.size() > 1 ? atspi::keyEquivalent(all.last()) : std::nullopt;
        }
    }
    if (!key)
        return {AxError::noValue, {}};
    if (name == QLatin1String("AXMenuItemCmdChar"))
        return key->character.isEmpty() ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, key->character};
    if (name == QLatin1String("AXMenuItemCmdGlyph"))
        return key->glyph == 0 ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, key->glyph};
    return {AxError::success, key->modifiers};
}

AxResult AtspiAccessibility::stateAttribute(const AxElement& e, int bit)
{
    int error = AxError::success;
    const std::optional<quint64> set = states(e, &error);
    if (!set)
        return {error, {}};
    if (bit == St::enabled)
        return {AxError::success, atspi::has(*set, St::enabled) || atspi::has(*set, St::sensitive)};
    return {AxError::success, atspi::has(*set, bit)};
}

AxResult AtspiAccessibility::positionOrSize(const AxElement& e, bool position)
{
    int error = AxError::success;
    const std::optional<QList<int>> r = extents(e, &error);
    if (!r)
        return {error, {}};
    const AxRect a = AtspiScreenSpace::now().toAx(*r);
    if (position)
        return {AxError::success, AxPoint{a.x, a.y}};
    return {AxError::success, AxSize{a.width, a.height}};
}

std::optional<AxElement> AtspiAccessibility::focusedWindow(const AxElement& app, int* error)
{
    // The window that has the keyboard, or would have it again once the app comes forward: a
    // check or a search made while another app is in front reads the window the user was in.
    return mainWindow(app, error);
}

QDBusArgument AtspiAccessibility::statesRule(quint64 states)
{
    // A match rule (states, attributes, roles, interfaces, each with how it matches, and whether
    // it is turned round): every one of the states; the rest match all.
    QDBusArgument rule;
    rule.beginStructure();
    rule << QList<int>{int(quint32(states)), int(quint32(states >> 32))} << 1;
    rule.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QString>());
    rule.endMap();
    rule << 1 << QList<int>{} << 1 << QStringList{} << 1 << false;
    rule.endStructure();
    return rule;
}

bool AtspiAccessibility::marksNoShowing(qint64 pid)
{
    {
        QMutexLocker locker(&lock_);
        if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && it->marksNoShowing)
            return *it->marksNoShowing;
    }
    // GTK 4 marks a shown widget visible and leaves showing to its windows alone.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    const bool gtk4 = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgtk-4.so");
    QMutexLocker locker(&lock_);
    procs_[pid].marksNoShowing = gtk4;
    return gtk4;
}

bool AtspiAccessibility::shows(const AxElement& e, quint64 set)
{
    if (atspi::has(set, St::showing))
        return true;
    return atspi::has(set, St::visible) && !atspi::has(set, St::iconified) && marksNoShowing(e.pid);
}

std::optional<AxElement> AtspiAccessibility::mainWindow(const AxElement& app, int* error)
{
    const QList<AxElement> windows = children(app, error);
    struct Seen {
        AxElement element;
        QString title;
        QList<int> box;
    };
    QList<Seen> shown;
    for (const AxElement& w : windows) {
        int e = AxError::success;
        const std::optional<quint64> set = states(w, &e);
        if (!set)
            continue;
        if (atspi::has(*set, St::active))
            return w;
        if (!atspi::has(*set, St::showing) || atspi::has(*set, St::iconified))
            continue;
        const Reply title = property(w, accessibleIface, QStringLiteral("Name"));
        shown.append({w, title.args.isEmpty() ? QString() : title.args.first().toString(),
                      extents(w, &e).value_or(QList<int>{})});
    }
    // None active (the app is not in front): the one the user used last is the highest of the
    // app's windows in the window manager's stacking, which raises what it activates.
    if (X11Connection* x = X11Connection::shared(); x && shown.size() > 1) {
        xcb_connection_t* c = x->xcb();
        const QList<quint32> stacking = x->windows(x->root(), "_NET_CLIENT_LIST_STACKING");
        const quint32 hidden = x->atom("_NET_WM_STATE_HIDDEN");
        for (qsizetype i = stacking.size() - 1; i >= 0; --i) {
            const quint32 win = stacking[i];
            if (x->pidOf(win) != app.pid || x->atoms(win, "_NET_WM_STATE").contains(hidden))
                continue;
            const QString title = x->title(win);
            auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
            auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
            const QRect at = g && t ? QRect(t->dst_x, t->dst_y, g->width, g->height) : QRect();
            std::free(g);
            std::free(t);
            x->afterReply();
            // The window of its title, the nearest in place and size where several have it (or
            // none: a toolkit may name its window otherwise).
            const Seen* best = nullptr;
            qint64 bestDistance = std::numeric_limits<qint64>::max();
            for (const Seen& s : std::as_const(shown)) {
                qint64 d = s.title == title ? 0 : qint64(1) << 40;
                if (s.box.size() == 4)
                    d += std::abs(s.box[0] - at.x()) + std::abs(s.box[1] - at.y()) + std::abs(s.box[2] - at.width())
                         + std::abs(s.box[3] - at.height());
                else
                    d += qint64(1) << 30;
                if (d < bestDistance) {
                    bestDistance = d;
                    best = &s;
                }
            }
            return best->element;
        }
    }
    if (shown.isEmpty()) {
        if (*error == AxError::success)
            *error = AxError::noValue;
        return std::nullopt;
    }
    return shown.first().element;
}

std::optional<AxElement> AtspiAccessibility::focusedIn(const AxElement& root, int* error)
{
    // Qt marks every container whose focus proxy holds the focus as focused as well (a filler,
    // a tab, the status bar's buttons): the focus is the focused element that is editable text
    // and shows, the deepest of several, else the deepest focused element that shows.
    struct Marked {
        AxElement element;
        int depth = 0;
        bool editable = false;
    };
    QList<Marked> marked;
    int err = AxError::success;
    const std::optional<quint64> rootSet = states(root, &err);
    if (!rootSet) {
        *error = err == AxError::success ? AxError::noValue : err;
        return std::nullopt;
    }
    if (atspi::has(*rootSet, St::focused))
        marked.append({root, 0, atspi::has(*rootSet, St::editable)});
    // The app finds its focused elements itself where it has the collection: one call, however
    // long the page.
    constexpr uint canonicalOrder = 1;
    const Reply found
        = call(root, collectionIface, QStringLiteral("GetMatches"),
               {QVariant::fromValue(statesRule(quint64(1) << St::focused)), canonicalOrder, focusMatchesMost, true});
    if (found.error == AxError::cannotComplete) {
        *error = found.error;
        return std::nullopt;
    }
    if (found.error == AxError::success && !found.args.isEmpty()) {
        for (const Ref& r : readRefs(found.args.first())) {
            const AxElement e = elementOf(r, root);
            if (e.isNull() || e == root)
                continue;
            const std::optional<quint64> set = states(e, &err);
            if (!set || !atspi::has(*set, St::focused) || !shows(e, *set))
                continue;
            marked.append({e, 1, atspi::has(*set, St::editable)});
        }
        // Only where several are marked does the depth decide: up through the parents.
        if (marked.size() > 1)
            for (Marked& m : marked) {
                m.depth = 0;
                for (std::optional<AxElement> up = m.element; up && !(*up == root) && m.depth < 64; ++m.depth)
                    up = parent(*up, &err);
            }
    } else {
        // A level at a time through what shows, each level's reads sent together: a closed
        // menu's or a hidden page's subtree is never walked.
        QList<AxElement> level = children(root, &err);
        for (int depth = 1, looked = 0; !level.isEmpty() && looked < focusSearchBudget; ++depth) {
            if (level.size() > focusSearchBudget - looked)
                level.resize(focusSearchBudget - looked);
            looked += int(level.size());
            QList<std::optional<quint64>> sets(level.size());
            QList<int> errors(level.size(), AxError::success);
            QList<std::function<void()>> reads;
            for (qsizetype i = 0; i < level.size(); ++i)
                reads << [&, i] { sets[i] = states(level[i], &errors[i]); };
            together(reads);
            QList<AxElement> into;
            for (qsizetype i = 0; i < level.size(); ++i) {
                if (!sets[i]) {
                    if (errors[i] == AxError::cannotComplete) {
                        *error = errors[i];
                        return std::nullopt;
                    }
                    continue;
                }
                if (!shows(level[i], *sets[i]))
                    continue;
                if (atspi::has(*sets[i], St::focused))
                    marked.append({level[i], depth, atspi::has(*sets[i], St::editable)});
                into << level[i];
            }
            QList<QList<AxElement>> kids(into.size());
            reads.clear();
            for (qsizetype i = 0; i < into.size(); ++i)
                reads << [&, i] {
                    int e = AxError::success;
                    kids[i] = children(into[i], &e);
                };
            together(reads);
            level.clear();
            for (const QList<AxElement>& k : std::as_const(kids))
                level += k;
        }
    }
    const Marked* best = nullptr;
    for (const Marked& m : std::as_const(marked))
        if (!best || (m.editable && !best->editable) || (m.editable == best->editable && m.depth >= best->depth))
            best = &m;
    if (!best) {
        *error = AxError::noValue;
        return std::nullopt;
    }
    return best->element;
}

std::optional<AxElement> AtspiAccessibility::menuBarIn(const AxElement& window, int* error)
{
    QList<std::pair<AxElement, int>> queue{{window, 0}};
    for (int looked = 0; !queue.isEmpty() && looked < 300; ++looked) {
        const auto [e, depth] = queue.takeFirst();
        int err = AxError::success;
        if (!(e == window) && role(e, &err) == atspi::Role::menuBar)
            return e;
        if (err == AxError::cannotComplete) {
            *error = err;
            return std::nullopt;
        }
        if (depth >= 3)
            continue;
        for (const AxElement& c : children(e, &err))
            queue.append({c, depth + 1});
    }
    *error = AxError::noValue;
    return std::nullopt;
}

AxResult AtspiAccessibility::applicationAttribute(const AxElement& app, const QString& name)
{
    int error = AxError::success;
    if (name == QLatin1String("AXRole")) {
        // Asked of the process all the same: an application that cannot be reached has no role.
        if (!ref(app, &error))
            return {error, {}};
        return {AxError::success, QStringLiteral("AXApplication")};
    }
    if (name == QLatin1String("AXHelp")) {
        const std::optional<QString> why = absentWhy(app.pid);
        return why ? AxResult{AxError::success, *why} : AxResult{AxError::noValue, {}};
    }
    if (name == QLatin1String("AXTitle")) {
        const Reply r = property(app, accessibleIface, QStringLiteral("Name"));
        return r.error == AxError::success && !r.args.isEmpty() ? AxResult{AxError::success, r.args.first().toString()}
                                                                : AxResult{r.error, {}};
    }
    if (name == QLatin1String("AXChildren") || name == QLatin1String("AXWindows")) {
        const QList<AxElement> windows = children(app, &error);
        return error == AxError::success ? AxResult{AxError::success, windows} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXFocusedWindow") || name == QLatin1String("AXMainWindow")) {
        const std::optional<AxElement> w = focusedWindow(app, &error);
        return w ? AxResult{AxError::success, *w} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXFocusedUIElement") || name == QLatin1String("AXMenuBar")) {
        // Both live in the window the application has in front.
        const std::optional<AxElement> w = focusedWindow(app, &error);
        if (!w)
            return {error, {}};
        const std::optional<AxElement> found
            = name == QLatin1String("AXMenuBar") ? menuBarIn(*w, &error) : focusedIn(*w, &error);
        return found ? AxResult{AxError::success, *found} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXParent"))
        return {AxError::noValue, {}};
    // Whether the process answers at all comes before whether it has the attribute.
    int refused = AxError::success;
    if (!ref(app, &refused))
        return {refused, {}};
    return {AxError::attributeUnsupported, {}};
}

AxResult AtspiAccessibility::systemWideAttribute(const AxElement& sys, const QString& name)
{
    if (name != QLatin1String("AXFocusedUIElement") && name != QLatin1String("AXFocusedApplication"))
        return {AxError::attributeUnsupported, {}};
    std::optional<QDBusConnection> c = connected();
    if (!c)
        return {AxError::cannotComplete, {}};
    const QDBusMessage apps = c->call(
        QDBusMessage::createMethodCall(registryName, rootPath, accessibleIface, QStringLiteral("GetChildren")),
        QDBus::Block, registryTimeoutMs);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty())
        return {AxError::cannotComplete, {}};
    for (const Ref& r : readRefs(apps.arguments().first())) {
        const std::optional<qint64> pid = pidOf(r.bus, sys);
        if (!pid)
            continue;
        AxElement app = application(*pid);
        app.timeout = sys.timeout;
        int error = AxError::success;
        for (const AxElement& w : children(app, &error)) {
            const std::optional<quint64> set = states(w, &error);
            if (!set || !atspi::has(*set, St::active))
                continue;
            if (name == QLatin1String("AXFocusedApplication"))
                return {AxError::success, app};
            const std::optional<AxElement> f = focusedIn(w, &error);
            return f ? AxResult{AxError::success, *f} : AxResult{error, {}};
        }
    }
    return {AxError::noValue, {}};
}

AxResult AtspiAccessibility::attribute(const AxElement& e, const QString& name)
{
    if (e.isNull() || e.backend != backendId)
        return {AxError::invalidElement, {}};
    if (e.pid == -1)
        return systemWideAttribute(e, name);
    if (e.node == 0)
        return applicationAttribute(e, name);
    int error = AxError::success;
    if (name == QLatin1String("AXRole"))
        return roleAttribute(e);
    if (name == QLatin1String("AXSubrole")) {
        const std::optional<quint32> r = role(e, &error);
        if (!r)
            return {error, {}};
        const std::optional<QString> sub = atspi::subroleName(*r);
        return sub ? AxResult{AxError::success, *sub} : AxResult{AxError::attributeUnsupported, {}};
    }
    if (name == QLatin1String("AXTitle") || name == QLatin1String("AXDescription")
        || name == QLatin1String("AXIdentifier")) {
        const QString prop = name == QLatin1String("AXTitle")         ? QStringLiteral("Name")
                             : name == QLatin1String("AXDescription") ? QStringLiteral("Description")
                                                                      : QStringLiteral("AccessibleId");
        const Reply r = property(e, accessibleIface, prop);
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        const QString s = r.args.first().toString();
        if (s.isEmpty() && name == QLatin1String("AXIdentifier"))
            return {AxError::noValue, {}};
        return {AxError::success, s};
    }
    if (name == QLatin1String("AXValue"))
        return valueAttribute(e);
    if (name == QLatin1String("AXPlaceholderValue")) {
        const Reply r = call(e, accessibleIface, QStringLiteral("GetAttributes"));
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        const QMap<QString, QString> attrs = qdbus_cast<QMap<QString, QString>>(r.args.first());
        // GTK's and Qt's spelling, then Chromium's.
        for (const char* key : {"placeholder-text", "placeholder"})
            if (const auto it = attrs.constFind(QLatin1String(key)); it != attrs.constEnd() && !it.value().isEmpty())
                return {AxError::success, it.value()};
        return {AxError::noValue, {}};
    }
    if (name == QLatin1String("AXParent")) {
        const std::optional<AxElement> p = parent(e, &error);
        return p ? AxResult{AxError::success, *p} : AxResult{error == AxError::success ? AxError::noValue : error, {}};
    }
    if (name == QLatin1String("AXChildren")) {
        const QList<AxElement> kids = children(e, &error);
        return error == AxError::success ? AxResult{AxError::success, kids} : AxResult{error, {}};
    }
    if (name == QLatin1String("AXPosition") || name == QLatin1String("AXSize"))
        return positionOrSize(e, name == QLatin1String("AXPosition"));
    if (name == QLatin1String("AXFocused"))
        return stateAttribute(e, St::focused);
    if (name == QLatin1String("AXEnabled"))
        return stateAttribute(e, St::enabled);
    if (name == QLatin1String("AXEditable"))
        return stateAttribute(e, St::editable);
    if (name == QLatin1String("AXShowing")) {
        // Shown on the screen: mapped and visible, as far as the toolkit knows (GTK 4 leaves
        // showing to its windows).
        const std::optional<quint64> set = states(e, &error);
        if (!set)
            return {error, {}};
        return {AxError::success, shows(e, *set) && atspi::has(*set, St::visible)};
    }
    if (name == QLatin1String("AXMinimized"))
        return stateAttribute(e, St::iconified);
    if (name == QLatin1String("AXMain"))
        return stateAttribute(e, St::active);
    if (name == QLatin1String("AXMenuItemCmdChar") || name == QLatin1String("AXMenuItemCmdModifiers")
        || name == QLatin1String("AXMenuItemCmdGlyph"))
        return keyAttribute(e, name);
    if (name == QLatin1String("AXDocument")) {
        const Reply r = call(e, QStringLiteral("org.a11y.atspi.Document"), QStringLiteral("GetAttributeValue"),
                             {QStringLiteral("DocURL")});
        if (r.error != AxError::success || r.args.isEmpty())
            return {r.error, {}};
        const QString url = r.args.first().toString();
        return url.isEmpty() ? AxResult{AxError::noValue, {}} : AxResult{AxError::success, url};
    }
    if (name == QLatin1String("AXWindow")) {
        // The window an element is in: up through its parents to a window role.
        std::optional<AxElement> at = e;
        for (int up = 0; at && up < 64; ++up) {
            const std::optional<quint32> r = role(*at, &error);
            if (r && atspi::isWindowRole(*r))
                return {AxError::success, *at};
            at = parent(*at, &error);
        }
        return {AxError::noValue, {}};
    }
    if (!ref(e, &error))
        return {error, {}};
    return {AxError::attributeUnsupported, {}};
}

// --- Changes and actions -------------------------------------------------------------------

int AtspiAccessibility::resize(const AxElement& e, double width, double height)
{
    const AtspiScreenSpace space = AtspiScreenSpace::now();
    const int w = int(std::lround(width * space.scale)), h = int(std::lround(height * space.scale));
    const Reply set = call(e, componentIface, QStringLiteral("SetSize"), {w, h});
    if (set.error == AxError::success && !set.args.isEmpty() && set.args.first().toBool())
        return AxError::success;
    if (set.error != AxError::success && set.error != AxError::attributeUnsupported)
        return set.error;
    // Qt and others refuse to size their windows this way: the window manager is asked instead.
    int error = AxError::success;
    const std::optional<quint32> r = role(e, &error);
    if (!r || !atspi::isWindowRole(*r))
        return r ? AxError::attributeUnsupported : error;
    const std::optional<QList<int>> at = extents(e, &error);
    X11Connection* x = X11Connection::shared();
    if (!at || !x)
        return at ? AxError::cannotComplete : error;
    xcb_connection_t* c = x->xcb();
    const QRect want((*at)[0], (*at)[1], (*at)[2], (*at)[3]);
    quint32 best = 0;
    int bestDistance = std::numeric_limits<int>::max();
    for (quint32 win : x->windows(x->root(), "_NET_CLIENT_LIST")) {
        if (x->pidOf(win) != e.pid)
            continue;
        auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, win), nullptr);
        auto* t = xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, win, x->root(), 0, 0), nullptr);
        if (g && t) {
            const int d = std::abs(t->dst_x - want.x()) + std::abs(t->dst_y - want.y())
                          + std::abs(g->width - want.width()) + std::abs(g->height - want.height());
            if (d < bestDistance) {
                bestDistance = d;
                best = win;
            }
        }
        std::free(g);
        std::free(t);
    }
    x->afterReply();
    if (!best)
        return AxError::cannotComplete;
    // Static gravity: the corner given is the client's own, which stays where it is (a window
    // manager that places by the frame moved it by the decorations when it was left out).
    const quint32 flags = 10u | (0xFu << 8) | (2u << 12);
    x->sendClientMessage(best, "_NET_MOVERESIZE_WINDOW",
                         {flags, quint32(want.x()), quint32(want.y()), quint32(w), quint32(h)});
    x->flush();
    return AxError::success;
}

bool AtspiAccessibility::placesOnScreen(qint64 pid) const
{
    if (!waylandSession())
        return true;
    X11Connection* x = X11Connection::shared();
    if (!x)
        return false;
    for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
        if (x->pidOf(w) == pid)
            return true;
    return false;
}

int AtspiAccessibility::insertAtCaret(const AxElement& e, const QString& text)
{
    // Only a box that says it is editable: a read-only view takes the call and keeps nothing.
    int error = AxError::success;
    const std::optional<quint64> set = states(e, &error);
    if (!set)
        return error;
    if (!atspi::has(*set, St::editable))
        return AxError::attributeUnsupported;
    const Reply ifaces = call(e, accessibleIface, QStringLiteral("GetInterfaces"));
    if (ifaces.error != AxError::success)
        return ifaces.error;
    if (ifaces.args.isEmpty() || !ifaces.args.first().toStringList().contains(editableTextIface))
        return AxError::attributeUnsupported;
    const Reply count = property(e, textIface, QStringLiteral("CharacterCount"));
    const Reply caret = property(e, textIface, QStringLiteral("CaretOffset"));
    if (count.error != AxError::success || caret.error != AxError::success || count.args.isEmpty()
        || caret.args.isEmpty())
        return count.error != AxError::success ? count.error : caret.error;
    const int before = count.args.first().toInt();
    int at = std::clamp(caret.args.first().toInt(), 0, before);
    // A selection is replaced, as a paste replaces it: the text goes in after it, then the
    // selection goes, so a refused insertion loses nothing.
    int from = at;
    const Reply selections = call(e, textIface, QStringLiteral("GetNSelections"));
    if (selections.error == AxError::success && !selections.args.isEmpty() && selections.args.first().toInt() > 0) {
        const Reply range = call(e, textIface, QStringLiteral("GetSelection"), {0});
        if (range.error == AxError::success && range.args.size() >= 2) {
            const int start = range.args.at(0).toInt(), end = range.args.at(1).toInt();
            if (0 <= start && start < end && end <= before) {
                from = start;
                at = end;
            }
        }
    }
    // The length is the toolkit's: ATK (GTK, Chromium) counts UTF-8 bytes, Qt counts UTF-16
    // units; offsets are characters for ATK and UTF-16 units for Qt.
    const bool qt = toolkit(e) == QLatin1String("Qt");
    const int length = qt ? int(text.size()) : int(text.toUtf8().size());
    const int characters = qt ? int(text.size()) : int(text.toUcs4().size());
    const Reply insert = call(e, editableTextIface, QStringLiteral("InsertText"), {at, text, length});
    if (insert.error != AxError::success)
        return insert.error;
    const Reply after = property(e, textIface, QStringLiteral("CharacterCount"));
    // Some toolkits answer true whatever they did: only a longer text shows the words went in.
    if (after.error != AxError::success || after.args.isEmpty() || after.args.first().toInt() <= before)
        return AxError::failure;
    if (from < at)
        call(e, editableTextIface, QStringLiteral("DeleteText"), {from, at});
    call(e, textIface, QStringLiteral("SetCaretOffset"), {from + characters});
    return AxError::success;
}

QString AtspiAccessibility::toolkit(const AxElement& e)
{
    AxElement app = e;
    app.node = 0;
    const Reply r = property(app, QStringLiteral("org.a11y.atspi.Application"), QStringLiteral("ToolkitName"));
    return r.error == AxError::success && !r.args.isEmpty() ? r.args.first().toString() : QString();
}

int AtspiAccessibility::setAttribute(const AxElement& e, const QString& name, const AxValue& value)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0)
        return AxError::invalidElement;
    if (name == QLatin1String("AXFocused")) {
        const bool* on = std::get_if<bool>(&value);
        if (!on)
            return AxError::illegalArgument;
        if (!*on)
            return AxError::attributeUnsupported;
        const Reply r = call(e, componentIface, QStringLiteral("GrabFocus"));
        if (r.error != AxError::success)
            return r.error;
        return !r.args.isEmpty() && r.args.first().toBool() ? AxError::success : AxError::failure;
    }
    if (name == QLatin1String("AXSize")) {
        const AxSize* s = std::get_if<AxSize>(&value);
        if (!s)
            return AxError::illegalArgument;
        return resize(e, s->width, s->height);
    }
    if (name == QLatin1String("AXSelectedText")) {
        const QString* s = std::get_if<QString>(&value);
        if (!s)
            return AxError::illegalArgument;
        return insertAtCaret(e, *s);
    }
    if (name == QLatin1String("AXValue")) {
        const QString* s = std::get_if<QString>(&value);
        if (!s)
            return AxError::illegalArgument;
        const Reply r = call(e, QStringLiteral("org.a11y.atspi.EditableText"), QStringLiteral("SetTextContents"), {*s});
        if (r.error != AxError::success)
            return r.error;
        return !r.args.isEmpty() && r.args.first().toBool() ? AxError::success : AxError::failure;
    }
    int error = AxError::success;
    if (!ref(e, &error))
        return error;
    return AxError::attributeUnsupported;
}

int AtspiAccessibility::perform(const AxElement& e, const QString& action)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0 || e.node == 0)
        return e.node == 0 && e.backend == backendId ? AxError::actionUnsupported : AxError::invalidElement;
    QStringList wanted;
    if (action == QLatin1String("AXPress") || action == QLatin1String("AXPick") || action == QLatin1String("AXConfirm"))
        wanted = {QStringLiteral("press"), QStringLiteral("click"), QStringLiteral("activate"), QStringLiteral("jump"),
                  QStringLiteral("toggle")};
    else if (action == QLatin1String("AXShowMenu"))
        wanted = {QStringLiteral("showmenu"), QStringLiteral("show menu"), QStringLiteral("menu")};
    else
        return AxError::actionUnsupported;
    const Reply list = call(e, actionIface, QStringLiteral("GetActions"));
    if (list.error != AxError::success)
        return list.error == AxError::attributeUnsupported ? AxError::actionUnsupported : list.error;
    QStringList names;
    if (!list.args.isEmpty()) {
        const QDBusArgument arg = dbusArgument(list.args.first());
        arg.beginArray();
        while (!arg.atEnd()) {
            QString n, description, keys;
            arg.beginStructure();
            arg >> n >> description >> keys;
            arg.endStructure();
            names << n.toLower();
        }
        arg.endArray();
    }
    int index = -1;
    for (const QString& w : std::as_const(wanted))
        if ((index = int(names.indexOf(w))) >= 0)
            break;
    // An element with actions but none of those names presses with its first, unless that only
    // moves the focus (Qt's text fields).
    if (index < 0 && !names.isEmpty() && action != QLatin1String("AXShowMenu")
        && names.first() != QLatin1String("setfocus"))
        index = 0;
    if (index < 0)
        return AxError::actionUnsupported;
    const Reply done = call(e, actionIface, QStringLiteral("DoAction"), {index});
    if (done.error != AxError::success)
        return done.error;
    return !done.args.isEmpty() && done.args.first().toBool() ? AxError::success : AxError::failure;
}

AxResult AtspiAccessibility::elementAtPosition(const AxElement& app, AxPoint point)
{
    if (app.isNull() || app.backend != backendId || app.pid <= 0)
        return {AxError::invalidElement, {}};
    // Single precision, as the platform takes the point.
    const AxPoint p{double(float(point.x)), double(float(point.y))};
    const QPoint at = AtspiScreenSpace::now().toRoot(p);
    int error = AxError::success;
    QList<AxElement> windows;
    if (app.node == 0) {
        const QList<AxElement> all = children(app, &error);
        if (error != AxError::success)
            return {error, {}};
        // The active window first: it is on top of the application's others; with none active,
        // the one the user used last, which is.
        bool active = false;
        for (const AxElement& w : all) {
            const std::optional<quint64> set = states(w, &error);
            if (!set || !atspi::has(*set, St::showing) || atspi::has(*set, St::iconified))
                continue;
            active = active || atspi::has(*set, St::active);
            if (atspi::has(*set, St::active))
                windows.prepend(w);
            else
                windows.append(w);
        }
        int mainError = AxError::success;
        if (const std::optional<AxElement> main
            = !active && windows.size() > 1 ? mainWindow(app, &mainError) : std::nullopt;
            main && windows.removeOne(*main))
            windows.prepend(*main);
    } else {
        windows = {app};
    }
    for (const AxElement& w : std::as_const(windows)) {
        const std::optional<QList<int>> box = extents(w, &error);
        if (!box || !QRect((*box)[0], (*box)[1], (*box)[2], (*box)[3]).contains(at))
            continue;
        // GTK 4 takes the point in its window's frame.
        QPoint asked = at;
        if (marksNoShowing(w.pid)) {
            const std::optional<QPoint> origin = windowOrigin(w, &error);
            if (!origin)
                break;
            asked -= *origin;
        }
        AxElement deepest = w;
        for (int down = 0; down < 32; ++down) {
            const Reply hit = call(deepest, componentIface, QStringLiteral("GetAccessibleAtPoint"),
                                   {asked.x(), asked.y(), QVariant::fromValue(screenCoordinates)});
            if (hit.error != AxError::success || hit.args.isEmpty())
                break;
            const std::optional<Ref> r = readRef(hit.args.first());
            const AxElement next = r ? elementOf(*r, deepest) : AxElement{};
            if (next.isNull() || next == deepest)
                break;
            deepest = next;
        }
        return {AxError::success, deepest};
    }
    return {error == AxError::cannotComplete ? error : AxError::noValue, {}};
}

// --- Bulk reads ----------------------------------------------------------------------------

void AtspiAccessibility::flush(Batch& batch)
{
    const QList<Batch::Wanted> wanted = std::exchange(batch.wanted, {});
    batch.wantedKeys.clear();
    // The reads wait while the answers come in: a timer or a posted event run meanwhile may
    // read elements itself, one call at a time, outside this batch.
    Batch* const held = std::exchange(batch_, nullptr);
    std::optional<QDBusConnection> c = connected();
    const QString hitTest = QStringLiteral("GetAccessibleAtPoint");
    for (qsizetype from = 0, to = 0; from < wanted.size(); from = to) {
        // A window of calls, with at most so many hit tests among them.
        for (int hits = 0; to < wanted.size() && to - from < callsInFlight; ++to) {
            const bool hit = wanted[to].message.member() == hitTest;
            if (hit && hits == hitsInFlight)
                break;
            hits += hit ? 1 : 0;
        }
        QList<QDBusPendingCall> calls;
        calls.reserve(to - from);
        QList<qsizetype> sent;
        for (qsizetype i = from; i < to; ++i) {
            // A process that stopped or let a call time out meanwhile is not asked again.
            if (const int refused = c ? refusal(wanted[i].pid) : AxError::cannotComplete) {
                batch.answered.insert(wanted[i].key, {refused, {}});
                continue;
            }
            calls << c->asyncCall(wanted[i].message, wanted[i].ms);
            sent << i;
        }
        if (onGuiThread()) {
            // As for a single call: windows paint and our clipboard is served meanwhile.
            QEventLoop loop;
            qsizetype open = 0;
            std::vector<std::unique_ptr<QDBusPendingCallWatcher>> watchers;
            for (const QDBusPendingCall& call : std::as_const(calls)) {
                if (call.isFinished())
                    continue;
                ++open;
                auto& w = watchers.emplace_back(std::make_unique<QDBusPendingCallWatcher>(call));
                QObject::connect(w.get(), &QDBusPendingCallWatcher::finished, &loop, [&open, &loop] {
                    if (--open == 0)
                        loop.quit();
                });
            }
            if (open > 0)
                loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        } else {
            for (QDBusPendingCall& call : calls)
                call.waitForFinished();
        }
        for (qsizetype k = 0; k < sent.size(); ++k) {
            const Batch::Wanted& w = wanted[sent[k]];
            Reply r = answer(calls[k].reply(), w.pid, w.timeout);
            for (QVariant& a : r.args)
                a = rereadable(a);
            batch.answered.insert(w.key, std::move(r));
        }
    }
    batch_ = held;
}

template <typename Read> auto AtspiAccessibility::batched(Batch& batch, Read&& read) -> std::optional<decltype(read())>
{
    batch.missed = false;
    auto r = read();
    if (batch.missed)
        return std::nullopt;
    return r;
}

void AtspiAccessibility::together(const QList<std::function<void()>>& reads)
{
    Batch batch;
    batch.owner = this;
    Batch* const outer = batch_;
    QList<bool> done(reads.size(), false);
    // Every read not yet whole is run again with the answers so far, the calls it still needs
    // are sent together, until each is whole; after so many rounds, one call at a time.
    for (int round = 0;; ++round) {
        const bool last = round >= togetherRounds;
        batch_ = last ? outer : &batch;
        bool waiting = false;
        for (qsizetype i = 0; i < reads.size(); ++i) {
            if (done[i])
                continue;
            batch.missed = false;
            reads[i]();
            done[i] = last || !batch.missed;
            waiting = waiting || !done[i];
        }
        if (last || !waiting)
            break;
        flush(batch);
    }
    batch_ = outer;
}

QList<AxNode> AtspiAccessibility::snapshot(const AxElement& root, const QStringList& attributes, int maxNodes,
                                           const AxDescend& descend)
{
    QList<AxNode> nodes;
    if (root.isNull() || maxNodes <= 0)
        return nodes;
    Batch batch;
    batch.owner = this;
    Batch* const outer = batch_;
    const QString childrenName = QStringLiteral("AXChildren");
    nodes.reserve(std::min(maxNodes, 10000));
    nodes.append({root, -1, 0, {}});
    // Sends the calls that the reads wait for together, round after round, until each read has
    // its answer; after so many rounds, one call at a time. The reads are the single reads
    // themselves, so they answer alike.
    const auto inRounds = [&](const std::function<bool(bool last)>& readAll) {
        for (int round = 0;; ++round) {
            const bool last = round >= bulkRounds;
            batch_ = last ? outer : &batch;
            if (!readAll(last) || last)
                break;
            flush(batch);
        }
        batch_ = outer;
    };
    // A level of the tree at a time: every node's attributes, then the children of the nodes
    // gone on into. Most apps list a node's children as fast as they answer anything, so they
    // are asked for with the attributes, in the same round; Chromium takes longer for each
    // child the further along the list it is, so its children are asked for only once the
    // count says the list is short. Which toolkit it is comes with the root's attributes.
    bool childrenAlong = false;
    for (qsizetype level = 0; level < nodes.size();) {
        const qsizetype end = nodes.size();
        const bool growing = nodes.size() < maxNodes;
        QList<QList<std::optional<AxResult>>> values(end - level);
        QList<std::optional<AxResult>> children(end - level);
        for (auto& v : values)
            v.resize(attributes.size());
        inRounds([&](bool last) {
            bool waiting = false;
            for (qsizetype i = level; i < end; ++i) {
                const AxElement element = nodes[i].element;
                for (qsizetype a = 0; a < attributes.size(); ++a) {
                    std::optional<AxResult>& v = values[i - level][a];
                    if (v)
                        continue;
                    v = last ? attribute(element, attributes[a])
                             : batched(batch, [&] { return attribute(element, attributes[a]); });
                    waiting = waiting || !v;
                }
                // The children, or how many there are, come along for the children's read below.
                if (growing && !last && childrenAlong)
                    batched(batch, [&] { return attribute(element, childrenName); });
                else if (growing && !last && element.node != 0)
                    batched(batch, [&] { return property(element, accessibleIface, QStringLiteral("ChildCount")); });
                if (level == 0 && !last)
                    batched(batch, [&] { return toolkit(element); });
            }
            return waiting;
        });
        if (level == 0) {
            batch_ = &batch;
            const std::optional<QString> kit = batched(batch, [&] { return toolkit(root); });
            batch_ = outer;
            childrenAlong = kit && !kit->isEmpty() && *kit != QLatin1String("Chromium");
        }
        QList<bool> into(end - level, false);
        for (qsizetype i = level; i < end; ++i) {
            AxNode& node = nodes[i];
            node.values.reserve(attributes.size());
            for (const std::optional<AxResult>& v : std::as_const(values[i - level]))
                node.values.append(*v);
            into[i - level] = growing && (!descend || descend(node));
        }
        inRounds([&](bool last) {
            bool waiting = false;
            for (qsizetype i = level; i < end; ++i) {
                std::optional<AxResult>& kids = children[i - level];
                if (!into[i - level] || kids)
                    continue;
                const AxElement element = nodes[i].element;
                kids = last ? walkedChildren(element, maxNodes, !childrenAlong)
                            : batched(batch, [&] { return walkedChildren(element, maxNodes, !childrenAlong); });
                waiting = waiting || !kids;
            }
            return waiting;
        });
        for (qsizetype i = level; i < end; ++i) {
            if (nodes.size() >= maxNodes || !into[i - level])
                continue;
            const auto* list = children[i - level] ? children[i - level]->get<QList<AxElement>>() : nullptr;
            if (!list)
                continue;
            const int depth = nodes[i].depth + 1;
            for (const AxElement& c : *list) {
                if (nodes.size() >= maxNodes)
                    break;
                nodes.append({c, int(i), depth, {}});
            }
        }
        level = end;
    }
    return nodes;
}

} // namespace platform::lnx
