/*
 * Checks how ProcWorkspace turns process folders into a table of running apps, mostly against a
 * made-up /proc in a temporary folder. A fixture test lays out processes with add(), then builds
 * the workspace, whose constructor does the first scan. What changes on disk after that shows only
 * once something scans again: refreshNow(), the background worker, or a question that is allowed
 * to scan. The parser tests hand raw environ and cgroup text straight to the static functions that
 * find an app's id. The last test reads the real /proc, with this process and a child as its
 * subjects.
 */
#include "platform/linux/proc_workspace.h"
#include "support/scoped_variable.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <unistd.h>

using platform::ActivationPolicy;
using platform::RunningApp;
using platform::lnx::ProcWorkspace;

namespace {

// A /proc look-alike: <root>/<pid>/{exe,comm,environ,cgroup,stat}, and bundles beside it.
class FakeProc : public ::testing::Test {
protected:
    // gtest builds the fixture anew for each test, so no process folder carries over. Executables
    // and bundles go beside root(), not in it, so a scan of root() meets only process folders.
    QTemporaryDir dir;
    QString root() const { return dir.path() + "/proc"; }

    // One process to lay out, filled by designated initializers. A part left unset gets no file at
    // all, which is how the tests make kernel threads and half-readable processes.
    struct Process {
        qint64 pid = 0;
        std::optional<QString> exe = {}; // the link's target; none: no link (kernel thread)
        std::optional<QByteArray> comm = {};
        QByteArrayList environ = {};
        QByteArray cgroup = {};
        // Parent 1 makes a process stand on its own; a test about helpers gives the pid of another
        // process here.
        qint64 parent = 1;
    };

    // Needs a pid with no exe link yet, since QFile::link does not replace one: kill() the old
    // process first to use its pid again. An ASSERT that fails in here leaves only this function,
    // and the test goes on.
    void add(const Process& p)
    {
        const QString base = root() + "/" + QString::number(p.pid);
        ASSERT_TRUE(QDir().mkpath(base));
        if (p.exe) {
            ASSERT_TRUE(QFile::link(*p.exe, base + "/exe"));
        }
        if (p.comm)
            write(base + "/comm", *p.comm + "\n");
        // Each entry ends in a NUL, the last one too, as in the kernel's file: {"A=1", "B=2"}
        // becomes A=1, NUL, B=2, NUL.
        if (!p.environ.isEmpty())
            write(base + "/environ", p.environ.join('\0') + '\0');
        if (!p.cgroup.isEmpty())
            write(base + "/cgroup", p.cgroup);
        // The parent is the second field after the name in brackets: pid 510 under 500 reads "510
        // (code) S 500 1 1 0 -1". The file is there even for a process without comm, which then
        // has "x" as its name.
        write(base + "/stat", QByteArray::number(p.pid) + " (" + p.comm.value_or("x") + ") S "
                                  + QByteArray::number(p.parent) + " 1 1 0 -1");
    }
    // Removes the folder with its exe link, not the executable the link points to, so other
    // processes may share that executable. It hides the system's kill() inside the fixture; no
    // signal is sent.
    void kill(qint64 pid) { QDir(root() + "/" + QString::number(pid)).removeRecursively(); }

