#pragma once
// The Telegram bridge: the owner's own bot, through which the assistant answers on the phone.
// One object holds it all on the GUI thread: the bot's token and who the owner is (kept in
// telegram.json), the owner's switches (kept in the settings), the one-line status the settings
// window shows, and the poll loop that asks Telegram for updates.
//
// Only one application on this machine polls a bot (the claim file); a loop that stopped
// cycling is restarted by a 30-second watchdog; every wait runs on the injected scheduler.
// Updates are handed to the incoming side one at a time, in order, each waited for.
#include "base/fleet/telegram_presence.h"
#include "base/shell/marlo_hooks.h"
#include "base/telegram/bot_api.h"
#include "base/telegram/telegram_file.h"
#include "base/telegram/telegram_handled.h"

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation
namespace platform {
class Defaults;
class NetInfo;
class Power;
class Processes;
struct NetPath;
} // namespace platform

class Telegram final : public QObject, public Marlo::TelegramHook, public TelegramPresence {
    Q_OBJECT
public:
    // What the incoming side does with each kind of update. Each handler calls `done` once when
    // it has finished with the update; the loop waits for it before the next. An empty handler
    // leaves that kind of update alone (the offset still moves past it).
    struct Handlers {
        using Awaited = std::function<void(Telegram&, const QJsonObject&, std::function<void()> done)>;
        Awaited message;
        Awaited callbackQuery;
        Awaited businessConnection;
        std::function<void(Telegram&, const QJsonObject&)> businessMessage; // not waited for
        // Replays owed work once per start with a known owner.
        std::function<void(Telegram&)> catchUp;
    };

    struct Deps {
        QString home; // the data home: telegram.json and the poller claims lie in it
        platform::Defaults* defaults = nullptr;
        foundation::Clock* clock = nullptr;
        foundation::Scheduler* scheduler = nullptr;
        // Where each request's deadline runs; none: the GUI thread's timers. A test that moves
        // its scheduler by hand past requests still in flight keeps them apart.
        foundation::Scheduler* deadlines = nullptr;
        const platform::Processes* processes = nullptr;
        platform::Power* power = nullptr;     // none: nothing keeps the machine awake
        platform::NetInfo* netInfo = nullptr; // none: network changes are not watched
        qint64 pid = 0;
        QString appName;                         // how this application is named in its claim
        QString apiBase;                         // the Bot API's origin
        QList<QSslCertificate> authorities;      // trusted beside the system's
        std::function<bool()> featureOn;         // the Telegram feature is allowed and switched on
        std::function<bool()> disabledByPolicy;  // the organisation policy turns the feature off
        std::function<void()> switchFeatureOn;   // as the settings' feature switch does it
        std::function<QString()> personaName;    // the assistant's name, read at each use
        std::function<void(const QString&)> log; // one line each, all beginning "telegram: "
        Handlers handlers;
        // The running app's (the data home, the settings, the system clock, the GUI thread's
        // timers and the desktop's services) are made by src/app/wiring/telegram_wiring.cpp.
    };

    explicit Telegram(Deps deps, QObject* parent = nullptr);
    ~Telegram() override;

    // The process's bridge, made on first use by `assembly()` and kept.
    static Telegram& shared();
    // How shared() makes the bridge: filled by src/app/wiring/telegram_wiring.cpp, which builds
    // the inbox, turns, commands, briefs, reports, drafts and voice around it and installs it as
    // the persona's Telegram hook and the fleet's Telegram presence. Empty, shared() stops the
    // process, saying so in the log.
    static std::function<Telegram*()>& assembly();

    // The owner's switches. Assigning `enabled` stores it and starts or stops the bridge, every
    // time, also with the same value; `keepAwake` stores and re-evaluates the power assertion;
    // the others only store.
    bool enabled() const override { return enabled_; }
    void setEnabled(bool on);
    bool digests() const { return digests_; }
    void setDigests(bool on);
    bool briefs() const { return briefs_; }
    void setBriefs(bool on);
    bool drafts() const { return drafts_; }
    void setDrafts(bool on);
    bool keepAwake() const { return keepAwake_; }
    void setKeepAwake(bool on);

    // Shown state.
    const QString& status() const { return status_; }
    const std::optional<QString>& ownerName() const { return file_.ownerName; }
    std::optional<QString> botName() const override { return botName_; }
    const std::optional<qint64>& groupID() const { return file_.groupID; }
    const std::optional<QString>& businessID() const { return file_.businessID; }
    bool polling() const { return loop_ != nullptr; }
    // The loop waits out a failed cycle before it asks again.
    bool pausing() const { return pauseTask_ != 0; }

    // Checks a token with Telegram ("getMe") and takes that bot over: named for the persona,
    // the feature and the bridge switched on, the owner greeted when already known. `done` gets
    // the bot's user name, or none (nothing changed) when Telegram did not accept the token.
    void setUp(const QString& token, QObject* context, std::function<void(std::optional<QString>)> done);
    // Forgets the bot: the token, the owner and the chat; telegram.json is deleted, since it
    // holds the token (a copy in the Trash would keep the bot open to whoever finds it).
    void disconnect();
    void forgetOwner();
    void newConversation();

