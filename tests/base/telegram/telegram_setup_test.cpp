/*
 * Checks how the bridge is set up, renamed, disconnected, switched and started, against a fake bot
 * service and a temporary data home. Files and settings that a launch should find are written
 * before make, because make may start polling at once. The polling loop sends its own calls beside
 * those of the test, so the tests wait for a held poll or for setMyCommands before they script the
 * next reply or count calls. They then compare the status text, the calls received, the token
 * file, the stored settings and the log.
 */
#include "base/telegram/telegram.h"

#include "base/telegram/telegram_bench.h"
#include "base/telegram/telegram_settings.h"
#include "support/files.h"

#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

constexpr auto setupTestToken = "4242:SECRET-token";
constexpr auto setupBotAnswer = R"({"ok":true,"result":{"id":4242,"is_bot":true,"username":"marlo_home_bot"}})";

// Turns the callback of setUp into a return value by running the event loop until the answer
// comes. An empty result means the token was not accepted. The timeout is reported with EXPECT
// because ASSERT cannot be used in a function that returns a value.
std::optional<QString> setUpAndWait(support::TelegramBench& bench, const QString& token)
{
    bool answered = false;
    std::optional<QString> name;
    bench.telegram->setUp(token, nullptr, [&](std::optional<QString> n) {
        answered = true;
        name = n;
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 30'000));
    return name;
}

// Lists the methods in order of arrival, so comparing the whole list also proves that nothing else
// was called.
QStringList setupTestMethods(const support::FakeBotApi& service)
{
    QStringList out;
    for (const auto& c : service.calls)
        out.append(c.method);
    return out;
}

} // namespace

TEST(TelegramSetUp, ATokenTelegramAcceptsNamesTheBotSwitchesOnAndPolls)
{
    support::TelegramBench bench;
    bench.featureOn = false;
    Telegram& t = bench.make();
    EXPECT_EQ(t.status(), "Off");
    // Scripted twice because getMe is asked twice: by the check of the token, then by the loop
    // that set-up starts.
    bench.service.script("getMe", setupBotAnswer);
    bench.service.script("getMe", setupBotAnswer);

    EXPECT_EQ(setUpAndWait(bench, setupTestToken), "marlo_home_bot");
    ASSERT_TRUE(bench.waitForCalls("setMyCommands", 1));
    ASSERT_TRUE(bench.waitForHeldPoll());

    // The check uses the given token with no body; then the three names, in order.
    const auto calls = bench.service.calls;
    // Positions 0 to 3 are the set-up's own calls. What the started loop sends is looked up by
    // method further down, so its order does not matter here.
    ASSERT_GE(calls.size(), 6);
    EXPECT_EQ(calls[0].method, "getMe");
    EXPECT_EQ(calls[0].token, setupTestToken);
    EXPECT_TRUE(calls[0].body.isEmpty());
    EXPECT_EQ(calls[1].method, "setMyName");
    EXPECT_EQ(calls[1].params(), (QJsonObject{{"name", "Marlo"}}));
    EXPECT_EQ(calls[2].method, "setMyShortDescription");
    EXPECT_EQ(calls[2].params().value("short_description").toString(),
              "Your own Claude, on your Linux computer. Only its owner can talk to it.");
    EXPECT_EQ(calls[3].method, "setMyDescription");
    const QString description = calls[3].params().value("description").toString();
    EXPECT_TRUE(description.startsWith("Marlo is your own Claude Code, running on your Linux computer"))
        << description.toStdString();
    // The word boundaries keep a longer word that merely begins with these letters from failing
    // the test.
    EXPECT_FALSE(description.contains(QRegularExpression("\\bMac\\b"))) << description.toStdString();
    for (const auto& c : calls)
        EXPECT_EQ(c.token, setupTestToken) << c.method.toStdString();

    // The start: the long poll, the bot's name asked again, the command list.
    const auto polls = bench.service.callsOf("getUpdates");
    // The service holds the poll open, so the loop cannot come round to a second one. Nothing has
    // been received yet, which is why the offset is still 0.
    ASSERT_EQ(polls.size(), 1);
    EXPECT_EQ(polls[0].params(),
              (QJsonObject{{"offset", 0},
                           {"timeout", 50},
                           {"allowed_updates",
                            QJsonArray{"message", "callback_query", "business_connection", "business_message"}}}));
    const QJsonArray commands = bench.service.callsOf("setMyCommands")[0].params().value("commands").toArray();
    ASSERT_EQ(commands.size(), 8);
    EXPECT_EQ(commands[0].toObject().value("command").toString(), "missions");
    EXPECT_EQ(commands[7].toObject(), (QJsonObject{{"command", "help"}, {"description", "What you can do here"}}));

    // The feature was off when the test began, so set-up has to switch it on, once, as well as
    // store the bridge's own switch.
    EXPECT_EQ(bench.featureSwitched, 1);
    EXPECT_TRUE(t.enabled());
    EXPECT_EQ(telegram_settings::enabledSetting.stored(bench.defaults), true);
    EXPECT_TRUE(t.polling());
    EXPECT_EQ(t.botName(), "marlo_home_bot");
    EXPECT_EQ(t.status(), "Waiting for the first message");

    // The token's file is private, and the claim names this process.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(bench.filePath()).constData(), &st), 0);
    // The mask drops the file type bits, which stat returns in the same field, and leaves the
    // permissions: read and write for the owner, nothing for anyone else.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(TelegramFile::load(bench.filePath())->token, setupTestToken);
    // The number in the claim's name is the part of the token before the colon: 4242 here, 77 for
    // the second bot in a later test.
    const QJsonObject claim
        = QJsonDocument::fromJson(support::readAll(QDir(bench.home).filePath("telegram-poller-4242.json"))).object();
    EXPECT_EQ(claim.value("pid").toInteger(), QCoreApplication::applicationPid());
    EXPECT_EQ(claim.value("app").toString(), "Zephle");

    EXPECT_TRUE(bench.logged.contains("telegram: set up @marlo_home_bot as Marlo"));
    EXPECT_TRUE(bench.logged.filter("telegram: polling (pid ").size() == 1);
    // The marker stands in the part of the token after the colon, so the bot's number may appear
    // in a log line but the rest may not.
    for (const QString& line : bench.logged)
        EXPECT_FALSE(line.contains("SECRET")) << line.toStdString();
}

TEST(TelegramSetUp, ATokenTelegramRefusesChangesNothing)
{
    struct Case {
        const char* name;
        support::BotApiReply reply;
    };
    // A reply with status 200 is not enough: the second row lacks a user name, and the last one
    // carries a good answer whose connection is dropped.
    const Case cases[] = {
        {"unauthorized", {401, R"({"ok":false,"error_code":401,"description":"Unauthorized"})"}},
        {"no user name", {200, R"({"ok":true,"result":{"id":1}})"}},
        {"not JSON", {502, "<html>gateway</html>"}},
        {"dropped", {200, setupBotAnswer, true}},
    };
    for (const Case& c : cases) {
        support::TelegramBench bench;
        Telegram& t = bench.make();
        bench.service.script("getMe", c.reply);
        EXPECT_FALSE(setUpAndWait(bench, setupTestToken)) << c.name;
        // One getMe and nothing after it: the naming calls must wait until the token has been
        // accepted, or a failed set-up would already have changed a bot.
        EXPECT_EQ(setupTestMethods(bench.service), QStringList{"getMe"}) << c.name;
        EXPECT_FALSE(QFile::exists(bench.filePath())) << c.name;
        EXPECT_FALSE(t.enabled()) << c.name;
        EXPECT_EQ(bench.featureSwitched, 0) << c.name;
        EXPECT_TRUE(bench.logged.isEmpty()) << c.name;
    }
}

TEST(TelegramSetUp, TheSameBotKeepsItsOwnerAndIsGreetedAnotherForgetsThem)
{
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"owner_name":"Ada","chat":5,"group":-100,
                        "topics":{"news":3},"business":"b-1","session":"s-1"})");
    // The file holds an owner but no switch was stored, so make starts polling without setEnabled
    // being called.
    Telegram& t = bench.make(); // on by default: an owner is known
    ASSERT_TRUE(t.polling());
    EXPECT_EQ(t.status(), "On");
    EXPECT_EQ(bench.catchUps, 1);
    ASSERT_TRUE(bench.waitForHeldPoll());
    // The loop asks for the bot's name once it polls: the answer scripted next is the set-up's.
    ASSERT_TRUE(bench.waitForCalls("setMyCommands", 1));

    bench.service.script("getMe", setupBotAnswer);
    EXPECT_EQ(setUpAndWait(bench, setupTestToken), "marlo_home_bot");
    auto file = TelegramFile::load(bench.filePath());
    ASSERT_TRUE(file);
    // The same token leaves the owner, group and topics in place, and since a chat is known the
    // bot greets it.
    EXPECT_EQ(file->ownerID, 5);
    EXPECT_EQ(file->groupID, -100);
    EXPECT_EQ(file->topics.value("news"), 3);
    const auto greetings = bench.service.callsOf("sendMessage");
    ASSERT_EQ(greetings.size(), 1);
    EXPECT_EQ(greetings[0].params().value("chat_id").toInteger(), 5);
    EXPECT_EQ(greetings[0].params().value("text").toString(), Telegram::hello("Marlo"));
    EXPECT_TRUE(Telegram::hello("Marlo").startsWith("Hi, I'm Marlo, your own Claude"));
    EXPECT_EQ(bench.service.abandoned, 1) << "the old loop's long poll ends when set-up stops it";
    // The restarted loop asks for the name again; the answer scripted next is the new set-up's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.callsOf("getMe").size() >= 3; }, 20'000));

    // This answer has no id and is still accepted: set-up needs the user name, as the refused case
    // without one shows from the other side.
    bench.service.script("getMe", R"({"ok":true,"result":{"username":"other_bot"}})");
    EXPECT_EQ(setUpAndWait(bench, "77:another"), "other_bot");
    file = TelegramFile::load(bench.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->token, "77:another");
    // Owner, chat, group, session and topics belong to the old bot and are cleared with it. The
    // business id checked below is the one that stays.
    EXPECT_FALSE(file->ownerID);
    EXPECT_FALSE(file->ownerName);
    EXPECT_FALSE(file->chatID);
    EXPECT_FALSE(file->groupID);
    EXPECT_FALSE(file->sessionID);
    EXPECT_TRUE(file->topics.isEmpty());
    EXPECT_EQ(file->businessID, "b-1");
    EXPECT_EQ(bench.service.callsOf("sendMessage").size(), 1) << "no chat known: no greeting";
    EXPECT_EQ(t.status(), "Waiting for the first message");
    // The old bot's claim went with its stop; the new one is held.
    EXPECT_FALSE(QFile::exists(QDir(bench.home).filePath("telegram-poller-4242.json")));
    EXPECT_TRUE(QFile::exists(QDir(bench.home).filePath("telegram-poller-77.json")));
}

