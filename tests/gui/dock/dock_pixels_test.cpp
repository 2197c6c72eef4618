// What the dock's tiles draw, read from their pixels at device pixel ratios 1 and 2, and the
// screenshots of the whole dock in light and dark.
#include "gui/dock/dock_rig.h"

#include "base/look/palette.h"
#include "gui/dock/agent_button.h"
#include "gui/dock/dock_icon.h"
#include "gui/dock/floating_icon_view.h"
#include "gui/dock/panel_window.h"
#include "gui/shell/tray_icon.h"
#include "support/shots.h"

#include <QPainter>

namespace {

// The box of the pixels `keep` accepts, in points.
template <typename Keep> QRectF box(const QImage& image, Keep keep)
{
    const QImage img = image.convertToFormat(QImage::Format_ARGB32);
    QRect b;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (keep(QColor::fromRgba(img.pixel(x, y))))
                b |= QRect(x, y, 1, 1);
    const qreal r = image.devicePixelRatio();
    return QRectF(b.x() / r, b.y() / r, b.width() / r, b.height() / r);
}

bool white(const QColor& c) { return c.red() > 245 && c.green() > 245 && c.blue() > 245 && c.alpha() > 200; }
bool red(const QColor& c) { return c.red() > 200 && c.green() < 110 && c.blue() < 110 && c.alpha() > 200; }

Agent agent(const QString& name, const QString& icon)
{
    Agent a;
    a.name = name;
    a.icon = icon;
    return a;
}

} // namespace

TEST(DockPixels, TheSymbolSitsInsideItsTileAndTheDotInTheCorner)
{
    testshots::rerunAt(2);
    QTemporaryDir dir;
    platform::Defaults defaults("test", dir.filePath("d.json"));
    // Flat tiles, so nothing but the symbol is white.
    defaults.set("dock.tiles", QString("flat"));
    QWidget window;
    window.setPalette(Palette::qpalette(Palette::Scheme::light));
    window.resize(100, 90);
    gui::AgentButton tile(AgentTile::of(agent("scout", "newspaper"), false, 2, "Pim"), &defaults, &window);
    tile.move(0, 0);
    window.show();
    QCoreApplication::processEvents();
    const QImage shot = tile.grab().toImage();
    EXPECT_DOUBLE_EQ(shot.devicePixelRatio(), testshots::ratio());

    // The icon tile: 30 points, centred across, its symbol 0.52 of it.
    const QRectF ink = box(shot, white);
    ASSERT_FALSE(ink.isEmpty()) << "the symbol is drawn";
    const QRectF iconTile(42 - 15, ink.center().y() - 15, 30, 30);
    EXPECT_NEAR(ink.center().x(), 42, 1.5);
    EXPECT_GE(ink.left(), iconTile.left());
    EXPECT_LE(ink.right(), iconTile.right());
    EXPECT_LE(ink.width(), 30 * 0.52 + 1.5);
    EXPECT_GT(ink.width(), 4.0);
    EXPECT_GT(ink.height(), 4.0);

    // The red dot, 9 across, 8 in from the top-right corner.
    const QRectF dot = box(shot, red);
    ASSERT_FALSE(dot.isEmpty());
    EXPECT_NEAR(dot.right(), 84 - 8, 1.0);
    EXPECT_NEAR(dot.top(), 8, 1.0);
    EXPECT_NEAR(dot.width(), 9, 1.5);
}

