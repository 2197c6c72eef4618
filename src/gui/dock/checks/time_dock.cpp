#include "gui/dock/checks/time_dock.h"

#include "base/dock/checks/check_lines.h"
#include "base/dock/dock_settings.h"
#include "base/dock/overlay.h"
#include "base/foundation/setting.h"
#include "gui/dock/dock_sources.h"
#include "gui/dock/overlay_view.h"
#include "gui/dock/panel_window.h"
#include "platform/defaults.h"

#include <QElapsedTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace gui {

void timeDock(const TimeDockIo& io)
{
    Overlay overlay(Overlay::Deps::process(), false);
    // Timing the view is no reason to close the user's dock at the next launch: the stored
    // state is put back at the end.
    platform::Defaults& defaults = overlay.defaults();
    const std::optional<QVariant> stored = defaults.object(dock_settings::expanded.key);
    overlay.setExpanded(false);

    // Off every screen, never shown: only the layout is timed.
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setGeometry(-3000, -3000, 300, 900);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* view = new OverlayView(overlay, DockSources::process(), &window);
    layout->addWidget(view);
    io.wait(500);

    QList<double> opening, closing;
    for (int round = 0; round < 10; ++round)
        for (const bool open : {true, false}) {
            QElapsedTimer t;
            t.start();
            overlay.setExpanded(open);
            layout->activate();
            (void)view->sizeHint();
            (open ? opening : closing).append(t.nsecsElapsed() / 1e6);
            io.wait(50);
        }
    io.print(QStringLiteral("open:  ") + CheckLines::timing(opening));
    io.print(QStringLiteral("close: ") + CheckLines::timing(closing));

    // A panel acts on the first click while another app is in front: it never asks to be
    // activated first, so the press reaches its content at once.
    PanelWindow probe(QStringLiteral("probe"), new QWidget);
    const bool firstClick = probe.testAttribute(Qt::WA_ShowWithoutActivating)
                            && probe.windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
    io.print(QStringLiteral("first click taken while another app is in front: ")
             + (firstClick ? QStringLiteral("true") : QStringLiteral("false")));
    if (stored)
        defaults.set(dock_settings::expanded.key, *stored);
    else
        defaults.remove(dock_settings::expanded.key);
}

} // namespace gui
