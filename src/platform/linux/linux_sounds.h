#pragma once
// "Pop" is a short tone we make ourselves (no system sound ships with Linux), played through
// paplay or aplay when one is installed; the beep is the X bell. Both are silent otherwise.
#include "platform/sounds.h"

#include <QString>
#include <functional>

namespace platform::lnx {

class LinuxSounds final : public Sounds {
public:
    // `bell` rings the display's bell; without it the beep is silent.
    explicit LinuxSounds(std::function<void()> bell = {});
    void play(const QString& name) override;
    void beep() override;

    // A 16-bit mono WAV of a short decaying tone.
    static QByteArray popWave();

private:
    QString popFile();
    std::function<void()> bell_;
    QString popPath_;
};

} // namespace platform::lnx
