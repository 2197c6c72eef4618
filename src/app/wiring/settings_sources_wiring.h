#pragma once
// What the settings window reads and calls in the running app: each pane's services, stores and
// actions, taken from the process's shared objects (SettingsSources), and what the live view of
// what the guide sees reads. Installed as SettingsWindow::sourcesMaker() by the process wiring.
#include "base/settings/guide_sees.h"
#include "base/settings/settings_sources.h"

namespace wiring {

SettingsSources settingsSources();
GuideSees::Deps guideSeesSources();

} // namespace wiring
