// What the history window costs the GUI thread with 150 sessions of 400 turns each, listed and
// read by the real engine from generated transcripts: the longest stretch the event loop
// cannot turn while the window switches to another session (the selection, the engine's
// answer of 400 turns decoded and the columns redrawn), and the work of one keystroke in the
// sessions search and in the find bar, each redrawn. A frame at 60 Hz is 16.7 ms. "Redrawn" is
// the paint Qt does for what changed (the counter "paints" shows the turn list was painted);
// one paint of the whole window, as after an expose, is measured on its own.
// Run: QT_QPA_PLATFORM=offscreen build/benchmarks/bench_history_window_bench --benchmark_repetitions=5
//      --benchmark_report_aggregates_only=true
// (ZEPHLE_BENCH_DIR picks the folder the transcripts are generated in; the system temp folder
// else. ZEPHLE_ENGINE is the engine program, build/bundle/Resources/zephle/bin/zephle by default.)
#include "base/foundation/clock.h"
#include "base/history/history_model.h"
#include "bench_support.h"
#include "gui/history/find_bar.h"
#include "gui/history/history_view.h"
#include "gui/history/sessions_sidebar.h"
#include "gui/history/turn_list_column.h"
#include "platform/defaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

namespace {

constexpr int kSessions = 150;
constexpr int kTurns = 400;

QString engineProgram()
{
    const QString set = qEnvironmentVariable("ZEPHLE_ENGINE");
    if (!set.isEmpty())
        return set;
    return QCoreApplication::applicationDirPath() + "/../bundle/Resources/zephle/bin/zephle";
}

// Transcripts in Claude Code's shape: a prompt, a tool call and its result, and the answer.
void writeSessions(const QString& config)
{
    const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-60);
    for (int s = 0; s < kSessions; ++s) {
        const QString cwd = QStringLiteral("/home/ann/project%1").arg(s % 12);
        const QString folder = QString(cwd).replace('/', '-');
        QDir().mkpath(config + "/projects/" + folder);
        const QString id = QStringLiteral("%1-0000-4000-8000-000000000000").arg(s, 8, 10, QLatin1Char('0'));
        QByteArray out;
        out.reserve(kTurns * 1400);
        for (int t = 0; t < kTurns; ++t) {
            const QByteArray at = start.addSecs(s * 20000 + t * 30).toString("yyyy-MM-ddTHH:mm:ss.zzzZ").toUtf8();
            const QByteArray u = QStringLiteral("%1-%2").arg(s).arg(t).toUtf8();
            const QByteArray head = R"({"isSidechain":false,"cwd":")" + cwd.toUtf8() + R"(","sessionId":")"
                                    + id.toUtf8() + R"(","timestamp":")" + at + R"(",)";
            out += head + R"("type":"user","uuid":"p)" + u + R"(","message":{"role":"user","content":"Turn )" + u
                   + R"( of the session: look at the parser, the cache and the tests once more, then report"}})" + "\n";
            out += head + R"("type":"assistant","uuid":"a)" + u + R"(","requestId":"r)" + u + R"(","message":{"id":"m)"
                   + u + R"(","role":"assistant","content":[{"type":"tool_use","id":"t)" + u
                   + R"(","name":"Read","input":{"file_path":"/etc/hosts"}}],"usage":{"input_tokens":1200,"output_tokens":300,"cache_creation_input_tokens":0,"cache_read_input_tokens":9000}}})"
                   + "\n";
            out += head + R"("type":"user","uuid":"r)" + u
                   + R"(","message":{"role":"user","content":[{"type":"tool_result","tool_use_id":"t)" + u
                   + R"(","content":"127.0.0.1 localhost"}]}})" + "\n";
            out += head + R"("type":"assistant","uuid":"b)" + u + R"(","requestId":"q)" + u + R"(","message":{"id":"n)"
                   + u
                   + R"(","role":"assistant","content":[{"type":"text","text":"The parser reads the file once; the cache keeps the figures by size and time. Nothing else changed."}],"usage":{"input_tokens":1300,"output_tokens":420,"cache_creation_input_tokens":0,"cache_read_input_tokens":9100}}})"
                   + "\n";
        }
        QFile f(config + "/projects/" + folder + "/" + id + ".jsonl");
        if (f.open(QIODevice::WriteOnly))
            f.write(out);
    }
}

