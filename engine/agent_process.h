#pragma once
// The claude agent as a child of this engine process. It leads a process group of its own,
// so ending it ends the tools it started too, and it is killed by the system when the engine
// process that started it dies, however that happens (a kill -9 included): an agent's work
// counts only while its engine reads it, so none outlives its engine.
#include <QProcess>
#include <optional>

#include <sys/types.h>

namespace engine {

// Set before the start. `umask`, when given, is the agent's own (the user's).
void bindToEngine(QProcess& agent, std::optional<mode_t> umask = std::nullopt);
// Ends the agent and its group for good: end of input, up to `graceMs` to end by itself,
// then SIGTERM, then SIGKILL a second later.
void endAgent(QProcess& agent, int graceMs);
// SIGKILL to the agent's group at once (a time limit passed).
void killAgent(QProcess& agent);

} // namespace engine
