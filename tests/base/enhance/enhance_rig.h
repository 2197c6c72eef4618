/*
 * Joins the launcher, the warm agent and the model through callbacks that read the rig's own
 * members, so a test drives them together and sees the result in files and in one shared log.
 * Processes run in real time while the run watch goes by a manual clock; pump() moves both along.
 * Both ways of starting the engine use the same root, so launches() reports them alike. The model
 * borrows the warm agent and the warm agent calls the launcher, which is why they are built in one
 * order and taken down in the other.
 */
#pragma once
// A prompt enhancer over the real engine program and the scripted fake claude: a throwaway
// user and data home, a private temporary folder, the warm enhance process and the common
// launcher as the app makes them, and an Enhance model over them whose run watch goes by a
// manual clock (so the five-minute limit passes at once). The engine is started through a
// recording wrapper, so a test reads every command line the engine received.
#include "base/agents/engine_launcher.h"
#include "base/agents/warm_agent.h"
#include "base/enhance/enhance_history.h"
#include "base/enhance/enhance_model.h"
#include "base/enhance/enhance_models.h"
#include "base/foundation/clock.h"
#include "base/shell/zephle.h"
#include "platform/defaults.h"
#include "platform/desktop.h"
#include "support/files.h"
#include "support/pictures.h"
#include "support/qt_printers.h"
#include "support/scoped_variable.h"
#include "support/test_paths.h"

#include "base/agents/agent_test_support.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace enhancetest {

// A limit in real time for waiting on real processes; the manual clock has no part in it.
constexpr int waitMs = 30000;

// A small real picture of one colour.
inline QByteArray picture(int w, int h, QColor colour) { return support::colourPng(w, h, colour); }

struct EnhanceRig {
    // Must stay the first member: the paths below are built from it in order of declaration, and
    // its folder is removed last, after everything that uses it.
    QTemporaryDir dir;
    QString home = dir.path() + "/home";
    QString dataHome = home + "/.zephle";
    QString temp = dir.path() + "/tmp";
    QString argv = dir.path() + "/argv";
    QString script = dir.path() + "/script";
    QString wrapper = dir.path() + "/root";
    std::optional<QString> root = wrapper;
    // The callbacks read this at each call, so a test can change it after the rig is built and
    // later launches see the change.
    QProcessEnvironment env;
    QStringList logs;

    // Begins at the real time and from then on moves only when the scheduler is advanced.
    foundation::ManualClock clock{QDateTime::currentMSecsSinceEpoch()};
    foundation::ManualScheduler scheduler{clock};
    std::unique_ptr<EngineLauncher> launcher;
    std::unique_ptr<WarmAgent> warm;
    std::unique_ptr<EnhanceModel> model;
    support::ScopedVariable fakeModel{"ZEPHLE_FAKE_MODEL", std::nullopt};
    support::ScopedVariable fakeFallback{"ZEPHLE_FAKE_FALLBACK", std::nullopt};

