#include "app/launcher.h"

#include "app/later_launch.h"
#include "app/wiring/process_wiring.h"
#include "app/wiring/required_seams.h"
#include "app/zephle_app.h"
#include "base/devmodes/help_text.h"
#include "base/devmodes/launch_args.h"
#include "base/devmodes/qt_process_control.h"
#include "base/settings/settings_pane.h"
#include "base/shell/app_name.h"
#include "base/shell/features.h"
#include "base/shell/flavor.h"
#include "gui/shell/banded_style.h"
#include "platform/bundle.h"
#include "platform/desktop.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcessEnvironment>
#include <memory>

#include <cstdio>

namespace ProcessEntry {

namespace {

// A utility mode gets only what it needs: the speech modes no display at all; the fleet pictures
// draw widgets, off screen unless a platform was asked for, since nothing is shown.
std::unique_ptr<QCoreApplication> applicationFor(devmodes::UtilityKind kind, int& argc, char** argv)
{
    if (kind != devmodes::UtilityKind::fleetShots)
        return std::make_unique<QCoreApplication>(argc, argv);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return std::make_unique<QApplication>(argc, argv);
}

// Installs the desktop ZEPHLE_DESKTOP names (this session's, or a simulated one); false, with the
// reason on standard error, when its scene cannot be used.
bool installDesktop()
{
    QString error;
    std::shared_ptr<platform::Desktop> desktop
        = platform::Desktop::select(qEnvironmentVariable("ZEPHLE_DESKTOP"), &error);
    if (!desktop) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return false;
    }
    platform::Desktop::install(desktop);
    return true;
}

// Where Qt would find no display at all its platform plugin aborts the process; none is named
// by the environment nor by Qt's own "-platform".
bool noDisplay(const QStringList& args)
{
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
           && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !args.contains(QStringLiteral("-platform"))
           && !args.contains(QStringLiteral("--platform"));
}

// On a Wayland session our windows are X clients of XWayland, unless a platform was asked for:
// Wayland lets no client place its own windows or keep them above others.
void choosePlatform(const QStringList& args)
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") || args.contains(QStringLiteral("-platform"))
        || args.contains(QStringLiteral("--platform")))
        return;
    QString said;
    const QByteArray platform = platform::Desktop::windowPlatform(&said);
    if (!said.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(said));
    if (!platform.isEmpty())
        qputenv("QT_QPA_PLATFORM", platform);
}

} // namespace

int main(int argc, char** argv)
{
    // The arguments as the system gave them, before Qt takes its own options out.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    // The process-wide objects are put together as the app runs them, whichever mode asks first.
    wiring::installProcessWiring();
    // A slot the wiring left empty would make a feature vanish without a word: a build fault,
    // said before anything else runs.
    if (const QStringList empty = wiring::emptySeams(); !empty.isEmpty()) {
        std::fprintf(stderr, "zephle: this build's wiring leaves empty: %s\n",
                     qPrintable(empty.join(QStringLiteral("; "))));
        return 70;
    }
    const devmodes::DevModeTable table = devModeEntries();
    devmodes::QtProcessControl io;

    // Help needs no application, display or running copy.
    if (devmodes::wantsHelp(args)) {
        const QString program = args.isEmpty() ? QStringLiteral("zephle") : args.first().section(u'/', -1);
        // The edition as the app would resolve it, without making a desktop.
        const platform::Bundle bundle
            = platform::Bundle::locate(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        const QStringList panes
            = SettingsPanes::names(Flavor::resolve(bundle, QProcessEnvironment::systemEnvironment()), false);
        // A flag whose feature this build withholds everywhere is not offered; given anyway,
        // it is ignored as when the feature is off.
        devmodes::DevModeTable offered = table;
        if (Features::withheldEverywhere(Feature::board))
            offered[devmodes::DevFlag::checklist].run = {};
        for (const QString& line : devmodes::helpLines(program, offered, panes))
            std::fprintf(stdout, "%s\n", qPrintable(line));
        return 0;
    }
    // The version under the name every window of this edition shows.
    if (devmodes::wantsVersion(args)) {
        const platform::Bundle bundle
            = platform::Bundle::locate(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget());
        const Flavor flavor = Flavor::resolve(bundle, QProcessEnvironment::systemEnvironment());
        std::fprintf(stdout, "%s %s\n", qPrintable(AppName::from(bundle, flavor)), ZEPHLE_VERSION);
        return 0;
    }

    // The mode is chosen before any application object exists, so a mode that needs no display
    // never asks for one.
    if (const auto mode = devmodes::utilityMode(args)) {
        const std::unique_ptr<QCoreApplication> app = applicationFor(devmodes::kindOf(*mode), argc, argv);
        if (!installDesktop())
            return 2;
        return devmodes::runUtility(*mode, table, io);
    }

    if (noDisplay(args)) {
        std::fprintf(stderr, "zephle: no display found (neither DISPLAY nor WAYLAND_DISPLAY is set); to run "
                             "without one: QT_QPA_PLATFORM=offscreen zephle\n");
        return 2;
    }
    // A copy already running takes the flags before this process makes a GUI of its own.
    std::optional<LaterLaunch::Outcome> handed;
    if (const std::optional<LaterLaunch::Self> self = LaterLaunch::early(args)) {
        handed = LaterLaunch::handOver(*self, args, io);
        if (handed->ended)
            return *handed->ended;
    }
    choosePlatform(args);
    QApplication app(argc, argv);
    BandedStyle::install();
    QApplication::setQuitOnLastWindowClosed(false);
    // Ignored, as any word the app does not know; said, so a mistyped option is not a mystery.
    for (const QString& word : devmodes::unknownOptions(QCoreApplication::arguments()))
        io.printError(QStringLiteral("zephle: unknown option %1, ignored").arg(word));
    // ZEPHLE_DESKTOP picks this session's desktop or a simulated one; a scene that cannot be
    // used ends the start here.
    if (!installDesktop())
        return 2;
    return ZephleApp::main(args, table, io, handed);
}

} // namespace ProcessEntry
