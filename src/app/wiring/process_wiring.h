#pragma once
// The process-wide objects base/ leaves for the app to put together, and what the running app's
// services are made with (each `Deps::process()` and `Env::process()` of base/ and gui/ takes
// what was installed here): each concern's wiring in its own unit of src/app/wiring/, installed
// here in one go.
namespace wiring {

// Installs every assembly; the process entry calls it first, and so do the test executables
// that reach the process-wide objects, so they are made as the app makes them.
void installProcessWiring();

} // namespace wiring
