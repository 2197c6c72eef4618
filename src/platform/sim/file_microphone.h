#pragma once
// A microphone that plays a WAV file into the recording: its samples, at 16 kHz mono, in chunks
// of 2048 on a timer (every `intervalMs`), then silence until stopped. A file that cannot be read
// records nothing; `setFailure` makes every start fail with that reason, and `setPresent(false)`
// stands for a desktop without a microphone.
#include "platform/microphone.h"

#include <QObject>
#include <QTimer>

namespace platform::sim {

class FileMicrophone final : public QObject, public Microphone {
public:
    explicit FileMicrophone(QVector<float> samples = {}, int intervalMs = 10, QObject* parent = nullptr);
    void setSamples(QVector<float> samples) { samples_ = std::move(samples); }
    // `text` as the system voice `voiceId` says it, in the samples a microphone hands over
    // (16 kHz mono), followed by `quietMs` of silence; empty when the voice cannot say it.
    static QVector<float> said(const QString& text, const QString& voiceId = QStringLiteral("flite:cmu_us_slt"),
                               int quietMs = 0);
    void setFailure(const QString& why) { failure_ = why; }
    void setFormatSupported(bool on) { supported_ = on; }
    // Without a device there is no format either.
    void setPresent(bool on) { present_ = on; }
    bool present() const override { return present_; }
    bool formatSupported() const override { return present_ && supported_; }
    bool start(Chunk chunk, QString* error) override;
    void stop() override;
    bool running() const override { return timer_.isActive(); }
    // Hands over the next chunk at once (tests that do not wait for the timer).
    void pump();
    qsizetype position() const { return at_; }

private:
    QVector<float> samples_;
    QString failure_;
    bool supported_ = true;
    bool present_ = true;
    Chunk chunk_;
    qsizetype at_ = 0;
    QTimer timer_;
};

} // namespace platform::sim
