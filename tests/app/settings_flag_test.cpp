// The settings window from the command line: "--settings <pane>" opens it at that pane, a word
// that names no pane (case counts) opens General, and a later launch's flag moves the open
// window to its pane, whatever the navigation showed before.
#include "app_process.h"

#include <gtest/gtest.h>

TEST(SettingsFlag, OpensAtThePaneItNamesAndALaterLaunchMovesIt)
{
    AppSandbox box;
    auto first = box.start({"--settings", "enhance"});
    ASSERT_TRUE(box.waitForLog("settings: opened at enhance")) << box.log().constData();
    const AppSandbox::Ended second = box.run({"--settings", "dock"});
    EXPECT_EQ(second.status, 0) << second.out.constData();
    ASSERT_TRUE(box.waitForLog("settings: opened at dock")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}

TEST(SettingsFlag, AWordThatNamesNoPaneOpensGeneral)
{
    for (const QStringList& args : {QStringList{"--settings", "Enhance"}, QStringList{"--settings"}}) {
        AppSandbox box;
        auto app = box.start(args);
        ASSERT_TRUE(box.waitForLog("settings: opened at general")) << box.log().constData();
        EXPECT_FALSE(box.log().contains("settings: not available")) << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
}
