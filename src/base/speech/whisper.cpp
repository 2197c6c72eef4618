/*
 * Keeps one speech model ready, turns 16 kHz mono samples into text with it, and reads such
 * samples from WAV data. When the model asked for is not loaded, transcribe() goes through
 * prepare() and starts again once the load ends; pass() then runs the engine once or twice, and
 * finish() records language and confidence before it hands over the text. wanted_ names the model
 * last requested, kit_ and loaded_ the one in use, and loads_ the running loads with the callbacks
 * waiting on them. Callbacks from the engines check the alive flag before they touch the object.
 */
#include "base/speech/whisper.h"

#include "base/foundation/stored_file.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "base/speech/local_whisper_engines.h"
#include "platform/wav.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {
// Samples per second of everything handed to an engine. It is a double so that dividing a sample
// count by it keeps the fraction of a second.
constexpr double rate = 16000;

// One span from kana through the ideographs, plus the Hangul syllables. sizeOf() and mostlyLatin()
// share it.
bool cjk(char32_t c) { return (c >= 0x3040 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF); }

// Counts from its first call, so only the difference between two readings means anything.
qint64 steadyMs()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

qsizetype wordCount(const QString& text) { return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).size(); }
} // namespace

// Each id is also the folder name that modelFolder() builds a path from, so changing one would
// hide models already downloaded.
const QList<WhisperModel>& WhisperModel::all()
{
    static const QList<WhisperModel> rows{
        {"openai_whisper-base", "Whisper base (16-bit)", "140 MB, fastest",
         "19% errors, 28% on mixed English and Chinese, under 0.1 s a turn"},
        {"openai_whisper-small", "Whisper small (16-bit)", "460 MB",
         "13% errors, 12% on mixed English and Chinese, about 0.2 s a turn"},
        {"openai_whisper-large-v3_turbo", "Whisper large v3 turbo (16-bit)", "3 GB, better with mixed languages",
         "5% errors, 8% on mixed English and Chinese, about 1 s a turn"},
        {"openai_whisper-large-v3_turbo_954MB", "Whisper large v3 turbo (4-bit)", "1 GB, fast",
         "9% errors, 19% on mixed English and Chinese, about 1 s a turn"},
        {"openai_whisper-large-v3", "Whisper large v3 (16-bit)", "3 GB, most accurate",
         "5% errors, 8% on mixed English and Chinese, 1.5 to 2 s a turn"},
        {"openai_whisper-large-v3_947MB", "Whisper large v3 (4-bit)", "1 GB",
         "11% errors, 23% on mixed English and Chinese, about 1.2 s a turn"},
        {local(), "PocketSphinx (English)", "installed with the system", "English only, clear speech"},
    };
    return rows;
}

const QString& WhisperModel::local()
{
    static const QString id = QStringLiteral("pocketsphinx-en-us");
    return id;
}

Whisper::Whisper(Env env, QObject* parent) : QObject(parent), env_(std::move(env))
{
    // engines_ points either at the engines passed in, which stay the caller's, or at a set this
    // object makes and owns.
    engines_ = env_.engines;
    if (!engines_) {
        ownEngines_ = std::make_unique<LocalWhisperEngines>();
        engines_ = ownEngines_.get();
    }
    folder_ = env_.folder.isEmpty() ? Zephle::home() + QStringLiteral("/whisper") : env_.folder;
    // The first entry is taken as the user's main language by secondPass(), so an empty list is
    // replaced with English.
    spoken_ = env_.spoken ? *env_.spoken : spokenFrom(QLocale::system().uiLanguages());
    if (spoken_.isEmpty())
        spoken_ = {QStringLiteral("en")};
    if (!env_.log)
        env_.log = [](const QString& line) { Log::line(line); };
    if (!env_.clockMs)
        env_.clockMs = steadyMs;
}

// Callbacks still under way hold their own handle on this flag, so they can read it after the
// object is gone.
Whisper::~Whisper() { *alive_ = false; }

// Created on first use and not deleted here, so no destructor runs for it at exit while other code
// may still use it.
Whisper& Whisper::shared()
{
    static Whisper* instance = new Whisper(Env{});
    return *instance;
}

void Whisper::setState(const WhisperState& state)
{
    if (state_ == state)
        return;
    state_ = state;
    emit stateChanged();
}

// ---------------------------------------------------------------------------------------------
// Loading

QString Whisper::modelFolder(const QString& folder, const QString& id)
{
    return folder + QStringLiteral("/models/argmaxinc/whisperkit-coreml/") + id;
}

