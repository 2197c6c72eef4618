/*
 * Wires a bridge together for one test, feeds it updates and lets the test read back what came
 * out. The constructor builds the parts in the order their raw pointers need, then closes the
 * loops with callbacks, since inbox, turns, drafts and telegram call one another. Those callbacks
 * look up the members when they run, so some name parts that are built later. A test calls start
 * once, pushes updates with deliver, and checks the result through the sent messages, the log
 * lines and the files the fake claude leaves. The destructor takes the parts down in an order of
 * its own.
 */
#pragma once
// The whole bridge over the fake Bot API and the real engine: the incoming side, the turn loop
// on a live engine session, reply drafts through the engine's launcher, and the reports of
// finished runs, all over one throwaway data home where the fake claude answers by script.
#include "base/agents/engine_launcher.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/private_temp.h"
#include "base/speech/voice.h"
#include "base/telegram/inbox_bench.h"
#include "base/telegram/telegram_bench.h"
#include "base/telegram/telegram_drafts.h"
#include "base/telegram/telegram_inbox.h"
#include "base/telegram/telegram_owed.h"
#include "base/telegram/telegram_reports.h"
#include "base/telegram/telegram_turns.h"

#include "../agents/agent_test_support.h"

#include <QJsonDocument>

namespace support {

struct TurnsBench : TelegramBench {
    QString user = dir.filePath("user");
    // Members initialise in the order they are declared, so user must stay above claude; dir comes
    // from the base and is ready before both.
    QString claude = user + "/.local/bin/claude";
    QString script = dir.filePath("script");
    QString gate = dir.filePath("gate");
    QString claudeArgs = dir.filePath("claude-args");
    QString temp = dir.filePath("private");
    QString photos = dir.filePath("photos");
    std::optional<QString> heard; // what a voice note says to the recogniser
    QStringList voiced;           // answers handed to the voice reply
    agenttest::FakeSpeaker speaker;
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<TelegramInbox> inbox;
    std::unique_ptr<TelegramReports> reports;
    std::unique_ptr<TelegramTurns> turns;
    std::unique_ptr<TelegramDrafts> drafts;
    // A closed session reports its end after the bench has gone: its log lines are dropped then.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    // The file is written before Telegram is built, so a test that passes other JSON starts from
    // that state. The default's owner and chat are both 5, the sender that text() uses unless told
    // otherwise.
    explicit TurnsBench(const QByteArray& file = R"({"token":"4242:SECRET-token","owner":5,"chat":5})")
    {
        QDir().mkpath(home + "/agents");
        // QFile::copy creates no folders, so the fake's folder has to exist before the copy.
        QDir().mkpath(QFileInfo(claude).path());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        // A copy takes over the mode of its source; this makes sure the owner can run it.
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        foundation::ensurePrivateFolder(temp);
        writeScript("numbered Answer\nresult\n");
        writeFile(file);
        telegram = std::make_unique<Telegram>(deps());

        EngineLauncher::Deps l;
        l.root = support::engineRoot();
        l.environment = [this] { return environment(); };
        l.claudePath = [this] { return std::optional<QString>(claude); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logged.append(line); };
        // store is built further down. The lambda reads the member when a run ends, so no run may
        // end before store is set.
        l.ended = [this] { store->refresh(); };
        l.scheduler = &scheduler;
        launcher = std::make_unique<EngineLauncher>(std::move(l));
        AgentStore::Deps s;
        s.home = home + "/agents";
        s.engineRoot = [] { return std::optional<QString>(support::engineRoot()); };
        s.modeFile = home + "/mode";
        s.clock = &clock;
        s.scheduler = &scheduler;
        s.launcher = launcher.get();
        s.speaker = &speaker;
        s.flavor = Flavor::hobbet;
        s.featureOn = [](Feature) { return true; };
        s.personaName = [] { return QStringLiteral("Marlo"); };
        s.log = [this](const QString& line) { logged.append(line); };
        s.findClaude = [this] { return std::optional<QString>(claude); };
        store = std::make_unique<AgentStore>(std::move(s));

        TelegramInbox::Deps d = inboxDeps(*this, photos);
        // Answers within the call itself, with what heard holds at that moment; while heard is
        // unset the inbox gets nullopt instead of words.
        d.transcribe = [this](const QString&, std::function<void(std::optional<QString>)> done) { done(heard); };
        inbox = std::make_unique<TelegramInbox>(std::move(d));

        TelegramReports::Deps r;
        r.telegram = telegram.get();
        r.inbox = inbox.get();
        r.label = [](const QString& agent) { return AgentStore::capitalized(agent); };
        r.log = [this](const QString& line) { logged.append(line); };
        reports = std::make_unique<TelegramReports>(std::move(r));
        // The store gets a plain pointer, so reports has to outlive it; the destructor resets
        // store first.
        store->setReporter(reports.get());

        TelegramTurns::Deps t;
        t.telegram = telegram.get();
        t.inbox = inbox.get();
        t.scheduler = &scheduler;
        t.live.root = [] { return std::optional<QString>(support::engineRoot()); };
        t.live.environment = [this] { return environment(); };
        t.live.tempFolder = [this] { return std::optional<QString>(temp); };
        // The lambda holds its own copy of the shared flag, so the flag can still be read once the
        // bench is gone, and this is touched only while it is true.
        t.live.log = [this, alive = alive](const QString& line) {
            if (*alive)
                logged.append(line);
        };
        t.store = store.get();
        t.missions = [this] { return store->allMissions(); };
        t.personaName = [] { return QStringLiteral("Marlo"); };
        t.appName = QStringLiteral("Zephle");
        t.log = [this](const QString& line) { logged.append(line); };
        turns = std::make_unique<TelegramTurns>(std::move(t));
        // Calling done at once stands for a voice reply that has finished, so no sound is needed
        // and the answer is kept for the test.
        turns->setVoiceReply([this](const QString& answer, std::function<void()> done) {
            voiced.append(answer);
            done();
        });

        TelegramDrafts::Deps g;
        g.telegram = telegram.get();
        g.inbox = inbox.get();
        g.launch = [this](const QStringList& args, Launcher::Started started, const QStringList& temps) {
            store->zephle(args, std::move(started), temps);
        };
        g.tempFolder = [this] { return std::optional<QString>(temp); };
        g.log = [this](const QString& line) { logged.append(line); };
        drafts = std::make_unique<TelegramDrafts>(std::move(g));

        // turns and drafts took the inbox's pointer when they were built, so the inbox can only be
        // given its way back to them here.
        inbox->setTurnRunner([this] { turns->next(); });
        inbox->setDraftReply([this](qint64 chat, const QString& to) { drafts->draftReply(chat, to); });
        telegram->setSessionCloser([this](bool fresh) { turns->closeSession(fresh); });
        telegram->setHandlers(inbox->handlers());
    }
    ~TurnsBench()
    {
        *alive = false;
        // telegram belongs to the base and would otherwise outlive the members its handlers and
        // session closer reach, so it goes first. inbox goes last of the parts because reports,
        // turns and drafts hold plain pointers to it.
        telegram.reset();
        turns.reset();
        drafts.reset();
        store.reset();
        launcher.reset();
        reports.reset();
        inbox.reset();
        agenttest::killProcessesOf(home);
    }

