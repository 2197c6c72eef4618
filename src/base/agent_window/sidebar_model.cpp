/*
 * Turns the agent store and the window state into the sidebar's rows and finds what changed
 * between two sets of rows. Data flows one way: gather() reads the store and the marker files into
 * a plain input, build() makes the rows from it, and diff() compares them with the rows shown
 * before. nextChange() takes the same input and tells when a relative time in it would next read
 * differently. The conversation helpers split the chats by the kind of their first turn, and the
 * channel tables supply keys, titles and icons. Filters are applied while building, so the input
 * holds filtered-out entries too.
 */
#include "base/agent_window/sidebar_model.h"

#include "base/agents/agent_store.h"
#include "base/foundation/relative_date.h"

#include <QFileInfo>

using Selection = HubState::Selection;

namespace HubLists {

// build() dereferences the title and the icon of each key here without a check, so a new key needs
// an entry in both tables below.
QStringList channelKeys()
{
    return {QStringLiteral("Mac"), QStringLiteral("Telegram"), QStringLiteral("Phone"), QStringLiteral("Talk")};
}

std::optional<QString> channelTitle(const QString& key, const QString& persona)
{
    if (key == QLatin1String("Mac"))
        return QStringLiteral("On this Mac");
    if (key == QLatin1String("Telegram"))
        return QStringLiteral("Telegram");
    if (key == QLatin1String("Phone"))
        return QStringLiteral("Phone calls");
    if (key == QLatin1String("Talk"))
        return QStringLiteral("Talk to ") + persona;
    return std::nullopt;
}

std::optional<QString> channelIcon(const QString& key)
{
    if (key == QLatin1String("Mac"))
        return QStringLiteral("bubble.left.fill");
    if (key == QLatin1String("Telegram"))
        return QStringLiteral("paperplane.fill");
    if (key == QLatin1String("Phone"))
        return QStringLiteral("phone.fill");
    if (key == QLatin1String("Talk"))
        return QStringLiteral("waveform");
    return std::nullopt;
}

QString firstKind(const Conversation& chat)
{
    // A chat without turns and a first turn without a kind both give the empty string, which the
    // split below counts as a talk.
    return chat.turns.isEmpty() ? QString() : chat.turns.first().kind.value_or(QString());
}

namespace {
template <typename Keep> QList<Conversation> keep(const QList<Conversation>& chats, Keep k)
{
    QList<Conversation> out;
    for (const Conversation& c : chats)
        if (k(firstKind(c)))
            out.append(c);
    return out;
}
} // namespace

QList<Conversation> talks(const QList<Conversation>& chats)
{
    // Defined as whatever is neither a brief nor a board meeting, so a chat of a new or missing
    // kind still lands in a list. Each chat therefore falls into exactly one of the three.
    return keep(chats, [](const QString& k) { return k != QLatin1String("brief") && k != QLatin1String("board"); });
}

QList<Conversation> briefs(const QList<Conversation>& chats)
{
    return keep(chats, [](const QString& k) { return k == QLatin1String("brief"); });
}

QList<Conversation> meetings(const QList<Conversation>& chats)
{
    return keep(chats, [](const QString& k) { return k == QLatin1String("board"); });
}

QStringList rooms(const QList<Conversation>& chats, const std::function<QString(const QString&)>& circle)
{
    // The reader can be replaced by the caller; the default turns an unreadable file into an empty
    // name.
    const auto read = circle ? circle : [](const QString& dir) {
        return Run::readText(dir + QStringLiteral("/circle")).value_or(QString()).trimmed();
    };
    QStringList out;
    for (const Conversation& c : chats) {
        if (firstKind(c) != QLatin1String("board"))
            continue;
        // Taking the first turn is sound here: a chat whose first kind is "board" has at least one
        // turn.
        const QString name = read(c.turns.first().dir).trimmed();
        // The first sighting fixes the place. With chats newest first, meetings of A, B, A give A,
        // B. An empty name counts as one circle like the others.
        if (!out.contains(name))
            out.append(name);
    }
    return out;
}

} // namespace HubLists

