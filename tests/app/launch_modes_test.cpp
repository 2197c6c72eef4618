// The real binary's command-line stages: which stage takes a command line, how each ends, and the
// hand-over of a second launch to the first.
#include "app/app_process.h"
#include "platform/wav.h"

#include <QLocalSocket>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {
const QByteArray startLine = " starting (";
} // namespace

TEST(LaunchModes, EachStageEndsAsItsTablesSay)
{
    struct Case {
        QStringList args;
        int status;
        QByteArray out;
        bool appStarted; // the application's initialiser ran (its start line is logged)
    } cases[] = {
        // Utility modes run instead of the application; the fleet pictures make no folder.
        {{"--fleet-shots", "/nonexistent/zephle-out"}, 0, "", false},
        // The first utility flag of the table wins: the missing file is its error (said on
        // standard error), and the benchmark never runs.
        {{"--transcribe", "clip.wav", "--bench-stt", "base", "3", "a.wav"}, 1, "", false},
        // A utility mode wins over a self-test on the same command line.
        {{"--fleet-shots", "/nonexistent/zephle-out", "--transcribe"}, 0, "", false},
        // Self-tests run inside the start. The earlier mode of the table runs, wherever it
        // stands: three labels, numbered on.
        {{"--talk-check", "--snippets-check", "--picture-labels"},
         0,
         "\"\U0001F5BC 1 \"\n\"\\n\U0001F5BC 2 \"\n\"\\n\U0001F5BC 3 \"\n",
         true},
        // Nothing to transcribe: ends at once, silently.
        {{"--transcribe"}, 0, "", true},
        // A bench whose count is no number falls through to the self-tests; with a number, the
        // last word (a flag or not) makes it a bench with an unknown option and no files.
        {{"--bench-stt", "base", "three", "--transcribe"}, 0, "", true},
        // No Whisper engine here: the bench says it cannot load the model and ends with 1.
        {{"--bench-stt", "base", "3", "--transcribe"}, 1, "", false},
        // Developer flags act after a normal start: the window opens and the later check ends
        // the process (the menu dump, which prints the main menu from its first title on).
        {{"--history", "--menu-dump"}, 0, "Hobbet\n    About Hobbet\n", true},
        // "--marlo" is posted at once and opens the persona's window, so the later check ends it.
        {{"--marlo", "--menu-dump"}, 0, "Hobbet\n    About Hobbet\n", true},
    };
    for (const Case& c : cases) {
        AppSandbox box;
        const AppSandbox::Ended e = box.run(c.args);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(e.status, c.status) << line;
        // A benchmark's record holds a time and a menu dump goes on past its first rows: only its start is known.
        if (c.args.first() == "--bench-stt" || c.args.contains("--menu-dump"))
            EXPECT_TRUE(e.out.startsWith(c.out)) << line << "\n" << e.out.constData();
        else
            EXPECT_EQ(e.out, c.out) << line;
        EXPECT_EQ(box.log().contains(startLine), c.appStarted) << line << "\n" << box.log().constData();
    }
}

