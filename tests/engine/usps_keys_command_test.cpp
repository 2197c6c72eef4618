// The package-tracking keys subcommand against a real keyring on a private bus: nothing but one
// answer line on either stream, the keys stored as one item and read back through the Secret
// Service, never in a file in the clear, removed only when they are gone, and a desktop without
// a keyring told apart from one without keys.
#include "engine_home.h"
#include "support/keyring_session.h"

#include <QDirIterator>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Answer {
    QByteArray out; // standard output and standard error in one pipe, as the app reads them
    int code = -1;
};

Answer usps(const QProcessEnvironment& env, const QString& verb, const std::optional<QByteArray>& input = {})
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(enginetest::engineBinary, {QStringLiteral("usps-keys"), verb});
    Answer a;
    if (!p.waitForStarted(10000))
        return a;
    if (input)
        p.write(*input);
    p.closeWriteChannel();
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        return a;
    }
    a.out = p.readAll();
    a.code = p.exitCode();
    return a;
}

bool anyFileHolds(const QString& folder, const QByteArray& text)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        if (f.open(QIODevice::ReadOnly) && f.readAll().contains(text))
            return true;
    }
    return false;
}

} // namespace

TEST(UspsKeysCommand, KeysAreSavedReadBackAsSetAndRemovedThroughTheKeyring)
{
    if (!keyringtest::Keyring::available())
        GTEST_SKIP() << "needs dbus-daemon, gnome-keyring and secret-tool (scripts/setup installs them)";
    QTemporaryDir dir;
    keyringtest::Keyring keyring;
    const std::optional<QProcessEnvironment> started = keyring.startFor(dir.path());
    ASSERT_TRUE(started);
    const QProcessEnvironment& env = *started;

    EXPECT_EQ(usps(env, "status").out, "{\"saved\": false}\n");
    const QByteArray keys = R"({"client_id":"id \"q\" 7","client_secret":"s3cr\\et-XYZZY"})";
    const Answer set = usps(env, "set", keys);
    EXPECT_EQ(set.out, "{\"saved\": true}\n");
    EXPECT_EQ(usps(env, "status").out, "{\"saved\": true}\n");

    // Read back through the Secret Service by another client, exactly as set.
    QProcess lookup;
    lookup.setProcessEnvironment(env);
    lookup.start("secret-tool", {"lookup", "kind", "usps"});
    ASSERT_TRUE(lookup.waitForFinished(10000));
    EXPECT_EQ(lookup.exitCode(), 0);
    EXPECT_EQ(lookup.readAllStandardOutput(), keys);
    // Never in the clear in a file: neither in the home nor in the keyring's own files.
    EXPECT_FALSE(anyFileHolds(dir.path(), "XYZZY"));

    const Answer removed = usps(env, "remove");
    EXPECT_EQ(removed.out, "{\"saved\": false, \"removed\": true}\n");
    EXPECT_EQ(usps(env, "status").out, "{\"saved\": false}\n");
}

// A keyring that is locked and cannot ask for its password: the save says so at once, and the
// keys are not stored.
TEST(UspsKeysCommand, ALockedKeyringThatCannotAskIsToldApart)
{
    if (!keyringtest::Keyring::available())
        GTEST_SKIP() << "needs dbus-daemon, gnome-keyring and secret-tool (scripts/setup installs them)";
    QTemporaryDir dir;
    keyringtest::Keyring keyring;
    const std::optional<QProcessEnvironment> started = keyring.startFor(dir.path());
    ASSERT_TRUE(started);
    ASSERT_TRUE(keyring.lock());
    const Answer set = usps(*started, "set", R"({"client_id":"a","client_secret":"XYZZY-2"})");
    EXPECT_EQ(set.out, "{\"saved\": false, \"store\": \"locked\"}\n");
    EXPECT_FALSE(anyFileHolds(dir.path(), "XYZZY-2"));
}

TEST(UspsKeysCommand, MalformedKeysAreRefusedAndStoreNothing)
{
    if (!keyringtest::Keyring::available())
        GTEST_SKIP() << "needs dbus-daemon, gnome-keyring and secret-tool (scripts/setup installs them)";
    QTemporaryDir dir;
    keyringtest::Keyring keyring;
    const std::optional<QProcessEnvironment> started = keyring.startFor(dir.path());
    ASSERT_TRUE(started);
    const QProcessEnvironment& env = *started;
    for (const QByteArray& bad : {QByteArray("not json"), QByteArray("{\"client_id\":\"a\"}"),
                                  QByteArray("{\"client_id\":\"a\",\"client_secret\":7}"),
                                  QByteArray("{\"client_id\":\"\",\"client_secret\":\"b\"}"), QByteArray()}) {
        EXPECT_EQ(usps(env, "set", bad).out, "{\"saved\": false}\n") << bad.toStdString();
        EXPECT_EQ(usps(env, "status").out, "{\"saved\": false}\n");
    }
}

TEST(UspsKeysCommand, WithoutAKeyringItSaysSoAndNothingElse)
{
    QTemporaryDir dir;
    QProcessEnvironment env = keyringtest::Keyring::unreachable(QProcessEnvironment::systemEnvironment(), dir.path());
    env.insert("HOME", dir.filePath("home"));
    EXPECT_EQ(usps(env, "status").out, "{\"saved\": false, \"store\": \"unreachable\"}\n");
    EXPECT_EQ(usps(env, "set", R"({"client_id":"a","client_secret":"b"})").out,
              "{\"saved\": false, \"store\": \"unreachable\"}\n");
    EXPECT_EQ(usps(env, "remove").out, "{\"saved\": false, \"removed\": false, \"store\": \"unreachable\"}\n");
    EXPECT_FALSE(anyFileHolds(dir.path(), "\"client_secret\""));
}
