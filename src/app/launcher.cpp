#include "app/launcher.h"

#include "app/zephle_app.h"
#include "base/devmodes/launch_args.h"
#include "platform/desktop.h"

#include <QApplication>

namespace Launcher {

int main(int argc, char** argv)
{
    // The arguments as the system gave them, before Qt takes its own options out.
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);

    QApplication app(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    platform::Desktop::install(platform::Desktop::fromEnvironment());

    devmodes::QtProcessControl io;
    const devmodes::DevModeTable table = devModeEntries();
    if (const auto mode = devmodes::utilityMode(args))
        return devmodes::runUtility(*mode, table, io);
    return ZephleApp::main(args, table, io);
}

} // namespace Launcher
