// What the guide's rings cost while they are up and nobody moves: the rings of three steps (two
// pulsing, one pointing out) shown by GuideRings in this process, and this process's CPU time
// (utime and stime of /proc/self/stat) over each round, against rounds with the rings steady and
// with none, taken in turn so all three see the same machine. "pieces" draws each ring as the
// windows around its control a Wayland session gets; "one" as the one window of X11.
// Run: xvfb-run -a build/benchmarks/bench_guide_rings_bench [--rounds N] [--seconds S]
// (on an X server the windows are real X windows; without DISPLAY, Qt's offscreen platform).
// Prints each round and the medians in % of one core.
#include "gui/guide/guide_rings.h"
#include "base/guide/guide_settings.h"
#include "base/guide/guide_step.h"
#include "platform/desktop.h"
#include "platform/sim/sim_desktop.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTimer>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

namespace {

// This process's user and system time so far, in seconds.
double cpuSeconds()
{
    QFile f(QStringLiteral("/proc/self/stat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = f.readAll();
    // The fields after the command's closing parenthesis: utime and stime are the 12th and 13th.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(::sysconf(_SC_CLK_TCK));
}

GuideStep step(int id, GuideStep::Kind kind, platform::AxRect target)
{
    GuideStep s;
    s.id = id;
    s.kind = kind;
    s.say = QStringLiteral("step %1").arg(id);
    s.target = target;
    return s;
}

std::shared_ptr<platform::sim::SimDesktop> desktopFor(bool wayland)
{
    QJsonObject scene{
        {"scene", 1},
        {"apps", QJsonArray{}},
        {"permissions", QJsonObject{{"accessibility", true}, {"screen", true}, {"input", true}, {"wayland", wayland}}}};
    QString why;
    return platform::sim::SimDesktop::fromScene(scene, QDir::currentPath(), &why);
}

void wait(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    int rounds = 5, seconds = 10;
    const QStringList a = app.arguments();
    for (int i = 1; i + 1 < a.size(); ++i) {
        if (a[i] == QLatin1String("--rounds"))
            rounds = std::max(1, a[++i].toInt());
        else if (a[i] == QLatin1String("--seconds"))
            seconds = std::max(1, a[++i].toInt());
    }
    std::printf("guide rings: %d rounds of %d s on Qt's %s platform\n", rounds, seconds,
                qPrintable(QGuiApplication::platformName()));
    const QList<GuideStep> steps{step(1, GuideStep::Kind::click, {200, 150, 120, 30}),
                                 step(2, GuideStep::Kind::click, {400, 300, 200, 40}),
                                 step(3, GuideStep::Kind::see, {600, 450, 80, 24})};
    std::map<QString, std::vector<double>> shares;
    const QStringList order{QStringLiteral("none"), QStringLiteral("one pulsing"), QStringLiteral("one steady"),
                            QStringLiteral("pieces pulsing"), QStringLiteral("pieces steady")};
    for (const bool wayland : {false, true}) {
        const auto sim = desktopFor(wayland);
        if (!sim) {
            std::fprintf(stderr, "guide rings: the simulated desktop did not start\n");
            return 1;
        }
    }
    const auto simOne = desktopFor(false), simPieces = desktopFor(true);
    const std::shared_ptr<platform::Desktop> one = simOne->desktop(), pieces = simPieces->desktop();
    for (int r = 0; r < rounds; ++r) {
        for (const QString& mode : order) {
            platform::Desktop& d = *(mode.startsWith(QLatin1String("pieces")) ? pieces : one);
            d.standardDefaults().set(GuideSettings::blink.key, mode.endsWith(QLatin1String("pulsing")));
            GuideRings rings(d);
            if (mode != QLatin1String("none"))
                rings.show(steps);
            // The windows come up and draw once before the round.
            wait(500);
            const double before = cpuSeconds();
            QElapsedTimer t;
            t.start();
            wait(seconds * 1000);
            const double share = 100.0 * (cpuSeconds() - before) / (double(t.elapsed()) / 1000.0);
            shares[mode].push_back(share);
            std::printf("round %d, %-15s %2lld windows: %.2f %% of a core\n", r + 1, qPrintable(mode),
                        qlonglong(rings.rings().size()), share);
            std::fflush(stdout);
        }
    }
    std::printf("medians:");
    for (const QString& mode : order)
        std::printf(" %s %.2f %%;", qPrintable(mode), median(shares[mode]));
    std::printf("\n");
    return 0;
}
