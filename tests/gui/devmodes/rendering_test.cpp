// The documentation's pictures, drawn in this process over the tour's fixture home: every name the
// catalogue lists, light and dark, at one and two device pixels per point. Each must be drawn
// (ink beyond its ground), at its size, on the window's own ground of the scheme it asked for.
#include "gui/devmodes/rendering.h"
#include "base/devmodes/picture_catalogue.h"
#include "platform/privacy.h"
#include "support/files.h"
#include "support/shots.h"
#include "support/test_paths.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

Rendering::Options quick()
{
    Rendering::Options o;
    o.wait = [](int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    };
    // The models here have nothing slow to wait for.
    o.settleScale = 0.05;
    return o;
}

bool near(QRgb a, QRgb b, int tolerance = 6)
{
    return std::abs(qRed(a) - qRed(b)) <= tolerance && std::abs(qGreen(a) - qGreen(b)) <= tolerance
           && std::abs(qBlue(a) - qBlue(b)) <= tolerance && std::abs(qAlpha(a) - qAlpha(b)) <= tolerance;
}

} // namespace

TEST(Rendering, EveryPictureIsDrawnAtItsSizeOnItsSchemesGround)
{
    testshots::rerunAt(2);
    // The tour's missions in this process's throwaway home, before the store first reads it.
    support::copyTree(support::fixture("/homes/tour"), QDir::homePath() + "/.zephle");
    const qreal ratio = testshots::ratio();
    const QString shots = testshots::folder(QDir::tempPath() + "/zephle-render-shots");
    for (const QString& base : PictureCatalogue::names())
        for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
            const QString name = base + (scheme == Palette::Scheme::dark ? "-dark" : "-light");
            const DocPictureEntry entry = PictureCatalogue::lookup(name).entry;
            const QImage image = Rendering::draw(name, quick()).convertToFormat(QImage::Format_ARGB32);
            const std::string at = name.toStdString() + " at " + std::to_string(ratio);
            ASSERT_FALSE(image.isNull()) << at;
            image.save(shots + "/" + name + "@" + QString::number(ratio) + ".png");

            if (entry.fixedDensity) {
                // The dock's panel alone at its own size, four pixels to the point.
                EXPECT_EQ(image.devicePixelRatio(), 4) << at;
                EXPECT_GE(image.width(), 150 * 4) << at;
            } else {
                EXPECT_EQ(image.size(), (entry.size * ratio).toSize()) << at;
            }
            const QRgb ground = entry.clear ? qRgba(0, 0, 0, 0) : Palette::windowBackground().in(scheme).rgba();
            const QRect ink = testshots::inkBox(image, ground);
            EXPECT_GT(ink.width() * ink.height(), image.width() * image.height() / 50) << at << " is nearly blank";
            // The sheets stand in the middle of the window's ground; a window fills the picture
            // and its corner is its own ground, never another scheme's.
            if (!entry.clear) {
                const QRgb corner = image.pixel(image.width() - 1, image.height() - 1);
                const QRgb other
                    = Palette::windowBackground()
                          .in(scheme == Palette::Scheme::dark ? Palette::Scheme::light : Palette::Scheme::dark)
                          .rgba();
                if (entry.picture != DocPicture::highlightSample) {
                    EXPECT_FALSE(near(corner, other, 20)) << at << " is drawn in the other scheme";
                }
                // The highlight sample is a white picture of its own, edge to edge.
                if (entry.picture == DocPicture::highlightSample)
                    EXPECT_TRUE(near(corner, qRgb(255, 255, 255))) << at;
                else if (entry.sheet) {
                    EXPECT_TRUE(near(corner, ground)) << at;
                }
            }
        }
}

TEST(Rendering, ThePictureIsWrittenWhereAskedAndNothingWhereItCannotBe)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("marks");
    Rendering::write("marks-dark", path, quick());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "no extension is added";
    EXPECT_TRUE(f.read(8).startsWith("\x89PNG"));
    const QImage back(path, "png");
    EXPECT_EQ(back.size(), QSize(260, 112) * qApp->devicePixelRatio());

    // No folder is made for it.
    Rendering::write("marks", dir.filePath("missing/marks.png"), quick());
    EXPECT_FALSE(QFile::exists(dir.filePath("missing/marks.png")));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

// The Welcome and Claude Commands pictures show what a user of an X11 session meets, though
// they are drawn off screen: the Welcome's rows as X11 grants them, with the command that
// switches the desktop's accessibility on, and the commands window at the tab it opens on
// without a Claude app, Claude Code's commands, never the empty Claude app page.
TEST(Rendering, TheWelcomeAndTheCommandsAreDrawnAsAnX11SessionShowsThem)
{
    const auto shownTexts = [](const QWidget& view) {
        QStringList out;
        for (const QLabel* l : view.findChildren<QLabel*>())
            if (l->isVisibleTo(view.window()))
                out << l->text();
        for (const QAbstractButton* b : view.findChildren<QAbstractButton*>())
            if (b->isVisibleTo(view.window()))
                out << b->text();
        return out.join(u'\n');
    };
    struct Case {
        const char* name;
        std::function<void(const QWidget&)> check;
    } cases[] = {
        {"welcome-light",
         [&](const QWidget& view) {
             const QString texts = shownTexts(view);
             EXPECT_FALSE(texts.contains("gives no app the screen")) << texts.toStdString();
             EXPECT_FALSE(texts.contains("Needs an X11 session")) << texts.toStdString();
             EXPECT_TRUE(texts.contains(platform::LinuxPrivacy().trustCommand().value_or("?"))) << texts.toStdString();
             EXPECT_TRUE(texts.contains("Copy Command")) << texts.toStdString();
         }},
        {"commands-light",
         [&](const QWidget& view) {
             const auto* tabs = view.findChild<QTabBar*>();
             ASSERT_TRUE(tabs);
             EXPECT_EQ(tabs->tabText(tabs->currentIndex()).toStdString(), "Claude Code commands");
             EXPECT_FALSE(shownTexts(view).contains("Open the Claude app"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool seen = false;
        Rendering::Options o = quick();
        o.drawn = [&](const QWidget& view) {
            seen = true;
            c.check(view);
        };
        ASSERT_FALSE(Rendering::draw(c.name, o).isNull());
        EXPECT_TRUE(seen);
    }
}