TEST(TelegramSetUp, RenamingSetsTheBotsNameOnlyWithABot)
{
    support::TelegramBench bench;
    Telegram& t = bench.make();
    EXPECT_FALSE(t.hasToken());
    t.renamed();
    QTest::qWait(50);
    EXPECT_TRUE(bench.service.calls.isEmpty());

    bench.writeFile(R"({"token":"4242:SECRET-token"})");
    // The file appeared after the bridge was made; after switching on, the bridge knows the token.
    // The name is taken from the persona at the time renamed is called, hence Juno.
    t.setEnabled(true);
    ASSERT_TRUE(t.hasToken());
    bench.persona = "Juno";
    t.renamed();
    ASSERT_TRUE(bench.waitForCalls("setMyName", 1));
    EXPECT_EQ(bench.service.callsOf("setMyName")[0].params(), (QJsonObject{{"name", "Juno"}}));
}

TEST(TelegramSetUp, DisconnectingDeletesTheTokenAndStops)
{
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"chat":5,"business":"b","group":-1,"topics":{}})");
    Telegram& t = bench.make();
    ASSERT_TRUE(bench.waitForHeldPoll());
    // Both waits let the opening calls finish, so that none of them arrives late and upsets the
    // count compared further down.
    ASSERT_TRUE(bench.waitForCalls("setMyCommands", 1));
    const QString claim = QDir(bench.home).filePath("telegram-poller-4242.json");
    // Checked first, because the claim's absence after disconnecting would otherwise prove
    // nothing.
    ASSERT_TRUE(QFile::exists(claim));

    t.disconnect();
    EXPECT_FALSE(t.polling());
    EXPECT_FALSE(t.hasToken());
    EXPECT_FALSE(t.botName());
    EXPECT_FALSE(t.businessID());
    EXPECT_EQ(t.status(), "Not set up yet");
    EXPECT_FALSE(t.enabled());
    EXPECT_EQ(telegram_settings::enabledSetting.stored(bench.defaults), false);
    EXPECT_FALSE(QFile::exists(claim));
    EXPECT_TRUE(bench.logged.contains("telegram: bot disconnected (its token is deleted)"));
    // Nothing anywhere keeps the token: not the data home, not a Trash under the test's folder.
    QDirIterator it(bench.dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        EXPECT_FALSE(support::readAll(path).contains("SECRET")) << path.toStdString();
    }
    // The service notices the closed poll some time after disconnect has returned, so this has to
    // be waited for.
    ASSERT_TRUE(QTest::qWaitFor([&] { return bench.service.abandoned == 1; }, 20'000));

    // Every call now ends before the network.
    const qsizetype before = bench.service.calls.size();
    t.renamed();
    t.send("hello", std::nullopt, 5);
    QTest::qWait(50);
    EXPECT_EQ(bench.service.calls.size(), before);

    // A later save (forgetting the owner) writes an empty token that does not load as a bot.
    t.forgetOwner();
    EXPECT_EQ(t.status(), "Off");
    EXPECT_FALSE(TelegramFile::configured(bench.filePath()));
    // With the switch off the status is just Off. Switching on is what looks for a bot, finds none
    // and says so in the status and the log.
    t.setEnabled(true);
    EXPECT_EQ(t.status(), "Not set up yet");
    EXPECT_TRUE(bench.logged.contains("telegram: no token"));
}

TEST(TelegramSetUp, ForgettingTheOwnerKeepsTheBot)
{
    support::TelegramBench bench;
    bench.writeFile(R"({"token":"4242:SECRET-token","owner":5,"owner_name":"Ada","chat":5,"session":"s"})");
    Telegram& t = bench.make();
    ASSERT_EQ(t.status(), "On");
    t.forgetOwner();
    // Polling goes on without an owner, so the bot can still receive the first message that the
    // status speaks of.
    EXPECT_EQ(t.status(), "Waiting for the first message");
    EXPECT_TRUE(t.polling());
    const auto file = TelegramFile::load(bench.filePath());
    ASSERT_TRUE(file);
    EXPECT_EQ(file->token, "4242:SECRET-token");
    EXPECT_FALSE(file->ownerID);
    EXPECT_FALSE(file->ownerName);
    EXPECT_FALSE(file->chatID);
    EXPECT_FALSE(file->sessionID);
}

TEST(TelegramState, WhatAStartFindsAndSays)
{
    struct Case {
        const char* name;
        QByteArray file; // empty: none
        bool featureOn;
        bool policyOff;
        QString status;
        bool polls;
    };
    // In the policy row the feature is off as well, so it shows that the policy text wins over the
    // hint about the settings. A token without a colon counts as no bot at all.
    const Case cases[] = {
        {"no file", {}, true, false, "Not set up yet", false},
        {"a token without a colon", R"({"token":"abc"})", true, false, "Not set up yet", false},
        {"feature off", R"({"token":"1:a"})", false, false, "Off (Settings → Features)", false},
        {"turned off by policy", R"({"token":"1:a"})", false, true, "Turned off by your organization", false},
        {"no owner yet", R"({"token":"1:a"})", true, false, "Waiting for the first message", true},
        {"an owner", R"({"token":"1:a","owner":9})", true, false, "On", true},
    };
    for (const Case& c : cases) {
        support::TelegramBench bench;
        if (!c.file.isEmpty())
            bench.writeFile(c.file);
        bench.featureOn = c.featureOn;
        bench.policyOff = c.policyOff;
        Telegram& t = bench.make();
        t.setEnabled(true);
        EXPECT_EQ(t.status(), c.status) << c.name;
        EXPECT_EQ(t.polling(), c.polls) << c.name;
        // With an owner, make has already started the bridge, so the count of 1 also shows that
        // switching on again does not repeat the catch-up. A bridge without an owner polls but has
        // nothing to catch up on.
        EXPECT_EQ(bench.catchUps, c.status == "On" ? 1 : 0) << c.name;
        // Switching off again stops again, every time.
        t.setEnabled(false);
        t.setEnabled(false);
        EXPECT_EQ(t.status(), "Off") << c.name;
        // Exactly 2, one for each switch-off, so the start before them must not log a stop.
        EXPECT_EQ(bench.logged.count("telegram: stopped"), 2) << c.name;
    }
}

TEST(TelegramState, TheLaunchStartsOnlyABridgeWithAnOwnerUnlessSwitched)
{
    {
        support::TelegramBench bench;
        // No owner and no stored switch: the launch leaves the bridge off. The next block adds
        // just the stored switch, and that is enough to start it.
        bench.writeFile(R"({"token":"1:a"})");
        EXPECT_FALSE(bench.make().polling());
        EXPECT_EQ(bench.telegram->status(), "Off");
    }
    {
        support::TelegramBench bench;
        bench.writeFile(R"({"token":"1:a"})");
        telegram_settings::enabledSetting.set(bench.defaults, true);
        EXPECT_TRUE(bench.make().polling());
    }
    {
        support::TelegramBench bench;
        bench.writeFile(R"({"token":"1:a","owner":3})");
        telegram_settings::digests.set(bench.defaults, true);
        telegram_settings::briefs.set(bench.defaults, false);
        Telegram& t = bench.make();
        EXPECT_TRUE(t.polling());
        EXPECT_TRUE(t.digests());
        EXPECT_FALSE(t.briefs());
        // Neither of these two was stored, so they show the defaults, while digests and briefs
        // above show stored values being read.
        EXPECT_TRUE(t.drafts());
        EXPECT_TRUE(t.keepAwake());
        t.setDrafts(false);
        // The setter writes through to the stored settings at once, so the choice is there for the
        // next launch.
        EXPECT_EQ(telegram_settings::drafts.stored(bench.defaults), false);
    }
}
