#pragma once
// The dock's account of finished runs nobody has read: one line per run, the short summary
// the floating icon shows as its tooltip, and what choosing an entry or "Mark all read" does.
// It reads only what the agent store publishes (and whether a run folder holds "heartbeat").
#include "base/agents/store_records.h"

#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <functional>

class AgentStore;
struct Agent;

namespace UnreadList {

using Unread = agentstore::Unread;

// "heartbeat" (the folder has an entry of that name), "check", "report" (any pull) or "reply".
QString kindWord(const Run& run);
// The run's start: the time alone on the day of `now`, else the abbreviated date and the time;
// empty without a start.
QString timeText(const std::optional<QDateTime>& start, const QDateTime& now, const QLocale& locale);
// "<title> · <kind word> · <time>".
QString line(const Unread& unread, const QDateTime& now, const QLocale& locale);
QString line(const Unread& unread);
// "<n> unread:", then one "• <line>" per run for the first eight, then "…and <k> more".
QString summary(const QList<Unread>& runs, const QDateTime& now, const QLocale& locale);
QString summary(const AgentStore& store);
// The pill's text.
QString pill(qsizetype count);
inline constexpr int summaryLines = 8;

// Choosing a run: the agents window at its agent; a run whose agent is gone is only marked
// seen, which takes it off the list.
void choose(AgentStore& store, const Unread& unread, const std::function<void(const Agent&)>& show);
// Every listed run marked seen in one call.
void markAllRead(AgentStore& store, const QList<Unread>& runs);

} // namespace UnreadList
