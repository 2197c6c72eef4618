#pragma once
// The common launch of the engine program for one piece of agent work (pull, stop, run,
// follow, board, the usage jobs ...): start it with an argument list, let it print where its
// run folder is and exit, then tell the caller which run it started. The process itself runs
// through foundation::ProcessRunner (drained pipes, a 64 KB cap on each, the time limit).
#include "base/foundation/process_runner.h"

#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace foundation {
class Scheduler;
}

// What callers of one-shot engine work rely on; tests of the callers put a fake in its place.
class Launcher {
public:
    using Started = std::function<void(std::optional<QString> runId)>;
    virtual ~Launcher() = default;

    // Starts the engine with exactly `args` and returns at once. `started` runs once, on the
    // GUI thread and never inside this call: with the run id when the engine exited 0 and
    // printed one, otherwise with none, also when the engine could not be started at all.
    // `tempFiles` are the files this launch owns (a screenshot, a context text): they are still
    // in place while `started` runs and deleted right after it, however the launch ended.
    virtual void launch(const QStringList& args, const QStringList& tempFiles, Started started) = 0;
};

class EngineLauncher final : public QObject, public Launcher {
    Q_OBJECT
public:
    struct Deps {
        // The engine root; without one every launch is refused rather than run from wherever
        // the app happens to be.
        std::optional<QString> root;
        // The environment of every launch (Zephle::engineEnv when unset), asked at each launch.
        std::function<QProcessEnvironment()> environment;
        // The `claude` agent handed on as ZEPHLE_CLAUDE when known; asked at each launch.
        std::function<std::optional<QString>()> claudePath;
        // Where launch temporaries live (foundation::privateTempFolder when unset). Only files
        // directly inside it are ever deleted.
        std::function<std::optional<QString>()> tempFolder;
        // One log line (Log::line when unset).
        std::function<void(const QString&)> log;
        // Runs after every engine process has ended and been logged: the store refreshes here
        // so a new or finished run shows at once.
        std::function<void()> ended;
        // For the time limit (Scheduler::main() when null).
        foundation::Scheduler* scheduler = nullptr;
        // One-shot work prints its run folder and exits at once; an engine still running after
        // this long is stopped, so no caller waits for ever.
        qint64 timeoutMs = 300'000;
    };

    explicit EngineLauncher(Deps deps, QObject* parent = nullptr);
    ~EngineLauncher() override;

    void launch(const QStringList& args, const QStringList& tempFiles, Started started) override;

    // Writes a temporary of this launcher's ("zephle-<kind>-<UUID>.<ext>", mode 0600) for the
    // caller to name in its arguments and hand back in `tempFiles`. None when it cannot.
    std::optional<QString> writeTemp(const QString& kind, const QString& ext, const QByteArray& bytes) const;

    // The program every launch runs: the root joined with the engine's path in it.
    std::optional<QString> program() const;
    // Engine processes started and not yet ended.
    int running() const { return static_cast<int>(runs_.size()); }

    // The run id in the engine's standard output: the first blank-separated word is the run
    // folder's path and the id its last component, without surrounding white space (so a
    // trailing line break never sticks to it). None when there is no such word.
    static std::optional<QString> runId(const QString& output);
    // "helper <subcommand> exit=<status>", with ": " and the first 200 characters of the
    // standard error when there is any.
    static QString exitLine(const QStringList& args, int status, const QString& stderrText);

private:
    struct Run;
    void finish(const std::shared_ptr<Run>& run, const foundation::ProcessRunner::Result& result);
    // Tells the caller and lets the launch's files go.
    void answer(const std::shared_ptr<Run>& run, const std::optional<QString>& id);
    void removeTemps(const QStringList& files) const;

    Deps deps_;
    std::set<std::shared_ptr<Run>> runs_;
    QString lastLimitsFailure_; // the exit line of the last limits check, when it failed
    // The context of every launch's process: going, it ends them all.
    std::unique_ptr<QObject> processes_ = std::make_unique<QObject>();
};
