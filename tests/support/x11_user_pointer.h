#pragma once
// A person's mouse on a real X server: button presses on the server's own pointer device
// (XInput's device events through XTest), so that a watch of the user's clicks, which leaves
// every program's synthetic input out, sees them as a person's.
#include "platform/linux/x11/x11_connection.h"

#include <QPoint>
#include <QString>

#include <xcb/xinput.h>
#include <xcb/xtest.h>

#include <cstdlib>

namespace x11test {

class UserPointer {
public:
    explicit UserPointer(platform::lnx::X11Connection& x) : x_(x), device_(slavePointer(x)) {}
    // Why it cannot click; empty when it can.
    QString problem() const
    {
        return device_ < 0 ? QStringLiteral("the X server has no pointer device besides XTest's") : QString();
    }
    // Moves to `at` on the root and clicks the first button there.
    bool click(QPoint at)
    {
        xcb_connection_t* c = x_.xcb();
        const xcb_query_extension_reply_t* xi = xcb_get_extension_data(c, &xcb_input_id);
        if (device_ < 0 || !xi || !xi->present)
            return false;
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, x_.root(), qint16(at.x()), qint16(at.y()), 0);
        // XInput 1's DeviceButtonPress and DeviceButtonRelease are its fourth and fifth events.
        bool sent = true;
        for (const uint8_t offset : {uint8_t(3), uint8_t(4)}) {
            xcb_generic_error_t* error
                = xcb_request_check(c, xcb_test_fake_input_checked(c, uint8_t(xi->first_event + offset), 1,
                                                                   XCB_CURRENT_TIME, XCB_NONE, 0, 0, uint8_t(device_)));
            sent = sent && !error;
            std::free(error);
        }
        x_.afterReply();
        return sent;
    }

private:
    // The first slave pointer that is not XTest's.
    static int slavePointer(platform::lnx::X11Connection& x)
    {
        xcb_connection_t* c = x.xcb();
        auto* reply = xcb_input_xi_query_device_reply(c, xcb_input_xi_query_device(c, XCB_INPUT_DEVICE_ALL), nullptr);
        int found = -1;
        if (reply) {
            for (auto it = xcb_input_xi_query_device_infos_iterator(reply); it.rem && found < 0;
                 xcb_input_xi_device_info_next(&it)) {
                const QString name = QString::fromUtf8(xcb_input_xi_device_info_name(it.data),
                                                       xcb_input_xi_device_info_name_length(it.data));
                if (it.data->type == XCB_INPUT_DEVICE_TYPE_SLAVE_POINTER && !name.contains(QLatin1String("XTEST")))
                    found = it.data->deviceid;
            }
            std::free(reply);
        }
        return found;
    }

    platform::lnx::X11Connection& x_;
    int device_;
};

} // namespace x11test
