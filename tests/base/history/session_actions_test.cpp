// The session actions over the real engine and a simulated desktop: what the Claude app knows
// of a session decides between the continue link, the import alert and the other-account
// alert; every link carries the ids and the folder percent-encoded; the terminal line quotes
// the folder and is made only for a real session id (run through a real shell here, so a
// crafted folder or id could not run anything); the lookup has a time limit and the engine's
// environment.
#include "base/history/session_actions.h"
#include "base/history/draxel.h"
#include "platform/dialogs.h"
#include "platform/linux/unavailable.h"
#include "platform/opener.h"
#include "platform/pasteboard.h"
#include "platform/pim.h"
#include "platform/sim/sim_desktop.h"
#include "platform/sim/sim_dialogs.h"
#include "platform/workspace.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrlQuery>
#include <gtest/gtest.h>

namespace {

using platform::sim::SimDesktop;

// Runs SessionActions against a simulated desktop and an engine program, then reads the outcome
// from recorded links and scripts, alerts, log lines and notices. ActionsRig holds all of these; a
// test puts in its own opener before the first call of a(), which builds the actions from the rig.
// The lookup answers later through the event loop, so tests wait before they read. Link, quoting
// and id rules are also tested directly, and the last test covers Draxel. Sessions made here have
// by default a project folder that doesn't exist, which keeps cd out of the terminal line.
HistorySession actionSession(const QString& id, const QString& project = QStringLiteral("/nowhere/at/all"))
{
    HistorySession s;
    s.id = id;
    s.path = QStringLiteral("/home/ann/.claude/projects/p/") + id + QStringLiteral(".jsonl");
    s.project = project;
    return s;
}

// Checks with EXPECT because gtest's ASSERT macros return without a value and so don't compile in
// a function that returns one; the reason text explains a scene that could not be built.
std::shared_ptr<SimDesktop> claudeDesktop()
{
    QString reason;
    auto sim
        = SimDesktop::fromScene(QJsonObject{{"scene", 1}, {"apps", QJsonArray{QJsonObject{{"template", "claude"}}}}},
                                QDir::currentPath(), &reason);
    EXPECT_TRUE(sim) << qPrintable(reason);
    return sim;
}

// Member order matters. desktop is initialised from sim, so sim has to come first, and actions
// comes last so that it is destroyed before the log, the notices and the desktop its callbacks and
// pointers refer to. Those callbacks capture this, so a rig has to stay where it was made.
struct ActionsRig {
    QTemporaryDir dir;
    // A desktop where the Claude app runs, to take the links.
    std::shared_ptr<SimDesktop> sim = claudeDesktop();
    std::shared_ptr<platform::Desktop> desktop = sim->desktop();
    QStringList log;
    QStringList notices;
    // Empty means that no engine is installed. The actions ask for it through a callback, so a
    // later change is seen even after they are built.
    std::optional<QString> program = support::engineRoot("/bin/zephle");
    platform::Opener* opener = nullptr; // the simulated desktop's unless a test puts its own
    std::unique_ptr<SessionActions> actions;

