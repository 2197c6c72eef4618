/*
 * Builds the dock's window and the floating icon's window around their views and hands both to the
 * overlay. From then on the windows report clicks and size changes to the overlay, which lays them
 * out. The two lookups go the other way, from the overlay's panel back to the view inside it.
 */
#include "gui/dock/overlay_panels.h"

#include "base/dock/overlay.h"
#include "base/look/appearance.h"
#include "gui/dock/floating_icon_view.h"
#include "gui/dock/overlay_view.h"
#include "gui/dock/panel_window.h"
#include "gui/guard/escape_closer.h"
#include "gui/shell/look.h"

namespace gui::OverlayPanels {

// The process-wide look and the escape handling are set up before the views are made.
void make(Overlay& overlay)
{
    EscapeCloser::install();
    Look::followSchemeChanges();
    Appearance::shared().apply();
    make(overlay, DockSources::process());
}

void make(Overlay& overlay, DockSources sources)
{
    // The sources are copied here and moved only into the second view; moving them here would
    // leave the icon with emptied ones.
    auto* view = new OverlayView(overlay, sources);
    // Opaque: an X display without a compositor shows a see-through window's ground black.
    auto* dock = new PanelWindow(QStringLiteral("Dock"), view);
    QObject::connect(dock, &PanelWindow::pressed, &overlay, &Overlay::dockClicked);
    QObject::connect(dock, &PanelWindow::resized, &overlay, &Overlay::relayout);
    auto* iconView = new FloatingIconView(overlay, std::move(sources));
    auto* icon = new PanelWindow(QStringLiteral("Floating icon"), iconView);
    icon->setAttribute(Qt::WA_TranslucentBackground);
    QObject::connect(icon, &PanelWindow::resized, &overlay, &Overlay::relayout);
    // The signals are connected before this, so a resize caused by attaching already reaches the
    // overlay, which takes ownership of both panels.
    overlay.attachPanels(std::make_unique<WidgetPanel>(dock), std::make_unique<WidgetPanel>(icon));
}

// Null when there is no panel, when it is of another kind, when its window is gone or when its
// content is another widget; callers have to check.
OverlayView* view(const Overlay& overlay)
{
    const auto* panel = dynamic_cast<const WidgetPanel*>(overlay.panel());
    return panel && panel->widget() ? qobject_cast<OverlayView*>(panel->widget()->content()) : nullptr;
}

FloatingIconView* icon(const Overlay& overlay)
{
    const auto* panel = dynamic_cast<const WidgetPanel*>(overlay.iconPanel());
    return panel && panel->widget() ? qobject_cast<FloatingIconView*>(panel->widget()->content()) : nullptr;
}

} // namespace gui::OverlayPanels
