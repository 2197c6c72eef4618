#include "base/agents/agent_folder_reader.h"

#include "base/foundation/clock.h"
#include "base/foundation/file_stamp.h"
#include "base/foundation/stored_file.h"
#include "base/foundation/strict_json.h"

#include <QFile>
#include <QHash>
#include <QJsonObject>

#include <algorithm>
#include <climits>

namespace {

// What identifies one version of a file or folder; a change within the same coarse time step
// as our look is caught by its racy test.
using Sig = foundation::FileStamp;

Sig sigOf(const QByteArray& path) { return foundation::stampOf(path); }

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

} // namespace

// ---------------------------------------------------------------------------------------------
// The reader's memory of the disk

struct AgentFolderReader::Cache {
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
        const Sig sig = sigOf(path);
        if (!l.racy && sig == l.sig)
            return l.names;
        // Look first, list after: an entry added in between moves the folder's time again.
        l.sig = sig;
        l.racy = racy(sig, racySince);
        l.names = sig.isDir ? foundation::folderEntries(path) : QStringList();
        return l.names;
    }
};

AgentFolderReader::AgentFolderReader(Deps deps) : deps_(std::move(deps)), cache_(new Cache) {}

AgentFolderReader::~AgentFolderReader() = default;

void AgentFolderReader::forgetRun(const QString& runDir)
{
    cache_->runCache.remove(runDir);
    cache_->processes.remove(runDir);
    const QString parent = runDir.left(runDir.lastIndexOf(u'/'));
    const auto it = cache_->runs.find(parent);
    if (it != cache_->runs.end())
        it->dirty = true;
}

// ---------------------------------------------------------------------------------------------
// One read

StoreSnapshot AgentFolderReader::read(const std::optional<QString>& root, const std::atomic<bool>* stop)
{
    StoreSnapshot out;
    Cache& c = *cache_;
    c.racySince = foundation::wallNs() - deps_.racyWindowMs * 1'000'000;
    // Without an engine root there are no built-in agents; the current folder never stands in.
    const QString builtIn = root ? *root + QStringLiteral("/agents") : QString();

    QStringList names = c.listing(deps_.home);
    out.folders << deps_.home;
    if (!builtIn.isEmpty()) {
        names += c.listing(builtIn);
        out.folders << builtIn;
    }
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());

    for (const QString& name : std::as_const(names)) {
        if (stop && stop->load(std::memory_order_relaxed)) {
            out.complete = false;
            return out;
        }
        const QString homeDir = deps_.home + u'/' + name;
        QString dir = homeDir;
        // A persona written into the home later takes over from the built-in one.
        for (const char* file : {"/persona.md", "/agent.json", "/mission.json", "/archived", "/runs"})
            out.files << homeDir + QLatin1String(file);
        Sig persona = sigOf(native(homeDir + QStringLiteral("/persona.md")));
        if (!persona.exists && !builtIn.isEmpty()) {
            dir = builtIn + u'/' + name;
            persona = sigOf(native(dir + QStringLiteral("/persona.md")));
        }
        if (!persona.exists) {
            c.agents.remove(name);
            continue; // not an agent: the shelf, stray files
        }
        if (dir != homeDir)
            for (const char* file : {"/persona.md", "/agent.json", "/mission.json", "/archived"})
                out.files << dir + QLatin1String(file);
        const Sig settings = sigOf(native(dir + QStringLiteral("/agent.json")));
        const Sig missionSig = sigOf(native(dir + QStringLiteral("/mission.json")));
        const Sig archivedSig = sigOf(native(dir + QStringLiteral("/archived")));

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
                    out.logs.append(QStringLiteral("agents: ") + name
                                    + QStringLiteral("/mission.json does not decode (") + error
                                    + QStringLiteral("); listed without its mission until it is fixed"));
                e.loggedError = e.broken ? error : QString();
                e.agent = Agent{name, icon.isString() ? icon.toString() : Agent::defaultIcon, Agent::summaryOf(*text),
                                dir, mission};
            }
        }
        if (!e.valid)
            continue;

        const QString runsDir = homeDir + QStringLiteral("/runs");
        out.runs.insert(name, loadRuns(runsDir, stop));
        out.folders << runsDir;
        if (const auto runs = c.runs.constFind(runsDir); runs != c.runs.constEnd())
            for (const QString& run : runs->unsettled)
                for (const char* file :
                     {"/input.md", "/status", "/pid", "/seen", "/resume", "/session_id", "/kind", "/satellite"})
                    out.files << runsDir + u'/' + run + QLatin1String(file);
        for (const Run& run : out.runs.value(name))
            if (run.status == Run::working)
                out.settled = false;
        if (e.hidden) {
            out.hidden.insert(name);
            continue;
        }
        // A mission file that does not decode leaves its agent listed as a plain one, so the
        // user sees it and can mend the file; the save refuses to write over it meanwhile.
        if (e.agent.mission && archivedSig.exists)
            out.archived.append(e.agent);
        else
            out.listed.append(e.agent);
    }

    // Mode: read again only when the file changed.
    const Sig modeSig = sigOf(native(deps_.modeFile));
    if (!c.modeRead || c.modeRacy || !(modeSig == c.modeSig)) {
        c.modeRead = true;
        c.modeSig = modeSig;
        c.modeRacy = racy(modeSig, c.racySince);
        const auto text = deps_.modeFile.isEmpty() ? std::nullopt : Run::readText(deps_.modeFile);
        const QString trimmed = text ? text->trimmed() : QString();
        c.mode = trimmed.isEmpty() ? std::nullopt : std::optional(trimmed);
    }
    out.mode = c.mode;
    if (!deps_.modeFile.isEmpty())
        out.files << deps_.modeFile;
    if (stop && stop->load(std::memory_order_relaxed))
        out.complete = false;
    return out;
}

