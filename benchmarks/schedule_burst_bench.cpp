// Two hundred missions fall due in the same minute. Through the real agent store, schedule
// clock, engine launcher and engine program (with a stand-in agent that answers after a few
// seconds), one round measures the longest stretch the GUI thread could not turn its event loop,
// and counts the pulls launched, those that failed (by the engine's reason), and the missions
// pulled twice or not at all in three minute ticks.
//
// Run: build/benchmarks/bench_schedule_burst_bench [--before <bench of an older build>]
//      [--rounds N] [--missions N]
// Every round runs one child process per build, turn about, so both builds see the same load;
// the table gives the medians. The same file builds in the tree before the schedule's pull
// queue (it then wires the store as that tree's app did).
#include "base/agents/agent_store.h"
#include "base/agents/engine_launcher.h"
#include "base/agents/schedule_clock.h"
#include "base/foundation/clock.h"
#include "base/shell/zephle.h"

#if __has_include("base/foundation/offload.h")
#include "base/foundation/offload.h"
#define SCHEDULE_BURST_OFFLOAD 1
#endif

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

namespace {

constexpr int kPastPulls = 30;
constexpr qint64 kTicks = 3; // the first at once, then the store's minute timer twice
constexpr qint64 kAnswerSeconds = 8;

void burstPut(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(path.left(path.lastIndexOf(u'/')));
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(bytes);
}

QByteArray burstRead(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.read(64) : QByteArray();
}

// An agent that reads its one message, thinks for a few seconds and answers.
QByteArray standInAgent()
{
    return "#!/bin/sh\n"
           "read line\n"
           "printf '{\"type\":\"system\",\"subtype\":\"init\",\"session_id\":\"s-%s\",\"model\":\"claude-fake-1\"}\\n' "
           "$$\n"
           "sleep "
           + QByteArray::number(kAnswerSeconds)
           + "\n"
             "printf '{\"type\":\"result\",\"subtype\":\"success\",\"is_error\":false,\"duration_ms\":8000,"
             "\"result\":\"Nothing new.\",\"session_id\":\"s-%s\",\"total_cost_usd\":0.01}\\n' $$\n";
}

// Missions pulled every hour, the last time more than an hour ago: all are due at the first tick.
void burstHome(const QString& data, int missions)
{
    const QDateTime last = QDateTime::currentDateTime().addSecs(-2 * 3600);
    for (int m = 0; m < missions; ++m) {
        const QString dir = data + QStringLiteral("/agents/mission-%1").arg(m, 3, 10, QLatin1Char('0'));
        burstPut(dir + "/persona.md", "# Mission\n\n> Looks around.\n");
        burstPut(dir + "/mission.json",
                 R"({"title": "Mission )" + QByteArray::number(m) + R"(", "schedule": {"everyHours": 1}})");
        for (int r = 0; r < kPastPulls; ++r) {
            const QString run = dir + "/runs/" + last.addSecs(-qint64(r) * 3600).toString("yyyyMMdd-HHmmss");
            burstPut(run + "/kind", "pull\n");
            burstPut(run + "/status", "done\n");
            burstPut(run + "/result.md", "Nothing new.\n");
            burstPut(run + "/input.md", "Pull now.\n");
        }
    }
}

// Counts the launches on their way to the real launcher.
class CountingLauncher final : public Launcher {
public:
    explicit CountingLauncher(Launcher& inner) : inner_(inner) {}
    void launch(const QStringList& args, const QStringList& temps, Started started) override
    {
        const bool pull = args.value(0) == QLatin1String("pull");
        if (pull) {
            ++pulls;
            ++inFlight;
            widest = std::max(widest, inFlight);
        }
        inner_.launch(args, temps, [this, pull, started = std::move(started)](std::optional<QString> id) {
            if (pull) {
                --inFlight;
                if (!id)
                    ++failed;
            }
            if (started)
                started(id);
        });
    }
    int pulls = 0, failed = 0, inFlight = 0, widest = 0;

private:
    Launcher& inner_;
};

struct Round {
    double stallMs = 0;
    int pulls = 0, failed = 0, doubled = 0, missed = 0, widest = 0;
    QMap<QString, int> reasons;
};

Round oneRound(int missions)
{
    QTemporaryDir dir(qEnvironmentVariable("ZEPHLE_BENCH_DIR", QDir::tempPath()) + "/zephle-schedule-bench-XXXXXX");
    const QString user = dir.path() + "/home";
    const QString data = user + "/.zephle";
    burstPut(user + "/.local/bin/claude", standInAgent());
    QFile::setPermissions(user + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    burstHome(data, missions);
    const QString root = QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../bundle/Resources/zephle");
    const QString startStamp = QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");

    Round out;
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert("HOME", user);
    const QProcessEnvironment env = Zephle::engineEnvFrom(base, Zephle::pathFor(user), data);

    std::unique_ptr<AgentStore> store;
    EngineLauncher::Deps l;
    l.root = root;
    l.environment = [env] { return env; };
    l.claudePath = [user] { return std::optional<QString>(user + "/.local/bin/claude"); };
    l.log = [&out](const QString& line) {
        const qsizetype colon = line.indexOf(QLatin1String(": "));
        if (line.startsWith(QLatin1String("helper pull exit="))
            && !line.startsWith(QLatin1String("helper pull exit=0")))
            out.reasons[colon < 0 ? line : line.mid(colon + 2)]++;
    };
#ifdef SCHEDULE_BURST_OFFLOAD
    l.ended = [&store] { store->refreshSoon(); };
#else
    l.ended = [&store] { store->refresh(); };
#endif
    EngineLauncher engine(std::move(l));
    CountingLauncher counting(engine);

    ScheduleClock::Deps c;
    c.allowed = [](Feature) { return true; };
    c.on = [](Feature) { return true; };
    c.liteMode = [] { return true; }; // no usage job: the pulls alone
    c.flavor = [] { return Flavor::hobbet; };
    c.modelArgs = [] { return QStringList(); };
    c.label = [](const Mission::Schedule&) { return QStringLiteral("every hour"); };
    ScheduleClock schedules(std::move(c));

    AgentStore::Deps d;
    d.home = data + "/agents";
    d.engineRoot = [root] { return std::optional<QString>(root); };
    d.modeFile = data + "/mode";
    d.launcher = &counting;
    d.flavor = Flavor::hobbet;
    d.featureOn = [](Feature) { return true; };
    d.personaName = [] { return QStringLiteral("Pim"); };
    d.log = [](const QString&) {};
    d.findClaude = [user] { return std::optional<QString>(user + "/.local/bin/claude"); };
    d.scheduleTick = [&schedules](AgentStore& s) { schedules.tick(s); };
#ifdef SCHEDULE_BURST_OFFLOAD
    d.offload = foundation::poolOffload();
#endif
    store = std::make_unique<AgentStore>(std::move(d));

    // The event loop's turns, every 5 ms when it can.
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), worst = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        worst = std::max(worst, now - last);
        last = now;
    });
    beat.start(5);

    // The first tick now, as the minute timer would; the store's own timer gives the others.
    QTimer::singleShot(0, [&] { schedules.tick(*store); });
    const qint64 windowMs = (kTicks - 1) * 60'000 + 30'000;
    QTimer::singleShot(windowMs, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    // Whatever is still on its way lands (without the stall measured).
    beat.stop();
    QElapsedTimer drain;
    drain.start();
    while (counting.inFlight > 0 && drain.elapsed() < 120'000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);

    out.stallMs = worst / 1e6;
    QStringList freshPidFiles;
    out.pulls = counting.pulls;
    out.failed = counting.failed;
    out.widest = counting.widest;
    for (int m = 0; m < missions; ++m) {
        const QString runs = data + QStringLiteral("/agents/mission-%1/runs").arg(m, 3, 10, QLatin1Char('0'));
        int fresh = 0;
        for (const QString& id : QDir(runs).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (id >= startStamp) {
                ++fresh;
                freshPidFiles << runs + u'/' + id + "/pid";
            }
        }
        if (fresh == 0)
            ++out.missed;
        if (fresh > 1)
            ++out.doubled;
    }
    store.reset();
    // The round's workers still under way (each leads its own process group, its agent in it)
    // end with the home.
    for (const QString& pidFile : freshPidFiles)
        if (const qint64 pid = QString::fromUtf8(burstRead(pidFile)).trimmed().toLongLong(); pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
    return out;
}

double burstMedian(QList<double> v)
{
    if (v.isEmpty())
        return 0;
    std::sort(v.begin(), v.end());
    const qsizetype n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    QString before;
    int rounds = 3;
    int missions = 200;
    bool one = false;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--one")
            one = true;
        else if (i + 1 < args.size() && args[i] == "--before")
            before = args[++i];
        else if (i + 1 < args.size() && args[i] == "--rounds")
            rounds = std::max(1, args[++i].toInt());
        else if (i + 1 < args.size() && args[i] == "--missions")
            missions = std::max(1, args[++i].toInt());
    }
    if (one) {
        const Round r = oneRound(missions);
        // stall pulls failed doubled missed widest, then the reasons
        std::printf("%.1f %d %d %d %d %d\n", r.stallMs, r.pulls, r.failed, r.doubled, r.missed, r.widest);
        for (auto it = r.reasons.begin(); it != r.reasons.end(); ++it)
            std::printf("%d %s\n", it.value(), qPrintable(it.key()));
        return 0;
    }

    QStringList builds{app.applicationFilePath()};
    if (!before.isEmpty())
        builds.prepend(before);
    std::printf("schedule burst: %d missions due at once, %d rounds, %lld ticks a minute apart\n", missions, rounds,
                kTicks);
    QList<QList<QList<double>>> figures(builds.size(), QList<QList<double>>(6));
    QList<QMap<QString, int>> reasons(builds.size());
    for (int r = 0; r < rounds; ++r) {
        for (qsizetype b = 0; b < builds.size(); ++b) {
            QProcess p;
            p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            p.start(builds[b], {"--one", "--missions", QString::number(missions)});
            p.waitForFinished(-1);
            const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
            const QStringList f = lines.value(0).split(u' ');
            std::printf("round %d %s: %s\n", r + 1, b + 1 == builds.size() ? "this" : "before",
                        qPrintable(lines.value(0)));
            for (int k = 0; k < 6 && k < f.size(); ++k)
                figures[b][k] << f[k].toDouble();
            for (const QString& line : lines.mid(1)) {
                const qsizetype blank = line.indexOf(u' ');
                reasons[b][line.mid(blank + 1)] += line.left(blank).toInt();
            }
            std::fflush(stdout);
        }
    }
    std::printf("%-8s %14s %8s %8s %8s %8s %12s\n", "build", "longest stall", "pulls", "failed", "doubled", "missed",
                "most at once");
    for (qsizetype b = 0; b < builds.size(); ++b) {
        std::printf("%-8s %11.1f ms %8.0f %8.0f %8.0f %8.0f %12.0f\n", b + 1 == builds.size() ? "this" : "before",
                    burstMedian(figures[b][0]), burstMedian(figures[b][1]), burstMedian(figures[b][2]),
                    burstMedian(figures[b][3]), burstMedian(figures[b][4]), burstMedian(figures[b][5]));
        for (auto it = reasons[b].begin(); it != reasons[b].end(); ++it)
            std::printf("         failed, all rounds: %d × %s\n", it.value(), qPrintable(it.key()));
    }
    return 0;
}
