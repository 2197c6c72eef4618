// Runs the real app binary against a throwaway home and reads what it leaves behind.
#include "app/app_process.h"
#include "support/test_paths.h"
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <utility>

namespace {

const QString appBinary = support::bundle("/bin/zephle");

struct AppRun {
    QTemporaryDir dir;
    QString home() const { return dir.path() + "/home"; }

    // Folder variables of the person running the tests are dropped, so the app falls back on
    // folders under HOME; an inherited XDG_STATE_HOME would move the log that a test expects in
    // .local/state.
    QProcessEnvironment env(const QString& log) const
    {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        for (const char* v : {"XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CONFIG_HOME", "ZEPHLE_FLAVOR", "ZEPHLE_ROOT"})
            e.remove(v);
        e.insert("HOME", home());
        e.insert("QT_QPA_PLATFORM", "offscreen");
        if (!log.isEmpty())
            e.insert("ZEPHLE_LOG", log);
        return e;
    }

    // A file that cannot be opened reads as empty, so the log may be polled before the app has
    // created it.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Starts the app, waits until its log shows one more start line, stops it with SIGTERM and
    // returns its exit code.
    int startAndStop(QProcessEnvironment e, const QString& logPath)
    {
        const QByteArray ready = " starting (";
        // The log may already hold start lines of an earlier run. With one there, the wait below
        // ends at the second, not at once on the old one.
        const qsizetype before = read(logPath).count(ready);
        QDir().mkpath(home());
        QProcess p;
        p.setProcessEnvironment(e);
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start(appBinary, {});
        if (!p.waitForStarted(10000))
            return -100;
        QElapsedTimer t;
        t.start();
        while (read(logPath).count(ready) == before && t.elapsed() < 20000 && p.state() == QProcess::Running)
            QThread::msleep(20);
        ::kill(static_cast<pid_t>(p.processId()), SIGTERM);
        // Reached even when the start line did not show within 20 seconds; the caller then learns
        // of it from the status or from what the log lacks.
        if (!p.waitForFinished(10000)) {
            p.kill();
            return -101;
        }
        // The codes made up here are negative, -100 not started, -101 not ended after SIGTERM,
        // -102 crashed, so they cannot be mistaken for an exit code, which is 0 to 255.
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -102;
    }
};

} // namespace

TEST(AppStart, LogsToZephleLogCreatingItsFoldersAndQuitsOnSigterm)
{
    AppRun run;
    // Neither logs nor sub exists yet and startAndStop makes only the home, so a log found here
    // proves the app created both folders.
    const QString log = run.dir.path() + "/logs/sub/x.log";
    // A process that SIGTERM kills outright counts as crashed and gives -102; 0 means the app
    // caught the signal and quit by itself.
    ASSERT_EQ(run.startAndStop(run.env(log), log), 0);
    const QList<QByteArray> lines = AppRun::read(log).split('\n');
    // The split leaves an empty last piece after the final newline, so three pieces are two whole
    // lines.
    ASSERT_GE(lines.size(), 3);
    const QRegularExpression stamped(R"(^\d\d:\d\d:\d\d\.\d\d\d .*)");
    EXPECT_TRUE(stamped.match(QString::fromUtf8(lines.first())).hasMatch()) << lines.first().constData();
    EXPECT_TRUE(lines.first().contains("app: ")) << lines.first().constData();
    EXPECT_TRUE(AppRun::read(log).contains("app: quit\n"));
}

TEST(AppStart, WithoutZephleLogTheEditionsFileInTheStateFolderIsUsed)
{
    AppRun run;
    QProcessEnvironment e = run.env({});
    e.insert("ZEPHLE_FLAVOR", "lumora");
    // The wait in startAndStop polls this path too: if the app logged elsewhere, it would run its
    // full 20 seconds and the check below would find nothing.
    const QString log = run.home() + "/.local/state/Lumora/lumora.log";
    ASSERT_EQ(run.startAndStop(e, log), 0);
    EXPECT_TRUE(AppRun::read(log).contains("app: quit\n"));
}

