#pragma once
// The phone link of the running app: the status server, the relay and the iCloud pairing.

struct StartupServices;

namespace wiring {

// The start's statusServer, relayStart and iCloudPairStart hooks.
void phoneStart(StartupServices& s);

} // namespace wiring
