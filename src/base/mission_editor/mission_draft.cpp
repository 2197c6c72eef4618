/*
 * Converts between a stored mission and the draft a form edits, in which lists are comma-separated
 * text and absent values are empty strings. The constructors set defaults first, and read() then
 * overwrites them from an agent's mission. mission() goes the other way, sending each agent
 * through storedSatellite() and filling the blanks into the texts on the way. In both directions a
 * single agent's sources, model and effort live on the mission itself, while a team keeps them per
 * agent and gives the mission the lead's model and effort.
 */
#include "base/mission_editor/mission_draft.h"
#include "base/foundation/plain_text.h"

#include "base/agents/agent.h"
#include "base/agents/schedule_time.h"

#include <algorithm>

namespace {

// "a, b,,c " gives a, b, c.
QStringList commaList(const QString& text)
{
    QStringList out;
    for (const QString& piece : text.split(u',', Qt::SkipEmptyParts)) {
        const QString t = foundation::trimBlanks(piece);
        if (!t.isEmpty())
            out.append(t);
    }
    return out;
}

// A tracking number as carriers print it: no white space anywhere, upper case.
QString trackingNumber(const QString& piece)
{
    QString out;
    out.reserve(piece.size());
    for (QChar c : piece) {
        if (!c.isSpace())
            out.append(c);
    }
    return out.toUpper();
}

// Trims the text and gives none when nothing is left, so a field of spaces is stored as absent.
std::optional<QString> opt(const QString& s)
{
    const QString t = foundation::trimBlanks(s);
    return t.isEmpty() ? std::nullopt : std::optional(t);
}

// Unlike opt(), keeps surrounding spaces; only a truly empty text gives none.
std::optional<QString> asTyped(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional(s); }

// "Every day" in the preset table.
constexpr int kEveryDayPreset = 5;

} // namespace

MissionDraft::Context MissionDraft::Context::current()
{
    // The zone is read once, so the time and the zone stored beside it agree.
    const QTimeZone zone = QTimeZone::systemTimeZone();
    return {QDateTime::currentDateTime().toTimeZone(zone), zone};
}

// ---- satellites ----

MissionDraft::Satellite::Satellite(const Mission::Satellite& stored)
    : name(stored.name),
      reddit(stored.sources.reddit.join(QStringLiteral(", "))),
      hn(stored.sources.hn.value_or(QString())),
      web(stored.sources.web.join(QStringLiteral(", "))),
      track(stored.sources.track.value_or(QStringList()).join(QStringLiteral(", "))),
      mine(stored.sources.mine.value_or(false)),
      model(stored.model.value_or(QString())),
      effort(stored.effort.value_or(QString()))
{
}

// Splits the text fields into lists without filling in blanks; storedSatellite() does that
// afterwards. Optional members stay unset when there is nothing to store, which the constructor
// from a stored agent reads back as empty text or false.
Mission::Sources MissionDraft::Satellite::sources() const
{
    Mission::Sources s;
    // Taken by value because the entry is changed: "r/cpp, rust" gives "cpp" and "rust".
    for (QString entry : commaList(reddit)) {
        entry.remove(QStringLiteral("r/"));
        s.reddit.append(entry);
    }
    if (!foundation::trimBlanks(hn).isEmpty())
        s.hn = hn;
    s.web = commaList(web);
    if (mine)
        s.mine = true;
    QStringList numbers;
    for (const QString& piece : track.split(u',', Qt::SkipEmptyParts)) {
        const QString n = trackingNumber(piece);
        if (!n.isEmpty())
            numbers.append(n);
    }
    if (!numbers.isEmpty())
        s.track = numbers;
    return s;
}

// hasUserText() compares each agent with a default one through this, so a new editable field left
// out here would not count as user input.
bool MissionDraft::Satellite::sameAs(const Satellite& o) const
{
    return name == o.name && reddit == o.reddit && hn == o.hn && web == o.web && track == o.track && mine == o.mine
           && model == o.model && effort == o.effort;
}

