// The start's services (StartupServices) and the menus' operations (MenuContext), filled in one
// place: each concern's unit of src/app/wiring/ fills its own hooks and slots; a hook left empty
// is skipped by the start. The process-wide Telegram bridge and paste route, and what every
// service is made with in the running app, are put together there too, by
// wiring::installProcessWiring() at the process entry.
#include "app/zephle_app.h"

#include "app/wiring/agents_wiring.h"
#include "app/wiring/checklist_wiring.h"
#include "app/wiring/commands_wiring.h"
#include "app/wiring/dock_wiring.h"
#include "app/wiring/enhance_wiring.h"
#include "app/wiring/guard_wiring.h"
#include "app/wiring/guide_wiring.h"
#include "app/wiring/highlight_wiring.h"
#include "app/wiring/history_wiring.h"
#include "app/wiring/paste_wiring.h"
#include "app/wiring/phone_wiring.h"
#include "app/wiring/settings_wiring.h"
#include "app/wiring/shell_wiring.h"
#include "app/wiring/snippets_wiring.h"
#include "app/wiring/telegram_wiring.h"
#include "app/wiring/usage_wiring.h"
#include "app/wiring/voice_wiring.h"

#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"

StartupServices startupHooks()
{
    StartupServices s;
    wiring::shellStart(s);
    wiring::guideStart(s);
    wiring::snippetsStart(s);
    wiring::dockStart(s);
    wiring::agentsStart(s);
    wiring::highlightStart(s);
    wiring::voiceStart(s);
    wiring::telegramStart(s);
    wiring::phoneStart(s);
    wiring::guardStart(s);
    return s;
}

MenuContext menuHooks()
{
    MenuContext ctx = MenuContext::standard();
    // Built with the scenes, after the start's hooks ran: the dock's switches are filled only
    // when the start made an overlay.
    wiring::agentsMenus(ctx);
    wiring::guardMenus(ctx);
    wiring::telegramMenus(ctx);
    wiring::highlightMenus(ctx);
    wiring::snippetsMenus(ctx);
    wiring::pasteMenus(ctx);
    wiring::dockMenus(ctx);
    wiring::voiceMenus(ctx);
    wiring::commandsMenus(ctx);
    wiring::enhanceMenus(ctx);
    wiring::guideMenus(ctx);
    wiring::checklistMenus(ctx);
    wiring::historyMenus(ctx);
    wiring::usageMenus(ctx);
    wiring::settingsMenus(ctx);
    return ctx;
}
