/*
 * Gathers the missions' latest runs, joins their results into one context text and launches an
 * engine run that writes a summary from it. A caller can ask for this at once through brief, while
 * the delayed path goes from scheduleBrief to fire, which either arms the timer again because a
 * pull is still working or calls brief for recent results. The state kept between firings is
 * timer_ and holdingSince_.
 */
#include "base/telegram/telegram_briefs.h"

#include "base/agents/agent_store.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_context.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_missions.h"

#include <QPointer>

TelegramBriefs::TelegramBriefs(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

TelegramBriefs::~TelegramBriefs()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
}

void TelegramBriefs::logLine(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

QString TelegramBriefs::context(const QList<std::pair<Agent, Run>>& runs, const QString& persona)
{
    QStringList sections;
    for (const auto& [agent, run] : runs) {
        // Run::result is the cleaned text with its one closing line break.
        sections.append("## " + telegram_missions::displayName(agent, persona) + " ("
                        + run.kind.value_or(QStringLiteral("pull")) + " of " + run.id + ")\n\n"
                        + run.result().value_or(QString()));
    }
    return prompt + sections.join(QStringLiteral("\n\n---\n\n"));
}

bool TelegramBriefs::brief(bool everything, std::function<void(bool)> launched)
{
    AgentStore& store = deps_.store();
    // With the clock at 30,000,000 ms the cut-off is 8,400,000 ms. A run dated exactly then is
    // kept, and one without a date is compared as distantPast.
    const QDateTime cutOff = QDateTime::fromMSecsSinceEpoch(deps_.clock->nowMs() - recentMs);
    QList<std::pair<Agent, Run>> kept;
    for (const Agent& agent : store.allMissions()) {
        const auto run = store.latest(agent);
        if (!run)
            continue;
        if (!everything && run->date().value_or(AgentStore::distantPast()) < cutOff)
            continue;
        kept.append({agent, *run});
    }
    if (kept.isEmpty())
        return false;
    const QString persona = deps_.persona ? deps_.persona() : QStringLiteral("Marlo");
    QStringList args{QStringLiteral("run"), QStringLiteral("chat"), QStringLiteral("Write the brief.")};
    if (deps_.modelArgs)
        args += deps_.modelArgs();
    args << QStringLiteral("--kind") << QStringLiteral("brief");
    // Without its context the engine still writes a brief, from what it remembers.
    QStringList temps;
    telegram_context::attach(context(kept, persona), deps_.tempFolder, args, temps);
    // The engine's answer may come after this object is gone. The run is then not recorded as
    // owed, but launched still hears the result.
    QPointer<TelegramBriefs> self(this);
    store.zephle(
        args,
        [self, launched](std::optional<QString> id) {
            if (self && id)
                self->deps_.inbox->await(*id, label);
            if (launched)
                launched(id.has_value());
        },
        temps);
    logLine(QStringLiteral("telegram: brief from %1 pull(s)").arg(kept.size()));
    return true;
}

void TelegramBriefs::scheduleBrief()
{
    if (timer_)
        deps_.scheduler->cancel(timer_);
    QPointer<TelegramBriefs> self(this);
    timer_ = deps_.scheduler->after(delayMs, [self] {
        if (self)
            self->fire();
    });
}

void TelegramBriefs::fire()
{
    // The task has fired, so its id is dropped first; otherwise armed() would stay true after the
    // brief.
    timer_ = 0;
    AgentStore& store = deps_.store();
    bool working = false;
    for (const Agent& agent : store.allMissions()) {
        for (const Run& run : store.pulls(agent))
            if (run.status == QLatin1String("working")) {
                working = true;
                break;
            }
        if (working)
            break;
    }
    const qint64 now = deps_.clock->nowMs();
    // Set only at the first hold, so arming again doesn't restart the hour: with checks exactly 90
    // s apart, the 40th recheck reaches 3,600,000 ms and stops waiting.
    if (working && !holdingSince_)
        holdingSince_ = now;
    if (working && now - *holdingSince_ < holdMs) {
        scheduleBrief();
        return;
    }
    if (working)
        logLine(QStringLiteral("telegram: a pull still shows working after an hour; the brief goes without it"));
    // Cleared so that the next wait gets its own full hour.
    holdingSince_.reset();
    brief(false);
}
