#pragma once
// The X server's input devices as our key watch and our synthetic keys need them. Every
// client's synthetic input (XTest) comes through the XTest devices, a keyboard and a pointer
// beside each master, which carry the "XTEST Device" property; a person's keys come through
// the other slave keyboards.
#include <QList>
#include <QSet>
#include <QtGlobal>
#include <array>
#include <optional>

namespace platform::lnx {

class X11Connection;

struct X11InputDevices {
    QSet<int> xtest;           // every XTest device, keyboards and pointers
    QList<int> xtestKeyboards; // of those, the keyboards
    QList<int> keyboards;      // a person's: the slave keyboards that are not XTest's

    // The devices now; empty without XInput 2.
    static X11InputDevices read(X11Connection& x);

    // One bit per keycode, as the server reports keys down.
    using Keys = std::array<quint8, 32>;
    static bool down(const Keys& keys, quint32 keycode)
    {
        return keycode < 256 && (keys[keycode / 8] >> (keycode % 8)) & 1;
    }
    // The keys one device holds down; none when its state cannot be read.
    static std::optional<Keys> keysOf(X11Connection& x, int device);
    // The core keyboard's keys down: what applications see held.
    static std::optional<Keys> coreKeys(X11Connection& x);
    // Whether any of these devices holds the key down.
    static bool held(X11Connection& x, const QList<int>& devices, quint32 keycode);
};

} // namespace platform::lnx
