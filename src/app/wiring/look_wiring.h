#pragma once
// The running app's appearance: the user's light or dark choice over the desktop's own.

namespace wiring {

// What Appearance::shared() is made with in the running app: the standard defaults and the
// desktop's colour scheme, followed as it changes.
void installLook();

} // namespace wiring
