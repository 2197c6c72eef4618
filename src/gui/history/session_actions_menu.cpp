/*
 * Appends the session rows to a menu the caller has made. Each row keeps its own copies of the
 * hook and the session, so the references given to add need not live until the click. The dev flag
 * decides between the short block and the full one.
 */
#include "gui/history/session_actions_menu.h"

#include "base/foundation/setting.h"
#include "base/history/history_settings.h"
#include "base/shell/menu_services.h"
#include "gui/shell/shown.h"

#include <QMenu>

namespace SessionActionsMenu {

namespace {
void row(QMenu* menu, const QString& title, const SessionActionHooks::Act& act, const HistorySession& session,
         const QString& help = {})
{
    QAction* a = menu->addAction(gui::Shown::words(title));
    if (!help.isEmpty())
        gui::Shown::setToolTip(a, help);
    // An empty hook is handed on as an empty std::function. Wrapped in the lambda it would look
    // callable and throw std::bad_function_call when run.
    QObject::connect(a, &QAction::triggered, menu, [act, session, title] {
        MenuSeam::chosen(act ? std::function<void()>([act, session] { act(session); }) : std::function<void()>(),
                         QStringLiteral("session actions (%1)").arg(title));
    });
}
} // namespace

void add(QMenu* menu, const HistorySession& session, const SessionActionHooks& hooks, bool dev)
{
    row(menu, QStringLiteral("Open in Claude"), hooks.openInClaude, session,
        QStringLiteral("Opens this session in the Claude app, if it's one the app knows (sessions started in "
                       "Terminal aren't)"));
    if (!dev) {
        // The test is itself a hook and may be empty; then the row is left out.
        if (hooks.terminalOnly && hooks.terminalOnly())
            row(menu, QStringLiteral("Resume in Terminal"), hooks.terminal, session,
                QStringLiteral("Goes on with this session in a terminal, with the claude command"));
        return;
    }
    menu->addSeparator();
    row(menu, QStringLiteral("New Claude session in this folder"), hooks.newSession, session);
    row(menu, QStringLiteral("Copy session ID"), hooks.copyId, session);
    row(menu, QStringLiteral("Show transcript in Finder"), hooks.reveal, session);
    row(menu, QStringLiteral("Resume in Terminal"), hooks.terminal, session);
}

bool devTools() { return history_settings::devTools.get(); }

} // namespace SessionActionsMenu
