#pragma once
// The default input device through Qt Multimedia's QAudioSource. It records 16 kHz mono floats
// where the device offers them, else the device's preferred format, mixed down and resampled.
#include "platform/microphone.h"

#include <memory>

namespace platform::lnx {

struct QtMicrophoneParts;

class QtMicrophone final : public Microphone {
public:
    QtMicrophone();
    ~QtMicrophone() override;
    bool present() const override;
    bool formatSupported() const override;
    bool start(Chunk chunk, QString* error) override;
    void stop() override;
    bool running() const override;

private:
    std::unique_ptr<QtMicrophoneParts> parts_;
};

} // namespace platform::lnx