    ActionsRig()
    {
        QDir().mkpath(home() + "/.config/Claude");
        // Three kinds of session for the engine to find: aaaa-1 belongs to the account signed in,
        // bbbb-2 to another one, and cccc-3 names no account and has an app id full of characters
        // with a meaning in a URL. An id not listed here, such as eeee-5, is unknown to the app.
        write(home() + "/.config/Claude/code-sessions.json", R"({"account": "ann@example.com", "sessions": [
            {"session": "aaaa-1", "id": "local_app-1", "account": "ann@example.com"},
            {"session": "bbbb-2", "id": "local_app-2", "account": "work@example.com"},
            {"session": "cccc-3", "id": "app?x=1&y=#z /3"}]})");
    }
    QString home() const { return dir.path() + "/home"; }
    // Static, so a test can write files without a rig. A failed ASSERT leaves this function but
    // not its caller. The file is closed on return, so its bytes are on disk before a script is
    // started from it.
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // An engine of the test's own: a shell script.
    void engineScript(const QByteArray& body)
    {
        program = dir.path() + "/engine.sh";
        write(*program, "#!/bin/sh\n" + body);
        // A newly written file has no execute permission, and the engine is started as a program.
        QFile::setPermissions(*program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The limit counts on the first call alone. Later calls return the same object whatever they
    // pass, so a test that wants a short limit has to give it the first time.
    SessionActions& a(qint64 limitMs = 10'000)
    {
        if (actions)
            return *actions;
        SessionActions::Deps d;
        d.engine.engine = [this] { return program; };
        d.engine.environment = [this] {
            QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
            // XDG_CONFIG_HOME takes precedence over HOME/.config by the XDG convention. Left in
            // place, it could lead the engine to the settings of whoever runs the tests and away
            // from the file written by the constructor.
            e.remove("XDG_CONFIG_HOME");
            e.insert("HOME", home());
            // Keeps the engine's own data inside the temporary folder as well.
            e.insert("ZEPHLE_HOME", home() + "/.zephle");
            return e;
        };
        // Read once, while the actions are built; an opener set on the rig afterwards would have
        // no effect. The rig does not own it.
        d.opener = opener ? opener : &desktop->opener();
        d.dialogs = &desktop->dialogs();
        d.scripts = &desktop->scripts();
        d.pasteboard = &desktop->pasteboards().general();
        // Asks the real file system, so a session's folder has to be created for the terminal line
        // to get its cd.
        d.exists = [](const QString& p) { return QFileInfo::exists(p); };
        d.log = [this](const QString& line) { log << line; };
        d.notice = [this](const QString& text, double) { notices << text; };
        d.lookupLimitMs = limitMs;
        actions = std::make_unique<SessionActions>(std::move(d));
        return *actions;
    }
    // Picks one field from each recorded effect of the given kind, in the order of the record. A
    // record without that field adds an empty string, so a wrong field name shows up in the
    // comparison.
    QStringList effects(const QString& effect, const QString& field) const
    {
        QStringList out;
        for (const QJsonObject& r : sim->record())
            if (r.value("effect").toString() == effect)
                out << r.value(field).toString();
        return out;
    }
    QStringList urls() const { return effects("url", "url"); }
    QStringList scripts() const { return effects("script", "source"); }
    QStringList alerts() const
    {
        QStringList out;
        for (const auto& shown : sim->dialogs().shown())
            out << shown.alert.message;
        return out;
    }
    // Waits until the lookup has been answered and acted on.
    bool settled(int ms = 10000)
    {
        // A link, an alert or a log line ends the wait. Scripts and notices don't, so a test that
        // expects a script after an alert has to wait a little longer for it.
        return QTest::qWaitFor([&] { return !urls().isEmpty() || !alerts().isEmpty() || !log.isEmpty(); }, ms);
    }
};

TEST(SessionActions, OpenInClaudeFollowsWhatTheClaudeAppKnows)
{
    struct Case {
        const char* name;
        const char* id;
        const char* button; // the answer to any alert; null: no alert expected
        QStringList alerts;
        QStringList urls;
        QStringList terminalLines;
    };
    // The app's answer picks the path: a known session goes straight to the continue link under
    // the app's id, another account's session is offered the terminal, and an unknown one is
    // offered for import under its own id. In the encoded row ? becomes %3F, = %3D, & %26, # %23,
    // the space %20 and / %2F.
    const QList<Case> cases{
        {"known here: continued under the app's id",
         "aaaa-1",
         nullptr,
         {},
         {"claude://code/continue?session=local_app-1"},
         {}},
        {"the app's id percent-encoded",
         "cccc-3",
         nullptr,
         {},
         {"claude://code/continue?session=app%3Fx%3D1%26y%3D%23z%20%2F3"},
         {}},
        {"another account, on in a terminal",
         "bbbb-2",
         "Resume in Terminal",
         {SessionActions::otherAccountMessage},
         {},
         {"claude --resume bbbb-2"}},
        {"another account, cancelled", "bbbb-2", "Cancel", {SessionActions::otherAccountMessage}, {}, {}},
        {"unknown, imported under its own id",
         "eeee-5",
         "Import and open",
         {SessionActions::importMessage},
         {"claude://resume?session=eeee-5"},
         {}},
        {"unknown, cancelled", "eeee-5", "Cancel", {SessionActions::importMessage}, {}, {}},
        {"a crafted id stays one query value",
         "x&session=evil#",
         "Import and open",
         {SessionActions::importMessage},
         {"claude://resume?session=x%26session%3Devil%23"},
         {}},
    };
    for (const Case& c : cases) {
        // A new rig for each row, because links, alerts and log lines add up over a rig's life.
        ActionsRig rig;
        if (c.button) {
            // Both alerts get the same answer, so if the wrong one appears it is still answered,
            // and the comparison of messages below reports it.
            rig.sim->dialogs().answer(SessionActions::otherAccountMessage, c.button);
            rig.sim->dialogs().answer(SessionActions::importMessage, c.button);
        }
        rig.a().openInClaude(actionSession(c.id));
        // No event loop has run since the click, so a link or alert at this point could not be
        // based on the engine's answer.
        EXPECT_TRUE(rig.alerts().isEmpty() && rig.urls().isEmpty()) << c.name << ": the engine is asked first";
        ASSERT_TRUE(rig.settled()) << c.name;
        QTest::qWait(50); // a terminal script goes out a turn later
        EXPECT_EQ(rig.alerts(), c.alerts) << c.name;
        EXPECT_EQ(rig.urls(), c.urls) << c.name;
        QStringList lines;
        for (const QString& script : rig.scripts())
            lines << platform::lnx::LinuxScripts::terminalLine(script).value_or("?");
        // The rows expect the bare claude command without a cd, because the default project folder
        // doesn't exist. A script that holds no readable line is listed as "?" and fails here
        // instead of being skipped.
        EXPECT_EQ(lines, c.terminalLines) << c.name;
        EXPECT_TRUE(rig.log.isEmpty()) << c.name << ": " << qPrintable(rig.log.join('\n'));
        for (const QString& url : rig.urls()) {
            // Strict mode refuses a badly encoded link, where the tolerant mode would repair it
            // and hide the mistake.
            const QUrl u(url, QUrl::StrictMode);
            EXPECT_TRUE(u.isValid()) << c.name;
            // Unencoded, the id x&session=evil# would split into two session items and start a
            // fragment.
            EXPECT_EQ(QUrlQuery(u).queryItems().size(), 1) << c.name << ": one query item";
        }
    }
}

// A desktop where no application takes claude: links, which it may not have said yet.
class NoClaudeApp final : public platform::Opener {
public:
    // Notes the attempt before refusing it, so a test can tell a link that was tried from one that
    // never went out.
    bool open(const QUrl& url) override
    {
        opened << url.toString();
        return url.scheme() != QLatin1String("claude");
    }
    bool openFile(const QString&) override { return false; }
    void reveal(const QStringList&) override {}
    platform::Trashed trash(const QString&) override { return {}; }
    // Three answers: true, false, and empty for a desktop that hasn't said yet. Schemes other than
    // claude are always taken.
    std::optional<bool> takes(const QString& scheme) override
    {
        return scheme == QLatin1String("claude") ? said : std::optional<bool>(true);
    }
    // Starts empty; a test sets it to false at the moment the desktop is to have said so.
    std::optional<bool> said;
    QStringList opened;
};

TEST(SessionActions, WithoutAClaudeAppOpenInClaudeSaysSoAndOffersTheTerminal)
{
    // The timing is what differs. If the desktop has already said no at the click, no link is
    // tried. If it says so later, the link is tried first, fails, and the same alert follows.
    const struct {
        const char* name;
        bool saidAtTheClick;
        const char* id;
        QStringList opened; // the links tried
    } cases[] = {
        {"the desktop has said: no app takes claude: links", true, "aaaa-1", {}},
        {"said only after the click: the continue link finds no app",
         false,
         "aaaa-1",
         {"claude://code/continue?session=local_app-1"}},
        {"said only after the click: the import link finds no app",
         false,
         "eeee-5",
         {"claude://resume?session=eeee-5"}},
    };
    for (const auto& c : cases) {
        ActionsRig rig;
        NoClaudeApp desktopLinks;
        // Has to come before the first a(), which picks the opener.
        rig.opener = &desktopLinks;
        rig.sim->dialogs().answer(SessionActions::importMessage, "Import and open");
        rig.sim->dialogs().answer(SessionActions::noClaudeAppMessage, "Resume in Terminal");
        if (c.saidAtTheClick)
            desktopLinks.said = false;
        // An empty answer doesn't count as a no: the hook reports terminal only once the desktop
        // has said false.
        EXPECT_EQ(rig.a().hooks().terminalOnly(), c.saidAtTheClick) << c.name;
        rig.a().openInClaude(actionSession(c.id));
        // Set after the click but before the event loop runs, so the lookup's answer is acted on
        // with the desktop's no already known.
        desktopLinks.said = false;
        // Waits for this one alert and not with settled(), which would already stop at the import
        // alert in the third row.
        ASSERT_TRUE(QTest::qWaitFor([&] { return rig.alerts().contains(SessionActions::noClaudeAppMessage); }, 10000))
            << c.name << ": " << qPrintable(rig.alerts().join('|'));
        QTest::qWait(50); // the terminal script goes out a turn later
        EXPECT_EQ(desktopLinks.opened, c.opened) << c.name;
        QStringList lines;
        for (const QString& script : rig.scripts())
            lines << platform::lnx::LinuxScripts::terminalLine(script).value_or("?");
        // Exactly one script, so the failed link leads to the terminal once.
        EXPECT_EQ(lines, QStringList{"claude --resume " + QString(c.id)}) << c.name;
    }
}

TEST(SessionActions, OpenInClaudeAsksNothingWithoutAnEngineAndGivesUpOnAHungOne)
{
    {
        ActionsRig rig;
        rig.program.reset();
        rig.a().openInClaude(actionSession("aaaa-1"));
        // A fixed wait, because the expected outcome is that nothing happens and there is no event
        // to wait for.
        QTest::qWait(200);
        EXPECT_TRUE(rig.alerts().isEmpty());
        EXPECT_TRUE(rig.urls().isEmpty());
        EXPECT_TRUE(rig.log.isEmpty());
    }
    {
        ActionsRig rig;
        rig.engineScript("sleep 30\necho '{\"id\": \"late\"}'\n");
        // The first call of a(), so the 300 ms limit takes hold; it comes back in the log line as
        // 0.3 s.
        rig.a(300).openInClaude(actionSession("aaaa-1"));
        // Five seconds is far below the script's 30, so a result within it has to come from the
        // limit and not from the script ending.
        ASSERT_TRUE(rig.settled(5000));
        EXPECT_EQ(rig.log, QStringList{"history: app-session gave no answer within 0.3 s"});
        EXPECT_TRUE(rig.alerts().isEmpty()) << "a hung lookup is not an unknown session";
        EXPECT_TRUE(rig.urls().isEmpty());
    }
    {
        // Whatever else it prints or however it ends, output that is no object means unknown.
        ActionsRig rig;
        // Neither the text nor the exit code 3 is reported as an error; the session is offered for
        // import like one the app doesn't know.
        rig.engineScript("echo 'not json'\nexit 3\n");
        rig.a().openInClaude(actionSession("aaaa-1"));
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.alerts(), QStringList{SessionActions::importMessage});
    }
}

TEST(SessionActions, TheLookupRunsWithTheEnginesEnvironment)
{
    ActionsRig rig;
    // The answer names the data home the engine was given.
    rig.engineScript("printf '{\"id\": \"%s|%s\"}' \"$ZEPHLE_HOME\" \"$1 $2\"\n");
    rig.a().openInClaude(actionSession("aaaa-1"));
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.urls().size(), 1);
    const QUrl u(rig.urls().first());
    // Decoding undoes the link's encoding of the slashes, the bar and the space. The part after
    // the bar shows the command line: app-session, then the session's id.
    EXPECT_EQ(QUrlQuery(u).queryItemValue("session", QUrl::FullyDecoded), rig.home() + "/.zephle|app-session aaaa-1");
    // The running app's actions get the same environment from the app's wiring
    // (ProcessWiring.TheServicesAreMadeWithTheInstalledDesktopAndTheEngine).
}

