/*
 * Makes a pin from a session and one of its turns, and carries it to and from JSON. A pin holds
 * copies of the texts, so it can be shown without the session at hand. As with turns, the id
 * covers less than equality: a changed title or answer makes pins unequal but leaves id and hash
 * alone.
 */
#include "base/history/pinned_turn.h"

#include "base/foundation/strict_json.h"
#include "base/history/history_session.h"
#include "base/history/history_text.h"
#include "base/history/history_turn.h"

#include <QHash>

QString PinnedTurn::id() const
{
    // The session comes first because turns of two sessions may share both time and prompt start.
    return HistoryText::composed(session) + u'|' + HistoryText::composed(at.value_or(QString()))
           + HistoryText::promptKey(prompt);
}

bool PinnedTurn::operator==(const PinnedTurn& o) const
{
    using HistoryText::same;
    return same(session, o.session) && same(sessionTitle, o.sessionTitle) && same(at, o.at) && same(prompt, o.prompt)
           && same(answer, o.answer);
}

size_t qHash(const PinnedTurn& p, size_t seed) { return qHash(p.id(), seed); }

PinnedTurn PinnedTurn::of(const HistorySession& session, const HistoryTurn& turn)
{
    // This takes the raw title and answer, not shownName() or shownAnswer(), so no placeholder
    // text is stored in the pin.
    return PinnedTurn{session.id, session.title, turn.at, turn.prompt, turn.answer};
}

std::optional<PinnedTurn> PinnedTurn::fromJson(const QJsonObject& object, QString* why)
{
    foundation::JsonReader r(object);
    PinnedTurn p;
    p.session = r.string(QStringLiteral("session"));
    p.sessionTitle = r.string(QStringLiteral("sessionTitle"));
    p.at = r.optionalString(QStringLiteral("at"));
    p.prompt = r.string(QStringLiteral("prompt"));
    p.answer = r.string(QStringLiteral("answer"));
    if (!r.ok()) {
        if (why)
            *why = r.error();
        return std::nullopt;
    }
    return p;
}

QJsonObject PinnedTurn::toJson() const
{
    QJsonObject o{{QStringLiteral("session"), session},
                  {QStringLiteral("sessionTitle"), sessionTitle},
                  {QStringLiteral("prompt"), prompt},
                  {QStringLiteral("answer"), answer}};
    // An absent time is left out of the object, so it does not come back as an empty string.
    if (at)
        o.insert(QStringLiteral("at"), *at);
    return o;
}
