#pragma once
// The phone link of the running app: the status server, the relay and the iCloud pairing.

struct StartupServices;

namespace wiring {

// What the pairing window's model and the status page are made with in the running app
// (PippetPairModel::process(), StatusPage::Deps::process()).
void installPhone();

// The start's statusServer, relayStart and iCloudPairStart hooks.
void phoneStart(StartupServices& s);

} // namespace wiring
