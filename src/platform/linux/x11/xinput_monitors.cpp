#include "platform/linux/x11/xinput_monitors.h"

#include "platform/keys.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_keymap.h"

#include <QCoreApplication>
#include <QCursor>

#include <cstdlib>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

namespace platform::lnx {

XInputMonitors::XInputMonitors(X11Connection& x) : x_(x), keymap_(X11Keymap::load(x)) {}

XInputMonitors::~XInputMonitors()
{
    if (listener_)
        x_.unlisten(listener_);
}

void XInputMonitors::select(bool on)
{
    struct Mask {
        xcb_input_event_mask_t head;
        uint32_t bits;
    };
    // Raw input from the masters, which name the device each event came from, and the changes
    // of the device list, so a new XTest device is known as one.
    Mask masks[2];
    masks[0].head.deviceid = XCB_INPUT_DEVICE_ALL_MASTER;
    masks[0].head.mask_len = 1;
    masks[0].bits = on ? (XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE
                          | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS)
                       : 0;
    masks[1].head.deviceid = XCB_INPUT_DEVICE_ALL;
    masks[1].head.mask_len = 1;
    masks[1].bits = on ? XCB_INPUT_XI_EVENT_MASK_HIERARCHY : 0;
    xcb_input_xi_select_events(x_.xcb(), x_.root(), 2, &masks[0].head);
    x_.flush();
}

bool XInputMonitors::startGlobal(MonitorToken token, quint64 mask, std::function<void(const InputEvent&)> handler)
{
    if (!x_.xinputOpcode() || !keymap_) {
        qInfo("platform: global input monitors not available (the X server has no XInput 2)");
        return false;
    }
    globals_.insert(token, {mask, std::move(handler)});
    if (listener_)
        return true;
    select(true);
    devices_ = X11InputDevices::read(x_);
    const int opcode = x_.xinputOpcode();
    listener_ = x_.listen([this, opcode](const xcb_generic_event_t* e) {
        if ((e->response_type & 0x7f) != XCB_GE_GENERIC)
            return;
        const auto* ge = reinterpret_cast<const xcb_ge_generic_event_t*>(e);
        if (ge->extension != opcode)
            return;
        if (ge->event_type == XCB_INPUT_HIERARCHY) {
            devices_ = X11InputDevices::read(x_);
            return;
        }
        const NsPoint where = nsFromQt(QPointF(QCursor::pos()), primaryGeometry());
        if (ge->event_type == XCB_INPUT_RAW_BUTTON_PRESS) {
            const auto* b = reinterpret_cast<const xcb_input_raw_button_press_event_t*>(e);
            if (b->detail != 1 || devices_.xtest.contains(b->sourceid))
                return;
            InputEvent ev;
            ev.type = InputEvent::leftMouseDown;
            ev.flags = flags_;
            ev.location = where;
            deliver(ev, InputMask::leftMouseDown, true);
            return;
        }
        if (ge->event_type != XCB_INPUT_RAW_KEY_PRESS && ge->event_type != XCB_INPUT_RAW_KEY_RELEASE)
            return;
        const auto* k = reinterpret_cast<const xcb_input_raw_key_press_event_t*>(e);
        // Synthetic keys are not the user's: they neither count as typing nor move the
        // keyboard state the user's next key is read with.
        if (devices_.xtest.contains(k->sourceid))
            return;
        const bool down = ge->event_type == XCB_INPUT_RAW_KEY_PRESS;
        const quint32 sym = keymap_->plainKeysym(k->detail);
        const QString typed = keymap_->press(k->detail, down);
        const std::optional<int> code = KeyTable::fromKeysym(sym);
        if (!code)
            return;
        InputEvent ev;
        ev.keyCode = *code;
        ev.location = where;
        if (const quint64 m = KeyTable::modifierOf(*code)) {
            const quint64 before = flags_;
            flags_ = down ? (flags_ | m) : (flags_ & ~m);
            if (flags_ == before)
                return;
            ev.type = InputEvent::flagsChanged;
            ev.flags = flags_;
            deliver(ev, InputMask::flagsChanged, false);
            return;
        }
        if (!down)
            return;
        ev.type = InputEvent::keyDown;
        ev.flags = flags_;
        ev.charactersIgnoringModifiers = KeyTable::characters(*code, 0);
        ev.characters = KeyTable::characters(*code, flags_);
        if (ev.characters.isEmpty() && !typed.isEmpty() && typed.at(0).isPrint())
            ev.characters = ev.charactersIgnoringModifiers = typed;
        deliver(ev, InputMask::keyDown, false);
    });
    return true;
}

void XInputMonitors::stopGlobal(MonitorToken token)
{
    globals_.remove(token);
    if (globals_.isEmpty() && listener_) {
        x_.unlisten(listener_);
        listener_ = 0;
        select(false);
    }
}

quint32 XInputMonitors::target(bool pointer)
{
    if (!pointer) {
        const quint32 focus = x_.inputFocus();
        // None and PointerRoot: keys go to the window under the pointer.
        if (focus > XCB_INPUT_FOCUS_POINTER_ROOT)
            return focus;
    }
    xcb_connection_t* c = x_.xcb();
    quint32 at = x_.root();
    // Frames of a window manager and client windows nest a few levels deep at most.
    for (int depth = 0; depth < 16; ++depth) {
        xcb_query_pointer_reply_t* r = xcb_query_pointer_reply(c, xcb_query_pointer(c, at), nullptr);
        const quint32 child = r ? r->child : 0;
        std::free(r);
        if (!child)
            break;
        at = child;
    }
    x_.afterReply();
    return at == x_.root() ? 0 : at;
}

bool XInputMonitors::ours(quint32 window)
{
    if (!window)
        return false;
    if (window != judged_) {
        judged_ = window;
        judgedOurs_ = x_.pidOf(window) == QCoreApplication::applicationPid();
    }
    return judgedOurs_;
}

void XInputMonitors::deliver(const InputEvent& e, quint64 bit, bool pointer)
{
    bool wanted = false;
    for (const Global& g : std::as_const(globals_))
        wanted = wanted || (g.mask & bit);
    // Our own windows' input belongs to the local monitors.
    if (!wanted || ours(target(pointer)))
        return;
    const QList<Global> all = globals_.values();
    for (const Global& g : all)
        if ((g.mask & bit) && g.handler)
            g.handler(e);
}

} // namespace platform::lnx
