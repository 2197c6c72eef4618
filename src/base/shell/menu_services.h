#pragma once
// What the menus call and read of the rest of the application. Each member's comment names who
// fills it: MenuContext::standard(), the menus' own desktop services (gui/shell/menus.cpp), or
// its concern's unit of src/app/wiring/, directly or through its owner's install there (menuHooks()
// calls them all). An empty member keeps its rows in the menus (their conditions are the feature
// gate's, not the build's) and a choice of such a row says "<what>: not available in this build"
// in a notice and the log instead of pretending to work.
#include "base/shell/flavor.h"
#include "base/shell/menu_item.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

class Features;

// One agent of the agent store, as far as the menus read it.
struct MenuAgent {
    QString name;                        // the agent's folder name
    std::optional<QString> missionTitle; // its mission's title when it has a mission
    bool operator==(const MenuAgent&) const = default;
};

// One of our own open windows, for the Window menu's list.
struct MenuWindow {
    QString title;
    bool active = false;
    std::function<void()> raise;
};

struct MenuServices {
    // The hold-to-talk voice agent's switch (VoiceAgent.shared.enabled and its change handler);
    // voice_wiring.
    struct VoiceAgent {
        std::function<bool()> enabled;
        std::function<void(bool)> setEnabled;
    } voiceAgent;

    // The screenshot highlighter: the label of its trigger keys, the highlight action of the
    // menus, and the rows of its options menu (inBar: the main menu's form);
    // highlight_wiring's highlightMenus.
    struct Highlighter {
        std::function<QString()> keysLabel;
        std::function<void()> highlight;
        std::function<QList<MenuItem>(bool inBar)> menu;
    } highlighter;

    // The rows of the snippet library's menu; snippets_wiring.
    std::function<QList<MenuItem>()> snippetsMenu;

    std::function<void()> guideStart;      // guide_wiring: GuideHost::shared().open()
    std::function<void()> enhanceOpen;     // enhance_wiring: EnhanceWindow::open()
    std::function<void()> takeToChatStart; // history_wiring: TakeToChat::shared().start()
    std::function<void()> historyToggle;   // history_wiring: HistoryWindow::toggle()
    std::function<void()> usageToggle;     // usage_wiring: UsageWindow::toggle()
    std::function<void()> commandsToggle;  // commands_wiring: CommandsWindow::toggle()
    std::function<void()> settingsOpen;    // settings_wiring: SettingsWindow::open()
    std::function<void()> feedbackCompose; // MenuContext::standard(): Feedback::compose()

    // The agent store's list, read only while the chat feature is on (its first read creates
    // the store), and the agents window's navigation; agents_wiring (agentsMenus).
    struct Agents {
        std::function<QList<MenuAgent>()> list;
        std::function<void(const QString& name)> select; // AgentWindows.state.select(agent)
        std::function<void()> show;                      // AgentWindows.show()
    } agents;

    // The Dock overlay's switches and its show-or-hide; dock_wiring, when the start made one.
    struct Overlay {
        std::function<bool()> iconOn;
        std::function<void(bool)> setIconOn;
        std::function<bool()> dockOpen;
        std::function<void(bool)> setDockOpen;
        std::function<void()> toggle;
    } overlay;

    // The platform's own rows: the standard Edit and Window commands ("edit.copy",
    // "window.minimize", ...) act on the window in front; the list of our open windows. The
    // menus fill the four from the desktop where they are empty (gui/shell/menus.cpp), and
    // MenuContext::standard() fills quit.
    std::function<void(const QString& command)> standard;
    std::function<QList<MenuWindow>()> windows;
    std::function<void()> about;
    std::function<void()> quit;

    // Launch-time steps of the application delegate.
    std::function<void()> snippetMenuStyleStart; // snippets_wiring: SnippetMenuStyle::start()
    std::function<void()> otherAppStart;         // paste_wiring: OtherApp::shared().start()
};

// Everything a menu build reads. Conditions and names are read afresh at every build.
struct MenuContext {
    const Features* features = nullptr;
    Flavor flavor;
    std::function<QString()> appName;     // AppName.shown
    std::function<QString()> personaName; // Marlo.name
    MenuServices services;

    bool on(Feature f) const;
    bool allowed(Feature f) const;
    QString shownName() const;
    QString persona() const;

    // The running application's context: the shared feature gate, the edition, the shown
    // names, and the operations that exist in every build (feedback, quit).
    static MenuContext standard();
};

namespace MenuSeam {
// Calls `f` when it is there; otherwise logs "<what>: not available in this build".
void call(const std::function<void()>& f, const QString& what);
// The same for a row the user chose: besides the log line, a notice on screen says it, so a
// row whose owner is not built yet does not seem to do nothing.
void chosen(const std::function<void()>& f, const QString& what);
// How long that notice stays up.
inline constexpr double noticeSeconds = 3.0;
// The log line of a missing operation.
QString missingLine(const QString& what);
} // namespace MenuSeam
