/*
 * Decides which ended agent runs the owner hears about on Telegram, words each message and picks
 * the chat it goes to. Ended runs enter at runsEnded, directly or collected by catchUp after a
 * restart; message builds the text, deliver routes it, and delivered updates the inbox once the
 * outcome is known. The inbox holds the owed answers and the watched pulls, and a failed send
 * leaves both as they were. sending_ covers the gap between sending and outcome, so a run reported
 * twice in that time goes out once.
 */
#include "base/telegram/telegram_reports.h"

#include "base/telegram/message_sender.h"
#include "base/telegram/telegram.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_plain_text.h"

#include <QDateTime>
#include <QPointer>
#include <cmath>

namespace {

TelegramReports* sharedReports = nullptr;

// Seconds from 1970 to 2001, the start of the owed file's times.
constexpr qint64 referenceEpoch = 978'307'200;

// A pull's watch check that found nothing new, and every team member's run, tell nobody.
bool reportQuiet(const Run& run)
{
    // The status test keeps a failed check from being silenced: watch status "same" together with
    // a run status other than "done" is not quiet.
    return run.satellite()
           || (run.kind == QStringLiteral("check") && run.watchStatus() == QStringLiteral("same")
               && run.status == QStringLiteral("done"));
}

} // namespace

TelegramReports::TelegramReports(Deps deps, QObject* parent) : QObject(parent), deps_(std::move(deps)) {}

TelegramReports* TelegramReports::shared() { return sharedReports; }

void TelegramReports::setShared(TelegramReports* reports) { sharedReports = reports; }

void TelegramReports::logLine(const QString& text) const
{
    if (deps_.log)
        deps_.log(text);
}

bool TelegramReports::awaits(const QString& runId) const { return deps_.inbox->waiting().contains(runId); }

// An owed title wins over the run's kind, so an answer keeps the header it was promised under.
// Without one, a "report" run labelled News gets "📌 News · report", and a kind that is neither
// check nor report gets "📌 News · pull".
TelegramReports::Message TelegramReports::message(const Run& run, const QString& label,
                                                  const std::optional<QString>& owedTitle)
{
    QString header;
    if (owedTitle)
        header = *owedTitle;
    else if (run.kind == QStringLiteral("check"))
        header = run.watchStatus() == QStringLiteral("done") ? "✅ " + label + " · done, standing down"
                                                             : "👁 " + label + " · changed";
    else
        header = "📌 " + label + " · " + (run.kind == QStringLiteral("report") ? "report" : "pull");
    QString body;
    if (run.status == QStringLiteral("done")) {
        const auto result = run.result();
        body = result ? telegram_text::plainText(*result) : QStringLiteral("(empty)");
    } else {
        body = "That didn't work (" + run.status + ").";
    }
    Message m;
    m.text = header + "\n\n" + body;
    // Only a finished report carries its run id for rating; a failed one goes out without it.
    if (run.isReport() && run.status == QStringLiteral("done"))
        m.rate = run.id;
    return m;
}

void TelegramReports::runsEnded(const QList<AgentStore::Ended>& ended)
{
    Telegram& t = *deps_.telegram;
    TelegramInbox& inbox = *deps_.inbox;
    // Leaving here settles nothing: owed answers and pull watches stay in the inbox, where catchUp
    // can find them later.
    if (!t.enabled() || !t.file().chatID || ended.isEmpty())
        return;
    for (const AgentStore::Ended& e : ended) {
        const Run& run = e.run;
        if (sending_.contains(run.id))
            continue;
        const QString label = deps_.label ? deps_.label(e.agent) : e.agent;
        // Read, not yet taken: an owed answer leaves the file once Telegram has it.
        std::optional<QString> owedTitle;
        // What counts from here on is whether a title is present, not its text. A board run gets
        // one even when nobody is waiting for it, which makes it due below.
        if (inbox.waiting().contains(run.id))
            owedTitle = inbox.waiting().value(run.id);
        else if (run.kind == QStringLiteral("board"))
            owedTitle = QStringLiteral("🏛 Meeting room");
        const bool quiet = reportQuiet(run);
        const bool report = run.isReport();
        // A quiet check does not count as the pulled result, so the watch stays for a later run
        // that has something to tell.
        const bool pulled = report && !quiet && inbox.pullWatch().contains(e.agent);
        const bool check = run.kind == QStringLiteral("check");
        // A pulled result clears its watch once it is delivered; any other run of the agent that
        // is not a watch check or a team member's ends the watch now.
        if (!run.satellite() && !pulled && !check)
            inbox.clearPull(e.agent);
        // Only finished reports that nobody pulled arm the brief; pulled results and checks take
        // the direct way below.
        if (report && !quiet && !pulled && t.briefs() && run.status == QStringLiteral("done") && !check
            && deps_.scheduleBrief)
            deps_.scheduleBrief();
        // Example with digests off: a scheduled report that is neither owed nor pulled is not
        // sent, while a check that is a report and not quiet still is.
        const bool due = owedTitle || pulled || (report && !quiet && (t.digests() || check));
        if (due)
            deliver(e.agent, label, run, message(run, label, owedTitle), owedTitle, pulled);
    }
}

