// The session actions' block of a context menu: its rows with and without the developer tools,
// and Resume in Terminal offered without them where no Claude app would take the session, each
// row in this desktop's words.
#include "gui/history/session_actions_menu.h"

#include <QMenu>
#include <gtest/gtest.h>

namespace {
QStringList menuRows(const QMenu& menu)
{
    QStringList out;
    for (const QAction* a : menu.actions())
        out << (a->isSeparator() ? QStringLiteral("-") : a->text());
    return out;
}
} // namespace

TEST(SessionActionsMenu, ResumeInTerminalIsOfferedWithoutTheDeveloperToolsWhereItIsTheOnlyRoad)
{
    HistorySession session;
    session.id = QStringLiteral("aaaa-1");
    QStringList resumed;
    const struct {
        const char* name;
        bool dev;
        bool onlyTerminal;
        QStringList rows;
    } cases[] = {
        {"a Claude app", false, false, {"Open in Claude"}},
        {"no Claude app", false, true, {"Open in Claude", "Resume in a terminal"}},
        {"the developer tools",
         true,
         true,
         {"Open in Claude", "-", "New Claude session in this folder", "Copy session ID",
          "Show transcript in the file manager", "Resume in a terminal"}},
    };
    for (const auto& c : cases) {
        SessionActionHooks hooks;
        hooks.terminal = [&](const HistorySession& s) { resumed << s.id; };
        hooks.terminalOnly = [only = c.onlyTerminal] { return only; };
        QMenu menu;
        SessionActionsMenu::add(&menu, session, hooks, c.dev);
        EXPECT_EQ(menuRows(menu), c.rows) << c.name;
        if (!c.dev && c.onlyTerminal)
            menu.actions().last()->trigger();
    }
    EXPECT_EQ(resumed, QStringList{"aaaa-1"});
}
