// The first-run welcome in the real start, and the location feature that the start builds but
// every edition withholds.
#include "app/app_process.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Every file of that name under the sandbox.
QStringList found(const QString& root, const QString& name)
{
    QStringList out;
    QDirIterator it(root, {name}, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << it.next();
    return out;
}

// A `claude` in the sandbox's home, where a launch looks first: no prerequisite alert.
void giveClaude(const AppSandbox& box)
{
    const QString bin = box.home() + "/.local/bin";
    QDir().mkpath(bin);
    QFile claude(bin + "/claude");
    ASSERT_TRUE(claude.open(QIODevice::WriteOnly));
    claude.write("#!/bin/sh\nexit 1\n");
    claude.close();
    claude.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
} // namespace

TEST(WelcomeStart, WithThePermissionsMissingTheStartLogsThemAndOpensTheWelcome)
{
    // Offscreen there is no X server, so accessibility and screen recording count as missing.
    AppSandbox box;
    giveClaude(box);
    auto p = box.start({});
    ASSERT_TRUE(box.waitForLog("permissions: Accessibility off, screen recording off")) << box.log().constData();
    EXPECT_FALSE(box.log().contains("alert: ")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*p), 0);
}

TEST(WelcomeStart, WithoutClaudeTheAlertComesFirstAndTheWelcomeWaitsForItsAnswer)
{
    // A fresh home with no `claude`: the one alert that says the app cannot work is up, and
    // nothing of the welcome's step opens over it while nobody has answered.
    AppSandbox box;
    auto p = box.start({});
    ASSERT_TRUE(box.waitForLog("alert: ")) << box.log().constData();
    EXPECT_TRUE(box.log().contains("needs ")) << box.log().constData();
    // The log says what the alert shows, in this desktop's words.
    EXPECT_TRUE(box.log().contains(" on this computer")) << box.log().constData();
    EXPECT_FALSE(box.log().contains("on this Mac")) << box.log().constData();
    QThread::msleep(2000); // past the welcome's slot, for what must not happen
    EXPECT_FALSE(box.log().contains("permissions: ")) << box.log().constData();
    EXPECT_EQ(AppSandbox::stop(*p), 0);
}

TEST(WelcomeStart, TheStartNeverWritesTheLocationFile)
{
    // A desktop that grants everything and has a fix, and a user who shares the location: the
    // feature is withheld in this build, so no fix reaches the data home.
    AppSandbox box;
    const QJsonObject scene{
        {"scene", 1},
        {"permissions", QJsonObject{{"accessibility", true}, {"screen", true}, {"location", 3}}},
        {"location", QJsonObject{{"fix", QJsonArray{48.85, 2.35, 20}}, {"place", QJsonObject{{"locality", "Paris"}}}}},
        {"defaults",
         QJsonObject{{AppSandbox::bundleId(), QJsonObject{{"shareLocation", QJsonObject{{"bool", true}}}}}}},
    };
    const QString path = box.dir.path() + "/scene.json";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QJsonDocument(scene).toJson());
    }
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + path);
    auto p = box.start({}, env);
    // The welcome step runs after the location object was made and had its chance to ask.
    ASSERT_TRUE(box.waitForLog("permissions: Accessibility on, screen recording on")) << box.log().constData();
    QThread::msleep(300);
    EXPECT_EQ(AppSandbox::stop(*p), 0);
    EXPECT_EQ(found(box.dir.path(), "location.json"), QStringList());
    EXPECT_FALSE(box.log().contains("location: fix")) << box.log().constData();
}
