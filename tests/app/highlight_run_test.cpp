// A whole highlight through the real binary on a simulated desktop: the user holds the chord,
// drags over the dimmed screen and lets go; the picture is captured into the private folder,
// pasted into the simulated Claude app under its label, and the file is gone afterwards.
#include "app/app_process.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {
QList<QJsonObject> effects(const QString& recordPath, const QString& kind)
{
    QList<QJsonObject> out;
    QFile f(recordPath);
    if (!f.open(QIODevice::ReadOnly))
        return out;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        if (o.value("effect").toString() == kind)
            out << o;
    }
    return out;
}
// One screen, Claude in front, and a script that holds the chord and drags a rectangle; `more`
// adds members to the scene. The script's steps stand a second and more apart: on a busy
// machine the dimmed panels can take that long to come up after the chord.
void writeHighlightScene(const QString& path, const QString& more)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral(R"({"scene": 1,
          "screens": [{"frame": [0, 0, 1440, 900], "scale": 1}],
          "permissions": {"accessibility": true, "screen": true, "input": true},
          "apps": [{"template": "claude", "pid": 4101, "front": true,
                    "options": {"landing": 0.05, "pictureLanding": 0.2, "activation": 0.1}}],
          %1
          "script": [{"t": 2.5, "do": "flags", "mask": 786432},
                     {"t": 4.0, "do": "drag", "from": [100, 150], "to": [400, 350]},
                     {"t": 5.0, "do": "flags", "mask": 0}],
          "record": "desktop.jsonl"})")
                .arg(more)
                .toUtf8());
}
} // namespace

TEST(HighlightRun, ChordDragAndTheLabelledPictureInClaude)
{
    AppSandbox box;
    const QString record = box.dir.path() + "/desktop.jsonl";
    const QString scene = box.dir.path() + "/scene.json";
    writeHighlightScene(scene, R"("pasteboard": {"string": "earlier clipboard"},)");
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + scene);
    auto app = box.start({}, env);
    const bool pasted = box.waitForLog("ms after mouse-up", 1, 30000);
    // The simulated Claude takes the picture a moment after the paste, and the capture is
    // deleted once it has: on a loaded machine later than on an idle one.
    const auto over = [&] {
        const QList<QJsonObject> captures = effects(record, "capture");
        return effects(record, "landed").size() >= 2 && captures.size() == 1
               && !QFileInfo::exists(captures[0].value("path").toString());
    };
    QElapsedTimer waited;
    waited.start();
    while (pasted && !over() && waited.elapsed() < 20000)
        QThread::msleep(20);
    // The clipboard comes back a second after the paste.
    QThread::msleep(1500);
    AppSandbox::stop(*app);
    ASSERT_TRUE(pasted) << box.log().constData();

    const QString log = QString::fromUtf8(box.log());
    for (const char* line : {"screenshot keys: monitor in (Accessibility on)", "dim on 1 screen(s), area, from keys",
                             "drag start (area)", "drag done 300x200", "dim off (dragging=true)"})
        EXPECT_TRUE(log.contains(QLatin1String(line))) << line << "\n" << qPrintable(log);
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("screencapture exit=0 bytes=[1-9][0-9]* in \\d+ms")).match(log).hasMatch())
        << qPrintable(log);

    // The capture went into the private folder of the runtime directory, and is gone.
    const QList<QJsonObject> captures = effects(record, "capture");
    ASSERT_EQ(captures.size(), 1);
    const QString path = captures[0].value("path").toString();
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^%1/zephle/zephle-[0-9A-F-]{36}\\.png$").arg(QRegularExpression::escape(box.runtime())))
            .match(path)
            .hasMatch())
        << qPrintable(path);
    EXPECT_EQ(captures[0].value("exit").toInt(), 0);
    EXPECT_FALSE(QFileInfo::exists(path));
    struct stat folder {};
    ASSERT_EQ(::stat(QFile::encodeName(QFileInfo(path).path()).constData(), &folder), 0);
    EXPECT_EQ(folder.st_mode & 07777, 0700u);

    // The label landed in Claude's message box, then the picture.
    QStringList landed;
    for (const QJsonObject& e : effects(record, "landed"))
        landed << e.value("kind").toString() + ":" + e.value("text").toString();
    EXPECT_EQ(landed, QStringList({QStringLiteral("text:🖼 1 "), QStringLiteral("picture:")})) << qPrintable(log);
}

TEST(HighlightRun, WithCircleAndAskTheCaptureOpensTheAskPanelInstead)
{
    AppSandbox box;
    const QString record = box.dir.path() + "/desktop.jsonl";
    const QString scene = box.dir.path() + "/scene.json";
    writeHighlightScene(
        scene,
        QStringLiteral(R"("defaults": {"%1": {"labs.circleAsk": {"bool": true}, "askAfterCapture": {"bool": true}}},)")
            .arg(AppSandbox::bundleId()));
    QProcessEnvironment env = box.env();
    env.insert("ZEPHLE_DESKTOP", "sim:" + scene);
    auto app = box.start({}, env);
    const bool opened = box.waitForLog("ask box open", 1, 30000);
    QThread::msleep(500);
    AppSandbox::stop(*app);
    ASSERT_TRUE(opened) << box.log().constData();
    const QString log = QString::fromUtf8(box.log());
    EXPECT_FALSE(log.contains("ask box open, listening")) << "asking by voice is off";
    EXPECT_TRUE(effects(record, "landed").isEmpty()) << "nothing went to Claude: " << qPrintable(log);
}
