/*
 * Turns an element into a connection and object path on the accessibility bus and back, and makes
 * the D-Bus calls there. A call goes through the gate first, then finds the connection by process
 * and the path by node; its reply becomes arguments or an AxError code and updates what is kept
 * about the process. Those records, the path table and the scan time are shared between threads
 * under one lock, which is let go before each blocking bus call. In a bulk read a thread-local
 * batch notes calls instead, sends them together and has the reads run again with the answers.
 */
#include "platform/linux/atspi/atspi_link.h"

#include "platform/linux/atspi/atspi_bus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QMutexLocker>
#include <QThread>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace platform::lnx {

namespace {

const QString objectPrefix = QStringLiteral("/org/a11y/atspi/accessible/");
constexpr quint64 internedBit = quint64(1) << 63;

qint64 atspiNowMs() { return QDateTime::currentMSecsSinceEpoch(); }

bool onGuiThread()
{
    // Without an application object there is no GUI thread to protect, so the answer is no and
    // calls simply block.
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
    // The program's name stands in parentheses and may hold a parenthesis or spaces itself, so the
    // last one closes it. In "42 (a) b) T 1" that is index 8, and the state letter is two further
    // on, at 10. A file that cannot be read or parsed counts as not stopped.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0 || close + 2 >= stat.size())
        return false;
    const char state = stat[close + 2];
    return state == 'T' || state == 't';
}

// A call made on the GUI thread waits in a local event loop that leaves out the person's input
// and our socket watches: the window keeps painting, and the X clipboard we own is still served
// while the asked app pastes it (it would wait for us while we wait for it, until the timeout).
QDBusMessage turningWhileWaiting(QDBusConnection& c, const QDBusMessage& m, int ms)
{
    // The timeout also bounds the loop below: when it runs out the call finishes with an error
    // reply, which quits the loop like an answer does.
    QDBusPendingCall pending = c.asyncCall(m, ms);
    if (!pending.isFinished()) {
        QEventLoop loop;
        QDBusPendingCallWatcher watcher(pending);
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
        // Asked again because the reply may have come while the watcher was being connected; then
        // there is nothing to wait for.
        if (!pending.isFinished())
            loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
    }
    return pending.reply();
}

} // namespace

thread_local AtspiLink::Batch* AtspiLink::batch_ = nullptr;

AtspiLink::AtspiLink(std::shared_ptr<AtspiBus> bus) : bus_(std::move(bus)) {}

AtspiLink::~AtspiLink() = default;

// --- Where elements live -------------------------------------------------------------------

quint64 AtspiLink::nodeOf(const QString& path)
{
    if (path == atspi::rootPath)
        return 0;
    // Qt, GTK and Chromium number their objects: the number is the node, with no table.
    if (path.startsWith(objectPrefix)) {
        const QStringView tail = QStringView(path).mid(objectPrefix.size());
        bool ok = false;
        const qulonglong n = tail.toULongLong(&ok);
        // Path ".../7" becomes node 8 and turns back into 7; the one added keeps 0 for the root.
        // The limit keeps the top bit free for table entries. A tail such as "007" would come back
        // as "7", another path, so it goes to the table.
        if (ok && n < (quint64(1) << 62) && QString::number(n) == tail)
            return n + 1;
    }
    QMutexLocker locker(&lock_);
    if (const auto it = interned_.constFind(path); it != interned_.constEnd())
        return it.value();
    // The top bit marks a table node and the rest is its index: the first path kept gets index 0,
    // the next 1. Paths are only ever appended, so a node handed out earlier keeps meaning the
    // same path.
    const quint64 node = internedBit | quint64(internedPaths_.size());
    internedPaths_.append(path);
    interned_.insert(path, node);
    return node;
}

