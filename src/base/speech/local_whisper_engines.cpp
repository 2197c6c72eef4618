/*
 * Offers the platform recogniser as a WhisperEngine under the one identifier WhisperModel::local()
 * and refuses the others with a reason. create() checks installed(), loads the recogniser on a
 * pool thread and hands back a wrapper, whose transcribe() then runs each recognition on the same
 * global pool. Both answers are queued to the application object, so a callback does not run
 * inside the call that asked for it. The recogniser is a borrowed raw pointer that the workers
 * capture, so it has to outlive them.
 */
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
        // Copied to a local so that the worker captures the recogniser and not `this`: the engine
        // may be released while its recognition is still running.
        platform::SpeechRecognizer* recognizer = recognizer_;
        QThreadPool::globalInstance()->start([recognizer, samples, done = std::move(done)]() mutable {
            QString error;
            const std::optional<platform::Recognition> heard = recognizer->recognise(samples, &error);
            Outcome out;
            if (!heard) {
                out.error = error;
            } else {
                WhisperResult r{heard->text.trimmed(), recognizer->language(), {}};
                // Blank text leaves segmentLogProbs empty. A recording without words is thus still
                // a result, with empty text and no error.
                if (!r.text.isEmpty())
                    r.segmentLogProbs.append(float(heard->logPosterior));
                out.results.append(r);
            }
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [done = std::move(done), out] { done(out); }, Qt::QueuedConnection);
        });
    }

    QStringList languages() const override { return {recognizer_->language()}; }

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
    // An empty identifier is shown as a pair of quotes, so the sentence still reads as naming
    // something.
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
    // Captures nothing, so the worker below can hold a copy after create() has returned.
    auto answer = [](std::function<void(std::shared_ptr<WhisperEngine>, const QString&)> reply,
                     std::shared_ptr<WhisperEngine> engine, const QString& why) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [reply = std::move(reply), engine, why] { reply(engine, why); },
            Qt::QueuedConnection);
    };
    if (!installed(id)) {
        // Answered on a later turn, as a real load's would be.
        answer(std::move(done), nullptr, unavailable(id));
        return;
    }
    // The decoder is made here, on a worker, so a warmed recogniser is ready when it says so and
    // the first question does not pay for the model.
    platform::SpeechRecognizer* recognizer = recognizer_;
    QThreadPool::globalInstance()->start([recognizer, answer, done = std::move(done)]() mutable {
        QString error;
        if (!recognizer->load(&error)) {
            // A failed load may leave `error` empty; the fixed text makes sure the caller still
            // gets a reason beside the null engine.
            answer(std::move(done), nullptr,
                   error.isEmpty() ? QStringLiteral("the English speech model could not be loaded") : error);
            return;
        }
        answer(std::move(done), std::make_shared<RecognizerEngine>(recognizer), QString());
    });
}
