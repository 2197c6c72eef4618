// What the running app's services are made with comes from the app's own wiring (installed for
// this executable as the process entry installs it): a few of its connections, seen through the
// services' own process accessors.
#include "app/wiring/process_wiring.h"
#include "app/wiring/required_seams.h"
#include "app/wiring/telegram_wiring.h"
#include "base/agents/agent_store.h"
#include "base/foundation/wired.h"
#include "base/history/session_actions.h"
#include "base/look/appearance.h"
#include "base/paste/paste_deps.h"
#include "base/shell/features.h"
#include "base/shell/marlo_setup.h"
#include "base/shell/menu_services.h"
#include "base/shell/zephle.h"
#include "base/snippets/expander.h"
#include "base/usage/usage_deps.h"
#include "gui/shell/marlo_window.h"
#include "platform/desktop.h"

#include <QWidget>
#include <functional>
#include <gtest/gtest.h>

TEST(ProcessWiring, TheServicesAreMadeWithTheInstalledDesktopAndTheEngine)
{
    ASSERT_EQ(wiring::emptySeams(), QStringList{});
    // The history's lookups run the engine with its own environment (the data home it reads).
    const SessionActions::Deps actions = SessionActions::Deps::process();
    ASSERT_TRUE(actions.engine.environment);
    EXPECT_FALSE(actions.engine.environment().value("ZEPHLE_HOME").isEmpty());
    EXPECT_EQ(actions.opener, &platform::Desktop::current().opener());
    // The paste route reaches other apps through the installed desktop and its settings.
    const PasteDeps paste = PasteDeps::process();
    EXPECT_EQ(paste.desktop, &platform::Desktop::current());
    EXPECT_EQ(paste.defaults, &platform::Desktop::current().standardDefaults());
    EXPECT_TRUE(paste.log && paste.notice && paste.offload);
    // The usage window reads what the engine of Zephle's data home answers.
    const UsageDeps usage = UsageDeps::process();
    ASSERT_TRUE(usage.dataFile);
    EXPECT_EQ(usage.dataFile("usage.json"), Zephle::read("usage.json"));
    EXPECT_EQ(usage.defaults, &platform::Desktop::current().standardDefaults());
}

TEST(ProcessWiring, AMakerNothingInstalledIsNamedByTheRequiredList)
{
    // What a build without one concern's maker would say at its start.
    struct Case {
        const char* named;
        std::function<void()> forget;
    };
    const Case cases[] = {
        {"UsageDeps", [] { wired::maker<UsageDeps>() = {}; }},
        {"Features", [] { wired::maker<Features*>() = {}; }},
        {"Appearance", [] { wired::maker<Appearance*>() = {}; }},
        {"AgentStore::Deps", [] { wired::maker<AgentStore::Deps>() = {}; }},
        {"Expander::Deps", [] { wired::maker<Expander::Deps>() = {}; }},
        {"wired::log", [] { wired::log() = {}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        c.forget();
        const QStringList empty = wiring::emptySeams();
        wiring::installProcessWiring();
        ASSERT_EQ(empty.size(), 1) << empty.join("; ").toStdString();
        EXPECT_TRUE(empty.first().startsWith(QString::fromLatin1(c.named) + " (")) << empty.first().toStdString();
        EXPECT_EQ(wiring::emptySeams(), QStringList{});
    }
}

TEST(ProcessWiring, ThePersonaWindowShowsTheAssistantsSetUpAsTheAppWiresIt)
{
    // The Telegram concern's menus' wiring puts the set-up view in the persona window.
    MenuContext ctx;
    wiring::telegramMenus(ctx);
    EXPECT_TRUE(MarloSetup::installed()) << "the first-run offer of the set-up";
    MarloWindow::show();
    QWidget* w = MarloWindow::window();
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->findChild<QWidget*>(QStringLiteral("marloSetup")));
    w->close();
    MarloWindow::useContent({});
    MarloSetup::install({});
}
