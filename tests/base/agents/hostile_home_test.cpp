// The store over a data home whose stored files are hostile: each file of an agent and of a run
// replaced by a huge file, a named pipe, a folder or a link to /dev/zero. The refresh finishes,
// says what it refused, lists what it can, and leaves every file as it was.
#include "agent_test_support.h"
#include "base/foundation/stored_file.h"
#include "support/hostile_files.h"

using namespace agenttest;

namespace {

using Hostile = hostile::Kind;
using hostile::make;
using hostile::stamp;

} // namespace

TEST(StoreHostileHome, ARefreshFinishesSaysWhatItRefusedAndChangesNothing)
{
    const QStringList files = {"persona.md",       "mission.json",     "agent.json",          "runs/R/kind",
                               "runs/R/status",    "runs/R/pid",       "runs/R/model",        "runs/R/input.md",
                               "runs/R/result.md", "runs/R/meta.json", "runs/R/events.jsonl", "runs/R/stderr.txt"};
    for (const QString& file : files) {
        for (Hostile kind : {Hostile::huge, Hostile::pipe, Hostile::folder, Hostile::devZero}) {
            const std::string what = file.toStdString() + " kind " + std::to_string(int(kind));
            Rig rig;
            QStringList said;
            foundation::stored::setLog([&said](const QString& line) { said << line; });
            rig.agent("scout", "# Scout\n", {{"mission.json", R"({"title": "Scout", "brief": "Look."})"}});
            rig.agent("other");
            const QString id = "20260101-000000";
            // The pid is read only while a run is working.
            const char* status = file.endsWith("/pid") ? "working\n" : "done\n";
            rig.run("scout", id,
                    {{"input.md", "q\n"}, {"status", status}, {"kind", "pull\n"}, {"result.md", "Found.\n"}});
            const QString path = rig.home() + "/scout/" + QString(file).replace("runs/R/", "runs/" + id + "/");
            ASSERT_TRUE(make(path, kind)) << what;
            const QString before = stamp(path);

            auto store = rig.make();
            store->refresh();
            ASSERT_TRUE(store->loaded()) << what;
            EXPECT_TRUE(names(store->agents()).contains("other")) << what << ": a bad file hides only its own agent";
            // What the views ask of a run reads the same files, bounded too.
            for (const Agent& a : store->agents())
                for (const ::Run& r : store->runs().value(a.name)) {
                    (void)r.result();
                    (void)r.errorText();
                    (void)r.cost();
                    (void)r.model();
                    (void)r.steps();
                }
            EXPECT_EQ(stamp(path), before) << what;
            EXPECT_FALSE(said.filter(path).isEmpty()) << what << "\n" << said.join('\n').toStdString();
            foundation::stored::setLog({});
        }
    }
}
