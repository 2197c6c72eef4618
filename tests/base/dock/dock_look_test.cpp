// The dock's look as rules: the background colours by key and scheme, the tile surface of each
// style, the header buttons' lit state and the settings' defaults.
#include "base/dock/dock_look.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// DockLook turns stored keys and the scheme into colours and tile surfaces, decides which header
// button is lit and reads its settings from platform::Defaults. The small helpers build the
// expected colours, and the tables compare them with what DockLook returns. An unset background
// colour stands for the glass material, so it is a valid answer and not a failed lookup.
QColor rgb(double r, double g, double b) { return QColor::fromRgbF(float(r), float(g), float(b)); }
QColor white(double a)
{
    QColor c(Qt::white);
    c.setAlphaF(float(a));
    return c;
}
// The colour arrives by value, so the caller's pink keeps its own alpha.
QColor with(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}
QColor black(double a)
{
    QColor c(Qt::black);
    c.setAlphaF(float(a));
    return c;
}
} // namespace

TEST(DockLook, BackgroundKeysAreExactAndIndependentOfTheScheme)
{
    // The keys are compared with case, and an unknown or empty one gives the same unset result as
    // glass.
    const struct {
        QString key;
        std::optional<QColor> color;
    } cases[] = {
        {"white", rgb(1, 1, 1)},
        {"lightGrey", rgb(0.93, 0.93, 0.93)},
        {"paper", rgb(0.965, 0.945, 0.90)},
        {"graphite", rgb(0.17, 0.17, 0.17)},
        {"black", rgb(0.06, 0.06, 0.06)},
        {"warmDark", rgb(0.165, 0.148, 0.13)},
        {"glass", std::nullopt},
        {"Paper", std::nullopt}, // a capital letter is another key: the material
        {"", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DockLook::color(c.key), c.color) << qPrintable(c.key);
    // "white" is offered for light only, yet a dark dock set to it is white.
    EXPECT_EQ(DockLook::background(true, "paper", "white"), rgb(1, 1, 1));
    // The light key comes before the dark key in the arguments, and the flag picks between them.
    EXPECT_EQ(DockLook::background(false, "paper", "white"), rgb(0.965, 0.945, 0.90));
    // Every offered key but glass has its colour.
    for (const auto* list : {&DockLook::darks(), &DockLook::lights()})
        for (const DockLook::Choice& c : *list)
            EXPECT_EQ(DockLook::color(c.key).has_value(), c.key != "glass") << qPrintable(c.key);
}

TEST(DockLook, TileSurfacesByStyleAndScheme)
{
    // The caller supplies this colour, and the flat style uses it unchanged as its fill.
    const QColor faint(116, 116, 128, 20);
    const QColor pink(255, 45, 85);
    using S = TileSurface;
    // An empty style gives the raised surface. Raised and flat ignore the tint, so pink appears
    // only in the tinted rows, with more alpha in the dark scheme: 0.24 against 0.14 for the fill.
    const struct {
        QString style;
        bool dark;
        std::optional<QColor> tint;
        TileSurface surface;
    } cases[] = {
        {"raised", false, std::nullopt,
         S{white(0.92), {{black(0.12), 2.5, 1.5}, {black(0.06), 0.5, 0.5}}, 0.75, white(0.90), true}},
        {"raised", true, pink,
         S{white(0.12), {{black(0.45), 3, 1.5}, {black(0.30), 0.5, 0.5}}, 0.75, white(0.22), true}},
        {"", false, pink, S{white(0.92), {{black(0.12), 2.5, 1.5}, {black(0.06), 0.5, 0.5}}, 0.75, white(0.90), true}},
        {"flat", true, pink, S{faint, {}, 0, {}, false}},
        {"tinted", false, pink, S{with(pink, 0.14), {}, 0.5, with(pink, 0.25), false}},
        {"tinted", true, pink, S{with(pink, 0.24), {}, 0.5, with(pink, 0.35), false}},
    };
    for (const auto& c : cases) {
        const TileSurface s = DockLook::tile(c.style, c.dark, c.tint, faint);
        // Comparing rgba() works on 8 bits per channel, so tiny rounding differences in a
        // floating-point alpha don't count.
        EXPECT_EQ(s.fill.rgba(), c.surface.fill.rgba()) << qPrintable(c.style) << c.dark;
        EXPECT_EQ(s.shadows.size(), c.surface.shadows.size()) << qPrintable(c.style);
        // The size check above doesn't end the test, so the shorter list limits the loop and keeps
        // a mismatch from indexing past the end.
        for (qsizetype i = 0; i < std::min(s.shadows.size(), c.surface.shadows.size()); ++i) {
            EXPECT_EQ(s.shadows[i].color.rgba(), c.surface.shadows[i].color.rgba());
            EXPECT_EQ(s.shadows[i].blur, c.surface.shadows[i].blur);
            EXPECT_EQ(s.shadows[i].down, c.surface.shadows[i].down);
        }
        EXPECT_EQ(s.edgeWidth, c.surface.edgeWidth) << qPrintable(c.style);
        // The edge colour has no effect at width 0, and the flat row leaves it unset.
        if (c.surface.edgeWidth > 0) {
            EXPECT_EQ(s.edgeTop.rgba(), c.surface.edgeTop.rgba()) << qPrintable(c.style) << c.dark;
        }
        EXPECT_EQ(s.edgeFades, c.surface.edgeFades);
    }
    // A tinted tile without its own colour takes the system grey.
    const TileSurface grey = DockLook::tile("tinted", false, std::nullopt, faint);
    // Only red, green and blue are compared here, because the fill has the tint's reduced alpha.
    EXPECT_EQ(grey.fill.rgb(), QColor(0x8E, 0x8E, 0x93).rgb());
}

TEST(DockLook, AHeaderButtonIsLitWhileHoveredOrNamedByTheRenderSetting)
{
    EXPECT_TRUE(DockLook::lit(true, std::nullopt, "pin"));
    EXPECT_FALSE(DockLook::lit(false, std::nullopt, "pin"));
    // The setting lights a button without the pointer, but only on an exact match; Pin doesn't
    // light pin.
    EXPECT_TRUE(DockLook::lit(false, QString("pin"), "pin"));
    EXPECT_FALSE(DockLook::lit(false, QString("pin"), "settings"));
    EXPECT_FALSE(DockLook::lit(false, QString("Pin"), "pin"));
}

TEST(DockLook, SettingsTakeTheirDefaultsWhenAbsentOrOfAnotherType)
{
    // Declared before the defaults so that it is destroyed after them, while their file's folder
    // still exists.
    QTemporaryDir dir;
    // The folder is new and has no such file, so the first checks see every key as absent.
    platform::Defaults d("test", dir.filePath("d.json"));
    EXPECT_EQ(DockLook::tileStyle(d), "raised");
    EXPECT_EQ(DockLook::lightKey(d), "glass");
    EXPECT_EQ(DockLook::darkKey(d), "glass");
    // This setting has no default text; absent means that no button is named.
    EXPECT_FALSE(DockLook::renderHover(d));
    // A number where a text is expected is treated as absent, so the style remains raised.
    d.set("dock.tiles", qint64(1));
    d.set("dock.bg.dark", QString("black"));
    d.set("render.hover", QString("settings"));
    EXPECT_EQ(DockLook::tileStyle(d), "raised");
    EXPECT_EQ(DockLook::darkKey(d), "black");
    EXPECT_EQ(DockLook::renderHover(d), QString("settings"));
}
