// The iCloud pairing record over the simulated record store and the Linux one: what a publish
// saves, its status lines and log, the seven-day code and when it is renewed, the retry after a
// failure, the switch that takes the code back, and a phone that pairs with the code.
#include "base/phone/icloud_pair.h"
#include "base/foundation/clock.h"
#include "base/phone/pippet.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/linux/unavailable.h"
#include "platform/records.h"
#include "platform/sim/sim_desktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

namespace {

// The same identifier has to appear in the entitlements and in the path recordPath() builds, so
// both use this constant.
const QString kContainer = QStringLiteral("iCloud.com.corvane.pippet");

// The wanted container stands second, after a foreign one, so a check that looks only at the first
// array entry fails these tests.
QJsonObject entitled()
{
    return {{"com.apple.developer.icloud-container-identifiers", QJsonArray{"iCloud.com.other", kContainer}}};
}

// Wires a Pippet and an ICloudPair to each other over one manual clock. Member order matters: the
// scheduler is built from the clock and the defaults from the directory, so those come first. The
// callbacks capture this, so a rig must stay where it was constructed.
struct CloudRig {
    QTemporaryDir dir;
    std::shared_ptr<platform::sim::SimDesktop> sim;
    std::shared_ptr<platform::Desktop> desktop;
    platform::lnx::NoRecordStore linuxRecords;
    // Milliseconds, so the start is 1'800'000'000 s and a code made then expires at 1'800'604'800,
    // the codeExp the tests expect.
    foundation::ManualClock clock{1'800'000'000'000};
    foundation::ManualScheduler scheduler{clock};
    platform::Defaults defaults{"icloud-test", dir.filePath("defaults.json")};
    QStringList log;
    // Counts pushPolicy calls, so a test can tell that the relay was told of a new or withdrawn
    // code.
    int policies = 0;
    bool phoneOn = true;
    QString host = "Ann's Studio";
    std::unique_ptr<Pippet> pippet;
    std::unique_ptr<ICloudPair> pair;

