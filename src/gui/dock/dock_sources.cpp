#include "gui/dock/dock_sources.h"

#include "base/agents/agent_store.h"
#include "base/commands/commands_model.h"
#include "base/dock/dock_owners.h"
#include "base/foundation/clock.h"
#include "base/guard/access.h"
#include "base/guard/permissions.h"
#include "base/highlight/highlighter.h"
#include "base/paste/paster.h"
#include "base/shell/features.h"
#include "base/shell/marlo.h"
#include "base/shell/notice.h"
#include "gui/agent_window/agent_windows.h"
#include "platform/desktop.h"
#include "platform/sounds.h"
#include "platform/words.h"
#include "platform/workspace.h"

#include <QProcessEnvironment>

namespace gui {

DockSources DockSources::process()
{
    DockSources s;
    platform::Desktop& desktop = platform::Desktop::current();
    s.store = &AgentStore::startShared();
    s.lenses = LensStore::locate();
    s.highlighter = Highlighter::shared();
    s.permissions = &Permissions::shared();
    s.owners = &DockOwners::shared();
    s.defaults = &desktop.standardDefaults();
    s.scheduler = &foundation::Scheduler::main();
    s.edition = Flavor::current();
    s.featureOn = [](Feature f) { return Features::on(f); };
    s.tilesVariable = []() -> std::optional<QString> {
        const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        return env.contains(QStringLiteral("ZEPHLE_TILES")) ? std::optional(env.value(QStringLiteral("ZEPHLE_TILES")))
                                                            : std::nullopt;
    };
    s.pressMenu = menuPress([] { return CommandsModel::Deps::process(); });
    s.beep = [] { platform::Desktop::current().sounds().beep(); };
    s.notice = &DockSources::showNotice;
    s.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
    s.toggleAgent = [](const Agent& agent) { AgentWindows::toggle(agent); };
    s.showAgent = [](const Agent& agent) {
        AgentWindows::state().select(agent);
        AgentWindows::show();
    };
    s.activate = [] { platform::Desktop::current().workspace().activateSelf(); };
    s.persona = [] { return Marlo::name(); };
    s.permissionName = [] { return Access::permissionName(); };
    s.reopen = [] { Permissions::reopen(); };
    return s;
}

SessionNote::Press DockSources::menuPress(std::function<CommandsModel::Deps()> deps)
{
    return [deps = std::move(deps)](const QString& title) {
        const std::optional<QString> why = CommandsModel::tryRun(deps(), title);
        return SessionNote::Outcome{!why, why.value_or(QString())};
    };
}

void DockSources::showNotice(const QString& text) { Notice::show(platform::Words::shown(text), 5.0); }

} // namespace gui
