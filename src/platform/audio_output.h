#pragma once
// Playing sound files: one playback per file, which says once when it has ended. A playback
// that fails on the way (no audio device, a broken file) ends too, so nothing waits for it.
#include <QObject>
#include <QString>
#include <memory>

namespace platform {

class AudioPlayback : public QObject {
    Q_OBJECT
public:
    virtual QString file() const = 0;
    virtual void start() = 0;
    // Silences it at once; `finished` is not sent after a stop.
    virtual void stop() = 0;
signals:
    // Once, on the GUI thread, on a later turn than start().
    void finished();
};

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    // A playback of the WAV file at `path`; null when the file cannot be opened as one.
    virtual std::unique_ptr<AudioPlayback> open(const QString& path) = 0;
};

} // namespace platform
