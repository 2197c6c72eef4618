/*
 * Runs the install function of each concern in a fixed order, then gives the settings window the
 * function that gathers its sources.
 */
#include "app/wiring/process_wiring.h"

#include "app/wiring/agents_wiring.h"
#include "app/wiring/checklist_wiring.h"
#include "app/wiring/commands_wiring.h"
#include "app/wiring/dock_wiring.h"
#include "app/wiring/enhance_wiring.h"
#include "app/wiring/guard_wiring.h"
#include "app/wiring/guide_wiring.h"
#include "app/wiring/history_wiring.h"
#include "app/wiring/look_wiring.h"
#include "app/wiring/paste_wiring.h"
#include "app/wiring/phone_wiring.h"
#include "app/wiring/settings_sources_wiring.h"
#include "app/wiring/shell_wiring.h"
#include "app/wiring/snippets_wiring.h"
#include "app/wiring/status_wiring.h"
#include "app/wiring/telegram_wiring.h"
#include "app/wiring/usage_wiring.h"
#include "app/wiring/voice_wiring.h"
#include "gui/settings/settings_window.h"

namespace wiring {

void installProcessWiring()
{
    // Sets wired::log among other slots, so from here on a maker that is asked for but not
    // installed can be named in the log.
    installShell();
    installLook();
    installAgents();
    installTelegram();
    installPaste();
    installSnippets();
    installCommands();
    installDock();
    installHistory();
    installStatus();
    installUsage();
    installChecklist();
    installEnhance();
    installGuard();
    installGuide();
    installPhone();
    installSpeechOutlet();
    // Stores the function without calling it, so the shared services that settingsSources()
    // reaches for are not touched during the install.
    SettingsWindow::sourcesMaker() = settingsSources;
}

} // namespace wiring
