#pragma once
// A throwaway data home for running the real engine program against the scripted fake agent,
// which is installed as $HOME/.local/bin/claude the way tests of every launch expect it.
#include "support/test_paths.h"
#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <optional>

namespace enginetest {

inline const QString engineBinary = support::engineRoot("/bin/zephle");
inline const QString fakeDir = support::fixture("/fake_claude");

struct EngineResult {
    int code = -1;
    QByteArray out;
    QByteArray err;

    // The run id of a launch's "agents/<agent>/runs/<id> working\n" line, or empty.
    QString runId() const;
    // The agent named by that line, or empty.
    QString agent() const;
};

class EngineHome {
public:
    EngineHome();
    ~EngineHome(); // ends every worker this home started, so no test leaves processes behind

    QString home() const { return dir_.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString agentDir(const QString& agent) const { return dataHome() + "/agents/" + agent; }
    QString runDir(const QString& agent, const QString& id) const { return agentDir(agent) + "/runs/" + id; }
    QString scratch(const QString& name) const { return dir_.path() + "/" + name; }

    void useScript(const QString& name);          // a script of the fixtures
    void useScriptText(const QByteArray& script); // a script written for one test
    void setEnv(const QString& name, const QString& value) { env_.insert(name, value); }
    void removeFake();
    // Installs the scripted curl as $HOME/.local/bin/curl, answering addresses that start
    // with a route's prefix with the route's fixture file (under fake_claude/web).
    void useFakeCurl(const QList<std::pair<QString, QString>>& routes);
    // The argument lines of every curl call so far.
    QStringList curlCalls() const;

    void addAgent(const QString& name, const QByteArray& mission = {}, const QByteArray& agentJson = {});

    EngineResult run(const QStringList& args) const;
    // Later runs start the engine through this command line (strace and its options, say);
    // empty: the engine itself.
    void runThrough(const QStringList& wrapper) { wrapper_ = wrapper; }

    // What the fake agent received last: its arguments, working folder and message lines.
    QStringList claudeArgs() const;
    QString claudeCwd() const;
    QByteArray claudeStdin() const;

    static QByteArray read(const QString& path);
    static bool write(const QString& path, const QByteArray& data);
    // Polls `done` every 20 ms for at most `ms`; true once it held.
    static bool waitFor(const std::function<bool()>& done, int ms = 20000);
    // Waits until the run's status is no longer "working"; gives the final status.
    QString waitForEnd(const QString& agent, const QString& id) const;
    QStringList runIds(const QString& agent) const;

    const QProcessEnvironment& env() const { return env_; }

    // The live processes started from this home (workers, coordinators, warm processes, the
    // fake agent and its children): they all carry the home in their environment. Zombies
    // have ended and do not count.
    QList<qint64> liveProcesses() const;
    // Those of them that are the fake agent.
    QList<qint64> agentProcesses() const;

private:
    QTemporaryDir dir_;
    QProcessEnvironment env_;
    QStringList wrapper_;
};

// Whether the process `pgid` or any live member of its process group is alive.
bool groupAlive(qint64 pid);
// The value after `option` in `args`, if any.
std::optional<QString> optionValue(const QStringList& args, const QString& option);

} // namespace enginetest
