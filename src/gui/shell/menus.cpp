/*
 * Keeps the tray item, its menu and the windows' menu bars in step with one menu context. The
 * constructor fills the services the context lacks, and every menu is then built from the model
 * with that context. Rows are rebuilt when a menu opens, and refresh() rebuilds them when features
 * change or the application becomes active, which also brings in or drops top-level menus. If
 * there is no tray at the start, a watch waits for one while the agents window, when there is one,
 * is shown instead. installMenus() records the process's instance, which the free functions use
 * before falling back to the standard context.
 */
#include "gui/shell/menus.h"

#include "gui/shell/app_keys.h"

#include "base/shell/features.h"
#include "base/shell/log.h"
#include "base/shell/menu_model.h"
#include "gui/shell/app_delegate.h"
#include "gui/shell/app_keys.h"
#include "gui/shell/menu_view.h"
#include "gui/shell/tray_icon.h"
#include "gui/shell/tray_watch.h"
#include "platform/desktop.h"
#include "platform/unix_signals.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QGridLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QSpacerItem>
#include <QSysInfo>
#include <QSystemTrayIcon>
#include <QTextStream>
#include <QTimer>
#include <QUrl>

namespace gui {

namespace {

// Becomes null by itself when the menus are destroyed with their parent, so current() can't hand
// out a dead pointer.
QPointer<ShellMenus>& installed()
{
    static QPointer<ShellMenus> menus;
    return menus;
}

// The standard edit commands go to the focused widget, as the platform's first responder
// would take them; a widget without the slot ignores them.
void runStandard(const QString& command)
{
    // The values are slot names that invokeMethod() looks up at run time, so they must match the
    // widgets' slots exactly.
    static const QHash<QString, const char*> editSlots{
        {QStringLiteral("edit.undo"), "undo"},   {QStringLiteral("edit.redo"), "redo"},
        {QStringLiteral("edit.cut"), "cut"},     {QStringLiteral("edit.copy"), "copy"},
        {QStringLiteral("edit.paste"), "paste"}, {QStringLiteral("edit.selectAll"), "selectAll"},
    };
    if (auto it = editSlots.find(command); it != editSlots.end()) {
        if (QWidget* focus = QApplication::focusWidget())
            QMetaObject::invokeMethod(focus, it.value());
        return;
    }
    // Null when no window of this application is active; minimize and zoom then do nothing.
    QWidget* window = QApplication::activeWindow();
    if (command == QLatin1String("window.minimize")) {
        if (window)
            window->showMinimized();
    } else if (command == QLatin1String("window.zoom")) {
        if (window)
            window->isMaximized() ? window->showNormal() : window->showMaximized();
    } else if (command == QLatin1String("window.front")) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog))
                w->raise();
    }
}

// Lists what a person would call a window: visible, titled, and of type Window or Dialog. Menus,
// tooltips and tool windows are top-level widgets too and are left out by the type test.
QList<MenuWindow> openWindows()
{
    QList<MenuWindow> out;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->windowTitle().isEmpty())
            continue;
        if (w->windowType() != Qt::Window && w->windowType() != Qt::Dialog)
            continue;
        // The row can outlive the window it names, for instance when the window is destroyed while
        // the menu is open; the weak pointer makes that choice do nothing.
        QPointer<QWidget> target(w);
        out << MenuWindow{w->windowTitle(), w->isActiveWindow(), [target] {
                              if (!target)
                                  return;
                              target->showNormal();
                              target->raise();
                              target->activateWindow();
                          }};
    }
    return out;
}

