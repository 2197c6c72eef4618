#include "platform/sim/file_microphone.h"

namespace platform::sim {

FileMicrophone::FileMicrophone(QVector<float> samples, int intervalMs, QObject* parent)
    : QObject(parent), samples_(std::move(samples))
{
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, &FileMicrophone::pump);
}

bool FileMicrophone::start(Chunk chunk, QString* error)
{
    if (!failure_.isEmpty()) {
        if (error)
            *error = failure_;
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
    if (!chunk_ || at_ >= samples_.size())
        return;
    const qsizetype n = std::min<qsizetype>(2048, samples_.size() - at_);
    const QVector<float> part = samples_.mid(at_, n);
    at_ += n;
    chunk_(part);
}

} // namespace platform::sim
