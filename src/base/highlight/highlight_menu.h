#pragma once
// The highlighter's options menu: the main menu's "Highlight" menu (inBar) and the menu-bar
// menu's "Highlight options". Rows are read afresh at every build from the highlighter, the
// permissions, the feature gate and the settings.
#include "base/highlight/highlight_mode.h"
#include "base/shell/menu_item.h"

#include <QList>
#include <QString>
#include <functional>

class Highlighter;
class Permissions;
namespace platform {
class Defaults;
}

struct HighlightMenuState {
    bool inBar = false;
    // The capture feature is on (edition, policy and the user's switch): the row that starts a
    // highlight is offered only then, in the main menu as in the menu-bar menu.
    bool captureOn = true;
    bool canCapture = false;
    QString keysLabel;
    bool enabled = true;
    bool askAfterCapture = false;
    HighlightMode mode = HighlightMode::area;
    // "labs.circleAsk", and whether the ask panel exists to take the picture.
    bool circleAsk = false;
    bool askPanel = false;
    bool numberPictures = true;
    bool accessibility = true;
    bool screen = true;
    // Permissions granted in System Settings' panes; without them (Linux) the session decides.
    bool settingsPanes = true;
    QString permissionName = QStringLiteral("Accessibility");
};

struct HighlightMenuActions {
    std::function<void()> highlight;
    std::function<void(bool)> setEnabled;
    std::function<void(bool)> setAskAfterCapture;
    std::function<void(HighlightMode)> setMode;
    std::function<void()> allowScreen;        // ask for screen recording, then read it again
    std::function<void()> resetNumbering;     // the next pasted picture is "🖼 1"
    std::function<void()> allowAccessibility; // ask for accessibility trust
    std::function<void()> permissions;        // opens the Welcome window
};

namespace HighlightMenu {

QList<MenuItem> rows(const HighlightMenuState& state, const HighlightMenuActions& actions);

// The numbering reset: "pictures.at" becomes 0, so the next picture starts a new run.
void resetNumbering(platform::Defaults& defaults, const std::function<void(const QString&)>& log);

// The rows of the process's highlighter and permission watcher.
QList<MenuItem> live(Highlighter& highlighter, Permissions& permissions, platform::Defaults& defaults, bool inBar,
                     bool captureOn, bool numberPictures, const QString& permissionName,
                     const std::function<void(const QString&)>& log);

} // namespace HighlightMenu
