// The process-wide objects this executable's tests reach (the Telegram bridge behind the settings
// window's sources, the paste route) are made as the app makes them: the app's wiring is
// installed before any test runs, as the process entry installs it first.
#include "app/wiring/process_wiring.h"

namespace {
const bool processWired = [] {
    wiring::installProcessWiring();
    return true;
}();
} // namespace
