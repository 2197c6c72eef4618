// The engine work over the store: the engine command lines it builds, the files it hands over,
// the meeting lock, the three processes it runs itself, and a round trip
// through the real engine with the scripted fake agent.
#include "agent_test_support.h"
#include "support/files.h"
#include "support/test_paths.h"

#include "base/agents/agent_engine.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "platform/desktop.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include <csignal>

using namespace agenttest;

namespace {

// Waits in real time, not on the rig's manual clock, and keeps the event loop running so that
// process signals and queued callbacks arrive. Gives false after 20 seconds by default.
bool waitFor(const std::function<bool()>& done, int ms = 20000) { return QTest::qWaitFor(done, ms); }

// Every permission bit beyond the owner's; a file whose permissions share no bit with this mask is
// private.
QFile::Permissions othersAndGroup()
{
    return QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther
           | QFile::ExeOther;
}

// Makes a run id from a time, in local time. Nothing else written into the meeting runs below says
// when they began, so the id is how a test gives a run its age.
QString stamp(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms).toString("yyyyMMdd-HHmmss"); }

// Model settings for one test, removed again afterwards.
struct ModelSettings {
    QStringList keys;
    void set(const QString& key, const QString& value)
    {
        // These defaults are reached through the process-wide desktop object, so a value left
        // behind would change the launch arguments in later tests.
        platform::Desktop::current().standardDefaults().set(key, value);
        keys.append(key);
    }
    // Runs as well when a failed ASSERT leaves the test early, so the keys are gone before the
    // next test starts.
    ~ModelSettings()
    {
        for (const QString& k : keys)
            platform::Desktop::current().standardDefaults().remove(k);
    }
};

// A store over the rig's home, and its engine work, whose screenshots and contexts go to a
// private folder of its own.
struct Asking : Rig {
    QString temp = dir.path() + "/private";
    // Declared before `asking`, which is built on a reference to this store: members go in reverse
    // order, so the engine work is destroyed first.
    std::unique_ptr<AgentStore> store;
    std::unique_ptr<AgentEngine> asking;

    // Builds the pair anew. `adjust` may change the store's dependencies before they are moved
    // into it, which is how a test brings in a real launcher or another way to find claude.
    AgentStore& open(std::function<void(AgentStore::Deps&)> adjust = {})
    {
        foundation::ensurePrivateFolder(temp);
        AgentStore::Deps d = deps();
        if (adjust)
            adjust(d);
        // The old engine work refers to the old store, so it has to go before the store is
        // replaced.
        asking.reset();
        store = std::make_unique<AgentStore>(std::move(d));
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        asking = std::make_unique<AgentEngine>(*store, a);
        return *store;
    }
    // Lists the private folder as it is at the time of the call, with full paths that compare
    // directly with launch arguments.
    QStringList temps() const
    {
        QStringList files = QDir(temp).entryList(QDir::Files);
        for (QString& f : files)
            f = temp + u'/' + f;
        return files;
    }
    // For a test that expects exactly one launch. The check cannot be an ASSERT, since the
    // function returns a value, so at least one call must have been recorded. The reference points
    // into the launcher's list and holds until the next launch is added.
    const FakeLauncher::Call& only() const
    {
        EXPECT_EQ(launcher.calls.size(), 1);
        return launcher.calls.last();
    }
};

// A screenshot's bytes; only the engine's copy and our temp file ever hold them.
const QByteArray kPng = QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture-one";
// Differs from the first picture after the same signature, so a test can tell which of the two
// screenshots was handed over.
const QByteArray kPng2 = QByteArray("\x89PNG\r\n\x1a\n", 8) + "picture-two";

