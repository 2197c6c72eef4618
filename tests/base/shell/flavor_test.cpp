/*
 * The tests check how an edition is picked, what it contains, and how a new edition takes over
 * settings from older ones on first launch. Edition tests feed hand-built bundle info,
 * environments and running applications to Flavor and read back its answer. The migration tests go
 * through Domains, which makes a preference store the first time its name is asked for. The same
 * Domains object is passed to migrateSettings as the lookup, so what a test writes to a source is
 * what the migration reads. The marker it leaves in the destination decides whether a later run
 * does anything.
 */
#include "base/shell/flavor.h"
#include "base/shell/log.h"
#include "platform/bundle.h"
#include "platform/defaults.h"
#include "platform/sim/sim_workspace.h"

#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>
#include <memory>

TEST(Flavor, EditionComesFromTheBundleKeyThenTheEnvironment)
{
    // An empty optional leaves the key or variable out altogether, which is a different case from
    // an empty string. The key is a QJsonValue so that a number or a bool can stand where a string
    // belongs.
    struct Case {
        std::optional<QJsonValue> key; // CorvaneApp in Info.json
        std::optional<QString> env;    // ZEPHLE_FLAVOR
        Flavor::Value want;
    };
    const Case cases[] = {
        {std::nullopt, std::nullopt, Flavor::hobbet},
        {QJsonValue("mossby"), QString("lumora"), Flavor::mossby},
        {QJsonValue("Mossby"), QString("mossby"), Flavor::hobbet}, // wrong case; env not read
        {QJsonValue("lumora"), std::nullopt, Flavor::lumora},
        {std::nullopt, QString("lumora"), Flavor::lumora},
        {std::nullopt, QString("team"), Flavor::hobbet},
        {std::nullopt, QString("Lumora"), Flavor::hobbet},
        {std::nullopt, QString(""), Flavor::hobbet},
        {QJsonValue(3), QString("mossby"), Flavor::mossby}, // not a string: env decides
        {QJsonValue(true), std::nullopt, Flavor::hobbet},
    };
    for (const Case& c : cases) {
        QJsonObject info;
        if (c.key)
            info.insert("CorvaneApp", *c.key);
        // Starts empty rather than as a copy of the process environment, so a ZEPHLE_FLAVOR set on
        // the machine cannot change a result.
        QProcessEnvironment env;
        if (c.env)
            env.insert("ZEPHLE_FLAVOR", *c.env);
        EXPECT_EQ(Flavor::resolve(platform::Bundle::fromInfo(info), env).value, c.want)
            << (c.env ? qPrintable(*c.env) : "-");
    }
}

TEST(Flavor, NamesAndFeatureSets)
{
    EXPECT_EQ(Flavor(Flavor::hobbet).name(), "Hobbet");
    EXPECT_EQ(Flavor(Flavor::lumora).name(), "Lumora");
    EXPECT_EQ(Flavor(Flavor::mossby).name(), "Mossby");
    // The lookup is exact about case: the capitals on the next line give an empty result.
    EXPECT_EQ(Flavor::fromRawValue("mossby"), Flavor(Flavor::mossby));
    EXPECT_FALSE(Flavor::fromRawValue("MOSSBY"));
    // contains() adds 0 or 1. Since each feature must be in exactly one set, the two totals add up
    // to what allFeatures() yields: 9 + 8 = 17. A new feature makes one of the totals fail.
    int inMossby = 0, inLumora = 0;
    for (Feature f : allFeatures()) {
        inMossby += Flavor::mossbyFeatures().contains(f);
        inLumora += Flavor::lumoraFeatures().contains(f);
        // The two editions split the features between them.
        EXPECT_NE(Flavor::mossbyFeatures().contains(f), Flavor::lumoraFeatures().contains(f))
            << qPrintable(featureId(f));
    }
    EXPECT_EQ(inMossby, 9);
    EXPECT_EQ(inLumora, 8);
    EXPECT_TRUE(Flavor::mossbyFeatures().contains(Feature::guide));
    EXPECT_TRUE(Flavor::mossbyTakes() == (FeatureSet{Feature::capture, Feature::lenses}));
}

