#pragma once
// What the benchmarks share: writing the files of a generated data home without Qt's buffering,
// a quiet store over it, and the main function.
#include "base/agents/agent_store.h"
#include "base/dock/overlay.h"
#include "base/foundation/clock.h"
#include "gui/shell/banded_style.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QByteArray>
#include <QElapsedTimer>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <type_traits>

#include <fcntl.h>
#include <unistd.h>

namespace benchsupport {

inline void put(const QByteArray& path, const QByteArray& bytes)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    [[maybe_unused]] const ssize_t n = ::write(fd, bytes.constData(), size_t(bytes.size()));
    ::close(fd);
}

// A store over a generated agents folder, on a manual clock, every feature on and nothing logged.
inline AgentStore::Deps quietStoreDeps(const QString& agents, const QString& modeFile, foundation::ManualClock& clock,
                                       foundation::ManualScheduler& scheduler)
{
    AgentStore::Deps d;
    d.home = agents;
    d.modeFile = modeFile;
    d.clock = &clock;
    d.scheduler = &scheduler;
    d.featureOn = [](Feature) { return true; };
    d.personaName = [] { return QStringLiteral("Marlo"); };
    d.log = [](const QString&) {};
    d.findClaude = [] { return std::optional<QString>(); };
    return d;
}

// What the app's wiring gives the dock's overlay, made here: the benchmarks install no wiring.
inline Overlay::Deps overlayDeps(platform::Defaults& defaults)
{
    Overlay::Deps o;
    o.desktop = &platform::Desktop::current();
    o.defaults = &defaults;
    o.clock = &foundation::Clock::system();
    o.scheduler = &foundation::Scheduler::main();
    o.log = [](const QString&) {};
    o.featureOn = [](Feature) { return true; };
    o.edition = Flavor::hobbet;
    return o;
}

// Counts the events that carry work for a window: a layout, a resize or move, a paint, a polish,
// a show or hide, a posted call, a deferred delete. A pass of the event loop that sees none of
// them found nothing left to do.
struct WorkSeen : QObject {
    int seen = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        switch (e->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Resize:
        case QEvent::Move:
        case QEvent::UpdateRequest:
        case QEvent::Paint:
        case QEvent::Polish:
        case QEvent::PolishRequest:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::MetaCall:
        case QEvent::DeferredDelete:
            ++seen;
            break;
        default:
            break;
        }
        return false;
    }
};

// What one change costs the GUI thread: the longest gap between the turns of a 1 ms timer while
// `step` runs, until `done` holds, and through `redraw`; and the whole time it took.
struct Stall {
    double worstMs = 0;
    double wallMs = 0;
};
template <class Step, class Done, class Redraw> Stall stall(Step step, Done done, Redraw redraw)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), worst = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    tick.start(1);
    QApplication::processEvents();
    last = clock.nsecsElapsed();
    step();
    while (!done() && clock.elapsed() < 60000)
        QApplication::processEvents(QEventLoop::AllEvents, 2);
    redraw();
    worst = std::max(worst, clock.nsecsElapsed() - last);
    return {worst / 1e6, clock.nsecsElapsed() / 1e6};
}

// Runs the registered benchmarks in an application of that kind (a widgets one draws offscreen
// unless a platform is set).
template <typename App = QApplication> int run(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    App app(argc, argv);
    // The style the app draws with.
    if constexpr (std::is_same_v<App, QApplication>)
        BandedStyle::install();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace benchsupport
