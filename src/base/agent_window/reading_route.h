#pragma once
// Which page the agents window's reading pane shows for each selection, and the window's other
// decisions that need no widgets: the detail area with or without the fleet chart, the toggle
// from the Dock overlay, the sidebar list's selection, what counts as seen when shown, and how
// an edited team agent lands in a list of team agents.
#include "base/agent_window/hub_state.h"
#include "base/agents/conversation.h"
#include "base/agents/mission.h"
#include "base/agents/run.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <optional>
#include <type_traits>

struct ReadingPage {
    enum class Kind : quint8 { nothing, chat, mission, missionGone, missionForm, reports, channel, shelf };
    Kind kind = Kind::nothing;
    std::optional<QString> chat; // chat: the conversation id; none is a new chat
    QString mission;             // mission, missionGone: the name
    QString title, icon, note;   // reports, channel
    std::optional<QString> team; // reports: present (empty) for the meeting room only
    QStringList chats;           // reports, channel: the conversation ids, in order
    bool operator==(const ReadingPage&) const = default;
};

struct ReadingInput {
    bool hasChatAgent = false;
    QList<Conversation> chats; // the chat agent's conversations, most recently active first
    QStringList missions;      // the active missions' names, in store order
    QStringList archived;      // the archived missions' names
    QString persona = QStringLiteral("Marlo");
};

namespace ReadingRoute {
ReadingPage route(const std::optional<HubState::Selection>& selection, const ReadingInput& input);
// Whether `next` is still the page `shown` and is updated in place: the same page whatever
// conversations a list of briefs, meetings or a channel holds now, so a new brief keeps the
// reader's place.
bool samePage(const ReadingPage& shown, const ReadingPage& next);
} // namespace ReadingRoute

namespace HubRules {

inline const QString windowTitle = QStringLiteral("Roziruvo");

enum class Detail : quint8 { reading, chart, split };
Detail detail(bool showChart, bool chartFull);

// A toggle from the Dock overlay closes the window only when all four hold.
bool toggleCloses(bool visible, bool key, bool appActive, bool showing);

// The selection the sidebar list highlights: with none, the newest chat, else the new-chat row.
HubState::Selection listSelection(const std::optional<HubState::Selection>& selection,
                                  const std::optional<QString>& firstChat);
// Whether choosing `next` in the list starts a fresh mission draft first: turning to the
// new-mission row from elsewhere does, unless the draft there is a new mission the user has
// typed into (its text or its goal), which is kept until it is saved or cancelled.
bool freshDraft(const std::optional<HubState::Selection>& current, const HubState::Selection& next,
                const MissionDraft& draft, const QString& goal);

// The runs to mark seen for what the window shows; nothing unless the application is active and
// its key window is the agents window. Archived missions are not looked up.
QList<Run> seenRuns(const std::optional<HubState::Selection>& selection, bool appActive,
                    const std::optional<QString>& keyWindowTitle, const QList<Conversation>& chats,
                    const QStringList& activeMissions, const QMap<QString, QList<Run>>& runs);

// An edit of one team agent applied to a list: `index` the position edited (none adds), `sat`
// the result (none removes). A position outside the list (it changed while the editor was open)
// is ignored. Returns whether the list changed. Works on the stored agents and on a draft's
// editable ones alike (anything with a text `name`).
template <class Satellite>
bool applyEdit(QList<Satellite>& sats, std::optional<qsizetype> index,
               const std::optional<std::type_identity_t<Satellite>>& sat)
{
    if (index) {
        if (*index < 0 || *index >= sats.size())
            return false;
        if (sat) {
            sats[*index] = *sat;
            return true;
        }
        // A mission keeps at least one agent.
        if (sats.size() < 2)
            return false;
        sats.removeAt(*index);
        return true;
    }
    if (!sat)
        return false;
    if (sats.size() == 1 && sats.first().name.trimmed().isEmpty())
        sats.first().name = QStringLiteral("agent");
    sats.append(*sat);
    return true;
}
// Saving an edited agent of a saved mission keeps its paused state: editing a team agent must
// not resume a mission the user paused.
inline constexpr bool commitKeepsState = true;

} // namespace HubRules