    QProcessEnvironment environment() const
    {
        QProcessEnvironment e = agenttest::engineEnvironment(user, script, home);
        // The fake's folder stands first, so a lookup of claude by name finds it before one
        // installed on the machine.
        e.insert("PATH", user + "/.local/bin:/usr/bin:/bin");
        e.insert("FAKE_CLAUDE_ARGS", claudeArgs);
        e.insert("FAKE_CLAUDE_SESSION", "sess-tg-1");
        e.insert("FAKE_CLAUDE_GATE", gate);
        return e;
    }
    // Replaced whole, so an agent playing the old one reads it to its end.
    void writeScript(const QString& text) const { foundation::writeFileAtomically(script, text.toUtf8(), false); }
    // Nothing in the bench takes the file away again, so the gate stays open from here on.
    void openGate() const { agenttest::write(gate, "open"); }

    // ASSERT_TRUE leaves only this function when it fails; the calling test runs on unless it
    // checks for a fatal failure.
    void start()
    {
        telegram->setEnabled(true);
        ASSERT_TRUE(waitForHeldPoll());
    }
    // An offset above the update's id shows that the update was taken, and a held poll that the
    // bridge is waiting again: for id 7 the offset must reach 8. A turn the update sets off may
    // still be running, so wait for its answer with waitForSent.
    void deliver(const QJsonObject& update)
    {
        const qint64 id = service.pushUpdate(update);
        EXPECT_TRUE(QTest::qWaitFor([&] { return telegram->offset() > id && service.held() > 0; }, 20'000));
    }
    // In a private chat the chat's id is the sender's, so one number fills both. Another id than 5
    // gives a message from someone who is not the default owner.
    static QJsonObject text(const QString& words, qint64 from = 5)
    {
        return QJsonObject{{"message", QJsonObject{{"from", QJsonObject{{"id", from}}},
                                                   {"chat", QJsonObject{{"id", from}, {"type", "private"}}},
                                                   {"text", words}}}};
    }
    QStringList sentTo(qint64 chat) const
    {
        QStringList out;
        for (const auto& c : service.callsOf("sendMessage"))
            if (c.params().value("chat_id").toInteger() == chat)
                out.append(c.params().value("text").toString());
        return out;
    }
    // n counts from the start of the bench, not from this call: after two messages, wait for the
    // next with 3. The event loop runs during the wait, so the bridge goes on working.
    bool waitForSent(qint64 chat, qsizetype n, int ms = 30'000)
    {
        return QTest::qWaitFor([&] { return sentTo(chat).size() >= n; }, ms);
    }
    // The message lines the fake claude took, one per turn of its last process.
    QStringList agentTook() const
    {
        QFile f(claudeArgs + ".stdin");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
    // The fake claude's last command line.
    QStringList agentArgs() const
    {
        // Arguments are split at NUL, so spaces and line breaks inside one survive. Empty parts
        // are kept, so a NUL at the end would add an empty last entry.
        QFile f(claudeArgs);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(QChar(0)) : QStringList();
    }
    int count(const QString& line) const { return int(logged.count(line)); }
    int countStarting(const QString& start) const
    {
        int n = 0;
        for (const QString& l : logged)
            n += l.startsWith(start) ? 1 : 0;
        return n;
    }
    // Read from disk at each call, so it shows what has been saved, not what the bridge holds in
    // memory.
    std::optional<TelegramOwed> owed() const { return TelegramOwed::load(TelegramOwed::path(home)); }
    QStringList chatRuns() const
    {
        // Sorted by name; a folder that does not exist yet gives an empty list.
        return QDir(home + "/agents/chat/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
};

} // namespace support

using support::TurnsBench;
