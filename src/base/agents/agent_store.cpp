#include "base/agents/agent_store.h"

#include "base/agents/schedule_time.h"
#include "base/foundation/clock.h"
#include "base/foundation/file_stamp.h"
#include "base/foundation/strict_json.h"
#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/marlo.h"
#include "base/shell/zephle.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <signal.h>
#include <unistd.h>

namespace {

using Sig = foundation::FileStamp;
using foundation::folderEntries;
using foundation::stampOf;
using foundation::wallNs;

QByteArray native(const QString& path) { return foundation::nativePath(path); }
bool racy(const Sig& s, qint64 sinceNs) { return s.racy(sinceNs); }

// A 32-bit signed decimal integer, an optional sign and digits only.
std::optional<qint64> pidNumber(const QString& text)
{
    if (text.isEmpty())
        return std::nullopt;
    qsizetype i = (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i == text.size())
        return std::nullopt;
    for (qsizetype k = i; k < text.size(); ++k)
        if (text[k] < u'0' || text[k] > u'9')
            return std::nullopt;
    bool ok = false;
    const qint64 n = text.toLongLong(&ok);
    if (!ok || n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return n;
}

// The kernel's view of a process: alive when signal 0 reaches it. A process of another user
// (EPERM) is not an engine this app started, so its id was taken over by someone else.
std::optional<AgentStore::ProcessInfo> probeProcess(qint64 pid)
{
    if (pid <= 0 || pid > INT_MAX || ::kill(pid_t(pid), 0) != 0)
        return std::nullopt;
    AgentStore::ProcessInfo info;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return info;
    const QByteArray line = stat.readAll();
    // The command name may hold blanks and parentheses; the fields after its last ")" do not.
    const qsizetype close = line.lastIndexOf(')');
    if (close < 0)
        return info;
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    // After the name: state is field 3 of the whole line, starttime field 22.
    if (fields.size() < 20)
        return info;
    bool ok = false;
    const quint64 ticks = fields[19].toULongLong(&ok);
    if (!ok)
        return info;
    info.identity = ticks;
    static const qint64 bootSeconds = [] {
        QFile f(QStringLiteral("/proc/stat"));
        if (!f.open(QIODevice::ReadOnly))
            return qint64(0);
        for (const QByteArray& l : f.readAll().split('\n'))
            if (l.startsWith("btime "))
                return l.mid(6).trimmed().toLongLong();
        return qint64(0);
    }();
    const long hz = ::sysconf(_SC_CLK_TCK);
    if (bootSeconds > 0 && hz > 0)
        info.startedMs = bootSeconds * 1000 + qint64(ticks * 1000 / quint64(hz));
    return info;
}

const QString kWorking = QStringLiteral("working");

} // namespace

// ---------------------------------------------------------------------------------------------
// The refresh's memory of the disk

struct AgentStore::Cache {
    struct Listing {
        Sig sig;
        bool racy = true;
        QStringList names;
    };
    // One agent folder as last read.
    struct AgentEntry {
        QString dir;
        Sig persona, settings, mission, archived;
        bool racy = true;
        bool valid = false; // persona.md could be read
        bool hidden = false;
        bool broken = false; // mission.json exists and does not decode
        QString loggedError;
        Agent agent;
    };
    // One agent's runs folder as last listed.
    struct RunsEntry {
        Sig sig;
        bool listed = false;
        bool racy = true;
        bool dirty = false;
        QStringList names; // descending
        QList<Run> list;
        QStringList unsettled; // working runs and folders not yet filled
    };
    // What the pid check knows of a working run's process.
    struct Process {
        qint64 pid = 0;
        quint64 identity = 0;
    };

    QHash<QString, Listing> listings;
    QHash<QString, AgentEntry> agents;
    QHash<QString, RunsEntry> runs;    // by runs folder path
    QHash<QString, Run> runCache;      // by run folder path
    QHash<QString, Process> processes; // by run folder path, while working
    Sig modeSig;
    bool modeRacy = true;
    bool modeRead = false;
    std::optional<QString> mode;
    qint64 racySince = 0; // now minus the racy window, ns since 1970

