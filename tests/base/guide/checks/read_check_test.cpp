// The read check's numbers: groups by the app that owns each window, controls of windows behind
// counted under the front window by their centre, and the whole check over a simulated desktop,
// which puts the front-only setting back and fails when nothing of the front window was read.
#include "base/guide/checks/read_check.h"
#include "base/guide/guide_scenes.h"
#include "base/guide/guide_settings.h"
#include "platform/defaults.h"

#include <QRegularExpression>
#include <QTemporaryDir>

using namespace guidetest;
using platform::AxRect;

namespace readcheck {

GuideControl control(const QString& role, AxRect f, std::optional<QString> window = std::nullopt)
{
    GuideControl c;
    c.role = role;
    c.frame = f;
    c.window = std::move(window);
    return c;
}

QJsonObject readButton(double x, double y, const QString& title)
{
    return el("AXButton", frame(x, y, 60, 30), {{"title", title}});
}

// Notes in front with two buttons; Mail's window sticks out to the right of it with one button
// that shows; the Dock and a menu extra around the screen.
QJsonArray readDesk(bool notesInFront = true)
{
    return {app("com.example.mail", "Mail",
                {window("Inbox", frame(300, 200, 900, 600),
                        {readButton(350, 250, "Covered"), readButton(1000, 500, "Reply")})}),
            app("com.example.notes", "Notes",
                {window("Notes", frame(100, 100, 600, 400),
                        {readButton(120, 140, "New Note"), readButton(200, 140, "Share")})},
                {{"front", notesInFront}}),
            QJsonObject{{"template", "dock"}, {"items", QJsonArray{"Finder", "Safari"}}},
            app("com.example.clock", "Menu Clock", {},
                {{"extras", QJsonArray{QJsonObject{{"description", "Clock"}, {"frame", frame(1300, 0, 40, 22)}}}}})};
}

struct CheckRun {
    int status = -1;
    QStringList lines;
};

CheckRun check(const Scene& s, platform::Defaults& defaults)
{
    CheckRun r;
    r.status = Guide::ReadCheck::run({s.desktop.get(), &defaults, [&r](const QString& line) {
                                          // The time of a read is the machine's; the rest is exact.
                                          static const QRegularExpression ms("in \\d+ms");
                                          r.lines << QString(line).replace(ms, "in Nms");
                                      }});
    return r;
}

struct Settings {
    QTemporaryDir dir;
    platform::Defaults defaults{"guide-read-check", dir.path() + "/defaults.json"};
};

} // namespace readcheck

using namespace readcheck;

