// The checklist's engine runner: the argument list, how each way a run ends is answered, and a
// standard error far bigger than a pipe, which must not stall the engine.
#include "checklist_rig.h"

namespace {

// Runs small shell scripts in place of the engine and checks the outcome the runner hands to its
// callback. A test takes the rig's dependencies, swaps in an engine lookup that gives its own
// program, starts a run and then turns the event loop until the answer is there. The table in the
// second test pairs a script with the start flag, output and failure text it must lead to; the
// argument list is checked without a run.
struct ChecklistRunnerCase {
    const char* what;
    QByteArray script;
    bool started;
    QByteArray out;
    std::optional<QString> failure;
};

TEST(ChecklistRunner, TheArgumentListIsTheActorThenJsonThenTheCallers)
{
    // The flag for JSON goes in front of the caller's arguments, since these hold a "--" and an
    // option placed after that would be read as a plain word.
    EXPECT_EQ(ChecklistRunner::argv({"--repo", "/r", "--", "show"}, true),
              (QStringList{"checklist", "--by", "bram", "--json", "--repo", "/r", "--", "show"}));
    EXPECT_EQ(ChecklistRunner::argv({"--mission", "m", "--to", "now", "--", "accept", "4"}, false),
              (QStringList{"checklist", "--by", "bram", "--mission", "m", "--to", "now", "--", "accept", "4"}));
}

TEST(ChecklistRunner, EachEndIsAnsweredOnce)
{
    ChecklistRig rig(false);
    const ChecklistRunnerCase cases[] = {
        {"a refusal without words", "exit 1", true, "", QString("The checklist refused that.")},
        {"a refusal as printed, its line break kept", "printf 'No item #4.\\n' >&2; exit 1", true, "",
         QString("No item #4.\n")},
        {"words on standard error of a success", "echo note >&2; echo '{}'; exit 0", true, "{}\n", std::nullopt},
        {"a failed show still hands over its output", "echo '{\"items\": []}'; exit 1", true, "{\"items\": []}\n",
         QString("The checklist refused that.")},
        {"standard error that is not UTF-8", "printf '\\377\\376' >&2; exit 3", true, "",
         QString("The checklist refused that.")},
    };
    for (const ChecklistRunnerCase& c : cases) {
        ChecklistRunner::Deps deps = rig.deps().engine;
        const QString program = rig.script(c.script);
        deps.engine = [program] { return std::optional<QString>(program); };
        ChecklistRunner runner(deps);
        int answers = 0;
        ChecklistRunner::Outcome got;
        runner.run({"--repo", "/r", "--", "done", "4"}, false, nullptr, [&](const ChecklistRunner::Outcome& o) {
            ++answers;
            got = o;
        });
        // The answer has to come through the event loop, so a caller can finish its own set-up
        // after run() returns.
        EXPECT_EQ(answers, 0) << c.what << ": never inside the call";
        ASSERT_TRUE(QTest::qWaitFor([&] { return answers > 0; }, 20000)) << c.what;
        // The loop turns on for 50 ms after the first answer, so that a second one for the same
        // run would be counted.
        QTest::qWait(50);
        EXPECT_EQ(answers, 1) << c.what;
        EXPECT_EQ(got.started, c.started) << c.what;
        EXPECT_EQ(got.out, c.out) << c.what;
        EXPECT_EQ(got.failure, c.failure) << c.what;
    }
}

TEST(ChecklistRunner, AnEngineThatCannotStartIsAFailureAndLogged)
{
    ChecklistRig rig(false);
    // Two ways to have no engine: a path where no file lies, and a lookup that finds no program.
    for (const std::optional<QString>& program :
         {std::optional<QString>(rig.dir.filePath("missing")), std::optional<QString>()}) {
        ChecklistRunner::Deps deps = rig.deps().engine;
        QStringList logged;
        deps.engine = [program] { return program; };
        deps.log = [&](const QString& line) { logged << line; };
        std::optional<ChecklistRunner::Outcome> got;
        // The runner is a temporary, gone when this statement ends, so the answer must reach the
        // callback without it.
        ChecklistRunner(deps).run({"--repo", "/r", "--", "show"}, true, nullptr,
                                  [&](const ChecklistRunner::Outcome& o) { got = o; });
        ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 20000));
        EXPECT_FALSE(got->started);
        EXPECT_EQ(got->failure, ChecklistRunner::notStarted);
        ASSERT_EQ(logged.size(), 1);
        EXPECT_TRUE(logged.at(0).startsWith("helper checklist show could not start")) << logged.at(0).toStdString();
    }
}

TEST(ChecklistRunner, AMegabyteOfStandardErrorDoesNotStallTheEngine)
{
    ChecklistRig rig(false);
    ChecklistRunner::Deps deps = rig.deps().engine;
    // The error first, whole, then the output: an engine blocked on a full pipe never gets there.
    const QString program = rig.script("head -c 1048576 /dev/zero | tr '\\0' e >&2; echo '{\"items\": []}'; exit 1");
    deps.engine = [program] { return std::optional<QString>(program); };
    std::optional<ChecklistRunner::Outcome> got;
    ChecklistRunner(deps).run({"--repo", "/r", "--", "show"}, true, nullptr,
                              [&](const ChecklistRunner::Outcome& o) { got = o; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return got.has_value(); }, 30000));
    EXPECT_TRUE(got->started);
    EXPECT_EQ(got->out, "{\"items\": []}\n");
    ASSERT_TRUE(got->failure);
    // The failure carries the engine's own words here, not the stock refusal sentence.
    EXPECT_TRUE(got->failure->startsWith("eeee"));
    // The script writes 1048576 bytes, and at most 65536 characters may be kept.
    EXPECT_LE(got->failure->size(), 64 * 1024) << "what is shown is bounded";
}

} // namespace
