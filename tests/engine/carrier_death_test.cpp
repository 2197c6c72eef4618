// A process that carries a run killed outright (kill -9) in the middle of it: its agent ends
// with it, and the run, which nobody is left to finish, is settled as failed by the next one
// to read the agent's runs in flight. The same for each carrier: the live process of a
// conversation, a warm process, a detached worker.
#include "engine_home.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

using namespace enginetest;

namespace {

// The first line of `p`'s output for which `take` gives a run id; empty when none comes.
QString carrierRunId(QProcess& p, const std::function<QString(const QByteArray&)>& take)
{
    QString id;
    EngineHome::waitFor([&] {
        p.waitForReadyRead(50);
        while (id.isEmpty() && p.canReadLine())
            id = take(p.readLine());
        return !id.isEmpty() || p.state() == QProcess::NotRunning;
    });
    return id;
}

struct CarrierStart {
    std::unique_ptr<QProcess> process; // none for a detached worker
    QString id;
};

CarrierStart startLive(const EngineHome& h)
{
    CarrierStart c{std::make_unique<QProcess>(), {}};
    c.process->setProcessEnvironment(h.env());
    c.process->start(engineBinary, {"live", "chat", "--kind", "voice"});
    c.process->write(R"({"text": "Tell me a long story", "language": "en"})"
                     "\n");
    c.id = carrierRunId(*c.process, [](const QByteArray& line) {
        return QJsonDocument::fromJson(line).object().value("turn").toString();
    });
    return c;
}

CarrierStart startWarm(const EngineHome& h)
{
    CarrierStart c{std::make_unique<QProcess>(), {}};
    c.process->setProcessEnvironment(h.env());
    c.process->start(engineBinary, {"warm", "enhance"});
    c.process->write(R"({"text": "Make it better"})"
                     "\n");
    c.id = carrierRunId(*c.process, [](const QByteArray& line) {
        return line.endsWith(" working\n") ? QString::fromUtf8(line).section(' ', 0, 0).section('/', -1) : QString();
    });
    return c;
}

CarrierStart startWorker(const EngineHome& h) { return {nullptr, h.run({"run", "scout", "Look it up"}).runId()}; }

TEST(CarrierDeath, TheAgentEndsWithItsKilledCarrierAndTheNextReaderSettlesTheRun)
{
    const struct {
        const char* carrier;
        const char* agent;
        std::function<CarrierStart(const EngineHome&)> start;
    } cases[] = {
        {"live process", "chat", startLive},
        {"warm process", "enhance", startWarm},
        {"detached worker", "scout", startWorker},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.carrier);
        EngineHome h;
        h.addAgent("scout");
        h.useScript("hang");
        const CarrierStart started = c.start(h);
        ASSERT_FALSE(started.id.isEmpty());
        const QString dir = h.runDir(c.agent, started.id);
        ASSERT_TRUE(h.waitFor([&] { return h.read(dir + "/events.jsonl").contains("Still working"); }));
        ASSERT_FALSE(h.agentProcesses().isEmpty());
        bool ok = false;
        const qint64 carrier = h.read(dir + "/.carrier").split(' ').value(0).toLongLong(&ok);
        ASSERT_TRUE(ok && carrier > 0);

        ASSERT_EQ(::kill(pid_t(carrier), SIGKILL), 0);
        if (started.process) {
            ASSERT_TRUE(started.process->waitForFinished(10000));
        }
        EXPECT_TRUE(h.waitFor([&] { return h.agentProcesses().isEmpty(); })) << "the agent outlived its engine";
        EXPECT_EQ(h.read(dir + "/status"), "working") << "nobody has read it since";

        // The next look at the agent's runs in flight (here the stop a user asks for) ends it.
        const EngineResult stop = h.run({"stop", c.agent});
        EXPECT_EQ(stop.code, 0) << stop.err.constData();
        EXPECT_EQ(h.read(dir + "/status"), "error");
        EXPECT_EQ(h.read(dir + "/error_kind"), "carrier_gone");
        EXPECT_TRUE(h.read(dir + "/stderr.txt").endsWith("the process carrying the run ended before the run did\n"))
            << h.read(dir + "/stderr.txt").constData();
        EXPECT_TRUE(QJsonDocument::fromJson(h.read(dir + "/meta.json")).object().value("is_error").toBool());
        EXPECT_FALSE(QFileInfo::exists(h.agentDir(c.agent) + "/.live/" + started.id));
        EXPECT_FALSE(QFileInfo::exists(dir + "/stopped")) << "it had ended before the stop";
    }
}

TEST(CarrierDeath, ANewConversationSettlesTheTurnOfOneWhoseProcessWasKilled)
{
    EngineHome h;
    h.useScript("hang");
    const CarrierStart first = startLive(h);
    ASSERT_FALSE(first.id.isEmpty());
    const QString dir = h.runDir("chat", first.id);
    ASSERT_TRUE(h.waitFor([&] { return h.read(dir + "/events.jsonl").contains("Still working"); }));
    ::kill(pid_t(first.process->processId()), SIGKILL);
    ASSERT_TRUE(first.process->waitForFinished(10000));

    QProcess next;
    next.setProcessEnvironment(h.env());
    next.start(engineBinary, {"live", "chat", "--kind", "telegram"});
    next.closeWriteChannel();
    ASSERT_TRUE(next.waitForFinished(20000));
    EXPECT_EQ(next.exitCode(), 0);
    EXPECT_EQ(h.read(dir + "/status"), "error");
    EXPECT_TRUE(h.waitFor([&] { return h.agentProcesses().isEmpty(); }));
}

} // namespace
