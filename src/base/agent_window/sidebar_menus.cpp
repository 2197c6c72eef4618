/*
 * Builds the sidebar's context menus as plain lists of items whose actions run later, when a row
 * is chosen. A row's kind picks the team menu or a mission's menu, and a mission is looked up in
 * the store afresh before its menu is built. Titles and enabled states are fixed at build time
 * from marker files and the store. The actions hold the store and the window state by reference,
 * so both must outlive the menu, while agents and names are copied into them.
 */
#include "base/agent_window/sidebar_menus.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/shell/menu_services.h"

#include <QFileInfo>

using Selection = HubState::Selection;

namespace SidebarMenus {

namespace {

bool marker(const Agent& agent, const char* name) { return QFileInfo::exists(agent.dir + u'/' + QLatin1String(name)); }

// A name from the settings made fit for a menu row; an ordinary name stays as it is.
QString shown(const QString& persona) { return MenuText::row(persona); }

} // namespace

bool paused(const Agent& agent) { return marker(agent, "done"); }

bool archived(const Agent& agent) { return marker(agent, "archived"); }

bool watch(const Agent& agent)
{
    return agent.mission && agent.mission->kind && *agent.mission->kind == QLatin1String("watch");
}

void leave(const Agent& agent, HubState& state)
{
    // The selection is compared by mission name, so a window showing another page is left where it
    // is.
    if (state.selection() == Selection::mission(agent.name))
        state.setSelection(Selection::shelf());
}

QList<MenuItem> missionActions(const Agent& agent, AgentStore& store, HubState& state, bool inPane,
                               const SidebarMenuServices& services)
{
    QList<MenuItem> items;
    // Read once, so the choice of rows and the Archive or Unarchive title agree within one menu.
    const bool isArchived = archived(agent);
    if (!inPane && !isArchived) {
        const bool isPaused = paused(agent);
        MenuItem pull
            = MenuItem::button(pullId, watch(agent) ? QStringLiteral("Check now") : QStringLiteral("Pull now"),
                               [&store, name = agent.name] {
                                   // The click runs the store with "pull", the mission's name and
                                   // the model arguments, which are worked out at the click and
                                   // not when the menu was built.
                                   store.zephle(QStringList{QStringLiteral("pull"), name}
                                                + AgentEngine::modelArgs(QStringLiteral("agents")));
                               });
        // A paused mission has to be resumed before it can be pulled, and one already working gets
        // no second pull from here.
        pull.enabled = !isPaused && !store.working(agent);
        items.append(pull);
        // The marker is tested again at the click: the menu may have stayed open across a change.
        items.append(MenuItem::button(pauseId, isPaused ? QStringLiteral("Resume") : QStringLiteral("Pause"),
                                      [&store, agent] { store.setActive(agent, paused(agent)); }));
    }
    // The mission's page is selected first, then quick edit is set for the same name.
    items.append(MenuItem::button(editId, QStringLiteral("Edit…"), [&state, name = agent.name] {
        state.setSelection(Selection::mission(name));
        state.setQuickEdit(name);
    }));
    items.append(MenuItem::separator());
    items.append(
        MenuItem::button(revealId, QStringLiteral("Show in Finder"), [reveal = services.reveal, dir = agent.dir] {
            // An unset member is passed on as an empty function, because a lambda wrapped around
            // it would look callable and the notice would not appear.
            MenuSeam::chosen(reveal ? std::function<void()>([reveal, dir] { reveal(dir); }) : std::function<void()>(),
                             QStringLiteral("Show in Finder"));
        }));
    items.append(MenuItem::separator());
    if (isArchived)
        items.append(
            MenuItem::button(archiveId, QStringLiteral("Unarchive"), [&store, agent] { store.unarchive(agent); }));
    else
        items.append(MenuItem::button(archiveId, QStringLiteral("Archive"), [&store, agent] { store.archive(agent); }));
    items.append(MenuItem::separator());
    items.append(MenuItem::button(trashId, QStringLiteral("Move to Trash"), [&store, &state, agent] {
        // The window leaves the page before the folder goes, so it is not left showing a mission
        // that has just been trashed.
        leave(agent, state);
        store.trash(agent);
    }));
    return items;
}

QList<MenuItem> team(const QString& persona, HubState& state, const SidebarMenuServices& services)
{
    // The fitted name is for the menu titles; the rename question gets the persona's name
    // unaltered, as it is the text to edit.
    const QString name = shown(persona);
    QList<MenuItem> items;
    // A row whose owner is not in this build is left out rather than offered to do nothing.
    if (services.ask && services.rename) {
        items.append(MenuItem::button(renameId, QStringLiteral("Rename ") + name + QStringLiteral("…"),
                                      [ask = services.ask, rename = services.rename, persona] {
                                          // A cancelled question gives no text, and then rename is
                                          // not called.
                                          if (const auto text = ask(QStringLiteral("Rename ") + persona, persona,
                                                                    QStringLiteral("Rename")))
                                              rename(*text);
                                      }));
    }
    items.append(MenuItem::button(newChatId, QStringLiteral("New chat with ") + name,
                                  [&state] { state.setSelection(Selection::newChat()); }));
    // The separator is added when at least one of the two rows below follows, so the menu does not
    // end in a bare line.
    if (services.personaSettings || services.setupAgain)
        items.append(MenuItem::separator());
    if (services.personaSettings)
        items.append(MenuItem::button(settingsId, name + QStringLiteral(" settings…"), services.personaSettings));
    if (services.setupAgain)
        items.append(
            MenuItem::button(setupId, QStringLiteral("Set up again (name, look, bot, goal)…"), services.setupAgain));
    return items;
}

QList<MenuItem> forRow(const SidebarRow& row, AgentStore& store, HubState& state, const QString& persona,
                       const SidebarMenuServices& services)
{
    if (row.kind == SidebarRow::Kind::team)
        return team(persona, state, services);
    // The tag's kind is checked before its text is used as a mission name. A mission that has left
    // the store since the row was drawn falls through to the empty menu.
    if (row.kind == SidebarRow::Kind::mission && row.tag && row.tag->kind() == Selection::Case::mission)
        if (const auto agent = store.agentNamed(row.tag->text()))
            return missionActions(*agent, store, state, false, services);
    return {};
}

} // namespace SidebarMenus
