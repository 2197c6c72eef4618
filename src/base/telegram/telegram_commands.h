#pragma once
// The owner's slash commands in the private chat: a fixed set of words that act on the agent
// store, the engine or the phone calls and answer in that chat. A word outside the set is left
// to the assistant as an ordinary message.
//
// A command that starts engine work answers once the engine has said whether it started: the
// pull's "Pulling …", the ask's typing indicator and the meeting's "Calling everyone …" come
// only with a run, a refused or failed start gets its own sentence, and a pull or an answer is
// owed to the owner only once its run exists.
#include "base/foundation/clock.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AgentEngine;
class AgentStore;
class Telegram;
class TelegramBriefs;
class TelegramInbox;

class TelegramCommands : public QObject {
    Q_OBJECT
public:
    // A call link, or no link and the reason.
    using CallLink = std::function<void(std::function<void(std::optional<QString> url, QString message)>)>;

    struct Deps {
        Telegram* telegram = nullptr;
        TelegramInbox* inbox = nullptr; // owed answers and pulls
        TelegramBriefs* briefs = nullptr;
        std::function<AgentStore&()> store;
        std::function<AgentEngine&()> engine; // meetings and decisions
        foundation::Clock* clock = nullptr;
        QString appName;
        std::function<bool()> callsOn;      // the phone feature is allowed and switched on
        std::function<bool()> callsAllowed; // the edition and the policy allow it at all
        CallLink callLink;
        // The launcher's private temporary folder, where an ask's context goes.
        std::function<std::optional<QString>()> tempFolder;
        std::function<QStringList()> modelArgs; // "--model" and the agents' model, or nothing
        std::function<void(const QString&)> log;
        // The running app's are made by src/app/wiring/telegram_wiring.cpp.
    };

    explicit TelegramCommands(Deps deps, QObject* parent = nullptr);

    // Handles one text of the owner's that begins with "/". `done` hears true when the word
    // was a command (whatever came of it) once its immediate answer is sent, false at once
    // for any other word.
    void command(const QString& text, std::function<void(bool taken)> done);

    // A command line: the word lower-cased and cut before an "@", then the arguments.
    struct Line {
        QString word;
        QStringList args;
    };
    static std::optional<Line> parse(const QString& text);

    static QString help(const QString& persona, bool calls);

private:
    void reply(const QString& text, std::function<void(bool)> done);
    void typing(std::function<void(bool)> done);
    void talk(std::function<void(bool)> done);
    void meeting(const QStringList& args, std::function<void(bool)> done);
    void decide(const QString& text, std::function<void(bool)> done);
    void brief(std::function<void(bool)> done);
    void pull(const QStringList& args, std::function<void(bool)> done);
    void ask(const QStringList& args, std::function<void(bool)> done);
    QString persona() const;
    QString missions() const;

    Deps deps_;
};
