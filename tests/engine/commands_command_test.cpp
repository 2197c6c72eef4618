// `commands` and `commands refresh`: Claude Code's built-in lists with the user's own command
// files, skills and key bindings, every record carrying the keys the app requires.
#include "engine_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

void file(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(EngineHome::write(path, data)) << qPrintable(path);
}

// A home without CLAUDE_CONFIG_DIR, so the user's set-up is read from ~/.claude.
struct CommandsHome : EngineHome {
    CommandsHome() { setEnv("CLAUDE_CONFIG_DIR", QString()); }
    QString claude(const QString& rel) const { return home() + "/.claude/" + rel; }
    QString cache() const { return dataHome() + "/cache/claude-code-lists.json"; }

    // Runs `commands` and checks the document whole: every required key with its type, the
    // optional "custom" a boolean when present.
    QJsonObject doc() const
    {
        const EngineResult r = run({"commands"});
        EXPECT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QJsonDocument d = QJsonDocument::fromJson(r.out);
        EXPECT_TRUE(d.isObject()) << r.out.constData();
        const QJsonObject o = d.object();
        EXPECT_TRUE(o.value("fetched").isString());
        EXPECT_TRUE(o.value("keybindings").isBool());
        auto all = [](const QJsonArray& list, std::initializer_list<const char*> keys) {
            for (const QJsonValue& v : list)
                for (const char* k : keys)
                    EXPECT_TRUE(v.toObject().value(k).isString())
                        << k << " in " << QJsonDocument(v.toObject()).toJson().constData();
        };
        EXPECT_TRUE(o.value("commands").isArray());
        EXPECT_TRUE(o.value("actions").isArray());
        EXPECT_TRUE(o.value("quick").isArray());
        all(o.value("commands").toArray(), {"name", "usage", "kind", "what"});
        all(o.value("actions").toArray(), {"group", "action", "keys", "what"});
        all(o.value("quick").toArray(), {"keys", "what"});
        for (const QJsonValue& a : o.value("actions").toArray()) {
            if (a.toObject().contains("custom")) {
                EXPECT_TRUE(a.toObject().value("custom").isBool());
            }
        }
        return o;
    }
};

QJsonObject named(const QJsonArray& list, const QString& key, const QString& value)
{
    for (const QJsonValue& v : list)
        if (v.toObject().value(key).toString() == value)
            return v.toObject();
    return {};
}

QJsonObject action(const QJsonObject& doc, const QString& group, const QString& name)
{
    for (const QJsonValue& v : doc.value("actions").toArray())
        if (v.toObject().value("group").toString() == group && v.toObject().value("action").toString() == name)
            return v.toObject();
    return {};
}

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
    EXPECT_EQ(builtIn.size(), d.value("commands").toArray().size()) << "only built-ins without the user's files";
    for (const char* n : {"/clear", "/compact", "/help", "/model"})
        EXPECT_TRUE(builtIn.contains(n)) << n;
    EXPECT_EQ(named(d.value("commands").toArray(), "name", "/compact").value("usage").toString(),
              "/compact [instructions]");
    EXPECT_EQ(action(d, "Global", "app:interrupt").value("keys").toString(), "Ctrl+C");
    EXPECT_EQ(action(d, "Confirmation", "confirm:yes").value("keys").toString(), "Y, Enter");
    EXPECT_EQ(action(d, "Chat", "chat:killAgents").value("keys").toString(), "(unbound)");
    for (const QJsonValue& a : d.value("actions").toArray())
        EXPECT_FALSE(a.toObject().contains("custom")) << "nothing is the user's own";
    EXPECT_EQ(named(d.value("quick").toArray(), "keys", "!").value("what").toString(), "Run a shell command directly");
}

