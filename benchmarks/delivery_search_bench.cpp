// The paste route's search for the message box in the chat apps people run on Linux, through a
// real accessibility bus: Chromium with a <textarea> chat page, with a contenteditable composer
// and with a box below five thousand buttons (tests/fixtures/chat_pages), mousepad, gedit, Kate
// (Qt 5) and GNOME's Text Editor (GTK 4), each read by the rule for an app the user named. Per app: the search's time, and the longest our GUI thread goes between turns
// of a 5 ms timer while the search runs on the GUI thread and while it runs on a worker with its
// own bus connection, as the paste route runs it. Then whole deliveries through the paste route
// into each app while a person clicks into a window of ours, and how long each click waited
// before our GUI thread saw it: with every accessibility request of the delivery made on the GUI
// thread (the waits there turn the loop but hold back clicks and keys), and as the route makes
// them, on the search's worker. Run under an X server with a window manager:
//   xvfb-run -a -s "-screen 0 1280x800x24" sh -c 'openbox & sleep 1;
//       build/benchmarks/bench_delivery_search_bench --benchmark_repetitions=5'
// The pages are found in the checkout the build was configured from (or at $ZEPHLE_CHAT_PAGES).
#include "atspi_bench_session.h"
#include "base/paste/chat_apps.h"
#include "base/paste/message_box_finder.h"
#include "base/paste/paster.h"
#include "bench_fixtures.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "platform/keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRasterWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace {

using benchsupport::GapWatch;
using benchsupport::spinUntil;

struct AppUnderTest {
    const char* name;
    QString program;
    QStringList args;
    QString desktopId; // what the user names in chatApps.claude
};

QString chatPages()
{
    return qEnvironmentVariable("ZEPHLE_CHAT_PAGES", benchsupport::fixturesDir() + QStringLiteral("/chat_pages"));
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
        return {"Chromium textarea", "chromium", chromium("textarea.html"), "chromium"};
    case 1:
        return {"Chromium composer", "chromium", chromium("contenteditable.html"), "chromium"};
    case 2:
        return {"mousepad", "mousepad", {"--disable-server", home + "/notes.txt"}, "org.xfce.mousepad"};
    case 3:
        return {"gedit", "gedit", {"--standalone", home + "/notes.txt"}, "org.gnome.gedit"};
    case 4:
        return {"Kate (Qt 5)", "kate", {"--new", home + "/notes.txt"}, "org.kde.kate"};
    case 5:
        return {
            "Text Editor (GTK 4)", "gnome-text-editor", {"--standalone", home + "/notes.txt"}, "org.gnome.TextEditor"};
    default:
        return {"Chromium, 5000 buttons above the box", "chromium", chromium("long_chat.html"), "chromium"};
    }
}

// The buses, with the tests' peer beside them (not searched here): made at the first use and
// ended before the application object is, since their processes are ended through it.
std::unique_ptr<benchsupport::AtspiBench>& heldBuses()
{
    static std::unique_ptr<benchsupport::AtspiBench> bench;
    return bench;
}

benchsupport::AtspiBench* buses(benchmark::State& state)
{
    std::unique_ptr<benchsupport::AtspiBench>& bench = heldBuses();
    if (!bench)
        bench = std::make_unique<benchsupport::AtspiBench>(QStringList{"--caption", "idle peer"});
    if (!bench->problem.isEmpty() && !bench->ax) {
        state.SkipWithError(qPrintable(bench->problem));
        return nullptr;
    }
    return bench.get();
}

// The session's desktop, reading the accessibility of the benchmark's private bus.
std::unique_ptr<platform::Desktop> desktopOn(const benchsupport::AtspiBench& bench)
{
    platform::DesktopServices services = platform::DesktopServices::linuxSession();
    services.accessibility = bench.ax;
    return std::make_unique<platform::Desktop>(platform::Bundle::locate(QCoreApplication::applicationFilePath()),
                                               platform::Folders::fromEnvironment(), services);
}

// One app of the table, started in a home of its own, until its box shows on the bus.
struct RunningUnderTest {
    QTemporaryDir home;
    AppUnderTest app;
    QProcess p;
    std::optional<platform::AxElement> window;

