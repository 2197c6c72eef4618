/*
 * Decodes the turns of a session and derives their identity, their time and the answer text to
 * show. The list is decoded through JsonList, which calls fromJson for each element until one
 * fails. Identity is looser than equality: id() uses only the time and the start of the prompt,
 * while operator== compares the whole record.
 */
#include "base/history/history_turn.h"

#include "base/foundation/internet_time.h"
#include "base/foundation/strict_json.h"
#include "base/history/history_text.h"
#include "base/history/json_list.h"

#include <QHash>

QString HistoryTurn::id() const
{
    // Both parts are composed, so differently encoded copies of one turn get the same id. An
    // absent `at` and an empty one also give the same id, although operator== tells them apart.
    return HistoryText::composed(at.value_or(QString())) + HistoryText::promptKey(prompt);
}

QString HistoryTurn::shownAnswer() const
{
    // The order of these checks matters: a written answer wins even while the turn is still
    // working, and the working note wins over the interrupted one.
    if (!answer.isEmpty())
        return answer;
    if (working.value_or(false))
        return QStringLiteral("_Claude is still working on this (%1 tool calls so far). Open the session again for "
                              "the answer._")
            .arg(tools);
    // The marker is looked for in the prompt, not in the answer, and must stand at its very start.
    if (prompt.startsWith(QLatin1String("[Request interrupted")))
        return QStringLiteral("_Stopped._");
    return QStringLiteral("_No written answer: this turn only used tools._");
}

std::optional<QDateTime> HistoryTurn::time() const
{
    if (!at)
        return std::nullopt;
    return InternetTime::read(*at, InternetTime::Fraction::required);
}

bool HistoryTurn::operator==(const HistoryTurn& o) const
{
    using HistoryText::same;
    return same(at, o.at) && same(prompt, o.prompt) && same(answer, o.answer) && same(images, o.images)
           && tools == o.tools && out == o.out && in == o.in && same(also, o.also) && working == o.working
           && same(uuid, o.uuid) && byClaude == o.byClaude && outShort == o.outShort;
}

// Equal turns have equal ids, so this agrees with operator==. Different turns that share an id
// merely collide.
size_t qHash(const HistoryTurn& t, size_t seed) { return qHash(t.id(), seed); }

std::optional<HistoryTurn> HistoryTurn::fromJson(const QJsonObject& object, QString* why)
{
    foundation::JsonReader r(object);
    HistoryTurn t;
    t.at = r.optionalString(QStringLiteral("at"));
    t.prompt = r.string(QStringLiteral("prompt"));
    t.answer = r.string(QStringLiteral("answer"));
    t.images = r.stringList(QStringLiteral("images"));
    t.tools = r.integer(QStringLiteral("tools"));
    t.out = r.integer(QStringLiteral("out"));
    t.in = r.integer(QStringLiteral("in"));
    t.also = r.optionalStringList(QStringLiteral("also"));
    t.working = r.optionalBoolean(QStringLiteral("working"));
    t.uuid = r.optionalString(QStringLiteral("uuid"));
    t.byClaude = r.optionalBoolean(QStringLiteral("byClaude"));
    if (const std::optional<QJsonObject> shortOut = r.optionalObject(QStringLiteral("outShort"))) {
        foundation::JsonReader s(*shortOut);
        // Braces evaluate their values from left to right, so the reads run in the order of the
        // struct's members.
        t.outShort = ShortOutput{s.integer(QStringLiteral("replies")), s.integer(QStringLiteral("out")),
                                 s.integer(QStringLiteral("chars"))};
        // This returns before the outer reader is checked, so a fault inside "outShort" is the one
        // reported even if another member failed too.
        if (!s.ok()) {
            if (why)
                *why = QStringLiteral("outShort: ") + s.error();
            return std::nullopt;
        }
    }
    if (!r.ok()) {
        if (why)
            *why = r.error();
        return std::nullopt;
    }
    return t;
}

std::optional<QList<HistoryTurn>> HistoryTurn::listFromJson(const QByteArray& bytes, QString* why)
{
    return JsonList::decode<HistoryTurn>(bytes, why);
}
