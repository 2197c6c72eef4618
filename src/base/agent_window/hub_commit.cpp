/*
 * Turns one agent edit into a rewrite of a saved mission, a changed window draft, a refusal, or
 * nothing. commit() asks target() for the stored mission first; a hit works on a draft built from
 * that stored agent, so the window's own draft plays no part in it. Nothing is written here, and
 * the caller acts on whichever field of the Result is set.
 */
#include "base/agent_window/hub_commit.h"

#include "base/agent_window/reading_route.h"
#include "base/mission_editor/mission_form_rules.h"

namespace HubCommit {

const Agent* target(const AgentEditTarget& t, const QList<Agent>& all)
{
    if (!t.mission)
        return nullptr;
    for (const Agent& a : all)
        if (a.name == *t.mission)
            return &a;
    return nullptr;
}

bool isTeam(const AgentEditTarget& t, const QList<Agent>& all, const MissionDraft& draft)
{
    // A found mission decides alone: with an empty team the answer is false, even if the draft
    // holds three agents.
    if (const Agent* a = target(t, all); a && a->mission)
        return !a->mission->satellites.value_or(QList<Mission::Satellite>()).isEmpty();
    return draft.satellites.size() > 1;
}

Result commit(const AgentEditTarget& t, const std::optional<MissionDraft::Satellite>& sat, const QList<Agent>& all,
              const MissionDraft& draft)
{
    Result out;
    if (const Agent* a = target(t, all)) {
        MissionDraft fresh(*a);
        if (!HubRules::applyEdit(fresh.satellites, t.index, sat))
            return out;
        const Mission built = fresh.mission();
        if (const QList<MissionFormRules::Problem> bad = MissionFormRules::teamProblems(built); !bad.isEmpty()) {
            out.refused = bad.first().message;
            return out;
        }
        // Dereferencing the name is sound because target() finds nothing when it is unset.
        out.save = Save{built, *t.mission, false, HubRules::commitKeepsState};
        return out;
    }
    MissionDraft edited = draft;
    if (HubRules::applyEdit(edited.satellites, t.index, sat))
        out.draft = std::move(edited);
    return out;
}

std::optional<HubState::Selection> cancelSelection(const MissionDraft& draft)
{
    if (draft.name)
        return HubState::Selection::mission(*draft.name);
    return std::nullopt;
}

} // namespace HubCommit
