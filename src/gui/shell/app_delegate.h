#pragma once
// Finishes the start of the tray application once the event loop runs, keeps the main menus
// tidy on every activation, and answers a reopen request (a click on the tray item or a second
// launch) by showing or hiding the Dock overlay.
#include <QList>
#include <QObject>
#include <functional>

class QMenuBar;

namespace gui {

class ZephleAppDelegate : public QObject {
    Q_OBJECT
public:
    struct Hooks {
        std::function<void()> snippetMenuStyleStart; // SnippetMenuStyle.start()
        std::function<void()> otherAppStart;         // OtherApp.start()
        std::function<void()> overlayToggle;         // the live overlay's toggle(), empty without one
    };
    explicit ZephleAppDelegate(Hooks hooks, QObject* parent = nullptr);

    // Once, after launch: tidy the main menus, start the Snippets menu styling and the
    // tracking of the last other application, then tidy again at every activation.
    void applicationDidFinishLaunching();
    // Shows or hides the Dock overlay when there is one; never opens a window of its own.
    bool applicationShouldHandleReopen(bool hasVisibleWindows = false);

    // Removes each top-level item titled exactly "View" that has no submenu, or whose submenu
    // holds nothing but hidden items and separators. No other item is ever removed.
    static void dropEmptyMenus(QMenuBar* bar);
    // The same over every main menu of our windows.
    static void dropEmptyMenus();

private:
    Hooks hooks_;
    bool launched_ = false;
};

// The main menus of our windows, as registered when they were made.
QList<QMenuBar*> mainMenuBars();
void registerMainMenuBar(QMenuBar* bar);

} // namespace gui
