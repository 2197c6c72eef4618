/*
 * Records from the default input device and hands the caller 16 kHz mono floats. start picks a
 * format and opens a QAudioSource in pull mode, and each readyRead then drains its device through
 * convert to the caller's chunk function. The state sits in one QtMicrophoneParts, whose source is
 * set while recording; stop clears it, and both start and the destructor call stop first.
 */
#include "platform/linux/audio/qt_microphone.h"

#include "platform/wav.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QIODevice>
#include <QMediaDevices>

namespace platform::lnx {

struct QtMicrophoneParts {
    std::unique_ptr<QAudioSource> source;
    // Owned by the source; null tells the readyRead handler to do nothing.
    QIODevice* io = nullptr;
    QAudioFormat format;
    Microphone::Chunk chunk;
    double carry = 0; // the resampler's position into the next buffer
};

namespace {
QAudioFormat wanted()
{
    QAudioFormat f;
    f.setSampleRate(16000);
    f.setChannelCount(1);
    f.setSampleFormat(QAudioFormat::Float);
    return f;
}

QAudioFormat formatFor(const QAudioDevice& device)
{
    // An invalid format is the answer for no device as well as for one with no usable format;
    // start tells the two apart by the device.
    if (device.isNull())
        return {};
    const QAudioFormat w = wanted();
    const QAudioFormat f = device.isFormatSupported(w) ? w : device.preferredFormat();
    // A device that claims 1 Hz would make every buffer sixteen thousand times longer.
    return f.isValid() && f.bytesPerSample() > 0 && Wav::plausible(f.sampleRate(), f.channelCount()) ? f
                                                                                                     : QAudioFormat();
}

// One buffer of the device's frames as 16 kHz mono samples.
QVector<float> convert(const QByteArray& bytes, const QAudioFormat& f, double& carry)
{
    const int channels = f.channelCount();
    const int frameBytes = f.bytesPerFrame();
    if (channels <= 0 || frameBytes <= 0 || f.sampleRate() <= 0)
        return {};
    const qsizetype frames = bytes.size() / frameBytes;
    QVector<float> mono(frames);
    for (qsizetype i = 0; i < frames; ++i) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += f.normalizedSampleValue(bytes.constData() + i * frameBytes + c * f.bytesPerSample());
        mono[i] = sum / float(channels);
    }
    if (f.sampleRate() == 16000)
        return mono;
    // The step is the device frames per output sample, and the earlier frame is taken with no
    // blending. At 44100 Hz it is 2.75625: ten frames from carry 0 give frames 0, 2, 5 and 8, and
    // the next position, 11.025, leaves a carry of 1.025, so the spacing holds across buffers.
    const double step = double(f.sampleRate()) / 16000.0;
    QVector<float> out;
    double at = carry;
    for (; at < double(frames); at += step)
        out.append(mono[qsizetype(at)]);
    carry = at - double(frames);
    return out;
}
} // namespace

QtMicrophone::QtMicrophone() : parts_(std::make_unique<QtMicrophoneParts>()) {}

QtMicrophone::~QtMicrophone() { stop(); }

bool QtMicrophone::present() const { return !QMediaDevices::defaultAudioInput().isNull(); }

bool QtMicrophone::formatSupported() const { return formatFor(QMediaDevices::defaultAudioInput()).isValid(); }

bool QtMicrophone::start(Chunk chunk, QString* error)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    const QAudioFormat format = formatFor(device);
    if (!format.isValid()) {
        if (error)
            *error = device.isNull() ? QStringLiteral("no microphone") : QStringLiteral("audio format unsupported");
        return false;
    }
    parts_->format = format;
    parts_->chunk = std::move(chunk);
    parts_->carry = 0;
    parts_->source = std::make_unique<QAudioSource>(device, format);
    parts_->io = parts_->source->start();
    if (!parts_->io || parts_->source->error() != QAudio::NoError) {
        if (error)
            *error = QStringLiteral("the microphone did not start (error %1)").arg(int(parts_->source->error()));
        parts_->source.reset();
        parts_->io = nullptr;
        return false;
    }
    QtMicrophoneParts* p = parts_.get();
    // The source is the context object, so the connection ends when stop destroys it; p stays
    // valid because the parts outlive the source.
    QObject::connect(p->io, &QIODevice::readyRead, p->source.get(), [p] {
        if (!p->io)
            return;
        const QVector<float> samples = convert(p->io->readAll(), p->format, p->carry);
        if (!samples.isEmpty() && p->chunk)
            p->chunk(samples);
    });
    return true;
}

void QtMicrophone::stop()
{
    if (!parts_->source)
        return;
    // Cleared before the source stops, so a readyRead raised meanwhile finds nothing to read.
    parts_->io = nullptr;
    parts_->source->stop();
    parts_->source.reset();
    parts_->chunk = nullptr;
}

bool QtMicrophone::running() const { return parts_->source != nullptr; }

} // namespace platform::lnx