TEST(SessionActions, EngineAnswers)
{
    using K = SessionActions::Known;
    // here counts only as a real boolean: false means another account, with or without an id, and
    // the id is dropped. The string "false" is ignored, so its id makes the session known. Without
    // a string id, or when the output is no object, the result is the default, unknown.
    const QList<std::pair<QByteArray, K>> cases{
        {R"({"here": false, "id": "x"})", {K::otherAccount, {}}},
        {R"({"here": false})", {K::otherAccount, {}}},
        {R"({"here": true, "id": "x"})", {K::known, "x"}},
        {R"({"id": "x"})", {K::known, "x"}},
        {R"({"here": "false", "id": "x"})", {K::known, "x"}},
        {R"({"id": 3})", {}},
        {R"({})", {}},
        {R"(["id"])", {}},
        {"", {}},
        {"garbage", {}},
    };
    for (const auto& [out, known] : cases)
        EXPECT_EQ(SessionActions::answer(out), known) << out.constData();
}

TEST(SessionActions, LinksCarryEveryValuePercentEncoded)
{
    const QString folder = QStringLiteral("/Users/a/my folder & co+x#y=z?é");
    const QUrl link = SessionActions::newSessionLink(folder);
    ASSERT_TRUE(link.isValid());
    // The plus has to become %2B because many query readers take a bare plus for a space. é is
    // encoded as its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(link.toString(QUrl::FullyEncoded),
              "claude://code/new?folder=%2FUsers%2Fa%2Fmy%20folder%20%26%20co%2Bx%23y%3Dz%3F%C3%A9");
    EXPECT_EQ(link.scheme(), "claude");
    // In this kind of link the first word after the slashes is the host and the rest is the path,
    // so code and /new are checked apart.
    EXPECT_EQ(link.host(), "code");
    EXPECT_EQ(link.path(), "/new");
    EXPECT_EQ(QUrlQuery(link).queryItemValue("folder", QUrl::FullyDecoded), folder);

    for (const QString& id : {QStringLiteral("plain-id_1"), QStringLiteral("a&b=c#d e/f?g+h%")}) {
        for (const QString& text : {SessionActions::continueLink(id), SessionActions::resumeLink(id)}) {
            const QUrl u(text, QUrl::StrictMode);
            ASSERT_TRUE(u.isValid()) << qPrintable(text);
            // A bare # in the id would start a fragment and cut the id short.
            EXPECT_FALSE(u.hasFragment()) << qPrintable(text);
            // Compares the whole decoded list, so an extra item fails as well as a changed value.
            // The second id ends in a percent sign, which itself has to be encoded.
            EXPECT_EQ(QUrlQuery(u).queryItems(QUrl::FullyDecoded),
                      (QList<std::pair<QString, QString>>{{"session", id}}))
                << qPrintable(text);
        }
    }
    EXPECT_EQ(SessionActions::continueLink("local_1"), "claude://code/continue?session=local_1");
    EXPECT_EQ(SessionActions::resumeLink("5b3f0c1e-7a2d"), "claude://resume?session=5b3f0c1e-7a2d");

    ActionsRig rig;
    EXPECT_FALSE(rig.a().open("not a link")) << "a text that makes no link opens nothing";
    rig.a().newSession(actionSession("aaaa-1", folder));
    // One link in the record: the refused text above left no trace on the desktop.
    EXPECT_EQ(rig.urls(), QStringList{link.toString(QUrl::FullyEncoded)});
}

