/*
 * Carries sound both ways between Telegram and the app, as two chains of callbacks. Inbound,
 * transcribe asks Telegram where the note lies, downloads it into a private temporary file, heard
 * turns that file into samples and recognise hands them to Whisper. Outbound, sendVoice has the
 * text rendered to sound files, joins them through the helper into one OGG and upload posts it.
 * Both directions share audio, which runs audio.py as a child process and reports only success or
 * failure. A failed step ends its chain early through the same done callback, and temporary files
 * are deleted once their content is in memory.
 */
#include "base/telegram/telegram_voice.h"

#include "base/foundation/atomic_file.h"
#include "base/foundation/private_temp.h"
#include "base/foundation/process_runner.h"
#include "base/shell/engine_child.h"
#include "base/speech/voice.h"
#include "base/speech/whisper.h"
#include "base/speech/whisper_model.h"
#include "base/telegram/telegram.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

namespace {

// Telegram takes voice notes of up to 50 MB.
constexpr qint64 replyLimit = 50 << 20;

TelegramVoice* sharedVoice = nullptr;

// Only the last suffix is replaced: "/t/tg-1.oga" with "wav" gives "/t/tg-1.wav", and "/t/a.b.mp4"
// gives "/t/a.b.wav".
QString withExtension(const QString& path, const QString& ext)
{
    const QFileInfo about(path);
    return about.path() + QLatin1Char('/') + about.completeBaseName() + QLatin1Char('.') + ext;
}

// The result of each removal is ignored, so a caller may list a file that was never written.
void removeAll(const QStringList& files)
{
    for (const QString& f : files)
        QFile::remove(f);
}

// Expects a lower-case extension, which is what extensionOf returns.
bool oggNote(const QString& ext)
{
    return ext == QLatin1String("ogg") || ext == QLatin1String("oga") || ext == QLatin1String("opus");
}

} // namespace

TelegramVoice::TelegramVoice(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    // The defaults are filled in once here, so the methods below call these functions without
    // testing them. The whisper pointer may stay null; recognise looks up the shared one then.
    Zephle::fillChildDeps(deps_);
    if (!deps_.voice)
        deps_.voice = [] { return Voice::shared(); };
}

TelegramVoice& TelegramVoice::shared()
{
    // Called for its effect, not its result: the wiring that makes the shared Telegram also sets
    // sharedVoice, which has to be set before it is dereferenced below.
    Telegram::shared();
    return *sharedVoice;
}

void TelegramVoice::setShared(TelegramVoice* voice) { sharedVoice = voice; }

// Early exits answer through this, so a caller's done does not run before the call that took it
// has returned. The timer is bound to this object: once that is destroyed, a waiting done no
// longer runs.
void TelegramVoice::later(std::function<void()> done)
{
    if (done)
        QTimer::singleShot(0, this, std::move(done));
}

QString TelegramVoice::extensionOf(const QString& filePath)
{
    // One to eight lower-case letters or digits. "voice/file_7.OGA" gives "oga"; a path without a
    // suffix, or one ending in ".a-b", gives "bin".
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9]{1,8}$"));
    const QString ext = QFileInfo(filePath).suffix().toLower();
    // It becomes part of a file name here and picks the conversion: nothing but a plain one.
    return plain.match(ext).hasMatch() ? ext : QStringLiteral("bin");
}