void showAbout(const QString& name)
{
    const auto& bundle = platform::Desktop::current().bundle();
    auto* box = new QMessageBox(
        QMessageBox::NoIcon, QStringLiteral("About ") + name,
        QStringLiteral("%1 %2").arg(name, bundle.string(QStringLiteral("CFBundleShortVersionString")).value_or("?")),
        QMessageBox::Ok);
    // The name is shown as it is, even if it contains something that looks like markup.
    box->setTextFormat(Qt::PlainText);
    // What a bug report asks for: the build, the toolkit and where the log is.
    box->setInformativeText(
        QStringLiteral("Build %1 · Qt %2 · %3\nThe log: %4")
            .arg(bundle.string(QStringLiteral("CFBundleVersion")).value_or("?"), QString::fromLatin1(qVersion()),
                 QSysInfo::prettyProductName(),
                 QUrl(Log::url()).toLocalFile().isEmpty() ? Log::url() : QUrl(Log::url()).toLocalFile()));
    // Wide enough that the window manager shows the whole title.
    if (auto* grid = qobject_cast<QGridLayout*>(box->layout()))
        grid->addItem(new QSpacerItem(380, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                      grid->columnCount());
    // open() returns at once, so the box has to be on the heap and frees itself when closed.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Only empty services are filled, so the caller's own are kept and a second pass changes nothing.
// The dump and mainMenuBar() depend on this, as they may pass in a context that went through here
// already.
MenuContext withDesktopServices(MenuContext ctx)
{
    MenuServices& s = ctx.services;
    if (!s.standard)
        s.standard = runStandard;
    if (!s.windows)
        s.windows = openWindows;
    if (!s.about) {
        // Copied out because the handler outlives this function's ctx. The name itself is asked
        // for when the panel opens, so a later change shows.
        const auto appName = ctx.appName;
        const Flavor flavor = ctx.flavor;
        s.about = [appName, flavor] { showAbout(MenuText::row(appName ? appName() : flavor.name())); };
    }
    if (!s.quit)
        s.quit = [] { platform::quitApplication(); };
    return ctx;
}

using TopMenu = std::optional<MenuItem> (*)(const MenuContext&);

// Builds one top-level menu afresh by its id. The lambdas wrap builders that give a plain MenuItem
// so that all fit one function type; the others can answer nullopt themselves. An unknown id gives
// nullopt as well.
std::optional<MenuItem> topMenu(const MenuContext& ctx, const QString& id)
{
    static const QHash<QString, TopMenu> builders{
        {QStringLiteral("app"), [](const MenuContext& c) { return std::optional(MenuModel::applicationMenu(c)); }},
        {QStringLiteral("edit"), [](const MenuContext& c) { return std::optional(MenuModel::editMenu(c)); }},
        {QStringLiteral("highlight"), MenuModel::highlightMenu},
        {QStringLiteral("snippets"), MenuModel::snippetsMenu},
        {QStringLiteral("magic"), MenuModel::magicMenu},
        {QStringLiteral("window"), [](const MenuContext& c) { return std::optional(MenuModel::windowMenu(c)); }},
        {QStringLiteral("help"), [](const MenuContext& c) { return std::optional(MenuModel::helpMenu(c)); }},
    };
    auto it = builders.find(id);
    return it == builders.end() ? std::nullopt : it.value()(ctx);
}

// Fills a bar from the model; each top-level menu rebuilds its rows whenever it opens, so
// titles and conditions are read at that moment.
void buildBar(QMenuBar* bar, const MenuContext& ctx)
{
    clearLater(bar);
    // These ids must be keys of the table in topMenu(): a menu with another id keeps the rows it
    // gets here and is not refreshed when it opens.
    for (const MenuItem& top : MenuModel::mainMenu(ctx)) {
        auto* menu = new QMenu(actionText(top.title), bar);
        fillMenu(menu, top.children);
        QAction* a = bar->addMenu(menu);
        a->setProperty(menuIdProperty, top.id);
        const QString id = top.id;
        // The context is captured by value because the bar may live longer than the caller's, as
        // it does in mainMenuBar(). When topMenu() has nothing to give, the old rows stay.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, ctx, id] {
            if (auto fresh = topMenu(ctx, id))
                fillMenu(menu, fresh->children);
        });
    }
}

} // namespace

