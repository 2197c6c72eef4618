/*
 * Turns text into speech by sending JSON requests to a helper process and playing the WAV files it
 * writes. Chunks pass from queue() through pump() and make() to the helper; its lines come back
 * through received() to chunkReplied(), which starts playback if nothing is playing and asks for
 * the next chunk. Replies carry no id, so pending_ must hold one entry for each line the helper
 * still owes. generation_ tells a reply of the current utterance from a stale one, and an
 * utterance that completes or fails leaves through finish().
 */
#include "base/speech/kokoro.h"

#include "base/foundation/graphemes.h"
#include "base/foundation/piped_process.h"
#include "base/foundation/private_temp.h"
#include "base/shell/engine_child.h"
#include "base/speech/sentences.h"
#include "platform/audio_output.h"
#include "platform/speech_output.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QTimer>

Kokoro::Kokoro() : Kokoro(Deps{}) {}

Kokoro::Kokoro(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps))
{
    Zephle::fillChildDeps(deps_);
    if (!deps_.audio)
        deps_.audio = &platform::audioOutput();
}

// Disconnecting before the process is stopped keeps its end from running waiting replies on a
// half-destroyed object.
Kokoro::~Kokoro()
{
    stop();
    if (proc_) {
        // The helper ends on the end of its input.
        proc_->disconnect(this);
        proc_->stop(1000);
    }
}

Kokoro& Kokoro::shared()
{
    static Kokoro* kokoro = new Kokoro;
    return *kokoro;
}

bool Kokoro::running() const { return proc_ && proc_->running(); }

bool Kokoro::start()
{
    if (running())
        return true;
    if (proc_)
        helperEnded(proc_); // ended, its end not yet handled
    const std::optional<QString> root = deps_.root();
    if (!root)
        return false;
    auto* p = new foundation::PipedProcess(this);
    // The comparison with proc_ keeps the late output of a replaced helper out of the new one's
    // buffer_.
    connect(p, &foundation::PipedProcess::output, this, [this, p] {
        if (p == proc_)
            received(p->readOutput());
    });
    connect(p, &foundation::PipedProcess::ended, this, [this, p] { helperEnded(p); });
    const QStringList args{QStringLiteral("uv"),
                           QStringLiteral("run"),
                           QStringLiteral("--quiet"),
                           QStringLiteral("--script"),
                           *root + QStringLiteral("/voice/kokoro.py"),
                           QStringLiteral("--server")};
    if (!p->start({QStringLiteral("/usr/bin/env"), args, deps_.environment(), 5000})) {
        deps_.log(QStringLiteral("kokoro failed to start: ") + p->errorString());
        p->disconnect(this);
        p->deleteLater();
        return false;
    }
    proc_ = p;
    buffer_.clear();
    pending_.clear();
    // The greeting takes the first place in the queue. Without this entry it would be paired with
    // the first request, and each reply after it would land one request late.
    pending_.push_back([log = deps_.log](const std::optional<QString>& line) {
        if (line)
            log(QStringLiteral("kokoro helper ") + *line);
    });
    return true;
}

void Kokoro::helperEnded(foundation::PipedProcess* process)
{
    if (process != proc_)
        return;
    // What it wrote before it ended still counts.
    received(process->readOutput());
    // Cleared before the replies run, so that one asking for more speech starts a fresh helper
    // instead of writing to the dead one.
    proc_ = nullptr;
    process->disconnect(this);
    process->deleteLater();
    // A partial last line belonged to this helper only.
    buffer_.clear();
    // Every request still waiting fails now, in order; none is left to hang.
    std::deque<Reply> waiting;
    // Swapped out first: a reply may start a new helper and queue requests, which must not be
    // failed with the old ones.
    waiting.swap(pending_);
    for (Reply& r : waiting)
        r(std::nullopt);
}

void Kokoro::received(const QByteArray& bytes)
{
    buffer_ += bytes;
    qsizetype nl;
    // Takes each complete line and leaves the tail in buffer_: a read of "ok", a line feed and "o"
    // runs one reply and keeps "o" for the next read.
    while ((nl = buffer_.indexOf('\n')) >= 0) {
        // Cut as bytes, decoded whole: a character split between two reads is never lost.
        const QString line = QString::fromUtf8(buffer_.constData(), nl);
        buffer_.remove(0, nl + 1);
        if (pending_.empty())
            continue;
        // Off the queue before it runs, because the reply can send the next request and so push
        // onto pending_.
        Reply r = std::move(pending_.front());
        pending_.pop_front();
        r(line);
    }
}

