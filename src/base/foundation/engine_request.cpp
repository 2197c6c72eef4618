/*
 * Builds one runner request per call, asking both callbacks afresh; the program keeps its default
 * when the engine callback is unset or gives none.
 */
#include "base/foundation/engine_request.h"

namespace foundation {

ProcessRunner::Request EngineRequest::operator()(const QStringList& args, qsizetype outCap, qint64 timeLimitMs) const
{
    ProcessRunner::Request request;
    if (const auto program = engine ? engine() : std::nullopt)
        request.program = *program;
    request.args = args;
    if (environment)
        request.environment = environment();
    request.outCap = outCap;
    request.errCap = 0;
    request.timeLimitMs = timeLimitMs;
    return request;
}

} // namespace foundation
