/*
 * Routes the outlets' paste call to the paster, held by reference, so the paster must outlive its
 * use.
 */
#include "base/paste/bridge_outlets.h"

#include "base/agent_window/report_forwarding.h"
#include "base/paste/paster.h"

namespace BridgeOutlets {

void install(ReportOutlets& outlets, Paster& paster)
{
    outlets.paste.pasteIntoClaude = [&paster](const QString& text) { paster.pasteIntoClaude(text); };
}

} // namespace BridgeOutlets
