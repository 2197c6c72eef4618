/*
 * Turns a list of missions into the rows of a meeting sheet, the picks it starts with and the call
 * it sends. teams() settles the group order and rows() walks it, so the headers follow that order.
 * A lead's row key is the same string defaultPick() returns, so a default pick matches its row
 * directly. Only call() reads the object's own picked and agenda; the rest work from their
 * arguments alone.
 */
#include "base/conversation/meeting_setup_model.h"
#include "base/foundation/plain_text.h"

#include <algorithm>

namespace {

// An agent without a mission, a mission without a circle and a circle that is empty all give the
// empty string, so they end up in one group.
QString teamOf(const Agent& a) { return a.mission && a.mission->circle ? *a.mission->circle : QString(); }

// The no-team group sorts as "~", after every name that starts with a letter or a digit.
QString sortKey(const QString& team) { return team.isEmpty() ? QStringLiteral("~") : team; }

using foundation::codePointLess;

} // namespace

QStringList MeetingSetupModel::teams(const QList<Agent>& missions)
{
    QStringList out;
    for (const Agent& a : missions)
        if (const QString t = teamOf(a); !out.contains(t))
            out.append(t);
    // The comparison is by code point, so capitals come before small letters: "alpha", "" and
    // "Ops" come out as "Ops", "alpha", "".
    std::sort(out.begin(), out.end(),
              [](const QString& a, const QString& b) { return codePointLess(sortKey(a), sortKey(b)); });
    return out;
}

QList<MeetingSetupModel::Row> MeetingSetupModel::rows(const QList<Agent>& missions)
{
    QList<Row> out;
    for (const QString& team : teams(missions)) {
        out.append({Row::Kind::team, QString(), team.isEmpty() ? QStringLiteral("No team") : team, QString(), false});
        // The whole list is scanned again for each team, which keeps the leads of a team in the
        // order they were given. Each agent has exactly one team, so it is listed once.
        for (const Agent& a : missions) {
            if (teamOf(a) != team)
                continue;
            const QString title = a.mission ? a.mission->title : QString();
            out.append({Row::Kind::lead, a.name, FleetModel::leadName(a.mission), title, !a.name.contains(u',')});
            if (!a.mission || !a.mission->satellites)
                continue;
            for (const Mission::Satellite& s : *a.mission->satellites) {
                // The key is built from both names, so a comma in the lead's name rules out its
                // team agents too. A slash would blur where the lead's name ends: "web/ui" under
                // "ana" would read "ana/web/ui".
                const bool sendable
                    = !a.name.contains(u',') && !s.name.contains(u',') && !s.name.contains(u'/') && !s.name.isEmpty();
                out.append(
                    {Row::Kind::member, a.name + u'/' + s.name, s.name, QStringLiteral("on ") + title, sendable});
            }
        }
    }
    return out;
}

QSet<QString> MeetingSetupModel::defaultPick(const QList<Agent>& missions, const QString& team)
{
    QSet<QString> out;
    // Leads with a comma are left out by the same test that makes their row not invitable, so the
    // default never picks a row the user could not.
    for (const Agent& a : missions)
        if ((team.isEmpty() || teamOf(a) == team) && !a.name.contains(u','))
            out.insert(a.name);
    return out;
}

QSet<QString> MeetingSetupModel::allLeads(const QList<Agent>& missions) { return defaultPick(missions, QString()); }

MeetingSetupModel::Call MeetingSetupModel::call(const QString& team) const
{
    Call c;
    if (!team.isEmpty())
        c.circle = team;
    // A set has no fixed order; sorting makes the same picks always give the same list, and lets
    // two calls be compared.
    c.invite = QStringList(picked.begin(), picked.end());
    std::sort(c.invite.begin(), c.invite.end(), codePointLess);
    c.agenda = agenda.trimmed();
    return c;
}

QString MeetingSetupModel::refusedText()
{
    return QStringLiteral(
        "A meeting is already running, or one started less than a minute ago. Try again in a minute.");
}

QString MeetingSetupModel::failedText() { return QStringLiteral("The meeting could not start. See the log for why."); }