    // Marlo::TelegramHook.
    void toolsChanged() override;
    bool hasToken() const override { return !file_.token.isEmpty(); }
    void renamed() override;

    // Closes the turn loop's live session: for a new conversation (`fresh`, at once), or for new
    // tools or a new name (only while no turn is in flight).
    void setSessionCloser(std::function<void(bool fresh)> close) { closeSession_ = std::move(close); }
    // The incoming side's handlers; set once, before the first start.
    void setHandlers(Handlers handlers) { deps_.handlers = std::move(handlers); }
    BotApi& api() { return api_; }
    QString personaName() const { return deps_.personaName ? deps_.personaName() : QStringLiteral("Marlo"); }

    // One Bot API method with the stored token (see BotApi::call); for the incoming side.
    void call(const QString& method, const QJsonObject& params, bool raw, BotApi::Answer done);
    // A text to a chat (none: the owner's private chat), in pieces, plain, the rating buttons of
    // run `rate` under the last piece. `done` runs once the last piece's request has ended.
    void send(const QString& text, const std::optional<QString>& rate = std::nullopt,
              std::optional<qint64> chat = std::nullopt, std::optional<qint64> thread = std::nullopt,
              std::function<void()> done = {});

    // What the incoming side keeps of the owner.
    const TelegramFile& file() const { return file_; }
    TelegramFile& editFile() { return file_; }
    void save();
    void setStatus(const QString& status);

    // The next update the loop asks for; only grows while the process runs.
    qint64 offset() const { return offset_; }
    // The update being handed on now, while its handlers run.
    std::optional<qint64> handing() const { return handing_; }
    // The owner's command in the update being handed on is about to be acted on: kept on disk
    // first (telegram-handled.json), so that after a crash it is never handed on again; and it
    // was carried out. Without an update being handed on, nothing is kept.
    void beginCommand(const QString& text);
    void endCommand();
    // A command that a crash interrupted, read at this start: once.
    std::optional<QString> takeInterrupted();
    // Ends the loop at once, its request aborted: the application is quitting.
    void quitting();

    // The greeting sent to the owner.
    static QString hello(const QString& persona);
    // The bot's command list, as sent at every start.
    static QJsonObject commands();

signals:
    // Published state moved: the switches, status, owner, bot name, group or business chat.
    void changed();

private:
    void start();
    void stop();
    bool load();
    void startLoop();
    void cancelLoop();
    bool current(quint64 loop) const;
    void cycle(quint64 loop);
    void answered(quint64 loop, const std::optional<QJsonObject>& answer);
    // One answer's updates being handed on: the next to take, and what is left of the one taken.
    struct Batch {
        QList<QJsonObject> updates;
        qsizetype at = 0;
        QList<std::pair<const Handlers::Awaited*, QJsonObject>> steps;
        QJsonValue business;
        int fresh = 0; // updates that moved the offset on
    };
    void dispatch(quint64 loop, std::shared_ptr<Batch> batch);
    void pause(quint64 loop, qint64 ms);
    // The pause after a cycle that brought nothing: five seconds from the cycle's start.
    void pauseAfterNothing(quint64 loop);
    // A cycle that got no answer from Telegram at all, and one that got an answer.
    void unreached();
    void reached();
    void watch();
    void tick();
    void pathChanged(const platform::NetPath& path);
    void restartPoller();
    void updateAwake();
    std::optional<QString> pollerPath() const;
    void logLine(const QString& text) const;
    void afterStart();

    Deps deps_;
    std::function<void(bool)> closeSession_;
    BotApi api_;
    TelegramFile file_;
    bool enabled_ = false;
    bool digests_ = false;
    bool briefs_ = true;
    bool drafts_ = true;
    bool keepAwake_ = true;
    QString status_ = QStringLiteral("Off");
    std::optional<QString> botName_;
    bool failureShown_ = false;                      // the status shows a refused poll
    int unanswered_ = 0;                             // cycles in a row that got no answer at all
    std::optional<BotApi::Unreached> unreachedSaid_; // the reason last logged, until an answer
    qint64 offset_ = 0;
    // The highest update id handed on: an update that comes again (a batch asked for again after
    // a restart of the loop) is never handed on twice.
    std::optional<qint64> dispatched_;
    std::optional<qint64> handing_;
    std::optional<TelegramHandled> command_;     // the command being acted on
    std::optional<TelegramHandled> interrupted_; // the one a crash left unfinished
    // The running loop: its requests go through its own client and are made for this object, and
    // every callback carries the loop's generation, so one for an earlier loop is dropped. Null
    // while the bridge does not poll.
    QObject* loop_ = nullptr;
    BotApi* pollApi_ = nullptr; // the loop's own client, a child of loop_
    quint64 generation_ = 0;
    quint64 pauseTask_ = 0;
    quint64 watchdog_ = 0;
    quint64 recheck_ = 0;
    qint64 lastCycleMs_ = 0;
    QString lastPath_;
    bool watchingPath_ = false;
    quint32 awake_ = 0;
};
