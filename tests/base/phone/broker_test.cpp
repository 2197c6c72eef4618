/*
 * Drives the relay client through address parsing, login, reconnection, giving way to another
 * edition, and the handling of sealed requests from paired and unknown phones. A shared rig runs
 * it over a real socket to a fake relay, while its timers follow a clock that the tests move by
 * hand. Tests therefore mix two kinds of waiting: the event loop is run until something arrives,
 * and the scheduler is advanced to make a delay come due. What happened is read from the log
 * lines, the requests the handler received, and the relay's record of texts and frames.
 */
#include "base/phone/broker.h"

#include "base/foundation/clock.h"
#include "base/foundation/notifications.h"
#include "base/shell/features.h"
#include "support/fake_phone.h"
#include "support/fake_relay.h"
#include "support/files.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A relay client against the tests' relay, on an injected clock, with a route handler of the
// test's own standing in for the phone service.
struct BrokerRig {
    QTemporaryDir temp;
    QString dir = temp.path() + "/pippet";
    // The scheduler is built on this clock, so the clock has to be declared first. Backoff and
    // expiry can then be tested to the millisecond without real waiting.
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    support::FakeRelay relay;
    QStringList lines;
    bool phoneOn = true;
    QList<Broker::Code> codes;
    QList<HttpRequest> requests;
    // The handler's answer to each request; by default GET /pippet/hello with the bearer "tok"
    // is 200 and anything else 401.
    std::function<HttpAnswer(const HttpRequest&)> answer = [](const HttpRequest& r) {
        if (r.path == "/pippet/hello" && r.bearer == QString("tok"))
            return HttpAnswer{200, "application/json", R"({"name":"Mac"})"};
        return HttpAnswer{401, "application/json", R"({"error":"unauthorized"})"};
    };
    // Declared last so that it is destroyed first: the client holds pointers to the clock and the
    // scheduler, and its callbacks reach into the other members.
    std::unique_ptr<Broker> broker;

    Broker::Deps deps()
    {
        Broker::Deps d;
        d.dir = dir;
        d.url = [this] { return relay.url(); };
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.log = [this](const QString& l) { lines << l; };
        d.editionAllows = [] { return true; };
        // Read through the rig at each call, so a test can flip the switch or change the codes
        // while the client is running.
        d.phoneOn = [this] { return phoneOn; };
        d.codes = [this] { return codes; };
        // Records the request before answering, and answers within the same call, so `requests`
        // counts what got past the client's own checks, whatever the status.
        d.handle = [this](const HttpRequest& r, std::function<void(HttpAnswer)> done) {
            requests << r;
            done(answer(r));
        };
        return d;
    }
    // The new client is built before the assignment destroys the old one. A test that restarts
    // over the same folder resets `broker` first, so that the two never overlap.
    Broker& make()
    {
        broker = std::make_unique<Broker>(deps());
        return *broker;
    }
    bool online()
    {
        return QTest::qWaitFor([this] { return broker->connected(); }, 10000);
    }
    // A line already in the log satisfies this at once, so a test that expects the same text again
    // has to clear `lines` first.
    bool logged(const QString& line)
    {
        return QTest::qWaitFor([this, line] { return lines.contains(line); }, 10000);
    }
    // Passes the phone's frames to the client and waits for the frames of one answer.
    QJsonObject ask(support::FakePhone& phone, const QList<QByteArray>& frames)
    {
        const qsizetype before = relay.frames.size();
        for (const QByteArray& f : frames)
            relay.sendFrame(f);
        // An answer may span several frames, so a new frame is not enough: the newest one must
        // also be marked as the last. The size check comes first because `lastAnswerComplete`
        // reads `frames.last()`, which needs a list that isn't empty.
        if (!QTest::qWaitFor([&] { return relay.frames.size() > before && lastAnswerComplete(before); }, 10000))
            return {};
        return phone.open(relay.frames.mid(before));
    }
    bool lastAnswerComplete(qsizetype from) const
    {
        const QByteArray& f = relay.frames.last();
        // A frame starts with the length of its JSON header in two bytes, high byte first: 0x01
        // 0x2c is 1 * 256 + 44 = 300. The casts keep bytes above 127 from counting as negative
        // where char is signed.
        const int h = static_cast<unsigned char>(f[0]) * 256 + static_cast<unsigned char>(f[1]);
        Q_UNUSED(from);
        return QJsonDocument::fromJson(f.mid(2, h)).object().value("last").toBool();
    }
};