TEST(SessionActions, TheTerminalLineQuotesTheFolderAndTheScriptEscapesTheLine)
{
    // A single quote can't be escaped inside single quotes, so the quoting closes, adds \' and
    // opens again: it's becomes 'it'\''s'. The && keeps claude from starting in the wrong folder
    // when cd fails.
    EXPECT_EQ(SessionActions::terminalLine("claude --resume abc", "/Users/a/it's here", true),
              "cd -- '/Users/a/it'\\''s here' && claude --resume abc");
    // A folder that reads like one of cd's options ("-" is the previous folder) stays a folder.
    for (const QString& folder : {QStringLiteral("-"), QStringLiteral("-P"), QStringLiteral("--help")})
        EXPECT_EQ(SessionActions::terminalLine("claude", folder, true), "cd -- '" + folder + "' && claude");
    // With the folder gone the cd is left out, since a failing cd would stop the command after &&
    // from running.
    EXPECT_EQ(SessionActions::terminalLine("claude --resume abc", "/gone", false), "claude --resume abc");

    const QString line = QStringLiteral(R"(echo "a\b" 'c')");
    const QString script = SessionActions::terminalScript(line);
    // Inside the AppleScript string, backslashes and double quotes each get a backslash in front:
    // a\b becomes a\\b and " becomes \". Single quotes stay as they are.
    EXPECT_EQ(script, "tell application \"Terminal\"\nactivate\ndo script \"echo \\\"a\\\\b\\\" 'c'\"\nend tell");
    EXPECT_EQ(platform::lnx::LinuxScripts::terminalLine(script), line) << "reaches the terminal unchanged";
}

