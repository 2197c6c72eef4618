#pragma once
// Global monitors over XInput2 raw events on the root window: every key and button the user
// presses anywhere, read through the keyboard map into the platform's key codes, characters
// and flags. Nothing is delivered that goes to one of our own windows (the local monitors see
// those): X says where, the focus for keys and the window under the pointer for clicks, since
// Qt's idea of the active application lags behind a click into another app. Nothing that came
// through an XTest device is delivered either: that is synthetic input, ours (the paste's
// Ctrl+V) or another program's, never the user's. Local monitors are the shared event filter.
#include "platform/linux/x11/x11_input_devices.h"
#include "platform/monitors.h"

#include <QHash>
#include <memory>

namespace platform::lnx {

class X11Connection;
class X11Keymap;

class XInputMonitors final : public MonitorsBase {
public:
    explicit XInputMonitors(X11Connection& x);
    ~XInputMonitors() override;

protected:
    bool startGlobal(MonitorToken token, quint64 mask, std::function<void(const InputEvent&)> handler) override;
    void stopGlobal(MonitorToken token) override;

private:
    void select(bool on);
    void deliver(const InputEvent& e, quint64 bit, bool pointer);
    // The window an event goes to: the deepest one under the pointer for a click, the focus
    // window for keys (or the pointer's when the focus follows it).
    quint32 target(bool pointer);
    bool ours(quint32 window);
    struct Global {
        quint64 mask;
        std::function<void(const InputEvent&)> handler;
    };
    X11Connection& x_;
    std::unique_ptr<X11Keymap> keymap_;
    X11InputDevices devices_; // read again when devices come and go
    QHash<MonitorToken, Global> globals_;
    quint64 flags_ = 0;
    int listener_ = 0;
    // The last window judged, and whether it was ours: keys go to one window for long stretches.
    quint32 judged_ = 0;
    bool judgedOurs_ = false;
};

} // namespace platform::lnx