TEST(DockPixels, TheIconsCountBadgeLiesOverItsTopRightCorner)
{
    testshots::rerunAt(2);
    const qreal r = testshots::ratio();
    const QRectF frame(0, 0, 64, 64);
    const QPalette pal = Palette::qpalette(Palette::Scheme::light);
    const auto draw = [&](const gui::DockIcon::Signals& s) {
        QImage img(int(64 * r), int(64 * r), QImage::Format_ARGB32_Premultiplied);
        img.setDevicePixelRatio(r);
        img.fill(Qt::transparent);
        QPainter p(&img);
        gui::DockIcon::paint(p, frame, gui::markIcon(Flavor::hobbet), s, 1.0, pal, frame);
        return img;
    };
    const QImage plain = draw({});
    const QImage badged = draw({DockVoiceAgent::Phase::idle, 3, true});
    // What the badge added lies over the top-right corner, at least 0.32 of the side square,
    // moved 0.02 of it down, and never beyond the icon's edge.
    QRect changed;
    for (int y = 0; y < badged.height(); ++y)
        for (int x = 0; x < badged.width(); ++x)
            if (badged.pixel(x, y) != plain.pixel(x, y))
                changed |= QRect(x, y, 1, 1);
    const QRectF pts(changed.x() / r, changed.y() / r, changed.width() / r, changed.height() / r);
    ASSERT_FALSE(pts.isEmpty());
    EXPECT_NEAR(pts.right(), 64, 1.0);
    EXPECT_NEAR(pts.top(), 1.28, 1.0);
    EXPECT_NEAR(pts.width(), 20.48, 1.5);
    EXPECT_NEAR(pts.height(), 20.48, 1.5);
    EXPECT_FALSE(box(badged, red).isEmpty());
    // Under a count the working mark is not drawn; without one it is, in the same corner.
    EXPECT_EQ(badged, draw({DockVoiceAgent::Phase::idle, 3, false}));
    const QImage working = draw({DockVoiceAgent::Phase::idle, 0, true});
    EXPECT_NE(working, plain);
    EXPECT_TRUE(box(working, red).isEmpty());
}

TEST(DockPixels, ScreenshotsOfTheDockInLightAndDark)
{
    for (const Palette::Scheme scheme : {Palette::Scheme::light, Palette::Scheme::dark}) {
        DockRig rig;
        rig.data.agent("chat");
        rig.data.agent("news", "# N\n",
                       {{"mission.json", R"({"title": "Daily News", "kind": "watch"})"},
                        {"agent.json", R"({"icon": "newspaper"})"}});
        rig.data.agent("scout", "# S\n> Looks around\n", {{"agent.json", R"({"icon": "magnifyingglass"})"}});
        rig.runDone("chat", "20260102-081500");
        rig.runDone("news", "20260102-081600", {{"kind", "pull"}});
        rig.runDone("news", "20260102-081700", {{"kind", "check"}, {"heartbeat", ""}});
        rig.data.run("scout", "20260102-090000", {{"input.md", "q"}, {"status", "working"}});
        TestVoiceAgent voice;
        voice.said_ = "Two new results are waiting.";
        rig.owners.setVoice(&voice);
        rig.owners.setSettings([] {});
        gui::OverlayView& v = rig.make();
        auto* dock = qobject_cast<gui::PanelWindow*>(v.window());
        ASSERT_TRUE(dock);
        dock->setPalette(Palette::qpalette(scheme));
        v.setPalette(Palette::qpalette(scheme));
        for (QWidget* w : v.findChildren<QWidget*>())
            w->setPalette(Palette::qpalette(scheme));
        rig.settle();
        // On a window-coloured ground, as the panel sits on the desktop.
        QWidget ground;
        ground.setPalette(Palette::qpalette(scheme));
        ground.setAutoFillBackground(true);
        const QSize size = v.size();
        ground.resize(size.width() + 40, size.height() + 40);
        QImage shot(ground.size(), QImage::Format_ARGB32);
        shot.fill(scheme == Palette::Scheme::dark ? QColor(40, 40, 44) : QColor(200, 205, 215));
        {
            QPainter p(&shot);
            p.drawPixmap(20, 20, v.grab());
            gui::FloatingIconView* icon = gui::OverlayPanels::icon(*rig.overlay.overlay);
            icon->setPalette(Palette::qpalette(scheme));
        }
        const QString name = scheme == Palette::Scheme::dark ? "dock-dark" : "dock-light";
        const QString path = testshots::folder(QDir::tempPath() + "/zephle-dock-shots") + "/" + name + ".png";
        EXPECT_TRUE(shot.save(path)) << qPrintable(path);
        // Something of the tiles is drawn on the ground.
        EXPECT_GT(size.height(), 300);
        // The panel paints every pixel of its window: a display without a compositor would
        // show a see-through ground black.
        const QImage alone = v.grab().toImage().convertToFormat(QImage::Format_ARGB32);
        int seeThrough = 0;
        for (int y = 0; y < alone.height(); ++y)
            for (int x = 0; x < alone.width(); ++x)
                seeThrough += qAlpha(alone.pixel(x, y)) < 255;
        EXPECT_EQ(seeThrough, 0) << name.toStdString();
    }
}
