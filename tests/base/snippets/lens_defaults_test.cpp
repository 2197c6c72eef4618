// The built-in snippets: offered once at the starts, restored with a question.
#include "lens_library.h"
#include "support/test_paths.h"

#include "base/snippets/lens_file.h"
#include "platform/dialogs.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

// Answers every alert with one button and remembers what it was asked.
struct Answering : platform::Dialogs {
    int answer = 0;
    QList<platform::Alert> asked;
    int alert(const platform::Alert& a) override
    {
        asked.append(a);
        return answer;
    }
};

// A bundle with two "My lenses" defaults and one of "Fun", in a library answering with `dialogs`.
struct Shipped : LensLibrary {
    Answering dialogs;
    Shipped()
    {
        shipped("plain.md", "# plain\n\nPlain words.\n");
        shipped("formal.md", "# formal\n\nFormal words.\n");
        shipped("fun/cat.md", "# cat\n\nMeow.\n");
        shipped("other/ignored.md");
    }
    LensStore withDialogs()
    {
        LensStore::Env env;
        env.userRoot = root;
        env.defaults = defaults.get();
        env.log = [this](const QString& line) { logged.append(line); };
        env.dialogs = &dialogs;
        return LensStore(builtIn, env);
    }
    QByteArray offered() const { return read(root + "/.defaults"); }
};

TEST(LensDefaults, TheDefaultsAndTheirSets)
{
    Shipped lib;
    const QList<LensDefault> expected{{"formal", lib.builtIn + "/formal.md", "My lenses"},
                                      {"plain", lib.builtIn + "/plain.md", "My lenses"},
                                      {"cat", lib.builtIn + "/fun/cat.md", "Fun"}};
    EXPECT_EQ(lib.store().defaults(), expected);
}

TEST(LensDefaults, TheFirstStartCopiesEveryDefaultAndSwitchesFunOff)
{
    Shipped lib;
    const LensSeeding seeded = lib.store().seedDefaults();
    EXPECT_EQ(seeded.added, (QStringList{"formal", "plain", "cat"}));
    EXPECT_EQ(LensLibrary::read(lib.root + "/plain.md"), "# plain\n\nPlain words.\n");
    EXPECT_EQ(LensLibrary::read(lib.root + "/Fun/cat.md"), "# cat\n\nMeow.\n");
    EXPECT_EQ(lib.store().offSets(), QSet<QString>{"Fun"});
    EXPECT_EQ(lib.offered(), "cat\nformal\nplain\n");
    EXPECT_EQ(lib.logged, QStringList{"snippets: added the defaults formal, plain, cat"});

    // The next start changes no snippet and writes the same record.
    lib.logged.clear();
    lib.store().setOffSets({});
    EXPECT_TRUE(lib.store().seedDefaults().added.isEmpty());
    EXPECT_EQ(lib.offered(), "cat\nformal\nplain\n");
    EXPECT_TRUE(lib.logged.isEmpty());
    EXPECT_TRUE(lib.store().offSets().isEmpty()) << "the user's own switch stands";
}

// A user root from before: the defaults the user lacks arrive, "Fun" stays on, and a default
// whose name the user has in any set is recorded without being copied.
TEST(LensDefaults, AnExistingLibrary)
{
    Shipped lib;
    lib.inSet("Work", "formal.md", "# formal\n\nmy own\n");
    const LensSeeding seeded = lib.store().seedDefaults();
    EXPECT_EQ(seeded.added, (QStringList{"plain", "cat"}));
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/formal.md"));
    EXPECT_EQ(LensLibrary::read(lib.root + "/Work/formal.md"), "# formal\n\nmy own\n");
    EXPECT_TRUE(lib.store().offSets().isEmpty());
    EXPECT_EQ(lib.offered(), "cat\nformal\nplain\n");
}

