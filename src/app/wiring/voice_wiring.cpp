#include "app/wiring/voice_wiring.h"

#include "base/agent_window/report_forwarding.h"
#include "base/agents/agent_store.h"
#include "base/agents/chat_tools.h"
#include "base/dock/dock_owners.h"
#include "base/dock/dock_voice_owner.h"
#include "base/guard/access.h"
#include "base/live/voice_agent.h"
#include "base/settings/desktop_shortcuts.h"
#include "base/shell/edition_features.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/location.h"
#include "base/shell/marlo.h"
#include "base/shell/menu_services.h"
#include "base/shell/startup_schedule.h"
#include "base/speech/desktop_voice.h"
#include "base/speech/whisper.h"
#include "platform/desktop.h"
#include "platform/hotkeys.h"

#include <QCoreApplication>

namespace wiring {

namespace {
DesktopVoice* desktopVoice = nullptr;
} // namespace

void installSpeech()
{
    if (desktopVoice)
        return;
    desktopVoice = new DesktopVoice(DesktopVoice::Deps{}, QCoreApplication::instance());
    Voice::setShared(desktopVoice);
}

void installSpeechOutlet()
{
    ReportOutlets::Speech& s = ReportOutlets::shared().speech;
    s.speak = [](const QString& id, const QString& text) {
        installSpeech();
        desktopVoice->speak(text, id);
    };
    s.stop = [] {
        installSpeech();
        desktopVoice->stop();
    };
    s.speaking = [] {
        installSpeech();
        return desktopVoice->speakingID();
    };
    s.watch = [](QObject* context, std::function<void()> changed) {
        installSpeech();
        QObject::connect(desktopVoice, &Voice::speakingChanged, context, std::move(changed));
    };
}

void installVoiceAgent()
{
    if (VoiceAgent::shared())
        return;
    VoiceAgent::Deps d;
    d.featureOn = [] { return Features::on(Feature::voice); };
    d.editionHasVoice = [] { return editionOffers(Flavor::current(), Feature::voice); };
    d.refreshLocation = [] { Location::shared().refresh(false); };
    d.markSeen = [](const QString& turn) { VoiceAgent::markTurnSeen(AgentStore::shared(), turn); };
    d.monitors = &platform::Desktop::current().monitors();
    d.hotkeys = &platform::Desktop::current().hotkeys();
    d.whenTrusted = [](std::function<void()> work) { Access::whenTrusted(std::move(work)); };
    d.warmVoice = [] {
        if (auto* voice = qobject_cast<DesktopVoice*>(Voice::shared()); voice && voice->neuralInstalled())
            voice->warm();
    };
    d.warmRecognizer = [] {
        if (const Voice* voice = Voice::shared())
            if (const std::optional<QString> model = voice->whisperModel())
                Whisper::shared().prepare(*model);
    };
    // For the life of the process, like the other shared state objects.
    auto* agent = new VoiceAgent(std::move(d));
    VoiceAgent::setShared(agent);
    // Where the desktop binds no shortcuts for apps, the tile names what works there instead;
    // the portal's answer comes later, and the tile follows it.
    auto* owner = new DockVoiceOwner(
        *agent, Voice::shared(), [] { return !DesktopShortcuts::missing(platform::Desktop::current()).isEmpty(); },
        agent);
    QObject::connect(&platform::Desktop::current().hotkeys(), &platform::Hotkeys::stateChanged, owner,
                     &DockVoiceAgent::changed);
    DockOwners::shared().setVoice(owner);
    Marlo::Hooks hooks = Marlo::hooks();
    hooks.voice = agent;
    Marlo::useHooks(hooks);
    // A tool of the assistant switched: the next question opens a session that has it.
    QObject::connect(&ChatTools::shared(), &ChatTools::changed, agent, &VoiceAgent::toolsChanged);
    // The first turn of the event loop, as the other monitors start.
    QMetaObject::invokeMethod(
        agent, [agent] { agent->start(); }, Qt::QueuedConnection);
}

// After the agent store's hook, which installs the voice it listens and speaks through.
void voiceStart(StartupServices& s)
{
    s.voiceAgent = [] { installVoiceAgent(); };
}

void voiceMenus(MenuContext& ctx)
{
    MenuServices& services = ctx.services;
    services.voiceAgent.enabled = [] { return VoiceAgent::shared() && VoiceAgent::shared()->enabled(); };
    services.voiceAgent.setEnabled = [](bool on) {
        if (VoiceAgent* agent = VoiceAgent::shared())
            agent->setEnabled(on);
    };
}

} // namespace wiring