TEST(SessionActions, OnlyASessionIdIsResumedInATerminal)
{
    for (const QString& id : {QStringLiteral("5b3f0c1e-7a2d-4c1b-9e8f-0a1b2c3d4e5f"), QStringLiteral("abc_DEF-1")})
        EXPECT_EQ(SessionActions::resumeCommand(id), "claude --resume " + id);
    // Besides shell characters, a leading dash is refused, because claude would read such an id as
    // an option. The empty id fails too, and 129 plain letters fail on length alone.
    for (const QString& id :
         {QStringLiteral("x; rm -rf ~"), QStringLiteral("$(touch pwned)"), QStringLiteral("`id`"), QStringLiteral("-p"),
          QStringLiteral("--dangerously-skip-permissions"), QStringLiteral("a b"), QStringLiteral("../x"),
          QStringLiteral("x\ny"), QStringLiteral("x'y"), QString(), QString(129, u'a')}) {
        EXPECT_FALSE(SessionActions::resumeCommand(id)) << qPrintable(id);
        ActionsRig rig;
        rig.a().resumeInTerminal(actionSession(id));
        QTest::qWait(20);
        EXPECT_TRUE(rig.scripts().isEmpty()) << qPrintable(id);
        // A refusal is both logged and shown to the user, and no script goes out.
        EXPECT_EQ(rig.log, QStringList{"history: Terminal: not a session id; not resumed"}) << qPrintable(id);
        EXPECT_EQ(rig.notices, QStringList{SessionActions::notResumableNotice}) << qPrintable(id);
    }
}

