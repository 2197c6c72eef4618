#pragma once
// Work handed away from the GUI thread: `work` runs elsewhere and then `done` runs on the GUI
// thread, on a later turn; `done` is dropped when `context` is gone by then. Models take one in
// their Deps so tests can hold the work and run it when they choose.
#include <QObject>
#include <functional>

namespace foundation {

using Offload = std::function<void(QObject* context, std::function<void()> work, std::function<void()> done)>;

// The global thread pool's, landed through a QFutureWatcher the context owns.
Offload poolOffload();

} // namespace foundation