QString AtspiLink::pathOf(quint64 node)
{
    if (node == 0)
        return atspi::rootPath;
    if (!(node & internedBit))
        return objectPrefix + QString::number(node - 1);
    QMutexLocker locker(&lock_);
    // An index past the table's end gives an empty path, which ref answers as an invalid element.
    const qsizetype i = qsizetype(node & ~internedBit);
    return i < internedPaths_.size() ? internedPaths_[i] : QString();
}

std::optional<QDBusConnection> AtspiLink::connected()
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

std::optional<QString> AtspiLink::busOf(qint64 pid, int* error)
{
    {
        QMutexLocker locker(&lock_);
        // A record may exist without a connection, since the gate makes one for any process it is
        // asked about, so finding the process is not enough.
        if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && !it->bus.isEmpty())
            return it->bus;
        // An application that exposes nothing is asked about on every request: the registry is
        // scanned again at most twice a second.
        if (scannedMs_ >= 0 && atspiNowMs() - scannedMs_ < 500) {
            *error = AxError::cannotComplete;
            return std::nullopt;
        }
        // Stamped under the lock before the scan begins, so another thread asking meanwhile is
        // turned away rather than scanning too. A scan at 1000 lets the next one start at 1500.
        scannedMs_ = atspiNowMs();
    }
    *error = AxError::cannotComplete;
    std::optional<QDBusConnection> c = connected();
    if (!c)
        return std::nullopt;
    QDBusMessage list = QDBusMessage::createMethodCall(atspi::registryName, atspi::rootPath, atspi::accessibleIface,
                                                       QStringLiteral("GetChildren"));
    const QDBusMessage apps = c->call(list, QDBus::Block, atspi::registryTimeoutMs);
    if (apps.type() != QDBusMessage::ReplyMessage || apps.arguments().isEmpty()) {
        if (!toldNoBus_.test_and_set())
            qInfo("platform: accessibility of other applications not available (the registry did not answer: "
                  "%s; element requests answered -25204)",
                  qPrintable(apps.errorMessage()));
        return std::nullopt;
    }
    for (const AtspiRef& r : atspi::readRefs(apps.arguments().first())) {
        bool known = false;
        {
            QMutexLocker locker(&lock_);
            // The lock is held for the lookup alone: askPid takes it itself, and the mutex is not
            // recursive.
            known = pids_.contains(r.bus);
        }
        if (!known)
            askPid(*c, r.bus);
    }
    // Looked up afresh, as the scan fills the records through askPid, and another thread may have
    // changed them meanwhile.
    QMutexLocker locker(&lock_);
    if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && !it->bus.isEmpty())
        return it->bus;
    // Not among the accessible applications (a toolkit without accessibility, or not yet registered).
    return std::nullopt;
}

std::optional<qint64> AtspiLink::pidOf(const QString& bus, const AxElement& from)
{
    {
        QMutexLocker locker(&lock_);
        if (const auto it = pids_.constFind(bus); it != pids_.constEnd())
            return it.value();
        // Most references point into the application they were read from, so comparing with its
        // connection saves a round trip to the bus daemon.
        if (procs_.value(from.pid).bus == bus)
            return from.pid;
    }
    std::optional<QDBusConnection> c = connected();
    return c ? askPid(*c, bus) : std::nullopt;
}

std::optional<qint64> AtspiLink::askPid(QDBusConnection& c, const QString& bus)
{
    QDBusMessage ask = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixProcessID"));
    ask << bus;
    const QDBusMessage got = c.call(ask, QDBus::Block, atspi::registryTimeoutMs);
    if (got.type() != QDBusMessage::ReplyMessage || got.arguments().isEmpty())
        return std::nullopt;
    const qint64 owner = got.arguments().first().toLongLong();
    QMutexLocker locker(&lock_);
    pids_.insert(bus, owner);
    // A process may own several connections. Each is mapped to it, but the first one found stays
    // the one its elements are asked through until that connection is forgotten.
    if (procs_[owner].bus.isEmpty())
        procs_[owner].bus = bus;
    return owner;
}

