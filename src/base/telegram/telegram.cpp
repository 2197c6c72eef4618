/*
 * Creates the bridge, stores its switches, and takes a bot over or lets it go. The constructor
 * fills the fields from the settings, then leaves starting to a scheduled task and to the
 * feature-change note, both of which check the current switches. The token and the owner live in
 * file_, and the token is also handed to api_, so code that changes one has to change the other.
 * Setting up runs as a chain of answers: the token check, three naming requests, the switching on,
 * and a greeting if the chat is known. Callbacks run later than the call that made them, so they
 * hold guards or shared state instead of references to locals.
 */
#include "base/telegram/telegram.h"

#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/foundation/wired.h"
#include "base/shell/feature.h"
#include "base/shell/features.h"
#include "base/telegram/message_sender.h"
#include "base/telegram/telegram_settings.h"
#include "platform/defaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QPointer>
#include <memory>

namespace {

QString telegramFilePath(const QString& home) { return QDir(home).filePath("telegram.json"); }

} // namespace

Telegram& Telegram::shared()
{
    // Built once, on the first call, and never deleted. The assembly therefore has to be filled
    // before anyone calls this; filling it later has no effect on an instance that exists.
    static Telegram* instance = [] {
        // The app's assembly makes the bridge with its inbox, turns, commands, briefs, reports,
        // drafts and voice wired together; a bridge without them would answer no message.
        const std::function<Telegram*()>& assemble = assembly();
        if (!assemble)
            wired::missing("Telegram::assembly");
        return assemble();
    }();
    return *instance;
}

std::function<Telegram*()>& Telegram::assembly()
{
    // A local static exists from the first use, so the assembly can be assigned from any start-up
    // code without depending on the order in which globals are made.
    static std::function<Telegram*()> assemble;
    return assemble;
}

// api_ is built from deps_, not from the moved-out parameter; this works because deps_ is declared
// before api_ in the class.
Telegram::Telegram(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)), api_(deps_.apiBase)
{
    api_.addAuthorities(deps_.authorities);
    api_.setScheduler(deps_.scheduler);
    if (deps_.deadlines)
        api_.setDeadlines(deps_.deadlines);
    if (deps_.log)
        api_.setLog(deps_.log);
    platform::Defaults& d = *deps_.defaults;
    enabled_ = telegram_settings::enabled(d, telegramFilePath(deps_.home));
    digests_ = telegram_settings::digests.get(d);
    briefs_ = telegram_settings::briefs.get(d);
    drafts_ = telegram_settings::drafts.get(d);
    keepAwake_ = telegram_settings::keepAwake.get(d);
    lastCycleMs_ = deps_.clock->nowMs();
    // The launch's one check, a turn later, once the rest of the start has run.
    QPointer<Telegram> self(this);
    deps_.scheduler->after(0, [self] {
        if (self && self->enabled_)
            self->start();
    });
    connect(&foundation::Notifications::center(), &foundation::Notifications::posted, this, [this](const QString& n) {
        if (n != Features::changedNote)
            return;
        // A missing featureOn counts as off. With the feature on but the bridge's own switch off,
        // neither branch runs and the bridge stays as it is.
        const bool on = deps_.featureOn && deps_.featureOn();
        if (on && enabled_)
            start();
        else if (!on)
            stop();
    });
}

Telegram::~Telegram()
{
    cancelLoop();
    // Zero means that no task is scheduled.
    if (watchdog_)
        deps_.scheduler->cancel(watchdog_);
    if (recheck_)
        deps_.scheduler->cancel(recheck_);
    // Cleared only when it still points here, so a different bridge installed since then stays in
    // place.
    if (TelegramPresence::installed() == this)
        TelegramPresence::installed() = nullptr;
}