// Chooses one destination in a fixed order: with a group linked, a report goes to its agent's
// topic, created on first use; an owed title starting with 📰 goes to the group itself; the rest
// goes to the private chat. Each path ends in the same callback, which leads to delivered.
void TelegramReports::deliver(const QString& agent, const QString& label, const Run& run, const Message& m,
                              const std::optional<QString>& owedTitle, bool pulled)
{
    Telegram& t = *deps_.telegram;
    sending_.insert(run.id);
    // Replies arrive later, when this object may be gone; the guarded pointer turns such a
    // callback into a no-op.
    QPointer<TelegramReports> self(this);
    auto finished = [self, agent, run, pulled](bool sent) {
        if (self)
            self->delivered(agent, run, pulled, sent);
    };
    const std::optional<qint64> group = t.file().groupID;
    if (group && run.isReport()) {
        // Zero stands for "no topic yet", so an agent without an entry falls through to the
        // creation call.
        if (const auto topic = t.file().topics.value(agent, 0)) {
            message_sender::sendChecked(t.api(), m.text, m.rate, *group, topic, this, finished);
            return;
        }
        t.call(
            QStringLiteral("createForumTopic"), {{"chat_id", *group}, {"name", label.left(128)}}, false,
            [self, agent, m, group, finished](std::optional<QJsonObject> created) {
                if (!self)
                    return;
                Telegram& bot = *self->deps_.telegram;
                const QJsonValue thread = created ? created->value("message_thread_id") : QJsonValue();
                // Accepts whole numbers only: 42 passes, while 42.5 fails because toInteger then
                // yields 0. A failed call or a missing field is not a number either, and the
                // message falls back to the private chat.
                if (thread.isDouble() && thread.toDouble() == double(thread.toInteger())) {
                    // Stored before the message is sent, so the topic is reused next time even if
                    // this send fails.
                    bot.editFile().topics.insert(agent, thread.toInteger());
                    bot.save();
                    message_sender::sendChecked(bot.api(), m.text, m.rate, *group, thread.toInteger(), self, finished);
                    return;
                }
                message_sender::sendChecked(bot.api(), m.text, m.rate, bot.file().chatID, std::nullopt, self, finished);
            });
        return;
    }
    if (group && owedTitle && owedTitle->startsWith(QStringLiteral("📰"))) {
        message_sender::sendChecked(t.api(), m.text, std::nullopt, *group, std::nullopt, this, finished);
        return;
    }
    message_sender::sendChecked(t.api(), m.text, m.rate, t.file().chatID, std::nullopt, this, finished);
}

void TelegramReports::delivered(const QString& agent, const Run& run, bool pulled, bool sent)
{
    // Removed on failure too; otherwise the run would be skipped whenever it was reported again.
    sending_.remove(run.id);
    const QString what = run.isReport() ? QStringLiteral("pull") : QStringLiteral("answer");
    if (!sent) {
        // Kept owed: the next start tries again.
        logLine("telegram: could not send the " + what + " for " + agent);
        return;
    }
    deps_.inbox->settle(run.id);
    if (pulled)
        deps_.inbox->clearPull(agent);
    logLine("telegram: sent " + what + " for " + agent);
}

void TelegramReports::share(const QString& markdown) { deps_.telegram->send(telegram_text::plainText(markdown)); }

void TelegramReports::catchUp(AgentStore& store)
{
    TelegramInbox& inbox = *deps_.inbox;
    QList<AgentStore::Ended> ended;
    const auto& runs = store.runs();
    // keys() returns a list of its own, so settling an id inside the loop does not disturb the
    // iteration.
    for (const QString& id : inbox.waiting().keys()) {
        QList<AgentStore::Ended> found;
        for (auto it = runs.begin(); it != runs.end(); ++it)
            for (const Run& run : it.value())
                if (run.id == id)
                    found.append({it.key(), run});
        if (found.isEmpty()) {
            // The run folder is gone: nothing will ever answer it.
            inbox.settle(id);
            continue;
        }
        // An id two agents share names no one run: it waits rather than send the wrong answer.
        if (found.size() == 1 && found.first().run.status != QStringLiteral("working"))
            ended.append(found.first());
    }
    for (auto it = inbox.pullSince().begin(); it != inbox.pullSince().end(); ++it) {
        const auto agent = store.agentNamed(it.key());
        if (!agent || !agent->mission)
            continue;
        // Run ids hold the second a run started, the start time a fraction: compared by the second.
        const qint64 since = qint64(std::floor(it.value())) + referenceEpoch;
        std::optional<Run> newest;
        qint64 newestStart = 0;
        for (const Run& run : store.pulls(*agent)) {
            // The first 15 characters of an id are its start in local time; ids that don't parse
            // are passed over.
            const QDateTime started = QDateTime::fromString(run.id.left(15), QStringLiteral("yyyyMMdd-HHmmss"));
            if (!started.isValid() || run.satellite())
                continue;
            const qint64 at = started.toSecsSinceEpoch();
            if (at >= since && (!newest || at > newestStart)) {
                newest = run;
                newestStart = at;
            }
        }
        // If the newest run is still working, no older one is sent in its place.
        if (newest && newest->status != QStringLiteral("working"))
            ended.append({agent->name, *newest});
    }
    // Called after the loops because runsEnded can clear pulls in the inbox being walked above. A
    // run both owed and pulled is listed twice; sending_ skips the second while the first is under
    // way.
    if (!ended.isEmpty())
        runsEnded(ended);
}
