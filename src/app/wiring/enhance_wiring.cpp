#include "app/wiring/enhance_wiring.h"

#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/dock/dock_owners.h"
#include "base/enhance/ask_flow.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_send.h"
#include "base/foundation/wired.h"
#include "base/highlight/highlighter.h"
#include "base/paste/paster.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/speech/voice.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/enhance/enhance_view.h"
#include "gui/enhance/enhance_window.h"
#include "platform/desktop.h"
#include "platform/pasteboard.h"

namespace wiring {

void installEnhance()
{
    // The ask panel's flow: the chat agent's run through the engine, the store's runs, the paste
    // route, the general pasteboard and the agents window.
    wired::maker<AskFlow::Deps>() = [] {
        AskFlow::Deps d;
        d.voice = Voice::shared();
        d.ask = [](const QByteArray& png, const QString& question, AskFlow::Started started) {
            AgentEngine& engine = AgentEngine::shared();
            // Chosen in the same turn as the engine's own choice, so it names the run's agent.
            const std::optional<QString> agent = engine.screenshotAgent();
            engine.ask(png, question, [agent, started = std::move(started)](std::optional<QString> id) {
                if (id && agent)
                    started(AskFlow::AskRun{*agent, *id});
                else
                    started(std::nullopt);
            });
        };
        d.runsOf = [](const QString& agent) { return AgentStore::shared().runs().value(agent); };
        d.markSeen = [](const Run& run) { AgentStore::shared().markSeen({run}); };
        d.paste = [](const QByteArray& png) { Paster::shared().pasteImageIntoClaude(png); };
        d.copy = [](const QString& text) {
            platform::Pasteboard& pb = platform::Desktop::current().pasteboards().general();
            pb.clearContents();
            pb.setString(text);
        };
        d.openChat = [] {
            if (const std::optional<Agent> chat = AgentStore::shared().agentNamed(QStringLiteral("chat"))) {
                AgentWindows::state().select(*chat);
                AgentWindows::show();
            }
        };
        d.appName = [] { return AppName::shown(); };
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
    // The Enhance window's view: the shared model, where a send would go, the highlighter's keys.
    wired::maker<EnhanceView::Deps>() = [] {
        EnhanceView::Deps d;
        d.model = &Enhance::model();
        d.target = [] { return Paster::shared().target(); };
        d.keysLabel = [] {
            Highlighter* h = Highlighter::shared();
            return h ? h->keysLabel() : QStringLiteral("none");
        };
        d.copy = [] { Enhance::copy(); };
        d.send = [] { Enhance::send(); };
        return d;
    };
}

void enhanceMenus(MenuContext& ctx)
{
    ctx.services.enhanceOpen = [] { EnhanceWindow::open(); };
    DockOwners::shared().setEnhance([] { EnhanceWindow::open(); });
}

} // namespace wiring
