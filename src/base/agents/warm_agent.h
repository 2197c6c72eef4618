#pragma once
// An engine process started ahead of need for one feature (the prompt enhancer's "enhance",
// the screen guide's "guide"), so that the feature's next request reaches a claude session
// that is already up. The process takes exactly one request line on its standard input and
// is spent after it; the next preparation starts a fresh one.
//
// The protocol: the engine prints "ready" when it can take a request; the app writes one
// JSON object ({"text", "image"?, "context"?}) and a line break; the engine prints the run
// folder's path followed by " working", and the run then lives in its folder like any other.
// To let a process go the app closes its standard input and forgets it.
//
// Every process keeps its own output buffer and its own waiting request, so an answer always
// goes back to the request that asked for it, also when the process was let go (a model
// change, a new session) before its run had started; a process that ends before its
// " working" line tells its request so, once. Processes let go are kept until they end, so
// each is reaped, and none outlives the application.
#include "base/agents/run_state.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace foundation {
class Clock;
class Scheduler;
} // namespace foundation

class WarmAgent final : public QObject {
    Q_OBJECT
public:
    using Started = std::function<void(std::optional<QString> runId)>;
    using ColdLaunch = std::function<void(const QStringList& args, const QStringList& tempFiles, Started started)>;

    struct Deps {
        // The engine root, asked at each preparation (Zephle::root when unset); none: no warm
        // process is ever started.
        std::function<std::optional<QString>()> root;
        // The environment of the warm process (Zephle::engineEnv, without ZEPHLE_CLAUDE).
        std::function<QProcessEnvironment()> environment;
        // The model argument the feature wants its process started with; none when unset.
        std::function<std::optional<QString>()> picked;
        // Where the request's picture and context go (foundation::privateTempFolder).
        std::function<std::optional<QString>()> tempFolder;
        // One log line (Log::line when unset).
        std::function<void(const QString&)> log;
        // The cold fallback: the common launcher (AgentStore::shared().zephle when unset).
        ColdLaunch coldLaunch;
        // An earlier run's state, for the session a follow-up resumes (RunState::read).
        std::function<std::optional<RunState>(const QString& agent, const QString& id)> readRun;
        foundation::Clock* clock = nullptr;         // the system clock when null
        foundation::Scheduler* scheduler = nullptr; // Scheduler::main() when null
    };

    WarmAgent(QString agent, Deps deps, QObject* parent = nullptr);
    // Lets every process go and ends those that do not end by themselves (see release()).
    ~WarmAgent() override;

    // The two shared instances, made on first use and kept for the life of the process; at
    // the application's end their processes are released.
    static WarmAgent& enhance();
    static WarmAgent& guide();
    // Installs the model pick of a shared instance's feature (the prompt enhancer's choice
    // for "enhance", the guide's choice with its fallback for "guide"). Until one is
    // installed the pick is none.
    static void setPicker(const QString& agent, std::function<std::optional<QString>()> picked);

    const QString& agent() const { return agent_; }
    // The model argument the process should be started with.
    std::optional<QString> picked() const;

    // Keeps a fitting process (running, unused, same session and model) or lets it go and
    // starts a fresh one. Failures are silent: the agent then stays idle and requests go cold.
    void prepare(const std::optional<QString>& resume = std::nullopt);

    // Hands one request to the ready process. False when it refuses (no ready, unused process
    // for this session and model): then nothing was written and `started` is not called.
    // Otherwise `started` hears the run id once the engine names its run folder, or none when
    // the process ends before that; the request's temporaries go just before.
    bool run(const QString& text, const std::optional<QByteArray>& png, const std::optional<QString>& context,
             const std::optional<QString>& resume, Started started);

    // A feature's request: warm when possible, else a cold launch. `follow` continues an
    // earlier run of the same agent; `model` overrides the feature's pick and always goes
    // cold. `started` runs at most once, on a later turn of the GUI thread's loop, with the
    // run id or none (none also when the engine cannot be started).
    static void start(WarmAgent& warm, const QString& text, const std::optional<QByteArray>& png,
                      const std::optional<QString>& context, const std::optional<QString>& follow,
                      const std::optional<QString>& model, Started started);

    // Lets the current process go: closes its standard input and forgets it. A run it already
    // carries goes on, and its " working" line still reaches its own request.
    void stop();

    // Ends every process of this agent, current and let go, for the application's end: each
    // gets end of input and up to `graceMs` to end by itself; one still running after that
    // (carrying a run) is terminated, so its run is marked interrupted, and killed if it
    // must be. Waiting requests are dropped without a call; their temporaries are deleted.
    void release(int graceMs = 2000);
    static void releaseShared();

    // State.
    bool ready() const { return ready_; }
    bool used() const { return used_; }
    // A process is set and running.
    bool running() const;
    qint64 processId() const;
    const std::optional<QString>& resume() const { return resume_; }
    const std::optional<QString>& model() const { return model_; }
    // Processes let go that have not ended yet.
    int lettingGo() const;

    // The run id in a " working" line: the first blank-separated word's last "/"-separated
    // part; none when either split gives nothing.
    static std::optional<QString> runIdOf(const QString& line);

private:
    struct Engine;
    void readOutput(Engine* engine);
    void take(Engine* engine, const QString& line);
    void ended(Engine* engine);
    void forget(Engine* engine);
    Engine* find(const Engine* engine) const;
    void removeTemps(const QStringList& files) const;

    QString agent_;
    Deps deps_;
    std::vector<std::unique_ptr<Engine>> engines_; // the current one and those let go
    Engine* current_ = nullptr;
    std::optional<QString> resume_;
    std::optional<QString> model_;
    bool ready_ = false;
    bool used_ = false;
};
