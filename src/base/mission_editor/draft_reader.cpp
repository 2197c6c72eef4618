/*
 * Turns the engine's JSON answer into a draft that is always usable, replacing odd members with
 * defaults. The overloads all end in the read() that takes an object and a context; it fills the
 * plain fields, then the schedule, then the agents. The search for underscore runs comes last
 * because it needs all those texts in place. blanksLeft() later tells which details the user still
 * owes.
 */
#include "base/mission_editor/draft_reader.h"
#include "base/foundation/plain_text.h"

#include "base/agents/schedule_time.h"
#include "base/mission_editor/schedule_presets.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace {

const QRegularExpression& underscores()
{
    static const QRegularExpression re(QStringLiteral("_{4,}"));
    return re;
}

QString text(const QJsonObject& o, const char* key, const QString& fallback = {})
{
    // The fallback covers a missing or non-string member; an empty string is kept as it is.
    const QJsonValue v = o.value(QLatin1String(key));
    return v.isString() ? v.toString() : fallback;
}

// An array of strings joined with ", "; empty for anything else, also for an array that holds
// something other than strings.
QString joined(const QJsonObject& o, const char* key)
{
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isArray())
        return {};
    QStringList parts;
    for (const QJsonValue& e : v.toArray()) {
        if (!e.isString())
            return {};
        parts.append(e.toString());
    }
    return parts.join(QStringLiteral(", "));
}

} // namespace

MissionDraft::Blank DraftReader::goalBlank()
{
    return {QStringLiteral("detail"), QStringLiteral("Fill in"),
            QStringLiteral("what only you know (a product, a number, a link)"), QString()};
}

std::optional<QString> DraftReader::goalToSend(const QString& goal, bool drafting)
{
    const QString g = foundation::trimBlanks(goal);
    if (g.isEmpty() || drafting)
        return std::nullopt;
    return g;
}

int DraftReader::preset(const QString& word)
{
    if (word == u"off")
        return SchedulePresets::never;
    if (word == u"15m")
        return SchedulePresets::every15Minutes;
    if (word == u"30m")
        return SchedulePresets::every30Minutes;
    if (word == u"1h")
        return SchedulePresets::everyHour;
    if (word == u"4h")
        return SchedulePresets::every4Hours;
    // "daily08" and "daily18" end here too, as a preset holds no hour. The draft's default time is
    // already 8:00, and read() sets 18:00 itself.
    return SchedulePresets::everyDay;
}

MissionDraft DraftReader::read(const QJsonObject& d, const QString& goal)
{
    return read(d, goal, MissionDraft::Context::current());
}

std::optional<MissionDraft> DraftReader::read(const std::optional<QJsonObject>& answer, const QString& goal,
                                              const MissionDraft::Context& context)
{
    if (!answer)
        return std::nullopt;
    return read(*answer, goal, context);
}

MissionDraft DraftReader::read(const QJsonObject& d, const QString& goal, const MissionDraft::Context& context)
{
    MissionDraft draft(context);
    draft.templateId = templateId;
    draft.title = text(d, "title");
    draft.brief = text(d, "brief", goal);
    const QString kind = text(d, "kind");
    // A kind outside these three, "heartbeat" included, becomes "orbit".
    draft.kind = (kind == u"orbit" || kind == u"watch" || kind == u"task") ? kind : QStringLiteral("orbit");
    draft.until = text(d, "until");

    const QString word = text(d, "schedule");
    draft.schedule = preset(word);
    if (word == u"daily18") {
        // The day is taken in the context's zone, not the clock's own: 23:30 UTC on the 1st is
        // already the 2nd two hours further east.
        const QDate today = context.now.toTimeZone(context.zone).date();
        // When that day has no such time, the default set by the constructor stays.
        if (const auto six = ScheduleTime::dayAt(today, 18, 0, context.zone))
            draft.time = *six;
    }

    QList<MissionDraft::Satellite> agents;
    const QJsonValue list = d.value(QLatin1String("agents"));
    if (list.isArray()) {
        for (const QJsonValue& e : list.toArray()) {
            if (!e.isObject()) {
                // One stray element spoils the list: the agents are all or nothing.
                agents.clear();
                break;
            }
            const QJsonObject a = e.toObject();
            MissionDraft::Satellite s;
            s.name = text(a, "name");
            s.reddit = joined(a, "reddit");
            s.hn = text(a, "hn");
            s.web = joined(a, "web");
            agents.append(s);
        }
    }
    // A draft holds at least one agent, so an absent, empty or spoiled list gives a blank one.
    if (agents.isEmpty())
        agents.append(MissionDraft::Satellite());
    if (agents.size() == 1)
        agents.first().name.clear(); // a lone agent is the mission's own sources
    draft.satellites = agents;

    // These pointers reach into the draft, so its satellites must not be added to or removed
    // before the replacement below is done. The non-const loop first detaches the list from
    // `agents`, which keeps the pointers on the draft's own copy.
    QList<QString*> texts{&draft.title, &draft.brief, &draft.until};
    for (MissionDraft::Satellite& s : draft.satellites)
        texts << &s.reddit << &s.hn << &s.web;
    const bool marked
        = std::any_of(texts.begin(), texts.end(), [](const QString* t) { return t->contains(underscores()); });
    // All runs share the one blank: "Compare ____ with _____" becomes "Compare {detail} with
    // {detail}", and a single value fills both. A run of three underscores is left alone.
    if (marked) {
        draft.blanks = {goalBlank()};
        const QString placeholder = goalBlank().placeholder();
        for (QString* t : texts)
            t->replace(underscores(), placeholder);
    }
    return draft;
}

// Applies the same test as MissionDraft::missingBlanks(), so the list is empty exactly when that
// returns false; a value of spaces counts as not filled in.
QStringList DraftReader::blanksLeft(const MissionDraft& draft)
{
    QStringList keys;
    for (const MissionDraft::Blank& b : draft.blanks) {
        if (foundation::trimBlanks(b.value).isEmpty())
            keys.append(b.key);
    }
    return keys;
}