bool Whisper::downloaded(const QString& folder, const QString& id)
{
    // An identifier is one folder name: anything that would climb out of the layout is not a model.
    if (id.isEmpty() || id.contains(QLatin1Char('/')) || id == QLatin1String(".") || id == QLatin1String(".."))
        return false;
    // A folder that exists but is empty does not count as a downloaded model; hidden entries are
    // enough to fill it.
    const QDir dir(modelFolder(folder, id));
    return dir.exists()
           && !dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System).isEmpty();
}

bool Whisper::canRun(const QString& id) const { return engines_->canRun(id); }

bool Whisper::downloaded(const QString& id) const { return downloaded(folder_, id); }

void Whisper::prepare(const QString& id, std::function<void()> done)
{
    // With the model already in place, `done` runs at once, before prepare() returns.
    if (loaded_ == id && kit_) {
        if (done)
            done();
        return;
    }
    // A second request for a model that is loading joins that load instead of starting another.
    // wanted_ is set again because a different model may have been requested in between: after A,
    // B, A, the load of A is kept and that of B is dropped.
    if (auto it = loads_.find(id); it != loads_.end()) {
        wanted_ = id;
        if (done)
            it->append(std::move(done));
        return;
    }
    QList<std::function<void()>> waiting;
    if (done)
        waiting.append(std::move(done));
    // The entry must exist before load() starts, since loadEnded() takes the callbacks from it.
    loads_.insert(id, waiting);
    wanted_ = id;
    load(id);
}

void Whisper::load(const QString& id)
{
    // Only decides what the state and the log say; the engine is created by the same call either
    // way.
    const bool here = downloaded(id) || engines_->installed(id);
    setState(here ? WhisperState::loading(id) : WhisperState::downloading(id));
    env_.log(QStringLiteral("whisper: ") + (here ? QStringLiteral("loading ") : QStringLiteral("downloading ")) + id);
    engines_->create(id, folder_, compute_,
                     [this, alive = alive_, id](std::shared_ptr<WhisperEngine> engine, const QString& error) {
                         if (*alive)
                             loadEnded(id, std::move(engine), error);
                     });
}

void Whisper::loadEnded(const QString& id, std::shared_ptr<WhisperEngine> engine, const QString& error)
{
    // Taken out before anything else happens, so a callback that calls prepare() for the same id
    // starts a new load and does not wait on one that has ended.
    const QList<std::function<void()>> waiting = loads_.take(id);
    if (wanted_ != id) {
        // Another model was asked for (or none) while this one loaded: that request decides.
        env_.log(QStringLiteral("whisper: dropped ") + id + QStringLiteral(", no longer asked for"));
    } else if (engine) {
        kit_ = std::move(engine);
        loaded_ = id;
        setState(WhisperState::ready(id));
        env_.log(QStringLiteral("whisper: ready ") + id);
    } else {
        const QString why = error.isEmpty() ? QStringLiteral("the model could not be loaded") : error;
        // The model used before goes as well, so nothing goes on transcribing with it while the
        // state says failed.
        kit_.reset();
        loaded_.clear();
        setState(WhisperState::failed(why));
        env_.log(QStringLiteral("whisper: failed ") + id + QStringLiteral(": ") + why);
    }
    // The callbacks run whether the load succeeded, failed or was dropped, so each must check for
    // itself that its model is there. They run last, when state and members are settled.
    for (const auto& fn : waiting)
        fn();
}

// Clearing wanted_ also disowns a load still running: loadEnded() finds a different id and drops
// the engine. A transcription under way keeps its engine through its own pointer.
void Whisper::unload()
{
    kit_.reset();
    loaded_.clear();
    wanted_.clear();
    setState(WhisperState::none());
}

// ---------------------------------------------------------------------------------------------
// Transcription

WhisperOptions Whisper::optionsFor(qsizetype count, const std::optional<QString>& language, bool quick)
{
    WhisperOptions o;
    // The engine detects the language exactly when the caller names none.
    o.detectLanguage = !language.has_value();
    o.language = language;
    o.temperature = 0;
    if (quick) {
        const double seconds = double(count) / rate;
        // The limit grows with the audio at 12 tokens a second plus 16, up to 224: 5 seconds
        // (80000 samples) give 60 + 16 = 76, and 20 seconds would give 256 and are held at 224.
        o.sampleLength = int(std::min<double>(std::trunc(seconds * 12) + 16, 224));
        o.temperatureFallbackCount = 1;
        // Whisper works on windows of 30 seconds; timestamps are needed to move through longer
        // audio, so they are left out only up to that length.
        o.withoutTimestamps = seconds <= 30;
    }
    return o;
}

