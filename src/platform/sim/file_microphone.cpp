/*
 * Feeds prepared samples to a recorder in place of a real device. start() stores the callback and
 * rewinds, the timer then calls pump() for one chunk at a time, and stop() drops the callback.
 */
#include "platform/sim/file_microphone.h"

#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"

namespace platform::sim {

FileMicrophone::FileMicrophone(QVector<float> samples, int intervalMs, QObject* parent)
    : QObject(parent), samples_(std::move(samples))
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &FileMicrophone::pump);
}

bool FileMicrophone::start(Chunk chunk, QString* error)
{
    if (!present_ || !failure_.isEmpty()) {
        if (error)
            *error = present_ ? failure_ : QStringLiteral("no microphone");
        return false;
    }
    chunk_ = std::move(chunk);
    at_ = 0;
    timer_.start();
    return true;
}

void FileMicrophone::stop()
{
    timer_.stop();
    chunk_ = nullptr;
}

void FileMicrophone::pump()
{
    // Once the samples run out the timer keeps ticking without handing anything over, so running()
    // stays true until stop().
    if (!chunk_ || at_ >= samples_.size())
        return;
    const qsizetype n = std::min<qsizetype>(2048, samples_.size() - at_);
    const QVector<float> part = samples_.mid(at_, n);
    // Moved on before the callback runs, so position() read from inside it already counts this
    // chunk.
    at_ += n;
    chunk_(part);
}

QVector<float> FileMicrophone::said(const QString& text, const QString& voiceId, int quietMs)
{
    QVector<qint16> pcm;
    int rate = 0;
    const bool ok = speechSynth().render(text, voiceId, [&](const PcmChunk& c) {
        rate = c.sampleRate;
        pcm.append(QVector<qint16>(c.samples, c.samples + c.count));
        return true;
    });
    if (!ok || pcm.isEmpty())
        return {};
    QVector<float> out;
    for (qint16 s : Wav::resample(pcm, rate, 16000))
        out << s / 32768.0F;
    // At 16 kHz a millisecond is 16 samples: a quietMs of 500 appends 8000 zeros.
    out << QVector<float>(quietMs * 16, 0.0F);
    return out;
}

} // namespace platform::sim
