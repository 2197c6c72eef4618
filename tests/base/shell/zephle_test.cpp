/*
 * Checks how Zephle works out where its data lives, which copy of an entry to read, where the
 * engine is and which environment it gets. Folders, bundle keys and variables are passed in as
 * arguments, so the expected values do not depend on the session running the tests. Where the
 * answer turns on what is on disk, the test builds that state step by step in a temporary folder
 * and asks again after each change.
 */
#include "base/shell/zephle.h"
#include "base/shell/flavor.h"
#include "platform/bundle.h"
#include "platform/folders.h"
#include "support/files.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using support::touch;

TEST(Zephle, DataHomeFollowsTheEdition)
{
    const auto folders = platform::Folders::under("/r");
    EXPECT_EQ(Zephle::homeFor(Flavor::hobbet, folders), "/r/home/.zephle");
    EXPECT_EQ(Zephle::homeFor(Flavor::lumora, folders), "/r/home/.zephle");
    EXPECT_EQ(Zephle::homeFor(Flavor::mossby, folders), "/r/home/.local/share/Mossby");
    // The old home is the very folder that hobbet and lumora still use, so of these three editions
    // only mossby has two different places to read from.
    EXPECT_EQ(Zephle::oldHomeFor(folders), "/r/home/.zephle");
    EXPECT_EQ(Zephle::pathFor("/home/ann"), "/home/ann/.local/bin:/opt/homebrew/bin:/usr/local/bin:/usr/bin:/bin");
}

TEST(Zephle, ReadFallsBackToTheOldHomeOnlyWhenTheNewOneLacksTheEntry)
{
    QTemporaryDir dir;
    const QString home = dir.path() + "/new", old = dir.path() + "/old";
    // With the entry in neither place the answer is the path in the new home, so a caller can be
    // given a path that does not exist yet.
    EXPECT_EQ(Zephle::readIn(home, old, "policy.json"), home + "/policy.json");
    touch(old + "/policy.json");
    EXPECT_EQ(Zephle::readIn(home, old, "policy.json"), old + "/policy.json");
    touch(home + "/policy.json");
    EXPECT_EQ(Zephle::readIn(home, old, "policy.json"), home + "/policy.json");
    QDir().mkpath(old + "/lenses"); // a folder counts too
    EXPECT_EQ(Zephle::readIn(home, old, "lenses"), old + "/lenses");
}

TEST(Zephle, EngineRootFromEnvironmentThenBundleKeys)
{
    QTemporaryDir dir;
    const QString bundlePath = dir.path() + "/App";
    QDir().mkpath(bundlePath + "/Resources");
    struct Case {
        QString env;
        QJsonObject info;
        bool mossbyFolder;
        std::optional<QString> want;
    };
    const QString res = bundlePath + "/Resources";
    // The environment wins over the bundle. "@bundle" becomes Resources/mossby if that folder
    // exists and Resources/zephle otherwise, without a check that the latter is there: this test
    // never creates it. CorvaneRootPath decides by being present: when it holds the number 3 the
    // result is nothing at all, and the usable ZephleRootPath beside it is not tried.
    const Case cases[] = {
        {"/opt/engine", {{"CorvaneRootPath", "@bundle"}}, false, QString("/opt/engine")},
        {"", {{"CorvaneRootPath", "@bundle"}}, true, res + "/mossby"},
        {"", {{"CorvaneRootPath", "@bundle"}}, false, res + "/zephle"},
        {"", {{"CorvaneRootPath", 3}, {"ZephleRootPath", "/x"}}, false, std::nullopt},
        {"", {{"ZephleRootPath", "/x"}}, false, QString("/x")},
        {"", {{"CorvaneRootPath", "/y"}, {"ZephleRootPath", "/x"}}, false, QString("/y")},
        {"", {}, false, std::nullopt},
    };
    for (const Case& c : cases) {
        // Removes what an earlier row made. Without this the second row's folder would remain and
        // the third row would get mossby instead of zephle.
        QDir(res + "/mossby").removeRecursively();
        if (c.mossbyFolder)
            QDir().mkpath(res + "/mossby");
        QProcessEnvironment env;
        env.insert("ZEPHLE_ROOT", c.env);
        EXPECT_EQ(Zephle::rootFrom(env, platform::Bundle::fromInfo(c.info, bundlePath)), c.want) << qPrintable(c.env);
    }
    // Without a bundle, "@bundle" stays as it is.
    EXPECT_EQ(Zephle::rootFrom({}, platform::Bundle::fromInfo({{"CorvaneRootPath", "@bundle"}})), QString("@bundle"));
}

TEST(Zephle, CliPrefersTheMossbyProgram)
{
    QTemporaryDir dir;
    EXPECT_EQ(Zephle::cliFor(std::nullopt), "bin/zephle");
    touch(dir.path() + "/bin/zephle", true);
    // The answer stays relative to the root. bin/zephle is also the fallback when there is no
    // root, so its presence on disk is not what selects it; bin/mossby must exist to be chosen.
    EXPECT_EQ(Zephle::cliFor(dir.path()), "bin/zephle");
    touch(dir.path() + "/bin/mossby", true);
    EXPECT_EQ(Zephle::cliFor(dir.path()), "bin/mossby");
}

TEST(Zephle, EngineEnvironmentPutsTheFixedFoldersFirstAndSetsTheHome)
{
    QProcessEnvironment env;
    // The session's own folders follow the fixed ones; relative entries and repeats go.
    env.insert("PATH", "/evil:.::/bin:bin:/home/ann/bin");
    env.insert("HOME", "/home/ann");
    env.insert("ZEPHLE_FAKE_MODEL", "x");
    const auto out = Zephle::engineEnvFrom(env, "/home/ann/.local/bin:/bin", "/home/ann/.zephle");
    // Of the session's six entries, ".", the empty one and "bin" are relative and go, and "/bin"
    // repeats a fixed folder. "/evil" and "/home/ann/bin" are left and keep their order behind the
    // fixed ones.
    EXPECT_EQ(out.value("PATH"), "/home/ann/.local/bin:/bin:/evil:/home/ann/bin");
    // With no session PATH there is no trailing colon, which a shell would read as the current
    // folder.
    EXPECT_EQ(Zephle::engineEnvFrom(QProcessEnvironment(), "/a:/b", "/h").value("PATH"), "/a:/b");
    EXPECT_EQ(out.value("ZEPHLE_HOME"), "/home/ann/.zephle");
    EXPECT_EQ(out.value("HOME"), "/home/ann");
    EXPECT_EQ(out.value("ZEPHLE_FAKE_MODEL"), "x");
    EXPECT_FALSE(out.contains("ZEPHLE_CLAUDE"));
    // The three variables that came in plus ZEPHLE_HOME make four, so nothing else is added
    // silently.
    EXPECT_EQ(out.keys().size(), 4);
}
