#include "base/speech/local_whisper_engines.h"

#include "base/speech/whisper_model.h"
#include "platform/speech_recognizer.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

namespace {
class RecognizerEngine final : public WhisperEngine {
public:
    explicit RecognizerEngine(platform::SpeechRecognizer* recognizer) : recognizer_(recognizer) {}
    void transcribe(const QVector<float>& samples, const WhisperOptions&,
                    std::function<void(const Outcome&)> done) override
    {
        platform::SpeechRecognizer* recognizer = recognizer_;
        QThreadPool::globalInstance()->start([recognizer, samples, done = std::move(done)]() mutable {
            QString error;
            const std::optional<platform::Recognition> heard = recognizer->recognise(samples, &error);
            Outcome out;
            if (!heard) {
                out.error = error;
            } else {
                WhisperResult r{heard->text.trimmed(), recognizer->language(), {}};
                if (!r.text.isEmpty())
                    r.segmentLogProbs.append(float(heard->logPosterior));
                out.results.append(r);
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done = std::move(done), out] { done(out); }, Qt::QueuedConnection);
        });
    }

private:
    platform::SpeechRecognizer* recognizer_;
};
} // namespace

LocalWhisperEngines::LocalWhisperEngines(platform::SpeechRecognizer* recognizer)
    : recognizer_(recognizer ? recognizer : &platform::speechRecognizer())
{
}

QString LocalWhisperEngines::unavailable(const QString& id)
{
    if (id == WhisperModel::local())
        return QStringLiteral("the English speech model is not installed (package pocketsphinx-en-us)");
    return QStringLiteral("no Whisper engine is installed on this machine, so ")
           + (id.isEmpty() ? QStringLiteral("\"\"") : id) + QStringLiteral(" cannot be loaded; the recogniser here is ")
           + WhisperModel::local();
}

bool LocalWhisperEngines::installed(const QString& id) const
{
    return id == WhisperModel::local() && recognizer_->available();
}

void LocalWhisperEngines::create(const QString& id, const QString&, const std::optional<WhisperCompute>&,
                                 std::function<void(std::shared_ptr<WhisperEngine>, const QString&)> done)
{
    std::shared_ptr<WhisperEngine> engine;
    QString why;
    if (installed(id))
        engine = std::make_shared<RecognizerEngine>(recognizer_);
    else
        why = unavailable(id);
    // Answers come on a later turn, as a real load's would.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done = std::move(done), engine, why] { done(engine, why); },
        Qt::QueuedConnection);
}
