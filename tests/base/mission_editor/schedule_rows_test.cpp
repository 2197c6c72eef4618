// Which schedule rows the mission form and the quick edit show for a draft, and the entries of
// their pickers.
#include "base/mission_editor/schedule_rows.h"
#include "base/mission_editor/schedule_presets.h"

#include <gtest/gtest.h>

namespace {

// Table tests compare the rows a draft should show with what ScheduleRows returns for it. The
// helper below builds each draft on a fixed clock and time zone, so no result depends on the
// machine or the day of the run. The first test sends every draft through both form() and quick(),
// and the other two pin the picker entries and the locale behind the time picker.
MissionDraft draft(const QString& kind, int preset, bool startNow = true, const QString& unit = "hours",
                   bool ends = false)
{
    const QTimeZone zone("Europe/Berlin");
    MissionDraft d(MissionDraft::Context{QDateTime(QDate(2026, 3, 10), QTime(10, 30), zone), zone});
    d.kind = kind;
    d.schedule = preset;
    d.startNow = startNow;
    d.customUnit = unit;
    d.ends = ends;
    return d;
}

// start, startDate, repeat, custom, at, on, endRepeat, endDate
ScheduleRows rows(bool s, bool sd, bool r, bool c, bool at, bool on, bool er, bool ed)
{
    // The flags are matched by position alone, so a reordering of ScheduleRows' fields must be
    // followed here and in every table row.
    return {s, sd, r, c, at, on, er, ed};
}

} // namespace

TEST(ScheduleRows, ShownPerKindAndPreset)
{
    using namespace SchedulePresets;
    struct Case {
        const char* what;
        MissionDraft d;
        ScheduleRows form, quick;
    };
    // For the routine kinds, quick is form without start and startDate, while a task gets the same
    // rows in both. The time row depends on the custom unit: "hours" leaves it off, "days" turns
    // it on. An end date counts only with a repeat, so ends = true with never shows neither
    // endRepeat nor endDate.
    const Case cases[] = {
        {"a task, whatever the preset", draft("task", everyWeek), rows(1, 0, 0, 0, 0, 0, 0, 0),
         rows(1, 0, 0, 0, 0, 0, 0, 0)},
        {"a task that starts later", draft("task", never, false), rows(1, 1, 0, 0, 0, 0, 0, 0),
         rows(1, 1, 0, 0, 0, 0, 0, 0)},
        {"never", draft("orbit", never), rows(1, 0, 1, 0, 0, 0, 0, 0), rows(0, 0, 1, 0, 0, 0, 0, 0)},
        {"a later start of a routine", draft("orbit", never, false), rows(1, 1, 1, 0, 0, 0, 0, 0),
         rows(0, 0, 1, 0, 0, 0, 0, 0)},
        {"every 15 minutes", draft("watch", every15Minutes), rows(1, 0, 1, 0, 0, 0, 1, 0),
         rows(0, 0, 1, 0, 0, 0, 1, 0)},
        {"every day", draft("orbit", everyDay), rows(1, 0, 1, 0, 1, 0, 1, 0), rows(0, 0, 1, 0, 1, 0, 1, 0)},
        {"every weekday", draft("heartbeat", everyWeekday), rows(1, 0, 1, 0, 1, 0, 1, 0), rows(0, 0, 1, 0, 1, 0, 1, 0)},
        {"every week", draft("orbit", everyWeek), rows(1, 0, 1, 0, 1, 1, 1, 0), rows(0, 0, 1, 0, 1, 1, 1, 0)},
        {"custom hours", draft("orbit", custom), rows(1, 0, 1, 1, 0, 0, 1, 0), rows(0, 0, 1, 1, 0, 0, 1, 0)},
        {"custom days", draft("orbit", custom, true, "days"), rows(1, 0, 1, 1, 1, 0, 1, 0),
         rows(0, 0, 1, 1, 1, 0, 1, 0)},
        {"an end date", draft("orbit", everyHour, true, "hours", true), rows(1, 0, 1, 0, 0, 0, 1, 1),
         rows(0, 0, 1, 0, 0, 0, 1, 1)},
        {"an end date without a repeat", draft("orbit", never, true, "hours", true), rows(1, 0, 1, 0, 0, 0, 0, 0),
         rows(0, 0, 1, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ScheduleRows::form(c.d), c.form) << c.what;
        EXPECT_EQ(ScheduleRows::quick(c.d), c.quick) << c.what;
    }
}

TEST(ScheduleRows, PickerEntries)
{
    EXPECT_EQ(ScheduleRows::startLabel("task"), "Runs");
    EXPECT_EQ(ScheduleRows::startLabel("watch"), "Starts");
    EXPECT_EQ(ScheduleRows::starts(false).first().text, "Now");
    EXPECT_EQ(ScheduleRows::starts(true).first().text, "When you press \u25B6");
    const auto presets = ScheduleRows::presets();
    // ASSERT stops the test here, because at(8) below would read past the end of a shorter list.
    ASSERT_EQ(presets.size(), 9);
    EXPECT_EQ(presets.at(0), (ScheduleRows::Entry{"Never", 0}));
    EXPECT_EQ(presets.at(8), (ScheduleRows::Entry{"Custom\u2026", 8}));
    // The locale is passed in because it decides which day opens the week; Sunday comes first in
    // the United States. The values count from Sunday = 1, unlike Qt::DayOfWeek, where Monday is
    // 1.
    const auto days = ScheduleRows::weekdays(QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_EQ(days.size(), 7);
    EXPECT_EQ(days.at(0), (ScheduleRows::Entry{"Sunday", 1}));
    EXPECT_EQ(days.at(1), (ScheduleRows::Entry{"Monday", 2}));
    EXPECT_EQ(days.at(6), (ScheduleRows::Entry{"Saturday", 7}));
    EXPECT_EQ(ScheduleRows::ends(), (QList<ScheduleRows::Entry>{{"Never", 0}, {"On date", 1}}));
}

TEST(ScheduleRows, TheClockOfTheAtPicker)
{
    // German differs from both en_GB and en_US, so a case expecting de_DE shows that the passed
    // locale came back untouched.
    const QLocale mac(QLocale::German, QLocale::Germany);
    struct Case {
        std::optional<QString> style;
        bool uses24;
        QString locale;
    };
    const Case cases[] = {
        {std::nullopt, false, "de_DE"},
        {QString("system"), true, "de_DE"},
        {QString("24"), true, "en_GB"},
        {QString("12"), false, "en_US"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScheduleRows::timeLocale(c.style, c.uses24, mac).name(), c.locale)
            << c.style.value_or("absent").toStdString();
    // The "12" case compares only a locale name, so this checks that Qt's data for en_US really
    // writes an AM/PM marker.
    EXPECT_TRUE(QLocale("en_US").timeFormat(QLocale::ShortFormat).contains("AP", Qt::CaseInsensitive));
}
