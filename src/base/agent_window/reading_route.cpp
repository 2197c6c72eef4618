/*
 * Maps the window's selection to a ReadingPage value and settles the window's other choices,
 * working from the arguments alone and keeping no state. route sends the chat-like selections
 * through chatPage and fills the other pages itself. samePage then compares two such values to
 * tell an update in place from a new page. The HubRules functions are independent of each other,
 * though seenRuns has to agree with route on what is on screen.
 */
#include "base/agent_window/reading_route.h"

#include "base/agent_window/sidebar_model.h"

using Selection = HubState::Selection;
using Case = Selection::Case;

namespace {

QStringList ids(const QList<Conversation>& chats)
{
    QStringList out;
    for (const Conversation& c : chats)
        out.append(c.id);
    return out;
}

ReadingPage chatPage(const ReadingInput& in, std::optional<QString> id)
{
    // Without a chat agent the page is of kind nothing. With one, an id of none is still a chat
    // page, for a new chat.
    if (!in.hasChatAgent)
        return {};
    ReadingPage p;
    p.kind = ReadingPage::Kind::chat;
    p.chat = std::move(id);
    return p;
}

} // namespace

ReadingPage ReadingRoute::route(const std::optional<Selection>& selection, const ReadingInput& in)
{
    // Taking the first entry relies on the caller's order, most recently active first.
    const std::optional<QString> newest
        = in.chats.isEmpty() ? std::nullopt : std::optional<QString>(in.chats.first().id);
    if (!selection)
        return chatPage(in, newest);
    ReadingPage p;
    switch (selection->kind()) {
    case Case::fleet:
        return chatPage(in, newest);
    case Case::newChat:
        return chatPage(in, std::nullopt);
    case Case::chat: {
        const QString id = selection->text();
        const bool found
            = std::any_of(in.chats.begin(), in.chats.end(), [&](const Conversation& c) { return c.id == id; });
        // An id that is no longer in the list opens a new chat, not the newest one.
        return chatPage(in, found ? std::optional<QString>(id) : std::nullopt);
    }
    case Case::mission:
        // The name is set before the lookup so that a missionGone page carries it too.
        p.mission = selection->text();
        p.kind = in.missions.contains(p.mission) || in.archived.contains(p.mission) ? ReadingPage::Kind::mission
                                                                                    : ReadingPage::Kind::missionGone;
        return p;
    case Case::editMission:
        p.kind = ReadingPage::Kind::missionForm;
        return p;
    case Case::room:
        p.kind = ReadingPage::Kind::reports;
        p.title = QStringLiteral("Meeting room");
        p.icon = QStringLiteral("person.3.fill");
        p.note = QStringLiteral(
            "Call anyone in on a topic; the notes, decisions and action items land here. Newest first.");
        p.chats = ids(HubLists::meetings(in.chats));
        // An empty string still makes the optional present, which sets the meeting room apart from
        // the briefs page, where team stays none.
        p.team = QString();
        return p;
    case Case::briefs:
        p.kind = ReadingPage::Kind::reports;
        p.title = QStringLiteral("Briefs");
        p.icon = QStringLiteral("newspaper.fill");
        p.note = in.persona + QStringLiteral("'s summary of every mission's latest report, newest first.");
        p.chats = ids(HubLists::briefs(in.chats));
        return p;
    case Case::channel: {
        const QString key = selection->text();
        p.kind = ReadingPage::Kind::channel;
        // A key without a known title is shown as it is, and one without a known icon gets the
        // bubble.
        p.title = HubLists::channelTitle(key, in.persona).value_or(key);
        p.icon = HubLists::channelIcon(key).value_or(QStringLiteral("bubble.left.fill"));
        for (const Conversation& c : HubLists::talks(in.chats))
            if (c.channel() == key)
                p.chats.append(c.id);
        return p;
    }
    case Case::shelf:
        p.kind = ReadingPage::Kind::shelf;
        return p;
    }
    return p;
}

namespace HubRules {

Detail detail(bool showChart, bool chartFull)
{
    // chartFull has no effect while the chart is hidden.
    if (!showChart)
        return Detail::reading;
    return chartFull ? Detail::chart : Detail::split;
}

bool toggleCloses(bool visible, bool key, bool appActive, bool showing)
{
    return visible && key && appActive && showing;
}

Selection listSelection(const std::optional<Selection>& selection, const std::optional<QString>& firstChat)
{
    // Returned without checking that it still exists, so a chat that is gone stays selected here
    // while route shows a new chat.
    if (selection)
        return *selection;
    return firstChat ? Selection::chat(*firstChat) : Selection::newChat();
}

bool freshDraft(const std::optional<Selection>& current, const Selection& next, const MissionDraft& draft,
                const QString& goal)
{
    // With no current selection the comparison is false, so turning to the form from there goes on
    // to the draft check.
    if (next != Selection::editMission() || current == next)
        return false;
    // A draft with a name belongs to an existing mission and is replaced even if edited. Without a
    // name, the goal "Watch prices" keeps the draft, while a goal of spaces trims to nothing and
    // doesn't.
    const bool halfTyped = !draft.name && (draft.hasUserText() || !goal.trimmed().isEmpty());
    return !halfTyped;
}

QList<Run> seenRuns(const std::optional<Selection>& selection, bool appActive, const std::optional<QString>& keyTitle,
                    const QList<Conversation>& chats, const QStringList& activeMissions,
                    const QMap<QString, QList<Run>>& runs)
{
    // A missing key window title compares unequal to windowTitle, so nothing is marked seen when
    // no window has the focus.
    if (!appActive || keyTitle != windowTitle)
        return {};
    // Follows route, which shows the newest chat when nothing is selected.
    if (!selection)
        return chats.isEmpty() ? QList<Run>() : chats.first().turns;
    switch (selection->kind()) {
    case Case::chat:
        for (const Conversation& c : chats)
            if (c.id == selection->text())
                return c.turns;
        return {};
    case Case::mission:
        // Checked before the map so that an archived mission yields nothing even if runs has an
        // entry for it.
        if (!activeMissions.contains(selection->text()))
            return {};
        return runs.value(selection->text());
    default:
        return {};
    }
}

} // namespace HubRules

bool ReadingRoute::samePage(const ReadingPage& shown, const ReadingPage& next)
{
    using K = ReadingPage::Kind;
    // Kinds other than the two lists must match in full, so moving to another chat id is a new
    // page.
    if (shown.kind != next.kind || !(shown.kind == K::reports || shown.kind == K::channel))
        return shown == next;
    // The ids are cleared on copies, leaving title, icon, note and team to decide: a briefs page
    // going from one id to two stays the same page, while a different channel title makes a new
    // one.
    ReadingPage a = shown, b = next;
    a.chats.clear();
    b.chats.clear();
    return a == b;
}
