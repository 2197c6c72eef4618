/*
 * Fills the report card's paste seam with two closures that ask `paster` for the route at each
 * call, so installing them does not create it.
 */
#include "base/paste/paste_outlets.h"

#include "base/agent_window/report_forwarding.h"
#include "base/paste/chat_app_words.h"
#include "base/paste/paster.h"
#include "platform/desktop.h"

namespace PasteOutlets {

void install(ReportOutlets& outlets, std::function<Paster&()> paster)
{
    outlets.paste.pasteIntoClaude = [paster](const QString& text) { paster().pasteIntoClaude(text); };
    outlets.paste.label = [paster] {
        // Read at each call, so the label follows changed settings.
        const PasteDeps& d = paster().deps();
        return ChatAppWords::pasteInto(ChatAppWords::claudeRole(d.defaults, d.desktop->workspace()));
    };
}

} // namespace PasteOutlets
