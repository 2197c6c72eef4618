// The help text lists what this build carries out and nothing it would refuse.
#include "base/devmodes/help_text.h"

#include <gtest/gtest.h>

using namespace devmodes;

namespace {

// A developer's row starts with the flag, a user's with the command that holds it.
bool lists(const QStringList& lines, const QString& flag)
{
    for (const QString& line : lines)
        for (const QString& row : {line.trimmed(), line.trimmed().section(u' ', 1)})
            if (row == flag || row.startsWith(flag + u' '))
                return true;
    return false;
}

} // namespace

TEST(HelpText, ListsTheFilledEntriesWithTheirWordsAndLeavesTheEmptyOnesOut)
{
    DevModeTable table;
    table[DevFlag::mission].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[DevFlag::menuDump].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[DevFlag::talkLink].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[SelfTest::serveTest] = [](const SelfTestLaunch&, ProcessControl&) { return 0; };
    table[UtilityKind::fleetShots] = [](const UtilityMode&, ProcessControl&) {};
    // Filled in every build for the flag as the last word only; the file form is not built.
    table[SelfTest::transcribe] = [](const SelfTestLaunch&, ProcessControl&) { return 0; };
    const QStringList lines = helpLines(QStringLiteral("zephle"), table);

    EXPECT_EQ(lines.first(), QStringLiteral("Usage: zephle [option...]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --menu-dump")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --serve-test <port>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --fleet-shots <folder>")));
    for (const char* absent : {"--history", "--guide-open", "--transcribe", "--picture-labels", "--settings"})
        EXPECT_FALSE(lists(lines, QString::fromLatin1(absent))) << absent;
    // A check that ends the process sits under its own title in the developers' part; an
    // opening flag without a line for users is a developer's too.
    const qsizetype developers = lines.indexOf(developersTitle);
    ASSERT_GT(developers, 0);
    const qsizetype checksTitle = lines.indexOf(QStringLiteral("Checks that print and end:"));
    EXPECT_GT(checksTitle, developers);
    EXPECT_GT(lines.indexOf(QStringLiteral("  --menu-dump")), checksTitle);
    EXPECT_GT(lines.indexOf(QStringLiteral("  --talk-link")), developers);
}

TEST(HelpText, TheUsersPartComesFirstWithALineEachOfWhatTheyRun)
{
    DevModeTable table;
    table[DevFlag::mission].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[DevFlag::history].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[DevFlag::menuDump].run = [](const DevFlagLaunch&, ProcessControl&) {};
    const QStringList lines = helpLines(QStringLiteral("zephle"), table);
    const qsizetype developers = lines.indexOf(developersTitle);
    ASSERT_GT(developers, 0);
    // Each command the user types, then what it does, in one line, before the developers' part.
    for (const char* command :
         {"zephle", "zephle --mission <name> | shelf", "zephle --history", "zephle --version", "zephle --help"}) {
        SCOPED_TRACE(command);
        qsizetype at = -1;
        for (qsizetype i = 0; i < lines.size() && at < 0; ++i)
            if (lines[i].startsWith(QStringLiteral("  ") + QString::fromLatin1(command) + QStringLiteral("   ")))
                at = i;
        ASSERT_GE(at, 0);
        EXPECT_LT(at, developers);
        EXPECT_GT(lines[at].mid(2 + qstrlen(command)).trimmed().size(), 8) << "says what it does";
    }
    for (qsizetype i = 0; i < developers; ++i)
        EXPECT_FALSE(lines[i].contains(QStringLiteral("--menu-dump"))) << "a check is the developers'";
}

TEST(HelpText, AnEmptyTableStillSaysHowToStartAndHowToAskForHelp)
{
    const QStringList lines = helpLines(QStringLiteral("zephle"), DevModeTable{});
    EXPECT_TRUE(lists(lines, QStringLiteral("zephle --help")));
    EXPECT_TRUE(lists(lines, QStringLiteral("zephle --version")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Checks that print and end:")));
    EXPECT_FALSE(lines.contains(QStringLiteral("Modes that run instead of the app:")));
}

TEST(HelpText, IsAskedForByEitherSpellingButNotByTheProgramsOwnName)
{
    const struct {
        QStringList args;
        bool wanted;
    } cases[] = {
        {{"zephle", "--help"}, true},
        {{"zephle", "--mission", "news", "-h"}, true},
        {{"zephle"}, false},
        {{"--help"}, false}, // the program path itself
        {{"zephle", "--helpful"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(wantsHelp(c.args), c.wanted) << c.args.join(u' ').toStdString();
}

TEST(HelpText, TheVersionIsAskedForAnywhereAfterTheProgram)
{
    EXPECT_TRUE(wantsVersion({"zephle", "--version"}));
    EXPECT_TRUE(wantsVersion({"zephle", "--mission", "news", "--version"}));
    EXPECT_FALSE(wantsVersion({"zephle"}));
    EXPECT_FALSE(wantsVersion({"--version"}));
    EXPECT_FALSE(wantsVersion({"zephle", "--versions"}));
}
