#include "run_folder.h"

#include "files.h"
#include "live_runs.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

RunFolder::RunFolder(QString dir) : dir_(std::move(dir)) {}

QString RunFolder::id() const { return QFileInfo(dir_).fileName(); }

QString RunFolder::agent() const { return QFileInfo(QFileInfo(dir_).path()).path().section(QLatin1Char('/'), -1); }

bool RunFolder::write(const QString& name, const QString& text, unsigned mode) const
{
    return writeTextAtomic(file(name), text, mode);
}

bool RunFolder::touch(const QString& name) const { return writeAtomic(file(name), QByteArray()); }

std::optional<QString> RunFolder::read(const QString& name) const { return readAttribute(file(name)); }

bool RunFolder::has(const QString& name) const { return QFileInfo::exists(file(name)); }

bool RunFolder::remove(const QString& name) const { return QFile::remove(file(name)); }

QString RunFolder::status() const { return read(QStringLiteral("status")).value_or(QStringLiteral("working")); }

std::optional<QString> RunFolder::readStatus() const
{
    struct stat st {};
    if (::lstat(QFile::encodeName(file(QStringLiteral("status"))).constData(), &st) != 0)
        return errno == ENOENT ? std::optional(QStringLiteral("working")) : std::nullopt;
    if (!S_ISREG(st.st_mode))
        return std::nullopt;
    return read(QStringLiteral("status"));
}

std::optional<qint64> RunFolder::pid() const
{
    const auto text = read(QStringLiteral("pid"));
    if (!text)
        return std::nullopt;
    bool ok = false;
    const qint64 pid = text->toLongLong(&ok);
    if (!ok || pid <= 0 || pid > 0x7fffffff)
        return std::nullopt;
    return pid;
}

namespace {
// The state letter and process group of `pid` from /proc, or none when it is gone.
std::optional<std::pair<char, qint64>> procStat(const QString& pid)
{
    const auto stat = readBytes("/proc/" + pid + "/stat");
    if (!stat)
        return std::nullopt;
    // "pid (comm) state ppid pgrp ...": comm may hold blanks and parentheses.
    const qsizetype close = stat->lastIndexOf(')');
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 3 || fields.at(0).isEmpty())
        return std::nullopt;
    return std::make_pair(fields.at(0).at(0), fields.at(2).toLongLong());
}

bool live(char state) { return state != 'Z' && state != 'X'; }
} // namespace

std::optional<qint64> processStartTime(qint64 pid)
{
    const auto stat = readBytes(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat)
        return std::nullopt;
    // After "(comm) ", field 3 (the state) comes first; the start time is field 22.
    const qsizetype close = stat->lastIndexOf(')');
    const QList<QByteArray> fields = stat->mid(close + 2).split(' ');
    if (close < 0 || fields.size() < 20)
        return std::nullopt;
    bool ok = false;
    const qint64 start = fields.at(19).toLongLong(&ok);
    return ok ? std::optional(start) : std::nullopt;
}

bool RunFolder::setCarrier(qint64 pid, const QString& name) const
{
    const auto start = processStartTime(pid);
    return start && writeAtomic(file(name), QByteArray::number(pid) + ' ' + QByteArray::number(*start) + '\n', 0600);
}

std::optional<qint64> RunFolder::carrier(const QString& name) const
{
    const auto text = read(name);
    if (!text)
        return std::nullopt;
    const QStringList parts = text->split(QLatin1Char(' '));
    bool pidOk = false, startOk = false;
    const qint64 pid = parts.value(0).toLongLong(&pidOk);
    const qint64 start = parts.value(1).toLongLong(&startOk);
    if (parts.size() != 2 || !pidOk || !startOk || pid <= 0 || pid > 0x7fffffff || !processAlive(pid))
        return std::nullopt;
    if (processStartTime(pid) != start)
        return std::nullopt; // the pid is another process's now
    return pid;
}

bool RunFolder::carrierAlive(const QString& name) const
{
    if (has(name))
        return carrier(name).has_value();
    const auto p = pid();
    return name == QLatin1String(".carrier") && p && isWorkerOf(*p, dir_);
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || (::kill(pid_t(pid), 0) != 0 && errno != EPERM))
        return false;
    // A zombie has ended; only its parent's reaping is left.
    const auto st = procStat(QString::number(pid));
    return !st || live(st->first);
}

bool groupAlive(qint64 pgid)
{
    if (pgid <= 0)
        return false;
    if (::kill(-pid_t(pgid), 0) != 0 && errno == ESRCH)
        return processAlive(pgid);
    const QStringList procs = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& p : procs) {
        if (!p.at(0).isDigit())
            continue;
        const auto st = procStat(p);
        if (st && live(st->first) && st->second == pgid)
            return true;
    }
    return false;
}

