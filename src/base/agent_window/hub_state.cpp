/*
 * Holds the agents window's state in memory and announces each write through the one changed()
 * signal. The constructor loads three fields from the saved settings; their setters update the
 * field, then the setting, and emit last, so a directly connected slot finds both in agreement.
 * Setters don't compare old and new values, so a slot that answers changed() by calling a setter
 * unconditionally would recurse without end.
 */
#include "base/agent_window/hub_state.h"

#include "base/agent_window/agent_window_settings.h"
#include "base/agents/agent.h"
#include "base/foundation/setting.h"
#include "platform/desktop.h"

#include <QVariantList>

#include <algorithm>

// Fields are assigned directly rather than through the setters, so loading neither writes the
// settings back nor emits changed().
HubState::HubState(Deps deps, QObject* parent) : QObject(parent), deps_(deps)
{
    const platform::Defaults& d = defaults();
    showChart_ = agent_window_settings::chart.get(d);
    status_ = agent_window_settings::status.get(d);
    // A list holding anything but texts counts as unset.
    if (const auto hidden = agent_window_settings::hidden.stored(d))
        hidden_ = QSet<QString>(hidden->begin(), hidden->end());
}

HubState::HubState() : HubState(Deps{}) {}

platform::Defaults& HubState::defaults() const
{
    // The given store is borrowed and used again on later saves, so it must outlive this object.
    return deps_.defaults ? *deps_.defaults : platform::Desktop::current().standardDefaults();
}

void HubState::select(const Agent& agent)
{
    if (!agent.mission)
        setSelection(std::nullopt);
    else
        setSelection(Selection::mission(agent.name));
}

bool HubState::showing(const Agent& agent) const
{
    // No selection stands for the assistant's own chat, which select() also sets for an agent
    // without a mission.
    if (!selection_)
        return !agent.mission;
    switch (selection_->kind()) {
    case Selection::Case::mission:
        // Matched by name alone, so a selected mission stops matching its agent once that agent is
        // renamed.
        return selection_->text() == agent.name;
    case Selection::Case::editMission:
        // While the form is open no agent counts as shown, not even the one whose name the
        // selection carries.
        return false;
    default:
        // Every other page belongs to the assistant.
        return !agent.mission;
    }
}

// ---------------------------------------------------------------------------------------------
// Fields

void HubState::setSelection(const std::optional<Selection>& selection)
{
    // Only the selection moves. The side chat's flags, the draft and the open sheets keep their
    // values, so a caller that needs them reset has to do that itself.
    selection_ = selection;
    emit changed();
}

void HubState::setMessage(const QString& text)
{
    message_ = text;
    emit changed();
}

void HubState::setMissionMessage(const QString& text)
{
    missionMessage_ = text;
    emit changed();
}

void HubState::setMissionChatOpen(bool open)
{
    missionChatOpen_ = open;
    emit changed();
}

void HubState::setMissionNewChat(bool fresh)
{
    missionNewChat_ = fresh;
    emit changed();
}

void HubState::setToggled(const QSet<QString>& ids)
{
    toggled_ = ids;
    emit changed();
}

void HubState::setDraft(const MissionDraft& draft)
{
    draft_ = draft;
    emit changed();
}

void HubState::setGoal(const QString& text)
{
    goal_ = text;
    emit changed();
}

void HubState::setGalleryTab(const QString& tab)
{
    galleryTab_ = tab;
    emit changed();
}

void HubState::setDrafting(bool drafting)
{
    drafting_ = drafting;
    emit changed();
}

void HubState::setDraftError(const std::optional<QString>& error)
{
    draftError_ = error;
    emit changed();
}

void HubState::setShowChart(bool show)
{
    showChart_ = show;
    agent_window_settings::chart.set(defaults(), show);
    emit changed();
}

void HubState::setChartFull(bool full)
{
    chartFull_ = full;
    emit changed();
}

void HubState::setInspect(const std::optional<QString>& name)
{
    inspect_ = name;
    emit changed();
}

void HubState::setAgentEdit(const std::optional<AgentEditTarget>& target)
{
    agentEdit_ = target;
    emit changed();
}

void HubState::setQuickEdit(const std::optional<QString>& name)
{
    quickEdit_ = name;
    emit changed();
}

void HubState::setMeetingSetup(const std::optional<MeetingInvite>& invite)
{
    meetingSetup_ = invite;
    emit changed();
}

void HubState::setStatus(const QString& status)
{
    status_ = status;
    agent_window_settings::status.set(defaults(), status);
    emit changed();
}

void HubState::setHidden(const QSet<QString>& sections)
{
    hidden_ = sections;
    // Sorted only so the file does not churn between equal sets.
    QStringList list(sections.begin(), sections.end());
    // Qt may iterate equal sets in different orders; sorted, "reports" and "chats" are always
    // stored as chats, reports.
    std::sort(list.begin(), list.end());
    agent_window_settings::hidden.set(defaults(), list);
    emit changed();
}

void HubState::setTick(qint64 tick)
{
    // Assigns rather than adds, so the caller works out the next count.
    tick_ = tick;
    emit changed();
}

size_t qHash(const HubState::Selection& s, size_t seed)
{
    seed = qHash(int(s.kind()), seed);
    // Mixing in whether a payload exists tells a missing one from an empty text. The kind keeps
    // mission("A") apart from editMission("A"), in step with operator==.
    seed = qHash(s.payload().has_value(), seed);
    return s.payload() ? qHash(*s.payload(), seed) : seed;
}

HubState& AgentWindows::state()
{
    // Never deleted, so references stay valid until the process ends and no destructor runs during
    // static teardown. The first call reads the settings through platform::Desktop::current(),
    // which must be usable by then.
    static HubState* state = new HubState();
    return *state;
}
