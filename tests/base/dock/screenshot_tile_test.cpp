// The Highlight tile: its symbol and tooltip by mode, the permission hint and what clicks ask.
#include "base/dock/screenshot_tile.h"

#include <gtest/gtest.h>

using ScreenshotTile::Access;
using ScreenshotTile::Action;

// The keys' text is passed in and placed in the tooltip; between the modes just the symbol and the
// middle phrase differ.
TEST(ScreenshotTile, SymbolAndTooltipFollowTheMode)
{
    EXPECT_EQ(ScreenshotTile::symbol(HighlightMode::area), "camera.viewfinder");
    EXPECT_EQ(ScreenshotTile::symbol(HighlightMode::draw), "pencil.tip.crop.circle");
    EXPECT_EQ(ScreenshotTile::tooltip(HighlightMode::area, "⌃⌥"),
              "Highlight into Claude: select area (or hold ⌃⌥). Change the mode in the menu bar");
    EXPECT_EQ(ScreenshotTile::tooltip(HighlightMode::draw, "⌃⌥"),
              "Highlight into Claude: draw to highlight (or hold ⌃⌥). Change the mode in the menu bar");
}

TEST(ScreenshotTile, TheHintAndWhatEachClickAsksFor)
{
    // The braces of Access hold screen, accessibility and sentToSettings, in that order. A missing
    // screen permission comes first: with both missing, the hint speaks of Screen Recording alone.
    // Having been sent to the settings changes the hint's ending and its click from asking to
    // reopening.
    const struct {
        Access access;
        std::optional<QString> hint;
        Action tile, onHint;
    } cases[] = {
        {{true, true, false}, std::nullopt, Action::begin, Action::askAccessibility},
        {{false, true, false},
         QStringLiteral("Highlight needs Screen Recording \u00B7 Turn on"),
         Action::askScreen,
         Action::askScreen},
        {{false, false, false},
         QStringLiteral("Highlight needs Screen Recording \u00B7 Turn on"),
         Action::askScreen,
         Action::askScreen},
        {{true, false, false},
         QStringLiteral("⌃⌥ and paste need Accessibility \u00B7 Turn on"),
         Action::begin,
         Action::askAccessibility},
        {{true, false, true},
         QStringLiteral("⌃⌥ and paste need Accessibility \u00B7 Turned on? Reopen"),
         Action::begin,
         Action::reopen},
        {{false, true, true},
         QStringLiteral("Highlight needs Screen Recording \u00B7 Turned on? Reopen"),
         Action::askScreen,
         Action::reopen},
    };
    for (const auto& c : cases) {
        const auto& a = c.access;
        EXPECT_EQ(ScreenshotTile::hint(a, "⌃⌥", "Accessibility"), c.hint) << a.screen << a.accessibility;
        // The tile's own click depends on the screen permission alone. Without accessibility it
        // still begins, and after a visit to the settings it still asks for the screen, while the
        // hint offers to reopen.
        EXPECT_EQ(ScreenshotTile::tileClick(a), c.tile) << a.screen << a.accessibility;
        // With both permissions granted there is no hint to click, so the onHint value in that row
        // is a filler and is not checked.
        if (c.hint) {
            EXPECT_EQ(ScreenshotTile::hintClick(a), c.onHint) << a.screen << a.accessibility << a.sentToSettings;
        }
    }
    // The permission's name comes from the caller and is used as given, so the hint can match
    // whatever the system's settings call it.
    EXPECT_EQ(ScreenshotTile::hint({true, false, false}, "⌃⌥", "Device Control and Data Access"),
              QStringLiteral("⌃⌥ and paste need Device Control and Data Access \u00B7 Turn on"));
    // The tip follows sentToSettings: before the visit it says where the click leads, afterwards
    // that it reopens the app, by the name passed in.
    EXPECT_EQ(ScreenshotTile::hintTip({false, true, false}, "Zephle"), "Opens System Settings");
    EXPECT_EQ(ScreenshotTile::hintTip({false, true, true}, "Zephle"),
              "Turned it on in System Settings? Click to reopen Zephle so it counts");
}

TEST(ScreenshotTile, WithoutSettingsPanesTheHintNamesTheSessionAndNoPane)
{
    // Linux: the session grants both or neither, and there is no pane to be sent to.
    const ScreenshotTile::Access none{false, false, false, false};
    // The fourth field, false here, says there are no settings panes. Both permissions are
    // missing, and again the screen is named first, but the text has no "Turn on" ending because a
    // click could not lead anywhere.
    EXPECT_EQ(ScreenshotTile::hint(none, "⌃⌥", "Accessibility"), QStringLiteral("Highlight needs an X11 session"));
    EXPECT_EQ(ScreenshotTile::hintTip(none, "Zephle"),
              "Wayland and sessions without a display give no app the screen: log in to an X11 session to highlight");
    // Without panes, too, a session that grants both shows no hint.
    EXPECT_EQ(ScreenshotTile::hint({true, true, false, false}, "⌃⌥", "Accessibility"), std::nullopt);
    // X11 without the desktop's accessibility: the screen is there, other apps' controls are not.
    EXPECT_EQ(ScreenshotTile::hint({true, false, false, false}, "⌃⌥", "Accessibility"),
              QStringLiteral("⌃⌥ and paste need the desktop's accessibility"));
    // The tip has to tell the two shortages apart, since their remedies differ: another session
    // for the screen, a command for accessibility.
    EXPECT_EQ(ScreenshotTile::hintTip({true, false, false, false}, "Zephle"),
              "The Welcome window says the one command that switches it on");
}
