/*
 * Drives a real BotApi over TLS against a fake Telegram service running in the same process, and
 * checks three things: what reached the service, what the callback received and what was logged.
 * The tests script a reply for a method, make the call, spin the Qt event loop until the callback
 * runs, then read the service's recorded calls and the log. Network traffic runs in real time,
 * while deadlines run on the bench's manual scheduler and pass only when a test advances it. A
 * benched client trusts the fake's authority; one test builds its client by hand to leave that
 * trust out.
 */
#include "base/telegram/bot_api.h"

#include "base/telegram/bot_api_bench.h"

#include <QJsonArray>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The log test searches for the SECRET part of this token, so the two must change together.
constexpr auto botApiTestToken = "4242:SECRET-token_value";

struct BotApiCallBench : support::BotApiBench {
    BotApiCallBench() : support::BotApiBench(botApiTestToken) {}

    // The answer of one call, waited for on the event loop.
    std::optional<QJsonObject> call(const QString& method, const QJsonObject& params = {}, bool raw = false)
    {
        // The callback writes to these locals by reference, so the wait below has to see the
        // answer before the function returns.
        bool answered = false;
        std::optional<QJsonObject> out;
        api.call(method, params, raw, &api, [&](std::optional<QJsonObject> answer) {
            answered = true;
            out = std::move(answer);
        });
        // EXPECT rather than ASSERT, since gtest's fatal assertions return void and this function
        // returns a value.
        EXPECT_FALSE(answered) << "the answer must never come inside the call";
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 20'000)) << method.toStdString();
        return out;
    }
};

} // namespace

TEST(BotApi, PostsCompactJsonToTheMethodOverVerifiedTls)
{
    BotApiCallBench bench;
    ASSERT_TRUE(bench.service.listening());
    bench.service.script("getMe", R"({"ok":true,"result":{"id":1,"username":"zephle_bot"}})");
    // Not raw, so the call hands over the inner result object and username is read from it
    // directly. QJsonObject keeps its keys sorted, which makes the body checked below predictable.
    const auto me = bench.call("getMe", QJsonObject{{"a", 1}, {"b", "two"}});
    ASSERT_TRUE(me);
    EXPECT_EQ(me->value("username").toString(), "zephle_bot");
    ASSERT_EQ(bench.service.calls.size(), 1);
    const support::BotApiCall& c = bench.service.calls.first();
    EXPECT_EQ(c.verb, "POST");
    EXPECT_EQ(c.token, botApiTestToken);
    EXPECT_EQ(c.method, "getMe");
    EXPECT_EQ(c.contentType, "application/json");
    EXPECT_EQ(c.body, R"({"a":1,"b":"two"})");
    EXPECT_TRUE(bench.logged.isEmpty());
}

