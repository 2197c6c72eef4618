// The paste route's search for the message box in the chat apps people run on Linux, through a
// real accessibility bus: Chromium with a <textarea> chat page and with a contenteditable
// composer (tests/fixtures/chat_pages), mousepad and gedit, each read by the rule for an app
// the user named. Per app: the search's time, and the longest our GUI thread goes between turns
// of a 5 ms timer while the search runs on the GUI thread and while it runs on a worker with its
// own bus connection, as the paste route runs it. Run under an X server with a window manager:
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1; \
//       build/benchmarks/bench_delivery_search_bench --benchmark_repetitions=5'
// The pages are found in the checkout above the build folder (or at $ZEPHLE_CHAT_PAGES).
#include "atspi_bench_session.h"
#include "base/paste/message_box_finder.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::GapWatch;
using benchsupport::spinUntil;

struct AppUnderTest {
    const char* name;
    QString program;
    QStringList args;
};

QString chatPages()
{
    // build/benchmarks/ sits two levels under the checkout.
    return qEnvironmentVariable("ZEPHLE_CHAT_PAGES", QCoreApplication::applicationDirPath()
                                                         + QStringLiteral("/../../tests/fixtures/chat_pages"));
}

AppUnderTest appUnderTest(int which, const QString& home)
{
    const auto chromium = [&](const char* page) {
        return QStringList{"--no-sandbox",
                           "--user-data-dir=" + home + "/chromium",
                           "--no-first-run",
                           "--disable-gpu",
                           "--ozone-platform=x11",
                           "--force-renderer-accessibility",
                           "--window-position=40,40",
                           "--window-size=900,700",
                           "--app=" + QUrl::fromLocalFile(chatPages() + '/' + page).toString()};
    };
    switch (which) {
    case 0:
        return {"Chromium textarea", "chromium", chromium("textarea.html")};
    case 1:
        return {"Chromium composer", "chromium", chromium("contenteditable.html")};
    case 2:
        return {"mousepad", "mousepad", {"--disable-server", home + "/notes.txt"}};
    default:
        return {"gedit", "gedit", {"--standalone", home + "/notes.txt"}};
    }
}

void boxSearch(benchmark::State& state)
{
    static std::unique_ptr<benchsupport::AtspiBench> bench;
    if (!bench) // the buses, with the tests' peer beside them (not searched here)
        bench = std::make_unique<benchsupport::AtspiBench>(QStringList{"--caption", "idle peer"});
    if (!bench->problem.isEmpty() && !bench->ax) {
        state.SkipWithError(qPrintable(bench->problem));
        return;
    }
    QTemporaryDir home;
    const AppUnderTest app = appUnderTest(int(state.range(0)), home.path());
    const bool onWorker = state.range(1) != 0;
    state.SetLabel(QStringLiteral("%1, %2").arg(app.name, onWorker ? "worker" : "GUI thread").toStdString());
    const QString program = QStandardPaths::findExecutable(app.program);
    if (program.isEmpty()) {
        state.SkipWithError("not installed");
        return;
    }
    QFile(home.filePath("notes.txt")).open(QIODevice::WriteOnly);
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    env.insert("GSETTINGS_BACKEND", "memory");
    env.insert("ACCESSIBILITY_ENABLED", "1");
    p.setProcessEnvironment(env);
    p.start(program, app.args);
    MessageBoxFinder finder(*bench->ax);
    finder.setNamedByUser([](qint64) { return true; });
    const qint64 pid = p.processId();
    std::optional<platform::AxElement> window;
    const bool ready = spinUntil(
        [&] {
            window = finder.focusedWindow(pid);
            return window && finder.findPrompt(*window, pid).has_value();
        },
        30000);
    if (!ready) {
        state.SkipWithError("no box showed on the accessibility bus");
        p.kill();
        p.waitForFinished(3000);
        return;
    }
    qint64 longest = 0;
    bool found = false;
    for (auto _ : state) {
        GapWatch gaps(longest);
        if (onWorker) {
            auto done = QtConcurrent::run([&] { return finder.findPrompt(*window, pid).has_value(); });
            while (!done.isFinished())
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            found = done.result();
        } else {
            found = finder.findPrompt(*window, pid).has_value();
        }
        gaps.stop();
    }
    state.counters["longest_gui_gap_ms"] = double(longest);
    if (!found)
        state.SkipWithError("the box was not found");
    p.kill();
    p.waitForFinished(3000);
}
BENCHMARK(boxSearch)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