    // `cloud` is the scene's account; `self` its entitlements (none: not in the scene).
    explicit CloudRig(QJsonObject cloud, std::optional<QJsonObject> self = entitled(), bool linuxStore = false)
    {
        QJsonObject scene{{"scene", 1}, {"cloud", cloud}};
        if (self)
            scene.insert("self", QJsonObject{{"bundle", "com.corvane.hobbet"}, {"entitlements", *self}});
        QString reason;
        // The simulator gets a manual clock of its own. Moving the rig's clock does not move it,
        // which is why settle() has to step it separately.
        sim = platform::sim::SimDesktop::fromScene(scene, dir.path(), &reason,
                                                   std::make_shared<platform::sim::ManualClock>());
        EXPECT_TRUE(sim) << reason.toStdString();
        desktop = sim->desktop();

        Pippet::Deps p;
        p.dir = dir.filePath("pippet");
        p.clock = &clock;
        // Answers before returning and with a fixed host, so the published list holds exactly one
        // tailnet route.
        p.tailnetCheck = [](auto done) { done(QString("studio.tail1234.ts.net"), std::nullopt); };
        // Reads pair at call time, because pair is only created at the end of this constructor.
        // Neither callback may run before then.
        p.icloud.code = [this] { return pair->code(); };
        p.icloud.used = [this] { pair->used(); };
        pippet = std::make_unique<Pippet>(std::move(p));

        ICloudPair::Deps d;
        // Only the store is swapped. The entitlements still come from the simulated scene, so with
        // the Linux store a publish gets as far as the save and fails there.
        d.records = linuxStore ? static_cast<platform::RecordStore*>(&linuxRecords) : &desktop->records();
        d.defaults = &defaults;
        d.entitlements = desktop->bundle().entitlements;
        d.phoneOn = [this] { return phoneOn; };
        d.pushPolicy = [this] { ++policies; };
        d.routes = [this](QObject* context, Pippet::RoutesDone done) { pippet->routes(context, std::move(done)); };
        d.hostName = [this] { return host; };
        d.hex = [this](int n) { return pippet->hex(n); };
        d.log = [this](const QString& line) { log << line; };
        d.clock = &clock;
        d.scheduler = &scheduler;
        pair = std::make_unique<ICloudPair>(std::move(d));
    }
    // Runs what is due and lets the record store and the later turns answer.
    void settle()
    {
        // Each source can queue work for another: a due task calls the store, and the store's
        // answer may come back through the Qt event loop. The rounds are bounded because an armed
        // pair keeps a timer pending, so the scheduler never runs empty.
        for (int i = 0; i < 6; ++i) {
            scheduler.runDue();
            sim->advance(0);
            QCoreApplication::processEvents();
        }
    }
    void advance(qint64 ms)
    {
        scheduler.advance(ms);
        settle();
    }
    // The record name is read from the defaults on each call, so the path follows the name the
    // pair has stored. Before the first publish that name is empty, no such file opens, and
    // record() returns an empty object.
    QString recordPath() const
    {
        return sim->root() + "/records/" + QUrl::toPercentEncoding(kContainer) + "/Pippet/"
               + QUrl::toPercentEncoding(defaults.object("icloudPair.record").value_or(QVariant()).toString())
               + ".json";
    }
    QJsonObject record() const
    {
        QFile f(recordPath());
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
    }
    // Counts saves, not distinct records: saving again under the same name adds an entry here
    // while the file at recordPath() stays one.
    int records() const
    {
        int n = 0;
        for (const QJsonObject& e : sim->record())
            n += e.value("effect") == QLatin1String("record");
        return n;
    }
    // Sends the pairing request as a phone would, and settles up to ten times in case the answer
    // comes later. With no answer it returns a default HttpAnswer instead of hanging.
    HttpAnswer pairWith(const QString& code)
    {
        std::optional<HttpAnswer> out;
        HttpRequest r;
        r.method = "POST";
        r.path = "/pippet/pair";
        r.body = QJsonDocument(QJsonObject{{"code", code}, {"device_name", "Ada's iPhone"}}).toJson();
        pippet->handle(r, [&](HttpAnswer a) { out = a; });
        for (int i = 0; i < 10 && !out; ++i)
            settle();
        return out.value_or(HttpAnswer{});
    }
};

TEST(ICloudPair, APublishSavesTheRecordWithARouteListAndASevenDayCode)
{
    CloudRig rig({{"status", 1}});
    ASSERT_TRUE(rig.pair->available());
    EXPECT_EQ(rig.pair->status(), "Off");
    rig.pair->start();
    EXPECT_EQ(rig.pair->status(), "Off") << "arming leaves the line until the publish ends";
    rig.settle();
    EXPECT_EQ(rig.pair->status(), "Your iPhone can pair through iCloud (same Apple ID)");
    ASSERT_TRUE(rig.pair->code());
    const Pippet::Code code = *rig.pair->code();
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(code.value).hasMatch());
    // 604'800 s is 7 × 24 × 3600.
    EXPECT_EQ(code.exp, rig.clock.now().addSecs(604'800));
    EXPECT_GE(rig.policies, 1) << "the relay learns the code before it is published";

    const QString name = rig.defaults.object("icloudPair.record").value_or(QVariant()).toString();
    EXPECT_TRUE(
        QRegularExpression("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$").match(name).hasMatch())
        << name.toStdString();
    // Compares the whole object, so an extra or missing field fails too. The routes are JSON text
    // inside a string, with the slashes escaped, and the expiry and protocol are strings rather
    // than numbers.
    EXPECT_EQ(rig.record(), (QJsonObject{{"recordType", "HobbetMac"},
                                         {"name", "Ann's Studio"},
                                         {"routes", R"([{"kind":"tailnet","url":"https:\/\/studio.tail1234.ts.net"}])"},
                                         {"code", code.value},
                                         {"codeExp", "1800604800"},
                                         {"protocol", "1"}}));
    ASSERT_EQ(rig.log.size(), 1);
    EXPECT_TRUE(rig.log[0].startsWith("icloud pair: record saved in iCloud (1 route(s), code good until "))
        << rig.log[0].toStdString();

    // Six hours on: the same name, the same code, saved again.
    rig.advance(ICloudPair::periodMs);
    // 162 of the code's 168 hours are left here, well over a day, so the code is kept.
    EXPECT_EQ(rig.records(), 2);
    EXPECT_EQ(rig.defaults.object("icloudPair.record").value_or(QVariant()).toString(), name);
    EXPECT_EQ(rig.record().value("code").toString(), code.value);
}

TEST(ICloudPair, ACodeWithLessThanADayLeftIsReplaced)
{
    CloudRig rig({{"status", 1}});
    rig.pair->start();
    rig.settle();
    const QString first = rig.pair->code()->value;
    // Passes 143 h. The six-hourly timer falls due on the way as well, so this test compares codes
    // instead of counting saves.
    rig.clock.advance((604'800 - 25 * 3600) * 1000LL); // 25 h left
    rig.pair->publish();
    rig.settle();
    EXPECT_EQ(rig.pair->code()->value, first);
    rig.clock.advance(2 * 3600 * 1000LL); // 23 h left
    rig.pair->publish();
    rig.settle();
    EXPECT_NE(rig.pair->code()->value, first);
    EXPECT_EQ(rig.record().value("code").toString(), rig.pair->code()->value);
}

TEST(ICloudPair, TheExpiryIsPublishedInWholeSecondsAndAMissingHostNameAsMac)
{
    CloudRig rig({{"status", 1}});
    // With 900 ms on the clock the exact expiry is 1800604800.9 s. It must be cut down, since
    // rounding would publish 1800604801.
    rig.clock.set(1'800'000'000'900);
    rig.host.clear();
    rig.pair->start();
    rig.settle();
    EXPECT_EQ(rig.record().value("codeExp").toString(), "1800604800");
    EXPECT_EQ(rig.record().value("name").toString(), "Mac");
}

TEST(ICloudPair, NoAccountSaysSoAndSchedulesNoRetry)
{
    // Status 3 is the signed-out account. It is treated as a state rather than a failure, hence no
    // log line and no five-minute retry.
    CloudRig rig({{"status", 3}});
    rig.pair->start();
    rig.settle();
    EXPECT_EQ(rig.pair->status(), "This computer isn't signed in to iCloud");
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_EQ(rig.scheduler.pending(), 1u) << "only the six-hourly timer";
    EXPECT_EQ(rig.records(), 0);
}

TEST(ICloudPair, AFailedSaveSaysWhyAndRetriesOnceFiveMinutesLater)
{
    // The reason given by the store must reach both the status line and the log unchanged,
    // whichever step or store refused.
    struct Case {
        QJsonObject cloud;
        bool linuxStore;
        QString why;
    } cases[] = {
        {{{"status", 1}, {"fail", "zone"}}, false, "The zone could not be saved"},
        {{{"status", 1}, {"fail", "record"}}, false, "The record could not be saved"},
        {{{"status", 1}}, true, "CloudKit is not available on Linux"},
    };
    for (const Case& c : cases) {
        CloudRig rig(c.cloud, entitled(), c.linuxStore);
        rig.pair->start();
        rig.settle();
        EXPECT_EQ(rig.pair->status(), "Couldn't update iCloud: " + c.why);
        EXPECT_EQ(rig.log, QStringList{"icloud pair: not saved: " + c.why + " (trying again in 5 min)"});
        // A second failure before the retry: still one retry, 300 s after it.
        rig.advance(100'000);
        // This failure comes at 100 s, so the retry moves from 300 s to 400 s. At 399 s the log
        // must still hold two lines; a leftover first retry would have added a third.
        rig.pair->publish();
        rig.settle();
        EXPECT_EQ(rig.scheduler.pending(), 2u) << "the timer and one retry";
        rig.advance(299'000);
        EXPECT_EQ(rig.log.size(), 2);
        // Lets the simulated account save again. The Linux store is not affected, so its third log
        // line is another failure and leaves a new retry beside the timer.
        rig.sim->setCloud(1);
        rig.advance(1'000);
        EXPECT_EQ(rig.log.size(), 3);
        if (!c.linuxStore) {
            EXPECT_EQ(rig.pair->status(), "Your iPhone can pair through iCloud (same Apple ID)");
        }
        EXPECT_EQ(rig.scheduler.pending(), c.linuxStore ? 2u : 1u);
    }
}

TEST(ICloudPair, SwitchingOffTakesTheCodeBackAndPublishesNothing)
{
    CloudRig rig({{"status", 1}});
    EXPECT_TRUE(rig.pair->enabled()) << "never written: on";
    rig.defaults.set("icloudPair", QString("no"));
    EXPECT_TRUE(rig.pair->enabled()) << "not a Boolean: on";
    rig.pair->start();
    rig.settle();
    // Copied first, because switching off drops the code and the later checks need the old value.
    const QString code = rig.pair->code()->value;
    const int policies = rig.policies;

    // No settle() follows, so the checks below hold only if the setting, the status, the code and
    // the policy all change within the call.
    rig.pair->setEnabled(false);
    EXPECT_EQ(rig.defaults.object("icloudPair"), QVariant(false));
    EXPECT_EQ(rig.pair->status(), "Off");
    EXPECT_FALSE(rig.pair->code());
    EXPECT_EQ(rig.policies, policies + 1) << "the relay forgets its ticket at once";
    EXPECT_EQ(rig.pairWith(code).status, 403);
    rig.advance(ICloudPair::periodMs);
    EXPECT_EQ(rig.records(), 1) << "a firing timer publishes nothing";

    // On again: a new code at once, and still one six-hourly timer.
    rig.pair->setEnabled(true);
    // No start() is needed after the switch: setEnabled(true) publishes by itself, and the timer
    // count shows that it leaves no second timer behind.
    rig.settle();
    ASSERT_TRUE(rig.pair->code());
    EXPECT_NE(rig.pair->code()->value, code);
    EXPECT_EQ(rig.records(), 2);
    EXPECT_EQ(rig.scheduler.pending(), 1u);
}

TEST(ICloudPair, PhonesTurnedOffByPolicyTakeTheCodeBackToo)
{
    CloudRig rig({{"status", 1}});
    rig.pair->start();
    rig.settle();
    ASSERT_TRUE(rig.pair->code());
    rig.phoneOn = false;
    // Calling start() again is how a changed policy takes effect. It withdraws the code before
    // returning, and the wake after it must not publish.
    rig.pair->start();
    EXPECT_FALSE(rig.pair->code());
    EXPECT_EQ(rig.pair->status(), "Off");
    rig.pair->woke();
    rig.settle();
    EXPECT_EQ(rig.records(), 1);
}

TEST(ICloudPair, ThePairedCodeIsNeverOfferedAgain)
{
    CloudRig rig({{"status", 1}});
    rig.pair->start();
    rig.settle();
    const QString code = rig.pair->code()->value;
    // A successful pairing reports back through the used callback, which makes the pair replace
    // the code and save the record a second time.
    EXPECT_EQ(rig.pairWith(code).status, 200);
    rig.settle();
    ASSERT_TRUE(rig.pair->code());
    EXPECT_NE(rig.pair->code()->value, code);
    EXPECT_EQ(rig.record().value("code").toString(), rig.pair->code()->value);
    EXPECT_EQ(rig.records(), 2);
    // The spent code is refused although a valid one is on offer, and the refused attempt adds no
    // device.
    EXPECT_EQ(rig.pairWith(code).status, 403);
    EXPECT_EQ(rig.pippet->devices().size(), 1);
}

TEST(ICloudPair, WakePublishesOnceArmedAndASecondStartKeepsOneTimer)
{
    CloudRig rig({{"status", 1}});
    rig.pair->woke();
    rig.settle();
    EXPECT_EQ(rig.records(), 0) << "not armed yet";
    rig.pair->start();
    rig.pair->start();
    rig.settle();
    // Each start() publishes, so two saves are expected, but the second must not add a timer of
    // its own.
    EXPECT_EQ(rig.records(), 2);
    EXPECT_EQ(rig.scheduler.pending(), 1u);
    rig.pair->woke();
    rig.settle();
    EXPECT_EQ(rig.records(), 3);
}

TEST(ICloudPair, WithoutTheEntitlementNothingIsAskedOfTheStore)
{
    // No entitlements at all reads as Linux; entitlements that lack the container read as a build
    // without the capability. The last case names the right container as a bare string, which does
    // not count because an array is required.
    struct Case {
        std::optional<QJsonObject> entitlements;
        QString status;
    } cases[] = {
        {std::nullopt, "Pairing through iCloud isn't available on Linux."},
        {QJsonObject{}, "Needs the iCloud capability (a release build with its profile)"},
        {QJsonObject{{"com.apple.developer.icloud-container-identifiers", QJsonArray{"iCloud.com.other"}}},
         "Needs the iCloud capability (a release build with its profile)"},
        {QJsonObject{{"com.apple.developer.icloud-container-identifiers", kContainer}},
         "Needs the iCloud capability (a release build with its profile)"},
    };
    for (const Case& c : cases) {
        CloudRig rig({{"status", 1}}, c.entitlements);
        EXPECT_FALSE(rig.pair->available());
        rig.pair->start();
        rig.settle();
        EXPECT_EQ(rig.pair->status(), c.status);
        EXPECT_FALSE(rig.pair->code());
        EXPECT_EQ(rig.records(), 0);
        // Without the capability start() does not even arm the six-hourly timer, unlike the
        // signed-out case, where it stays pending.
        EXPECT_EQ(rig.scheduler.pending(), 0u);
    }
}

} // namespace
