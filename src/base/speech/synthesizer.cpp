/*
 * Turns text into sound files on a single worker thread and plays them in order on the object's
 * own thread. speak() queues a job that renders one sentence at a time and posts each as a Segment
 * to arrived(), which feeds ready_; playNext() starts the front one and played() moves on when it
 * ends. A generation number shared with the worker marks what stop() has made stale. render() uses
 * the same worker but ignores that number and hands its file to the caller, while files of spoken
 * segments are deleted here after use.
 */
#include "base/speech/synthesizer.h"

#include "base/foundation/private_temp.h"
#include "base/speech/sentences.h"
#include "base/speech/system_voices.h"
#include "platform/audio_output.h"
#include "platform/speech_output.h"
#include "platform/speech_synth.h"
#include "platform/wav.h"

#include <QFile>
#include <QPointer>

#include <algorithm>

// What the worker needs, held through a shared_ptr that each job copies. Apart from the atomic
// generation, the fields are set in the constructor, before the first job starts, and only read
// afterwards.
struct Synthesizer::Shared {
    platform::SpeechSynth* engine = nullptr;
    std::function<std::optional<QString>()> tempFolder;
    std::function<void()> firstSamples;
    std::atomic<quint64> generation{0};
};

namespace {
struct Pcm {
    int rate = 0;
    QVector<qint16> samples;
};

// The whole text as one run of samples; none when the engine refused it.
std::optional<Pcm> rendered(platform::SpeechSynth& engine, const QString& text, const QString& voice,
                            const std::function<bool()>& goOn, const std::function<void()>& first)
{
    Pcm pcm;
    bool any = false;
    // The engine delivers its sound in chunks, and returning false asks it to stop. goOn() is
    // therefore consulted once per chunk, which is how a long sentence is abandoned midway.
    const bool ok = engine.render(text, voice, [&](const platform::PcmChunk& c) {
        if (!goOn())
            return false;
        if (!any && first)
            first();
        any = true;
        pcm.rate = c.sampleRate;
        const qsizetype at = pcm.samples.size();
        // Grows the buffer by the chunk and copies behind what was there: with 400 samples held
        // and 200 arriving, it becomes 600 and the copy starts at index 400.
        pcm.samples.resize(at + c.count);
        std::copy(c.samples, c.samples + c.count, pcm.samples.begin() + at);
        return true;
    });
    if (!ok)
        return std::nullopt;
    return pcm;
}

std::optional<QString> written(const std::function<std::optional<QString>()>& tempFolder, const QString& kind,
                               const QByteArray& wav)
{
    const std::optional<QString> folder = tempFolder();
    if (!folder)
        return std::nullopt;
    return foundation::writePrivateTempFile(*folder, kind, QStringLiteral("wav"), wav);
}
} // namespace

Synthesizer::Synthesizer() : Synthesizer(Deps{}) {}

Synthesizer::Synthesizer(Deps deps, QObject* parent)
    : QObject(parent), deps_(std::move(deps)), shared_(std::make_shared<Shared>())
{
    if (!deps_.engine)
        deps_.engine = &platform::speechSynth();
    if (!deps_.audio)
        deps_.audio = &platform::audioOutput();
    if (!deps_.tempFolder)
        deps_.tempFolder = [] { return foundation::privateTempFolder(); };
    shared_->engine = deps_.engine;
    shared_->tempFolder = deps_.tempFolder;
    shared_->firstSamples = deps_.firstSamples;
    // The engines are not reentrant and utterances keep their order: one worker does it all.
    pool_.setMaxThreadCount(1);
}

Synthesizer::~Synthesizer()
{
    // The order matters. The new generation makes a running utterance give up at its next chunk,
    // clear() drops jobs not yet started, and waitForDone() keeps this object alive until the
    // running job has made its last use of `this`. A running render is waited for in full.
    ++shared_->generation;
    pool_.clear();
    pool_.waitForDone();
    if (playing_) {
        playing_->stop();
        QFile::remove(playing_->file());
    }
    for (const Segment& s : ready_)
        if (s.file)
            QFile::remove(*s.file);
}

QList<platform::SynthVoice> Synthesizer::voices() const { return deps_.engine->voices(); }

QString Synthesizer::resolved(const std::optional<QString>& voiceId) const
{
    // A known id wins, even that of a novelty voice; then the first ranked English voice, then
    // whatever the engine lists first. An empty string means the engine has no voices.
    const QList<platform::SynthVoice> all = voices();
    if (voiceId && SystemVoices::byId(all, *voiceId))
        return *voiceId;
    const QList<platform::SynthVoice> english = SystemVoices::english(all);
    if (!english.isEmpty())
        return english.first().id;
    return all.isEmpty() ? QString() : all.first().id;
}

