#pragma once
// Sound files played through Qt Multimedia on the default output device. Without a device, or
// when the file does not play, the playback ends at once rather than waiting for nothing.
#include "platform/audio_output.h"

namespace platform::lnx {

class MediaAudio final : public AudioOutput {
public:
    std::unique_ptr<AudioPlayback> open(const QString& path) override;
};

} // namespace platform::lnx
