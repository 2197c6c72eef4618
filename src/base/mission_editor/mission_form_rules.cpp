/*
 * Works out what the mission form shows and does from a draft: its wording, the reasons a save is
 * held back, the record and folder a save writes, and the roster's chips. The functions change
 * neither the draft nor any shared state; the clock and the other missions are passed in through
 * Check. problems() and plan() each build the Mission from the draft, so what is checked is what
 * gets written. plan() checks nothing itself, so problems() has to come back empty before its
 * result is saved.
 */
#include "base/mission_editor/mission_form_rules.h"

#include "base/agents/mission_folder.h"
#include "base/foundation/epoch_seconds.h"
#include "base/foundation/plain_text.h"

#include <algorithm>

namespace {

QString quoted(const QString& s) { return QStringLiteral("“") + s + QStringLiteral("”"); }

// A start this little in the past is still "now" to the minute-by-minute schedule clock, and
// it covers the moments between drawing the date picker and pressing the button.
constexpr qint64 kStartGraceSeconds = 60;

} // namespace

namespace MissionFormRules {

const QList<KindRow>& kinds()
{
    // The tags are compared as plain text elsewhere ("watch" in the labels here, "task" in
    // builtSchedule()), so renaming one means changing those comparisons too.
    static const QList<KindRow> rows{
        {QStringLiteral("orbit"), QStringLiteral("Routine: runs on a repeat, reports each time")},
        {QStringLiteral("watch"), QStringLiteral("Watch: check until something happens, then stand down")},
        {QStringLiteral("task"), QStringLiteral("Task: run once and report")},
        {QStringLiteral("heartbeat"), QStringLiteral("Heartbeat: a tiny ping to check Claude is answering")},
    };
    return rows;
}

QString sectionTitle(const MissionDraft& draft)
{
    // A set name marks a draft read from an existing mission. The whole form relies on this test
    // to tell an edit from a new mission.
    return draft.name ? QStringLiteral("Edit mission") : QStringLiteral("New mission");
}

QString briefLabel(const QString& kind)
{
    return kind == u"watch" ? QStringLiteral("What to watch") : QStringLiteral("What matters");
}

QString briefPlaceholder(const QString& kind)
{
    return kind == u"watch" ? QStringLiteral("USPS tracking 9400 1234…; tell me each time it moves")
                            : QStringLiteral("Releases, tools people love, what builders complain about");
}

bool optionalOpen(const MissionDraft& draft)
{
    // A draft without a template compares unequal here, so the unset optional needs no check of
    // its own.
    return !draft.role.isEmpty() || !draft.circle.isEmpty() || draft.templateId == QStringLiteral("officer");
}

QString createTitle(const MissionDraft& draft)
{
    // The edit test comes first because plan() never starts a run for an edit, whatever startNow
    // says.
    if (draft.name)
        return QStringLiteral("Save");
    if (!draft.startNow)
        return QStringLiteral("Create");
    return draft.kind == u"watch" ? QStringLiteral("Create and check now") : QStringLiteral("Create and run now");
}

QString createHelp(const MissionDraft& draft) { return draft.missingBlanks() ? blanksHelp : QString(); }

QString skillsTitle(const QSet<QString>& plugins)
{
    if (plugins.isEmpty())
        return QStringLiteral("None");
    // A QSet has no stable order, so without the sort the title could change between runs. The
    // sort is case-sensitive: "Zeta" comes before "alpha".
    QStringList names(plugins.begin(), plugins.end());
    std::sort(names.begin(), names.end());
    return names.join(QStringLiteral(", "));
}

QString pluginText(const agentstore::Plugin& plugin)
{
    return plugin.title + QStringLiteral(" · ") + QString::number(plugin.skills.size()) + QStringLiteral(" skills");
}

QList<Problem> problems(const MissionDraft& draft, const Check& check)
{
    using F = Problem::Field;
    QList<Problem> out;
    if (foundation::trimBlanks(draft.title).isEmpty())
        out.append({F::title, QStringLiteral("Give the mission a title."), false});
    if (draft.missingBlanks())
        out.append({F::blanks, blanksHelp, false});

    // The title and team checks below use the built record, not the typed texts, since that is
    // what would be saved.
    const Mission built = draft.mission();
    if (!built.title.isEmpty()) {
        for (const Agent& other : check.missions) {
            // Without the name test an edited mission would clash with its own stored title.
            if (!other.mission || (draft.name && other.name == *draft.name))
                continue;
            if (foundation::trimBlanks(other.mission->title).compare(built.title, Qt::CaseInsensitive) == 0) {
                out.append({F::title,
                            QStringLiteral("You already have a mission called %1. Give this one another title.")
                                .arg(quoted(built.title)),
                            true});
                // The message quotes only the new title, so a second match would just repeat it.
                break;
            }
        }
    }

    // A schedule read back from the file and left alone is kept as it was, also when its
    // start lies in the past (a task that already ran); only what the user set is checked.
    const bool touched = !(draft.storedChoice && *draft.storedChoice == draft.scheduleChoice());
    // None for a task that starts now or a repeat of "Never"; the date checks are then skipped,
    // even if an end date is set.
    const auto schedule = draft.builtSchedule();
    if (touched && schedule) {
        const double nowSeconds = double(check.now.toMSecsSinceEpoch()) / 1000.0;
        // A task carries onceAt, a repeat startAt. Both are unset when the mission starts now, and
        // then there is no start to refuse.
        const std::optional<double> start = schedule->onceAt ? schedule->onceAt : schedule->startAt;
        // With now at 12:00:00, a start at 11:59:00 still passes and one at 11:58:59 is refused.
        if (start && *start < nowSeconds - kStartGraceSeconds) {
            out.append({F::start,
                        draft.kind == u"task"
                            ? QStringLiteral("The run time has passed. Pick a later time, or run it now.")
                            : QStringLiteral("The start time has passed. Pick a later time, or start now."),
                        true});
        }
        if (schedule->endAt) {
            // Start and end are compared as whole days in the form's time zone, so an end at 09:00
            // on the day of an 18:00 start is accepted.
            const auto day = [&](double seconds) { return foundation::epochMoment(seconds, check.zone).date(); };
            const QDate end = day(*schedule->endAt);
            const QDate begin = day(start.value_or(nowSeconds));
            if (end < begin)
                out.append({F::end, QStringLiteral("The repeat ends before it starts. Pick a later end date."), true});
        }
    }

    // This runs even when the schedule was left alone, so a stored team with unusable names is
    // reported on any edit.
    out.append(teamProblems(built));
    return out;
}

QList<Problem> teamProblems(const Mission& built)
{
    using F = Problem::Field;
    QList<Problem> out;
    // Team agents are told apart by name (the meeting's invite keys, the page's roster), and a
    // key is "lead/agent" in a comma list, so names must be distinct and free of "," and "/".
    if (built.satellites && built.satellites->size() > 1) {
        QSet<QString> seen;
        // Only the first name of each sort is kept, so a team yields at most two problems here.
        std::optional<QString> clash, bad;
        for (const Mission::Satellite& s : *built.satellites) {
            if (!bad && (s.name.contains(u',') || s.name.contains(u'/')))
                bad = s.name;
            // Names that differ only in case count as the same: "Web" clashes with "web".
            const QString key = s.name.toCaseFolded();
            if (!clash && seen.contains(key))
                clash = s.name;
            // Inserted after the lookup, or every agent would clash with itself.
            seen.insert(key);
        }
        if (bad)
            out.append(
                {F::agents, QStringLiteral("An agent's name can't hold “,” or “/”: %1.").arg(quoted(*bad)), true});
        if (clash)
            out.append({F::agents,
                        QStringLiteral("Two agents are called %1. Give each agent its own name.").arg(quoted(*clash)),
                        true});
    }
    return out;
}

Plan plan(const MissionDraft& draft, const QString& agentsHome)
{
    Plan p;
    const QString circle = foundation::trimBlanks(draft.circle);
    // The objective travels only with a team; typed without one, it is left out of the plan.
    if (!circle.isEmpty())
        p.team = std::pair(circle, foundation::trimBlanks(draft.objective));
    p.mission = draft.mission();
    // An edit stays in its folder even when the title changes; only a new mission gets a folder
    // derived from its title.
    p.folder = draft.name ? *draft.name : MissionFolder::freeFolder(agentsHome, p.mission.title);
    p.pullNow = !draft.name && draft.startNow;
    p.keepState = false;
    return p;
}

QString blanksFooter(const MissionDraft& draft)
{
    // first() below needs a non-empty list.
    if (draft.blanks.isEmpty())
        return {};
    return QStringLiteral("Used wherever {") + draft.blanks.first().key
           + QStringLiteral("} appears below. The rest is yours to change.");
}

} // namespace MissionFormRules

