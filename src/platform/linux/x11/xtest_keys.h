#pragma once
// Synthetic keys through XTest. The platform's key code becomes a keysym, the keysym a
// keycode of the server's map; modifiers are pressed around the key (⌘ is Control), so ⌘V
// is Ctrl+V, the paste of Linux applications. Modifiers the user still holds (the keys of the
// shortcut that led here, say) are released before a key and pressed again after it while the
// user's keyboard still holds them, so Ctrl+V never arrives as Ctrl+Alt+V.
#include "platform/keys.h"

#include <QList>
#include <memory>

namespace platform::lnx {

class X11Connection;
class X11Keymap;

class XTestKeys final : public Keys {
public:
    explicit XTestKeys(X11Connection& x);
    ~XTestKeys() override;
    bool post(const KeyEvent& event) override;

private:
    void fake(quint32 keysym, bool down);
    void fakeCode(quint32 keycode, bool down);
    // Before a key goes down: releases every modifier key held, and every key the XTest
    // keyboard still holds from an earlier press again.
    void liftHeld();
    // After it came up: presses again what the user's keyboard still holds.
    void restoreHeld();
    X11Connection& x_;
    std::unique_ptr<X11Keymap> keymap_;
    QList<quint32> lifted_;
    QList<quint32> posted_; // modifier keys posted down on their own and not yet up
};

} // namespace platform::lnx
