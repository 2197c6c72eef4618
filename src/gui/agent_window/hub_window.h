#pragma once
// The agents window's content: the sidebar and the detail area (the reading pane, with the
// fleet pane beside it or in its place), the toolbar, the agent editor and meeting sheets,
// the write-back of an edited agent, marking what is shown as seen, and the jump to a new chat
// when a screenshot is pasted. It redraws whenever the store or the window
// state publishes, coalescing a burst of changes into one redraw.
#include "base/agent_window/hub_state.h"
#include "base/agent_window/reading_route.h"
#include "base/agents/conversation.h"

#include <QDateTime>
#include <QDialog>
#include <QPointer>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class AgentEngine;
class AgentStore;
class FleetPane;
class ReadingPane;
class SidebarView;
class QSplitter;
class QToolButton;
namespace platform {
class Defaults;
}

class HubWindow : public QWidget {
    Q_OBJECT
public:
    // The sidebar's least width; the window's least width adds the widest page's.
    static constexpr int sidebarLeastWidth = 220;
    // What choosing a row of the sidebar does: turns the window to it (see HubRules::freshDraft
    // for the new-mission row).
    void choose(const HubState::Selection& selection);
    // What the window reads of its surroundings; each has the running app's answer when unset.
    struct Env {
        std::function<bool()> missionsOn;                      // Features::on(missions)
        std::function<QString()> persona;                      // Marlo::name()
        std::function<qint64()> look;                          // the setting "marlo.look"
        std::function<bool(const Conversation&)> chatArchived; // ChatShelf::isArchived
        std::function<QDateTime()> now;
        std::function<bool()> appActive;
        std::function<std::optional<QString>()> keyWindowTitle;
        // The engine work over the window's store; when unset, the window makes its own over it.
        AgentEngine* engine = nullptr;
        // Where the fleet chart keeps its layout; the standard user defaults when null.
        platform::Defaults* defaults = nullptr;
    };

    HubWindow(AgentStore& store, HubState& state);
    HubWindow(AgentStore& store, HubState& state, Env env, QWidget* parent = nullptr);

    // Redraws now from the store and the state.
    void refresh();
    // Marks the runs of what the window shows as seen, when it is really shown.
    void markSeenIfShown();
    // Applies the agent editor's result (none removes the agent) to the saved mission the
    // target names, or to the draft when there is none; the reason when the saved mission's team
    // rules refuse it, and nothing is written then.
    std::optional<QString> commit(const AgentEditTarget& target, const std::optional<MissionDraft::Satellite>& sat);

    SidebarView* sidebar() const { return sidebar_; }
    ReadingPane* reading() const { return reading_; }
    FleetPane* chart() const { return chart_; }
    QToolButton* chartToggle() const { return chartToggle_; }
    // The open sheets, null while closed.
    QDialog* editSheet() const { return editSheet_.dialog; }
    QDialog* meetingSheet() const { return meetingSheet_.dialog; }

private:
    // A sheet is up exactly while its state field holds a request; `id` is that request's.
    struct Sheet {
        QPointer<QDialog> dialog;
        QUuid id;
    };
    // Opens the sheet `make` builds while `request` is set; `clear` withdraws the request when
    // the user closes it.
    void syncSheet(Sheet& sheet, const std::optional<QUuid>& request, const std::function<QDialog*()>& make,
                   const std::function<void()>& clear);
    void scheduleRefresh();
    ReadingInput readingInput() const;

    AgentStore& store_;
    AgentEngine* engine_ = nullptr;
    HubState& state_;
    Env env_;
    SidebarView* sidebar_;
    ReadingPane* reading_;
    FleetPane* chart_;
    QSplitter* detail_;
    QToolButton* chartToggle_ = nullptr;
    bool pending_ = false;
    Sheet editSheet_;
    Sheet meetingSheet_;
    std::optional<std::optional<HubState::Selection>> lastSelection_;
};
