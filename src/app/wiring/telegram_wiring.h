#pragma once
// The Telegram bridge as the app runs it: the bridge and the parts around it, each handed what it
// calls of the others. Telegram::shared() makes it on first use once this is installed.
namespace wiring {

// Fills Telegram::assembly(); called once, before anything asks for the bridge.
void installTelegram();

} // namespace wiring
