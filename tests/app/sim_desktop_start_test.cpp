// The real app against a simulated desktop chosen with ZEPHLE_DESKTOP.
#include "app/app_process.h"
#include "support/test_paths.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace {
// Runs the app binary on scene files and judges it from outside, by its log, effects record,
// stderr and exit code. A scene that loads keeps the app running until the test stops it; one that
// is broken or absent has to end it unaided. Both tests hand the scene over in the environment,
// which must be set before the process starts.
QString scene(const char* name) { return support::fixture("/scenes/") + QLatin1String(name); }

bool isMoveAlert(const QJsonObject& o)
{
    return o.value("effect") == "alert" && o.value("message").toString().startsWith("Move ");
}
} // namespace

TEST(SimDesktopStart, TheAppRunsAgainstASceneAndItsAlertsAreAnsweredByTheScene)
{
    AppSandbox box;
    // The scene puts the app on a disk image, so the start offers the move to Applications;
    // the scene's user answers "Not Now" and the record file shows it.
    const QString copy = box.dir.path() + "/claude_front.json";
    ASSERT_TRUE(QFile::copy(scene("claude_front.json"), copy));
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + copy);
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(AppSandbox::binary(), {});
    ASSERT_TRUE(p.waitForStarted(10000));
    ASSERT_TRUE(box.waitForLog("starting"));
    const QString record = box.dir.path() + "/desktop.jsonl";
    QElapsedTimer t;
    t.start();
    QList<QJsonObject> seen;
    // The record is read afresh every 50 ms for up to 20 seconds. Running out of time doesn't fail
    // here: the app is still stopped first, and the search below then fails with the log.
    while (t.elapsed() < 20000) {
        seen = AppSandbox::effects(record);
        if (std::any_of(seen.begin(), seen.end(), isMoveAlert))
            break;
        QThread::msleep(50);
    }
    EXPECT_EQ(AppSandbox::stop(p), 0);
    const auto alert = std::find_if(seen.begin(), seen.end(), isMoveAlert);
    ASSERT_NE(alert, seen.end()) << box.log().constData();
    // A missing answer would read as 0, so 1 can't come from an absent field.
    EXPECT_EQ(alert->value("answer").toInt(), 1); // "Not Now"
    EXPECT_TRUE(alert->value("answered").toBool());
}

TEST(SimDesktopStart, ABadSceneIsReportedAndTheAppEndsWithTwo)
{
    AppSandbox box;
    for (const char* bad : {"bad/truncated.json", "bad/template.json", "missing.json"}) {
        QProcessEnvironment env = box.env();
        env.insert("ZEPHLE_DESKTOP", "sim:" + scene(bad));
        QProcess p;
        p.setProcessEnvironment(env);
        p.start(AppSandbox::binary(), {});
        ASSERT_TRUE(p.waitForFinished(30000)) << bad;
        // An exit code only means something after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 2) << bad;
        const QByteArray err = p.readAllStandardError();
        const QByteArray expected = "platform: bad scene " + scene(bad).toUtf8() + ": ";
        EXPECT_TRUE(err.startsWith(expected)) << err.constData();
        EXPECT_TRUE(err.endsWith("\n")) << err.constData();
        // Together with the ending checked above, one newline means the whole report is a single
        // line.
        EXPECT_EQ(err.count('\n'), 1) << err.constData();
    }
}
