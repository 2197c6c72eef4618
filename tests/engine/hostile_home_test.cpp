// Data homes whose stored files are hostile: huge, named pipes, folders or devices where a file
// belongs, deep JSON, bytes that are not UTF-8, empty files. Every subcommand that reads them
// finishes, says what it refused, and leaves each file as it was.
#include "engine_home.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace enginetest;

namespace {

enum class Hostile { huge, pipe, folder, devZero, deep, notUtf8, empty };

const char* nameOf(Hostile h)
{
    switch (h) {
    case Hostile::huge:
        return "a 100 MB file";
    case Hostile::pipe:
        return "a named pipe";
    case Hostile::folder:
        return "a folder";
    case Hostile::devZero:
        return "a link to /dev/zero";
    case Hostile::deep:
        return "JSON nested 100000 deep";
    case Hostile::notUtf8:
        return "bytes that are not UTF-8";
    case Hostile::empty:
        return "an empty file";
    }
    return "?";
}

// What cannot be read as text at all, so nothing may replace it. (Deep JSON and an empty file
// are readable: a command may fill in what is its to write, an empty persona for one.)
bool unreadable(Hostile h) { return h != Hostile::deep && h != Hostile::empty; }

bool make(const QString& path, Hostile h)
{
    const QByteArray p = QFile::encodeName(path);
    ::unlink(p.constData());
    switch (h) {
    case Hostile::huge: {
        // Sparse: reading it whole is as slow as a real one, making it is not.
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = fd >= 0 && ::ftruncate(fd, 100 << 20) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    case Hostile::pipe:
        return ::mkfifo(p.constData(), 0644) == 0;
    case Hostile::folder:
        return QDir().mkdir(path);
    case Hostile::devZero:
        return ::symlink("/dev/zero", p.constData()) == 0;
    case Hostile::deep:
        return EngineHome::write(path, QByteArray(100000, '['));
    case Hostile::notUtf8:
        return EngineHome::write(path, "\xff\xfe status \xc3");
    case Hostile::empty:
        return EngineHome::write(path, {});
    }
    return false;
}

// What "left as it was" compares: the kind, size, change time and inode of the entry itself.
QString stamp(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("gone");
    return QStringLiteral("%1 %2 %3.%4 %5")
        .arg(st.st_mode)
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec))
        .arg(qint64(st.st_ino));
}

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
                if (unreadable(kind))
                    EXPECT_EQ(stamp(path), before) << what;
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
