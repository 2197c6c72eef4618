/*
 * Sorts the X server's slave devices into XTest ones and ordinary keyboards, and reads which keys
 * are down, on one device or on the core keyboard. Ids gathered by read are what keysOf and held
 * expect; each call asks the server afresh, and nothing is cached between calls. A failed query
 * gives an empty result, nullopt or false, not an error.
 */
#include "platform/linux/x11/x11_input_devices.h"

#include "platform/linux/x11/x11_connection.h"

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace platform::lnx {

namespace {
template <typename T> using DeviceReply = std::unique_ptr<T, decltype(&std::free)>;
// xcb hands replies over as malloc'd memory, so free is the deleter; a null reply just makes an
// empty pointer, which the callers test.
template <typename T> DeviceReply<T> deviceReply(T* r) { return DeviceReply<T>(r, &std::free); }

// Each question here waits for a reply on our connection, during which xcb queues events out of
// the socket notifier's sight: they are handed out afterwards, however the question ends.
struct DeviceReplies {
    X11Connection& x;
    ~DeviceReplies() { x.afterReply(); }
};

bool hasProperty(X11Connection& x, int device, quint32 atom)
{
    auto r = deviceReply(
        xcb_input_xi_list_properties_reply(x.xcb(), xcb_input_xi_list_properties(x.xcb(), uint16_t(device)), nullptr));
    if (!r)
        return false;
    const xcb_atom_t* atoms = xcb_input_xi_list_properties_properties(r.get());
    for (int i = 0; i < xcb_input_xi_list_properties_properties_length(r.get()); ++i)
        if (atoms[i] == atom)
            return true;
    return false;
}
} // namespace

X11InputDevices X11InputDevices::read(X11Connection& x)
{
    // Declared before the reply, so destroyed after it: afterReply runs once on every return path,
    // when the per-device property queries are over too.
    const DeviceReplies replies{x};
    X11InputDevices out;
    if (!x.xinputOpcode())
        return out;
    const quint32 xtestAtom = x.atom("XTEST Device");
    auto r = deviceReply(
        xcb_input_xi_query_device_reply(x.xcb(), xcb_input_xi_query_device(x.xcb(), XCB_INPUT_DEVICE_ALL), nullptr));
    if (!r)
        return out;
    for (auto it = xcb_input_xi_query_device_infos_iterator(r.get()); it.rem; xcb_input_xi_device_info_next(&it)) {
        const xcb_input_xi_device_info_t* d = it.data;
        // A floating slave reaches no master, so no application sees its keys.
        const bool keyboard = d->type == XCB_INPUT_DEVICE_TYPE_SLAVE_KEYBOARD;
        if (!keyboard && d->type != XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER)
            continue;
        // Without the atom the property query is skipped and the device counts as ordinary. An
        // XTest pointer goes into xtest alone, an XTest keyboard into both XTest lists, and any
        // other pointer into none.
        if (xtestAtom && hasProperty(x, d->deviceid, xtestAtom)) {
            out.xtest.insert(d->deviceid);
            if (keyboard)
                out.xtestKeyboards.append(d->deviceid);
        } else if (keyboard) {
            out.keyboards.append(d->deviceid);
        }
    }
    return out;
}

std::optional<X11InputDevices::Keys> X11InputDevices::keysOf(X11Connection& x, int device)
{
    const DeviceReplies replies{x};
    auto r = deviceReply(
        xcb_input_query_device_state_reply(x.xcb(), xcb_input_query_device_state(x.xcb(), uint8_t(device)), nullptr));
    if (!r)
        return std::nullopt;
    // The reply holds class records of differing lengths, so only the iterator can step through
    // them. A device without a key class ends in nullopt, not in an empty bitmap.
    for (auto it = xcb_input_query_device_state_classes_iterator(r.get()); it.rem; xcb_input_input_state_next(&it)) {
        if (it.data->class_id != XCB_INPUT_INPUT_CLASS_KEY)
            continue;
        const auto* k = reinterpret_cast<const xcb_input_key_state_t*>(it.data);
        Keys keys{};
        std::memcpy(keys.data(), k->keys, keys.size());
        return keys;
    }
    return std::nullopt;
}

std::optional<X11InputDevices::Keys> X11InputDevices::coreKeys(X11Connection& x)
{
    const DeviceReplies replies{x};
    auto r = deviceReply(xcb_query_keymap_reply(x.xcb(), xcb_query_keymap(x.xcb()), nullptr));
    if (!r)
        return std::nullopt;
    Keys keys{};
    std::memcpy(keys.data(), r->keys, keys.size());
    return keys;
}

// Stops at the first device that holds the key. One whose state cannot be read counts as not
// holding it. Keycode 38, for example, is bit 6 of byte 4.
bool X11InputDevices::held(X11Connection& x, const QList<int>& devices, quint32 keycode)
{
    for (int d : devices)
        if (const std::optional<Keys> keys = keysOf(x, d); keys && down(*keys, keycode))
            return true;
    return false;
}

} // namespace platform::lnx
