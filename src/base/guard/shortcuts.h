#pragma once
// Escape (and Ctrl+W, the Linux desktop's close key) closes the key window: the rule the application-wide key monitor applies to every
// key-down of this application before it reaches a window. Keys and modifiers are in the
// platform's terms (virtual key codes, modifier flag bits); the monitor translates at its edge.
// The monitor itself is gui::EscapeCloser::install(), which the Dock overlay calls first when it
// builds its panel.
#include <QtGlobal>
#include <optional>

namespace Shortcuts {

inline constexpr int escapeKeyCode = 53;
inline constexpr int wKeyCode = 13;
inline constexpr quint64 shiftFlag = 0x20000;
inline constexpr quint64 controlFlag = 0x40000;
inline constexpr quint64 optionFlag = 0x80000;
inline constexpr quint64 commandFlag = 0x100000;

struct KeyWindow {
    bool titled = false;   // has a title bar
    bool closable = false; // has a close button
};

// Whether the key-down closes the key window (and is swallowed): Escape with none of Control,
// Option and Command held (Shift and the rest do not matter), or W with Command alone (Ctrl+W on
// a Linux keyboard; Shift, Option or Control with it make another shortcut), while the key
// window has both a title bar and a close button. Otherwise the event goes on unchanged.
bool closesKeyWindow(int keyCode, quint64 flags, const std::optional<KeyWindow>& keyWindow);

} // namespace Shortcuts
