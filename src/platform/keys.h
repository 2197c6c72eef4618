#pragma once
// Synthetic keys in the platform's terms: virtual key codes of the ANSI layout and the
// modifier flag bits, so "⌘V" is key 9 with 0x100000 everywhere. The tables here are the one
// translation between those codes, characters and X keysyms.
#include <QList>
#include <QString>
#include <atomic>
#include <optional>

namespace platform {

namespace MacKey {
inline constexpr int a = 0, s = 1, d = 2, f = 3, h = 4, g = 5, z = 6, x = 7, c = 8, v = 9, b = 11, q = 12, w = 13,
                     e = 14, r = 15, y = 16, t = 17, o = 31, u = 32, i = 34, p = 35, l = 37, j = 38, k = 40, n = 45,
                     m = 46;
inline constexpr int returnKey = 36, tab = 48, space = 49, deleteKey = 51, escape = 53, rightCommand = 54, command = 55,
                     shift = 56, capsLock = 57, option = 58, control = 59, rightShift = 60, rightOption = 61,
                     rightControl = 62, function = 63, keypadEnter = 76, forwardDelete = 117, home = 115, pageUp = 116,
                     end = 119, pageDown = 121, left = 123, right = 124, down = 125, up = 126;
} // namespace MacKey

namespace ModifierFlag {
inline constexpr quint64 capsLock = 0x10000;
inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;
inline constexpr quint64 function = 0x800000;
// Device bits: which side was pressed.
inline constexpr quint64 leftControl = 0x1, leftShift = 0x2, rightShift = 0x4, leftCommand = 0x8, rightCommand = 0x10,
                         leftOption = 0x20, rightOption = 0x40, rightControl = 0x2000;
// The device-independent part.
inline constexpr quint64 independentMask = 0xffff0000;
} // namespace ModifierFlag

struct KeyEvent {
    int macKeyCode = 0;
    quint64 flags = 0;
    bool down = true;
    bool operator==(const KeyEvent&) const = default;
};

class Keys {
public:
    virtual ~Keys() = default;
    // Posts one key event as if typed; false when the platform does not allow it.
    virtual bool post(const KeyEvent& event) = 0;
    // Whether a posted key reaches the app in front as typed, with nothing for the user to
    // approve (X11). Where not (a Wayland session: only through a portal the user approves, if
    // at all), the paste route puts text into a box through its accessibility first.
    virtual bool reachesApps() const { return true; }
};

namespace KeyTable {
// The X keysym of a key code (unshifted); 0 when unknown.
quint32 keysym(int macKeyCode);
// The key code of a keysym, shifted or not; none when the layout has no such key.
std::optional<int> fromKeysym(quint32 keysym);
// The modifier flag a modifier key sets (⌘ is Control on Linux), 0 for other keys.
quint64 modifierOf(int macKeyCode);
// The keysyms of the keys that hold the modifiers of `flags`, in the order they go down (⌘
// Control_L, ⌃ Super_L, ⌥ Alt_L, ⇧ Shift_L); they come up in the reverse order.
QList<quint32> modifierKeysyms(quint64 flags);
// What the key types, as the platform gives a key event's characters: printable keys with
// ⇧ applied, control characters for Return, Tab, Delete and Esc, function and arrow keys in
// U+F700–U+F8FF. Empty for modifiers.
QString characters(int macKeyCode, quint64 flags);
// The key that types `ch` on the ANSI layout, and whether ⇧ is needed.
struct Typed {
    int macKeyCode = 0;
    bool shift = false;
};
std::optional<Typed> forCharacter(QChar ch);
} // namespace KeyTable

// Without a way to post: refused, said once.
class NoKeys final : public Keys {
public:
    explicit NoKeys(QString why) : why_(std::move(why)) {}
    bool post(const KeyEvent& event) override;
    bool reachesApps() const override { return false; }

private:
    QString why_;
    std::atomic_flag told_;
};

} // namespace platform
