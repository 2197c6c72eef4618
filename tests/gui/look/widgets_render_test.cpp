// Every shared widget drawn offscreen in light and dark: saved as PNG and checked at a few
// pixels that only a real drawing puts there.
#include "look_env.h"

#include "base/look/palette_shapes.h"
#include "gui/look/fill_button.h"
#include "gui/look/fuel_bar.h"
#include "gui/look/markdown_view.h"
#include "gui/shell/field_box.h"
#include "gui/shell/icon_tile.h"
#include "gui/shell/unread_badge.h"
#include "platform/defaults.h"

#include <QImage>
#include <QLabel>
#include <QToolButton>

using Palette::Scheme;

// Draws widgets into images off screen and samples pixels at places worked out from each widget's
// size, comparing them with palette colours looked up for the same scheme. The scheme is set on
// the application before a widget is built, so the order of those two steps matters, and the
// fixture puts the old palette back afterwards. Pictures come from render, which lays the window
// colour underneath, or from renderAlone, whose transparent ground lets a test check alpha. Help
// texts and sizes are checked directly on the widgets.
TEST_F(LookTest, IconTileDrawsItsTileAndAWhiteSymbol)
{
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        IconTile tile(QStringLiteral("play.fill"), Palette::orbit(), 48);
        EXPECT_EQ(tile.size(), QSize(48, 48));
        const QImage img = renderAlone(tile);
        save(img, QStringLiteral("icon_tile_%1").arg(nameOf(s)));
        const QColor blue = Palette::orbit().in(s);
        // Rounded corners stay clear; the edge of the tile is the colour; the symbol is white.
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
        // The point is halfway down the left edge, away from both the rounded corners and the
        // central symbol. The tolerance of 40 applies to each channel separately.
        EXPECT_TRUE(near(img.pixelColor(3, 24), blue, 40)) << img.pixelColor(3, 24).name().toStdString();
        int white = 0;
        for (int y = 12; y < 36; ++y)
            for (int x = 12; x < 36; ++x) {
                const QColor c = img.pixelColor(x, y);
                // The comparison adds 0 or 1, so this counts near-white pixels in the central 24
                // by 24 square. More than 30 of those 576 must be white, which a plain coloured
                // tile would not reach.
                white += c.red() > 220 && c.green() > 220 && c.blue() > 220;
            }
        EXPECT_GT(white, 30) << nameOf(s);
    }
}

TEST_F(LookTest, FieldBoxFollowsTheSchemeAndSubtleIsFainter)
{
    // Draws one box, checks its fill and border against the window colour, and returns how far
    // each moves in lightness, so that the caller can compare the plain and subtle variants within
    // one scheme.
    auto contrast = [&](bool subtle, Scheme s) {
        useScheme(s);
        FieldBox box(new QWidget, 8, subtle);
        box.resize(120, 40);
        const QImage img = render(box);
        save(img, QStringLiteral("field_box_%1%2").arg(nameOf(s), subtle ? "_subtle" : ""));
        const QColor window = Palette::qpalette(s).color(QPalette::Window);
        // The centre of the 120 by 40 box gives the fill, and the middle of its top row gives the
        // border.
        const QColor inside = img.pixelColor(60, 20), border = img.pixelColor(60, 0);
        // The fill moves the window colour towards the foreground; the border more so.
        const int fillDelta = std::abs(inside.lightness() - window.lightness());
        const int borderDelta = std::abs(border.lightness() - window.lightness());
        EXPECT_GT(fillDelta, 0) << nameOf(s);
        EXPECT_GT(borderDelta, fillDelta) << nameOf(s);
        // The deltas are absolute and lose their direction, so it is checked here: the fill must
        // be darker than a light window and lighter than a dark one.
        if (s == Scheme::light)
            EXPECT_LT(inside.lightness(), window.lightness());
        else
            EXPECT_GT(inside.lightness(), window.lightness());
        return std::pair{fillDelta, borderDelta};
    };
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        const auto plain = contrast(false, s), subtle = contrast(true, s);
        EXPECT_LT(subtle.first, plain.first) << nameOf(s);
        EXPECT_LT(subtle.second, plain.second) << nameOf(s);
    }
}