// ---- the draft ----

MissionDraft::MissionDraft() : MissionDraft(Context::current()) {}

MissionDraft::MissionDraft(const Context& context) { setDefaults(context); }

MissionDraft MissionDraft::newMission() { return newMission(Context::current()); }

// Differs from the plain constructor only in the schedule preset.
MissionDraft MissionDraft::newMission(const Context& context)
{
    MissionDraft d(context);
    d.schedule = kEveryDayPreset;
    return d;
}

// A template or a second agent counts even when nothing was typed; the kind, the schedule and the
// plugins do not count.
bool MissionDraft::hasUserText() const
{
    const auto typed = [](const QString& t) { return !foundation::trimBlanks(t).isEmpty(); };
    if (typed(title) || typed(brief) || typed(until) || typed(tags) || typed(role) || typed(circle) || typed(objective)
        || templateId || satellites.size() > 1)
        return true;
    for (const Blank& b : blanks)
        if (typed(b.value))
            return true;
    for (const Satellite& s : satellites)
        if (!s.sameAs(Satellite()))
            return true;
    return false;
}

MissionDraft::MissionDraft(const Agent& agent) : MissionDraft(agent, Context::current()) {}

MissionDraft::MissionDraft(const Agent& agent, const Context& context)
{
    // Must run before read(), which returns early for an agent without a mission and leaves the
    // start and end times to these defaults.
    setDefaults(context);
    read(agent, context);
}

void MissionDraft::setDefaults(const Context& c)
{
    satellites = {Satellite()};
    // Converted first, so that "today" is the date in the context's zone.
    const QDateTime now = c.now.toTimeZone(c.zone);
    const auto eight = ScheduleTime::dayAt(now.date(), 8, 0, c.zone);
    // Falls back to the present moment when 8:00 does not exist on that day.
    time = eight ? *eight : now;
    startAt = now.addSecs(3600);
    const QDateTime month = now.addDays(30);
    endAt = month.isValid() ? month : now;
}

void MissionDraft::read(const Agent& agent, const Context& context)
{
    if (!agent.mission)
        return;
    const Mission& m = *agent.mission;
    name = agent.name;
    title = m.title;
    brief = m.brief;
    kind = m.kind.value_or(QStringLiteral("orbit"));
    until = m.watch ? m.watch->until : QString();

    const bool team = m.satellites && !m.satellites->isEmpty();
    // Removes the blank agent that setDefaults() put in, which would otherwise show up as an extra
    // one.
    satellites.clear();
    if (team) {
        for (const Mission::Satellite& s : *m.satellites)
            satellites.append(Satellite(s));
        leadModel = m.model.value_or(QString());
        leadEffort = m.effort.value_or(QString());
    } else {
        // The lone agent carries the mission's own sources, model and effort.
        Mission::Satellite lone;
        lone.name.clear();
        lone.sources = m.sources;
        lone.model = m.model;
        lone.effort = m.effort;
        satellites.append(Satellite(lone));
    }
    tags = m.tags.value_or(QStringList()).join(QStringLiteral(", "));
    role = m.role.value_or(QString());
    circle = m.circle.value_or(QString());
    objective = m.objective.value_or(QString());
    const QStringList names = m.plugins.value_or(QStringList());
    plugins = QSet<QString>(names.begin(), names.end());
    // Without a stored schedule the defaults stay.
    if (m.schedule)
        readSchedule(*m.schedule, context);
}

// Replaces the placeholder of each blank with its trimmed value. A blank not yet filled in makes
// its placeholder vanish, and missingBlanks() tells whether that would happen.
QString MissionDraft::substituted(QString text) const
{
    for (const Blank& b : blanks)
        text.replace(b.placeholder(), foundation::trimBlanks(b.value));
    return text;
}

bool MissionDraft::missingBlanks() const
{
    return std::any_of(blanks.begin(), blanks.end(),
                       [](const Blank& b) { return foundation::trimBlanks(b.value).isEmpty(); });
}