TEST(Flavor, BuildsOfEachLine)
{
    // The whole map is compared, so an extra identifier fails as well as a missing one.
    EXPECT_EQ(Flavor::builds(Flavor::hobbet),
              (QMap<QString, QString>{{"dev.zephle-lab.Zephle", "Hobbet Dev"}, {"com.corvane.hobbet", "Hobbet"}}));
    EXPECT_EQ(Flavor::builds(Flavor::mossby),
              (QMap<QString, QString>{{"dev.corvane.mossby", "Mossby Dev"}, {"com.corvane.mossby", "Mossby"}}));
    // Six builds are expected, of which three are checked by name. The full edition's release is
    // among them, under its plain name.
    const auto team = Flavor::builds(Flavor::lumora);
    EXPECT_EQ(team.size(), 6);
    EXPECT_EQ(team.value("com.corvane.lumora"), "Lumora (old ID)");
    EXPECT_EQ(team.value("dev.ferngate.lumora"), "Lumora Dev");
    EXPECT_EQ(team.value("com.corvane.hobbet"), "Hobbet");
}

TEST(Flavor, MossbyRunningFollowsTheRunningApplications)
{
    platform::sim::SimWorkspace ws;
    EXPECT_FALSE(Flavor::mossbyRunning(ws));
    platform::RunningApp release;
    release.pid = 101;
    release.bundleId = QString("com.corvane.mossby");
    ws.add(release);
    EXPECT_TRUE(Flavor::mossbyRunning(ws));
    // A copy of the release entry, so the process ID and bundle identifier are all that differ.
    platform::RunningApp dev = release;
    dev.pid = 102;
    dev.bundleId = QString("dev.corvane.mossby");
    ws.add(dev);
    // With the release gone, the development build alone must still count as running.
    ws.remove(101);
    EXPECT_TRUE(Flavor::mossbyRunning(ws));
    ws.remove(102);
    EXPECT_FALSE(Flavor::mossbyRunning(ws));
}

namespace {

// A set of preference domains in a temporary folder, one file each.
struct Domains {
    // Declared before the stores so that it is destroyed after them: their files stay in place as
    // long as they do.
    QTemporaryDir dir;
    // Map entries keep their address and the stores sit behind pointers, so a reference handed out
    // earlier stays valid when more domains are added.
    std::map<QString, std::unique_ptr<platform::Defaults>> byName;
    platform::Defaults& operator()(const QString& name)
    {
        // operator[] puts a null pointer in for a new name, which is then filled. Later calls with
        // that name return the same store.
        auto& d = byName[name];
        if (!d)
            d = std::make_unique<platform::Defaults>(name, platform::Defaults::fileFor(dir.path(), name));
        return *d;
    }
};

} // namespace

