#pragma once
// Global monitors over XInput2 raw events on the root window: every key and button the user
// presses anywhere, read through the keyboard map into the platform's key codes, characters
// and flags. Nothing is delivered while one of our own windows is active (the local monitors
// see those), and nothing that came through an XTest device: that is synthetic input, ours
// (the paste's Ctrl+V) or another program's, never the user's. Local monitors are the shared
// event filter.
#include "platform/linux/x11_input_devices.h"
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
    void deliver(const InputEvent& e, quint64 bit);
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
};

} // namespace platform::lnx
