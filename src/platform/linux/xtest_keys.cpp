#include "platform/linux/xtest_keys.h"

#include "platform/linux/x11_connection.h"
#include "platform/linux/x11_keymap.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace platform::lnx {

namespace {
// The keys that hold each modifier, in the order they go down.
constexpr struct {
    quint64 flag;
    quint32 keysym;
} modifiers[] = {
    {ModifierFlag::command, 0xffe3}, // Control_L
    {ModifierFlag::control, 0xffeb}, // Super_L
    {ModifierFlag::option, 0xffe9},  // Alt_L
    {ModifierFlag::shift, 0xffe1},   // Shift_L
};
} // namespace

XTestKeys::XTestKeys(X11Connection& x) : x_(x), keymap_(X11Keymap::load(x)) {}

XTestKeys::~XTestKeys() = default;

void XTestKeys::fake(quint32 keysym, bool down)
{
    const auto key = keymap_->keyFor(keysym);
    if (!key)
        return;
    xcb_test_fake_input(x_.xcb(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(key->keycode), XCB_CURRENT_TIME,
                        XCB_NONE, 0, 0, 0);
}

bool XTestKeys::post(const KeyEvent& e)
{
    if (!keymap_)
        return false;
    const quint32 sym = KeyTable::keysym(e.macKeyCode);
    const auto key = sym ? keymap_->keyFor(sym) : std::nullopt;
    if (!key)
        return false;
    quint64 flags = e.flags;
    // A modifier key posted on its own carries its own flag; nothing more goes around it.
    if (KeyTable::modifierOf(e.macKeyCode))
        flags = 0;
    if (key->shifted)
        flags |= ModifierFlag::shift;
    if (e.down) {
        for (const auto& m : modifiers)
            if (flags & m.flag)
                fake(m.keysym, true);
        fake(sym, true);
    } else {
        fake(sym, false);
        for (auto it = std::rbegin(modifiers); it != std::rend(modifiers); ++it)
            if (flags & it->flag)
                fake(it->keysym, false);
    }
    x_.flush();
    return true;
}

} // namespace platform::lnx
