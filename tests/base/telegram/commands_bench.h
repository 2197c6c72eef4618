#pragma once
// The Telegram bench with the bridge's commands and briefs over a real agent store whose
// launcher runs the real engine program, and the scripted fake agent in the user's home. Every
// engine command line the store launches is recorded, with the context file it names as it
// was at the launch (the launcher deletes it once the engine has exited).
#include "base/agents/agent_engine.h"
#include "base/agents/agent_store.h"
#include "base/agents/agent_test_support.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "base/telegram/inbox_bench.h"
#include "base/telegram/telegram_briefs.h"
#include "base/telegram/telegram_commands.h"
#include "base/telegram/telegram_missions.h"
#include "support/files.h"
#include "support/qt_printers.h"
#include "support/test_paths.h"

#include <QDateTime>
#include <QProcessEnvironment>

namespace support {

struct RecordingLauncher final : Launcher {
    Launcher* real = nullptr;
    QList<QStringList> args;
    QStringList contexts; // the text of each launch's context file, empty without one
    void launch(const QStringList& a, const QStringList& temps, Started started) override
    {
        args.append(a);
        const qsizetype at = a.indexOf(QStringLiteral("--context"));
        contexts.append(at >= 0 && at + 1 < a.size() ? QString::fromUtf8(readAll(a.at(at + 1))) : QString());
        real->launch(a, temps, std::move(started));
    }
};

struct CommandsBench : InboxBench {
    QString agents = home + "/agents";
    QString userHome = dir.filePath("user");
    QString temp = dir.filePath("launches");
    QProcessEnvironment env;
    QStringList storeLog;
    RecordingLauncher recording;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> engine;
    std::unique_ptr<TelegramBriefs> briefer;
    std::unique_ptr<TelegramCommands> commands;
    bool contextWritable = true; // false: the temporary folder cannot be had
    bool callsOn = true;
    bool callsAllowed = true;
    std::optional<QString> link;
    QString linkMessage = QStringLiteral("Tailscale isn't running on this Mac.");

    static inline const QByteArray owned = R"({"token":"4242:SECRET-token","owner":5,"chat":5,"session":"s-1"})";

    // `engineRoot` none: a store whose launches all fail, as with no engine installed. `file` is
    // telegram.json as the bridge finds it.
    explicit CommandsBench(qint64 startMs = QDateTime::currentMSecsSinceEpoch(),
                           std::optional<QString> engineRoot = support::engineRoot(), const QByteArray& file = owned)
        : InboxBench(file, startMs)
    {
        QDir().mkpath(agents);
        QDir().mkpath(userHome + "/.local/bin");
        foundation::ensurePrivateFolder(temp);
        const QString fake = userHome + "/.local/bin/claude";
        QFile::copy(support::fixture("/fake_claude/fake_claude"), fake);
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env = agenttest::engineEnvironment(userHome, dir.filePath("script"), home);
        script("text Three new posts.\nresult\n");

        EngineLauncher::Deps l;
        l.root = engineRoot;
        l.environment = [this] { return env; };
        l.claudePath = [fake] { return std::optional<QString>(fake); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { storeLog.append(line); };
        l.ended = [this] {
            if (store)
                store->refresh();
        };
        l.scheduler = &scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));
        recording.real = launcher.get();

        // Reports over the real store, arming the real brief.
        TelegramReports::Deps r;
        r.telegram = telegram.get();
        r.inbox = inbox.get();
        r.label = [this](const QString& agent) {
            const auto a = store->agentNamed(agent);
            return a ? telegram_missions::displayName(*a, persona) : AgentStore::capitalized(agent);
        };
        r.scheduleBrief = [this] {
            ++InboxBench::briefs;
            briefer->scheduleBrief();
        };
        r.log = [this](const QString& line) { logged.append(line); };
        reports = std::make_unique<TelegramReports>(std::move(r));
    }
    ~CommandsBench() { agenttest::killProcessesOf(home); }

    void script(const QByteArray& text) { agenttest::write(dir.filePath("script"), text); }

