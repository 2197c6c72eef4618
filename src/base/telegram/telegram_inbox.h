#pragma once
// The bridge's incoming side: what becomes of each update the poll loop hands on. The bot answers
// its owner only, and the owner is whoever sends the one-time code this application shows;
// everybody else gets one line on how to pair (once per code) while there is no owner, and
// nothing once there is one. The owner's private messages become queued turns, written at once to the owed file;
// rating presses are the owner's alone; business chats are remembered for reply drafts; a
// forum group takes reports after "/here".
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_incoming.h"
#include "base/telegram/telegram_owed.h"
#include "base/telegram/telegram_pairing.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class TelegramInbox : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Telegram* telegram = nullptr;
        platform::Defaults* defaults = nullptr;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        QString home;                                      // the owed file lies in it
        QString photoFolder;                               // private (0700): downloaded photos go there, 0600
        QString appName;                                   // how the pairing hint names this application
        std::function<QString(const QString&)> languageOf; // of a turn's text
        std::function<QString()> recognizerLabel;          // the dictation recognizer's label
        std::function<void(const QString&)> log;
        // The bridge's other half: the private chat's slash commands (TelegramCommands; true:
        // taken), transcribing a voice note, the turn runner and a business chat's reply draft;
        // src/app/wiring/telegram_wiring.cpp fills them (the setters below) as it builds the
        // parts around the bridge.
        std::function<void(const QString& text, std::function<void(bool taken)>)> command;
        std::function<void(const QString& fileID, std::function<void(std::optional<QString>)>)> transcribe;
        std::function<void()> next;
        std::function<void(qint64 chat, const QString& to)> draftReply;
        // The run a rating press names, looked up by id: its agent when exactly one agent has a
        // run of that id (an id two agents share names no run), and the rating written to it.
        std::function<std::optional<QString>(const QString& runID)> agentOfRun;
        std::function<void(const QString& agent, const QString& runID, const QString& verdict)> rate;
        // Once the owed maps are back after a restart: delivers the owed runs that ended meanwhile.
        std::function<void()> owedRuns;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };

    explicit TelegramInbox(Deps deps, QObject* parent = nullptr);

    // The process's, made with Telegram::shared() by the app's wiring
    // (src/app/wiring/telegram_wiring.cpp); the setup window asks it for the code.
    static TelegramInbox& shared();
    static void setShared(TelegramInbox* inbox);

    void setOwedRuns(std::function<void()> owedRuns) { deps_.owedRuns = std::move(owedRuns); }
    void setCommand(std::function<void(const QString&, std::function<void(bool)>)> command)
    {
        deps_.command = std::move(command);
    }
    void setTurnRunner(std::function<void()> next) { deps_.next = std::move(next); }
    void setDraftReply(std::function<void(qint64, const QString&)> draft) { deps_.draftReply = std::move(draft); }
    // The handlers to install in the bridge.
    Telegram::Handlers handlers();

    // The pairing code to show the owner (a new one when none is in force), and the one in force.
    TelegramPairing::Code pairingCode();
    std::optional<TelegramPairing::Code> currentPairingCode() const;

    void handle(const QJsonObject& message, std::function<void()> done);
    void rated(const QJsonObject& query, std::function<void()> done);
    void businessConnection(const QJsonObject& connection, std::function<void()> done);
    void businessMessage(const QJsonObject& message);
    void groupCommand(const QString& text, const QJsonObject& chat, std::function<void()> done);
    // Counts a turn the bridge starts today (UTC) and tells the owner once at the 150th.
    void countTurn();
    // Puts the owed turns back in the queue after a restart, telling the owner.
    void catchUp();

    const QList<TelegramIncoming>& queue() const { return queue_; }
    // The turn the live session is answering, and the turns whose answers are on their way to
    // Telegram: all of them stay owed until Telegram took their answer.
    const std::optional<TelegramIncoming>& current() const { return current_; }
    const QList<TelegramIncoming>& answering() const { return answering_; }
    // The oldest queued turn made the current one (none while one is current or none waits).
    std::optional<TelegramIncoming> takeNext();
    // The current turn ended: its answer is now on its way.
    std::optional<TelegramIncoming> endCurrent();
    // Telegram took the answer to `turn` (or it cannot be delivered at all): no longer owed.
    void answered(const TelegramIncoming& turn);
    // Whether an owed turn still needs the photo at `file`.
    bool photoOwed(const QString& file) const;
    // Owed answers (run id → title), pulls started from Telegram (agent → label) and when they
    // started (agent → seconds since 2001); every change is written to the owed file.
    const QMap<QString, QString>& waiting() const { return waiting_; }
    const QMap<QString, QString>& pullWatch() const { return pullWatch_; }
    const QMap<QString, double>& pullSince() const { return pullSince_; }
    void await(const QString& runID, const QString& title);
    std::optional<QString> settle(const QString& runID);
    void watchPull(const QString& agent, const QString& label, double since);
    void clearPull(const QString& agent);
    const QHash<qint64, QStringList>& recent() const { return recent_; }
    bool draftPending(qint64 chat) const { return draftTimers_.contains(chat); }
    void saveOwed();

    static inline const QString pairingHint = QStringLiteral(
        "This bot answers its owner only. To become its owner, send it the pairing code that %1 shows on "
        "your computer.");

signals:
    // The owner was paired: the setup window moves on.
    void paired();
    // The code in force was made, used up or ran out: whatever shows it reads it again.
    void pairingChanged();

private:
    void claim(qint64 sender, const QJsonObject& from, qint64 chat, std::function<void()> done);
    void queueTurn(TelegramIncoming turn);
    void reply(const QString& text, std::function<void()> done);
    void download(const QString& fileID, std::function<void(std::optional<QString>)> done);
    void logLine(const QString& text) const;

    Deps deps_;
    TelegramPairing pairing_;
    quint64 expiry_ = 0; // when the code in force runs out
    void sweepPhotos(const std::optional<TelegramOwed>& owed) const;

    QList<TelegramIncoming> queue_;
    std::optional<TelegramIncoming> current_;
    QList<TelegramIncoming> answering_;
    QMap<QString, QString> waiting_;
    QMap<QString, QString> pullWatch_;
    QMap<QString, double> pullSince_;
    QHash<qint64, QStringList> recent_;
    QHash<qint64, quint64> draftTimers_;
};