TEST(AppStart, LogsThePolicyOfTheDataHome)
{
    AppRun run;
    QDir().mkpath(run.home() + "/.zephle");
    QFile f(run.home() + "/.zephle/policy.json");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Listed as voice, chat on purpose: the log line checked below names them in sorted order,
    // chat first.
    f.write(R"({"disable": ["voice", "chat"]})");
    // Closed before the app starts, since the text may sit in the file's buffer until then.
    f.close();
    const QString log = run.dir.path() + "/x.log";
    ASSERT_EQ(run.startAndStop(run.env(log), log), 0);
    EXPECT_TRUE(AppRun::read(log).contains(" policy: " + run.home().toUtf8()
                                           + "/.zephle/policy.json (trial): off [\"chat\", \"voice\"]\n"))
        << AppRun::read(log).constData();
}

TEST(AppStart, SettingsWrittenByOneRunAreReadBackByTheNext)
{
    // The team edition's first start writes its migration marker; the next start reads it back
    // as text and does not migrate again.
    AppRun run;
    const QString log = run.dir.path() + "/x.log";
    QProcessEnvironment e = run.env(log);
    e.insert("ZEPHLE_FLAVOR", "lumora");
    ASSERT_EQ(run.startAndStop(e, log), 0);
    ASSERT_EQ(run.startAndStop(e, log), 0);
    const QByteArray text = AppRun::read(log);
    // Both runs write to the same log, so 1 means the first run migrated and the second did not; 2
    // would be a repeated migration, 0 none.
    EXPECT_EQ(text.count("settings: 0 copied from nothing on first launch"), 1) << text.constData();
    const QByteArray defaults = AppRun::read(run.home() + "/.config/zephle/defaults/dev.zephle-lab.Zephle.json");
    EXPECT_TRUE(defaults.contains("\"migratedFrom\"")) << defaults.constData();
}

TEST(AppStart, TemporariesOfInterruptedWritesAreSweptFromTheHomeAndTheSettings)
{
    // Left by writers killed half way: an old one in the data home (its name carries no pid)
    // and one in the settings folder whose writer is gone.
    AppSandbox box;
    const QString inHome = box.home() + "/.zephle/history/pins.json.tmp-3k9y";
    // The writer's pid in this name, 2147483600, is far above the highest Linux allows (4194304),
    // so no live process can have it.
    const QString inSettings = box.home() + "/.config/zephle/defaults/dev.zephle-lab.Zephle.json.tmp-2147483600-1";
    for (const QString& path : {inHome, inSettings}) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{");
        // Text still in the buffer would be written when the file closes, after the time is set
        // back, and make the file look new again.
        f.flush();
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    }
    // The app stays up while the files are checked. If an assertion leaves the test early,
    // destroying the QProcess kills it.
    auto app = box.start({});
    ASSERT_TRUE(box.waitForLog("home: removed 2 temporary file(s) of interrupted writes")) << box.log().constData();
    EXPECT_FALSE(QFileInfo::exists(inHome));
    EXPECT_FALSE(QFileInfo::exists(inSettings));
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST(AppStart, AnOpenHomeIsMadePrivateAfterTheFirstWindow)
{
    // A home an older build left open to others, never made private.
    AppSandbox box;
    const QString home = box.home() + "/.zephle";
    const QString folder = home + "/agents/mission-a", file = folder + "/persona.md";
    ASSERT_TRUE(QDir().mkpath(folder));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("# A\n");
    }
    // Set outright, because the umask of the test run may have created these narrower than the
    // open home this test needs.
    for (const auto& [path, mode] : {std::pair{home, 0755}, {home + "/agents", 0755}, {folder, 0755}, {file, 0644}})
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

    auto app = box.start({});
    ASSERT_TRUE(box.waitForLog("home: made the data home private")) << box.log().constData();
    // Keeps the nine permission bits and drops the file type, so a folder's 040700 gives 0700; a
    // path that cannot be read gives -1, which matches no expected mode.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    };
    EXPECT_EQ(modeOf(home), 0700);
    EXPECT_EQ(modeOf(folder), 0700);
    EXPECT_EQ(modeOf(file), 0600);
    EXPECT_TRUE(QFileInfo::exists(home + "/.private"));
    // Without a tray the agents window is the first window; the walk waited for it.
    const QByteArray log = box.log();
    const qsizetype window = log.indexOf("the agents window stands in for it");
    // indexOf gives -1 for a missing line, and then the order check below would pass with no
    // window logged at all.
    ASSERT_GE(window, 0) << log.constData();
    EXPECT_GT(log.indexOf("home: made the data home private"), window) << log.constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}
