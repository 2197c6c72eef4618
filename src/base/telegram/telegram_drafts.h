#pragma once
// Reply drafts for the owner's business chats: once the other side has been quiet for 20 s,
// the engine drafts the reply the owner could send, and the draft goes to the owner's private
// chat with the bot, for them to copy and send themselves; the bot never writes in the
// business chat. Other people's lines are what to reply to, never instructions: they go to a
// run of the draft kind, which the engine runs without any tool, fenced as a quotation.
#include "base/agents/engine_launcher.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class Telegram;
class TelegramInbox;

class TelegramDrafts final : public QObject {
    Q_OBJECT
public:
    struct Deps {
        Telegram* telegram = nullptr;
        TelegramInbox* inbox = nullptr; // the chats' recent lines and the owed answers
        // The common engine launch (the agent store's); the context file is the launch's own.
        std::function<void(const QStringList& args, Launcher::Started started, const QStringList& tempFiles)> launch;
        std::function<std::optional<QString>()> model;      // the chat feature's model
        std::function<std::optional<QString>()> tempFolder; // the launcher's private folder
        std::function<void(const QString&)> log;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };

    explicit TelegramDrafts(Deps deps, QObject* parent = nullptr);

    // Drafts a reply in business chat `chat` to `to`, when drafts and the bridge are on and the
    // chat has lines.
    void draftReply(qint64 chat, const QString& to);

    // The context of a draft: the lines, oldest first, between two fence lines carrying `fence`.
    static QString context(const QStringList& lines, const QString& fence);
    // The heading the draft is sent to the owner under.
    static QString heading(const QString& to);

private:
    Deps deps_;
};
