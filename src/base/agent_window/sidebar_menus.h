#pragma once
// The context menus of the agents window's sidebar as menu rows: a mission's actions (also the
// actions menu of the mission page header, `inPane`) and the "Your team" row's menu. Which rows
// show, their titles and enabled states are decided when the menu is built, from the mission's
// markers on disk at that moment; choosing a row acts through the agent store and the window
// state. Place rows and headings have no menu.
//
// What belongs to windows and services of other subsystems goes through `SidebarMenuServices`.
// In the "Your team" menu a row whose member is empty is left out; a mission's "Show in Finder"
// stays and, chosen without its member, says "<what>: not available in this build" in a notice
// and the log.
#include "base/agent_window/hub_state.h"
#include "base/agent_window/sidebar_model.h"
#include "base/shell/menu_item.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class AgentStore;
struct Agent;

struct SidebarMenuServices {
    // Asks for a text: the message, the field's first text and the confirm button's title.
    // None when the user cancelled.
    std::function<std::optional<QString>(const QString& message, const QString& name, const QString& button)> ask;
    // Gives the persona its new name (an empty or unchanged one is ignored there).
    std::function<void(const QString& name)> rename;
    // The settings window at the persona's (Telegram) pane.
    std::function<void()> personaSettings;
    // The persona setup wizard's one window, brought to the front.
    std::function<void()> setupAgain;
    // Shows a folder in the desktop's file viewer, selected inside its parent.
    std::function<void(const QString& folder)> reveal;
};

namespace SidebarMenus {

// Row ids, for tests and for finding an action in a built menu.
inline const QString pullId = QStringLiteral("mission.pull");
inline const QString pauseId = QStringLiteral("mission.pause");
inline const QString editId = QStringLiteral("mission.edit");
inline const QString revealId = QStringLiteral("mission.reveal");
inline const QString archiveId = QStringLiteral("mission.archive");
inline const QString trashId = QStringLiteral("mission.trash");
inline const QString renameId = QStringLiteral("team.rename");
inline const QString newChatId = QStringLiteral("team.newChat");
inline const QString settingsId = QStringLiteral("team.settings");
inline const QString setupId = QStringLiteral("team.setup");

// Markers are plain existence tests on the agent's folder: anything at the path counts.
bool paused(const Agent& agent);
bool archived(const Agent& agent);
// The agent has a mission of kind "watch"; no mission or no kind is not a watch.
bool watch(const Agent& agent);

// If the window shows this mission's page, it moves to the shelf (the page is going away).
void leave(const Agent& agent, HubState& state);

// The mission's actions. `inPane` (the page header) leaves out the pull and pause rows.
QList<MenuItem> missionActions(const Agent& agent, AgentStore& store, HubState& state, bool inPane,
                               const SidebarMenuServices& services);
// The "Your team" row's menu, its titles holding the persona's name.
QList<MenuItem> team(const QString& persona, HubState& state, const SidebarMenuServices& services);
// The menu of a sidebar row: the team's, a mission's (found in the store by the row's tag),
// or none.
QList<MenuItem> forRow(const SidebarRow& row, AgentStore& store, HubState& state, const QString& persona,
                       const SidebarMenuServices& services);

} // namespace SidebarMenus
