/*
 * Builds complete guide sessions over a simulated desktop, with a temporary folder standing as the
 * home folder. One rig wires launcher, warm agent, screen and driver together in make(), which has
 * to run before state() is used, and lets real processes run while waitFor turns the event loop.
 * The other borrows the first one's scene, folders and log but has its own agent, screen and
 * driver on a manual clock; there ask() comes first, then stream() as often as needed, then end().
 * The parts meet through callbacks and raw pointers into the rig, so the rig must stay in place
 * and outlive them.
 */
#pragma once
// Guide sessions for the tests over a simulated desktop: one through the real stand-in engine
// and the scripted fake claude, and one whose run the test plays by hand on a manual clock.
#include "base/agents/engine_launcher.h"
#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/guide/guide_driver.h"
#include "base/guide/guide_models.h"
#include "base/guide/guide_screen.h"
#include "base/guide/screen_picture.h"
#include "guide_scenes.h"
#include "platform/defaults.h"
#include "support/test_paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>

namespace guidesession {

using namespace guidetest;

// A file that can't be opened reads as empty, so a caller can't tell a missing file from an empty
// one.
inline QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline QJsonArray reportsDesk()
{
    return {app("com.example.reports", "Reports",
                {window("Reports", frame(100, 100, 600, 400),
                        {el("AXSearchField", frame(120, 120, 200, 24), {{"description", "Search reports"}}),
                         el("AXButton", frame(120, 160, 80, 30), {{"title", "Open"}})})},
                {{"front", true}})};
}

// The order of the members matters: the defaults' path needs `dir`, and destruction runs
// backwards, so the driver goes before the screen and agent it points to, and all of them before
// the scene and the folder.
struct SessionRig {
    QTemporaryDir dir;
    Scene scene;
    platform::Defaults defaults{QStringLiteral("test"), dir.filePath("defaults.json")};
    QStringList log;
    QString script = QStringLiteral("guide");
    std::optional<QString> root = support::engineRoot();
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<WarmAgent> warm;
    std::unique_ptr<Guide::GuideScreen> screen;
    std::unique_ptr<Guide::GuideDriver> driver;

    QString home() const { return dir.path() + "/home"; }
    QString dataHome() const { return home() + "/.zephle"; }
    QString temp() const { return dir.path() + "/tmp"; }
    QString gate() const { return dir.path() + "/gate"; }
    QString runDir(const QString& id) const { return dataHome() + "/agents/guide/runs/" + id; }

