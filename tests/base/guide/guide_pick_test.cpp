// Where the desktop cannot tell which app is in front (GNOME's Wayland session with no window
// marked active), the guide asks which app rather than taking our own: the card's choices are
// the other apps, the person's pick is the app for that session alone.
#include "guide_session_rig.h"

#include <gtest/gtest.h>

namespace {

using namespace guidesession;

TEST(GuidePick, WithNoAppInFrontTheGuideAsksWhichAndTakesThePersonsPick)
{
    SessionRig rig({app("com.example.reports", "Reports", {window("Reports", frame(100, 100, 600, 400), {})}),
                    app("org.xfce.mousepad", "Mousepad", {window("notes.txt", frame(200, 150, 500, 300), {})})});
    Guide::GuideDriver& d = rig.make(false);
    ASSERT_FALSE(rig.screen->frontApp().has_value()) << "the scene has an app in front";
    d.start();
    QStringList names;
    for (const platform::RunningApp& a : rig.state().choices)
        names << rig.screen->shownName(a);
    EXPECT_EQ(names, QStringList({"Reports", "Mousepad"}));
    EXPECT_TRUE(rig.logged("the desktop doesn't say which app is in front")) << qPrintable(rig.log.join('\n'));

    // Asked before a pick, the look says what to do instead of guiding nothing.
    rig.state().goal = QStringLiteral("save the file");
    d.begin();
    EXPECT_EQ(rig.state().say, QStringLiteral("This desktop doesn't say which app is in front: pick it on the guide's "
                                              "card, then ask again."));

    d.start();
    ASSERT_EQ(rig.state().choices.size(), 2);
    const platform::RunningApp mousepad = rig.state().choices.at(1);
    d.pick(mousepad);
    EXPECT_TRUE(rig.state().choices.isEmpty());
    EXPECT_EQ(rig.state().appName, QStringLiteral("Mousepad"));
    ASSERT_TRUE(rig.screen->frontApp().has_value());
    EXPECT_EQ(rig.screen->frontApp()->pid, mousepad.pid);

    // The pick was for that session: the next one asks again.
    d.close();
    EXPECT_FALSE(rig.screen->frontApp().has_value());
    d.start();
    EXPECT_EQ(rig.state().choices.size(), 2);
    d.close();
}

} // namespace
