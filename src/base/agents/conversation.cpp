/*
 * Builds chat sessions from an agent's runs and answers questions about a session from its turns.
 * group() first notes which unresumed turn started each session id, then files each chat turn
 * under that turn's run id. Channel, attendees and agenda come from the first turn and working()
 * from the last, so turns must stay oldest first.
 */
#include "base/agents/conversation.h"

#include "base/agents/mission.h"

#include <QHash>

#include <algorithm>

QString Conversation::channel() const
{
    if (turns.isEmpty())
        return QStringLiteral("Mac");
    const QString kind = turns.first().kind.value_or(QString());
    if (kind == QLatin1String("phone"))
        return QStringLiteral("Phone");
    if (kind == QLatin1String("telegram"))
        return QStringLiteral("Telegram");
    if (kind == QLatin1String("voice"))
        return QStringLiteral("Talk");
    return QStringLiteral("Mac");
}

bool Conversation::working() const { return !turns.isEmpty() && turns.last().status == QLatin1String("working"); }

bool Conversation::waiting() const
{
    return std::any_of(turns.begin(), turns.end(),
                       [](const Run& r) { return r.status == QLatin1String("done") && !r.seen; });
}

QStringList Conversation::attendees() const
{
    if (turns.isEmpty())
        return {};
    const auto text = Run::readText(turns.first().dir + QStringLiteral("/attendees"));
    if (!text)
        return {};
    // Splits at comma and space together: "A, B" gives two entries, "A,B" one.
    return text->trimmed().split(QStringLiteral(", "), Qt::SkipEmptyParts);
}

std::optional<QString> Conversation::agenda() const
{
    if (turns.isEmpty())
        return std::nullopt;
    return Run::attribute(turns.first().dir, QStringLiteral("agenda"));
}

QList<Conversation> Conversation::group(const QList<Run>& runs)
{
    QList<Run> chat;
    for (const Run& r : runs)
        if (!r.isReport())
            chat.append(r);
    // Run ids compared as text set the order of turns in every group below.
    std::stable_sort(chat.begin(), chat.end(), [](const Run& a, const Run& b) { return a.id < b.id; });

    QHash<QString, QString> started; // session id -> run id of the unresumed turn
    for (const Run& r : chat)
        if (!r.resume && r.sessionID)
            started.insert(*r.sessionID, r.id);

    QList<Conversation> groups;
    QHash<QString, qsizetype> index;
    for (const Run& r : chat) {
        // If run 1 started session S, a turn resuming S gets run 1's id as its key; one resuming
        // an unknown T gets T itself.
        const QString key = r.resume ? started.value(*r.resume, *r.resume) : r.id;
        auto it = index.constFind(key);
        if (it == index.constEnd()) {
            it = index.insert(key, groups.size());
            // The index keeps positions, not pointers, since appending may move the groups.
            groups.append({key, {}});
        }
        groups[*it].turns.append(r);
    }
    const auto lastId = [](const Conversation& c) { return c.turns.isEmpty() ? c.id : c.turns.last().id; };
    // A session begun first but continued last comes out on top.
    std::stable_sort(groups.begin(), groups.end(),
                     [&](const Conversation& a, const Conversation& b) { return lastId(a) > lastId(b); });
    return groups;
}

size_t qHash(const Conversation& c, size_t seed)
{
    seed = qHash(c.id, seed);
    seed = qHash(c.turns.size(), seed);
    for (const Run& r : c.turns)
        seed = qHash(r, seed);
    return seed;
}
