#pragma once
// The phone link of the running app: the status server, the relay and the iCloud pairing.

struct StartupServices;

namespace wiring {

// What the pairing window's model is made with in the running app (PippetPairModel::process()).
void installPhone();

// The start's statusServer, relayStart and iCloudPairStart hooks.
void phoneStart(StartupServices& s);

} // namespace wiring
