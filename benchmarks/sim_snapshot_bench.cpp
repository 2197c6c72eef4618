// The budgeted walk the chat-app bridge and the guide make: 5000 elements read in one
// snapshot from a simulated application. It runs on the GUI thread, so it must stay far below
// a frame (16 ms).
#include "platform/ax.h"
#include "platform/sim/sim_desktop.h"

#include <QDir>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>

#include <benchmark/benchmark.h>

namespace {

// A window of nested groups: 50 groups of 10 rows of 9 cells and a label, 5000+ elements.
QJsonObject wideScene()
{
    QJsonArray groups;
    for (int g = 0; g < 50; ++g) {
        QJsonArray rows;
        for (int r = 0; r < 10; ++r) {
            QJsonArray cells;
            for (int c = 0; c < 9; ++c)
                cells.append(QJsonObject{{"role", "AXStaticText"},
                                         {"value", QStringLiteral("cell %1.%2.%3").arg(g).arg(r).arg(c)},
                                         {"frame", QJsonArray{c * 40.0, r * 20.0, 40, 20}}});
            rows.append(
                QJsonObject{{"role", "AXRow"}, {"description", QStringLiteral("row %1").arg(r)}, {"children", cells}});
        }
        groups.append(
            QJsonObject{{"role", "AXGroup"}, {"description", QStringLiteral("group %1").arg(g)}, {"children", rows}});
    }
    const QJsonObject app{
        {"bundle", "com.example.wide"},
        {"name", "Wide"},
        {"pid", 5001},
        {"front", true},
        {"windows",
         QJsonArray{QJsonObject{{"title", "Wide"}, {"frame", QJsonArray{0, 0, 1200, 800}}, {"elements", groups}}}}};
    return {{"scene", 1}, {"apps", QJsonArray{app}}};
}

void snapshot5000(benchmark::State& state)
{
    QString reason;
    auto sim = platform::sim::SimDesktop::fromScene(wideScene(), QDir::tempPath(), &reason,
                                                    std::make_shared<platform::sim::ManualClock>());
    auto desktop = sim->desktop();
    platform::Accessibility& ax = desktop->accessibility();
    const QStringList attributes{"AXRole",  "AXSubrole",          "AXDescription", "AXTitle",
                                 "AXValue", "AXPlaceholderValue", "AXPosition",    "AXSize"};
    const platform::AxElement root = ax.application(5001);
    qsizetype nodes = 0;
    for (auto _ : state) {
        const QList<platform::AxNode> walk = ax.snapshot(root, attributes, 5000);
        nodes = walk.size();
        benchmark::DoNotOptimize(walk.data());
    }
    state.counters["nodes"] = double(nodes);
}
BENCHMARK(snapshot5000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