std::optional<QString> Kokoro::outFile(const QString& kind) const
{
    const std::optional<QString> folder = deps_.tempFolder();
    if (!folder)
        return std::nullopt;
    const QString path = *folder + QLatin1Char('/') + foundation::privateTempName(kind, QStringLiteral("wav"));
    // Made private before the helper writes into it; rewriting keeps the mode.
    if (!foundation::createPrivateFile(path))
        return std::nullopt;
    return path;
}

bool Kokoro::write(const QString& text, const QString& voice, const QString& out, Reply reply)
{
    // On false `reply` is dropped uncalled, so the caller has to remove its file and report the
    // failure itself.
    if (!running())
        return false;
    QJsonObject o;
    o.insert(QStringLiteral("text"), text);
    o.insert(QStringLiteral("voice"), voice);
    o.insert(QStringLiteral("out"), out);
    pending_.push_back(std::move(reply));
    // QProcess writes with SIGPIPE ignored; a helper that has just ended fails the reply above
    // when its end is handled.
    proc_->write(QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n');
    return true;
}

void Kokoro::begin(const QString& voice, Done done)
{
    stop();
    ++generation_;
    voice_ = voice;
    ended_ = false;
    making_ = false;
    nextToMake_ = 0;
    // Set before start(), since finish() must find the completion when the launch fails.
    onDone_ = std::move(done);
    if (!start())
        finish(false);
}

void Kokoro::queue(const QString& text, const QString& voice)
{
    chunks_.append({text, voice});
    pump();
}

void Kokoro::append(const QString& text, const std::optional<QString>& voice)
{
    const QString t = text.trimmed();
    if (t.isEmpty() || !onDone_)
        return;
    queue(t, voice.value_or(voice_));
}

void Kokoro::speak(const QString& text, const QString& voice, Done done)
{
    begin(voice, std::move(done));
    for (const QString& piece : split(text)) {
        const QString t = piece.trimmed();
        // A request that fails at once ends the utterance inside queue() and clears onDone_, so
        // the remaining pieces are skipped.
        if (!t.isEmpty() && onDone_)
            queue(t, voice);
    }
    // After such a failure chunks_ is empty and this reaches finish(true), but the completion has
    // already been taken, so it is not told twice.
    end();
}

void Kokoro::end()
{
    // While chunks are still being rendered or played, only this flag is set, for playbackEnded()
    // to read. If all 3 of 3 chunks have played, nextToMake_ is 3 and playing_ is 2, and the
    // completion is given below.
    ended_ = true;
    if (chunks_.isEmpty()) {
        finish(true);
        return;
    }
    // Every chunk asked for has already played to its end: nothing else would finish it.
    if (!player_ && !making_ && made_.isEmpty() && nextToMake_ == chunks_.size() && playing_ == chunks_.size() - 1)
        finish(true);
}

void Kokoro::pump()
{
    // One request at a time; a good reply or stop() clears making_. Rendering does not wait for
    // playback, so several files can gather in made_.
    if (making_ || nextToMake_ >= chunks_.size())
        return;
    making_ = true;
    const int i = nextToMake_++;
    make(i, chunks_.at(i).voice, generation_);
}

void Kokoro::make(int index, const QString& voice, qint64 gen)
{
    const std::optional<QString> out = outFile(QStringLiteral("voice"));
    if (!out) {
        finish(false);
        return;
    }
    const QString file = *out;
    const bool sent
        = write(chunks_.at(index).text, voice, file,
                [this, index, file, gen](const std::optional<QString>& line) { chunkReplied(index, file, gen, line); });
    if (!sent) {
        QFile::remove(file);
        finish(false);
    }
}

void Kokoro::chunkReplied(int index, const QString& file, qint64 gen, const std::optional<QString>& line)
{
    // The utterance was stopped or replaced meanwhile. Only the file is removed, as making_ and
    // chunks_ no longer belong to this request.
    if (gen != generation_) {
        QFile::remove(file);
        return;
    }
    if (!line || !line->startsWith(QLatin1String("ok"))) {
        deps_.log(QStringLiteral("kokoro: ") + (line ? *line : QStringLiteral("the helper ended before replying")));
        QFile::remove(file);
        finish(false);
        return;
    }
    made_.insert(index, file);
    making_ = false;
    // With no player this is the chunk due next: had an earlier one been waiting, playbackEnded()
    // would have started it.
    if (!player_)
        play(index);
    // If play() failed, chunks_ is already empty and this does nothing.
    pump();
}

void Kokoro::play(int index)
{
    if (made_.contains(index)) {
        // The entry leaves made_ only once the file is open; after a failed open it is still
        // listed, so stop() deletes the file.
        if (std::unique_ptr<platform::AudioPlayback> p = deps_.audio->open(made_.value(index))) {
            made_.remove(index);
            playing_ = index;
            player_ = std::move(p);
            connect(player_.get(), &platform::AudioPlayback::finished, this, &Kokoro::playbackEnded);
            player_->start();
            return;
        }
    }
    finish(false);
}

void Kokoro::playbackEnded()
{
    if (!player_ || sender() != player_.get())
        return;
    QFile::remove(player_->file());
    const int next = playing_ + 1;
    // Deleted later: this runs inside the playback's own signal.
    player_.release()->deleteLater();
    if (made_.contains(next))
        play(next);
    else if (ended_ && next >= chunks_.size())
        finish(true);
    // Otherwise the next chunk is still being rendered; its reply starts it.
}

void Kokoro::stop()
{
    // Makes replies still on their way stale. pending_ stays untouched, because the helper will
    // still answer those requests and its lines must find their places.
    ++generation_;
    if (player_) {
        player_->stop();
        QFile::remove(player_->file());
        player_.release()->deleteLater();
    }
    for (const QString& f : std::as_const(made_))
        QFile::remove(f);
    made_.clear();
    playing_ = -1;
    chunks_.clear();
    nextToMake_ = 0;
    making_ = false;
    ended_ = false;
    onDone_ = nullptr;
}

void Kokoro::finish(bool ok)
{
    // Taken out before stop(), which would drop it. It runs after the state is reset, so it may
    // begin the next utterance.
    Done done = std::move(onDone_);
    onDone_ = nullptr;
    stop();
    if (done)
        QTimer::singleShot(0, this, [done = std::move(done), ok] { done(ok); });
}

void Kokoro::render(const QString& text, const QString& voice, QObject* context,
                    std::function<void(std::optional<QString> file)> done)
{
    // Rendering shares the helper and its queue with speaking but not generation_, so stop() does
    // not cancel it. `guarded` tells a destroyed context from one never given, as both leave the
    // pointer null.
    QPointer<QObject> guard(context);
    const bool guarded = context != nullptr;
    auto answer = [guard, guarded, done](std::optional<QString> file) {
        if (guarded && !guard) {
            if (file)
                QFile::remove(*file);
            return;
        }
        done(std::move(file));
    };
    auto later = [this, answer] { QTimer::singleShot(0, this, [answer] { answer(std::nullopt); }); };
    if (!start()) {
        later();
        return;
    }
    const std::optional<QString> out = outFile(QStringLiteral("tg"));
    if (!out) {
        later();
        return;
    }
    const QString file = *out;
    const bool sent = write(text, voice, file, [this, file, answer](const std::optional<QString>& line) {
        if (line && line->startsWith(QLatin1String("ok"))) {
            answer(file);
            return;
        }
        deps_.log(QStringLiteral("kokoro render: ")
                  + (line ? *line : QStringLiteral("the helper ended before replying")));
        QFile::remove(file);
        answer(std::nullopt);
    });
    if (!sent) {
        QFile::remove(file);
        later();
    }
}

QStringList Kokoro::split(const QString& text)
{
    QStringList out;
    QString piece;
    for (const QString& sentence : Sentences::of(text)) {
        if (!piece.isEmpty())
            piece += QLatin1Char(' ');
        piece += sentence;
        // The joining spaces count too. Sentences of 50 and 40 characters make 91 and close the
        // first chunk; later, 200 and 199 make exactly 400, which stays open for another sentence.
        const qsizetype n = foundation::graphemeCount(piece);
        if ((out.isEmpty() && n >= 81) || (!out.isEmpty() && n > 400)) {
            out.append(piece);
            piece.clear();
        }
    }
    if (!piece.isEmpty())
        out.append(piece);
    return out;
}