TEST_F(LookTest, FieldBoxBorderIsDrawnOverItsContent)
{
    useScheme(Scheme::light);
    auto* content = new QLabel(QStringLiteral("content"));
    // Without this the label would leave its background unpainted, and the white set below would
    // not cover the box.
    content->setAutoFillBackground(true);
    QPalette solid = content->palette();
    solid.setColor(QPalette::Window, Qt::white);
    content->setPalette(solid);
    FieldBox box(content, 6, false);
    box.resize(140, 30);
    // The content is opaque white up to its edges, so a top row that is not white can only come
    // from paint laid over it.
    const QImage img = render(box);
    EXPECT_NE(img.pixelColor(70, 0), QColor(Qt::white));  // the border, over the content
    EXPECT_EQ(img.pixelColor(70, 15), QColor(Qt::white)); // the fill stays behind it
    EXPECT_EQ(box.content(), content);
    EXPECT_EQ(content->geometry(), box.rect()); // no space added around it
}

TEST_F(LookTest, UnreadBadgeIsARedDotWithHelp)
{
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        UnreadBadge badge(12);
        EXPECT_EQ(badge.size(), QSize(12, 12));
        EXPECT_EQ(badge.toolTip(), QStringLiteral("New result"));
        const QImage img = renderAlone(badge);
        save(img, QStringLiteral("unread_badge_%1").arg(nameOf(s)));
        // The centre must match within 4 per channel, much tighter than the 40 allowed for the
        // tile, while the clear corner below shows that the dot does not fill its square.
        EXPECT_TRUE(near(img.pixelColor(6, 6), Palette::red().in(s), 4));
        EXPECT_EQ(img.pixelColor(0, 0).alpha(), 0);
    }
}

TEST_F(LookTest, FuelBarDrawsSegmentsAndLegend)
{
    QTemporaryDir dir;
    // The settings live in a temporary folder that is declared first and so outlives them. They in
    // turn outlive each bar, which is given their address.
    platform::Defaults defaults(QStringLiteral("fuel-bar-test"), dir.path() + QStringLiteral("/d.json"));
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        // Amounts and tokens are both split three to one, so the shares are 75% and 25% whichever
        // is used. The third entry is zero in both and must not take room from the others.
        FuelBar bar({{QStringLiteral("scout"), {0.30, 3000}, Palette::cyan()},
                     {QStringLiteral("editor"), {0.10, 1000}, Palette::purple()},
                     {QStringLiteral("idle"), {0, 0}, Palette::green()}},
                    true, &defaults);
        bar.resize(200, bar.sizeHint().height());
        EXPECT_GT(bar.height(), int(FuelBarLayout::barHeight));
        const QImage img = render(bar);
        save(img, QStringLiteral("fuel_bar_%1").arg(nameOf(s)));
        // At 200 pixels wide the segments meet at 150, so 75 and 175 are the middles of the two
        // segments.
        EXPECT_TRUE(near(img.pixelColor(75, 3), Palette::cyan().in(s), 40))
            << img.pixelColor(75, 3).name().toStdString();
        EXPECT_TRUE(near(img.pixelColor(175, 3), Palette::purple().in(s), 40));
        // The gap between the segments shows the ground.
        EXPECT_EQ(img.pixelColor(150, 3), Palette::qpalette(s).color(QPalette::Window));
        // Something is written in the legend row.
        const QImage legend = img.copy(0, 8, 200, img.height() - 8);
        // The copy starts at row 8 to leave the segments out, so the pixels counted here belong to
        // the legend.
        EXPECT_GT(drawnPixels(legend, Palette::qpalette(s).color(QPalette::Window)), 40);
    }
}

