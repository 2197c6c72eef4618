#pragma once
// The Claude app's menus as commands, read one element at a time through the accessibility
// interface: the leading system menu ("Apple") and "Services" left out, submenus joined into the path
// with " › ", and items that would end the session or hide the app (Quit, Log Out, Sign Out,
// Delete, Hide) never listed. Blocks while the app answers, each request at most the timeout
// it is made with.
#include "base/commands/menu_command.h"

#include <QList>
#include <functional>
#include <optional>

namespace platform {
class Accessibility;
}

namespace MenuWalk {

// Every request of a walk waits at most this long for the app, so a hung app costs a second
// rather than the platform's six.
inline constexpr double timeoutSeconds = 1.0;
// A walk looks at no more elements than this, nor submenus deeper than that: an app whose menu
// answers without end (a submenu holding its own parent, thousands of generated items) still
// ends the walk, with what was read by then.
inline constexpr int elementBudget = 2000;
inline constexpr int depthLimit = 8;

// Depth first in menu order; none when the app's menu bar cannot be read. A walk cut by the
// budget says so through `log`.
std::optional<QList<MenuCommand>> read(platform::Accessibility& ax, qint64 pid,
                                       const std::function<void(const QString&)>& log = {});

// A menu item's key equivalent in symbols: ⌃ ⌥ ⇧ ⌘ from the modifier bits (4, 2, 1; ⌘ unless
// bit 8), then the character in upper case or the glyph's symbol. Without modifiers the
// prefix is ⌘; without a character and glyph there is no key equivalent at all.
QString keys(const QString& character, qint64 glyph, std::optional<qint64> modifiers);
// Reads the three attributes of the item and renders them.
QString keysOf(platform::Accessibility& ax, const platform::AxElement& item);

} // namespace MenuWalk
