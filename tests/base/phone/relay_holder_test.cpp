/*
 * Checks who holds a claim kept as a JSON file in a shared folder, and when another running app
 * counts as the holder. The fixture builds each RelayHolder from a temporary folder, a simulated
 * workspace and a process table filled by hand, so which pids live and which apps run are separate
 * inputs. The file is judged by its pid, its app id and whether that process lives; running apps
 * are judged by bundle id and by whether they declare the claim key. Holders keep pointers into
 * the fixture, so they must not outlive the test that made them.
 */
#include "base/phone/relay_holder.h"

#include "base/phone/broker.h"
#include "platform/processes.h"
#include "platform/sim/sim_workspace.h"
#include "support/files.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Processes that exist exactly as the test says.
struct HolderProcesses : platform::Processes {
    QSet<qint64> live;
    bool exists(qint64 pid) const override { return live.contains(pid); }
};

struct RelayHolderTest : ::testing::Test {
    QTemporaryDir temp;
    // Built from temp, so temp has to stay declared above it: members are initialised in
    // declaration order.
    QString dir = temp.path() + "/pippet";
    platform::sim::SimWorkspace workspace;
    HolderProcesses processes;
    QSet<qint64> declaring; // apps whose bundles declare the claim key
    // Copied when holder() runs, so a change reaches only holders made afterwards.
    bool folderGiven = false;

    // Each call makes a new holder over the same folder, so holder(200) competes with holder(100)
    // for one file. Only the pid tells them apart.
    RelayHolder holder(qint64 pid = 100)
    {
        RelayHolder::Deps d;
        d.dir = dir;
        d.pid = pid;
        d.app = "com.corvane.hobbet";
        d.name = "Hobbet";
        d.nowSeconds = [] { return qint64(1'700'000'000); };
        d.workspace = &workspace;
        d.processes = &processes;
        d.folderGiven = folderGiven;
        // Looks at the set when asked, so a pid inserted later also counts for a holder already
        // built.
        d.claims = [this](const platform::RunningApp& a) { return declaring.contains(a.pid); };
        return RelayHolder(d);
    }
    void claimFile(const QByteArray& json) { support::writeAll(dir + "/pathwick-holder.json", json); }
    platform::RunningApp app(qint64 pid, const QString& id, std::optional<QString> name)
    {
        platform::RunningApp a;
        a.pid = pid;
        a.bundleId = id;
        a.localizedName = name;
        return a;
    }
};

TEST_F(RelayHolderTest, ClaimingWritesTheFileAndOnlyTheHolderReleasesIt)
{
    const RelayHolder own = holder();
    EXPECT_FALSE(own.otherHolder());
    EXPECT_FALSE(own.holdsClaim());
    own.claim();
    EXPECT_TRUE(own.holdsClaim());
    // Comparing whole objects also fails on an extra key, while the file's key order and spacing
    // stay free.
    EXPECT_EQ(QJsonDocument::fromJson(support::readAll(own.file())).object(),
              (QJsonObject{{"pid", 100}, {"app", "com.corvane.hobbet"}, {"name", "Hobbet"}, {"at", 1'700'000'000}}));
    EXPECT_FALSE(own.otherHolder());

    // The file names pid 100, so a release by pid 200 must leave it; otherwise one app could drop
    // another's claim.
    holder(200).release();
    EXPECT_TRUE(QFileInfo::exists(own.file()));
    own.release();
    EXPECT_FALSE(QFileInfo::exists(own.file()));
}

TEST_F(RelayHolderTest, TheClaimFileNamesAnotherHolderOnlyWhileItsProcessIsThatApp)
{
    const struct {
        const char* name;
        QByteArray file;
        bool live;
        std::optional<QString> runningAs; // the bundle id the workspace knows for pid 300
        std::optional<QString> holder;
    } cases[] = {
        {"a live sibling", R"({"pid":300,"app":"com.corvane.lumora","name":"Lumora"})", true, "com.corvane.lumora",
         "Lumora"},
        {"no name", R"({"pid":300,"app":"com.corvane.lumora"})", true, "com.corvane.lumora", "Another app"},
        {"a pid as a fraction", R"({"pid":300.0,"app":"Zephle","name":"Bare"})", true, std::nullopt, "Bare"},
        {"a dead process", R"({"pid":300,"app":"com.corvane.lumora","name":"Lumora"})", false, "com.corvane.lumora",
         std::nullopt},
        {"a pid now another program's", R"({"pid":300,"app":"com.corvane.lumora","name":"Lumora"})", true,
         "org.example.other", std::nullopt},
        {"our own pid", R"({"pid":100,"app":"com.corvane.hobbet","name":"Hobbet"})", true, "com.corvane.hobbet",
         std::nullopt},
        {"no app", R"({"pid":300,"name":"Lumora"})", true, "com.corvane.lumora", std::nullopt},
        {"not an object", R"([300])", true, "com.corvane.lumora", std::nullopt},
    };
    // The app at 300 keeps the claim file, so only the file speaks for it.
    declaring.insert(300);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        workspace.clear();
        processes.live.clear();
        if (c.live)
            processes.live.insert(300);
        // The fraction case adds no app, yet expects "Bare": a live pid unknown to the workspace
        // is taken on the file's word, while a known one must have the bundle id the file gives.
        if (c.runningAs)
            workspace.add(app(300, *c.runningAs, "Whatever"));
        claimFile(c.file);
        EXPECT_EQ(holder().otherHolder(), c.holder);
    }
}

TEST_F(RelayHolderTest, ARunningSiblingHoldsUnlessItsBundleSpeaksThroughTheFile)
{
    workspace.add(app(100, "com.corvane.hobbet", "Hobbet")); // ourselves
    workspace.add(app(400, "org.example.other", "Other"));
    EXPECT_FALSE(holder().otherHolder());
    // No claim file exists in this test, so the answer comes from the workspace alone. This id
    // counts as a sibling where org.example.other did not.
    workspace.add(app(500, "com.ferngate.lumora", "Lumora"));
    EXPECT_EQ(holder().otherHolder(), QString("Lumora"));
    // Running is no longer enough once pid 500 declares the key, and there is no file to speak for
    // it.
    declaring.insert(500);
    EXPECT_FALSE(holder().otherHolder());
    workspace.add(app(600, "dev.corvane.lumora", std::nullopt));
    EXPECT_FALSE(holder().otherHolder());

    // Without declarations pid 500 would count again, as it did above, so the empty answer below
    // is due to folderGiven alone.
    declaring.clear();
    folderGiven = true;
    EXPECT_FALSE(holder().otherHolder());
}

TEST(RelayHolderBundle, TheDeclarationIsReadFromTheBundlesInfo)
{
    QTemporaryDir temp;
    const struct {
        const char* info;
        // True only for the JSON boolean: the string "true", an absent key and text that does not
        // parse all mean no claim.
        bool claims;
    } cases[] = {
        {R"({"CorvanePathwickClaim":true})", true},
        {R"({"CorvanePathwickClaim":"true"})", false},
        {R"({"CorvanePathwickClaim":false})", false},
        {R"({})", false},
        {"not json", false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info);
        const QString path = temp.path() + "/b" + QString::number(n++);
        support::writeAll(path + "/Resources/Info.json", c.info);
        platform::RunningApp a;
        a.bundlePath = path;
        EXPECT_EQ(RelayHolder::bundleClaims(a), c.claims);
    }
    // An app whose bundle path was never set has no info to read and claims nothing.
    EXPECT_FALSE(RelayHolder::bundleClaims(platform::RunningApp{}));
}

} // namespace
