#pragma once
// Whether a conversation counts as archived: by the user's explicit choice, kept in two lists of
// conversation ids in the settings, or else because it has been idle for more than seven days.
// The conversation lists and the sidebar's status filter share this one rule.
#include "base/agents/conversation.h"
#include "base/conversation/conversation_settings.h"

#include <QDateTime>
#include <QStringList>

namespace platform {
class Defaults;
}

namespace ChatShelf {

inline const QString& archivedKey = conversation_settings::archivedChats.key;
inline const QString& keptKey = conversation_settings::keptChats.key;
// Measured from the start of the last turn; exactly this long is not yet idle.
inline constexpr qint64 idleLimitSeconds = 604800;

struct Lists {
    QStringList archived; // the user archived these
    QStringList kept;     // the user unarchived these: the idle rule no longer applies
    bool operator==(const Lists&) const = default;
};

// The rule over given lists and moment.
bool isArchived(const Conversation& chat, const Lists& lists, const QDateTime& now);
// Over the stored lists and the present moment (the app's standard defaults when none given).
bool isArchived(const Conversation& chat, const platform::Defaults& defaults, const QDateTime& now);
bool isArchived(const Conversation& chat);

// A missing or mistyped key reads as the empty list.
Lists read(const platform::Defaults& defaults);
// The lists after the user's choice: each choice replaces the other, an id occurs once.
Lists chosen(Lists lists, const QString& id, bool archived);
// Writes both lists back in full. The lists are not observed: callers redraw themselves.
void set(const Conversation& chat, bool archived, platform::Defaults& defaults);
void set(const Conversation& chat, bool archived);

} // namespace ChatShelf
