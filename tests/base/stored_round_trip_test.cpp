// Every record the app reads and writes back comes out byte for byte the same on its second
// write: read, write, read, write over the fuzz corpus, through the real files.
#include "base/agents/mission.h"
#include "base/agents/teams_file.h"
#include "base/foundation/atomic_file.h"
#include "base/foundation/strict_json.h"
#include "base/snippets/lens_json_file.h"
#include "platform/defaults.h"
#include "support/test_paths.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Sample {
    QString name;
    QByteArray bytes;
};

QList<Sample> corpus()
{
    const QString dir = support::fixture("/fuzz/stored_json");
    QList<Sample> out;
    for (const QString& name : QDir(dir).entryList(QDir::Files, QDir::Name))
        out.append({name, foundation::readFile(dir + "/" + name).value_or(QByteArray())});
    return out;
}

QByteArray fileBytes(const QString& path) { return foundation::readFile(path).value_or(QByteArray()); }

// One record type: read the file at `path` and write it back there; false when the reader
// does not take the file.
struct Record {
    const char* name;
    bool (*rewrite)(const QString& path);
};

bool rewriteMission(const QString& path)
{
    const auto mission = Mission::decode(fileBytes(path));
    return mission && foundation::writeFileAtomically(path, mission->encode());
}

bool rewriteTeams(const QString& path)
{
    const auto teams = foundation::parseObject(fileBytes(path));
    if (!teams)
        return false;
    // Saving a team's objective as it stands writes the whole file back (an empty one would
    // remove the team instead).
    for (const QString& team : teams->keys()) {
        if (const QString objective = TeamsFile::objective(path, team); !objective.isEmpty())
            return TeamsFile::setObjective(path, team, objective, [](const QString&) {});
    }
    return false;
}

bool rewriteLensFile(const QString& path)
{
    const LensJsonFile file = LensJsonFile::read(path);
    return file.state == LensJsonFile::State::ok && LensJsonFile::write(path, file.object);
}

bool rewriteSettings(const QString& path)
{
    platform::Defaults store(QStringLiteral("roundtrip"), path);
    const QStringList keys = store.keys();
    if (keys.isEmpty())
        return false;
    // Setting a value to itself writes the whole file.
    store.set(keys.first(), *store.object(keys.first()));
    return true;
}

const Record kRecords[] = {
    {"mission", rewriteMission},
    {"teams", rewriteTeams},
    {"lens file", rewriteLensFile},
    {"settings", rewriteSettings},
};

TEST(StoredRoundTrip, TheSecondWriteIsByteForByteTheFirst)
{
    const QList<Sample> samples = corpus();
    ASSERT_FALSE(samples.isEmpty());
    bool mission = false, settings = false;
    for (const Sample& sample : samples) {
        for (const Record& record : kRecords) {
            SCOPED_TRACE(sample.name.toStdString() + " as " + record.name);
            QTemporaryDir dir;
            const QString path = dir.filePath("record.json");
            ASSERT_TRUE(foundation::writeFileAtomically(path, sample.bytes));
            if (!record.rewrite(path))
                continue;
            mission = mission || record.rewrite == rewriteMission;
            settings = settings || record.rewrite == rewriteSettings;
            const QByteArray first = fileBytes(path);
            ASSERT_TRUE(record.rewrite(path)) << "the written file no longer reads:\n" << first.constData();
            EXPECT_EQ(fileBytes(path).toStdString(), first.toStdString());
        }
    }
    // The corpus reaches the records that matter most.
    EXPECT_TRUE(mission && settings);
}

// The faults the corpus was grown around, checked by value.
TEST(StoredRoundTrip, KeepsLoneSurrogatesAndRefusesImpossibleDates)
{
    const auto mission = Mission::decode(R"({"title":"a\ud800b"})");
    ASSERT_TRUE(mission);
    ASSERT_EQ(mission->title.size(), 3);
    EXPECT_EQ(mission->title.at(1).unicode(), 0xD800);
    EXPECT_TRUE(mission->encode().contains(R"("a\ud800b")")) << mission->encode().constData();

    QTemporaryDir dir;
    const QString path = dir.filePath("settings.json");
    ASSERT_TRUE(foundation::writeFileAtomically(path, R"({"when":{"date":1.7e52},"name":{"string":"x\udc00"}})"));
    platform::Defaults store(QStringLiteral("roundtrip"), path);
    EXPECT_FALSE(store.contains("when"));
    EXPECT_EQ(store.stringValue("name"), QString::fromUtf16(u"x\xDC00"));
}

} // namespace
