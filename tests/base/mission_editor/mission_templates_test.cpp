// The built-in templates: their cards, their tabs, and what each one saves once applied.
#include "base/mission_editor/mission_templates.h"
#include "base/mission_editor/schedule_presets.h"

#include <gtest/gtest.h>

namespace {

// Must stay above kTemplatesNow, which is built from it: globals in one file are initialised in
// the order they are written.
const QTimeZone kTemplatesZone("Europe/Berlin");
// A fixed clock, Tuesday 10 March 2026 at 10:30, handed to each draft here so that no result
// depends on when or where the tests run.
const MissionDraft::Context kTemplatesNow{QDateTime(QDate(2026, 3, 10), QTime(10, 30), kTemplatesZone), kTemplatesZone};

// Builds a fresh draft on each call, so edits made to one never reach the next. EXPECT_NE records
// an unknown id but does not stop the test, so the return falls back to a blank draft instead of
// going through a null pointer.
MissionDraft fromTemplate(const QString& id)
{
    const MissionTemplate* t = MissionTemplates::find(id);
    EXPECT_NE(t, nullptr) << id.toStdString();
    return t ? t->draft(kTemplatesNow) : MissionDraft(kTemplatesNow);
}

TEST(MissionTemplates, Cards)
{
    struct Card {
        const char *id, *title, *icon, *blurb;
    };
    const Card cards[] = {
        {"reddit", "Follow subreddits", "text.bubble", "Top posts every morning"},
        {"hn", "Follow Hacker News", "flame", "A search plus the front page"},
        {"changelog", "Follow a changelog", "shippingbox", "A page read as is, new entries only"},
        {"team", "Research team", "person.3", "Reddit, HN and the web, one report"},
        {"heartbeat", "Heartbeat", "heart.text.square", "Is Claude answering? One tiny ping, next to no tokens"},
        {"package", "Watch a package", "shippingbox.and.arrow.backward",
         "Tells you when it moves, stops when delivered"},
        {"price", "Watch a price", "tag", "Amazon and Walmart, until it drops below your number"},
        {"page", "Watch a page", "doc.text.magnifyingglass", "Until it says what you're waiting for"},
        {"day", "My day", "sun.max", "Your calendar and inbox, each morning"},
        {"officer", "Officer", "person.crop.square", "A role with a department's skills"},
        {"task", "One-off research", "magnifyingglass", "Runs once, reports, done"},
    };
    const auto& list = MissionTemplates::all();
    // ASSERT rather than EXPECT: the loop below reads eleven entries by index, so a shorter list
    // has to end the test here.
    ASSERT_EQ(list.size(), 11);
    // Cards are compared by position, so the order of the list is checked as well as the texts. A
    // new template needs its row at the same place in the table above.
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(list[i].id, cards[i].id);
        EXPECT_EQ(list[i].title, cards[i].title);
        EXPECT_EQ(list[i].icon, cards[i].icon);
        EXPECT_EQ(list[i].blurb, cards[i].blurb);
    }
    // An id that no template has gives a null pointer, not a default template.
    EXPECT_EQ(MissionTemplates::find(QStringLiteral("goal")), nullptr);
}

