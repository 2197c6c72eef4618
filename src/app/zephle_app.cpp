#include "app/zephle_app.h"

#include "base/foundation/stored_file.h"
#include "base/look/appearance.h"
#include "gui/guard/alert_dialogs.h"
#include "gui/guard/escape_closer.h"
#include "gui/shell/look.h"
#include "gui/shell/notice_panel.h"
#include "gui/shell/tray_icon.h"

#include "app/reopen_channel.h"
#include "base/guard/prerequisites.h"
#include "base/highlight/highlighter.h"
#include "base/live/voice_agent.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/local_commands.h"
#include "base/shell/log.h"
#include "base/shell/notice.h"
#include "base/shell/zephle.h"
#include "gui/shell/menus.h"
#include "platform/desktop.h"
#include "platform/unix_signals.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace {

// Of the folders the app keeps its settings and missions in, those it could not write: the
// nearest folder that exists on the way is probed with a file of its own (the permission bits
// say nothing for root, nor for a read-only mount), and nothing is made.
QStringList unkeptFolders(const QStringList& folders)
{
    QStringList out;
    for (const QString& folder : folders) {
        QFileInfo at(folder);
        while (!at.exists() && !at.isRoot() && at.absolutePath() != at.absoluteFilePath())
            at = QFileInfo(at.absolutePath());
        QTemporaryFile probe(at.absoluteFilePath() + QStringLiteral("/.zephle-write-check-XXXXXX"));
        if (!at.isDir() || !probe.open())
            out << folder;
    }
    return out;
}

} // namespace

namespace {

bool featureOn(Feature f) { return Features::on(f); }

// The services of a process beside the running copy: the data home and settings are put in place
// as on every start, and nothing else of the start runs (the running copy has its state objects,
// its checks, its alerts and its relay).
StartupServices besideServices(const StartupServices& all)
{
    StartupServices s;
    s.moveHome = all.moveHome;
    s.migrateSettings = all.migrateSettings;
    return s;
}

} // namespace

int ZephleApp::main(const QStringList& args, const devmodes::DevModeTable& table, devmodes::ProcessControl& io,
                    const std::optional<LaterLaunch::Outcome>& handed)
{
    // A stored file refused or cut by its bounded read is said once in the log; the settings
    // are read early, so this comes first.
    foundation::stored::setLog([](const QString& line) { Log::line(line); });
    ReopenChannel channel;
    std::unique_ptr<platform::QuitOnSignals> onSignals;
    bool beside = false;
    // Self-tests run beside a running copy, never hand anything over and end by themselves.
    if (!devmodes::selfTestMode(args)) {
        const LaterLaunch::Self self = LaterLaunch::installed();
        const LaterLaunch::Outcome outcome = handed ? *handed : LaterLaunch::handOver(self, args, io);
        if (outcome.ended)
            return *outcome.ended;
        beside = outcome.beside;
        if (!beside)
            channel.listen(self.id);
        // Before the start line, so a stop asked for as soon as it shows is an orderly quit.
        onSignals = std::make_unique<platform::QuitOnSignals>();
        QObject::connect(onSignals.get(), &platform::QuitOnSignals::received,
                         [](int sig) { Log::line(QStringLiteral("app: signal %1, quitting").arg(sig)); });
    }

    const StartupServices services = startupHooks();
    ZephleApp app(args, beside ? besideServices(services) : services, table, io, beside);
    if (const std::optional<int> status = app.init())
        return *status;
    app.buildScenes();
    QObject::connect(&channel, &ReopenChannel::reopen, &app, &ZephleApp::reopen);
    QObject::connect(&channel, &ReopenChannel::quitRequested, &app, [] {
        Log::line(QStringLiteral("app: asked to quit on the local socket"));
        platform::quitApplication();
    });
    QObject::connect(&channel, &ReopenChannel::talk, &app, [](bool down) {
        VoiceAgent* agent = VoiceAgent::shared();
        if (!agent)
            return;
        if (down)
            agent->startTalking();
        else
            agent->stopTalking();
    });
    // A desktop's own shortcut (where the desktop binds none for apps) begins a highlight as
    // the Highlight button does: only Esc, a click or a finished drag end it.
    QObject::connect(&channel, &ReopenChannel::highlight, &app, [] {
        if (Highlighter* h = Highlighter::shared())
            h->beginFromButton();
    });
    channel.setOpener([&app](const QStringList& later) { return app.open(later); });

    const int rc = QCoreApplication::exec();
    Log::line(QStringLiteral("app: quit"));
    return rc;
}

ZephleApp::ZephleApp(QStringList args, StartupServices services, const devmodes::DevModeTable& table,
                     devmodes::ProcessControl& io, bool besideRunningCopy)
    : args_(std::move(args)),
      services_(std::move(services)),
      table_(table),
      io_(io),
      schedule_({&foundation::Scheduler::main(), StartupSchedule::threadPoolHop()}),
      beside_(besideRunningCopy)
{
}

ZephleApp::~ZephleApp() = default;

