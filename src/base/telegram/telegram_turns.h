#pragma once
// The bridge's conversation with its owner: the owner's turns taken one at a time from the
// incoming side's queue and handed to one long-lived engine session of kind "telegram", each
// answer sent back as text (and, for a spoken turn, as a voice note after it). The session
// stays open while the owner is active and is closed after ten quiet minutes, never under a
// turn; the next one resumes the same conversation.
//
// A turn stays owed (in the owed file) until Telegram took its answer, so a crash while the
// answer is on its way asks it again after the restart instead of losing it. A photo goes 30 s
// after its turn was sent, but never while its turn is still owed.
#include "base/live/live_session.h"
#include "base/telegram/telegram_incoming.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct Agent;
class AgentStore;
class Telegram;
class TelegramInbox;
namespace foundation {
class Scheduler;
}

class TelegramTurns final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Telegram* telegram = nullptr;
        TelegramInbox* inbox = nullptr; // the queue, the turn in flight and the owed file
        foundation::Scheduler* scheduler = nullptr;
        LiveSession::Deps live;                        // how the sessions start (engine root, environment, log)
        AgentStore* store = nullptr;                   // where a finished turn's run is read (the shared one when null)
        std::function<std::optional<QString>()> model; // the chat feature's model; none: the engine's
        std::function<QList<Agent>()> missions;        // the store's missions, for the prompt
        std::function<QString()> personaName;
        QString appName;
        std::function<void()> refreshLocation; // before every turn, so the engine's tools see it
        std::function<void(const QString&)> log;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };
    // A spoken answer sent as a voice note after its text; `done` runs once it has ended.
    using VoiceReply = std::function<void(const QString& answer, std::function<void()> done)>;

    explicit TelegramTurns(Deps deps, QObject* parent = nullptr);
    ~TelegramTurns() override;

    static TelegramTurns* shared();
    static void setShared(TelegramTurns* turns);

    void setVoiceReply(VoiceReply reply) { voiceReply_ = std::move(reply); }

    // Takes the next queued turn when none is in flight; safe to call at any time.
    void next();
    // Restarts the idle timer.
    void touchIdle();
    // Closes the live session. Without `fresh` (new tools or a new name) only while no turn is
    // in flight; with it (a new conversation) at once, and the turn in flight is answered as
    // failed when the closed session gives it up.
    void closeSession(bool fresh);
    bool hasSession() const { return session_ != nullptr; }

    // The live session's instructions, and the missions paragraph added to them.
    static QString prompt(const QString& persona, const QString& appName);
    static QString topicsNote(const QList<Agent>& missions, const QString& persona);
    // The notes sent with a typed and with a spoken turn.
    static const QString typedNote;
    static const QString spokenNote;
    // A result.md as the answer: the call's end mark removed, blank runs squeezed, trimmed.
    static QString cleanAnswer(const QString& result);

    static constexpr qint64 idleMs = 600'000;
    static constexpr qint64 photoMs = 30'000;

private:
    class Link;
    void finished(quint64 generation, const QString& turn, const std::optional<QString>& sessionID, bool ok);
    void answer(const QString& text, bool ok, const TelegramIncoming& turn);
    std::optional<QString> resultOf(const QString& turn);
    void photoDue(const QString& path);
    void releasePhoto(const TelegramIncoming& turn);
    void logLine(const QString& text) const;

    Deps deps_;
    VoiceReply voiceReply_;
    std::shared_ptr<LiveSession> session_;
    quint64 generation_ = 0;        // of session_
    std::optional<quint64> turnOn_; // the session generation the turn in flight went to
    std::vector<std::unique_ptr<Link>> links_;
    quint64 idle_ = 0;
    QSet<QString> photosDue_; // their 30 s are over; they go once no owed turn needs them
};
