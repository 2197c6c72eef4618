#pragma once
// The client of the neural speech helper: one helper process for the life of the app, run as
// "uv run --quiet --script <engine root>/voice/kokoro.py --server". It greets with one line,
// then takes one compact JSON request {"text","voice","out"} per line and answers each with one
// line, in order; "ok…" means the WAV file named in "out" was written. Replies are paired with
// requests by position, so the output is kept as bytes and cut at line feeds before decoding
// (a character split between two reads never costs a line), and when the helper ends every
// request still waiting is failed, never left hanging.
//
// Speaking cuts the text into chunks (the first cut early, so speech starts soon), asks for
// one chunk at a time and plays each file while the next is rendered. Every utterance gets
// one completion if it plays to its end or fails on the way, none when it is stopped or
// replaced; each completion runs on a later turn of the event loop, never inside the call.
#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class PipedProcess;
}

namespace platform {
class AudioOutput;
class AudioPlayback;
} // namespace platform

class Kokoro final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        std::function<std::optional<QString>()> root;       // Zephle::root when unset
        std::function<QProcessEnvironment()> environment;   // Zephle::engineEnv when unset
        std::function<std::optional<QString>()> tempFolder; // foundation::privateTempFolder when unset
        std::function<void(const QString&)> log;            // Log::line when unset
        platform::AudioOutput* audio = nullptr;             // the desktop's when null
    };
    // Told whether the utterance played to its end (false: it failed on the way).
    using Done = std::function<void(bool ok)>;

    Kokoro();
    explicit Kokoro(Deps deps, QObject* parent = nullptr);
    ~Kokoro() override;
    // The process's one client, made on first use.
    static Kokoro& shared();

    // Starts the helper when it is not running; false when there is no engine root or the
    // launch failed.
    bool start();
    bool running() const;

    // The whole text as a new utterance (stopping the one before); `done` once it has played
    // or failed.
    void speak(const QString& text, const QString& voice, Done done);
    // A new streamed utterance with this voice; chunks come by append(), the end by end().
    void begin(const QString& voice, Done done);
    // One more chunk of the current utterance (its own voice, else the utterance's); ignored
    // when none is active or the text is blank.
    void append(const QString& text, const std::optional<QString>& voice = std::nullopt);
    // No more chunks: the completion follows the last chunk's end, at once when nothing is left.
    void end();
    // Silences and drops the current utterance without its completion; the helper stays.
    void stop();

    // One text to one WAV file "zephle-tg-<UUID>.wav" in the private temporary folder; `done`
    // gets it, or none on any failure. The file is the caller's. Dropped when `context` goes.
    void render(const QString& text, const QString& voice, QObject* context,
                std::function<void(std::optional<QString> file)> done);

    // A text cut into the chunks spoken one request each: sentences joined until the first
    // chunk holds at least 81 characters, the later ones more than 400; a sentence is never cut.
    static QStringList split(const QString& text);

    // The helper's output as it arrives; public so a test can hand it bytes directly.
    void received(const QByteArray& bytes);

    // An utterance is active (between begin and its completion or stop).
    bool active() const { return bool(onDone_); }

private:
    using Reply = std::function<void(const std::optional<QString>& line)>; // none: the helper ended
    struct Chunk {
        QString text;
        QString voice;
    };
    void queue(const QString& text, const QString& voice);
    void pump();
    void make(int index, const QString& voice, qint64 gen);
    void chunkReplied(int index, const QString& file, qint64 gen, const std::optional<QString>& line);
    void play(int index);
    void playbackEnded();
    void finish(bool ok);
    void helperEnded(foundation::PipedProcess* process);
    bool write(const QString& text, const QString& voice, const QString& out, Reply reply);
    std::optional<QString> outFile(const QString& kind) const;

    Deps deps_;
    foundation::PipedProcess* proc_ = nullptr;
    std::deque<Reply> pending_;
    QByteArray buffer_;
    qint64 generation_ = 0;
    QList<Chunk> chunks_;
    QHash<int, QString> made_;
    int playing_ = -1;
    std::unique_ptr<platform::AudioPlayback> player_;
    Done onDone_;
    QString voice_ = QStringLiteral("af_heart");
    bool ended_ = false;
    bool making_ = false;
    int nextToMake_ = 0;
};
