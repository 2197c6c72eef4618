// The menus that open the snippet window as the app installs them: the dock's Snippets menu
// ends in "Edit snippets…", which opens the window over the dock's library.
#include "app/wiring/snippets_wiring.h"
#include "base/dock/dock_owners.h"
#include "base/shell/menu_services.h"
#include "base/snippets/lens_editor.h"
#include "base/snippets/lens_store.h"
#include "gui/dock/lens_row.h"
#include "gui/snippets/lens_window.h"
#include "platform/defaults.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

TEST(SnippetMenus, TheDocksSnippetsMenuEndsInEditSnippets)
{
    QTemporaryDir dir;
    const QString root = dir.path() + "/lenses";
    QDir().mkpath(root);
    QFile f(root + "/sig.md");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("# sig\n\nBest\n");
    f.close();
    platform::Defaults defaults("test", dir.path() + "/defaults.json");
    LensStore::Env env;
    env.userRoot = root;
    env.defaults = &defaults;
    env.log = [](const QString&) {};
    const LensStore store(dir.path() + "/bundle", env);

    MenuContext ctx;
    wiring::snippetsMenus(ctx);
    gui::LensRow row(store, &DockOwners::shared(), &defaults);
    row.fillMenu();
    QStringList titles;
    for (const QAction* a : row.menu()->actions())
        titles << (a->isSeparator() ? QStringLiteral("-") : a->text());
    ASSERT_EQ(titles, (QStringList{"sig\t;sig", "-", "Edit snippets…"}));

    if (LensWindow::window())
        LensWindow::window()->hide();
    row.menu()->actions().last()->trigger();
    ASSERT_TRUE(LensWindow::window());
    EXPECT_TRUE(LensWindow::window()->isVisible());
    ASSERT_TRUE(LensWindow::editor());
    EXPECT_EQ(LensWindow::editor()->store().userRoot(), root) << "over the dock's library, when it opens first";
    // The window outlives the test: hidden, it leaves the later tests' list of shown windows alone.
    LensWindow::window()->hide();
}

} // namespace
