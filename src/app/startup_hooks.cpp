// Which of the start's services this build has. A subsystem that arrives fills its hook here;
// until then the start skips it.
#include "app/zephle_app.h"

#include "base/agents/zephle.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/menu_services.h"

StartupServices startupHooks()
{
    StartupServices s;
    s.moveHome = [] { Zephle::moveHome(); };
    s.migrateSettings = [] {
        Flavor::migrateSettings();
        // The gate's first use logs the policy line, on every start, once settings are in place.
        Features::shared();
    };
    // s.guideWatcher: Guide::watcher(), with the screen guide.
    // s.seedSnippets: LensStore::locate().seedDefaults(), with the snippet library.
    // s.expander: Expander(LensStore::locate(), live true), with the snippet expander.
    // s.overlay: Overlay(LensStore::locate(), live true), with the Dock overlay.
    // s.highlighter: Highlighter::shared(), with the chat-app bridge.
    // s.voiceAgent: VoiceAgent::shared(), with the live voice sessions.
    // s.location: Location::shared(), with the location service.
    // s.telegram: Telegram::shared(), with the Telegram bridge.
    // s.statusServer: StatusServer::shared(), with the local server.
    // s.prerequisiteCheck: Setup::check(), with the prerequisite check.
    // s.moveToApplications, s.otherBuildCheck: the install location checks.
    // s.permissionsWatcher: Permissions::shared(), with the permissions watcher.
    // s.welcomeOffer: Welcome::offer(), with the first-run welcome.
    // s.relayStart: Broker::shared().start(), with the relay client.
    // s.iCloudPairStart: ICloudPair::shared().start(), with the iCloud pairing publisher.
    return s;
}

MenuContext menuHooks()
{
    MenuContext ctx = MenuContext::standard();
    // The operations the menus call are filled here by their owners as they arrive, among them
    // ctx.services.overlay.toggle, which a second launch and a click on the tray item reach.
    return ctx;
}
