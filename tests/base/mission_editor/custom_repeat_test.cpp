// The every-N control's texts and the stepper's range.
#include "base/mission_editor/custom_repeat.h"
#include "base/mission_editor/mission_draft.h"
#include "base/mission_editor/schedule_presets.h"

#include <gtest/gtest.h>

namespace {

// Checks the small value behind an every-N control: the words for its units, its caption and help
// line, and the range of its stepper. The last test passes the same kind of number through a
// mission draft, to show that the limits sit in the stepper and in the built schedule, not in the
// field.
TEST(CustomRepeat, UnitTextsFollowTheCount)
{
    const QStringList tags{"minutes", "hours", "days"};
    const std::pair<int, QStringList> cases[] = {
        {1, {"minute", "hour", "day"}},     {2, {"minutes", "hours", "days"}},   {0, {"minutes", "hours", "days"}},
        {-3, {"minutes", "hours", "days"}}, {500, {"minutes", "hours", "days"}},
    };
    for (const auto& [n, texts] : cases) {
        // The tag stays plural whatever the count, as it is the stored word; only the text turns
        // singular, and only for exactly 1.
        const QList<CustomRepeat::Unit> units = CustomRepeat{n, "hours", true}.units();
        ASSERT_EQ(units.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(units[i].tag, tags[i]);
            EXPECT_EQ(units[i].text, texts[i]) << n;
        }
    }
}

TEST(CustomRepeat, CaptionAndHelp)
{
    EXPECT_EQ((CustomRepeat{2, "hours", true}.caption()), "Every");
    EXPECT_EQ((CustomRepeat{2, "hours", false}.caption()), "");
    EXPECT_EQ((CustomRepeat{2, "minutes", true}.help()), "No more often than every 5 minutes");
    EXPECT_EQ((CustomRepeat{2, "hours", true}.help()), "");
    EXPECT_EQ((CustomRepeat{2, "days", true}.help()), "");
}

TEST(CustomRepeat, StepperRange)
{
    // The number is brought into 1 to 365 before the step and again after it: 500 becomes 365 and
    // then 364, not 499 cut to 365, and 0 becomes 1 and then 2.
    const std::tuple<int, int, int> cases[] = {
        {1, -1, 1}, {1, 1, 2}, {365, 1, 365}, {364, 1, 365}, {500, -1, 364}, {0, 1, 2}, {-7, -1, 1},
    };
    for (const auto& [n, by, result] : cases)
        EXPECT_EQ(CustomRepeat::stepped(n, by), result) << n << " " << by;
}

// What is typed is kept; the schedule applies the floors.
TEST(CustomRepeat, FieldDoesNotClamp)
{
    MissionDraft d(MissionDraft::Context::current());
    d.schedule = SchedulePresets::custom;
    d.customUnit = QStringLiteral("minutes");
    d.customN = 3;
    EXPECT_EQ(d.builtSchedule()->everyMinutes, 5);
    EXPECT_EQ(d.customN, 3);
    d.customUnit = QStringLiteral("hours");
    d.customN = 500;
    // The stepper's limit of 365 is not applied to a typed number, so 500 hours reach the
    // schedule.
    EXPECT_EQ(d.builtSchedule()->everyHours, 500);
}

} // namespace