struct Bench {
    QTemporaryDir dir{(qEnvironmentVariable("ZEPHLE_BENCH_DIR").isEmpty() ? QDir::tempPath()
                                                                          : qEnvironmentVariable("ZEPHLE_BENCH_DIR"))
                      + "/zephle-history-bench-XXXXXX"};
    platform::Defaults defaults{QStringLiteral("bench"), dir.filePath("defaults.json")};
    std::unique_ptr<HistoryModel> model;
    std::unique_ptr<HistoryView> view;
    int next = 1;
    int paints = 0; // of the turn list

    struct PaintCounter : QObject {
        int* count;
        explicit PaintCounter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } counter{&paints};

    Bench()
    {
        writeSessions(dir.filePath("claude"));
        HistoryModel::Deps d;
        d.engine = [] { return std::optional<QString>(engineProgram()); };
        const QString config = dir.filePath("claude"), home = dir.filePath("home");
        d.environment = [config, home] {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("CLAUDE_CONFIG_DIR", config);
            env.insert("ZEPHLE_HOME", home);
            return env;
        };
        d.dataFile = [home](const QString& name) { return home + "/" + name; };
        d.defaults = &defaults;
        d.clock = &foundation::Clock::system();
        model = std::make_unique<HistoryModel>(d);
        view = std::make_unique<HistoryView>(*model, HistoryView::Env());
        view->resize(HistoryView::defaultSize);
        view->show();
        model->load();
        waitTurns();
        if (auto* list = view->findChild<QAbstractItemView*>(QStringLiteral("turnList")))
            list->viewport()->installEventFilter(&counter);
    }

    // The paint of what changed, as the event loop does it.
    static void redraw()
    {
        QApplication::sendPostedEvents();
        QApplication::processEvents();
    }

    void waitTurns()
    {
        QElapsedTimer t;
        t.start();
        while ((model->loading() || model->turns().size() != kTurns) && t.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        QApplication::processEvents();
    }

    // The longest gap between the turns of a 1 ms timer while `step` runs and until `done`.
    template <class Step, class Done> double stallMs(Step step, Done done)
    {
        return benchsupport::stall(step, done, [] { redraw(); }).worstMs;
    }

    // The synchronous work of one change and the redraw it causes.
    template <class Step> double workMs(Step step)
    {
        QElapsedTimer clock;
        clock.start();
        step();
        redraw();
        return clock.nsecsElapsed() / 1e6;
    }
};

Bench& bench()
{
    static Bench* b = new Bench;
    return *b;
}

void BM_SwitchSessionStall(benchmark::State& state)
{
    Bench& b = bench();
    b.paints = 0;
    for (auto _ : state) {
        const QString id = b.model->sessions().at(b.next++ % b.model->sessions().size()).id;
        const double ms = b.stallMs(
            [&] { b.model->selectSidebar(id); },
            [&] { return b.model->selected() && b.model->selected()->id == id && b.model->turns().size() == kTurns; });
        state.SetIterationTime(ms / 1000);
    }
    state.counters["sessions"] = double(b.model->sessions().size());
    state.counters["turns"] = double(b.model->turns().size());
    state.counters["paints"] = benchmark::Counter(b.paints, benchmark::Counter::kAvgIterations);
}

void BM_WholeWindowPaint(benchmark::State& state)
{
    Bench& b = bench();
    for (auto _ : state)
        state.SetIterationTime(b.workMs([&] { b.view->repaint(); }) / 1000);
}

void BM_SearchKeystroke(benchmark::State& state)
{
    Bench& b = bench();
    QLineEdit* field = b.view->sidebar()->searchField();
    const QString word = QStringLiteral("project1");
    int at = 0;
    for (auto _ : state) {
        // Type the word a letter at a time, then clear it, over and over.
        const QString text = at % (word.size() + 1) == word.size() ? QString() : word.left(at % (word.size() + 1) + 1);
        ++at;
        state.SetIterationTime(b.workMs([&] { field->setText(text); }) / 1000);
    }
}

void BM_FindKeystroke(benchmark::State& state)
{
    Bench& b = bench();
    QLineEdit* field = b.view->middle()->findBar()->field();
    const QString word = QStringLiteral("cache");
    int at = 0;
    for (auto _ : state) {
        const QString text = at % (word.size() + 1) == word.size() ? QString() : word.left(at % (word.size() + 1) + 1);
        ++at;
        state.SetIterationTime(b.workMs([&] { field->setText(text); }) / 1000);
    }
}

BENCHMARK(BM_SwitchSessionStall)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SearchKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(45);
BENCHMARK(BM_FindKeystroke)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);
BENCHMARK(BM_WholeWindowPaint)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace

int main(int argc, char** argv) { return benchsupport::run(argc, argv); }