ShellMenus::ShellMenus(MenuContext ctx, QObject* parent) : ShellMenus(std::move(ctx), Options{}, parent) {}

// The tray menu is built whether or not a tray exists, since reopen() can pop it up without one.
// It has no parent and belongs to trayMenu_.
ShellMenus::ShellMenus(MenuContext ctx, Options options, QObject* parent)
    : QObject(parent),
      ctx_(withDesktopServices(std::move(ctx))),
      options_(std::move(options)),
      trayMenu_(std::make_unique<QMenu>())
{
    rebuildTrayMenu();
    connect(trayMenu_.get(), &QMenu::aboutToShow, this, [this] { rebuildTrayMenu(); });
    // Takes a function rather than a list, so that each call sees the application menu's present
    // rows.
    new AppKeys([this] { return MenuModel::applicationMenu(ctx_).children; }, this);

    const auto overlayToggle = ctx_.services.overlay.toggle;
    delegate_ = new ZephleAppDelegate({ctx_.services.snippetMenuStyleStart, ctx_.services.otherAppStart, overlayToggle},
                                      this);

    if (options_.tray) {
        if (!options_.trayAvailable)
            options_.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
        // Asked once here; after a "no", the watch does the asking with the same function, so a
        // test or caller that replaces it controls both.
        if (options_.trayAvailable()) {
            showTray();
        } else {
            Log::line(QStringLiteral("platform: no system tray on this desktop yet; the agents window stands in "
                                     "for it and the tray item comes when a tray appears"));
            TrayWatch::Deps watch;
            watch.available = options_.trayAvailable;
            watch.scheduler = options_.scheduler;
            trayWatch_ = new TrayWatch(watch, this);
            connect(trayWatch_, &TrayWatch::appeared, this, [this] {
                Log::line(QStringLiteral("platform: a system tray appeared"));
                showTray();
                emit trayShown();
            });
            // Started after the connection is made, so an appearance reported straight away is not
            // missed.
            trayWatch_->start();
            // Nothing of the application would be on screen: its window shows instead, on the
            // first turn, once the store it lists exists.
            if (ctx_.services.agents.show)
                QTimer::singleShot(0, this, [show = ctx_.services.agents.show] { show(); });
        }
    }

    // The feature gate's changes add or take away whole top-level menus.
    if (ctx_.features)
        connect(ctx_.features, &Features::versionChanged, this, [this] { refresh(); });
    // State that changed while another application was in front is picked up on return.
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state == Qt::ApplicationActive)
            refresh();
    });
}

// Defined here, where QMenu is a complete type; the header only declares it, and unique_ptr needs
// the full type to delete it.
ShellMenus::~ShellMenus() = default;

void ShellMenus::showTray()
{
    // Keeps to one tray item however often this is called.
    if (tray_)
        return;
    tray_ = new QSystemTrayIcon(markIcon(ctx_.flavor), this);
    tray_->setToolTip(ctx_.shownName());
    // QSystemTrayIcon doesn't take ownership of its context menu, which is why trayMenu_ keeps it.
    tray_->setContextMenu(trayMenu_.get());
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
        // Trigger is the plain click. The request for the context menu is served by Qt through
        // setContextMenu(), so handling it here too would open the menu twice.
        if (why != QSystemTrayIcon::Trigger)
            return;
        // A plain click opens the overlay when there is one, else the menu: the click on
        // the menu-bar item is how the menu is reached at all.
        if (ctx_.services.overlay.toggle)
            delegate_->applicationShouldHandleReopen();
        else
            trayMenu_->popup(QCursor::pos());
    });
    tray_->show();
}

ShellMenus* ShellMenus::current() { return installed().data(); }

void ShellMenus::rebuildTrayMenu() const { fillMenu(trayMenu_.get(), MenuModel::menuContent(ctx_)); }