TEST(LaunchModes, UtilityModesNeedNoDisplay)
{
    // No display of any kind and no platform asked for: a mode that shows nothing still runs.
    AppSandbox box;
    QProcessEnvironment bare = box.env();
    for (const char* v : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(v);
    // Half a second of silence: nothing heard, in English.
    const QString clip = box.dir.filePath("clip.wav");
    QFile f(clip);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(platform::Wav::mono16(16000, QVector<qint16>(8000, 0)));
    f.close();
    const struct {
        QStringList args;
        int status;
        QByteArray out; // how the output starts
    } cases[] = {
        {{"--transcribe", clip}, 0, "[en] \n"},
        // Without a Whisper engine it runs as far as saying the model cannot load.
        {{"--bench-stt", "base", "2", "--lang", "en", "a.wav"}, 1, ""},
        {{"--fleet-shots", box.dir.path()}, 0, "wrote fleet-outline.png\n"},
    };
    for (const auto& c : cases) {
        const AppSandbox::Ended e = box.run(c.args, 30000, bare);
        const std::string line = c.args.join(' ').toStdString();
        EXPECT_EQ(e.status, c.status) << line;
        EXPECT_TRUE(e.out.startsWith(c.out)) << line << "\n" << e.out.constData();
        EXPECT_FALSE(box.log().contains(startLine)) << line;
    }
}

TEST(LaunchModes, AnUnusablePortFallsThroughToTheNormalStart)
{
    // A developer flag acts only after a normal start, so its line shows the self-test was
    // passed over.
    for (const char* port : {"70000", "x", "-1"}) {
        AppSandbox box;
        auto app = box.start({"--serve-test", port, "--mission", "nothing-here"});
        ASSERT_TRUE(box.waitForLog("agents window: no mission named nothing-here")) << port << box.log().constData();
        EXPECT_EQ(AppSandbox::stop(*app), 0) << port;
        EXPECT_TRUE(app->readAllStandardError().contains("zephle: no mission named nothing-here\n")) << port;
        EXPECT_FALSE(app->readAllStandardOutput().contains("pair code")) << port;
        EXPECT_TRUE(box.log().contains("app: quit\n"));
    }
}

TEST(LaunchModes, TheMenuDumpPrintsTheMainMenuAndEndsWithZero)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.run({"--menu-dump"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.contains("Quit ")) << e.out.constData();
    EXPECT_FALSE(e.out.contains("not available")) << e.out.constData();
}

TEST(LaunchModes, AFlagThisEditionWithholdsIsSaidWhereItWasTypedOnTheFirstLaunchToo)
{
    // The board is withheld in every edition of this build; a first launch said nothing of it.
    AppSandbox box;
    auto app = box.start({"--checklist", "repo"});
    ASSERT_TRUE(box.waitForLog("app: --checklist: not available in this build")) << box.log().constData();
    // Handed to the running copy, it is answered the same way.
    const AppSandbox::Ended later = box.run({"--checklist", "repo"});
    EXPECT_EQ(later.status, 2);
    EXPECT_EQ(later.out, "--checklist: not available in this build\n");
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    EXPECT_TRUE(app->readAllStandardOutput().contains("--checklist: not available in this build\n"));
}

TEST(LaunchModes, AMissionThatDoesNotExistIsSaidOnceAndTheFirstCopyRuns)
{
    AppSandbox box;
    auto app = box.start({"--mission", "nothing-here"});
    ASSERT_TRUE(box.waitForLog("agents window: no mission named nothing-here")) << box.log().constData();
    // Said where it was typed, once, and the app goes on as a plain start would.
    // Running still: a second launch hands its reopen to it.
    EXPECT_EQ(box.run({}).status, 0);
    EXPECT_TRUE(box.waitForLog("app: reopen")) << box.log().constData();
    EXPECT_EQ(app->state(), QProcess::Running);
    EXPECT_EQ(AppSandbox::stop(*app), 0);
    const QByteArray err = app->readAllStandardError();
    EXPECT_EQ(err.count("no mission named"), 1) << err.constData();
    EXPECT_TRUE(err.contains("zephle: no mission named nothing-here\n")) << err.constData();
}

TEST(LaunchModes, ASecondLaunchHandsReopenToTheFirstAndEnds)
{
    AppSandbox box;
    auto first = box.start({});
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();

    const AppSandbox::Ended second = box.run({});
    EXPECT_EQ(second.status, 0);
    EXPECT_TRUE(second.out.isEmpty());
    ASSERT_TRUE(box.waitForLog("app: reopen")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("already runs; handed it reopen"));
    EXPECT_EQ(box.log().count(startLine), 1) << "the second launch did not start an application";

    // Self-tests and utility modes run beside the first and hand nothing over.
    EXPECT_EQ(box.run({"--transcribe"}).status, 0);
    EXPECT_EQ(box.run({"--bench-stt", "base", "3", "a.wav"}).status, 1); // no Whisper engine here
    EXPECT_EQ(box.run({"--fleet-shots", box.dir.path()}).status, 0);
    // A third plain launch: its reopen is the second one the first receives.
    EXPECT_EQ(box.run({}).status, 0);
    ASSERT_TRUE(box.waitForLog("app: reopen", 2)) << box.log().constData();
    EXPECT_EQ(box.log().count("app: reopen"), 2) << box.log().constData();

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(AppSandbox::stop(*first), 0);
    EXPECT_TRUE(box.log().endsWith("app: quit\n"));
}

TEST(LaunchModes, ASecondLaunchHandsItsOpeningFlagsToTheFirstAndRunsItsChecksItself)
{
    AppSandbox box;
    ASSERT_TRUE(box.addMission("mission-news", R"({"title": "Morning news", "brief": "What happened overnight"})",
                               "# Morning news\n"));
    auto first = box.start({});
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();

    // The README's example: the running copy opens its agents window at the mission.
    AppSandbox::Ended e = box.run({"--mission", "mission-news"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.isEmpty()) << e.out.constData();
    ASSERT_TRUE(box.waitForLog("agents window: opened at mission-news")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("already runs; handed it --mission"));
    EXPECT_TRUE(box.log().contains("app: a later launch handed over --mission"));
    // A name no mission has is refused where it was typed, and the running copy logs it.
    e = box.run({"--mission", "nothing-here"});
    EXPECT_EQ(e.status, 1);
    EXPECT_TRUE(e.err.contains("zephle: no mission named nothing-here\n")) << e.err.constData();
    ASSERT_TRUE(box.waitForLog("app: refused --mission: no mission named nothing-here")) << box.log().constData();

    // Help prints what this build carries out, without starting a copy or handing anything over.
    const qsizetype startsBefore = box.log().count(startLine);
    e = box.run({"--help"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.startsWith("Usage: zephle")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("\n  zephle --mission <name> | shelf   open a mission")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("\n  --menu-dump\n")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("--usage")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("\n  --talk-link\n")) << e.out.constData();
    EXPECT_EQ(box.log().count(startLine), startsBefore);

    // The talk links are the running copy's to log: they open its call, with its token.
    e = box.run({"--talk-link"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.isEmpty()) << e.out.constData();
    ASSERT_TRUE(box.waitForLog("phone link: ")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("already runs; handed it --talk-link")) << box.log().constData();

    // A check that prints and ends runs in the new process, beside the running copy, with no
    // start-up checks or alerts of its own.
    const qsizetype alertsBefore = box.log().count("alert: ");
    e = box.run({"--menu-dump"});
    EXPECT_EQ(e.status, 0);
    EXPECT_TRUE(e.out.contains("Quit ")) << e.out.constData();
    EXPECT_TRUE(e.out.contains("Open Morning news…")) << e.out.constData();
    EXPECT_TRUE(box.log().contains("beside the running copy for its checks")) << box.log().constData();
    EXPECT_EQ(box.log().count(startLine), 2) << "the first copy and the menu dump's";
    EXPECT_LE(box.log().count("alert: "), std::max<qsizetype>(alertsBefore, 1)) << box.log().constData();

    EXPECT_EQ(first->state(), QProcess::Running);
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}

TEST(LaunchModes, ASocketLeftByACopyThatDiedIsTakenOverAndQuitEndsTheCopy)
{
    AppSandbox box;
    const QString socket = box.runtime() + "/" + AppSandbox::bundleId();
    ASSERT_FALSE(AppSandbox::bundleId().isEmpty());
    {
        QFile stale(socket);
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    }
    auto first = box.start({});
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();
    EXPECT_FALSE(box.log().contains("cannot listen")) << box.log().constData();

    // A word that is not ours is ignored; "quit" ends the copy as a quit from its menu would.
    QLocalSocket peer;
    peer.connectToServer(socket);
    ASSERT_TRUE(peer.waitForConnected(5000)) << peer.errorString().toStdString();
    peer.write("hello\nopen [1, 2]\nquit\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    ASSERT_TRUE(first->waitForFinished(20000)) << box.log().constData();
    EXPECT_EQ(first->exitCode(), 0);
    EXPECT_TRUE(box.log().contains("app: ignored \"hello\" on the local socket"));
    EXPECT_TRUE(box.log().contains("app: ignored \"open [1, 2]\" on the local socket")) << "arguments are texts";
    EXPECT_TRUE(box.log().contains("app: asked to quit on the local socket"));
    EXPECT_TRUE(box.log().endsWith("app: quit\n"));
    EXPECT_FALSE(QFile::exists(socket)) << "the socket goes with the copy";
}

TEST(LaunchModes, AnOverlongLineOnTheSocketIsDroppedWholeAndSilentPeersAreLetGo)
{
    AppSandbox box;
    const QString socket = box.runtime() + "/" + AppSandbox::bundleId();
    auto first = box.start({});
    ASSERT_TRUE(box.waitForLog(startLine)) << box.log().constData();

    // The tail of a line past the limit is not a request: "quit" after 65537 bytes is dropped
    // with the rest of its line, and the next line is read as usual.
    QLocalSocket peer;
    peer.connectToServer(socket);
    ASSERT_TRUE(peer.waitForConnected(5000)) << peer.errorString().toStdString();
    peer.write(QByteArray(65537, 'x') + "quit\nhello\n");
    ASSERT_TRUE(peer.waitForBytesWritten(5000));
    ASSERT_TRUE(box.waitForLog("app: ignored \"hello\" on the local socket")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("app: dropped 1 line(s) longer than 65536 bytes on the local socket"))
        << box.log().constData();
    EXPECT_FALSE(box.log().contains("asked to quit")) << box.log().constData();
    EXPECT_EQ(first->state(), QProcess::Running);

    // Peers that say nothing hold a few places at most, and each is let go after a while.
    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < 9; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(socket);
        ASSERT_TRUE(silent.back()->waitForConnected(5000));
    }
    ASSERT_TRUE(box.waitForLog("app: more than 8 connections on the local socket")) << box.log().constData();
    for (auto& s : silent) {
        if (s->state() != QLocalSocket::UnconnectedState) {
            EXPECT_TRUE(s->waitForDisconnected(20000)) << "a silent peer is let go";
        }
    }
    EXPECT_EQ(first->state(), QProcess::Running);
    QLocalSocket later;
    later.connectToServer(socket);
    ASSERT_TRUE(later.waitForConnected(5000));
    later.write("again\n");
    ASSERT_TRUE(later.waitForBytesWritten(5000));
    EXPECT_TRUE(box.waitForLog("app: ignored \"again\" on the local socket")) << "the places are free again";
    EXPECT_EQ(AppSandbox::stop(*first), 0);
}