    RunningUnderTest(int which, MessageBoxFinder& finder, benchmark::State& state)
        : app(appUnderTest(which, home.path()))
    {
        const QString program = QStandardPaths::findExecutable(app.program);
        if (program.isEmpty()) {
            state.SkipWithError("not installed");
            return;
        }
        QFile(home.filePath("notes.txt")).open(QIODevice::WriteOnly);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", home.path());
        env.insert("GSETTINGS_BACKEND", "memory");
        env.insert("ACCESSIBILITY_ENABLED", "1");
        p.setProcessEnvironment(env);
        p.start(program, app.args);
        const qint64 pid = p.processId();
        // The box in the window, or the one the user is in (a box among five thousand buttons).
        const bool ready = spinUntil(
            [&] {
                window = finder.focusedWindow(pid);
                const std::optional<platform::AxElement> f = finder.focusedElement(pid);
                return window && ((f && finder.isBox(*f, pid)) || finder.findPrompt(*window, pid).has_value());
            },
            30000);
        if (!ready) {
            state.SkipWithError("no box showed on the accessibility bus");
            window.reset();
        }
    }
    ~RunningUnderTest()
    {
        p.kill();
        p.waitForFinished(3000);
    }
    bool ok() const { return window.has_value(); }
    qint64 pid() const { return p.processId(); }
};

void boxSearch(benchmark::State& state)
{
    benchsupport::AtspiBench* bench = buses(state);
    if (!bench)
        return;
    MessageBoxFinder finder(*bench->ax);
    finder.setNamedByUser([](qint64) { return true; });
    RunningUnderTest run(int(state.range(0)), finder, state);
    if (!run.ok())
        return;
    const bool onWorker = state.range(1) != 0;
    state.SetLabel(QStringLiteral("%1, %2").arg(run.app.name, onWorker ? "worker" : "GUI thread").toStdString());
    const std::optional<platform::AxElement> window = run.window;
    const qint64 pid = run.pid();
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
}
BENCHMARK(boxSearch)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(10);

// A window of ours that a person clicks into, as into the dock beside the chat app: above the
// others, taking no focus (so the clicks leave the delivery's keyboard alone), and noting when
// each press reaches the GUI thread.
class ClickedWindow : public QRasterWindow {
public:
    ClickedWindow()
    {
        setFlags(Qt::X11BypassWindowManagerHint | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                 | Qt::WindowDoesNotAcceptFocus);
        setGeometry(1040, 560, 200, 200);
    }
    std::atomic<qint64> seenAtNs{0};
    std::atomic<int> presses{0};

protected:
    void mousePressEvent(QMouseEvent*) override
    {
        seenAtNs = std::chrono::steady_clock::now().time_since_epoch().count();
        ++presses;
    }
    void paintEvent(QPaintEvent*) override {}
};

// A person clicking every 15 ms from another connection to the X server, through XTest: each
// press is in the server when the round trip after it returns; its wait is the time until our
// GUI thread saw it.
class Clicker {
public:
    explicit Clicker(ClickedWindow& target) : target_(target)
    {
        c_ = xcb_connect(nullptr, nullptr);
        const xcb_setup_t* setup = xcb_get_setup(c_);
        root_ = xcb_setup_roots_iterator(setup).data->root;
    }
    ~Clicker()
    {
        stop();
        xcb_disconnect(c_);
    }
    void start()
    {
        const QPoint at = target_.geometry().center();
        xcb_test_fake_input(c_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, root_, qint16(at.x()), qint16(at.y()), 0);
        sync();
        running_ = true;
        thread_ = std::thread([this] { loop(); });
    }
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }
    // The waits of the clicks so far, in milliseconds.
    std::vector<double> waits;

