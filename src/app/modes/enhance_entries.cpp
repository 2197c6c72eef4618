// Enhance's launch modes: the send simulation and check, the Enhance render, its recent and pill
// checks and its window.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/enhance/checks/send_check.h"
#include "base/enhance/checks/send_sim.h"
#include "base/foundation/clock.h"
#include "gui/enhance/checks/enhance_checks.h"
#include "gui/enhance/checks/enhance_render.h"
#include "gui/enhance/enhance_window.h"
#include "platform/desktop.h"

#include <QDir>

using namespace devmodes;

namespace modes {

// Runs the Enhance checks with waiting and printing handed in from the process control, so they
// use its loop and its output. The self-test functions return a status, the two flag checks pass
// theirs to io.exit, and the flag for the window just opens it. Words are taken by position with
// value(), so one left out arrives as an empty string instead of failing.
void addEnhanceEntries(DevModeTable& t)
{
    t[SelfTest::sendSim] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        const bool passed = sendSim(
            foundation::Scheduler::main(), foundation::Clock::system(), [&io](qint64 ms) { io.runLoop(ms, 0); },
            [&io](const QString& line) { io.print(line); });
        return passed ? 0 : 1;
    };
    t[SelfTest::sendCheck] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        sendCheck(platform::Desktop::current().pasteboards(), QDir::tempPath(),
                  [&io](const QString& line) { io.print(line); });
        // The status is 0 whatever the check prints, so a caller has to read the lines for the
        // outcome.
        return 0;
    };
    t[SelfTest::renderEnhance] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        EnhanceRender::Options o;
        o.ask = launch.values.value(0);
        o.out = launch.values.value(1);
        // A negative count is raised to 0 before it is narrowed to int: -3 gives 0, 4 stays 4.
        o.pictures = int(std::max<qint64>(0, launch.pictures));
        o.run = launch.run;
        o.dark = launch.dark;
        // Being set is enough: an empty value or "0" turns this on too.
        o.siteDemo = qEnvironmentVariableIsSet("ZEPHLE_SITE_DEMO");
        const QStringList files = EnhanceRender::render(
            o, [&io](qint64 ms) { io.runLoop(ms, 0); }, [&io](const QString& line) { io.print(line); });
        // A render that wrote nothing is no success.
        return files.isEmpty() ? 1 : 0;
    };
    t[DevFlag::enhanceRecentCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        io.exit(EnhanceChecks::recentCheck(io, launch.values.value(0)));
    };
    t[DevFlag::pillCheck].run = [](const DevFlagLaunch&, ProcessControl& io) { io.exit(EnhanceChecks::pillCheck(io)); };
    t[DevFlag::enhance].run = [](const DevFlagLaunch&, ProcessControl&) { EnhanceWindow::open(); };
}

} // namespace modes