    // A mission folder; `mission` is its mission.json.
    void mission(const QString& name, const QByteArray& mission, const agenttest::Files& more = {})
    {
        agenttest::write(agents + "/" + name + "/persona.md", "# " + name.toUtf8() + "\n");
        agenttest::write(agents + "/" + name + "/mission.json", mission);
        for (auto it = more.begin(); it != more.end(); ++it)
            agenttest::write(agents + "/" + name + "/" + it.key(), it.value());
    }
    // A finished run folder as the engine leaves it; input.md last.
    void run(const QString& agent, const QString& id, agenttest::Files files)
    {
        const QString d = agents + "/" + agent + "/runs/" + id;
        files.insert("input.md", "Go.");
        for (auto it = files.begin(); it != files.end(); ++it)
            if (it.key() != "input.md")
                agenttest::write(d + "/" + it.key(), it.value());
        agenttest::write(d + "/input.md", files.value("input.md"));
    }
    // A run id `secondsAgo` before the bench's clock, as the engine names runs.
    QString idAgo(qint64 secondsAgo) const
    {
        return QDateTime::fromMSecsSinceEpoch(clock.nowMs() - secondsAgo * 1000).toString("yyyyMMdd-HHmmss");
    }

    // The store's first read on a worker, as the application's is.
    bool firstReadOffThread = false;
    // Builds the store over the home as it is now, and the commands over it.
    void open()
    {
        AgentStore::Deps d;
        d.home = agents;
        d.engineRoot = [] { return std::optional<QString>(support::engineRoot()); };
        d.modeFile = home + "/mode";
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.launcher = &recording;
        d.reporter = reports.get();
        d.flavor = Flavor::hobbet;
        d.featureOn = [](Feature) { return true; };
        d.personaName = [this] { return persona; };
        d.log = [this](const QString& line) { storeLog.append(line); };
        d.findClaude = [] { return std::optional<QString>(); };
        d.readFirstOffThread = firstReadOffThread;
        store = std::make_unique<AgentStore>(std::move(d));
        AgentEngine::Deps a;
        a.environment = [this] { return env; };
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        engine = std::make_unique<AgentEngine>(*store, a);

        TelegramBriefs::Deps b;
        b.store = [this]() -> AgentStore& { return *store; };
        b.inbox = inbox.get();
        b.clock = &clock;
        b.scheduler = &scheduler;
        b.persona = [this] { return persona; };
        b.tempFolder = [this] { return contextWritable ? std::optional<QString>(temp) : std::nullopt; };
        b.modelArgs = [] { return AgentEngine::modelArgs(QStringLiteral("agents")); };
        b.log = [this](const QString& line) { logged.append(line); };
        briefer = std::make_unique<TelegramBriefs>(std::move(b));

        TelegramCommands::Deps c;
        c.telegram = telegram.get();
        c.inbox = inbox.get();
        c.briefs = briefer.get();
        c.store = [this]() -> AgentStore& { return *store; };
        c.engine = [this]() -> AgentEngine& { return *engine; };
        c.clock = &clock;
        c.appName = QStringLiteral("Zephle");
        c.callsOn = [this] { return callsOn; };
        c.callsAllowed = [this] { return callsAllowed; };
        c.callLink = [this](std::function<void(std::optional<QString>, QString)> done) { done(link, linkMessage); };
        c.tempFolder = [this] { return contextWritable ? std::optional<QString>(temp) : std::nullopt; };
        c.modelArgs = [] { return AgentEngine::modelArgs(QStringLiteral("agents")); };
        c.log = [this](const QString& line) { logged.append(line); };
        commands = std::make_unique<TelegramCommands>(std::move(c));
        inbox->setCommand(
            [this](const QString& text, std::function<void(bool)> done) { commands->command(text, std::move(done)); });
    }

    // The owner's private message, handled.
    void say(const QString& text) { deliver(privateMessage(5, {{"text", text}})); }
    QStringList replies() const { return sentTo(5); }
    // The engine command lines, the value after "--context" written "<context>".
    QList<QStringList> launches() const
    {
        QList<QStringList> out = recording.args;
        for (QStringList& a : out) {
            const qsizetype at = a.indexOf(QStringLiteral("--context"));
            if (at >= 0 && at + 1 < a.size())
                a[at + 1] = QStringLiteral("<context>");
        }
        return out;
    }
    // The run folder of the store's newest run of `agent`, read afresh.
    std::optional<Run> newest(const QString& agent)
    {
        store->refresh();
        const auto agentRuns = store->runs().value(agent);
        return agentRuns.isEmpty() ? std::nullopt : std::optional(agentRuns.first());
    }
    bool finished(const QString& agent)
    {
        const auto r = newest(agent);
        return r && r->status != QLatin1String("working");
    }
};

} // namespace support

using support::CommandsBench;
