/*
 * Scans a /proc tree into a table of running applications and answers questions from it by pid or
 * application id. refreshNow() builds a whole new table through scan() and swaps it in, so readers
 * wait for the swap and not for the file reads. It runs in the constructor, then on the worker,
 * and through keepFresh() on the asking thread when the table is too old. seen_ and builds_ carry
 * what one scan learned into the next and are touched under scanLock_, while tableLock_ guards the
 * finished table. The free functions at the top turn raw /proc bytes and unit names into pids and
 * ids.
 */
#include "platform/linux/proc_workspace.h"

#include "platform/linux/desktop_entries.h"

#include "platform/bundle.h"

#include <QFile>
#include <QFileInfo>
#include <QReadLocker>
#include <QWriteLocker>

#include <algorithm>
#include <chrono>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::lnx {

namespace {

// Reads a small file whole; /proc files report size 0, so read until the end.
std::optional<QByteArray> readSmall(const QByteArray& file, qsizetype limit = 256 * 1024)
{
    const int fd = ::open(file.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // The limit is tested after a block is added, so the result can pass it by less than one
    // 4096-byte buffer. A longer file is cut there and still returned, whereas a read error drops
    // what was read.
    QByteArray out;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0)
            break;
        out.append(buf, n);
        if (out.size() >= limit)
            break;
    }
    ::close(fd);
    return out;
}

// readlink() neither ends the text with a NUL nor says that it cut it. A completely filled buffer
// may therefore hold a cut path, so it is doubled from 1024 bytes and read again; a target that
// still fills 65536 bytes gives none.
std::optional<QByteArray> readLink(const QByteArray& file)
{
    QByteArray buf(1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::readlink(file.constData(), buf.data(), size_t(buf.size()));
        if (n < 0)
            return std::nullopt;
        if (n < buf.size()) {
            buf.truncate(n);
            return buf;
        }
        if (buf.size() >= 65536)
            return std::nullopt;
        buf.resize(buf.size() * 2);
    }
}

// The parent's pid from /proc/<pid>/stat: "pid (comm) state ppid …"; comm may hold ") ".
qint64 parentOf(const QByteArray& stat)
{
    // Searching from the end passes any ')' inside the command name: "42 (a) b) S 7 1" leaves "S 7
    // 1", whose second field is parent 7. Text that does not fit gives 0, which scan() treats as
    // no known parent.
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0)
        return 0;
    const QList<QByteArray> fields = stat.mid(close + 1).simplified().split(' ');
    if (fields.size() < 2)
        return 0;
    return fields[1].toLongLong();
}

