/*
 * Decides whether a conversation is archived and records the user's choice. The three-argument
 * rule works on values passed in, while the shorter overloads fetch the stored lists and the clock
 * and forward to it. A change goes through `set`, which reads both lists, lets `chosen` move the
 * id and stores them again.
 */
#include "base/conversation/chat_archive.h"

#include "base/foundation/setting.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

#include <QVariantList>

namespace ChatShelf {

namespace {

QStringList listAt(const platform::Defaults& defaults, const Setting<QVariantList>& setting)
{
    // One stray item does not lose the others: the ids among it are kept, once each.
    QStringList out;
    for (const QVariant& v : setting.get(defaults))
        if (v.typeId() == QMetaType::QString && !out.contains(v.toString()))
            out.append(v.toString());
    return out;
}

} // namespace

bool isArchived(const Conversation& chat, const Lists& lists, const QDateTime& now)
{
    // The user's choices come before the idle rule, and an id found in both lists counts as
    // archived.
    if (lists.archived.contains(chat.id))
        return true;
    if (lists.kept.contains(chat.id))
        return false;
    if (chat.turns.isEmpty())
        return false;
    const auto started = chat.turns.last().date();
    if (!started || !started->isValid())
        return false;
    // At 604800 seconds a chat still shows; at 604801 it is archived, unless it is working. A
    // start later than `now` gives a negative span and so is not idle.
    return started->secsTo(now) > idleLimitSeconds && !chat.working();
}

bool isArchived(const Conversation& chat, const platform::Defaults& defaults, const QDateTime& now)
{
    return isArchived(chat, read(defaults), now);
}

bool isArchived(const Conversation& chat)
{
    return isArchived(chat, platform::Desktop::current().standardDefaults(), QDateTime::currentDateTime());
}

Lists read(const platform::Defaults& defaults)
{
    return {listAt(defaults, conversation_settings::archivedChats), listAt(defaults, conversation_settings::keptChats)};
}

// `lists` is the function's own copy, so the references below change that and not the caller's
// lists. An id already in the target list keeps its place.
Lists chosen(Lists lists, const QString& id, bool archived)
{
    QStringList& into = archived ? lists.archived : lists.kept;
    QStringList& from = archived ? lists.kept : lists.archived;
    from.removeAll(id);
    if (!into.contains(id))
        into.append(id);
    return lists;
}

void set(const Conversation& chat, bool archived, platform::Defaults& defaults)
{
    // Starts from the stored lists so that choices for other chats survive. Entries that `read`
    // dropped, such as repeats, disappear from the settings with this write.
    const Lists lists = chosen(read(defaults), chat.id, archived);
    defaults.set(archivedKey, lists.archived);
    defaults.set(keptKey, lists.kept);
}

void set(const Conversation& chat, bool archived)
{
    set(chat, archived, platform::Desktop::current().standardDefaults());
}

} // namespace ChatShelf