TEST(FlavorMigration, TeamEditionCopiesFromBothSourcesFullEditionFirst)
{
    Domains domains;
    domains("com.corvane.hobbet").set("shared.key", QString("from full"));
    domains("com.corvane.hobbet").set("only.full", qint64(7));
    domains("com.corvane.hobbet").set("overlay.pin", true);
    domains("com.corvane.hobbet").set("NSWindow Frame main", QString("0 0 10 10"));
    domains("com.corvane.hobbet").set("migratedFrom", QString("x"));
    domains("com.corvane.lumora").set("shared.key", QString("from old team"));
    domains("com.corvane.lumora").set("only.old", 0.5);
    domains("com.corvane.lumora").set("overlayAnchor", QString("{1, 2}"));
    // Held across the later domains() calls, and at the same time the store the lookup would
    // return for this identifier.
    auto& standard = domains("com.ferngate.lumora");
    standard.set("already", QString("mine"));
    domains("com.corvane.hobbet").set("already", QString("theirs"));

    // std::ref is needed: Domains owns its stores through unique_ptr and cannot be copied into the
    // callback.
    auto m = Flavor::migrateSettings(Flavor::lumora, QString("com.ferngate.lumora"), standard, std::ref(domains));
    EXPECT_TRUE(m.ran);
    EXPECT_EQ(m.sources, (QStringList{"com.corvane.hobbet", "com.corvane.lumora"}));
    // The full edition holds six keys. overlay.pin, the window frame and its own migratedFrom are
    // excluded, and "already" is taken, which leaves two. The old team domain adds only.old: its
    // shared.key comes too late and overlayAnchor is excluded.
    EXPECT_EQ(m.copied, 3); // shared.key once, only.full, only.old
    EXPECT_EQ(standard.object("shared.key"), QVariant(QString("from full")));
    // The value's type has to survive too: a qint64 must not come back as a double.
    EXPECT_EQ(standard.object("only.full")->typeId(), QMetaType::LongLong);
    EXPECT_EQ(standard.object("only.old"), QVariant(0.5));
    EXPECT_EQ(standard.object("already"), QVariant(QString("mine")));
    EXPECT_FALSE(standard.object("overlay.pin"));
    EXPECT_FALSE(standard.object("overlayAnchor"));
    EXPECT_FALSE(standard.object("NSWindow Frame main"));
    // The marker joins the sources with a comma, while the log line below joins them with "then".
    EXPECT_EQ(standard.object("migratedFrom"), QVariant(QString("com.corvane.hobbet, com.corvane.lumora")));
    QFile log(Log::url());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains(
        " settings: 3 copied from com.corvane.hobbet then com.corvane.lumora on first launch\n"));

    // The marker stops every later run.
    domains("com.corvane.hobbet").set("late.key", true);
    auto again = Flavor::migrateSettings(Flavor::lumora, QString("com.ferngate.lumora"), standard, std::ref(domains));
    EXPECT_FALSE(again.ran);
    EXPECT_FALSE(standard.object("late.key"));
}

TEST(FlavorMigration, PublicEditionReadsOnlyTheFullEditionAndExcludesNothing)
{
    Domains domains;
    domains("dev.zephle-lab.Zephle").set("overlay.pin", true);
    domains("com.corvane.hobbet").set("release.only", true);
    auto& standard = domains("dev.corvane.mossby");
    // The identifier passed in selects the source: with the release one filled as well, its key
    // must not come across.
    auto m = Flavor::migrateSettings(Flavor::mossby, QString("dev.corvane.mossby"), standard, std::ref(domains));
    // A development build reads only the development identifier.
    EXPECT_EQ(m.sources, QStringList{"dev.zephle-lab.Zephle"});
    EXPECT_EQ(standard.object("overlay.pin"), QVariant(true));
    EXPECT_FALSE(standard.object("release.only"));
}

TEST(FlavorMigration, NoSourcesWritesNoneAndFullEditionDoesNothing)
{
    Domains domains;
    auto& team = domains("com.ferngate.lumora");
    auto m = Flavor::migrateSettings(Flavor::lumora, QString("com.ferngate.lumora"), team, std::ref(domains));
    // "ran" says that the migration took place, not that it found anything. The marker is written
    // even then, as "none", so the next launch does not look again.
    EXPECT_TRUE(m.ran);
    EXPECT_EQ(m.copied, 0);
    EXPECT_EQ(team.object("migratedFrom"), QVariant(QString("none")));

    auto& full = domains("com.corvane.hobbet");
    // Gives the full edition something it could have copied, so that doing nothing is its rule and
    // not a lack of sources.
    domains("dev.zephle-lab.Zephle").set("k", true);
    EXPECT_FALSE(Flavor::migrateSettings(Flavor::hobbet, QString("com.corvane.hobbet"), full, std::ref(domains)).ran);
    EXPECT_FALSE(full.object("migratedFrom"));
    // No bundle identifier: nothing either.
    auto& bare = domains("zephle");
    EXPECT_FALSE(Flavor::migrateSettings(Flavor::mossby, std::nullopt, bare, std::ref(domains)).ran);
    EXPECT_FALSE(bare.object("migratedFrom"));
}
