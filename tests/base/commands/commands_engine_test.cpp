// The Claude Code lists through the real engine: a load, a refresh, and engines that fail, whose
// failure is said instead of the old lists passing for fresh ones.
#include "base/commands/commands_model.h"
#include "support/paste_rig.h"
#include "support/test_paths.h"

#include <QDir>
#include <QFile>
#include <QTest>

namespace {

// Drives CommandsModel through a real engine program, or through shell scripts put in its place,
// with HOME pointing at a temporary directory. EngineRig hands the model a program path and an
// environment, and counts the model's change signals so that a test can wait for an answer that
// arrives later. The tests swap the program between loads, then compare the lists, the problem
// texts and the log. A good load has to come before a failing one wherever the kept lists are
// checked.
const QString engineProgram = support::engineRoot("/bin/zephle");

// Member order matters: the model is built from deps(), whose lambdas hold this and read home and
// program, so those two come before it. The rig must stay where it was built, since a copy would
// leave the lambdas pointing at the old object.
struct EngineRig : PasteRig {
    QTemporaryDir home;
    std::optional<QString> program = engineProgram;
    CommandsModel model{deps()};

    EngineRig() : PasteRig(R"({"apps": []})") {}

    CommandsModel::Deps deps()
    {
        CommandsModel::Deps d;
        // The qualified name is needed because the deps() method here hides the base class's
        // member of the same name.
        d.bridge = PasteRig::deps;
        // Reads program at each call, so a test can assign another script or nullopt between loads
        // without building a new model.
        d.engine = [this] { return program; };
        d.environment = [this] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", home.path());
            env.insert("ZEPHLE_HOME", home.filePath(".zephle"));
            // Overrides a value inherited from the system environment, which would otherwise be
            // passed on to the engine along with the rest.
            env.insert("CLAUDE_CONFIG_DIR", QString());
            return env;
        };
        return d;
    }
    // Returns void because ASSERT_TRUE leaves the function with a plain return. Missing parent
    // directories are made first, as opening a file does not create them.
    void file(const QString& rel, const QByteArray& data)
    {
        const QString path = home.filePath(rel);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(data);
    }
    // A stand-in engine: a shell script, made executable unless asked not to.
    QString script(const QByteArray& body, bool executable = true)
    {
        // The counter gives each script of one rig its own name, engine-1.sh, then engine-2.sh, so
        // a later script never overwrites an earlier one.
        const QString path = home.filePath(QStringLiteral("engine-%1.sh").arg(++scripts));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        // Closed before the permissions change and before anyone runs it, so that the buffered
        // text is in the file by then.
        f.close();
        if (executable)
            f.setPermissions(f.permissions() | QFile::ExeOwner);
        return path;
    }
    // Loads and waits for the answer, however it ends.
    void load()
    {
        // The count is taken before loadDoc(), so a signal sent from inside that call also ends
        // the wait. A failed load signals too, so callers must look at problem() to learn how it
        // went.
        int before = changes;
        model.loadDoc();
        EXPECT_TRUE(QTest::qWaitFor([&] { return changes > before; }, 20000));
    }
    int changes = 0;
    int scripts = 0;
    QMetaObject::Connection counting = QObject::connect(&model, &CommandsModel::changed, [this] { ++changes; });

    // Matches the exact name, slash included, and gives null when there is none. The result points
    // at a list entry, so look it up again after a reload instead of holding on to it.
    const CodeCommand* command(const QString& name) const
    {
        for (const CodeCommand& c : model.code())
            if (c.name == name)
                return &c;
        return nullptr;
    }
};

} // namespace

TEST(CommandsEngine, LoadAndRefreshThroughTheEngine)
{
    EngineRig rig;
    rig.load();
    EXPECT_TRUE(rig.model.problem().isEmpty()) << qPrintable(rig.model.problem());
    EXPECT_TRUE(rig.model.problemNote().isEmpty());
    ASSERT_TRUE(rig.command("/compact"));
    EXPECT_EQ(rig.command("/compact")->kind, "built-in");
    EXPECT_FALSE(rig.model.actions().isEmpty());
    EXPECT_FALSE(rig.model.quick().isEmpty());
    // Only the start and the end of the note are compared, which leaves the rest of the fetch date
    // open.
    EXPECT_TRUE(rig.model.docNote().startsWith("Built-ins from the Claude Code docs, fetched 2026-"));
    EXPECT_TRUE(rig.model.docNote().endsWith("You haven't changed any keys (no ~/.claude/keybindings.json)."));
    // Shows that the command is absent at first, so its later appearance can only come from the
    // reload.
    EXPECT_FALSE(rig.command("/mine"));

    // The user's set-up changes; a refresh reloads the lists once its run has ended.
    rig.file(".claude/commands/mine.md", "---\ndescription: My own\n---\n");
    rig.file(".claude/keybindings.json",
             R"({"bindings": [{"context": "Chat", "bindings": {"ctrl+e": "chat:stash"}}]})");
    rig.model.refreshFromDocs();
    EXPECT_TRUE(rig.model.refreshing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model.refreshing(); }, 20000));
    // A second wait is needed because the end of the refresh run does not mean that the reload
    // after it has answered.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.command("/mine") != nullptr; }, 20000));
    EXPECT_TRUE(QFileInfo::exists(rig.home.filePath(".zephle/cache/claude-code-lists.json")));
    EXPECT_EQ(rig.command("/mine")->kind, "your command");
    EXPECT_EQ(rig.command("/mine")->what, "My own");
    EXPECT_TRUE(rig.model.docNote().endsWith("Keys include your ~/.claude/keybindings.json."));
    const auto stash = std::find_if(rig.model.actions().cbegin(), rig.model.actions().cend(),
                                    [](const CodeAction& a) { return a.action == "chat:stash"; });
    // Stops the test here if the action is missing, since the next line reads through the
    // iterator.
    ASSERT_NE(stash, rig.model.actions().cend());
    // The field is optional, so this fails for an absent value as well as for false.
    EXPECT_EQ(stash->custom, true);
    EXPECT_TRUE(rig.log.isEmpty()) << qPrintable(rig.log.join('\n'));
}

