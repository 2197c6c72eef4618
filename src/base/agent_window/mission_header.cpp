/*
 * Turns an agent's mission, its runs and the window state into what the page header shows, and
 * starts or stops its runs. The status line takes two steps: facts gathers from the store, the
 * schedule and the prediction, then the StatusFacts overload of statusLine puts the result into
 * words. The popover functions work on the shared HubState, where dismissing clears a field and
 * editFromInfo moves from one popover to the other.
 */
#include "base/agent_window/mission_header.h"

#include "base/agent_window/hub_state.h"
#include "base/agent_window/sidebar_menus.h"
#include "base/agents/agent.h"
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/fleet/fleet_model.h"

namespace MissionHeaderModel {

namespace {
const QString dot = QStringLiteral(" \u00B7 ");
}

QString title(const Agent& agent, const QString& persona)
{
    if (agent.mission)
        return agent.mission->title;
    if (agent.name == QLatin1String("chat"))
        return persona;
    return AgentStore::capitalized(agent.name);
}

// The prefix keeps this key apart from the roster chips' keys in the same inspect field: for an
// agent "news" it is "mission:news", while the chips use "news/" and "news/" plus a member's name.
QString inspectKey(const Agent& agent) { return QStringLiteral("mission:") + agent.name; }

NextRun fleetNextRun(const AgentStore& store, std::function<QDateTime()> now)
{
    // The store is captured by reference, so it must outlive the returned function. The clock
    // function is called at each prediction, so a NextRun that is kept doesn't freeze the time.
    return [&store, now = std::move(now)](const Agent& agent) {
        return now ? FleetModel::nextRun(agent, store, now()) : FleetModel::nextRun(agent, store);
    };
}

bool isWatch(const Agent& agent) { return SidebarMenus::watch(agent); }

bool working(const Agent& agent, const AgentStore& store)
{
    for (const Run& r : store.pulls(agent))
        if (r.status == QLatin1String("working"))
            return true;
    return false;
}

bool canRun(const Agent& agent) { return !SidebarMenus::paused(agent) && !SidebarMenus::archived(agent); }

// Archived isn't looked at here: a mission that is archived but not done has its dot on while
// canRun refuses it.
bool dotOn(const Agent& agent) { return !SidebarMenus::paused(agent); }

QString statusLine(const StatusFacts& f, const Clock::Context& clock)
{
    // Done is tested before working, so a mission switched off during a run shows its paused
    // reason at once.
    if (f.done)
        return f.scheduleLabel ? f.pausedReason + dot + *f.scheduleLabel : f.pausedReason;
    if (f.working)
        return f.watch ? QStringLiteral("Checking now\u2026") : QStringLiteral("Running now\u2026");
    QStringList parts{QStringLiteral("Active"), f.scheduleLabel.value_or(byHand)};
    if (f.nextRun) {
        // The day is compared in the clock's zone: 23:30 UTC today is 01:30 tomorrow two hours
        // further east, and then needs the form with the day.
        const bool today = f.nextRun->toTimeZone(clock.zone).date() == clock.today;
        parts << (f.watch ? QStringLiteral("next check ") : QStringLiteral("next run "))
                     + (today ? Clock::time(*f.nextRun, clock) : Clock::dayTime(*f.nextRun, clock));
    }
    return parts.join(dot);
}

StatusFacts facts(const Agent& agent, const AgentStore& store, const NextRun& nextRun,
                  const Mission::Schedule::LabelContext& labels)
{
    StatusFacts f;
    f.done = SidebarMenus::paused(agent);
    f.working = working(agent, store);
    f.watch = isWatch(agent);
    if (agent.mission && agent.mission->schedule)
        f.scheduleLabel = agent.mission->schedule->label(labels);
    // Relies on done and working being set above. An empty nextRun is skipped because calling an
    // empty std::function throws.
    if (f.done)
        f.pausedReason = store.pausedReason(agent);
    else if (!f.working && nextRun)
        f.nextRun = nextRun(agent);
    return f;
}

QString statusLine(const Agent& agent, const AgentStore& store, const NextRun& nextRun, const Clock::Context& clock,
                   const Mission::Schedule::LabelContext& labels)
{
    return statusLine(facts(agent, store, nextRun, labels), clock);
}

std::optional<QString> briefLine(const Agent& agent)
{
    if (!agent.mission || agent.mission->brief.isEmpty())
        return std::nullopt;
    return agent.mission->brief;
}

std::optional<QString> untilLine(const Agent& agent)
{
    if (!isWatch(agent) || !agent.mission->watch || agent.mission->watch->until.isEmpty())
        return std::nullopt;
    return QStringLiteral("Until: ") + agent.mission->watch->until;
}

QStringList pullArgs(const QString& name, const QStringList& modelArgs)
{
    return QStringList{QStringLiteral("pull"), name} + modelArgs;
}

QStringList stopArgs(const QString& name) { return {QStringLiteral("stop"), name}; }

void pull(AgentStore& store, const Agent& agent, std::function<void(bool)> started)
{
    AgentStore::Started heard;
    // An empty started must not be wrapped: the lambda would make heard look set, and calling it
    // would throw.
    if (started)
        heard = [started = std::move(started)](std::optional<QString> id) { started(id.has_value()); };
    store.zephle(pullArgs(agent.name, AgentEngine::modelArgs(QStringLiteral("agents"))), std::move(heard));
}

void stop(AgentEngine& engine, const Agent& agent) { engine.stop(agent); }

bool inspecting(const HubState& state, const QString& key) { return state.inspect() == key; }

void setInspecting(HubState& state, const QString&, bool shown)
{
    if (!shown)
        state.setInspect(std::nullopt);
}

bool quickEditing(const HubState& state, const Agent& agent) { return state.quickEdit() == agent.name; }

void setQuickEditing(HubState& state, const Agent&, bool shown)
{
    if (!shown)
        state.setQuickEdit(std::nullopt);
}

void editFromInfo(HubState& state, const Agent& agent)
{
    state.setInspect(std::nullopt);
    state.setQuickEdit(agent.name);
}

} // namespace MissionHeaderModel
