// Guide's launch modes: the guide's timing, simulations, pictures and checks, opening it, and what
// it sees.
#include "app/modes/entries.h"
#include "app/modes/guide_modes.h"
#include "app/modes/mode_support.h"
#include "base/agents/warm_agent.h"
#include "base/guide/checks/ask_check.h"
#include "base/guide/checks/dns_check.h"
#include "base/guide/checks/fold_check.h"
#include "base/guide/checks/guide_timing.h"
#include "base/guide/checks/read_check.h"
#include "base/guide/checks/scenario_sim.h"
#include "base/guide/checks/tour_check.h"
#include "base/guide/guide_models.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "gui/guide/checks/bubble_picture.h"
#include "gui/guide/checks/check_panel.h"
#include "gui/guide/checks/check_pictures.h"
#include "gui/guide/checks/ring_colors_render.h"
#include "gui/guide/guide_host.h"
#include "platform/defaults.h"
#include "platform/desktop.h"

using namespace devmodes;

namespace modes {

namespace {
// Why "--guide-open" opens nothing here; none where the guide may be used.
std::optional<QString> guideWithheld(const DevFlagLaunch&)
{
    if (Features::allowed(Feature::guide))
        return std::nullopt;
    if (Flavor::current() != Flavor::mossby)
        return QStringLiteral("the screen guide is not in this edition; it comes with the public edition "
                              "(ZEPHLE_FLAVOR=mossby)");
    return QStringLiteral("the screen guide is kept off here (by the organisation's policy or the lite mode)");
}
} // namespace

void addGuideEntries(DevModeTable& t)
{
    t[SelfTest::timeGuide] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // The live guide as the user gets it: its warm agent starts with the user's model, as
        // after a normal start.
        Guide::installWarmPick();
        GuideHost& host = GuideHost::shared();
        Guide::GuideTiming::Deps deps;
        deps.driver = &host.driver();
        deps.screen = &host.screen();
        deps.warm = &WarmAgent::guide();
        deps.running
            = [](const QString& bundle) { return platform::Desktop::current().workspace().runningApps(bundle); };
        deps.hideAskPanel = [&host] { host.hideAskPanel(); };
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.wait = spin;
        deps.nowMs = [] { return foundation::Clock::system().nowMs(); };
        // The line is the result, whatever it says.
        Guide::GuideTiming::run(launch.values.value(0), launch.values.value(1), deps);
        return 0;
    };
    t[SelfTest::guideSim] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        Guide::ScenarioSim::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.picture = BubblePicture::shot([&io](int ms) { io.runLoop(ms, 0); });
        deps.nowMs = [] { return foundation::Clock::system().nowMs(); };
        deps.moved = Guide::ScenarioSim::movedIn(guideCheckScene());
        return Guide::ScenarioSim::run(launch.values.value(0), deps) ? 0 : 1;
    };
    t[SelfTest::guideShot] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // A run that wrote no picture is no success.
        return Guide::SiteShot::run(launch.values.value(0), launch.values.value(1), launch.values.value(2), launch.dark,
                                    CheckPictures::siteShot([&io](const QString& line) { io.print(line); }, spin))
                   ? 0
                   : 1;
    };
    t[SelfTest::guideCheck] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // A check that wrote not all of its pictures is no success.
        return Guide::GuideCheck::run(launch.values.value(0), launch.values.value(1), launch.values.value(2),
                                      CheckPictures::guideCheck([&io](const QString& line) { io.print(line); }, spin))
                   ? 0
                   : 1;
    };
    t[DevFlag::guideColors].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        platform::Desktop& desktop = platform::Desktop::current();
        RingColorsRender::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.problem = [&io](const QString& line) { io.printError(QStringLiteral("guide colors: ") + line); };
        deps.wait = spin;
        deps.look = Guide::RingLook::from(desktop.standardDefaults());
        deps.composited = desktop.ownWindows().composited();
        deps.scene = guideCheckScene();
        io.exit(RingColorsRender::run(launch.values.value(0), deps));
    };
    t[DevFlag::guide308Check].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        platform::Desktop& desktop = platform::Desktop::current();
        CheckPanel panel(desktop);
        Guide::TourCheck::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.desktop = &desktop;
        deps.panel = panel.panel();
        deps.picture = BubblePicture::shot(spin);
        deps.wait = spin;
        deps.nowMs = [] { return foundation::Clock::system().nowMs(); };
        io.exit(Guide::TourCheck::run(launch.values.value(0), deps));
    };
    t[DevFlag::guideFoldCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        Guide::FoldCheck::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.picture = BubblePicture::shot(spin);
        deps.nowMs = [] { return foundation::Clock::system().nowMs(); };
        if (const QJsonValue answer = guideCheckScene().value(QStringLiteral("answer")); answer.isString())
            deps.answer = answer.toString();
        io.exit(Guide::FoldCheck::run(launch.values.value(0), deps));
    };
    t[DevFlag::guideReadCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        io.exit(Guide::ReadCheck::run(
            {&platform::Desktop::current(), nullptr, [&io](const QString& line) { io.print(line); }}));
    };
    t[DevFlag::guideDnsCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // Blocks the main thread while each look's run works, as the check ends the process.
        const auto print = [&io](const QString& line) { io.print(line); };
        io.exit(Guide::DnsCheck::run(launch.values.value(0),
                                     {Guide::MockLook::Deps::process(print), print, BubblePicture::shot(spin)}));
    };
    t[DevFlag::guideAskCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // The live guide, with its bubble and rings on the screen; the check polls on the main
        // loop and ends the process itself.
        GuideHost& host = GuideHost::shared();
        Guide::AskCheck::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
        deps.exit = [&io](int status) { io.exit(status); };
        deps.workspace = &platform::Desktop::current().workspace();
        deps.driver = &host.driver();
        deps.screen = &host.screen();
        deps.close = [] { GuideHost::shared().close(); };
        deps.picture = BubblePicture::writer(spin);
        deps.scheduler = &foundation::Scheduler::main();
        deps.clock = &foundation::Clock::system();
        Guide::AskCheck::run(launch.values.value(0), launch.values.value(1), launch.values.value(2),
                             launch.values.value(3), launch.done, std::move(deps));
    };
    // The guide is one answer everywhere: where this edition (or the organisation) keeps it off,
    // as Settings › Guide me says, the flag says so where it was typed and opens nothing.
    t[DevFlag::guideOpen].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        if (const std::optional<QString> why = guideWithheld(launch)) {
            io.printError(QStringLiteral("zephle: ") + *why);
            Log::line(QStringLiteral("guide: ") + *why);
            return;
        }
        GuideModes::open();
    };
    t[DevFlag::guideOpen].refusal = guideWithheld;
    t[DevFlag::guideSees].run = [](const DevFlagLaunch&, ProcessControl& io) { io.exit(GuideModes::seesReport(io)); };
}

} // namespace modes
