#pragma once
// The system's named sounds ("Pop") and its alert beep; fire and forget, silent without audio.
#include <QString>

namespace platform {

class Sounds {
public:
    virtual ~Sounds() = default;
    virtual void play(const QString& name) = 0;
    virtual void beep() = 0;
};

} // namespace platform