private:
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }
    void loop()
    {
        using clock = std::chrono::steady_clock;
        while (running_) {
            const int before = target_.presses;
            xcb_test_fake_input(c_, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            xcb_test_fake_input(c_, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
            sync();
            const qint64 sent = clock::now().time_since_epoch().count();
            // A click is waited for until it is seen (a GUI thread held back for seconds shows).
            while (target_.presses == before && running_)
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            if (target_.presses != before)
                waits.push_back(std::max<qint64>(0, target_.seenAtNs - sent) / 1e6);
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
        }
    }
    ClickedWindow& target_;
    xcb_connection_t* c_ = nullptr;
    xcb_window_t root_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// Takes the focus out of the app's box, as a person who just searched left it: into a search
// field when one shows, else into the one the editor's Ctrl+F opens.
bool focusAway(MessageBoxFinder& finder, platform::Keys& keys, qint64 pid)
{
    const auto inField = [&] {
        const std::optional<platform::AxElement> f = finder.focusedElement(pid);
        return f && finder.text(*f, QStringLiteral("AXRole")) == QLatin1String("AXTextField");
    };
    if (inField())
        return true;
    if (const std::optional<platform::AxElement> w = finder.focusedWindow(pid))
        for (const platform::AxNode& n : finder.walk(*w, MessageBoxFinder::searchBudget))
            if (n.values.value(0).string() == QLatin1String("AXTextField") && finder.showing(n.element, pid)) {
                finder.ax().setAttribute(n.element, QStringLiteral("AXFocused"), true);
                if (spinUntil(inField, 3000))
                    return true;
            }
    keys.post({platform::MacKey::f, platform::ModifierFlag::command, true});
    keys.post({platform::MacKey::f, platform::ModifierFlag::command, false});
    return spinUntil(inField, 5000);
}

// The paste route's dependencies over the real desktop, with the app as the Claude app and the
// paste target; the log kept, notices dropped.
struct Route {
    QTemporaryDir dir;
    platform::Defaults defaults{QStringLiteral("bench"), dir.filePath("defaults.json")};
    QStringList log;
    PasteDeps deps;

    Route(platform::Desktop& desktop, const QString& desktopId)
    {
        ChatApps::claudeAppsSetting.set(defaults, {desktopId});
        PasteTargets::store(defaults, PasteTarget::claude);
        deps.desktop = &desktop;
        deps.defaults = &defaults;
        deps.clock = &foundation::Clock::system();
        deps.scheduler = &foundation::Scheduler::main();
        deps.log = [this](const QString& line) { log << line; };
        deps.notice = [](const QString&, double) {};
        deps.appName = QStringLiteral("Zephle");
    }
};

void clicksDuringDelivery(benchmark::State& state)
{
    benchsupport::AtspiBench* bench = buses(state);
    if (!bench)
        return;
    const std::unique_ptr<platform::Desktop> held = desktopOn(*bench);
    platform::Desktop& desktop = *held;
    MessageBoxFinder finder(desktop.accessibility());
    finder.setNamedByUser([](qint64) { return true; });
    RunningUnderTest run(int(state.range(0)), finder, state);
    if (!run.ok())
        return;
    const bool onWorker = state.range(1) != 0;
    state.SetLabel(QStringLiteral("%1, %2").arg(run.app.name, onWorker ? "worker" : "GUI thread").toStdString());
    if (!spinUntil([&] { return desktop.workspace().app(run.pid()).has_value(); }, 10000)) {
        state.SkipWithError("the desktop never knew the app");
        return;
    }
    Route route(desktop, run.app.desktopId);
    QStringList& log = route.log;
    PasteDeps& deps = route.deps;
    if (onWorker)
        deps.offload = foundation::poolOffload();

    ClickedWindow ours;
    ours.show();
    if (!spinUntil([&] { return ours.isExposed(); }, 10000)) {
        state.SkipWithError("our window never showed");
        return;
    }
    Clicker clicker(ours);
    int delivered = 0, deliveries = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Paster paster(deps, nullptr);
        if (!focusAway(finder, desktop.keys(), run.pid())) {
            state.SkipWithError("the focus never left the box");
            break;
        }
        log.clear();
        clicker.start();
        state.ResumeTiming();
        paster.pasteIntoClaude(QStringLiteral("words %1 ").arg(deliveries++));
        spinUntil([&] { return !paster.queue().busy(); }, 30000);
        state.PauseTiming();
        clicker.stop();
        if (log.filter(QStringLiteral("left on the clipboard")).isEmpty()
            && (log.contains(QStringLiteral("pressed Edit > Paste"))
                || log.contains(QStringLiteral("no Paste menu item, sent ⌘V"))))
            ++delivered;
        state.ResumeTiming();
    }
    std::vector<double> w = clicker.waits;
    std::sort(w.begin(), w.end());
    state.counters["clicks"] = double(w.size());
    state.counters["longest_click_wait_ms"] = w.empty() ? 0 : w.back();
    state.counters["median_click_wait_ms"] = w.empty() ? 0 : w[w.size() / 2];
    state.counters["clicks_over_50ms"] = double(std::count_if(w.begin(), w.end(), [](double x) { return x > 50; }));
    state.counters["delivered"] = delivered;
    if (delivered < deliveries)
        state.SkipWithError(
            qPrintable(QStringLiteral("%1 of %2 deliveries typed nothing\n").arg(deliveries - delivered).arg(deliveries)
                       + log.join('\n')));
}
BENCHMARK(clicksDuringDelivery)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond)->Iterations(5);

