/*
 * Turns a team's runs into the texts and marks of a live card, keeping no state between calls.
 * card() matches runs to members once through runsOf() and derives the lead's line, the spinner
 * and the rows from that one list, so they agree within a draw. The public waiting(), leadStatus()
 * and leadSpins() match the runs anew on each call. A member without a run counts as still
 * waiting, not as failed.
 */
#include "base/agent_window/live_batch.h"

#include "base/agent_window/mission_costs.h"
#include "base/agent_window/report_card.h"
#include "base/agents/run_events.h"
#include "base/mission_editor/model_choices.h"

namespace LiveBatch {

namespace {

const QString dot = QStringLiteral(" \u00B7 ");
const QString working = QStringLiteral("working");

// Each member's run, reading every run's "satellite" file once.
QList<std::optional<Run>> runsOf(const QStringList& team, const QList<Run>& pulls)
{
    // Looking the names up front costs one read per run: 4 members and 10 runs take 10 reads
    // instead of up to 40. The pointers refer into `pulls`, which stays unchanged throughout.
    QList<std::pair<std::optional<QString>, const Run*>> named;
    named.reserve(pulls.size());
    for (const Run& r : pulls)
        named.append({r.satellite(), &r});
    QList<std::optional<Run>> out;
    out.reserve(team.size());
    for (const QString& name : team) {
        std::optional<Run> found;
        for (const auto& [satellite, run] : named)
            if (satellite == name) {
                // The first match wins, so the order of `pulls` decides between several runs of
                // one member. A run without a satellite name matches nobody.
                found = *run;
                break;
            }
        // Appended even when empty, because waitingOf() and card() rely on runs[i] belonging to
        // team[i].
        out.append(found);
    }
    return out;
}

// Every other status ends the wait, so a failed member counts among the done ones in the lead's
// line.
bool isWaiting(const std::optional<Run>& run) { return !run || run->status == working; }

QStringList waitingOf(const QStringList& team, const QList<std::optional<Run>>& runs)
{
    QStringList out;
    for (qsizetype i = 0; i < team.size(); ++i)
        if (isWaiting(runs[i]))
            out.append(team[i]);
    return out;
}

QString leadText(const std::optional<Run>& report, const QStringList& team, const QStringList& waiting)
{
    // A report under way takes precedence, even if some members are still waiting.
    if (report && report->status == working) {
        QString text = QStringLiteral("writing the report");
        const QStringList steps = RunEvents::stepsOf(*report);
        if (!steps.isEmpty())
            text += dot + lastLine(steps.last());
        return text;
    }
    if (waiting.isEmpty())
        return QStringLiteral("the agents are done; the report didn't start");
    // With a team of three and only Scout waiting this reads "waiting for Scout · 2 of 3 done".
    return QStringLiteral("waiting for ") + waiting.join(QStringLiteral(", ")) + dot
           + QString::number(team.size() - waiting.size()) + QStringLiteral(" of ") + QString::number(team.size())
           + QStringLiteral(" done");
}

} // namespace

QString lastLine(const QString& text)
{
    const qsizetype at = text.lastIndexOf(u'\n');
    // A text that ends in a line feed gives an empty string, since nothing follows the last feed.
    return at < 0 ? text : text.mid(at + 1);
}

std::optional<Run> memberRun(const QString& member, const QList<Run>& pulls)
{
    for (const Run& r : pulls)
        if (r.satellite() == member)
            return r;
    return std::nullopt;
}

QStringList waiting(const QStringList& team, const QList<Run>& pulls) { return waitingOf(team, runsOf(team, pulls)); }

QString elapsed(const QDateTime& since, const QDateTime& now)
{
    // Clamped at zero so a clock set back can't show negative times. Minutes aren't folded into
    // hours: 3725 seconds give 62 and 5, shown as "62:05".
    const qint64 seconds = std::max<qint64>(0, since.secsTo(now));
    return QString::asprintf("%lld:%02lld", seconds / 60, seconds % 60);
}

QString leadStatus(const std::optional<Run>& report, const QStringList& team, const QList<Run>& pulls)
{
    return leadText(report, team, waiting(team, pulls));
}

bool leadSpins(const std::optional<Run>& report, const QStringList& team, const QList<Run>& pulls)
{
    // card() repeats this condition on its own list; change both together or the card and this
    // function disagree.
    return (report && report->status == working) || !waiting(team, pulls).isEmpty();
}

Member member(const QString& name, const std::optional<Run>& run, const Context& context)
{
    Member m;
    m.name = name;
    m.letter = name.left(1).toUpper();
    if (!run) {
        // Leaves the mark at none and the steps, time and model empty, as there is no run to read
        // them from.
        m.status = starting;
        return m;
    }
    m.steps = RunEvents::stepsOf(*run);
    if (run->status == working) {
        m.status = m.steps.isEmpty() ? starting : lastLine(m.steps.last());
        m.mark = Member::Mark::working;
        // A run without a date simply shows no time.
        if (const std::optional<QDateTime> start = run->date())
            m.elapsed = elapsed(*start, context.now);
    } else if (run->status == QLatin1String("done")) {
        const qsizetype n = m.steps.size();
        m.status = QStringLiteral("done") + dot + QString::number(n) + QStringLiteral(" step")
                   + (n == 1 ? QString() : QStringLiteral("s")) + dot
                   + MissionCosts::amount(ReportCard::fuelOf(*run), context.inTokens);
        m.mark = Member::Mark::done;
    } else {
        // Reached for any status besides working and done. The "stopped" attribute in the run's
        // folder only changes the word; both outcomes carry the failed mark.
        m.status = Run::attribute(run->dir, QStringLiteral("stopped")) ? QStringLiteral("stopped")
                                                                       : QStringLiteral("failed");
        m.mark = Member::Mark::failed;
    }
    // Stands after the status branches so that working, done and failed rows alike name their
    // model.
    if (const std::optional<QString> model = run->model(); model && !model->isEmpty()) {
        const QString label = context.modelLabel ? context.modelLabel(model) : ModelChoices::label(model);
        m.model = QStringLiteral("on ") + label;
    }
    return m;
}

Card card(const QList<Run>& pulls, const std::optional<Run>& report, const QStringList& team, const Context& context)
{
    const QList<std::optional<Run>> runs = runsOf(team, pulls);
    const QStringList wait = waitingOf(team, runs);
    Card c;
    c.lead = leadText(report, team, wait);
    c.spinning = (report && report->status == working) || !wait.isEmpty();
    for (qsizetype i = 0; i < team.size(); ++i)
        c.members.append(member(team[i], runs[i], context));
    return c;
}

} // namespace LiveBatch
