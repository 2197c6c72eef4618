#pragma once
// One row of the live status card: a task of the session's task list, an item of its todo list,
// or one tool call of this turn. Rows are shown by position: two rows of one todo list can
// carry the same id (an item that kept its row moved beside a new one), so nothing keys rows
// by their id.
#include <QDateTime>
#include <QString>
#include <optional>

struct StatusRow {
    enum class State {
        pending, // a task or todo not begun
        working, // under way
        stopped, // was working when the transcript went quiet; only the model says so
        done,
        failed, // a step whose tool result was an error
    };

    QString id; // the task's id, the todo's position, or the tool call's id
    QString title;
    State state = State::pending;
    std::optional<QDateTime> started;
    std::optional<QDateTime> ended;

    // The time it took, "12s" or "1m 5s": whole seconds from `started` to `ended`, or to `now`
    // while it has not ended; none without a start.
    std::optional<QString> took(const QDateTime& now) const;
    // What the card's status column says: the state's word, then " · " and the time it took
    // when there is one; a row still to do never shows a time.
    QString stateText(const QDateTime& now) const;

    bool operator==(const StatusRow&) const = default;
};

// "to do", "working", "stopped", "done", "failed".
QString stateWord(StatusRow::State state);
