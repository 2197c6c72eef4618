#include "app/wiring/process_wiring.h"

#include "app/wiring/paste_wiring.h"
#include "app/wiring/telegram_wiring.h"

namespace wiring {

void installProcessWiring()
{
    installTelegram();
    installPaste();
}

} // namespace wiring
