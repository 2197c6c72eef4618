// Ringing the paired phones through the tests' own push service: who is rung, what the status
// line and the log say, dead tokens leaving devices.json, the cancel push to the other phones
// when one answers or declines, a ring bound to the phones it rang, and its 90 s life.
#include "base/phone/ring.h"
#include "base/foundation/clock.h"
#include "base/phone/apns.h"
#include "base/phone/pippet.h"
#include "support/fake_push.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

const QString kTeam = QStringLiteral("TEAM4X9Z2Q");
const QString kTopic = QStringLiteral("com.corvane.pippet.voip");
const QString kEllipsis = QString(QChar(0x2026));

// Made once and then shared, so the fake service and the key file written by the rig hold the same
// key.
const QByteArray& testKey()
{
    static const QByteArray pem = support::makePushKey();
    return pem;
}

PippetDevice phone(const QString& id, const QString& name, std::optional<QString> voip,
                   std::optional<QString> env = QString("production"))
{
    PippetDevice d;
    d.device_id = id;
    d.device_name = name;
    d.token_sha256 = QString(64, '0');
    d.paired_at = d.last_seen = 1'700'000'000;
    d.voip = voip;
    // A phone without a token gets no environment either, whatever the caller passed, so the two
    // fields stay consistent.
    d.voip_env = voip ? env : std::nullopt;
    return d;
}

// Three tokens that differ in each character, so the path of a request shows without doubt which
// phone it was for.
const QString kAnn = QString(64, 'a'), kBen = QString(64, 'b'), kCyd = QString(64, 'c');

// Runs Pippet, APNs and Ring together against a fake push service. Members are destroyed in
// reverse order of declaration, so ring goes before the apns and pippet objects it points to, and
// those go before the clock and the folder they use. Keep that order when adding members.
struct RingRig {
    QTemporaryDir home;
    foundation::ManualClock clock{1'800'000'000'000};
    // Built over the same clock. The tests move the clock where only elapsed time is measured, and
    // the scheduler where a timer has to run.
    foundation::ManualScheduler scheduler{clock};
    support::FakePush push{testKey(), "RINGKEY1", kTeam, kTopic};
    QStringList log;
    std::unique_ptr<Pippet> pippet;
    std::unique_ptr<APNs> apns;
    std::unique_ptr<Ring> ring;

    // Writes the files first and builds the objects over them afterwards. With key false the apns
    // folder exists but stays empty.
    explicit RingRig(const QList<PippetDevice>& phones, bool key = true)
    {
        QDir().mkpath(home.filePath("pippet"));
        QDir().mkpath(home.filePath("apns"));
        QFile devices(home.filePath("pippet/devices.json"));
        devices.open(QIODevice::WriteOnly);
        devices.write(PippetDevice::listToJson(phones));
        // Closing flushes the buffered list to disk before Pippet is built over the folder.
        devices.close();
        if (key) {
            // The key id is part of the file name and equals the id given to the fake service. The
            // file is flushed and closed when k leaves this block.
            QFile k(home.filePath("apns/AuthKey_RINGKEY1.p8"));
            k.open(QIODevice::WriteOnly);
            k.write(testKey());
        }
        Pippet::Deps p;
        p.dir = home.filePath("pippet");
        p.clock = &clock;
        p.log = [this](const QString& line) { log << line; };
        pippet = std::make_unique<Pippet>(std::move(p));
        APNs::Deps a;
        a.dir = home.filePath("apns");
        a.homeFolder = home.path();
        a.topic = kTopic;
        a.baseUrl = [this] { return push.url(); };
        a.issuer = [] { return kTeam; };
        a.clock = &clock;
        a.authorities = support::FakePush::authorities();
        apns = std::make_unique<APNs>(std::move(a));
        Ring::Deps r;
        r.apns = apns.get();
        r.pippet = pippet.get();
        r.marloName = [] { return QString("Wren"); };
        r.hostName = [] { return QString("Ann's Studio"); };
        r.log = [this](const QString& line) { log << line; };
        r.clock = &clock;
        r.scheduler = &scheduler;
        ring = std::make_unique<Ring>(std::move(r));
    }

