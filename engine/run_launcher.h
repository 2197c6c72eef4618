#pragma once
// Starting one-shot agent work: the run folder is made complete (kind, status "working", the
// copied files, input.md, then the worker's pid) before the command prints and returns; the
// agent itself runs in a detached worker process.
#include "claude_command.h"
#include "data_home.h"
#include "run_folder.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace engine {

// What the worker does, kept in the run folder as .job.json (mode 0600).
struct Job {
    QString workdir; // the agent's folder in the data home
    ClaudeCommand claude;
    std::optional<int> thinkingTokens;
    QString preamble;    // background before the context and the request
    bool hidden = false; // a hidden agent's run needs no minimum working time
    bool ownRun = false; // a mission's own pull: memory, watch state, pause marker
    bool watch = false;
    bool task = false;

    QJsonObject toJson() const;
    static std::optional<Job> fromJson(const QJsonObject& o);
    static std::optional<Job> load(const RunFolder& run);
};

struct RunRequest {
    QString agent;
    QString kind;
    QString input; // input.md, exactly as given
    std::optional<QString> satellite;
    std::optional<QString> batch; // the batch key; see batchIsSelf
    bool batchIsSelf = false;     // the first run of a team batch: its own id is the key
    bool heartbeat = false;
    std::optional<QString> imageFile;   // copied to input.png
    std::optional<QString> contextFile; // copied to context.md
    Job job;

    // The parts a later launch needs (the lead's run, made when its team has finished).
    QJsonObject toJson() const;
    static std::optional<RunRequest> fromJson(const QJsonObject& o);
};

// Makes the run folder and writes everything but pid and input.md. On failure nothing is left.
std::optional<RunFolder> prepareRun(const DataHome& home, const RunRequest& request, QString* error);
// Starts `zephle <mode> <dir>` detached, in a new session, with all three standard files on
// the null device. Gives its pid.
std::optional<qint64> startDetached(const QString& mode, const QString& dir);
// The last steps of a run this process carries itself (a warm or live process, a team's
// coordinator): the carrier's identity and pid, then input.md, after which the app lists the
// run.
bool finishStart(const RunFolder& run, qint64 pid, const QString& input);
// The last steps of a run a detached worker carries: input.md first, so the run is whole
// before its worker exists (a launcher killed from here on leaves a run that its worker
// finishes and the app lists), then the worker, then its identity and pid, which the worker
// also records itself. Gives the worker's pid; on failure the worker is ended.
std::optional<qint64> launchWorker(const RunFolder& run, const QString& mode, const QString& input);
// A worker's first step: the run is whole (its folder and input.md are there) and names this
// process as its carrier, as the launcher that may have died before doing so would have.
// False when the launch gave up on the run.
bool claimRun(const RunFolder& run);
// All of it, for one run carried by its own worker.
std::optional<RunFolder> startRun(const DataHome& home, const RunRequest& request, QString* error);

// Removes a run folder the launch could not complete, and its live entry.
void discardRun(const RunFolder& run);

} // namespace engine
