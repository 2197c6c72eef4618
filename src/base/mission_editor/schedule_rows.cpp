/*
 * Decides from a draft's kind, start choice and preset index which schedule controls show, and
 * supplies the entries of their pickers. form() and quick() set the start rows in their own way,
 * then share repeatRows() for the rest, so a change there reaches both editors.
 */
#include "base/mission_editor/schedule_rows.h"

#include "base/look/clock_style.h"
#include "base/mission_editor/schedule_presets.h"

namespace {

bool isTask(const MissionDraft& d) { return d.kind == u"task"; }

// The repeat rows below the preset picker, the same in both editors.
void repeatRows(const MissionDraft& d, ScheduleRows& r)
{
    if (isTask(d))
        return;
    const int s = d.schedule;
    r.repeat = true;
    r.custom = s == SchedulePresets::custom;
    // The time of day goes with the day-based presets; a custom repeat shows it when counted in
    // days, but not when counted in another unit.
    r.at = s == SchedulePresets::everyDay || s == SchedulePresets::everyWeekday || s == SchedulePresets::everyWeek
           || (s == SchedulePresets::custom && d.customUnit == u"days");
    r.on = s == SchedulePresets::everyWeek;
    // Index 0 is "Never", which has no repeating to end.
    r.endRepeat = s >= 1;
    r.endDate = r.endRepeat && d.ends;
}

} // namespace

ScheduleRows ScheduleRows::form(const MissionDraft& d)
{
    ScheduleRows r;
    r.start = true;
    r.startDate = !d.startNow;
    repeatRows(d, r);
    return r;
}

ScheduleRows ScheduleRows::quick(const MissionDraft& d)
{
    ScheduleRows r;
    r.start = isTask(d);
    r.startDate = isTask(d) && !d.startNow;
    repeatRows(d, r);
    return r;
}

QString ScheduleRows::startLabel(const QString& kind)
{
    return kind == u"task" ? QStringLiteral("Runs") : QStringLiteral("Starts");
}

QList<ScheduleRows::Entry> ScheduleRows::starts(bool quick)
{
    return {{quick ? QStringLiteral("When you press \u25B6") : QStringLiteral("Now"), 1}, {QStringLiteral("Later"), 0}};
}

QList<ScheduleRows::Entry> ScheduleRows::presets()
{
    QList<Entry> out;
    const auto& table = SchedulePresets::all();
    // The tag is the row's position, the same number repeatRows() compares with the preset
    // constants.
    for (qsizetype i = 0; i < table.size(); ++i)
        out.append({table.at(i).label, int(i)});
    return out;
}

QList<ScheduleRows::Entry> ScheduleRows::weekdays(const QLocale& locale)
{
    // Worked through: 1 asks the locale for day 7 (Sunday), 2 for day 1 (Monday) and 7 for day 6
    // (Saturday).
    QList<Entry> out;
    // The draft counts from Sunday (1); the locale's day numbers from Monday (1) to Sunday (7).
    for (int v = 1; v <= 7; ++v)
        out.append({locale.standaloneDayName(v == 1 ? 7 : v - 1, QLocale::LongFormat), v});
    return out;
}

QList<ScheduleRows::Entry> ScheduleRows::ends()
{
    return {{QStringLiteral("Never"), 0}, {QStringLiteral("On date"), 1}};
}

QLocale ScheduleRows::timeLocale(const std::optional<QString>& style, bool uses24, const QLocale& current)
{
    if (!style || *style == u"system")
        return current;
    // British English writes times on a 24-hour clock, US English on a 12-hour one with AM and PM.
    return QLocale(uses24 ? QStringLiteral("en_GB") : QStringLiteral("en_US"));
}

QLocale ScheduleRows::timeLocale()
{
    const Clock::Context c = Clock::Context::current();
    return timeLocale(c.style, Clock::uses24(c), QLocale());
}