// Turns an edited agent into its stored form. The lists are split before the blanks are filled in,
// so a comma inside a blank's value does not start a new entry.
Mission::Satellite MissionDraft::storedSatellite(const Satellite& s, qsizetype position) const
{
    Mission::Satellite out;
    Mission::Sources src = s.sources();
    for (QString& e : src.reddit)
        e = substituted(e);
    if (src.hn)
        src.hn = substituted(*src.hn);
    for (QString& e : src.web)
        e = substituted(e);
    // Placeholders are substituted before upper-casing, which would otherwise turn
    // "{tracking}" into a text no blank matches.
    if (src.track) {
        // Rebuilt from the draft's own text, since sources() has already upper-cased its numbers.
        // White space goes before the substitution and again after it: " {tracking} " with the
        // value "1z 99" gives "1Z99".
        QStringList numbers;
        for (const QString& piece : s.track.split(u',', Qt::SkipEmptyParts)) {
            QString raw;
            for (QChar c : piece) {
                if (!c.isSpace())
                    raw.append(c);
            }
            if (!raw.isEmpty())
                numbers.append(trackingNumber(substituted(raw)));
        }
        src.track = numbers;
    }
    out.sources = src;
    const QString n = foundation::trimBlanks(s.name);
    // Unnamed agents are numbered from one, so the agent at position 0 becomes "agent 1".
    out.name = n.isEmpty() ? QStringLiteral("agent ") + QString::number(position + 1) : n;
    out.model = asTyped(s.model);
    out.effort = asTyped(s.effort);
    return out;
}

// Builds the mission to store and leaves the draft unchanged, so it can be called repeatedly while
// editing goes on.
Mission MissionDraft::mission() const
{
    QList<Mission::Satellite> converted;
    for (qsizetype i = 0; i < satellites.size(); ++i)
        converted.append(storedSatellite(satellites.at(i), i));

    Mission m;
    m.title = foundation::trimBlanks(substituted(title));
    // Trimmed after the substitution, so an empty value at either end leaves no stray space;
    // trimmed() also takes line breaks off the ends.
    m.brief = substituted(brief).trimmed();

    // A role decides the icon before the kind is looked at, so a watch with a role gets the person
    // icon.
    if (!foundation::trimBlanks(role).isEmpty())
        m.icon = QStringLiteral("person.crop.square");
    else if (kind == u"watch")
        m.icon = QStringLiteral("eye");
    else if (kind == u"task")
        m.icon = QStringLiteral("checkmark.circle");
    else if (kind == u"heartbeat")
        m.icon = QStringLiteral("heart.text.square");
    else
        m.icon = QStringLiteral("newspaper");

    // "orbit" is stored as no kind at all, and read() turns a missing kind back into it.
    if (kind != u"orbit")
        m.kind = kind;

    if (converted.size() == 1) {
        // A single agent is the mission itself; its name would only be noise.
        m.sources = converted.first().sources;
        m.model = converted.first().model;
        m.effort = converted.first().effort;
    } else {
        // With no agents the member stays unset rather than holding an empty list.
        if (!converted.isEmpty())
            m.satellites = converted;
        m.model = opt(leadModel);
        m.effort = opt(leadEffort);
    }

    m.schedule = builtSchedule();
    // Text typed into `until` is stored for a watch alone; other kinds drop it.
    if (kind == u"watch")
        m.watch = Mission::Watch{substituted(until).trimmed()};

    // Placeholders are not filled in for the tags, role, circle and objective, which are only
    // trimmed.
    const QStringList tagList = commaList(tags);
    if (!tagList.isEmpty())
        m.tags = tagList;
    m.role = opt(role);
    m.circle = opt(circle);
    m.objective = opt(objective);
    if (!plugins.isEmpty()) {
        // A QSet has no dependable order, so sorting makes equal selections give equal missions.
        QStringList sorted(plugins.begin(), plugins.end());
        std::sort(sorted.begin(), sorted.end());
        m.plugins = sorted;
    }
    return m;
}
