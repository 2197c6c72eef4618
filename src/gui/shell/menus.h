#pragma once
// The tray item with its menu, the main menus of our windows and the application delegate,
// all over one menu context. The tray item stands in for the menu-bar extra: its icon is the
// edition's mark, its tooltip the application's shown name.
#include "base/foundation/clock.h"
#include "base/shell/menu_services.h"

#include <QObject>
#include <QPointer>
#include <memory>

class QMenu;
class QMenuBar;
class QSystemTrayIcon;
class QTextStream;
class QWidget;
class TrayWatch;

namespace gui {

class ZephleAppDelegate;

class ShellMenus : public QObject {
    Q_OBJECT
public:
    struct Options {
        // Whether this process shows a tray item at all (a launch beside a running copy does not).
        bool tray = true;
        // Whether the desktop has a tray now (QSystemTrayIcon::isSystemTrayAvailable when unset),
        // and the scheduler its watch polls on (the main one when unset).
        std::function<bool()> trayAvailable;
        foundation::Scheduler* scheduler = nullptr;
    };

    // Services the context leaves empty and that the desktop itself can do (edit and window
    // commands, the window list, the about panel, quitting) are filled here. Without a tray at
    // the start the agents window opens on the first turn (its menu bar holds the tray's rows),
    // and the tray item comes as soon as a tray appears.
    explicit ShellMenus(MenuContext ctx, QObject* parent = nullptr);
    ShellMenus(MenuContext ctx, Options options, QObject* parent = nullptr);
    ~ShellMenus() override;

    const MenuContext& context() const { return ctx_; }
    QMenu* trayMenu() const { return trayMenu_.get(); }
    // Null where the desktop has no system tray.
    QSystemTrayIcon* trayIcon() const { return tray_; }
    ZephleAppDelegate* delegate() const { return delegate_; }

    // A main menu for one of our windows, parented to it and registered for tidying. The
    // window puts it in place (QMainWindow::setMenuBar, or a layout's menu bar).
    QMenuBar* makeMainMenuBar(QWidget* window = nullptr);
    // Rebuilds the tray menu and every main menu from the current state.
    void refresh();
    // A reopen request. Without a tray item the agents window comes forward. With one, the
    // delegate toggles the overlay; without an overlay the agents window comes forward (so a
    // second launch always shows something), and without that either the menu opens at the
    // pointer.
    void reopen();

    // The menu of a bar built for this context, rebuilt from the model (the bar's own menus
    // also rebuild whenever they open).
    void rebuildMainMenu(QMenuBar* bar) const;
    void rebuildTrayMenu() const;

    // The shell's menus of the process, when installMenus() ran.
    static ShellMenus* current();

signals:
    // The tray item was made after the start, when a tray appeared.
    void trayShown();

private:
    void showTray();
    MenuContext ctx_;
    Options options_;
    std::unique_ptr<QMenu> trayMenu_;
    QSystemTrayIcon* tray_ = nullptr;
    TrayWatch* trayWatch_ = nullptr;
    ZephleAppDelegate* delegate_ = nullptr;
};

// Creates the tray item and its menu, and the application delegate, whose launch steps run on
// the first event-loop turn. Where the desktop has no system tray yet, one "platform: " line is
// logged, the menu stays built (ShellMenus::trayMenu(), ShellMenus::reopen()) and the tray is
// watched for.
ShellMenus* installMenus(MenuContext ctx = MenuContext::standard(), QObject* parent = nullptr);
ShellMenus* installMenus(MenuContext ctx, ShellMenus::Options options, QObject* parent = nullptr);

// The main menu as the running application shows it (the installed context, else the standard
// one) on a menu bar of its own, tidied; its menus rebuild whenever they open.
std::unique_ptr<QMenuBar> mainMenuBar();

// Builds the main menu as the running application shows it (the installed context, else the
// standard one) on a menu bar of its own, tidies it, and prints its tree, one item per line
// indented by depth. Returns the number of lines printed: never 0 for a built menu.
int dumpMainMenu(QTextStream& out);
int dumpMainMenu(QTextStream& out, const MenuContext& ctx);

} // namespace gui
