/*
 * Turns a mission's runs into list entries and handles card state and replies for them. For a
 * team, entries() goes through teamGroups(), where batchKey() chooses the group and the satellite
 * name separates pulls from the report; solo runs become entries one to one. Nothing is sorted
 * here, so callers must pass the runs newest first. Card toggles and replies are written to
 * HubState.
 */
#include "base/agent_window/run_groups.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/mission_header.h"
#include "base/agent_window/report_card.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"

#include <QRegularExpression>

namespace RunGroups {

QString batchKey(const Run& run)
{
    const std::optional<QString> batch = Run::attribute(run.dir, QStringLiteral("batch"));
    if (!batch || batch->isEmpty())
        return run.id;
    return *batch;
}

QList<TeamGroup> teamGroups(const QList<Run>& runs)
{
    QList<TeamGroup> groups;
    // Maps a batch key to an index, not a pointer, because appending may move the groups. Batches
    // A, B, A give A index 0 and B index 1, and the third run joins group 0.
    QHash<QString, qsizetype> at;
    for (const Run& run : runs) {
        const QString key = batchKey(run);
        auto it = at.constFind(key);
        if (it == at.constEnd()) {
            it = at.insert(key, groups.size());
            groups.append(TeamGroup{key, std::nullopt, {}});
        }
        TeamGroup& g = groups[*it];
        if (run.satellite())
            g.pulls.append(run);
        else if (!g.report) // newest first: the first lead run met is the newest
            g.report = run;
    }
    return groups;
}

bool isTeam(const Agent& agent)
{
    return agent.mission && agent.mission->satellites && !agent.mission->satellites->isEmpty();
}

// A batch with member pulls but no lead run yet counts as in flight. A failed report ends that
// just as a finished one does.
bool inFlight(const TeamGroup& group) { return !group.report || group.report->status == QLatin1String("working"); }

QList<Entry> entries(const Agent& agent, const QList<Run>& runs)
{
    QList<Entry> out;
    if (isTeam(agent)) {
        for (const TeamGroup& g : teamGroups(runs)) {
            const Entry::Kind kind = inFlight(g) ? Entry::Kind::live : Entry::Kind::report;
            out.append(Entry{kind, g.id, int(out.size()), g.report, g.pulls});
        }
    } else {
        // A solo run is a report entry even while it works.
        for (const Run& r : runs)
            out.append(Entry{Entry::Kind::report, r.id, int(out.size()), r, {}});
    }
    return out;
}

QString emptyText(const Agent& agent) { return MissionHeaderModel::isWatch(agent) ? noChecks : noPulls; }

bool OpenBinding::value() const { return state->toggled().contains(id) ? !newest : newest; }

void OpenBinding::set(bool open) const
{
    Q_UNUSED(open) // the binding stores only whether the card differs from its default
    QSet<QString> ids = state->toggled();
    // remove() tells whether the id was present, so a single call both tests and clears it; only
    // an absent id is inserted.
    if (!ids.remove(id))
        ids.insert(id);
    state->setToggled(ids);
}

OpenBinding openBinding(HubState& state, bool newest, const Run& run) { return OpenBinding{&state, run.id, newest}; }

QString author(const Run& run, const Agent& agent)
{
    // The order decides when several apply: a heartbeat run of kind "check" is "Heartbeat", and a
    // mission's role goes before "Lead".
    if (const std::optional<QString> member = run.satellite())
        return *member;
    if (ReportCard::isHeartbeat(run))
        return QStringLiteral("Heartbeat");
    if (run.kind == QLatin1String("check"))
        return QStringLiteral("Watcher");
    if (agent.mission && agent.mission->role && !agent.mission->role->isEmpty())
        return *agent.mission->role;
    if (isTeam(agent))
        return QStringLiteral("Lead");
    return QStringLiteral("Agent");
}

namespace {

// The locale's long date without its weekday and with the short month name: "MMM d, yyyy"
// from "dddd, MMMM d, yyyy", "d. MMM yyyy" from "dddd, d. MMMM yyyy".
} // namespace

QString reportLabel(const Run& run, const Clock::Context& clock)
{
    const std::optional<QDateTime> start = run.date();
    if (!start)
        return run.id;
    // The day is taken in the clock's zone: a start at 23:30 UTC falls on the next day in a zone
    // two hours ahead.
    const QDate day = start->toTimeZone(clock.zone).date();
    return Clock::abbreviatedDate(day, clock.locale) + QStringLiteral(", ") + Clock::time(*start, clock);
}

void replyTo(const Run& run, const QString& text, const Agent& agent, HubState& state, const ChatAbout& chat,
             const Clock::Context& clock)
{
    state.setMissionChatOpen(true);
    const QString opening = QStringLiteral("About your report of ") + reportLabel(run, clock) + QStringLiteral(": ");
    if (text.isEmpty()) {
        state.setMissionMessage(opening);
        return;
    }
    chat(agent, opening + text);
    state.setMissionNewChat(false);
}

void replyTo(const Run& run, const QString& text, const Agent& agent, HubState& state, AgentEngine& engine)
{
    // The lambda may hold the engine by reference because it is called, if at all, before this
    // call returns.
    replyTo(
        run, text, agent, state, [&engine](const Agent& a, const QString& t) { engine.chat(a, t); },
        Clock::Context::current());
}

} // namespace RunGroups