TEST(CommandsEngine, AFailedLoadKeepsTheListsAndSaysSo)
{
    const struct {
        const char* what;
        QByteArray script; // empty: no engine at all
        bool executable;
        const char* problem;
        // The complete expected log, not an extract: an engine that is missing or cannot start
        // adds no line at all.
        QStringList log;
    } cases[] = {
        {"the engine fails", "exit 3", true, "helper commands failed", {"helper commands failed"}},
        {"the engine dies", "kill -9 $$", true, "helper commands failed", {"helper commands failed"}},
        {"the answer is not a whole document",
         R"(echo '{"fetched": "x", "keybindings": true, "commands": [], "actions": []}')",
         true,
         "helper commands gave an answer that could not be read",
         {"helper commands: unreadable answer, \"quick\" is missing"}},
        {"the engine cannot start", "exit 0", false, "helper commands could not start", {}},
        {"no engine", "", true, "no helper program", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        rig.load();
        // Copies taken before the failing load, so they still hold the earlier state when the
        // model is compared with them.
        const QList<CodeCommand> before = rig.model.code();
        const QString note = rig.model.docNote();
        // With an empty list the later comparison would pass even if the failed load had wiped
        // everything.
        ASSERT_FALSE(before.isEmpty());
        rig.program = c.script.isEmpty() ? std::nullopt : std::optional(rig.script(c.script, c.executable));
        rig.load();
        EXPECT_EQ(rig.model.problem(), c.problem);
        EXPECT_EQ(rig.model.code(), before);
        EXPECT_EQ(rig.model.docNote(), note);
        EXPECT_EQ(rig.model.problemNote(), QStringLiteral("Couldn't read Claude Code's lists just now (%1). These are "
                                                          "the lists of an earlier load.")
                                               .arg(c.problem));
        EXPECT_EQ(rig.log, c.log);
        // The next good load clears it.
        rig.program = engineProgram;
        rig.load();
        EXPECT_TRUE(rig.model.problem().isEmpty());
    }
    // With no earlier load there is nothing to keep: the list stays empty and the note lacks the
    // sentence about an earlier load.
    EngineRig first;
    first.program = first.script("exit 1");
    first.load();
    EXPECT_TRUE(first.model.code().isEmpty());
    EXPECT_EQ(first.model.problemNote(), "Couldn't read Claude Code's lists just now (helper commands failed).");
}

TEST(CommandsEngine, AFailedRefreshStillEndsAndReloads)
{
    const struct {
        const char* what;
        bool engine;
        const char* refreshProblem;
        QStringList log;
    } cases[] = {
        {"the refresh fails", true, "helper commands refresh failed", {"helper commands refresh failed"}},
        {"no engine", false, "no helper program", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineRig rig;
        // Only the refresh fails: the listing still answers.
        rig.program = c.engine ? std::optional(
                          rig.script("[ \"$2\" = refresh ] && exit 1\nexec '" + engineProgram.toUtf8() + "' \"$@\""))
                               : std::nullopt;
        // With the wrapper script, the run whose second argument is refresh exits 1, while other
        // runs are handed to the real engine with their arguments unchanged.
        rig.model.refreshFromDocs();
        EXPECT_TRUE(rig.model.refreshing());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model.refreshing(); }, 20000));
        EXPECT_EQ(rig.model.refreshProblem(), c.refreshProblem);
        if (c.engine) {
            ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model.code().isEmpty(); }, 20000));
            EXPECT_EQ(rig.model.problemNote(), "Couldn't refresh the lists (helper commands refresh failed).");
        } else {
            // Without a program the reload fails as well, so the note joins two sentences, the
            // refresh first and the load second.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.model.problem().isEmpty(); }, 20000));
            EXPECT_EQ(rig.model.problemNote(), "Couldn't refresh the lists (no helper program). Couldn't read Claude "
                                               "Code's lists just now (no helper program).");
        }
        EXPECT_EQ(rig.log, c.log);
    }
}