// What the user deleted or changed stays so at the next start; restoring brings back the
// deleted one and asks about the changed one.
TEST(LensDefaults, DeletedAndEditedDefaultsAtTheNextStartAndAtRestore)
{
    struct Case {
        const char* what;
        int answer; // the alert's button: 0 "Keep Mine", 1 "Reset"
        QByteArray formal;
        QStringList reset;
    };
    const Case cases[] = {
        {"keep mine", 0, "# formal\n\nmy text\n", {}},
        {"reset", 1, "# formal\n\nFormal words.\n", {"formal"}},
        {"the alert closed otherwise", -1, "# formal\n\nmy text\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Shipped lib;
        lib.dialogs.answer = c.answer;
        lib.store().seedDefaults();
        ASSERT_TRUE(QFile::remove(lib.root + "/plain.md"));
        lib.mine("formal.md", "# formal\n\nmy text\n");
        EXPECT_TRUE(lib.store().seedDefaults().added.isEmpty());
        EXPECT_FALSE(LensLibrary::exists(lib.root + "/plain.md"));
        EXPECT_EQ(LensLibrary::read(lib.root + "/formal.md"), "# formal\n\nmy text\n");

        EXPECT_EQ(lib.withDialogs().restoreDefaultsAsking(), c.reset);
        ASSERT_EQ(lib.dialogs.asked.size(), 1);
        const platform::Alert& a = lib.dialogs.asked[0];
        EXPECT_EQ(a.message, "Also reset formal to the original?");
        EXPECT_EQ(
            a.informative,
            "The missing default snippets are back. These you have with other text; resetting replaces your text.");
        EXPECT_EQ(a.buttons, (QStringList{"Keep Mine", "Reset"}));
        EXPECT_EQ(LensLibrary::read(lib.root + "/plain.md"), "# plain\n\nPlain words.\n");
        EXPECT_EQ(LensLibrary::read(lib.root + "/formal.md"), c.formal);
    }
}

TEST(LensDefaults, RestoringComparesWithTheSnippetOfAnySetAndResetsItInPlace)
{
    Shipped lib;
    lib.store().seedDefaults();
    ASSERT_TRUE(QFile::remove(lib.root + "/formal.md"));
    lib.inSet("Work", "formal.md", "# formal\n\nwork version\n");
    EXPECT_EQ(lib.store().restoreDefaults(false), QStringList{"formal"});
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/formal.md"));
    EXPECT_EQ(lib.store().restoreDefaults(true), QStringList{"formal"});
    EXPECT_EQ(LensLibrary::read(lib.root + "/Work/formal.md"), "# formal\n\nFormal words.\n");
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/formal.md")) << "same set, same file";
}

TEST(LensDefaults, RestoringWhenNothingDiffersAsksNothing)
{
    Shipped lib;
    lib.store().seedDefaults();
    const QByteArray offered = lib.offered();
    EXPECT_TRUE(lib.withDialogs().restoreDefaultsAsking().isEmpty());
    EXPECT_TRUE(lib.dialogs.asked.isEmpty());
    EXPECT_EQ(lib.offered(), offered);
}

// A reset whose built-in file cannot be read leaves the user's file; it is never removed
// before the copy is in place.
TEST(LensDefaults, AResetThatCannotCopyKeepsTheUsersFile)
{
    Shipped lib;
    lib.mine("formal.md", "# formal\n\nmine\n");
    lib.store().seedDefaults();
    ASSERT_TRUE(QFile::remove(lib.builtIn + "/formal.md"));
    // Lists as a default, reads as nothing.
    ASSERT_EQ(::mkfifo(QFile::encodeName(lib.builtIn + "/formal.md").constData(), 0600), 0);
    EXPECT_EQ(lib.store().restoreDefaults(true), QStringList{"formal"});
    EXPECT_EQ(LensLibrary::read(lib.root + "/formal.md"), "# formal\n\nmine\n");
}

// A user's file of a default's name that cannot be read whole is not "other text" to reset:
// its text would go unseen.
TEST(LensDefaults, AResetLeavesAFileNotReadWhole)
{
    Shipped lib;
    lib.mine("formal.md", "# formal\n\n\xff mine\n");
    lib.store().seedDefaults();
    EXPECT_TRUE(lib.store().restoreDefaults(true).isEmpty());
    EXPECT_EQ(LensLibrary::read(lib.root + "/formal.md"), "# formal\n\n\xff mine\n");
    EXPECT_TRUE(lib.logged.contains("snippets: left " + lib.root
                                    + "/formal.md as it is: it cannot be read whole (not "
                                      "UTF-8 text)"));
}

TEST(LensDefaults, TheOfferedRecordIsReadLeniently)
{
    Shipped lib;
    lib.mine(".defaults", "plain\n\n\nformal");
    EXPECT_EQ(lib.store().seedDefaults().added, QStringList{"cat"});
    EXPECT_EQ(lib.offered(), "cat\nformal\nplain\n");
    EXPECT_FALSE(LensLibrary::exists(lib.root + "/plain.md"));
}

// A record that cannot be read would bring back every deleted default and then be written
// over with fewer names; the start leaves it and the library alone.
TEST(LensDefaults, AnUnreadableRecordStopsTheOffer)
{
    for (const bool folder : {true, false}) {
        SCOPED_TRACE(folder ? "a folder" : "not UTF-8");
        Shipped lib;
        if (folder)
            QDir().mkpath(lib.root + "/.defaults");
        else
            lib.mine(".defaults", "plain\n\xff\xfe\n");
        const LensSeeding seeded = lib.store().seedDefaults();
        EXPECT_TRUE(seeded.added.isEmpty());
        EXPECT_EQ(seeded.problem, lib.root + "/.defaults cannot be read, so no default snippets were offered.");
        EXPECT_FALSE(LensLibrary::exists(lib.root + "/plain.md"));
        EXPECT_EQ(lib.logged, QStringList{"snippets: " + seeded.problem});
    }
}

// A copy that failed is offered again at the next start instead of being recorded as done.
TEST(LensDefaults, AFailedCopyIsTriedAgain)
{
    Shipped lib;
    lib.mine("keep.md");
    lib.write(lib.root + "/Fun", "a file where the set's folder would go");
    EXPECT_EQ(lib.store().seedDefaults().added, (QStringList{"formal", "plain"}));
    EXPECT_EQ(lib.offered(), "formal\nplain\n");
    ASSERT_TRUE(QFile::remove(lib.root + "/Fun"));
    EXPECT_EQ(lib.store().seedDefaults().added, QStringList{"cat"});
    EXPECT_EQ(lib.offered(), "cat\nformal\nplain\n");
    EXPECT_TRUE(lib.store().offSets().isEmpty());
}

TEST(LensDefaults, NoBuiltInFolderOffersNothing)
{
    LensLibrary lib;
    lib.mine(".defaults", "old\n");
    EXPECT_TRUE(lib.store().seedDefaults().added.isEmpty());
    EXPECT_EQ(LensLibrary::read(lib.root + "/.defaults"), "old\n");
    EXPECT_TRUE(lib.store().restoreDefaults(true).isEmpty());
}

// The bundle's own built-in snippets: the two sets, each file in the store's own layout.
TEST(LensDefaults, TheShippedSnippets)
{
    QTemporaryDir home;
    LensStore::Env env;
    env.userRoot = home.path() + "/lenses";
    const LensStore store(support::bundle("/Resources/lenses"), env);
    QStringList mine, fun;
    for (const LensDefault& d : store.defaults()) {
        SCOPED_TRACE(d.name.toStdString());
        (d.set == "Fun" ? fun : mine).append(d.name);
        const LensParts parts = LensStore::read({d.name, "Built-in", d.url}).parts;
        EXPECT_FALSE(parts.summary.isEmpty());
        EXPECT_FALSE(parts.body.isEmpty());
        EXPECT_EQ(LensLibrary::read(d.url), LensFile::compose(d.name, parts.summary, parts.body));
    }
    EXPECT_EQ(mine, (QStringList{"candid", "concise", "explain", "formal", "friendly", "learn", "plain", "technical"}));
    EXPECT_EQ(fun, (QStringList{"cat", "chill", "romance"}));
}

} // namespace
