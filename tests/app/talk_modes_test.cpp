// The real binary's two overlay-network modes against a stand-in of the network's tool on the
// path: the self-check's verdict line and status for each answer the tool can give, and the
// developer's talk links in the log with their token cut short while the application runs on.
#include "app/app_process.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

const QByteArray talkModesRunning = R"({"BackendState":"Running","Self":{"DNSName":"studio.tail1234.ts.net."}})";
const QByteArray talkModesServing
    = "https://studio.tail1234.ts.net (tailnet only)\n|-- / proxy http://127.0.0.1:8787\n";

// A sandbox whose path starts at a folder of its own with the stand-in tool in it (the system's
// folders follow, for the tools the stand-in uses), or, without the tool, holds that empty
// folder alone, so no tool of this machine is found either.
struct TalkBox {
    AppSandbox box;
    QString bin = box.dir.filePath("bin");
    bool withTool;

    explicit TalkBox(bool tool = true) : withTool(tool)
    {
        QDir().mkpath(bin);
        if (tool)
            QFile::copy(support::fixture("/fake_tailscale/tailscale"), bin + "/tailscale");
    }
    void says(const QByteArray& status, const QByteArray& serve) const
    {
        write(bin + "/status.out", status);
        write(bin + "/serve.out", serve);
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QProcessEnvironment env() const
    {
        QProcessEnvironment e = box.env();
        e.insert("PATH", withTool ? bin + ":/usr/bin:/bin" : bin);
        return e;
    }
    QByteArray calls() const
    {
        QFile f(bin + "/calls.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The link token the service stored, empty when none.
    QString token() const
    {
        QFile f(box.home() + "/.zephle/phone.json");
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QJsonDocument::fromJson(f.readAll()).object().value("token").toString();
    }
};

} // namespace

TEST(TalkModes, TheTalkCheckSaysHostOkOrTheProblemAndEndsWithZero)
{
    const struct {
        const char* what;
        bool tool;
        QByteArray status, serve;
        QByteArray out, logLine;
    } cases[] = {
        {"running and serving", true, talkModesRunning, talkModesServing, "host ok\n",
         "talk link: Tailscale running, serve on :8787, host ok"},
        {"not logged in", true, R"({"BackendState":"NeedsLogin"})", talkModesServing,
         "problem: Tailscale is off on this computer (NeedsLogin), so your phone can't reach it. Turn it on (menu bar "
         "→ "
         "Tailscale → Connect), then send /talk again.\n",
         "talk link: Tailscale is NeedsLogin"},
        {"the daemon down", true, "failed to connect to local tailscaled; it doesn't appear to be running\n", "",
         "problem: Couldn't ask Tailscale on this computer (it said: failed to connect to local tailscaled; it doesn't "
         "appear to be running). Is the Tailscale app open?\n",
         "talk link: Tailscale status didn't answer: failed to connect to local tailscaled"},
        {"not serving the local server", true, talkModesRunning, "No serve config\n",
         "problem: The talk page needs HTTPS on your tailnet (Safari only lets a page use the mic over HTTPS). "
         "One-time setup, in a terminal on this computer:\n\ntailscale serve --bg 8787\n\nThen send /talk again.\n",
         "talk link: Tailscale is running, but serve doesn't send HTTPS to :8787"},
        {"no tool",
         false,
         {},
         {},
         "problem: Calls need Tailscale on this computer and your phone, so only your devices can reach it. Install it "
         "from tailscale.com, sign in on both, then send /talk again.\n",
         "talk link: no tailscale command on this machine"},
    };
    for (const auto& c : cases) {
        TalkBox talk(c.tool);
        talk.says(c.status, c.serve);
        const AppSandbox::Ended e = talk.box.run({"--talk-check"}, 30000, talk.env());
        EXPECT_EQ(e.status, 0) << c.what;
        EXPECT_EQ(e.out, c.out) << c.what;
        EXPECT_FALSE(e.out.contains("studio")) << c.what << ": the host's name is not printed";
        EXPECT_TRUE(talk.box.log().contains(c.logLine)) << c.what << "\n" << talk.box.log().constData();
        EXPECT_FALSE(e.out.contains("not available")) << c.what;
    }
    // The tool is asked as its command line, status first; a status that is no answer is not
    // followed by the serve question.
    TalkBox asked;
    asked.says(talkModesRunning, talkModesServing);
    ASSERT_EQ(asked.box.run({"--talk-check"}, 30000, asked.env()).status, 0);
    EXPECT_EQ(asked.calls(), "status --json|1\nserve status|1\n");
    TalkBox down;
    down.says("", "");
    const AppSandbox::Ended e = down.box.run({"--talk-check"}, 30000, down.env());
    EXPECT_EQ(e.out,
              "problem: Couldn't ask Tailscale on this computer (it said: no answer). Is the Tailscale app open?\n");
    EXPECT_EQ(down.calls(), "status --json|1\n");
}

TEST(TalkModes, TheTalkLinkFlagLogsTheLinksWithoutTheirTokenAndTheAppRunsOn)
{
    // Not logged in: the problem, then a link for this machine's own browser.
    {
        TalkBox talk;
        talk.says(R"({"BackendState":"NeedsLogin"})", "");
        auto app = talk.box.start({"--talk-link"}, talk.env());
        ASSERT_TRUE(talk.box.waitForLog("phone link (this computer): ")) << talk.box.log().constData();
        const QByteArray log = talk.box.log();
        EXPECT_TRUE(
            log.contains("phone link: Tailscale is off on this computer (NeedsLogin), so your phone can't reach "
                         "it. Turn it on (menu bar → Tailscale → Connect), then send /talk again.\n"))
            << log.constData();
        const QString token = talk.token();
        ASSERT_EQ(token.size(), 32) << "the local link's token is stored for the page";
        EXPECT_TRUE(
            log.contains("phone link (this computer): http://localhost:8787/talk?t=" + token.left(4).toUtf8() + "…\n"))
            << log.constData();
        EXPECT_FALSE(log.contains(token.toUtf8())) << "the token opens the call; the log never holds it";
        EXPECT_EQ(app->state(), QProcess::Running) << "the flag opens nothing and ends nothing";
        EXPECT_EQ(AppSandbox::stop(*app), 0);
        EXPECT_EQ(talk.calls(), "status --json|1\nserve status|1\nstatus --json|1\nserve status|1\n");
    }
    // On a tailnet that serves the local server: the call link only, asked twice of the tool.
    {
        TalkBox talk;
        talk.says(talkModesRunning, talkModesServing);
        auto app = talk.box.start({"--talk-link"}, talk.env());
        ASSERT_TRUE(talk.box.waitForLog("talk link: Tailscale running, serve on :8787, host ok", 2))
            << talk.box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0);
        const QByteArray log = talk.box.log();
        const QString token = talk.token();
        ASSERT_EQ(token.size(), 32);
        EXPECT_TRUE(log.contains("phone link: Talk to ")) << log.constData();
        EXPECT_TRUE(
            log.contains(" live (only you can open this, for 10 minutes):\nhttps://studio.tail1234.ts.net/talk?t="
                         + token.left(4).toUtf8() + "…\n"))
            << log.constData();
        EXPECT_FALSE(log.contains(token.toUtf8()));
        EXPECT_FALSE(log.contains("phone link (this computer)")) << "with a host no local link is made";
        EXPECT_EQ(talk.calls(), "status --json|1\nserve status|1\nstatus --json|1\nserve status|1\n");
    }
}

TEST(TalkModes, TheHeadlessServeModeLogsTheTalkLinksToo)
{
    TalkBox talk;
    talk.says(R"({"BackendState":"Stopped"})", "");
    auto app = talk.box.start({"--serve-test", "0"}, talk.env());
    ASSERT_TRUE(talk.box.waitForLog("phone link (this computer): ")) << talk.box.log().constData();
    const QByteArray log = talk.box.log();
    EXPECT_TRUE(log.contains("phone link: Tailscale is off on this computer (Stopped)")) << log.constData();
    const QString token = talk.token();
    ASSERT_EQ(token.size(), 32);
    EXPECT_FALSE(log.contains(token.toUtf8()));
    AppSandbox::stop(*app);
}
