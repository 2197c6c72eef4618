#pragma once
// One long-lived engine process in live-chat mode: a conversation that stays open across many
// user turns. The answer streams back in small fragments; the session cuts it into pieces that
// can be spoken on their own (sentences, an early first phrase on request, a filler phrase
// while a tool runs) so that speech starts before the answer is written to its end.
//
// The owner writes one JSON line per user turn; the engine answers with events, one per line:
// {"type":"zephle","turn":id} when it starts on a turn, the agent's streamed text and tool
// starts, {"type":"result","session_id":…,"is_error":…} and {"type":"zephle","done":id}.
// Output is kept as bytes and cut at line ends before it is decoded, so a character split
// between two reads is never lost. The session holds itself alive while its process runs:
// dropping the owner's pointer does not end the process, only close() does.
#include "base/live/live_session_delegate.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class PipedProcess;
class Scheduler;
} // namespace foundation

class LiveSession final : public QObject, public std::enable_shared_from_this<LiveSession> {
    Q_OBJECT
public:
    struct Deps {
        // The engine root (Zephle::root when unset); without one nothing is started.
        std::function<std::optional<QString>()> root;
        // The engine's environment (Zephle::engineEnv when unset).
        std::function<QProcessEnvironment()> environment;
        // Where the context file goes (foundation::privateTempFolder when unset).
        std::function<std::optional<QString>()> tempFolder;
        // One log line (Log::line when unset).
        std::function<void(const QString&)> log;
        foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
    };

    struct Options {
        QString kind; // "voice", "phone" or "telegram": the channel, and the log lines' first word
        QString prompt;
        std::optional<QString> model{};
        std::optional<QString> effort{};
        std::optional<QString> resume{};
        bool fillers = false;
    };

    // Writes the prompt to a private context file and starts the engine at once. Never fails
    // towards the caller: a session that could not start is not alive, and its turns fail.
    // `guard` is the delegate's object: once it is destroyed the delegate is gone.
    static std::shared_ptr<LiveSession> start(Options options, LiveSessionDelegate* delegate, QObject* guard);
    static std::shared_ptr<LiveSession> start(Options options, LiveSessionDelegate* delegate, QObject* guard,
                                              Deps deps);
    ~LiveSession() override;

    // One user turn. When the engine is not running, the delegate hears the current turn
    // (often "") failed, on a later turn of the event loop.
    void send(const QString& text, const QString& language, const QString& recognizer,
              const std::optional<QString>& note = std::nullopt, const std::optional<QString>& image = std::nullopt);
    // Closes the engine's input; 2.0 s later it is terminated if it is still running.
    void close();

    // The engine's command line for these options, after the program.
    static QStringList arguments(const Options& options, const QString& contextFile);

    bool alive() const { return alive_; }
    const std::optional<QString>& modelName() const { return options_.model; }
    const QString& heardLanguage() const { return heardLanguage_; }
    bool firstPhrase() const { return firstPhrase_; }
    void setFirstPhrase(bool on) { firstPhrase_ = on; }
    qint64 processId() const;
    const QString& contextFile() const { return contextFile_; }

    // What the process's output handler calls with each read: bytes are kept until a line
    // ends, and each whole line is decoded and handled as one event. Public so the cost of a
    // read can be measured without a process.
    void received(const QByteArray& bytes);
    // What a flush delivers and leaves.
    struct Cut {
        QStringList pieces; // trimmed, never empty, in order
        QString rest;       // the text still waiting
        bool spokeFirst = false;
        bool operator==(const Cut&) const = default;
    };

    // The position just after the first complete sentence of `text`: after a line break, or
    // after ".", "!" or "?" when white space follows it (a mark at the very end waits: "3."
    // may become "3.5"). None when there is none yet.
    static std::optional<qsizetype> sentenceEnd(const QString& text);
    // The position just after the first "," ";" or ":" that has at least three words before it
    // and white space after it; none past the first sentence mark.
    static std::optional<qsizetype> phraseEnd(const QString& text);
    // The phrase spoken when the nth tool use of a turn starts, in `lang` ("en" for a language
    // without phrases): the tool's kind from its base name (after the last "__", lower-cased)
    // for the first use, the "again" phrases for the later ones.
    static QString filler(const QString& tool, int nth, const QString& lang);
    // The cutting of a flush: the first phrase when asked for and nothing of the turn was
    // delivered yet, then every complete sentence; when `final`, the rest as well.
    static Cut cut(const QString& text, bool firstPhrase, bool spokeFirst, bool final);

private:
    LiveSession(Options options, LiveSessionDelegate* delegate, QObject* guard, Deps deps);
    void launch();
    void handle(const QJsonObject& event);
    void flush(bool final);
    void deliver(const QString& piece);
    void ended();
    void reportFailure(const QString& turn);
    LiveSessionDelegate* delegate() const;

    Options options_;
    Deps deps_;
    foundation::PipedProcess* proc_ = nullptr;
    QByteArray buffer_; // output not yet ended by a line break
    QString text_;      // answer text of the current turn not yet delivered
    std::optional<QString> turn_;
    // Turns written and not yet reported ended: an error result counts as the end of its turn,
    // so a failure is never reported twice, and a turn sent during another is still owed.
    int waiting_ = 0;
    int toolCalls_ = 0;
    std::optional<QString> sessionID_;
    LiveSessionDelegate* delegate_ = nullptr;
    QPointer<QObject> guard_;
    bool guarded_ = false;
    QString heardLanguage_ = QStringLiteral("en");
    bool alive_ = false;
    bool firstPhrase_ = false;
    bool spokeFirst_ = false;
    QString contextFile_;
    std::shared_ptr<LiveSession> self_; // while the process runs
};