    // Turns the asynchronous call into a blocking one by running the event loop until the callback
    // comes, for 30 s at most. An empty result means that no phone was rung; a timeout also fails
    // the expectation.
    std::optional<QString> call(const QString& reason = "the build is red")
    {
        bool done = false;
        std::optional<QString> id;
        ring->call(reason, [&](std::optional<QString> r) {
            id = r;
            done = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 30'000));
        return id;
    }
    // Waits for the service to have seen n requests in all.
    bool seen(qsizetype n)
    {
        // Counts from the start of the rig, not from the last call: after two ring pushes the
        // cancel is request 3, at index 2.
        return QTest::qWaitFor([&] { return push.requests().size() >= n; }, 20'000);
    }
    QJsonObject body(qsizetype i) const
    {
        return QJsonDocument::fromJson(push.requests()[i]["body"].toString().toUtf8()).object();
    }
    // The token is the last segment of the request's path.
    QString tokenOf(qsizetype i) const { return push.requests()[i]["path"].toString().section('/', -1); }
    // devices.json as stored now.
    QList<PippetDevice> stored() const
    {
        QFile f(home.filePath("pippet/devices.json"));
        f.open(QIODevice::ReadOnly);
        return PippetDevice::listFromJson(f.readAll()).value_or(QList<PippetDevice>{});
    }
};

TEST(Ring, WithoutAKeyNothingIsSent)
{
    // The phone has a token, so the absent key is the only thing that can stop this ring.
    RingRig rig({phone("d1", "Ann's iPhone", kAnn)}, false);
    ASSERT_TRUE(rig.push.ok());
    EXPECT_FALSE(rig.call());
    EXPECT_EQ(rig.ring->status(), "Needs the APNs key: put AuthKey_<KEYID>.p8 in ~/apns");
    EXPECT_EQ(rig.log, QStringList{"ring: no APNs key"});
    EXPECT_TRUE(rig.push.requests().isEmpty());
}

TEST(Ring, WithoutAPhoneThatHasATokenNothingIsSent)
{
    // The reverse case: the key is there and the phone has no token. The status line explains it
    // and nothing is logged.
    RingRig rig({phone("d1", "Ann's iPhone", std::nullopt)});
    ASSERT_TRUE(rig.push.ok());
    EXPECT_FALSE(rig.call());
    EXPECT_EQ(rig.ring->status(), "No iPhone can be rung yet: open Pippet once so it sends its push token.");
    EXPECT_TRUE(rig.log.isEmpty());
    EXPECT_TRUE(rig.push.requests().isEmpty());
}

TEST(Ring, ADeadTokenLeavesDevicesJsonAndTheRingHoldsTheRungPhone)
{
    RingRig rig({phone("d1", "Ann's iPhone", kAnn), phone("d2", "Ben's iPhone", kBen, "development")});
    ASSERT_TRUE(rig.push.ok());
    // Ann's token has no entry here, and her push is accepted.
    rig.push.setAnswers({{kBen, QJsonObject{{"status", 400}, {"reason", "BadDeviceToken"}}}});
    const auto id = rig.call("the build is red");
    ASSERT_TRUE(id);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{32}$").match(*id).hasMatch()) << id->toStdString();
    EXPECT_EQ(rig.ring->status(), "Ringing your iPhone" + kEllipsis);
    EXPECT_TRUE(rig.log.contains("ring: 1 rung, 1 failed (Ben's iPhone: BadDeviceToken)"))
        << rig.log.join('\n').toStdString();
    // A phone whose push failed was not rung, so it is not bound to the ring.
    EXPECT_EQ(rig.ring->pendingDevices(*id), QStringList{"d1"});

    // The push: the ring id, the persona and the machine, never the reason.
    ASSERT_EQ(rig.push.requests().size(), 2);
    EXPECT_EQ(rig.body(0), (QJsonObject{{"t", "call"}, {"call", *id}, {"from", "Wren"}, {"mac", "Ann's Studio"}}));
    // The reason given to call() stays on this side; answered() hands it to the phone that takes
    // the ring.
    EXPECT_FALSE(rig.push.requests()[0]["body"].toString().contains("build"));
    EXPECT_EQ(rig.push.requests()[0]["problems"].toArray(), QJsonArray());

    // Ben's token is gone from the file, his pairing stays; Ann's is untouched.
    const QList<PippetDevice> stored = rig.stored();
    ASSERT_EQ(stored.size(), 2);
    EXPECT_EQ(stored[0].voip, kAnn);
    EXPECT_EQ(stored[1].device_id, "d2");
    EXPECT_FALSE(stored[1].voip);
    EXPECT_FALSE(stored[1].voip_env);
    // The raw bytes are searched as well, because parsing could hide a token left under a key the
    // parser ignores.
    QFile raw(rig.home.filePath("pippet/devices.json"));
    raw.open(QIODevice::ReadOnly);
    EXPECT_FALSE(raw.readAll().contains(kBen.toLatin1()));
    // The next ring skips him.
    EXPECT_EQ(rig.ring->phones().size(), 1);
}

TEST(Ring, AnAnswerCancelsTheRingOnTheOtherPhone)
{
    // Ben's token has no environment and he is rung all the same. Cyd's iPad has no token, so
    // three paired phones give two rung.
    RingRig rig({phone("d1", "Ann's iPhone", kAnn), phone("d2", "Ben's iPhone", kBen, std::nullopt),
                 phone("d3", "Cyd's iPad", std::nullopt)});
    ASSERT_TRUE(rig.push.ok());
    const auto id = rig.call("the build is red");
    ASSERT_TRUE(id);
    EXPECT_EQ(rig.ring->status(), "Ringing 2 iPhones" + kEllipsis);
    EXPECT_TRUE(rig.log.contains("ring: 2 rung, 0 failed"));

    // A paired phone the ring did not go to cannot take it.
    EXPECT_FALSE(rig.ring->answered(*id, "d3"));
    // An unknown ring id is refused too, and neither refusal ends the ring.
    EXPECT_FALSE(rig.ring->answered("0123", "d1"));
    ASSERT_TRUE(rig.ring->pendingDevices(*id));

    // 3,700 ms is logged as 3 s: the time is cut to whole seconds, where rounding would say 4.
    rig.clock.advance(3'700);
    EXPECT_EQ(rig.ring->answered(*id, "d1"), "the build is red");
    EXPECT_EQ(rig.ring->status(), "Answered.");
    EXPECT_TRUE(rig.log.contains("ring: answered after 3s"));
    // The two ring pushes came first, so the cancel is the third request. It goes to Ben alone,
    // since Ann is the one who answered.
    ASSERT_TRUE(rig.seen(3));
    EXPECT_EQ(rig.tokenOf(2), kBen);
    EXPECT_EQ(rig.body(2), (QJsonObject{{"t", "cancel"}, {"call", *id}, {"from", "Wren"}, {"mac", "Ann's Studio"}}));
    // Only the first ending acts.
    EXPECT_FALSE(rig.ring->answered(*id, "d2"));
    rig.ring->declined(*id, "d2", "declined");
    EXPECT_EQ(rig.ring->status(), "Answered.");
    // A push that must not come cannot be waited for, so the event loop runs 200 ms more to let a
    // wrong fourth one show up.
    QTest::qWait(200);
    EXPECT_EQ(rig.push.requests().size(), 3);
}

TEST(Ring, DeclinesSayWhetherThePhoneMissedIt)
{
    // Each word gets a new rig because a ring ends only once. "declined" and "busy" share a status
    // line, but the log and the signal keep the word the phone sent.
    for (const auto& [why, status] :
         {std::pair<QString, QString>{"missed", "No answer."}, {"declined", "Declined."}, {"busy", "Declined."}}) {
        RingRig rig({phone("d1", "Ann's iPhone", kAnn), phone("d2", "Ben's iPhone", kBen)});
        ASSERT_TRUE(rig.push.ok());
        QStringList told;
        // Joining both arguments lets one list comparison check the reason, the word and that the
        // signal came exactly once.
        QObject::connect(rig.ring.get(), &Ring::ringDeclined,
                         [&](const QString& reason, const QString& w) { told << reason + '|' + w; });
        const auto id = rig.call("lunch?");
        ASSERT_TRUE(id);
        rig.ring->declined(*id, "d9", why); // not a phone of this ring
        EXPECT_TRUE(rig.ring->pendingDevices(*id));
        rig.ring->declined(*id, "d2", why);
        EXPECT_EQ(rig.ring->status(), status);
        EXPECT_TRUE(rig.log.contains("ring: " + why));
        EXPECT_EQ(told, QStringList{"lunch?|" + why});
        ASSERT_TRUE(rig.seen(3));
        // One phone's decline ends the ring for both: Ann is sent the cancel, and her answer
        // afterwards is refused.
        EXPECT_EQ(rig.tokenOf(2), kAnn);
        EXPECT_EQ(rig.body(2)["t"].toString(), "cancel");
        EXPECT_FALSE(rig.ring->answered(*id, "d1"));
    }
}

TEST(Ring, APendingRingIsForgottenAfter90Seconds)
{
    RingRig rig({phone("d1", "Ann's iPhone", kAnn)});
    ASSERT_TRUE(rig.push.ok());
    const auto id = rig.call();
    ASSERT_TRUE(id);
    // Two deadlines run from the same start: the status line ends at ringMs, the ring itself at
    // 90,000 ms. Each is checked 1 ms before it and again when it is reached.
    rig.scheduler.advance(Ring::ringMs - 1);
    EXPECT_EQ(rig.ring->status(), "Ringing your iPhone" + kEllipsis);
    rig.scheduler.advance(1);
    EXPECT_EQ(rig.ring->status(), "No answer.") << "the line ends with the ring";
    // ringMs has already passed, so this brings the total to 89,999 ms.
    rig.scheduler.advance(89'999 - Ring::ringMs);
    EXPECT_TRUE(rig.ring->pendingDevices(*id)) << "a late answer is still taken";
    rig.scheduler.advance(1);
    EXPECT_FALSE(rig.ring->pendingDevices(*id));
    EXPECT_FALSE(rig.ring->answered(*id, "d1"));
    // Running out sends no cancel; the one request is the ring push itself.
    EXPECT_EQ(rig.push.requests().size(), 1);
}

TEST(Ring, ATokenSentWhileItsOldOneWasRefusedStays)
{
    RingRig rig({phone("d1", "Ann's iPhone", kAnn)});
    ASSERT_TRUE(rig.push.ok());
    // The delay keeps the refusal back long enough for a new token to be stored first.
    rig.push.setAnswers({{kAnn, QJsonObject{{"status", 410}, {"reason", "Unregistered"}, {"delay", 2}}}});
    bool done = false;
    // The rig's own call() would block until the refusal was in, so the ring is called directly
    // here.
    rig.ring->call("lunch?", [&](std::optional<QString>) { done = true; });
    // The push for the old token has to be out before the token changes, or it could go to the new
    // one.
    ASSERT_TRUE(rig.seen(1));
    // The phone registers a new token while the push for its old one is out.
    rig.pippet->setPush(kCyd, QString("production"), "d1");
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20'000));
    EXPECT_EQ(rig.ring->status(), "Couldn't ring: Ann's iPhone: Unregistered");
    // The refusal was about kAnn, but d1 holds kCyd by then. Dropping a token by device id alone
    // would lose the new one.
    EXPECT_EQ(rig.stored()[0].voip, kCyd);
}

TEST(Ring, EveryPushRefusedSaysWhyPerPhone)
{
    RingRig rig({phone("d1", "Ann's iPhone", kAnn), phone("d2", "Ben's iPhone", kBen)});
    ASSERT_TRUE(rig.push.ok());
    // A refusal without a reason is reported by its HTTP status, one with a reason by that reason.
    rig.push.setAnswers(
        {{kAnn, QJsonObject{{"status", 500}}}, {kBen, QJsonObject{{"status", 410}, {"reason", "Unregistered"}}}});
    EXPECT_FALSE(rig.call());
    EXPECT_EQ(rig.ring->status(), "Couldn't ring: Ann's iPhone: HTTP 500; Ben's iPhone: Unregistered");
    EXPECT_TRUE(rig.log.contains("ring: 0 rung, 2 failed (Ann's iPhone: HTTP 500; Ben's iPhone: Unregistered)"));
    // A refusal that is not the token's fault keeps the token.
    const QList<PippetDevice> stored = rig.stored();
    EXPECT_EQ(stored[0].voip, kAnn);
    EXPECT_FALSE(stored[1].voip);
}

TEST(Ring, AKeyFileThatHoldsNoKeyFailsEveryPhoneWithItsReason)
{
    RingRig rig({phone("d1", "Ann's iPhone", kAnn)}, false);
    ASSERT_TRUE(rig.push.ok());
    // The name fits the key pattern, so a key file is found and fails only when it is read. The
    // status therefore differs from that of an empty folder.
    QFile k(rig.home.filePath("apns/AuthKey_BROKEN.p8"));
    k.open(QIODevice::WriteOnly);
    k.write("garbage");
    k.close();
    EXPECT_FALSE(rig.call());
    EXPECT_EQ(rig.ring->status(), "Couldn't ring: Ann's iPhone: The key file doesn't hold a private key in PEM form.");
    EXPECT_TRUE(rig.push.requests().isEmpty());
    // The service never judged this token, so a local failure must not remove it.
    EXPECT_EQ(rig.stored()[0].voip, kAnn);
}

} // namespace
