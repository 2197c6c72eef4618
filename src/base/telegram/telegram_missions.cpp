/*
 * Builds the mission list as text and resolves a typed name to a mission, both from what the agent
 * store holds at that moment. list() makes one card per mission and puts the store's counts above
 * them; each card ends in commands carrying the short name, and named() accepts that same short
 * name back. Typed and stored names both pass through key() before they are compared, so the two
 * sides can't differ in case or punctuation.
 */
#include "base/telegram/telegram_missions.h"

#include "base/agents/agent_store.h"
#include "base/dock/agent_tile.h"
#include "base/foundation/relative_date.h"

#include <QFileInfo>
#include <QStringList>

namespace {

// Labels come out in a fixed order whatever the mission's own: one community "cpp" plus hn gives
// "r/cpp", "HN". Any number of web entries gives a single "web", and an unset `mine` counts as no.
QStringList missionSources(const Mission::Sources& s)
{
    QStringList out;
    for (const QString& community : s.reddit)
        out.append("r/" + community);
    if (s.hn)
        out.append(QStringLiteral("HN"));
    if (!s.web.isEmpty())
        out.append(QStringLiteral("web"));
    if (s.mine.value_or(false))
        out.append(QStringLiteral("your calendar and mail"));
    for (const QString& parcel : s.track.value_or(QStringList()))
        out.append("USPS " + parcel);
    return out;
}

QString missionCard(const AgentStore& store, const Agent& agent, const QDateTime& now)
{
    // The caller must have checked that the agent has a mission, as list() does.
    const Mission& m = *agent.mission;
    const QString kind = m.kind.value_or(QStringLiteral("orbit"));
    const QString icon = kind == QLatin1String("watch")  ? QStringLiteral("👁")
                         : kind == QLatin1String("task") ? QStringLiteral("☑️")
                                                         : QStringLiteral("📌");
    const QString schedule = m.schedule ? m.schedule->label() : QStringLiteral("no schedule");
    QString status;
    // The "done" marker in the agent's folder wins over the runs: a finished mission shows no last
    // pull.
    if (QFileInfo::exists(agent.dir + QStringLiteral("/done"))) {
        status = QStringLiteral("complete");
    } else {
        const QList<Run> pulls = store.pulls(agent);
        // The first run in the store's list supplies the date, so the order of that list matters
        // here. A run without a date reads like no run at all.
        const auto date = pulls.isEmpty() ? std::nullopt : pulls.first().date();
        if (date)
            status = (kind == QLatin1String("watch") ? QStringLiteral("last check ") : QStringLiteral("last pull "))
                     + foundation::relativeDate(*date, now, foundation::RelativeStyle::abbreviated);
        else
            status = QStringLiteral("not run yet");
    }
    QString sources;
    // With satellites the card shows each one's sources under its name, and the mission's own
    // sources are not shown.
    if (m.satellites && !m.satellites->isEmpty()) {
        QStringList team;
        for (const Mission::Satellite& s : *m.satellites)
            team.append(s.name + ": " + missionSources(s.sources).join(QStringLiteral(", ")));
        sources = team.join(QStringLiteral(" · "));
    } else {
        sources = missionSources(m.sources).join(QStringLiteral(", "));
    }
    const QString name = telegram_missions::shortName(agent);
    return icon + " " + m.title + " (" + m.kindLabel().toLower() + ") · " + schedule + " · " + status + "\n" + sources
           + "\n/pull " + name + " · /ask " + name + " …";
}

} // namespace

QString telegram_missions::displayName(const Agent& agent, const QString& persona)
{
    return AgentTile::displayName(agent, persona);
}

QString telegram_missions::shortName(const Agent& agent)
{
    static const QString prefix = QStringLiteral("mission-");
    return agent.name.startsWith(prefix) ? agent.name.mid(prefix.size()) : agent.name;
}

QString telegram_missions::key(const QString& text)
{
    QString out;
    // Walks whole code points, since half of a surrogate pair is no letter and would be dropped.
    // "Rent-Watch 2!" becomes "rentwatch2".
    for (const char32_t c : text.toLower().toUcs4())
        if (QChar::isLetterOrNumber(c))
            out.append(QString::fromUcs4(&c, 1));
    return out;
}

QString telegram_missions::list(const AgentStore& store, const QString& appName, const QDateTime& now)
{
    QStringList cards;
    for (const Agent& agent : store.allMissions())
        if (agent.mission)
            cards.append(missionCard(store, agent, now));
    // Decided by the cards made, not by the store's list, which may hold agents without a mission.
    if (cards.isEmpty())
        return "Nothing in flight. Make a mission in " + appName
               + ": Missions › New mission (turn Missions on in Settings › Features).";
    const AgentStore::InFlight counts = store.inFlight();
    QString header = "🛰 " + QString::number(counts.up) + " up";
    if (counts.watching > 0)
        header += " · " + QString::number(counts.watching) + " watching";
    return header + "\n\n" + cards.join(QStringLiteral("\n\n"));
}

std::optional<Agent> telegram_missions::named(const AgentStore& store, const QString& typed, const QString& persona)
{
    const QString k = key(typed);
    if (k.isEmpty())
        return std::nullopt;
    const QList<Agent>& missions = store.allMissions();
    for (const Agent& a : missions)
        if (key(displayName(a, persona)) == k || key(shortName(a)) == k || key(a.name) == k)
            return a;
    // Prefixes wait until no mission matched exactly, so "rent" finds "Rent" even when "Rent
    // watch" is listed before it. The folder name is left out here, or "mission" would match the
    // first folder with that prefix.
    for (const Agent& a : missions)
        if (key(displayName(a, persona)).startsWith(k) || key(shortName(a)).startsWith(k))
            return a;
    return std::nullopt;
}