bool isWorkerOf(qint64 pid, const QString& runDir)
{
    if (!processAlive(pid))
        return false;
    const auto cmdline = readBytes(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline)
        return false;
    const QString wanted = QFileInfo(runDir).canonicalFilePath();
    for (const QByteArray& arg : cmdline->split('\0')) {
        if (arg.isEmpty())
            continue;
        const QString a = QFile::decodeName(arg);
        if (a == runDir || (!wanted.isEmpty() && QFileInfo(a).canonicalFilePath() == wanted))
            return true;
    }
    return false;
}

namespace {
// Run ids are claimed in <home>/.run-ids/<yyyyMMdd-HH>/<id>: creating the claim exclusively is
// the whole lock, so launches in the same second never wait for one another and nothing looks
// through the agents' runs. The claims of the last hours stay, for an hour that comes twice
// (daylight saving ends) or a clock set back a little; older hours are dropped by the first
// launch of a new hour.
constexpr int kClaimHours = 3;

// A private folder at `path`; whatever else stands there (a link, a file) is replaced, so a
// claim is never made through a link out of the home.
bool claimFolder(const QString& path, bool* made = nullptr)
{
    const QByteArray p = QFile::encodeName(path);
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (::mkdir(p.constData(), 0700) == 0) {
            if (made)
                *made = true;
            return true;
        }
        if (errno != EEXIST)
            return false;
        struct stat st {};
        if (::lstat(p.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            return true;
        if (::unlink(p.constData()) != 0 && errno != ENOENT)
            return false;
    }
    return false;
}

enum class Claim { made, taken, failed };

Claim claimId(const QString& hourFolder, const QString& id)
{
    const int fd = ::open(QFile::encodeName(hourFolder + "/" + id).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        return Claim::made;
    }
    return errno == EEXIST ? Claim::taken : Claim::failed;
}

// Drops the hour folders older than the hours kept.
void dropOldClaims(const QString& claims, const QDateTime& now)
{
    const QString oldest = now.addSecs(-kClaimHours * 3600).toString(QStringLiteral("yyyyMMdd-HH"));
    for (const QString& hour : QDir(claims).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks)) {
        if (hour.size() == oldest.size() && hour < oldest)
            QDir(claims + "/" + hour).removeRecursively();
    }
}
} // namespace

std::optional<RunFolder> RunFolder::create(const DataHome& home, const QString& agent, QString* error)
{
    const QString runs = home.runsDir(agent);
    if (!QDir().mkpath(runs)) {
        *error = QStringLiteral("cannot create the runs folder of %1").arg(agent);
        return std::nullopt;
    }
    // The second is the run's start; launches sharing it are told apart by a suffix.
    const QDateTime now = QDateTime::currentDateTime();
    const QString stamp = now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString claims = home.home + "/.run-ids";
    const QString hour = claims + "/" + stamp.left(11);
    bool newHour = false;
    if (!claimFolder(claims) || !claimFolder(hour, &newHour)) {
        *error = QStringLiteral("cannot claim a run id");
        return std::nullopt;
    }
    if (newHour)
        dropOldClaims(claims, now);
    for (int n = 1; n <= 99; ++n) {
        const QString id = n == 1 ? stamp : stamp + QStringLiteral("-%1").arg(n, 2, 10, QLatin1Char('0'));
        const Claim claim = claimId(hour, id);
        if (claim == Claim::failed) {
            *error = QStringLiteral("cannot claim a run id");
            return std::nullopt;
        }
        if (claim == Claim::taken)
            continue;
        // A folder of that name in this agent's runs (made before claims were kept, or under a
        // clock set back further than the hours kept) keeps its id.
        const QString dir = runs + "/" + id;
        if (::mkdir(QFile::encodeName(dir).constData(), 0700) == 0) {
            if (!LiveRuns(home, agent).add(id)) {
                ::rmdir(QFile::encodeName(dir).constData());
                *error = QStringLiteral("cannot register the run of %1").arg(agent);
                return std::nullopt;
            }
            return RunFolder(dir);
        }
        if (errno != EEXIST) {
            *error = QStringLiteral("cannot create a run folder for %1").arg(agent);
            return std::nullopt;
        }
    }
    *error = QStringLiteral("no free run id in this second");
    return std::nullopt;
}

std::optional<RunFolder> RunFolder::find(const DataHome& home, const QString& id)
{
    QStringList agents = QDir(home.agentsDir()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    agents.sort();
    for (const QString& a : agents) {
        const QString dir = home.runsDir(a) + "/" + id;
        if (QFileInfo(dir).isDir())
            return RunFolder(dir);
    }
    return std::nullopt;
}

} // namespace engine
