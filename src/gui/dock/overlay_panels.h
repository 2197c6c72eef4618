#pragma once
// Builds the Dock overlay's two windows over a controller and hands them to it: the dock
// (its column) and the floating icon, each a non-activating floating tool window.
#include "gui/dock/dock_sources.h"

class Overlay;

namespace gui {

class FloatingIconView;
class OverlayView;

namespace OverlayPanels {
// The running application's: first the Escape monitor and the saved appearance, as the panels
// are the first windows made, then both panels over the process's sources.
void make(Overlay& overlay);
// Both panels over the given sources.
void make(Overlay& overlay, DockSources sources);
// The dock's column and the floating icon of a controller whose panels were made here; null
// otherwise.
OverlayView* view(const Overlay& overlay);
FloatingIconView* icon(const Overlay& overlay);
} // namespace OverlayPanels

} // namespace gui
