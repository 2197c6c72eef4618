/*
 * Keeps a process-wide list of menu bars and does the one-time work after launch. The View menus
 * are tidied first, then the two start hooks are called, and the tidying repeats whenever the
 * application becomes active. A bar registered after launch is therefore tidied at the next
 * activation.
 */
#include "gui/shell/app_delegate.h"

#include "base/shell/menu_services.h"
#include "gui/shell/menu_view.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>

namespace gui {

namespace {
// The list owns no bar: an entry turns null when its bar is destroyed, and mainMenuBars() drops
// such entries before it hands out pointers.
QList<QPointer<QMenuBar>>& registry()
{
    static QList<QPointer<QMenuBar>> bars;
    return bars;
}
} // namespace

QList<QMenuBar*> mainMenuBars()
{
    QList<QMenuBar*> out;
    auto& bars = registry();
    bars.removeIf([](const QPointer<QMenuBar>& b) { return b.isNull(); });
    for (const auto& b : bars)
        out << b.data();
    return out;
}

void registerMainMenuBar(QMenuBar* bar)
{
    if (bar && !mainMenuBars().contains(bar))
        registry() << bar;
}

ZephleAppDelegate::ZephleAppDelegate(Hooks hooks, QObject* parent) : QObject(parent), hooks_(std::move(hooks)) {}

void ZephleAppDelegate::applicationDidFinishLaunching()
{
    // A second call would run the hooks again and add a second connection, tidying twice per
    // activation.
    if (launched_)
        return;
    launched_ = true;
    dropEmptyMenus();
    MenuSeam::call(hooks_.snippetMenuStyleStart, QStringLiteral("snippet menu styling"));
    MenuSeam::call(hooks_.otherAppStart, QStringLiteral("other app tracking"));
    // Kept for the life of the process.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            dropEmptyMenus();
    });
}

bool ZephleAppDelegate::applicationShouldHandleReopen(bool)
{
    if (hooks_.overlayToggle)
        hooks_.overlayToggle();
    return false;
}

void ZephleAppDelegate::dropEmptyMenus(QMenuBar* bar)
{
    if (!bar)
        return;
    // The loop walks a copy, since removeAction() changes the bar's own list.
    const QList<QAction*> snapshot = bar->actions();
    for (QAction* item : snapshot) {
        if (shownText(item->text()) != QLatin1String("View"))
            continue;
        const QMenu* sub = item->menu<QMenu*>();
        bool offers = false;
        if (sub) {
            for (const QAction* a : sub->actions())
                if (a->isVisible() && !a->isSeparator()) {
                    offers = true;
                    break;
                }
        }
        // The item is taken off the bar but not deleted, and nothing here puts it back if its
        // submenu gains entries later.
        if (!offers)
            bar->removeAction(item);
    }
}

void ZephleAppDelegate::dropEmptyMenus()
{
    for (QMenuBar* bar : mainMenuBars())
        dropEmptyMenus(bar);
}

} // namespace gui