// The scheme https gives wss and the other schemes tried here give ws. One trailing slash is
// dropped before the path is added, so "/base//" keeps one of its two, and a query stays at the
// end. The login's host keeps an explicit port.
TEST(BrokerTarget, TheRelayAddressBecomesTheWebSocketAddressAndTheLoginsHost)
{
    const struct {
        const char* url;
        std::optional<Broker::Target> target;
    } cases[] = {
        {"http://relay.example:8080", Broker::Target{"ws://relay.example:8080/v1/connect", "relay.example:8080"}},
        {"https://relay.example", Broker::Target{"wss://relay.example/v1/connect", "relay.example"}},
        {"https://relay.example/base/", Broker::Target{"wss://relay.example/base/v1/connect", "relay.example"}},
        {"https://relay.example/base//", Broker::Target{"wss://relay.example/base//v1/connect", "relay.example"}},
        {"ftp://relay.example/x?q=1", Broker::Target{"ws://relay.example/x/v1/connect?q=1", "relay.example"}},
        {"relay without a scheme", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const auto t = Broker::target(c.url);
        ASSERT_EQ(t.has_value(), c.target.has_value());
        if (t) {
            EXPECT_EQ(t->url, c.target->url);
            EXPECT_EQ(t->host, c.target->host);
        }
    }
}

TEST(BrokerLogin, LogsInSendsThePolicyFirstAndAnswersASealedHello)
{
    BrokerRig rig;
    // The third code expires at this very moment, which already counts as expired, so two tickets
    // are expected from three codes.
    rig.codes = {{"window-code", rig.clock.now().addSecs(600)},
                 {"icloud-code", rig.clock.now().addSecs(3600)},
                 {"spent-code", rig.clock.now()}};
    Broker& broker = rig.make();
    support::FakePhone phone(broker.id(), broker.key());
    ASSERT_TRUE(phone.ok());
    ASSERT_TRUE(broker.registerPeer(phone.id(), phone.key(), "D1"));
    broker.start();
    // A second start while the first is under way must not open a second connection; the count of
    // 1 below depends on it.
    broker.start();
    EXPECT_EQ(broker.status(), "Connecting…");
    ASSERT_TRUE(rig.online());
    EXPECT_EQ(rig.relay.connections, 1);
    EXPECT_EQ(rig.relay.paths, QStringList{"/v1/connect"});
    EXPECT_TRUE(rig.relay.verified);
    EXPECT_EQ(broker.status(), "Connected");
    EXPECT_TRUE(rig.lines.contains(QString("pathwick: online as %1, 1 paired").arg(broker.id().left(8))));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !rig.relay.policies().isEmpty(); }, 10000));
    // The policy has to be the first thing after the login, since it tells the relay which phones
    // and tickets to let through.
    EXPECT_EQ(rig.relay.order.mid(0, 2), (QStringList{"text:login", "text:policy"}));
    const QJsonObject policy = rig.relay.policies().first();
    EXPECT_EQ(policy.value("allow").toArray(), QJsonArray{phone.id()});
    const QJsonArray tickets = policy.value("tickets").toArray();
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_EQ(tickets[0].toObject().value("hash").toString(),
              QString::fromLatin1(crypto::sha256("window-code").toHex()));
    // Expiry is sent in whole seconds since the epoch while the clock counts milliseconds, hence
    // the division by 1000.
    EXPECT_EQ(tickets[0].toObject().value("exp").toInteger(), rig.clock.nowMs() / 1000 + 600);
    EXPECT_EQ(tickets[1].toObject().value("hash").toString(),
              QString::fromLatin1(crypto::sha256("icloud-code").toHex()));

    const auto sealed = phone.request(
        {{"method", "GET"}, {"path", "/pippet/hello"}, {"headers", QJsonObject{{"Authorization", "Bearer tok"}}}});
    const QJsonObject answer = rig.ask(phone, sealed.frames);
    EXPECT_EQ(answer.value("error").toString(), "");
    const QJsonObject head = answer.value("head").toObject();
    EXPECT_EQ(head.value("t").toString(), "res");
    EXPECT_EQ(head.value("re").toString(), sealed.id);
    EXPECT_EQ(head.value("status").toInt(), 200);
    EXPECT_EQ(head.value("headers").toObject(), (QJsonObject{{"Content-Type", "application/json"}}));
    EXPECT_EQ(QByteArray::fromBase64(answer.value("body").toString().toLatin1()), R"({"name":"Mac"})");
    // 22 characters is the length of 16 bytes in base64 without padding: 128 bits at 6 a
    // character.
    EXPECT_EQ(answer.value("id").toString().size(), 22);
    EXPECT_TRUE(rig.lines.contains("pathwick: GET /pippet/hello → 200"));
    // The first frame is also the last entry in the record, so there was a single answer frame and
    // nothing was sent after it.
    EXPECT_EQ(rig.relay.order.indexOf("frame"), rig.relay.order.size() - 1);
}

