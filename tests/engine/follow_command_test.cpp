// `follow`: a new run of the followed run's agent that continues its session.
#include "engine_home.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace enginetest;

namespace {

TEST(FollowCommand, StartsANewTurnInTheSameSession)
{
    EngineHome h;
    // A second agent that sorts ahead of "chat", so that picking the first agent by name would
    // show up below.
    h.addAgent("alpha", {}, R"({"hidden": true})");
    h.addAgent("chat", {}, R"({"hidden": true})");
    h.setEnv("FAKE_CLAUDE_SESSION", "sess-1");
    const QString first = h.run({"run", "chat", "Plan my week."}).runId();
    ASSERT_EQ(h.waitForEnd("chat", first), "done");
    ASSERT_EQ(h.read(h.runDir("chat", first) + "/session_id"), "sess-1");
    EXPECT_FALSE(QFileInfo::exists(h.runDir("chat", first) + "/resume"));

    // From here the fake is set to another session, so finding "sess-1" in the new run shows that
    // it was carried over from the first.
    h.setEnv("FAKE_CLAUDE_SESSION", "sess-other");
    ASSERT_TRUE(h.write(h.scratch("ctx.md"), "Tuesday is busy.\n"));
    // The first "--context" is the message itself and must end up in input.md; the second is the
    // option, with its file after it.
    const EngineResult r = h.run({"follow", first, "--context", "--model", "haiku", "--context", h.scratch("ctx.md")});
    ASSERT_EQ(r.code, 0) << r.err.constData();
    EXPECT_EQ(r.agent(), "chat") << "the followed run's agent, not the first in name order";
    const QString next = r.runId();
    ASSERT_NE(next, first);
    const QString dir = h.runDir("chat", next);
    // Has to be read before waitForEnd(), while the new run is still going.
    EXPECT_EQ(h.read(dir + "/status"), "working") << "a poll never sees the previous turn's done";
    EXPECT_EQ(h.read(dir + "/kind"), "chat");
    EXPECT_EQ(h.read(dir + "/input.md"), "--context");
    EXPECT_EQ(h.read(dir + "/resume"), "sess-1");
    EXPECT_EQ(h.read(dir + "/context.md"), "Tuesday is busy.\n");
    EXPECT_EQ(h.waitForEnd("chat", next), "done");
    EXPECT_EQ(h.read(dir + "/session_id"), "sess-1");
    // The fake's record holds what it received last, so it is read after the second run has ended.
    EXPECT_EQ(optionValue(h.claudeArgs(), "--resume"), "sess-1");
    EXPECT_EQ(optionValue(h.claudeArgs(), "--model"), "haiku");
    EXPECT_TRUE(h.claudeStdin().contains("Tuesday is busy."));
}

TEST(FollowCommand, RefusesRunsItCannotContinue)
{
    EngineHome h;
    h.addAgent("chat", {}, R"({"hidden": true})");
    // Gives a run that ends in error without ever writing a session_id, which leaves `follow`
    // nothing to resume.
    h.useScript("dies_at_start");
    const QString sessionless = h.run({"run", "chat", "Hi"}).runId();
    ASSERT_EQ(h.waitForEnd("chat", sessionless), "error");
    ASSERT_FALSE(QFileInfo::exists(h.runDir("chat", sessionless) + "/session_id"));
    // Code 1 is for a run that cannot be continued, 2 for wrong arguments. A path in place of an
    // id must get the same answer as an unknown id. Where the reason is empty, the wording is not
    // compared.
    const struct {
        QStringList args;
        int code;
        QByteArray reason;
    } cases[] = {
        {{"follow", sessionless, "More"}, 1, "zephle: run " + sessionless.toUtf8() + " has no session\n"},
        {{"follow", "20000101-000000", "More"}, 1, "zephle: no run 20000101-000000\n"},
        {{"follow", "../chat/runs", "More"}, 1, "zephle: no run ../chat/runs\n"},
        {{"follow", sessionless}, 2, {}},
        {{"follow", sessionless, "More", "--kind", "chat"}, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const EngineResult r = h.run(c.args);
        EXPECT_EQ(r.code, c.code);
        EXPECT_TRUE(r.out.isEmpty());
        if (!c.reason.isEmpty()) {
            EXPECT_EQ(r.err, c.reason);
        }
        // Holds for the cases without a fixed wording too: a refusal is one line.
        EXPECT_EQ(r.err.count('\n'), 1);
    }
    // Just the run made at the top: no refused `follow` may leave a run folder behind.
    EXPECT_EQ(h.runIds("chat").size(), 1);
}

} // namespace
