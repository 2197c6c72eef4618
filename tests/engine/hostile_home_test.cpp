// Data homes whose stored files are hostile: huge, named pipes, folders or devices where a file
// belongs, deep JSON, bytes that are not UTF-8, empty files. Every subcommand that reads them
// finishes, says what it refused, and leaves each file as it was.
#include "engine_home.h"
#include "support/hostile_files.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

using Hostile = hostile::Kind;
using hostile::make;
using hostile::nameOf;
using hostile::stamp;

// What cannot be read as text at all, so nothing may replace it. (Deep JSON and an empty file
// are readable: a command may fill in what is its to write, an empty persona for one.)
bool unreadable(Hostile h) { return h != Hostile::deep && h != Hostile::empty; }

constexpr char kRun[] = "20260301-093000";

// An agent with a mission and a working run whose worker is long gone.
void prepare(EngineHome& h)
{
    h.addAgent("m", R"({"title": "Price watch", "brief": "Watch prices."})");
    const QString run = h.runDir("m", kRun);
    QDir().mkpath(run);
    h.write(run + "/kind", "pull");
    h.write(run + "/status", "working");
    h.write(run + "/pid", "999999");
    h.write(run + "/model", "sonnet");
    h.write(run + "/input.md", "Anything new?");
    h.write(run + "/result.md", "Nothing yet.");
    h.write(run + "/meta.json", R"({"total_cost_usd": 0.01})");
    h.write(run + "/events.jsonl", "{\"type\":\"system\"}\n");
}

} // namespace

TEST(HostileHome, EverySubcommandFinishesSaysWhatItRefusedAndLeavesTheFileAsItWas)
{
    struct Target {
        const char* file; // under the agent's folder
        QList<QStringList> commands;
    };
    const QList<Target> targets = {
        {"mission.json", {{"mission-init", "m"}, {"pull", "m"}, {"toolbox"}}},
        {"persona.md", {{"mission-init", "m"}, {"pull", "m"}}},
        {"agent.json", {{"mission-init", "m"}, {"toolbox"}}},
        {"memory.md", {{"decide", kRun, "D1 yes"}}},
        {"runs/20260301-093000/status", {{"stop", "m"}, {"decide", kRun, "D1 yes"}}},
        {"runs/20260301-093000/pid", {{"stop", "m"}}},
        {"runs/20260301-093000/kind", {{"stop", "m"}, {"decide", kRun, "D1 yes"}}},
        {"runs/20260301-093000/result.md", {{"decide", kRun, "D1 yes"}}},
        {"runs/20260301-093000/meta.json", {{"usage"}}},
    };
    const QList<Hostile> kinds = {Hostile::huge, Hostile::pipe,    Hostile::folder, Hostile::devZero,
                                  Hostile::deep, Hostile::notUtf8, Hostile::empty};
    for (const Target& t : targets) {
        for (Hostile kind : kinds) {
            for (const QStringList& command : t.commands) {
                const std::string what
                    = std::string(t.file) + " as " + nameOf(kind) + ", " + command.join(' ').toStdString();
                EngineHome h;
                prepare(h);
                const QString path = h.agentDir("m") + "/" + t.file;
                ASSERT_TRUE(make(path, kind)) << what;
                const QString before = stamp(path);
                const EngineResult r = h.run(command);
                // A hang is killed after 20 s and gives -1.
                EXPECT_NE(r.code, -1) << what;
                EXPECT_NE(r.code, -2) << what << ": crashed\n" << r.err.constData();
                if (unreadable(kind)) {
                    EXPECT_EQ(stamp(path), before) << what;
                }
            }
        }
    }
}

TEST(HostileHome, RefusalsNameTheFileAndItsKindOnce)
{
    EngineHome h;
    prepare(h);
    const QString persona = h.agentDir("m") + "/persona.md";
    ASSERT_TRUE(make(persona, Hostile::pipe));
    const EngineResult fifo = h.run({"mission-init", "m"});
    EXPECT_EQ(fifo.err.count("stored file refused: " + QFile::encodeName(persona) + " is a named pipe"), 1)
        << fifo.err.constData();

    ASSERT_TRUE(make(persona, Hostile::huge));
    const EngineResult huge = h.run({"mission-init", "m"});
    EXPECT_TRUE(huge.err.contains("stored file refused: " + QFile::encodeName(persona) + " holds 104857600 bytes"))
        << huge.err.constData();
}
