/*
 * Loads the core keyboard's keymap from the X server into xkbcommon objects and answers lookups
 * from them. keyFor and plainKeysym read the fixed map, while press also advances a modifier
 * state, so it must be given key events in the order they happen. After load the lookups need no
 * further talk with the server.
 */
#include "platform/linux/x11/x11_keymap.h"

#include "platform/linux/x11/x11_connection.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace platform::lnx {

std::unique_ptr<X11Keymap> X11Keymap::load(X11Connection& x)
{
    // The keymap is read through replies on our connection, however the reading ends.
    struct AfterReplies {
        X11Connection& x;
        ~AfterReplies() { x.afterReply(); }
    } afterReplies{x};
    std::uint16_t major = 0, minor = 0;
    std::uint8_t event = 0, error = 0;
    // The XKB extension has to be set up on this connection before the device and keymap calls
    // below can work.
    if (!xkb_x11_setup_xkb_extension(x.xcb(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                     XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, &major, &minor, &event, &error))
        return nullptr;
    // Owned from the start, so an early return frees whatever has been created so far; plain new
    // because the constructor is private.
    std::unique_ptr<X11Keymap> m(new X11Keymap);
    m->context_ = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const int32_t device = xkb_x11_get_core_keyboard_device_id(x.xcb());
    if (!m->context_ || device < 0)
        return nullptr;
    m->keymap_ = xkb_x11_keymap_new_from_device(m->context_, x.xcb(), device, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!m->keymap_)
        return nullptr;
    m->state_ = xkb_state_new(m->keymap_);
    return m->state_ ? std::move(m) : nullptr;
}

X11Keymap::~X11Keymap()
{
    if (state_)
        xkb_state_unref(state_);
    if (keymap_)
        xkb_keymap_unref(keymap_);
    if (context_)
        xkb_context_unref(context_);
}

// Searches all keycodes unshifted before trying any shifted, so a key that needs no Shift wins.
// Only the first layout is searched. On a US layout "a" is found at level 0, and "A" at level 1
// with shifted set.
std::optional<X11Keymap::Key> X11Keymap::keyFor(quint32 keysym) const
{
    const xkb_keycode_t lo = xkb_keymap_min_keycode(keymap_), hi = xkb_keymap_max_keycode(keymap_);
    for (int level = 0; level < 2; ++level)
        for (xkb_keycode_t kc = lo; kc <= hi; ++kc) {
            const xkb_keysym_t* syms = nullptr;
            const int n = xkb_keymap_key_get_syms_by_level(keymap_, kc, 0, xkb_level_index_t(level), &syms);
            for (int i = 0; i < n; ++i)
                if (syms[i] == keysym)
                    return Key{kc, level == 1};
        }
    return std::nullopt;
}

quint32 X11Keymap::plainKeysym(quint32 keycode) const
{
    const xkb_keysym_t* syms = nullptr;
    const int n = xkb_keymap_key_get_syms_by_level(keymap_, keycode, 0, 0, &syms);
    return n > 0 ? syms[0] : 0;
}

QString X11Keymap::press(quint32 keycode, bool down)
{
    QString text;
    if (down) {
        char buffer[64];
        // Read before the state is updated, so the text reflects the modifiers held before this
        // press.
        const int n = xkb_state_key_get_utf8(state_, keycode, buffer, sizeof buffer);
        // n is the full length needed and can exceed what was written: with n = 70 only 63 bytes
        // and the terminator are in the buffer.
        if (n > 0)
            text = QString::fromUtf8(buffer, std::min<int>(n, int(sizeof buffer) - 1));
    }
    // Releases must come through here as well, or a modifier would stay down in the state and
    // alter later text.
    xkb_state_update_key(state_, keycode, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    return text;
}

} // namespace platform::lnx