// Reading the app's focus as the route checks it before a key (its focused element, and whether
// that is the box), with the user in the box.
void focusRead(benchmark::State& state)
{
    benchsupport::AtspiBench* bench = buses(state);
    if (!bench)
        return;
    MessageBoxFinder finder(*bench->ax);
    finder.setNamedByUser([](qint64) { return true; });
    RunningUnderTest run(int(state.range(0)), finder, state);
    if (!run.ok())
        return;
    state.SetLabel(run.app.name);
    const qint64 pid = run.pid();
    finder.focusPrompt(pid);
    bool inBox = false;
    for (auto _ : state)
        inBox = finder.focusInBox(pid);
    if (!inBox)
        state.SkipWithError("the focus was not read as the box");
}
BENCHMARK(focusRead)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(10);

// From the moment a road hands the words to the paste route to the paste itself (the key, the
// Paste item pressed, or the text in at the caret), with the app in front and the user in its
// box, as after a click on the dock beside it; the route's search on its worker.
void clickToPaste(benchmark::State& state)
{
    benchsupport::AtspiBench* bench = buses(state);
    if (!bench)
        return;
    const std::unique_ptr<platform::Desktop> held = desktopOn(*bench);
    platform::Desktop& desktop = *held;
    MessageBoxFinder finder(desktop.accessibility());
    finder.setNamedByUser([](qint64) { return true; });
    RunningUnderTest run(int(state.range(0)), finder, state);
    if (!run.ok())
        return;
    state.SetLabel(run.app.name);
    const qint64 pid = run.pid();
    platform::Workspace& ws = desktop.workspace();
    if (!spinUntil([&] { return ws.app(pid).has_value(); }, 10000)) {
        state.SkipWithError("the desktop never knew the app");
        return;
    }
    Route route(desktop, run.app.desktopId);
    QStringList& log = route.log;
    PasteDeps& deps = route.deps;
    deps.offload = foundation::poolOffload();
    const QStringList pasted{QStringLiteral("pressed Edit > Paste"), QStringLiteral("no Paste menu item, sent ⌘V")};
    const auto landed = [&] {
        return std::any_of(pasted.begin(), pasted.end(), [&](const QString& l) { return log.contains(l); })
               || !log.filter(QStringLiteral("put the text in at the caret")).isEmpty();
    };
    int delivered = 0, deliveries = 0;
    std::vector<double> took;
    for (auto _ : state) {
        state.PauseTiming();
        ws.activate(*ws.app(pid));
        const bool ready = spinUntil(
            [&] {
                const std::optional<platform::RunningApp> f = ws.frontmost();
                return f && f->pid == pid && (finder.focusInBox(pid) || (finder.focusPrompt(pid), false));
            },
            10000);
        if (!ready) {
            state.SkipWithError("the user could not be put in the box");
            break;
        }
        Paster paster(deps, nullptr);
        log.clear();
        state.ResumeTiming();
        const auto from = std::chrono::steady_clock::now();
        paster.pasteIntoClaude(QStringLiteral("words %1 ").arg(deliveries++));
        QElapsedTimer cap;
        cap.start();
        while (!landed() && cap.elapsed() < 15000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count();
        state.PauseTiming();
        if (landed()) {
            ++delivered;
            took.push_back(ms);
        }
        spinUntil([&] { return !paster.queue().busy(); }, 30000);
        state.ResumeTiming();
    }
    std::sort(took.begin(), took.end());
    state.counters["median_click_to_paste_ms"] = took.empty() ? 0 : took[took.size() / 2];
    state.counters["longest_click_to_paste_ms"] = took.empty() ? 0 : took.back();
    state.counters["delivered"] = delivered;
    if (delivered < deliveries)
        state.SkipWithError(
            qPrintable(QStringLiteral("%1 of %2 deliveries did not paste\n").arg(deliveries - delivered).arg(deliveries)
                       + log.join('\n')));
}
BENCHMARK(clickToPaste)->DenseRange(0, 6)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    heldBuses().reset();
    return 0;
}