TEST(GuideReadCheck, WindowNamesGroupUnderTheAppThatOwnsThem)
{
    struct Case {
        std::optional<QString> window;
        QString front;
        QString key;
    } cases[] = {
        {std::nullopt, "Notes", "Notes (front)"},
        {std::nullopt, "", "front (front)"},
        {"Mail: Inbox", "Notes", "Mail (behind)"},
        {"Mail: Re: lunch", "Notes", "Mail (behind)"},
        {"Scratch", "Notes", "Scratch (behind)"},
        {":Drafts: today", "Notes", "Drafts (behind)"},
        {"::", "Notes", " (behind)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Guide::ReadCheck::groupKey(control("button", {}, c.window), c.front), c.key)
            << qPrintable(c.window.value_or("none"));
}

TEST(GuideReadCheck, AControlBehindCountsWhenItsCentreLiesInTheFrontWindow)
{
    // The front window is (100, 100, 200, 100): centres on its left and top edges are inside,
    // on its right and bottom edges outside.
    struct Case {
        AxRect frame;
        int counted;
    } cases[] = {
        {{140, 140, 20, 20}, 1},  // well inside
        {{90, 140, 20, 20}, 1},   // centre on the left edge
        {{140, 90, 20, 20}, 1},   // centre on the top edge
        {{290, 140, 20, 20}, 0},  // centre on the right edge
        {{140, 190, 20, 20}, 0},  // centre on the bottom edge
        {{40, 140, 100, 20}, 0},  // overlaps, centre outside
        {{250, 150, 200, 20}, 0}, // overlaps, centre outside on the right
    };
    for (const Case& c : cases) {
        Guide::ScreenReading r;
        r.window = AxRect{100, 100, 200, 100};
        r.found = {control("button", {110, 110, 10, 10}), control("button", c.frame, "Mail: Inbox")};
        EXPECT_EQ(Guide::ReadCheck::underFront(r), c.counted) << c.frame.x << "," << c.frame.y;
        // Without the front window's rectangle, or with nothing of it read, nothing counts.
        Guide::ScreenReading noWindow = r;
        noWindow.window.reset();
        EXPECT_EQ(Guide::ReadCheck::underFront(noWindow), 0);
        Guide::ScreenReading noFront = r;
        noFront.found.removeFirst();
        EXPECT_EQ(Guide::ReadCheck::underFront(noFront), 0);
    }
}

TEST(GuideReadCheck, ABlockCountsEverythingButGroupsOnlyWindowControlsLargestFirst)
{
    Guide::ScreenReading r;
    r.window = AxRect{0, 0, 500, 500};
    r.found = {control("button", {10, 10, 10, 10}),
               control("button", {600, 10, 10, 10}, "Mail: Inbox"),
               control("textfield", {610, 10, 10, 10}, "Mail: Inbox"),
               control("button", {20, 20, 10, 10}, "Mail: Drafts"),
               control("row", {620, 10, 10, 10}, "Mail: Inbox"),
               control("dockitem", {0, 880, 48, 48}),
               control("menuextra", {1300, 0, 40, 22})};
    r.titles = {"Notes", "Inbox", "Drafts"};
    EXPECT_EQ(Guide::ReadCheck::block("whole screen", r, "Notes", 12),
              QStringList({"whole screen: 7 controls in 12ms, 3 window title(s)", "  Mail (behind): 4",
                           "  Notes (front): 1", "  behind-window controls under the front window: 1"}));

    Guide::ScreenReading empty;
    EXPECT_EQ(Guide::ReadCheck::block("front app only", empty, "Notes", 0),
              QStringList({"front app only: 0 controls in 0ms, 0 window title(s)",
                           "  behind-window controls under the front window: 0"}));
}

TEST(GuideReadCheck, ReadsTheWholeScreenThenTheFrontAppAloneAndPutsTheSettingBack)
{
    Scene s(readDesk());
    ASSERT_TRUE(s.sim);
    for (const std::optional<bool> before : {std::optional<bool>(), std::optional<bool>(true)}) {
        Settings settings;
        if (before)
            GuideSettings::frontOnly.set(settings.defaults, *before);
        const CheckRun r = check(s, settings.defaults);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.lines, QStringList({"whole screen: 6 controls in Nms, 2 window title(s)", "  Notes (front): 2",
                                        "  Mail (behind): 1", "  behind-window controls under the front window: 0",
                                        "front app only: 5 controls in Nms, 1 window title(s)", "  Notes (front): 2",
                                        "  behind-window controls under the front window: 0",
                                        "PASS the whole screen holds 2 control(s) of Notes",
                                        "PASS front app only reads no window behind", "all passed"}));
        EXPECT_EQ(GuideSettings::frontOnly.stored(settings.defaults), before);
    }
}

TEST(GuideReadCheck, NothingReadOfTheFrontWindowIsAFailure)
{
    // The front app has no window to read: only the items around the screen come back.
    QJsonArray apps = readDesk(false);
    apps.append(app("com.example.bare", "Bare", {}, {{"front", true}}));
    Scene s(apps);
    ASSERT_TRUE(s.sim);
    Settings settings;
    const CheckRun r = check(s, settings.defaults);
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.lines.contains("FAIL the whole screen holds no control of Bare")) << qPrintable(r.lines.join('\n'));
    EXPECT_EQ(r.lines.last(), "SOME FAILED");
    EXPECT_FALSE(GuideSettings::frontOnly.stored(settings.defaults));
}

TEST(GuideReadCheck, NoAppInFrontSaysSoAndFailsWithoutTouchingTheSetting)
{
    Scene s(readDesk(false));
    ASSERT_TRUE(s.sim);
    Settings settings;
    GuideSettings::frontOnly.set(settings.defaults, true);
    const CheckRun r = check(s, settings.defaults);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.lines, QStringList({"no app in front"}));
    EXPECT_EQ(GuideSettings::frontOnly.stored(settings.defaults), std::optional<bool>(true));
}
