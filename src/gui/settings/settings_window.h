#pragma once
// The one settings window: made on the first open and kept for the life of the process;
// closing it only hides it. Opening it at a pane: set SettingsNav::shared().setPane first.
#include "base/settings/settings_sources.h"

#include <functional>

class QWidget;

namespace gui {
class SettingsView;
}

namespace SettingsWindow {

// Shows the window, or brings it forward unmoved; nothing without the application's snippet
// expander and Dock overlay.
void open();
// With given sources (tests); the first open decides the window's sources.
void open(const SettingsSources& sources);
QWidget* window();
gui::SettingsView* view();
// How the running application's sources are made: filled by the app's wiring
// (src/app/wiring/settings_sources_wiring.cpp).
std::function<SettingsSources()>& sourcesMaker();
// The running application's sources, as sourcesMaker() makes them.
SettingsSources processSources();

} // namespace SettingsWindow
