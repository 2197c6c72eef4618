// `commands` and `commands refresh`: Claude Code's built-in lists with the user's own command
// files, skills and key bindings, every record carrying the keys the app requires.
#include "engine_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <functional>

using namespace enginetest;

namespace {

// Writes one input file for a test, making its parent folders first. ASSERT_TRUE returns from the
// function it stands in, so a failed write ends this helper and not the test that called it: the
// failure is recorded and the test carries on.
void file(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(EngineHome::write(path, data)) << qPrintable(path);
}

// A home without CLAUDE_CONFIG_DIR, so the user's set-up is read from ~/.claude.
struct CommandsHome : EngineHome {
    // Done in the constructor so that it holds before a test's first run. A test that wants the
    // variable sets it again afterwards, as TheClaudeConfigFolderWhenNamed does.
    CommandsHome() { setEnv("CLAUDE_CONFIG_DIR", QString()); }
    // A plain join on the home folder that takes no notice of CLAUDE_CONFIG_DIR, so a test can
    // still place a file here that the engine must not read.
    QString claude(const QString& rel) const { return home() + "/.claude/" + rel; }
    QString cache() const { return dataHome() + "/cache/claude-code-lists.json"; }

    // Runs `commands` and checks the document whole: every required key with its type, the
    // optional "custom" a boolean when present. Standard error stays empty unless a stored file
    // is expected to be refused.
    QJsonObject doc(bool quiet = true) const
    {
        // The checks here are EXPECT and not ASSERT because ASSERT returns without a value, which
        // does not compile in a function that returns one. After a failed parse the object is
        // empty and the lookups below fail as well.
        const EngineResult r = run({"commands"});
        EXPECT_EQ(r.code, 0) << r.err.constData();
        if (quiet) {
            EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        }
        const QJsonDocument d = QJsonDocument::fromJson(r.out);
        EXPECT_TRUE(d.isObject()) << r.out.constData();
        const QJsonObject o = d.object();
        EXPECT_TRUE(o.value("fetched").isString());
        EXPECT_TRUE(o.value("keybindings").isBool());
        // A list entry that is not an object turns into an empty one under toObject(), so it fails
        // for every key asked of it instead of being skipped.
        auto all = [](const QJsonArray& list, std::initializer_list<const char*> keys) {
            for (const QJsonValue& v : list)
                for (const char* k : keys)
                    EXPECT_TRUE(v.toObject().value(k).isString())
                        << k << " in " << QJsonDocument(v.toObject()).toJson().constData();
        };
        // Checked before the contents because toArray() gives an empty array for any other type,
        // and the loops below would then pass without having looked at anything.
        EXPECT_TRUE(o.value("commands").isArray());
        EXPECT_TRUE(o.value("actions").isArray());
        EXPECT_TRUE(o.value("quick").isArray());
        all(o.value("commands").toArray(), {"name", "usage", "kind", "what"});
        all(o.value("actions").toArray(), {"group", "action", "keys", "what"});
        all(o.value("quick").toArray(), {"keys", "what"});
        for (const QJsonValue& a : o.value("actions").toArray()) {
            // The key may be missing, and isBool() is false for a missing value, so the type is
            // checked only where the key is present.
            if (a.toObject().contains("custom")) {
                EXPECT_TRUE(a.toObject().value("custom").isBool());
            }
        }
        if (o.contains("notes")) {
            EXPECT_TRUE(o.value("notes").isArray());
            EXPECT_FALSE(o.value("notes").toArray().isEmpty()) << "present only when there is something to say";
        }
        return o;
    }
};

// Gives the first record whose `key` holds `value`, or an empty object when there is none. A field
// read from that empty object is an empty string, so comparing it with real text fails without a
// separate check for presence.
QJsonObject named(const QJsonArray& list, const QString& key, const QString& value)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    return {};
}

