#include "base/usage/usage_deps.h"

#include "base/shell/wired.h"

UsageDeps UsageDeps::process() { return wired::make<UsageDeps>("UsageDeps"); }
