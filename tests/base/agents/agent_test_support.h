/*
 * Lets a test play both the disk and the world around an AgentStore. Rig writes persona and run
 * folders below its temporary home, and deps() wires that home, a manual clock and the recording
 * fakes into the store. The store reads the folders and hands work to the fakes, and the test then
 * checks what they recorded. The wiring holds pointers to the rig's members and lambdas over the
 * rig itself, so a rig must outlive its store. The process helpers find leftovers through the
 * Linux /proc tree.
 */
#pragma once
// Shared pieces of the agents tests: data homes in temporary folders, run folders written
// file by file, and a store built over a manual clock with fake hand-off receivers.
#include "base/agents/agent_store.h"
#include "base/foundation/clock.h"
#include "base/shell/zephle.h"
#include "support/files.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace agenttest {

// ASSERT_TRUE needs a void function and leaves only this helper, so after a failed open the
// calling test runs on with a recorded failure.
inline void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << qPrintable(path);
    f.write(bytes);
}

inline QString fixtureHome(const QString& name) { return support::fixture("/homes/") + name; }

using support::copyTree;

using Files = QMap<QString, QByteArray>;

// Records instead of speaking; autoSpeak() answers with whatever the test put in `on`.
struct FakeSpeaker final : AgentStore::Speaker {
    bool on = true;
    QList<std::pair<QString, QString>> spoken; // (text, run id)
    bool autoSpeak() const override { return on; }
    void speak(const QString& text, const QString& id) override { spoken.append({text, id}); }
};

// Keeps one inner list per runsEnded() call, so a test can tell runs reported together from runs
// reported one by one; endedIds() flattens them in order of arrival as "agent/id".
struct FakeReporter final : AgentStore::Reporter {
    QSet<QString> awaited;
    QList<QList<AgentStore::Ended>> batches;
    bool awaits(const QString& id) const override { return awaited.contains(id); }
    void runsEnded(const QList<AgentStore::Ended>& ended) override { batches.append(ended); }
    QStringList endedIds() const
    {
        QStringList ids;
        for (const auto& b : batches)
            for (const auto& e : b)
                ids.append(e.agent + u'/' + e.run.id);
        return ids;
    }
};

// Starts nothing and leaves the temporaries on disk, so a test can still read them. It keeps
// `started`, which the test calls itself to play the engine's answer.
struct FakeLauncher final : Launcher {
    struct Call {
        QStringList args;
        QStringList temps;
        Started started;
    };
    QList<Call> calls;
    void launch(const QStringList& args, const QStringList& temps, Started started) override
    {
        calls.append({args, temps, std::move(started)});
    }
};

// What still runs from `dataHome` (the engines, workers and fake agents all carry the data
// home in their environment) and whose command line holds `word`; zombies have ended.
inline QList<qint64> processesOf(const QString& dataHome, const QByteArray& word = {})
{
    // Entries in environ end with a NUL; including it keeps a home of /tmp/a from matching a
    // process of /tmp/ab.
    const QByteArray mark = "ZEPHLE_HOME=" + QFile::encodeName(dataHome) + '\0';
    // A process may vanish between listing and reading. Its file then reads as empty, holds no
    // mark, and the process is skipped.
    const auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    QList<qint64> out;
    QDirIterator procs("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (procs.hasNext()) {
        const QString d = procs.next();
        // Entries that are no number, such as "self", convert to 0 and are dropped below.
        const qint64 pid = QFileInfo(d).fileName().toLongLong();
        if (pid <= 0 || !read(d + "/environ").contains(mark) || !read(d + "/cmdline").contains(word))
            continue;
        const QByteArray stat = read(d + "/stat");
        // The command name in parentheses may itself hold a ')', so the last one counts. In "42
        // (a) b) Z 1" it is at index 8, and the state letter two further on is Z.
        const qsizetype close = stat.lastIndexOf(')');
        if (close > 0 && close + 2 < stat.size() && stat.at(close + 2) != 'Z' && stat.at(close + 2) != 'X')
            out << pid;
    }
    return out;
}

// Kills whatever still runs from `dataHome`, after a test that failed early.
inline void killProcessesOf(const QString& dataHome)
{
    for (const qint64 pid : processesOf(dataHome))
        ::kill(pid_t(pid), SIGKILL);
}

