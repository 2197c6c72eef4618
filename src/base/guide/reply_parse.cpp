/*
 * Turns the agent's reply text into a GuideReply, whichever of two layouts it came in. parse
 * collects the lines that are JSON objects by themselves; when these look like steps or a closing
 * line they are read one by one, otherwise the text between the outermost braces is parsed as a
 * single object. Both roads build their steps through replyStep. Lines that do not parse are
 * dropped without failing the reply, so prose may stand around the objects.
 */
#include "base/guide/reply_parse.h"

#include "base/foundation/plain_text.h"
#include "base/foundation/strict_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <limits>

namespace Guide {

namespace {

std::optional<QJsonObject> objectOf(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    // An array at the top level is valid JSON but is refused like malformed text.
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

GuideReply lineForm(const QList<QJsonObject>& objects)
{
    GuideReply reply;
    std::optional<QJsonObject> closing;
    for (const QJsonObject& o : objects) {
        if (o.value(QLatin1String("say")).isString()) {
            // Steps beyond the limit are dropped, yet the loop goes on, since the closing line may
            // still follow.
            if (reply.steps.size() < replyStepLimit)
                reply.steps << replyStep(o);
        } else if (!o.contains(QLatin1String("say"))) {
            closing = o; // the last one counts, wherever it stands
        }
    }
    if (closing) {
        reply.after = closing->value(QLatin1String("after")).toString();
        const QJsonValue done = closing->value(QLatin1String("done"));
        // Only a JSON true counts; "true" as a string or the number 1 leaves the reply not done.
        reply.done = done.isBool() && done.toBool();
    }
    return reply;
}

std::optional<GuideReply> objectForm(const QString& text)
{
    // The widest span, first opening to last closing brace, keeps nested step objects inside their
    // outer one.
    const qsizetype open = text.indexOf(u'{');
    const qsizetype close = text.lastIndexOf(u'}');
    if (open < 0 || close < 0 || close < open)
        return std::nullopt;
    const std::optional<QJsonObject> o = objectOf(text.mid(open, close - open + 1).toUtf8());
    if (!o)
        return std::nullopt;
    GuideReply reply;
    const QJsonValue done = o->value(QLatin1String("done"));
    reply.done = done.isBool() && done.toBool();
    const QJsonValue steps = o->value(QLatin1String("steps"));
    if (steps.isArray()) {
        const QJsonArray list = steps.toArray();
        // One entry that is not an object disqualifies the whole array; the outer object is then
        // tried as a single step through its own "say".
        bool allObjects = true;
        for (const QJsonValue& v : list)
            allObjects = allObjects && v.isObject();
        if (allObjects) {
            for (const QJsonValue& v : list) {
                const QJsonObject s = v.toObject();
                // Entries without a string "say" are skipped singly, so a valid array can still
                // give a reply with no steps.
                if (s.value(QLatin1String("say")).isString() && reply.steps.size() < replyStepLimit)
                    reply.steps << replyStep(s);
            }
            reply.after = o->value(QLatin1String("after")).toString();
            return reply;
        }
    }
    const QJsonValue say = o->value(QLatin1String("say"));
    if (!say.isString())
        return std::nullopt;
    // For a lone object, "done" decides what "say" means: the closing words when true, otherwise
    // the only step, whose "do" is left unread.
    if (reply.done)
        reply.after = say.toString();
    else
        reply.steps << replyStep(*o, false);
    return reply;
}

} // namespace

std::optional<int> wholeNumber(const QJsonValue& value)
{
    // The range is checked before narrowing: 2147483648 gives none instead of wrapping to a
    // negative target.
    const std::optional<qint64> n = foundation::integerValue(value);
    if (!n || *n < std::numeric_limits<int>::min() || *n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*n);
}

ReplyStep replyStep(const QJsonObject& object, bool withKind)
{
    ReplyStep step;
    step.say = object.value(QLatin1String("say")).toString();
    step.target = wholeNumber(object.value(QLatin1String("target")));
    const QJsonValue kind = object.value(QLatin1String("do"));
    if (withKind && kind.isString())
        step.kind = kind.toString();
    return step;
}

std::optional<QJsonObject> replyObject(QStringView line)
{
    const QString trimmed = foundation::trimBlanks(line.toString());
    if (trimmed.isEmpty())
        return std::nullopt;
    return objectOf(trimmed.toUtf8());
}

std::optional<GuideReply> parse(const QString& reply)
{
    QList<QJsonObject> objects;
    for (const QStringView piece : QStringView(reply).split(u'\n', Qt::SkipEmptyParts))
        if (std::optional<QJsonObject> o = replyObject(piece))
            objects << *o;
    // Two objects are enough for the line form. A single one needs "say", or "after" without
    // "steps": {"after":"x"} is a closing line, while {"steps":[],"after":"x"} is a whole reply on
    // one line and goes to objectForm.
    const bool lines = objects.size() >= 2
                       || (objects.size() == 1
                           && (objects.front().contains(QLatin1String("say"))
                               || (objects.front().contains(QLatin1String("after"))
                                   && !objects.front().contains(QLatin1String("steps")))));
    if (lines)
        return lineForm(objects);
    return objectForm(reply);
}

} // namespace Guide