std::optional<QString> Whisper::secondPass(const std::optional<QString>& language, const QList<WhisperResult>& results,
                                           const QStringList& spoken)
{
    // A language set by the caller is final, and without results or spoken languages there is
    // nothing to compare.
    if (language || results.isEmpty() || spoken.isEmpty())
        return std::nullopt;
    const QString& detected = results.first().language;
    const QString& first = spoken.first();
    // With "en" and "zh" spoken, a detected "fr" is taken for a mistake and the audio is heard
    // again as "en".
    if (!spoken.contains(detected))
        return first;
    if (detected == first)
        return std::nullopt;
    QString joined;
    for (const WhisperResult& r : results)
        joined += r.text;
    // A secondary language is believed unless its text looks Latin: with "en" first, a detected
    // "zh" whose text is "hello there" is heard again as "en", while Chinese characters let it
    // stand.
    if (mostlyLatin(joined))
        return first;
    return std::nullopt;
}

bool Whisper::mostlyLatin(const QString& text)
{
    int cjkCount = 0;
    int latin = 0;
    for (const char32_t c : text.toUcs4()) {
        if (cjk(c))
            ++cjkCount;
        else if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z'))
            ++latin;
    }
    // Up to two CJK characters are tolerated, and at least three plain letters A to Z are
    // required: "hello" passes, "OK" does not. Accented letters are not counted.
    return cjkCount < 3 && latin > 2;
}

// Reduces locale names to language codes and keeps their order: "zh-Hans-CN", "en-US", "zh-TW"
// become "zh", "en". English is added at the end when it is absent, so "de-DE" alone gives "de",
// "en".
QStringList Whisper::spokenFrom(const QStringList& preferred)
{
    QStringList codes;
    for (const QString& lang : preferred) {
        const QString code = lang.section(QLatin1Char('-'), 0, 0).toLower();
        if (!code.isEmpty())
            codes.append(code);
    }
    if (!codes.contains(QStringLiteral("en")))
        codes.append(QStringLiteral("en"));
    codes.removeDuplicates();
    return codes;
}

// The log gets this measure in place of the text. Splitting at spaces says little about Chinese or
// Japanese, so one CJK character switches to counting all characters but spaces: "你好 world" is 7
// characters, "hello world" 2 words.
QString Whisper::sizeOf(const QString& text)
{
    const QList<uint> scalars = text.toUcs4();
    if (std::any_of(scalars.begin(), scalars.end(), [](uint c) { return cjk(char32_t(c)); })) {
        qsizetype n = 0;
        for (const uint c : scalars)
            if (!QChar::isSpace(c))
                ++n;
        return QString::number(n) + QStringLiteral(" characters");
    }
    return QString::number(wordCount(text)) + QStringLiteral(" words");
}

void Whisper::transcribe(const QVector<float>& samples, const QString& modelID, const std::optional<QString>& language,
                         bool quick, std::function<void(const QString& text)> done)
{
    if (loaded_ != modelID || !kit_) {
        // The samples and options are captured by value, since the load may end long after the
        // caller has returned.
        prepare(modelID, [this, alive = alive_, samples, modelID, language, quick, done = std::move(done)]() mutable {
            if (!*alive)
                return;
            // This check is what ends the retry: prepare() calls back after a failed or dropped
            // load too, and calling transcribe() again then would start loading over and over.
            if (loaded_ != modelID || !kit_) {
                // The load has logged why.
                done(QString());
                return;
            }
            transcribe(samples, modelID, language, quick, std::move(done));
        });
        return;
    }
    // Read only once the model is there, so the logged time leaves out the loading.
    const qint64 started = env_.clockMs();
    pass(kit_, samples, optionsFor(samples.size(), language, quick), language, started, std::move(done));
}

