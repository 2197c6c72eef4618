#include "app/zephle_app.h"

#include "base/shell/appearance.h"
#include "gui/shell/alert_dialogs.h"
#include "gui/shell/escape_closer.h"
#include "gui/shell/notice_panel.h"

#include "app/reopen_channel.h"
#include "base/agents/zephle.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "gui/shell/menus.h"
#include "platform/desktop.h"
#include "platform/unix_signals.h"

#include <QApplication>
#include <QFileInfo>

namespace {

// The identifier the reopen socket is named after: the bundle's, else the executable's name.
QString instanceId()
{
    const platform::Bundle& bundle = platform::Desktop::current().bundle();
    if (bundle.identifier && !bundle.identifier->isEmpty())
        return *bundle.identifier;
    const QString exe = QFileInfo(bundle.executablePath).fileName();
    return exe.isEmpty() ? QStringLiteral("zephle") : exe;
}

} // namespace

int ZephleApp::main(const QStringList& args, const devmodes::DevModeTable& table, devmodes::ProcessControl& io)
{
    const QString id = instanceId();
    ReopenChannel channel;
    std::unique_ptr<platform::QuitOnSignals> onSignals;
    // Self-tests run beside a running copy, never hand anything over and end by themselves.
    if (!devmodes::selfTestMode(args)) {
        if (ReopenChannel::send(id, "reopen")) {
            Log::line(QStringLiteral("app: %1 already runs; handed it reopen").arg(AppName::shown()));
            return 0;
        }
        channel.listen(id);
        // Before the start line, so a stop asked for as soon as it shows is an orderly quit.
        onSignals = std::make_unique<platform::QuitOnSignals>();
        QObject::connect(onSignals.get(), &platform::QuitOnSignals::received, [](int sig) {
            Log::line(QStringLiteral("app: signal %1, quitting").arg(sig));
        });
    }

    ZephleApp app(args, startupHooks(), table, io);
    if (const std::optional<int> status = app.init())
        return *status;
    app.buildScenes();
    QObject::connect(&channel, &ReopenChannel::reopen, &app, &ZephleApp::reopen);
    QObject::connect(&channel, &ReopenChannel::quitRequested, &app, [] {
        Log::line(QStringLiteral("app: asked to quit on the local socket"));
        QCoreApplication::quit();
    });

    const int rc = QCoreApplication::exec();
    Log::line(QStringLiteral("app: quit"));
    return rc;
}

ZephleApp::ZephleApp(QStringList args, StartupServices services, const devmodes::DevModeTable& table,
                     devmodes::ProcessControl& io)
    : args_(std::move(args)), services_(std::move(services)), table_(table), io_(io),
      schedule_({&foundation::Scheduler::main(), StartupSchedule::threadPoolHop()})
{
}

ZephleApp::~ZephleApp() = default;

std::optional<int> ZephleApp::init()
{
    Log::line(QStringLiteral("app: %1 starting (%2), home %3")
                  .arg(AppName::shown(), Flavor::current().rawValue(), Zephle::home()));
    if (const QStringList missing = services_.missing(); !missing.isEmpty())
        Log::line(QStringLiteral("app: not in this build: %1").arg(missing.join(QStringLiteral(", "))));
    return devmodes::initialiseApp(args_, services_, table_, io_, [this] { launchFlags(); });
}

void ZephleApp::launchFlags()
{
    if (schedule_.started())
        return;
    const QList<devmodes::DevFlagLaunch> flags =
        devmodes::developerFlags(args_, [](Feature f) { return Features::on(f); });
    schedule_.start(services_, devmodes::flagItems(flags, table_, io_));
}

void ZephleApp::buildScenes()
{
    // The state objects come to life once, right after the initialiser, in this order.
    for (auto hook : {&StartupServices::expander, &StartupServices::overlay, &StartupServices::agentStore,
                      &StartupServices::highlighter, &StartupServices::voiceAgent, &StartupServices::location,
                      &StartupServices::telegram, &StartupServices::statusServer}) {
        if (services_.*hook)
            (services_.*hook)();
    }

    // Alerts and notices need their views before any check can show one. The saved appearance
    // and the Escape shortcut belong to the Dock overlay's panel build; until the overlay
    // exists they are set up here.
    gui::AlertDialogs::install();
    gui::NoticePanel::install();
    Appearance::shared().apply();
    gui::EscapeCloser::install();

    // The tray item with its menu, and the delegate, whose launch steps run on the first turn
    // of the event loop.
    menus_ = gui::installMenus(menuHooks());
}

void ZephleApp::reopen()
{
    // The Dock overlay's toggle is the menus' to call; without an overlay they open the menu.
    const bool overlay = menus_ && menus_->context().services.overlay.toggle;
    Log::line(overlay ? QStringLiteral("app: reopen") : QStringLiteral("app: reopen (no Dock overlay in this build)"));
    if (menus_)
        menus_->reopen();
}
