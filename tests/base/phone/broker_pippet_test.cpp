// The relay client over the real phone service: a phone that reaches this machine only through
// the relay pairs with the window's code and then asks its routes with the token it got.
#include "base/phone/broker.h"
#include "base/phone/pippet.h"

#include "base/foundation/clock.h"
#include "support/fake_phone.h"
#include "support/fake_relay.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Joins the real service and the real relay client through callbacks in both directions: the
// service asks the client for routes and registrations, and the client asks the service for codes
// and hands it requests.
struct BrokerPippetTest : ::testing::Test {
    QTemporaryDir temp;
    QString dir = temp.path() + "/pippet";
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    support::FakeRelay relay;
    QStringList lines;
    std::unique_ptr<Pippet> pippet;
    std::unique_ptr<Broker> broker;

    void SetUp() override
    {
        Pippet::Deps p;
        p.dir = dir;
        p.clock = &clock;
        p.log = [this](const QString& l) { lines << l; };
        p.phoneOn = [] { return true; };
        p.appName = "Hobbet";
        p.version = "1.0";
        p.hostName = [] { return QString("Studio"); };
        // The service is built while `broker` is still null. These callbacks look it up when they
        // are called, so none of them may run before SetUp has made the client.
        p.relay.route = [this] { return broker->route(); };
        p.relay.registerPeer
            = [this](const QString& i, const QString& k, const QString& d) { return broker->registerPeer(i, k, d); };
        p.relay.forget = [this](const QString& d) { broker->forget(d); };
        p.relay.pushPolicy = [this] { broker->pushPolicy(); };
        pippet = std::make_unique<Pippet>(p);

        Broker::Deps b;
        b.dir = dir;
        b.url = [this] { return relay.url(); };
        b.clock = &clock;
        b.scheduler = &scheduler;
        b.log = [this](const QString& l) { lines << l; };
        b.editionAllows = [] { return true; };
        b.phoneOn = [] { return true; };
        // Asked afresh at each call, so a code made after the login is seen. The list has one
        // entry while the service has a code and is empty otherwise.
        b.codes = [this] {
            QList<Broker::Code> codes;
            if (const auto& c = pippet->code())
                codes << Broker::Code{c->value, c->exp};
            return codes;
        };
        b.handle = [this](const HttpRequest& r, std::function<void(HttpAnswer)> done) { pippet->handle(r, done); };
        broker = std::make_unique<Broker>(b);
    }
    // The count is taken before sending so that earlier frames are not mistaken for the answer. It
    // returns at the first new frame, which suits answers that fit in one; ten seconds without a
    // frame give an empty object, whose status reads as 0.
    QJsonObject ask(support::FakePhone& phone, const support::FakePhone::Sealed& sealed)
    {
        const qsizetype before = relay.frames.size();
        for (const QByteArray& f : sealed.frames)
            relay.sendFrame(f);
        if (!QTest::qWaitFor([&] { return relay.frames.size() > before; }, 10000))
            return {};
        return phone.open(relay.frames.mid(before));
    }
};

TEST_F(BrokerPippetTest, APhonePairsThroughTheRelayAndItsHelloIsAnswered200)
{
    support::FakePhone phone(broker->id(), broker->key());
    ASSERT_TRUE(phone.ok());
    broker->start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return broker->connected(); }, 10000));
    // The login sends one policy and the new code causes a second, hence the count of 2 below.
    pippet->newCode();
    const QString code = pippet->code()->value;
    // The new code's ticket reaches the relay, never the code itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return relay.policies().size() == 2; }, 10000));
    const QJsonArray tickets = relay.policies().last().value("tickets").toArray();
    ASSERT_EQ(tickets.size(), 1);
    EXPECT_EQ(tickets[0].toObject().value("hash").toString(),
              QString::fromLatin1(crypto::sha256(code.toUtf8()).toHex()));
    for (const QJsonObject& t : relay.texts)
        EXPECT_FALSE(QJsonDocument(t).toJson().contains(code.toUtf8()));

    const QByteArray body = QJsonDocument(QJsonObject{{"code", code}, {"device_name", "Test phone"}}).toJson();
    // The client has no record of this phone yet, so the request has to carry the phone's own key
    // in its header.
    const QJsonObject paired
        = ask(phone, phone.request({{"method", "POST"}, {"path", "/pippet/pair"}, {"key_in_header", true}}, body));
    ASSERT_EQ(paired.value("head").toObject().value("status").toInt(), 200);
    const QJsonObject answer
        = QJsonDocument::fromJson(QByteArray::fromBase64(paired.value("body").toString().toLatin1())).object();
    const QString token = answer.value("token").toString();
    ASSERT_FALSE(token.isEmpty());
    ASSERT_EQ(pippet->devices().size(), 1);
    // Both sides must hold the same device id, because `forget` is given a device and not a relay
    // identity.
    EXPECT_EQ(broker->peers().value(phone.id()).device_id, pippet->devices()[0].device_id);
    EXPECT_EQ(relay.policies().last().value("allow").toArray(), QJsonArray{phone.id()});
    EXPECT_TRUE(lines.contains("pathwick: POST /pippet/pair → 200"));

    // The key is no longer sent along: the client now knows this phone from the pairing.
    const QJsonObject hello
        = ask(phone, phone.request({{"method", "GET"},
                                    {"path", "/pippet/hello"},
                                    {"headers", QJsonObject{{"Authorization", "Bearer " + token}}}}));
    EXPECT_EQ(hello.value("head").toObject().value("status").toInt(), 200);
    EXPECT_TRUE(lines.contains("pathwick: GET /pippet/hello → 200"));
    // Being a known phone gets the request as far as the service but does not stand in for the
    // token, so without a bearer the answer is 401.
    const QJsonObject refused = ask(phone, phone.request({{"method", "GET"}, {"path", "/pippet/hello"}}));
    EXPECT_EQ(refused.value("head").toObject().value("status").toInt(), 401);
}

} // namespace
