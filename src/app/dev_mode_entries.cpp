// The one table of what every utility mode, self-test launch mode and developer launch flag runs
// in this build. An entry left empty prints "<flag>: not available in this build" and ends the
// process with status 2; the subsystem that owns an entry fills it here when it arrives.
#include "app/guide_modes.h"
#include "app/stt_modes.h"
#include "app/zephle_app.h"
#include "base/agent_window/shelf_model.h"
#include "base/agents/agent_store.h"
#include "base/agents/checks/agent_timing.h"
#include "base/agents/warm_agent.h"
#include "base/dock/checks/overlay_checks.h"
#include "base/dock/overlay.h"
#include "base/enhance/checks/send_check.h"
#include "base/enhance/checks/send_sim.h"
#include "base/fleet/fleet_layout.h"
#include "base/foundation/clock.h"
#include "base/guide/checks/ask_check.h"
#include "base/guide/checks/dns_check.h"
#include "base/guide/checks/fold_check.h"
#include "base/guide/checks/guide_timing.h"
#include "base/guide/checks/read_check.h"
#include "base/guide/checks/scenario_sim.h"
#include "base/guide/checks/tour_check.h"
#include "base/guide/guide_models.h"
#include "base/history/checks/brief_check.h"
#include "base/paste/bridge_deps.h"
#include "base/paste/checks/target_check.h"
#include "base/paste/picture_labels.h"
#include "base/phone/phone_talk.h"
#include "base/phone/ring.h"
#include "base/phone/status_server.h"
#include "base/settings/settings_nav.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "base/shell/shell_settings.h"
#include "base/snippets/checks/lens_checks.h"
#include "base/snippets/expander.h"
#include "base/speech/whisper.h"
#include "gui/agent_window/agent_windows.h"
#include "gui/checklist/checklist_window.h"
#include "gui/commands/commands_window.h"
#include "gui/devmodes/rendering.h"
#include "gui/dock/checks/time_dock.h"
#include "gui/enhance/checks/enhance_checks.h"
#include "gui/enhance/checks/enhance_render.h"
#include "gui/enhance/enhance_window.h"
#include "gui/fleet/checks/fleet_pictures.h"
#include "gui/guide/checks/bubble_picture.h"
#include "gui/guide/checks/check_panel.h"
#include "gui/guide/checks/check_pictures.h"
#include "gui/guide/checks/ring_colors_render.h"
#include "gui/guide/guide_host.h"
#include "gui/history/history_window.h"
#include "gui/settings/settings_window.h"
#include "gui/shell/marlo_window.h"
#include "gui/shell/menus.h"
#include "gui/snippets/checks/snippets_menu_checker.h"
#include "gui/snippets/lens_window.h"
#include "gui/snippets/snippet_menu_style.h"
#include "gui/status/checks/status_windows.h"
#include "gui/usage/usage_window.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/opener.h"
#include "platform/windows.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

using namespace devmodes;

