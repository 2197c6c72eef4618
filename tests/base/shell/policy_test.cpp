/*
 * Checks how Policy::load settles on one file out of an ordered pair of candidates, the enforced
 * one first and the user's second, and what it makes of missing or malformed content. The loading
 * tests build a Files, write JSON below its temporary folder, call load() and compare the returned
 * Policy with the lines gathered in logged. The last two tests load nothing: one checks the
 * wording of the log line, the other which enforced path is chosen.
 */
#include "base/shell/policy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Parent folders are made first because opening a QFile for writing does not create them. A failed
// ASSERT_TRUE records the failure but returns from this helper alone, so the calling test goes on.
void write(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Neither file exists until a test writes it, which is how a test picks the candidates that take
// part. The log lines pile up in logged over several load() calls on one object.
struct Files {
    QTemporaryDir dir;
    QString enforced() const { return dir.path() + "/etc/zephle/policy.json"; }
    QString user() const { return dir.path() + "/home/.zephle/policy.json"; }
    QStringList logged;
    Policy load()
    {
        return Policy::load({{enforced(), true}, {user(), false}}, [this](const QString& l) { logged << l; });
    }
};

} // namespace

TEST(Policy, KeysOfTheWrongTypeContributeNothing)
{
    struct Case {
        const char* json;
        QSet<QString> disabled;
        QStringList tools;
        std::optional<QString> message;
    };
    // One bad element drops the whole list: ["chat", 3] gives an empty set, not {"chat"}. A string
    // that names no known feature, such as "nosuch", is still kept, and a bad "message" beside it
    // does no harm to the list.
    const Case cases[] = {
        {R"({"disable": ["chat", "voice"], "deny_tools": ["Bash"], "deny_mcp": ["x"], "message": "Ask IT"})",
         {"chat", "voice"},
         {"Bash"},
         QString("Ask IT")},
        {R"({"disable": ["chat", 3]})", {}, {}, std::nullopt},
        {R"({"disable": "chat"})", {}, {}, std::nullopt},
        {R"({"disable": ["nosuch"], "message": 4})", {"nosuch"}, {}, std::nullopt},
        {R"({"deny_tools": [null], "other": true})", {}, {}, std::nullopt},
        {R"({})", {}, {}, std::nullopt},
    };
    for (const Case& c : cases) {
        Files files;
        write(files.user(), c.json);
        const Policy p = files.load();
        EXPECT_EQ(p.disabled, c.disabled) << c.json;
        EXPECT_EQ(p.deniedTools, c.tools) << c.json;
        EXPECT_EQ(p.message, c.message) << c.json;
        // The file still counts as the source when none of its keys contributed, because it did
        // parse as an object.
        EXPECT_EQ(p.source, files.user());
        EXPECT_FALSE(p.enforced);
    }
}

TEST(Policy, AnEnforcedFileThatIsThereDecidesEvenWhenItDoesNotParse)
{
    struct Case {
        std::optional<QByteArray> enforced;
        bool wantEnforced;
        bool wantUnreadable;
    };
    // Valid JSON that is not an object, such as ["chat"], is treated like text that does not
    // parse. Only the last row, with no enforced file at all, lets the user's "chat" through.
    const Case cases[] = {
        {QByteArray(R"({"disable": ["voice"]})"), true, false},
        {QByteArray("not json"), true, true},
        {QByteArray(R"(["chat"])"), true, true},
        {std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        Files files;
        if (c.enforced)
            write(files.enforced(), *c.enforced);
        write(files.user(), R"({"disable": ["chat"]})");
        const Policy p = files.load();
        EXPECT_EQ(p.enforced, c.wantEnforced);
        EXPECT_EQ(p.unreadable, c.wantUnreadable);
        // The user's own file never stands in for the organisation's.
        const QSet<QString> off = !c.wantEnforced    ? QSet<QString>{"chat"}
                                  : c.wantUnreadable ? QSet<QString>{}
                                                     : QSet<QString>{"voice"};
        EXPECT_EQ(p.disabled, off);
        EXPECT_EQ(p.source, c.wantEnforced ? files.enforced() : files.user());
        ASSERT_EQ(files.logged.size(), 1);
        EXPECT_TRUE(files.logged.first().contains(c.wantEnforced ? files.enforced() : files.user()));
        if (c.wantUnreadable) {
            EXPECT_TRUE(files.logged.first().contains("no other policy file applies"))
                << files.logged.first().toStdString();
        }
    }
}

TEST(Policy, AnEnforcedFolderInTheFilesPlaceIsUnreadableAndTheUsersFileIsNotUsed)
{
    Files files;
    // This makes a folder named policy.json, so the path exists but cannot be read as a file.
    QDir().mkpath(files.enforced());
    write(files.user(), R"({"disable": ["chat"]})");
    const Policy p = files.load();
    EXPECT_TRUE(p.unreadable);
    EXPECT_TRUE(p.disabled.isEmpty());
    EXPECT_EQ(p.source, files.enforced());
    EXPECT_EQ(p.logLine(), "policy: " + files.enforced() + " (enforced): unreadable, nothing applies");
}

TEST(Policy, NoUsableFileMeansNoPolicyAndNoPolicyLine)
{
    Files files;
    EXPECT_EQ(files.load(), Policy());
    EXPECT_TRUE(files.logged.isEmpty());
    write(files.user(), "{");
    // A broken user file gives a default Policy, with unreadable left unset, unlike a broken
    // enforced file. The first load logged nothing, so the single line counted below belongs to
    // this one.
    EXPECT_EQ(files.load(), Policy());
    ASSERT_EQ(files.logged.size(), 1);
    EXPECT_TRUE(files.logged.first().startsWith("policy: " + files.user()));
}

TEST(Policy, UnreadableFileIsNamedInTheLog)
{
    // A folder in the file's place cannot be read, whoever runs the test.
    Files files;
    QDir().mkpath(files.user());
    EXPECT_EQ(files.load(), Policy());
    ASSERT_EQ(files.logged.size(), 1);
    EXPECT_TRUE(files.logged.first().startsWith("policy: ")) << files.logged.first().toStdString();
    EXPECT_TRUE(files.logged.first().contains(files.user()));
}

TEST(Policy, LogLineSortsTheDisabledIds)
{
    Policy p;
    // A QSet has no dependable order, so the exact text expected below holds only because
    // logLine() sorts the ids.
    p.disabled = {"voice", "chat", "board"};
    p.source = QString("/x/policy.json");
    EXPECT_EQ(p.logLine(), "policy: /x/policy.json (trial): off [\"board\", \"chat\", \"voice\"]");
    p.disabled.clear();
    p.enforced = true;
    EXPECT_EQ(p.logLine(), "policy: /x/policy.json (enforced): off []");
}

TEST(Policy, EnforcedPathPrefersTheCorvaneFile)
{
    QTemporaryDir dir;
    // With neither file present the zephle path comes back anyway, so a returned path need not
    // exist.
    EXPECT_EQ(Policy::enforcedPath(dir.path()), dir.path() + "/zephle/policy.json");
    write(dir.path() + "/corvane/policy.json", "{}");
    EXPECT_EQ(Policy::enforcedPath(dir.path()), dir.path() + "/corvane/policy.json");
}