    explicit SessionRig(const QJsonArray& apps = reportsDesk()) : scene(apps)
    {
        QDir().mkpath(home() + "/.local/bin");
        QDir().mkpath(dataHome() + "/agents");
        QDir().mkpath(temp());
        QFile::setPermissions(temp(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The copy is named "claude" because both claudePath and the PATH set in env() look for it
        // under that name.
        QFile::copy(support::fixture("/fake_claude/fake_claude"), home() + "/.local/bin/claude");
        QFile::setPermissions(home() + "/.local/bin/claude", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ~SessionRig()
    {
        // A reading asked for in the test (the read-ahead of `start`) runs on the pool over the
        // scene's desktop: it ends before the desktop goes, however late a busy machine ran it.
        QThreadPool::globalInstance()->waitForDone(10000);
        driver.reset();
        // The agent is null when make() was never called, as in the rig that ReplayRig holds.
        if (warm)
            warm->release(500);
        // This list belongs to no rig, so what one test left in it would still be there for the
        // next.
        Enhance::missing().clear();
    }

    QProcessEnvironment env() const
    {
        QProcessEnvironment e;
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        // The machine's own environment is passed on without the settings that would steer the
        // engine or the fake, so a developer's shell can't change a test's outcome. The inserts
        // below come after the loop because they replace HOME and PATH.
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_") && k != "CLAUDE_CONFIG_DIR")
                e.insert(k, sys.value(k));
        e.insert("HOME", home());
        e.insert("ZEPHLE_HOME", dataHome());
        // The home's bin folder comes first, so a "claude" installed in /usr/bin is not the one
        // found.
        e.insert("PATH", home() + "/.local/bin:/usr/bin:/bin");
        // `script` is read at each call of env(), so a test picks another script by setting the
        // field before the launch.
        e.insert("FAKE_CLAUDE_SCRIPT", support::fixture("/fake_claude/scripts/") + script);
        e.insert("FAKE_CLAUDE_GATE", gate());
        e.insert("FAKE_CLAUDE_ARGS", dir.path() + "/claude-args");
        return e;
    }

    Guide::GuideDriver& make(bool warmToo = true)
    {
        EngineLauncher::Deps ld;
        ld.root = root;
        ld.environment = [this] { return env(); };
        ld.claudePath = [this] { return std::optional<QString>(home() + "/.local/bin/claude"); };
        ld.tempFolder = [this] { return std::optional<QString>(temp()); };
        ld.log = [this](const QString& line) { log << line; };
        launcher = std::make_unique<EngineLauncher>(ld);

        WarmAgent::Deps wd;
        // With `warmToo` false the agent is given no engine root while the launcher keeps its own,
        // so coldLaunch below can still start the engine.
        wd.root = [this, warmToo]() -> std::optional<QString> { return warmToo ? root : std::nullopt; };
        wd.environment = [this] { return env(); };
        wd.picked = [this] { return std::optional<QString>(Guide::runModel(Guide::picked(defaults))); };
        wd.tempFolder = [this] { return std::optional<QString>(temp()); };
        wd.log = [this](const QString& line) { log << line; };
        wd.coldLaunch = [this](const QStringList& args, const QStringList& temps, WarmAgent::Started started) {
            launcher->launch(args, temps, std::move(started));
        };
        // Runs are read from the folder that env() hands the engine as ZEPHLE_HOME; the two must
        // stay the same or a started run would not be found.
        wd.readRun
            = [this](const QString& agent, const QString& id) { return RunState::readIn(dataHome(), agent, id); };
        warm = std::make_unique<WarmAgent>(QStringLiteral("guide"), wd);

        Guide::GuideScreen::Deps sd;
        sd.desktop = scene.desktop.get();
        sd.defaults = &defaults;
        sd.log = [this](const QString& line) { log << line; };
        screen = std::make_unique<Guide::GuideScreen>(sd);

        Guide::GuideDriver::Deps d;
        d.screen = screen.get();
        // The picture comes from the simulated desktop's capture, but the display is fixed at 1440
        // by 900 whatever the scene holds. The default window, which ends at x 700 and y 500, lies
        // well inside it.
        d.snap
            = [this](const platform::AxRect& area, int width, std::function<void(Guide::GuideDriver::Picture)> done) {
                  Guide::PictureDeps p;
                  p.capture = &scene.desktop->capture();
                  p.displays = {platform::AxRect{0, 0, 1440, 900}};
                  p.log = [this](const QString& line) { log << line; };
                  p.folder = [this] { return std::optional<QString>(temp()); };
                  Guide::snap(p, area, width, std::move(done));
              };
        d.warm = warm.get();
        d.home = dataHome();
        d.picked = [this] { return Guide::picked(defaults); };
        d.log = [this](const QString& line) { log << line; };
        d.appName = QStringLiteral("Zephle");
        driver = std::make_unique<Guide::GuideDriver>(d);
        driver->setDryRun(true);
        return *driver;
    }

    // Each look launches the engine and the fake claude: on a loaded machine a step can take
    // many seconds, and the wait ends as soon as it holds.
    bool waitFor(const std::function<bool()>& done, int ms = 60000)
    {
        // The limit is in real time, since real processes are being waited for. The condition is
        // tested before the clock, so one that already holds returns true without running any
        // events.
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // An advance of 0 leaves the simulated time where it is, so a long wait uses up none
            // of a reading's budget.
            scene.sim->advance(0);
        }
        return true;
    }
    bool logged(const QString& text) const
    {
        return std::any_of(log.begin(), log.end(), [&](const QString& l) { return l.contains(text); });
    }
    // Creates the empty gate file; the temporary QFile closes it again at the end of the
    // statement.
    void open() { QFile(gate()).open(QIODevice::WriteOnly); }
    GuideState& state() const { return *driver->state(); }
    // The arguments are split at NUL characters, so spaces and line breaks inside one survive.
    // With no file yet the result is a list holding one empty string, not an empty list.
    QStringList claudeArgs() const { return QString::fromUtf8(readFile(dir.path() + "/claude-args")).split(QChar(0)); }
};

// A session whose run the test plays by hand on a manual clock: the launch is answered with a
// run id of the test's, and the test writes the run folder.
struct ReplayRig {
    // Declared first so that the scene, folders and log outlive the agent, screen and driver
    // below. Its own make() is not called, so its driver stays null: use this struct's state(),
    // not rig.state().
    SessionRig rig;
    foundation::ManualClock clock;
    foundation::ManualScheduler scheduler{clock};
    QString id = QStringLiteral("20261216-101500");
    bool starts = true; // whether the engine names a run
    QStringList launched;
    QList<std::pair<QString, QString>> spoken;
    std::unique_ptr<WarmAgent> warm;
    std::unique_ptr<Guide::GuideScreen> screen;
    std::unique_ptr<Guide::GuideDriver> driver;
    QFile events;
    QString dir() const { return rig.runDir(id); }

    ReplayRig()
    {
        WarmAgent::Deps wd;
        wd.root = [] { return std::optional<QString>(); };
        wd.environment = [] { return QProcessEnvironment(); };
        wd.picked = [] { return std::optional<QString>(); };
        wd.tempFolder = [this] { return std::optional<QString>(rig.temp()); };
        wd.log = [this](const QString& line) { rig.log << line; };
        // The answer is given inside the call itself, with the arguments stored first. With
        // `starts` false it is an empty id, the case of an engine that names no run.
        wd.coldLaunch = [this](const QStringList& args, const QStringList&, WarmAgent::Started started) {
            launched = args;
            started(starts ? std::optional<QString>(id) : std::nullopt);
        };
        wd.readRun
            = [this](const QString& agent, const QString& run) { return RunState::readIn(rig.dataHome(), agent, run); };
        // Agent and driver share one clock and one scheduler, so a single advance moves both in
        // step.
        wd.clock = &clock;
        wd.scheduler = &scheduler;
        warm = std::make_unique<WarmAgent>(QStringLiteral("guide"), wd);

        Guide::GuideScreen::Deps sd;
        sd.desktop = rig.scene.desktop.get();
        sd.defaults = &rig.defaults;
        screen = std::make_unique<Guide::GuideScreen>(sd);
        Guide::GuideDriver::Deps d;
        d.screen = screen.get();
        // Answers at once with no picture, so these sessions go on without one.
        d.snap = [](const platform::AxRect&, int, std::function<void(Guide::GuideDriver::Picture)> done) {
            done(std::nullopt);
        };
        d.warm = warm.get();
        d.home = rig.dataHome();
        d.picked = [this] { return Guide::picked(rig.defaults); };
        d.clock = &clock;
        d.scheduler = &scheduler;
        d.log = [this](const QString& line) { rig.log << line; };
        d.appName = QStringLiteral("Zephle");
        d.askWithVoice = [] { return true; };
        d.speak = [this](const QString& text, const QString& voice) { spoken.append({text, voice}); };
        driver = std::make_unique<Guide::GuideDriver>(d);
        driver->setDryRun(true);
    }
    GuideState& state() const { return *driver->state(); }

    // The goal goes in; true once the run is started and its folder says "working".
    bool ask(const QString& goal, bool readAhead = false)
    {
        driver->start();
        // With `readAhead` the goal waits until the reading begun by start() has arrived;
        // otherwise begin() may come before it.
        if (readAhead && !rig.waitFor([&] { return driver->pre().has_value(); }))
            return false;
        state().goal = goal;
        driver->begin();
        // `launched` is filled by coldLaunch. This wait is in real time although the session's
        // clock is manual, because readings run on the thread pool.
        if (!rig.waitFor([&] { return !launched.isEmpty(); }))
            return false;
        scheduler.advance(0);
        QDir().mkpath(dir());
        write("status", "working");
        events.setFileName(dir() + "/events.jsonl");
        // The id is compared first, so when no run was named the events file is never opened and
        // ask() returns false.
        return state().runID == id && events.open(QIODevice::WriteOnly);
    }
    void write(const QString& name, const QByteArray& bytes) const
    {
        QFile f(dir() + u'/' + name);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(bytes);
    }
    // Needs the file that ask() opened. The flush puts the bytes on disk before time moves, so a
    // reader woken by the advance sees them. Nothing is added to them: line ends are the test's to
    // write, and a line may be sent in pieces.
    void stream(const QByteArray& bytes)
    {
        events.write(bytes);
        events.flush();
        scheduler.advance(40);
    }
    void end(const QByteArray& result)
    {
        // The result is written before the status, so whoever sees "done" finds the result already
        // there.
        write("result.md", result);
        write("status", "done");
        scheduler.advance(100);
    }
};

} // namespace guidesession