    const QStringList& listing(const QString& dir)
    {
        Listing& l = listings[dir];
        const QByteArray path = native(dir);
        const Sig sig = stampOf(path);
        if (!l.racy && sig == l.sig)
            return l.names;
        // Look first, list after: an entry added in between moves the folder's time again.
        l.sig = sig;
        l.racy = racy(sig, racySince);
        l.names = sig.isDir ? folderEntries(path) : QStringList();
        return l.names;
    }
};

// ---------------------------------------------------------------------------------------------
// Creation

AgentStore::AgentStore(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)), cache_(new Cache)
{
    if (!deps_.clock)
        deps_.clock = &foundation::Clock::system();
    if (!deps_.scheduler)
        deps_.scheduler = &foundation::Scheduler::main();
    if (!deps_.featureOn)
        deps_.featureOn = [](Feature f) { return Features::on(f); };
    if (!deps_.personaName)
        deps_.personaName = [] { return Marlo::name(); };
    if (!deps_.log)
        deps_.log = [](const QString& text) { Log::line(text); };
    if (!deps_.findClaude)
        deps_.findClaude = [] { return AgentStore::findClaude(); };
    if (!deps_.probe)
        deps_.probe = probeProcess;
    if (!deps_.engineRoot)
        deps_.engineRoot = [] { return std::optional<QString>(); };

    root_ = deps_.engineRoot();
    lastCheck_ = deps_.clock->now();
    lastRecord_ = distantPast();
    lastMeeting_ = distantPast();

    refresh();

    timer_ = deps_.scheduler->every(refreshIntervalMs(deps_.flavor), [this] { refresh(); });
    scheduler_ = deps_.scheduler->every(60'000, [this] {
        if (deps_.scheduleTick)
            deps_.scheduleTick(*this);
    });
}

AgentStore::~AgentStore()
{
    deps_.scheduler->cancel(timer_);
    deps_.scheduler->cancel(scheduler_);
}

AgentStore& AgentStore::shared()
{
    // Made once and never released: the timers and the launcher's callbacks outlive any
    // caller's scope.
    static AgentStore* store = [] {
        Deps d;
        d.home = home();
        d.engineRoot = [] { return Zephle::root(); };
        d.modeFile = modeFile();
        d.flavor = Flavor::current();
        EngineLauncher::Deps l;
        l.root = Zephle::root();
        l.claudePath = [] { return AgentStore::shared().claudePath(); };
        l.ended = [] { AgentStore::shared().refresh(); };
        d.launcher = new EngineLauncher(std::move(l));
        d.scheduleTick = [](AgentStore& s) { s.runSchedules(); };
        return new AgentStore(std::move(d));
    }();
    return *store;
}

QString AgentStore::modeFile()
{
    static const QString f = Zephle::read(QStringLiteral("mode"));
    return f;
}

QString AgentStore::trashDir()
{
    static const QString d = home() + QStringLiteral("/_trash");
    return d;
}

QDateTime AgentStore::distantPast() { return ScheduleTime::distantPast(); }

qint64 AgentStore::refreshIntervalMs(Flavor flavor)
{
    if (flavor == Flavor::hobbet)
        return 1500;
    const FeatureSet own = flavor == Flavor::lumora ? Flavor::lumoraFeatures() : Flavor::mossbyFeatures();
    return own.contains(Feature::chat) ? 1500 : 10'000;
}

const std::optional<QString>& AgentStore::claudePath()
{
    if (!claudePath_)
        claudePath_ = deps_.findClaude();
    return *claudePath_;
}

void AgentStore::zephle(const QStringList& args, Started started, const QStringList& tempFiles)
{
    if (!deps_.launcher) {
        deps_.log(QStringLiteral("helper failed to start: no engine launcher"));
        // Nothing will run: the files handed over go now, and whoever waits hears so.
        for (const QString& f : tempFiles)
            QFile::remove(f);
        if (started)
            started(std::nullopt);
        return;
    }
    // The launcher refuses by itself when no engine root is known, so nothing is run from
    // the folder the app happened to be started in.
    deps_.launcher->launch(args, tempFiles, std::move(started));
}

void AgentStore::forgetRun(const QString& runDir)
{
    cache_->runCache.remove(runDir);
    cache_->processes.remove(runDir);
    const QString parent = runDir.left(runDir.lastIndexOf(u'/'));
    const auto it = cache_->runs.find(parent);
    if (it != cache_->runs.end())
        it->dirty = true;
}

// ---------------------------------------------------------------------------------------------
// Publishing

void AgentStore::publishMode(const std::optional<QString>& mode)
{
    if (mode == mode_)
        return;
    mode_ = mode;
    emit modeChanged();
    emit changed();
}

