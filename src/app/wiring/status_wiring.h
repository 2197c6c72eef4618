#pragma once
// The live status card, made in the running app with the system's time and the thread pool.

namespace wiring {

// What the card and its window are made with in the running app (StatusModel::Deps::process(),
// StatusWindow::Env::process()): the window's sessions come from the history's engine list.
void installStatus();

} // namespace wiring
