#pragma once
// The data home, the settings and the location service of the running app.

struct StartupServices;

namespace wiring {

// The start's moveHome, migrateSettings and location hooks.
void shellStart(StartupServices& s);

} // namespace wiring
