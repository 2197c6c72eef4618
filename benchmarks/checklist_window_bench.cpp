// What the checklist window costs the GUI thread on a board of 2000 rows kept by the real
// engine: the longest stretch the event loop cannot turn while one change is made (the verb
// run, the engine's fresh answer of 2000 rows decoded, the table or the board brought up to
// date) and redrawn, and one paint of the whole window on its own. The engine runs in its own
// processes; the counter "wall_ms" is the whole change as a person waits for it. A frame at
// 60 Hz is 16.7 ms.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_checklist_window_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
// (ZEPHLE_ENGINE is the engine program, build/bundle/Resources/zephle/bin/zephle by default.)
#include "base/checklist/checklist_model.h"
#include "base/checklist/checklist_view.h"
#include "base/foundation/clock.h"
#include "bench_support.h"
#include "gui/checklist/checklist_window_view.h"
#include "platform/defaults.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

namespace {

constexpr int kRows = 2000;
const QString kFolder = QStringLiteral("/work/projects/parcels");

QString engineProgram()
{
    const QString set = qEnvironmentVariable("ZEPHLE_ENGINE");
    if (!set.isEmpty())
        return set;
    return QCoreApplication::applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle";
}

struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<platform::Defaults> defaults;
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    std::unique_ptr<ChecklistModel> model;
    std::unique_ptr<QWidget> window;
    ChecklistWindowView* view = nullptr;
    qint64 next = 1; // the next row to start

    explicit Bench(const QString& mode)
    {
        const QString home = dir.filePath("home/.zephle");
        QDir().mkpath(home + "/checklist");
        static const char* lists[] = {"now", "detours", "backlog", "backlog", "done"};
        QJsonArray rows;
        for (int i = 1; i <= kRows; ++i) {
            QJsonObject r{{"id", i},
                          {"text", QStringLiteral("Row %1: look at the parser and the cache once more").arg(i)},
                          {"about", QStringLiteral("The carrier's page changed its layout on day %1").arg(i % 30)},
                          {"list", QString::fromLatin1(lists[i % 5])},
                          {"added", "2026-12-15T09:30:00Z"},
                          {"by", "bram"},
                          {"notes", QJsonArray()},
                          {"words", QJsonArray()},
                          {"estimate", 15 * (i % 9 + 1)}};
            if (i % 5 == 4) {
                r.insert("accepted", "2026-12-15T09:40:00Z");
                r.insert("finished", "2026-12-15T11:10:00Z");
                r.insert("proof", "tests green");
            }
            rows.append(r);
        }
        QFile f(home + "/checklist/" + QString::fromLatin1(QUrl::toPercentEncoding("repo:" + kFolder)) + ".json");
        if (f.open(QIODevice::WriteOnly))
            f.write(QJsonDocument(QJsonObject{{"next", kRows + 1}, {"items", rows}}).toJson(QJsonDocument::Compact));
        f.close();

        defaults = std::make_unique<platform::Defaults>("bench", dir.filePath("defaults.json"));
        defaults->set("checklist.mode", mode);
        ChecklistModel::Deps d;
        const QString program = engineProgram();
        d.engine.engine = [program] { return std::optional<QString>(program); };
        d.engine.environment = [this, home] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("HOME", dir.filePath("home"));
            env.insert("ZEPHLE_HOME", home);
            return env;
        };
        d.engine.log = [](const QString&) {};
        d.prompts.alert = [](const QString&, const QString&) {};
        model = std::make_unique<ChecklistModel>(std::move(d));
        window = std::make_unique<QWidget>();
        auto* col = new QVBoxLayout(window.get());
        col->setContentsMargins(0, 0, 0, 0);
        view = new ChecklistWindowView(*model, {defaults.get(), &scheduler}, window.get());
        col->addWidget(view);
        window->resize(1100, 620);
        window->show();
        model->showAll = true;
        model->load(kFolder);
        settle();
    }

    void settle()
    {
        QElapsedTimer t;
        t.start();
        while ((model->running() > 0 || model->everything().size() != kRows) && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }

    // A row of the now or detours lists that has not been started yet.
    qint64 unstarted()
    {
        for (const ChecklistItem& i : model->everything())
            if ((i.list == QLatin1String("now") || i.list == QLatin1String("detours")) && !i.started && i.id >= next)
                return next = i.id;
        return -1;
    }
    bool started(qint64 id)
    {
        for (const ChecklistItem& i : model->everything())
            if (i.id == id)
                return i.started.has_value();
        return false;
    }

    // The longest gap between the turns of a 1 ms timer while one change is made, until the
    // board shows it, and its redraw; with the whole change's time.
    benchsupport::Stall change()
    {
        const qint64 id = unstarted();
        return benchsupport::stall(
            [&] {
                model->act({QStringLiteral("start"), QString::number(id)});
            },
            [&] { return model->running() == 0 && started(id); }, [&] { window->repaint(); });
    }
};

void changeBench(benchmark::State& state, const QString& mode)
{
    Bench b(mode);
    double wall = 0;
    int n = 0;
    for (auto _ : state) {
        const benchsupport::Stall s = b.change();
        state.SetIterationTime(s.worstMs / 1000);
        wall += s.wallMs;
        ++n;
    }
    state.counters["wall_ms"] = n ? wall / n : 0;
}

void BM_TableChangeStall(benchmark::State& state) { changeBench(state, QStringLiteral("table")); }
void BM_BoardChangeStall(benchmark::State& state) { changeBench(state, QStringLiteral("board")); }

void BM_WholeWindowPaint(benchmark::State& state)
{
    Bench b(QStringLiteral("table"));
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        b.window->repaint();
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
}

} // namespace

BENCHMARK(BM_TableChangeStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_BoardChangeStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WholeWindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

int main(int argc, char** argv) { return benchsupport::run(argc, argv); }
