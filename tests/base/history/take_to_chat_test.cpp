// Taking a session to chat over the real engine, the scripted fake agent and the simulated
// Claude app: every road ends with its notice and leaves the take free for the next one, the
// session text travels only in a private file that is gone once the run has copied it, and
// what the engine says on a failure reaches the notice as one short line without keys.
#include "base/history/take_to_chat.h"
#include "base/agents/engine_launcher.h"
#include "base/foundation/private_temp.h"
#include "base/paste/new_chat.h"
#include "support/one_turn_session.h"
#include "support/paste_rig.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

constexpr const char* claudeRuns = R"({"apps": [{"template": "claude", "pid": 4101,
    "options": {"landing": 0.6, "activation": 0.2, "send": 0.3}}]})";

struct TakeRig {
    QTemporaryDir dir;
    PasteRig bridge;
    NewChat chat{bridge.deps, QStringLiteral("claude.ai")};
    std::optional<QString> root = support::engineRoot("");
    QStringList notices;
    QStringList log;
    QStringList contexts; // the context files written, in order
    QString message;      // what went to the new chat
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<TakeToChat> take;

    explicit TakeRig(const QByteArray& scene = claudeRuns) : bridge(scene)
    {
        QDir().mkpath(home() + "/.local/bin");
        QDir().mkpath(dataHome());
        QFile::copy(support::fixture("/fake_claude/fake_claude"), home() + "/.local/bin/claude");
        QFile::setPermissions(home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        agentSays("text Shop checkout is half done. The payment form is still open; next comes the receipt.\nresult\n");
    }
    QString home() const { return dir.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString privateFolder() const { return dir.path() + "/private"; }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void agentSays(const QByteArray& script) { write(dir.path() + "/agent-script", script); }
    // One session of one turn, as Claude Code writes it.
    void session(const QString& prompt = QStringLiteral("Set up the checkout page"))
    {
        write(home() + "/.claude/projects/-home-ann-shop/" + support::oneTurnId + ".jsonl",
              support::oneTurnSession(prompt));
    }
    // An engine of the test's own in front of the real one: `brief` answers from the files
    // brief.out, brief.err and brief.code; `run` fails when run.fail exists; all else goes to
    // the real engine.
    void scriptedEngine()
    {
        root = dir.path() + "/root";
        write(*root + "/bin/zephle", QStringLiteral(R"(#!/bin/sh
d=%1
echo "$1" >> "$d/calls"
if [ "$1" = brief ]; then
  cat "$d/brief.out" 2>/dev/null; cat "$d/brief.err" >&2 2>/dev/null; exit $(cat "$d/brief.code" 2>/dev/null || echo 0)
fi
if [ "$1" = run ] && [ -e "$d/run.fail" ]; then echo "zephle: no agent named briefing" >&2; exit 1; fi
exec %2 "$@"
)")
                                         .arg(dir.path(), support::engineRoot("/bin/zephle"))
                                         .toUtf8());
        QFile::setPermissions(*root + "/bin/zephle", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void brief(const QByteArray& out, const QByteArray& err = {}, int code = 0)
    {
        write(dir.path() + "/brief.out", out);
        write(dir.path() + "/brief.err", err);
        write(dir.path() + "/brief.code", QByteArray::number(code));
    }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_") && k != "CLAUDE_CONFIG_DIR"
                && k != "XDG_CONFIG_HOME")
                e.insert(k, sys.value(k));
        e.insert("HOME", home());
        e.insert("ZEPHLE_HOME", dataHome());
        e.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
        e.insert("FAKE_CLAUDE_SCRIPT", dir.path() + "/agent-script");
        return e;
    }
    TakeToChat& t()
    {
        if (take)
            return *take;
        EngineLauncher::Deps ld;
        ld.root = root;
        ld.environment = [this] { return env(); };
        ld.claudePath = [this] { return std::optional<QString>(home() + "/.local/bin/claude"); };
        ld.tempFolder = [this] { return std::optional<QString>(privateFolder()); };
        ld.log = [this](const QString& line) { log << line; };
        launcher = std::make_unique<EngineLauncher>(ld);

        TakeToChat::Deps d;
        d.engine.engine = [this]() -> std::optional<QString> {
            return root ? std::optional<QString>(*root + "/bin/zephle") : std::nullopt;
        };
        d.engine.environment = [this] { return env(); };
        d.launch = [this](const QStringList& args, const QStringList& temps, TakeToChat::Started started) {
            launcher->launch(args, temps, std::move(started));
        };
        d.watch = [this](const QString& agent, const QString& id, RunState::Done done) {
            RunState::watch({dataHome(), nullptr, nullptr}, agent, id, std::move(done));
        };
        d.startChat = [this](const QString& m, std::function<void(const QString&)> done) {
            message = m;
            chat.start(m, std::move(done));
        };
        d.writeContext = [this](const QByteArray& text) -> std::optional<QString> {
            if (!foundation::ensurePrivateFolder(privateFolder()))
                return std::nullopt;
            auto path = foundation::writePrivateTempFile(privateFolder(), "context", "md", text);
            if (path)
                contexts << *path;
            return path;
        };
        d.notice
            = [this](const QString& text, double seconds) { notices << text + QStringLiteral(" (%1 s)").arg(seconds); };
        d.log = [this](const QString& line) { log << line; };
        d.appName = [] { return QStringLiteral("Zephle"); };
        take = std::make_unique<TakeToChat>(std::move(d));
        return *take;
    }
    // Runs the event loop, and the bridge's clock once the chat has begun, until the take is
    // over.
    bool finish(int ms = 30000)
    {
        return QTest::qWaitFor(
            [&] {
                if (!message.isEmpty())
                    bridge.advance(0.1);
                return !t().busy();
            },
            ms);
    }
    QString last() const { return notices.value(notices.size() - 1); }
    QStringList calls() const
    {
        QFile f(dir.path() + "/calls");
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }
};

const QString writing = TakeToChat::writingNotice + " (4 s)";

TEST(TakeToChat, TheBriefingGoesIntoANewClaudeChatAndTheContextFileIsGone)
{
    TakeRig rig;
    rig.session();
    rig.t().start();
    EXPECT_TRUE(rig.t().busy());
    EXPECT_EQ(rig.notices, QStringList{writing});
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(rig.last(), TakeToChat::sentNotice + " (5 s)");
    EXPECT_EQ(rig.message,
              TakeToChat::opening
                  + "\n\nShop checkout is half done. The payment form is still open; next comes the receipt.");
    // The words went through the new chat into the simulated Claude app and were sent.
    bool landed = false;
    for (const QJsonObject& e : rig.bridge.effects("landed"))
        landed = landed || e.value("text").toString() == rig.message;
    EXPECT_TRUE(landed);
    EXPECT_TRUE(rig.log.contains("chat: take to chat"));
    EXPECT_TRUE(rig.log.contains("chat: 1 of 1 turns of \"Set up the checkout page\""))
        << qPrintable(rig.log.join('\n'));

    ASSERT_EQ(rig.contexts.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(rig.contexts.first())) << "gone once the run has copied it";
    EXPECT_EQ(QFileInfo(rig.privateFolder()).permissions() & 0x0077, 0) << "the folder is 0700";
    EXPECT_TRUE(QDir(rig.privateFolder()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(QFileInfo(rig.contexts.first()).fileName().startsWith("zephle-context-"));
    const QStringList runs
        = QDir(rig.dataHome() + "/agents/briefing/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    ASSERT_EQ(runs.size(), 1);
    const QString copy = rig.dataHome() + "/agents/briefing/runs/" + runs.first() + "/context.md";
    QFile f(copy);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Set up the checkout page"));
    EXPECT_EQ(QFileInfo(copy).permissions() & 0x0077, 0);
}

TEST(TakeToChat, EveryRoadEndsWithItsNoticeAndFreesTheTake)
{
    struct Case {
        const char* name;
        QByteArray scene;
        std::function<void(TakeRig&)> arrange;
        QString notice;
        QString logLine; // a line the take must have logged, when set
    };
    const QByteArray noClaude = R"({"apps": []})";
    const QList<Case> cases{
        {"no engine", claudeRuns, [](TakeRig& r) { r.root.reset(); }, "Zephle can't find its engine. (3 s)", {}},
        {"no session", claudeRuns, [](TakeRig&) {}, "Couldn't: no Claude Code session on this computer yet. (5 s)",
         "chat: no session (no Claude Code session on this computer yet)"},
        {"an answer that is not JSON", claudeRuns,
         [](TakeRig& r) {
             r.scriptedEngine();
             r.brief("not json");
         },
         TakeToChat::noSessionNotice + " (5 s)", "chat: no session ()"},
        {"an empty object",
         claudeRuns,
         [](TakeRig& r) {
             r.scriptedEngine();
             r.brief("{}");
         },
         TakeToChat::noSessionNotice + " (5 s)",
         {}},
        {"an object without text",
         claudeRuns,
         [](TakeRig& r) {
             r.scriptedEngine();
             r.brief(R"({"shown": 1, "title": "x"})");
         },
         TakeToChat::noSessionNotice + " (5 s)",
         {}},
        {"the engine's reason, its first line, without keys", claudeRuns,
         [](TakeRig& r) {
             r.scriptedEngine();
             r.brief({}, "zephle: the key sk-ant-api03-SECRET was refused\nzephle: a second line\n", 1);
         },
         "Couldn't: the key [removed] was refused. (5 s)", "chat: no session (the key [removed] was refused)"},
        {"no run identifier", claudeRuns,
         [](TakeRig& r) {
             r.session();
             r.scriptedEngine();
             r.brief(R"({"text": "The session.", "shown": 1, "turns": 1, "title": "Shop"})");
             r.write(r.dir.path() + "/run.fail", "");
         },
         TakeToChat::noStartNotice + " (3 s)", "helper run exit=1: zephle: no agent named briefing"},
        {"the agent failing",
         claudeRuns,
         [](TakeRig& r) {
             r.session();
             r.agentSays("error authentication_failed Invalid API key\nexit 1\n");
         },
         "Your Claude Code isn't logged in. Open Claude Code, log in, then try again. (5 s)",
         {}},
        {"a briefing of only blanks",
         claudeRuns,
         [](TakeRig& r) {
             r.session();
             r.agentSays("nl\nnl\nresult\n");
         },
         TakeToChat::noBriefingNotice + " (5 s)",
         {}},
        {"the Claude app not running: the clipboard",
         noClaude,
         [](TakeRig& r) { r.session(); },
         TakeToChat::copiedNotice + " (5 s)",
         {}},
        {"Send pressed, the words still in the box",
         R"({"apps": [{"template": "claude", "pid": 4101,
            "options": {"landing": 0.6, "activation": 0.2, "send": "never"}}]})",
         [](TakeRig& r) { r.session(); },
         TakeToChat::filledNotice + " (5 s)",
         {}},
    };
    for (const Case& c : cases) {
        TakeRig rig(c.scene);
        c.arrange(rig);
        rig.t().start();
        ASSERT_TRUE(rig.finish()) << c.name << ": left busy";
        EXPECT_EQ(rig.last(), c.notice) << c.name << "\n" << qPrintable(rig.notices.join('\n'));
        if (!c.logLine.isEmpty()) {
            EXPECT_TRUE(std::any_of(rig.log.cbegin(), rig.log.cend(),
                                    [&](const QString& l) { return l.trimmed() == c.logLine; }))
                << c.name << "\n"
                << qPrintable(rig.log.join('\n'));
        }
        for (const QString& path : rig.contexts)
            EXPECT_FALSE(QFileInfo::exists(path)) << c.name << ": " << qPrintable(path);
        if (c.notice == TakeToChat::copiedNotice + " (5 s)") {
            EXPECT_EQ(rig.bridge.clipboard(), rig.message) << c.name;
        }

        // A new take can start after it.
        const qsizetype before = rig.notices.size();
        rig.t().start();
        EXPECT_NE(rig.notices.value(before), TakeToChat::alreadyNotice + " (3 s)") << c.name;
        rig.finish();
    }
}

TEST(TakeToChat, ATakeUnderWayRefusesAnotherAndStartsNoEngine)
{
    TakeRig rig;
    rig.scriptedEngine();
    rig.brief(R"({"text": "", "title": ")" + QByteArray(100, 'T') + R"("})");
    rig.t().start();
    rig.t().start();
    EXPECT_EQ(rig.notices, (QStringList{writing, TakeToChat::alreadyNotice + " (3 s)"}));
    ASSERT_TRUE(rig.finish());
    EXPECT_EQ(rig.calls().count("brief"), 1);
    // An empty text still makes a context file and a run; missing counts are logged as 0 and
    // the title by its first 40 characters.
    EXPECT_TRUE(rig.log.contains("chat: 0 of 0 turns of \"" + QString(40, 'T') + "\""))
        << qPrintable(rig.log.join('\n'));
    EXPECT_EQ(rig.contexts.size(), 1);
    EXPECT_EQ(rig.calls().count("run"), 1);
}

TEST(TakeToChat, TheMessageAndTheReason)
{
    EXPECT_EQ(TakeToChat::message("  \n Hello there.\n"), TakeToChat::opening + "\n\nHello there.");
    const QList<std::pair<QByteArray, QString>> reasons{
        {"zephle: the disk is full\n", "the disk is full"},
        {"", ""},
        {"\xff\xfe zephle: x", ""},
        {"first\nzephle: second\n", "first"},
        {"zephle: " + QByteArray(300, 'r'), QString(200, 'r')},
        {"zephle: token eyJhbGciOiJIUzI1NiJ9.eyJzdWIiOiIxIn0.sig and AKIAABCDEFGHIJKLMNOP",
         "token [removed] and [removed]"},
    };
    for (const auto& [err, reason] : reasons)
        EXPECT_EQ(TakeToChat::reason(err), reason) << err.constData();
}

} // namespace
