/*
 * Chooses the Highlight tile's texts and click actions from the permissions in Access, holding no
 * state. A missing screen permission comes before a missing accessibility one, so the user is
 * asked for one thing at a time. hint(), hintTip() and hintClick() read the same flags and must
 * change together, or the hint would promise something other than its click does.
 */
#include "base/dock/screenshot_tile.h"

namespace ScreenshotTile {

QString symbol(HighlightMode mode)
{
    return mode == HighlightMode::draw ? QStringLiteral("pencil.tip.crop.circle") : QStringLiteral("camera.viewfinder");
}

QString tooltip(HighlightMode mode, const QString& keysLabel)
{
    return QStringLiteral("Highlight into Claude: ") + HighlightModes::title(mode).toLower()
           + QStringLiteral(" (or hold ") + keysLabel + QStringLiteral("). Change the mode in the menu bar");
}

std::optional<QString> hint(const Access& a, const QString& keysLabel, const QString& permissionName)
{
    if (a.screen && a.accessibility)
        return std::nullopt;
    if (!a.settingsPanes)
        // An X11 session gives the screen; finding the chat app's box also needs the desktop's
        // accessibility.
        return a.screen ? keysLabel + QStringLiteral(" and paste need the desktop's accessibility")
                        : QStringLiteral("Highlight needs an X11 session");
    // With the screen granted and accessibility missing, this names the keys and the permission;
    // with both missing, only Screen Recording is named.
    QString text = a.screen ? keysLabel + QStringLiteral(" and paste need ") + permissionName
                            : QStringLiteral("Highlight needs Screen Recording");
    text += a.sentToSettings ? QStringLiteral(" \u00B7 Turned on? Reopen") : QStringLiteral(" \u00B7 Turn on");
    return text;
}

QString hintTip(const Access& a, const QString& appName)
{
    if (!a.settingsPanes)
        return a.screen ? QStringLiteral("The Welcome window says the one command that switches it on")
                        : QStringLiteral("Wayland and sessions without a display give no app the screen: log in to "
                                         "an X11 session to highlight");
    // Past this point the panes exist, and the text depends only on whether the user was already
    // sent there.
    if (!a.sentToSettings)
        return QStringLiteral("Opens System Settings");
    return QStringLiteral("Turned it on in System Settings? Click to reopen ") + appName
           + QStringLiteral(" so it counts");
}

// Accessibility is not needed to begin: the screen permission alone decides.
Action tileClick(const Access& a) { return a.screen ? Action::begin : Action::askScreen; }

Action hintClick(const Access& a)
{
    // Tested before the permissions, so after a trip to the settings a click reopens the app
    // instead of asking again.
    if (a.sentToSettings)
        return Action::reopen;
    return a.screen ? Action::askAccessibility : Action::askScreen;
}

} // namespace ScreenshotTile
