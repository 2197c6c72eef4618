#include "app/wiring/checklist_wiring.h"

#include "base/dock/dock_owners.h"
#include "gui/agent_window/mission_info_view.h"
#include "gui/checklist/checklist_window.h"

namespace wiring {

void checklistMenus(MenuContext&)
{
    DockOwners::shared().setBoard({[] { ChecklistWindow::toggleWorkspace(); },
                                   []() -> std::optional<QString> {
                                       if (const auto first = ChecklistWindow::workspaceFolder())
                                           return first->first;
                                       return std::nullopt;
                                   }});
    MissionInfoSeams::checklist()
        = [](const QString& mission, const QString& title) { ChecklistWindow::open(mission, title); };
}

} // namespace wiring