bool isHexOrDigits(QStringView s)
{
    // An empty tail is refused, so a name that merely ends in a dash keeps it.
    return !s.isEmpty() && std::all_of(s.begin(), s.end(), [](QChar c) {
        return c.isDigit() || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// systemd escapes a unit name's bytes as \xNN (a '-' inside an id is "\x2d").
QString unescapeUnit(const QString& s)
{
    // Bytes are collected first and decoded as UTF-8 at the end, because one character may be
    // spread over several escapes.
    QByteArray out;
    const QByteArray in = s.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        // The bound asks for the whole four-byte escape: "\x2d" becomes '-', while a cut "\x2" at
        // the end is copied as it stands. After a match, i moves by 3 here and by 1 in the loop.
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int byte = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(byte));
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// "app[-<launcher>]-<id>[-<random>].scope", "app[-<launcher>]-<id>[@<random>].service",
// "app[-<launcher>]-<id>.slice", as desktops name the units of launched applications.
std::optional<QString> idOfUnit(const QString& unit)
{
    // Example: "app-launch-org.example.Edit-4242.scope" loses its prefix and suffix, then "-4242",
    // then "launch-", which leaves "org.example.Edit". A unit without one of the three suffixes
    // leaves body empty and gives none.
    if (!unit.startsWith(QLatin1String("app-")))
        return std::nullopt;
    QString body;
    bool scope = false;
    for (const char* suffix : {".scope", ".service", ".slice"}) {
        if (unit.endsWith(QLatin1String(suffix))) {
            body = unit.mid(4, unit.size() - 4 - qsizetype(qstrlen(suffix)));
            scope = qstrcmp(suffix, ".scope") == 0;
            break;
        }
    }
    if (body.isEmpty())
        return std::nullopt;
    if (const qsizetype at = body.indexOf(QLatin1Char('@')); at >= 0)
        body.truncate(at);
    // The random tail has to go before the launcher's name is cut at the first dash. For
    // "org.example.Edit-4242", which names no launcher, the other order would leave "4242" as the
    // id.
    if (scope) {
        const qsizetype dash = body.lastIndexOf(QLatin1Char('-'));
        if (dash > 0 && isHexOrDigits(QStringView(body).mid(dash + 1)))
            body.truncate(dash);
    }
    // An id has its own dashes escaped, so a dash left over follows the launcher's name.
    if (const qsizetype dash = body.indexOf(QLatin1Char('-')); dash >= 0)
        body = body.mid(dash + 1);
    // Unescaped last: a "\x2d" turned into a dash any earlier would be taken for the end of the
    // launcher's name.
    body = unescapeUnit(body);
    if (body.isEmpty())
        return std::nullopt;
    return body;
}

} // namespace

ProcWorkspace::ProcWorkspace(QString procRoot, int intervalMs, std::optional<uint> uid, QObject* parent)
    : root_(std::move(procRoot)), uid_(uid.value_or(::getuid())), session_(qgetenv("XDG_SESSION_ID"))
{
    setParent(parent);
    // Filled before the first question, so nobody reads an empty table by accident.
    refreshNow();
    if (intervalMs > 0) {
        // The wait gives up wakeLock_ and ends on the interval, on wanted_ or on a stop request.
        // The lock is also released during the scan, so scanSoon() does not block for that long.
        worker_ = std::jthread([this, intervalMs](std::stop_token stop) {
            std::unique_lock lock(wakeLock_);
            while (!stop.stop_requested()) {
                wake_.wait_for(lock, stop, std::chrono::milliseconds(intervalMs), [this] { return wanted_; });
                if (stop.stop_requested())
                    break;
                // Cleared before the scan and not after it: a request that arrives while /proc is
                // being read stays set and brings another scan at once, since this one may already
                // have passed the change.
                wanted_ = false;
                lock.unlock();
                refreshNow();
                lock.lock();
            }
        });
    }
}

ProcWorkspace::~ProcWorkspace()
{
    // There is no thread to stop when the interval was 0 or less. Otherwise the stop request ends
    // the wait, and the join lets a scan under way finish while the members it uses still exist.
    if (worker_.joinable()) {
        worker_.request_stop();
        worker_.join();
    }
}

void ProcWorkspace::scanSoon()
{
    {
        // The flag is set under the lock the worker tests it with, so the wake-up cannot fall
        // between its test and its wait. Several calls before the worker wakes make one scan.
        std::lock_guard lock(wakeLock_);
        wanted_ = true;
    }
    wake_.notify_all();
}

// Must be called before tableLock_ is taken for reading, because refreshNow() takes the same lock
// for writing and would wait for its own caller. With a limit of 500, a table scanned 700 ms ago
// is scanned again and one of 300 ms is used as it is.
void ProcWorkspace::keepFresh() const
{
    const int fresh = freshMs_.load();
    if (fresh < 0)
        return;
    const qint64 now
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    // The table is a cache of /proc: bringing it up to date changes no answer's meaning.
    if (now - scannedMs_.load() >= fresh)
        const_cast<ProcWorkspace*>(this)->refreshNow();
}

std::optional<RunningApp> ProcWorkspace::known(qint64 pid) const
{
    // The entry is copied out under the lock, so the caller's copy survives the next swap.
    QReadLocker r(&tableLock_);
    auto it = table_.byPid.constFind(pid);
    if (it == table_.byPid.constEnd())
        return std::nullopt;
    return table_.apps.at(*it);
}

QList<RunningApp> ProcWorkspace::runningApps() const
{
    keepFresh();
    QReadLocker r(&tableLock_);
    return table_.apps;
}

QList<RunningApp> ProcWorkspace::runningApps(const QString& bundleId) const
{
    keepFresh();
    QReadLocker r(&tableLock_);
    QList<RunningApp> out;
    auto it = table_.byBundle.constFind(bundleId);
    if (it == table_.byBundle.constEnd())
        return out;
    out.reserve(it->size());
    // The indices were added in pid order, so the answer is in pid order too.
    for (qsizetype i : *it)
        out << table_.apps.at(i);
    return out;
}

bool ProcWorkspace::isRunning(const QString& bundleId) const
{
    keepFresh();
    QReadLocker r(&tableLock_);
    return table_.byBundle.contains(bundleId);
}

std::optional<RunningApp> ProcWorkspace::app(qint64 pid) const
{
    keepFresh();
    return known(pid);
}

void ProcWorkspace::refreshNow()
{
    // Held until the function returns, the signal included, while tableLock_ is free again by
    // then. A slot run directly may read through known() but must not start another scan.
    std::lock_guard scanning(scanLock_);
    // Taken before /proc is read, so the age counts from the oldest fact in the table.
    scannedMs_
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
              .count();
    Table fresh = scan();
    bool differs = false;
    {
        QWriteLocker w(&tableLock_);
        differs = fresh.apps != table_.apps;
        std::swap(table_, fresh);
    }
    // The old table is released here, outside the lock.
    if (differs)
        emit appsChanged();
}

// Works in two passes and needs scanLock_ held. The first reads the processes into found, reusing
// seen_ and builds_ where it can; the second, once all ids are known, takes the ids from helpers,
// sets the policy and fills the two indexes.
ProcWorkspace::Table ProcWorkspace::scan()
{
    const QByteArray root = QFile::encodeName(root_);
    QList<Candidate> found;
    QHash<QString, std::optional<OurBuild>> builds;
    QHash<qint64, Seen> seen;

    if (DIR* dir = ::opendir(root.constData())) {
        while (dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (!*name || !std::all_of(name, name + qstrlen(name), [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            const QByteArray base = root + '/' + name;
            struct stat st {};
            // A process may end between the listing and this call; it is then simply left out.
            if (::stat(base.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
                continue;
            const qint64 pid = QByteArray(name).toLongLong();
            Seen now{st.st_ino, st.st_uid, st.st_ctim.tv_sec, st.st_ctim.tv_nsec, {}, {}, false};
            const auto before = seen_.constFind(pid);
            // Kernel threads and zombies have no executable; other users' processes hide it.
            // That stays so for the process's life, so it is asked once.
            if (before != seen_.constEnd() && before->exe.isEmpty() && before->sameProcess(now)) {
                seen.insert(pid, now);
                continue;
            }
            auto exeBytes = readLink(base + "/exe");
            if (!exeBytes || exeBytes->isEmpty()) {
                seen.insert(pid, now);
                continue;
            }
            // The raw bytes are kept, " (deleted)" included. A program replaced while it runs thus
            // no longer matches its earlier record and is read once more, while builds_ is asked
            // with the plain path.
            now.exe = *exeBytes;
            QString exe = QFile::decodeName(*exeBytes);
            if (exe.endsWith(QLatin1String(" (deleted)"))) // rebuilt while running
                exe.chop(10);
            // A process read before is the same one while its /proc folder and executable are:
            // a pid used again gets a new folder, an exec a new executable. Most of a scan is
            // these, and they cost a stat and a readlink instead of four files read.
            if (before != seen_.constEnd() && before->sameProcess(now)) {
                // builds replaces builds_ at the end, so the answer has to be carried over even
                // though this process needs no new lookup.
                if (auto cached = builds_.constFind(exe); cached != builds_.constEnd())
                    builds.insert(exe, *cached);
                seen.insert(pid, *before);
                if (before->counted)
                    found << before->candidate;
                continue;
            }

            std::optional<OurBuild> build;
            // A stored answer without a value means "not one of ours" and counts as a hit. The
            // bundle is therefore looked for once per executable path for as long as some process
            // runs it.
            if (auto cached = builds_.constFind(exe); cached != builds_.constEnd()) {
                build = *cached;
            } else if (auto known = builds.constFind(exe); known != builds.constEnd()) {
                build = *known;
            } else if (QFileInfo(exe).absoluteDir().dirName() == QLatin1String("bin")) {
                const Bundle b = Bundle::locate(exe);
                if (b.path)
                    build = OurBuild{b.identifier, b.string(QStringLiteral("CFBundleName")), *b.path};
            }
            builds.insert(exe, build);

            Candidate c;
            c.app.pid = pid;
            const auto comm = readSmall(base + "/comm", 4096);
            if (build) {
                c.app.bundleId = build->bundleId;
                c.app.localizedName = build->name;
                if (!c.app.localizedName && comm)
                    c.app.localizedName = QString::fromUtf8(comm->trimmed());
                c.app.bundlePath = build->path;
                c.app.policy = ActivationPolicy::accessory;
                found << c;
                now.candidate = c;
                now.counted = true;
                seen.insert(pid, now);
                continue;
            }
            // Our builds were taken above whatever uid they have; from here the owner matters. A
            // process left out is still remembered, with counted false, so the next scan passes it
            // without reading its files.
            if (st.st_uid != uid_ || !comm) {
                seen.insert(pid, now);
                continue;
            }
            c.app.localizedName = QString::fromUtf8(comm->trimmed());
            const std::optional<QByteArray> env = readSmall(base + "/environ");
            // Another login session's apps are not ours to paste into, nor to count as running.
            if (env && ofAnotherSession(*env, session_)) {
                seen.insert(pid, now);
                continue;
            }
            // An unreadable environment does not exclude the process; its id can still come from
            // the cgroup, which is read only when the environment named none.
            if (env)
                c.app.bundleId = desktopIdFromEnviron(*env);
            if (!c.app.bundleId)
                if (auto cg = readSmall(base + "/cgroup", 64 * 1024))
                    c.app.bundleId = appIdFromCgroup(*cg);
            if (auto s = readSmall(base + "/stat", 4096))
                c.parent = parentOf(*s);
            found << c;
            // Remembered with the id as read, before the second pass may take it away. Should the
            // parent be gone at a later scan, the child then keeps the id and becomes the
            // application's entry.
            now.candidate = c;
            now.counted = true;
            seen.insert(pid, now);
        }
        ::closedir(dir);
    }
    // Processes gone leave the memory with their folders.
    seen_ = std::move(seen);
    // Executables no longer running leave the cache with their processes.
    builds_ = std::move(builds);

    // Directory order is not promised, and refreshNow() compares the lists in order: without the
    // sort, a mere reordering would be reported as a change.
    std::sort(found.begin(), found.end(), [](const Candidate& a, const Candidate& b) { return a.app.pid < b.app.pid; });
    QHash<qint64, std::optional<QString>> rawIds;
    // The ids are copied before any is reset. When 100 starts 200 and 200 starts 300, all with the
    // same id, 300 must still see the id of 200, or it would keep its own and count as a second
    // application.
    for (const Candidate& c : found)
        rawIds.insert(c.app.pid, c.app.bundleId);

    Table t;
    t.apps.reserve(found.size());
    for (Candidate& c : found) {
        // Our own builds skip this, so they stay accessory and keep their id even when their
        // parent carries the same one.
        if (c.app.policy != ActivationPolicy::accessory) {
            if (c.app.bundleId && c.parent > 0 && rawIds.value(c.parent) == c.app.bundleId)
                c.app.bundleId.reset();
            c.app.policy = c.app.bundleId ? ActivationPolicy::regular : ActivationPolicy::prohibited;
        }
        // Both indexes store positions in apps, which hold because the list only grows here. The
        // entry is moved into it last, after its pid and id have been used.
        const qsizetype i = t.apps.size();
        t.byPid.insert(c.app.pid, i);
        if (c.app.bundleId)
            t.byBundle[*c.app.bundleId] << i;
        t.apps << std::move(c.app);
    }
    return t;
}

std::optional<QString> ProcWorkspace::applicationName(const QString& bundleId) const
{
    const std::optional<DesktopEntries::Entry> e = DesktopEntries::installed().byId(bundleId);
    return e && !e->name.isEmpty() ? std::optional(e->name) : std::nullopt;
}

bool ProcWorkspace::ofAnotherSession(const QByteArray& environ, const QByteArray& ours)
{
    if (ours.isEmpty())
        return false;
    const std::optional<QByteArray> theirs = environValue(environ, QByteArrayLiteral("XDG_SESSION_ID"));
    return theirs && !theirs->isEmpty() && *theirs != ours;
}

std::optional<QByteArray> ProcWorkspace::environValue(const QByteArray& environ, const QByteArray& name)
{
    // Looked for in place: an environment is kilobytes, and splitting it was most of a scan.
    const QByteArray key = name + '=';
    qsizetype at = 0;
    while (at < environ.size()) {
        const qsizetype end = [&] {
            const qsizetype nul = environ.indexOf('\0', at);
            return nul < 0 ? environ.size() : nul;
        }();
        if (QByteArrayView(environ).sliced(at, end - at).startsWith(key))
            return environ.mid(at + key.size(), end - at - key.size());
        at = end + 1;
    }
    return std::nullopt;
}

std::optional<QString> ProcWorkspace::desktopIdFromEnviron(const QByteArray& environ)
{
    // GIO's launchers set the first, Unity's and some docks' the second.
    static const QByteArray keys[]
        = {QByteArrayLiteral("GIO_LAUNCHED_DESKTOP_FILE"), QByteArrayLiteral("BAMF_DESKTOP_FILE_HINT")};
    for (const QByteArray& key : keys)
        if (const std::optional<QByteArray> value = environValue(environ, key)) {
            // A launcher may give a full path: "/usr/share/applications/org.example.Edit.desktop"
            // becomes "org.example.Edit". An empty result moves on to the second variable.
            QString file = QFileInfo(QFile::decodeName(*value)).fileName();
            if (file.endsWith(QLatin1String(".desktop")))
                file.chop(8);
            if (!file.isEmpty())
                return file;
        }
    return std::nullopt;
}

std::optional<QString> ProcWorkspace::appIdFromCgroup(const QByteArray& cgroup)
{
    // The unified hierarchy's "0::<path>" first, then a legacy "<n>:name=systemd:<path>".
    QByteArray unified, legacy;
    for (const QByteArray& line : cgroup.split('\n')) {
        const qsizetype first = line.indexOf(':');
        // Only the first two colons divide the line, so a path may contain more. In "0::/a/b" they
        // stand at 1 and 2, the controller list is empty and the path is "/a/b".
        const qsizetype second = first < 0 ? -1 : line.indexOf(':', first + 1);
        if (second < 0)
            continue;
        const QByteArray controllers = line.mid(first + 1, second - first - 1);
        if (line.startsWith("0::"))
            unified = line.mid(second + 1);
        else if (controllers == "name=systemd")
            legacy = line.mid(second + 1);
    }
    for (const QByteArray& path : {unified, legacy}) {
        const QStringList units = QString::fromUtf8(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
        // Read from the innermost unit outwards, passing names idOfUnit() refuses, so an
        // application's own scope wins over a slice around it.
        for (auto it = units.crbegin(); it != units.crend(); ++it)
            if (auto id = idOfUnit(*it))
                return id;
    }
    return std::nullopt;
}

} // namespace platform::lnx
