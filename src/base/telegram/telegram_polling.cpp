// Starting and stopping the bridge, the poll loop, the single poller and the watchdog.
#include "base/telegram/poller_claim.h"
#include "base/telegram/telegram.h"

#include "base/foundation/clock.h"
#include "base/foundation/strict_json.h"
#include "platform/net_info.h"
#include "platform/power.h"

#include <QJsonArray>
#include <QPointer>

namespace {

constexpr qint64 pollPauseMs = 5'000;
constexpr qint64 otherPollerRecheckMs = 15'000;
constexpr qint64 watchdogTickMs = 30'000;
constexpr qint64 watchdogLimitMs = 180'000;
constexpr int longPollSeconds = 50;
// Telegram sends at most this many updates in one answer (its default limit): more is a server
// that is not Telegram's, and is left for the next cycles.
constexpr qsizetype pollLimit = 100;
// Cycles in a row without any answer before the status says Telegram can't be reached: one
// lost request is no news.
constexpr int unreachedCycles = 3;

QJsonObject pollParams(qint64 offset)
{
    return QJsonObject{
        {"offset", offset},
        {"timeout", longPollSeconds},
        {"allowed_updates", QJsonArray{"message", "callback_query", "business_connection", "business_message"}}};
}

} // namespace

std::optional<QString> Telegram::pollerPath() const { return PollerClaim::pathFor(deps_.home, file_.token); }

void Telegram::start()
{
    if (polling())
        return;
    if (!deps_.featureOn || !deps_.featureOn()) {
        setStatus(deps_.disabledByPolicy && deps_.disabledByPolicy() ? QStringLiteral("Turned off by your organization")
                                                                     : QStringLiteral("Off (Settings → Features)"));
        return;
    }
    if (!load()) {
        setStatus(QStringLiteral("Not set up yet"));
        logLine(QStringLiteral("telegram: no token"));
        return;
    }
    // A command acted on before a crash is not handed on again, whatever Telegram sends back.
    if (const auto kept = TelegramHandled::load(TelegramHandled::path(deps_.home));
        kept && kept->bot == TelegramHandled::botOf(file_.token)) {
        dispatched_ = qMax(dispatched_.value_or(kept->update), kept->update);
        if (!kept->done && !command_)
            interrupted_ = kept;
    }
    const auto claimPath = pollerPath();
    if (claimPath) {
        if (const auto other = PollerClaim(*claimPath, *deps_.processes, deps_.pid).other()) {
            setStatus(*other + " is answering this bot. Quit it to answer here.");
            logLine("telegram: " + *other + " is polling this bot; waiting");
            if (recheck_)
                deps_.scheduler->cancel(recheck_);
            QPointer<Telegram> self(this);
            recheck_ = deps_.scheduler->after(otherPollerRecheckMs, [self] {
                if (!self)
                    return;
                self->recheck_ = 0;
                if (self->enabled_ && !self->polling())
                    self->start();
            });
            return;
        }
        PollerClaim(*claimPath, *deps_.processes, deps_.pid).claim(deps_.appName);
    }
    setStatus(file_.ownerID ? QStringLiteral("On") : QStringLiteral("Waiting for the first message"));
    unanswered_ = 0;
    unreachedSaid_.reset();
    startLoop();
    watch();
    if (file_.ownerID && deps_.handlers.catchUp)
        deps_.handlers.catchUp(*this);
    afterStart();
    updateAwake();
    logLine(QStringLiteral("telegram: polling (pid %1, %2)").arg(deps_.pid).arg(qint64(qHash(this) % 10000)));
}

void Telegram::afterStart()
{
    QPointer<Telegram> self(this);
    api_.call(QStringLiteral("getMe"), {}, false, this, [self](std::optional<QJsonObject> me) {
        if (!self)
            return;
        if (me && me->value("username").isString()) {
            self->botName_ = me->value("username").toString();
            emit self->changed();
        }
        self->api_.call(QStringLiteral("setMyCommands"), commands(), false, self, [](std::optional<QJsonObject>) {});
    });
}

void Telegram::stop()
{
    cancelLoop();
    if (const auto claimPath = pollerPath())
        PollerClaim(*claimPath, *deps_.processes, deps_.pid).release();
    if (watchdog_) {
        deps_.scheduler->cancel(watchdog_);
        watchdog_ = 0;
    }
    setStatus(QStringLiteral("Off"));
    updateAwake();
    logLine(QStringLiteral("telegram: stopped"));
}

void Telegram::quitting()
{
    cancelLoop();
    if (const auto claimPath = pollerPath())
        PollerClaim(*claimPath, *deps_.processes, deps_.pid).release();
}

