/*
 * Chooses which conversations a list shows and builds the short texts for its cards and rows. The
 * archived test is handed in by the caller, so shown() and archivedCount() agree as long as both
 * get the same one. Nothing is kept between calls; the one lasting value is the switch, stored in
 * the defaults. Card texts come from a conversation's first turn, a channel row's preview and date
 * from its last, and missing data gives an empty or absent text.
 */
#include "base/conversation/report_list.h"

#include "base/foundation/setting.h"
#include "platform/defaults.h"

#include <QHash>
#include <QRegularExpression>

namespace ReportList {

bool showArchived(const platform::Defaults& defaults)
{
    return conversation_settings::showArchivedReports.get(defaults);
}

void setShowArchived(platform::Defaults& defaults, bool show)
{
    conversation_settings::showArchivedReports.set(defaults, show);
}

QList<Conversation> pick(const QList<Conversation>& all, const QStringList& ids)
{
    // The hash points into `all`, which stays unchanged during the call, and the result gets
    // copies. If two conversations share an id the later one is found; an id named twice is listed
    // twice.
    QHash<QString, const Conversation*> byId;
    for (const Conversation& c : all)
        byId.insert(c.id, &c);
    QList<Conversation> out;
    for (const QString& id : ids)
        if (const Conversation* c = byId.value(id))
            out.append(*c);
    return out;
}

QList<Conversation> shown(const QList<Conversation>& chats, bool showArchived, const Archived& archived)
{
    if (showArchived)
        return chats;
    QList<Conversation> out;
    for (const Conversation& c : chats)
        if (!archived(c))
            out.append(c);
    return out;
}

qsizetype archivedCount(const QList<Conversation>& chats, const Archived& archived)
{
    // Counts regardless of the switch, so the number stays the same whether archived conversations
    // are shown or hidden.
    return std::count_if(chats.begin(), chats.end(), archived);
}

QString toggleTitle(qsizetype count) { return QStringLiteral("Archived (") + QString::number(count) + u')'; }

QList<Run> turns(const QList<Conversation>& chats)
{
    QList<Run> out;
    for (const Conversation& c : chats)
        out.append(c.turns);
    return out;
}

QString cardDate(const Conversation& chat, const Clock::Context& clock)
{
    if (chat.turns.isEmpty())
        return {};
    const auto start = chat.turns.first().date();
    if (!start)
        return {};
    // The start is moved to the user's zone before its date is taken: 23:30 UTC belongs to the
    // next day in a zone two hours ahead.
    return Clock::abbreviatedDate(start->toTimeZone(clock.zone).date(), clock.locale) + QStringLiteral(" \u00b7 ")
           + Clock::time(*start, clock);
}

// The text carries its own leading separator because it is added to the end of another one, as
// channelMeta() does. One turn gives nothing, three give " · 3 messages".
QString messages(const Conversation& chat)
{
    if (chat.turns.size() < 2)
        return {};
    return QStringLiteral(" \u00b7 ") + QString::number(chat.turns.size()) + QStringLiteral(" messages");
}

std::optional<QString> agendaLine(const Conversation& chat)
{
    const auto agenda = chat.agenda();
    if (!agenda)
        return std::nullopt;
    return QStringLiteral("About: ") + *agenda;
}

std::optional<QString> attendeesLine(const Conversation& chat)
{
    const QStringList people = chat.attendees();
    if (people.isEmpty())
        return std::nullopt;
    return QStringLiteral("In the room: ") + people.join(QStringLiteral(", "));
}

std::optional<QString> report(const Conversation& chat)
{
    if (chat.turns.isEmpty())
        return std::nullopt;
    return chat.turns.first().result();
}

QString question(const Conversation& chat) { return chat.turns.isEmpty() ? QString() : chat.turns.first().question; }

std::optional<QString> preview(const Conversation& chat)
{
    if (chat.turns.isEmpty())
        return std::nullopt;
    auto text = chat.turns.last().result();
    if (!text)
        return std::nullopt;
    // Each line break becomes one space, so a blank line leaves two: "a\n\nb" turns into "a", two
    // spaces, "b". Other white space is kept.
    text->replace(u'\n', u' ');
    return text;
}

QString channelMeta(const Conversation& chat, const QLocale& locale, const QTimeZone& zone)
{
    QString out;
    if (!chat.turns.isEmpty()) {
        // Dated by the last turn, unlike cardDate(), so the row shows when the conversation last
        // went on.
        if (const auto start = chat.turns.last().date()) {
            const QDateTime at = start->toTimeZone(zone);
            out = Clock::abbreviatedDate(at.date(), locale) + QStringLiteral(", ")
                  + locale.toString(at.time(), QLocale::ShortFormat);
        }
    }
    return out + messages(chat);
}

} // namespace ReportList
