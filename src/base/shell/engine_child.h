#pragma once
// What every client of a long-lived child of the engine root asks for (the warm agent, the
// neural voice helper, the live session), and the app's answers when a client is built
// without them: the engine root, the engine's environment, the private temporary folder and
// the log. A client's Deps names these four members so.
#include "base/foundation/private_temp.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"

namespace Zephle {

template <typename Deps> void fillChildDeps(Deps& deps)
{
    if (!deps.root)
        deps.root = [] { return Zephle::root(); };
    if (!deps.environment)
        deps.environment = [] { return Zephle::engineEnv(); };
    if (!deps.tempFolder)
        deps.tempFolder = [] { return foundation::privateTempFolder(); };
    if (!deps.log)
        deps.log = [](const QString& line) { Log::line(line); };
}

} // namespace Zephle
