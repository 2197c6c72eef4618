#pragma once
// A person at the keyboard of a real X server: keys pressed on the server's own keyboard
// device (XInput's device events through XTest), so that they come from that keyboard, as a
// person's keys do, and not from an XTest device, as every program's synthetic keys do.
#include "platform/keys.h"
#include "platform/linux/x11/x11_connection.h"
#include "platform/linux/x11/x11_input_devices.h"
#include "platform/linux/x11/x11_keymap.h"

#include <QCoreApplication>
#include <QString>

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>
#include <memory>

namespace x11test {

class UserKeyboard {
public:
    explicit UserKeyboard(platform::lnx::X11Connection& x)
        : x_(x),
          keymap_(platform::lnx::X11Keymap::load(x)),
          device_(platform::lnx::X11InputDevices::read(x).keyboards.value(0, -1))
    {
    }
    // Why it cannot type; empty when it can.
    QString problem() const
    {
        if (device_ < 0)
            return QStringLiteral("the X server has no keyboard device besides XTest's");
        return keymap_ ? QString() : QStringLiteral("the X server's keyboard map cannot be read");
    }
    int device() const { return device_; }
    std::optional<quint32> keycode(quint32 keysym) const
    {
        const auto key = keymap_ ? keymap_->keyFor(keysym) : std::nullopt;
        return key ? std::optional(key->keycode) : std::nullopt;
    }
    // One key of the server's map down or up; false when it has none for the keysym.
    bool key(quint32 keysym, bool down)
    {
        const std::optional<quint32> code = keycode(keysym);
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(x_.xcb(), &xcb_input_id);
        if (!code || !xi || !xi->present)
            return false;
        // XInput 1's DeviceKeyPress and DeviceKeyRelease follow its first event.
        const uint8_t type = uint8_t(xi->first_event + (down ? 1 : 2));
        xcb_generic_error_t* error
            = xcb_request_check(x_.xcb(), xcb_test_fake_input_checked(x_.xcb(), type, uint8_t(*code), XCB_CURRENT_TIME,
                                                                      XCB_NONE, 0, 0, uint8_t(device_)));
        x_.afterReply(); // the events queued while waiting are handed out
        const bool sent = !error;
        std::free(error);
        return sent;
    }
    // Types `text` key by key, with Shift where a character needs it.
    bool type(const QString& text)
    {
        for (QChar ch : text) {
            const std::optional<platform::KeyTable::Typed> k = platform::KeyTable::forCharacter(ch);
            if (!k)
                return false;
            const quint32 sym = platform::KeyTable::keysym(k->macKeyCode);
            if (k->shift && !key(shiftL, true))
                return false;
            if (!key(sym, true) || !key(sym, false))
                return false;
            if (k->shift && !key(shiftL, false))
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 30);
        }
        return true;
    }

    static constexpr quint32 shiftL = 0xffe1;
    static constexpr quint32 altL = 0xffe9;

private:
    platform::lnx::X11Connection& x_;
    std::unique_ptr<platform::lnx::X11Keymap> keymap_;
    int device_;
};

} // namespace x11test
