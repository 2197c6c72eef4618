#pragma once
// What one agent's tile in the dock shows: its symbol and name in its colour, the status dot
// (unread before working) and the tooltip (working before unread). A value, so the grid
// repaints a tile only when its value changed.
#include "base/agents/agent.h"
#include "base/look/palette.h"

#include <QString>

struct AgentTile {
    enum class Dot { none, unread, working };

    QString name; // the agent's, its identity
    QString symbol;
    QString title;
    Palette::Tone tint;
    Dot dot = Dot::none;
    QString tooltip;
    bool operator==(const AgentTile&) const = default;

    static AgentTile of(const Agent& agent, bool working, qint64 unread, const QString& persona);
    // The mission's title; for the agent "chat" without a mission the persona's name; else the
    // name with each word capitalised.
    static QString displayName(const Agent& agent, const QString& persona);
    static Dot dotFor(bool working, qint64 unread);
    static QString tipFor(const QString& title, bool working, qint64 unread, const QString& summary);
};