// The line a terminal would run, run by a real shell in place of the terminal, with a stand-in
// `claude` that writes down its arguments and folder: a crafted folder name is only a folder.
TEST(SessionActions, ARealShellRunsTheResumeInTheSessionsFolderAndNothingElse)
{
    QTemporaryDir dir;
    const QString bin = dir.path() + "/bin";
    QDir().mkpath(bin);
    // The redirection around the loop empties the file first, so each round starts afresh. Then
    // come one argument per line and, last, the folder the command ran in.
    ActionsRig::write(bin + "/claude",
                      "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"$OUT\"\npwd >> \"$OUT\"\n");
    QFile::setPermissions(bin + "/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString id = QStringLiteral("5b3f0c1e-7a2d-4c1b-9e8f-0a1b2c3d4e5f");
    for (const QString& name :
         {QStringLiteral("it's here"), QStringLiteral(R"(a "b" \c $(touch pwned) `touch pwned`;x)"),
          QStringLiteral("'; touch pwned; '"), QStringLiteral("-rf"), QStringLiteral("tab\there")}) {
        const QString folder = dir.path() + "/" + name;
        ASSERT_TRUE(QDir().mkpath(folder)) << qPrintable(name);
        ActionsRig rig;
        // The folder exists by now, so the line gets its cd; without it the check of the folder
        // below could not succeed.
        rig.a().resumeInTerminal(actionSession(id, folder));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.scripts().isEmpty(); }, 2000)) << qPrintable(name);
        const auto line = platform::lnx::LinuxScripts::terminalLine(rig.scripts().first());
        ASSERT_TRUE(line) << qPrintable(name);

        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin + ":/usr/bin:/bin");
        env.insert("OUT", dir.path() + "/out");
        sh.setProcessEnvironment(env);
        // The shell starts outside the session's folder. A command slipped in before the cd would
        // leave its file here, one after it in the folder, which is why both places are checked at
        // the end.
        sh.setWorkingDirectory(dir.path());
        // The whole line is one argument, so it is parsed once, by the shell, as in a terminal.
        sh.start("/bin/sh", {"-c", *line});
        ASSERT_TRUE(sh.waitForFinished(10000));
        EXPECT_EQ(sh.exitCode(), 0) << qPrintable(name) << sh.readAllStandardError().constData();
        QFile out(dir.path() + "/out");
        ASSERT_TRUE(out.open(QIODevice::ReadOnly)) << qPrintable(name);
        EXPECT_EQ(QString::fromUtf8(out.readAll()), "--resume\n" + id + "\n" + folder + "\n") << qPrintable(name);
        EXPECT_FALSE(QFileInfo::exists(dir.path() + "/pwned")) << qPrintable(name);
        EXPECT_FALSE(QFileInfo::exists(folder + "/pwned")) << qPrintable(name);
    }
}