void Telegram::startLoop()
{
    cancelLoop();
    loop_ = new QObject(this);
    // The long poll has a client of its own, which goes with the loop: its request ends then, and
    // nothing of it can hold up the other calls (Qt's connection to a host stays stuck when a
    // request is aborted while that connection is being made).
    pollApi_ = new BotApi(deps_.apiBase, loop_);
    pollApi_->addAuthorities(deps_.authorities);
    pollApi_->setScheduler(deps_.scheduler);
    if (deps_.deadlines)
        pollApi_->setDeadlines(deps_.deadlines);
    if (deps_.log)
        pollApi_->setLog(deps_.log);
    pollApi_->setToken(file_.token);
    cycle(++generation_);
}

void Telegram::cancelLoop()
{
    if (!loop_)
        return;
    QObject* loop = loop_;
    loop_ = nullptr;
    if (pauseTask_) {
        deps_.scheduler->cancel(pauseTask_);
        pauseTask_ = 0;
    }
    // The long request ends now, not when Telegram would have answered it.
    pollApi_ = nullptr;
    delete loop;
}

void Telegram::restartPoller()
{
    lastCycleMs_ = deps_.clock->nowMs();
    startLoop();
}

bool Telegram::current(quint64 loop) const { return loop_ && loop == generation_; }

void Telegram::cycle(quint64 loop)
{
    if (!current(loop))
        return;
    lastCycleMs_ = deps_.clock->nowMs();
    pollApi_->call(QStringLiteral("getUpdates"), pollParams(offset_), true, loop_,
                   [this, loop](std::optional<QJsonObject> answer) { answered(loop, answer); });
}

void Telegram::pause(quint64 loop, qint64 ms)
{
    if (!current(loop))
        return;
    pauseTask_ = deps_.scheduler->after(ms, [this, loop] {
        pauseTask_ = 0;
        cycle(loop);
    });
}

void Telegram::answered(quint64 loop, const std::optional<QJsonObject>& answer)
{
    if (!current(loop))
        return;
    if (!answer) {
        unreached();
        pauseAfterNothing(loop);
        return;
    }
    reached();
    if (answer->value("ok") != QJsonValue(true)) {
        const QJsonValue description = answer->value("description");
        QString d = description.isString() ? description.toString() : QStringLiteral("unknown error");
        if (d.contains(QLatin1String("Conflict")))
            d = QStringLiteral("Another program is polling this bot");
        setStatus(d);
        failureShown_ = true;
        // Too many requests: Telegram says how long to keep away, and asking sooner only
        // lengthens it.
        const auto retryAfter = foundation::integerValue(answer->value("parameters").toObject().value("retry_after"));
        const qint64 wait
            = retryAfter && *retryAfter > 0 ? qMax(pollPauseMs, qMin(*retryAfter, qint64(3600)) * 1000) : pollPauseMs;
        pause(loop, wait);
        return;
    }
    // Telegram answers again: a refusal that has passed no longer stands in the status line.
    if (std::exchange(failureShown_, false))
        setStatus(file_.ownerID ? QStringLiteral("On") : QStringLiteral("Waiting for the first message"));
    auto batch = std::make_shared<Batch>();
    for (const QJsonValue& u : answer->value("result").toArray()) {
        if (batch->updates.size() == pollLimit)
            break; // the rest comes again in the next answers, from the offset reached
        if (u.isObject())
            batch->updates.append(u.toObject());
    }
    dispatch(loop, std::move(batch));
}

void Telegram::pauseAfterNothing(quint64 loop)
{
    // Five seconds from the start of the cycle: one that was out for long (a long poll that
    // Telegram held and answered empty, or one given up at its deadline) asks again at once.
    const qint64 wait = pollPauseMs - (deps_.clock->nowMs() - lastCycleMs_);
    if (wait > 0)
        pause(loop, wait);
    else
        cycle(loop);
}

void Telegram::unreached()
{
    if (++unanswered_ < unreachedCycles)
        return;
    const BotApi::Unreached why
        = pollApi_ && pollApi_->unreached() ? *pollApi_->unreached() : BotApi::Unreached::connection;
    const QString text = "Can't reach Telegram: " + BotApi::reasonText(why);
    if (status_ != text)
        setStatus(text);
    failureShown_ = true;
    // Said once while it lasts; again only when the reason changes.
    if (unreachedSaid_ != why) {
        unreachedSaid_ = why;
        logLine("telegram: can't reach Telegram: " + BotApi::reasonText(why));
    }
}

void Telegram::reached()
{
    unanswered_ = 0;
    if (std::exchange(unreachedSaid_, std::nullopt))
        logLine(QStringLiteral("telegram: Telegram answers again"));
}

