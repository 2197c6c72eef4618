// The schedule half of MissionDraft: building a Mission::Schedule from the draft's fields and
// reading a stored one back into them.
#include "base/mission_editor/mission_draft.h"

#include "base/agents/schedule_time.h"
#include "base/foundation/epoch_seconds.h"
#include "base/mission_editor/schedule_presets.h"

#include <algorithm>
#include <cmath>

namespace {

double seconds(const QDateTime& d) { return double(d.toMSecsSinceEpoch()) / 1000.0; }

QDateTime moment(double secondsSince1970, const QTimeZone& zone)
{
    return foundation::epochMoment(secondsSince1970, zone);
}

} // namespace

QString MissionDraft::hhmm(const QDateTime& date)
{
    const int h = date.isValid() ? date.time().hour() : 8;
    const int m = date.isValid() ? date.time().minute() : 0;
    return QString::asprintf("%02d:%02d", h, m);
}

MissionDraft::ScheduleChoice MissionDraft::scheduleChoice() const
{
    return {kind == u"task", schedule, customN, customUnit, hhmm(time), weekday, startNow, startAt, ends, endAt};
}

std::optional<Mission::Schedule> MissionDraft::builtSchedule() const
{
    // A stored schedule whose fields the user has not touched is written back as it was: the
    // presets cannot show every schedule (weekends only, a start already passed, an interval
    // below the floor), and rebuilding it would quietly change when the mission runs.
    if (storedSchedule && storedChoice && *storedChoice == scheduleChoice())
        return storedSchedule;

    if (kind == u"task") {
        if (startNow)
            return std::nullopt;
        Mission::Schedule once;
        once.onceAt = seconds(startAt);
        return once;
    }

    // Only the picker sets the index; anything below the table counts as "Never".
    const int index = std::clamp(schedule, 0, SchedulePresets::custom);
    const std::optional<Mission::Schedule>& preset = SchedulePresets::all().at(index).schedule;
    if (!preset)
        return std::nullopt;

    Mission::Schedule built;
    if (index == SchedulePresets::custom) {
        const qint64 n = customN > 1 ? customN : 1;
        if (customUnit == u"minutes") {
            built.everyMinutes = std::max<qint64>(customN, 5);
        } else if (customUnit == u"days") {
            built.dailyAt = hhmm(time);
            if (customN >= 2)
                built.everyDays = customN;
        } else {
            built.everyHours = n;
        }
    } else {
        built = *preset;
        if (built.dailyAt)
            built.dailyAt = hhmm(time);
        if (index == SchedulePresets::everyWeek)
            built.weekdays = QList<qint64>{weekday};
    }

    // The days a stored schedule keeps to survive other changes as long as the user stays on
    // the preset it was read as, since no control shows them.
    if (storedSchedule && storedChoice && !storedChoice->task && storedChoice->schedule == index && !built.weekdays
        && storedSchedule->weekdays && !storedSchedule->weekdays->isEmpty())
        built.weekdays = storedSchedule->weekdays;

    if (!startNow)
        built.startAt = seconds(startAt);
    if (ends)
        built.endAt = seconds(endAt);
    return built;
}

void MissionDraft::readSchedule(const Mission::Schedule& s, const Context& c)
{
    if (s.onceAt) {
        startNow = false;
        startAt = moment(*s.onceAt, c.zone);
    }

    if (s.everyMinutes == 15)
        schedule = SchedulePresets::every15Minutes;
    else if (s.everyMinutes == 30)
        schedule = SchedulePresets::every30Minutes;
    else if (s.everyHours == 1)
        schedule = SchedulePresets::everyHour;
    else if (s.everyHours == 4)
        schedule = SchedulePresets::every4Hours;
    else if (!s.dailyAt)
        schedule = SchedulePresets::never;
    else if (!s.weekdays)
        schedule = SchedulePresets::everyDay;
    else {
        QList<qint64> days = *s.weekdays;
        std::sort(days.begin(), days.end());
        if (days == QList<qint64>{2, 3, 4, 5, 6})
            schedule = SchedulePresets::everyWeekday;
        else if (days.size() == 1)
            schedule = SchedulePresets::everyWeek;
        else
            schedule = SchedulePresets::everyDay;
    }

    // Later rules win.
    if (s.everyMinutes && *s.everyMinutes != 15 && *s.everyMinutes != 30) {
        schedule = SchedulePresets::custom;
        customN = int(*s.everyMinutes);
        customUnit = QStringLiteral("minutes");
    }
    if (s.everyHours && *s.everyHours != 1 && *s.everyHours != 4) {
        schedule = SchedulePresets::custom;
        customN = int(*s.everyHours);
        customUnit = QStringLiteral("hours");
    }
    if (s.everyDays && *s.everyDays >= 2) {
        schedule = SchedulePresets::custom;
        customN = int(*s.everyDays);
        customUnit = QStringLiteral("days");
    }

    if (s.dailyAt) {
        if (const auto hm = ScheduleTime::hourMinute(*s.dailyAt)) {
            const QDate today = c.now.toTimeZone(c.zone).date();
            if (hm->first >= 0 && hm->first <= 23 && hm->second >= 0 && hm->second <= 59) {
                if (const auto at = ScheduleTime::dayAt(today, int(hm->first), int(hm->second), c.zone))
                    time = *at;
            }
        }
    }
    if (s.weekdays && s.weekdays->size() == 1)
        weekday = int(s.weekdays->first());
    if (s.startAt) {
        const QDateTime start = moment(*s.startAt, c.zone);
        if (start > c.now) {
            startNow = false;
            startAt = start;
        }
    }
    if (s.endAt) {
        ends = true;
        endAt = moment(*s.endAt, c.zone);
    }

    storedSchedule = s;
    storedChoice = scheduleChoice();
}
