/*
 * Turns a row's state and time stamps into the words and the duration of the card's status column.
 * The clock is passed in, so nothing here reads the time.
 */
#include "base/status/status_row.h"

std::optional<QString> StatusRow::took(const QDateTime& now) const
{
    if (!started)
        return std::nullopt;
    // Whole seconds, the fraction cut off (towards zero, also for an end before the start).
    const qint64 seconds = started->msecsTo(ended.value_or(now)) / 1000;
    // 65 seconds give 65 / 60 = 1 and 65 % 60 = 5, so "1m 5s". Minutes are the largest unit: 3700
    // seconds read "61m 40s".
    if (seconds > 59)
        return QStringLiteral("%1m %2s").arg(seconds / 60).arg(seconds % 60);
    return QStringLiteral("%1s").arg(seconds);
}

QString StatusRow::stateText(const QDateTime& now) const
{
    const QString word = stateWord(state);
    if (state == State::pending)
        return word;
    const std::optional<QString> time = took(now);
    return time ? word + QStringLiteral(" · ") + *time : word;
}

QString stateWord(StatusRow::State state)
{
    switch (state) {
    case StatusRow::State::pending:
        return QStringLiteral("to do");
    case StatusRow::State::working:
        return QStringLiteral("working");
    case StatusRow::State::stopped:
        return QStringLiteral("stopped");
    case StatusRow::State::done:
        return QStringLiteral("done");
    case StatusRow::State::failed:
        return QStringLiteral("failed");
    }
    return {};
}
