// Status's launch modes: the live status card's render.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "gui/status/checks/status_windows.h"

using namespace devmodes;

namespace modes {

void addStatusEntries(DevModeTable& t)
{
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
}

} // namespace modes
