// The live guide in the real binary over a simulated desktop: --guide-open opens the goal's ask
// panel for the app in front and reads its screen ahead; --guide-sees prints what the
// settings' live view shows and what the guide reads of the Claude app, and ends with 0.
#include "app/app_process.h"
#include "app/scripted_agent.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace guideopen {

// Notes in front with two controls; the Claude app behind it.
const QByteArray openDesk = R"({"scene": 1, "record": "desktop.jsonl", "apps": [
    {"template": "claude", "pid": 4401},
    {"bundle": "com.example.notes", "name": "Notes", "pid": 4402, "front": true, "windows": [{"title": "Notes",
      "frame": [100, 100, 600, 400], "elements": [{"role": "AXButton", "title": "New Note", "frame": [120, 140, 60, 30]},
      {"role": "AXTextField", "description": "Title", "frame": [200, 140, 200, 24]}]}]}]})";

} // namespace guideopen

using namespace guideopen;

TEST(GuideOpen, TheFlagOpensTheAskPanelForTheAppInFrontAndReadsItsScreenAhead)
{
    AppSandbox box;
    const QString scene = sceneFile(box, openDesk);
    ASSERT_EQ(QFileInfo(scene).size(), openDesk.size());
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + scene);
    env.insert("ZEPHLE_FLAVOR", "mossby"); // the edition the guide comes with
    std::unique_ptr<QProcess> app = box.start({"--guide-open"}, env);
    ASSERT_TRUE(box.waitForLog("guide: open for Notes")) << box.log().constData();
    EXPECT_TRUE(box.waitForLog("guide: screen read ahead in ")) << box.log().constData();
    // The panel went up at the floating level, over the app it asks about.
    const QList<QJsonObject> seen = AppSandbox::effects(box.dir.path() + "/desktop.jsonl");
    const bool panel = std::any_of(seen.begin(), seen.end(), [](const QJsonObject& o) {
        return o.value("effect") == "level" && o.value("window") == "Guide me" && o.value("level") == 3;
    });
    EXPECT_TRUE(panel) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

// In an edition that keeps the guide off, as Settings › Guide me says, the flag opens nothing
// and says so where it was typed, the first launch and a later one alike.
TEST(GuideOpen, InAnEditionWithoutTheGuideTheFlagSaysItIsNotThere)
{
    AppSandbox box;
    const QString scene = sceneFile(box, openDesk);
    ASSERT_EQ(QFileInfo(scene).size(), openDesk.size());
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + scene);
    std::unique_ptr<QProcess> app = box.start({"--guide-open"}, env);
    ASSERT_TRUE(box.waitForLog("guide: the screen guide is not in this edition")) << box.log().constData();
    EXPECT_FALSE(box.log().contains("guide: open for")) << box.log().constData();
    const AppSandbox::Ended later = box.run({"--guide-open"}, 30000, env);
    EXPECT_NE(later.status, 0);
    EXPECT_TRUE(later.err.contains("zephle: the screen guide is not in this edition; it comes with the public "
                                   "edition (ZEPHLE_FLAVOR=mossby)"))
        << later.err.constData();
    EXPECT_FALSE(box.log().contains("guide: open for")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}

TEST(GuideOpen, TheSeesReportSaysWhatTheLiveViewShowsAndWhatTheGuideReadsOfClaude)
{
    AppSandbox box;
    const AppSandbox::Ended e = box.runOn(openDesk, {"--guide-sees"});
    EXPECT_EQ(e.status, 0) << e.err.constData();
    const QStringList lines = QString::fromUtf8(e.out).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2) << e.out.constData();
    EXPECT_EQ(lines[0], "app: Notes | window: Notes | screen: Built-in Display, 1440 × 900 | controls: 2 | AX true | "
                        "capture true");
    static const QRegularExpression claude("^Claude: Guide\\.read all: (\\d+), window only: (\\d+)$");
    const QRegularExpressionMatch m = claude.match(lines[1]);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(lines[1]);
    EXPECT_GT(m.captured(1).toInt(), 0) << "the Claude app's controls were read";
    EXPECT_GE(m.captured(1).toInt(), m.captured(2).toInt()) << "its window holds no more than the whole app";
}