TEST(SessionActions, TerminalFailuresAreLoggedOnly)
{
    // Lends just its log and notices; the actions under test are built separately below, with
    // scripts that fail.
    ActionsRig rig;
    SessionActions::Deps d;
    struct FailingScripts : platform::Scripts {
        platform::ScriptPermission canSend(const QString&) override { return {}; }
        void run(const QString&, std::function<void(platform::ScriptResult)> done) override
        {
            // Answers on a later turn of the event loop, as a real script run would, so the
            // callback doesn't run inside run().
            QTimer::singleShot(0, [done] { done({false, "Not authorized to send Apple events to Terminal.", -1743}); });
        }
    } failing;
    d.scripts = &failing;
    d.log = [&](const QString& line) { rig.log << line; };
    d.notice = [&](const QString& text, double) { rig.notices << text; };
    SessionActions actions(std::move(d));
    actions.terminal("claude --resume abc", "/nowhere");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.log.isEmpty(); }, 2000));
    // The system's message is passed on with its error number in brackets.
    EXPECT_EQ(rig.log, QStringList{"history: Terminal: Not authorized to send Apple events to Terminal. (-1743)"});
    EXPECT_TRUE(rig.notices.isEmpty());
}

TEST(SessionActions, CopyAndRevealGoThroughTheDesktop)
{
    ActionsRig rig;
    // Something is on the pasteboard beforehand, so the checks below show that copying replaces it
    // and doesn't add a second item.
    rig.desktop->pasteboards().general().setString("the user's own");
    rig.a().copyId(actionSession("5b3f0c1e-7a2d"));
    const auto items = rig.desktop->pasteboards().general().items();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(rig.desktop->pasteboards().general().string(), "5b3f0c1e-7a2d");
    rig.a().reveal(actionSession("5b3f0c1e-7a2d"));
    ASSERT_EQ(rig.sim->record().size() > 0, true);
    QStringList revealed;
    for (const QJsonObject& r : rig.sim->record())
        if (r.value("effect").toString() == "reveal")
            for (const QJsonValue& p : r.value("paths").toArray())
                revealed << p.toString();
    // The session's file is revealed, from its path, not the project folder.
    EXPECT_EQ(revealed, QStringList{"/home/ann/.claude/projects/p/5b3f0c1e-7a2d.jsonl"});
}