void Telegram::logLine(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

void Telegram::setStatus(const QString& status)
{
    status_ = status;
    // The text that told of a refused poll has just been replaced, so the flag that says it is
    // showing goes with it.
    failureShown_ = false;
    emit changed();
}

void Telegram::setEnabled(bool on)
{
    // Stored and assigned before the signal, so listeners already read the new value; starting or
    // stopping comes last.
    telegram_settings::enabledSetting.set(*deps_.defaults, on);
    enabled_ = on;
    emit changed();
    if (on)
        start();
    else
        stop();
}

void Telegram::setDigests(bool on)
{
    telegram_settings::digests.set(*deps_.defaults, on);
    digests_ = on;
    emit changed();
}

void Telegram::setBriefs(bool on)
{
    telegram_settings::briefs.set(*deps_.defaults, on);
    briefs_ = on;
    emit changed();
}

void Telegram::setDrafts(bool on)
{
    telegram_settings::drafts.set(*deps_.defaults, on);
    drafts_ = on;
    emit changed();
}

void Telegram::setKeepAwake(bool on)
{
    telegram_settings::keepAwake.set(*deps_.defaults, on);
    keepAwake_ = on;
    emit changed();
    // Comes after the assignment, since the power assertion has to be judged by the new value.
    updateAwake();
}

bool Telegram::load()
{
    // When loading fails, the file's fields and the client's token both stay as they were.
    const auto loaded = TelegramFile::load(telegramFilePath(deps_.home));
    if (!loaded)
        return false;
    file_ = *loaded;
    api_.setToken(file_.token);
    emit changed();
    return true;
}

void Telegram::save() { file_.save(telegramFilePath(deps_.home)); }

void Telegram::call(const QString& method, const QJsonObject& params, bool raw, BotApi::Answer done)
{
    api_.call(method, params, raw, this, std::move(done));
}

void Telegram::send(const QString& text, const std::optional<QString>& rate, std::optional<qint64> chat,
                    std::optional<qint64> thread, std::function<void()> done)
{
    // An explicit chat wins; otherwise the owner's chat is looked up at the moment of the call,
    // and with neither known nothing is sent.
    message_sender::send(api_, text, rate, chat ? chat : file_.chatID, thread, this, std::move(done));
}

QString Telegram::hello(const QString& persona)
{
    return "Hi, I'm " + persona
           + ", your own Claude, running on your Linux computer. Only you can talk to me here. "
             "Ask me anything: type, or send a voice note. I can also keep an eye on things for you and message "
             "you here when there's news, "
             "and a short brief when your goals report. I draft; I never send, post or buy anything for you. /help "
             "shows the rest.";
}

void Telegram::setUp(const QString& token, QObject* context, std::function<void(std::optional<QString>)> done)
{
    QPointer<QObject> guard(context);
    // A null QPointer alone could mean either "no context was given" or "the context is gone".
    // This flag tells them apart: without a context `done` runs regardless, with a deleted one it
    // is dropped.
    const bool guarded = context != nullptr;
    // An empty name is the failure: a bot always has a user name.
    auto finish = [guard, guarded, done](const QString& name) {
        if (!done || (guarded && !guard))
            return;
        if (name.isEmpty())
            done(std::nullopt);
        else
            done(name);
    };
    api_.getMe(token, this, [this, token, finish](std::optional<QJsonObject> answer) {
        // Every doubtful answer takes the same way out: none at all, "ok" not true, a result that
        // is no object, or a missing or empty user name. Up to that check nothing stored has been
        // touched.
        const QJsonValue result = answer ? answer->value("result") : QJsonValue();
        const QJsonValue username = result.toObject().value("username");
        if (!answer || answer->value("ok") != QJsonValue(true) || !result.isObject() || !username.isString()
            || username.toString().isEmpty()) {
            finish(QString());
            return;
        }
        const QString name = username.toString();
        // The running loop is ended while file_ still holds the token it was started with.
        if (polling())
            stop();
        // Setting up the same token again keeps the owner and the chat, which is how a known owner
        // comes to be greeted below.
        if (file_.token != token) {
            // Another bot: nothing of the previous one's owner, chat or group carries over.
            file_.ownerID.reset();
            file_.ownerName.reset();
            file_.chatID.reset();
            file_.sessionID.reset();
            file_.groupID.reset();
            file_.topics.clear();
        }
        file_.token = token;
        api_.setToken(token);
        // Saved before the naming requests go out, so the accepted token is kept even if the
        // application quits during them.
        save();
        botName_ = name;
        emit changed();
        const QString persona = deps_.personaName();
        auto steps = std::make_shared<QList<std::pair<QString, QJsonObject>>>(QList<std::pair<QString, QJsonObject>>{
            {QStringLiteral("setMyName"), QJsonObject{{"name", persona}}},
            {QStringLiteral("setMyShortDescription"),
             QJsonObject{
                 {"short_description", "Your own Claude, on your Linux computer. Only its owner can talk to it."}}},
            {QStringLiteral("setMyDescription"),
             QJsonObject{{"description", persona
                                             + " is your own Claude Code, running on your Linux computer with your "
                                               "own subscription. Type or send a voice note; your computer answers. "
                                               "Only its owner, paired with a code from the computer, is "
                                               "answered."}}},
        });
        auto finished = [this, name, persona, finish] {
            // The feature goes on before the bridge is started, since the bridge is meant to run
            // only with both on. setEnabled(true) starts it by itself; a bridge whose switch was
            // already on needs the explicit start().
            if (deps_.switchFeatureOn)
                deps_.switchFeatureOn();
            if (!enabled_)
                setEnabled(true);
            else
                start();
            auto logged = [this, name, persona, finish] {
                logLine("telegram: set up @" + name + " as " + persona);
                finish(name);
            };
            // With a known chat, `done` waits until the greeting's last request has ended;
            // otherwise it is reported straight away.
            if (file_.chatID)
                send(hello(persona), std::nullopt, std::nullopt, std::nullopt, logged);
            else
                logged();
        };
        // The three names one after the other, each waited for; their answers only show in the log.
        auto next = std::make_shared<std::function<void()>>();
        *next = [this, steps, next, finished] {
            // Three steps make four passes: each of the first three takes one request off the
            // list, and the fourth finds it empty and finishes.
            if (steps->isEmpty()) {
                finished();
                *next = nullptr; // the chain holds itself until here
                return;
            }
            const auto [method, params] = steps->takeFirst();
            // The callback's copy of `next` keeps the chain alive while the request is out. Its
            // answer is not looked at, so a refused name does not hold up the rest.
            api_.call(method, params, false, this, [next](std::optional<QJsonObject>) { (*next)(); });
        };
        (*next)();
    });
}

void Telegram::renamed()
{
    // Without a token there is no bot to rename; setUp() reads the persona's name afresh when one
    // is added.
    if (file_.token.isEmpty())
        return;
    api_.call(QStringLiteral("setMyName"), QJsonObject{{"name", deps_.personaName()}}, false, this,
              [](std::optional<QJsonObject>) {});
}

void Telegram::toolsChanged()
{
    // False asks for a close only while no turn is in flight, so an answer being written is not
    // cut off.
    if (closeSession_)
        closeSession_(false);
}

void Telegram::disconnect()
{
    // Must come before the token is cleared, for the same reason as in setUp().
    if (polling())
        stop();
    file_.token.clear();
    file_.ownerID.reset();
    file_.ownerName.reset();
    file_.chatID.reset();
    file_.sessionID.reset();
    file_.businessID.reset();
    botName_.reset();
    api_.setToken({});
    // The file holds the token: deleted, never moved to the Trash where anyone who finds it could
    // run the bot.
    QFile::remove(telegramFilePath(deps_.home));
    // From the file's removal on, nothing here calls save(), which would write telegram.json anew.
    // setEnabled(false) also stores the switch, so the next launch does not start the bridge.
    setEnabled(false);
    // Set after the switch-off, so that this is the text left standing.
    setStatus(QStringLiteral("Not set up yet"));
    logLine(QStringLiteral("telegram: bot disconnected (its token is deleted)"));
}

void Telegram::forgetOwner()
{
    file_.ownerID.reset();
    file_.ownerName.reset();
    file_.chatID.reset();
    file_.sessionID.reset();
    save();
    // The token stays, so the bot can be paired again; the live session is closed so that the next
    // owner does not continue the previous one's conversation.
    newConversation();
    setStatus(enabled_ ? QStringLiteral("Waiting for the first message") : QStringLiteral("Off"));
}

void Telegram::newConversation()
{
    // Closing comes first and the id is cleared afterwards, so the file is saved without a session
    // id whatever the closer did to it.
    if (closeSession_)
        closeSession_(true);
    file_.sessionID.reset();
    save();
}

QJsonObject Telegram::commands()
{
    const std::pair<const char*, const char*> list[] = {
        {"missions", "What's in flight, with each mission's last report"},
        {"pull", "Run a mission now: /pull ai agents"},
        {"ask", "Ask a mission, with its reports as background: /ask ai agents what's new on MCP"},
        {"brief", "One summary across every mission's latest report"},
        {"meeting", "Call your mission leads into the meeting room: /meeting or /meeting zephle"},
        {"decide", "Answer the board: /decide D1 yes, D2 wait"},
        {"new", "Start a fresh conversation"},
        {"help", "What you can do here"},
    };
    QJsonArray out;
    // Names are listed without the slash, giving {"commands": [{"command": "missions",
    // "description": ...}, ...]} in the order above.
    for (const auto& [command, description] : list)
        out.append(QJsonObject{{"command", command}, {"description", description}});
    return QJsonObject{{"commands", out}};
}
