// The guide's whole-screen reading against real apps on a real accessibility bus: a desktop of
// four ordinary windows (Chromium showing the tests' <textarea> chat page, mousepad, gedit and the
// tests' Qt chat app), each in turn in front with the other three behind, and Chromium alone
// showing a page of 5000 buttons. Per case: the reading's time, the controls it gave, how many of
// them lie off the screen or outside their window, and whether it stopped early. Run under an X server with a window manager:
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1;
//       build/benchmarks/bench_guide_apps_bench --benchmark_repetitions=5'
// The pages are found in the checkout the build was configured from (or at $ZEPHLE_CHAT_PAGES).
#include "atspi_bench_session.h"
#include "base/guide/screen_reader.h"
#include "bench_fixtures.h"
#include "platform/facilities.h"
#include "platform/linux/x11/x11_connection.h"

#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QUrl>

#include <benchmark/benchmark.h>

namespace {

using benchsupport::spinUntil;

const platform::AxRect shown{0, 0, 1280, 800};

QString chatPages()
{
    return qEnvironmentVariable("ZEPHLE_CHAT_PAGES", benchsupport::fixturesDir() + QStringLiteral("/chat_pages"));
}

// One real app started as from a terminal, in a home of its own.
struct RealApp {
    QString name;
    QProcess p;

    RealApp(const QString& label, const QString& program, const QStringList& args, const QString& home) : name(label)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home);
        env.insert("GSETTINGS_BACKEND", "memory");
        env.insert("ACCESSIBILITY_ENABLED", "1");
        env.insert("NO_AT_BRIDGE", "0");
        p.setProcessEnvironment(env);
        const QString path = QStandardPaths::findExecutable(program);
        if (!path.isEmpty())
            p.start(path, args);
    }
    ~RealApp()
    {
        p.kill();
        p.waitForFinished(3000);
    }
};

QStringList chromiumArgs(const QString& home, const QString& page, const QString& at, const QString& size)
{
    return {"--no-sandbox",
            "--user-data-dir=" + home + "/chromium",
            "--no-first-run",
            "--no-default-browser-check",
            "--disable-gpu",
            "--ozone-platform=x11",
            "--force-renderer-accessibility",
            "--password-store=basic",
            "--window-position=" + at,
            "--window-size=" + size,
            "--app=" + QUrl::fromLocalFile(page).toString()};
}

// The buses with the tests' Qt chat app, and the other apps beside it, each with a window read
// through the accessibility bus.
struct Scene {
    benchsupport::AtspiBench bench{{"--caption", "Chat Peer", "--frame", "660,360,600,420"}};
    QTemporaryDir home;
    std::vector<std::unique_ptr<RealApp>> apps;
    std::unique_ptr<platform::Desktop> desktop;
    QString problem;

    Scene()
    {
        problem = bench.problem;
        if (!problem.isEmpty())
            return;
        QFile(home.filePath("notes.txt")).open(QIODevice::WriteOnly);
        platform::DesktopServices services = platform::DesktopServices::linuxSession();
        services.accessibility = bench.ax;
        desktop = std::make_unique<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                                      platform::Folders::fromEnvironment(), services);
    }
    RealApp* start(const QString& label, const QString& program, const QStringList& args)
    {
        auto app = std::make_unique<RealApp>(label, program, args, home.path());
        const platform::AxElement root = bench.ax->application(app->p.processId());
        if (app->p.state() == QProcess::NotRunning
            || !spinUntil([&] { return bench.ax->attribute(root, "AXFocusedWindow").ok(); }, 30000)) {
            problem = label + " did not show a window on the accessibility bus";
            return nullptr;
        }
        apps.push_back(std::move(app));
        return apps.back().get();
    }
    // Brings the app's window to the front, as a taskbar does, and waits until it is.
    bool front(qint64 pid)
    {
        platform::lnx::X11Connection* x = platform::lnx::X11Connection::shared();
        if (!x)
            return false;
        const auto active = [&] {
            const QList<quint32> a = x->windows(x->root(), "_NET_ACTIVE_WINDOW");
            return a.isEmpty() ? 0 : x->pidOf(a.first());
        };
        for (quint32 w : x->windows(x->root(), "_NET_CLIENT_LIST"))
            if (x->pidOf(w) == pid) {
                x->sendClientMessage(w, "_NET_ACTIVE_WINDOW", {2, 0, 0});
                x->flush();
            }
        // And the app hears of it: GTK and Qt call its window active on the bus; Chromium never
        // does, but gives the keyboard's focus to its page (or a control in it) once its window
        // has X's focus.
        const auto heard = [&] {
            const platform::AxElement app = bench.ax->application(pid);
            const platform::AxResult w = bench.ax->attribute(app, "AXFocusedWindow");
            const platform::AxResult m = w.get<platform::AxElement>()
                                             ? bench.ax->attribute(*w.get<platform::AxElement>(), "AXMain")
                                             : platform::AxResult{};
            if (m.get<bool>() && *m.get<bool>())
                return true;
            const platform::AxResult f = bench.ax->attribute(app, "AXFocusedUIElement");
            const platform::AxResult focused = f.get<platform::AxElement>()
                                                   ? bench.ax->attribute(*f.get<platform::AxElement>(), "AXFocused")
                                                   : platform::AxResult{};
            return focused.get<bool>() && *focused.get<bool>();
        };
        return spinUntil([&] { return active() == pid; }, 10000) && spinUntil(heard, 10000);
    }
    Guide::ScreenReading read(qint64 pid) const
    {
        Guide::ScreenSources s;
        s.ax = bench.ax.get();
        s.windows = &desktop->windowList();
        s.workspace = &desktop->workspace();
        s.selfPid = QCoreApplication::applicationPid();
        s.log = [](const QString&) {};
        Guide::ScreenRequest req;
        req.pid = pid;
        req.shown = shown;
        return Guide::readScreen(s, req);
    }
};

