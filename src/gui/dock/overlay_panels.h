#pragma once
// Builds the Dock overlay's two windows over a controller and hands them to it: the dock
// (its column) and the floating icon, each a non-activating floating tool window.
class Overlay;

namespace gui {

class OverlayView;

namespace OverlayPanels {
void make(Overlay& overlay);
// The dock's column of a controller whose panels were made here; null otherwise.
OverlayView* view(const Overlay& overlay);
} // namespace OverlayPanels

} // namespace gui
