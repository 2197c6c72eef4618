// The help text lists what this build carries out and nothing it would refuse.
#include "base/devmodes/help_text.h"

#include <gtest/gtest.h>

using namespace devmodes;

namespace {

bool lists(const QStringList& lines, const QString& flag)
{
    for (const QString& line : lines)
        if (line.trimmed() == flag || line.trimmed().startsWith(flag + u' '))
            return true;
    return false;
}

} // namespace

TEST(HelpText, ListsTheFilledEntriesWithTheirWordsAndLeavesTheEmptyOnesOut)
{
    DevModeTable table;
    table[DevFlag::mission].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[DevFlag::menuDump].run = [](const DevFlagLaunch&, ProcessControl&) {};
    table[SelfTest::serveTest] = [](const SelfTestLaunch&, ProcessControl&) { return 0; };
    table[UtilityKind::fleetShots] = [](const UtilityMode&, ProcessControl&) {};
    // Filled in every build for the flag as the last word only; the file form is not built.
    table[SelfTest::transcribe] = [](const SelfTestLaunch&, ProcessControl&) { return 0; };
    const QStringList lines = helpLines(QStringLiteral("zephle"), table);

    EXPECT_EQ(lines.first(), QStringLiteral("Usage: zephle [flag...]"));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --mission <name> | shelf")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --menu-dump")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --serve-test <port>")));
    EXPECT_TRUE(lines.contains(QStringLiteral("  --fleet-shots <folder>")));
    for (const char* absent : {"--history", "--guide-open", "--transcribe", "--picture-labels", "--settings"})
        EXPECT_FALSE(lists(lines, QString::fromLatin1(absent))) << absent;
    // A flag that opens something and a check that ends the process sit under their own titles.
    const qsizetype open = lines.indexOf(QStringLiteral("  --mission <name> | shelf"));
    const qsizetype check = lines.indexOf(QStringLiteral("  --menu-dump"));
    const qsizetype checksTitle = lines.indexOf(QStringLiteral("Checks that print and end:"));
    EXPECT_LT(open, checksTitle);
    EXPECT_GT(check, checksTitle);
}

TEST(HelpText, AnEmptyTableStillSaysHowToStartAndHowToAskForHelp)
{
    const QStringList lines = helpLines(QStringLiteral("zephle"), DevModeTable{});
    EXPECT_TRUE(lines.contains(QStringLiteral("  -h, --help   this text")));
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