// Compares group and action together. The group is what a bindings file calls the context: a
// binding written under "Chat" is looked up here with the group "Chat".
QJsonObject action(const QJsonObject& doc, const QString& group, const QString& name)
{
    for (const QJsonValue& v : doc.value("actions").toArray())
        if (v.toObject().value("group").toString() == group && v.toObject().value("action").toString() == name)
            return v.toObject();
    return {};
}

// A document without "notes" gives an empty list. doc() refuses a "notes" that is present but
// empty, so an empty result here means the engine had nothing to say.
QStringList notes(const QJsonObject& doc)
{
    QStringList out;
    for (const QJsonValue& v : doc.value("notes").toArray())
        out << v.toString();
    return out;
}

// Claude Code's record of projects naming `projects`, followed by `padding` blanks.
QByteArray stateFile(const QStringList& projects, qsizetype padding = 0)
{
    // The paths become keys of a JSON object, which keeps them sorted, so the order of `projects`
    // does not reach the file.
    QJsonObject known;
    for (const QString& p : projects)
        known.insert(p, QJsonObject{});
    // JSON allows white space after the document, so the padding makes the file larger by that
    // many bytes without changing what it says.
    return QJsonDocument(QJsonObject{{"projects", known}}).toJson() + QByteArray(padding, ' ');
}

// Keeps the order of the document, so comparing the result with a list also checks the sorting.
// For a project's files the kind includes the name of the project's folder, as in "project shop
// command".
QStringList names(const QJsonObject& doc, const QString& kind)
{
    QStringList out;
    for (const QJsonValue& v : doc.value("commands").toArray())
        if (v.toObject().value("kind").toString() == kind)
            out << v.toObject().value("name").toString();
    return out;
}

} // namespace

TEST(CommandsCommand, BuiltInListsWithoutAnySetUp)
{
    CommandsHome h;
    const QJsonObject d = h.doc();
    EXPECT_FALSE(d.value("keybindings").toBool());
    EXPECT_FALSE(d.value("fetched").toString().isEmpty());
    const QStringList builtIn = names(d, "built-in");
    // Equal sizes mean that no record has any other kind.
    EXPECT_EQ(builtIn.size(), d.value("commands").toArray().size()) << "only built-ins without the user's files";
    for (const char* n : {"/clear", "/compact", "/help", "/model"})
        EXPECT_TRUE(builtIn.contains(n)) << n;
    EXPECT_EQ(named(d.value("commands").toArray(), "name", "/compact").value("usage").toString(),
              "/compact [instructions]");
    EXPECT_EQ(action(d, "Global", "app:interrupt").value("keys").toString(), "Ctrl+C");
    EXPECT_EQ(action(d, "Confirmation", "confirm:yes").value("keys").toString(), "Y, Enter");
    // An action without a key is still listed, with this text in place of the keys.
    EXPECT_EQ(action(d, "Chat", "chat:killAgents").value("keys").toString(), "(unbound)");
    // Claude Code's meta is Alt in a Linux terminal; the keys read as the user presses them.
    EXPECT_EQ(action(d, "Chat", "chat:modelPicker").value("keys").toString(), "Alt+P");
    EXPECT_EQ(action(d, "Chat", "chat:thinkingToggle").value("keys").toString(), "Alt+T");
    // The key must be missing altogether here; a "custom" of false would fail as well.
    for (const QJsonValue& a : d.value("actions").toArray())
        EXPECT_FALSE(a.toObject().contains("custom")) << "nothing is the user's own";
    EXPECT_EQ(named(d.value("quick").toArray(), "keys", "!").value("what").toString(), "Run a shell command directly");
}