// The dropping comes after the build because buildBar() adds each menu the model gives, whatever
// it holds.
void ShellMenus::rebuildMainMenu(QMenuBar* bar) const
{
    buildBar(bar, ctx_);
    ZephleAppDelegate::dropEmptyMenus(bar);
}

// The window, if given, owns the bar; with a null window the caller has to. The bar is filled
// before it is registered.
QMenuBar* ShellMenus::makeMainMenuBar(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    rebuildMainMenu(bar);
    registerMainMenuBar(bar);
    return bar;
}

void ShellMenus::refresh()
{
    // Rebuilds that come from a feature change may run inside a row's own handler; the old
    // actions are let go on the next turn, so that is safe.
    if (!trayMenu_->isVisible())
        rebuildTrayMenu();
    // A bar in use is skipped so that its menus don't vanish under the pointer. Its rows still
    // renew at the next opening, but a change in the set of top-level menus waits for a later
    // refresh().
    for (QMenuBar* bar : mainMenuBars())
        if (!bar->activeAction())
            rebuildMainMenu(bar);
}

void ShellMenus::reopen()
{
    // Without a tray item the agents window is where the app lives (its menu bar holds the
    // tray's rows): a second launch brings it forward rather than toggling the dock.
    if (!tray_ && ctx_.services.agents.show) {
        ctx_.services.agents.show();
        return;
    }
    // The overlay case ends with this call. The agents window is tried next, and the popup at the
    // pointer is reached only when overlay, agents window and tray item are all absent.
    delegate_->applicationShouldHandleReopen();
    if (ctx_.services.overlay.toggle)
        return;
    if (ctx_.services.agents.show)
        ctx_.services.agents.show();
    else if (!tray_)
        trayMenu_->popup(QCursor::pos());
}

ShellMenus* installMenus(MenuContext ctx, QObject* parent)
{
    return installMenus(std::move(ctx), ShellMenus::Options{}, parent);
}

// Needs a running QApplication: qApp is the parent when none is given, and the constructor
// connects to it. A second call makes current() answer the newer menus, while the earlier ones
// live on until their parent goes.
ShellMenus* installMenus(MenuContext ctx, ShellMenus::Options options, QObject* parent)
{
    auto* menus = new ShellMenus(std::move(ctx), std::move(options), parent ? parent : qApp);
    installed() = menus;
    // Delayed by a turn so that the caller gets the menus back before the launch steps run. The
    // delegate is the timer's context, so the call is dropped if it is destroyed first.
    QTimer::singleShot(0, menus->delegate(), [d = menus->delegate()] { d->applicationDidFinishLaunching(); });
    return menus;
}

// The bar lives on the stack and takes its menus with it on return. Nothing is opened here, so the
// text shows the rows from buildBar() alone.
int dumpMainMenu(QTextStream& out, const MenuContext& ctx)
{
    QMenuBar bar;
    buildBar(&bar, withDesktopServices(ctx));
    ZephleAppDelegate::dropEmptyMenus(&bar);
    return dumpMenuBar(&bar, out);
}

// The caller owns the bar, and it is not registered here as makeMainMenuBar() does.
std::unique_ptr<QMenuBar> mainMenuBar()
{
    auto bar = std::make_unique<QMenuBar>();
    ShellMenus* menus = ShellMenus::current();
    // The standard context may still lack the desktop's services; for the installed one this call
    // adds nothing.
    buildBar(bar.get(), withDesktopServices(menus ? menus->context() : MenuContext::standard()));
    ZephleAppDelegate::dropEmptyMenus(bar.get());
    return bar;
}

int dumpMainMenu(QTextStream& out)
{
    // Once the installed menus are destroyed this falls back to the standard context, as it does
    // before they are made.
    if (ShellMenus* menus = ShellMenus::current())
        return dumpMainMenu(out, menus->context());
    return dumpMainMenu(out, MenuContext::standard());
}

} // namespace gui
