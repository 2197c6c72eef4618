#pragma once
// The agents window's sidebar as rows, without widgets: which sections and rows show for the
// status filter and the hidden sections, and every text, mark and colour of each row. The view
// draws these rows; after a store refresh it compares the new rows with the ones it shows and
// redraws only those that differ (diff()), so a big data home stays cheap to keep current.
//
// Also the conversation lists behind the sidebar's places (talks, briefs, meetings, rooms) and
// the channel tables.
#include "base/agent_window/hub_state.h"
#include "base/agents/conversation.h"
#include "base/agents/mission.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <functional>
#include <optional>

class AgentStore;
struct Agent;

namespace HubLists {
// The channel keys in the order of their rows.
QStringList channelKeys();
// "Talk" holds the persona's current name, so the table is built afresh on every call.
std::optional<QString> channelTitle(const QString& key, const QString& persona);
std::optional<QString> channelIcon(const QString& key);
// The kind of a conversation's first turn; empty without turns or kind.
QString firstKind(const Conversation& chat);
// The assistant's conversations (newest first) split by their first turn's kind; order kept.
QList<Conversation> talks(const QList<Conversation>& chats);
QList<Conversation> briefs(const QList<Conversation>& chats);
QList<Conversation> meetings(const QList<Conversation>& chats);
// The circles that met, each once, in the order of their latest meeting. `circle` reads a run
// folder's "circle" file (trimmed; empty when unreadable). Defaults to the disk.
QStringList rooms(const QList<Conversation>& chats, const std::function<QString(const QString& runDir)>& circle = {});
} // namespace HubLists

// One mission as its row needs it, gathered once per rebuild.
struct SidebarMission {
    QString name;
    QString title; // the display title of the agent
    QString icon;
    QString kind = QStringLiteral("orbit"); // "orbit" also when absent
    bool hasMission = false;
    bool archived = false; // the "archived" marker exists
    bool paused = false;   // the "done" marker exists
    QString pausedReason;
    bool working = false;
    bool waiting = false;
    std::optional<QDateTime> lastRun; // the newest pull's start
    std::optional<QString> schedule;  // the schedule's label
    std::optional<int> crew;          // the number of team agents, when the list is present
    bool operator==(const SidebarMission&) const = default;
};

struct SidebarRow {
    enum class Kind : quint8 { heading, team, newRow, mission, place };
    enum class Mark : quint8 { none, spinner, badge };

    Kind kind = Kind::heading;
    QString id;                             // stable identity across rebuilds
    std::optional<HubState::Selection> tag; // none for headings
    QString title;
    QString subtitle;
    QString icon;
    // The tile's colour: a mission kind ("orbit", "watch", "task", "heartbeat"), "lead",
    // "chat", or "look" (the persona's look, `look`).
    QString tone;
    int look = 0;
    bool first = false;    // the first heading
    bool archived = false; // a dimmed mission tile and title with the archive symbol
    bool strong = false;   // semibold title
    Mark mark = Mark::none;
    bool operator==(const SidebarRow&) const = default;
};

struct SidebarInput {
    QString status = QStringLiteral("active");
    QSet<QString> hidden;
    bool missionsOn = true;
    QString persona = QStringLiteral("Marlo");
    qint64 look = 0;
    QList<SidebarMission> active;
    QList<SidebarMission> archived;
    QList<Conversation> talks, briefs, meetings;
    QStringList rooms;
    std::function<bool(const Conversation&)> chatArchived; // never archived when unset
    QDateTime now;
};

namespace SidebarModel {

// Section keys and their toggle labels, in menu order.
QList<std::pair<QString, QString>> sections();
// Status values and their picker labels, in menu order.
QList<std::pair<QString, QString>> statuses();
// Whether the filter menu shows itself in force.
bool filtering(const QString& status, const QSet<QString>& hidden);
// Whether a channel row keeps a conversation under the status filter.
bool admits(const QString& status, bool chatArchived);
// The look table's index for a stored value: clamped into the table.
int lookIndex(qint64 stored);
// The look's symbol and its tone name ("indigo", "green", "pink", "purple").
std::pair<QString, QString> lookOf(int index);
QString teamCaption(int missions);
// "latest <relative> · <count>"; the first part is empty when there is no start time.
// Times are told in `zone` (the system's when not given; a build asks for it once).
QString placeCaption(const QList<Conversation>& chats, const QDateTime& now,
                     const QTimeZone& zone = QTimeZone::systemTimeZone());
QString missionSubtitle(const SidebarMission& mission, const QDateTime& now,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

QList<SidebarRow> build(const SidebarInput& input);
// When the first relative time the rows tell would read otherwise; none when they tell none.
std::optional<QDateTime> nextChange(const SidebarInput& input);

// What the view must redraw: `reshaped` when rows were added, removed or moved (the list is
// laid out again), otherwise the positions whose content changed.
struct Diff {
    bool reshaped = false;
    QList<int> changed;
};
Diff diff(const QList<SidebarRow>& before, const QList<SidebarRow>& after);

// The store and window state read into rows' inputs: the "done" marker is tested on disk, the
// archived state is the store's list the mission is in (its read looks at the "archived"
// marker), conversation lists and rooms are computed afresh.
SidebarMission gather(const AgentStore& store, const Agent& agent, const QString& persona,
                      const Mission::Schedule::LabelContext& labels, bool archived);
SidebarInput gather(const AgentStore& store, const HubState& state, const QDateTime& now, const QString& persona,
                    qint64 look, bool missionsOn, std::function<bool(const Conversation&)> chatArchived);

} // namespace SidebarModel
