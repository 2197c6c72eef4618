// The history of asks killed outright (kill -9) at many points through its saves: a child of
// this test saves new asks and saves them again with other pictures, saying each finished save
// on its output, until it is killed somewhere in a later one. In half of its lives the kill lands
// inside a save by construction: the child says when a save again is about to swap its new folder
// in, or has just swapped it, and waits there for the kill. After every kill the history read
// back holds every finished save (or a later one), each record with exactly its own pictures,
// and no folder without entry.json; what the killed save left is hidden and goes with the next
// save.
#include "base/enhance/enhance_recent.h"
#include "enhance_history_home.h"
#include "platform/replace_file.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <memory>
#include <unistd.h>

using enhancetest::QuietModel;
using enhancetest::stampAt;

namespace {

constexpr char saverRole[] = "ZEPHLE_TEST_HISTORY_SAVER";
constexpr char lifeVariable[] = "ZEPHLE_TEST_HISTORY_LIFE";
constexpr char savesVariable[] = "ZEPHLE_TEST_HISTORY_SAVES";
// "<n> before" or "<n> after": the child waits inside its n-th swap of a save again, before or
// after the swap, once it has said "inside".
constexpr char stopVariable[] = "ZEPHLE_TEST_HISTORY_STOP";

// What a save of version `v` of ask `id` holds: an ask naming both, and from none to three
// pictures of its own, large enough that a save takes a while.
QString killAsk(const QString& id, int v) { return QStringLiteral("ask %1 version %2").arg(id).arg(v); }
int killPictureCount(const QString& id, int v) { return int((qHash(id, 0) + uint(v)) % 4); }
QByteArray killPicture(const QString& id, int v, int k)
{
    QByteArray bytes = QStringLiteral("%1 v%2 picture %3\n").arg(id).arg(v).arg(k).toUtf8();
    bytes.reserve(32 * 1024);
    while (bytes.size() < 32 * 1024)
        bytes.append(char('a' + (bytes.size() * 7 + k) % 26));
    return bytes;
}

struct KillAsk {
    QString id;
    int version = 0;
};

std::optional<KillAsk> parseAsk(const QString& ask)
{
    static const QRegularExpression pattern(QStringLiteral("^ask (\\S+) version (\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(ask);
    if (!m.hasMatch())
        return std::nullopt;
    return KillAsk{m.captured(1), m.captured(2).toInt()};
}

EnhanceHistory::Deps killDeps(const QString& home, foundation::Clock* clock)
{
    EnhanceHistory::Deps d;
    d.home = home;
    d.clock = clock;
    d.log = [](const QString&) {};
    d.trash = [](const QString&) { return false; };
    return d;
}

// The child's life: first the newest ask of an earlier life saved again, then new asks, each
// saved again twice with other pictures. Every finished save is said as "saved <folder> <id> <v>".
void saveUntilKilled(const QString& home)
{
    const int life = qEnvironmentVariableIntValue(lifeVariable);
    const int saves = qEnvironmentVariableIsSet(savesVariable) ? qEnvironmentVariableIntValue(savesVariable) : 100'000;
    // Lives ten minutes apart; saves 300 ms apart, so some new asks share a second.
    foundation::ManualClock clock(stampAt("20260106-101500").toMSecsSinceEpoch() + life * 600'000LL);
    EnhanceHistory::Deps d = killDeps(home, &clock);
    const QStringList stop = qEnvironmentVariable(stopVariable).split(u' ');
    if (stop.size() == 2) {
        const int at = stop[0].toInt();
        const bool after = stop[1] == QLatin1String("after");
        // Counted apart from the function: each save works on its own copy of the deps.
        auto swaps = std::make_shared<int>(0);
        d.exchange = [at, after, swaps](const QString& a, const QString& b) {
            const bool here = ++*swaps == at;
            const auto wait = [] {
                std::printf("inside\n");
                std::fflush(stdout);
                for (;;)
                    ::pause();
            };
            if (here && !after)
                wait();
            const bool swapped = platform::exchangePaths(a, b);
            if (here)
                wait();
            return swapped;
        };
    }
    QuietModel q;
    EnhanceModel& m = q.model;
    KillAsk current;
    const QList<EnhanceHistory::Item> earlier = EnhanceHistory::recent(d, 1000);
    if (!earlier.isEmpty()) {
        EnhanceHistory::open(d, earlier.first(), m);
        current = parseAsk(m.draft()).value_or(KillAsk{});
    }
    for (int n = 0, fresh = 0; n < saves; ++n) {
        if (current.id.isEmpty() || current.version >= 3) {
            m.setEntry(std::nullopt);
            current = KillAsk{QStringLiteral("%1-%2").arg(life).arg(fresh++), 0};
        }
        ++current.version;
        m.setDraft(killAsk(current.id, current.version));
        QList<EnhanceShot> shots;
        for (int k = 1; k <= killPictureCount(current.id, current.version); ++k)
            shots.append(EnhanceShot{QUuid::createUuid(), killPicture(current.id, current.version, k),
                                     QStringLiteral("note %1").arg(k)});
        m.setShots(shots);
        EnhanceHistory::save(d, m, false);
        if (!m.entry())
            std::printf("unsaved %s %d\n", qPrintable(current.id), current.version);
        else
            std::printf("saved %s %s %d\n", qPrintable(*m.entry()), qPrintable(current.id), current.version);
        std::fflush(stdout);
        clock.advance(300);
    }
}

// What the history holds after a life, against the saves the child said it finished.
struct KillCheck {
    int hidden = 0;        // the hidden folders of killed saves, still to be swept
    int asks = 0;          // ask folders
    int withoutRecord = 0; // of them without entry.json
    QStringList faults;    // every broken promise
};

KillCheck checkHistory(const QString& home, const QHash<QString, KillAsk>& finished)
{
    KillCheck c;
    const QString folder = home + "/enhance/history";
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    QSet<QString> asks;
    for (const QString& name : names) {
        const QString dir = folder + u'/' + name;
        if (name.startsWith(u'.')) {
            ++c.hidden;
            continue;
        }
        ++c.asks;
        asks.insert(name);
        if (!QFileInfo::exists(dir + "/entry.json"))
            ++c.withoutRecord;
        const auto bytes = support::readAll(dir + "/entry.json");
        const std::optional<EnhanceHistory::Entry> e = EnhanceHistory::Entry::fromJson(bytes);
        if (!e) {
            c.faults << name + ": no entry.json that reads";
            continue;
        }
        const std::optional<KillAsk> ask = parseAsk(e->ask);
        if (!ask) {
            c.faults << name + ": an ask no save wrote: " + e->ask;
            continue;
        }
        const int count = killPictureCount(ask->id, ask->version);
        QStringList want;
        for (int k = 1; k <= count; ++k)
            want << QStringLiteral("picture-%1.png").arg(k);
        const QStringList pictures = QDir(dir).entryList({"picture-*"}, QDir::Files, QDir::Name);
        if (pictures != want || e->notes.size() != count)
            c.faults << QStringLiteral("%1: version %2 of %3 with pictures %4 and %5 notes")
                            .arg(name)
                            .arg(ask->version)
                            .arg(ask->id, pictures.join(u','))
                            .arg(e->notes.size());
        for (int k = 1; k <= count; ++k)
            if (support::readAll(dir + QStringLiteral("/picture-%1.png").arg(k))
                != killPicture(ask->id, ask->version, k))
                c.faults << QStringLiteral("%1: picture %2 is not version %3's").arg(name).arg(k).arg(ask->version);
        if (const auto f = finished.constFind(name); f != finished.constEnd()) {
            if (ask->id != f->id || ask->version < f->version)
                c.faults << QStringLiteral("%1: holds %2 version %3, after version %4 of %5 was saved")
                                .arg(name, ask->id)
                                .arg(ask->version)
                                .arg(f->version)
                                .arg(f->id);
        }
    }
    for (auto it = finished.constBegin(); it != finished.constEnd(); ++it)
        if (!asks.contains(it.key()))
            c.faults << it.key() + ": a finished save is gone";
    // Every ask folder is an ask the history lists.
    foundation::ManualClock clock;
    if (const qsizetype listed = EnhanceHistory::recent(killDeps(home, &clock), 100'000).size(); listed != c.asks)
        c.faults << QStringLiteral("%1 asks listed of %2 folders").arg(listed).arg(c.asks);
    return c;
}

} // namespace

TEST(EnhanceHistoryKills, KilledThroughItsSavesItKeepsEveryFinishedSaveWholeAndLeavesNoEmptyFolder)
{
    if (const QString home = qEnvironmentVariable(saverRole); !home.isEmpty()) {
        saveUntilKilled(home);
        return;
    }
    QTemporaryDir dir;
    const QString home = dir.path() + "/home";
    QRandomGenerator random(85);
    constexpr int lives = 100;
    QHash<QString, KillAsk> finished; // the last finished save of each folder
    int kills = 0, killedMidSave = 0, killedInside = 0, saves = 0, faultyLives = 0, asks = 0, withoutRecord = 0;
    for (int life = 0; life <= lives; ++life) {
        SCOPED_TRACE(QStringLiteral("life %1").arg(life + 1).toStdString());
        const bool last = life == lives;
        // Every other life waits inside a save for its kill: in its first, second or third swap,
        // before or after it. The others are killed wherever a short wait lands.
        const bool inside = !last && life % 2 == 1;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(saverRole), home);
        env.insert(QString::fromLatin1(lifeVariable), QString::number(life));
        if (last)
            env.insert(QString::fromLatin1(savesVariable), "4");
        if (inside)
            env.insert(QString::fromLatin1(stopVariable),
                       QStringLiteral("%1 %2")
                           .arg(random.bounded(1, 4))
                           .arg(random.bounded(2) ? QLatin1String("after") : QLatin1String("before")));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {"--gtest_filter=EnhanceHistoryKills.*", "--gtest_brief=1"});
        ASSERT_TRUE(child.waitForStarted(10'000));
        int said = 0;
        bool heardInside = false;
        const auto hear = [&] {
            while (child.canReadLine()) {
                const QList<QByteArray> words = child.readLine().trimmed().split(' ');
                if (words.value(0) == "inside") {
                    heardInside = true;
                } else if (words.value(0) == "saved" && words.size() == 4) {
                    finished.insert(QString::fromUtf8(words[1]),
                                    KillAsk{QString::fromUtf8(words[2]), words[3].toInt()});
                    ++said;
                } else if (words.value(0) == "unsaved") {
                    ADD_FAILURE() << "a save did not happen: " << words.join(' ').constData();
                }
            }
        };
        if (last) {
            ASSERT_TRUE(child.waitForFinished(60'000));
            hear();
            EXPECT_EQ(child.exitCode(), 0);
            EXPECT_EQ(said, 4);
        } else if (inside) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    hear();
                    return heardInside;
                },
                60'000));
            ::kill(pid_t(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(10'000));
            hear();
            ++kills;
        } else {
            // Killed after a few finished saves, somewhere in a later one.
            const int after = int(random.bounded(1, 6));
            ASSERT_TRUE(QTest::qWaitFor(
                [&] {
                    hear();
                    return said >= after;
                },
                60'000));
            ::usleep(useconds_t(random.bounded(0, 25'000)));
            ::kill(pid_t(child.processId()), SIGKILL);
            ASSERT_TRUE(child.waitForFinished(10'000));
            hear();
            ++kills;
        }
        saves += said;
        const KillCheck c = checkHistory(home, finished);
        // The first broken promise in full; the later lives are counted.
        if (!c.faults.isEmpty() && faultyLives++ == 0)
            ADD_FAILURE() << c.faults.join(u'\n').toStdString();
        // A later save sweeps what a killed one left: never more than the last kill's.
        EXPECT_LE(c.hidden, last ? 0 : 1);
        // Killed inside a save: its hidden folder is left for the next save to sweep.
        if (inside) {
            EXPECT_EQ(c.hidden, 1);
        }
        killedMidSave += c.hidden;
        killedInside += inside ? c.hidden : 0;
        asks = c.asks;
        withoutRecord = c.withoutRecord;
    }
    std::printf("history kill trial: %d kills, %d inside a save (its hidden folder left; %d of them waiting "
                "there), %d saves finished; %d of %d lives read back with a fault; %d ask folders, %d of them "
                "without entry.json\n",
                kills, killedMidSave, killedInside, saves, faultyLives, lives + 1, asks, withoutRecord);
    EXPECT_EQ(faultyLives, 0);
    EXPECT_EQ(kills, lives);
    EXPECT_EQ(killedInside, lives / 2) << "the kills land inside saves";
}
