#pragma once
// How the models that ask the engine program build its runs: the program asked afresh at each
// run (none without an engine root, so the runner answers that nothing started and every
// caller still hears back), the engine's environment, standard output kept up to a cap,
// standard error dropped unread, and a time limit.
#include "base/foundation/process_runner.h"

#include <functional>

namespace foundation {

struct EngineRequest {
    std::function<std::optional<QString>()> engine;
    std::function<QProcessEnvironment()> environment;

    ProcessRunner::Request operator()(const QStringList& args, qsizetype outCap, qint64 timeLimitMs) const;
};

} // namespace foundation