    // Without an engine, the root names a folder where there is none.
    explicit EnhanceRig(const QByteArray& scriptText, bool engine = true)
    {
        if (!engine)
            root = dir.path() + "/nowhere";
        // The saved model choice and the list of missing models belong to the whole process, not
        // to a rig. Left alone, an earlier test's values could change the arguments this one sees.
        platform::Desktop::current().standardDefaults().remove(QStringLiteral("enhance.model"));
        Enhance::missing().clear();
        QDir().mkpath(home + "/.local/bin");
        QDir().mkpath(dataHome + "/agents");
        QDir().mkpath(argv);
        QDir().mkpath(temp);
        QFile::setPermissions(temp, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString claude = home + "/.local/bin/claude";
        // The copy goes into the folder that comes first in the search path set below, so the name
        // claude finds the fake and not an installed one.
        QFile::copy(support::fixture("/fake_claude/fake_claude"), claude);
        QFile::setPermissions(claude, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        agenttest::write(script, scriptText);
        // Each launch's arguments, NUL-terminated, in a file named by its start time.
        agenttest::write(wrapper + "/bin/zephle", "#!/bin/sh\n"
                                                  "f=\"$ENHANCE_ARGV/$(date +%s%N)-$$\"\n"
                                                  ": > \"$f.part\"\n"
                                                  "for a in \"$@\"; do printf '%s\\0' \"$a\" >> \"$f.part\"; done\n"
                                                  "mv \"$f.part\" \"$f.args\"\n"
                                                  "exec \"$ENHANCE_ENGINE\" \"$@\"\n");
        // The script ends with exec, so the engine takes over the shell's process and its exit
        // status and output reach the caller unchanged.
        QFile::setPermissions(wrapper + "/bin/zephle", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment base;
        const QProcessEnvironment sys = QProcessEnvironment::systemEnvironment();
        // Settings of the machine running the tests are left out here, so they can't steer the
        // engine or the fake. The test's own values are inserted after the loop and replace any
        // copied ones, HOME above all.
        for (const QString& k : sys.keys())
            if (!k.startsWith("ZEPHLE_") && !k.startsWith("FAKE_CLAUDE"))
                base.insert(k, sys.value(k));
        base.insert("HOME", home);
        base.insert("FAKE_CLAUDE_SCRIPT", script);
        base.insert("ENHANCE_ARGV", argv);
        base.insert("ENHANCE_ENGINE", support::engineRoot("/bin/zephle"));
        env = Zephle::engineEnvFrom(base, home + QStringLiteral("/.local/bin:/usr/bin:/bin"), dataHome);

        EngineLauncher::Deps l;
        // The launcher gets the root as it is now, while the warm agent asks for it through a
        // callback. Changing root later reaches only the warm agent.
        l.root = root;
        l.environment = [this] { return env; };
        l.claudePath = [] { return std::optional<QString>(); };
        l.tempFolder = [this] { return std::optional<QString>(temp); };
        l.log = [this](const QString& line) { logs << line; };
        launcher = std::make_unique<EngineLauncher>(std::move(l));

        WarmAgent::Deps w;
        w.root = [this] { return root; };
        w.environment = [this] { return env; };
        // Asked at call time, so a model picked after the rig was built is the one used.
        w.picked = [] { return std::optional<QString>(Enhance::picked().arg); };
        w.tempFolder = [this] { return std::optional<QString>(temp); };
        w.log = [this](const QString& line) { logs << line; };
        // Cold starts go through the rig's launcher and so through the recording wrapper too.
        w.coldLaunch = [this](const QStringList& args, const QStringList& temps, WarmAgent::Started started) {
            launcher->launch(args, temps, std::move(started));
        };
        w.readRun = [this](const QString& agent, const QString& id) { return RunState::readIn(dataHome, agent, id); };
        warm = std::make_unique<WarmAgent>("enhance", std::move(w));

        EnhanceModel::Deps m;
        // A plain pointer that the model doesn't own, so the warm agent has to outlive it.
        m.warm = warm.get();
        // Only the watch gets the manual clock and scheduler. It never times out unless a test
        // advances them, for example with pump().
        m.watch = [this](const QString& agent, const QString& id, RunState::Done done) {
            RunState::Deps d;
            d.home = dataHome;
            d.clock = &clock;
            d.scheduler = &scheduler;
            RunState::watch(d, agent, id, std::move(done));
        };
        m.save = [this](EnhanceModel& mm, bool sent) { EnhanceHistory::save(historyDeps(), mm, sent); };
        m.log = [this](const QString& line) { logs << line; };
        m.clock = &clock;
        model = std::make_unique<EnhanceModel>(std::move(m));
    }

    ~EnhanceRig()
    {
        // The reverse of the building order, so nobody is left holding a dead pointer or callback.
        // The processes are dealt with next, while their folder still exists.
        model.reset();
        warm.reset();
        launcher.reset();
        agenttest::killProcessesOf(dataHome);
        Enhance::missing().clear();
    }

    EnhanceHistory::Deps historyDeps()
    {
        EnhanceHistory::Deps d;
        d.home = dataHome;
        d.clock = &clock;
        d.log = [this](const QString& line) { logs << line; };
        return d;
    }

    // Turns the real event loop, moving the watch's clock on by 0.1 s a turn, until `done`.
    bool pump(const std::function<bool()>& done, qint64 stepMs = 100)
    {
        // Time moves by one step for each check, whatever the real time between them, so five
        // minutes take 3000 checks at 100 ms. Returns false if done() still fails after the real
        // limit.
        return QTest::qWaitFor(
            [&] {
                scheduler.advance(stepMs);
                return done();
            },
            waitMs);
    }

    bool prepareWarm()
    {
        // Waits without moving the manual clock, so getting ready uses up none of a run's time.
        warm->prepare();
        return QTest::qWaitFor([&] { return warm->ready(); }, waitMs);
    }

    // Every command line the engine was started with, in the order they came.
    QList<QStringList> launches() const
    {
        QList<QStringList> out;
        // Names begin with the start time in nanoseconds, so sorting by name gives the order of
        // the launches. The wrapper writes to a .part file and renames it when complete, so a half
        // written record is never listed.
        for (const QString& f : QDir(argv).entryList({"*.args"}, QDir::Files, QDir::Name)) {
            QFile file(argv + "/" + f);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            QStringList args;
            const QByteArray bytes = file.readAll();
            qsizetype at = 0;
            // Each argument ends with a NUL, which keeps empty ones: a, NUL, NUL, b, NUL gives
            // "a", "" and "b". Splitting at blanks or line ends would break arguments that contain
            // them.
            for (qsizetype nul = bytes.indexOf('\0'); nul >= 0; nul = bytes.indexOf('\0', at)) {
                args << QString::fromUtf8(bytes.mid(at, nul - at));
                at = nul + 1;
            }
            out << args;
        }
        return out;
    }

    QStringList runIds() const
    {
        // Sorted by name; empty when no run has made the folder yet.
        return QDir(dataHome + "/agents/enhance/runs").entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    }
    QString runFile(const QString& id, const QString& name) const
    {
        return QString::fromUtf8(support::readAll(dataHome + "/agents/enhance/runs/" + id + "/" + name));
    }
    // Hidden and special files count as well, so a test for leftovers can't miss them. Folders
    // aren't listed.
    QStringList temps() const { return QDir(temp).entryList(QDir::Files | QDir::Hidden | QDir::System); }

    int logged(const QString& part) const
    {
        // Counts lines, not occurrences, over what the launcher, the warm agent, the model and the
        // history wrote.
        int n = 0;
        for (const QString& l : logs)
            n += l.contains(part) ? 1 : 0;
        return n;
    }
};

} // namespace enhancetest