void Whisper::pass(const std::shared_ptr<WhisperEngine>& engine, const QVector<float>& samples,
                   const WhisperOptions& options, const std::optional<QString>& language, qint64 started,
                   std::function<void(const QString&)> done)
{
    // The callback captures the engine's shared pointer, which keeps it alive until the pass ends
    // even if unload() or another model replaces kit_ meanwhile.
    engine->transcribe(
        samples, options,
        [this, alive = alive_, engine, samples, options, language, started,
         done = std::move(done)](const WhisperEngine::Outcome& first) mutable {
            if (!*alive)
                return;
            if (first.error) {
                env_.log(QStringLiteral("whisper: transcribe failed: ") + *first.error);
                done(QString());
                return;
            }
            // An engine of one language would only hear the same words again.
            const std::optional<QString> again
                = engine->languages().size() == 1 ? std::nullopt : secondPass(language, first.results, spoken_);
            if (!again) {
                finish(first.results, samples.size(), started, done);
                return;
            }
            // Same audio and limits as the first pass, with the language now fixed. The second
            // outcome replaces the first entirely, so an error here gives an empty text.
            WhisperOptions second = options;
            second.language = again;
            second.detectLanguage = false;
            engine->transcribe(samples, second,
                               [this, alive, count = samples.size(), started, done](const WhisperEngine::Outcome& out) {
                                   if (!*alive)
                                       return;
                                   if (out.error) {
                                       env_.log(QStringLiteral("whisper: transcribe failed: ") + *out.error);
                                       done(QString());
                                       return;
                                   }
                                   finish(out.results, count, started, done);
                               });
        });
}

void Whisper::finish(const QList<WhisperResult>& results, qsizetype count, qint64 started,
                     const std::function<void(const QString&)>& done)
{
    QStringList texts;
    float sum = 0;
    int segments = 0;
    for (const WhisperResult& r : results) {
        texts.append(r.text);
        for (const float p : r.segmentLogProbs) {
            sum += p;
            ++segments;
        }
    }
    const QString text = texts.join(QLatin1Char(' ')).trimmed();
    // The first result's language stands for the whole recording, and the signal goes out only
    // when it differs from the last one.
    if (!results.isEmpty() && lastLanguage_ != results.first().language) {
        lastLanguage_ = results.first().language;
        emit lastLanguageChanged();
    }
    // The mean over the segments of all results: -0.2 and -0.4 give -0.3. Without segments it is
    // 0, which avoids dividing by zero.
    lastConfidence_ = segments > 0 ? sum / float(segments) : 0.0F;
    const qint64 ms = env_.clockMs() - started;
    env_.log(QStringLiteral("whisper: ") + sizeOf(text) + QStringLiteral(", ") + lastLanguage_ + QStringLiteral(", ")
             + QString::asprintf("%.1f", double(count) / rate) + QStringLiteral(" s of audio in ") + QString::number(ms)
             + QStringLiteral(" ms"));
    // Called last, so the callback already finds the language and confidence of this very
    // recording.
    done(text);
}

// ---------------------------------------------------------------------------------------------
// Sound files

