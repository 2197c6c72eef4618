#pragma once
// Finished agent runs told on Telegram: answers owed to the owner, the results of pulls the owner
// started, and digests of reports (watch alerts even with digests off), to the owner's private
// chat, the linked group or the mission's forum topic there, with the rating buttons under
// finished reports. What is owed leaves the owed file only once Telegram took the message, so a
// failed send is tried again after the next start instead of being lost.
#include "base/agents/agent_store.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <functional>
#include <optional>

class Telegram;
class TelegramInbox;

class TelegramReports : public QObject, public AgentStore::Reporter {
    Q_OBJECT
public:
    struct Deps {
        Telegram* telegram = nullptr;
        TelegramInbox* inbox = nullptr; // keeps the owed maps and their file
        // A mission's label: its title, else the persona's name for "chat", else the name
        // capitalized word by word.
        std::function<QString(const QString& agent)> label;
        std::function<void()> scheduleBrief; // arms the brief (TelegramBriefs::scheduleBrief)
        std::function<void(const QString&)> log;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };
    explicit TelegramReports(Deps deps, QObject* parent = nullptr);

    // The process's, made with the bridge and installed as the agent store's reporter.
    static TelegramReports* shared();
    static void setShared(TelegramReports* reports);

    // AgentStore::Reporter.
    bool awaits(const QString& runId) const override;
    void runsEnded(const QList<AgentStore::Ended>& ended) override;

    // After a restart, once the store has read the disk: the owed answers and pulls whose runs
    // ended while the application was down (an owed run that is gone is dropped).
    void catchUp(AgentStore& store);

    // A markdown text to the owner's private chat, as plain text; whether the bridge is on or
    // not, as long as a bot and the chat are known.
    void share(const QString& markdown);

    // What a run's message would say: header + "\n\n" + body.
    struct Message {
        QString text;
        std::optional<QString> rate;
    };
    static Message message(const Run& run, const QString& label, const std::optional<QString>& owedTitle);

private:
    void deliver(const QString& agent, const QString& label, const Run& run, const Message& m,
                 const std::optional<QString>& owedTitle, bool pulled);
    void delivered(const QString& agent, const Run& run, bool pulled, bool sent);
    void logLine(const QString& text) const;

    Deps deps_;
    // Owed runs whose message is on its way: not sent a second time meanwhile.
    QSet<QString> sending_;
};