std::optional<AtspiRef> AtspiLink::ref(const AxElement& e, int* error)
{
    if (e.isNull() || e.backend != backendId || e.pid <= 0) {
        *error = AxError::invalidElement;
        return std::nullopt;
    }
    // The gate comes before the connection is looked for, so a stopped or hung process does not
    // cost a registry scan.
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
    return AtspiRef{*bus, path};
}

std::optional<QString> AtspiLink::absentWhy(qint64 pid)
{
    int error = AxError::success;
    // A refused process is stopped, hung or our own, which says nothing about its being absent, so
    // no advice is given for it.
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
    // Without the list of loaded libraries the toolkit cannot be told, as when the process has
    // ended or belongs to another user, and no advice is given.
    if (!maps.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray loaded = maps.readAll();
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString program
        = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll()).trimmed() : QStringLiteral("the app");
    // The first match decides, so the order matters: named toolkit libraries come before the
    // looser test on the program's name, and the general advice is last.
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
    // The entries are separated by null bytes and compared whole, so "NO_AT_BRIDGE=0" does not
    // count as switched off. An unreadable environment leaves the list empty and leads to the
    // general GTK advice.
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

AxElement AtspiLink::elementOf(const AtspiRef& r, const AxElement& from)
{
    // AT-SPI names "no object" with its null path; that becomes a null element here and does not
    // get a node of its own.
    if (r.path.isEmpty() || r.path == atspi::nullPath || r.bus.isEmpty())
        return {};
    const std::optional<qint64> pid = pidOf(r.bus, from);
    if (!pid)
        return {};
    AxElement e{backendId, *pid, nodeOf(r.path)};
    // The timeout is handed on, so elements reached from this one are asked with the same
    // patience.
    e.timeout = from.timeout;
    return e;
}

QString AtspiLink::knownBus(qint64 pid)
{
    QMutexLocker locker(&lock_);
    return procs_.value(pid).bus;
}

// --- Calls ---------------------------------------------------------------------------------

int AtspiLink::refusal(qint64 pid)
{
    // Other threads may ask our own process, because the GUI thread is then free to answer them.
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
    // The state is read from /proc at most about five times a second per process, so a burst of
    // calls does not open the file each time. A process that stops just after a check is noticed
    // up to 200 ms later.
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
    // Cleared once the process runs again, so that its next stop is logged anew.
    p.toldStopped = false;
    return AxError::success;
}

int AtspiLink::busError(const QDBusMessage& reply, qint64 pid, double timeout)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.NoReply")
        || name == QLatin1String("org.freedesktop.DBus.Error.Timeout")
        || name == QLatin1String("org.freedesktop.DBus.Error.TimedOut")) {
        QMutexLocker locker(&lock_);
        Proc& p = procs_[pid];
        // A timeout at 10000 ms refuses requests until 13000. The next one is then really sent,
        // and if it times out too the pause starts over, without a second log line.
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
        // An unknown object means that one element is gone while its application is still there,
        // so the connection is kept. The other three mean the connection itself is lost.
        if (name != QLatin1String("org.freedesktop.DBus.Error.UnknownObject")) {
            // The connection went away (the app quit or reconnected): find it again next time.
            QMutexLocker locker(&lock_);
            const QString bus = procs_.value(pid).bus;
            pids_.remove(bus);
            procs_[pid].bus.clear();
            procs_[pid].toolkit.reset();
            // Lifts the half-second limit, so a restarted connection can be found by the very next
            // request.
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

AtspiLink::Reply AtspiLink::call(const AxElement& on, const QString& interface, const QString& method,
                                 const QVariantList& args)
{
    int error = AxError::failure;
    const std::optional<AtspiRef> where = ref(on, &error);
    if (!where)
        return {error, {}};
    std::optional<QDBusConnection> c = connected();
    if (!c)
        return {AxError::cannotComplete, {}};
    QDBusMessage m = QDBusMessage::createMethodCall(where->bus, where->path, interface, method);
    m.setArguments(args);
    // Rounded up and at least 1 ms: 0.25 s gives 250, while 0.0004 s gives 1 instead of 0.
    const int ms = std::max(1, int(std::ceil(on.timeout * 1000)));
    // A batch belongs to one link; a call through another link made on the same thread is sent
    // directly.
    if (batch_ && batch_->owner == this) {
        // Inside a bulk read: the answer when the call was sent with the others, else the call
        // is noted for the next round and the read that made it is read again then.
        QString key = where->bus + u'\x1f' + where->path + u'\x1f' + interface + u'\x1f' + method;
        // The arguments are part of the key, so the same method asked at two points gives two
        // calls, while reads asking the very same thing share one.
        for (const QVariant& a : args)
            key += u'\x1f' + a.toString();
        if (const auto it = batch_->answered.constFind(key); it != batch_->answered.constEnd())
            return it.value();
        // Tells whoever runs the read that its result is not whole. The reply below carries no
        // arguments, so what the read makes of it must be thrown away.
        batch_->missed = true;
        if (!batch_->wantedKeys.contains(key)) {
            batch_->wantedKeys.insert(key);
            batch_->wanted.append({key, m, on.pid, on.timeout, ms});
        }
        return {unanswered, {}};
    }
    const QDBusMessage reply = onGuiThread() ? turningWhileWaiting(*c, m, ms) : c->call(m, QDBus::Block, ms);
    return answer(reply, on.pid, on.timeout);
}

AtspiLink::Reply AtspiLink::answer(const QDBusMessage& reply, qint64 pid, double timeout)
{
    if (reply.type() != QDBusMessage::ReplyMessage)
        return {busError(reply, pid, timeout), {}};
    {
        QMutexLocker locker(&lock_);
        Proc& p = procs_[pid];
        // Only a real reply ends the hung spell; an error reply went the other way above and
        // leaves the flag set.
        if (p.toldHung) {
            p.toldHung = false;
            qInfo("platform: accessibility: process %lld answers again", qlonglong(pid));
        }
    }
    return {AxError::success, reply.arguments()};
}

AtspiLink::Reply AtspiLink::property(const AxElement& on, const QString& interface, const QString& name)
{
    Reply r = call(on, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"), {interface, name});
    // Get wraps the value in a variant, which is taken off here so callers see the plain value.
    // Errors pass unchanged, the one for a call not answered yet included.
    if (r.error == AxError::success && !r.args.isEmpty()
        && r.args.first().metaType() == QMetaType::fromType<QDBusVariant>())
        r.args.first() = r.args.first().value<QDBusVariant>().variant();
    return r;
}

bool AtspiLink::marksNoShowing(qint64 pid)
{
    {
        QMutexLocker locker(&lock_);
        if (const auto it = procs_.constFind(pid); it != procs_.constEnd() && it->marksNoShowing)
            return *it->marksNoShowing;
    }
    // GTK 4 marks a shown widget visible and leaves showing to its windows alone.
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    // Read without the lock, as the file can be long; two threads may both read it and store the
    // same answer. An unreadable file counts as not GTK 4, and that is kept as well.
    const bool gtk4 = maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libgtk-4.so");
    QMutexLocker locker(&lock_);
    procs_[pid].marksNoShowing = gtk4;
    return gtk4;
}

std::optional<QString> AtspiLink::keptToolkit(qint64 pid)
{
    QMutexLocker locker(&lock_);
    const auto it = procs_.constFind(pid);
    return it != procs_.constEnd() ? it->toolkit : std::nullopt;
}

void AtspiLink::keepToolkit(qint64 pid, const QString& name)
{
    QMutexLocker locker(&lock_);
    procs_[pid].toolkit = name;
}

// --- Bulk reads ----------------------------------------------------------------------------

void AtspiLink::flush(Batch& batch)
{
    // Emptied before sending, so calls noted by the next round start a fresh list and what was
    // sent here is not sent twice.
    const QList<Batch::Wanted> wanted = std::exchange(batch.wanted, {});
    batch.wantedKeys.clear();
    // The reads wait while the answers come in: a timer or a posted event run meanwhile may
    // read elements itself, one call at a time, outside this batch.
    Batch* const held = std::exchange(batch_, nullptr);
    std::optional<QDBusConnection> c = connected();
    const QString hitTest = QStringLiteral("GetAccessibleAtPoint");
    // Without hit tests, 600 calls go out as 256, 256 and 88. Forty hit tests alone go as 32 and
    // 8. Each window takes at least one call, since its hit count starts at 0, so the loop moves
    // on.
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
                // The refusal is kept as the call's answer; otherwise the read would miss it and
                // note it again each round.
                batch.answered.insert(wanted[i].key, {refused, {}});
                continue;
            }
            calls << c->asyncCall(wanted[i].message, wanted[i].ms);
            // Ties a pending call to its request once refused ones are left out: if the second of
            // three is refused, this holds the first and third, and the second pending call
            // belongs to the third request.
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
                // The last open call to finish ends the loop. Each finishes by its own timeout at
                // the latest, so the loop cannot wait for good.
                QObject::connect(w.get(), &QDBusPendingCallWatcher::finished, &loop, [&open, &loop] {
                    if (--open == 0)
                        loop.quit();
                });
            }
            if (open > 0)
                loop.exec(QEventLoop::ExcludeUserInputEvents | QEventLoop::ExcludeSocketNotifiers);
        } else {
            // All calls are under way already, so waiting for them in turn takes about as long as
            // the slowest, not their sum.
            for (QDBusPendingCall& call : calls)
                call.waitForFinished();
        }
        for (qsizetype k = 0; k < sent.size(); ++k) {
            const Batch::Wanted& w = wanted[sent[k]];
            Reply r = answer(calls[k].reply(), w.pid, w.timeout);
            // A kept answer is handed out again each time its read is repeated, so its arguments
            // must bear being read more than once.
            for (QVariant& a : r.args)
                a = atspi::rereadable(a);
            batch.answered.insert(w.key, std::move(r));
        }
    }
    batch_ = held;
}
void AtspiLink::inRounds(Batch& batch, int rounds, const std::function<bool(bool last)>& readAll)
{
    Batch* const outer = batch_;
    for (int round = 0;; ++round) {
        // With 64 rounds, rounds 0 to 63 run inside the batch, each followed by a flush if reads
        // still wait, and round 64 is the last. It runs with whatever batch surrounded this one,
        // normally none, so its calls are made directly.
        const bool last = round >= rounds;
        batch_ = last ? outer : &batch;
        if (!readAll(last) || last)
            break;
        flush(batch);
    }
    batch_ = outer;
}

void AtspiLink::together(const QList<std::function<void()>>& reads)
{
    Batch batch;
    batch.owner = this;
    QList<bool> done(reads.size(), false);
    // Every read not yet whole is run again with the answers so far, the calls it still needs
    // are sent together, until each is whole; after so many rounds, one call at a time.
    inRounds(batch, togetherRounds, [&](bool last) {
        bool waiting = false;
        for (qsizetype i = 0; i < reads.size(); ++i) {
            if (done[i])
                continue;
            // Cleared before each read, so the flag speaks for that read alone. A read that asks
            // for a parent and then its name misses in round 0, misses the name in round 1 and is
            // whole in round 2. Each read may therefore run many times and has to overwrite its
            // result, not add to it.
            batch.missed = false;
            reads[i]();
            // In the last round a read counts as done whatever it met, which ends the work even
            // for reads that needed more rounds.
            done[i] = last || !batch.missed;
            waiting = waiting || !done[i];
        }
        return waiting;
    });
}

} // namespace platform::lnx