TEST(BotApi, AServerTheClientDoesNotTrustIsNeverTalkedTo)
{
    support::FakeBotApi service;
    ASSERT_TRUE(service.listening());
    // Built without the bench, whose constructor would add the fake's authority and make the
    // handshake succeed.
    BotApi api(service.base());
    QStringList logged;
    api.setLog([&](const QString& line) { logged.append(line); });
    api.setToken(botApiTestToken);
    bool answered = false;
    // Starts out holding an object, so the check for an empty value passes only if the callback
    // really delivered nothing.
    std::optional<QJsonObject> out = QJsonObject{};
    api.call("getMe", {}, false, &api, [&](std::optional<QJsonObject> a) {
        answered = true;
        out = a;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20'000));
    EXPECT_FALSE(out);
    EXPECT_TRUE(service.calls.isEmpty());
    EXPECT_TRUE(logged.isEmpty()); // the TLS error names the address, token and all
}

TEST(BotApi, WithoutATokenNothingIsSent)
{
    BotApiCallBench bench;
    bench.api.setToken({});
    // Even with nothing to send the callback has to run, and only after call() has returned: the
    // helper checks both.
    EXPECT_FALSE(bench.call("sendMessage", {{"chat_id", 5}, {"text", "hi"}}));
    EXPECT_TRUE(bench.service.calls.isEmpty());
    EXPECT_TRUE(bench.logged.isEmpty());
}

TEST(BotApi, AnswersAndWhatIsLogged)
{
    struct Case {
        const char* name;
        support::BotApiReply reply;
        bool raw;
        std::optional<QByteArray> result; // compact JSON of what the call gives
        QStringList logged;
    };
    // Without raw, only an object under "result" is handed over, so a result of true gives nothing
    // yet logs nothing. An "ok" that isn't the boolean true counts as a refusal: "yes" logs
    // "failed" though its object still comes through. Replies that are cut off or aren't JSON give
    // nothing and leave no line. With raw, the whole answer comes back and a refusal isn't logged.
    const Case cases[] = {
        {"refused with a description",
         {400, R"({"ok":false,"description":"Bad Request: chat not found"})"},
         false,
         std::nullopt,
         {"telegram: sendMessage: Bad Request: chat not found"}},
        {"refused without one", {200, R"({"ok":false})"}, false, std::nullopt, {"telegram: sendMessage: failed"}},
        {"a wrong token",
         {401, R"({"ok":false,"error_code":401,"description":"Unauthorized"})"},
         false,
         std::nullopt,
         {"telegram: sendMessage: Unauthorized"}},
        {"ok, result true", {200, R"({"ok":true,"result":true})"}, false, std::nullopt, {}},
        {"ok, an object", {200, R"({"ok":true,"result":{"message_id":3}})"}, false, R"({"message_id":3})", {}},
        {"refused but with an object",
         {200, R"({"ok":"yes","result":{"message_id":3}})"},
         false,
         R"({"message_id":3})",
         {"telegram: sendMessage: failed"}},
        {"a proxy's error page", {502, "<html>Bad gateway</html>"}, false, std::nullopt, {}},
        {"a server error with JSON",
         {500, R"({"ok":false,"description":"Internal Server Error"})"},
         false,
         std::nullopt,
         {"telegram: sendMessage: Internal Server Error"}},
        {"dropped mid-answer", {200, R"({"ok":true,"result":{"message_id":3}})", true}, false, std::nullopt, {}},
        {"raw gives the refusal whole",
         {409, R"({"ok":false,"error_code":409,"description":"Conflict: terminated by other getUpdates request"})"},
         true,
         R"({"description":"Conflict: terminated by other getUpdates request","error_code":409,"ok":false})",
         {}},
        {"raw gives a success whole", {200, R"({"ok":true,"result":[]})"}, true, R"({"ok":true,"result":[]})", {}},
        {"raw, not JSON", {200, "nope"}, true, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        // A fresh bench for each case, so the log and the recorded calls start empty.
        BotApiCallBench bench;
        ASSERT_TRUE(bench.service.listening());
        bench.service.script("sendMessage", c.reply);
        const auto got = bench.call("sendMessage", {{"chat_id", 5}}, c.raw);
        // Fatal, because the comparison below dereferences the expected result whenever there is
        // an answer.
        ASSERT_EQ(got.has_value(), c.result.has_value()) << c.name;
        if (got) {
            // Compared as text with sorted keys: the 409 case sends "ok" first but expects
            // "description" first.
            EXPECT_EQ(QJsonDocument(*got).toJson(QJsonDocument::Compact), *c.result) << c.name;
        }
        EXPECT_EQ(bench.logged, c.logged) << c.name;
        EXPECT_EQ(bench.service.calls.size(), 1) << c.name;
    }
}

TEST(BotApi, TheTokenNeverReachesTheLog)
{
    BotApiCallBench bench;
    bench.service.script("sendMessage", R"({"ok":false,"description":"Forbidden: bot was blocked by the user"})");
    bench.call("sendMessage", {{"chat_id", 5}});
    // A transfer cut short ends in a network error, whose text could carry the request's address
    // and the token within it.
    bench.service.script("sendMessage", support::BotApiReply{200, R"({"ok":true})", true});
    bench.call("sendMessage", {{"chat_id", 5}});
    // The refusal above leaves a line; without this check an empty log would pass the loop
    // unexamined.
    ASSERT_FALSE(bench.logged.isEmpty());
    for (const QString& line : bench.logged)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

TEST(BotApi, CheckingATokenUsesItWithoutStoringIt)
{
    BotApiCallBench bench;
    // With the stored token cleared, the 77:new seen by the service can only have come from the
    // argument.
    bench.api.setToken({});
    bench.service.script("getMe", R"({"ok":false,"description":"Unauthorized"})");
    bool answered = false;
    std::optional<QJsonObject> out;
    bench.api.getMe("77:new", &bench.api, [&](std::optional<QJsonObject> a) {
        answered = true;
        out = a;
    });
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20'000));
    ASSERT_TRUE(out); // the whole answer, for the set-up to judge
    EXPECT_EQ(out->value("description").toString(), "Unauthorized");
    ASSERT_EQ(bench.service.calls.size(), 1);
    EXPECT_EQ(bench.service.calls.first().token, "77:new");
    EXPECT_TRUE(bench.service.calls.first().body.isEmpty());
    EXPECT_TRUE(bench.service.calls.first().contentType.isEmpty());
    EXPECT_TRUE(bench.api.token().isEmpty());
    EXPECT_TRUE(bench.logged.isEmpty());
}

TEST(BotApi, AnAnswerForAContextThatIsGoneIsDropped)
{
    BotApiCallBench bench;
    bool answered = false;
    auto* context = new QObject;
    bench.api.call("getMe", {}, false, context, [&](std::optional<QJsonObject>) { answered = true; });
    // Deleted before the event loop runs again, so the answer can't have arrived yet. The request
    // still goes out, as the next wait shows.
    delete context;
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.calls.size() == 1; }, 20'000));
    // The first answer was sent whole before this call's request: by its answer, the first has come.
    bench.call("getMe");
    EXPECT_FALSE(answered);
}

TEST(BotApi, AnAnswerLargerThanAnyOfTelegramsIsRefusedAndSaidSo)
{
    BotApiCallBench bench;
    // Fifty megabytes of a well-formed answer: given up as it shows, never read whole.
    const QByteArray filler(50 * 1024 * 1024, 'x');
    // 50 * 1024 * 1024 is 52,428,800 bytes of padding, well past the 16 MB limit; the 8,388,608
    // bytes used further down fit within it.
    bench.service.script("getUpdates", R"({"ok":true,"result":[],"pad":")" + filler + R"("})");
    EXPECT_FALSE(bench.call("getUpdates", {}, true));
    EXPECT_EQ(bench.logged, QStringList{"telegram: getUpdates: answer refused, larger than 16 MB"});
    // A large answer within the bound is read, decoded off the GUI thread.
    const QByteArray text(8 * 1024 * 1024, 'y');
    bench.service.script("getUpdates", R"({"ok":true,"result":[{"update_id":1,"t":")" + text + R"("}]})");
    const auto big = bench.call("getUpdates", {}, true);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->value("result").toArray().at(0).toObject().value("t").toString().size(), text.size());
    // Still the one line from the refused answer: the large one that was accepted added nothing.
    EXPECT_EQ(bench.logged.size(), 1);
}

TEST(BotApi, EveryCallEndsByItsDeadlineHoweverSlowlyTheServerDrips)
{
    // One byte now and then keeps a transfer from ever falling silent: only a deadline on the
    // whole request ends it. A long poll's is its wait and a little more.
    struct Case {
        const char* method;
        QJsonObject params;
        qint64 deadlineMs;
    };
    // The poll's timeout is in seconds and the deadline in milliseconds, so 50 becomes 50'000
    // before the margin is added.
    const Case cases[] = {
        {"sendMessage", {{"chat_id", 5}, {"text", "hi"}}, BotApi::callDeadlineMs},
        {"getUpdates", {{"offset", 0}, {"timeout", 50}}, 50'000 + BotApi::longPollMarginMs},
    };
    for (const Case& c : cases) {
        BotApiCallBench bench;
        // Spaces before "{}" are valid JSON, so a transfer left to finish would yield an object
        // and fail the empty check below.
        bench.service.script(c.method, support::BotApiReply{200, QByteArray(4000, ' ') + "{}", false, 20});
        bool answered = false;
        std::optional<QJsonObject> out = QJsonObject{};
        bench.api.call(c.method, c.params, true, &bench.api, [&](std::optional<QJsonObject> a) {
            answered = true;
            out = std::move(a);
        });
        // Waits until bytes are really flowing, so that the deadline cuts off a live transfer and
        // not one still connecting.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.dripped > 3; }, 20'000)) << c.method;
        bench.scheduler.advance(c.deadlineMs - 1);
        // The scheduler stands one millisecond short of the deadline; this real pause gives a
        // premature answer time to show up.
        QTest::qWait(30);
        EXPECT_FALSE(answered) << c.method << ": ended before its deadline";
        bench.scheduler.advance(1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 20'000)) << c.method;
        EXPECT_FALSE(out) << c.method;
        EXPECT_EQ(bench.logged, QStringList{QStringLiteral("telegram: %1: no whole answer within %2 s, given up")
                                                .arg(c.method)
                                                .arg(c.deadlineMs / 1000)});
    }
}
