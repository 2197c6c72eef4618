// The run control capsule's enabled states, tooltips and border for every input.
#include "base/agent_window/run_control.h"

#include <gtest/gtest.h>

namespace {

// Walks a table through look() and compares all five fields of each answer. The stop side and the
// border follow running alone, so a run in progress can be stopped even when canRun is false. The
// watch flag shows only in an idle, runnable capsule, where "Run now" becomes "Check now".
TEST(RunControlLook, FollowsRunningCanRunAndWatch)
{
    using RunControlModel::Look;
    // The rows borrow the model's own text, so its wording is pinned in one place, after the loop.
    const QString paused = RunControlModel::pausedTip;
    struct Case {
        bool running, canRun, watch;
        Look want;
    };
    const Case cases[] = {
        {false, true, false, {true, "Run now", false, "Nothing running", false}},
        {false, true, true, {true, "Check now", false, "Nothing running", false}},
        {true, true, false, {false, "Running", true, "Stop the run in progress", true}},
        {true, true, true, {false, "Running", true, "Stop the run in progress", true}},
        {false, false, false, {false, paused, false, "Nothing running", false}},
        {false, false, true, {false, paused, false, "Nothing running", false}},
        {true, false, false, {false, paused, true, "Stop the run in progress", true}},
    };
    for (const Case& c : cases) {
        const Look got = RunControlModel::look(c.running, c.canRun, c.watch);
        // The checks below carry no message, so this trace tells which row failed.
        SCOPED_TRACE(testing::Message() << "running " << c.running << " canRun " << c.canRun << " watch " << c.watch);
        EXPECT_EQ(got.runEnabled, c.want.runEnabled);
        EXPECT_EQ(got.runTip, c.want.runTip);
        EXPECT_EQ(got.stopEnabled, c.want.stopEnabled);
        EXPECT_EQ(got.stopTip, c.want.stopTip);
        EXPECT_EQ(got.border, c.want.border);
    }
    EXPECT_EQ(paused, "Paused. Turn it on in its settings (click the status line) to run it");
}

} // namespace
