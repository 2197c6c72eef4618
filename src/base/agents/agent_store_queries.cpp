// What the screens and bridges derive from the store's published state. Every query works on
// the state the last refresh left and reads the few run-folder files it needs at call time;
// none writes, logs or changes published state. The unread list is kept from one publish to the
// next, since every view that follows the store asks for it on each.
#include "base/agents/agent_store.h"

#include <QFile>

#include <algorithm>
#include <sys/stat.h>
#include <vector>

namespace {

bool finished(const Run& r) { return r.status == QLatin1String("done"); }

bool isWorking(const Run& r) { return r.status == QLatin1String("working"); }

// A run made by the lead itself, not by one of its team agents.
bool own(const Run& r) { return !r.satellite().has_value(); }

bool kindIs(const Agent& a, const char* kind)
{
    return a.mission && a.mission->kind.value_or(QStringLiteral("orbit")) == QLatin1String(kind);
}

// "yyyyMMdd-HHmmss" at the start of a run id as the number yyyyMMddHHmmss; -1 for another text.
qint64 stampOf(const QString& id)
{
    if (id.size() < 15 || id.at(8) != u'-')
        return -1;
    qint64 n = 0;
    for (qsizetype i = 0; i < 15; ++i) {
        if (i == 8)
            continue;
        const char16_t c = id.at(i).unicode();
        if (c < u'0' || c > u'9')
            return -1;
        n = n * 10 + (c - u'0');
    }
    return n;
}

const Agent* firstNamed(const QList<Agent>& list, const QString& name)
{
    for (const Agent& a : list)
        if (a.name == name)
            return &a;
    return nullptr;
}

} // namespace

QList<Run> AgentStore::runsOf(const QString& agent) const { return runs_.value(agent); }

bool AgentStore::hasDoneMarker(const Agent& agent) const
{
    struct stat st {};
    return ::stat(QFile::encodeName(agent.dir + QStringLiteral("/done")).constData(), &st) == 0;
}

std::optional<Agent> AgentStore::chatAgent() const
{
    if (const Agent* a = firstNamed(agents_, QStringLiteral("chat")))
        return *a;
    return std::nullopt;
}

QList<Agent> AgentStore::missions() const
{
    if (!deps_.featureOn(Feature::missions))
        return {};
    QList<Agent> list;
    for (const Agent& a : agents_)
        if (a.mission)
            list.append(a);
    return list;
}

AgentStore::InFlight AgentStore::inFlight() const
{
    InFlight f;
    for (const Agent& a : allMissions_) {
        if (hasDoneMarker(a))
            continue;
        ++f.up;
        if (kindIs(a, "watch"))
            ++f.watching;
    }
    return f;
}

bool AgentStore::waiting(const Agent& agent) const
{
    const QList<Run> runs = runsOf(agent.name);
    return std::any_of(runs.begin(), runs.end(), [](const Run& r) { return finished(r) && !r.seen; });
}

bool AgentStore::working(const Agent& agent) const
{
    const QList<Run> runs = runsOf(agent.name);
    return std::any_of(runs.begin(), runs.end(), isWorking);
}

bool AgentStore::anyWorking() const
{
    for (const QList<Run>& runs : runs_)
        if (std::any_of(runs.begin(), runs.end(), isWorking))
            return true;
    return false;
}

qint64 AgentStore::unread(const Agent& agent) const
{
    qint64 n = 0;
    // Held const: a loop over the shared list itself would copy every run to detach it.
    const QList<Run> runs = runsOf(agent.name);
    for (const Run& r : runs)
        if (finished(r) && !r.seen && own(r))
            ++n;
    return n;
}

