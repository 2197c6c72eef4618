#pragma once
// The agents' engine work over the store: questions, chats about a mission, follow-ups, stops,
// meetings and their decisions, mission drafts and the plug-in list, with the launch arguments
// they share. Agent work goes through the store's launcher and its answers come back as run
// folders the store's refresh publishes; the draft, the decision and the plug-in list are
// printed by the engine, so those three run here through the process runner and their output
// is read. What the work changes in the published state (the pending screenshot, the plug-ins)
// it hands to the store's writers.
#include "base/agents/agent.h"
#include "base/agents/conversation.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/run.h"
#include "base/agents/store_records.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class AgentStore;

class AgentEngine : public QObject {
    Q_OBJECT
public:
    using Started = Launcher::Started;
    using Draft = std::optional<QJsonObject>;
    using Plugin = agentstore::Plugin;

    struct Deps {
        // The environment of the engine processes run here (decision, draft, plug-ins);
        // Zephle::engineEnv when unset.
        std::function<QProcessEnvironment()> environment;
        // Where screenshots and contexts are written; foundation::privateTempFolder when
        // unset. It must be the launcher's, which deletes only files directly inside it.
        std::function<std::optional<QString>()> tempFolder;
        // Those processes are stopped after this long, so no caller waits for ever.
        qint64 directTimeoutMs = 300'000;
    };

    // Works over `store`, which outlives it; the process runner's time limits run on the
    // store's scheduler.
    explicit AgentEngine(AgentStore& store, QObject* parent = nullptr);
    AgentEngine(AgentStore& store, Deps deps, QObject* parent = nullptr);

    // The engine work of the process-wide store, made on first use and kept for the life of
    // the process.
    static AgentEngine& shared();

    AgentStore& store() const { return store_; }
    // Puts other hand-offs in place; work already under way keeps what it started with.
    void setDeps(Deps deps);

    // ---- launch arguments ----
    // "--image" and a fresh screenshot file when the store's pending screenshot is for this
    // agent (the one given, else the one whose run folder `dir` is: agents/<name>/runs/<id>);
    // the pending screenshot is then cleared. Empty otherwise, and when the file cannot be
    // written (the screenshot then stays pending). The file belongs to the launch: hand it in
    // `tempFiles`.
    QStringList imageArgs(const std::optional<Agent>& agent, const std::optional<QString>& dir);
    // "--model" and the feature's model when one is chosen, else nothing.
    static QStringList modelArgs(const QString& feature);
    // The settings "model.<feature>" and "effort.<feature>"; none when absent or empty.
    static std::optional<QString> model(const QString& feature);
    static std::optional<QString> effort(const QString& feature);

    // ---- work through the launcher ----
    // Asks an agent now; a screenshot pasted for it goes along.
    void ask(const Agent& agent, const QString& question);
    // Asks the assistant (else the first agent) about a screenshot; `started` hears the run id,
    // or none, also at once when there is no agent or the picture cannot be written.
    void ask(const QByteArray& png, const QString& question, Started started);
    // The agent such a question goes to now (the assistant, else the first agent); none without
    // agents. Its run is looked up under this name: run ids are unique only within an agent.
    std::optional<QString> screenshotAgent() const;
    // A chat turn about a mission, with its latest own reports as context.
    void chat(const Agent& agent, const QString& text);
    // Continues a conversation at its latest turn that has a session; nothing without one.
    void follow(const Conversation& conversation, const QString& text);
    // Stops the agent's working runs; the store refreshes when the engine is done.
    void stop(const Agent& agent);
    // Calls a meeting, unless one was called in the last minute or one is still working; false
    // (and `started` never called) when it was not called for that reason.
    bool board(const std::optional<QString>& circle, const QStringList& invite, const QString& agenda,
               Started started = {});
    // The newest meeting of the assistant, or none.
    std::optional<Run> lastBoard() const;
    // When the last meeting was called by this engine work, kept in memory only (the distant
    // past until then).
    QDateTime lastMeeting() const { return lastMeeting_; }

    // The chat pane's and the side chat's sends, each telling how its launch ended: `started`
    // hears the new run's id, or none when the engine started nothing. Each returns false, and
    // then never calls `started`, when it could not launch at all: a follow-up in a
    // conversation no turn of which has an engine session, a chat whose context file could not
    // be written. The composer then keeps the text.
    bool ask(const Agent& agent, const QString& question, Started started);
    bool chat(const Agent& agent, const QString& text, Started started);
    bool follow(const Conversation& conversation, const QString& text, Started started);

    // ---- work the engine prints ----
    // Records the user's answer to a meeting's decisions. `done` gets the engine's output when
    // it succeeded, else its error text (also when the engine could not be started at all).
    void decide(const QString& text, const Run& board, std::function<void(const QString&)> done);
    // Drafts a mission from a one-line goal; `done` gets the draft object, or none.
    void draftMission(const QString& goal, std::function<void(Draft)> done);
    // Lists the engine's plug-ins into the store's `plugins`; a failed load publishes the
    // empty list.
    void loadPlugins();

    // The context text of a chat about `agent`.
    QString chatContext(const Agent& agent) const;
    // How the engine's printed answers are read.
    static Draft parseDraft(const QByteArray& output);
    static QList<Plugin> parsePlugins(const QByteArray& output);

private:
    // Runs the engine with `args` outside the launcher, through the process runner; `ended`
    // gets whether it started, its exit status (-1 for a crash or a stop) and both outputs.
    void direct(const QStringList& args, const QProcessEnvironment& env, bool keepStderr,
                std::function<void(bool started, int status, const QByteArray& out, const QByteArray& err)> ended);
    std::optional<QString> writeTemp(const QString& kind, const QString& ext, const QByteArray& bytes) const;
    QProcessEnvironment environment() const;

    AgentStore& store_;
    Deps deps_;
    QDateTime lastMeeting_;
};
