// The process entry: builds the desktop seam, starts the shell services and stays in the tray
// until it is quit or told to stop.
#include "base/agents/zephle.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "gui/shell/tray_icon.h"
#include "platform/desktop.h"
#include "platform/unix_signals.h"

#include <QApplication>
#include <QMenu>
#include <QSystemTrayIcon>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Desktop::install(platform::Desktop::fromEnvironment());

    const Flavor edition = Flavor::current();
    Log::line(QStringLiteral("app: %1 starting (%2), home %3").arg(AppName::shown(), edition.rawValue(), Zephle::home()));
    Flavor::migrateSettings();
    // Reading the policy now puts its "policy: " line in the log at every start.
    Features::shared();

    platform::QuitOnSignals quitOnSignals;
    QObject::connect(&quitOnSignals, &platform::QuitOnSignals::received, [](int sig) {
        Log::line(QStringLiteral("app: signal %1, quitting").arg(sig));
    });

    QMenu menu;
    menu.addAction(QStringLiteral("Quit %1").arg(AppName::shown()), &app, &QCoreApplication::quit);
    QSystemTrayIcon tray(gui::plainTrayIcon());
    tray.setToolTip(AppName::shown());
    tray.setContextMenu(&menu);
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.show();
    else
        Log::line(QStringLiteral("platform: tray not available on Linux (no system tray on this display; the menu stays reachable)"));

    const int rc = app.exec();
    Log::line(QStringLiteral("app: quit"));
    return rc;
}
