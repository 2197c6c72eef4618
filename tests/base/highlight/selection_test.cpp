// What a dimming panel makes of a drag or a pen stroke: the selection limits of both modes,
// the growth around ink and its cut at the screen's edges, the hint's place, and the pen.
#include "base/highlight/selection.h"
#include "base/highlight/pen_style.h"
#include "base/look/ring_style.h"
#include "platform/defaults.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using platform::NsRect;

namespace {
// A 1440 × 900 screen right of the primary one, so global points differ from view points.
const NsRect screen{1440, 0, 1440, 900};

// Presses at the first point, drags through the others and lets go at the last.
std::optional<NsRect> gesture(HighlightMode mode, const QList<QList<QPointF>>& strokes, bool hold = false,
                              int* done = nullptr)
{
    Selection s(mode, QStringLiteral("hint"), screen);
    s.holdToFinish = hold;
    s.onDone = [done](std::optional<NsRect>) {
        if (done)
            ++*done;
    };
    for (const auto& stroke : strokes) {
        s.press(stroke.first());
        for (qsizetype i = 1; i < stroke.size(); ++i)
            s.drag(stroke[i]);
        s.release(stroke.last());
    }
    return s.drawn();
}
} // namespace

TEST(Selection, AreasNeedBothSidesOverFourPointsAndDrawingsEitherSideOverTen)
{
    const struct {
        const char* name;
        HighlightMode mode;
        QList<QList<QPointF>> strokes;
        std::optional<NsRect> drawn;
    } cases[] = {
        {"area click without moving", HighlightMode::area, {{{100, 100}}}, std::nullopt},
        {"area 100 × 3", HighlightMode::area, {{{100, 100}, {200, 103}}}, std::nullopt},
        {"area 4 × 50 (a side of exactly 4)", HighlightMode::area, {{{100, 100}, {104, 150}}}, std::nullopt},
        {"area 5 × 5", HighlightMode::area, {{{100, 100}, {105, 105}}}, NsRect{1540, 100, 5, 5}},
        {"area dragged up and left", HighlightMode::area, {{{300, 400}, {100, 200}}}, NsRect{1540, 200, 200, 200}},
        {"area: only the last press counts",
         HighlightMode::area,
         {{{10, 10}, {500, 500}}, {{100, 100}, {110, 120}}},
         NsRect{1540, 100, 10, 20}},
        {"draw click without moving", HighlightMode::draw, {{{500, 500}}}, std::nullopt},
        {"draw within 10 × 10", HighlightMode::draw, {{{500, 500}, {510, 505}, {505, 510}}}, std::nullopt},
        {"draw 11 × 2 grows by 160 on every side",
         HighlightMode::draw,
         {{{500, 500}, {511, 502}}},
         NsRect{1440 + 340, 340, 331, 322}},
        {"draw two strokes make one selection",
         HighlightMode::draw,
         {{{500, 500}, {505, 503}}, {{600, 500}, {603, 502}}},
         NsRect{1440 + 340, 340, 423, 323}},
        {"draw near the bottom-left corner stops at the screen",
         HighlightMode::draw,
         {{{20, 30}, {60, 40}}},
         NsRect{1440, 0, 220, 200}},
        {"draw near the top-right corner stops at the screen",
         HighlightMode::draw,
         {{{1430, 890}, {1400, 880}}},
         NsRect{1440 + 1240, 720, 200, 180}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(gesture(c.mode, c.strokes), c.drawn) << c.name;
}

TEST(Selection, HoldingToFinishLeavesTheReleaseToTheKeys)
{
    for (const bool hold : {false, true}) {
        int done = 0;
        const auto drawn = gesture(HighlightMode::area, {{{100, 100}, {300, 200}}}, hold, &done);
        EXPECT_EQ(done, hold ? 0 : 1) << hold;
        // The rectangle stays selected either way, for the keys to finish with.
        EXPECT_EQ(drawn, (NsRect{1540, 100, 200, 100})) << hold;
    }
}

TEST(Selection, TheHintShowsCentredBelowTheTopUntilTheFirstPress)
{
    Selection s(HighlightMode::draw, QStringLiteral("Draw around what you mean"), screen);
    int started = 0;
    s.onStart = [&] { ++started; };
    EXPECT_TRUE(s.showsHint());
    EXPECT_EQ(s.hintOrigin(300), QPointF(570, 820));
    s.press({10, 10});
    s.release({10, 10});
    s.press({20, 20});
    EXPECT_FALSE(s.showsHint());
    EXPECT_EQ(started, 2);
    EXPECT_EQ(s.strokes().size(), 2);
}

TEST(PenStyle, WidthAndColourComeFromTheirTablesWithFallbacks)
{
    QTemporaryDir dir;
    platform::Defaults d(QStringLiteral("test"), dir.filePath("d.json"));
    const struct {
        QVariant width;
        double points;
        QVariant color;
        Palette::Tone tone;
    } cases[] = {
        {{}, 4.0, {}, Palette::pink()},
        {QStringLiteral("thin"), 2.5, QStringLiteral("red"), Palette::red()},
        {QStringLiteral("thick"), 7.0, QStringLiteral("blue"), Palette::blue()},
        {QStringLiteral("Thick"), 4.0, QStringLiteral("magenta"), Palette::pink()},
        {qint64(7), 4.0, qint64(3), Palette::pink()},
    };
    for (const auto& c : cases) {
        d.remove(QStringLiteral("highlight.penWidth"));
        d.remove(QStringLiteral("highlight.penColor"));
        if (c.width.isValid())
            d.set(QStringLiteral("highlight.penWidth"), c.width);
        if (c.color.isValid())
            d.set(QStringLiteral("highlight.penColor"), c.color);
        EXPECT_EQ(PenStyle::width(d), c.points) << c.width.toString().toStdString();
        EXPECT_EQ(PenStyle::color(d), c.tone) << c.color.toString().toStdString();
    }
    QStringList keys;
    for (const auto& c : RingStyle::colors())
        keys << c.key + QLatin1Char('=') + c.label;
    EXPECT_EQ(keys, QStringList({"red=Red", "orange=Orange", "yellow=Yellow", "green=Green", "blue=Blue",
                                 "purple=Purple", "pink=Pink"}));
}

TEST(PenStyle, TheSampleLoopOvershootsItsStartJustInside)
{
    const QRectF r(120, 40, 200, 100);
    const QList<QPointF> points = PenStyle::sample(r);
    ASSERT_EQ(points.size(), 57);
    // A loop about the middle, its wobble within 5 % of 0.42 of the width and 0.36 of the height.
    const double cx = 220, cy = 90;
    for (const QPointF& p : points) {
        EXPECT_LE(std::abs(p.x() - cx), 0.42 * 200 * 1.05 + 1e-9);
        EXPECT_LE(std::abs(p.y() - cy), 0.36 * 100 * 1.05 + 1e-9);
    }
    // It starts 0.4 rad into the turn, above and right of the middle.
    EXPECT_GT(points[0].x(), cx);
    EXPECT_GT(points[0].y(), cy);
    // Point 50 is one whole turn on: at the start's x, at 0.92 of its height, so just inside.
    EXPECT_NEAR(points[50].x(), points[0].x(), 1e-9);
    EXPECT_NEAR(points[50].y() - cy, 0.92 * (points[0].y() - cy), 1e-9);
    // Half a turn on it is opposite the start.
    EXPECT_LT(points[25].x(), cx);
    EXPECT_LT(points[25].y(), cy);
}