namespace {
// Every refusal comes back as an empty vector, and the reason is written only if the caller passed
// a place for it.
QVector<float> refused(QString* why, const QString& reason)
{
    if (why)
        *why = reason;
    return {};
}

// The samples of a file's data chunk (`data`, `bytes` long) as 16 kHz mono: each output sample
// mixes the channels of the two frames around it, so nothing at the file's own rate is kept.
QVector<float> mixedDown(const platform::WavInfo& info, const uchar* data, QString* why)
{
    // Widths other than whole bytes would be read at the wrong stride.
    if (info.bitsPerSample % 8 != 0)
        return refused(why, QStringLiteral("%1-bit samples, not whole bytes").arg(info.bitsPerSample));
    const int width = info.bitsPerSample / 8;
    // Format 3 is read as floating point, and the other formats let through below as integers.
    const bool isFloat = info.format == 3;
    if (info.format != 1 && info.format != 3 && info.format != 0xFFFE)
        return refused(why, QStringLiteral("encoding %1, not PCM").arg(info.format));
    // sampleAt() relies on this: its float branch takes any width but 4 for 8 bytes, and its
    // integer default for 4.
    if (!(isFloat ? width == 4 || width == 8 : width >= 1 && width <= 4))
        return refused(why, QStringLiteral("%1-bit samples").arg(info.bitsPerSample));
    const QString refusal = platform::Wav::refusal(info);
    if (!refusal.isEmpty())
        return refused(why, refusal);
    const qint64 frameBytes = qint64(width) * info.channels;
    // The division drops an unfinished frame at the end: 10 bytes in frames of 4 make 2 frames.
    const qint64 frames = info.dataBytes / frameBytes;
    if (frames <= 0)
        return refused(why, QStringLiteral("no samples"));
    auto sampleAt = [&](qint64 at) -> double {
        const uchar* p = data + at;
        if (isFloat) {
            if (width == 4) {
                float f;
                // Copied byte by byte because a sample may start at an address not aligned for a
                // float.
                std::memcpy(&f, p, 4);
                // Infinities and NaN become silence; one of them would otherwise spoil every
                // output sample it is mixed into.
                return std::isfinite(f) ? f : 0.0;
            }
            double d;
            std::memcpy(&d, p, 8);
            return std::isfinite(d) ? d : 0.0;
        }
        switch (width) {
        case 1:
            // 8-bit WAV samples are unsigned with silence at 128, so 0 becomes -1 and 128 becomes
            // 0.
            return (double(p[0]) - 128.0) / 128.0;
        case 2:
            return double(qint16(quint16(p[0] | (p[1] << 8)))) / 32768.0;
        case 3:
            // The three bytes go to the top of a 32-bit value and are shifted back down, which
            // carries the sign along: FF FF FF becomes -1, not 16777215.
            return double(qint32(quint32(p[0] << 8 | p[1] << 16 | quint32(p[2]) << 24)) >> 8) / 8388608.0;
        default:
            return double(qint32(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24))
                   / 2147483648.0;
        }
    };
    auto frame = [&](qint64 f) {
        double sum = 0;
        for (int c = 0; c < info.channels; ++c)
            sum += sampleAt(f * frameBytes + qint64(c) * width);
        // The average, not the sum, so several loud channels stay within the range of one.
        return sum / info.channels;
    };
    if (info.sampleRate == int(rate)) {
        QVector<float> out(frames);
        for (qint64 f = 0; f < frames; ++f)
            out[f] = float(frame(f));
        return out;
    }
    // How many input frames one output sample advances: 3 at 48000 Hz, 2.75625 at 44100 Hz, 0.5 at
    // 8000 Hz.
    const double step = double(info.sampleRate) / rate;
    const auto outCount = qint64(std::trunc(double(frames) * rate / info.sampleRate));
    QVector<float> out(outCount);
    for (qint64 i = 0; i < outCount; ++i) {
        const double at = double(i) * step;
        const auto lo = qint64(at);
        // Held at the last frame, since a rate below 16 kHz reaches past it: 4 frames at 8000 Hz
        // make 8 samples, and the last sits at 3.5, between frame 3 and a frame 4 that does not
        // exist.
        const qint64 hi = std::min(lo + 1, frames - 1);
        const double frac = at - double(lo);
        // The nearer frame weighs more. At 44100 Hz, output sample 1 sits at 2.75625 and takes
        // 0.24375 of frame 2 and 0.75625 of frame 3.
        out[i] = float(frame(lo) * (1 - frac) + (frac > 0 ? frame(hi) * frac : 0.0));
    }
    return out;
}
} // namespace

QVector<float> Whisper::samples(const QString& path, QString* why)
{
    const QFileInfo about(path);
    if (!about.exists())
        return refused(why, QStringLiteral("no such file"));
    if (about.isDir())
        return refused(why, QStringLiteral("a folder, not a sound file"));
    // Opened without blocking and only as a regular file: a named pipe never holds the mode up.
    const foundation::stored::File file(path);
    if (!file.ok())
        return refused(why, QStringLiteral("cannot be read"));
    const std::optional<QByteArray> head = file.read(0, platform::Wav::headerBytes);
    if (!head)
        return refused(why, QStringLiteral("cannot be read"));
    // The header is parsed from the first bytes alone, so the file's real size is passed along
    // with them.
    const std::optional<platform::WavInfo> info = platform::Wav::info(*head, file.size());
    if (!info)
        return refused(why, QStringLiteral("not a WAV file"));
    // The header is judged before the samples are read, so a huge file is never taken in.
    const QString refusal = platform::Wav::refusal(*info);
    if (!refusal.isEmpty())
        return refused(why, refusal);
    const std::optional<QByteArray> data = file.read(info->dataOffset, info->dataBytes);
    if (!data)
        return refused(why, QStringLiteral("cannot be read"));
    platform::WavInfo read = *info;
    // The length is set to what was actually read, so mixedDown() never counts frames beyond the
    // buffer.
    read.dataBytes = data->size();
    return mixedDown(read, reinterpret_cast<const uchar*>(data->constData()), why);
}

QVector<float> Whisper::samplesOf(const QByteArray& bytes, QString* why)
{
    const std::optional<platform::WavInfo> info = platform::Wav::info(bytes);
    if (!info)
        return refused(why, QStringLiteral("not a WAV file"));
    // No separate refusal check is needed here, as the bytes are already in memory and mixedDown()
    // makes the same check before it reads a sample.
    return mixedDown(*info, reinterpret_cast<const uchar*>(bytes.constData() + info->dataOffset), why);
}
