/*
 * Derives the play and stop buttons from three flags; the two are never enabled together.
 */
#include "base/agent_window/run_control.h"

namespace RunControlModel {

Look look(bool running, bool canRun, bool watch)
{
    Look l;
    l.runEnabled = !running && canRun;
    // The paused tip comes first, so it shows even during a run.
    l.runTip = !canRun   ? pausedTip
               : running ? QStringLiteral("Running")
               : watch   ? QStringLiteral("Check now")
                         : QStringLiteral("Run now");
    l.stopEnabled = running;
    l.stopTip = running ? QStringLiteral("Stop the run in progress") : QStringLiteral("Nothing running");
    l.border = running;
    return l;
}

} // namespace RunControlModel