void AgentStore::setPendingImage(const std::optional<PendingImage>& image)
{
    if (image == pendingImage_)
        return;
    pendingImage_ = image;
    emit pendingImageChanged();
    emit changed();
}

void AgentStore::raiseNewChatRequest()
{
    ++newChatRequest_;
    emit newChatRequestChanged();
    emit changed();
}

void AgentStore::setPlugins(const QList<Plugin>& plugins)
{
    if (plugins == plugins_)
        return;
    plugins_ = plugins;
    emit pluginsChanged();
    emit changed();
}

// ---------------------------------------------------------------------------------------------
// Refresh

void AgentStore::refresh()
{
    Cache& c = *cache_;
    c.racySince = wallNs() - deps_.racyWindowMs * 1'000'000;
    const std::optional<QString> root = deps_.engineRoot();
    // Without an engine root there are no built-in agents; the current folder never stands in.
    const QString builtIn = root ? *root + QStringLiteral("/agents") : QString();

    QStringList names = c.listing(deps_.home);
    if (!builtIn.isEmpty())
        names += c.listing(builtIn);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    QList<Agent> listed, archivedNow;
    QSet<QString> hidden;
    QMap<QString, QList<Run>> runsNow;

    for (const QString& name : std::as_const(names)) {
        const QString homeDir = deps_.home + u'/' + name;
        QString dir = homeDir;
        Sig persona = stampOf(native(homeDir + QStringLiteral("/persona.md")));
        if (!persona.exists && !builtIn.isEmpty()) {
            dir = builtIn + u'/' + name;
            persona = stampOf(native(dir + QStringLiteral("/persona.md")));
        }
        if (!persona.exists) {
            c.agents.remove(name);
            continue; // not an agent: the shelf, stray files
        }
        const Sig settings = stampOf(native(dir + QStringLiteral("/agent.json")));
        const Sig missionSig = stampOf(native(dir + QStringLiteral("/mission.json")));
        const Sig archivedSig = stampOf(native(dir + QStringLiteral("/archived")));

        Cache::AgentEntry& e = c.agents[name];
        const bool same = !e.racy && e.dir == dir && e.persona == persona && e.settings == settings
                          && e.mission == missionSig && e.archived == archivedSig;
        if (!same) {
            e.dir = dir;
            e.persona = persona;
            e.settings = settings;
            e.mission = missionSig;
            e.archived = archivedSig;
            e.racy = racy(persona, c.racySince) || racy(settings, c.racySince) || racy(missionSig, c.racySince);
            const auto text = Run::readText(dir + QStringLiteral("/persona.md"));
            e.valid = text.has_value();
            if (e.valid) {
                QJsonObject m;
                if (settings.exists)
                    if (const auto bytes = Run::readBytes(dir + QStringLiteral("/agent.json")))
                        m = foundation::parseObject(*bytes).value_or(QJsonObject());
                const QJsonValue hiddenValue = m.value(QStringLiteral("hidden"));
                e.hidden = hiddenValue.isBool() && hiddenValue.toBool();
                const QJsonValue icon = m.value(QStringLiteral("icon"));
                std::optional<Mission> mission;
                QString error;
                e.broken = false;
                if (missionSig.exists) {
                    const auto bytes = Run::readBytes(dir + QStringLiteral("/mission.json"));
                    if (!bytes)
                        error = QStringLiteral("cannot be read");
                    else
                        mission = Mission::decode(*bytes, &error);
                    e.broken = !mission;
                }
                if (e.broken && error != e.loggedError)
                    deps_.log(QStringLiteral("agents: ") + name + QStringLiteral("/mission.json does not decode (")
                              + error + QStringLiteral("); listed without its mission until it is fixed"));
                e.loggedError = e.broken ? error : QString();
                e.agent = Agent{name, icon.isString() ? icon.toString() : Agent::defaultIcon, Agent::summaryOf(*text),
                                dir, mission};
            }
        }
        if (!e.valid)
            continue;

        runsNow.insert(name, loadRuns(homeDir + QStringLiteral("/runs")));
        if (e.hidden) {
            hidden.insert(name);
            continue;
        }
        // A mission file that does not decode leaves its agent listed as a plain one, so the
        // user sees it and can mend the file; the save refuses to write over it meanwhile.
        if (e.agent.mission && archivedSig.exists)
            archivedNow.append(e.agent);
        else
            listed.append(e.agent);
    }

    bool any = false;
    if (archivedNow != archived_) {
        archived_ = archivedNow;
        emit archivedChanged();
        any = true;
    }
    if (hidden != tileless_) {
        tileless_ = hidden;
        emit tilelessChanged();
        any = true;
    }

    // Mode: read again only when the file changed.
    const Sig modeSig = stampOf(native(deps_.modeFile));
    if (!c.modeRead || c.modeRacy || !(modeSig == c.modeSig)) {
        c.modeRead = true;
        c.modeSig = modeSig;
        c.modeRacy = racy(modeSig, c.racySince);
        const auto text = deps_.modeFile.isEmpty() ? std::nullopt : Run::readText(deps_.modeFile);
        const QString trimmed = text ? text->trimmed() : QString();
        c.mode = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    }
    if (c.mode != mode_) {
        mode_ = c.mode;
        emit modeChanged();
        any = true;
    }

    QList<Agent> withMission;
    for (const Agent& a : std::as_const(listed))
        if (a.mission)
            withMission.append(a);
    if (withMission != allMissions_) {
        allMissions_ = withMission;
        emit allMissionsChanged();
        any = true;
    }

    if (!deps_.featureOn(Feature::missions))
        listed.removeIf([](const Agent& a) { return a.mission.has_value(); });
    if (listed != agents_) {
        agents_ = listed;
        emit agentsChanged();
        any = true;
    }

    if (runsNow != runs_) {
        const QMap<QString, QList<Run>> previous = runs_;
        runs_ = runsNow;
        emit runsChanged();
        any = true;
        handOn(previous, hidden);
    }
    if (any)
        emit changed();
}

