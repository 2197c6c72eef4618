// The real app over a data home whose stored files are hostile: each file of an agent and of its
// runs replaced by one kind of hostile entry at once. The app comes up, its store lists the
// other agent, its memory stays near an app over a sound home, it says what it refused, it
// quits on SIGTERM, and every hostile entry is left as it was.
#include "app/app_process.h"
#include "support/hostile_files.h"
#include "support/test_paths.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using Hostile = hostile::Kind;
using hostile::make;
using hostile::stamp;
using hostile::writeFile;

struct Kind {
    Hostile kind;
    const char* name;
    // Refused by the bounded reader, which says so in the log.
    bool refused;
};

const Kind kKinds[] = {
    {Hostile::huge, "huge", true},       {Hostile::pipe, "pipe", true},        {Hostile::folder, "folder", true},
    {Hostile::devZero, "devZero", true}, {Hostile::deep, "deep", false},       {Hostile::notUtf8, "notUtf8", false},
    {Hostile::empty, "empty", false},    {Hostile::linkOut, "linkOut", false},
};

// Everything the store reads of an agent and of a run.
const char* const kFiles[] = {"persona.md",       "mission.json",        "agent.json",       "runs/R/status",
                              "runs/R/kind",      "runs/R/model",        "runs/R/input.md",  "runs/R/result.md",
                              "runs/R/meta.json", "runs/R/events.jsonl", "runs/R/stderr.txt"};
constexpr char kRun[] = "20260301-093000";

// The resident size of a running process, in kB; -1 when it cannot be read.
qint64 residentKb(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QRegularExpression rss(QStringLiteral("VmRSS:\\s+(\\d+) kB"));
    const auto m = rss.match(QString::fromLatin1(f.readAll()));
    return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

// A sandbox with a sound agent "other" and an agent "m" with a mission and a finished run, all
// private to the user already (so the start's tightening of the home changes nothing).
struct HomeSandbox : AppSandbox {
    QString agents() const { return home() + "/.zephle/agents"; }
    bool fill()
    {
        bool ok = writeFile(agents() + "/other/persona.md", "# Other\n");
        ok &= writeFile(agents() + "/m/persona.md", "# M\n");
        ok &= writeFile(agents() + "/m/mission.json", R"({"title": "Price watch", "brief": "Watch prices."})");
        ok &= writeFile(agents() + "/m/agent.json", R"({"icon": "star"})");
        const QString run = agents() + "/m/runs/" + kRun;
        ok &= writeFile(run + "/kind", "pull");
        ok &= writeFile(run + "/status", "done");
        ok &= writeFile(run + "/model", "sonnet");
        ok &= writeFile(run + "/input.md", "Anything new?");
        ok &= writeFile(run + "/result.md", "Nothing yet.");
        ok &= writeFile(run + "/meta.json", R"({"total_cost_usd": 0.01})");
        ok &= writeFile(run + "/events.jsonl", "{\"type\":\"system\"}\n");
        ok &= writeFile(run + "/stderr.txt", "");
        for (const QString& d :
             {home(), home() + "/.zephle", agents(), agents() + "/m", agents() + "/other", agents() + "/m/runs", run})
            ok &= QFile::setPermissions(d, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return ok;
    }
    std::unique_ptr<QProcess> launch() const
    {
        QProcessEnvironment e = env();
        e.insert("ZEPHLE_ROOT", support::engineRoot());
        return start({}, e);
    }
    // The app's resident size once its store has published.
    qint64 residentOnceRunning(QProcess& app) const
    {
        if (!waitForLog("agents: store running, ", 1, 60000))
            return -1;
        // A moment for the first refresh to settle.
        QThread::msleep(500);
        return residentKb(app.processId());
    }
};

class HostileHomeStart : public testing::TestWithParam<Kind> {};

} // namespace

TEST_P(HostileHomeStart, TheAppComesUpSaysWhatItRefusedQuitsAndLeavesEveryFile)
{
    const Kind k = GetParam();

    // The same app over a sound home, for its memory.
    HomeSandbox sound;
    ASSERT_TRUE(sound.fill());
    qint64 idleKb = -1;
    {
        auto app = sound.launch();
        idleKb = sound.residentOnceRunning(*app);
        EXPECT_EQ(AppSandbox::stop(*app), 0);
    }
    ASSERT_GT(idleKb, 0) << sound.log().constData();

    HomeSandbox box;
    ASSERT_TRUE(box.fill());
    const QString outside = box.dir.path() + "/outside.txt";
    ASSERT_TRUE(writeFile(outside, "a file of the user's outside the data home\n"));
    QMap<QString, QString> before;
    for (const char* f : kFiles) {
        const QString path
            = box.agents() + "/m/" + QString::fromLatin1(f).replace("runs/R/", QString("runs/") + kRun + "/");
        ASSERT_TRUE(make(path, k.kind, outside)) << f;
        before.insert(path, stamp(path));
    }
    const QString outsideBefore = stamp(outside);

    auto app = box.launch();
    const qint64 hostileKb = box.residentOnceRunning(*app);
    const QString log = QString::fromUtf8(box.log());
    ASSERT_GT(hostileKb, 0) << "the store never published\n" << log.toStdString();
    // The sound agent is listed whatever its neighbour holds.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("agents: store running, [1-9]\\d* agents")).match(log).hasMatch())
        << log.toStdString();
    EXPECT_LT(hostileKb - idleKb, 100 * 1024) << "resident " << hostileKb << " kB against " << idleKb << " kB";
    // The first refusal of an agent's file ends the reading of that agent (the store's own test
    // takes the files one at a time), so one line naming the agent's folder is what to expect.
    if (k.refused) {
        EXPECT_TRUE(log.contains("stored file refused: " + box.agents() + "/m/")) << log.toStdString();
    }
    EXPECT_EQ(AppSandbox::stop(*app), 0) << box.log().constData();

    for (auto it = before.constBegin(); it != before.constEnd(); ++it)
        EXPECT_EQ(stamp(it.key()), it.value()) << it.key().toStdString();
    EXPECT_EQ(stamp(outside), outsideBefore);
}

INSTANTIATE_TEST_SUITE_P(Kinds, HostileHomeStart, testing::ValuesIn(kKinds),
                         [](const testing::TestParamInfo<Kind>& test) { return std::string(test.param.name); });
