// The screen guide's check modes in the real binary over simulated desktops: what each prints,
// and a scene made to break a check makes it say FAIL and end with 1.
#include "app/app_process.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace guidechecks {
QString timesOut(const QByteArray& out)
{
    static const QRegularExpression ms("in \\d+ms");
    return QString::fromUtf8(out).replace(ms, "in Nms");
}

// Notes in front; Mail's window reaches out beside it with one button that shows.
const QByteArray readDesk = R"({"scene": 1, "apps": [
    {"bundle": "com.example.mail", "name": "Mail", "pid": 4301, "windows": [{"title": "Inbox",
      "frame": [300, 200, 900, 600], "elements": [{"role": "AXButton", "title": "Reply", "frame": [1000, 500, 60, 30]}]}]},
    {"bundle": "com.example.notes", "name": "Notes", "pid": 4302, "front": true, "windows": [{"title": "Notes",
      "frame": [100, 100, 600, 400], "elements": [{"role": "AXButton", "title": "New Note", "frame": [120, 140, 60, 30]},
      {"role": "AXTextField", "description": "Title", "frame": [200, 140, 200, 24]}]}]},
    {"template": "dock", "items": ["Finder", "Safari"]}]})";
} // namespace guidechecks

using namespace guidechecks;

TEST(GuideChecks, TheReadCheckReadsTheWholeScreenAndThenTheFrontAppAlone)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.runOn(readDesk, {"--guide-read-check"});
    EXPECT_EQ(e.status, 0) << e.out.constData() << e.err.constData();
    EXPECT_EQ(timesOut(e.out), "whole screen: 5 controls in Nms, 2 window title(s)\n"
                               "  Notes (front): 2\n"
                               "  Mail (behind): 1\n"
                               "  behind-window controls under the front window: 0\n"
                               "front app only: 4 controls in Nms, 1 window title(s)\n"
                               "  Notes (front): 2\n"
                               "  behind-window controls under the front window: 0\n"
                               "PASS the whole screen holds 2 control(s) of Notes\n"
                               "PASS front app only reads no window behind\n"
                               "all passed\n");
}

TEST(GuideChecks, TheReadCheckFailsWhenNothingOfTheFrontWindowCanBeRead)
{
    // Accessibility is not granted: nothing of any window is read.
    QByteArray scene = readDesk;
    scene.replace(R"({"scene": 1,)", R"({"scene": 1, "permissions": {"accessibility": false, "screen": true},)");
    AppSandbox box;
    const AppSandbox::Ended e = box.runOn(scene, {"--guide-read-check"});
    EXPECT_EQ(e.status, 1) << e.out.constData() << e.err.constData();
    EXPECT_TRUE(e.out.contains("FAIL the whole screen holds no control of Notes\n")) << e.out.constData();
    EXPECT_TRUE(e.out.endsWith("SOME FAILED\n")) << e.out.constData();
}
