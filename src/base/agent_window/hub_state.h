#pragma once
// What the agents window shows and holds while the user works in it: the selection, the texts
// being typed in its composers and forms, which sheets are open, the fleet chart toggle, the
// sidebar's filters and a redraw counter. One instance lives for the whole process, so closing
// the window keeps all of it; the chart toggle and the two sidebar filters also survive a
// restart, in the standard user defaults.
//
// Many parts of the app steer the window by writing here, so the fields, their initial values
// and select()/showing() are a contract. Every assignment publishes changed(), also one that
// leaves the value as it was (views redraw, settings are written again).
#include "base/conversation/meeting_invite.h"
#include "base/mission_editor/agent_edit_target.h"
#include "base/mission_editor/mission_draft.h"

#include <QHashFunctions>
#include <QObject>
#include <QSet>
#include <QString>
#include <optional>

struct Agent;
namespace platform {
class Defaults;
}

class HubState : public QObject {
    Q_OBJECT
public:
    // What the window shows. Equal when the cases and the payloads are equal.
    class Selection {
    public:
        enum class Case : quint8 { chat, newChat, mission, editMission, fleet, shelf, briefs, room, channel };

        static Selection chat(const QString& conversationId) { return {Case::chat, conversationId}; }
        static Selection newChat() { return {Case::newChat, std::nullopt}; }
        static Selection mission(const QString& agentName) { return {Case::mission, agentName}; }
        // None for a new mission; a mission's name when its quick edit hands over to the form.
        static Selection editMission(const std::optional<QString>& name = std::nullopt)
        {
            return {Case::editMission, name};
        }
        static Selection fleet() { return {Case::fleet, std::nullopt}; }
        static Selection shelf() { return {Case::shelf, std::nullopt}; }
        static Selection briefs() { return {Case::briefs, std::nullopt}; }
        // The sidebar's meeting room row uses the empty text, a called meeting the team's name.
        static Selection room(const QString& team) { return {Case::room, team}; }
        // "Mac", "Telegram", "Phone" or "Talk".
        static Selection channel(const QString& key) { return {Case::channel, key}; }

        Case kind() const { return case_; }
        // The conversation id, agent name, team or channel key; editMission's optional name.
        const std::optional<QString>& payload() const { return payload_; }
        QString text() const { return payload_.value_or(QString()); }

        bool operator==(const Selection&) const = default;

    private:
        Selection(Case c, std::optional<QString> payload) : case_(c), payload_(std::move(payload)) {}
        Case case_;
        std::optional<QString> payload_;
    };

    struct Deps {
        // The standard user defaults of the app when null.
        platform::Defaults* defaults = nullptr;
    };

    // Reads the three saved settings once; a value of the wrong type counts as unset.
    explicit HubState(Deps deps, QObject* parent = nullptr);
    // Over the app's standard user defaults.
    HubState();

    // Points the window at an agent: its mission page, or the assistant's own chat (no
    // selection) for an agent without a mission.
    void select(const Agent& agent);
    // Whether the window, as its selection stands, shows that agent.
    bool showing(const Agent& agent) const;

    // None: the assistant's own newest chat.
    const std::optional<Selection>& selection() const { return selection_; }
    void setSelection(const std::optional<Selection>& selection);
    // The composer of the chat with the assistant.
    const QString& message() const { return message_; }
    void setMessage(const QString& text);
    // The mission page's side chat: its composer, whether it is open, whether it starts anew.
    const QString& missionMessage() const { return missionMessage_; }
    void setMissionMessage(const QString& text);
    bool missionChatOpen() const { return missionChatOpen_; }
    void setMissionChatOpen(bool open);
    bool missionNewChat() const { return missionNewChat_; }
    void setMissionNewChat(bool fresh);
    // Run ids whose report card is toggled away from its default (the newest open, the rest
    // closed).
    const QSet<QString>& toggled() const { return toggled_; }
    void setToggled(const QSet<QString>& ids);
    // The mission the mission form edits; a fresh one when the user turns to the new-mission
    // row, the mission's own when its quick edit hands over to the form. Edited agents of an
    // unsaved mission land here.
    const MissionDraft& draft() const { return draft_; }
    void setDraft(const MissionDraft& draft);
    // The mission form's goal text, gallery tab and drafting state.
    const QString& goal() const { return goal_; }
    void setGoal(const QString& text);
    const QString& galleryTab() const { return galleryTab_; }
    void setGalleryTab(const QString& tab);
    bool drafting() const { return drafting_; }
    void setDrafting(bool drafting);
    const std::optional<QString>& draftError() const { return draftError_; }
    void setDraftError(const std::optional<QString>& error);
    // The fleet chart beside what the window reads (saved), and over the whole detail area.
    bool showChart() const { return showChart_; }
    void setShowChart(bool show);
    bool chartFull() const { return chartFull_; }
    void setChartFull(bool full);
    // The agent whose inspector is open; the mission whose quick edit sheet is open.
    const std::optional<QString>& inspect() const { return inspect_; }
    void setInspect(const std::optional<QString>& name);
    // The agent editor sheet shows while this is set.
    const std::optional<AgentEditTarget>& agentEdit() const { return agentEdit_; }
    void setAgentEdit(const std::optional<AgentEditTarget>& target);
    const std::optional<QString>& quickEdit() const { return quickEdit_; }
    void setQuickEdit(const std::optional<QString>& name);
    // The call-a-meeting sheet shows while this is set.
    const std::optional<MeetingInvite>& meetingSetup() const { return meetingSetup_; }
    void setMeetingSetup(const std::optional<MeetingInvite>& invite);
    // The sidebar's status filter, "active", "archived" or "all" (saved as it is given).
    const QString& status() const { return status_; }
    void setStatus(const QString& status);
    // The sidebar sections the user hid: "missions", "reports", "chats" (saved).
    const QSet<QString>& hidden() const { return hidden_; }
    void setHidden(const QSet<QString>& sections);
    // Grows by one every 30 s while the sidebar is shown, so relative times redraw.
    qint64 tick() const { return tick_; }
    void setTick(qint64 tick);

signals:
    // After every assignment of any field.
    void changed();

private:
    platform::Defaults& defaults() const;

    Deps deps_;
    std::optional<Selection> selection_;
    QString message_;
    QString missionMessage_;
    bool missionChatOpen_ = false;
    bool missionNewChat_ = false;
    QSet<QString> toggled_;
    MissionDraft draft_ = MissionDraft::newMission();
    QString goal_;
    QString galleryTab_ = QStringLiteral("Follow");
    bool drafting_ = false;
    std::optional<QString> draftError_;
    bool showChart_ = false;
    bool chartFull_ = false;
    std::optional<QString> inspect_;
    std::optional<AgentEditTarget> agentEdit_;
    std::optional<QString> quickEdit_;
    std::optional<MeetingInvite> meetingSetup_;
    QString status_ = QStringLiteral("active");
    QSet<QString> hidden_;
    qint64 tick_ = 0;
};

size_t qHash(const HubState::Selection& selection, size_t seed = 0);

namespace AgentWindows {
// The window's one state, made on first use and kept for the life of the process.
HubState& state();
} // namespace AgentWindows