void Synthesizer::speak(const QString& text, const std::optional<QString>& voiceId)
{
    ++utterances_;
    // Read when the utterance is queued, not when the job runs, so a stop() in between already
    // makes the job stale.
    const quint64 gen = shared_->generation;
    const QString voice = resolved(voiceId);
    pool_.start([this, shared = shared_, text, voice, gen] {
        auto current = [&] { return shared->generation == gen; };
        const QStringList sentences = Sentences::spoken(text);
        // A text without sentences still posts a last segment without a file; otherwise
        // utterances_ would not come down and isSpeaking() would stay true.
        if (sentences.isEmpty()) {
            QMetaObject::invokeMethod(
                this,
                [this, gen] {
                    arrived({gen, std::nullopt, true});
                },
                Qt::QueuedConnection);
            return;
        }
        bool first = true;
        for (qsizetype i = 0; i < sentences.size() && current(); ++i) {
            const std::optional<Pcm> pcm = rendered(*shared->engine, sentences[i], voice, current, [&] {
                if (first && shared->firstSamples)
                    shared->firstSamples();
                first = false;
            });
            // Nothing is posted for a stopped utterance: stop() has already reset the count, so no
            // closing segment is owed.
            if (!current())
                return;
            // Stays empty when the sentence gave no sound or the file could not be written. The
            // segment is posted all the same, because it may carry the `last` flag that ends the
            // utterance.
            std::optional<QString> file;
            if (pcm && !pcm->samples.isEmpty())
                file = written(shared->tempFolder, QStringLiteral("voice"),
                               platform::Wav::mono16(pcm->rate, pcm->samples));
            const bool last = i + 1 == sentences.size();
            QMetaObject::invokeMethod(
                this,
                [this, gen, file, last] {
                    arrived({gen, file, last});
                },
                Qt::QueuedConnection);
        }
    });
}

void Synthesizer::arrived(const Segment& segment)
{
    // A segment can be posted just before stop() and delivered after it. It was not in ready_ when
    // stop() emptied the queue, so its file is deleted here.
    if (segment.generation != shared_->generation) {
        if (segment.file)
            QFile::remove(*segment.file);
        return;
    }
    ready_.push_back(segment);
    if (!playing_)
        playNext();
}

void Synthesizer::playNext()
{
    // Loops until something plays or the queue is empty, since several segments in a row may have
    // nothing to play.
    while (!playing_ && !ready_.empty()) {
        const Segment s = ready_.front();
        ready_.pop_front();
        std::unique_ptr<platform::AudioPlayback> p = s.file ? deps_.audio->open(*s.file) : nullptr;
        if (p) {
            playing_ = std::move(p);
            playingLast_ = s.last;
            connect(playing_.get(), &platform::AudioPlayback::finished, this, &Synthesizer::played);
            playing_->start();
            return;
        }
        // A sentence without sound, or a file that does not open, is passed over.
        if (s.file)
            QFile::remove(*s.file);
        // The utterance's last sentence was passed over, so no playback will end it and the count
        // is settled here instead of in played().
        if (s.last && utterances_ > 0) {
            --utterances_;
            emit finishedUtterance();
        }
    }
}

void Synthesizer::played()
{
    // A signal from a playback that is no longer the current one must not end its successor.
    if (!playing_ || sender() != playing_.get())
        return;
    QFile::remove(playing_->file());
    // Deleted later: this runs inside the playback's own signal.
    playing_.release()->deleteLater();
    if (playingLast_ && utterances_ > 0) {
        --utterances_;
        emit finishedUtterance();
    }
    playNext();
}

void Synthesizer::stop()
{
    // Queued utterances see the new generation and end at once; renders queued beside them
    // still run, so their callers hear back.
    ++shared_->generation;
    if (playing_) {
        playing_->stop();
        QFile::remove(playing_->file());
        playing_.release()->deleteLater();
    }
    for (const Segment& s : ready_)
        if (s.file)
            QFile::remove(*s.file);
    ready_.clear();
    utterances_ = 0;
}

void Synthesizer::render(const QString& text, const std::optional<QString>& voiceId, QObject* context,
                         std::function<void(std::optional<QString> file)> done)
{
    // Resolved on the calling thread, so the worker receives a plain id and does not touch deps_.
    const QString voice = resolved(voiceId);
    QPointer<QObject> guard(context);
    // QPointer reads null both for a context that was never given and for one since destroyed.
    // This flag tells them apart: without a context `done` is called regardless, with a destroyed
    // one the file is removed and `done` is skipped.
    const bool guarded = context != nullptr;
    pool_.start([this, shared = shared_, text, voice, guard, guarded, done = std::move(done)] {
        std::optional<QString> file;
        // The condition is constantly true, so stop() does not cut a render short.
        const std::optional<Pcm> pcm = rendered(*shared->engine, text, voice, [] { return true; }, {});
        if (pcm && !pcm->samples.isEmpty()) {
            // Engines may speak at other rates; one second at 8000 Hz, 8000 samples, becomes about
            // 16000.
            const QVector<qint16> samples = platform::Wav::resample(pcm->samples, pcm->rate, renderRate);
            file = written(shared->tempFolder, QStringLiteral("tg"), platform::Wav::mono16(renderRate, samples));
        }
        QMetaObject::invokeMethod(
            this,
            [guard, guarded, file, done] {
                if (guarded && !guard) {
                    if (file)
                        QFile::remove(*file);
                    return;
                }
                done(file);
            },
            Qt::QueuedConnection);
    });
}
