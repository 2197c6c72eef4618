#pragma once
// What the assistant's set-up window shows and does: the persona's name and look (stored as they
// change), the bot token (typed, pasted or caught from the clipboard, checked with Telegram), the
// owner's pairing code while the bot waits for its owner, and the first goal, drafted by the
// engine into a mission and started. One model per set-up window, made with it and kept with it;
// everything runs on the GUI thread.
//
// The token goes to the bridge only: it is never logged, never written here, and once Telegram
// took it the clipboard that still holds it is cleared, so it does not linger there.
#include "base/agents/mission.h"
#include "base/foundation/clock.h"

#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class AgentEngine;
class AgentStore;
class Telegram;
namespace platform {
class Defaults;
class Pasteboard;
} // namespace platform

class MarloSetupModel : public QObject {
    Q_OBJECT
public:
    struct Deps {
        platform::Defaults* defaults = nullptr;
        platform::Pasteboard* pasteboard = nullptr; // the general one
        foundation::Scheduler* scheduler = nullptr; // the clipboard watch's ticks
        std::function<double()> now;                // seconds since 1970
        QString avatarFile;
        Telegram* telegram = nullptr;
        // The code the owner sends the bot to be paired (a new one when none is in force).
        std::function<QString()> pairingCode;
        // The engine's draft of a goal: the printed object, or none.
        std::function<void(const QString& goal, std::function<void(std::optional<QJsonObject>)>)> draftMission;
        // Writes the mission and pulls it at once: the agent it became, none when nothing could
        // be written.
        std::function<std::optional<QString>(const Mission&)> saveAndPull;
        // Owes the owner the first report of that agent: it goes to Telegram when the run ends,
        // digests on or off (and after a restart too).
        std::function<void(const QString& agent)> awaitFirstReport;
        // As the settings' feature switch does it: stored, counted, announced.
        std::function<void()> switchMissionsOn;
        // A markdown text to the owner's chat.
        std::function<void(const QString&)> share;

        // The running app's (its settings, clipboard, timers, bridge, engine and store), as
        // src/app/wiring/telegram_wiring.cpp makes them.
        static Deps process();
    };

    static constexpr qint64 watchMs = 500;

    explicit MarloSetupModel(Deps deps, QObject* parent = nullptr);
    ~MarloSetupModel() override;

    // Published state; `changed` follows every move.
    const QString& name() const { return name_; }
    void setName(const QString& name);
    qint64 look() const { return look_; }
    void setLook(qint64 look);
    const QString& token() const { return token_; }
    void setToken(const QString& token);
    const std::optional<QString>& bot() const { return bot_; }
    void clearBot();
    const std::optional<QString>& problem() const { return problem_; }
    bool checking() const { return checking_; }
    const QString& goal() const { return goal_; }
    void setGoal(const QString& goal);
    bool drafting() const { return drafting_; }
    const std::optional<Mission>& draft() const { return draft_; }
    void clearDraft();
    const std::optional<QString>& goalProblem() const { return goalProblem_; }
    const std::optional<QString>& started() const { return started_; }
    // The started goal is a watch: it speaks when it sees the change, not after each look.
    bool startedWatch() const { return startedWatch_; }
    // The pairing code to show, while a bot is connected and has no owner yet.
    const std::optional<QString>& pairingCode() const { return code_; }
    // The bot has its owner: the bridge knows who wrote, and this window connected the bot.
    bool connected() const;
    Telegram* telegram() const { return deps_.telegram; }

    // The clipboard watch, while the window is on screen: the avatar of the saved look is drawn
    // first (the bot step offers it for dragging), then the clipboard is looked at every 0.5 s.
    void watchClipboard();
    void stopWatch();
    bool watching() const { return timer_ != 0; }
    // One look at the clipboard, as the watch makes it.
    void tick();

    // Checks the token's form and, when it fits, hands it to Telegram.
    void use();
    // Drafts the first goal through the engine.
    void makeDraft();
    // Saves the drafted mission, pulls it now and tells the owner on Telegram.
    void startGoal();

    // "^\d{5,}:[A-Za-z0-9_-]{30,}$" over the text trimmed of white space.
    static bool tokenForm(const QString& text);
    // The engine's answer as the first mission, or the reason it cannot be one.
    struct Drafted {
        std::optional<Mission> mission;
        QString problem;
    };
    static Drafted missionFrom(const std::optional<QJsonObject>& answer, const QString& goal);
    // Writes the mission into a new folder of the store and pulls it: the folder's agent, none
    // when no mission file was written.
    static std::optional<QString> saveAndPull(AgentStore& store, const Mission& mission);
    // "Your first goal is set: …" for the owner.
    static QString announcement(const Mission& mission);
    // The mission's schedule in words, "once, now" without one.
    static QString when(const Mission& mission);

    static inline const QString badToken
        = QStringLiteral("That doesn't look like a bot token. It's the line after \"Use this token to access the "
                         "HTTP API\".");
    static inline const QString refusedToken
        = QStringLiteral("Telegram didn't accept that token. Copy it again from BotFather.");
    static inline const QString noGoal = QStringLiteral("Couldn't make that into a goal. Try saying it another way.");
    static inline const QString needsDetail
        = QStringLiteral("That one needs a detail only you know (a number, a link). Set it up in Missions instead.");
    static inline const QString notSaved
        = QStringLiteral("Couldn't save that goal. Try again, or set it up in Missions.");

signals:
    void changed();

private:
    void refreshCode();

    Deps deps_;
    QString name_;
    qint64 look_ = 0;
    QString token_;
    std::optional<QString> bot_;
    std::optional<QString> problem_;
    bool checking_ = false;
    QString goal_;
    bool drafting_ = false;
    std::optional<Mission> draft_;
    std::optional<QString> goalProblem_;
    std::optional<QString> started_;
    bool startedWatch_ = false;
    std::optional<QString> code_;
    qint64 lastChange_ = 0;
    foundation::TaskId timer_ = 0;
};
