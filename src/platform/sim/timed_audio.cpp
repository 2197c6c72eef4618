/*
 * Stands in for a sound device with timers: open() reads a file's WAV header, and the playback's
 * start() runs a one-shot timer that emits finished(). Playbacks write their starts and stops into
 * the TimedAudio that opened them, so it must outlive them.
 */
#include "platform/sim/timed_audio.h"

#include <QTimer>

namespace platform::sim {

class TimedPlayback final : public AudioPlayback {
public:
    TimedPlayback(TimedAudio& owner, const QString& path, const WavInfo& info) : owner_(owner), path_(path), info_(info)
    {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { emit finished(); });
    }
    QString file() const override { return path_; }
    void start() override
    {
        owner_.played_.append({path_, info_});
        // A 1500 ms file at scale 0.1 finishes after 150 ms.
        timer_.start(int(double(info_.durationMs()) * owner_.scale_));
    }
    void stop() override
    {
        // Only a stop that interrupts a running timer counts.
        if (timer_.isActive())
            ++owner_.stops_;
        timer_.stop();
    }

private:
    TimedAudio& owner_;
    QString path_;
    WavInfo info_;
    QTimer timer_;
};

std::unique_ptr<AudioPlayback> TimedAudio::open(const QString& path)
{
    const std::optional<WavInfo> info = Wav::infoOfFile(path);
    if (!info)
        return nullptr;
    return std::make_unique<TimedPlayback>(*this, path, *info);
}

} // namespace platform::sim
