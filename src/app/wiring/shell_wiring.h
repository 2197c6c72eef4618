#pragma once
// The data home, the settings, the feature gate, the location service and the persona's window of
// the running app.

struct StartupServices;

namespace wiring {

// What the feature gate, the location service, the calendar and Mail access and the persona's
// window are made with in the running app (Features::shared(), Location::Deps::process(),
// MacAccess::Deps::process(), MarloPage::Env::process()), and the log that names a maker nothing
// installed.
void installShell();

// The start's moveHome, migrateSettings and location hooks.
void shellStart(StartupServices& s);

} // namespace wiring