QList<Run> AgentStore::loadRuns(const QString& dir)
{
    Cache& c = *cache_;
    Cache::RunsEntry& e = c.runs[dir];
    const QByteArray path = native(dir);
    const Sig sig = stampOf(path);
    const bool relist = !e.listed || e.racy || e.dirty || !(sig == e.sig);
    if (!relist && e.unsettled.isEmpty())
        return e.list;

    QHash<QString, std::optional<Run>> fresh;
    bool changed = relist;
    if (relist) {
        e.sig = sig;
        e.listed = true;
        e.racy = racy(sig, c.racySince);
        e.dirty = false;
        e.names = sig.isDir ? folderEntries(path) : QStringList();
        std::sort(e.names.begin(), e.names.end(), std::greater<>());
    } else {
        for (const QString& name : std::as_const(e.unsettled)) {
            const QString runDir = dir + u'/' + name;
            const auto before = c.runCache.constFind(runDir);
            std::optional<Run> now = readRun(name, runDir);
            const bool differs = before == c.runCache.constEnd() ? now.has_value() : (!now || !(*now == *before));
            if (now)
                c.runCache.insert(runDir, *now);
            else
                c.runCache.remove(runDir);
            fresh.insert(name, now);
            changed = changed || differs;
        }
        if (!changed)
            return e.list;
    }

    QList<Run> list;
    list.reserve(e.names.size());
    QStringList unsettled;
    for (const QString& name : std::as_const(e.names)) {
        const QString runDir = dir + u'/' + name;
        std::optional<Run> run;
        if (const auto f = fresh.constFind(name); f != fresh.constEnd()) {
            run = *f;
        } else if (const auto cached = c.runCache.constFind(runDir);
                   cached != c.runCache.constEnd() && cached->status != kWorking) {
            run = *cached; // a finished run is read once
        } else {
            run = readRun(name, runDir);
            if (run)
                c.runCache.insert(runDir, *run);
            else
                c.runCache.remove(runDir);
        }
        if (!run || run->status == kWorking)
            unsettled.append(name);
        if (run)
            list.append(*run);
    }
    e.unsettled = unsettled;
    if (!(list == e.list))
        e.list = list;
    return e.list;
}

