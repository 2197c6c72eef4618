// The real binary's picture modes over a fixture home: the fleet chart in its six layouts, the
// documentation renderer's one picture per run, and the flag that opens the fleet chart.
#include "app/app_process.h"
#include "support/files.h"

#include <QImage>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

void seed(const AppSandbox& box) { support::copyTree(support::fixture("/homes/basic"), box.home() + "/.zephle"); }

// Every settings file the app wrote, one after the other.
QByteArray settings(const AppSandbox& box)
{
    QByteArray all;
    const QDir dir(box.home() + "/.config/zephle/defaults");
    for (const QString& f : dir.entryList({"*.json"}, QDir::Files))
        all += support::readAll(dir.filePath(f));
    return all;
}

} // namespace

TEST(PictureModes, TheFleetPicturesAreTheSixLayoutsInOrder)
{
    AppSandbox box;
    seed(box);
    const QString out = box.dir.filePath("shots");
    QDir().mkpath(out);
    const AppSandbox::Ended e = box.run({"--fleet-shots", out});
    EXPECT_EQ(e.status, 0) << e.err.constData();
    const QStringList layouts{"outline", "board", "org", "teams", "radial", "table"};
    QByteArray said;
    QList<QImage> drawn;
    for (const QString& l : layouts) {
        said += "wrote fleet-" + l.toUtf8() + ".png\n";
        const QImage img(out + "/fleet-" + l + ".png");
        ASSERT_FALSE(img.isNull()) << l.toStdString();
        EXPECT_EQ(img.size(), QSize(1920, 1240)) << l.toStdString();
        drawn << img;
    }
    EXPECT_EQ(e.out, said);
    // Each layout draws the fleet its own way.
    for (int i = 1; i < drawn.size(); ++i)
        EXPECT_NE(drawn[i], drawn[0]) << layouts[i].toStdString() << " looks like the outline";
    // The missions feature is left on and the last layout stored.
    const QByteArray stored = settings(box);
    EXPECT_TRUE(
        QString::fromUtf8(stored).contains(QRegularExpression(R"("fleet.layout"\s*:\s*\{\s*"string"\s*:\s*"table")")))
        << stored.constData();
    EXPECT_TRUE(QString::fromUtf8(stored).contains(QRegularExpression(R"("labs.topics"\s*:\s*\{\s*"bool"\s*:\s*true)")))
        << stored.constData();
}

TEST(PictureModes, TheRendererWritesOnePictureAndSaysNothing)
{
    AppSandbox box;
    seed(box);
    const struct {
        QStringList args;
        QString file; // empty: nothing is written
        QSize size;
        bool twice; // drawn at two pixels per point
    } cases[] = {
        {{"--render", "marks-dark", "marks.png"}, "marks.png", {520, 224}, true},
        {{"--render", "no-such-picture-light", "welcome"}, "welcome", {600, 560}, false},
        {{"--render", "settings-general", "settings.png"}, "settings.png", {900, 760}, false},
        {{"--render", "marks", "missing/marks.png"}, "", {}, false},
    };
    for (const auto& c : cases) {
        const std::string line = c.args.join(' ').toStdString();
        QStringList args = c.args;
        args.last() = box.dir.filePath(args.last());
        QProcessEnvironment env = box.env();
        if (c.twice)
            env.insert("QT_SCALE_FACTOR", "2");
        const AppSandbox::Ended e = box.run(args, 60000, env);
        EXPECT_EQ(e.status, 0) << line;
        EXPECT_EQ(e.out, "") << line;
        if (c.file.isEmpty()) {
            EXPECT_FALSE(QFile::exists(args.last())) << line;
            continue;
        }
        const QImage img(box.dir.filePath(c.file), "png");
        ASSERT_FALSE(img.isNull()) << line;
        EXPECT_EQ(img.size(), c.size) << line;
    }
}

TEST(PictureModes, TheFleetFlagStoresItsWordAndShowsTheChart)
{
    AppSandbox box;
    seed(box);
    auto app = box.start({"--fleet", "radial"});
    ASSERT_TRUE(box.waitForLog("agents window: fleet chart shown")) << box.log().constData();
    const QByteArray stored = settings(box);
    EXPECT_TRUE(stored.contains("radial")) << stored.constData();
    EXPECT_EQ(AppSandbox::stop(*app), 0);
}