QList<AgentStore::Unread> AgentStore::unreadRuns() const
{
    const QString persona = deps_.personaName();
    if (unreadList_ && unreadList_->persona == persona)
        return unreadList_->list;
    // Ordered as pointers, then copied once: a home's unread list runs to thousands of runs.
    struct Found {
        const QString* agent;
        qsizetype title; // into titles
        const Run* run;
        qint64 stamp; // the id's first 15 characters as a number; -1 when they are not a stamp
    };
    std::vector<Found> found;
    QStringList titles;
    for (auto it = runs_.constBegin(); it != runs_.constEnd(); ++it) {
        const QString& key = it.key();
        if (firstNamed(archived_, key) || tileless_.contains(key))
            continue;
        bool titled = false;
        for (const Run& r : *it) {
            if (!finished(r) || r.seen || !own(r))
                continue;
            if (!titled) {
                titled = true;
                const auto agent = agentNamed(key);
                if (!agent)
                    titles.append(key);
                else if (agent->mission)
                    titles.append(agent->mission->title);
                else if (agent->name == QLatin1String("chat"))
                    titles.append(persona);
                else
                    titles.append(capitalized(agent->name));
            }
            found.push_back({&key, titles.size() - 1, &r, stampOf(r.id)});
        }
    }
    // Two stamps that differ order as their texts do, so the numbers only stand in for the texts.
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.stamp >= 0 && b.stamp >= 0 && a.stamp != b.stamp)
            return a.stamp > b.stamp;
        return a.run->id > b.run->id;
    });
    QList<Unread> list;
    list.reserve(qsizetype(found.size()));
    for (const Found& f : found)
        list.append({*f.agent, titles.at(f.title), *f.run});
    unreadList_ = UnreadList{persona, list};
    return list;
}

QList<Run> AgentStore::pulls(const Agent& agent) const
{
    QList<Run> list;
    const QList<Run> runs = runsOf(agent.name);
    for (const Run& r : runs)
        if (r.isReport())
            list.append(r);
    return list;
}

std::optional<Run> AgentStore::newestPull(const Agent& agent) const
{
    const QList<Run> runs = runsOf(agent.name);
    for (const Run& r : runs)
        if (r.isReport())
            return r;
    return std::nullopt;
}

QList<Conversation> AgentStore::conversations(const Agent& agent) const
{
    return Conversation::group(runsOf(agent.name));
}

AgentStore::Worth AgentStore::worth(const Agent& agent) const
{
    Worth w;
    for (const Run& r : pulls(agent)) {
        if (own(r) && finished(r)) {
            ++w.reports;
            if (r.seen)
                ++w.read;
            const auto rating = r.rating();
            if (rating == QLatin1String("useful"))
                ++w.useful;
            else if (rating == QLatin1String("not"))
                ++w.notUseful;
        }
        // One read of the run's figures for both sums.
        if (const auto meta = r.meta()) {
            w.cost += Run::costIn(*meta).value_or(0.0);
            w.tokens += Run::tokensIn(*meta).value_or(0);
        }
    }
    return w;
}

std::optional<Run> AgentStore::latest(const Agent& agent) const
{
    QList<Run> done;
    for (const Run& r : pulls(agent))
        if (finished(r) && r.result())
            done.append(r);
    const bool team = agent.mission && agent.mission->satellites && !agent.mission->satellites->isEmpty();
    if (!team)
        return done.isEmpty() ? std::nullopt : std::optional(done.first());
    for (const Run& r : done)
        if (r.kind == QLatin1String("report"))
            return r;
    for (const Run& r : done)
        if (own(r))
            return r;
    return std::nullopt;
}

QString AgentStore::pausedReason(const Agent& agent) const
{
    if (!hasDoneMarker(agent))
        return {};
    if (kindIs(agent, "watch")) {
        for (const Run& r : pulls(agent)) {
            if (!own(r))
                continue;
            if (r.watchStatus() == QLatin1String("done"))
                return QStringLiteral("Ended: condition met");
            break; // only the newest own pull tells
        }
    }
    if (kindIs(agent, "task") && !pulls(agent).isEmpty())
        return QStringLiteral("Done");
    return QStringLiteral("Paused");
}

std::optional<Agent> AgentStore::agentNamed(const QString& name) const
{
    for (const QList<Agent>* list : {&agents_, &allMissions_, &archived_})
        if (const Agent* a = firstNamed(*list, name))
            return *a;
    return std::nullopt;
}

QStringList AgentStore::circles() const
{
    QStringList names;
    for (const Agent& a : allMissions_)
        if (a.mission && a.mission->circle && !a.mission->circle->isEmpty())
            names.append(*a.mission->circle);
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QString AgentStore::capitalized(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool wordStart = true;
    for (const QChar ch : text) {
        if (ch.isLetterOrNumber()) {
            out += wordStart ? ch.toUpper() : ch.toLower();
            wordStart = false;
        } else {
            out += ch;
            wordStart = true;
        }
    }
    return out;
}
