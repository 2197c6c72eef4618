/*
 * Tests the gate that decides which features an edition offers and which are on. A feature must
 * first be allowed by edition, policy and lite mode; only then does its stored switch or its
 * default count. The expected sets are written out by hand, and a table test crosses all four
 * inputs before smaller tests pin single rules. Gate holds the store, policy and workspace that a
 * Features object points to, and the gate reads them live: a switch stored or an app started after
 * build() shows in the next isOn().
 */
#include "base/shell/features.h"
#include "base/foundation/notifications.h"
#include "base/shell/policy.h"
#include "platform/defaults.h"
#include "platform/sim/sim_workspace.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace {

using F = Feature;

// What each edition can reach before policy and lite mode, written out as the product
// describes it rather than derived from the gate's own sets.
FeatureSet reachable(Flavor::Value e)
{
    // Neither location nor board appears for any edition, so both stay off whatever is stored.
    switch (e) {
    case Flavor::hobbet:
        return {F::capture,  F::lenses, F::commands, F::usage,    F::history,  F::sessions, F::pin,
                F::makeRoom, F::voice,  F::chat,     F::missions, F::telegram, F::phone,    F::webStatus};
    case Flavor::lumora:
        return {F::voice, F::chat, F::missions, F::telegram, F::phone, F::webStatus};
    case Flavor::mossby:
        return {F::capture, F::lenses, F::commands, F::usage, F::history, F::sessions, F::pin, F::makeRoom, F::guide};
    }
    return {};
}

FeatureSet offByDefault(Flavor::Value e)
{
    // Applies only when no usable switch is stored. The hobbet and lumora editions share one set.
    return e == Flavor::mossby ? FeatureSet{F::usage} : FeatureSet{F::webStatus, F::phone};
}

const FeatureSet lite{F::capture, F::lenses, F::commands, F::usage, F::history, F::sessions, F::pin, F::makeRoom};

// The order of the members matters. The store's file lives in dir, so dir comes first, and
// features comes last so that it is destroyed before the objects it points to.
struct Gate {
    QTemporaryDir dir;
    platform::Defaults defaults{"test", dir.path() + "/d.json"};
    platform::sim::SimWorkspace workspace;
    Policy policy;
    std::unique_ptr<Features> features;

    // Has to be called before features is used, as the pointer is null until then.
    void build(Flavor e) { features = std::make_unique<Features>(Features::Deps{e, &policy, &defaults, &workspace}); }
};

// The notABool state stores the text "true", to show that only a real bool counts as a switch.
enum class Stored { absent, yes, no, notABool };

} // namespace

TEST(Features, GateTableOverEditionPolicyLiteModeAndStoredSwitch)
{
    // The second set also holds a word that is no feature's identifier, which must have no effect.
    const QSet<QString> policies[] = {{}, {"chat", "capture", "guide", "nonsense"}};
    int rows = 0;
    for (Flavor::Value e : {Flavor::hobbet, Flavor::lumora, Flavor::mossby})
        for (const QSet<QString>& off : policies)
            for (bool liteOn : {false, true})
                for (Stored stored : {Stored::absent, Stored::yes, Stored::no, Stored::notABool}) {
                    // A new store for each combination, so no switch carries over.
                    Gate g;
                    g.policy.disabled = off;
                    for (Feature f : allFeatures()) {
                        switch (stored) {
                        case Stored::absent:
                            break;
                        case Stored::yes:
                            g.defaults.set(featureKey(f), true);
                            break;
                        case Stored::no:
                            g.defaults.set(featureKey(f), false);
                            break;
                        case Stored::notABool:
                            g.defaults.set(featureKey(f), QString("true"));
                            break;
                        }
                    }
                    g.build(e);
                    g.features->setWendlePreview(liteOn);
                    for (Feature f : allFeatures()) {
                        const bool allowed
                            = reachable(e).contains(f) && !off.contains(featureId(f)) && (!liteOn || lite.contains(f));
                        // A stored yes cannot bring back a feature that is not allowed. For an
                        // allowed one, take usage in mossby: absent or notABool leaves it off by
                        // default, and yes turns it on.
                        bool want = allowed;
                        if (allowed) {
                            if (stored == Stored::yes)
                                want = true;
                            else if (stored == Stored::no)
                                want = false;
                            else
                                want = !offByDefault(e).contains(f);
                        }
                        EXPECT_EQ(g.features->isAllowed(f), allowed)
                            << Flavor(e).rawValue().toStdString() << " " << featureId(f).toStdString();
                        EXPECT_EQ(g.features->isOn(f), want)
                            << Flavor(e).rawValue().toStdString() << " " << featureId(f).toStdString()
                            << " lite=" << liteOn << " stored=" << int(stored) << " policy=" << off.size();
                        ++rows;
                    }
                }
    // Guards against a loop that runs too few rounds: 48 combinations, each over all the features,
    // make 816 rows when there are 17.
    EXPECT_EQ(rows, 3 * 2 * 2 * 4 * FeatureInfo::count);
}

