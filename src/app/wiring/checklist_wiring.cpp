/*
 * Stores callbacks for later use: a maker for the checklist runner's dependencies, and the hooks
 * by which the dock and the mission card reach the board's window.
 */
#include "app/wiring/checklist_wiring.h"

#include "base/checklist/checklist_runner.h"
#include "base/dock/dock_owners.h"
#include "base/foundation/wired.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/checklist/checklist_window.h"

namespace wiring {

void installChecklist()
{
    wired::maker<ChecklistRunner::Deps>() = [] {
        ChecklistRunner::Deps d;
        // Program and environment are asked for at each call, not captured when the deps are made.
        d.engine = [] { return Zephle::program(); };
        d.environment = [] { return Zephle::engineEnv(); };
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
}

void checklistMenus(MenuContext&)
{
    DockOwners::shared().setBoard({[] { ChecklistWindow::toggleWorkspace(); },
                                   []() -> std::optional<QString> {
                                       // Only the first part of the folder's value goes to the
                                       // dock; without a folder it gets nullopt.
                                       if (const auto first = ChecklistWindow::workspaceFolder())
                                           return first->first;
                                       return std::nullopt;
                                   }});
    MissionInfoSeams::checklist()
        = [](const QString& mission, const QString& title) { ChecklistWindow::open(mission, title); };
}

} // namespace wiring