namespace DraftRosterModel {

QString Chip::initial() const { return name.isEmpty() ? QString() : name.left(1).toUpper(); }

QString summary(const MissionDraft::Satellite& sat)
{
    QStringList parts;
    if (!sat.reddit.isEmpty())
        parts.append(QStringLiteral("r/") + sat.reddit);
    if (!sat.hn.isEmpty())
        parts.append(QStringLiteral("HN ") + quoted(sat.hn));
    if (!sat.web.isEmpty())
        parts.append(sat.web);
    return parts.isEmpty() ? nothingRead : parts.join(QStringLiteral(" · "));
}

QList<Chip> chips(const MissionDraft& draft)
{
    QList<Chip> out;
    // A lone agent gets no lead chip, even if a role is typed.
    const bool team = draft.satellites.size() >= 2;
    if (team)
        out.append({draft.role.isEmpty() ? QStringLiteral("lead") : draft.role, leadNote, Palette::lead(),
                    QStringLiteral("person.2.fill"), std::nullopt});
    const QList<Palette::Tone> colors = Palette::agentColors();
    for (qsizetype i = 0; i < draft.satellites.size(); ++i) {
        const MissionDraft::Satellite& s = draft.satellites.at(i);
        QString name = s.name;
        // Unnamed team agents are numbered from 1 by position, so the third one shows as "agent
        // 3".
        if (name.isEmpty())
            name = team ? QStringLiteral("agent ") + QString::number(i + 1) : QStringLiteral("agent");
        // Colours repeat once the palette runs out. The chip keeps the agent's position, which is
        // what editTarget() takes, so chips must be rebuilt after agents are added, removed or
        // moved.
        out.append({name, summary(s), colors.at(i % colors.size()), std::nullopt, i});
    }
    return out;
}

double chipWidth(bool notes) { return notes ? 96 : 60; }

AgentEditTarget editTarget(const MissionDraft& draft, qsizetype index)
{
    AgentEditTarget t;
    t.index = index;
    // value() gives a blank agent for a position outside the list, where at() would assert.
    t.initial = draft.satellites.value(index);
    return t;
}

AgentEditTarget addTarget()
{
    AgentEditTarget t;
    t.initial = MissionDraft::Satellite();
    return t;
}

} // namespace DraftRosterModel