TEST(Features, NamedCases)
{
    Gate g;
    g.build(Flavor::hobbet);
    // Withheld whatever is stored.
    for (Feature f : {F::location, F::board, F::guide}) {
        g.defaults.set(featureKey(f), true);
        EXPECT_FALSE(g.features->isOn(f)) << featureId(f).toStdString();
    }
    EXPECT_FALSE(g.features->isOn(F::phone));
    // The status page is off until the user turns it on.
    EXPECT_FALSE(g.features->isOn(F::webStatus));
    g.defaults.set(featureKey(F::webStatus), true);
    EXPECT_TRUE(g.features->isOn(F::webStatus));
    // The missions switch lives under its old key only.
    g.defaults.set("feature.missions", false);
    EXPECT_TRUE(g.features->isOn(F::missions));
    // The switch for missions is stored under "labs.topics"; the write to "feature.missions" above
    // had no effect.
    g.defaults.set("labs.topics", false);
    EXPECT_FALSE(g.features->isOn(F::missions));

    // Public edition: usage off until turned on, guide on.
    Gate p;
    p.build(Flavor::mossby);
    EXPECT_FALSE(p.features->isOn(F::usage));
    EXPECT_TRUE(p.features->isOn(F::guide));
    p.features->setSwitch(F::usage, true);
    EXPECT_TRUE(p.features->isOn(F::usage));

    // Team edition in lite mode: nothing left.
    Gate t;
    t.build(Flavor::lumora);
    // Lite mode keeps only the lite set, and none of lumora's six features is in it.
    t.features->setWendlePreview(true);
    for (Feature f : allFeatures())
        EXPECT_FALSE(t.features->isOn(f));
}

TEST(Features, FullEditionGivesUpCaptureAndSnippetsWhileThePublicEditionRuns)
{
    Gate g;
    g.build(Flavor::hobbet);
    EXPECT_TRUE(g.features->isOn(F::capture));
    platform::RunningApp mossby;
    mossby.pid = 4242;
    mossby.bundleId = QString("com.corvane.mossby");
    // The gate is not rebuilt between these steps, so the running app must be looked up at each
    // question.
    g.workspace.add(mossby);
    EXPECT_FALSE(g.features->isOn(F::capture));
    EXPECT_FALSE(g.features->isOn(F::lenses));
    EXPECT_TRUE(g.features->isOn(F::commands));
    g.workspace.remove(4242);
    EXPECT_TRUE(g.features->isOn(F::lenses));
}

TEST(Features, EveryWriteBumpsTheVersionAndPostsTheNotification)
{
    Gate g;
    g.build(Flavor::hobbet);
    int posted = 0;
    auto c = QObject::connect(&foundation::Notifications::center(), &foundation::Notifications::posted,
                              [&](const QString& name) { posted += name == "zephle.features.changed"; });
    auto b = g.features->binding(F::chat);
    EXPECT_TRUE(b.get());
    b.set(false);
    // The second write stores the same value and still counts: the gate does not compare before it
    // announces.
    b.set(false);
    EXPECT_EQ(g.features->version(), 2);
    EXPECT_EQ(posted, 2);
    EXPECT_FALSE(b.get());
    // The type matters, since a switch stored as anything but a bool is ignored.
    EXPECT_EQ(g.defaults.object("feature.chat")->typeId(), QMetaType::Bool);
    g.features->setWendlePreview(true);
    EXPECT_EQ(g.features->version(), 3);
    EXPECT_EQ(g.defaults.object("wendlePreview"), QVariant(true));
    // The handler refers to the local counter, so it must not outlive this test.
    QObject::disconnect(c);

    // A new gate over the same store starts in lite mode.
    Features again({Flavor::hobbet, &g.policy, &g.defaults, &g.workspace});
    EXPECT_TRUE(again.wendlePreview());
    // The version counts one object's writes and is not stored, unlike the lite mode setting.
    EXPECT_EQ(again.version(), 0);
}

TEST(Features, PolicyDisablingKeepsTheStoredSwitch)
{
    Gate g;
    g.policy.disabled = {"telegram"};
    g.defaults.set("feature.telegram", true);
    g.build(Flavor::hobbet);
    EXPECT_FALSE(g.features->isOn(F::telegram));
    EXPECT_EQ(g.defaults.object("feature.telegram"), QVariant(true));
    Policy none;
    // A second gate over the same store, now without the policy, finds the user's choice intact.
    Features later({Flavor::hobbet, &none, &g.defaults, &g.workspace});
    EXPECT_TRUE(later.isOn(F::telegram));
}

TEST(Feature, IdsKeysAndLabels)
{
    EXPECT_EQ(allFeatures().size(), 17u);
    for (Feature f : allFeatures()) {
        EXPECT_EQ(featureFromRawValue(featureId(f)), f);
        if (f != F::missions) {
            EXPECT_EQ(featureKey(f), "feature." + featureId(f));
        }
    }
    EXPECT_EQ(featureKey(F::missions), "labs.topics");
    EXPECT_EQ(featureId(F::makeRoom), "makeRoom");
    // Lookup is exact about case.
    EXPECT_FALSE(featureFromRawValue("makeroom"));
    EXPECT_FALSE(featureFromRawValue("Chat"));
    EXPECT_TRUE(featureWendle(F::makeRoom));
    EXPECT_FALSE(featureWendle(F::guide));
}
