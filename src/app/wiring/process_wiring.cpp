#include "app/wiring/process_wiring.h"

#include "app/wiring/paste_wiring.h"
#include "app/wiring/settings_sources_wiring.h"
#include "app/wiring/telegram_wiring.h"
#include "app/wiring/voice_wiring.h"
#include "gui/settings/settings_window.h"

namespace wiring {

void installProcessWiring()
{
    installTelegram();
    installPaste();
    installSpeechOutlet();
    SettingsWindow::sourcesMaker() = settingsSources;
}

} // namespace wiring