TEST(BrokerLogin, AnErrorAfterTheLoginIsOnlyLogged)
{
    BrokerRig rig;
    Broker& broker = rig.make();
    broker.start();
    ASSERT_TRUE(rig.online());
    // Three shapes of error: a string is logged as it is, a missing one becomes "?", and an object
    // is written as compact JSON. None of them may end the connection or change the status.
    rig.relay.sendText({{"t", "error"}, {"error", "slow down"}});
    rig.relay.sendText({{"t", "error"}});
    rig.relay.sendText({{"t", "error"}, {"error", QJsonObject{{"code", 7}}}});
    EXPECT_TRUE(rig.logged("pathwick: slow down"));
    EXPECT_TRUE(rig.logged("pathwick: ?"));
    EXPECT_TRUE(rig.logged(R"(pathwick: {"code":7})"));
    EXPECT_TRUE(broker.connected());
    EXPECT_EQ(broker.status(), "Connected");
}

TEST(BrokerLogin, AFailedLoginBacksOffOneTwoFourUpToThirtySeconds)
{
    const struct {
        support::FakeRelay::Login login;
        const char* why;
    } cases[] = {
        {support::FakeRelay::Login::binaryChallenge, "bad server response"},
        {support::FakeRelay::Login::noNonce, "bad server response"},
        {support::FakeRelay::Login::badNonce, "bad server response"},
        {support::FakeRelay::Login::errorInsteadOfReady, "user authentication required"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        BrokerRig rig;
        rig.relay.login = c.login;
        Broker& broker = rig.make();
        broker.start();
        int connections = 1;
        // The delay doubles from 1 to 16, and the next step, 32, is cut to 30 and stays there.
        for (int delay : {1, 2, 4, 8, 16, 30, 30}) {
            ASSERT_TRUE(rig.logged(QString("pathwick: disconnected (%1); retry in %2 s").arg(c.why).arg(delay)));
            EXPECT_EQ(broker.status(), "Can't reach Pathwick; retrying");
            EXPECT_FALSE(broker.connected());
            // Stops one millisecond short of the delay, then gives the real socket 20 ms in which
            // a reconnection made too early would show up in the count.
            rig.scheduler.advance(delay * 1000 - 1);
            QTest::qWait(20);
            EXPECT_EQ(rig.relay.connections, connections);
            // The 30-second line comes twice with the same text, so without clearing, the second
            // wait would be met by the first line.
            rig.lines.clear();
            rig.scheduler.advance(1);
            EXPECT_EQ(broker.status(), "Connecting…");
            ASSERT_TRUE(QTest::qWaitFor([&] { return rig.relay.connections == connections + 1; }, 10000));
            ++connections;
        }
        // Refused after a signature that checked out: the login itself was sound.
        if (c.login == support::FakeRelay::Login::errorInsteadOfReady) {
            EXPECT_TRUE(rig.relay.verified);
        }
    }
}

TEST(BrokerLogin, ALostConnectionComesBackAfterOneSecondAndALateReconnectLeavesANewerOneAlone)
{
    BrokerRig rig;
    Broker& broker = rig.make();
    broker.start();
    ASSERT_TRUE(rig.online());
    rig.relay.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !broker.connected(); }, 10000));
    EXPECT_EQ(broker.status(), "Can't reach Pathwick; retrying");
    // Matches just the start and end of the line, so the test does not depend on how the socket
    // words the reason for the loss.
    ASSERT_EQ(rig.lines.filter("pathwick: disconnected (").size(), 1);
    EXPECT_TRUE(rig.lines.filter("pathwick: disconnected (").first().endsWith("; retry in 1 s"));
    rig.scheduler.advance(1000);
    EXPECT_EQ(broker.status(), "Connecting…");
    ASSERT_TRUE(rig.online());
    EXPECT_EQ(rig.relay.connections, 2);

    // Lost again, then stopped and started before the reconnection comes due.
    rig.relay.drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !broker.connected(); }, 10000));
    // The second loss waits 1 s again and not 2, which shows that the login in between reset the
    // backoff.
    EXPECT_TRUE(rig.lines.last().endsWith("; retry in 1 s"));
    broker.stop();
    EXPECT_EQ(broker.status(), "Stopped");
    broker.start();
    ASSERT_TRUE(rig.online());
    EXPECT_EQ(rig.relay.connections, 3);
    // A QPointer turns null when its object is deleted, so the check at the end also catches this
    // socket being replaced.
    QPointer<QWebSocket> newest = rig.relay.client;
    // Goes far past the 1 s at which the abandoned reconnection was due. If stopping had not made
    // it void, it would open a fourth connection or disturb the third.
    rig.scheduler.advance(60'000);
    QTest::qWait(50);
    EXPECT_EQ(rig.relay.connections, 3);
    EXPECT_TRUE(broker.connected());
    EXPECT_TRUE(newest && newest->state() == QAbstractSocket::ConnectedState);
}

