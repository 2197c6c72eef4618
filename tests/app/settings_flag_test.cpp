// The settings window from the command line: "--settings <pane>" opens it at that pane, named
// by its id or by the title the sidebar shows, in any case; a word that names no pane of this
// edition opens General and says so on stderr; a later launch's flag moves the open window to
// its pane, whatever the navigation showed before; Enhance, which no sidebar lists, opens when
// named. "--help" lists the panes.
#include "app_process.h"

#include <gtest/gtest.h>

TEST(SettingsFlag, OpensAtThePaneItNamesAndALaterLaunchMovesIt)
{
    AppSandbox box;
    // "Assistant" is what the sidebar shows for the pane whose id is "telegram".
    auto first = box.start({"--settings", "assistant"});
    ASSERT_TRUE(box.waitForLog("settings: opened at telegram")) << box.log().constData();
    struct Case {
        const char* word;
        const char* id;
    };
    // Enhance, which no sidebar lists, holds the enhancer's model picker: it opens when named.
    for (const Case& c : {Case{"dock", "dock"}, Case{"Highlight", "screenshots"}, Case{"guide me", "guide"},
                          Case{"Packages", "tracking"}, Case{"enhance", "enhance"}, Case{"telegram", "telegram"}}) {
        const AppSandbox::Ended second = box.run({"--settings", c.word});
        EXPECT_EQ(second.status, 0) << c.word << second.err.constData();
        EXPECT_TRUE(second.err.isEmpty()) << c.word << second.err.constData();
        ASSERT_TRUE(box.waitForLog(QByteArray("settings: opened at ") + c.id)) << c.word << box.log().constData();
    }
    // A word that names no pane is refused where it was typed; the open window stays.
    const AppSandbox::Ended unknown = box.run({"--settings", "colours"});
    EXPECT_NE(unknown.status, 0);
    EXPECT_TRUE(unknown.err.contains("Settings have no pane named colours (panes: general, features"))
        << unknown.err.constData();
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}

TEST(SettingsFlag, AWordThatNamesNoPaneOfThisEditionOpensGeneralAndSaysSo)
{
    struct Case {
        QStringList args;
        const char* said; // on stderr; empty: nothing
    };
    const Case cases[] = {
        {{"--settings", "magic"}, "zephle: this edition's Settings have no Magic pane (panes: general,"},
        {{"--settings", "nothing"}, "zephle: Settings have no pane named nothing (panes: general,"},
        {{"--settings"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        AppSandbox box;
        auto app = box.start(c.args);
        ASSERT_TRUE(box.waitForLog("settings: opened at general")) << box.log().constData();
        EXPECT_FALSE(box.log().contains("settings: not available")) << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0);
        const QByteArray err = app->readAllStandardError();
        if (*c.said)
            EXPECT_EQ(err.count(c.said), 1) << err.constData();
        else
            EXPECT_FALSE(err.contains("pane")) << err.constData();
    }
}

TEST(SettingsFlag, HelpListsThePanes)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--help"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.contains("\nSettings panes: general, features, highlight (screenshots), snippets (lenses), "))
        << e.out.constData();
    const qsizetype at = e.out.indexOf("\nSettings panes: ");
    const QByteArray line = e.out.mid(at, e.out.indexOf('\n', at + 1) - at);
    EXPECT_TRUE(line.contains("assistant (telegram)")) << line.constData();
    // No sidebar lists Enhance; the flag opens it, so the help names it.
    EXPECT_TRUE(line.contains(", enhance, ")) << line.constData();
    EXPECT_FALSE(line.contains("magic")) << "the full edition has no Magic pane: " << line.constData();
    // The board is withheld in every edition of this build: its flag is not offered.
    EXPECT_FALSE(e.out.contains("--checklist")) << e.out.constData();
}
