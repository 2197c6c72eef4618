// A checklist window's view mode: read from the settings when a window is made, written on
// each change, and what the window shows for it.
#include "base/checklist/checklist_view.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

TEST(ChecklistView, ANewWindowOpensOnTheLastModeChosenAndOpenOnesKeepTheirs)
{
    QTemporaryDir dir;
    platform::Defaults defaults("test", dir.filePath("d.json"));
    ChecklistView first(&defaults);
    EXPECT_EQ(first.mode(), "table") << "nothing stored: the table";
    EXPECT_FALSE(first.board());
    EXPECT_FALSE(first.workflow());

    ChecklistView second(&defaults);
    second.setMode("board");
    EXPECT_TRUE(second.board());
    EXPECT_EQ(first.mode(), "table");
    EXPECT_EQ(ChecklistView(&defaults).mode(), "board");

    defaults.set("checklist.mode", QString("sideways"));
    const ChecklistView odd(&defaults);
    EXPECT_FALSE(odd.board()) << "any other text shows the table";
    EXPECT_FALSE(odd.workflow());
    defaults.set("checklist.mode", 3);
    EXPECT_EQ(ChecklistView(&defaults).mode(), "table") << "a number is no mode";
}
