/*
 * Opens the live guide, or reports on what it can read. The report samples the settings' view for
 * a fixed time, then has the guide's screen reader count one application's controls twice. Both
 * steps wait in a nested event loop, so timers and queued events still run meanwhile.
 */
#include "app/modes/guide_modes.h"

#include "app/wiring/settings_sources_wiring.h"
#include "base/settings/guide_sees.h"
#include "gui/guide/guide_host.h"
#include "platform/desktop.h"

#include <QEventLoop>
#include <QTimer>

namespace {

constexpr int guideModesSeesMs = 4000;
// Each read of the Claude app is bounded by the reader's own budget; this only keeps a lost
// answer from holding the report for ever.
constexpr int guideModesReadCapMs = 20000;

// Waits ms at most, or less when done() turns true first; it is polled every 20 ms, and without it
// the full time passes.
void guideModesWait(int ms, const std::function<bool()>& done = {})
{
    QEventLoop loop;
    QTimer cap;
    cap.setSingleShot(true);
    QObject::connect(&cap, &QTimer::timeout, &loop, &QEventLoop::quit);
    cap.start(ms);
    QTimer poll;
    if (done) {
        QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
            if (done())
                loop.quit();
        });
        poll.start(20);
    }
    // An answer that arrived during the call itself is seen here, so the loop is not entered for
    // it.
    if (!done || !done())
        loop.exec();
}

// The number of controls one read of `pid` gives, or -1 when no answer came.
int guideModesCount(qint64 pid, bool windowOnly)
{
    // The callback writes to count by reference, so it must not run after this function returns;
    // context ends with the function too.
    QObject context;
    std::optional<int> count;
    GuideHost::shared().screen().read(&context, pid, windowOnly, std::nullopt, GuideSees::controlLimit,
                                      [&count](const Guide::WindowReading& r) { count = int(r.controls.size()); });
    guideModesWait(guideModesReadCapMs, [&count] { return count.has_value(); });
    // -1 sets a missing answer apart from a read that found 0 controls.
    return count.value_or(-1);
}

QString guideModesYes(bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); }

} // namespace

namespace GuideModes {

void open() { GuideHost::shared().open(); }

int seesReport(devmodes::ProcessControl& io)
{
    GuideSees sees(wiring::guideSeesSources());
    sees.start();
    guideModesWait(guideModesSeesMs);
    sees.stop();
    io.print(QStringLiteral("app: ") + sees.app() + QStringLiteral(" | window: ") + sees.window()
             + QStringLiteral(" | screen: ") + sees.screen() + QStringLiteral(" | controls: ")
             + (sees.controls() ? QString::number(*sees.controls()) : QStringLiteral("-")) + QStringLiteral(" | AX ")
             + guideModesYes(sees.trusted()) + QStringLiteral(" | capture ") + guideModesYes(sees.capture()));

    const QList<platform::RunningApp> claude
        = platform::Desktop::current().workspace().runningApps(QStringLiteral("com.anthropic.claudefordesktop"));
    // With no such application running the reads still go ahead, with pid 0; with several, the
    // first listed is used.
    const qint64 pid = claude.isEmpty() ? 0 : claude.first().pid;
    // The reads run one after the other, so with no answers the report takes about 4 + 20 + 20 =
    // 44 seconds.
    const int all = guideModesCount(pid, false);
    const int window = guideModesCount(pid, true);
    io.print(QStringLiteral("Claude: Guide.read all: ") + QString::number(all) + QStringLiteral(", window only: ")
             + QString::number(window));
    return 0;
}

} // namespace GuideModes
