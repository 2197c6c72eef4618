// The store over a data home whose stored files are hostile: each file of an agent and of a run
// replaced by a huge file, a named pipe, a folder or a link to /dev/zero. The refresh finishes,
// says what it refused, lists what it can, and leaves every file as it was.
#include "agent_test_support.h"
#include "base/foundation/stored_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace agenttest;

namespace {

enum class Hostile { huge, pipe, folder, devZero };

bool make(const QString& path, Hostile h)
{
    const QByteArray p = QFile::encodeName(path);
    QFile::remove(path);
    switch (h) {
    case Hostile::huge: {
        const int fd = ::open(p.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const bool ok = fd >= 0 && ::ftruncate(fd, 100 << 20) == 0; // sparse: slow to read, quick to make
        if (fd >= 0)
            ::close(fd);
        return ok;
    }
    case Hostile::pipe:
        return ::mkfifo(p.constData(), 0644) == 0;
    case Hostile::folder:
        return QDir().mkdir(path);
    case Hostile::devZero:
        return ::symlink("/dev/zero", p.constData()) == 0;
    }
    return false;
}

QString stamp(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("gone");
    return QStringLiteral("%1 %2 %3.%4")
        .arg(st.st_mode)
        .arg(qint64(st.st_size))
        .arg(qint64(st.st_ctim.tv_sec))
        .arg(qint64(st.st_ctim.tv_nsec));
}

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
