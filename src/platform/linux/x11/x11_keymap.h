#pragma once
// The keyboard map of the X server, through xkbcommon: which keycode types a keysym (and at
// which shift level), and what a pressed key means with the modifiers held.
#include <QString>
#include <memory>
#include <optional>

struct xkb_context;
struct xkb_keymap;
struct xkb_state;

namespace platform::lnx {

class X11Connection;

class X11Keymap {
public:
    // None when the server's map cannot be read.
    static std::unique_ptr<X11Keymap> load(X11Connection& x);
    ~X11Keymap();

    struct Key {
        quint32 keycode = 0;
        bool shifted = false;
    };
    std::optional<Key> keyFor(quint32 keysym) const;
    // The key's symbol without modifiers.
    quint32 plainKeysym(quint32 keycode) const;
    // Follows presses and releases, and answers what a press types.
    QString press(quint32 keycode, bool down);

private:
    X11Keymap() = default;
    xkb_context* context_ = nullptr;
    xkb_keymap* keymap_ = nullptr;
    xkb_state* state_ = nullptr;
};

} // namespace platform::lnx
