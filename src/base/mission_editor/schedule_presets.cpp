/*
 * Builds the fixed table behind the schedule picker from small helpers that fill in just the
 * fields their kind of repeat needs. The row order must match the index constants in the header,
 * since rows are picked by position.
 */
#include "base/mission_editor/schedule_presets.h"

namespace {

Mission::Schedule minutes(qint64 n)
{
    Mission::Schedule s;
    s.everyMinutes = n;
    return s;
}

Mission::Schedule hours(qint64 n)
{
    Mission::Schedule s;
    s.everyHours = n;
    return s;
}

Mission::Schedule daily(QList<qint64> weekdays = {})
{
    Mission::Schedule s;
    s.dailyAt = QStringLiteral("08:00");
    if (!weekdays.isEmpty())
        s.weekdays = weekdays;
    return s;
}

} // namespace

namespace SchedulePresets {

const QList<SchedulePreset>& all()
{
    // Weekdays count from Sunday as 1, so 2 to 6 means Monday to Friday and a lone 2 means Monday.
    static const QList<SchedulePreset> table{
        {QStringLiteral("Never"), std::nullopt},
        {QStringLiteral("Every 15 minutes"), minutes(15)},
        {QStringLiteral("Every 30 minutes"), minutes(30)},
        {QStringLiteral("Every hour"), hours(1)},
        {QStringLiteral("Every 4 hours"), hours(4)},
        {QStringLiteral("Every day"), daily()},
        {QStringLiteral("Every weekday"), daily({2, 3, 4, 5, 6})},
        {QStringLiteral("Every week"), daily({2})},
        // Stands for the custom repeat, which replaces it when building.
        {QStringLiteral("Custom\u2026"), hours(2)},
    };
    return table;
}

} // namespace SchedulePresets
