/*
 * Gathers a dictation's samples in memory and recognises them in one pass on a pool thread when
 * endAudio() is called. The shared counter task_ ties a result to its dictation: begin(), cancel()
 * and the destructor raise it, and a result carrying an older number is dropped when it reaches
 * the main thread.
 */
#include "base/speech/sphinx_stream.h"

#include "platform/speech_recognizer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include <cmath>

SphinxStream::SphinxStream(QString locale, platform::SpeechRecognizer* recognizer)
    : locale_(std::move(locale)), recognizer_(recognizer ? recognizer : &platform::speechRecognizer())
{
}

SphinxStream::~SphinxStream() { ++*task_; }

bool SphinxStream::available() const { return locale_.startsWith(QLatin1String("en")) && recognizer_->available(); }

void SphinxStream::begin(std::function<void(const DictationReport&)> report)
{
    ++*task_;
    report_ = std::move(report);
    samples_.clear();
}

void SphinxStream::feed(const QVector<float>& samples) { samples_ += samples; }

void SphinxStream::endAudio()
{
    if (!report_)
        return;
    // The closures share ownership of the counter, so the comparison below still works once the
    // stream itself has been destroyed.
    const std::shared_ptr<int> task = task_;
    const int mine = *task;
    auto report = report_;
    platform::SpeechRecognizer* recognizer = recognizer_;
    QThreadPool::globalInstance()->start([task, mine, report, recognizer, samples = std::exchange(samples_, {})] {
        QString error;
        const std::optional<platform::Recognition> heard = recognizer->recognise(samples, &error);
        DictationReport r;
        r.final = true;
        if (heard) {
            r.text = heard->text.trimmed();
            // The posterior is a logarithm: 0 becomes a confidence of 1, and -0.69 about 0.5.
            r.confidence = std::exp(heard->logPosterior);
        }
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [task, mine, report, r] {
                if (*task == mine)
                    report(r);
            },
            Qt::QueuedConnection);
    });
}

void SphinxStream::cancel()
{
    ++*task_;
    report_ = nullptr;
    samples_.clear();
}
