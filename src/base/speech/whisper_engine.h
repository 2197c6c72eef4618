#pragma once
// The speech engine behind Whisper: a loaded model that transcribes 16 kHz mono samples, and
// the maker that loads a model by its identifier. Both answer through callbacks on the thread
// that asked, on a later turn of its event loop or at once.
#include "base/speech/whisper_compute.h"
#include "base/speech/whisper_options.h"
#include "base/speech/whisper_result.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class WhisperEngine {
public:
    virtual ~WhisperEngine() = default;
    // The results of one pass, or the error's description when the pass failed.
    struct Outcome {
        QList<WhisperResult> results;
        std::optional<QString> error;
    };
    virtual void transcribe(const QVector<float>& samples, const WhisperOptions& options,
                            std::function<void(const Outcome&)> done)
        = 0;
    // The languages it decodes, as two-letter codes; empty when it decodes any.
    virtual QStringList languages() const { return {}; }
};

class WhisperEngines {
public:
    virtual ~WhisperEngines() = default;
    // Loads the model `id` (fetching it into `folder` where the engine can) until it is ready
    // to transcribe; `done` gets the engine, or null and the error's description.
    virtual void create(const QString& id, const QString& folder, const std::optional<WhisperCompute>& compute,
                        std::function<void(std::shared_ptr<WhisperEngine> engine, const QString& error)> done)
        = 0;
    // Whether the model lies on this machine outside the download folder (a system package).
    virtual bool installed(const QString& id) const = 0;
    // Whether the model can run here at all, fetched first or not.
    virtual bool canRun(const QString& id) const { return !id.isEmpty(); }
};