namespace {
// The snippet checks delete, overwrite and save snippets, so they run on a scratch library:
// the bundle's built-in set with a user root and switched-off sets of their own, gone after.
// Where it lies is said on standard error, apart from the check's own lines.
SelfTestHandler onScratchLibrary(void (*check)(const LensStore&, const LensChecks::Print&))
{
    return [check](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        QTemporaryDir dir;
        if (!dir.isValid()) {
            io.print(QStringLiteral("snippets: no scratch folder for the check"));
            return 1;
        }
        platform::Defaults offSets(QStringLiteral("snippets-check"), dir.path() + QStringLiteral("/defaults.json"));
        LensStore::Env env;
        env.userRoot = dir.path() + QStringLiteral("/lenses");
        env.defaults = &offSets;
        env.log = [](const QString&) {};
        io.printError(QStringLiteral("snippets: on a scratch library in %1, removed at the end").arg(dir.path()));
        check(LensStore(LensStore::locate().folder(), env), [&io](const QString& line) { io.print(line); });
        return 0;
    };
}

// The checks on the running overlay wait with the event loop turning, inside the main loop.
void spin(qint64 ms)
{
    QEventLoop loop;
    QTimer::singleShot(int(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

OverlayChecks::Io checkIo(ProcessControl& io)
{
    return {[&io](const QString& line) { io.print(line); }, spin};
}

// The guide checks' canned scenes as a test breaks them on purpose: the JSON object in the file
// ZEPHLE_GUIDE_CHECK_SCENE names, read by the guide's check modes alone; unset, the checks run
// as they are.
QJsonObject guideCheckScene()
{
    QFile f(qEnvironmentVariable("ZEPHLE_GUIDE_CHECK_SCENE"));
    if (f.fileName().isEmpty() || !f.open(QIODevice::ReadOnly) || f.size() > (1 << 20))
        return {};
    return QJsonDocument::fromJson(f.readAll()).object();
}

// The missions are known once the store's first read is in: one still under way is overtaken by
// a read at once (only when a flag comes within the start's first moments).
AgentStore& loadedStore()
{
    AgentStore& store = AgentStore::shared();
    if (!store.loaded())
        store.refresh();
    return store;
}
} // namespace

namespace {
// Why the word after "--settings" opens no pane of this edition; none when it names one or
// there is no word.
std::optional<QString> unknownPane(const DevFlagLaunch& launch)
{
    if (launch.values.isEmpty())
        return std::nullopt;
    const QString word = launch.values.first();
    const std::optional<SettingsPane> pane = SettingsPanes::fromName(word);
    const Flavor edition = Flavor::current();
    const bool chiefOn = shell_settings::chief.get();
    if (pane && SettingsPanes::visible(edition, chiefOn).contains(*pane))
        return std::nullopt;
    const QString panes = SettingsPanes::names(edition, chiefOn).join(QStringLiteral(", "));
    return pane ? QStringLiteral("this edition's Settings have no %1 pane (panes: %2)")
                      .arg(SettingsPanes::title(*pane), panes)
                : QStringLiteral("Settings have no pane named %1 (panes: %2)").arg(word, panes);
}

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

DevModeTable devModeEntries()
{
    DevModeTable t;

    // Utility modes, instead of the application.
    t[UtilityKind::transcribe] = [](const UtilityMode& mode, ProcessControl& io) {
        SttModes::transcribe(std::get<Transcribe>(mode), Whisper::shared(), io);
    };
    t[UtilityKind::benchStt] = [](const UtilityMode& mode, ProcessControl& io) {
        SttModes::bench(std::get<BenchStt>(mode), Whisper::shared(), io);
    };
    t[UtilityKind::fleetShots] = [](const UtilityMode& mode, ProcessControl& io) {
        io.post([folder = std::get<FleetShots>(mode).folder, &io] {
            FleetPictures::write(folder, [&io](const QString& line) { io.print(line); });
            io.exit(0);
        });
    };

    // Self-test launch modes, inside the application's start; each ends the process.
    t[SelfTest::serveTest] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // The talk links come with the phone calls.
        StatusServer::testServe(launch.port.value_or(0), [&io](const QString& line) { io.print(line); });
        return std::nullopt;
    };
    t[SelfTest::ringCheck] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        StatusServer::testServe(launch.port.value_or(0), [&io](const QString& line) { io.print(line); });
        // Rings once two phones can be rung (a phone pairing meanwhile counts), then says how
        // it went; with fewer the run simply ends.
        auto watch = std::make_shared<foundation::TaskId>(0);
        *watch = foundation::Scheduler::main().every(200, [watch, &io] {
            Ring& ring = Ring::shared();
            if (ring.phones().size() < 2)
                return;
            foundation::Scheduler::main().cancel(*watch);
            ring.call(QStringLiteral("this is a ring test"), [&io, &ring](std::optional<QString> id) {
                io.print(QStringLiteral("ring: ") + id.value_or(QStringLiteral("none")) + QStringLiteral(" | ")
                         + ring.status() + QStringLiteral(" | phones left: ") + QString::number(ring.phones().size()));
            });
        });
        return std::nullopt;
    };
    t[SelfTest::transcribe] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // The process entry takes every --transcribe with a file after it, so this one has none:
        // the task ends the process at once without output.
        if (!launch.values.isEmpty()) {
            io.print(notAvailable(launch.flag())); // speech: transcription with the large model
            return notAvailableStatus;
        }
        io.post([&io] { io.exit(0); });
        return std::nullopt;
    };
    t[SelfTest::pictureLabels] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        // The labels go on from the stored counter, as the next pastes would, but on a copy of
        // it: a check leaves the user's numbering as it was.
        QTemporaryDir dir;
        if (!dir.isValid()) {
            io.printError(QStringLiteral("picture labels: no scratch folder for the check"));
            return 1;
        }
        const BridgeDeps deps = BridgeDeps::process();
        platform::Defaults copy(QStringLiteral("picture-labels"), dir.path() + QStringLiteral("/defaults.json"));
        for (const QString& key : PictureLabels::keys())
            if (const std::optional<QVariant> value = deps.defaults->object(key))
                copy.set(key, *value);
        io.printError(QStringLiteral("picture labels: on a copy of the picture counter in %1, removed at the end")
                          .arg(dir.path()));
        PictureLabels labels(copy, *deps.clock);
        for (int i = 0; i < 3; ++i)
            io.print(LensChecks::quoted(labels.next()));
        return 0;
    };
    t[SelfTest::snippetsCheck] = onScratchLibrary(LensChecks::defaults);
    t[SelfTest::lensCheck] = onScratchLibrary(LensChecks::saveAndExpand);
    // The overlay-network check runs on a worker while this thread waits, so it asks the tool
    // without the shared phone service or the main loop; the host's name is not printed.
    t[SelfTest::talkCheck] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        return talkCheck(
            [] {
                const PhoneTalk::Check c = PhoneTalk::tailnetCheckNow(PhoneTalk::defaultTool, Log::line);
                return TailnetAnswer{c.host, c.problem};
            },
            talkCheckTimeoutMs, io);
    };
    t[SelfTest::renderStatus] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        const QString out = launch.values.value(1);
        const StatusWindows::Rendered r
            = StatusWindows::render(launch.values.value(0), out, foundation::Clock::system());
        io.print(r.summary);
        // A card that was not written is no success, though its line is still said.
        if (!r.written) {
            io.printError(QStringLiteral("could not write %1").arg(out));
            return 1;
        }
        return 0;
    };
    t[SelfTest::timeAgents] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        return AgentTiming::timeAgents([&io](const QString& line) { io.print(line); });
    };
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
    t[SelfTest::timeDock] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        gui::timeDock({[&io](const QString& line) { io.print(line); }, spin});
        return 0;
    };
    t[SelfTest::sendSim] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        const bool passed = sendSim(
            foundation::Scheduler::main(), foundation::Clock::system(), [&io](qint64 ms) { io.runLoop(ms, 0); },
            [&io](const QString& line) { io.print(line); });
        return passed ? 0 : 1;
    };
    t[SelfTest::sendCheck] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        sendCheck(platform::Desktop::current().pasteboards(), QDir::tempPath(),
                  [&io](const QString& line) { io.print(line); });
        return 0;
    };
    t[SelfTest::renderEnhance] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        EnhanceRender::Options o;
        o.ask = launch.values.value(0);
        o.out = launch.values.value(1);
        o.pictures = int(std::max<qint64>(0, launch.pictures));
        o.run = launch.run;
        o.dark = launch.dark;
        o.siteDemo = qEnvironmentVariableIsSet("ZEPHLE_SITE_DEMO");
        const QStringList files = EnhanceRender::render(
            o, [&io](qint64 ms) { io.runLoop(ms, 0); }, [&io](const QString& line) { io.print(line); });
        // A render that wrote nothing is no success.
        return files.isEmpty() ? 1 : 0;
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
    t[SelfTest::render] = [](const SelfTestLaunch& launch, ProcessControl& io) -> std::optional<int> {
        // Says nothing either way: the file is the result.
        Rendering::Options options;
        options.wait = [&io](int ms) { io.runLoop(ms, 0); };
        Rendering::write(launch.values.value(0), launch.values.value(1), options);
        return 0;
    };

    // Developer launch flags, after a normal start.
    t[DevFlag::guideColors].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        platform::Desktop& desktop = platform::Desktop::current();
        RingColorsRender::Deps deps;
        deps.print = [&io](const QString& line) { io.print(line); };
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
    t[DevFlag::enhanceRecentCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        io.exit(EnhanceChecks::recentCheck(io, launch.values.value(0)));
    };
    t[DevFlag::briefCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // Blocks the main thread until the briefing is judged, as the check ends the process.
        io.exit(BriefCheck::run(launch.values.value(0),
                                BriefCheck::Deps::process([&io](const QString& line) { io.print(line); })));
    };
    t[DevFlag::pasteTargetCheck].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        TargetCheck check(BridgeDeps::process(), [&io](const QString& line) { io.print(line); });
        io.exit(check.run(launch.grok));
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
    t[DevFlag::pillCheck].run = [](const DevFlagLaunch&, ProcessControl& io) { io.exit(EnhanceChecks::pillCheck(io)); };
    t[DevFlag::orderCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        Overlay* overlay = Overlay::current();
        if (!overlay) {
            io.print(QStringLiteral("FAIL no overlay"));
            return io.exit(1);
        }
        OverlayChecks::Windows windows;
        windows.openEnhance = [] { EnhanceWindow::open(); };
        windows.openSettings = [] { SettingsWindow::open(); };
        windows.close = [] {
            if (QWidget* w = EnhanceWindow::window())
                w->close();
            if (QWidget* w = SettingsWindow::window())
                w->close();
        };
        io.exit(OverlayChecks::orderCheck(*overlay, checkIo(io), windows));
    };
    t[DevFlag::floatCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        // Without an overlay nothing was checked, which is no success.
        Overlay* overlay = Overlay::current();
        if (!overlay) {
            io.print(QStringLiteral("FAIL no overlay"));
            return io.exit(1);
        }
        io.exit(OverlayChecks::floatCheck(*overlay, checkIo(io)));
    };
    t[DevFlag::menuRender].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // A picture of nothing is no success: without a Snippets menu, or when the file could
        // not be written, the process says so and ends with 1.
        const std::unique_ptr<QMenuBar> bar = gui::mainMenuBar();
        if (!gui::SnippetMenuStyle::snippetsMenu(bar.get())) {
            io.print(QStringLiteral("no Snippets menu"));
            return io.exit(1);
        }
        const QString path = launch.values.value(0);
        if (!gui::SnippetMenuStyle::render(bar.get(), path)) {
            io.print(QStringLiteral("could not write %1").arg(path));
            return io.exit(1);
        }
        io.exit(0);
    };
    t[DevFlag::snippetsMenuCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        const std::unique_ptr<QMenuBar> bar = gui::mainMenuBar();
        gui::SnippetsMenuChecker check{.bar = bar.get(), .store = LensStore::locate()};
        check.print = [&io](const QString& line) { io.print(line); };
        check.spin = spin;
        check.announce = [] {
            if (Expander* expander = Expander::current())
                expander->announce();
        };
        check.trash = [](const QString& path) { return platform::Desktop::current().opener().trash(path).ok; };
        // The lines say what failed; the status says whether anything did.
        io.exit(check.run() == 0 ? 0 : 1);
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
    t[DevFlag::menuDump].run = [](const DevFlagLaunch&, ProcessControl& io) {
        QString text;
        QTextStream out(&text);
        const int lines = gui::dumpMainMenu(out);
        out.flush();
        QStringList printed = text.split(u'\n');
        if (!printed.isEmpty() && printed.last().isEmpty())
            printed.removeLast();
        for (const QString& line : printed)
            io.print(line);
        // An empty dump is no success.
        if (lines == 0)
            io.print(QStringLiteral("no main menu"));
        io.exit(lines > 0 ? 0 : 1);
    };
    t[DevFlag::dockOpen].run = [](const DevFlagLaunch&, ProcessControl&) {
        if (Overlay* overlay = Overlay::current(); overlay && !overlay->expanded())
            overlay->toggle();
    };
    t[DevFlag::enhance].run = [](const DevFlagLaunch&, ProcessControl&) { EnhanceWindow::open(); };
    t[DevFlag::commands].run = [](const DevFlagLaunch&, ProcessControl&) { CommandsWindow::toggle(); };
    t[DevFlag::usage].run = [](const DevFlagLaunch&, ProcessControl&) { UsageWindow::toggle(); };
    t[DevFlag::marlo].run = [](const DevFlagLaunch&, ProcessControl&) { MarloWindow::show(); };
    t[DevFlag::history].run = [](const DevFlagLaunch&, ProcessControl&) { HistoryWindow::toggle(); };
    t[DevFlag::checklist].run = [](const DevFlagLaunch& launch, ProcessControl&) {
        if (!launch.values.isEmpty())
            ChecklistWindow::open(launch.values.first());
    };
    // The links go to the log with their token cut short; the full token stays in phone.json.
    t[DevFlag::talkLink].run = [](const DevFlagLaunch&, ProcessControl&) { PhoneTalk::shared().logTestLinks(); };
    // The pane word (its id or the title the sidebar shows) is kept as asked and applied as the
    // window opens, whatever moved the navigation in between; a word that names no pane of this
    // edition asks for General, and says so where it was typed.
    t[DevFlag::settings].onRead = [](const DevFlagLaunch& launch) {
        const std::optional<SettingsPane> pane = launch.values.isEmpty() || unknownPane(launch)
                                                     ? std::nullopt
                                                     : SettingsPanes::fromName(launch.values.first());
        SettingsNav::ask(pane);
    };
    t[DevFlag::settings].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        if (const std::optional<QString> why = unknownPane(launch)) {
            io.printError(QStringLiteral("zephle: ") + *why + QStringLiteral("; opened at General"));
            Log::line(QStringLiteral("settings: ") + *why);
        }
        SettingsWindow::open();
    };
    // A later launch says it where it was typed; the running copy's window is left as it is.
    t[DevFlag::settings].refusal = unknownPane;
    t[DevFlag::lenses].run = [](const DevFlagLaunch&, ProcessControl&) { LensWindow::open(LensStore::locate()); };
    t[DevFlag::mission].run = [](const DevFlagLaunch& launch, ProcessControl& io) {
        // "shelf" or a mission's name or title points the agents window there; any other name
        // is a mistake on the command line, said where it was typed, and the app runs on.
        if (launch.values.isEmpty())
            return;
        AgentStore& store = loadedStore();
        const QString name = launch.values.first();
        const bool shown = MissionFlag::apply(name, store.allMissions(), store.archived(), AgentWindows::state(),
                                              [] { AgentWindows::show(); });
        Log::line(shown ? QStringLiteral("agents window: opened at %1").arg(name)
                        : QStringLiteral("agents window: no mission named %1").arg(name));
        if (!shown)
            io.printError(QStringLiteral("zephle: no mission named %1").arg(name));
    };
    t[DevFlag::mission].refusal = [](const DevFlagLaunch& launch) -> std::optional<QString> {
        AgentStore& store = loadedStore();
        if (launch.values.isEmpty() || MissionFlag::known(launch.values.first(), store.allMissions(), store.archived()))
            return std::nullopt;
        return QStringLiteral("no mission named %1").arg(launch.values.first());
    };
    // Any word after the flag is stored as the layout, one that names none too (the chart then
    // draws its outline).
    t[DevFlag::fleet].run = [](const DevFlagLaunch& launch, ProcessControl&) {
        if (!launch.values.isEmpty())
            platform::Desktop::current().standardDefaults().set(FleetLayouts::settingKey, launch.values.first());
        AgentWindows::state().setShowChart(true);
        AgentWindows::show();
        Log::line(QStringLiteral("agents window: fleet chart shown"));
    };
    return t;
}
