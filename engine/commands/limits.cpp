// limits
// A fresh reading of the plan's rate limits would come from the agent's own /usage, and this
// engine has no source it can take one from. So no reading is ever made up: nothing is appended to usage/limits.jsonl, and the command says so and
// exits 1. The usage report still carries the newest reading that file holds, when something
// else saved one.
#include "commands.h"

namespace engine {

int limitsCommand(const QStringList& args)
{
    Failure failure;
    if (!CommandLine::parse(QStringLiteral("limits"), args, 0, {}, {}, &failure))
        return refuse(failure);
    return refuse({1, QStringLiteral("no limits reading")});
}

} // namespace engine
