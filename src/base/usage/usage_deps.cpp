#include "base/usage/usage_deps.h"

#include "base/agents/claude_locator.h"
#include "base/shell/log.h"
#include "base/shell/zephle.h"
#include "platform/desktop.h"

UsageDeps UsageDeps::process()
{
    UsageDeps d;
    d.engine = [] { return Zephle::program(); };
    d.environment = [] { return Zephle::engineEnv(); };
    d.dataFile = [](const QString& name) { return Zephle::read(name); };
    d.defaults = &platform::Desktop::current().standardDefaults();
    d.log = [](const QString& line) { Log::line(line); };
    d.claudeFound = [] { return ClaudeLocator::find().has_value(); };
    return d;
}