TEST_F(LookTest, FuelBarFollowsTheUnitSetting)
{
    QTemporaryDir dir;
    platform::Defaults defaults(QStringLiteral("fuel-unit-test"), dir.path() + QStringLiteral("/d.json"));
    FuelBar bar(
        {{QStringLiteral("scout"), {0.42, 100}, Palette::cyan()}, {QStringLiteral("tiny"), {0.01, 1}, Palette::mint()}},
        false, &defaults);
    bar.resize(300, bar.sizeHint().height());
    EXPECT_EQ(bar.height(), int(FuelBarLayout::barHeight));
    // The share is of the total in the current unit: 100 of 101 tokens rounds to 99%, and 1 of 101
    // to 1%.
    EXPECT_EQ(bar.helpAt({10, 3}), QStringLiteral("scout: 100 tokens (99%)"));
    // The small segment is only about 3 pixels of the 300, so the point sits half a pixel inside
    // the right edge.
    EXPECT_EQ(bar.helpAt({299.5, 3}), QStringLiteral("tiny: 1 tokens (1%)"));
    // The unit changes after the bar was built and nothing is called on the bar in between, so its
    // help must follow the setting by itself. The share is now 0.42 of 0.43, which rounds to 98%.
    defaults.set(Fuel::unitKey, QStringLiteral("api"));
    EXPECT_EQ(bar.helpAt({10, 3}), QStringLiteral("scout: $0.42 at API prices (98%)"));
    // Help is given down to the lower part of the bar, but not at y = 20 below it.
    EXPECT_EQ(bar.helpAt({10, 6.9}).isEmpty(), false);
    EXPECT_TRUE(bar.helpAt({10, 20}).isEmpty());
}

TEST_F(LookTest, MarkdownViewDrawsItsBlocks)
{
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        MarkdownView view(QStringLiteral("# Report\nSome **bold** text and `code`.\n\n- first\n- second\n\n"
                                         "| Name | Tokens |\n|---|---|\n| scout | 1.2k |\n\n```\nlet x = 1\n```"));
        // The width is fixed at 360 because the samples below depend on it: the heading strip
        // spans it, and column 350 lies 10 pixels from the right edge.
        view.resize(360, view.sizeHint().height());
        view.layout()->activate();
        const QImage img = render(view);
        save(img, QStringLiteral("markdown_view_%1").arg(nameOf(s)));
        const QColor window = Palette::qpalette(s).color(QPalette::Window);
        EXPECT_GT(drawnPixels(img.copy(0, 0, 360, 20), window), 50) << "heading";
        // The code block's panel is filled across the whole width, near the right edge too.
        bool panel = false;
        // The code is the last block, so the search covers only the lower half, and one pixel that
        // differs from the window colour is enough.
        for (int y = img.height() / 2; y < img.height(); ++y)
            panel = panel || img.pixelColor(350, y) != window;
        EXPECT_TRUE(panel) << nameOf(s);
    }
}

TEST_F(LookTest, FillButtonShowsItsSymbol)
{
    for (Scheme s : {Scheme::light, Scheme::dark}) {
        useScheme(s);
        FillButton button;
        // The target is a function that yields no window, so the button is drawn here without one
        // to act on.
        button.setTarget([] { return static_cast<QWindow*>(nullptr); });
        button.resize(32, 32);
        const QImage img = render(button);
        save(img, QStringLiteral("fill_button_%1").arg(nameOf(s)));
        // The same button without its symbol: what differs is the symbol's ink.
        QToolButton bare;
        // Both buttons need the same size, since the images are compared pixel by pixel at the
        // same coordinates.
        bare.resize(32, 32);
        const QImage blank = render(bare);
        int inked = 0;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                inked += img.pixelColor(x, y) != blank.pixelColor(x, y);
        EXPECT_GT(inked, 20) << nameOf(s);
    }
}