namespace SidebarModel {

QList<std::pair<QString, QString>> sections()
{
    // The keys are the strings build() looks for in the hidden set, so a key changed here must
    // change there as well.
    return {{QStringLiteral("missions"), QStringLiteral("Missions")},
            {QStringLiteral("reports"), QStringLiteral("Reports")},
            {QStringLiteral("chats"), QStringLiteral("Chats")}};
}

QList<std::pair<QString, QString>> statuses()
{
    return {{QStringLiteral("active"), QStringLiteral("Active")},
            {QStringLiteral("archived"), QStringLiteral("Archived")},
            {QStringLiteral("all"), QStringLiteral("All")}};
}

bool filtering(const QString& status, const QSet<QString>& hidden)
{
    // The resting state is "active" with nothing hidden; a departure from either counts as
    // filtering.
    return status != QLatin1String("active") || !hidden.isEmpty();
}

bool admits(const QString& status, bool chatArchived)
{
    if (status == QLatin1String("all"))
        return true;
    // Both sides are yes or no: "archived" keeps a chat when it is archived, and "active" or an
    // unknown status keeps it when it is not.
    return (status == QLatin1String("archived")) == chatArchived;
}

// Clamped while still 64 bits wide, since narrowing first could wrap a huge value into the table.
// A stored -1 gives 0 and 7 gives 3, the last entry of the table in lookOf(), so the bound must
// follow that table's size.
int lookIndex(qint64 stored) { return int(std::clamp<qint64>(stored, 0, 3)); }

std::pair<QString, QString> lookOf(int index)
{
    static const std::pair<const char*, const char*> looks[]
        = {{"sparkles", "indigo"}, {"leaf.fill", "green"}, {"star.fill", "pink"}, {"moon.stars.fill", "purple"}};
    // Clamped again here, so a caller may pass an index that did not come from lookIndex().
    const auto& l = looks[lookIndex(index)];
    return {QString::fromLatin1(l.first), QString::fromLatin1(l.second)};
}

QString teamCaption(int missions)
{
    if (missions == 0)
        return QStringLiteral("Your team. Add a mission and it joins");
    // One mission reads "Your team · 1 mission", three read "Your team · 3 missions".
    return QStringLiteral("Your team · %1 mission%2").arg(missions).arg(missions == 1 ? "" : "s");
}

QString placeCaption(const QList<Conversation>& chats, const QDateTime& now, const QTimeZone& zone)
{
    QString latest;
    // Relies on the chats being newest first: the time comes from the last turn of the first chat.
    // If that chat has no turns or no valid date, later chats are not searched, and two chats then
    // read " · 2".
    if (!chats.isEmpty() && !chats.first().turns.isEmpty())
        if (const auto d = chats.first().turns.last().date(); d && d->isValid())
            latest
                = QStringLiteral("latest ") + foundation::relativeDate(*d, now, foundation::RelativeStyle::full, zone);
    return latest + QStringLiteral(" · ") + QString::number(chats.size());
}

QString missionSubtitle(const SidebarMission& m, const QDateTime& now, const QTimeZone& zone)
{
    // The order of the tests decides: archived hides the paused reason, and paused hides the run
    // time, the schedule and the crew.
    if (m.archived)
        return QStringLiteral("archived");
    if (m.paused)
        return m.pausedReason.toLower();
    // The parts are joined in a fixed order. A watch with the schedule label "Daily" and a crew of
    // 3 reads "checked", the relative time, then " · daily · lead + 3"; before its first run it
    // starts with "not yet run" and keeps the other parts.
    QString text;
    if (!m.lastRun || !m.lastRun->isValid())
        text = QStringLiteral("not yet run");
    else
        text = (m.kind == QLatin1String("watch") ? QStringLiteral("checked ") : QStringLiteral("pulled "))
               + foundation::relativeDate(*m.lastRun, now, foundation::RelativeStyle::full, zone);
    if (m.hasMission && m.schedule)
        text += QStringLiteral(" · ") + m.schedule->toLower();
    if (m.hasMission && m.crew)
        text += QStringLiteral(" · lead + ") + QString::number(*m.crew);
    return text;
}

namespace {

SidebarRow heading(const QString& title, bool first)
{
    SidebarRow r;
    r.kind = SidebarRow::Kind::heading;
    // The id is made from the title, so a heading whose words change counts as a different row and
    // diff() reports a new layout.
    r.id = QStringLiteral("heading:") + title;
    r.title = title;
    r.first = first;
    return r;
}

SidebarRow newRow(const QString& title, const Selection& tag)
{
    SidebarRow r;
    r.kind = SidebarRow::Kind::newRow;
    r.id = QStringLiteral("new:") + title;
    r.tag = tag;
    r.title = title;
    r.icon = QStringLiteral("plus");
    return r;
}

SidebarRow missionRow(const SidebarMission& m, const QDateTime& now, const QTimeZone& zone)
{
    SidebarRow r;
    r.kind = SidebarRow::Kind::mission;
    r.id = QStringLiteral("mission:") + m.name;
    r.tag = Selection::mission(m.name);
    r.title = m.title;
    r.subtitle = missionSubtitle(m, now, zone);
    r.icon = m.icon;
    // The four known kinds pass through as tones and an unknown one falls back to "orbit", so the
    // view does not meet a tone it has no colour for.
    r.tone = m.kind == QLatin1String("watch") || m.kind == QLatin1String("task") || m.kind == QLatin1String("heartbeat")
                 ? m.kind
                 : QStringLiteral("orbit");
    r.archived = m.archived;
    r.strong = m.waiting;
    // Working wins over waiting for the mark, but the strong title follows waiting alone: a
    // mission that is both shows a spinner beside a semibold title.
    r.mark = m.working ? SidebarRow::Mark::spinner : m.waiting ? SidebarRow::Mark::badge : SidebarRow::Mark::none;
    return r;
}

SidebarRow placeRow(const QString& id, const QString& icon, const QString& title, const QList<Conversation>& chats,
                    const QString& tone, const Selection& tag, const QDateTime& now, const QTimeZone& zone)
{
    SidebarRow r;
    r.kind = SidebarRow::Kind::place;
    r.id = id;
    r.tag = tag;
    r.title = title;
    r.subtitle = placeCaption(chats, now, zone);
    r.icon = icon;
    r.tone = tone;
    // One working or waiting chat is enough to mark the whole place. As with missions, the spinner
    // takes precedence over the badge.
    const bool working = std::any_of(chats.begin(), chats.end(), [](const Conversation& c) { return c.working(); });
    const bool waiting = std::any_of(chats.begin(), chats.end(), [](const Conversation& c) { return c.waiting(); });
    r.strong = waiting;
    r.mark = working ? SidebarRow::Mark::spinner : waiting ? SidebarRow::Mark::badge : SidebarRow::Mark::none;
    return r;
}

} // namespace

QList<SidebarRow> build(const SidebarInput& in)
{
    QList<SidebarRow> rows;
    // The 16 covers the rows that are not missions, at most 13: four headings, the team, two "new"
    // rows, two report places and four channels.
    rows.reserve(in.active.size() + in.archived.size() + 16);
    const QTimeZone zone = QTimeZone::systemTimeZone(); // asked once: it reads the system's files
    // Told in the zone already, the moment is not turned into it again for every row.
    const QDateTime now = in.now.toTimeZone(zone);

    rows.append(heading(QStringLiteral("Your team"), true));
    SidebarRow team;
    team.kind = SidebarRow::Kind::team;
    team.id = QStringLiteral("team");
    team.tag = Selection::fleet();
    team.title = in.persona + QStringLiteral(" · chief of staff");
    // Counts the active missions whatever the filter, so the caption stays the same when the
    // missions section is hidden or shows archived ones.
    team.subtitle = teamCaption(int(in.active.size()));
    team.look = lookIndex(in.look);
    team.icon = lookOf(team.look).first;
    team.tone = QStringLiteral("look");
    rows.append(team);

    if (in.missionsOn && !in.hidden.contains(QStringLiteral("missions"))) {
        // "active" gives the new row and the active missions, "archived" just the archived ones,
        // and "all" the new row, then active, then archived missions.
        const bool archivedOnly = in.status == QLatin1String("archived");
        const bool activeOnly = in.status == QLatin1String("active");
        rows.append(heading(archivedOnly ? QStringLiteral("Archived missions") : QStringLiteral("Missions"), false));
        if (!archivedOnly) {
            rows.append(newRow(QStringLiteral("New mission"), Selection::editMission()));
            for (const SidebarMission& m : in.active)
                rows.append(missionRow(m, now, zone));
        }
        if (!activeOnly)
            for (const SidebarMission& m : in.archived)
                rows.append(missionRow(m, now, zone));
    }

    // The status filter does not touch reports. gather() derives rooms and meetings from the same
    // board chats, so one is empty exactly when the other is, and the heading does not stand
    // without a row.
    if ((!in.briefs.isEmpty() || !in.rooms.isEmpty()) && !in.hidden.contains(QStringLiteral("reports"))) {
        rows.append(heading(QStringLiteral("Reports to you"), false));
        const QString lead = QStringLiteral("lead");
        if (!in.briefs.isEmpty())
            rows.append(placeRow(QStringLiteral("place:briefs"), QStringLiteral("newspaper.fill"),
                                 QStringLiteral("Briefs"), in.briefs, lead, Selection::briefs(), now, zone));
        if (!in.meetings.isEmpty())
            rows.append(placeRow(QStringLiteral("place:room"), QStringLiteral("person.3.fill"),
                                 QStringLiteral("Meeting room"), in.meetings, lead, Selection::room(QString()), now,
                                 zone));
    }

    if (!in.hidden.contains(QStringLiteral("chats"))) {
        rows.append(heading(QStringLiteral("Chats with ") + in.persona, false));
        rows.append(newRow(QStringLiteral("New chat"), Selection::newChat()));
        for (const QString& key : HubLists::channelKeys()) {
            QList<Conversation> kept;
            // Without a chatArchived function a chat counts as not archived, so "archived" then
            // keeps none. A chat whose channel is not among the keys gets no row.
            for (const Conversation& c : in.talks)
                if (c.channel() == key && admits(in.status, in.chatArchived && in.chatArchived(c)))
                    kept.append(c);
            // A channel with nothing left after the filter is dropped, so the count in a channel's
            // caption is at least 1 and covers just the chats kept.
            if (kept.isEmpty())
                continue;
            rows.append(placeRow(QStringLiteral("channel:") + key, *HubLists::channelIcon(key),
                                 *HubLists::channelTitle(key, in.persona), kept, QStringLiteral("chat"),
                                 Selection::channel(key), now, zone));
        }
    }
    return rows;
}

std::optional<QDateTime> nextChange(const SidebarInput& in)
{
    // Every moment a row may tell, shown or filtered out: an earlier turn costs one look more.
    std::optional<QDateTime> first;
    const QTimeZone zone = QTimeZone::systemTimeZone(); // asked once: it reads the system's files
    const QDateTime now = in.now.toTimeZone(zone);
    // Keeps the earliest future change. Missing or invalid moments are passed over, and so are
    // those for which no valid next change comes back.
    const auto consider = [&](const std::optional<QDateTime>& moment) {
        if (!moment || !moment->isValid())
            return;
        const QDateTime next = foundation::relativeDateNextChange(*moment, now, zone);
        if (next.isValid() && (!first || next < *first))
            first = next;
    };
    // Archived and paused missions add nothing when the input comes from gather(), which leaves
    // their last run unset.
    for (const QList<SidebarMission>* list : {&in.active, &in.archived})
        for (const SidebarMission& m : *list)
            consider(m.lastRun);
    for (const QList<Conversation>* list : {&in.talks, &in.briefs, &in.meetings})
        for (const Conversation& c : *list)
            if (!c.turns.isEmpty())
                consider(c.turns.last().date());
    return first;
}

Diff diff(const QList<SidebarRow>& before, const QList<SidebarRow>& after)
{
    Diff d;
    // Positions are compared pairwise below, which needs lists of equal length.
    if (before.size() != after.size()) {
        d.reshaped = true;
        return d;
    }
    for (qsizetype i = 0; i < after.size(); ++i) {
        // The ids must agree position by position: a, b, c against a, c, b differs at 1 and counts
        // as reshaped, although the same rows are present.
        if (before[i].id != after[i].id) {
            d.reshaped = true;
            // Positions collected so far are dropped, so a reshaped result carries no partial list
            // of changes.
            d.changed.clear();
            return d;
        }
        // The row's equality is the defaulted one and covers its members, so a field added to
        // SidebarRow is compared without a change here.
        if (!(before[i] == after[i]))
            d.changed.append(int(i));
    }
    return d;
}

SidebarMission gather(const AgentStore& store, const Agent& agent, const QString& persona,
                      const Mission::Schedule::LabelContext& labels, bool archived)
{
    SidebarMission m;
    m.name = agent.name;
    m.icon = agent.icon;
    m.hasMission = agent.mission.has_value();
    if (agent.mission) {
        m.title = agent.mission->title;
        // An absent or empty kind leaves the member's default, "orbit".
        if (agent.mission->kind && !agent.mission->kind->isEmpty())
            m.kind = *agent.mission->kind;
        if (agent.mission->schedule)
            m.schedule = agent.mission->schedule->label(labels);
        if (agent.mission->satellites)
            m.crew = int(agent.mission->satellites->size());
    } else {
        // An agent without a mission has no title of its own: "chat" takes the persona's name,
        // others their own name capitalized.
        m.title = agent.name == QLatin1String("chat") ? persona : AgentStore::capitalized(agent.name);
    }
    // Looked for once by the store's read rather than once a row on every refresh.
    m.archived = archived;
    m.paused = QFileInfo::exists(agent.dir + QStringLiteral("/done"));
    // Asked for only when the subtitle will tell it, since an archived row says "archived"
    // instead.
    if (m.paused && !m.archived)
        m.pausedReason = store.pausedReason(agent);
    m.working = store.working(agent);
    m.waiting = store.waiting(agent);
    // The newest pull is looked up just for rows that tell a run time, which spares the lookup for
    // archived and paused missions.
    if (!m.archived && !m.paused) {
        if (const std::optional<Run> newest = store.newestPull(agent))
            m.lastRun = newest->date();
    }
    return m;
}

SidebarInput gather(const AgentStore& store, const HubState& state, const QDateTime& now, const QString& persona,
                    qint64 look, bool missionsOn, std::function<bool(const Conversation&)> chatArchived)
{
    SidebarInput in;
    in.status = state.status();
    in.hidden = state.hidden();
    in.missionsOn = missionsOn;
    in.persona = persona;
    in.look = look;
    in.now = now;
    in.chatArchived = std::move(chatArchived);
    // Read once for all the rows: the clock style and locale are the same for each.
    const auto labels = Mission::Schedule::LabelContext::current();
    for (const Agent& a : store.missions())
        in.active.append(gather(store, a, persona, labels, false));
    for (const Agent& a : store.archived())
        in.archived.append(gather(store, a, persona, labels, true));
    // Without a chat agent the conversation lists stay empty: the reports section disappears and
    // the chats section keeps its heading and the "New chat" row.
    if (const auto chat = store.chatAgent()) {
        const QList<Conversation> chats = store.conversations(*chat);
        in.talks = HubLists::talks(chats);
        in.briefs = HubLists::briefs(chats);
        in.meetings = HubLists::meetings(chats);
        // No reader is passed, so this reads a "circle" file from disk for each board chat on
        // every gather.
        in.rooms = HubLists::rooms(chats);
    }
    return in;
}

} // namespace SidebarModel
