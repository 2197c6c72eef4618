#include "platform/linux/x11/xtest_keys.h"

#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_input_devices.h"
#include "platform/linux/x11/x11_keymap.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

namespace platform::lnx {

namespace {

// The keys that change what another key types or means; Caps Lock and Num Lock are states the
// user set, not keys held.
bool modifierKeysym(quint32 sym)
{
    switch (sym) {
    case 0xffe1: // Shift_L
    case 0xffe2: // Shift_R
    case 0xffe3: // Control_L
    case 0xffe4: // Control_R
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
    case 0xffe9: // Alt_L
    case 0xffea: // Alt_R
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
    case 0xffed: // Hyper_L
    case 0xffee: // Hyper_R
    case 0xfe03: // ISO_Level3_Shift
    case 0xfe11: // ISO_Level5_Shift
    case 0xff7e: // Mode_switch
        return true;
    default:
        return false;
    }
}
} // namespace

XTestKeys::XTestKeys(X11Connection& x) : x_(x), keymap_(X11Keymap::load(x)) {}

XTestKeys::~XTestKeys() = default;

void XTestKeys::fake(quint32 keysym, bool down)
{
    if (const auto key = keymap_->keyFor(keysym))
        fakeCode(key->keycode, down);
}

void XTestKeys::fakeCode(quint32 keycode, bool down)
{
    xcb_test_fake_input(x_.xcb(), down ? XCB_KEY_PRESS : XCB_KEY_RELEASE, uint8_t(keycode), XCB_CURRENT_TIME, XCB_NONE,
                        0, 0, 0);
}

void XTestKeys::liftHeld()
{
    const std::optional<X11InputDevices::Keys> core = X11InputDevices::coreKeys(x_);
    if (!core)
        return;
    // A key pressed again through XTest stays down on the XTest keyboard after the user let it
    // go; a later press of it there would count as a repeat and be dropped, so it goes up too.
    X11InputDevices::Keys stale{};
    const X11InputDevices devices = X11InputDevices::read(x_);
    for (int d : devices.xtestKeyboards)
        if (const auto keys = X11InputDevices::keysOf(x_, d))
            for (size_t i = 0; i < stale.size(); ++i)
                stale[i] |= (*keys)[i];
    for (quint32 code = 8; code < 256; ++code) {
        if (posted_.contains(code))
            continue;
        const bool held = X11InputDevices::down(*core, code) && modifierKeysym(keymap_->plainKeysym(code));
        if (!held && !X11InputDevices::down(stale, code))
            continue;
        fakeCode(code, false);
        if (held && !lifted_.contains(code))
            lifted_.append(code);
    }
}

void XTestKeys::restoreHeld()
{
    if (lifted_.isEmpty())
        return;
    const X11InputDevices devices = X11InputDevices::read(x_);
    for (quint32 code : std::as_const(lifted_))
        if (X11InputDevices::held(x_, devices.keyboards, code))
            fakeCode(code, true);
    lifted_.clear();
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
    // A modifier key posted on its own is a key of its own: nothing is lifted around it, and
    // it stays down until it is posted up.
    const bool lifting = !KeyTable::modifierOf(e.macKeyCode);
    if (!lifting) {
        posted_.removeAll(key->keycode);
        if (e.down)
            posted_.append(key->keycode);
    }
    if (e.down) {
        if (lifting)
            liftHeld();
        for (const quint32 m : KeyTable::modifierKeysyms(flags))
            fake(m, true);
        fake(sym, true);
    } else {
        fake(sym, false);
        const QList<quint32> held = KeyTable::modifierKeysyms(flags);
        for (auto it = held.crbegin(); it != held.crend(); ++it)
            fake(*it, false);
        if (lifting)
            restoreHeld();
    }
    x_.flush();
    return true;
}

} // namespace platform::lnx