TEST(MissionTemplates, Groups)
{
    struct Tab {
        const char* name;
        Palette::Tone color;
        QStringList shown; // card order within the tab
    };
    // The five tabs hold 4 + 4 + 1 + 1 + 1 = 11 ids, so each card sits in exactly one tab. The
    // tabs do not follow the order of all(): "task" comes last there but has the third tab.
    const Tab tabs[] = {
        {"Follow", Palette::orbit(), {"reddit", "hn", "changelog", "team"}},
        {"Watch", Palette::watch(), {"heartbeat", "package", "price", "page"}},
        {"Once", Palette::task(), {"task"}},
        {"You", Palette::chat(), {"day"}},
        {"Roles", Palette::officer(), {"officer"}},
    };
    const auto& groups = MissionTemplates::groups();
    ASSERT_EQ(groups.size(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(groups[i].name, tabs[i].name);
        EXPECT_EQ(groups[i].color, tabs[i].color) << tabs[i].name;
        // Comparing the collected ids as one list catches a missing card, an extra one and a wrong
        // order at once.
        QStringList ids;
        for (const auto& t : MissionTemplates::of(groups[i]))
            ids << t.id;
        EXPECT_EQ(ids, tabs[i].shown) << tabs[i].name;
    }
}

TEST(MissionTemplates, ApplyFillsOnlyItsFields)
{
    struct Case {
        const char* id;
        QString kind, title;
        int preset;
        // Counted on the draft, which has one satellite even where the saved mission has none, as
        // SavedMissions shows for "heartbeat" and "day".
        int satellites;
        // Keys in the order the draft holds them. The order matters: SavedMissions fills the
        // blanks by index, product first and price second.
        QStringList blanks;
    };
    // Titles are the draft's raw text: a placeholder such as {tracking} is still unfilled and a
    // trailing space is still there. Both are dealt with only when mission() builds the result.
    const Case cases[] = {
        {"reddit", "orbit", "Reddit: ", SchedulePresets::everyDay, 1, {}},
        {"hn", "orbit", "Hacker News: ", SchedulePresets::everyDay, 1, {}},
        {"changelog", "orbit", "Releases: ", SchedulePresets::everyDay, 1, {}},
        {"team", "orbit", "", SchedulePresets::everyDay, 3, {}},
        {"heartbeat", "heartbeat", "Heartbeat", SchedulePresets::every30Minutes, 1, {}},
        {"package", "watch", "Package {tracking}", SchedulePresets::every30Minutes, 1, {"tracking"}},
        {"price", "watch", "Price: {product}", SchedulePresets::every4Hours, 2, {"product", "price"}},
        {"page", "watch", "Page watch", SchedulePresets::everyHour, 1, {"url", "words"}},
        {"day", "orbit", "My day", SchedulePresets::everyDay, 1, {}},
        {"officer", "orbit", "", SchedulePresets::everyDay, 1, {"job"}},
        {"task", "task", "Research: {question}", SchedulePresets::never, 1, {"question"}},
    };
    for (const Case& c : cases) {
        const MissionDraft d = fromTemplate(c.id);
        EXPECT_EQ(d.templateId, QString(c.id));
        EXPECT_EQ(d.kind, c.kind) << c.id;
        EXPECT_EQ(d.title, c.title) << c.id;
        EXPECT_EQ(d.schedule, c.preset) << c.id;
        EXPECT_EQ(d.satellites.size(), c.satellites) << c.id;
        QStringList keys;
        for (const auto& b : d.blanks) {
            keys << b.key;
            // A template brings the blank's key but no value, so the user starts from an empty
            // field.
            EXPECT_TRUE(b.value.isEmpty()) << c.id;
        }
        EXPECT_EQ(keys, c.blanks) << c.id;
        // Untouched fields keep the new draft's values.
        EXPECT_EQ(d.customN, 2) << c.id;
        EXPECT_TRUE(d.startNow) << c.id;
        EXPECT_FALSE(d.name) << c.id;
    }
    // Applying again starts over from the template's values.
    EXPECT_EQ(fromTemplate("package").title, "Package {tracking}");
}

TEST(MissionTemplates, SavedMissions)
{
    // Titles that end in ": " are stored trimmed.
    EXPECT_EQ(fromTemplate("reddit").mission().title, "Reddit:");
    EXPECT_EQ(fromTemplate("reddit").mission().sources.reddit, QStringList({"ClaudeAI", "LocalLLaMA"}));
    EXPECT_EQ(fromTemplate("changelog").mission().sources.web, QStringList{MissionTemplates::changelogUrl});

    MissionDraft pkg = fromTemplate("package");
    // Guards the blanks[0] accesses that follow.
    ASSERT_EQ(pkg.blanks.size(), 1);
    EXPECT_EQ(pkg.blanks[0].label, "USPS tracking number");
    EXPECT_EQ(pkg.blanks[0].prompt, QStringLiteral("EB123456789CN, or 9400 1112 \u2026"));
    // Typed with outer spaces, inner spaces and small letters to show two treatments of one value.
    // The title only loses the outer spaces, giving "eb12 3456 789cn", while the tracked number
    // loses all of them and is put in capitals, giving "EB123456789CN".
    pkg.blanks[0].value = QStringLiteral("  eb12 3456 789cn ");
    const Mission p = pkg.mission();
    EXPECT_EQ(p.title, "Package eb12 3456 789cn");
    EXPECT_EQ(p.sources.track, QStringList{"EB123456789CN"});
    EXPECT_EQ(p.model, QString("haiku"));
    EXPECT_EQ(p.watch, Mission::Watch{"it shows delivered"});
    EXPECT_TRUE(p.brief.contains(MissionTemplates::postalDomain + " link."));

    MissionDraft price = fromTemplate("price");
    // The product goes into the search of both satellites and the price into the watch condition,
    // so "$900" ends up in "either one is below $900".
    price.blanks[0].value = QStringLiteral("M5 MacBook Air");
    price.blanks[1].value = QStringLiteral("$900");
    const Mission pr = price.mission();
    // Both checks must stop the test on failure, since the lines below dereference the optional
    // and index two entries.
    ASSERT_TRUE(pr.satellites);
    ASSERT_EQ(pr.satellites->size(), 2);
    EXPECT_EQ(pr.satellites->at(0).name, "amazon");
    EXPECT_EQ(pr.satellites->at(0).sources.web, QStringList{"M5 MacBook Air price site:amazon.com"});
    EXPECT_EQ(pr.satellites->at(1).name, "walmart");
    EXPECT_EQ(pr.satellites->at(1).sources.web, QStringList{"M5 MacBook Air price site:walmart.com"});
    EXPECT_EQ(pr.satellites->at(1).model, QString("sonnet"));
    EXPECT_EQ(pr.watch, Mission::Watch{"either one is below $900"});
    // With two satellites each one carries its own sources, and the mission's own stay empty.
    EXPECT_EQ(pr.sources, Mission::Sources{});

    const Mission hb = fromTemplate("heartbeat").mission();
    // A lone satellite is not stored as a list: satellites is unset and its model is found on the
    // mission itself.
    EXPECT_FALSE(hb.satellites);
    EXPECT_EQ(hb.model, QString("haiku"));
    EXPECT_EQ(hb.schedule->everyMinutes, 30);
    const Mission day = fromTemplate("day").mission();
    EXPECT_FALSE(day.satellites);
    EXPECT_EQ(day.sources.mine, true);

    // The "job" blank is left empty here, and the mission still gets its icon, role, circle and
    // plugins.
    const Mission officer = fromTemplate("officer").mission();
    EXPECT_EQ(officer.icon, QString("person.crop.square"));
    EXPECT_EQ(officer.role, QString("CMO"));
    EXPECT_EQ(officer.circle, QString("Hobbet"));
    EXPECT_EQ(officer.plugins, QStringList{"sales"});

    const Mission team = fromTemplate("team").mission();
    ASSERT_EQ(team.satellites->size(), 3);
    EXPECT_EQ(team.satellites->at(1).sources.hn, QString("Claude"));
    EXPECT_EQ(team.satellites->at(2).sources.web, QStringList{"Anthropic news this week"});

    MissionDraft task = fromTemplate("task");
    // A task that starts now needs no schedule, so none is saved until startNow is turned off
    // below.
    EXPECT_FALSE(task.mission().schedule);
    task.startNow = false;
    Mission::Schedule once;
    // Schedules store times as seconds since the epoch in a double, while Qt counts milliseconds,
    // hence the division by 1000.0.
    once.onceAt = double(task.startAt.toMSecsSinceEpoch()) / 1000.0;
    // The whole schedule is compared, so a repeat or an end time saved next to onceAt would fail
    // here.
    EXPECT_EQ(task.mission().schedule, once);
}

} // namespace
