/*
 * Registers how the history model, the session actions, the Draxel opener, the take to chat and
 * the history window's actions get their dependencies, then ties the menus and the dock to them.
 * installHistory() only stores makers; the desktop, the engine and the stores are reached when a
 * maker or one of its lambdas runs. It therefore has to come before the first use of those parts.
 */
#include "app/wiring/history_wiring.h"

#include "base/agents/agent_store.h"
#include "base/dock/dock_owners.h"
#include "base/foundation/clock.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/wired.h"
#include "base/history/draxel.h"
#include "base/history/history_model.h"
#include "base/history/session_actions.h"
#include "base/history/take_to_chat.h"
#include "base/paste/new_chat.h"
#include "base/paste/paster.h"
#include "base/shell/app_name.h"
#include "base/shell/log.h"
#include "base/shell/menu_services.h"
#include "base/shell/notice.h"
#include "base/shell/zephle.h"
#include "gui/history/history_view.h"
#include "gui/history/history_window.h"
#include "platform/desktop.h"
#include "platform/dialogs.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"
#include "platform/workspace.h"

#include <QFileInfo>

namespace wiring {

void installHistory()
{
    // The program, its environment and the data files are asked for through lambdas, so each call
    // sees the current answer; the defaults and the clock are pointers taken when the maker runs.
    wired::maker<HistoryModel::Deps>() = [] {
        HistoryModel::Deps d;
        d.engine = [] { return Zephle::program(); };
        d.environment = [] { return Zephle::engineEnv(); };
        d.dataFile = [](const QString& name) { return Zephle::read(name); };
        d.defaults = &platform::Desktop::current().standardDefaults();
        d.clock = &foundation::Clock::system();
        d.log = [](const QString& line) { Log::line(line); };
        return d;
    };
    wired::maker<SessionActions::Deps>() = [] {
        SessionActions::Deps d;
        d.engine.engine = [] { return Zephle::program(); };
        d.engine.environment = [] { return Zephle::engineEnv(); };
        platform::Desktop& desktop = platform::Desktop::current();
        d.opener = &desktop.opener();
        d.dialogs = &desktop.dialogs();
        d.scripts = &desktop.scripts();
        d.pasteboard = &desktop.pasteboards().general();
        // An empty path counts as missing before the file system is asked.
        d.exists = [](const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); };
        d.log = [](const QString& line) { Log::line(line); };
        d.notice = [](const QString& text, double seconds) { Notice::show(text, seconds); };
        return d;
    };
    wired::maker<Draxel::Deps>() = [] {
        platform::Desktop& desktop = platform::Desktop::current();
        Draxel::Deps d;
        d.workspace = &desktop.workspace();
        d.dialogs = &desktop.dialogs();
        // Two candidate paths, the desktop's applications folder listed before the one in the home
        // folder. With /Users/ann as home, the second is /Users/ann/Applications/Draxel.app. The
        // strings are fixed here, and whether a path exists is asked separately through d.exists.
        d.places = {desktop.folders().applications + QStringLiteral("/Draxel.app"),
                    desktop.folders().home + QStringLiteral("/Applications/Draxel.app")};
        d.exists = [](const QString& path) { return QFileInfo::exists(path); };
        return d;
    };
    // The take runs its request through the agent store, and hands its answer to a new chat of
    // the paste route.
    wired::maker<TakeToChat::Deps>() = [] {
        TakeToChat::Deps d;
        d.engine.engine = [] { return Zephle::program(); };
        d.engine.environment = [] { return Zephle::engineEnv(); };
        // The agent store takes the callback before the temporary files, the reverse of this
        // signature, so the two are swapped on the way through.
        d.launch = [](const QStringList& args, const QStringList& tempFiles, TakeToChat::Started started) {
            AgentStore::shared().zephle(args, std::move(started), tempFiles);
        };
        d.watch = [](const QString& agent, const QString& id, RunState::Done done) {
            RunState::watch(agent, id, std::move(done));
        };
        d.startChat = [](const QString& message, std::function<void(const QString&)> done) {
            NewChat::shared().start(message, std::move(done));
        };
        // Written through the private temp helper, like the history window's text below, because
        // the context can hold parts of a conversation.
        d.writeContext = [](const QByteArray& text) {
            return foundation::writePrivateTempFile(QStringLiteral("context"), QStringLiteral("md"), text);
        };
        d.notice = [](const QString& text, double seconds) { Notice::show(text, seconds); };
        d.log = [](const QString& line) { Log::line(line); };
        d.appName = [] { return AppName::shown(); };
        return d;
    };
    // The history window's actions: the process's session actions, Draxel, the paste route, the
    // general pasteboard and the desktop's opener.
    wired::maker<HistoryView::Env>() = [] {
        HistoryView::Env env;
        // The session actions' hooks are assigned as a whole, so openDraxel has to be set after
        // them; in the other order this assignment would overwrite it.
        env.hooks = SessionActions::shared().hooks();
        env.hooks.openDraxel = [] { Draxel::open(); };
        env.detail.paste = [](const QString& text) { Paster::shared().pasteIntoClaude(text); };
        // The pasteboard is cleared before the text is set, so nothing of the earlier contents, in
        // whatever format, stays beside the new text.
        env.detail.copy = [](const QString& text) {
            platform::Pasteboard& general = platform::Desktop::current().pasteboards().general();
            general.clearContents();
            general.setString(text);
        };
        // The whole text goes into a file only this user can read (it is their conversation).
        env.detail.openText = [](const QString& text) {
            // No value means the file could not be written; the opener is then not called and the
            // caller gets false, the same answer as when opening fails.
            const std::optional<QString> file
                = foundation::writePrivateTempFile(QStringLiteral("text"), QStringLiteral("txt"), text.toUtf8());
            return file && platform::Desktop::current().opener().openFile(*file);
        };
        return env;
    };
}

// Nothing is made while the menus are wired: the window and the take are reached inside the
// lambdas, when a row or the tile is used.
void historyMenus(MenuContext& ctx)
{
    ctx.services.historyToggle = [] { HistoryWindow::toggle(); };
    // The Magic menu's "Take to Chat" and the dock's tile start the one take.
    ctx.services.takeToChatStart = [] { TakeToChat::shared().start(); };
    DockOwners::shared().setTakeToChat([] { TakeToChat::shared().start(); });
}

} // namespace wiring