std::optional<int> ZephleApp::init()
{
    Log::line(QStringLiteral("app: %1 starting (%2), home %3%4")
                  .arg(AppName::shown(), Flavor::current().rawValue(), Zephle::home(),
                       beside_ ? QStringLiteral(", beside the running copy for its checks") : QString()));
    if (const QStringList missing = services_.missing(); !missing.isEmpty() && !beside_)
        Log::line(QStringLiteral("app: not in this build: %1").arg(missing.join(QStringLiteral(", "))));
    return devmodes::initialiseApp(args_, services_, table_, io_, [this] { launchFlags(); });
}

void ZephleApp::launchFlags()
{
    if (schedule_.started())
        return;
    // Beside the running copy only the checks run here; it has taken the rest.
    const QList<devmodes::DevFlagLaunch> flags
        = beside_ ? devmodes::checkFlags(args_, featureOn) : devmodes::developerFlags(args_, featureOn);
    // A flag this edition withholds is said where it was typed, as a running copy would answer.
    if (!beside_)
        for (const QString& name : devmodes::withheldFlags(args_, featureOn)) {
            io_.print(devmodes::notAvailable(name));
            Log::line(QStringLiteral("app: ") + devmodes::notAvailable(name));
        }
    schedule_.start(services_, devmodes::flagItems(flags, table_, io_));
}

void ZephleApp::buildScenes()
{
    // Our windows carry the edition's mark, and the desktop ties them to the launcher's entry,
    // which is named after the bundle's identifier.
    QApplication::setWindowIcon(gui::markIcon(Flavor::current()));
    if (const std::optional<QString>& id = platform::Desktop::current().bundle().identifier)
        QGuiApplication::setDesktopFileName(*id);

    // The state objects come to life once, right after the initialiser, in this order.
    for (auto hook : {&StartupServices::expander, &StartupServices::overlay, &StartupServices::agentStore,
                      &StartupServices::highlighter, &StartupServices::voiceAgent, &StartupServices::location,
                      &StartupServices::telegram, &StartupServices::statusServer}) {
        if (services_.*hook)
            (services_.*hook)();
    }

    // Alerts and notices need their views before any check can show one. The saved appearance
    // and the Escape shortcut are the Dock overlay's panel build's first steps; a start without
    // the overlay sets them up here. A simulated desktop answers its alerts itself.
    if (!platform::Desktop::current().simulation())
        gui::AlertDialogs::install();
    gui::NoticePanel::install();
    if (!beside_) {
        const QString settings = QFileInfo(platform::Desktop::current().standardDefaults().filePath()).path();
        if (const QStringList unkept = unkeptFolders({Zephle::home(), settings}); !unkept.isEmpty()) {
            const QString text = QStringLiteral("%1 cannot write to %2: settings and missions will not be kept.")
                                     .arg(AppName::shown(), unkept.join(QStringLiteral(" and ")));
            Log::line(QStringLiteral("app: ") + text);
            Notice::show(text, 12);
        }
    }
    if (!services_.overlay) {
        Look::followSchemeChanges();
        Appearance::shared().apply();
        gui::EscapeCloser::install();
    }

    // The tray item with its menu, and the delegate, whose launch steps run on the first turn
    // of the event loop. Beside the running copy the menus exist for the checks, without a tray.
    gui::ShellMenus::Options options;
    options.tray = !beside_;
    menus_ = gui::installMenus(menuHooks(), options);
}

QList<ReopenChannel::Answer> ZephleApp::open(const QStringList& args)
{
    QList<ReopenChannel::Answer> answers;
    const QList<devmodes::DevFlagLaunch> flags = devmodes::openingFlags(args, featureOn);
    for (const devmodes::DevFlagLaunch& launch : flags) {
        const devmodes::FlagEntry& entry = table_[launch.flag];
        if (const std::optional<QString> why = entry.run && entry.refusal ? entry.refusal(launch) : std::nullopt) {
            answers.append({launch.name(), false, *why});
            Log::line(QStringLiteral("app: refused %1: %2").arg(launch.name(), *why));
            continue;
        }
        answers.append({launch.name(), bool(entry.run), {}});
        if (!entry.run)
            continue;
        if (entry.onRead)
            entry.onRead(launch);
        // The start is long over: what the flag opens opens now, on the next turn.
        io_.post([run = entry.run, launch, this] { run(launch, io_); });
    }
    // A flag this edition withholds is answered as not taken, so the later launch says so.
    for (const QString& name : devmodes::withheldFlags(args, featureOn))
        answers.append({name, false, {}});
    Log::line(QStringLiteral("app: a later launch handed over %1").arg(LaterLaunch::flagNames(flags)));
    return answers;
}

void ZephleApp::reopen()
{
    // The Dock overlay's toggle is the menus' to call; without an overlay they open the menu.
    const bool overlay = menus_ && menus_->context().services.overlay.toggle;
    Log::line(overlay ? QStringLiteral("app: reopen") : QStringLiteral("app: reopen (no Dock overlay in this build)"));
    if (menus_)
        menus_->reopen();
    // "Install it, then reopen" is what the prerequisite alert asks: an alert that is up is
    // looked at again, and taken down when nothing is missing any more. None is shown anew: the
    // check is once per launch, and an alert here would cover the window the reopen brings up.
    Setup::lookAgain();
}