QString TelegramVoice::newBoundary()
{
    // The boundary must not occur inside the audio bytes, or the form would be cut there; a random
    // UUID makes that practically impossible.
    return QStringLiteral("zephle-") + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

QByteArray TelegramVoice::voiceForm(const QString& boundary, qint64 chat, const QByteArray& ogg)
{
    // In a multipart body a part opens with "--" and the boundary, and a blank line parts its
    // headers from its content. Lines end in CRLF.
    const QByteArray b = boundary.toUtf8();
    QByteArray body;
    body.reserve(ogg.size() + 256);
    body += "--" + b + "\r\n";
    body += "Content-Disposition: form-data; name=\"chat_id\"\r\n\r\n";
    body += QByteArray::number(chat) + "\r\n";
    body += "--" + b + "\r\n";
    // Whatever the file here is called, Telegram sees the one name and type.
    body += "Content-Disposition: form-data; name=\"voice\"; filename=\"zephle.ogg\"\r\n";
    body += "Content-Type: audio/ogg\r\n\r\n";
    body += ogg;
    // The CRLF before the boundary belongs to the delimiter, not to the file, so the OGG bytes
    // arrive unchanged. The two dashes after the boundary mark the end of the form.
    body += "\r\n--" + b + "--\r\n";
    return body;
}

QString TelegramVoice::modelFor(const Voice* voice)
{
    const std::optional<QString> chosen = voice ? voice->whisperModel() : std::nullopt;
    return chosen.value_or(WhisperModel::local());
}

void TelegramVoice::audio(const QStringList& args, std::function<void(bool)> done)
{
    const std::optional<QString> root = deps_.root();
    if (!root) {
        later([done] { done(false); });
        return;
    }
    foundation::ProcessRunner::Request r;
    // Kept at hand because uv is looked for on the PATH the child will get: /usr/bin/env resolves
    // it there, and the app's own PATH may differ.
    const QProcessEnvironment env = deps_.environment();
    r.environment = env;
    const QString script = *root + QStringLiteral("/voice/audio.py");
    // The helper needs nothing beyond Python's own library, so where uv is missing (Debian has
    // no package of it) the system's Python runs it as it stands.
    if (!QStandardPaths::findExecutable(QStringLiteral("uv"), env.value(QStringLiteral("PATH")).split(u':'))
             .isEmpty()) {
        r.program = QStringLiteral("/usr/bin/env");
        r.args = QStringList{QStringLiteral("uv"), QStringLiteral("run"), QStringLiteral("--quiet"),
                             QStringLiteral("--script"), script}
                 + args;
    } else {
        r.program = QStringLiteral("/usr/bin/python3");
        r.args = QStringList{script} + args;
    }
    r.input = QByteArray(); // it reads nothing
    // Callers learn only whether the exit status was 0, so nothing the helper prints is used.
    r.outCap = 0;
    r.errCap = 0;
    r.timeLimitMs = deps_.helperLimitMs;
    // uv, Python and the converter under it all go at the limit.
    r.ownGroup = true;
    r.scheduler = deps_.scheduler;
    // The log function and the limit are copied into the callback, which therefore does not touch
    // this object. The limit is logged in whole seconds: 120000 ms reads "stopped after 120 s".
    const auto log = deps_.log;
    const qint64 limitS = deps_.helperLimitMs / 1000;
    foundation::ProcessRunner::run(std::move(r), this,
                                   [log, limitS, done](const foundation::ProcessRunner::Result& ended) {
                                       // A helper that ran and exited with another status is not
                                       // logged here; done(false) leaves that to the caller, as
                                       // sendVoice does.
                                       if (!ended.started)
                                           log(QStringLiteral("telegram: audio.py failed to start: ") + ended.error);
                                       else if (ended.timedOut)
                                           log(QStringLiteral("telegram: audio.py stopped after %1 s").arg(limitS));
                                       done(ended.status() == 0);
                                   });
}

void TelegramVoice::exportAudio(const QString& source, std::function<void(std::optional<QString>)> done)
{
    const QString out = withExtension(source, QStringLiteral("wav"));
    audio({QStringLiteral("to-wav"), source, out}, [out, done](bool ok) {
        // A zero exit is not enough, the WAV must be there too. It then belongs to the caller, who
        // deletes it, as heard does.
        if (ok && QFileInfo(out).isFile()) {
            done(out);
            return;
        }
        // A helper that failed or was stopped may have left part of a file.
        QFile::remove(out);
        done(std::nullopt);
    });
}

void TelegramVoice::transcribe(const QString& fileID, std::function<void(std::optional<QString>)> done)
{
    Telegram& t = *deps_.telegram;
    if (!t.hasToken()) {
        later([done] { done(std::nullopt); });
        return;
    }
    QPointer<TelegramVoice> self(this);
    t.call(QStringLiteral("getFile"), {{"file_id", fileID}}, false, [self, done](std::optional<QJsonObject> file) {
        // A failed call and an answer without "file_path" both end as a value that is no string,
        // so one check covers them.
        const QJsonValue path = file ? file->value("file_path") : QJsonValue();
        if (!self || !path.isString()) {
            done(std::nullopt);
            return;
        }
        const QString ext = extensionOf(path.toString());
        // Only a 200 is the file: an error page is never heard as a note.
        self->deps_.telegram->api().download(
            path.toString(), BotApi::fileLimit, self, [self, ext, done](std::optional<QByteArray> bytes) {
                // A failed download, a missing folder and a failed write all leave source empty,
                // and the single check below answers for the three.
                const std::optional<QString> folder = bytes ? self->deps_.tempFolder() : std::nullopt;
                const std::optional<QString> source
                    = folder ? foundation::writePrivateTempFile(*folder, QStringLiteral("tg"), ext, *bytes)
                             : std::nullopt;
                if (!source) {
                    done(std::nullopt);
                    return;
                }
                // From here heard owns the temporary file and has to delete it on all its paths.
                self->heard(*source, ext, done);
            });
    });
}

void TelegramVoice::heard(const QString& source, const QString& ext, std::function<void(std::optional<QString>)> done)
{
    const QString wave = withExtension(source, QStringLiteral("wav"));
    QPointer<TelegramVoice> self(this);
    // An Ogg note goes straight to the helper; other kinds are first tried as a WAV.
    if (oggNote(ext)) {
        audio({QStringLiteral("to-wav"), source, wave}, [self, source, wave, done](bool ok) {
            const QVector<float> samples = ok ? Whisper::samples(wave) : QVector<float>();
            // Deleted before self is checked, so the files go even when this object is gone by
            // now.
            removeAll({source, wave});
            if (!self) {
                done(std::nullopt);
                return;
            }
            self->recognise(samples, done);
        });
        return;
    }
    // A WAV is read as it is; any other container gives up its sound through the helper.
    const QVector<float> direct = Whisper::samples(source);
    // No samples means the file could not be read as a WAV, and the helper gets its turn. With
    // samples the source has done its work and goes at once.
    if (!direct.isEmpty()) {
        QFile::remove(source);
        recognise(direct, done);
        return;
    }
    // On failure exportAudio has already removed its own output, so only a path it handed over is
    // deleted here, and the source in either case.
    exportAudio(source, [self, source, done](std::optional<QString> exported) {
        const QVector<float> samples = exported ? Whisper::samples(*exported) : QVector<float>();
        removeAll({source});
        if (exported)
            QFile::remove(*exported);
        if (!self) {
            done(std::nullopt);
            return;
        }
        self->recognise(samples, done);
    });
}

void TelegramVoice::recognise(const QVector<float>& samples, std::function<void(std::optional<QString>)> done)
{
    // Without sound the recogniser is not started; this is also where a failed conversion from
    // heard ends up.
    if (samples.isEmpty()) {
        later([done] { done(std::nullopt); });
        return;
    }
    Whisper& whisper = deps_.whisper ? *deps_.whisper : Whisper::shared();
    // Notes are heard whole, in one pass, with the language left to the recogniser.
    whisper.transcribe(samples, modelFor(deps_.voice()), std::nullopt, false, [done](const QString& text) {
        // Text of nothing but white space counts as nothing heard. Other text is passed on
        // untrimmed.
        if (text.trimmed().isEmpty())
            done(std::nullopt);
        else
            done(text);
    });
}

void TelegramVoice::sendVoice(const QString& text, std::function<void()> done)
{
    // An empty function replaces a missing one, since the paths below call done without testing
    // it.
    if (!done)
        done = [] {};
    Telegram& t = *deps_.telegram;
    const std::optional<qint64> chat = t.file().chatID;
    Voice* voice = deps_.voice();
    if (!chat || !t.hasToken() || !voice) {
        later(done);
        return;
    }
    QPointer<TelegramVoice> self(this);
    // The chat is copied now, so the note goes to the chat that was set when sending began, even
    // if rendering takes a while.
    voice->render(text, this, [self, chat = *chat, done](const QStringList& files) {
        if (files.isEmpty()) {
            done();
            return;
        }
        const std::optional<QString> folder = self->deps_.tempFolder();
        if (!folder) {
            // The rendered files are this method's to delete, on this early exit as well as after
            // the conversion.
            removeAll(files);
            self->deps_.log(QStringLiteral("telegram: voice note failed"));
            done();
            return;
        }
        const QString note = *folder + QLatin1Char('/') + foundation::privateTempName("tg", "ogg");
        // The helper takes the output path first and then the rendered pieces, in the order the
        // voice gave them.
        self->audio(QStringList{QStringLiteral("voice-note"), note} + files, [self, note, files, chat, done](bool ok) {
            removeAll(files);
            // The bytes are read before the note is removed, because the upload sends them from
            // memory. replyLimit is 50 << 20, or 52,428,800 bytes. An unreadable or empty note
            // counts as a failure.
            const std::optional<QByteArray> bytes = ok ? foundation::readFile(note, replyLimit) : std::nullopt;
            QFile::remove(note);
            if (!bytes || bytes->isEmpty()) {
                self->deps_.log(QStringLiteral("telegram: voice note failed"));
                done();
                return;
            }
            self->upload(*bytes, chat, done);
        });
    });
}

void TelegramVoice::upload(const QByteArray& note, qint64 chat, std::function<void()> done)
{
    const QString boundary = newBoundary();
    const auto log = deps_.log;
    deps_.telegram->api().upload(QStringLiteral("sendVoice"), "multipart/form-data; boundary=" + boundary.toUtf8(),
                                 voiceForm(boundary, chat, note), this, [log, done](std::optional<QJsonObject> answer) {
                                     // Only an answer that Telegram gave without "ok" being true
                                     // is logged here, with its description when that is text. No
                                     // answer at all adds no line, and done runs in each case.
                                     if (answer && answer->value("ok") != QJsonValue(true)) {
                                         const QJsonValue why = answer->value("description");
                                         log(QStringLiteral("telegram: sendVoice: ")
                                             + (why.isString() ? why.toString() : QStringLiteral("failed")));
                                     }
                                     done();
                                 });
}
