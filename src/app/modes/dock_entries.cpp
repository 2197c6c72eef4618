// Dock's launch modes: the dock's timing, the dock opened, and the window order and float checks on
// the running overlay.
#include "app/modes/entries.h"
#include "app/modes/mode_support.h"
#include "base/dock/checks/overlay_checks.h"
#include "base/dock/overlay.h"
#include "gui/dock/checks/time_dock.h"
#include "gui/enhance/enhance_window.h"
#include "gui/settings/settings_window.h"

#include <QWidget>

using namespace devmodes;

namespace modes {

// Fills the dock's slots in the table with functions that run later. The timing hands its status
// back as a return value, while the two checks work on the overlay the application already has and
// pass theirs to io.exit. Opening the dock asks for no exit, so the application stays up.
void addDockEntries(DevModeTable& t)
{
    t[SelfTest::timeDock] = [](const SelfTestLaunch&, ProcessControl& io) -> std::optional<int> {
        gui::timeDock({[&io](const QString& line) { io.print(line); }, spin});
        return 0;
    };
    t[DevFlag::orderCheck].run = [](const DevFlagLaunch&, ProcessControl& io) {
        Overlay* overlay = Overlay::current();
        if (!overlay) {
            io.print(QStringLiteral("FAIL no overlay"));
            // Returning here keeps the null overlay from being dereferenced below.
            return io.exit(1);
        }
        OverlayChecks::Windows windows;
        windows.openEnhance = [] { EnhanceWindow::open(); };
        windows.openSettings = [] { SettingsWindow::open(); };
        windows.close = [] {
            // Each window is looked up only when closing is asked for, and either may be absent,
            // so the call does nothing when neither exists.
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
    t[DevFlag::dockOpen].run = [](const DevFlagLaunch&, ProcessControl&) {
        // toggle() flips the state, so it is called only on a collapsed dock; one already expanded
        // stays open.
        if (Overlay* overlay = Overlay::current(); overlay && !overlay->expanded())
            overlay->toggle();
    };
}

} // namespace modes
