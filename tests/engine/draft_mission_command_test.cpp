// `draft-mission`: the agent turns a goal into a draft, and the command prints the draft object
// with only its own keys, each of its own type. On any failure it prints nothing.
#include "engine_home.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

// A fake script whose answer is `lines`, each streamed as its own line of the answer.
QByteArray answering(const QStringList& lines)
{
    // The steps of the script are lines themselves. The answer {"a", "b"} becomes "text a", "nl",
    // "text b", "result"; the "nl" stands between texts only, so the answer does not end with a
    // line break.
    QByteArray s;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0)
            s += "nl\n";
        s += "text " + lines.at(i).toUtf8() + "\n";
    }
    return s + "result\n";
}

// The defaults give an agent with all four keys, the unused ones an empty string or an empty
// array, because the draft is compared whole and a missing key would count as a difference.
QJsonObject agent(const QString& name, const QStringList& reddit = {}, const QString& hn = {},
                  const QStringList& web = {})
{
    return {{"name", name},
            {"reddit", QJsonArray::fromStringList(reddit)},
            {"hn", hn},
            {"web", QJsonArray::fromStringList(web)}};
}

} // namespace

TEST(DraftMissionCommand, PrintsTheDraftTheAgentWrote)
{
    struct Case {
        const char* what;
        QStringList answer;
        // Compared as a whole object, so a key the agent made up, like "extra", must be gone from
        // the output.
        QJsonObject draft;
    };
    // In the second case "Watch" and "weekly" are not among the accepted words and become "orbit"
    // and "daily08". The single text "apple" becomes a list of one, the 3 in "web" and the entry
    // "junk" are dropped, and commas and slashes in names turn into blanks. Both names then read
    // "deals cheap now", so the second gets a 2.
    const Case cases[] = {
        {"a clean answer, kept as it is",
         {R"({"title": "MacBook Air under $900", "brief": "Watch ____ prices.", "kind": "watch", "until": "under $900", )"
          R"("schedule": "daily18", "agents": [{"name": "deals", "reddit": ["apple"], "hn": "macbook", "web": ["costco.com"]}]})"},
         {{"title", "MacBook Air under $900"},
          {"brief", "Watch ____ prices."},
          {"kind", "watch"},
          {"until", "under $900"},
          {"schedule", "daily18"},
          {"agents", QJsonArray{agent("deals", {"apple"}, "macbook", {"costco.com"})}}}},
        {"prose and a fence around it; wrong types and words fall back",
         {"Here is the draft:", "```json",
          R"({"title": "  Price   watch ", "kind": "Watch", "schedule": "weekly", "until": 5, "brief": ["x"], "extra": true, )"
          R"("agents": [{"name": "deals, cheap/now", "reddit": "apple", "hn": ["x"], "web": ["costco.com", 3]}, )"
          R"({"name": "deals  cheap now"}, "junk"]})",
          "```", "Tell me if you want changes."},
         {{"title", "Price watch"},
          {"brief", ""},
          {"kind", "orbit"},
          {"until", ""},
          {"schedule", "daily08"},
          {"agents", QJsonArray{agent("deals cheap now", {"apple"}, "", {"costco.com"}), agent("deals cheap now 2")}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHome h;
        h.useScriptText(answering(c.answer));
        // A goal that looks like an option is the goal.
        const EngineResult r = h.run({"draft-mission", "--model haiku, tell me when it is cheap", "--model", "sonnet"});
        ASSERT_EQ(r.code, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        // Together with the single line break counted next, this means the line break at the end
        // is the only one.
        ASSERT_TRUE(r.out.endsWith("}\n"));
        EXPECT_EQ(r.out.count('\n'), 1) << "one object on one line";
        const QJsonDocument doc = QJsonDocument::fromJson(r.out);
        ASSERT_TRUE(doc.isObject()) << r.out.constData();
        EXPECT_EQ(doc.object(), c.draft);

        const QStringList args = h.claudeArgs();
        // The goal itself contains "--model haiku"; the model must come from the option after it.
        EXPECT_EQ(optionValue(args, "--model"), "sonnet");
        // The option has to be present with an empty value. optionValue gives std::nullopt when an
        // option is missing, and that would not equal "".
        EXPECT_EQ(optionValue(args, "--tools"), "") << "a draft needs no tools";
        EXPECT_EQ(args.indexOf("--resume"), -1);
        EXPECT_FALSE(args.join(' ').contains("tell me when it is cheap")) << "the goal never goes on the agent's argv";
        EXPECT_TRUE(h.claudeStdin().contains("--model haiku, tell me when it is cheap"));
        EXPECT_EQ(h.claudeCwd(), h.agentDir("chat"));
    }
}

TEST(DraftMissionCommand, UsesTheAgentTheAppNames)
{
    EngineHome h;
    const QString named = h.scratch("named/claude");
    QDir().mkpath(h.scratch("named"));
    ASSERT_TRUE(QFile::copy(fakeDir + "/fake_claude", named));
    // Sets the whole set of permissions, so the right to execute is named along with reading and
    // writing; without it the copy could not be started.
    QFile::setPermissions(named, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    h.removeFake();
    // The fake needs a few tools of its own; claude is nowhere among them.
    QDir().mkpath(h.scratch("tools"));
    for (const char* tool : {"dirname", "readlink", "sed", "date", "mv", "sleep", "cat"}) {
        // Looks in the two system folders given here instead of the PATH of whoever runs the
        // tests.
        const QString found = QStandardPaths::findExecutable(tool, {"/usr/bin", "/bin"});
        ASSERT_FALSE(found.isEmpty()) << tool;
        QFile::link(found, h.scratch("tools/") + tool);
    }
    // Replaces the path instead of adding to it, so a claude installed on the machine cannot be
    // found and make the first run succeed.
    h.setEnv("PATH", h.home() + "/.local/bin:" + h.scratch("tools"));
    h.useScriptText(answering({R"({"title": "Found"})"}));
    // This run has to fail first: it shows that the path leads to no agent, so the success below
    // can only come from ZEPHLE_CLAUDE.
    EXPECT_EQ(h.run({"draft-mission", "Anything"}).code, 1) << "nothing on the path";
    h.setEnv("ZEPHLE_CLAUDE", named);
    const EngineResult r = h.run({"draft-mission", "Anything"});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    // A title alone is enough for a draft.
    EXPECT_EQ(QJsonDocument::fromJson(r.out).object().value("title").toString(), "Found");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), std::nullopt) << "no model chosen, none passed";
}

TEST(DraftMissionCommand, PrintsNothingWhenThereIsNoDraft)
{
    const struct {
        const char* what;
        // Exactly one of the two is used: `fixture` when it is not null, otherwise this text.
        QByteArray script; // empty: the fixture script named in `fixture`
        const char* fixture;
        QStringList args;
        // 1 when no draft came of a well-formed call, 2 when the arguments themselves are wrong.
        // The last three rows have an agent that would answer with a usable draft, so their
        // failure comes from the goal or the options.
        int code;
    } cases[] = {
        {"an answer that is no JSON",
         answering({"Sorry, I can't help with that."}),
         nullptr,
         {"draft-mission", "x"},
         1},
        {"an object without a title",
         answering({R"({"title": "  ", "brief": "b"})"}),
         nullptr,
         {"draft-mission", "x"},
         1},
        {"an array", answering({R"([{"title": "A"}])"}), nullptr, {"draft-mission", "x"}, 1},
        {"the agent fails", {}, "auth_error", {"draft-mission", "x"}, 1},
        {"the agent dies", {}, "crash", {"draft-mission", "x"}, 1},
        {"an empty goal", answering({R"({"title": "A"})"}), nullptr, {"draft-mission", "  "}, 1},
        {"no goal", answering({R"({"title": "A"})"}), nullptr, {"draft-mission"}, 2},
        {"an unknown option", answering({R"({"title": "A"})"}), nullptr, {"draft-mission", "x", "--kind", "task"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EngineHome h;
        if (c.fixture)
            h.useScript(c.fixture);
        else
            h.useScriptText(c.script);
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        // Anything printed here could be taken for a draft, so standard output stays empty and the
        // reason goes to standard error as one line.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        EXPECT_TRUE(r.err.startsWith("zephle: "));
    }
}
