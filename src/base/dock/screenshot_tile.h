#pragma once
// The dock's Highlight tile as rules: its symbol and tooltip by the highlighter's mode, the
// hint under it while a permission the highlighter needs is missing, and what a click on the
// tile or on the hint asks for.
#include "base/highlight/highlight_mode.h"

#include <QString>
#include <optional>

namespace ScreenshotTile {

struct Access {
    bool screen = false;
    bool accessibility = false;
    bool sentToSettings = false;
    // The permissions live in System Settings' panes; without them the session is the switch.
    bool settingsPanes = true;
};

QString symbol(HighlightMode mode);
QString tooltip(HighlightMode mode, const QString& keysLabel);
// None while both permissions are granted. `permissionName` is the accessibility
// permission's name in System Settings.
std::optional<QString> hint(const Access& access, const QString& keysLabel, const QString& permissionName);
QString hintTip(const Access& access, const QString& appName);

enum class Action { askScreen, askAccessibility, begin, reopen };
Action tileClick(const Access& access);
Action hintClick(const Access& access);

} // namespace ScreenshotTile
