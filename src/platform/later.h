#pragma once

#include <functional>

namespace platform {

// Completions never run inside the call that asked: they come on the next turn of the event loop,
// as the platform's own callbacks arrive; at once when no event loop exists.
void later(std::function<void()> fn);

} // namespace platform