    // <dir>/<name>/bin/<exe> with Resources/Info.json holding `info`; returns the executable.
    QString bundle(const QString& name, const QJsonObject& info, const QString& exe = "zephle")
    {
        // The bundle folder is two levels above the returned executable:
        // <dir>/apps/Mossby/bin/zephle belongs to <dir>/apps/Mossby, the bundlePath the workspace
        // is expected to report.
        const QString b = dir.path() + "/apps/" + name;
        QDir().mkpath(b + "/bin");
        QDir().mkpath(b + "/Resources");
        write(b + "/bin/" + exe, "#!/bin/sh\n");
        write(b + "/Resources/Info.json", QJsonDocument(info).toJson());
        return b + "/bin/" + exe;
    }
    QString plainExe(const QString& path)
    {
        // The path starts with a slash and is put after the temporary folder's, so
        // "/usr/bin/gedit" becomes <dir>/usr/bin/gedit and the system's own files are not touched.
        const QString p = dir.path() + path;
        QDir().mkpath(QFileInfo(p).absolutePath());
        write(p, "#!/bin/sh\n");
        return p;
    }
    static void write(const QString& path, const QByteArray& bytes)
    {
        // Opening with WriteOnly empties a file that exists, so a second write replaces the first.
        // The bytes are on disk when this returns, because f closes as it goes out of scope; a
        // scan may follow at once.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void SetUp() override { QDir().mkpath(root()); }
};

QList<qint64> pidsOf(const QList<RunningApp>& apps)
{
    // Keeps the order of the list, so comparisons with it check the order of the apps as well as
    // which ones are there.
    QList<qint64> out;
    for (const auto& a : apps)
        out << a.pid;
    return out;
}

} // namespace

TEST_F(FakeProc, IdentifiesOurBuildsDesktopIdsAndCgroupUnits)
{
    const QString mossby = bundle("Mossby", {{"CFBundleIdentifier", "com.corvane.mossby"}, {"CFBundleName", "Mossby"}});
    const QString nameless = bundle("Bare", {{"CFBundleIdentifier", "dev.corvane.bare"}});
    const QString usrBin = plainExe("/usr/bin/gedit"); // a bin/ folder without Info.json
    add({.pid = 300, .exe = mossby, .comm = "zephle"});
    // The link now points to a path that does not exist. The bundle can only be found once "
    // (deleted)" is taken off the end.
    add({.pid = 301, .exe = mossby + " (deleted)", .comm = "zephle"}); // rebuilt while running
    add({.pid = 302, .exe = nameless, .comm = "zephle"});
    add({.pid = 20,
         .exe = usrBin,
         .comm = "gedit",
         .environ = {"PATH=/usr/bin", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.gedit.desktop",
                     "GIO_LAUNCHED_DESKTOP_FILE_PID=20"},
         .cgroup = "0::/user.slice/app.slice/app-gnome-other-20.scope\n"});
    // No desktop file in the environment, so the id has to come from the cgroup unit. The file
    // holds a single backslash: \x2d is systemd's escape for a hyphen within a name, and the plain
    // hyphen before 4242 starts the suffix to drop, which leaves firefox-esr.
    add({.pid = 1000,
         .exe = plainExe("/opt/ff/firefox"),
         .comm = "firefox",
         .environ = {"HOME=/root"},
         .cgroup
         = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-firefox\\x2desr-4242.scope\n"});
    add({.pid = 40,
         .exe = plainExe("/usr/bin/bash"),
         .comm = "bash",
         .cgroup = "0::/user.slice/user-1000.slice/session-2.scope\n"});

    ProcWorkspace w(root(), 0);
    // Ordered by pid as a number, not as added nor as text, where 1000 would come before 20.
    EXPECT_EQ(pidsOf(w.runningApps()), (QList<qint64>{20, 40, 300, 301, 302, 1000}));

    const auto ours = w.app(300);
    ASSERT_TRUE(ours);
    EXPECT_EQ(ours->bundleId, "com.corvane.mossby");
    EXPECT_EQ(ours->localizedName, "Mossby");
    EXPECT_EQ(ours->bundlePath, dir.path() + "/apps/Mossby");
    EXPECT_EQ(ours->policy, ActivationPolicy::accessory);
    EXPECT_EQ(w.app(301)->bundleId, "com.corvane.mossby");
    EXPECT_EQ(pidsOf(w.runningApps("com.corvane.mossby")), (QList<qint64>{300, 301}));
    EXPECT_TRUE(w.isRunning("com.corvane.mossby"));
    EXPECT_EQ(w.app(302)->localizedName, "zephle"); // no CFBundleName: the command name

    const auto gedit = w.app(20); // the environment wins over the cgroup
    EXPECT_EQ(gedit->bundleId, "org.gnome.gedit");
    EXPECT_EQ(gedit->localizedName, "gedit");
    EXPECT_TRUE(gedit->bundlePath.isEmpty());
    EXPECT_EQ(gedit->policy, ActivationPolicy::regular);

    EXPECT_EQ(w.app(1000)->bundleId, "firefox-esr");
    EXPECT_EQ(w.app(1000)->policy, ActivationPolicy::regular);

    const auto bash = w.app(40);
    EXPECT_FALSE(bash->bundleId);
    EXPECT_EQ(bash->localizedName, "bash");
    // Neither a bundle nor a desktop id: the process stays in the table under its command name,
    // but is not an app.
    EXPECT_EQ(bash->policy, ActivationPolicy::prohibited);

    EXPECT_FALSE(w.isRunning("org.gnome.other"));
    // Looks up ids only; a command name such as bash does not answer to it.
    EXPECT_FALSE(w.isRunning("bash"));
    EXPECT_TRUE(w.runningApps("nobody").isEmpty());
    EXPECT_FALSE(w.app(999));
}

TEST_F(FakeProc, HelpersOfAnAppAreNotSeparateApps)
{
    // Children inherit this variable, so it alone would make every helper an app. The parent in
    // stat tells them apart.
    const QByteArray desktop = "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/code.desktop";
    const QString exe = plainExe("/usr/share/code/code");
    add({.pid = 500, .exe = exe, .comm = "code", .environ = {desktop}, .parent = 1});
    add({.pid = 510, .exe = exe, .comm = "code", .environ = {desktop}, .parent = 500});
    // Its direct parent, 510, ends up without an id itself, yet 520 still counts as a helper of
    // 500: the app may be further up than one step.
    add({.pid = 520, .exe = plainExe("/usr/bin/bash"), .comm = "bash", .environ = {desktop}, .parent = 510});
    // Launched again from outside the first one: a second instance of the same app.
    add({.pid = 600, .exe = exe, .comm = "code", .environ = {desktop}, .parent = 1});

    ProcWorkspace w(root(), 0);
    EXPECT_EQ(pidsOf(w.runningApps("code")), (QList<qint64>{500, 600}));
    EXPECT_FALSE(w.app(510)->bundleId);
    EXPECT_EQ(w.app(510)->policy, ActivationPolicy::prohibited);
    EXPECT_FALSE(w.app(520)->bundleId);
}

// Processes of another login session of the same user (their environment names another
// XDG_SESSION_ID) are not this session's apps; those that name none, as apps a user service
// manager started, are.
TEST_F(FakeProc, AnotherLoginSessionsProcessesAreNotCounted)
{
    const QByteArray desktop = "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/chromium.desktop";
    const QString exe = plainExe("/usr/lib/chromium/chromium");
    add({.pid = 40, .exe = exe, .comm = "chromium", .environ = {desktop, "XDG_SESSION_ID=7"}, .parent = 1});
    add({.pid = 50, .exe = exe, .comm = "chromium", .environ = {desktop, "XDG_SESSION_ID=3"}, .parent = 1});
    add({.pid = 60, .exe = exe, .comm = "chromium", .environ = {desktop}, .parent = 1});
    {
        // Set before the workspace is built, since the constructor's scan already sorts out the
        // sessions: 7 is not 3, so 40 goes; 50 matches; 60 names none and stays.
        support::ScopedVariable ours("XDG_SESSION_ID", QByteArray("3"));
        ProcWorkspace w(root(), 0);
        EXPECT_EQ(pidsOf(w.runningApps("chromium")), (QList<qint64>{50, 60}));
        // Left out of the table altogether, unlike a helper, which keeps its entry and loses only
        // its id.
        EXPECT_FALSE(w.app(40));
    }
    // Where we know no session of our own, every one counts.
    support::ScopedVariable none("XDG_SESSION_ID", std::nullopt);
    ProcWorkspace w(root(), 0);
    EXPECT_EQ(pidsOf(w.runningApps("chromium")), (QList<qint64>{40, 50, 60}));
}

TEST_F(FakeProc, SkipsWhatIsNotAReadableProcessOfTheUser)
{
    const QString mossby = bundle("Mossby", {{"CFBundleIdentifier", "com.corvane.mossby"}});
    add({.pid = 2, .comm = "kthreadd"});                // no executable
    add({.pid = 3, .exe = plainExe("/usr/bin/ghost")}); // no command name
    add({.pid = 4, .exe = plainExe("/usr/bin/ok"), .comm = "ok"});
    add({.pid = 5, .exe = mossby, .comm = "zephle"});
    QDir().mkpath(root() + "/self");
    // Starts with digits but is no pid; reading it as 12 would be wrong.
    QDir().mkpath(root() + "/12abc");
    write(root() + "/77", "a file, not a process folder");

    {
        ProcWorkspace w(root(), 0);
        EXPECT_EQ(pidsOf(w.runningApps()), (QList<qint64>{4, 5}));
    }
    // Another user's processes do not count, unless they are one of our builds.
    ProcWorkspace other(root(), 0, ::getuid() + 1);
    // The folders belong to the user running the test, so a workspace for the next uid sees them
    // all as someone else's. Pid 4 drops out, and 5 stays because its executable lies in a bundle
    // with Info.json.
    EXPECT_EQ(pidsOf(other.runningApps()), QList<qint64>{5});
}

TEST_F(FakeProc, RefreshSeesProcessesComeAndGo)
{
    const QString mossby = bundle("Mossby", {{"CFBundleIdentifier", "com.corvane.mossby"}});
    add({.pid = 10, .exe = mossby, .comm = "zephle"});
    add({.pid = 11, .exe = plainExe("/usr/bin/a"), .comm = "a"});
    ProcWorkspace w(root(), 0);
    // Made after the constructor's scan, so it counts only what later scans report.
    QSignalSpy spy(&w, &ProcWorkspace::appsChanged);
    ASSERT_TRUE(w.isRunning("com.corvane.mossby"));

    kill(10);
    add({.pid = 12, .exe = plainExe("/usr/bin/b"), .comm = "b"});
    EXPECT_TRUE(w.isRunning("com.corvane.mossby")) << "queries read the last scan, not /proc";
    w.refreshNow();
    EXPECT_FALSE(w.isRunning("com.corvane.mossby"));
    EXPECT_FALSE(w.app(10));
    EXPECT_TRUE(w.runningApps("com.corvane.mossby").isEmpty());
    EXPECT_EQ(pidsOf(w.runningApps()), (QList<qint64>{11, 12}));
    // One process went and one came, but a scan tells of all its changes with a single signal.
    EXPECT_EQ(spy.count(), 1);

    w.refreshNow(); // nothing new
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(FakeProc, AProcessIsReadOnceAndAFolderMadeAnewIsReadAgain)
{
    const QByteArray gedit = "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.gedit.desktop";
    add({.pid = 20, .exe = plainExe("/usr/bin/gedit"), .comm = "gedit", .environ = {gedit}});
    add({.pid = 21, .exe = plainExe("/usr/bin/a"), .comm = "a"});
    add({.pid = 22, .exe = plainExe("/usr/bin/sh"), .comm = "sh"});
    ProcWorkspace w(root(), 0);
    ASSERT_EQ(w.app(20)->bundleId, "org.gnome.gedit");

    // What a running process was started with does not change: its files are not read again.
    write(root() + "/20/environ", "GIO_LAUNCHED_DESKTOP_FILE=/x/other.desktop");
    write(root() + "/20/comm", "renamed\n");
    // The pid taken by another process: a new folder, read afresh.
    kill(21);
    add({.pid = 21, .exe = plainExe("/usr/bin/b"), .comm = "b", .environ = {"GIO_LAUNCHED_DESKTOP_FILE=b.desktop"}});
    // An exec in place: the same folder, another executable.
    QFile::remove(root() + "/22/exe");
    // The old link had to go first, as QFile::link does not overwrite. The new target is what
    // shows that the process was replaced, though its folder is the same.
    ASSERT_TRUE(QFile::link(plainExe("/usr/bin/gimp"), root() + "/22/exe"));
    write(root() + "/22/comm", "gimp\n");
    w.refreshNow();

    EXPECT_EQ(w.app(20)->bundleId, "org.gnome.gedit");
    EXPECT_EQ(w.app(20)->localizedName, "gedit");
    EXPECT_EQ(w.app(21)->bundleId, "b");
    EXPECT_EQ(w.app(21)->localizedName, "b");
    EXPECT_EQ(w.app(22)->localizedName, "gimp");
}

TEST_F(FakeProc, BackgroundScanKeepsTheTableCurrent)
{
    add({.pid = 10, .exe = plainExe("/usr/bin/a"), .comm = "a"});
    ProcWorkspace w(root(), 10);
    ASSERT_TRUE(w.app(10)) << "filled before the first question";
    kill(10);
    // Waits up to about 20 s (2000 turns of 10 ms) and stops as soon as the process is gone. This
    // thread runs no event loop meanwhile, so the scan must not depend on one.
    for (int i = 0; i < 2000 && w.app(10); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(w.app(10));
}

// Under X the table is read when the window system tells of a change, not every 2 s: a scan
// asked for runs at once on the worker, and a question after a quiet scans first.
TEST_F(FakeProc, AScanAskedForRunsAtOnceAndAStaleTableIsReadAgainWhenAsked)
{
    add({.pid = 10, .exe = plainExe("/usr/bin/a"), .comm = "a"});
    ProcWorkspace w(root(), 3'600'000);
    ASSERT_TRUE(w.app(10));
    kill(10);
    add({.pid = 11, .exe = plainExe("/usr/bin/b"), .comm = "b"});
    EXPECT_TRUE(w.app(10)) << "an hour's interval: nothing scans by itself";
    w.scanSoon();
    for (int i = 0; i < 2000 && w.app(10); ++i)
        QThread::msleep(10);
    EXPECT_FALSE(w.app(10));
    // Asked without another wait: the scan that dropped 10 must bring in 11 in the same step.
    EXPECT_TRUE(w.app(11));

    add({.pid = 12, .exe = plainExe("/usr/bin/c"), .comm = "c"});
    w.scanWhenAsked(3'600'000);
    EXPECT_FALSE(w.app(12)) << "the table is younger than an hour: the question reads it as it is";
    w.scanWhenAsked(0);
    // Has to come before app(12), which scans and would put 12 in the table.
    EXPECT_FALSE(w.known(12)) << "known() never scans";
    EXPECT_TRUE(w.app(12)) << "any table is older than none: the question scans first";
    kill(12);
    EXPECT_EQ(pidsOf(w.runningApps()), QList<qint64>{11});
}

TEST(ProcWorkspaceParse, DesktopIdFromEnvironment)
{
    // The id is the file name without its folder and without .desktop, if it has that: /x/tool
    // gives tool. The whole variable name up to the equals sign must match, so the _PID and MY_
    // entries give nothing, and neither does an empty value.
    const QList<std::pair<QByteArray, std::optional<QString>>> cases{
        {QByteArrayList{"A=1", "GIO_LAUNCHED_DESKTOP_FILE=/usr/share/applications/org.gnome.Nautilus.desktop", "B=2"}
             .join('\0'),
         "org.gnome.Nautilus"},
        {"GIO_LAUNCHED_DESKTOP_FILE=firefox.desktop", "firefox"},
        {"GIO_LAUNCHED_DESKTOP_FILE=/x/tool", "tool"},
        {"GIO_LAUNCHED_DESKTOP_FILE=", std::nullopt},
        {"GIO_LAUNCHED_DESKTOP_FILE_PID=123", std::nullopt},
        {"MY_GIO_LAUNCHED_DESKTOP_FILE=/a/b.desktop", std::nullopt},
        {"BAMF_DESKTOP_FILE_HINT=/usr/share/applications/org.xfce.mousepad.desktop", "org.xfce.mousepad"},
        {QByteArrayList{"GIO_LAUNCHED_DESKTOP_FILE=/a/gio.desktop", "BAMF_DESKTOP_FILE_HINT=/a/bamf.desktop"}.join(
             '\0'),
         "gio"},
        {"", std::nullopt},
    };
    for (const auto& [env, expected] : cases)
        EXPECT_EQ(ProcWorkspace::desktopIdFromEnviron(env), expected) << env.toStdString();
}

TEST(ProcWorkspaceParse, AppIdFromCgroupUnit)
{
    const QString slice = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    // The unit loses app-, a launcher such as gnome- or flatpak-, and the suffix after the last
    // hyphen or @. Escapes are undone only after that split, or the hyphen in google-chrome would
    // count as a separator. A scope that is no app unit can still get its id from an app- slice
    // around it, as vte-spawn does. With several lines, the 0:: one wins even when it comes
    // second.
    const QList<std::pair<QString, std::optional<QString>>> cases{
        {slice + "app-gnome-org.gnome.Terminal-12345.scope", "org.gnome.Terminal"},
        {slice + "app-flatpak-org.mozilla.firefox-98765.scope", "org.mozilla.firefox"},
        {slice + "app-org.kde.konsole@3f2a9c.service", "org.kde.konsole"},
        {slice + "app-org.kde.kate-a1b2c3.scope", "org.kde.kate"},
        {slice + "app-gnome-google\\x2dchrome-4242.scope", "google-chrome"},
        {slice + "app-firefox-1234.scope", "firefox"},
        {slice + "app-gnome-spotify.service", "spotify"},
        {slice + "app-org.gnome.Terminal.slice/vte-spawn-1a2b3c.scope", "org.gnome.Terminal"},
        {slice + "app-.scope", std::nullopt},
        {slice + "snap.firefox.firefox-1.scope", std::nullopt},
        {"0::/user.slice/user-1000.slice/session-2.scope", std::nullopt},
        {"0::/", std::nullopt},
        {"", std::nullopt},
        {"12:pids:/user.slice\n1:name=systemd:/user.slice/app-gnome-gedit-77.scope\n", "gedit"},
        {"1:name=systemd:/x/app-gnome-legacy-1.scope\n0::/x/app-gnome-unified-2.scope\n", "unified"},
    };
    for (const auto& [cgroup, expected] : cases)
        EXPECT_EQ(ProcWorkspace::appIdFromCgroup(cgroup.toUtf8()), expected) << cgroup.toStdString();
}

TEST(ProcWorkspaceReal, FindsThisProcessAndAChild)
{
    ProcWorkspace w("/proc", 0);
    const auto self = w.app(::getpid());
    ASSERT_TRUE(self);
    // The expected name is read from the kernel, which cuts a command name to 15 characters, so
    // the test binary's file name might not match.
    QFile comm("/proc/self/comm");
    ASSERT_TRUE(comm.open(QIODevice::ReadOnly));
    EXPECT_EQ(self->localizedName, QString::fromUtf8(comm.readAll().trimmed()));
    EXPECT_TRUE(self->bundlePath.isEmpty()); // a test binary sits in no bundle

    QProcess child;
    child.start("/bin/sleep", {"30"});
    // Returns once the new program runs; before that the child could still carry this test's name
    // instead of sleep.
    ASSERT_TRUE(child.waitForStarted());
    const qint64 pid = child.processId();
    w.refreshNow();
    ASSERT_TRUE(w.app(pid));
    EXPECT_EQ(w.app(pid)->localizedName, "sleep");
    child.kill();
    // Also reaps the child. A killed process keeps its folder in /proc until its parent has waited
    // for it, so the scan must come after this.
    child.waitForFinished();
    w.refreshNow();
    EXPECT_FALSE(w.app(pid));
}