QList<Run> AgentFolderReader::loadRuns(const QString& dir, const std::atomic<bool>* stop)
{
    Cache& c = *cache_;
    Cache::RunsEntry& e = c.runs[dir];
    const QByteArray path = native(dir);
    const Sig sig = sigOf(path);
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
        e.names = sig.isDir ? foundation::folderEntries(path) : QStringList();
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
        if (stop && stop->load(std::memory_order_relaxed)) {
            e.dirty = true; // listed but not read through: listed again next time
            return e.list;
        }
        const QString runDir = dir + u'/' + name;
        std::optional<Run> run;
        if (const auto f = fresh.constFind(name); f != fresh.constEnd()) {
            run = *f;
        } else if (const auto cached = c.runCache.constFind(runDir);
                   cached != c.runCache.constEnd() && cached->status != Run::working) {
            run = *cached; // a finished run is read once
        } else {
            run = readRun(name, runDir);
            if (run)
                c.runCache.insert(runDir, *run);
            else
                c.runCache.remove(runDir);
        }
        if (!run || run->status == Run::working)
            unsettled.append(name);
        if (run)
            list.append(*run);
    }
    e.unsettled = unsettled;
    if (!(list == e.list))
        e.list = list;
    return e.list;
}

std::optional<Run> AgentFolderReader::readRun(const QString& id, const QString& dir)
{
    Cache& c = *cache_;
    // The question as the lists show it: its start, however long the file.
    const auto shown = foundation::stored::head(dir + QStringLiteral("/input.md"), 64 << 10);
    const auto question = shown && QByteArrayView(*shown).isValidUtf8()
                              ? std::optional<QString>(QString::fromUtf8(*shown).trimmed())
                              : std::nullopt;
    if (!question) {
        c.processes.remove(dir);
        return std::nullopt; // not filled yet, or not a run at all
    }
    Run run;
    run.id = id;
    run.dir = dir;
    run.question = *question;
    run.status = Run::attribute(dir, QStringLiteral("status")).value_or(Run::working);
    if (run.status == Run::working) {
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
                    const Sig pidSig = sigOf(native(pidPath));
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
                const Sig s = sigOf(native(dir + QLatin1String(f)));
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
    run.seen = sigOf(native(dir + QStringLiteral("/seen"))).exists;
    run.resume = Run::attribute(dir, QStringLiteral("resume"));
    run.sessionID = Run::attribute(dir, QStringLiteral("session_id"));
    run.kind = Run::attribute(dir, QStringLiteral("kind"));
    run.satelliteRead = Run::attribute(dir, QStringLiteral("satellite"));
    return run;
}
