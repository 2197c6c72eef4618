#pragma once
// One chat session of an agent: the chat turns that continue one another, oldest first.
#include "base/agents/run.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

struct Conversation {
    QString id;       // the run id of the turn that started it, else the resumed session id
    QList<Run> turns; // oldest first

    bool operator==(const Conversation&) const = default;

    // Where it came in: "Phone", "Telegram", "Talk" or "Mac", by the first turn's kind.
    QString channel() const;
    // The last turn is still working.
    bool working() const;
    // Some turn is finished and not seen.
    bool waiting() const;
    // A meeting's attendees and agenda, from the first turn's folder.
    QStringList attendees() const;
    std::optional<QString> agenda() const;

    // Groups an agent's runs (in any order) into conversations, most recently active first.
    // Pulls are left out; a turn joins the session an unresumed turn started, and a turn that
    // resumes any other session opens a conversation keyed by that session id.
    static QList<Conversation> group(const QList<Run>& runs);
};

size_t qHash(const Conversation& c, size_t seed = 0);
