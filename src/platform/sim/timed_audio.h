#pragma once
// A sound output with no device: each playback "finishes" once the file's own duration has
// passed (times `scale`, so a test can hear a long answer quickly), and every file it started
// is listed with its header as it was when playing began, since players delete what they played.
#include "platform/audio_output.h"
#include "platform/wav.h"

#include <QList>

namespace platform::sim {

class TimedAudio final : public AudioOutput {
public:
    explicit TimedAudio(double scale = 1.0) : scale_(scale) {}
    std::unique_ptr<AudioPlayback> open(const QString& path) override;
    void setScale(double scale) { scale_ = scale; }

    struct Played {
        QString file;
        WavInfo info;
    };
    const QList<Played>& played() const { return played_; }
    int stops() const { return stops_; }

private:
    friend class TimedPlayback;
    double scale_;
    QList<Played> played_;
    int stops_ = 0;
};

} // namespace platform::sim
