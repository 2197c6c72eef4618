// The quick edit's model: it starts from the stored mission, counts nothing as changed until
// the user changes something, and on closing saves only a real change with a title and moves
// the pause marker only where the switch disagrees with the folder.
#include "base/mission_editor/quick_edit_model.h"
#include "base/mission_editor/schedule_presets.h"

#include <gtest/gtest.h>

namespace {

const QTimeZone kQuickZone("Europe/Berlin");
const MissionDraft::Context kQuickNow{QDateTime(QDate(2026, 3, 10), QTime(10, 30), kQuickZone), kQuickZone};

// A stored mission the draft does not rebuild as written: untrimmed texts and a weekend-only
// schedule, which no preset shows.
Agent stored()
{
    Mission m;
    m.title = QStringLiteral("  Weekend digest ");
    m.brief = QStringLiteral("Read the week.\n");
    m.sources.web = {QStringLiteral("example.com")};
    Mission::Schedule s;
    s.dailyAt = QStringLiteral("09:00");
    s.weekdays = QList<qint64>{1, 7};
    m.schedule = s;
    return Agent{QStringLiteral("mission-weekend"), Agent::defaultIcon, {}, QStringLiteral("/x/mission-weekend"), m};
}

} // namespace

TEST(QuickEdit, StartsFromTheStoredMissionAndItsSwitch)
{
    const QuickEditModel on(stored(), true, kQuickNow);
    EXPECT_EQ(on.d.title, "  Weekend digest ");
    EXPECT_EQ(on.d.name, "mission-weekend");
    EXPECT_TRUE(on.active);
    EXPECT_EQ(on.baseline, MissionDraft(stored(), kQuickNow).mission());
    EXPECT_NE(on.baseline, *stored().mission) << "the baseline is the rebuilt mission, not the file";
    EXPECT_FALSE(QuickEditModel(stored(), false, kQuickNow).active);
}

TEST(QuickEdit, ClosingSavesOnlyARealChangeWithATitle)
{
    struct Case {
        const char* what;
        std::function<void(QuickEditModel&)> edit;
        bool doneExists;
        bool saves;
        std::optional<bool> setActive;
    };
    const Case cases[] = {
        {"untouched, active", [](QuickEditModel&) {}, false, false, std::nullopt},
        {"untouched, paused", [](QuickEditModel& m) { m.active = false; }, true, false, std::nullopt},
        {"the switch turned off", [](QuickEditModel& m) { m.active = false; }, false, false, false},
        {"the switch turned on over a marker", [](QuickEditModel&) {}, true, false, true},
        {"a title typed", [](QuickEditModel& m) { m.d.title = QStringLiteral("Sunday digest"); }, false, true,
         std::nullopt},
        {"spaces added around the title change nothing",
         [](QuickEditModel& m) { m.d.title = QStringLiteral("Weekend digest   "); }, false, false, std::nullopt},
        {"a cleared title saves nothing but the switch still counts",
         [](QuickEditModel& m) {
             m.d.title = QStringLiteral("   ");
             m.d.brief = QStringLiteral("Other");
             m.active = false;
         },
         false, false, false},
        {"a schedule chosen", [](QuickEditModel& m) { m.d.schedule = SchedulePresets::everyHour; }, false, true,
         std::nullopt},
    };
    for (const Case& c : cases) {
        QuickEditModel m(stored(), true, kQuickNow);
        c.edit(m);
        const QuickEditModel::Commit out = m.commit(c.doneExists);
        EXPECT_EQ(out.save.has_value(), c.saves) << c.what;
        EXPECT_EQ(out.setActive, c.setActive) << c.what;
        if (out.save) {
            EXPECT_EQ(*out.save, m.d.mission()) << c.what;
        }
    }
}

TEST(QuickEdit, ATitleChangeKeepsTheScheduleThePresetsCannotShow)
{
    QuickEditModel m(stored(), true, kQuickNow);
    m.d.title = QStringLiteral("Sunday digest");
    const auto out = m.commit(false);
    ASSERT_TRUE(out.save);
    ASSERT_TRUE(out.save->schedule);
    EXPECT_EQ(out.save->schedule->weekdays, (QList<qint64>{1, 7}));
    EXPECT_EQ(out.save->schedule->dailyAt, "09:00");
}

TEST(QuickEdit, TheTitleNoteAndTheFormDraft)
{
    QuickEditModel m(stored(), true, kQuickNow);
    EXPECT_FALSE(m.titleMissing());
    m.d.title = QStringLiteral(" \t");
    EXPECT_TRUE(m.titleMissing());
    m.d.title = QStringLiteral("Digest {when}");
    m.d.blanks = {MissionDraft::Blank{"when", "When", "", " "}};
    EXPECT_FALSE(m.titleMissing());

    // The form opens on the quick edit's own edits, not on the mission as it was read.
    m.d.brief = QStringLiteral("Changed");
    EXPECT_EQ(m.formDraft().brief, "Changed");
    EXPECT_EQ(m.formDraft().name, "mission-weekend");

    EXPECT_EQ(QuickEditModel::activeNote(true), "Runs on its schedule");
    EXPECT_EQ(QuickEditModel::activeNote(false), "Paused: nothing runs until you turn it on");
}