std::optional<Run> AgentStore::readRun(const QString& id, const QString& dir)
{
    Cache& c = *cache_;
    const auto question = Run::attribute(dir, QStringLiteral("input.md"));
    if (!question) {
        c.processes.remove(dir);
        return std::nullopt; // not filled yet, or not a run at all
    }
    Run run;
    run.id = id;
    run.dir = dir;
    run.question = *question;
    run.status = Run::attribute(dir, QStringLiteral("status")).value_or(kWorking);
    if (run.status == kWorking) {
        const QString pidPath = dir + QStringLiteral("/pid");
        const auto pidText = Run::attribute(dir, QStringLiteral("pid"));
        const auto pid = pidText ? pidNumber(*pidText) : std::nullopt;
        bool died = false;
        if (pid) {
            const auto info = *pid > 0 ? deps_.probe(*pid) : std::nullopt;
            if (!info) {
                died = true;
            } else {
                // The id may belong to a newer process by now. One seen under this run
                // before with another start tick is a different process; one that started
                // well after the pid file was written cannot be the run's.
                const auto known = c.processes.constFind(dir);
                if (known != c.processes.constEnd() && known->pid == *pid && known->identity && info->identity
                    && known->identity != info->identity) {
                    died = true;
                } else if (known == c.processes.constEnd() || known->pid != *pid) {
                    const Sig pidSig = stampOf(native(pidPath));
                    const qint64 writtenMs = pidSig.mtimeNs / 1'000'000;
                    constexpr qint64 kStartSlackMs = 60'000;
                    if (info->startedMs > 0 && pidSig.exists && info->startedMs > writtenMs + kStartSlackMs)
                        died = true;
                }
                if (!died)
                    c.processes.insert(dir, {*pid, info->identity});
            }
        } else {
            // No process to ask: a run whose folder has stood still this long is not coming back.
            qint64 newest = 0;
            for (const char* f : {"", "/status", "/input.md", "/events.jsonl", "/pid"}) {
                const Sig s = stampOf(native(dir + QLatin1String(f)));
                if (s.exists)
                    newest = std::max(newest, s.mtimeNs / 1'000'000);
            }
            died = deps_.clock->nowMs() - newest > deps_.staleWorkingMs;
        }
        if (died) {
            run.status = QStringLiteral("died");
            c.processes.remove(dir);
        }
    } else {
        c.processes.remove(dir);
    }
    run.seen = stampOf(native(dir + QStringLiteral("/seen"))).exists;
    run.resume = Run::attribute(dir, QStringLiteral("resume"));
    run.sessionID = Run::attribute(dir, QStringLiteral("session_id"));
    run.kind = Run::attribute(dir, QStringLiteral("kind"));
    return run;
}

void AgentStore::handOn(const QMap<QString, QList<Run>>& previous, const QSet<QString>& hidden)
{
    if (std::all_of(previous.begin(), previous.end(), [](const QList<Run>& l) { return l.isEmpty(); }))
        return; // nothing was published before: nothing can have been seen working
    QList<Ended> ended;
    for (auto it = runs_.constBegin(); it != runs_.constEnd(); ++it) {
        if (hidden.contains(it.key()))
            continue;
        const auto before = previous.constFind(it.key());
        if (before == previous.constEnd() || before->isEmpty())
            continue;
        // An unchanged list has no run that changed its status.
        if (before->constBegin() == it->constBegin())
            continue;
        // The agent's own earlier list decides: run ids are unique across agents, and where
        // two agents' runs started in the same second each keeps its own history.
        QHash<QString, const Run*> was;
        for (const Run& r : *before)
            was.insert(r.id, &r);
        for (const Run& r : *it) {
            if (r.status == kWorking)
                continue;
            const Run* p = was.value(r.id);
            if (p && p->status == kWorking)
                ended.append({it.key(), r});
        }
    }
    if (ended.isEmpty())
        return;

    if (deps_.speaker && deps_.speaker->autoSpeak()) {
        // Of the answers that ended together, the newest is the one the user is waiting for.
        const Ended* pick = nullptr;
        for (const Ended& e : std::as_const(ended)) {
            const Run& r = e.run;
            if (r.status != QLatin1String("done") || r.isReport())
                continue;
            if (r.kind && (*r.kind == QLatin1String("voice") || *r.kind == QLatin1String("telegram")))
                continue;
            if (deps_.reporter && deps_.reporter->awaits(r.id))
                continue;
            if (!pick || r.id > pick->run.id)
                pick = &e;
        }
        if (pick)
            if (const auto text = pick->run.result())
                deps_.speaker->speak(*text, pick->run.id);
    }
    if (deps_.reporter)
        deps_.reporter->runsEnded(ended);
}

size_t qHash(const AgentStore::Plugin& p, size_t seed)
{
    seed = qHashMulti(seed, p.name, p.title, p.description, p.skills.size());
    for (const QString& s : p.skills)
        seed = qHash(s, seed);
    return seed;
}