void report(benchmark::State& state, const Guide::ScreenReading& r)
{
    state.counters["controls"] = double(r.found.size());
    state.counters["cut_short"] = r.cutShort.isEmpty() ? 0 : 1;
    // Controls listed with a frame off the screen or outside the window read: none is right.
    int off = 0;
    for (const GuideControl& c : r.found) {
        const bool front = !c.window && c.role != QLatin1String("dockitem") && c.role != QLatin1String("menuextra");
        off += !c.frame.intersects(shown) || (front && r.window && !r.window->intersects(c.frame)) ? 1 : 0;
    }
    state.counters["off_screen"] = off;
}

std::unique_ptr<Scene>& desktopScene()
{
    static std::unique_ptr<Scene> s;
    return s;
}

void fourWindows(benchmark::State& state)
{
    std::unique_ptr<Scene>& scene = desktopScene();
    if (!scene) {
        scene = std::make_unique<Scene>();
        const QString home = scene->home.path();
        if (scene->problem.isEmpty())
            scene->start("Chromium", "chromium",
                         chromiumArgs(home, chatPages() + "/textarea.html", "20,20", "760,560"));
        if (scene->problem.isEmpty())
            scene->start("mousepad", "mousepad", {"--disable-server", home + "/notes.txt"});
        if (scene->problem.isEmpty())
            scene->start("gedit", "gedit", {"--standalone", home + "/notes.txt"});
    }
    if (!scene->problem.isEmpty()) {
        state.SkipWithError(qPrintable(scene->problem));
        return;
    }
    const int which = int(state.range(0));
    const qint64 pid = which == 0 ? scene->bench.peer.processId() : scene->apps[which - 1]->p.processId();
    state.SetLabel(which == 0 ? "Qt chat app in front" : (scene->apps[which - 1]->name + " in front").toStdString());
    if (!scene->front(pid)) {
        state.SkipWithError("the app did not come to the front");
        return;
    }
    Guide::ScreenReading r;
    for (auto _ : state)
        r = scene->read(pid);
    report(state, r);
}
BENCHMARK(fourWindows)->ArgName("front")->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(5);

void manyButtons(benchmark::State& state)
{
    desktopScene().reset();
    Scene scene;
    if (!scene.problem.isEmpty()) {
        state.SkipWithError(qPrintable(scene.problem));
        return;
    }
    QString html = "<!doctype html><html><head><title>Buttons</title></head><body>";
    for (int i = 1; i <= 5000; ++i)
        html += QStringLiteral("<button>Button %1</button>").arg(i);
    html += "</body></html>";
    const QString page = scene.home.filePath("buttons.html");
    QFile f(page);
    f.open(QIODevice::WriteOnly);
    f.write(html.toUtf8());
    f.close();
    RealApp* chromium = scene.start("Chromium", "chromium", chromiumArgs(scene.home.path(), page, "0,0", "1280,800"));
    if (!chromium || !scene.front(chromium->p.processId())) {
        state.SkipWithError(qPrintable(scene.problem.isEmpty() ? "Chromium did not come to the front" : scene.problem));
        return;
    }
    // The page's buttons are on the bus once the document has children; a reading that never
    // gets there says why it stopped.
    Guide::ScreenReading first;
    if (!spinUntil([&] { return (first = scene.read(chromium->p.processId())).found.size() > 100; }, 30000)) {
        state.SkipWithError(
            qPrintable(QStringLiteral("the page's buttons never showed (%1 controls, stopped by %2)")
                           .arg(first.found.size())
                           .arg(first.cutShort.isEmpty() ? QStringLiteral("nothing") : first.cutShort)));
        return;
    }
    Guide::ScreenReading r;
    for (auto _ : state)
        r = scene.read(chromium->p.processId());
    report(state, r);
}
BENCHMARK(manyButtons)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    desktopScene().reset();
    return 0;
}
