/*
 * Runs a table of key code, modifier flags and key window through closesKeyWindow and compares
 * each answer with the expected one, so covering another combination means adding a row. The
 * window is passed as a plain value, or as nullopt when no window is key, so no real window has to
 * exist. A failure prints the name of its row.
 */
#include "base/guard/shortcuts.h"

#include <gtest/gtest.h>

using namespace Shortcuts;

TEST(Shortcuts, EscapeAndCommandWCloseOnlyTitledClosableKeyWindows)
{
    const KeyWindow settings{true, true};
    // The third row sets these three flags together on escape and the window still closes, whereas
    // command, option or control added to escape keeps it open. Command+W likewise still closes
    // with caps lock on.
    const quint64 capsLock = 0x10000, fn = 0x800000, keypad = 0x200000;
    const struct {
        const char* name;
        int key;
        quint64 flags;
        std::optional<KeyWindow> window;
        bool closes;
    } cases[] = {
        {"escape", escapeKeyCode, 0, settings, true},
        {"shift escape", escapeKeyCode, shiftFlag, settings, true},
        {"caps lock, fn and keypad do not matter", escapeKeyCode, capsLock | fn | keypad, settings, true},
        {"command escape", escapeKeyCode, commandFlag, settings, false},
        {"option escape", escapeKeyCode, optionFlag, settings, false},
        {"control escape", escapeKeyCode, controlFlag, settings, false},
        {"shift command escape", escapeKeyCode, shiftFlag | commandFlag, settings, false},
        {"borderless panel", escapeKeyCode, 0, KeyWindow{false, false}, false},
        {"titled without close button", escapeKeyCode, 0, KeyWindow{true, false}, false},
        {"close button without title bar", escapeKeyCode, 0, KeyWindow{false, true}, false},
        {"no key window", escapeKeyCode, 0, std::nullopt, false},
        {"return", 36, 0, settings, false},
        {"command w (Ctrl+W)", wKeyCode, commandFlag, settings, true},
        {"command w with caps lock", wKeyCode, commandFlag | capsLock, settings, true},
        {"plain w is typing", wKeyCode, 0, settings, false},
        {"shift command w is another shortcut", wKeyCode, shiftFlag | commandFlag, settings, false},
        {"option command w", wKeyCode, optionFlag | commandFlag, settings, false},
        {"control w (Meta+W)", wKeyCode, controlFlag, settings, false},
        {"command w in a borderless panel", wKeyCode, commandFlag, KeyWindow{false, false}, false},
        {"command w without a key window", wKeyCode, commandFlag, std::nullopt, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(closesKeyWindow(c.key, c.flags, c.window), c.closes) << c.name;
}
