// `plugins`: the installed Claude Code plug-ins, each with every key the app requires.
#include "engine_home.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// Makes the missing parent folders first, so a test can name a deep path in an empty home.
// ASSERT_TRUE returns from this function alone, which is why it must be void: a failed write marks
// the test failed, but the caller goes on.
void file(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_TRUE(EngineHome::write(path, data)) << qPrintable(path);
}

// Three installed plug-ins in `config` (one switched off) and one whose folder is gone.
void install(EngineHome& h, const QString& config)
{
    // The plug-in folders lie apart from `config`, so a listing reaches them only through the
    // installPath of each record.
    const QString sales = h.scratch("p/sales"), writer = h.scratch("p/writer"), off = h.scratch("p/off");
    file(sales + "/.claude-plugin/plugin.json",
         R"({"name": "sales-tools", "description": "Leads and follow-ups", "version": "1.2.0"})");
    // The two skills take their names from different places: the front matter gives "Prospecting"
    // without its quotes, while emails has no front matter and is listed under its folder's name.
    file(sales + "/skills/prospect/SKILL.md", "---\nname: \"Prospecting\"\ndescription: Finds leads\n---\nBody\n");
    file(sales + "/skills/emails/SKILL.md", "Write follow-up emails.\n");
    QDir().mkpath(sales + "/skills/notes"); // no SKILL.md: not a skill
    // With no manifest in the folder, the expected name "writer" can come only from the record's
    // key, the part before "@", and the description stays empty.
    QDir().mkpath(writer);
    // The manifest is valid, so nothing but the false in settings.json keeps this one off the
    // list.
    file(off + "/.claude-plugin/plugin.json", R"({"name": "off"})");
    // Both record shapes are here: an array of installs, and for writer a bare object. The paths
    // go into the JSON unescaped, so they must hold no quote or backslash.
    file(config + "/plugins/installed_plugins.json", (R"({"version": 2, "plugins": {)"
                                                      R"("sales-tools@market": [{"scope": "user", "installPath": ")"
                                                      + sales
                                                      + R"("}],)"
                                                        R"("writer@market": {"installPath": ")"
                                                      + writer
                                                      + R"("},)"
                                                        R"("off@market": [{"installPath": ")"
                                                      + off
                                                      + R"("}],)"
                                                        R"("gone@market": [{"installPath": "/nonexistent/gone"}]}})")
                                                         .toUtf8());
    // sales-tools is not mentioned here and is still expected in the list: a plug-in counts as on
    // unless it is set to false.
    file(config + "/settings.json", R"({"enabledPlugins": {"off@market": false, "writer@market": true}})");
}

// Arrays compare in order, so the order of plug-ins and skills matters. "emails" stands before
// "Prospecting", which a plain character comparison would turn round, since capitals sort first.
// Objects must have exactly these keys, so writer shows its empty ones too.
const QJsonArray kListed{
    QJsonObject{{"name", "sales-tools"},
                {"title", "Sales Tools"},
                {"description", "Leads and follow-ups"},
                {"skills", QJsonArray{"emails", "Prospecting"}}},
    QJsonObject{{"name", "writer"}, {"title", "Writer"}, {"description", ""}, {"skills", QJsonArray{}}},
};

} // namespace

TEST(PluginsCommand, ListsTheInstalledPlugins)
{
    const struct {
        const char* what;
        bool ownConfig;
    } cases[] = {{"in ~/.claude", false}, {"in $CLAUDE_CONFIG_DIR", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHome h;
        const QString config = c.ownConfig ? h.scratch("config") : h.home() + "/.claude";
        h.setEnv("CLAUDE_CONFIG_DIR", c.ownConfig ? config : QString());
        install(h, config);
        const EngineResult r = h.run({"plugins"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty());
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        // Text that does not parse gives a null document, which is not an array, so this catches
        // broken JSON as well as a wrong top-level type.
        ASSERT_TRUE(doc.isArray()) << r.out.constData();
        EXPECT_EQ(doc.array(), kListed);
    }
}

TEST(PluginsCommand, NothingInstalledIsAnEmptyList)
{
    const struct {
        const char* what;
        QByteArray installed; // empty: no file at all
    } cases[] = {{"no records", {}}, {"a broken record file", "{not json"}, {"no plug-ins", R"({"plugins": {}})"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHome h;
        h.setEnv("CLAUDE_CONFIG_DIR", QString());
        if (!c.installed.isEmpty())
            file(h.home() + "/.claude/plugins/installed_plugins.json", c.installed);
        const EngineResult r = h.run({"plugins"});
        EXPECT_EQ(r.code, 0);
        // A broken record file gives the same bytes and exit code as a missing one, so a caller
        // can parse the output in each case.
        EXPECT_EQ(r.out, "[]\n");
    }
}

TEST(PluginsCommand, TakesNoArguments)
{
    EngineHome h;
    for (const QStringList& args : {QStringList{"plugins", "all"}, QStringList{"plugins", "--model", "x"}}) {
        const EngineResult r = h.run(args);
        EXPECT_EQ(r.code, 2);
        EXPECT_TRUE(r.out.isEmpty());
        // One newline means the refusal is a single line.
        EXPECT_EQ(r.err.count('\n'), 1);
    }
}
