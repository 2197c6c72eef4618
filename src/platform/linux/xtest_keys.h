#pragma once
// Synthetic keys through XTest. The platform's key code becomes a keysym, the keysym a
// keycode of the server's map; modifiers are pressed around the key (⌘ is Control), so ⌘V
// is Ctrl+V, the paste of Linux applications.
#include "platform/keys.h"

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
    X11Connection& x_;
    std::unique_ptr<X11Keymap> keymap_;
};

} // namespace platform::lnx
