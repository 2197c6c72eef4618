/*
 * Gets the process's UsageDeps from the wiring by its name.
 */
#include "base/usage/usage_deps.h"

#include "base/foundation/wired.h"

UsageDeps UsageDeps::process() { return wired::make<UsageDeps>("UsageDeps"); }
