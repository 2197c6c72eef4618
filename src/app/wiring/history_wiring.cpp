#include "app/wiring/history_wiring.h"

#include "base/dock/dock_owners.h"
#include "base/history/take_to_chat.h"
#include "base/shell/menu_services.h"
#include "gui/history/history_window.h"

namespace wiring {

void historyMenus(MenuContext& ctx)
{
    ctx.services.historyToggle = [] { HistoryWindow::toggle(); };
    // The Magic menu's "Take to Chat" and the dock's tile start the one take.
    ctx.services.takeToChatStart = [] { TakeToChat::shared().start(); };
    DockOwners::shared().setTakeToChat([] { TakeToChat::shared().start(); });
}

} // namespace wiring