TEST(BrokerLogin, TheRelayFollowsThePhoneSwitchAndThePolicy)
{
    BrokerRig rig;
    rig.phoneOn = false;
    Broker& broker = rig.make();
    broker.start();
    EXPECT_FALSE(broker.running());
    EXPECT_EQ(broker.status(), "Off");
    // While the switch is off, even the keys are not made: starting leaves no trace in the folder.
    EXPECT_FALSE(QFileInfo::exists(rig.dir + "/pathwick-keys.json"));

    rig.phoneOn = true;
    // The earlier start() had no visible effect, yet the client listens from then on, so this note
    // alone brings it online.
    foundation::Notifications::center().post(Features::changedNote);
    ASSERT_TRUE(rig.online());
    rig.phoneOn = false;
    foundation::Notifications::center().post(Features::changedNote);
    EXPECT_FALSE(broker.running());
    EXPECT_FALSE(broker.connected());
    EXPECT_EQ(broker.status(), "Stopped");
    // The client reports itself stopped at once, but the close still has to travel to the relay,
    // so this side needs a wait.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return rig.relay.client.isNull() || rig.relay.client->state() != QAbstractSocket::ConnectedState; },
        10000));
}

TEST(BrokerLogin, StepsAsideWhileAnotherEditionHoldsTheRelayAndComesBackAfter)
{
    BrokerRig rig;
    std::optional<QString> other = QString("Lumora");
    int claims = 0, releases = 0;
    bool holds = false;
    Broker::Deps d = rig.deps();
    // Stands in for the claim that editions on one computer share. The test plays the other
    // edition by setting `other`, and counts what the client claims and gives up.
    d.holder.other = [&] { return other; };
    d.holder.claim = [&] { ++claims, holds = true; };
    d.holder.release = [&] { ++releases, holds = false; };
    d.holder.holds = [&] { return holds; };
    rig.broker = std::make_unique<Broker>(d);
    Broker& broker = *rig.broker;
    const QString shown = "Lumora is connected to Pathwick on this computer. Quit it to connect here.";

    broker.start();
    EXPECT_EQ(broker.status(), shown);
    EXPECT_TRUE(rig.lines.contains("pathwick: Lumora has it on this computer; waiting"));
    EXPECT_FALSE(broker.running());
    EXPECT_EQ(rig.relay.connections, 0);

    other.reset();
    // The client looks again every 15 seconds, and that look is what notices the other edition has
    // gone.
    rig.scheduler.advance(15'000);
    ASSERT_TRUE(rig.online());
    EXPECT_EQ(claims, 1);
    // The claim overwritten by someone who is gone: claimed again at the next look.
    holds = false;
    rig.scheduler.advance(15'000);
    // Claiming again does not reconnect: the total after the next return is still 2 connections.
    EXPECT_EQ(claims, 2);

    other = "Lumora";
    rig.scheduler.advance(15'000);
    EXPECT_TRUE(rig.lines.contains("pathwick: Lumora has it on this computer; stepping aside"));
    EXPECT_FALSE(broker.running());
    EXPECT_FALSE(broker.connected());
    EXPECT_EQ(broker.status(), shown);
    // Stepping aside must give up the claim as well as the connection, or the other edition would
    // still find it held.
    EXPECT_EQ(releases, 1);

    other.reset();
    rig.scheduler.advance(15'000);
    ASSERT_TRUE(rig.online());
    EXPECT_EQ(rig.relay.connections, 2);

    // Quitting gives the claim up and leaves the connection and its status as they are.
    broker.quitting();
    EXPECT_EQ(releases, 2);
    EXPECT_EQ(broker.status(), "Connected");
}

TEST(BrokerLogin, NoKeysNoStart)
{
    BrokerRig rig;
    // The file exists but holds no keys. That is treated as damage and not as a first use, so no
    // new identity is made in its place.
    support::writeAll(rig.dir + "/pathwick-keys.json", "{}");
    Broker& broker = rig.make();
    broker.start();
    EXPECT_EQ(broker.status(), "Can't read this computer's keys");
    EXPECT_FALSE(broker.running());
    EXPECT_EQ(broker.id(), "");
    EXPECT_FALSE(broker.route());
    EXPECT_TRUE(rig.lines.contains("pathwick: can't read pathwick-keys.json; Pathwick stays off"));
}

struct BrokerPhoneTest : ::testing::Test {
    BrokerRig rig;
    Broker* broker = nullptr;
    std::unique_ptr<support::FakePhone> phone;
    void SetUp() override
    {
        broker = &rig.make();
        // The phone seals to this id and key, so the client has to exist first; it has both before
        // it is started.
        phone = std::make_unique<support::FakePhone>(broker->id(), broker->key());
        ASSERT_TRUE(phone->ok());
    }
    // Registers the phone directly, without the pairing exchange. An ASSERT in a helper leaves
    // just the helper, so a failure here does not by itself end the test that called it.
    void pair()
    {
        ASSERT_TRUE(broker->registerPeer(phone->id(), phone->key(), "D1"));
        broker->start();
        ASSERT_TRUE(rig.online());
    }
    // The default chunk is large enough for a plain request to travel in one frame; a small one
    // forces a message to be split.
    support::FakePhone::Sealed hello(int chunk = 262144, const QByteArray& body = {})
    {
        return phone->request({{"method", "GET"},
                               {"path", "/pippet/hello"},
                               {"headers", QJsonObject{{"Authorization", "Bearer tok"}}},
                               {"chunk", chunk}},
                              body);
    }
    // The ids of the requests the answers in the relay's frames reply to.
    QStringList answered()
    {
        // Opens each frame on its own, so it suits answers of a single frame. The relay's record
        // outlives a restarted client, so answers from before the restart are listed too.
        QStringList out;
        for (const QByteArray& f : rig.relay.frames) {
            const QJsonObject a = phone->open({f});
            if (a.contains("head"))
                out << a.value("head").toObject().value("re").toString();
        }
        return out;
    }
};

TEST_F(BrokerPhoneTest, ARequestInManyFramesOutOfOrderIsAnsweredOnce)
{
    pair();
    QByteArray body(300'000, 'b');
    auto sealed = hello(4096, body);
    // 300,000 bytes in pieces of 4,096 come to a little over 73, so the message needs more than 70
    // frames.
    ASSERT_GT(sealed.frames.size(), 70);
    QList<QByteArray> frames = sealed.frames;
    // The closing frame stays at the end while the others are reversed, so the pieces arrive in
    // the wrong order but the message is complete when its end is seen.
    const QByteArray last = frames.takeLast();
    std::reverse(frames.begin(), frames.end());
    frames << last;
    const QJsonObject answer = rig.ask(*phone, frames);
    EXPECT_EQ(answer.value("head").toObject().value("status").toInt(), 200);
    ASSERT_EQ(rig.requests.size(), 1);
    EXPECT_EQ(rig.requests[0].body, body);

    // The same message again is not handled a second time.
    for (const QByteArray& f : sealed.frames)
        rig.relay.sendFrame(f);
    // This request travels behind the repeated frames on the same connection, so once it is
    // answered the repeats have been dealt with and the count of 2 can be relied on.
    const auto second = hello();
    EXPECT_EQ(rig.ask(*phone, second.frames).value("head").toObject().value("re").toString(), second.id);
    EXPECT_EQ(rig.requests.size(), 2);
    EXPECT_EQ(answered(), (QStringList{sealed.id, second.id}));
}

TEST_F(BrokerPhoneTest, AMessagePlayedAgainAfterARestartIsNotHandled)
{
    pair();
    const auto sealed = hello();
    EXPECT_EQ(rig.ask(*phone, sealed.frames).value("head").toObject().value("status").toInt(), 200);
    // Lets work that is already due on the manual scheduler run before the client is dropped,
    // since the folder is all that carries over to the next one.
    rig.scheduler.runDue();
    EXPECT_EQ(rig.requests.size(), 1);

    // The next launch over the same folder: the relay plays the recorded frames again.
    rig.broker.reset();
    // Neither keys nor phone are set up again: both come from the folder, which is why the same
    // phone still gets answers. The fixture's own `broker` pointer is stale from here on, so the
    // test uses `again`.
    Broker& again = rig.make();
    again.start();
    ASSERT_TRUE(rig.online());
    for (const QByteArray& f : sealed.frames)
        rig.relay.sendFrame(f);
    const auto fresh = hello();
    EXPECT_EQ(rig.ask(*phone, fresh.frames).value("head").toObject().value("re").toString(), fresh.id);
    EXPECT_EQ(rig.requests.size(), 2);
    EXPECT_EQ(answered(), (QStringList{sealed.id, fresh.id}));
}

TEST_F(BrokerPhoneTest, AFloodOfStrangersCannotPushAPhonesOldRequestOutOfWhatWasSeen)
{
    pair();
    const auto old = hello();
    EXPECT_EQ(rig.ask(*phone, old.frames).value("head").toObject().value("status").toInt(), 200);
    // A relay sends more strangers' envelopes than the list of opened messages keeps.
    support::FakePhone stranger(broker->id(), broker->key());
    ASSERT_TRUE(stranger.ok());
    // From here on each request is refused, the paired phone's too, so the later checks look at
    // which request an answer replies to and not at its status.
    rig.answer = [](const HttpRequest&) { return HttpAnswer{403, "application/json", R"({"error":"bad_code"})"}; };
    // One more than the list keeps, so if strangers' messages were stored there, the old request
    // would have been pushed out.
    constexpr int kStrangers = RelaySeen::keep + 1;
    const qsizetype framesBefore = rig.relay.frames.size();
    for (int i = 0; i < kStrangers; ++i)
        for (const QByteArray& f :
             stranger.request({{"method", "POST"}, {"path", "/pippet/pair"}, {"key_in_header", true}}, "{}").frames)
            rig.relay.sendFrame(f);
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.requests.size() == 1 + kStrangers; }, 60'000)) << rig.requests.size();
    // Each is answered in one frame; the phone reads only its own answers after these.
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.relay.frames.size() >= framesBefore + kStrangers; }, 60'000));
    // Then it plays the phone's old request again: still seen, not handled.
    for (const QByteArray& f : old.frames)
        rig.relay.sendFrame(f);
    const auto fresh = hello();
    EXPECT_EQ(rig.ask(*phone, fresh.frames).value("head").toObject().value("re").toString(), fresh.id);
    // The old request, the fresh one and the strangers' make 2 + kStrangers; handling the replay
    // would add one more.
    EXPECT_EQ(rig.requests.size(), 2 + kStrangers) << "the old request was not handled again";
    EXPECT_EQ(broker->seen().size(), 2) << "only the paired phone's messages are kept";
}

// A stranger's refused requests are said at most once a minute, with how many went unsaid; a
// paired phone's answers, refusals too, are each said.
TEST_F(BrokerPhoneTest, RefusalsOfOnePeerAreSaidOnceAMinuteAndCounted)
{
    pair();
    support::FakePhone stranger(broker->id(), broker->key());
    ASSERT_TRUE(stranger.ok());
    rig.answer = [](const HttpRequest& r) {
        if (r.path == "/pippet/hello")
            return HttpAnswer{200, "application/json", "{}"};
        return HttpAnswer{403, "application/json", R"({"error":"bad_code"})"};
    };
    // Returns whether all n refusals arrived in time. Waiting for the answer frames matters
    // because `ask` takes the next new frame for its own, and a late answer to the stranger would
    // be mistaken for it.
    const auto refused = [&](int n) {
        const qsizetype before = rig.requests.size(), framesBefore = rig.relay.frames.size();
        for (int i = 0; i < n; ++i)
            for (const QByteArray& f :
                 stranger.request({{"method", "POST"}, {"path", "/pippet/pair"}, {"key_in_header", true}}, "{}").frames)
                rig.relay.sendFrame(f);
        // Handled, and each answered in one frame, before the phone reads its own answers.
        return QTest::qWaitFor([&] { return rig.requests.size() == before + n; }, 60'000)
               && QTest::qWaitFor([&] { return rig.relay.frames.size() >= framesBefore + n; }, 60'000);
    };
    const QString said = "pathwick: POST /pippet/pair → 403";
    const auto saidLines = [&] { return rig.lines.filter(said); };
    // The first of the 20 is logged and the other 19 are counted.
    ASSERT_TRUE(refused(20));
    EXPECT_EQ(saidLines(), QStringList{said});
    // At 59 seconds the minute is not over, so this refusal is counted too, making 20 unsaid.
    rig.clock.advance(59'000);
    ASSERT_TRUE(refused(1));
    EXPECT_EQ(saidLines().size(), 1) << "still within the minute";
    // Now 61 seconds have passed since the line was written, so the next refusal is logged and
    // reports those 20.
    rig.clock.advance(2'000);
    ASSERT_TRUE(refused(1));
    EXPECT_EQ(saidLines(), (QStringList{said, said + " (and 20 more refused since the last one said)"}));
    // The paired phone's answers are each said.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(rig.ask(*phone, hello().frames).value("head").toObject().value("status").toInt(), 200);
    // These are 403 as well, but from a paired phone, so both are logged although no time passes
    // between them.
    for (int i = 0; i < 2; ++i) {
        const auto sealed = phone->request({{"method", "GET"}, {"path", "/pippet/other"}});
        EXPECT_EQ(rig.ask(*phone, sealed.frames).value("head").toObject().value("status").toInt(), 403);
    }
    EXPECT_EQ(rig.lines.filter("pathwick: GET /pippet/hello → 200").size(), 3);
    EXPECT_EQ(rig.lines.filter("pathwick: GET /pippet/other → 403").size(), 2);
}

TEST_F(BrokerPhoneTest, ACutMessageAndAWrongTagGetNoAnswerAndTheGoodCopyStillDoes)
{
    pair();
    const auto cut = hello(40);
    ASSERT_GT(cut.frames.size(), 2);
    QList<QByteArray> frames = cut.frames;
    // Takes out a middle frame, so the end of the message arrives while a piece is still absent.
    frames.removeAt(1);
    for (const QByteArray& f : frames)
        rig.relay.sendFrame(f);

    auto bent = hello();
    QByteArray& f = bent.frames.last();
    // Flips the lowest bit of the final byte, which lies in the tag, so everything else about the
    // message stays valid.
    f[f.size() - 1] = static_cast<char>(f[f.size() - 1] ^ 1);
    for (const QByteArray& b : bent.frames)
        rig.relay.sendFrame(b);

    // A wrong tag is not remembered: the good copy of that message is answered.
    const auto good = phone->request({{"method", "GET"},
                                      {"path", "/pippet/hello"},
                                      {"headers", QJsonObject{{"Authorization", "Bearer tok"}}},
                                      {"id", bent.id}});
    EXPECT_EQ(rig.ask(*phone, good.frames).value("head").toObject().value("status").toInt(), 200);
    // The good copy reuses the id of the altered one, so had the failed attempt been recorded as
    // seen, this list would be empty.
    EXPECT_EQ(answered(), QStringList{bent.id});
    EXPECT_EQ(rig.requests.size(), 1);
    EXPECT_EQ(rig.lines.filter("→").size(), 1);
    // The cut message must not stay in memory waiting for a piece that never comes; it is gone
    // without the clock having moved.
    EXPECT_EQ(broker->parts().messages(), 0);
}

TEST_F(BrokerPhoneTest, TheRequestsPathQueryAndBearerReachTheHandler)
{
    pair();
    // The first of two equal query names wins, and a name without a value maps to an empty string.
    // The header name and the word Bearer match in either case, and blanks after the token are
    // dropped. In the last case one header value is not a string, and that costs the request its
    // bearer as well.
    const struct {
        const char* path;
        QJsonObject headers;
        const char* route;
        QMap<QString, QString> query;
        std::optional<QString> bearer;
    } cases[] = {
        {"/pippet/hello?x=1&x=2&y", {{"Authorization", "Bearer tok"}}, "/pippet/hello", {{"x", "1"}, {"y", ""}}, "tok"},
        {"/pippet/a%20b", {{"AUTHORIZATION", "BEARER tok \t "}}, "/pippet/a b", {}, "tok"},
        {"/pippet/hello", {{"authorization", "Basic tok"}}, "/pippet/hello", {}, std::nullopt},
        {"/pippet/hello", {{"Authorization", "Bearer"}}, "/pippet/hello", {}, std::nullopt},
        {"/pippet/hello", {{"Authorization", "Bearer tok"}, {"X", 1}}, "/pippet/hello", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Cleared for each case so that index 0 below is the request just sent.
        rig.requests.clear();
        const auto sealed = phone->request({{"method", "GET"}, {"path", c.path}, {"headers", c.headers}});
        rig.ask(*phone, sealed.frames);
        ASSERT_EQ(rig.requests.size(), 1);
        EXPECT_EQ(rig.requests[0].method, "GET");
        EXPECT_EQ(rig.requests[0].path, c.route);
        EXPECT_EQ(rig.requests[0].query, c.query);
        EXPECT_EQ(rig.requests[0].bearer, c.bearer);
    }
    // A refusal goes back as it is.
    const auto refused = phone->request({{"method", "GET"}, {"path", "/pippet/hello"}});
    EXPECT_EQ(rig.ask(*phone, refused.frames).value("head").toObject().value("status").toInt(), 401);
    EXPECT_TRUE(rig.lines.contains("pathwick: GET /pippet/hello → 401"));
}

TEST_F(BrokerPhoneTest, APhoneThatIsPairingMayOnlyPairAndIsAllowedOnceItHas)
{
    broker->start();
    ASSERT_TRUE(rig.online());
    rig.answer = [](const HttpRequest& r) {
        if (r.method == "POST" && r.path == "/pippet/pair" && r.body == R"({"code":"good"})")
            return HttpAnswer{200, "application/json", R"({"device_id":"D9","token":"t"})"};
        return HttpAnswer{403, "application/json", R"({"error":"bad_code"})"};
    };
    // Asking anything else, or "post" in lower case: no answer at all.
    for (const char* method : {"GET", "post"})
        for (const auto& f :
             phone->request({{"method", method}, {"path", "/pippet/pair"}, {"key_in_header", true}}).frames)
            rig.relay.sendFrame(f);
    // No key in the final header: nothing to open it with.
    for (const auto& f : phone->request({{"method", "POST"}, {"path", "/pippet/pair"}}, R"({"code":"good"})").frames)
        rig.relay.sendFrame(f);
    const auto wrong
        = phone->request({{"method", "POST"}, {"path", "/pippet/pair"}, {"key_in_header", true}}, R"({"code":"bad"})");
    EXPECT_EQ(rig.ask(*phone, wrong.frames).value("head").toObject().value("status").toInt(), 403);
    // The one request that reached the handler is the one with the wrong code; the GET, the
    // lower-case "post" and the one without a key were dropped before it.
    EXPECT_EQ(rig.requests.size(), 1);
    EXPECT_FALSE(broker->peers().contains(phone->id()));

    const qsizetype policiesBefore = rig.relay.policies().size();
    const auto good
        = phone->request({{"method", "POST"}, {"path", "/pippet/pair"}, {"key_in_header", true}}, R"({"code":"good"})");
    EXPECT_EQ(rig.ask(*phone, good.frames).value("head").toObject().value("status").toInt(), 200);
    // The device id D9 comes out of the body of the handler's own 200 answer. The next line checks
    // that the phone is also in the file and so would outlast a restart.
    EXPECT_EQ(broker->peers().value(phone->id()), (BrokerPeer{phone->key(), QString("D9")}));
    EXPECT_EQ(BrokerPeers::load(rig.dir).value(phone->id()), (BrokerPeer{phone->key(), QString("D9")}));
    // One pairing sends exactly one new policy.
    ASSERT_EQ(rig.relay.policies().size(), policiesBefore + 1);
    EXPECT_EQ(rig.relay.policies().last().value("allow").toArray(), QJsonArray{phone->id()});
    // The policy went out before the answer.
    EXPECT_EQ(rig.relay.order.mid(rig.relay.order.size() - 2), (QStringList{"text:policy", "frame"}));

    // Paired now, it asks as a known phone; unpairing answered 200 takes it off after the answer.
    rig.answer = [](const HttpRequest& r) {
        return HttpAnswer{r.method == "DELETE" ? 200 : 500, "application/json", "{}"};
    };
    // This DELETE also gets 200, but its path is not the one for unpairing, so the phone must stay
    // registered.
    const auto failed = phone->request({{"method", "DELETE"}, {"path", "/pippet/devices"}});
    EXPECT_EQ(rig.ask(*phone, failed.frames).value("head").toObject().value("status").toInt(), 200);
    EXPECT_TRUE(broker->peers().contains(phone->id()));
    const auto unpair = phone->request({{"method", "DELETE"}, {"path", "/pippet/device"}});
    EXPECT_EQ(rig.ask(*phone, unpair.frames).value("head").toObject().value("status").toInt(), 200);
    EXPECT_FALSE(broker->peers().contains(phone->id()));
    EXPECT_FALSE(BrokerPeers::load(rig.dir).contains(phone->id()));
    // Here the order is the reverse of pairing: the answer goes first, while the relay still
    // allows the phone, and the policy without it follows.
    EXPECT_EQ(rig.relay.order.last(), "text:policy");
    EXPECT_TRUE(rig.lines.contains("pathwick: DELETE /pippet/device → 200"));
}

TEST_F(BrokerPhoneTest, RegisteringAndForgettingPhones)
{
    // An id of 33 bytes is one too long, so the phone is refused and nothing is added to the
    // table.
    EXPECT_FALSE(broker->registerPeer(base64url::encode(QByteArray(33, 'a')), phone->key(), "D1"));
    EXPECT_TRUE(broker->peers().isEmpty());
    EXPECT_TRUE(broker->registerPeer(phone->id(), phone->key(), "D1"));
    EXPECT_TRUE(rig.lines.contains(QString("pathwick: allowed a paired phone (%1)").arg(phone->id().left(8))));
    const QString file = rig.dir + "/broker-peers.json";
    // With the file gone, its return shows whether a call wrote the table. Forgetting the unknown
    // D2 writes nothing, while forgetting D1 saves the table even though it is now empty.
    ASSERT_TRUE(QFile::remove(file));
    broker->forget("D2");
    EXPECT_FALSE(QFileInfo::exists(file));
    broker->forget("D1");
    EXPECT_TRUE(broker->peers().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(file));
}

} // namespace