TEST(SessionActions, DraxelIsOpenedFromWhereItIsInstalled)
{
    struct Case {
        const char* name;
        bool byIdentifier;
        QStringList installed;
        QStringList opened;
        int alerts;
    };
    // The identifier is tried first, then the places in their given order, and the alert comes
    // only when both fail. The path found by identifier is not among the installed ones in its
    // row, so it is opened without being looked up there.
    const QList<Case> cases{
        {"only under the home folder",
         false,
         {"/home/ann/Applications/Draxel.app"},
         {"/home/ann/Applications/Draxel.app"},
         0},
        {"both places: the applications folder first",
         false,
         {"/opt/Draxel.app", "/home/ann/Applications/Draxel.app"},
         {"/opt/Draxel.app"},
         0},
        {"known by its identifier", true, {"/home/ann/Applications/Draxel.app"}, {"/srv/apps/Draxel.app"}, 0},
        {"nowhere", false, {}, {}, 1},
    };
    for (const Case& c : cases) {
        // Answers just the lookup by identifier and notes what is opened; the other members return
        // empty values because the interface requires them.
        struct Apps : platform::Workspace {
            bool byId = false;
            QStringList opened;
            QList<platform::RunningApp> runningApps() const override { return {}; }
            QList<platform::RunningApp> runningApps(const QString&) const override { return {}; }
            bool isRunning(const QString&) const override { return false; }
            std::optional<platform::RunningApp> app(qint64) const override { return std::nullopt; }
            std::optional<QString> applicationURL(const QString& id) const override
            {
                return byId && id == Draxel::bundleId ? std::optional<QString>("/srv/apps/Draxel.app") : std::nullopt;
            }
            bool openApplication(const QString& path, bool) override
            {
                opened << path;
                return true;
            }
        } apps;
        apps.byId = c.byIdentifier;
        platform::sim::SimDialogs dialogs;
        Draxel::Deps d;
        d.workspace = &apps;
        d.dialogs = &dialogs;
        d.places = {"/opt/Draxel.app", "/home/ann/Applications/Draxel.app"};
        d.exists = [&](const QString& p) { return c.installed.contains(p); };
        Draxel::open(d);
        EXPECT_EQ(apps.opened, c.opened) << c.name;
        // Stops the test on a wrong count, so that first() below is not called on an empty list.
        ASSERT_EQ(dialogs.shown().size(), c.alerts) << c.name;
        if (c.alerts) {
            EXPECT_EQ(dialogs.shown().first().alert.message, "Draxel isn't installed yet") << c.name;
        }
    }
}

} // namespace
