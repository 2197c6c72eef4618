// Call links and the overlay-network check, against a stand-in of the network's command-line
// tool: every answer it can give, the link made from its name, links replacing each other, and
// the developer's links in the log without their token.
#include "phone_talk_rig.h"

#include <gtest/gtest.h>

namespace {

// The rig keeps `talk` as its last member so that it is destroyed first: it holds raw pointers to
// `power` and `whisper`, and its log callback writes into `log`. PhoneTalk's callbacks need a
// turning event loop, so the helpers below wait with QTest::qWait instead of blocking.
struct LinkRig {
    QTemporaryDir dir;
    QString tool = dir.filePath("bin/tailscale");
    QStringList log;
    calltest::HeldPower power;
    LocalWhisperEngines engines;
    // The recogniser's own log lines are thrown away, so `log` holds PhoneTalk's lines alone and a
    // test can compare the whole list.
    Whisper whisper{Whisper::Env{&engines, dir.filePath("whisper"), QStringList{"en"}, [](const QString&) {}, {}}};
    std::unique_ptr<PhoneTalk> talk;

    // With `withTool` false nothing is copied, yet PhoneTalk still gets the path, so it meets a
    // command that isn't there.
    explicit LinkRig(bool withTool = true)
    {
        QDir().mkpath(dir.filePath("bin"));
        if (withTool)
            QFile::copy(support::fixture("/fake_tailscale/tailscale"), tool);
        PhoneTalk::Deps d;
        d.home = dir.filePath("home");
        d.log = [this](const QString& line) { log << line; };
        d.power = &power;
        d.appName = "Hobbet";
        d.marloName = [] { return QString("Wren"); };
        d.voice = [] { return static_cast<Voice*>(nullptr); };
        d.whisper = &whisper;
        d.tailscale = tool;
        talk = std::make_unique<PhoneTalk>(d);
    }
    // Puts both answers in the tool's own folder, one file for `status` and one for `serve`. Call
    // it before check() or link(), which run the tool.
    void says(const QByteArray& status, const QByteArray& serve)
    {
        agenttest::write(dir.filePath("bin/status.out"), status);
        agenttest::write(dir.filePath("bin/serve.out"), serve);
    }
    // Turns the callback into a return value by spinning the event loop for at most 1000 waits of
    // 10 ms, about ten seconds. If no answer comes, a default Check is returned and the test's
    // expectations fail instead of the run hanging.
    PhoneTalk::Check check()
    {
        std::optional<PhoneTalk::Check> got;
        talk->tailnetCheck([&](PhoneTalk::Check c) { got = c; });
        for (int i = 0; i < 1000 && !got; ++i)
            QTest::qWait(10);
        return got.value_or(PhoneTalk::Check{});
    }
    // Waits as check() does. After a timeout the address is empty, so a caller must test it before
    // dereferencing.
    std::pair<std::optional<QString>, QString> link()
    {
        std::optional<std::pair<std::optional<QString>, QString>> got;
        talk->callLink([&](std::optional<QString> url, QString message) { got = {url, message}; });
        for (int i = 0; i < 1000 && !got; ++i)
            QTest::qWait(10);
        return got.value_or(std::pair<std::optional<QString>, QString>{});
    }
    bool until(const std::function<bool()>& done)
    {
        // Gives up after 2000 waits of 10 ms, about twenty seconds, then asks once more so that a
        // change during the last wait still counts.
        for (int i = 0; i < 2000 && !done(); ++i)
            QTest::qWait(10);
        return done();
    }
};

// The name ends in a dot, as a fully qualified DNS name may; the expected host is the same name
// without it.
const QByteArray running = R"({"BackendState":"Running","Self":{"DNSName":"studio.tail1234.ts.net."}})";
const QByteArray serving = "https://studio.tail1234.ts.net (tailnet only)\n|-- / proxy http://127.0.0.1:8787\n";

TEST(PhoneTalkLink, EachAnswerOfTheToolIsOneProblemOrTheHost)
{
    // A row has either a host or the start of a problem, never both. The "stopped" row keeps a
    // good serve answer to show that the state decides first. In "not JSON" the tool's text starts
    // with two blank lines and ends with "more", and the message quotes just the first line that
    // has text. A missing state is shown as "?".
    const struct {
        const char* what;
        QByteArray status, serve;
        std::optional<QString> host;
        QString problemStart, logLine;
    } cases[] = {
        {"running and serving",
         running,
         serving,
         "studio.tail1234.ts.net",
         {},
         "talk link: Tailscale running, serve on :8787, host ok"},
        {"a name without the dot",
         R"({"BackendState":"Running","Self":{"DNSName":"studio.ts.net"}})",
         serving,
         "studio.ts.net",
         {},
         "talk link: Tailscale running, serve on :8787, host ok"},
        {"a longer port still counts",
         running,
         "proxy http://127.0.0.1:87870",
         "studio.tail1234.ts.net",
         {},
         "talk link: Tailscale running, serve on :8787, host ok"},
        {"no answer", "", "", std::nullopt, "Couldn't ask Tailscale on this computer (it said: no answer).",
         "talk link: Tailscale status didn't answer: no answer"},
        {"not JSON", "\n\nfailed to connect to local tailscaled\nmore", "", std::nullopt,
         "Couldn't ask Tailscale on this computer (it said: failed to connect to local tailscaled).",
         "talk link: Tailscale status didn't answer: failed to connect to local tailscaled"},
        {"stopped", R"({"BackendState":"Stopped"})", serving, std::nullopt,
         "Tailscale is off on this computer (Stopped)", "talk link: Tailscale is Stopped"},
        {"no state", R"({"Self":{}})", serving, std::nullopt, "Tailscale is off on this computer (?)",
         "talk link: Tailscale is ?"},
        {"not serving", running, "No serve config\n", std::nullopt,
         "The talk page needs HTTPS on your tailnet (Safari only lets a page use the mic over HTTPS). One-time setup, "
         "in a terminal on this computer:\n\ntailscale serve --bg 8787\n\nThen send /talk again.",
         "talk link: Tailscale is running, but serve doesn't send HTTPS to :8787"},
        {"no name", R"({"BackendState":"Running","Self":{"DNSName":""}})", serving, std::nullopt,
         "Tailscale is on, but it has no name for this computer yet",
         "talk link: Tailscale has no name for this computer"},
    };
    for (const auto& c : cases) {
        // Each row gets a new rig, so its log starts empty and the comparison below also proves
        // that one check writes exactly one line.
        LinkRig rig;
        rig.says(c.status, c.serve);
        const PhoneTalk::Check got = rig.check();
        EXPECT_EQ(got.host, c.host) << c.what;
        EXPECT_EQ(got.problem.has_value(), !c.host.has_value()) << c.what;
        if (got.problem) {
            EXPECT_TRUE(got.problem->startsWith(c.problemStart)) << c.what << ": " << got.problem->toStdString();
        }
        EXPECT_EQ(rig.log, QStringList{c.logLine}) << c.what;
    }
    // Another new rig, so that calls.log records the commands of a single check: `status --json`
    // first, then `serve status`, once each.
    LinkRig rig;
    rig.says(running, serving);
    rig.check();
    QFile log(rig.dir.filePath("bin/calls.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "status --json|1\nserve status|1\n") << "the tool is asked as its command line";
}

TEST(PhoneTalkLink, NoToolAndAHangingTool)
{
    LinkRig none(false);
    const PhoneTalk::Check missing = none.check();
    EXPECT_FALSE(missing.host);
    EXPECT_TRUE(missing.problem->contains("Install it from tailscale.com"));

    LinkRig hung;
    // An empty file named "hang" beside the tool is the switch here. PhoneTalk must give up by
    // itself within the ten seconds check() waits, and then reports the same "no answer" as for
    // empty output.
    agenttest::write(hung.dir.filePath("bin/hang"), "");
    const PhoneTalk::Check stopped = hung.check();
    EXPECT_FALSE(stopped.host);
    EXPECT_TRUE(stopped.problem->startsWith("Couldn't ask Tailscale on this computer (it said: no answer)"));
}

TEST(PhoneTalkLink, OnlyTheNewestLinkOpensThePageAndTheLogNeverHoldsItsToken)
{
    LinkRig rig;
    rig.says(running, serving);
    // Making the second link is what cancels the first: both calls use the same PhoneTalk, and the
    // test then finds the older token no longer valid.
    const auto [first, firstMessage] = rig.link();
    const auto [second, message] = rig.link();
    ASSERT_TRUE(first && second);
    EXPECT_TRUE(second->startsWith("https://studio.tail1234.ts.net/talk?t="));
    EXPECT_EQ(message, "Talk to Wren live (only you can open this, for 10 minutes):\n" + *second);
    // section("t=", 1) takes everything after the first "t=", which in these addresses is the
    // whole token.
    const QString oldToken = first->section("t=", 1), newToken = second->section("t=", 1);
    EXPECT_FALSE(rig.talk->valid(oldToken));
    EXPECT_TRUE(rig.talk->valid(newToken));

    LinkRig offline;
    // With the tailnet down no phone link can be made, but the link for this computer must still
    // be logged.
    offline.says(R"({"BackendState":"NeedsLogin"})", "");
    offline.talk->logTestLinks();
    ASSERT_TRUE(offline.until([&] { return offline.log.size() >= 4; }));
    const QString token = *offline.talk->token();
    EXPECT_EQ(offline.log.at(1),
              "phone link: Tailscale is off on this computer (NeedsLogin), so your phone can't reach "
              "it. Turn it on (menu bar → Tailscale → Connect), then send /talk again.");
    EXPECT_EQ(offline.log.last(), "phone link (this computer): http://localhost:8787/talk?t=" + token.left(4) + "…");
    // The log may show four characters of the token followed by an ellipsis. This looks for the
    // full token in all the lines joined, not just the one with the link.
    EXPECT_FALSE(offline.log.join('\n').contains(token));
    EXPECT_TRUE(offline.talk->valid(token)) << "the local link's token opens the page";
}

} // namespace