TEST(CommandsCommand, TheUsersAndTheProjectsCommandFilesAndSkills)
{
    CommandsHome h;
    file(h.claude("commands/review-pr.md"),
         "---\ndescription: \"Review the open pull request\"\nargument-hint: <number>\n---\nLook at PR $1.\n");
    file(h.claude("commands/frontend/component.md"), "\n# Make a React component\n\nWith tests.\n");
    file(h.claude("commands/notes.txt"), "not a command file");
    file(h.claude("skills/notes/SKILL.md"), "---\nname: meeting-notes\ndescription: Writes up a meeting\n---\n");
    file(h.claude("skills/empty/README.md"), "no SKILL.md: not a skill");
    const QString project = h.scratch("work/shop");
    file(project + "/.claude/commands/deploy.md", "Deploy the shop to staging.\n");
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
        const QJsonObject cmd = named(commands, "name", c.name);
        EXPECT_EQ(cmd.value("usage").toString(), c.usage);
        EXPECT_EQ(cmd.value("kind").toString(), c.kind);
        EXPECT_EQ(cmd.value("what").toString(), c.what);
    }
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
    h.setEnv("CLAUDE_CONFIG_DIR", config);
    file(h.claude("commands/ignored.md"), "Not read: the config folder is elsewhere.\n");
    file(config + "/commands/mine.md", "Mine.\n");
    file(config + "/keybindings.json", R"({"bindings": [{"context": "Global", "bindings": {"ctrl+q": "app:exit"}}]})");
    const QJsonObject d = h.doc();
    EXPECT_EQ(names(d, "your command"), QStringList{"/mine"});
    EXPECT_TRUE(d.value("keybindings").toBool());
    EXPECT_EQ(action(d, "Global", "app:exit").value("keys").toString(), "Ctrl+D, Ctrl+Q");
}

TEST(CommandsCommand, KeyBindingsMergeOverTheBuiltInOnes)
{
    const struct {
        const char* what;
        QByteArray file;
        bool merged;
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
        CommandsHome h;
        file(h.claude("keybindings.json"), c.file);
        const QJsonObject d = h.doc();
        EXPECT_EQ(d.value("keybindings").toBool(), c.merged);
        for (const auto& [group, name, keys, custom] : c.expect) {
            SCOPED_TRACE(name);
            const QJsonObject a = action(d, group, name);
            ASSERT_FALSE(a.isEmpty());
            EXPECT_EQ(a.value("keys").toString(), keys);
            EXPECT_EQ(a.value("custom").toBool(false), custom);
            EXPECT_EQ(a.contains("custom"), custom);
        }
    }
}

TEST(CommandsCommand, RefreshKeepsACopyThatTheListingReads)
{
    CommandsHome h;
    EXPECT_FALSE(QFileInfo::exists(h.cache()));
    const QString shippedFetched = h.doc().value("fetched").toString();

    EngineResult r = h.run({"commands", "refresh"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_TRUE(r.out.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(h.cache()));

    // The listing reads the copy: a command added to it shows.
    QJsonObject cached = QJsonDocument::fromJson(EngineHome::read(h.cache())).object();
    QJsonArray commands = cached.value("commands").toArray();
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
        SCOPED_TRACE(broken.constData());
        file(h.cache(), broken);
        d = h.doc();
        EXPECT_EQ(d.value("fetched").toString(), shippedFetched);
        EXPECT_TRUE(names(d, "built-in").contains("/clear"));
        ASSERT_EQ(h.run({"commands", "refresh"}).code, 0);
        EXPECT_TRUE(QJsonDocument::fromJson(EngineHome::read(h.cache())).object().value("commands").isArray());
    }
}

TEST(CommandsCommand, OnlyRefreshMayFollow)
{
    CommandsHome h;
    for (const QStringList& args : {QStringList{"commands", "list"}, QStringList{"commands", "refresh", "now"},
                                    QStringList{"commands", "--model", "x"}}) {
        SCOPED_TRACE(qPrintable(args.join(' ')));
        const EngineResult r = h.run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}