TEST(CommandsCommand, TheUsersAndTheProjectsCommandFilesAndSkills)
{
    CommandsHome h;
    // The description loses its quotes and becomes "what", while the argument hint is put after
    // the name to make the usage: "/review-pr" and "<number>" give "/review-pr <number>".
    file(h.claude("commands/review-pr.md"),
         "---\ndescription: \"Review the open pull request\"\nargument-hint: <number>\n---\nLook at PR $1.\n");
    // With no front matter, "what" comes from the first line that is not blank, without its
    // heading mark. The folder becomes part of the name, joined by a colon: frontend/component.md
    // is listed as /frontend:component.
    file(h.claude("commands/frontend/component.md"), "\n# Make a React component\n\nWith tests.\n");
    file(h.claude("commands/notes.txt"), "not a command file");
    // The name in the front matter wins over the folder's: the skill is listed as /meeting-notes,
    // not /notes.
    file(h.claude("skills/notes/SKILL.md"), "---\nname: meeting-notes\ndescription: Writes up a meeting\n---\n");
    file(h.claude("skills/empty/README.md"), "no SKILL.md: not a skill");
    const QString project = h.scratch("work/shop");
    file(project + "/.claude/commands/deploy.md", "Deploy the shop to staging.\n");
    // Of the three projects recorded, one exists, one is gone and one is a relative path. The last
    // two must not fail the command or put anything on standard error, which doc() checks.
    file(h.home() + "/.claude.json",
         QJsonDocument(QJsonObject{{"projects", QJsonObject{{project, QJsonObject{}},
                                                            {"/nonexistent/gone", QJsonObject{}},
                                                            {"relative/path", QJsonObject{}}}}})
             .toJson());
    const QJsonObject d = h.doc();
    const QJsonArray commands = d.value("commands").toArray();
    const struct {
        const char* name;
        const char* usage;
        const char* kind;
        const char* what;
    } cases[] = {
        {"/review-pr", "/review-pr <number>", "your command", "Review the open pull request"},
        {"/frontend:component", "/frontend:component", "your command", "Make a React component"},
        {"/meeting-notes", "/meeting-notes", "your skill", "Writes up a meeting"},
        {"/deploy", "/deploy", "project shop command", "Deploy the shop to staging."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A command that is missing gives an empty object, so the three checks below then fail
        // under the name in the trace.
        const QJsonObject cmd = named(commands, "name", c.name);
        EXPECT_EQ(cmd.value("usage").toString(), c.usage);
        EXPECT_EQ(cmd.value("kind").toString(), c.kind);
        EXPECT_EQ(cmd.value("what").toString(), c.what);
    }
    // The whole list is compared, so notes.txt must not have become a command, and the names must
    // come sorted. The extra parentheses keep the macro from splitting its arguments at the comma
    // inside the braces.
    EXPECT_EQ(names(d, "your command"), (QStringList{"/frontend:component", "/review-pr"}));
    EXPECT_EQ(names(d, "project shop command"), QStringList{"/deploy"});
    // Built-ins first, then the user's, then the projects'.
    EXPECT_EQ(commands.first().toObject().value("kind").toString(), "built-in");
    EXPECT_EQ(commands.last().toObject().value("name").toString(), "/deploy");
}

TEST(CommandsCommand, TheClaudeConfigFolderWhenNamed)
{
    CommandsHome h;
    const QString config = h.scratch("config");
    // The constructor has already cleared the variable, so this has to come after it and before
    // the run.
    h.setEnv("CLAUDE_CONFIG_DIR", config);
    // Placed where commands are read when no config folder is named. The exact list expected below
    // fails if this one shows up.
    file(h.claude("commands/ignored.md"), "Not read: the config folder is elsewhere.\n");
    file(config + "/commands/mine.md", "Mine.\n");
    file(config + "/keybindings.json", R"({"bindings": [{"context": "Global", "bindings": {"ctrl+q": "app:exit"}}]})");
    const QJsonObject d = h.doc();
    EXPECT_EQ(names(d, "your command"), QStringList{"/mine"});
    EXPECT_TRUE(d.value("keybindings").toBool());
    // The file adds a key and takes none away: the built-in Ctrl+D stays and comes first, the
    // user's Ctrl+Q follows.
    EXPECT_EQ(action(d, "Global", "app:exit").value("keys").toString(), "Ctrl+D, Ctrl+Q");
}

TEST(CommandsCommand, KeyBindingsMergeOverTheBuiltInOnes)
{
    const struct {
        const char* what;
        QByteArray file;
        // The value "keybindings" must have in the document. It is true for a file that was merged
        // even when some entries in it were passed over, and false when the whole file was left
        // out.
        bool merged;
        // An action counts as custom when its keys changed, even if the file never names it.
        // Binding ctrl+g to chat:stash leaves chat:externalEditor "(unbound)" and custom, and
        // gives chat:stash "Ctrl+S, Ctrl+G".
        QList<std::tuple<const char*, const char*, const char*, bool>> expect; // group, action, keys, custom
    } cases[] = {
        {"a key added to an action",
         R"({"bindings": [{"context": "Chat", "bindings": {"ctrl+e": "chat:externalEditor"}}]})",
         true,
         {{"Chat", "chat:externalEditor", "Ctrl+G, Ctrl+E", true}, {"Chat", "chat:stash", "Ctrl+S", false}}},
        {"a key taken from the action that had it",
         R"({"bindings": [{"context": "Chat", "bindings": {"ctrl+g": "chat:stash"}}]})",
         true,
         {{"Chat", "chat:externalEditor", "(unbound)", true}, {"Chat", "chat:stash", "Ctrl+S, Ctrl+G", true}}},
        {"a key unbound with null, written in another letter case",
         R"({"bindings": [{"context": "Global", "bindings": {"Ctrl+T": null}}]})",
         true,
         {{"Global", "app:toggleTodos", "(unbound)", true}, {"Global", "app:exit", "Ctrl+D", false}}},
        {"another context keeps its keys",
         R"({"bindings": [{"context": "Autocomplete", "bindings": {"escape": null}}]})",
         true,
         {{"Autocomplete", "autocomplete:dismiss", "(unbound)", true}, {"Chat", "chat:cancel", "Esc", false}}},
        {"an action the built-in list does not name",
         R"({"bindings": [{"context": "Chat", "bindings": {"ctrl+shift+k": "chat:clearInput"}}]})",
         true,
         {{"Chat", "chat:clearInput", "Ctrl+Shift+K", true}}},
        {"a chord",
         R"({"bindings": [{"context": "Global", "bindings": {"ctrl+k  ctrl+s": "app:toggleTodos"}}]})",
         true,
         {{"Global", "app:toggleTodos", "Ctrl+T, Ctrl+K Ctrl+S", true}}},
        {"a broken file is left out whole",
         R"({"bindings": [{"context": "Chat", "bindings": {"ctrl+e": "chat:externalEditor"}}]  )"
         "\x01",
         false,
         {{"Chat", "chat:externalEditor", "Ctrl+G", false}}},
        {"a file that is not a bindings file",
         R"([{"context": "Chat", "bindings": {"ctrl+e": "chat:externalEditor"}}])",
         false,
         {{"Chat", "chat:externalEditor", "Ctrl+G", false}}},
        {"entries of the wrong shape are passed over",
         R"({"bindings": [{"bindings": {"ctrl+e": "chat:externalEditor"}}, "x",
                          {"context": "Chat", "bindings": {"ctrl+e": 5, "ctrl+y": "chat:stash"}}]})",
         true,
         {{"Chat", "chat:externalEditor", "Ctrl+G", false}, {"Chat", "chat:stash", "Ctrl+S, Ctrl+Y", true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new home for each case, so no bindings file is left over from the case before.
        CommandsHome h;
        file(h.claude("keybindings.json"), c.file);
        // Run with the default `quiet`, so a bindings file that is left out must not cause a
        // message on standard error either; "keybindings" being false is what shows it.
        const QJsonObject d = h.doc();
        EXPECT_EQ(d.value("keybindings").toBool(), c.merged);
        for (const auto& [group, name, keys, custom] : c.expect) {
            SCOPED_TRACE(name);
            const QJsonObject a = action(d, group, name);
            // Without this, a missing action would pass the two checks of "custom" whenever false
            // is expected.
            ASSERT_FALSE(a.isEmpty());
            EXPECT_EQ(a.value("keys").toString(), keys);
            EXPECT_EQ(a.value("custom").toBool(false), custom);
            // Together with the line above, this asks that an action with its built-in keys has no
            // "custom" key at all, rather than one set to false.
            EXPECT_EQ(a.contains("custom"), custom);
        }
    }
}

TEST(CommandsCommand, RefreshKeepsACopyThatTheListingReads)
{
    CommandsHome h;
    // Nothing has been refreshed yet, so the date read next is that of the lists the engine brings
    // itself. The later checks compare with it to tell whether the copy was used.
    EXPECT_FALSE(QFileInfo::exists(h.cache()));
    const QString shippedFetched = h.doc().value("fetched").toString();

    EngineResult r = h.run({"commands", "refresh"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(h.cache()));

    // The listing reads the copy: a command added to it shows.
    QJsonObject cached = QJsonDocument::fromJson(EngineHome::read(h.cache())).object();
    // toArray() returns a separate value, so the longer array has to be inserted into the object
    // again before it is written.
    QJsonArray commands = cached.value("commands").toArray();
    // The record has no "kind", yet the listing must show it as "built-in": the copy holds
    // built-in commands only, and the listing adds the kind.
    commands.append(QJsonObject{{"name", "/from-cache"}, {"usage", "/from-cache"}, {"what", "Only in the copy"}});
    cached.insert("commands", commands);
    file(h.cache(), QJsonDocument(cached).toJson());
    EXPECT_TRUE(names(h.doc(), "built-in").contains("/from-cache"));

    // A copy older than the engine's own lists gives way to them.
    cached.insert("fetched", "2000-01-01");
    file(h.cache(), QJsonDocument(cached).toJson());
    QJsonObject d = h.doc();
    EXPECT_FALSE(names(d, "built-in").contains("/from-cache"));
    EXPECT_EQ(d.value("fetched").toString(), shippedFetched);

    // A broken copy is passed over, and the next refresh mends it.
    for (const QByteArray& broken :
         {QByteArray("{not json"),
          QByteArray(R"({"fetched": "9999", "commands": [{"name": 1}], "actions": [], "quick": []})")}) {
        // The first text does not parse. The second does, and its date "9999" sorts after any real
        // one, so it has to be refused for its contents: a command whose name is a number.
        SCOPED_TRACE(broken.constData());
        file(h.cache(), broken);
        // Run with the default `quiet`: a broken copy is passed over without a word on standard
        // error.
        d = h.doc();
        EXPECT_EQ(d.value("fetched").toString(), shippedFetched);
        EXPECT_TRUE(names(d, "built-in").contains("/clear"));
        // Refresh has to succeed with the broken file still in place, without anyone deleting it
        // first.
        ASSERT_EQ(h.run({"commands", "refresh"}).code, 0);
        EXPECT_TRUE(QJsonDocument::fromJson(EngineHome::read(h.cache())).object().value("commands").isArray());
    }
}

TEST(CommandsCommand, OnlyRefreshMayFollow)
{
    CommandsHome h;
    // Another word than refresh, a word too many after it, and an option: all are wrong usage and
    // end with code 2, one line on standard error and nothing on standard output.
    for (const QStringList& args : {QStringList{"commands", "list"}, QStringList{"commands", "refresh", "now"},
                                    QStringList{"commands", "--model", "x"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        const EngineResult r = h.run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}

TEST(CommandsCommand, AProjectsCommandsAreReadOnlyWithinTheProject)
{
    CommandsHome h;
    // One folder serves as the target of both links below: secret.md could be read as a command,
    // and skill/SKILL.md as a skill.
    const QString outside = h.scratch("elsewhere");
    file(outside + "/secret.md", "Not the project's.\n");
    file(outside + "/skill/SKILL.md", "---\nname: borrowed\n---\n");
    const QString linked = h.scratch("work/linked");
    file(linked + "/README", "a project");
    // The links need an existing folder to stand in, since QFile::link does not create one.
    QDir().mkpath(linked + "/.claude");
    // QFile::link takes the target first and the name of the link second.
    ASSERT_TRUE(QFile::link(outside, linked + "/.claude/commands"));
    ASSERT_TRUE(QFile::link(outside, linked + "/.claude/skills"));
    // A command file of a project that links out is passed over; one that links within is read.
    const QString mixed = h.scratch("work/mixed");
    file(mixed + "/.claude/commands/own.md", "Its own.\n");
    file(mixed + "/docs/shared.md", "Kept in the project.\n");
    ASSERT_TRUE(QFile::link(outside + "/secret.md", mixed + "/.claude/commands/leak.md"));
    ASSERT_TRUE(QFile::link(mixed + "/docs/shared.md", mixed + "/.claude/commands/shared.md"));
    // A folder link inside a project's commands is not entered.
    ASSERT_TRUE(QFile::link(outside, mixed + "/.claude/commands/more"));
    file(h.home() + "/.claude.json", stateFile({linked, mixed}));

    const QJsonObject d = h.doc();
    EXPECT_TRUE(names(d, "project linked command").isEmpty());
    EXPECT_TRUE(names(d, "project linked skill").isEmpty());
    // An exact list: leak.md points outside and is missing, shared.md points to a file inside the
    // project and is present, and nothing from the linked folder `more` appears.
    EXPECT_EQ(names(d, "project mixed command"), (QStringList{"/own", "/shared"}));
    // Only a commands or skills folder that itself leads out gets a note. The link leak.md and the
    // folder link `more` in the other project are passed over without one.
    EXPECT_EQ(notes(d),
              (QStringList{linked + "/.claude/commands leads out of " + linked + ": its commands are left out",
                           linked + "/.claude/skills leads out of " + linked + ": its skills are left out"}));
}

TEST(CommandsCommand, TheWalkOfACommandFolderIsBounded)
{
    CommandsHome h;
    // Deeper than eight folders is not looked at.
    QString deep = h.claude("commands");
    for (int i = 0; i < 10; ++i) {
        // The path grows with every turn, so atN.md lies N folders below commands: at1.md in d0,
        // at2.md in d0/d1, and so on to at10.md.
        deep += "/d" + QString::number(i);
        file(deep + "/at" + QString::number(i + 1) + ".md", "A command.\n");
    }
    // at1 to at8 are listed; at9 and at10 lie too deep.
    EXPECT_EQ(names(h.doc(), "your command").size(), 8);
    // Stopping at the depth limit is not reported, unlike stopping at the number of entries below.
    EXPECT_TRUE(notes(h.doc()).isEmpty());

    // Past ten thousand entries the rest is left out, and the document says so.
    for (int i = 0; i < 10'000; ++i)
        ASSERT_TRUE(EngineHome::write(h.claude("commands/n%1.txt").arg(i, 5, 10, QChar('0')), {}));
    // The .txt files are no commands but count as entries all the same. Ten thousand of them, with
    // the folder d0 beside them, go past the limit.
    const QJsonObject d = h.doc();
    EXPECT_EQ(notes(d), QStringList{h.claude("commands")
                                    + " holds more than 10000 entries or 1000 commands: the rest are left out"});
}

TEST(CommandsCommand, ClaudeCodesRecordOfProjectsIsReadUpTo64MiBAndARefusalIsSaid)
{
    CommandsHome h;
    const QString project = h.scratch("work/shop");
    file(project + "/.claude/commands/deploy.md", "Deploy.\n");
    const QString state = h.home() + "/.claude.json";

    // A record of 5 MiB (a long history of projects) is read whole.
    file(state, stateFile({project}, 5 << 20));
    QJsonObject d = h.doc();
    EXPECT_EQ(names(d, "project shop command"), QStringList{"/deploy"});
    EXPECT_TRUE(notes(d).isEmpty());

    // The cases share one path and run in this order. The folder comes last because a file could
    // not be written over it afterwards.
    const struct {
        const char* what;
        std::function<void()> make;
        QString note;
    } cases[] = {
        {"over 64 MiB",
         [&] {
             // Written first so that there is a file to resize. 64 << 20 is 67108864, so one byte
             // more is the smallest size that must be refused, and the note has to give both
             // numbers.
             file(state, stateFile({project}));
             QFile f(state);
             ASSERT_TRUE(f.resize((64 << 20) + 1)); // sparse: nothing is written
         },
         state + " holds 67108865 bytes, more than 67108864: the projects' commands are left out"},
        {"not JSON", [&] { file(state, "{\"projects\": "); },
         state + " does not read as a JSON object: the projects' commands are left out"},
        {"a folder",
         [&] {
             // A folder cannot be made where a file of that name still stands, so the file left by
             // the case before goes first.
             QFile::remove(state);
             QDir().mkpath(state);
         },
         state + " is a folder: the projects' commands are left out"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // These refusals may also be reported on standard error, so doc() is told not to require
        // it empty. The exit code must still be 0 and the document complete.
        d = h.doc(false);
        // deploy.md is still in the project; its command disappears only because the record that
        // leads to the project was refused.
        EXPECT_TRUE(names(d, "project shop command").isEmpty());
        EXPECT_EQ(notes(d), QStringList{c.note});
    }
}

TEST(CommandsCommand, AHundredAndFiftyThousandBindingsMergeWhole)
{
    // Fifty thousand actions of the user's own, each given two keys, the second of each then
    // moved on to the next action.
    CommandsHome h;
    // Two objects are needed because a JSON object holds a key once: "7 b" is given to m7 in the
    // first block and to m8 in the second, and the later block wins.
    QJsonObject give, move;
    constexpr int kActions = 50'000;
    for (int i = 0; i < kActions; ++i) {
        // Inside the loop this name hides the helper action(), which is called again further down.
        const QString action = QStringLiteral("m%1").arg(i);
        // The blank makes each binding a chord: "7 a" is the key 7 followed by the key A, shown as
        // "7 A".
        give.insert(QStringLiteral("%1 a").arg(i), action);
        give.insert(QStringLiteral("%1 b").arg(i), action);
        // The remainder closes the circle: the second key of m49999 goes to m0, so every action
        // ends with two keys again.
        move.insert(QStringLiteral("%1 b").arg(i), QStringLiteral("m%1").arg((i + 1) % kActions));
    }
    const QJsonArray blocks{QJsonObject{{"context", "Chat"}, {"bindings", give}},
                            QJsonObject{{"context", "Chat"}, {"bindings", move}}};
    file(h.claude("keybindings.json"), QJsonDocument(QJsonObject{{"bindings", blocks}}).toJson(QJsonDocument::Compact));

    const QJsonObject d = h.doc();
    EXPECT_TRUE(d.value("keybindings").toBool());
    int mine = 0;
    for (const QJsonValue& v : d.value("actions").toArray())
        mine += QRegularExpression("^m[0-9]+$").match(v.toObject().value("action").toString()).hasMatch();
    // Each action must be listed exactly once: a lost or doubled one changes the count.
    EXPECT_EQ(mine, kActions);
    // m7 keeps "7 a", loses "7 b" to m8 and receives "6 b" from m6. The key it kept comes before
    // the one it gained.
    EXPECT_EQ(action(d, "Chat", "m7").value("keys").toString(), "7 A, 6 B");
    EXPECT_EQ(action(d, "Chat", "m0").value("keys").toString(), "0 A, 49999 B");
    EXPECT_TRUE(action(d, "Chat", "m0").value("custom").toBool());
}