// The app's engine environment over a throwaway HOME, with the fake claude playing `script`.
inline QProcessEnvironment engineEnvironment(const QString& userHome, const QString& script, const QString& dataHome)
{
    QProcessEnvironment base;
    const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
    for (const QString& k : sys.keys())
        if (!k.startsWith(QLatin1String("ZEPHLE_")) && !k.startsWith(QLatin1String("FAKE_CLAUDE")))
            base.insert(k, sys.value(k));
    // Set after the copy loop, which would otherwise put the real HOME back.
    base.insert("HOME", userHome);
    base.insert("FAKE_CLAUDE_SCRIPT", script);
    return Zephle::engineEnvFrom(base, QStringLiteral("/usr/bin:/bin"), dataHome);
}

// A data home in a temporary folder and everything a store needs to run over it by hand.
struct Rig {
    QTemporaryDir dir;
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    // Takes the clock above, so it must stay declared after it.
    foundation::ManualScheduler scheduler{clock};
    FakeSpeaker speaker;
    FakeReporter reporter;
    FakeLauncher launcher;
    QStringList logs;
    // Keyed by process id; the probe in deps() reports an id missing here as not running.
    QHash<qint64, AgentStore::ProcessInfo> processes; // the live ones
    bool missionsOn = true;
    std::optional<QString> root;
    Flavor flavor = Flavor::hobbet;
    int ticks = 0;

    QString home() const { return dir.path() + QStringLiteral("/home/agents"); }
    QString modeFile() const { return dir.path() + QStringLiteral("/home/mode"); }
    QString runDir(const QString& agent, const QString& id) const { return home() + u'/' + agent + "/runs/" + id; }

    void agent(const QString& name, const QByteArray& persona = "# Agent\n", const Files& more = {})
    {
        write(home() + u'/' + name + "/persona.md", persona);
        for (auto it = more.begin(); it != more.end(); ++it)
            write(home() + u'/' + name + u'/' + it.key(), it.value());
    }
    // A run folder; input.md is written last, as the engine does.
    QString run(const QString& agent, const QString& id, Files files)
    {
        const QString d = runDir(agent, id);
        // Makes the folder even when `files` is empty. Calling run() again for the same id
        // rewrites just the files named.
        QDir().mkpath(d);
        // Taken out of the map first, because the loop goes in key order and would write input.md
        // before kind and status.
        const std::optional<QByteArray> input
            = files.contains("input.md") ? std::optional(files.take("input.md")) : std::nullopt;
        for (auto it = files.begin(); it != files.end(); ++it)
            write(d + u'/' + it.key(), it.value());
        if (input)
            write(d + "/input.md", *input);
        return d;
    }
    void file(const QString& relative, const QByteArray& bytes) { write(home() + u'/' + relative, bytes); }

    AgentStore::Deps deps()
    {
        // Home, mode file and flavor are fixed at this moment, so set `flavor` before the call.
        // The lambdas look at the rig on each call, so `root`, `missionsOn` and `processes` can
        // change under a running store.
        AgentStore::Deps d;
        d.home = home();
        d.engineRoot = [this] { return root; };
        d.modeFile = modeFile();
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.launcher = &launcher;
        d.speaker = &speaker;
        d.reporter = &reporter;
        d.flavor = flavor;
        d.featureOn = [this](Feature f) { return f != Feature::missions || missionsOn; };
        d.personaName = [] { return QStringLiteral("Pim"); };
        d.log = [this](const QString& line) { logs.append(line); };
        d.findClaude = [] { return std::optional<QString>(); };
        d.probe = [this](qint64 pid) -> std::optional<AgentStore::ProcessInfo> {
            const auto it = processes.constFind(pid);
            if (it == processes.constEnd())
                return std::nullopt;
            return *it;
        };
        // Only counts the request; a test that wants the store to look again calls refresh()
        // itself.
        d.scheduleTick = [this](AgentStore&) { ++ticks; };
        return d;
    }
    std::unique_ptr<AgentStore> make() { return std::make_unique<AgentStore>(deps()); }
};

inline QStringList names(const QList<Agent>& agents)
{
    QStringList n;
    for (const Agent& a : agents)
        n.append(a.name);
    return n;
}

// Keeps the order of the runs, so comparing with a list also checks how they are sorted.
inline QStringList ids(const QList<Run>& runs)
{
    QStringList n;
    for (const Run& r : runs)
        n.append(r.id);
    return n;
}

} // namespace agenttest