void Telegram::dispatch(quint64 loop, std::shared_ptr<Batch> batch)
{
    // A walk over the batch, never a recursion: a handler that finishes inside its call only
    // lets the walk go on here, so a batch of any size runs in constant stack. A handler that
    // finishes later resumes the walk from its own turn of the event loop.
    QPointer<Telegram> self(this);
    while (self && current(loop)) {
        if (batch->steps.isEmpty()) {
            // The update's business message goes last, unawaited; then the next update.
            if (batch->business.isObject() && deps_.handlers.businessMessage) {
                const QJsonObject message = std::exchange(batch->business, QJsonValue()).toObject();
                deps_.handlers.businessMessage(*this, message);
                continue;
            }
            batch->business = QJsonValue();
            handing_.reset();
            if (batch->at >= batch->updates.size()) {
                // An answer with nothing new (none at all, or only updates already handed on)
                // that came at once is a server repeating itself: asked again only after a pause.
                if (batch->fresh == 0)
                    pauseAfterNothing(loop);
                else
                    cycle(loop);
                return;
            }
            const QJsonObject update = batch->updates.at(batch->at++);
            if (const auto id = foundation::integerValue(update.value("update_id"))) {
                if (*id + 1 > offset_)
                    ++batch->fresh;
                offset_ = qMax(offset_, *id + 1);
                if (dispatched_ && *id <= *dispatched_)
                    continue;
                dispatched_ = id;
            }
            handing_ = foundation::integerValue(update.value("update_id"));
            // The four kinds in this order, each waited for; one update may hold more than one.
            const std::pair<const char*, const Handlers::Awaited*> kinds[]
                = {{"message", &deps_.handlers.message},
                   {"callback_query", &deps_.handlers.callbackQuery},
                   {"business_connection", &deps_.handlers.businessConnection}};
            for (const auto& [key, handler] : kinds)
                if (*handler && update.value(key).isObject())
                    batch->steps.append({handler, update.value(key).toObject()});
            batch->business = update.value("business_message");
            continue;
        }
        const auto [handler, object] = batch->steps.takeFirst();
        // 0: in the handler's call; 1: it finished inside the call; 2: the walk waits for it.
        auto state = std::make_shared<int>(0);
        (*handler)(*this, object, [self, loop, batch, state] {
            if (*state == 0) {
                *state = 1;
                return;
            }
            if (*state != 2)
                return;
            *state = 3; // once only
            if (self)
                self->dispatch(loop, batch);
        });
        if (*state == 1)
            continue;
        *state = 2;
        return;
    }
}

void Telegram::beginCommand(const QString& text)
{
    if (!handing_)
        return;
    command_ = TelegramHandled{TelegramHandled::botOf(file_.token), *handing_, text.left(200), false};
    command_->save(TelegramHandled::path(deps_.home));
}

void Telegram::endCommand()
{
    if (!command_)
        return;
    command_->done = true;
    command_->save(TelegramHandled::path(deps_.home));
    command_.reset();
}

std::optional<QString> Telegram::takeInterrupted()
{
    if (!interrupted_)
        return std::nullopt;
    TelegramHandled told = *std::exchange(interrupted_, std::nullopt);
    // Told once: the next start says nothing of it again.
    told.done = true;
    told.save(TelegramHandled::path(deps_.home));
    return told.text;
}

void Telegram::watch()
{
    lastCycleMs_ = deps_.clock->nowMs();
    if (watchdog_)
        deps_.scheduler->cancel(watchdog_);
    watchdog_ = deps_.scheduler->every(watchdogTickMs, [this] { tick(); });
    if (deps_.netInfo && !watchingPath_) {
        watchingPath_ = true;
        connect(deps_.netInfo, &platform::NetInfo::pathChanged, this, &Telegram::pathChanged);
        deps_.netInfo->startWatching();
    }
}

void Telegram::tick()
{
    const qint64 passed = deps_.clock->nowMs() - lastCycleMs_;
    if (!polling() || passed <= watchdogLimitMs)
        return;
    logLine(QStringLiteral("telegram: no poll for %1 s, restarting").arg(passed / 1000));
    restartPoller();
}

void Telegram::pathChanged(const platform::NetPath& path)
{
    QString key = path.interfaces.join(',');
    if (!path.satisfied)
        key += QStringLiteral(" (down)");
    if (key == lastPath_)
        return;
    const QString old = lastPath_;
    lastPath_ = key;
    if (!old.isEmpty() && path.satisfied && polling()) {
        logLine("telegram: network changed (" + key + "), restarting");
        restartPoller();
    }
}

void Telegram::updateAwake()
{
    if (polling() && keepAwake_) {
        if (awake_ || !deps_.power)
            return;
        awake_ = deps_.power->createAssertion(QStringLiteral("PreventUserIdleSystemSleep"),
                                              deps_.personaName() + " is on: answering your phone");
        // Said only when the system agreed; a refusal is tried again at the next start or switch.
        if (awake_)
            logLine(QStringLiteral("telegram: keeping the computer awake"));
        return;
    }
    if (!awake_)
        return;
    deps_.power->release(awake_);
    awake_ = 0;
    logLine(QStringLiteral("telegram: the Mac may sleep"));
}
