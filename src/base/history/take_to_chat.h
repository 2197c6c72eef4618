#pragma once
// Taking the user's Claude Code session to chat: the engine's `brief` chooses the session and
// gives its text, the briefing agent writes a spoken briefing of it from a private context
// file, and the chat-app bridge starts a new Claude chat with it. Each road ends with one
// notice, and the take is never left busy: a new one can start after any of them.
//
// The session text may hold anything the user pasted into Claude Code, so it goes to the
// engine only through a 0600 file in the user's private temporary folder, which the launch
// deletes once the engine has copied it; what the engine says on a failure reaches the notice
// as one short line with keys and tokens removed.
#include "base/agents/run_state.h"
#include "base/foundation/engine_request.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TakeToChat : public QObject {
    Q_OBJECT
public:
    using Started = std::function<void(std::optional<QString> runId)>;
    struct Deps {
        // The engine program (none without an engine root) and the engine environment, for `brief`.
        foundation::EngineRequest engine;
        // The common launch of agent work: the run id, or none; `tempFiles` go after `started`.
        std::function<void(const QStringList& args, const QStringList& tempFiles, Started started)> launch;
        std::function<void(const QString& agent, const QString& id, RunState::Done done)> watch;
        // A new Claude chat with the message; the bridge's outcome word.
        std::function<void(const QString& message, std::function<void(const QString& outcome)> done)> startChat;
        // Writes the context file privately; its path, or none.
        std::function<std::optional<QString>(const QByteArray& text)> writeContext;
        std::function<void(const QString& text, double seconds)> notice;
        std::function<void(const QString&)> log;
        std::function<QString()> appName;
        // `brief` reads transcripts; one that has not answered after this long is stopped.
        qint64 briefLimitMs = 120'000;
        foundation::Scheduler* scheduler = nullptr;

        // The running app's (Zephle's engine, the agent store's launcher, the run watch, the
        // paste route's new chat, the private temporary folder, the notice and the log), as
        // src/app/wiring/history_wiring.cpp makes them.
        static Deps process();
    };

    explicit TakeToChat(Deps deps, QObject* parent = nullptr);
    static TakeToChat& shared();

    // Begins a take, or refuses it with a notice.
    void start();
    bool busy() const { return busy_; }

    // The opening line, an empty line and the briefing trimmed at both ends.
    static QString message(const QString& result);
    // What standard error says of a failed `brief`: its first line without "zephle: ", trimmed,
    // at most 200 characters, keys and tokens removed; empty when it is not UTF-8.
    static QString reason(const QByteArray& stderrBytes);

    static inline const QString instruction = QStringLiteral("Write the spoken briefing of this session.");
    static inline const QString opening
        = QStringLiteral("Let's talk through this Claude Code session by voice. Here's where it stands:");
    static inline const QString alreadyNotice = QStringLiteral("Already writing a briefing.");
    static inline const QString writingNotice = QStringLiteral("Writing a briefing of your Claude Code session…");
    static inline const QString noSessionNotice = QStringLiteral("Couldn't read a Claude Code session.");
    static inline const QString noStartNotice = QStringLiteral("Couldn't start your Claude.");
    static inline const QString noBriefingNotice = QStringLiteral("Your Claude didn't write the briefing. Try again.");
    static inline const QString sentNotice
        = QStringLiteral("In a new Claude chat: open it on your iPhone and talk it through.");
    static inline const QString filledNotice = QStringLiteral("It's in a new Claude chat: press Return to send it.");
    static inline const QString copiedNotice
        = QStringLiteral("Copied the briefing: open a new chat in Claude and press ⌘V.");

private:
    void read(const foundation::ProcessRunner::Result& result);
    void brief(const QString& text);
    void handOver(const RunState& state);
    void end(const QString& notice, double seconds);
    void say(const QString& text, double seconds) const;
    void log(const QString& line) const;

    Deps deps_;
    bool busy_ = false;
};