// Checks one handed-over temporary: named after its kind, in the private folder, 0600, and
// holding `bytes`.
void expectTemp(const Asking& rig, const QString& path, const QString& kind, const QByteArray& bytes)
{
    const QFileInfo fi(path);
    // The file lies directly in the private folder, not in a folder below it.
    EXPECT_EQ(fi.absolutePath(), rig.temp);
    EXPECT_TRUE(fi.fileName().startsWith("zephle-" + kind + "-")) << qPrintable(path);
    EXPECT_EQ(support::readAll(path), bytes);
    EXPECT_EQ(fi.permissions() & othersAndGroup(), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Through the launcher

TEST(Asking, AskRunsTheAgentWithItsPendingScreenshotAndItsModel)
{
    // The two settings differ, so the arguments show which one was read.
    ModelSettings settings;
    settings.set("model.chat", "m-chat");
    settings.set("model.agents", "m-agents");
    struct Case {
        const char* what;
        const char* agent;
        const char* pendingFor; // none: nothing pending
        QStringList before;     // the arguments before any --image
        bool image;
        QStringList after;
    };
    // The screenshot cases cover a match, a mismatch and none: the picture follows the agent it
    // was pasted for, not simply the next question.
    const Case cases[] = {
        {"an agent without a mission takes the chat model",
         "chat",
         nullptr,
         {"run", "chat", "--context"},
         false,
         {"--model", "m-chat"}},
        {"a mission takes the agents model",
         "mission-prices",
         nullptr,
         {"run", "mission-prices", "--context"},
         false,
         {"--model", "m-agents"}},
        {"a screenshot pasted for this agent goes along",
         "chat",
         "chat",
         {"run", "chat", "--context"},
         true,
         {"--model", "m-chat"}},
        {"a screenshot for another agent stays",
         "chat",
         "mission-prices",
         {"run", "chat", "--context"},
         false,
         {"--model", "m-chat"}},
    };
    // Each case gets a rig of its own, so the launcher holds this case's launch alone and no
    // pending screenshot carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asking rig;
        rig.agent("chat");
        // Both agents exist in every case, so the model has to come from the agent asked and not
        // from which agents are there.
        rig.agent("mission-prices", "# P\n", {{"mission.json", R"({"title": "Prices"})"}});
        AgentStore& store = rig.open();
        AgentEngine& engine = *rig.asking;
        if (c.pendingFor)
            store.setPendingImage(AgentStore::PendingImage{c.pendingFor, kPng});
        // A question that looks like an option stays one positional argument.
        engine.ask(*store.agentNamed(c.agent), "--context");
        const auto& call = rig.only();
        QStringList want = c.before;
        if (c.image) {
            // With a picture the arguments are run, chat, the question, --image and the path,
            // which puts the path at index 4. Its name cannot be known beforehand, so it is taken
            // from the call, and expectTemp() then checks the file behind it.
            ASSERT_GE(call.args.size(), 5);
            want << "--image" << call.args.at(4);
            expectTemp(rig, call.args.at(4), "shot", kPng);
            EXPECT_EQ(call.temps, QStringList{call.args.at(4)}) << "the launch owns the file";
            EXPECT_EQ(store.pendingImage(), std::nullopt);
        } else {
            EXPECT_TRUE(call.temps.isEmpty());
            // A screenshot pasted for mission-prices must still be pending after a question to
            // chat, and none may appear where none was set.
            EXPECT_EQ(store.pendingImage().has_value(), c.pendingFor != nullptr);
        }
        want += c.after;
        EXPECT_EQ(call.args, want);
        EXPECT_FALSE(call.started) << "nobody waits for a question";
    }
}

TEST(Asking, LaunchArgumentsWithoutSettingsOrWithEmptyOnes)
{
    ModelSettings settings;
    // A setting that is present but empty counts like a missing one: no --model with an empty
    // value. The chat key, checked next, is not set at all in this test.
    settings.set("model.agents", "");
    EXPECT_EQ(AgentEngine::modelArgs("agents"), QStringList());
    EXPECT_EQ(AgentEngine::modelArgs("chat"), QStringList());
    settings.set("effort.voice", "high");
    EXPECT_EQ(AgentEngine::effort("voice"), "high");
    EXPECT_EQ(AgentEngine::effort("agents"), std::nullopt);

    // A screenshot that cannot be written stays pending for the next try.
    Asking rig;
    rig.agent("chat");
    AgentStore& store = rig.open();
    AgentEngine& engine = *rig.asking;
    AgentEngine::Deps broken;
    // A temp folder without a value makes writing the picture fail without touching the disk.
    broken.tempFolder = [] { return std::optional<QString>(); };
    engine.setDeps(broken);
    store.setPendingImage(AgentStore::PendingImage{"chat", kPng});
    // The launch would go ahead without a picture, so the pending one must not be used up by the
    // failed attempt.
    EXPECT_EQ(engine.imageArgs(store.agentNamed("chat"), std::nullopt), QStringList());
    EXPECT_TRUE(store.pendingImage());
    // Without an agent or a run folder nothing names whose screenshot it is.
    EXPECT_EQ(engine.imageArgs(std::nullopt, std::nullopt), QStringList());
}

TEST(Asking, AskAboutAScreenshotGoesToTheAssistantElseTheFirstAgent)
{
    struct Case {
        const char* what;
        QStringList agents;
        QString expected; // empty: refused at once
    };
    // In the second case zeta is created before beta, yet beta is expected: the order in which the
    // store lists agents decides, not the order of creation.
    const Case cases[] = {
        {"the assistant", {"alpha", "chat"}, "chat"},
        {"no assistant: the first listed agent", {"zeta", "beta"}, "beta"},
        {"nobody to ask", {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asking rig;
        for (const QString& a : c.agents)
            rig.agent(a);
        rig.open();
        AgentEngine& engine = *rig.asking;
        // Starts with a value, so that a missing one later can only have come from the callback.
        std::optional<QString> got = QString("unset");
        int calls = 0;
        ModelSettings settings;
        // Set in order to be ignored: the launch below must have exactly five arguments, with no
        // --model among them.
        settings.set("model.chat", "never-used");
        engine.ask(kPng, "What is this?", [&](std::optional<QString> id) {
            got = id;
            ++calls;
        });
        // With nobody to ask, the callback runs inside ask() itself, so there is nothing to wait
        // for.
        if (c.expected.isEmpty()) {
            EXPECT_TRUE(rig.launcher.calls.isEmpty());
            EXPECT_EQ(calls, 1) << "told at once";
            EXPECT_EQ(got, std::nullopt);
            EXPECT_TRUE(rig.temps().isEmpty()) << "no screenshot is left behind";
            continue;
        }
        const auto& call = rig.only();
        ASSERT_EQ(call.args.size(), 5);
        EXPECT_EQ(call.args.mid(0, 4), (QStringList{"run", c.expected, "What is this?", "--image"}))
            << "no model arguments";
        expectTemp(rig, call.args.at(4), "shot", kPng);
        EXPECT_EQ(call.temps, QStringList{call.args.at(4)});
        ASSERT_TRUE(call.started);
        // The launch alone is no answer. The callback waits until the launcher reports a run id,
        // which the test does by hand on the next line.
        EXPECT_EQ(calls, 0);
        call.started(QString("20260101-000001"));
        EXPECT_EQ(got, "20260101-000001") << "the caller's own callback";
    }

    // The picture cannot be written: the caller hears none at once.
    Asking rig;
    rig.agent("chat");
    rig.open();
    AgentEngine& engine = *rig.asking;
    AgentEngine::Deps broken;
    broken.tempFolder = [] { return std::optional<QString>(); };
    engine.setDeps(broken);
    // Counts the answers, since the check inside the callback would pass unnoticed if the callback
    // were not called at all.
    int calls = 0;
    engine.ask(kPng, "What is this?", [&](std::optional<QString> id) {
        EXPECT_EQ(id, std::nullopt);
        ++calls;
    });
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(rig.launcher.calls.isEmpty());
}

// The context is built from the run folders, written to a private file and passed by path. Each
// case checks both the text chatContext() returns and the file that chat() hands over.
TEST(Asking, ChatAboutAMissionCarriesItsLatestOwnReports)
{
    struct Case {
        const char* what;
        std::function<void(Asking&)> setup;
        const char* agent;
        QString context;
    };
    const QString head = "You're chatting about the mission \"";
    const QString tail = "\". The latest reports, newest first:\n\n";
    // In the first case the runs are gone through from newest to oldest: 6 is a pull, 5 belongs to
    // the team member scout, 4 is a report, 3 is a chat turn, 2 is a check. That makes three with
    // 6, 4 and 2, so the pull in run 1 is left out.
    const Case cases[] = {
        {"the three newest own reports, a team member's left out, a chat turn ignored",
         [](Asking& r) {
             r.agent("mission-p", "# P\n", {{"mission.json", R"({"title": "Price watch"})"}});
             r.run("mission-p", "20260101-000001",
                   {{"input.md", "q"}, {"kind", "pull"}, {"status", "done"}, {"result.md", "Oldest."}});
             // The two blank lines in this result shrink to one in the expected context.
             r.run("mission-p", "20260101-000002",
                   {{"input.md", "q"}, {"kind", "check"}, {"status", "done"}, {"result.md", "Checked.\n\n\nTwice."}});
             r.run("mission-p", "20260101-000003",
                   {{"input.md", "q"}, {"status", "done"}, {"kind", "chat"}, {"result.md", "Chat."}});
             // The [[END_CALL]] marker must not reach the context; the expected text ends at
             // "Reported."
             r.run("mission-p", "20260101-000004",
                   {{"input.md", "q"}, {"kind", "report"}, {"status", "done"}, {"result.md", "Reported.[[END_CALL]]"}});
             r.run("mission-p", "20260101-000005",
                   {{"input.md", "q"},
                    {"kind", "pull"},
                    {"status", "done"},
                    {"satellite", "scout"},
                    {"result.md", "Member."}});
             r.run("mission-p", "20260101-000006",
                   {{"input.md", "q"}, {"kind", "pull"}, {"status", "done"}, {"result.md", "Newest."}});
         },
         "mission-p",
         head + "Price watch" + tail
             + "Pull of 20260101-000006:\n\nNewest.\n\n\n---\n\nReport of "
               "20260101-000004:\n\nReported.\n\n\n---\n\nCheck of 20260101-000002:\n\nChecked.\n\nTwice.\n"},
        {"the newest three lack results: older ones do not stand in",
         [](Asking& r) {
             r.agent("mission-q", "# Q\n", {{"mission.json", R"({"title": "Quiet"})"}});
             r.run("mission-q", "20260101-000001",
                   {{"input.md", "q"}, {"kind", "pull"}, {"status", "done"}, {"result.md", "Old but there."}});
             // These three failed pulls have no result.md. They still fill the three places, so
             // the older run with a result is not reached and the context says that there are no
             // pulls.
             for (const char* id : {"20260101-000002", "20260101-000003", "20260101-000004"})
                 r.run("mission-q", id, {{"input.md", "q"}, {"kind", "pull"}, {"status", "error"}});
         },
         "mission-q", head + "Quiet" + tail + "(no pulls yet)"},
        {"the assistant without a mission is the persona", [](Asking& r) { r.agent("chat"); }, "chat",
         head + "Pim" + tail + "(no pulls yet)"},
        {"another agent without a mission is its name capitalised", [](Asking& r) { r.agent("news desk"); },
         "news desk", head + "News Desk" + tail + "(no pulls yet)"},
    };
    ModelSettings settings;
    // Expected for the assistant and the plain agent as well: chat() takes the agents model
    // whoever it talks to, while ask() gives an agent without a mission the chat model.
    settings.set("model.agents", "m-agents");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asking rig;
        c.setup(rig);
        AgentStore& store = rig.open();
        AgentEngine& engine = *rig.asking;
        const Agent agent = *store.agentNamed(c.agent);
        EXPECT_EQ(engine.chatContext(agent), c.context);
        // The text begins with a dash and must still arrive as one positional argument, ahead of
        // the real options.
        engine.chat(agent, "-x what changed?");
        const auto& call = rig.only();
        // Nine arguments: run, the agent, the text, --kind, chat, --context, the path, --model and
        // its value. The path is therefore at index 6.
        ASSERT_EQ(call.args.size(), 9);
        EXPECT_EQ(call.args, (QStringList{"run", c.agent, "-x what changed?", "--kind", "chat", "--context",
                                          call.args.at(6), "--model", "m-agents"}));
        expectTemp(rig, call.args.at(6), "context", c.context.toUtf8());
        EXPECT_EQ(call.temps, QStringList{call.args.at(6)});
        EXPECT_FALSE(call.started);
    }

    // A context that cannot be written starts nothing, and the log says why.
    Asking rig;
    rig.agent("chat");
    AgentStore& store = rig.open();
    AgentEngine& engine = *rig.asking;
    // The same failing temp folder as for screenshots, but here it stops the launch, since the
    // conversation would otherwise begin without its reports.
    AgentEngine::Deps broken;
    broken.tempFolder = [] { return std::optional<QString>(); };
    engine.setDeps(broken);
    engine.chat(*store.agentNamed("chat"), "hello");
    EXPECT_TRUE(rig.launcher.calls.isEmpty());
    EXPECT_EQ(rig.logs, QStringList{"chat: could not write the context of chat"});
}

TEST(Asking, FollowUpContinuesTheLatestTurnWithASession)
{
    ModelSettings settings;
    settings.set("model.chat", "m-chat");
    settings.set("model.agents", "m-agents");
    struct Case {
        const char* what;
        const char* agent;
        bool lastHasSession;
        const char* pendingFor;
        QString expectedId; // empty: nothing launched
        QStringList model;
    };
    // Run 3 is the newest turn. When it has a session it is the one continued; otherwise the
    // choice falls back to run 2, which has session s1. Run 1 never has one.
    const Case cases[] = {
        {"the last turn has a session", "chat", true, nullptr, "20260101-000003", {"--model", "m-chat"}},
        {"the last turn has none: the earlier one", "chat", false, nullptr, "20260101-000002", {"--model", "m-chat"}},
        {"a mission's conversation takes the agents model",
         "mission-p",
         true,
         nullptr,
         "20260101-000003",
         {"--model", "m-agents"}},
        {"a screenshot pasted for the turn's agent goes along",
         "chat",
         true,
         "chat",
         "20260101-000003",
         {"--model", "m-chat"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asking rig;
        rig.agent(c.agent, "# A\n",
                  QString(c.agent).startsWith("mission-") ? Files{{"mission.json", R"({"title": "P"})"}} : Files{});
        rig.run(c.agent, "20260101-000001", {{"input.md", "a"}, {"kind", "chat"}, {"status", "done"}});
        rig.run(c.agent, "20260101-000002",
                {{"input.md", "b"}, {"kind", "chat"}, {"status", "done"}, {"session_id", "s1"}});
        // The resume file names the session of run 2, which ties run 3 to it as a later turn of
        // the same conversation.
        Files last{{"input.md", "c"}, {"kind", "chat"}, {"status", "done"}, {"resume", "s1"}};
        if (c.lastHasSession)
            last.insert("session_id", ""); // only the file's existence counts
        rig.run(c.agent, "20260101-000003", last);
        AgentStore& store = rig.open();
        AgentEngine& engine = *rig.asking;
        if (c.pendingFor)
            store.setPendingImage(AgentStore::PendingImage{c.pendingFor, kPng});
        // The conversation followed is the first one listed, the one that holds the newest turn.
        const auto chats = store.conversations(*store.agentNamed(c.agent));
        ASSERT_FALSE(chats.isEmpty());
        engine.follow(chats.first(), "And then?");
        const auto& call = rig.only();
        // The text comes third, so a screenshot's path is again at index 4, as it is for a
        // question.
        QStringList want{"follow", c.expectedId, "And then?"};
        if (c.pendingFor) {
            ASSERT_GE(call.args.size(), 5);
            want << "--image" << call.args.at(4);
            expectTemp(rig, call.args.at(4), "shot", kPng);
            EXPECT_EQ(call.temps, QStringList{call.args.at(4)});
        } else {
            EXPECT_TRUE(call.temps.isEmpty());
        }
        EXPECT_EQ(call.args, want + c.model);
        EXPECT_FALSE(call.started);
    }

    // No turn has a session: nothing to continue.
    Asking rig;
    rig.agent("chat");
    // A finished chat turn without a session_id file is still listed as a conversation, so the
    // refusal has to come from follow().
    rig.run("chat", "20260101-000001", {{"input.md", "a"}, {"kind", "chat"}, {"status", "done"}});
    AgentStore& store = rig.open();
    AgentEngine& engine = *rig.asking;
    engine.follow(store.conversations(*store.chatAgent()).first(), "Hello?");
    EXPECT_TRUE(rig.launcher.calls.isEmpty());
}

TEST(Asking, StopRefreshesTheStoreHoweverTheEngineEnded)
{
    // Once without a run id, as when the engine failed, and once with one; the refresh has to
    // follow in both cases.
    for (const std::optional<QString>& outcome :
         {std::optional<QString>(), std::optional<QString>("20260101-000001")}) {
        Asking rig;
        rig.agent("mission-p", "# P\n", {{"mission.json", R"({"title": "P"})"}});
        AgentStore& store = rig.open();
        AgentEngine& engine = *rig.asking;
        engine.stop(*store.agentNamed("mission-p"));
        const auto& call = rig.only();
        EXPECT_EQ(call.args, (QStringList{"stop", "mission-p"}));
        // Written after the stop was launched and with no refresh in between, so the store can
        // only learn of this run through the refresh that the callback below sets off.
        rig.run("mission-p", "20260101-000001", {{"input.md", "q"}, {"kind", "pull"}, {"status", "interrupted"}});
        ASSERT_TRUE(call.started);
        call.started(outcome);
        EXPECT_EQ(ids(store.runs().value("mission-p")), QStringList{"20260101-000001"});
    }
}

TEST(Asking, MeetingArgumentsAndWhatTheStoreRecords)
{
    ModelSettings settings;
    settings.set("model.agents", "m-agents");
    struct Case {
        const char* what;
        std::optional<QString> circle;
        QStringList invite;
        QString agenda;
        QStringList args;
    };
    // Empty parts leave no option behind: no circle, no --with, no --agenda. Invitees are joined
    // with commas into one argument, and a team member is named as mission/member.
    const Case cases[] = {
        {"nothing but the model", std::nullopt, {}, "", {"board", "--model", "m-agents"}},
        {"an empty circle is no circle", QString(""), {}, "", {"board", "--model", "m-agents"}},
        {"two invitees in one argument",
         QString("Home"),
         {"mission-a", "mission-b/scout"},
         "Budget",
         {"board", "Home", "--with", "mission-a,mission-b/scout", "--agenda", "Budget", "--model", "m-agents"}},
        {"an agenda that looks like an option stays a value",
         std::nullopt,
         {},
         "--with x",
         {"board", "--agenda", "--with x", "--model", "m-agents"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Asking rig;
        rig.agent("chat");
        rig.open();
        AgentEngine& engine = *rig.asking;
        // Before any meeting the time is the store's distant past, not a missing value.
        EXPECT_EQ(engine.lastMeeting(), AgentStore::distantPast());
        std::optional<QString> heard;
        engine.board(c.circle, c.invite, c.agenda, [&](std::optional<QString> id) { heard = id; });
        const auto& call = rig.only();
        EXPECT_EQ(call.args, c.args);
        // The comparison can be exact because the manual clock stands still between the launch and
        // this line.
        EXPECT_EQ(engine.lastMeeting(), rig.clock.now()) << "set when the meeting is launched";
        ASSERT_TRUE(call.started);
        call.started(QString("20260101-000009"));
        EXPECT_EQ(heard, "20260101-000009");
    }
}

// Walks the lock through time on one store. A launch holds off the next meeting for a while, a
// working run of kind board holds it off longer, and neither a run of another kind, nor a stuck
// one, nor a clock set back may do so. The launcher's call count shows which attempts went
// through, and the log shows which were skipped.
TEST(Asking, OneMeetingAtATime)
{
    Asking rig;
    rig.agent("chat");
    AgentStore& store = rig.open();
    AgentEngine& engine = *rig.asking;
    const QString skipped = "meeting: skipped, one is already running";

    engine.board(std::nullopt, {}, "");
    ASSERT_EQ(rig.launcher.calls.size(), 1);
    const QDateTime first = engine.lastMeeting();

    // 30 s later, with the first meeting already over: still skipped, and not recorded.
    rig.clock.advance(30'000);
    int told = 0;
    engine.board(QString("Home"), {}, "", [&](std::optional<QString>) { ++told; });
    EXPECT_EQ(rig.launcher.calls.size(), 1);
    EXPECT_EQ(rig.logs, QStringList{skipped});
    EXPECT_EQ(told, 0) << "started is not called";
    EXPECT_EQ(engine.lastMeeting(), first);

    // A minute on, but a meeting's run still works.
    rig.clock.advance(31'000);
    const QString working = stamp(rig.clock.nowMs() - 120'000);
    // The run below names this process id. With an entry here the probe finds it alive, so the
    // store keeps the run at "working".
    rig.processes.insert(4242, {});
    rig.run("chat", working, {{"input.md", "Team meeting"}, {"kind", "board"}, {"status", "working"}, {"pid", "4242"}});
    store.refresh();
    // Without a working run the next call would be testing nothing, so the test stops here if the
    // store sees it otherwise.
    ASSERT_EQ(store.runs().value("chat").first().status, "working");
    engine.board(std::nullopt, {}, "");
    EXPECT_EQ(rig.launcher.calls.size(), 1);
    EXPECT_EQ(rig.logs, (QStringList{skipped, skipped}));
    EXPECT_EQ(engine.lastBoard()->id, working);

    // A working chat turn of another kind does not hold meetings up; neither does a meeting run
    // stuck at "working" past the engine's own hour limit.
    rig.run("chat", working, {{"kind", "chat"}});
    // The store has already read this run as a meeting. It is dropped here so that the refresh
    // takes the changed kind from disk.
    store.forgetRun(rig.runDir("chat", working));
    store.refresh();
    engine.board(std::nullopt, {}, "");
    EXPECT_EQ(rig.launcher.calls.size(), 2);
    EXPECT_EQ(engine.lastBoard(), std::nullopt) << "no run of kind board";

    // Moves past the meeting launched just above, whose own launch time would otherwise block the
    // next one.
    rig.clock.advance(60'000);
    // 5,000,000 ms is 83 minutes and 20 seconds, beyond the hour after which a working meeting no
    // longer counts.
    const QString stuck = stamp(rig.clock.nowMs() - 5'000'000);
    rig.run("chat", stuck, {{"input.md", "Team meeting"}, {"kind", "board"}, {"status", "working"}, {"pid", "4242"}});
    store.refresh();
    // Runs are listed newest first, so the older stuck run is the last one. Its process is still
    // alive for the probe, so age is the only reason to pass over it.
    ASSERT_EQ(store.runs().value("chat").last().status, "working");
    engine.board(std::nullopt, {}, "");
    EXPECT_EQ(rig.launcher.calls.size(), 3);
    EXPECT_EQ(rig.logs.size(), 2);
    // A stuck meeting stops blocking but is still reported as the latest one.
    EXPECT_EQ(engine.lastBoard()->id, stuck);

    // A clock set back does not hold meetings up until it catches up again.
    rig.clock.set(rig.clock.nowMs() - 600'000);
    engine.board(std::nullopt, {}, "");
    EXPECT_EQ(rig.launcher.calls.size(), 4);
}

TEST(Asking, AnEngineThatCannotStartTellsTheWaitingCaller)
{
    // The real launcher with nothing to run: the ask panel still hears back, and the
    // screenshot goes with the launch.
    Asking rig;
    rig.agent("chat");
    EngineLauncher::Deps l;
    // Without a root the launcher has no program to start, so the failure comes from the launcher
    // itself and not from a fake.
    l.root = std::nullopt;
    l.tempFolder = [&rig] { return std::optional<QString>(rig.temp); };
    l.log = [&rig](const QString& line) { rig.logs.append(line); };
    l.scheduler = &rig.scheduler;
    EngineLauncher launcher(std::move(l));
    // The store is given this launcher in place of the rig's fake, so nothing is recorded in the
    // fake's list.
    rig.open([&](AgentStore::Deps& d) { d.launcher = &launcher; });
    AgentEngine& engine = *rig.asking;
    int calls = 0;
    std::optional<QString> got = QString("unset");
    engine.ask(kPng, "What is this?", [&](std::optional<QString> id) {
        got = id;
        ++calls;
    });
    // The answer may come through the event loop, unlike a refusal inside ask(), so the test waits
    // for it.
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(got, std::nullopt);
    // Gives events still queued behind the callback a chance to run before the folder is checked
    // for leftovers.
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.temps().isEmpty());
    EXPECT_EQ(rig.logs, QStringList{"helper failed to start: no engine root is set"});

    // A meeting that cannot start tells its caller too.
    calls = 0;
    engine.board(std::nullopt, {}, "", [&](std::optional<QString> id) {
        got = id;
        ++calls;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(got, std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The store's own engine processes, against a scripted stand-in for the engine program

namespace {

struct ScriptedEngine : Asking {
    // Hides the root of Rig, which open() sets from this one by its qualified name.
    QString root = dir.path() + "/engine";
    QString rec = dir.path() + "/rec";

    // The script's redirections create files but not folders, so this one has to exist before the
    // engine runs.
    ScriptedEngine() { QDir().mkpath(rec); }

    // The engine: records its argument list (NUL-separated) and its ZEPHLE_CLAUDE, then runs `body`.
    void script(const QByteArray& body)
    {
        // The script writes argv first, then claude, and only then runs the body, so the claude
        // file shows that the program is under way. "${ZEPHLE_CLAUDE-unset}" gives "unset" only
        // when the variable is missing; one set to nothing records nothing.
        const QByteArray r = QFile::encodeName(rec);
        write(root + "/bin/zephle", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + r
                                        + "/argv'\nprintf '%s' \"${ZEPHLE_CLAUDE-unset}\" > '" + r + "/claude'\n" + body
                                        + "\n");
        // The program is started directly and needs the execute bit. Calling script() again
        // overwrites the file, which changes the engine's behaviour for its next start.
        QFile::setPermissions(root + "/bin/zephle", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    QStringList argv() const
    {
        QStringList parts = QString::fromUtf8(support::readAll(rec + "/argv")).split(QChar(0));
        // Each argument ends with a NUL, so splitting leaves an empty piece at the end: "plugins"
        // and its NUL become two parts, and the second is dropped.
        parts.removeLast();
        return parts;
    }
    QString claude() const { return QString::fromUtf8(support::readAll(rec + "/claude")); }

    AgentStore& open(std::optional<QString> claudePath = {})
    {
        // Gives the store a root to run from; a plain Rig has none, and then nothing is started at
        // all.
        Rig::root = root;
        AgentStore& s
            = Asking::open([claudePath](AgentStore::Deps& d) { d.findClaude = [claudePath] { return claudePath; }; });
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        // The app's own environment may name claude; only the draft passes it on.
        a.environment = [] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // A value that no test expects to see: a process that should run without claude must
            // record "unset", and the draft must record the path the store found.
            env.insert("ZEPHLE_CLAUDE", "/from/the/app");
            return env;
        };
        // Replaces the whole set that Asking::open() passed in, which is why the temp folder is
        // named again.
        asking->setDeps(a);
        return s;
    }
};

} // namespace

TEST(Asking, DecisionHandsOverWhatTheEngineSaid)
{
    struct Case {
        const char* what;
        QByteArray body;
        QString heard;
    };
    // The exit status picks the stream: 0 hands over standard output, anything else standard
    // error. Both commands write to both streams, so a mix-up would show. The bytes 377 and 376
    // (octal) are not valid UTF-8.
    const Case cases[] = {
        {"success: standard output, untrimmed", "printf '  {\"wrote\": [\"mission-a\"]}\\n'; echo 'noise' >&2; exit 0",
         "  {\"wrote\": [\"mission-a\"]}\n"},
        {"failure: standard error", "echo '{\"wrote\": []}'; echo 'zephle: no meeting 20260101-000001' >&2; exit 1",
         "zephle: no meeting 20260101-000001\n"},
        {"undecodable output counts as empty", "printf '\\377\\376'; exit 0", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine e;
        e.script(c.body);
        e.agent("chat");
        e.open(QString("/found/claude"));
        AgentEngine& engine = *e.asking;
        ::Run board;
        // The id is all that the decision needs from the meeting; it becomes the second argument.
        board.id = "20260101-000001";
        int calls = 0;
        QString heard;
        engine.decide("--model D1 yes", board, [&](const QString& text) {
            heard = text;
            ++calls;
        });
        EXPECT_EQ(calls, 0) << "answers only when the engine has ended";
        ASSERT_TRUE(waitFor([&] { return calls > 0; }));
        EXPECT_EQ(heard, c.heard);
        EXPECT_EQ(e.argv(), (QStringList{"decide", "20260101-000001", "--model D1 yes"}));
        EXPECT_EQ(e.claude(), "unset") << "the decision runs without claude";
        // A failing decision writes no log line either, since its error text already goes to the
        // caller.
        EXPECT_TRUE(e.logs.isEmpty()) << "no exit line";
    }
}

TEST(Asking, DraftIsTheObjectTheEnginePrinted)
{
    ModelSettings settings;
    settings.set("model.agents", "m-agents");
    struct Case {
        const char* what;
        QByteArray body;
        bool object;
    };
    // Only what was printed decides, not the exit status: the first command prints an object and
    // exits with 3, and it still counts. An array is valid JSON but no draft.
    const Case cases[] = {
        {"an object, whatever the exit status", "echo 'junk' >&2; printf '{\"title\": \"Watch\", \"n\": 1}\\n'; exit 3",
         true},
        {"nothing printed", "exit 1", false},
        {"not JSON", "echo 'Sorry.'", false},
        {"an array", "echo '[{\"title\": \"Watch\"}]'", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine e;
        e.script(c.body);
        e.open(QString("/found/claude"));
        AgentEngine& engine = *e.asking;
        int calls = 0;
        AgentEngine::Draft got;
        engine.draftMission("-Tell me when it is cheap", [&](AgentEngine::Draft d) {
            got = d;
            ++calls;
        });
        ASSERT_TRUE(waitFor([&] { return calls > 0; }));
        EXPECT_EQ(e.argv(), (QStringList{"draft-mission", "-Tell me when it is cheap", "--model", "m-agents"}));
        // The path comes from the store's way of finding claude and replaces the value already in
        // the environment.
        EXPECT_EQ(e.claude(), "/found/claude") << "the draft runs the agent the app found";
        EXPECT_EQ(got.has_value(), c.object);
        if (c.object) {
            // Compared as a JSON object, so the order of the keys plays no part.
            EXPECT_EQ(*got, (QJsonObject{{"title", "Watch"}, {"n", 1}}));
        }
    }
}

TEST(Asking, PluginsArePublishedWhenTheWholeListReads)
{
    ScriptedEngine e;
    // Opened before there is any program; each load() below writes the engine script and then runs
    // it.
    AgentStore& store = e.open();
    AgentEngine& engine = *e.asking;
    int changes = 0;
    QObject::connect(&store, &AgentStore::pluginsChanged, [&] { ++changes; });
    // Runs the engine once with the given output and returns when the store has announced a
    // change. A list equal to the current one could leave it waiting until the time limit.
    auto load = [&](const QByteArray& out) {
        // The output stands between single quotes in the shell script, so the JSON must not
        // contain one itself.
        e.script("printf '%s' '" + out + "'");
        const int before = changes;
        engine.loadPlugins();
        // Each list here differs from the one before, so each answer is published.
        EXPECT_TRUE(waitFor([&] { return changes > before; }));
    };
    // Has one key that the plugin does not know, "extra", which must not make the entry
    // unreadable.
    load(
        R"([{"name": "sales", "title": "Sales", "description": "Leads", "skills": ["prospect", "email"], "extra": 1}])");
    EXPECT_EQ(e.argv(), QStringList{"plugins"});
    EXPECT_EQ(e.claude(), "unset");
    ASSERT_EQ(store.plugins().size(), 1);
    EXPECT_EQ(store.plugins().first(), (AgentStore::Plugin{"sales", "Sales", "Leads", {"prospect", "email"}}));
    // The first entry is complete and the second has no skills. Neither is kept, so a half-read
    // list does not pass for the whole one.
    load(
        R"([{"name": "a", "title": "A", "description": "", "skills": []}, {"name": "broken", "title": "B", "description": ""}])");
    EXPECT_TRUE(store.plugins().isEmpty()) << "one entry without skills empties the list";
}

TEST(Asking, DirectProcessesThatCannotStart)
{
    struct Case {
        const char* what;
        std::function<void(ScriptedEngine&)> setup;
    };
    const Case cases[] = {
        {"no program in the root", [](ScriptedEngine& e) { QDir().mkpath(e.root); }},
        {"program not executable",
         [](ScriptedEngine& e) {
             // script() sets the execute bit, so it has to run first and the bit is taken away
             // afterwards.
             e.script("exit 0");
             QFile::setPermissions(e.root + "/bin/zephle", QFile::ReadOwner | QFile::WriteOwner);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedEngine e;
        c.setup(e);
        AgentStore& store = e.open();
        AgentEngine& engine = *e.asking;
        // A list from before, so that a failed load can be told from one that read an empty list.
        store.setPlugins({{"kept", "Kept", "", {}}});

        int drafts = 0;
        // Starts as an object, so a missing draft at the end has to come from the callback.
        AgentEngine::Draft draft = QJsonObject{{"x", 1}};
        engine.draftMission("goal", [&](AgentEngine::Draft d) {
            draft = d;
            ++drafts;
        });
        int decisions = 0;
        QString said;
        ::Run board;
        board.id = "20260101-000001";
        engine.decide("D1 yes", board, [&](const QString& text) {
            said = text;
            ++decisions;
        });
        // Has no callback to wait for; its failure shows only in the log and in the unchanged
        // list.
        engine.loadPlugins();
        ASSERT_TRUE(waitFor([&] { return drafts > 0 && decisions > 0; }));
        EXPECT_EQ(draft, std::nullopt);
        // A decision reports by text alone, so the failure to start is put into words for it,
        // while the draft simply has no value.
        EXPECT_TRUE(said.startsWith("zephle: the engine could not be started: ")) << qPrintable(said);
        // A short real pause, so that a second answer to the same call, or a late change of the
        // list, would show in the checks below.
        QTest::qWait(50);
        EXPECT_EQ(drafts, 1);
        EXPECT_EQ(decisions, 1);
        EXPECT_EQ(store.plugins().size(), 1) << "the list keeps its value";
        // One line for each of the three processes: the draft, the decision and the plugin list.
        EXPECT_EQ(e.logs.size(), 3);
        for (const QString& line : e.logs)
            EXPECT_TRUE(line.startsWith("helper failed to start: ")) << qPrintable(line);
    }

    // Without an engine root nothing runs at all, from whatever folder the app is in.
    Asking rig;
    // Neither this store nor its rig has a root, so the draft is refused inside the call and no
    // event loop is needed.
    rig.open();
    AgentEngine& engine = *rig.asking;
    int drafts = 0;
    engine.draftMission("goal", [&](AgentEngine::Draft d) {
        EXPECT_EQ(d, std::nullopt);
        ++drafts;
    });
    EXPECT_EQ(drafts, 1) << "told at once";
    EXPECT_EQ(rig.logs, QStringList{"helper failed to start: no engine root is set"});
}

TEST(Asking, AHungDraftIsStoppedAtTheTimeLimit)
{
    ScriptedEngine e;
    // With exec the sleep takes the place of the shell, so stopping the engine's process stops the
    // sleep as well. Thirty seconds outlast the 20 that waitFor() allows, so the draft cannot end
    // by itself in time to pass.
    e.script("exec sleep 30");
    e.open();
    AgentEngine& engine = *e.asking;
    int calls = 0;
    AgentEngine::Draft got = QJsonObject();
    engine.draftMission("goal", [&](AgentEngine::Draft d) {
        got = d;
        ++calls;
    });
    // Waits until the program is really running, so that the time limit hits a live process and
    // not one still starting.
    ASSERT_TRUE(waitFor([&] { return QFileInfo::exists(e.rec + "/claude"); }));
    // One second short of the limit on the manual clock. The real pause after it lets a stop that
    // came too early show up.
    e.scheduler.advance(299'000);
    QTest::qWait(50);
    EXPECT_EQ(calls, 0);
    // Completes 300,000 ms, which is the 300 s named in the log line below.
    e.scheduler.advance(1'000);
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(got, std::nullopt);
    EXPECT_TRUE(e.logs.contains("helper draft-mission stopped after 300 s"));
}

TEST(Asking, ReadingTheEnginesAnswers)
{
    // An empty object is a draft; blank text, an array, a plain string and two objects in a row
    // are not. The text has to be one whole JSON object.
    const struct {
        QByteArray out;
        bool object;
    } drafts[] = {
        {R"({"title": "A", "agents": []})", true},
        {"{}\n", true},
        {"", false},
        {"  ", false},
        {"[1]", false},
        {"\"text\"", false},
        {R"({"title": "A"} {"title": "B"})", false},
    };
    for (const auto& d : drafts)
        EXPECT_EQ(AgentEngine::parseDraft(d.out).has_value(), d.object) << d.out.constData();

    // Apart from the empty input and the empty list, each entry expecting 0 breaks one rule: the
    // outside is no list, skills is a string or holds a number, the title is a number, the
    // description is missing, or one element is no object.
    const struct {
        QByteArray out;
        int count;
    } lists[] = {
        {"[]", 0},
        {R"([{"name": "a", "title": "A", "description": "d", "skills": ["x"]}, {"name": "b", "title": "B", "description": "", "skills": []}])",
         2},
        {R"({"name": "a", "title": "A", "description": "d", "skills": []})", 0},
        {R"([{"name": "a", "title": "A", "description": "d", "skills": "x"}])", 0},
        {R"([{"name": "a", "title": "A", "description": "d", "skills": [1]}])", 0},
        {R"([{"name": "a", "title": 2, "description": "d", "skills": []}])", 0},
        {R"([{"name": "a", "title": "A", "skills": []}])", 0},
        {R"([{"name": "a", "title": "A", "description": "d", "skills": []}, 3])", 0},
        {"", 0},
    };
    for (const auto& l : lists)
        EXPECT_EQ(AgentEngine::parsePlugins(l.out).size(), l.count) << l.out.constData();

    // Equal and hashed on all four fields, the skills in order.
    const AgentStore::Plugin p{"a", "A", "d", {"x", "y"}};
    // The same skills in another order make a different plugin, and the hash below has to notice
    // this too.
    AgentStore::Plugin swapped = p;
    swapped.skills = {"y", "x"};
    EXPECT_NE(p, swapped);
    EXPECT_EQ(qHash(p), qHash(AgentStore::Plugin{"a", "A", "d", {"x", "y"}}));
    EXPECT_NE(qHash(p), qHash(swapped));
}

// ---------------------------------------------------------------------------------------------
// A round trip through the real engine program and the scripted fake agent

namespace {

// The engine's data home in the rig's home, the fake agent installed where the engine looks
// for it, and a store whose launcher runs the real engine.
struct RealEngine : Asking {
    QString userHome = dir.path() + "/user";
    QString dataHome = dir.path() + "/home"; // the rig's agents folder lies inside it
    // The fake agent leaves its arguments here and its standard input in a file of the same name
    // plus ".stdin".
    QString args = dir.path() + "/claude-args";
    QProcessEnvironment env;
    std::unique_ptr<EngineLauncher> engine;

    // Prepares the folders and the environment but starts nothing; a test can still change `env`
    // or the script before it calls open().
    RealEngine()
    {
        const QString fake = support::fixture("/fake_claude/fake_claude");
        QDir().mkpath(userHome + "/.local/bin");
        QDir().mkpath(home());
        QFile::copy(fake, userHome + "/.local/bin/claude");
        // Set explicitly, so the copy can be executed whatever permissions the fixture has.
        QFile::setPermissions(userHome + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        // Leaves out the settings of whoever runs the tests, which could lead the engine to
        // another data home or the fake to another script.
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_CLAUDE"))
                env.insert(k, sys.value(k));
        env.insert("HOME", userHome);
        env.insert("ZEPHLE_HOME", dataHome);
        // The rig's own folder comes first, so the fake is found ahead of any claude installed on
        // the machine.
        env.insert("PATH", userHome + "/.local/bin:/usr/bin:/bin");
        env.insert("FAKE_CLAUDE_ARGS", args);
        script("text Looks like a chart.\nresult\n");
    }
    ~RealEngine()
    {
        // Workers still running belong to a test that failed; they carry this home.
        agenttest::killProcessesOf(dataHome);
    }
    // May be called again between launches: the file is overwritten, and the next agent to start
    // plays the new text.
    void script(const QByteArray& text)
    {
        write(dir.path() + "/script", text);
        env.insert("FAKE_CLAUDE_SCRIPT", dir.path() + "/script");
    }
    AgentStore& open(std::optional<QString> claudePath = {})
    {
        Rig::root = support::engineRoot();
        EngineLauncher::Deps l;
        l.root = Rig::root;
        // Handed out anew on each call, so a variable that a test changes after open() reaches the
        // next process.
        l.environment = [this] { return env; };
        l.claudePath = [claudePath] { return claudePath; };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logs.append(line); };
        // Refreshes the store after each engine process. The launcher is built before the store,
        // hence the check that there is one.
        l.ended = [this] {
            if (store)
                store->refresh();
        };
        l.scheduler = &scheduler;
        // Has to exist before Asking::open() runs, which puts its address into the store's
        // dependencies.
        engine = std::make_unique<EngineLauncher>(std::move(l));
        AgentStore& s = Asking::open([this, claudePath](AgentStore::Deps& d) {
            d.launcher = engine.get();
            d.probe = {}; // the real process probe: the engine's workers are real
            d.findClaude = [claudePath] { return claudePath; };
        });
        AgentEngine::Deps a;
        a.tempFolder = [this] { return std::optional<QString>(temp); };
        a.environment = [this] { return env; };
        asking->setDeps(a);
        return s;
    }
    QStringList claudeArgs() const
    {
        QStringList parts = QString::fromUtf8(support::readAll(args)).split(QChar(0));
        parts.removeLast();
        return parts;
    }
    QString status(const QString& id) const
    {
        // Read straight from the run folder and not from the store, so waiting for a run needs no
        // refresh.
        return QString::fromUtf8(support::readAll(runDir("chat", id) + "/status")).trimmed();
    }
    bool ended(const QString& id) const
    {
        const QString s = status(id);
        // An empty status means that none has been written yet, which counts as still running.
        return !s.isEmpty() && s != "working";
    }
};

// None when the option is missing or stands last: for "--model", "haiku" it gives "haiku", and for
// a list ending in "--model" it gives none.
std::optional<QString> valueAfter(const QStringList& list, const QString& option)
{
    const qsizetype i = list.indexOf(option);
    return i >= 0 && i + 1 < list.size() ? std::optional(list.at(i + 1)) : std::nullopt;
}

} // namespace

TEST(AskingRoundTrip, AScreenshotQuestionAndItsFollowUpStayOneConversation)
{
    RealEngine e;
    // The session id that the fake agent offers for the first question.
    e.env.insert("FAKE_CLAUDE_SESSION", "sess-round");
    AgentStore& store = e.open();
    AgentEngine& engine = *e.asking;
    // The rig wrote no agent of its own, so the assistant found here can only come from the
    // engine.
    ASSERT_TRUE(store.chatAgent()) << "the engine's built-in assistant";

    // The question: the screenshot is in the private folder while the engine runs, and gone
    // when the process has ended.
    int calls = 0;
    std::optional<QString> first;
    QStringList whileRunning;
    engine.ask(kPng, "--image what is this?", [&](std::optional<QString> id) {
        first = id;
        // Looked up inside the callback, while the launch still owns the screenshot; afterwards it
        // would be too late.
        whileRunning = e.temps();
        ++calls;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    // The id is used for every path below, so the test cannot go on without one; the log says why
    // it is missing.
    ASSERT_TRUE(first) << qPrintable(e.logs.join('\n'));
    ASSERT_EQ(whileRunning.size(), 1);
    EXPECT_TRUE(QFileInfo(whileRunning.first()).fileName().startsWith("zephle-shot-"));
    // The callback can run before the end of the process has been handled, and the screenshot is
    // removed with that end.
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.temps().isEmpty()) << "deleted once the engine has exited";
    EXPECT_TRUE(e.logs.contains("helper run exit=0"));

    const QString dir = e.runDir("chat", *first);
    EXPECT_EQ(support::readAll(dir + "/input.png"), kPng) << "a copy of the screenshot";
    EXPECT_EQ(QFileInfo(dir + "/input.png").permissions() & othersAndGroup(), 0);
    EXPECT_EQ(support::readAll(dir + "/input.md"), "--image what is this?");
    EXPECT_EQ(support::readAll(dir + "/kind"), "chat");
    // The engine process has already exited, but the run goes on in a worker, so its files are
    // complete only once the status says so.
    ASSERT_TRUE(waitFor([&] { return e.ended(*first); }));
    EXPECT_EQ(e.status(*first), "done");
    EXPECT_EQ(support::readAll(dir + "/session_id"), "sess-round");
    EXPECT_FALSE(QFileInfo::exists(dir + "/resume"));
    EXPECT_EQ(support::readAll(dir + "/result.md"), "Looks like a chart.");
    // A first question starts a new session, so the agent must not be told to resume one.
    EXPECT_EQ(valueAfter(e.claudeArgs(), "--resume"), std::nullopt);
    EXPECT_TRUE(support::readAll(e.args + ".stdin").contains(kPng.toBase64())) << "the picture went to the agent";

    // The launcher's own refresh came when the engine process ended, which may be before the
    // worker finished; this one picks up the final status and session.
    store.refresh();
    const auto listed = store.runs().value("chat");
    ASSERT_EQ(ids(listed), QStringList{*first});
    EXPECT_EQ(listed.first().status, "done");
    EXPECT_EQ(listed.first().sessionID, "sess-round");
    EXPECT_EQ(listed.first().image(), dir + "/input.png");

    // The follow-up, with a second screenshot pasted for the assistant meanwhile. A new session
    // offered by the agent must not split the conversation.
    e.env.insert("FAKE_CLAUDE_SESSION", "sess-other");
    e.script("text It is the same chart.\nresult\n");
    store.setPendingImage(AgentStore::PendingImage{"chat", kPng2});
    const auto chats = store.conversations(*store.chatAgent());
    ASSERT_EQ(chats.size(), 1);
    engine.follow(chats.first(), "And this one?");
    // The picture is taken when the follow-up is launched, not when the engine has finished with
    // it.
    EXPECT_EQ(store.pendingImage(), std::nullopt);
    // No refresh is called here: the second run has to reach the store through the launcher's
    // `ended` callback.
    ASSERT_TRUE(waitFor([&] { return store.runs().value("chat").size() == 2; })) << qPrintable(e.logs.join('\n'));
    const QString next = store.runs().value("chat").first().id;
    ASSERT_NE(next, *first);
    QCoreApplication::processEvents();
    EXPECT_TRUE(e.temps().isEmpty());

    const QString nextDir = e.runDir("chat", next);
    // This file links the new run to the session of the first one, and the store builds the
    // conversation from that link.
    EXPECT_EQ(support::readAll(nextDir + "/resume"), "sess-round");
    EXPECT_EQ(support::readAll(nextDir + "/input.png"), kPng2);
    EXPECT_EQ(support::readAll(nextDir + "/input.md"), "And this one?");
    EXPECT_EQ(support::readAll(nextDir + "/kind"), "chat");
    ASSERT_TRUE(waitFor([&] { return e.ended(next); }));
    EXPECT_EQ(e.status(next), "done");
    // The fake was offering sess-other, so an engine that recorded the offered id would fail here.
    EXPECT_EQ(support::readAll(nextDir + "/session_id"), "sess-round") << "the same session";
    EXPECT_EQ(support::readAll(nextDir + "/result.md"), "It is the same chart.");
    EXPECT_EQ(valueAfter(e.claudeArgs(), "--resume"), "sess-round");

    store.refresh();
    const auto after = store.conversations(*store.chatAgent());
    ASSERT_EQ(after.size(), 1);
    // The turns of a conversation run from oldest to newest, the opposite of the store's list of
    // runs.
    EXPECT_EQ(ids(after.first().turns), (QStringList{*first, next}));
}

TEST(AskingRoundTrip, DraftMissionAsksTheAgentTheAppFound)
{
    ModelSettings settings;
    settings.set("model.agents", "haiku");
    RealEngine e;
    // Only ZEPHLE_CLAUDE leads to the agent: nothing is on the search path.
    const QString named = e.dir.path() + "/named/claude";
    // Renaming does not create folders, so the target's folder has to be there first.
    QDir().mkpath(QFileInfo(named).absolutePath());
    // Moved and not copied, so the usual place is empty and the agent can only be found by the
    // path given to open().
    ASSERT_TRUE(QFile::rename(e.userHome + "/.local/bin/claude", named));
    // The fake answers with a line of prose before the JSON, so the engine has to pick the object
    // out before printing it; the draft reader takes nothing but a whole object.
    e.script(
        "text Here it is:\nnl\n"
        "text {\"title\": \"MacBook Air under $900\", \"brief\": \"Watch ____ for the price.\", \"kind\": \"watch\", "
        "\"until\": \"under $900\", \"schedule\": \"4h\", \"agents\": [{\"name\": \"deals\", \"reddit\": [\"apple\"], "
        "\"hn\": \"\", \"web\": [\"costco.com\"]}]}\nresult\n");
    e.open(named);
    AgentEngine& engine = *e.asking;

    int calls = 0;
    AgentEngine::Draft got;
    engine.draftMission("Tell me when the M5 MacBook Air is under $900 at Costco", [&](AgentEngine::Draft d) {
        got = d;
        ++calls;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    ASSERT_TRUE(got);
    const QJsonObject want{
        {"title", "MacBook Air under $900"},
        {"brief", "Watch ____ for the price."},
        {"kind", "watch"},
        {"until", "under $900"},
        {"schedule", "4h"},
        {"agents",
         QJsonArray{QJsonObject{
             {"name", "deals"}, {"reddit", QJsonArray{"apple"}}, {"hn", ""}, {"web", QJsonArray{"costco.com"}}}}},
    };
    // Checks the nested team as well, with the empty "hn" entry kept as it was written.
    EXPECT_EQ(*got, want);
    // The model from the settings has to travel through the engine to the agent itself.
    EXPECT_EQ(valueAfter(e.claudeArgs(), "--model"), "haiku");
    EXPECT_TRUE(
        support::readAll(e.args + ".stdin").contains("Tell me when the M5 MacBook Air is under $900 at Costco"));

    // An answer that is no draft: the caller gets none.
    e.script("text Sorry, I can't help with that.\nresult\n");
    calls = 0;
    // Set to an object so that the missing draft checked below cannot be left over from the start.
    got = QJsonObject();
    engine.draftMission("Something vague", [&](AgentEngine::Draft d) {
        got = d;
        ++calls;
    });
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    EXPECT_EQ(got, std::nullopt);
}
