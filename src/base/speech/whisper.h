#pragma once
// The Whisper model manager and transcriber: at most one model loaded in the speech engine,
// loaded on demand and shared by every caller (dictation, calls, voice notes, the command-line
// modes), its state published for the views, and 16 kHz mono clips turned into text.
//
// Loads of the same model share one engine instance. When loads of different models overlap,
// the one asked for last decides what is loaded: an older load that ends later is dropped, so a
// slow first model never replaces the one the user picked after it. Unloading also drops a load
// still in flight.
//
// Transcription without a language lets the engine detect it; when the detected language is not
// one of the user's, or is one of them other than the first while the text is mostly Latin
// letters, the clip is decoded again in the user's first language, unless the engine decodes
// one language only.
#include "base/speech/whisper_engine.h"
#include "base/speech/whisper_model.h"
#include "base/speech/whisper_state.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class Whisper final : public QObject {
    Q_OBJECT
public:
    struct Env {
        WhisperEngines* engines = nullptr;       // the desktop's when null
        QString folder;                          // the data home's "whisper" when empty
        std::optional<QStringList> spoken;       // the user's languages; spokenFrom(the locale's) when unset
        std::function<void(const QString&)> log; // Log::line when unset
        std::function<qint64()> clockMs;         // a monotonic clock when unset
    };
    explicit Whisper(Env env, QObject* parent = nullptr);
    ~Whisper() override;
    // The process's one instance, made on first use over the desktop's engines.
    static Whisper& shared();

    const WhisperState& state() const { return state_; }
    const QString& lastLanguage() const { return lastLanguage_; }
    float lastConfidence() const { return lastConfidence_; }
    const std::optional<WhisperCompute>& compute() const { return compute_; }
    // Read at the start of each load.
    void setCompute(const std::optional<WhisperCompute>& compute) { compute_ = compute; }
    // The identifier of the loaded model; empty when none.
    const QString& loaded() const { return loaded_; }
    bool hasModel() const { return kit_ != nullptr; }
    // Whether a load of `id` is in flight.
    bool loadingModel(const QString& id) const { return loads_.contains(id); }
    const QString& folder() const { return folder_; }
    const QStringList& spoken() const { return spoken_; }

    // Loads `id` unless it is the loaded model; `done` once it is loaded or its load has ended
    // (at once when it already is). Never fails towards the caller: a failure shows in state().
    void prepare(const QString& id, std::function<void()> done = {});
    // Releases the loaded model and drops any load in flight; state() becomes none.
    void unload();
    // Whether this machine's engines can run the model (fetching it first where they can).
    bool canRun(const QString& id) const;
    // Whether the model's folder in the download layout exists and holds at least one entry.
    bool downloaded(const QString& id) const;
    static bool downloaded(const QString& folder, const QString& id);
    // The model's folder in the download layout under `folder`.
    static QString modelFolder(const QString& folder, const QString& id);

    // `samples` (16 kHz mono) as text with the model `modelID`, loaded first when needed. No
    // language: detected, with the second pass where it applies. `done` once with the text,
    // empty when the model did not load or the engine failed.
    void transcribe(const QVector<float>& samples, const QString& modelID, const std::optional<QString>& language,
                    bool quick, std::function<void(const QString& text)> done);

    // The pieces, for tests and the benchmark.
    // The first pass's options for a clip of `count` samples.
    static WhisperOptions optionsFor(qsizetype count, const std::optional<QString>& language, bool quick);
    // The language to decode again in, or none when the first pass stands.
    static std::optional<QString> secondPass(const std::optional<QString>& language,
                                             const QList<WhisperResult>& results, const QStringList& spoken);
    // Fewer than 3 CJK scalars and more than 2 ASCII letters.
    static bool mostlyLatin(const QString& text);
    // The user's language codes from the preferred languages: the part before "-", lower-cased,
    // "en" appended when missing, repeats dropped.
    static QStringList spokenFrom(const QStringList& preferred);
    // "12 words", or "7 characters" (not counting white space) for a text with CJK in it.
    static QString sizeOf(const QString& text);
    // A WAV file's audio as 16 kHz mono samples; empty when it cannot be read or is refused
    // (platform::Wav::refusal), with the reason in `why`.
    static QVector<float> samples(const QString& path, QString* why = nullptr);
    static QVector<float> samplesOf(const QByteArray& wavBytes, QString* why = nullptr);

signals:
    void stateChanged();
    void lastLanguageChanged();

private:
    void setState(const WhisperState& state);
    void load(const QString& id);
    void loadEnded(const QString& id, std::shared_ptr<WhisperEngine> engine, const QString& error);
    void pass(const std::shared_ptr<WhisperEngine>& engine, const QVector<float>& samples,
              const WhisperOptions& options, const std::optional<QString>& language, qint64 started,
              std::function<void(const QString&)> done);
    void finish(const QList<WhisperResult>& results, qsizetype count, qint64 started,
                const std::function<void(const QString&)>& done);

    Env env_;
    WhisperEngines* engines_ = nullptr;
    std::unique_ptr<WhisperEngines> ownEngines_;
    QString folder_;
    QStringList spoken_;
    WhisperState state_;
    QString lastLanguage_;
    float lastConfidence_ = 0;
    std::optional<WhisperCompute> compute_;
    std::shared_ptr<WhisperEngine> kit_;
    QString loaded_;
    // The loads in flight, by model, with the callers waiting for each.
    QHash<QString, QList<std::function<void()>>> loads_;
    // The model the latest load was started for; empty after an unload.
    QString wanted_;
    // Lets answers that come after the manager was destroyed do nothing.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
