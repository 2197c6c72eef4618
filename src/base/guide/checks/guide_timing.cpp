#include "base/guide/checks/guide_timing.h"

#include "base/agents/warm_agent.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_screen.h"

#include <QStringList>

namespace Guide {

QString GuideTiming::seconds(std::optional<qint64> ms)
{
    return ms ? QString::asprintf("%.2f s", double(*ms) / 1000.0) : QStringLiteral("none");
}

QString GuideTiming::line(const QString& goal, const Times& times, const QList<GuideStep>& steps)
{
    QStringList said;
    for (const GuideStep& step : steps)
        said << QString::number(step.id) + u' ' + step.say + (step.target ? QString() : QStringLiteral(" (no ring)"));
    return goal + QStringLiteral(": instant ring ") + seconds(times.instantMs) + QStringLiteral(", first step ")
           + seconds(times.firstMs) + QStringLiteral(", all ") + seconds(times.allMs) + QStringLiteral(": ")
           + said.join(QStringLiteral(" | "));
}

void GuideTiming::run(const QString& bundle, const QString& goal, const Deps& deps)
{
    const QList<platform::RunningApp> apps = deps.running(bundle);
    if (apps.isEmpty()) {
        deps.print(QStringLiteral("not running"));
        return;
    }
    GuideDriver& driver = *deps.driver;
    WarmAgent& warm = *deps.warm;
    driver.setDryRun(true);
    deps.screen->setTarget(apps.first());
    driver.start();
    if (deps.hideAskPanel)
        deps.hideAskPanel();

    // The user takes a moment to type the goal: the warm agent and the read ahead are what that
    // moment buys, so the clock starts once both are there (or have had their time).
    const qint64 warming = deps.nowMs();
    const auto warmedUp = [&] { return warm.ready() && !warm.used() && warm.running() && driver.pre().has_value(); };
    while (!warmedUp() && deps.nowMs() - warming < warmUpMs)
        deps.wait(sliceMs);

    driver.state()->goal = goal;
    const qint64 begun = deps.nowMs();
    driver.begin();
    Times times;
    // The ring from the reading taken ahead comes once that reading is confirmed as the
    // window's, which may take a turn of the loop, so it is looked for on every slice too.
    if (driver.rangAtOnce())
        times.instantMs = deps.nowMs() - begun;
    const qint64 looking = deps.nowMs();
    for (;;) {
        if (!times.instantMs && driver.rangAtOnce())
            times.instantMs = deps.nowMs() - begun;
        if (!times.firstMs && driver.streamed() > 0)
            times.firstMs = deps.nowMs() - begun;
        const GuideState& state = *driver.state();
        if (state.phase != GuideState::Phase::looking && !state.streaming) {
            // Steps that came whole with the answer, as on a loaded machine whose reader finds
            // the stream written out already, were first seen now.
            if (!times.firstMs && !state.steps.isEmpty())
                times.firstMs = deps.nowMs() - begun;
            break;
        }
        if (deps.nowMs() - looking >= lookMs)
            break;
        deps.wait(sliceMs);
    }
    times.allMs = deps.nowMs() - begun;
    deps.print(line(goal, times, driver.state()->steps));
    warm.stop();
}

} // namespace Guide
